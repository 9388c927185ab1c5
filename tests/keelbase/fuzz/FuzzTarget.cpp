// libFuzzer entry: hostile bytes into the serializers' readers.

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzinput::run(data, size);
    return 0;
}
