// libFuzzer entry: hostile remote names through the check and the cache names.

#include "RemoteNameFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    remotenamefuzz::run(data, size);
    return 0;
}
