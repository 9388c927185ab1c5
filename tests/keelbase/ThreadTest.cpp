/*
 * Runs members of a Worker object on threads started by Thread and checks what both sides see:
 * answers, events and the records the members leave. Worker notices reach the creating thread only
 * while it handles events, so the tests choose between waiting with pumping (finished,
 * processUntil, StopWait) and waiting without it (waitUntil) to fix the order of events. The two
 * sides meet through atomic flags, while plain Worker fields are read only after the finish event.
 * EventLog records what was raised, Counter is called back across threads, and the launch classes
 * show where and how long such an object lives.
 */
#include "keelbase/runtime/Thread.h"

#include "EventPump.h"
#include "TestSupport.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/pLibs.h"
#include "keelbase/runtime/ObjectExtender.h"
#include "keelbase/runtime/StopWait.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

using namespace keelbase;
using pw::Variant;
using testsupport::errorOf;

namespace {
using eventpump::kPatienceMs;
using eventpump::processUntil;

// Sleeps without handling events, so on the creating thread a notice that arrives meanwhile stays
// queued; several Terminate tests depend on that. Gives up with false after kPatienceMs.
bool waitUntil(const std::atomic<bool>& flag)
{
    QElapsedTimer clock;
    clock.start();
    while (!flag) {
        if (clock.elapsed() > kPatienceMs) return false;
        QThread::msleep(1);
    }
    return true;
}

// True once the system thread with the given id has ended.
bool systemThreadGone(int32_t tid)
{
    QElapsedTimer clock;
    clock.start();
    // Linux keeps one entry here for each living thread of the process, named by its kernel id,
    // and the entry goes away when the thread ends.
    while (QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(tid))) {
        if (clock.elapsed() > kPatienceMs) return false;
        QThread::msleep(1);
    }
    return true;
}

// The events a Thread raised, with their arguments and the raising thread.
struct EventLog {
    struct Event {
        QString name;
        pw::Args args;
        QThread* on;
    };
    std::vector<Event> events;
    // The handler captures this, so a log must stay in place and alive as long as its Thread can
    // raise events.
    explicit EventLog(Thread& thread)
    {
        thread.eventSource().connect([this](const QString& name, pw::Args& args) {
            // Keep numbers only: holding the sender would keep the Thread alive.
            pw::Args kept(args.begin() + 1, args.end());
            // With the sender dropped, the kept arguments start at the handle: 0 is the handle, 1
            // the thread id, and an event's own values begin at 2.
            events.push_back({name, kept, QThread::currentThread()});
        });
    }
    QStringList names() const
    {
        QStringList list;
        for (const Event& e : events) list << e.name;
        return list;
    }
    bool has(const QString& name) const { return names().contains(name); }
};

// The cast to a reference throws if the variant holds some other object. The result stays usable
// only while something, normally the variant, holds the handle object.
WorkerHandle& handleOf(Variant& v) { return dynamic_cast<WorkerHandle&>(*v.toObject()); }

// The callback object. Its members run on the worker and record what they saw.
class Worker : public virtual pw::Object {
public:
    // The member sets entered, atPausePoint and passed to tell the test how far it is; the test
    // sets go and release to let the member on.
    std::atomic<bool> entered{false}, go{false}, atPausePoint{false}, passed{false}, release{false};
    std::atomic<int32_t> tid{0};
    std::atomic<QThread*> ranOn{nullptr};
    std::atomic<int32_t> gotHandle{0}, gotParam{0}, paramCopy{0}, contextError{0}, pseudoHandle{0};
    std::atomic<bool> lastCalled{false}, contextOnWorker{false};
    QString mainPath;
    // Starts at -1, which no library count can equal, so a member that never ran cannot pass the
    // comparison.
    int32_t libCount = -1;
    std::vector<int32_t> contextResults;
    std::vector<int32_t> ownCallErrors;

