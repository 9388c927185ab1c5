// Thread life under load: many workers started, paused, resumed, terminated
// and finished in random order from one creator, with timers and tasks
// running on both sides. Afterwards every run has ended and said so, and the
// creator's live-object registry and timer table are as they were.

#include "EventPump.h"
#include "TestSupport.h"
#include "keelbase/runtime/AsyncInvoke.h"
#include "keelbase/runtime/StopWait.h"
#include "keelbase/runtime/Thread.h"
#include "keelbase/runtime/Timer.h"
#include "keelbase/runtime/pMemory.h"
#include "platform/Binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

using namespace keelbase;
using eventpump::processUntil;
using pw::Ref;
using pw::Variant;

namespace {

class Nothing : public pw::Invoke {
public:
    Variant operator()(Variant&) override { return {}; }
};

Ref<AsyncInvoke> pollingTask()
{
    auto task =
        newAsyncTask(pw::makeRef<Nothing>(), Variant(Ref<pw::Invoke>(pw::makeRef<Nothing>())), Variant(1), Variant(1));
    task->Start();
    return task;
}

Ref<Timer> tickingTimer()
{
    auto timer = pw::makeRef<Timer>();
    timer->LetInterval(1);
    timer->LetEnabled(true);
    return timer;
}

// The callback: on its worker it keeps a timer and a task of its own going
// and passes pause points until its rounds are done or it is asked to end.
class Busy : public virtual pw::Object {
public:
    void Run(Variant& thread, Variant& rounds)
    {
        auto& self = dynamic_cast<WorkerHandle&>(*thread.toObject());
        Ref<Timer> timer = tickingTimer();
        Ref<AsyncInvoke> task = pollingTask();
        auto wait = pw::makeRef<StopWait>();
        for (int32_t i = 0; i < rounds.toLong() && self.PausePoint(); ++i) {
            self.LetProgress(i);
            wait->Wait(1);
        }
    }
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table = pw::MemberTable().method("Run", pw::bind::member(&Busy::Run));
        return &table;
    }
};

struct WorkerRun {
    Ref<Thread> thread = pw::makeRef<Thread>();
    int ends = 0;  // OnThreadFinish or OnThreadTerminate
    int terminated = 0;
    int pauses = 0;
    int pausedEver = 0;
};

}  // namespace

TEST(ThreadStress, ManyWorkersInRandomOrderLeaveNothingBehind)
{
    testsupport::ScopedCoreApp app;
    constexpr int kWorkers = 200;
    constexpr int kAtOnce = 16;
    std::mt19937 random(20261213);
    auto taken = [] {
        Ref<pMemory> registry = libraryMemory();
        int32_t n = 0;
        for (int32_t slot = 0; slot < registry->capacity(); ++slot) n += !registry->Item(slot).isNothing();
        return n;
    };
    const int32_t takenAtStart = taken();
    // The creator keeps a timer and a task going too.
    Ref<Timer> creatorTimer = tickingTimer();
    Ref<AsyncInvoke> creatorTask = pollingTask();
    const int32_t capacityAtStart = libraryMemory()->capacity();

    std::vector<WorkerRun> runs(kWorkers);
    for (WorkerRun& run : runs)
        run.thread->eventSource().connect([&run](const QString& name, pw::Args&) {
            if (name == "OnThreadFinish" || name == "OnThreadTerminate") ++run.ends;
            if (name == "OnThreadTerminate") ++run.terminated;
        });
    Ref<pw::Object> busy = pw::makeRef<Busy>();
    int started = 0;
    auto live = [&] {
        int n = 0;
        for (const WorkerRun& run : runs) n += run.thread->IsRunning();
        return n;
    };
    auto pump = pw::makeRef<StopWait>();
    while (started < kWorkers || live() > 0) {
        if (started < kWorkers && live() < kAtOnce) {
            WorkerRun& run = runs[size_t(started++)];
            QString name = "Run";
            Variant rounds(int32_t(random() % 60));
            ASSERT_NE(run.thread->Create(busy, name, rounds), 0) << started;
        }
        // One of the last kAtOnce started: most of them still run.
        const int first = std::max(0, started - kAtOnce);
        WorkerRun& run = runs[size_t(first + int(random() % uint32_t(started - first)))];
        if (run.thread->IsRunning()) {
            switch (random() % 4) {
                case 0:
                    if (run.thread->Suspend()) ++run.pauses, ++run.pausedEver;
                    break;
                case 1:
                    if (run.pauses > 0 && run.thread->ResumeIt()) --run.pauses;
                    break;
                case 2:
                    while (run.pauses > 0 && run.thread->ResumeIt()) --run.pauses;
                    run.thread->LetTerminateItManually(true);
                    run.thread->Terminate();
                    break;
                default: break;  // let it finish by itself
            }
        }
        // A paused worker never ends: resume the ones paused for a while.
        if (random() % 8 == 0)
            for (WorkerRun& paused : runs)
                while (paused.pauses > 0 && paused.thread->ResumeIt()) --paused.pauses;
        pump->Wait(1);
    }
    ASSERT_TRUE(processUntil([&] {
        for (const WorkerRun& run : runs)
            if (run.ends == 0) return false;
        return true;
    }));
    int terminated = 0, paused = 0;
    for (const WorkerRun& run : runs) {
        EXPECT_EQ(run.ends, 1);
        terminated += run.terminated;
        paused += run.pausedEver > 0;
    }
    // The mix really happened: some ended early, some were paused.
    EXPECT_GT(terminated, 0);
    EXPECT_GT(paused, 0);

    EXPECT_EQ(libraryMemory()->capacity(), capacityAtStart);
    creatorTask->Abort();
    creatorTimer->LetEnabled(false);
    EXPECT_EQ(creatorTimer->TimerID(), 0);
    EXPECT_EQ(taken(), takenAtStart);
}
