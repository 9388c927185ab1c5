#pragma once
// Timer: a timer object on its thread's table of 100 running timers. Ticks
// arrive on the event loop of the thread that started the timer, only while
// that thread processes events (its loop or a StopWait).

#include "interfaces/ObjectProtocol.h"
#include "keelbase/core/Api.h"
#include "platform/Connectable.h"
#include "platform/Events.h"

#include <memory>
#include <vector>

namespace keelbase {

class Timer;
struct TimerTable;

enum EErrorTimer : int32_t { eeBaseTimer = 13650, eeTooManyTimers = 13651, eeCantCreateTimer = 13652 };

// A timer listener: the tick calls its member "Timer" by name with the timer.
class KEELBASE_API ITimerEventListener : public virtual pw::Object {
public:
    static constexpr const char* kIID = "{D93AE446-BB1B-4A94-9F38-63B1AF00ADF8}";
    virtual void Timer(const pw::Ref<keelbase::Timer>& oTimer) = 0;
    const pw::MemberTable* memberTable() const override;
};

class KEELBASE_API Timer : public virtual pw::IObject, public virtual pw::ICloneable, public virtual pw::IConnectable {
public:
    Timer();
    ~Timer() override;

    // A list of ITimerEventListener; a never-sized array when there are none.
    pw::Variant GetEventListeners();
    // Removes the first entry that is this very object; does nothing for others.
    void RemoveEventListener(pw::Ref<ITimerEventListener>& Listener);
    bool Enabled() const { return enabled_; }
    void LetEnabled(bool value);
    // Starts the countdown again from the full interval.
    void Reset();
    int32_t Interval() const { return interval_; }
    void LetInterval(int32_t value);

    QString ToString() override;
    int32_t GetHashCode() const;
    bool Equals(pw::Variant& Value) override;
    // Takes over r's interval, Enabled and listeners. The system timer is
    // never copied: this timer is stopped first and stays stopped.
    void Rebirth(const pw::Ref<Timer>& r);
    // A stopped copy with the same interval, Enabled and listeners.
    pw::Ref<pw::Object> Clone() override;
    pw::Ref<Timer> cloned() const;
    int32_t GetHashcode() override { return GetHashCode(); }

    // The event "Timer" (no arguments, dispatch id 1) is raised through this source.
    pw::EventSource& eventSource() override { return events_; }

    // Library-internal.
    void RaiseTimer();
    int32_t TimerID() const { return timerId_; }
    void LetTimerID(int32_t id) { timerId_ = id; }
    // The table of the thread that started it, while it runs.
    std::shared_ptr<TimerTable>& table() { return table_; }
    [[noreturn]] void RaiseError(int32_t number);
    // No published member fills the listener list; the library's own code
    // does through this.
    void addEventListener(const pw::Ref<pw::Object>& listener);

    const pw::MemberTable* memberTable() const override;

private:
    void copyStateFrom(const Timer& other);

    int32_t interval_ = 0;
    bool enabled_ = false;
    int32_t timerId_ = 0;
    std::shared_ptr<TimerTable> table_;
    std::vector<pw::Ref<pw::Object>> listeners_;
    pw::EventSource events_;
};

// The thread's table of running timers (slots 1 to 100). A timer belongs to
// the table of the thread that started it; stopped on another thread, it
// only leaves its slot there, and the owning thread ends the system timer
// at its next tick or start.
namespace modTimer {
inline constexpr int32_t kSlotCount = 100;
// Longest interval the event loop takes; a negative Interval runs with it.
inline constexpr int32_t kLongestInterval = 2147483647;

KEELBASE_API bool StartTimer(Timer& timer);
KEELBASE_API bool StopTimer(Timer& timer);
// The slot of a system timer id, or -1.
KEELBASE_API int32_t IndexOfTimerID(int32_t id);
// A tick of the system timer id; ids not in the table are ignored.
KEELBASE_API void TimerProc(int32_t id);
}  // namespace modTimer

}  // namespace keelbase