    void Work(Variant& thread, Variant& param)
    {
        // The kernel's thread id, the same number that the events carry as their second kept
        // argument.
        tid = int32_t(gettid());
        ranOn = QThread::currentThread();
        gotHandle = handleOf(thread).Handle();
        gotParam = param.toLong();
        param = Variant(99);  // the member's own copy; the handle keeps the start value
        paramCopy = handleOf(thread).Param().toLong();
        pseudoHandle = handleOf(thread).PseudoHandle();
    }
    void WaitForGo(Variant&, Variant&)
    {
        entered = true;
        // The answer is ignored on purpose of the handshake: if the test fails before setting go,
        // the member still goes on after kPatienceMs and the worker can end.
        waitUntil(go);
        atPausePoint = true;
        StopWait().Wait(0);  // a pause point
        passed = true;
    }
    // Watches the flag directly instead of passing pause points, and has no time limit: without a
    // termination request this member does not return.
    void UntilTerminated(Variant& thread, Variant&)
    {
        atPausePoint = true;
        while (!handleOf(thread).TerminateItManually()) QThread::msleep(1);
    }
    // Never looks at the termination flag; it ends when the test sets release, or after
    // kPatienceMs.
    void IgnoresTermination(Variant&, Variant&)
    {
        atPausePoint = true;
        waitUntil(release);
    }
    void Fail(Variant&, Variant&) { pw::raise(5); }
    void LooksAround(Variant&, Variant&)
    {
        mainPath = ThreadState::current().mainPath;
        libCount = threadLibs()->Count();
    }
    // Adds the parameter to the context's counter three times.
    void UseContext(Variant& thread, Variant& param)
    {
        pw::Ref<pw::Object> context = handleOf(thread).Context();
        // Stored before the early return, so a run without a context records false instead of
        // leaving the old value.
        contextOnWorker = static_cast<bool>(context);
        if (!context) return;
        for (int i = 0; i < 3; ++i) contextResults.push_back(pw::invoke(context, "Add", pw::kMethod, {param}).toLong());
        try {
            // The error raised by Fails on the creating thread has to surface here, on the worker;
            // catching it lets the member end normally with the number recorded.
            pw::invoke(context, "Fails", pw::kMethod);
        } catch (const pw::Error& e) {
            contextError = e.number();
        }
    }
    // Calls the context until a call fails.
    void CallsContextUntilRefused(Variant& thread, Variant&)
    {
        pw::Ref<pw::Object> context = handleOf(thread).Context();
        try {
            for (;;) {
                pw::invoke(context, "Add", pw::kMethod, {Variant(1)});
                // Set only after a call has come back, so a test that sees it knows that the
                // creating thread has served at least one.
                atPausePoint = true;
            }
        } catch (const pw::Error& e) {
            contextError = e.number();
        }
    }
    // Calls what only the creating thread may call, each in turn, on the
    // Thread it was handed as its parameter.
    void TouchesItsThread(Variant&, Variant& param)
    {
        Thread& t = dynamic_cast<Thread&>(*param.toObject());
        const std::function<void()> calls[] = {
            [&] { t.Suspend(); },
            [&] { t.ResumeIt(); },
            [&] { t.LetPriority(THREAD_PRIORITY_HIGHEST); },
            [&] { t.Terminate(); },
            [&] { t.LetTag("x"); },
            [&] { t.LetTagLong(1); },
            [&] { t.LetTagVariant(Variant(1)); },
            [&] { t.SetTagVariant(Variant(1)); },
        };
        // Each call gets its own error check, so one refusal does not keep the later calls from
        // being tried; the list ends up with one number per call, in order.
        for (const std::function<void()>& call : calls) ownCallErrors.push_back(errorOf(call));
    }
    // Leaves an object in the worker's module state; it ends slowly, so a
    // finish reported before the state ends is seen as such.
    struct Marker : pw::Object {
        ~Marker() override
        {
            QThread::msleep(200);
            // Set after the sleep, so a finish event raised before the destructor is through would
            // still read false.
            ended = true;
        }
        static inline std::atomic<bool> ended{false};
    };
    // The returned reference is dropped at once, which leaves the thread's state as the holder;
    // the Marker therefore ends with that state and not with the member.
    void HoldsState(Variant&, Variant&) { staticInstance<Marker>(); }
    // Reads the tags and the pause flag until released; counts reads that
    // are none of the values the creator sets.
    std::atomic<int32_t> reads{0}, strayReads{0}, suspendedReads{0};
    void ReadsTags(Variant& thread, Variant&)
    {
        WorkerHandle& t = handleOf(thread);
        entered = true;
        // Passes no pause point of its own in this loop, so it can keep reading while the creator
        // switches between suspended and resumed.
        while (!release) {
            const QString tag = t.Tag();
            const Variant tagVariant = t.TagVariant();
            const int32_t tagLong = t.TagLong();
            const bool suspended = t.IsSuspended();
            // Each value is checked by itself against its two possible settings. Combinations are
            // not checked, because the creator sets the three one after another and a read may
            // fall between: "a" with a tagLong of 2 is fine.
            const bool known = (tag == "a" || tag == "a longer tag") && (tagLong == 1 || tagLong == 2) &&
                               (tagVariant.type() == Variant(1).type() ? tagVariant.toLong() == 1
                                                                       : tagVariant.toString() == "a longer variant");
            if (!known) ++strayReads;
            if (suspended) ++suspendedReads;
            ++reads;
        }
    }
    // Tells its progress a hundred times.
    void Reports(Variant& thread, Variant&)
    {
        // Nothing slows the loop down, so many values can be set before the creator handles a
        // notice. Only the last one, 100, is sure to be seen.
        for (int32_t i = 1; i <= 100; ++i) handleOf(thread).LetProgress(i);
    }
    // Goes round its pause points until told to end.
    std::atomic<int32_t> loops{0};
    std::atomic<bool> cancelSeen{false};
    void PausesCooperatively(Variant& thread, Variant&)
    {
        WorkerHandle& self = handleOf(thread);
        entered = true;
        while (self.PausePoint()) {
            ++loops;
            QThread::msleep(1);
        }
        // PausePoint answering false is the only way out of the loop; this records that a cancel
        // request was in place at that moment.
        cancelSeen = self.CancelRequested();
    }
    // Starts a worker of its own and returns while that one still runs.
    pw::Ref<Thread> inner;
    pw::Ref<Worker> innerWorker;
    // This worker is the creator of the inner Thread, so the end of this worker has to cancel the
    // inner run and wait for it.
    void StartsAnInnerWorker(Variant&, Variant&)
    {
        inner = pw::makeRef<Thread>();
        innerWorker = pw::makeRef<Worker>();
        pw::Ref<pw::Object> callBack = innerWorker;
        QString name = "EndsSlowlyWhenCancelled";
        Variant none;
        inner->Create(callBack, name, none);
        // Makes sure the inner member is really running before this one returns; otherwise the
        // cancel could come before its first line.
        waitUntil(innerWorker->entered);
        inner.reset();  // kept alive by its own run
    }
    std::atomic<bool> endedAfterCancel{false};
    void EndsSlowlyWhenCancelled(Variant& thread, Variant&)
    {
        entered = true;
        while (handleOf(thread).PausePoint()) QThread::msleep(1);
        // Stretches the end, so that an outer finish reported without waiting would find
        // endedAfterCancel still false.
        QThread::msleep(100);
        endedAfterCancel = true;
    }
    // Reached by ordinal through CreateEx, not by name.
    void Last(Variant&, Variant& param)
    {
        gotParam = param.toLong();
        lastCalled = true;
    }

    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // Built once and shared by all Worker objects. Last has to stay the final entry: the
        // CreateEx test calls ordinal 1 and expects Last to run. A member left out of the table
        // cannot be started by name.
        static const pw::MemberTable table =
            pw::MemberTable()
                .method("Work", member(&Worker::Work))
                .method("WaitForGo", member(&Worker::WaitForGo))
                .method("UntilTerminated", member(&Worker::UntilTerminated))
                .method("IgnoresTermination", member(&Worker::IgnoresTermination))
                .method("Fail", member(&Worker::Fail))
                .method("LooksAround", member(&Worker::LooksAround))
                .method("UseContext", member(&Worker::UseContext))
                .method("CallsContextUntilRefused", member(&Worker::CallsContextUntilRefused))
                .method("TouchesItsThread", member(&Worker::TouchesItsThread))
                .method("HoldsState", member(&Worker::HoldsState))
                .method("ReadsTags", member(&Worker::ReadsTags))
                .method("Reports", member(&Worker::Reports))
                .method("StartsAnInnerWorker", member(&Worker::StartsAnInnerWorker))
                .method("EndsSlowlyWhenCancelled", member(&Worker::EndsSlowlyWhenCancelled))
                .method("PausesCooperatively", member(&Worker::PausesCooperatively))
                .method("Last", member(&Worker::Last));
        return &table;
    }
};

