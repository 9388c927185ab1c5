// libFuzzer entry: hostile bytes into the RTF reader, writer and layout.

#include "RtfFuzz.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "rtf_fuzz";
    static char* argv[] = {name, nullptr};
    // Fonts need it. Ending it before the leak check lets Qt free its font database.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    // Qt keeps each thread's font cache in storage made at first use; make it
    // now, so that it outlives the hook below, which ends the application
    // and with it the cache.
    (void)QFontMetrics(QFont()).height();
    std::atexit([] { delete app; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rtffuzz::run(data, size);
    return 0;
}
