// The display guard: started by the program when it first changes the
// display mode, with the display's name and the mode to put back. It waits
// on its input: "done" (the program put the mode back itself) ends it;
// "restore" (the program's exception filter) or the input's end (the
// program has gone, however it ended) puts the mode back, then ends it.
//
//   pw-display-guard DISPLAY WIDTH HEIGHT DEPTH RATE

#include "platform/desktop/Randr.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// What the input said: true to put the mode back.
bool waitForTheEnd()
{
    std::string line;
    char c;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        if (c != '\n') {
            if (line.size() < 16) line += c;
            continue;
        }
        if (line == "done") return false;
        if (line == "restore") return true;
        line.clear();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) return 2;
    // The terminal's hang-up and interrupt are the program's to take.
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const pw::desktop::DisplayMode original{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                            std::atoi(argv[5])};
    if (!waitForTheEnd()) return 0;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(argv[1], &screenNumber);
    bool restored = false;
    if (const auto randr = pw::desktop::randr::Randr::on(c, screenNumber)) {
        const auto now = randr->current();
        restored = (now && *now == original) || randr->change(original);
    }
    xcb_disconnect(c);
    return restored ? 0 : 1;
}
