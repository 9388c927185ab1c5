#pragma once
// Processing this thread's events in tests that wait for timers, tasks and
// worker threads.

#include "keelbase/runtime/StopWait.h"

#include <QElapsedTimer>

#include <functional>

namespace eventpump {

// Generous: the machine may be loaded.
inline constexpr int kPatienceMs = 20000;

// Processes this thread's events until done() holds; false after the
// patience ran out.
inline bool processUntil(const std::function<bool()>& done)
{
    auto wait = pw::makeRef<keelbase::StopWait>();
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kPatienceMs) return false;
        wait->Wait(2);
    }
    return true;
}

}  // namespace eventpump
