/*
 * Checks that waits keep the thread's events and timers running, last as long as asked and reject
 * times out of range. Most tests queue a counting callback on the current thread and then look at
 * how often it ran once the wait returned. Time spans go through the same bounds after being
 * rounded to whole milliseconds. Upper time limits are far wider than the waits themselves, so a
 * slow machine does not fail them.
 */
#include "keelbase/runtime/StopWait.h"
#include "keelbase/runtime/TimeSpan.h"
#include "keelbase/runtime/Timer.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <functional>

using namespace keelbase;
using pw::Ref;
using pw::Variant;
using testsupport::errorOf;

namespace {

// The argument is the raw fixed-point value with four decimals: span(105000) is 10.5 ms.
Ref<TimeSpan> span(int64_t tenThousandthsOfAMillisecond)
{
    return pw::makeRef<TimeSpan>(pw::Currency{tenThousandthsOfAMillisecond});
}

// Posts f to the thread's event queue; dropped with the context.
void post(QObject& context, std::function<void()> f)
{
    // The queued connection matters: on the same thread a direct call would run f at once, and the
    // tests could not tell whether the wait had processed events.
    QMetaObject::invokeMethod(&context, std::move(f), Qt::QueuedConnection);
}

// Gives each test its own StopWait and a core application for the duration of the test.
class StopWaitTest : public ::testing::Test {
protected:
    Ref<StopWait> wait_ = pw::makeRef<StopWait>();

private:
    testsupport::ScopedCoreApp app_;
};

}  // namespace

TEST_F(StopWaitTest, WaitsBeyond214748MillisecondsOverflowWithoutWaiting)
{
    // 214749 is the first whole number past the limit on either side. INT32_MIN has no positive
    // counterpart, so a bounds check that negated it would itself overflow.
    for (int32_t ms : {214749, -214749, INT32_MAX, INT32_MIN}) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(errorOf([&] { wait_->Wait(ms); }), pw::err::kOverflow) << ms;
        // Really waiting 214749 ms would take more than three and a half minutes, so five seconds
        // is enough to show that no wait took place.
        EXPECT_LT(clock.elapsed(), 5000) << ms;
    }
}

TEST_F(StopWaitTest, ZeroOrNegativeWaitsProcessThePendingEventsOnceAndReturn)
{
    for (int32_t ms : {0, -1, -214748}) {
        QObject context;
        int ran = 0;
        post(context, [&] { ++ran; });
        EXPECT_FALSE(wait_->Wait(ms)) << ms;
        EXPECT_EQ(ran, 1) << ms;
    }
}

