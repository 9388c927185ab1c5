/*
 * Exercises the slot registry that each thread has for the library and the delayed callback tasks
 * that live in it. A new task takes a slot at once, and that entry keeps it alive after the caller
 * lets go. Start then either runs everything before it returns, when there are no waits, or leaves
 * the work to timer ticks that arrive while a test pumps events. Each tick may ask a condition,
 * run the callback and end the task, which gives the slot back. Tests save the slot number before
 * a task ends, because an ended task answers -1, and they abort tasks that would otherwise keep
 * their slots.
 */
#include "keelbase/runtime/AsyncInvoke.h"
#include "keelbase/runtime/StopWait.h"
#include "keelbase/runtime/pMemory.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include "EventPump.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

using namespace keelbase;
using eventpump::processUntil;
using pw::Ref;
using pw::Variant;
using testsupport::errorOf;

namespace {

constexpr int32_t kNeverDue = 600000;  // no tick within a test
const Variant kMissing = Variant::missing();

// A delegate that counts its calls and answers what it is told.
class Call : public pw::Invoke {
public:
    // Without an answer function a call returns Empty, which is enough for callbacks whose result
    // does not matter.
    explicit Call(std::function<Variant()> answer = {}) : answer_(std::move(answer)) {}
    Variant operator()(Variant& args) override
    {
        // Counted before the answer runs, so an answer that reads calls sees its own call
        // included: 1 on the first call. It also means that a raising answer is still counted.
        ++calls;
        lastArgs = args;
        return answer_ ? answer_() : Variant();
    }
    int calls = 0;
    Variant lastArgs;

private:
    std::function<Variant()> answer_;
};

Ref<Call> answering(bool value)
{
    return pw::makeRef<Call>([value] { return Variant(value); });
}

// Asks for this very task, not just for a taken slot. Slot numbers are reused, so a slot now held
// by another task must answer false.
bool registered(const Ref<AsyncInvoke>& task, int32_t slot) { return libraryMemory()->holds(slot, task.get()); }

// The taken slots of the thread's registry.
int32_t takenSlots()
{
    Ref<pMemory> m = libraryMemory();
    int32_t n = 0;
    for (int32_t i = 0; i < m->capacity(); ++i) n += m->Item(i).isNothing() ? 0 : 1;
    return n;
}

// Counts the warnings this process writes while it lives.
class WarningCount {
public:
    // Installing the handler returns the one it replaces, which the destructor puts back. The
    // count is static and starts again at 0 here, so two instances alive at once would disturb
    // each other.
    WarningCount() : previous_(qInstallMessageHandler(&WarningCount::handle)) { count_ = 0; }
    ~WarningCount() { qInstallMessageHandler(previous_); }
    // A copy would restore the previous handler a second time when destroyed, possibly while the
    // first object still counts.
    WarningCount(const WarningCount&) = delete;
    WarningCount& operator=(const WarningCount&) = delete;
    int count() const { return count_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString&)
    {
        // Messages of other types are neither counted nor passed on to the previous handler.
        if (type == QtWarningMsg) ++count_;
    }
    QtMessageHandler previous_;
    // Qt takes a plain function as its handler, with no room for an object pointer, so the count
    // has to be static. It is atomic because Qt may call the handler from any thread.
    inline static std::atomic<int> count_{0};
};

// The application object exists from before the test body until after it, so events can be pumped
// and timers can tick during the whole test.
class AsyncInvokeTest : public ::testing::Test {
    testsupport::ScopedCoreApp app_;
};

// The object a registry entry works for; its default member takes values.
class Target : public pw::Object {
public:
    // Let and Set share one name and the default member id, so an assignment to the object itself
    // lands in Value. lastKind then tells which of the two kinds the registry used.
    const pw::MemberTable* memberTable() const override
    {
        auto store = [](int kind) {
            return [kind](pw::Object& self, pw::Args& args) -> Variant {
                auto& me = static_cast<Target&>(self);
                // The assigned value is the last argument, behind any index arguments.
                me.value = args.back();
                me.lastKind = kind;
                return {};
            };
        };
        // One table serves every Target. The stored functions therefore capture only the kind and
        // reach the object through self.
        static const pw::MemberTable table = pw::MemberTable()
                                                 .let("Value", store(pw::kPropertyLet), pw::DISPID_VALUE)
                                                 .set("Value", store(pw::kPropertySet), pw::DISPID_VALUE);
        return &table;
    }
    Variant value;
    int lastKind = 0;
};

// Host answers a separate Target and not the entry itself, so a test can tell whether the registry
// hands out the entry or the object it works for.
class Entry : public pw::IObjectInMemory {
public:
    int32_t Index() override { return index_; }
    void LetIndex(int32_t value) override { index_ = value; }
    Ref<pw::Object> Host() override { return target; }
    Ref<Target> target = pw::makeRef<Target>();

private:
    int32_t index_ = 0;
};

// Register is given a reference of the interface type, hence the local variable. The defaults pass
// "missing" for the optional tag and key, which is not the same as passing an empty value.
int32_t registerIn(pMemory& m, const Ref<Entry>& e, const Variant& tag = kMissing, const Variant& key = kMissing)
{
    Ref<pw::IObjectInMemory> o = e;
    return m.Register(o, tag, key);
}

}  // namespace

