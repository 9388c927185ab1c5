/*
 * Checks a timer class whose system timers are kept in a table for each thread: when it starts and
 * stops, in which order a tick reaches its receivers, and what happens across threads and clones.
 * Many tests start a timer that will not come due by itself and pass its TimerID to
 * modTimer::TimerProc, so a tick happens exactly when wanted. Others use short intervals and pump
 * events with processUntil, since ticks are delivered only then. TimerID is the sign of a running
 * system timer throughout, with 0 for none, while Enabled may stay True without one.
 */
#include "keelbase/runtime/ObjectExtender.h"
#include "keelbase/runtime/StopWait.h"
#include "keelbase/runtime/Timer.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include "EventPump.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace keelbase;
using eventpump::processUntil;
using pw::Ref;
using pw::Variant;
using testsupport::errorOf;

namespace {

// The cast is needed because the top bit is set: as an int32_t the value is negative, the form in
// which error numbers are compared here.
constexpr int32_t kCantCreate = static_cast<int32_t>(0x80043554u);
constexpr int32_t kNeverDue = 600000;  // no tick within a test

// Interval goes first, so LetEnabled is the call that starts the system timer and the one that
// raises if none can be had. The caller must keep the returned reference, as a timer that ends
// gives up its slot.
Ref<Timer> runningTimer(int32_t interval = kNeverDue)
{
    auto t = pw::makeRef<Timer>();
    t->LetInterval(interval);
    t->LetEnabled(true);
    return t;
}

// The handler filters by name, so another event of the same source would not count as a tick.
// Callers capture their locals by reference, and those must outlive the ticks.
void onTick(Timer& t, std::function<void()> f)
{
    t.eventSource().connect([f = std::move(f)](const QString& name, pw::Args&) {
        if (name == "Timer") f();
    });
}

// Qt timers need a thread started by QThread, which a plain std::thread does not provide. Waiting
// for the end lets f capture the test's locals by reference and lets the test read the results
// afterwards without a lock.
void onQThread(const std::function<void()>& f)
{
    std::unique_ptr<QThread> thread(QThread::create(f));
    thread->start();
    thread->wait();
}

// The log is held by reference and shared between listeners, so its order shows who was called
// first. Inside this class the method Timer hides the type of that name, hence the qualified
// keelbase::Timer.
class Listener : public ITimerEventListener {
public:
    Listener(QString name, std::vector<QString>& log) : name_(std::move(name)), log_(log) {}
    void Timer(const Ref<keelbase::Timer>& oTimer) override
    {
        log_.push_back(name_);
        lastTimer = oTimer.get();
    }
    // Kept only to compare identity. It holds no reference, so it must not be followed once the
    // timer may be gone.
    keelbase::Timer* lastTimer = nullptr;

private:
    QString name_;
    std::vector<QString>& log_;
};

// Answers "Timer" by name only, without the listener interface.
class LateBoundListener : public pw::Object {
public:
    explicit LateBoundListener(std::vector<QString>& log) : log_(log) {}
    // The table is static and shared by all instances, so the handler can't capture one and gets
    // it back by casting self. The logged text also tells whether the timer arrived as first
    // argument.
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table =
            pw::MemberTable().method("Timer", [](pw::Object& self, pw::Args& args) -> Variant {
                auto& me = static_cast<LateBoundListener&>(self);
                me.log_.push_back(args.at(0).toObject() ? "late" : "late without timer");
                return {};
            });
        return &table;
    }

private:
    std::vector<QString>& log_;
};

// A timer without listeners returns an array that was never sized, so that is checked before the
// bounds are asked for. The upper bound is inclusive.
std::vector<Ref<pw::Object>> listenersOf(Timer& t)
{
    std::vector<Ref<pw::Object>> out;
    Variant list = t.GetEventListeners();
    if (!list.array().isSized()) return out;
    for (int32_t i = list.array().lbound(); i <= list.array().ubound(); ++i)
        out.push_back(list.array().get(i).toObject());
    return out;
}

