// libFuzzer entry: hostile bytes into the GIF core.

#include "GifFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    giffuzz::run(data, size);
    return 0;
}
