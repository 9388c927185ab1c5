// libFuzzer entry: hostile package item stores for the search view.

#include "SearchFuzz.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "search_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    searchfuzz::run(data, size);
    return 0;
}
