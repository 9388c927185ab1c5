// libFuzzer entry: hostile bytes as a RAR archive, walked and extracted.

#include "RarFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rarfuzz::run(data, size);
    return 0;
}