// ---------------------------------------------------------------- pMemory

TEST(pMemoryTest, RegisterTakesTheLowestFreeSlotAndGrowsByFive)
{
    auto m = pw::makeRef<pMemory>();
    Ref<pw::IObjectInMemory> nothing;
    // An empty reference gets -1 and does not allocate the first block.
    EXPECT_EQ(m->Register(nothing), -1);
    EXPECT_EQ(m->capacity(), 0);

    std::vector<Ref<Entry>> entries;
    for (int32_t i = 0; i < 5; ++i) {
        entries.push_back(pw::makeRef<Entry>());
        EXPECT_EQ(registerIn(*m, entries.back()), i);
    }
    EXPECT_EQ(m->capacity(), 5);
    // Slot 2 becomes the lowest free one, so the next entry takes it and the capacity stays at 5.
    m->Giveback(2);
    EXPECT_EQ(registerIn(*m, pw::makeRef<Entry>()), 2);
    EXPECT_EQ(m->capacity(), 5);
    // All five slots are taken again, so this entry adds a block: it gets slot 5 and the capacity
    // goes from 5 to 10.
    EXPECT_EQ(registerIn(*m, pw::makeRef<Entry>()), 5);
    EXPECT_EQ(m->capacity(), 10);
}

TEST(pMemoryTest, FreeBlocksAtTheEndGoWhileTakenSlotsKeepTheirNumbers)
{
    auto m = pw::makeRef<pMemory>();
    std::vector<Ref<Entry>> entries;
    // Twelve entries need three blocks of five, hence the capacity of 15 below.
    for (int32_t i = 0; i < 12; ++i) {
        entries.push_back(pw::makeRef<Entry>());
        registerIn(*m, entries.back());
    }
    EXPECT_EQ(m->capacity(), 15);
    // Only slot 6 stays taken. Slots 10 to 14 form a free block at the end and go, while 5 to 9
    // must stay because slot 6 lies there, which leaves 10.
    for (int32_t i = 11; i >= 0; --i)
        if (i != 6) m->Giveback(i);
    EXPECT_EQ(m->capacity(), 10);
    EXPECT_TRUE(m->holds(6, entries[6].get()));
    // Slots 0 to 4 are free but lie before a taken slot, so they were kept and are filled again
    // from the lowest.
    EXPECT_EQ(registerIn(*m, pw::makeRef<Entry>()), 0);

    m->Giveback(6);
    m->Giveback(0);
    EXPECT_EQ(m->capacity(), 5);  // one block stays
}