// The context object: its members must run on the creating thread.
class Counter : public virtual pw::Object {
public:
    std::atomic<QThread*> ranOn{nullptr};
    // Needs no atomic as long as Add runs on the creating thread alone, which is what the context
    // tests check through ranOn.
    int32_t total = 0;
    int32_t Add(int32_t step)
    {
        ranOn = QThread::currentThread();
        return total += step;
    }
    void Fails() { pw::raise(1001); }
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("Add", pw::bind::member(&Counter::Add))
                                                 .method("Fails", pw::bind::member(&Counter::Fails));
        return &table;
    }
};

// A launch class of the tests: made on the worker, held until it ends.
std::atomic<QThread*> launchMadeOn{nullptr};
// Goes up in the constructor and down in the destructor, so the test can see from the creating
// thread whether the worker still holds its instance.
std::atomic<int> launchesAlive{0};
class Launch : public virtual pw::Object {
public:
    Launch()
    {
        launchMadeOn = QThread::currentThread();
        ++launchesAlive;
    }
    ~Launch() override { --launchesAlive; }
};
// Registered during static initialisation, before any test runs. The tests name it by both parts
// joined with a dot, "ThreadTest.Launch".
const pw::ClassRegistration launchClass{"ThreadTest", "Launch",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<Launch>()); }};
class FailingLaunch : public virtual pw::Object {
public:
    // Raising from the constructor means that no object comes into being, and the text is what the
    // failed start has to put in the warning log.
    FailingLaunch() { pw::raise(1002, {}, QStringLiteral("no launch")); }
};
const pw::ClassRegistration failingLaunchClass{"ThreadTest", "FailingLaunch",
                                               [] { return pw::Ref<pw::Object>(pw::makeRef<FailingLaunch>()); }};

class ThreadTest : public ::testing::Test {
protected:
    // Starts a member on the fixture's Thread and answers its handle, or 0 when no run was
    // started. The program id and the context default to missing, as if the caller had left them
    // out.
    int32_t create(const char* member, Variant param = Variant(), Variant progId = Variant::missing(),
                   Variant context = Variant::missing())
    {
        pw::Ref<pw::Object> callBack = worker;
        QString name = member;
        return thread->Create(callBack, name, param, progId, context);
    }
    // Pumps events until the log holds a finish event. The log must be cleared before a second
    // run, or the first run's finish would satisfy this at once.
    bool finished()
    {
        return processUntil([&] { return log.has("OnThreadFinish"); });
    }

    // The order of these members matters: the application has to exist before anything handles
    // events, and the log needs the Thread it connects to. They are destroyed in reverse, the
    // application last.
    testsupport::ScopedCoreApp app;
    pw::Ref<Thread> thread = pw::makeRef<Thread>();
    pw::Ref<Worker> worker = pw::makeRef<Worker>();
    EventLog log{*thread};
};
}  // namespace

