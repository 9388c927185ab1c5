// libFuzzer entry: hostile stored forms into the property snapshots, then
// copied onto live controls on an offscreen form.

#include "SnapshotFuzz.h"

#include <QApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "snapshot_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    std::atexit([] { delete app; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    snapshotfuzz::run(data, size);
    return 0;
}
