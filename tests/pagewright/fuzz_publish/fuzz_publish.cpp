// libFuzzer entry: hostile listings to the publishing scan, hostile texts
// to the project record.

#include "PublishFuzz.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "publish_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    publishfuzz::run(data, size);
    return 0;
}
