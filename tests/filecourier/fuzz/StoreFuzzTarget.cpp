// libFuzzer entry: store operations, the store's text readers and the login exchange.

#include "StoreFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    storefuzz::run(data, size);
    return 0;
}