TEST(pMemoryTest, TheRegistryKeepsItsObjectsAliveUntilGiveback)
{
    auto m = pw::makeRef<pMemory>();
    auto e = pw::makeRef<Entry>();
    pw::WeakRef<Entry> weak(e);
    const int32_t slot = registerIn(*m, e, Variant("tag"), Variant("key"));
    // Gives the entry a real index, so the -1 read after Giveback shows that the registry reset
    // it.
    e->LetIndex(slot);
    e = nullptr;
    // Locked to inspect the entry after Giveback. It is cleared again before the last check, since
    // it would itself keep the entry alive.
    Ref<Entry> alive = weak.lock();
    ASSERT_TRUE(alive);

    m->Giveback(slot);
    EXPECT_EQ(alive->Index(), -1);
    EXPECT_TRUE(m->Item(slot).isNothing());
    EXPECT_TRUE(m->VariantTag(slot).isEmpty());
    EXPECT_EQ(m->IndexOf("key"), -1);
    alive = nullptr;
    EXPECT_TRUE(weak.expired());

    // errorOf answers 0 when nothing was raised. -1, the number of an unregistered object, is
    // accepted and does nothing, whereas -2 and the first index past the capacity raise.
    EXPECT_EQ(errorOf([&] { m->Giveback(-1); }), 0);
    EXPECT_EQ(errorOf([&] { m->Giveback(slot); }), 0);  // already free
    EXPECT_EQ(errorOf([&] { m->Giveback(m->capacity()); }), pw::err::kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { m->Giveback(-2); }), pw::err::kSubscriptOutOfRange);
}

TEST(pMemoryTest, KeysMatchWithoutRegardToCase)
{
    auto m = pw::makeRef<pMemory>();
    auto keyed = pw::makeRef<Entry>();
    const int32_t slot = registerIn(*m, keyed, kMissing, Variant("abc"));
    const int32_t keyless = registerIn(*m, pw::makeRef<Entry>());

    EXPECT_EQ(m->IndexOf("ABC"), slot);
    EXPECT_EQ(m->IndexOf("zzz"), -1);
    EXPECT_EQ(m->IndexOf(""), keyless);  // entries without a key have the empty key
    // The key leads to the entry's host, not to the entry that was registered.
    EXPECT_TRUE(m->GetItemFromKey("aBc") == Ref<pw::Object>(keyed->target));
    EXPECT_TRUE(m->GetItemFromKey("zzz").isNothing());

    m->SetVariantTagFromKey("ABC", Variant(7));
    EXPECT_EQ(m->GetVariantTagFromKey("abc").toLong(), 7);
    // Writing under an unknown key is ignored: no entry is made, and the read that follows still
    // answers Empty.
    m->SetVariantTagFromKey("zzz", Variant(8));
    EXPECT_TRUE(m->GetVariantTagFromKey("zzz").isEmpty());
    // In spite of its name this assigns with Let and not with Set, as lastKind shows.
    m->SetItemFromKey("abc", pw::makeRef<Target>());
    EXPECT_EQ(keyed->target->lastKind, pw::kPropertyLet);
}

TEST(pMemoryTest, ItemsAnswerTheHostAndTakeValuesThroughItsDefaultMember)
{
    auto m = pw::makeRef<pMemory>();
    auto e = pw::makeRef<Entry>();
    auto tagObject = pw::makeRef<Target>();
    const int32_t slot = registerIn(*m, e, Variant(tagObject));

    EXPECT_TRUE(m->Item(slot) == Ref<pw::Object>(e->target));
    // Reading outside the slots answers Nothing, unlike Giveback, which raises for indexes past
    // the end.
    EXPECT_TRUE(m->Item(-1).isNothing());
    EXPECT_TRUE(m->Item(m->capacity()).isNothing());
    EXPECT_TRUE(m->VariantTag(slot).toObject() == Ref<pw::Object>(tagObject));  // kept as a reference

    auto value = pw::makeRef<Target>();
    // The same object is assigned twice, first by Let and then by Set. The registry must pass the
    // kind on unchanged to the host's default member.
    m->LetItem(slot, value);
    EXPECT_EQ(e->target->lastKind, pw::kPropertyLet);
    m->SetItem(slot, value);
    EXPECT_EQ(e->target->lastKind, pw::kPropertySet);
    EXPECT_TRUE(e->target->value.toObject() == Ref<pw::Object>(value));
    // Cleared so that a write wrongly reaching the host through index -1 would show.
    e->target->lastKind = 0;
    m->LetItem(-1, value);
    EXPECT_EQ(e->target->lastKind, 0);

    m->LetVariantTag(slot, Variant("t"));
    EXPECT_EQ(m->VariantTag(slot).toString(), "t");
    m->LetVariantTag(-1, Variant("x"));
    EXPECT_TRUE(m->VariantTag(-1).isEmpty());
}

