#include "keelbase/runtime/Timer.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/runtime/Reported.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QTimerEvent>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <thread>

namespace keelbase {

namespace {
const pw::ClassRegistration timerClass{"Keelbase", "Timer", [] { return pw::Ref<pw::Object>(pw::makeRef<Timer>()); }};

// Receives the system timers of one thread.
class TimerHost : public QObject {
protected:
    void timerEvent(QTimerEvent* event) override
    {
        runReported(QStringLiteral("Keelbase.Timer: a tick"), [&] { modTimer::TimerProc(event->timerId()); });
    }
};

const pw::MemberTable& timerEvents()
{
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable().method("Timer", {}, 1));
    return table;
}

struct Slot {
    pw::WeakRef<Timer> timer;  // never counts: a timer leaves its slot when it ends
    int32_t id = 0;            // 0: free; with no timer: a system timer left to kill
};
}  // namespace

// Shared by the thread's state and its running timers, so that a timer that
// stops or ends on another thread, or after its thread's state ended, can
// still leave its slot; the lock orders that with the owning thread's uses.
struct TimerTable {
    std::mutex mutex;
    std::array<Slot, modTimer::kSlotCount + 1> entries;  // slot 0 unused: slots count from 1
    int32_t lastFound = 0;
    const std::thread::id owner = std::this_thread::get_id();
    std::unique_ptr<TimerHost> host;  // used on the owning thread only
};

namespace {
// The thread's state keeps this: the system timers end with it, on their own
// thread, while timers elsewhere may keep the table.
struct ThreadTimers {
    std::shared_ptr<TimerTable> table = std::make_shared<TimerTable>();
    ~ThreadTimers() { table->host.reset(); }
};

TimerTable& table() { return *threadTable<ThreadTimers>()->table; }

// On the owning thread, with the table locked.
void freeSlot(TimerTable& t, Slot& slot)
{
    if (slot.id != 0 && t.host) t.host->killTimer(slot.id);
    slot = Slot{};
}

int32_t indexOf(TimerTable& t, int32_t id)
{
    if (id == 0) return -1;
    if (t.lastFound >= 1 && t.entries[size_t(t.lastFound)].id == id) return t.lastFound;
    for (int32_t i = 1; i <= modTimer::kSlotCount; ++i) {
        if (t.entries[size_t(i)].id == id) {
            t.lastFound = i;
            return i;
        }
    }
    return -1;
}
}  // namespace

// ---------------------------------------------------------------- modTimer

namespace modTimer {

bool StartTimer(Timer& timer)
{
    std::shared_ptr<TimerTable> owner = threadTable<ThreadTimers>()->table;
    TimerTable& t = *owner;
    std::lock_guard lock(t.mutex);
    Slot* slot = nullptr;
    for (int32_t i = 1; i <= kSlotCount && !slot; ++i) {
        Slot& s = t.entries[size_t(i)];
        // A timer that stopped or ended on another thread left its slot here.
        if (s.id != 0 && s.timer.isEmpty()) freeSlot(t, s);
        if (s.id == 0) slot = &s;
    }
    if (!slot) return false;
    if (t.lastFound == 0) t.lastFound = 1;
    if (!QAbstractEventDispatcher::instance()) return false;  // a thread without an event loop
    if (!t.host) t.host = std::make_unique<TimerHost>();
    // The event loop takes no negative interval; such a timer runs, but never early.
    int32_t interval = timer.Interval() < 0 ? kLongestInterval : timer.Interval();
    int id = t.host->startTimer(interval, Qt::PreciseTimer);
    if (id == 0) return false;
    slot->timer = pw::WeakRef<Timer>(&timer);
    slot->id = id;
    timer.LetTimerID(id);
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
        freeSlot(t, slot);
    else
        slot.timer.reset();
    return true;
}

int32_t IndexOfTimerID(int32_t id)
{
    TimerTable& t = table();
    std::lock_guard lock(t.mutex);
    return indexOf(t, id);
}

void TimerProc(int32_t id)
{
    pw::Ref<Timer> timer;
    {
        TimerTable& t = table();
        std::lock_guard lock(t.mutex);
        int32_t index = indexOf(t, id);
        if (index < 0) return;
        Slot& slot = t.entries[size_t(index)];
        timer = modFuncs::ObjectFromPointer(slot.timer);
        if (!timer) {
            freeSlot(t, slot);
            return;
        }
    }
    timer->RaiseTimer();
}

}  // namespace modTimer

// ---------------------------------------------------------------- Timer

const pw::MemberTable* ITimerEventListener::memberTable() const
{
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable().method("Timer", pw::bind::member(&ITimerEventListener::Timer)));
    return &table;
}

