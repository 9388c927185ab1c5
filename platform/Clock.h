#pragma once
// The clock and timer source of the thread: the window layer's timers and
// hover tracking, the timer objects (Timer.h) and the GIF viewer all run on
// it. In production Qt's (QElapsedTimer and precise QTimers on the calling
// thread's event loop); tests install a ManualClock and move time by hand.
// One clock per thread.

#include "platform/Api.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace pw {

class PW_PLATFORM_API Clock {
public:
    virtual ~Clock();
    virtual int64_t nowMs() const = 0;
    // A tick every `ms` milliseconds until stopped; answers its id (> 0).
    virtual int start(int ms, std::function<void()> tick) = 0;
    virtual void stop(int id) = 0;
    // False when ticks cannot reach this thread (Qt's clock on a thread
    // without an event dispatcher).
    virtual bool canTick() const { return true; }
};

// The calling thread's clock (Qt's until one is installed). A timer keeps
// the clock it started on, to stop it there after another is installed.
PW_PLATFORM_API Clock& clock();
PW_PLATFORM_API std::shared_ptr<Clock> sharedClock();
PW_PLATFORM_API void installClock(std::shared_ptr<Clock> clock);
PW_PLATFORM_API void resetClock();

class PW_PLATFORM_API ManualClock : public Clock {
public:
    int64_t nowMs() const override { return now_; }
    int start(int ms, std::function<void()> tick) override;
    void stop(int id) override;
    // Moves time on, running every tick that falls due on the way, in time
    // order (ticks due at one moment in the order they were started).
    void advance(int64_t ms);
    int activeTimers() const { return static_cast<int>(timers_.size()); }

private:
    struct Timer {
        int64_t period;
        int64_t due;
        std::function<void()> tick;
    };
    int64_t now_ = 0;
    int nextId_ = 1;
    std::map<int, Timer> timers_;
};

}  // namespace pw