TEST(pMemoryTest, IsCreatableAndLateBoundAndOnePerThreadForTheLibrary)
{
    auto m = pw::refCast<pMemory>(pw::ClassRegistry::create("Keelbase", "pMemory"));
    ASSERT_TRUE(m);
    auto e = pw::makeRef<Entry>();
    // The arguments go by position: object, tag, key. The tag has to be passed as missing to reach
    // the key.
    EXPECT_EQ(pw::invoke(Ref<pw::Object>(m), "Register", pw::kMethod, {Variant(e), kMissing, Variant("k")}).toLong(),
              0);
    EXPECT_EQ(pw::invoke(Ref<pw::Object>(m), "IndexOf", pw::kMethod, {Variant("K")}).toLong(), 0);

    EXPECT_EQ(libraryMemory().get(), libraryMemory().get());
    pMemory* other = nullptr;
    // This thread's registry already exists, so the other one cannot have been given the same
    // address. The pointer is only compared, never followed, because its thread has ended by then.
    testsupport::onFreshThread([&] { other = libraryMemory().get(); });
    EXPECT_NE(other, libraryMemory().get());
}

// ---------------------------------------------------------------- AsyncInvoke

TEST_F(AsyncInvokeTest, WithTheDefaultsTheCallbackRunsOnceAfterStartAndTheTaskEnds)
{
    auto cb = pw::makeRef<Call>();
    auto task = newAsyncTask(cb);
    const int32_t slot = task->GetMemoryIndex();
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(registered(task, slot));
    pw::WeakRef<AsyncInvoke> weak(task);

    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(task->Start());
    // With a first wait pending, Start only arms the task. The callback cannot run until events
    // are processed.
    EXPECT_EQ(cb->calls, 0);
    task = nullptr;  // the registry keeps it alive
    EXPECT_FALSE(weak.expired());

    // The test gave up its own reference, so from here only the registry keeps the task alive
    // until its tick has run the callback.
    ASSERT_TRUE(processUntil([&] { return cb->calls > 0; }));
    EXPECT_GE(clock.elapsed(), 9);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(libraryMemory()->Item(slot).isNothing());
    ASSERT_TRUE(cb->lastArgs.isArray());
    // The callback gets an array without elements, whose upper bound is -1, and not an Empty
    // value.
    EXPECT_EQ(cb->lastArgs.array().ubound(), -1);
    // A further wait before counting again: a task without a condition must not call back a second
    // time.
    pw::makeRef<StopWait>()->Wait(30);
    EXPECT_EQ(cb->calls, 1);
}

TEST_F(AsyncInvokeTest, WithoutWaitsStartRunsTheCallbackBeforeItReturns)
{
    auto cb = pw::makeRef<Call>();
    // With both waits 0 no timer is involved. Start runs the callback, ends the task and gives the
    // slot back before it returns, so the slot number has to be read first.
    auto task = newAsyncTask(cb, kMissing, Variant(0), Variant(0));
    const int32_t slot = task->GetMemoryIndex();
    EXPECT_TRUE(task->Start());
    EXPECT_EQ(cb->calls, 1);
    EXPECT_EQ(task->GetMemoryIndex(), -1);
    EXPECT_FALSE(registered(task, slot));
    EXPECT_FALSE(task->started());
}

TEST_F(AsyncInvokeTest, TheConditionIsAskedAfterTheFirstWaitThenAtEachPoll)
{
    QElapsedTimer clock;
    std::vector<qint64> asked;
    size_t askedBeforeCallback = 0;
    // Answers false three times and true the fourth time, so the callback is due right after the
    // fourth question.
    auto condition = pw::makeRef<Call>([&] {
        asked.push_back(clock.elapsed());
        return Variant(asked.size() >= 4);
    });
    auto cb = pw::makeRef<Call>([&] {
        // Noted at the moment of the callback, to show that all four questions came before it and
        // none after.
        askedBeforeCallback = asked.size();
        return Variant();
    });
    auto task = newAsyncTask(cb, Variant(condition), Variant(100), Variant(10));
    clock.start();
    ASSERT_TRUE(task->Start());
    ASSERT_TRUE(processUntil([&] { return cb->calls > 0; }));

    EXPECT_EQ(cb->calls, 1);
    EXPECT_EQ(askedBeforeCallback, 4u);
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_GE(asked[0], 99);
    // One millisecond is allowed for rounding. If the first question came at 100, the fourth (i =
    // 3) may not come before 100 + 30 - 1 = 129.
    for (size_t i = 1; i < asked.size(); ++i) EXPECT_GE(asked[i], asked[0] + 10 * qint64(i) - 1) << i;
    EXPECT_FALSE(task->started());
    EXPECT_EQ(task->GetMemoryIndex(), -1);
}