TEST_F(ThreadTest, CreateRunsTheMemberOnAWorkerAndReportsItsLife)
{
    thread->LetTag("tag");
    thread->LetTagLong(7);
    thread->LetTagVariant(Variant("v"));
    const int32_t handle = create("Work", Variant(5));
    ASSERT_NE(handle, 0);
    EXPECT_EQ(thread->Handle(), handle);
    EXPECT_NE(thread->ID(), 0);
    EXPECT_EQ(log.names(), QStringList{"OnThreadCreateSuccess"});  // raised inside Create
    ASSERT_TRUE(finished());

    EXPECT_EQ(log.names(), (QStringList{"OnThreadCreateSuccess", "OnThreadStart", "OnThreadFinish"}));
    for (const EventLog::Event& e : log.events) {
        // Though the worker causes the start and finish events, their handlers must run on the
        // creating thread, where this test stands.
        EXPECT_EQ(e.on, QThread::currentThread()) << e.name.toStdString();
        EXPECT_EQ(e.args.at(0).toLong(), handle) << e.name.toStdString();
        EXPECT_EQ(e.args.at(1).toLong(), worker->tid.load()) << e.name.toStdString();
    }
    EXPECT_NE(worker->ranOn.load(), QThread::currentThread());
    EXPECT_EQ(worker->gotHandle.load(), handle);
    EXPECT_EQ(worker->gotParam.load(), 5);
    EXPECT_EQ(worker->paramCopy.load(), 5);

    EXPECT_FALSE(thread->IsRunning());
    EXPECT_EQ(thread->Handle(), 0);
    EXPECT_EQ(thread->ID(), 0);
    // The tags set before Create belong to the run and are cleared together with its handle and
    // id.
    EXPECT_TRUE(thread->Tag().isEmpty());
    EXPECT_EQ(thread->TagLong(), 0);
    EXPECT_TRUE(thread->TagVariant().isEmpty());

    // The same Thread runs again.
    log.events.clear();
    EXPECT_NE(create("Work", Variant(6)), 0);
    ASSERT_TRUE(finished());
    EXPECT_EQ(worker->gotParam.load(), 6);
}

TEST_F(ThreadTest, CreateExCallsByOrdinalAndASecondCreateWaitsItsTurn)
{
    pw::Ref<pw::Object> callBack = worker;
    // Ordinal 1 picks the final entry of the member table, which is Last.
    ASSERT_NE(thread->CreateEx(callBack, 1, Variant(9)), 0);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(worker->lastCalled);
    EXPECT_EQ(worker->gotParam.load(), 9);

    log.events.clear();
    const int32_t handle = create("WaitForGo");
    ASSERT_NE(handle, 0);
    // While a run is live both ways to create answer 0, without a failure event and without
    // touching the first run's handle.
    EXPECT_EQ(create("Work"), 0);
    EXPECT_EQ(thread->CreateEx(callBack, 1), 0);
    EXPECT_EQ(log.names(), QStringList{"OnThreadCreateSuccess"});
    EXPECT_EQ(thread->Handle(), handle);
    worker->go = true;
    ASSERT_TRUE(finished());
}

TEST_F(ThreadTest, SuspendAndResumeCountPauses)
{
    EXPECT_FALSE(thread->Suspend());  // no worker
    EXPECT_FALSE(thread->ResumeIt());
    EXPECT_TRUE(log.events.empty());

    ASSERT_NE(create("WaitForGo"), 0);
    ASSERT_TRUE(waitUntil(worker->entered));  // past the pause point before the member
    // The worker is still waiting for go, so nothing stops yet; only the count changes. Two
    // suspends and one resume leave it at 2 - 1 = 1, which is enough to hold the worker at its
    // next pause point.
    EXPECT_TRUE(thread->Suspend());
    EXPECT_TRUE(thread->IsSuspended());
    EXPECT_TRUE(thread->Suspend());
    EXPECT_TRUE(thread->ResumeIt());
    EXPECT_FALSE(thread->IsSuspended());  // the last call's answer, though one pause is left
    worker->go = true;
    ASSERT_TRUE(waitUntil(worker->atPausePoint));
    // Pumps events for long enough that a worker which was not held would have passed, and also
    // handles the start notice queued since the beginning.
    StopWait().Wait(200);
    EXPECT_FALSE(worker->passed);  // paused at Wait(0)

    EXPECT_TRUE(thread->ResumeIt());
    ASSERT_TRUE(finished());
    EXPECT_TRUE(worker->passed);
    // OnThreadStart comes late because its notice waited in the queue until the pumping above,
    // while the suspend and resume events were raised directly inside their calls.
    EXPECT_EQ(log.names(), (QStringList{"OnThreadCreateSuccess", "OnThreadSuspend", "OnThreadSuspend", "OnThreadResume",
                                        "OnThreadStart", "OnThreadResume", "OnThreadFinish"}));
}

TEST_F(ThreadTest, TerminateEndsAWorkerThatChecksTheFlag)
{
    EXPECT_FALSE(thread->Terminate(Variant(3)));  // no worker
    const int32_t handle = create("UntilTerminated");
    // Kept now because the id goes back to 0 once the run is over, and the event has to be
    // compared with it.
    const int32_t id = thread->ID();
    ASSERT_TRUE(waitUntil(worker->atPausePoint));
    EXPECT_TRUE(thread->Terminate(Variant(3)));

    // No pumping is needed first: the event has been raised by the time Terminate returns.
    ASSERT_TRUE(log.has("OnThreadTerminate"));
    const EventLog::Event& e = log.events.back();
    EXPECT_EQ(e.name, "OnThreadTerminate");
    EXPECT_EQ(e.args.at(0).toLong(), handle);
    EXPECT_EQ(e.args.at(1).toLong(), id);
    EXPECT_EQ(e.args.at(2).toLong(), 3);
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_FALSE(thread->TerminateItManually());
    // Gives a finish notice that might still be queued the time to show itself; a terminated run
    // must not report a finish as well.
    StopWait().Wait(100);
    EXPECT_FALSE(log.has("OnThreadFinish"));
}

