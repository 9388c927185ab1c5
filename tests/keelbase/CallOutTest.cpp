// Calling out holds the caller: a handler, delegate or listener that drops
// the last reference to the object it serves, or throws anything at all,
// leaves the call that reached it sound.

#include "keelbase/runtime/AsyncInvoke.h"
#include "keelbase/runtime/HookedObject.h"
#include "keelbase/runtime/Reported.h"
#include "keelbase/runtime/pInvoke.h"
#include "platform/Binding.h"

#include "EventPump.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace keelbase;
using pw::Ref;
using pw::Variant;

namespace {

class Counter : public virtual pw::Object {
public:
    explicit Counter(bool& ended) : ended_(ended) {}
    ~Counter() override { ended_ = true; }
    int32_t Add(int32_t step) { return total_ += step; }
    // Aborts the task that runs the delegate calling this.
    void Stop() { task->Abort(); }
    void Nothing() {}
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // Ids of their own: a hooked object keeps id 1 for names the object lacks.
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("Add", member(&Counter::Add), 10)
                                                 .method("Stop", member(&Counter::Stop), 11)
                                                 .method("Nothing", member(&Counter::Nothing), 12);
        return &table;
    }
    Ref<AsyncInvoke> task;

private:
    bool& ended_;
    int32_t total_ = 0;
};

// Drops the caller's only reference to the hooked object before its call,
// first taking the object's entry out of the thread's table if asked.
class Dropper : public IHookedObjectEventListener {
public:
    Dropper(Ref<pw::Object>& holder, bool removeEntry) : holder_(holder), removeEntry_(removeEntry) {}
    void BeforeInvoke(const Ref<HookedObject>&, int32_t, const QString&, int32_t, Variant&, Variant&, Variant&) override
    {
        if (removeEntry_) HookedObject::RemoveEntry(holder_.get());
        holder_.reset();
    }

private:
    Ref<pw::Object>& holder_;
    const bool removeEntry_;
};

}  // namespace

TEST(CallOutTest, AHandlerThatDropsTheLastReferenceLetsTheCallFinish)
{
    for (const bool removeEntry : {false, true}) {
        bool ended = false;
        Ref<pw::Object> holder = pw::makeRef<Counter>(ended);
        Ref<HookedObject> wrapper = HookedObject::GetOrCreateHookedObject(holder);
        wrapper->AddEventListener(pw::makeRef<Dropper>(holder, removeEntry));
        const Variant total = pw::invoke(holder, "Add", pw::kMethod, {Variant(int32_t(5))});
        EXPECT_EQ(total.toLong(), 5) << removeEntry;
        EXPECT_TRUE(ended) << removeEntry;  // once the call let go
        EXPECT_FALSE(wrapper->IsOnHook()) << removeEntry;
        EXPECT_EQ(pw::dispatch::hookCount(), 0u) << removeEntry;
    }
}

TEST(CallOutTest, ADelegateThatAbortsItsOwnTaskOutlivesItsCall)
{
    testsupport::ScopedCoreApp app;
    bool ended = false;
    Ref<Counter> target = pw::makeRef<Counter>(ended);
    Variant none;
    Ref<pw::Invoke> stop = newInvokeEx(target, "Stop", pw::kMethod, none);
    pw::WeakRef<pw::Invoke> weakStop(stop);
    target->task = newAsyncTask(stop, Variant::missing(), Variant(int32_t(0)), Variant(int32_t(0)));
    stop = nullptr;                      // the task holds the delegate alone
    EXPECT_TRUE(target->task->Start());  // no waits: the delegate runs now and aborts the task
    EXPECT_TRUE(weakStop.expired());
    EXPECT_FALSE(target->task->started());
    EXPECT_FALSE(ended);
}

