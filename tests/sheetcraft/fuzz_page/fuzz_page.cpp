// libFuzzer entry: hostile bytes into the page reader, as a page file and
// as the item "Page" of a package.

#include "PageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pagefuzz::run(data, size);
    return 0;
}