TEST_F(ThreadTest, TerminateCalledAgainWhileItWaitsAnswersAtOnce)
{
    // A start handler, run while Terminate waits, lets the worker end and
    // calls Terminate again: at once, or once the worker has gone and its
    // finish notice waits in the queue.
    bool finishQueuedFirst = false;
    // Starts as true, the wrong answer, so the later check fails if the nested call was never
    // made.
    bool nestedAnswer = true;
    thread->eventSource().connect([&](const QString& name, pw::Args&) {
        if (name != "OnThreadStart") return;
        const int32_t id = thread->ID();
        worker->release = true;
        if (finishQueuedFirst) {
            ASSERT_TRUE(systemThreadGone(id));
        }
        // The nested call passes 8 while the outer one passed 3; the single terminate event has to
        // carry 3.
        nestedAnswer = thread->Terminate(Variant(8));
    });
    for (const bool queuedFirst : {false, true}) {
        SCOPED_TRACE(queuedFirst);
        finishQueuedFirst = queuedFirst;
        nestedAnswer = true;
        log.events.clear();
        // The same Worker serves both rounds, so its flags have to be put back before the next
        // start.
        worker->atPausePoint = false;
        worker->release = false;
        const int32_t handle = create("IgnoresTermination");
        ASSERT_NE(handle, 0);
        ASSERT_TRUE(waitUntil(worker->atPausePoint));  // its start notice is queued
        // The member ignores the termination flag, so it can end only because this call handles
        // the queued start notice while it waits, and the handler sets release.
        EXPECT_TRUE(thread->Terminate(Variant(3)));
        EXPECT_FALSE(nestedAnswer);
        EXPECT_FALSE(thread->IsRunning());
        StopWait().Wait(100);
        // In the second round the finish notice was already queued when the nested call came, and
        // it still must not lead to an OnThreadFinish.
        ASSERT_EQ(log.names(), (QStringList{"OnThreadCreateSuccess", "OnThreadStart", "OnThreadTerminate"}));
        EXPECT_EQ(log.events.back().args.at(0).toLong(), handle);
        EXPECT_EQ(log.events.back().args.at(2).toLong(), 3);
    }
}

TEST_F(ThreadTest, TerminateGivesUpOnAWorkerThatNeverChecks)
{
    ASSERT_NE(create("IgnoresTermination"), 0);
    ASSERT_TRUE(waitUntil(worker->atPausePoint));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(thread->Terminate(Variant(1)));
    // The clock counts whole milliseconds, so one millisecond less than the grace is accepted.
    EXPECT_GE(clock.elapsed(), Thread::kTerminateGraceMs - 1);
    EXPECT_LT(clock.elapsed(), kPatienceMs);
    EXPECT_TRUE(thread->IsRunning());
    // The request stays in place after Terminate has given up, so a worker that checks later can
    // still see it.
    EXPECT_TRUE(thread->TerminateItManually());

    worker->release = true;
    ASSERT_TRUE(finished());
    // A worker that ends after the failed Terminate reports a plain finish, not a termination.
    EXPECT_FALSE(log.has("OnThreadTerminate"));
}

TEST_F(ThreadTest, AFailingMemberStillFinishes)
{
    ASSERT_NE(create("Fail"), 0);
    ASSERT_TRUE(finished());
    EXPECT_FALSE(thread->IsRunning());
    log.events.clear();
    // The name is not in the member table, yet Create still answers a handle: the failure happens
    // on the worker and shows only as an ordinary finish.
    ASSERT_NE(create("NoSuchMember"), 0);
    ASSERT_TRUE(finished());
}

TEST_F(ThreadTest, TheLaunchClassIsMadeOnTheWorkerAndHeldWhileItRuns)
{
    // An unknown program id is raised by Create itself, on the calling thread. There is no event
    // and no run, unlike a known class that fails while it is being made.
    EXPECT_EQ(errorOf([&] { create("Work", Variant(), Variant("Nowhere.Nothing")); }), Thread::CO_E_CLASSSTRING);
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(worker->tid.load(), 0);

    ASSERT_NE(create("WaitForGo", Variant(), Variant("ThreadTest.Launch")), 0);
    ASSERT_TRUE(processUntil([&] { return log.has("OnThreadStart"); }));
    EXPECT_EQ(launchesAlive.load(), 1);
    worker->go = true;
    ASSERT_TRUE(finished());
    EXPECT_EQ(launchesAlive.load(), 0);
    EXPECT_NE(launchMadeOn.load(), QThread::currentThread());
    // Without this check, a launch object that was never made would pass the comparison above,
    // since null differs from the current thread too.
    EXPECT_NE(launchMadeOn.load(), nullptr);
}

