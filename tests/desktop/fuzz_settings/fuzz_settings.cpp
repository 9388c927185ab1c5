// libFuzzer entry: hostile bytes as a settings store file.

#include "SettingsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    settingsfuzz::run(data, size);
    return 0;
}
