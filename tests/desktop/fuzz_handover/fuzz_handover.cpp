// libFuzzer entry: hostile bytes as a hand-over from a later instance.

#include "HandOverFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    handoverfuzz::run(data, size);
    return 0;
}