TEST_F(ThreadTest, ALaunchClassThatRaisesMakesAFailedStart)
{
    testsupport::WarningLog warnings;
    // Shows at the end that neither the failed start nor the good run after it kept a reference to
    // the Thread.
    pw::WeakRef<Thread> weak(thread);
    EXPECT_EQ(create("Work", Variant(), Variant("ThreadTest.FailingLaunch")), 0);
    // The failure is already in the log without any pumping, so Create waited for the outcome of
    // the launch and raised the event itself.
    EXPECT_EQ(log.names(), QStringList{"OnThreadCreateFailure"});
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_EQ(worker->tid.load(), 0);  // the member never ran
    EXPECT_TRUE(warnings.has("ThreadTest.FailingLaunch"));
    EXPECT_TRUE(warnings.has("no launch"));

    log.events.clear();
    ASSERT_NE(create("Work"), 0);  // the same Thread starts again
    ASSERT_TRUE(finished());
    thread.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ThreadTest, AHandlersErrorIsReportedAndTheThreadStillEnds)
{
    struct Case {
        const char* raisingEvent;
        const char* member;
        bool terminate;  // Terminate waits while the start notice is handled
    };
    const Case cases[] = {
        {"OnThreadStart", "Work", false},
        {"OnThreadFinish", "Work", false},
        {"OnThreadSuspend", "Work", false},
        {"OnThreadStart", "UntilTerminated", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.raisingEvent) + " " + c.member);
        testsupport::WarningLog warnings;
        // A Thread for each case instead of the fixture's, so that dropping own can show whether
        // the failing handler left a reference behind.
        auto own = pw::makeRef<Thread>();
        pw::WeakRef<Thread> weak(own);
        auto callee = pw::makeRef<Worker>();
        EventLog events(*own);
        const QString raising = c.raisingEvent;
        own->eventSource().connect([raising](const QString& name, pw::Args&) {
            if (name == raising) pw::raise(1003, {}, QStringLiteral("handler failed"));
        });
        pw::Ref<pw::Object> callBack = callee;
        QString name = c.member;
        Variant none;
        ASSERT_NE(own->Create(callBack, name, none), 0);
        if (c.terminate) {
            ASSERT_TRUE(waitUntil(callee->atPausePoint));  // its start notice is queued
            EXPECT_TRUE(own->Terminate());
        } else {
            // The pair raises OnThreadSuspend for the third case and leaves no pause behind. Work
            // may already be done by now, but the run lasts until its finish notice is handled, so
            // both calls still succeed.
            EXPECT_TRUE(own->Suspend());
            EXPECT_TRUE(own->ResumeIt());
            ASSERT_TRUE(processUntil([&] { return events.has("OnThreadFinish"); }));
        }
        EXPECT_TRUE(events.has(raising));
        EXPECT_FALSE(own->IsRunning());
        EXPECT_TRUE(warnings.has("a handler of " + raising));
        EXPECT_TRUE(warnings.has("handler failed"));
        own.reset();
        EXPECT_TRUE(weak.expired());  // no reference of its own left behind
    }
}

TEST_F(ThreadTest, PseudoHandleIsTheSameOnEveryThread)
{
    int32_t onFresh = 0;
    // Asked of a Thread that never ran, on a thread that is neither the creator nor a worker;
    // together with the two other answers this covers three different threads.
    testsupport::onFreshThread([&] { onFresh = Thread().PseudoHandle(); });
    ASSERT_NE(create("Work"), 0);
    ASSERT_TRUE(finished());
    EXPECT_EQ(thread->PseudoHandle(), -2);
    EXPECT_EQ(onFresh, -2);
    EXPECT_EQ(worker->pseudoHandle.load(), -2);
}

TEST_F(ThreadTest, TheWorkerStartsWithFreshLibraryState)
{
    // A library descriptor of the test's own.
    class TestLib : public virtual pw::ILib {
    public:
        void Abount() override {}
        QString Name() override { return "ThreadTestLib"; }
        pw::Ref<pw::Object> NewInstance(const QString&) override { return {}; }
        pw::Ref<pw::Object> Convert(Variant&, const QString&) override { return {}; }
        pw::Ref<pw::Object> NullInstance(const QString&) override { return {}; }
        pw::Ref<pw::Object> Host() override { return {}; }
        pw::Ref<pw::Object> Classes() override { return {}; }
    };
    // The count a new thread starts with is measured instead of assumed to be zero.
    int32_t freshCount = -1;
    testsupport::onFreshThread([&] { freshCount = threadLibs()->Count(); });
    ThreadState& mine = ThreadState::current();
    const QString mainPath = mine.mainPath;
    // The creator's own state is changed before the start, so that a worker which took it over
    // would show the path or one library too many.
    mine.mainPath = "/somewhere";
    threadLibs()->Add(pw::makeRef<TestLib>());

    ASSERT_NE(create("LooksAround"), 0);
    // The result is kept instead of asserted here, because a failed assertion would leave the test
    // and skip putting back the path and the library list.
    const bool done = finished();
    mine.mainPath = mainPath;
    threadLibs()->Remove(Variant("ThreadTestLib"));
    ASSERT_TRUE(done);
    EXPECT_TRUE(worker->mainPath.isEmpty());
    EXPECT_EQ(worker->libCount, freshCount);
}

TEST_F(ThreadTest, TheWorkersStateEndsBeforeItsFinishIsReported)
{
    // Stays empty if no finish event arrives, which keeps that case apart from a finish that came
    // before the Marker had ended.
    std::optional<bool> endedAtFinish;
    thread->eventSource().connect([&](const QString& name, pw::Args&) {
        if (name == "OnThreadFinish") endedAtFinish = Worker::Marker::ended.load();
    });
    ASSERT_NE(create("HoldsState"), 0);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(endedAtFinish.has_value());
    EXPECT_TRUE(*endedAtFinish);
}

TEST_F(ThreadTest, ContextCallsRunOnTheCreatingThread)
{
    auto counter = pw::makeRef<Counter>();
    ASSERT_NE(create("UseContext", Variant(2), Variant(), Variant(counter)), 0);
    EXPECT_FALSE(thread->Context());  // Nothing off the worker
    ASSERT_TRUE(finished());          // served while this thread waits in StopWait
    EXPECT_TRUE(worker->contextOnWorker);
    // The counter starts at 0 and the parameter is 2, so the three calls answer 0 + 2 = 2, then 4,
    // then 6, in the worker's order.
    EXPECT_EQ(worker->contextResults, (std::vector<int32_t>{2, 4, 6}));
    EXPECT_EQ(counter->ranOn.load(), QThread::currentThread());
    EXPECT_EQ(worker->contextError.load(), 1001);  // the member's error reaches the worker
    EXPECT_FALSE(thread->Context());

    // Without a context the worker sees Nothing.
    log.events.clear();
    // Set to true by hand, so that false afterwards can only have been written by the second run.
    worker->contextOnWorker = true;
    ASSERT_NE(create("UseContext", Variant(2)), 0);
    ASSERT_TRUE(finished());
    EXPECT_FALSE(worker->contextOnWorker);
}

