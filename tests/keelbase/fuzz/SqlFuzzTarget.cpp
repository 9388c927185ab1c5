// libFuzzer entry: hostile bytes as an SQL text, tokenized and parsed as a
// select list.

#include "SqlFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sqlfuzz::run(data, size);
    return 0;
}
