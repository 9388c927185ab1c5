// libFuzzer entry: hostile bytes into the graphics layer's image decoding.

#include "ImageFuzz.h"

#include <QGuiApplication>
#include <QThreadPool>

#include <cstdlib>
#include <latch>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "image_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    std::atexit([] { delete app; });

    // Qt converts and scales large pictures on its pool's threads. Started
    // here and kept for good, they never start or end while LeakSanitizer
    // stops the process to look for leaks: its tracer can fail when a thread
    // comes or goes meanwhile.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int threads = pool->maxThreadCount();
    static std::latch started(threads);
    for (int i = 0; i < threads; ++i) pool->start([] { started.arrive_and_wait(); });
    started.wait();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    imagefuzz::run(data, size);
    return 0;
}