TEST_F(AsyncInvokeTest, AFalseConditionWithoutPollIntervalEndsTheTaskAfterTheFirstTick)
{
    auto condition = answering(false);
    auto cb = pw::makeRef<Call>();
    auto task = newAsyncTask(cb, Variant(condition), Variant(20), Variant(0));
    const int32_t slot = task->GetMemoryIndex();
    ASSERT_TRUE(task->Start());
    // Waits for the condition, since the callback never comes. The single false answer ends the
    // task because a poll interval of 0 leaves no later tick.
    ASSERT_TRUE(processUntil([&] { return condition->calls > 0; }));
    EXPECT_EQ(cb->calls, 0);
    EXPECT_FALSE(task->started());
    EXPECT_FALSE(registered(task, slot));
}

TEST_F(AsyncInvokeTest, WithoutFirstWaitANegativePollIntervalEndsAtOnceOnAFalseCondition)
{
    // A first wait of 0 and a negative one act alike: the condition is asked inside Start. As it
    // is false and there is no usable poll interval, the task ends there, yet Start still answers
    // true.
    for (int32_t firstWait : {0, -5}) {
        auto condition = answering(false);
        auto cb = pw::makeRef<Call>();
        auto task = newAsyncTask(cb, Variant(condition), Variant(firstWait), Variant(-1));
        const int32_t slot = task->GetMemoryIndex();
        EXPECT_TRUE(task->Start());
        EXPECT_EQ(condition->calls, 1) << firstWait;
        EXPECT_EQ(cb->calls, 0) << firstWait;
        EXPECT_FALSE(registered(task, slot)) << firstWait;
        EXPECT_FALSE(task->started()) << firstWait;
    }
}

TEST_F(AsyncInvokeTest, AfterAFirstWaitANegativePollIntervalKeepsPolling)
{
    auto condition = answering(false);
    // The same poll interval of -1 that ends a task without a first wait does not end this one.
    // After a tick with a false answer it is still started and registered, so the test must abort
    // it.
    auto task = newAsyncTask(pw::makeRef<Call>(), Variant(condition), Variant(5), Variant(-1));
    const int32_t slot = task->GetMemoryIndex();
    ASSERT_TRUE(task->Start());
    ASSERT_TRUE(processUntil([&] { return condition->calls > 0; }));
    EXPECT_TRUE(task->started());
    EXPECT_TRUE(registered(task, slot));
    task->Abort();
    EXPECT_FALSE(registered(task, slot));
}

TEST_F(AsyncInvokeTest, ASecondStartAnswersFalse)
{
    auto task = newAsyncTask(pw::makeRef<Call>(), kMissing, Variant(kNeverDue));
    EXPECT_TRUE(task->Start());
    EXPECT_FALSE(task->Start());
    // The wait is far longer than the test, and the registry is shared by the tasks of the thread,
    // so the slot has to be given back by hand.
    task->Abort();
}