TEST_F(ThreadTest, ContextCallsEndWhenTerminationIsRequested)
{
    auto counter = pw::makeRef<Counter>();
    ASSERT_NE(create("CallsContextUntilRefused", Variant(), Variant(), Variant(counter)), 0);
    // Pumping is needed here: the worker's first context call waits until this thread serves it,
    // and only then is the flag set.
    ASSERT_TRUE(processUntil([&] { return worker->atPausePoint.load(); }));
    EXPECT_TRUE(thread->Terminate());
    // The literal lies above the range of int32_t, so the cast turns it into the negative number
    // that an error carries.
    EXPECT_EQ(worker->contextError.load(), static_cast<int32_t>(0x80010002u));
}

TEST_F(ThreadTest, ContextCallsEndWhenTheCreatingThreadEnded)
{
    auto counter = pw::makeRef<Counter>();
    pw::WeakRef<Thread> created;
    testsupport::onFreshThread([&] {
        auto own = pw::makeRef<Thread>();
        created = own;
        pw::Ref<pw::Object> callBack = worker;
        QString name = "CallsContextUntilRefused";
        Variant none;
        // The first context call stays unserved because this thread never handles events. It ends
        // with the thread, whose end must also see the worker off.
        own->Create(callBack, name, none, Variant(), Variant(counter));
        // Ends without ever serving a call.
    });
    // Read right after the creating thread is gone: the worker must have been refused by then,
    // with another number than after a termination request.
    EXPECT_EQ(worker->contextError.load(), static_cast<int32_t>(0x80010108u));
    EXPECT_TRUE(created.expired());  // released when its creator ended
    EXPECT_EQ(counter->total, 0);
}

TEST_F(ThreadTest, TheWorkerCannotPauseEndOrTagItsOwnThread)
{
    // The parameter holds a strong reference to the Thread, which the member uses to reach it from
    // the wrong side.
    ASSERT_NE(create("TouchesItsThread", Variant(pw::Ref<Thread>(thread))), 0);
    ASSERT_TRUE(finished());
    EXPECT_EQ(worker->ownCallErrors, std::vector<int32_t>(8, pw::err::kInvalidCall));
    // The refused calls must leave no trace either: no suspend, resume, priority or terminate
    // event.
    EXPECT_EQ(log.names(), (QStringList{"OnThreadCreateSuccess", "OnThreadStart", "OnThreadFinish"}));
}

