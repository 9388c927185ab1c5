#pragma once
// Timer: a timer object on its thread's table of 100 running timers, ticking
// on the thread's clock (Clock.h). Ticks arrive on the thread that started
// the timer, only while that thread processes events (its loop or a wait),
// or, under a ManualClock, as the clock is moved on. Each tick raises the
// event "Timer" (no arguments, dispatch id 1). The core library's timer adds
// its listeners and value members on top; the layer library uses this one.

#include "platform/Api.h"
#include "platform/Connectable.h"
#include "platform/Events.h"

#include <QString>

#include <memory>

namespace pw {

struct TimerTable;

inline constexpr int32_t kErrCantCreateTimer = 13652;

class PW_PLATFORM_API Timer : public virtual IConnectable {
public:
    // A failed start raises 13652 in the object-error range with the source
    // "<library>.WindowProc".
    explicit Timer(QString library);
    ~Timer() override;

    bool Enabled() const { return enabled_; }
    void LetEnabled(bool value);
    int32_t Interval() const { return interval_; }
    void LetInterval(int32_t value);
    // Starts the countdown again from the full interval.
    void Reset();

    EventSource& eventSource() override { return events_; }

    // Library-internal.
    virtual void RaiseTimer();
    int32_t TimerID() const { return timerId_; }
    void LetTimerID(int32_t id) { timerId_ = id; }
    // The table of the thread that started it, while it runs.
    std::shared_ptr<TimerTable>& table() { return table_; }
    [[noreturn]] void RaiseError(int32_t number);

protected:
    // Takes over the interval and Enabled, never the system timer: this
    // timer is stopped first and stays stopped.
    void copyTimingFrom(const Timer& other);

private:
    QString library_;
    int32_t interval_ = 0;
    bool enabled_ = false;
    int32_t timerId_ = 0;
    std::shared_ptr<TimerTable> table_;
    EventSource events_;
};

// The thread's table of running timers (slots 1 to 100). A timer belongs to
// the table of the thread that started it; stopped on another thread, it
// only leaves its slot there, and the owning thread ends the system timer
// at its next tick or start.
namespace timers {
inline constexpr int32_t kSlotCount = 100;
// Longest interval the event loop takes; a negative Interval runs with it.
inline constexpr int32_t kLongestInterval = 2147483647;

PW_PLATFORM_API bool StartTimer(Timer& timer);
PW_PLATFORM_API bool StopTimer(Timer& timer);
// The slot of a system timer id, or -1.
PW_PLATFORM_API int32_t IndexOfTimerID(int32_t id);
// A tick of the system timer id; ids not in the table are ignored. The
// tick handles no errors: a handler's error reaches the caller.
PW_PLATFORM_API void TimerProc(int32_t id);
// Ends the thread's table now: its system timers stop, and a later start
// makes a fresh table. The thread's end does it otherwise; a library that
// ends its per-thread state in an order calls it where its tables end.
PW_PLATFORM_API void endThreadTable();
}  // namespace timers

}  // namespace pw