TEST_F(AsyncInvokeTest, AbortStopsTheTaskDropsTheCallbackAndGivesTheSlotBack)
{
    auto cb = pw::makeRef<Call>();
    auto condition = answering(true);
    pw::WeakRef<Call> weakCallback(cb), weakCondition(condition);
    auto task = newAsyncTask(cb, Variant(condition), Variant(20), Variant(10));
    const int32_t slot = task->GetMemoryIndex();
    ASSERT_TRUE(task->Start());
    // With the test's own references gone, the weak ones show what the task itself still holds:
    // both delegates before Abort, only the condition after it.
    cb = nullptr;
    condition = nullptr;
    EXPECT_FALSE(weakCallback.expired());

    task->Abort();
    EXPECT_TRUE(weakCallback.expired());
    EXPECT_FALSE(weakCondition.expired());  // the condition stays
    EXPECT_FALSE(task->started());
    EXPECT_FALSE(registered(task, slot));

    // A task that never started stays registered until Abort.
    auto idle = newAsyncTask(pw::makeRef<Call>());
    const int32_t idleSlot = idle->GetMemoryIndex();
    EXPECT_TRUE(registered(idle, idleSlot));
    idle->Abort();
    EXPECT_FALSE(registered(idle, idleSlot));
}

TEST_F(AsyncInvokeTest, ATaskLivesUntilItsTickReturnsEvenWhenTheTickEndsIt)
{
    pw::WeakRef<AsyncInvoke> weak;
    bool aliveAfterAbort = false;
    auto condition = pw::makeRef<Call>([&] {
        // The Ref made in the if is gone by the next line, and Abort has dropped the registry's
        // hold. If the task is still alive there, the running tick itself is holding it.
        if (Ref<AsyncInvoke> task = weak.lock()) task->Abort();  // drops the registry's hold
        aliveAfterAbort = !weak.expired();
        return Variant(false);
    });
    auto task = newAsyncTask(pw::makeRef<Call>(), Variant(condition), Variant(1), Variant(10));
    // The condition has to exist before the task, so it captures weak by reference and weak is
    // filled in only now, before Start.
    weak = pw::WeakRef<AsyncInvoke>(task);
    ASSERT_TRUE(task->Start());
    task = nullptr;
    ASSERT_TRUE(processUntil([&] { return condition->calls > 0; }));
    EXPECT_TRUE(aliveAfterAbort);
    EXPECT_TRUE(weak.expired());
}

TEST_F(AsyncInvokeTest, ClonesAreUnregisteredAndUnstartedAndRebirthKeepsTheSlotAndTimer)
{
    auto cb = pw::makeRef<Call>();
    auto quick = newAsyncTask(cb, kMissing, Variant(0), Variant(0));
    const int32_t quickSlot = quick->GetMemoryIndex();

    auto copy = pw::refCast<AsyncInvoke>(quick->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetMemoryIndex(), -1);
    EXPECT_FALSE(copy->started());
    // The copy has the same callback and the same waits of 0, so it runs at once without ever
    // having a slot.
    EXPECT_TRUE(copy->Start());  // runs the shared callback at once
    EXPECT_EQ(cb->calls, 1);
    // Ending and releasing the copy must not touch the slot of the task it was copied from.
    copy->Abort();
    copy = nullptr;
    EXPECT_TRUE(registered(quick, quickSlot));

    auto running = newAsyncTask(pw::makeRef<Call>(), kMissing, Variant(kNeverDue));
    const int32_t runningSlot = running->GetMemoryIndex();
    ASSERT_TRUE(running->Start());
    auto runningCopy = pw::refCast<AsyncInvoke>(running->Clone());
    EXPECT_FALSE(runningCopy->started());
    // Destroying the copy must leave the running task's timer and slot alone.
    runningCopy = nullptr;
    EXPECT_TRUE(registered(running, runningSlot));

    // Rebirth takes over the delegates and waits, never the slot or timer.
    running->Rebirth(quick);
    EXPECT_EQ(running->GetMemoryIndex(), runningSlot);
    EXPECT_TRUE(running->started());
    // Hands back what running took over from quick: the callback cb and waits of 0. Had the first
    // Rebirth copied nothing, quick would now have the long wait, and the Start below would not
    // call cb at once.
    quick->Rebirth(running);
    EXPECT_EQ(quick->GetMemoryIndex(), quickSlot);
    EXPECT_TRUE(quick->Start());
    EXPECT_EQ(cb->calls, 2);
    EXPECT_FALSE(registered(quick, quickSlot));
    EXPECT_TRUE(registered(running, runningSlot));
    // Nothing as the source is accepted and does not stop the running task.
    running->Rebirth(nullptr);
    EXPECT_TRUE(running->started());
    running->Abort();
}

