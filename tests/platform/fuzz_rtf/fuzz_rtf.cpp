// libFuzzer entry: hostile bytes into the RTF reader, writer and layout.

#include "RtfFuzz.h"

#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "rtf_fuzz";
    static char* argv[] = {name, nullptr};
    // Fonts need it. Ending it before the leak check lets Qt free its font database.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    std::atexit([] { delete app; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rtffuzz::run(data, size);
    return 0;
}
