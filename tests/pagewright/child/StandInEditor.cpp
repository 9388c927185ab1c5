// A stand-in for the desktop's RTF editor in the external-editing tests:
// records the arguments it was given (one line each) in $PW_STANDIN_LOG,
// then by $PW_STANDIN_MODE rewrites the file with new RTF ("change"), with
// text that is not RTF ("bad"), leaves it ("same"), or waits ("sleep").

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

int main(int argc, char** argv)
{
    if (const char* log = std::getenv("PW_STANDIN_LOG")) {
        std::ofstream out(log, std::ios::app);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    }
    const char* mode = std::getenv("PW_STANDIN_MODE");
    const char* file = argc > 1 ? argv[argc - 1] : nullptr;
    if (!mode || !file) return 0;
    if (std::strcmp(mode, "sleep") == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        return 0;
    }
    // A second later, so the file's time surely moves.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    if (std::strcmp(mode, "change") == 0) {
        std::ofstream(file, std::ios::trunc) << "{\\rtf1\\ansi edited by hand\\par}";
    } else if (std::strcmp(mode, "bad") == 0) {
        std::ofstream(file, std::ios::trunc) << "this is not rtf at all";
    }
    return 3;  // a non-zero exit ends the wait as well
}