TEST_F(AsyncInvokeTest, EverySlotIsGivenBackOnlyByItsOwnTask)
{
    auto first = newAsyncTask(pw::makeRef<Call>(), kMissing, Variant(0), Variant(0));
    const int32_t slot = first->GetMemoryIndex();
    first->Start();  // done: the slot is free again
    auto second = newAsyncTask(pw::makeRef<Call>(), kMissing, Variant(kNeverDue));
    // The lowest free slot is the one just released, so both tasks have used the same number.
    EXPECT_EQ(second->GetMemoryIndex(), slot);
    // An ended task may be aborted again. It must not free the slot number it once had, which now
    // belongs to second.
    first->Abort();
    EXPECT_TRUE(registered(second, slot));

    // An index written from outside does not reach another task's slot.
    auto third = newAsyncTask(pw::makeRef<Call>());
    const int32_t thirdSlot = third->GetMemoryIndex();
    // third now names the slot of second, so its Abort frees neither that slot nor its own. Its
    // own is given back directly below, which also resets the index to -1.
    third->LetIndex(slot);
    third->Abort();
    EXPECT_TRUE(registered(second, slot));
    libraryMemory()->Giveback(thirdSlot);
    EXPECT_EQ(third->GetMemoryIndex(), -1);
    second->Abort();
    EXPECT_FALSE(registered(second, slot));
}

TEST_F(AsyncInvokeTest, ErrorsOfTheDelegatesReachTheCaller)
{
    auto notABoolean = pw::makeRef<Call>([] { return Variant("abc"); });
    // Without waits the condition is asked inside Start, so the failed conversion of "abc" to a
    // Boolean reaches the caller of Start.
    auto task = newAsyncTask(pw::makeRef<Call>(), Variant(notABoolean), Variant(0), Variant(0));
    const int32_t slot = task->GetMemoryIndex();
    EXPECT_EQ(errorOf([&] { task->Start(); }), pw::err::kTypeMismatch);
    EXPECT_FALSE(task->started());  // the error ended the task
    EXPECT_FALSE(registered(task, slot));

    // Target is an object but not a delegate, so it is refused when the task is made and not first
    // at Start.
    EXPECT_EQ(errorOf([] { newAsyncTask(pw::makeRef<Call>(), Variant(pw::makeRef<Target>())); }),
              pw::err::kTypeMismatch);
}

TEST_F(AsyncInvokeTest, ARaisingDelegateEndsItsTaskOnceAndTheLoopGoesOn)
{
    struct Case {
        const char* what;
        std::function<Variant(int call)> condition;  // empty: no condition
        int callbackCalls;
        int conditionCalls;
    };
    const Case cases[] = {
        {"raising callback of a one-shot task", {}, 1, 0},
        {"condition raising while polling",
         [](int call) {
             // The first question answers false, which keeps the task polling. The second raises,
             // which gives the two condition calls expected below.
             if (call > 1) pw::raise(pw::err::kTypeMismatch);
             return Variant(false);
         },
         0, 2},
    };
    for (const Case& c : cases) {
        const int32_t slotsBefore = takenSlots();
        WarningCount warnings;
        auto cb = pw::makeRef<Call>([] {
            pw::raise(5);
            // Never reached; it gives the lambda its return type.
            return Variant();
        });
        Ref<Call> condition;
        // Captures condition by reference because it is still empty while the lambda is made. By
        // the time of a call it is set, and calls already includes that call.
        if (c.condition) condition = pw::makeRef<Call>([&] { return c.condition(condition->calls); });
        auto task = newAsyncTask(cb, condition ? Variant(condition) : kMissing, Variant(1), Variant(1));
        pw::WeakRef<AsyncInvoke> weak(task);
        ASSERT_TRUE(task->Start()) << c.what;
        task = nullptr;
        // Nobody calls Start's code at this point, so the error cannot reach the test. It shows up
        // as a warning, which is what is waited for.
        ASSERT_TRUE(processUntil([&] { return warnings.count() > 0; })) << c.what;

        // A later task still runs, and the raising one never ticks again
        // before it.
        auto later = pw::makeRef<Call>();
        // The raising task had an interval of 1, so during this wait of 20 it would have ticked
        // again had it not ended.
        newAsyncTask(later, kMissing, Variant(20))->Start();
        ASSERT_TRUE(processUntil([&] { return later->calls > 0; })) << c.what;
        EXPECT_EQ(cb->calls, c.callbackCalls) << c.what;
        EXPECT_EQ(condition ? condition->calls : 0, c.conditionCalls) << c.what;
        EXPECT_EQ(warnings.count(), 1) << c.what;  // reported by the timer host
        EXPECT_TRUE(weak.expired()) << c.what;
        // later has finished too, so a higher count would mean that the raising task kept its
        // slot.
        EXPECT_EQ(takenSlots(), slotsBefore) << c.what;
    }
}