TEST_F(ThreadTest, PriorityMapsTheSystemsNumbers)
{
    EXPECT_EQ(thread->Priority(), Thread::kPriorityErrorReturn);
    thread->LetPriority(THREAD_PRIORITY_HIGHEST);  // no worker: no event
    EXPECT_TRUE(log.events.empty());

    ASSERT_NE(create("WaitForGo"), 0);
    EXPECT_EQ(thread->Priority(), THREAD_PRIORITY_NORMAL);
    thread->LetPriority(THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(thread->Priority(), THREAD_PRIORITY_HIGHEST);
    thread->LetPriority(7);  // not a priority: refused, no event
    ASSERT_EQ(log.names(), (QStringList{"OnThreadCreateSuccess", "OnThreadPriorityChange"}));
    const pw::Args& change = log.events.back().args;
    // For this event argument 2 is the old priority and argument 3 the new one.
    EXPECT_EQ(change.at(2).toLong(), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(change.at(3).toLong(), THREAD_PRIORITY_HIGHEST);
    worker->go = true;
    ASSERT_TRUE(finished());
}

TEST_F(ThreadTest, TheWorkerReadsTagsWhileTheCreatorSetsThem)
{
    // These are values that the reader accepts, set before the start so that even its first read
    // finds a known state.
    thread->LetTag("a");
    thread->LetTagLong(1);
    thread->LetTagVariant(Variant(1));
    ASSERT_NE(create("ReadsTags"), 0);
    ASSERT_TRUE(waitUntil(worker->entered));
    for (int i = 0; i < 2000; ++i) {
        const bool odd = i % 2 != 0;
        thread->LetTag(odd ? "a" : "a longer tag");
        thread->LetTagLong(odd ? 1 : 2);
        // Changes the type along with the value, a number in odd rounds and a string in even ones,
        // so a read that mixed the two would be counted as stray.
        thread->SetTagVariant(odd ? Variant(1) : Variant("a longer variant"));
        // Even rounds suspend and odd rounds resume. The last round, 1999, is odd, so 1000 pauses
        // meet 1000 resumes and nothing holds the worker back from finishing.
        EXPECT_TRUE(odd ? thread->ResumeIt() : thread->Suspend());
    }
    worker->release = true;
    ASSERT_TRUE(finished());
    // Without a single read, the check for stray values would pass and mean nothing.
    EXPECT_GT(worker->reads.load(), 0);
    EXPECT_EQ(worker->strayReads.load(), 0);
}

TEST_F(ThreadTest, ARunIsFreedOnlyAfterItsWorkersLastStep)
{
    // Each way a run ends frees the worker and what it shares with it; a
    // thread sanitizer checks that this comes after the worker's last step.
    enum class End { Finish, Terminate, FailedLaunch };
    // Ten rounds of three endings make 30 runs, because the timing between the worker's last step
    // and the release differs from run to run.
    for (int round = 0; round < 10; ++round)
        for (const End end : {End::Finish, End::Terminate, End::FailedLaunch}) {
            SCOPED_TRACE(int(end));
            auto own = pw::makeRef<Thread>();
            pw::WeakRef<Thread> weak(own);
            auto callee = pw::makeRef<Worker>();
            EventLog events(*own);
            pw::Ref<pw::Object> callBack = callee;
            QString name = end == End::Terminate ? "UntilTerminated" : "Work";
            Variant none;
            const Variant progId = end == End::FailedLaunch ? Variant("ThreadTest.FailingLaunch") : Variant();
            const int32_t handle = own->Create(callBack, name, none, progId);
            if (end == End::FailedLaunch) {
                // Nothing to wait for in this case: the failed run is over when Create returns, so
                // the checks below apply at once.
                EXPECT_EQ(handle, 0);
            } else if (end == End::Terminate) {
                ASSERT_TRUE(waitUntil(callee->atPausePoint));
                EXPECT_TRUE(own->Terminate());
            } else {
                ASSERT_TRUE(processUntil([&] { return events.has("OnThreadFinish"); }));
            }
            EXPECT_FALSE(own->IsRunning());
            own.reset();
            EXPECT_TRUE(weak.expired());
        }
}

TEST_F(ThreadTest, ProgressReachesTheCreatorCoalescedAndInOrder)
{
    const int32_t handle = create("Reports");
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(finished());
    QStringList names = log.names();
    // How many progress events arrive depends on timing, so they are taken out here and only the
    // order of the others is compared.
    names.removeAll("OnThreadProgress");
    EXPECT_EQ(names, (QStringList{"OnThreadCreateSuccess", "OnThreadStart", "OnThreadFinish"}));
    std::vector<int32_t> seen;
    for (const EventLog::Event& e : log.events)
        if (e.name == "OnThreadProgress") {
            EXPECT_EQ(e.args.at(0).toLong(), handle);
            seen.push_back(e.args.at(2).toLong());
        }
    ASSERT_FALSE(seen.empty());
    // One hundred is only the upper limit. Notices that meet in the queue may merge, so a log of
    // 40 and 100 would be as good as the full row.
    EXPECT_LE(seen.size(), 100u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);  // the last notice reads the last value
    // The last progress event must stand directly before the finish: a value told late may neither
    // get lost nor arrive after the end.
    EXPECT_EQ(log.names().lastIndexOf("OnThreadProgress"), log.names().indexOf("OnThreadFinish") - 1);
    EXPECT_EQ(thread->Progress(), 0);  // reset with the record
}

TEST_F(ThreadTest, PausePointsHoldTheWorkerWhileSuspendedAndAnswerFalseOnTerminate)
{
    ASSERT_NE(create("PausesCooperatively"), 0);
    ASSERT_TRUE(waitUntil(worker->entered));
    ASSERT_TRUE(thread->Suspend());
    const int32_t atSuspend = worker->loops;
    QThread::msleep(50);
    EXPECT_LE(worker->loops - atSuspend, 1);  // at most the round already past its pause point
    ASSERT_TRUE(thread->ResumeIt());
    // The round that was already under way may have added 1 after the suspend, so only a count
    // above atSuspend + 1 proves that the resume let a new round begin.
    ASSERT_TRUE(processUntil([&] { return worker->loops > atSuspend + 1; }));
    EXPECT_TRUE(thread->Terminate(Variant(3)));
    // The member leaves its loop through PausePoint alone, without ever reading the termination
    // flag itself.
    EXPECT_TRUE(worker->cancelSeen);
    EXPECT_TRUE(log.has("OnThreadTerminate"));
}

TEST_F(ThreadTest, AWorkersOwnWorkersEndBeforeItsFinishIsReported)
{
    ASSERT_NE(create("StartsAnInnerWorker"), 0);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(worker->innerWorker);
    // The inner member can set this only after a cancel and its slow end, so true shows that the
    // inner run was both asked to end and waited for.
    EXPECT_TRUE(worker->innerWorker->endedAfterCancel);
}

TEST_F(ThreadTest, AnEventExtenderHearsEveryEventWithItsDispatchId)
{
    auto extender = pw::makeRef<ObjectExtender>();
    QStringList heard;
    extender->eventSource().connect([&](const QString& event, pw::Args& args) {
        // Writes the dispatch id and the upper bound of the parameter array, so "1/3" stands for
        // id 1 with parameters up to index 3.
        if (event == "EventRaisedEx") heard << QString("%1/%2").arg(args[0].toLong()).arg(args[2].array().ubound());
    });
    // Attached before Create, because the success event is raised inside that call and would
    // otherwise be missed.
    ASSERT_TRUE(extender->Attach(thread));
    ASSERT_NE(create("WaitForGo"), 0);
    ASSERT_TRUE(waitUntil(worker->entered));
    // Both calls come before any pumping, so ids 6 and 7 are heard ahead of the start's id 3,
    // whose notice is still queued.
    thread->Suspend();
    thread->ResumeIt();
    worker->go = true;
    ASSERT_TRUE(finished());
    // Create success, suspend, resume, start and finish: ids 1, 6, 7, 3 and
    // 4, each with the sender, handle and id as params(1..3).
    EXPECT_EQ(heard, (QStringList{"1/3", "6/3", "7/3", "3/3", "4/3"}));
}
