// libFuzzer entry: hostile peers through the connection engine.

#include "EngineFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::run(data, size);
    return 0;
}
