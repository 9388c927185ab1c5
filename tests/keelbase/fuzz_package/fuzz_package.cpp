// libFuzzer entry: arbitrary bytes as a package file, raw or structured
// (PackageFuzz.h).

#include "PackageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    packagefuzz::run(data, size);
    return 0;
}
