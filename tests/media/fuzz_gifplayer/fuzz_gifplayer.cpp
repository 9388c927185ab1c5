// libFuzzer entry: hostile bytes into the GIF player.

#include "GifPlayerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gifplayerfuzz::run(data, size);
    return 0;
}
