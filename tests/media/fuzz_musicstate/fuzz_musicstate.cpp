// libFuzzer entry: hostile bytes as the music state file.

#include "MusicStateFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    musicstatefuzz::run(data, size);
    return 0;
}