class TimerTest : public ::testing::Test {
    testsupport::ScopedCoreApp app_;
};

}  // namespace

TEST_F(TimerTest, EachThreadRunsAHundredTimersAndTheNextFails)
{
    std::vector<Ref<Timer>> timers;
    for (int i = 0; i < 100; ++i) {
        timers.push_back(runningTimer());
        ASSERT_NE(timers.back()->TimerID(), 0) << i;
    }

    auto extra = pw::makeRef<Timer>();
    extra->LetInterval(kNeverDue);
    // Caught by hand because source and description are checked too. FAIL returns from the test
    // instead of throwing, so this catch can't swallow it.
    try {
        extra->LetEnabled(true);
        FAIL() << "the 101st timer started";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), kCantCreate);
        EXPECT_EQ(e.source(), "Keelbase.WindowProc");
        EXPECT_EQ(e.description(), "Can't create system timer");
    }
    // A failed start keeps the property that was set. That is why a plain Reset can start this
    // timer below, once a slot is free.
    EXPECT_TRUE(extra->Enabled());
    EXPECT_EQ(extra->TimerID(), 0);

    // The other way into the same failure: Enabled without an interval starts nothing, so here
    // LetInterval is the call that raises.
    auto byInterval = pw::makeRef<Timer>();
    byInterval->LetEnabled(true);
    EXPECT_EQ(errorOf([&] { byInterval->LetInterval(50); }), kCantCreate);
    EXPECT_EQ(byInterval->Interval(), 50);
    EXPECT_EQ(byInterval->TimerID(), 0);

    // A worker thread has a table of its own, while these hundred run.
    int workerStarted = 0;
    int32_t workerError = 0;
    onQThread([&] {
        std::vector<Ref<Timer>> mine;
        for (int i = 0; i < 100; ++i) {
            mine.push_back(runningTimer());
            if (mine.back()->TimerID() != 0) ++workerStarted;
        }
        // The error must be turned into a number on this thread, since an exception can't pass
        // from here to the test's thread.
        workerError = errorOf([] { runningTimer(); });
    });
    EXPECT_EQ(workerStarted, 100);
    EXPECT_EQ(workerError, kCantCreate);

    // Stopping one timer leaves 99 running, and the Reset of extra makes it 100 again. The next
    // start therefore needs another slot, which the pop_back below frees by dropping the last
    // reference.
    timers[42]->LetEnabled(false);
    EXPECT_EQ(timers[42]->TimerID(), 0);
    extra->Reset();
    EXPECT_NE(extra->TimerID(), 0);

    timers.pop_back();  // an ending timer gives its slot back
    byInterval->Reset();
    EXPECT_NE(byInterval->TimerID(), 0);
}

TEST_F(TimerTest, EnabledWithoutIntervalStartsOnceAPositiveIntervalComes)
{
    auto t = pw::makeRef<Timer>();
    t->LetEnabled(true);
    EXPECT_TRUE(t->Enabled());
    EXPECT_EQ(t->TimerID(), 0);
    t->LetInterval(kNeverDue);
    EXPECT_NE(t->TimerID(), 0);
}

TEST_F(TimerTest, IntervalOfZeroOrLessStopsARunningTimerWhileEnabledStaysTrue)
{
    for (int32_t interval : {0, -1}) {
        auto t = runningTimer();
        t->LetInterval(interval);
        EXPECT_EQ(t->TimerID(), 0) << interval;
        EXPECT_TRUE(t->Enabled()) << interval;
        EXPECT_EQ(t->Interval(), interval);
    }
}

