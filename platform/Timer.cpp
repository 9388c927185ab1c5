#include "platform/Timer.h"

#include "platform/Binding.h"
#include "platform/Clock.h"
#include "platform/Error.h"

#include <array>
#include <mutex>
#include <thread>
#include <utility>

namespace pw {

namespace {
const MemberTable& timerEvents()
{
    static const MemberTable& table = permanentTable(MemberTable().method("Timer", {}, 1));
    return table;
}

struct Slot {
    WeakRef<Timer> timer;          // never counts: a timer leaves its slot when it ends
    int32_t id = 0;                // 0: free; with no timer: a system timer left to kill
    std::shared_ptr<Clock> clock;  // the clock it ticks on, which stops it
};
}  // namespace

// Shared by the thread's table holder and its running timers, so that a
// timer that stops or ends on another thread, or after its thread's table
// ended, can still leave its slot; the lock orders that with the owning
// thread's uses.
struct TimerTable {
    std::mutex mutex;
    std::array<Slot, timers::kSlotCount + 1> entries;  // slot 0 unused: slots count from 1
    int32_t lastFound = 0;
    const std::thread::id owner = std::this_thread::get_id();
};

namespace {
// On the owning thread, with the table locked.
void freeSlot(Slot& slot)
{
    if (slot.id != 0 && slot.clock) slot.clock->stop(slot.id);
    slot = Slot{};
}

// The thread's table; its system timers stop when it ends, on their thread.
struct ThreadTimers {
    std::shared_ptr<TimerTable> table;
    void end()
    {
        if (!table) return;
        std::shared_ptr<TimerTable> t = std::move(table);
        std::lock_guard lock(t->mutex);
        for (Slot& slot : t->entries) freeSlot(slot);
    }
    ~ThreadTimers();
};
thread_local ThreadTimers threadTimers;
// Trivially destructible, so still readable after the holder ended with the
// thread (a library's state that ends later may still ask).
thread_local bool holderEnded = false;

ThreadTimers::~ThreadTimers()
{
    end();
    holderEnded = true;
}

// After the thread's end a table is never kept: nothing can tick there.
std::shared_ptr<TimerTable> threadTable()
{
    if (holderEnded) return std::make_shared<TimerTable>();
    if (!threadTimers.table) threadTimers.table = std::make_shared<TimerTable>();
    return threadTimers.table;
}

int32_t indexOf(TimerTable& t, int32_t id, const Clock* clock = nullptr)
{
    if (id == 0) return -1;
    auto matches = [&](const Slot& s) { return s.id == id && (!clock || s.clock.get() == clock); };
    if (t.lastFound >= 1 && matches(t.entries[size_t(t.lastFound)])) return t.lastFound;
    for (int32_t i = 1; i <= timers::kSlotCount; ++i) {
        if (matches(t.entries[size_t(i)])) {
            t.lastFound = i;
            return i;
        }
    }
    return -1;
}

// A tick of a system timer of one clock: ids of two clocks may be equal.
void tick(int32_t id, const Clock* clock)
{
    Ref<Timer> timer;
    {
        const std::shared_ptr<TimerTable> owner = threadTable();
        TimerTable& t = *owner;
        std::lock_guard lock(t.mutex);
        int32_t index = indexOf(t, id, clock);
        if (index < 0) return;
        Slot& slot = t.entries[size_t(index)];
        timer = slot.timer.lock();
        if (!timer) {
            freeSlot(slot);
            return;
        }
    }
    timer->RaiseTimer();
}
}  // namespace

// ---------------------------------------------------------------- timers

namespace timers {

bool StartTimer(Timer& timer)
{
    std::shared_ptr<TimerTable> owner = threadTable();
    TimerTable& t = *owner;
    std::lock_guard lock(t.mutex);
    Slot* slot = nullptr;
    for (int32_t i = 1; i <= kSlotCount && !slot; ++i) {
        Slot& s = t.entries[size_t(i)];
        // A timer that stopped or ended on another thread left its slot here.
        if (s.id != 0 && s.timer.isEmpty()) freeSlot(s);
        if (s.id == 0) slot = &s;
    }
    if (!slot || holderEnded) return false;
    if (t.lastFound == 0) t.lastFound = 1;
    std::shared_ptr<Clock> clock = sharedClock();
    if (!clock->canTick()) return false;  // a thread without an event loop
    // The event loop takes no negative interval; such a timer runs, but never early.
    int32_t interval = timer.Interval() < 0 ? kLongestInterval : timer.Interval();
    auto id = std::make_shared<int32_t>(0);
    *id = clock->start(interval, [id, c = clock.get()] { tick(*id, c); });
    if (*id == 0) return false;
    slot->timer = WeakRef<Timer>(&timer);
    slot->id = *id;
    slot->clock = std::move(clock);
    timer.LetTimerID(*id);
    timer.table() = std::move(owner);
    return true;
}

bool StopTimer(Timer& timer)
{
    const std::shared_ptr<TimerTable> owner = std::exchange(timer.table(), nullptr);
    const int32_t id = timer.TimerID();
    timer.LetTimerID(0);
    if (!owner || id == 0) return false;
    TimerTable& t = *owner;
    std::lock_guard lock(t.mutex);
    int32_t index = indexOf(t, id);
    if (index < 0) return false;
    Slot& slot = t.entries[size_t(index)];
    // Another thread cannot end the owner's system timer: it only empties the slot.
    if (std::this_thread::get_id() == t.owner)
        freeSlot(slot);
    else
        slot.timer.reset();
    return true;
}

int32_t IndexOfTimerID(int32_t id)
{
    const std::shared_ptr<TimerTable> owner = threadTable();
    TimerTable& t = *owner;
    std::lock_guard lock(t.mutex);
    return indexOf(t, id);
}

void TimerProc(int32_t id) { tick(id, nullptr); }

void endThreadTable()
{
    if (!holderEnded) threadTimers.end();
}

}  // namespace timers

// ---------------------------------------------------------------- Timer

Timer::Timer(QString library) : library_(std::move(library)), events_(&timerEvents()) {}

Timer::~Timer()
{
    if (timerId_ != 0) timers::StopTimer(*this);
}

void Timer::LetEnabled(bool value)
{
    if (value == enabled_) return;
    enabled_ = value;
    if (value) {
        if (interval_ != 0 && !timers::StartTimer(*this)) RaiseError(kErrCantCreateTimer);
    } else if (timerId_ != 0) {
        timers::StopTimer(*this);
    }
}

void Timer::Reset()
{
    if (!enabled_ || interval_ <= 0) return;
    if (timerId_ != 0) timers::StopTimer(*this);
    if (!timers::StartTimer(*this)) RaiseError(kErrCantCreateTimer);
}

void Timer::LetInterval(int32_t value)
{
    if (value == interval_) return;
    interval_ = value;
    if (!enabled_) return;
    if (timerId_ != 0) timers::StopTimer(*this);
    if (value <= 0) return;
    if (!timers::StartTimer(*this)) RaiseError(kErrCantCreateTimer);
}

void Timer::copyTimingFrom(const Timer& other)
{
    if (timerId_ != 0) timers::StopTimer(*this);
    interval_ = other.interval_;
    enabled_ = other.enabled_;
}

void Timer::RaiseTimer()
{
    Ref<Timer> self(this);  // a handler may drop the last client reference
    events_.raise(QStringLiteral("Timer"));
}

void Timer::RaiseError(int32_t number)
{
    QString description = number == kErrCantCreateTimer ? QStringLiteral("Can't create system timer") : QString();
    raise(number | kObjectErrorBase, library_ + QStringLiteral(".WindowProc"), description);
}

}  // namespace pw
