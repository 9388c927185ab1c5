// libFuzzer entry: hostile documents into the XML serializer's reader.

#include "XmlFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xmlfuzz::run(data, size);
    return 0;
}
