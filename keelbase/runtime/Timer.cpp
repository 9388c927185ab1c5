/*
 * Extends the platform timer with a list of listener objects. A tick enters at RaiseTimer, goes
 * first to the platform timer's own raising and then to the listeners in list order, each called
 * late-bound by name. Rebirth and Clone both copy through copyStateFrom, so timing and listeners
 * travel together. The first timer made on a thread also ties the platform's timer table to the
 * end of that thread's state.
 */
#include "keelbase/runtime/Timer.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/core/ThreadState.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <algorithm>
#include <memory>

namespace keelbase {

namespace {
const pw::ClassRegistration timerClass{"Keelbase", "Timer", [] { return pw::Ref<pw::Object>(pw::makeRef<Timer>()); }};

// Ends the platform's timer table of the thread with the thread's state, in
// its order: after what holds timers (the statics), with the other tables.
struct ThreadTimers {
    ~ThreadTimers() { pw::timers::endThreadTable(); }
};
}  // namespace

// ---------------------------------------------------------------- Timer

const pw::MemberTable* ITimerEventListener::memberTable() const
{
    // RaiseTimer invokes listeners by this very name, so the two must change together.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable().method("Timer", pw::bind::member(&ITimerEventListener::Timer)));
    return &table;
}

Timer::Timer() : pw::Timer(QString::fromUtf16(kLibraryTitle))
{
    // After the thread's state ended there is no order left to keep.
    if (!ThreadState::ended()) threadTable<ThreadTimers>();
}

// One entry that is not an ITimerEventListener fails the whole call with a type mismatch;
// addEventListener accepts such objects and ticks still try them.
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
    // Only the first match goes: a listener added twice stays listed once after one removal. An
    // unlisted one changes nothing.
    auto at = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const pw::Ref<pw::Object>& entry) { return entry == Listener; });
    if (at != listeners_.end()) listeners_.erase(at);
}

void Timer::addEventListener(const pw::Ref<pw::Object>& listener)
{
    // Null is dropped here because RaiseTimer dereferences entries untested. Duplicates are kept,
    // so an object added twice is called twice a tick.
    if (listener) listeners_.push_back(listener);
}

QString Timer::ToString() { return libraryText(u"Timer"); }
int32_t Timer::GetHashCode() const { return identityHash(this); }
bool Timer::Equals(pw::Variant& Value) { return identityEquals(this, Value); }

void Timer::copyStateFrom(const Timer& other)
{
    copyTimingFrom(other);
    // Replaces the list rather than merging: a timer with three listeners that copies from one
    // with a single listener ends with one. The listener objects are shared, but later additions
    // or removals stay separate.
    listeners_ = other.listeners_;
}

void Timer::Rebirth(const pw::Ref<Timer>& r)
{
    // A null source leaves this timer as it was.
    if (r) copyStateFrom(*r);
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
    pw::Timer::RaiseTimer();
    // Copied after the platform's raising, so changes its handlers make count in this tick.
    // Changes made by listeners wait for the next: with A and B listed, B is still called when A
    // removes it.
    std::vector<pw::Ref<pw::Object>> listeners = listeners_;  // handlers may change the list
    for (const pw::Ref<pw::Object>& listener : listeners) {
        pw::Args args{pw::Variant(self)};
        pw::invoke(*listener, u"Timer"_qs, pw::kMethod, args);
    }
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
                                           // RemoveEventListener takes a non-const reference, so
                                           // the converted argument needs a named local; args[0]
                                           // is read only once the count is known to be one.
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
