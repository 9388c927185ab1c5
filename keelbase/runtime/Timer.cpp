#include "keelbase/runtime/Timer.h"

#include "keelbase/core/ObjectDefaults.h"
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

struct Slot {
    pw::WeakRef<Timer> timer;  // never counts: a timer leaves its slot when it ends
    int32_t id = 0;
};

struct TimerTable {
    std::array<Slot, modTimer::kSlotCount + 1> entries;  // slot 0 unused: slots count from 1
    int32_t lastFound = 0;
    std::unique_ptr<TimerHost> host;
    ~TimerTable();
};

// Trivially destructible, so still readable while the thread's other state
// ends after the table (timers released by the live-object registry).
thread_local bool tableEnded = false;

TimerTable::~TimerTable() { tableEnded = true; }

TimerTable* table()
{
    if (tableEnded) return nullptr;
    thread_local TimerTable t;
    return &t;
}

void freeSlot(TimerTable& t, Slot& slot)
{
    if (slot.id != 0 && t.host) t.host->killTimer(slot.id);
    slot = Slot{};
}
}  // namespace

// ---------------------------------------------------------------- modTimer

namespace modTimer {

bool StartTimer(Timer& timer)
{
    TimerTable* t = table();
    if (!t) return false;
    Slot* slot = nullptr;
    for (int32_t i = 1; i <= kSlotCount && !slot; ++i) {
        Slot& s = t->entries[size_t(i)];
        // A timer that ended on another thread leaves its slot behind here.
        if (!s.timer.isEmpty() && s.timer.expired()) freeSlot(*t, s);
        if (s.timer.isEmpty()) slot = &s;
    }
    if (!slot) return false;
    if (t->lastFound == 0) t->lastFound = 1;
    if (!QAbstractEventDispatcher::instance()) return false;  // a thread without an event loop
    if (!t->host) t->host = std::make_unique<TimerHost>();
    // The event loop takes no negative interval; such a timer runs, but never early.
    int32_t interval = timer.Interval() < 0 ? kLongestInterval : timer.Interval();
    int id = t->host->startTimer(interval, Qt::PreciseTimer);
    if (id == 0) return false;
    slot->timer = pw::WeakRef<Timer>(&timer);
    slot->id = id;
    timer.LetTimerID(id);
    return true;
}

bool StopTimer(Timer& timer)
{
    if (timer.TimerID() == 0) return false;
    int32_t index = IndexOfTimerID(timer.TimerID());
    if (index < 0) return false;
    TimerTable* t = table();
    freeSlot(*t, t->entries[size_t(index)]);
    timer.LetTimerID(0);
    return true;
}

int32_t IndexOfTimerID(int32_t id)
{
    TimerTable* t = table();
    if (!t) return -1;
    if (t->lastFound >= 1 && t->entries[size_t(t->lastFound)].id == id) return t->lastFound;
    for (int32_t i = 1; i <= kSlotCount; ++i) {
        if (t->entries[size_t(i)].id == id) {
            t->lastFound = i;
            return i;
        }
    }
    return -1;
}

void TimerProc(int32_t id)
{
    int32_t index = IndexOfTimerID(id);
    if (index < 0) return;
    TimerTable* t = table();
    Slot& slot = t->entries[size_t(index)];
    pw::Ref<Timer> timer = modFuncs::ObjectFromPointer(slot.timer);
    if (!timer) {
        freeSlot(*t, slot);
        return;
    }
    timer->RaiseTimer();
}

}  // namespace modTimer

// ---------------------------------------------------------------- Timer

const pw::MemberTable* ITimerEventListener::memberTable() const
{
    static const pw::MemberTable table =
        pw::MemberTable().method("Timer", pw::bind::member(&ITimerEventListener::Timer));
    return &table;
}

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
    static const pw::MemberTable table = pw::MemberTable()
                                             .method("GetEventListeners", member(&Timer::GetEventListeners))
                                             .method("RemoveEventListener",
                                                     [](pw::Object& self, pw::Args& args) -> pw::Variant {
                                                         if (args.size() != 1) pw::raise(pw::err::kWrongArgumentCount);
                                                         auto listener =
                                                             pw::bind::Arg<pw::Ref<ITimerEventListener>>::from(args[0]);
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
                                             .method("Clone", member(&Timer::Clone));
    return &table;
}

}  // namespace keelbase