TEST(CallOutTest, ABoundaryReportsAnythingThrownAndGoesOn)
{
    struct NotAnError {};
    const struct {
        const char* what;
        std::function<void()> body;
    } cases[] = {
        {"an error", [] { throw std::runtime_error("disk gone"); }},
        {"an int", [] { throw 42; }},
        {"a plain struct", [] { throw NotAnError{}; }},
    };
    for (const auto& c : cases) {
        testsupport::WarningLog warnings;
        EXPECT_FALSE(runReported(QStringLiteral("A timer's listener"), c.body)) << c.what;
        ASSERT_EQ(warnings.lines().size(), 1) << c.what;
        EXPECT_TRUE(warnings.lines().front().startsWith("A timer's listener raised")) << c.what;
    }
    EXPECT_TRUE(runReported(QStringLiteral("quiet"), [] {}));
}

// ---------------------------------------------------------------- hooks across threads

namespace {
// Counts what it hears and where.
class Hearer : public IHookedObjectEventListener {
public:
    void BeforeTerminate(const Ref<HookedObject>&) override { terminateHeardOn = std::this_thread::get_id(); }
    void BeforeInvoke(const Ref<HookedObject>&, int32_t, const QString&, int32_t, Variant&, Variant&, Variant&) override
    {
        ++announced;
    }
    std::atomic<std::thread::id> terminateHeardOn{};
    int announced = 0;
};
}  // namespace

TEST(CallOutTest, AnObjectHookedHereAndReleasedElsewhereEndsHereAfterBeforeTerminate)
{
    testsupport::ScopedCoreApp app;
    bool ended = false;
    Ref<pw::Object> target = pw::makeRef<Counter>(ended);
    auto hearer = pw::makeRef<Hearer>();
    HookedObject::GetOrCreateHookedObject(target)->AddEventListener(hearer);
    ASSERT_EQ(HookedObject::entryCount(), 1u);

    std::thread([held = std::move(target)]() mutable { held.reset(); }).join();
    ASSERT_TRUE(eventpump::processUntil([&] { return ended; }));
    EXPECT_EQ(hearer->terminateHeardOn.load(), std::this_thread::get_id());
    EXPECT_EQ(HookedObject::entryCount(), 0u);
    EXPECT_EQ(pw::dispatch::hookCount(), 0u);
}

TEST(CallOutTest, ADelegateReleasedElsewhereTakesDownItsHookOnItsOwnThread)
{
    testsupport::ScopedCoreApp app;
    bool ended = false;
    Ref<Counter> target = pw::makeRef<Counter>(ended);
    Variant none;
    Ref<pw::Invoke> delegate = newInvokeEx(target, "Nothing", pw::kMethod, none);  // sets up the hook here
    ASSERT_TRUE(HookedObject::find(target.get()));
    std::thread([held = std::move(delegate)]() mutable { held.reset(); }).join();
    ASSERT_TRUE(eventpump::processUntil([&] { return !HookedObject::find(target.get()); }));
    EXPECT_FALSE(pw::dispatch::hookOf(*target));
}

TEST(CallOutTest, ADelegateCalledOnAnotherThreadLeavesTheHookOnHere)
{
    // Every call made here is announced, whatever a delegate does meanwhile
    // on another thread; a thread sanitizer sees no race on the wrapper.
    constexpr int kCalls = 1500;
    testsupport::ScopedCoreApp app;
    bool ended = false;
    Ref<pw::Object> target = pw::makeRef<Counter>(ended);
    auto hearer = pw::makeRef<Hearer>();
    HookedObject::GetOrCreateHookedObject(target)->AddEventListener(hearer);
    Variant none;
    Ref<pw::Invoke> delegate = newInvokeEx(target, "Nothing", pw::kMethod, none);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop.load()) {
            Variant args = noArguments();
            (*delegate)(args);
        }
    });
    for (int i = 0; i < kCalls; ++i) pw::invoke(target, "Nothing", pw::kMethod);
    stop = true;
    other.join();
    EXPECT_EQ(hearer->announced, kCalls);
}