TEST_F(TimerTest, NegativeIntervalRunsWithoutFiringAndResetLeavesItAlone)
{
    auto t = pw::makeRef<Timer>();
    int ticks = 0;
    onTick(*t, [&] { ++ticks; });
    t->LetInterval(-5);
    t->LetEnabled(true);
    // Starting with a negative interval does get a system timer, whereas changing a running timer
    // to a negative interval stops it, as the second half shows.
    EXPECT_NE(t->TimerID(), 0);
    pw::makeRef<StopWait>()->Wait(50);
    EXPECT_EQ(ticks, 0);

    // Stopped by a negative interval while enabled: Reset starts nothing.
    auto stopped = runningTimer(50);
    stopped->LetInterval(-5);
    stopped->Reset();
    EXPECT_EQ(stopped->TimerID(), 0);
}

TEST_F(TimerTest, SettingTheCurrentValueKeepsTheCountdownAndResetRestartsIt)
{
    // Two timers with one interval tick in the order they started, unless
    // the first one restarts after the second started.
    struct Case {
        const char* what;
        std::function<void(Timer&)> act;
        const char* firstToTick;
    };
    const Case cases[] = {
        {"Enabled set to True again", [](Timer& t) { t.LetEnabled(true); }, "first"},
        {"Interval set to its value", [](Timer& t) { t.LetInterval(100); }, "first"},
        {"Reset", [](Timer& t) { t.Reset(); }, "second"},
    };
    for (const Case& c : cases) {
        // Declared before the timers, so it outlives the handlers that write to it.
        std::vector<QString> order;
        auto first = runningTimer(100);
        auto second = runningTimer(100);
        onTick(*first, [&] { order.push_back("first"); });
        onTick(*second, [&] { order.push_back("second"); });
        // If setting an unchanged value restarted the countdown, first would fall due after second
        // and the order would flip, as it does for Reset.
        c.act(*first);
        ASSERT_TRUE(processUntil([&] { return order.size() >= 2; })) << c.what;
        EXPECT_EQ(order.front(), c.firstToTick) << c.what;
    }
}

