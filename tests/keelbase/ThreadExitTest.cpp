// A thread that creates workers and ends: its workers' clean-up is done by
// the time a wait on it returns, within one grace for all of them, and a
// worker that outstays the grace releases its own Thread as it exits.

#include "keelbase/runtime/Thread.h"
#include "platform/Binding.h"

#include "EventPump.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

using namespace keelbase;
using pw::Ref;
using pw::Variant;

namespace {

class Waiter : public virtual pw::Object {
public:
    std::atomic<int> returned{0};

    // Returns once its creating thread has ended.
    void UntilCancelled(Variant& thread, Variant&)
    {
        untilCancelled(thread);
        ++returned;
    }
    // The same, then stays on past the grace its creating thread gives it.
    void Outstays(Variant& thread, Variant&)
    {
        untilCancelled(thread);
        QThread::msleep(Thread::kTerminateGraceMs + 300);
        ++returned;
    }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("UntilCancelled", member(&Waiter::UntilCancelled))
                                                 .method("Outstays", member(&Waiter::Outstays));
        return &table;
    }

private:
    static void untilCancelled(Variant& thread)
    {
        auto* handle = dynamic_cast<WorkerHandle*>(thread.toObject().get());
        while (handle && !handle->CancelRequested()) QThread::msleep(1);
    }
};

// Starts `count` workers running `member` from a thread of their own, and
// waits for that thread to end. Answers the workers' Threads, weakly.
std::vector<pw::WeakRef<Thread>> runFromEndingThread(const Ref<Waiter>& waiter, const char* member, int count)
{
    // QThread::wait orders the two threads inside Qt, where a thread
    // sanitizer cannot see: the lock shows it.
    std::mutex lock;
    std::vector<pw::WeakRef<Thread>> threads;
    std::unique_ptr<QThread> creator(QThread::create([&] {
        const std::lock_guard held(lock);
        for (int i = 0; i < count; ++i) {
            auto thread = pw::makeRef<Thread>();
            Ref<pw::Object> callBack = waiter;
            QString name = member;
            Variant param;
            if (thread->Create(callBack, name, param) != 0) threads.emplace_back(thread);
        }
    }));
    creator->start();
    creator->wait();
    const std::lock_guard held(lock);
    return threads;
}

bool allEnded(const std::vector<pw::WeakRef<Thread>>& threads)
{
    for (const auto& t : threads)
        if (!t.expired()) return false;
    return true;
}

}  // namespace

TEST(ThreadExitTest, ACreatingThreadsWorkersAndTheirThreadsAreGoneWhenItsWaitReturns)
{
    constexpr int kWorkers = 50;
    testsupport::ScopedCoreApp app;
    auto waiter = pw::makeRef<Waiter>();
    const std::vector<pw::WeakRef<Thread>> threads = runFromEndingThread(waiter, "UntilCancelled", kWorkers);
    ASSERT_EQ(threads.size(), size_t(kWorkers));
    EXPECT_EQ(waiter->returned.load(), kWorkers);
    EXPECT_TRUE(allEnded(threads));
}

TEST(ThreadExitTest, AWorkerThatOutstaysItsCreatorReleasesItsOwnThread)
{
    constexpr int kLate = 3;
    testsupport::ScopedCoreApp app;
    auto waiter = pw::makeRef<Waiter>();
    const std::vector<pw::WeakRef<Thread>> threads = runFromEndingThread(waiter, "Outstays", kLate);
    ASSERT_EQ(threads.size(), size_t(kLate));
    QElapsedTimer clock;
    clock.start();
    while (!allEnded(threads) && clock.elapsed() < eventpump::kPatienceMs) QThread::msleep(5);
    EXPECT_EQ(waiter->returned.load(), kLate);
    EXPECT_TRUE(allEnded(threads));
}
