// libFuzzer entry: hostile bytes as a Flash movie file.

#include "MovieFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    moviefuzz::run(data, size);
    return 0;
}
