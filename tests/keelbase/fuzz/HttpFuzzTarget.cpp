// libFuzzer entry: hostile header blocks and URL texts into the HTTP readers.

#include "HttpFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    httpfuzz::run(data, size);
    return 0;
}
