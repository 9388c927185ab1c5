// libFuzzer entry: hostile bytes for the data layer's readers, the first
// byte choosing which.

#include "DataFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    datafuzz::run(data, size);
    return 0;
}