TEST_F(StopWaitTest, AWaitLastsAtLeastItsTimeAndRunsTheEventsMeanwhile)
{
    QObject context;
    int ran = 0;
    post(context, [&] { ++ran; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(wait_->Wait(30));
    // One millisecond of slack, because elapsed() gives whole milliseconds and the wait may
    // measure its time from a slightly different moment.
    EXPECT_GE(clock.elapsed(), 29);
    EXPECT_EQ(ran, 1);
}

TEST_F(StopWaitTest, AShortWaitEndsUnderASteadyStreamOfEvents)
{
    QObject context;
    int ran = 0;
    // Each run queues the next one, so the queue never becomes empty. A wait that handled events
    // until none were left would not return. The callback refers to itself, so it has to outlive
    // the wait; the last queued copy is dropped with the context.
    std::function<void()> again = [&] {
        ++ran;
        post(context, again);
    };
    post(context, again);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(wait_->Wait(10));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_GT(ran, 0);
}

TEST_F(StopWaitTest, WaitInsideATickKeepsTheThreadsOtherTimersTicking)
{
    auto outer = pw::makeRef<Timer>();
    auto inner = pw::makeRef<Timer>();
    int innerTicks = 0;
    int innerTicksDuringOuter = -1;
    inner->eventSource().connect([&](const QString&, pw::Args&) { ++innerTicks; });
    outer->eventSource().connect([&](const QString&, pw::Args&) {
        if (innerTicksDuringOuter >= 0) return;
        // Switched off before waiting, so that the outer timer does not tick again inside its own
        // handler.
        outer->LetEnabled(false);
        const int before = innerTicks;
        // The poll-a-flag pattern of callers waiting on other work.
        for (int i = 0; i < 1000 && innerTicks < before + 2; ++i) wait_->Wait(10);
        // Leaving the initial -1 behind also ends the polling loop outside the handler.
        innerTicksDuringOuter = innerTicks - before;
    });
    inner->LetInterval(1);
    inner->LetEnabled(true);
    outer->LetInterval(1);
    outer->LetEnabled(true);
    // Timers tick only while events are processed, so this wait drives the outer timer, whose
    // handler then waits again inside it. The limit of 1000 rounds ends the test even if no tick
    // comes.
    for (int i = 0; i < 1000 && innerTicksDuringOuter < 0; ++i) wait_->Wait(10);
    EXPECT_GE(innerTicksDuringOuter, 2);
}

TEST_F(StopWaitTest, WaitOnAThreadWithoutEventLoopStillEnds)
{
    // Both start at values the checks reject, so a thread body that did not run cannot pass.
    qint64 elapsed = -1;
    bool answer = true;
    testsupport::onFreshThread([&] {
        auto wait = pw::makeRef<StopWait>();
        QElapsedTimer clock;
        clock.start();
        answer = wait->Wait(20);
        elapsed = clock.elapsed();
    });
    EXPECT_FALSE(answer);
    EXPECT_GE(elapsed, 19);
    EXPECT_LT(elapsed, 5000);
}

TEST_F(StopWaitTest, WaitSpanOfNothingReturnsAtOnceWithoutProcessingEvents)
{
    QObject context;
    int ran = 0;
    post(context, [&] { ++ran; });
    // A null span returns before any events are handled, so the callback is still queued. The zero
    // span then acts like Wait(0) and runs it, which takes the count from 0 to 1.
    Ref<TimeSpan> nothing;
    EXPECT_FALSE(wait_->WaitSpan(nothing));
    EXPECT_EQ(ran, 0);
    Ref<TimeSpan> zero = span(0);
    EXPECT_FALSE(wait_->WaitSpan(zero));
    EXPECT_EQ(ran, 1);
}

TEST_F(StopWaitTest, WaitSpanRoundsItsMillisecondsHalvesToEven)
{
    struct Case {
        int64_t scaled;  // ten-thousandths of a millisecond
        int32_t error;
    };
    // Just inside and just outside the wait bounds: -214748.5 rounds to
    // the even -214748, -214749.5 to -214750, -214748.6 to -214749.
    const Case cases[] = {{-2147485000, 0},
                          {-2147495000, pw::err::kOverflow},
                          {-2147486000, pw::err::kOverflow},
                          {-2147475000, 0},
                          {INT64_C(30000000000000), pw::err::kOverflow}};
    // An error of 0 means none was raised. The accepted spans are all negative, so they return
    // without waiting. -2147475000 is -214747.5 ms and rounds to the allowed -214748; the last
    // case is 3000000000 ms, too large even for a 32-bit integer.
    for (const Case& c : cases) {
        Ref<TimeSpan> s = span(c.scaled);
        EXPECT_EQ(errorOf([&] { EXPECT_FALSE(wait_->WaitSpan(s)); }), c.error) << c.scaled;
    }
    // Halves to even in the small: 10.5 ms is 10, 11.5 ms is 12.
    EXPECT_EQ(StopWait::spanMilliseconds(*span(105000)), 10);
    EXPECT_EQ(StopWait::spanMilliseconds(*span(115000)), 12);
    // -0.5 ms lies between -1 and 0, and the even neighbour is 0.
    EXPECT_EQ(StopWait::spanMilliseconds(*span(-5000)), 0);
}

TEST_F(StopWaitTest, ValueMembersAndLateBoundAccess)
{
    auto w = pw::refCast<StopWait>(pw::ClassRegistry::create("Keelbase", "StopWait"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->ToString(), "Keelbase.StopWait");
    Variant self(w), other(wait_);
    EXPECT_TRUE(w->Equals(self));
    // Equality is identity: two StopWait objects with nothing to tell them apart are still not
    // equal.
    EXPECT_FALSE(w->Equals(other));
    EXPECT_EQ(pw::invoke(Ref<pw::Object>(w), "Wait", pw::kMethod, {Variant(0)}).toBool(), false);
    EXPECT_EQ(pw::invoke(Ref<pw::Object>(w), "WaitSpan", pw::kMethod, {Variant(Ref<pw::Object>())}).toBool(), false);
    EXPECT_EQ(errorOf([&] { pw::invoke(Ref<pw::Object>(w), "Wait", pw::kMethod, {Variant(214749)}); }),
              pw::err::kOverflow);
}

TEST(TimeSpanTest, KeepsItsMillisecondsInFixedPoint)
{
    // 123456 ten-thousandths are 12.3456 ms. The late-bound read must keep the Currency type and
    // not turn it into a floating-point number.
    auto s = pw::makeRef<TimeSpan>(pw::Currency{123456});
    EXPECT_EQ(s->TotalMilliseconds(), pw::Currency{123456});
    Variant byName = pw::invoke(Ref<pw::Object>(s), "TotalMilliseconds", pw::kPropertyGet);
    EXPECT_EQ(byName.type(), pw::vt::Currency);
    EXPECT_DOUBLE_EQ(byName.toDouble(), 12.3456);
}