TEST_F(TimerTest, ATickQueuedBeforeTheTimerStoppedRaisesNoEvent)
{
    auto t = runningTimer();
    int ticks = 0;
    onTick(*t, [&] { ++ticks; });
    // Saved while running, because TimerID is 0 after the stop and the late tick needs the old id.
    const int32_t id = t->TimerID();
    modTimer::TimerProc(id);
    EXPECT_EQ(ticks, 1);

    t->LetEnabled(false);
    EXPECT_EQ(modTimer::IndexOfTimerID(id), -1);
    modTimer::TimerProc(id);
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, StoppedOnAnotherThreadItLeavesItsOwnersSlotAndTicksNoMore)
{
    struct Case {
        const char* name;
        // Takes the test's own reference, not a copy, so that the last case can really release the
        // timer on the other thread.
        void (*act)(Ref<Timer>& t);
        int32_t error;  // a thread without an event loop cannot run it
    };
    const Case cases[] = {
        {"Enabled = False", [](Ref<Timer>& t) { t->LetEnabled(false); }, 0},
        {"new Interval", [](Ref<Timer>& t) { t->LetInterval(kNeverDue + 1); }, kCantCreate},
        {"Reset", [](Ref<Timer>& t) { t->Reset(); }, kCantCreate},
        {"last release", [](Ref<Timer>& t) { t.reset(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Timer> t = runningTimer();
        int ticks = 0;
        onTick(*t, [&] { ++ticks; });
        const int32_t id = t->TimerID();
        // Neither expected result is -1, so an action that never ran can't pass.
        int32_t error = -1;
        testsupport::onFreshThread([&] { error = errorOf([&] { c.act(t); }); });
        EXPECT_EQ(error, c.error);
        if (t) {
            EXPECT_EQ(t->TimerID(), 0);
        }
        // The owner's next tick of that system timer ends it unraised.
        modTimer::TimerProc(id);
        EXPECT_EQ(ticks, 0);
        EXPECT_EQ(modTimer::IndexOfTimerID(id), -1);
    }
}

TEST_F(TimerTest, TickRaisesTheEventFirstThenCallsEachListenerByName)
{
    std::vector<QString> log;
    auto t = runningTimer();
    onTick(*t, [&] { log.push_back("event"); });
    auto a = pw::makeRef<Listener>("a", log);
    auto b = pw::makeRef<Listener>("b", log);
    t->addEventListener(a);
    t->addEventListener(pw::makeRef<LateBoundListener>(log));
    t->addEventListener(b);

    modTimer::TimerProc(t->TimerID());
    // Listeners follow in the order they were added, whether reached through the interface or by
    // name. The entry "late" also proves that the timer was passed along.
    EXPECT_EQ(log, (std::vector<QString>{"event", "a", "late", "b"}));
    EXPECT_EQ(a->lastTimer, t.get());
    // The tick handles no errors: a handler's error reaches its caller.
    onTick(*t, [] { pw::raise(5); });
    EXPECT_EQ(errorOf([&] { modTimer::TimerProc(t->TimerID()); }), 5);
}

TEST_F(TimerTest, ListenersAreListedAndRemovedByIdentity)
{
    std::vector<QString> log;
    auto t = pw::makeRef<Timer>();
    Variant none = t->GetEventListeners();
    ASSERT_TRUE(none.isArray());
    EXPECT_FALSE(none.array().isSized());

    auto a = pw::makeRef<Listener>("a", log);
    auto b = pw::makeRef<Listener>("b", log);
    t->addEventListener(a);
    t->addEventListener(b);
    t->addEventListener(a);

    Ref<ITimerEventListener> absent = pw::makeRef<Listener>("x", log);
    t->RemoveEventListener(absent);
    EXPECT_EQ(listenersOf(*t).size(), 3u);

    Ref<ITimerEventListener> first = a;
    t->RemoveEventListener(first);  // only the first match goes
    // The list was a, b, a; removing the first a leaves b, a. Had the last match gone instead, the
    // order would be a, b.
    auto left = listenersOf(*t);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0] == Ref<pw::Object>(b));
    EXPECT_TRUE(left[1] == Ref<pw::Object>(a));

    // Such a listener can be added and gets its ticks, but listing fails as soon as one is
    // present.
    t->addEventListener(pw::makeRef<LateBoundListener>(log));
    EXPECT_EQ(errorOf([&] { t->GetEventListeners(); }), pw::err::kTypeMismatch);
}

TEST_F(TimerTest, TicksArriveOnTheStartingThreadOnlyWhileItProcessesEvents)
{
    auto t = runningTimer(1);
    int ticks = 0;
    std::thread::id tickedOn;
    onTick(*t, [&] {
        ++ticks;
        tickedOn = std::this_thread::get_id();
    });
    // Thirty times the interval passes, yet sleeping processes no events, so nothing may arrive
    // before processUntil runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks, 0);
    ASSERT_TRUE(processUntil([&] { return ticks > 0; }));
    EXPECT_EQ(tickedOn, std::this_thread::get_id());

    int workerTicks = 0;
    std::thread::id worker, workerTickedOn;
    onQThread([&] {
        worker = std::this_thread::get_id();
        auto w = runningTimer(1);
        onTick(*w, [&] {
            ++workerTicks;
            workerTickedOn = std::this_thread::get_id();
        });
        // The worker has to pump its own events; the test's thread is blocked in wait meanwhile
        // and could not deliver them.
        processUntil([&] { return workerTicks > 0; });
    });
    EXPECT_GT(workerTicks, 0);
    EXPECT_EQ(workerTickedOn, worker);
}

TEST_F(TimerTest, AnErrorInATickHandlerEndsOnlyThatTick)
{
    auto t = runningTimer(1);
    int ticks = 0;
    onTick(*t, [&] {
        ++ticks;
        pw::raise(5);
    });
    // Each tick raises, so reaching a second one shows that the timer kept running after the first
    // error.
    EXPECT_TRUE(processUntil([&] { return ticks >= 2; }));
}

TEST_F(TimerTest, ClonesStartStoppedAndNeverStopTheOriginal)
{
    std::vector<QString> log;
    auto original = runningTimer();
    original->addEventListener(pw::makeRef<Listener>("a", log));
    const int32_t id = original->TimerID();

    // Interval, Enabled and the listeners are copied, but not the running system timer: the clone
    // reports Enabled as True with a TimerID of 0 until Reset.
    auto copy = pw::refCast<Timer>(original->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Interval(), kNeverDue);
    EXPECT_TRUE(copy->Enabled());
    EXPECT_EQ(copy->TimerID(), 0);
    EXPECT_EQ(listenersOf(*copy).size(), 1u);
    copy->Reset();  // a clone starts on its own system timer
    EXPECT_NE(copy->TimerID(), 0);
    EXPECT_NE(copy->TimerID(), id);
    // Neither stopping nor releasing the clone may touch the original's system timer, so its id
    // must still be found in the table.
    copy->LetEnabled(false);
    copy = nullptr;
    EXPECT_EQ(original->TimerID(), id);
    EXPECT_NE(modTimer::IndexOfTimerID(id), -1);

    auto reborn = runningTimer(1234);
    // Rebirth takes over the original's state, so 1234 gives way to its interval, and the target's
    // own system timer ends until Reset.
    reborn->Rebirth(original);
    EXPECT_EQ(reborn->TimerID(), 0);
    EXPECT_EQ(reborn->Interval(), kNeverDue);
    EXPECT_TRUE(reborn->Enabled());
    EXPECT_EQ(listenersOf(*reborn).size(), 1u);
    EXPECT_NE(modTimer::IndexOfTimerID(id), -1);
    reborn->Reset();
    const int32_t rebornId = reborn->TimerID();
    EXPECT_NE(rebornId, 0);

    // A null source changes nothing: the timer goes on under the same id.
    reborn->Rebirth(nullptr);
    EXPECT_EQ(reborn->TimerID(), rebornId);
    EXPECT_EQ(reborn->Interval(), kNeverDue);
}

TEST_F(TimerTest, ValueMembersAndLateBoundAccess)
{
    // The class name is given in lower case, yet the object reports itself as "Keelbase.Timer".
    auto t = pw::refCast<Timer>(pw::ClassRegistry::create("Keelbase", "timer"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ToString(), "Keelbase.Timer");
    Variant self(t), other(pw::makeRef<Timer>());
    EXPECT_TRUE(t->Equals(self));
    EXPECT_FALSE(t->Equals(other));
    EXPECT_EQ(t->GetHashCode(), t->GetHashcode());

    pw::invoke(Ref<pw::Object>(t), "Interval", pw::kPropertyLet, {Variant(25)});
    EXPECT_EQ(t->Interval(), 25);
    EXPECT_FALSE(pw::invoke(Ref<pw::Object>(t), "Enabled", pw::kPropertyGet).toBool());
    EXPECT_TRUE(pw::refCast<Timer>(pw::invoke(Ref<pw::Object>(t), "Clone", pw::kMethod).toObject()));
}

TEST_F(TimerTest, AnEventExtenderHearsTheTickWithItsDispatchId)
{
    Ref<Timer> timer = runningTimer(10);
    auto extender = pw::makeRef<ObjectExtender>();
    QStringList heard;
    extender->eventSource().connect([&](const QString& event, pw::Args& args) {
        heard << (event == "EventRaisedEx" ? QString("%1 %2").arg(event).arg(args[0].toLong()) : event);
        // One tick gives two entries, the plain event and then the extended one with id 1.
        // Stopping at the second keeps a further tick from adding to the list before it is
        // compared.
        if (heard.size() == 2) timer->LetEnabled(false);
    });
    ASSERT_TRUE(extender->Attach(timer));
    ASSERT_TRUE(processUntil([&] { return heard.size() >= 2; }));
    EXPECT_EQ(heard, (QStringList{"EventRaised", "EventRaisedEx 1"}));
}
