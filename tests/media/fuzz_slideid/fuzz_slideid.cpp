// libFuzzer entry: hostile bytes as a presentation file.

#include "SlideIdFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    slideidfuzz::run(data, size);
    return 0;
}
