// libFuzzer entry: hostile stored forms into the property snapshots.

#include "SnapshotFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    snapshotfuzz::run(data, size);
    return 0;
}
