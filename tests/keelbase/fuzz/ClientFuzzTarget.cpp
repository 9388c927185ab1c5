// libFuzzer entry: hostile servers through the own HTTP client and the
// remote-call reply decoders.

#include "ClientFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clientfuzz::run(data, size);
    return 0;
}
