#pragma once
// Timer: a timer object on its thread's table of 100 running timers. Ticks
// arrive on the thread that started the timer, only while that thread
// processes events (its loop or a StopWait).

#include "interfaces/ObjectProtocol.h"
#include "keelbase/core/Api.h"
#include "platform/Timer.h"

#include <memory>
#include <vector>

namespace keelbase {

class Timer;

enum EErrorTimer : int32_t { eeBaseTimer = 13650, eeTooManyTimers = 13651, eeCantCreateTimer = 13652 };

// A timer listener: the tick calls its member "Timer" by name with the timer.
class KEELBASE_API ITimerEventListener : public virtual pw::Object {
public:
    static constexpr const char* kIID = "{D93AE446-BB1B-4A94-9F38-63B1AF00ADF8}";
    virtual void Timer(const pw::Ref<keelbase::Timer>& oTimer) = 0;
    const pw::MemberTable* memberTable() const override;
};

// The platform's timer (platform/Timer.h) with this library's listeners,
// value members and member table; a failed start names "Keelbase.WindowProc".
class KEELBASE_API Timer : public pw::Timer, public virtual pw::IObject, public virtual pw::ICloneable {
public:
    Timer();

    // A list of ITimerEventListener; a never-sized array when there are none.
    pw::Variant GetEventListeners();
    // Removes the first entry that is this very object; does nothing for others.
    void RemoveEventListener(pw::Ref<ITimerEventListener>& Listener);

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

    // Library-internal: the event first, then each listener by name.
    void RaiseTimer() override;
    // No published member fills the listener list; the library's own code
    // does through this.
    void addEventListener(const pw::Ref<pw::Object>& listener);

    const pw::MemberTable* memberTable() const override;

private:
    void copyStateFrom(const Timer& other);

    std::vector<pw::Ref<pw::Object>> listeners_;
};

// The thread's table of running timers is the platform's (pw::timers).
namespace modTimer {
using pw::timers::IndexOfTimerID;
using pw::timers::kLongestInterval;
using pw::timers::kSlotCount;
using pw::timers::StartTimer;
using pw::timers::StopTimer;
using pw::timers::TimerProc;
}  // namespace modTimer

}  // namespace keelbase