Timer::Timer() : events_(&timerEvents()) {}

Timer::~Timer()
{
    if (timerId_ != 0) modTimer::StopTimer(*this);
}

pw::Variant Timer::GetEventListeners()
{
    std::vector<pw::Variant> items;
    for (const pw::Ref<pw::Object>& entry : listeners_) {
        pw::Ref<ITimerEventListener> listener = pw::refCast<ITimerEventListener>(entry);
        if (!listener) pw::raise(pw::err::kTypeMismatch);
        items.emplace_back(listener);
    }
    return toVariantArray(items, pw::vt::Object);
}

void Timer::RemoveEventListener(pw::Ref<ITimerEventListener>& Listener)
{
    auto at = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const pw::Ref<pw::Object>& entry) { return entry == Listener; });
    if (at != listeners_.end()) listeners_.erase(at);
}

void Timer::addEventListener(const pw::Ref<pw::Object>& listener)
{
    if (listener) listeners_.push_back(listener);
}

void Timer::LetEnabled(bool value)
{
    if (value == enabled_) return;
    enabled_ = value;
    if (value) {
        if (interval_ != 0 && !modTimer::StartTimer(*this)) RaiseError(eeCantCreateTimer);
    } else if (timerId_ != 0) {
        modTimer::StopTimer(*this);
    }
}

void Timer::Reset()
{
    if (!enabled_ || interval_ <= 0) return;
    if (timerId_ != 0) modTimer::StopTimer(*this);
    if (!modTimer::StartTimer(*this)) RaiseError(eeCantCreateTimer);
}

void Timer::LetInterval(int32_t value)
{
    if (value == interval_) return;
    interval_ = value;
    if (!enabled_) return;
    if (timerId_ != 0) modTimer::StopTimer(*this);
    if (value <= 0) return;
    if (!modTimer::StartTimer(*this)) RaiseError(eeCantCreateTimer);
}

QString Timer::ToString() { return libraryText(u"Timer"); }
int32_t Timer::GetHashCode() const { return identityHash(this); }
bool Timer::Equals(pw::Variant& Value) { return identityEquals(this, Value); }

void Timer::copyStateFrom(const Timer& other)
{
    interval_ = other.interval_;
    enabled_ = other.enabled_;
    listeners_ = other.listeners_;
}

void Timer::Rebirth(const pw::Ref<Timer>& r)
{
    if (!r) return;
    if (timerId_ != 0) modTimer::StopTimer(*this);
    copyStateFrom(*r);
}

pw::Ref<pw::Object> Timer::Clone() { return cloned(); }

pw::Ref<Timer> Timer::cloned() const
{
    pw::Ref<Timer> copy = pw::makeRef<Timer>();
    copy->copyStateFrom(*this);
    return copy;
}

void Timer::RaiseTimer()
{
    pw::Ref<Timer> self(this);  // a handler may drop the last client reference
    events_.raise(u"Timer"_qs);
    std::vector<pw::Ref<pw::Object>> listeners = listeners_;  // handlers may change the list
    for (const pw::Ref<pw::Object>& listener : listeners) {
        pw::Args args{pw::Variant(self)};
        pw::invoke(*listener, u"Timer"_qs, pw::kMethod, args);
    }
}

void Timer::RaiseError(int32_t number)
{
    QString description = number == eeCantCreateTimer ? u"Can't create system timer"_qs : QString();
    pw::raise(number | pw::kObjectErrorBase, QString::fromUtf16(kLibraryTitle) + u".WindowProc"_qs, description);
}

const pw::MemberTable* Timer::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("GetEventListeners", member(&Timer::GetEventListeners))
                               .method("RemoveEventListener",
                                       [](pw::Object& self, pw::Args& args) -> pw::Variant {
                                           if (args.size() != 1) pw::raise(pw::err::kWrongArgumentCount);
                                           auto listener = pw::bind::Arg<pw::Ref<ITimerEventListener>>::from(args[0]);
                                           dynamic_cast<Timer&>(self).RemoveEventListener(listener);
                                           return {};
                                       })
                               .get("Enabled", member(&Timer::Enabled))
                               .let("Enabled", member(&Timer::LetEnabled))
                               .method("Reset", member(&Timer::Reset))
                               .get("Interval", member(&Timer::Interval))
                               .let("Interval", member(&Timer::LetInterval))
                               .method("ToString", member(&Timer::ToString))
                               .method("GetHashCode", member(&Timer::GetHashCode))
                               .method("Equals", member(&Timer::Equals))
                               .method("Rebirth", member(&Timer::Rebirth))
                               .method("Clone", member(&Timer::Clone)));
    return &table;
}

}  // namespace keelbase