TEST_F(AsyncInvokeTest, ThousandTasksStartedAndFinishedLeaveTheRegistryAtItsStartingSize)
{
    auto resident = newAsyncTask(pw::makeRef<Call>());  // keeps its slot throughout
    const int32_t residentSlot = resident->GetMemoryIndex();
    // Read after the resident has registered, so its block is part of the starting size.
    const int32_t startingSize = libraryMemory()->capacity();

    auto cb = pw::makeRef<Call>();
    std::vector<Ref<AsyncInvoke>> tasks;
    // All tasks are made before any starts. Each holds a slot at the same time, so with the
    // resident more than 1000 are needed.
    for (int i = 0; i < 1000; ++i) tasks.push_back(newAsyncTask(cb, kMissing, Variant(0), Variant(0)));
    EXPECT_GT(libraryMemory()->capacity(), 1000);
    // Each Start runs the callback and frees the slot before it returns. Blocks go as they become
    // free at the end, down to the size that the resident's slot needs.
    for (const Ref<AsyncInvoke>& task : tasks) EXPECT_TRUE(task->Start());
    EXPECT_EQ(cb->calls, 1000);
    EXPECT_EQ(libraryMemory()->capacity(), startingSize);
    EXPECT_TRUE(registered(resident, residentSlot));
    resident->Abort();
}

TEST_F(AsyncInvokeTest, AWorkerEndingWithAWaitingTaskEndsIt)
{
    pw::WeakRef<AsyncInvoke> weak;
    bool started = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // The task registers with the worker's own registry. The local reference ends with the
        // function, so only that registry still holds the waiting task.
        auto task = newAsyncTask(pw::makeRef<Call>(), kMissing, Variant(kNeverDue));
        started = task->Start();
        weak = pw::WeakRef<AsyncInvoke>(task);
    }));
    worker->start();
    // Also makes the worker's writes to started and weak visible here; neither may be read before
    // it.
    worker->wait();
    EXPECT_TRUE(started);
    // The thread's state ends just after wait() returns, as the thread exits.
    QElapsedTimer clock;
    // The loop below gives the thread's state up to 10 seconds to go, so a task that is never
    // released fails the test and does not hang it.
    clock.start();
    while (!weak.expired() && clock.elapsed() < 10000) QThread::msleep(1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(AsyncInvokeTest, ValueMembersAndLateBoundAccess)
{
    auto task = newAsyncTask(pw::makeRef<Call>(), kMissing, Variant(kNeverDue));
    EXPECT_EQ(task->ToString(), "Keelbase.AsyncInvoke");
    // The task is compared with itself wrapped in a Variant, and its host is also the task itself,
    // unlike Entry above.
    Variant self(task);
    EXPECT_TRUE(task->Equals(self));
    EXPECT_TRUE(pw::refCast<pw::Object>(task->Host()) == Ref<pw::Object>(task));
    EXPECT_EQ(task->Index(), task->GetMemoryIndex());
    EXPECT_TRUE(pw::invoke(Ref<pw::Object>(task), "Start", pw::kMethod).toBool());
    EXPECT_FALSE(pw::invoke(Ref<pw::Object>(task), "Start", pw::kMethod).toBool());
    pw::invoke(Ref<pw::Object>(task), "Abort", pw::kMethod);
    EXPECT_FALSE(task->started());
    EXPECT_TRUE(pw::ClassRegistry::create("Keelbase", "AsyncInvoke").isNothing());  // made by Lib only
}
