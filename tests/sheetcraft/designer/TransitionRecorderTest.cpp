// The transition effect's calls seen by a provider that records each call
// and holds it until the test lets it finish: their order, arguments,
// pictures, finishes and ending.

#include "DesignerPages.h"

#include "sheetcraft/designer/UITransitionEffect.h"
#include "sheetcraft/model/Global.h"

#include "GuiApp.h"
#include "TestSupport.h"

#include "keelbase/runtime/ClassLoader.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

QString effectRecorderLibrary()
{
    return QDir(keelbase::modCreateObj::libraryFolder()).filePath(QStringLiteral(PW_EFFECT_RECORDER));
}

// Runs the event loop, since finishes reach the listener through it. The condition is asked once
// more at the end, so one that comes true at the deadline still counts. With a condition that is
// always false it serves as a plain wait, used to show that nothing happens.
bool pumpRecorderUntil(const std::function<bool()>& done, int ms = 20000)
{
    const QDeadlineTimer patience(ms);
    while (!done() && !patience.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The recorder's log of this process, emptied.
struct RecordedCalls {
    // Created by the member initializer, so it exists when the constructor body sends Reset.
    pw::Ref<pw::Object> log = keelbase::modCreateObj::CreateObjectFromFile(effectRecorderLibrary(), "Log");
    RecordedCalls() { pw::invoke(log, "Reset", pw::kMethod); }
    int32_t count() const { return pw::invoke(log, "Count", pw::kPropertyGet).toLong(); }
    QString item(int32_t i) const { return pw::invoke(log, "Item", pw::kMethod, {pw::Variant(i)}).toString(); }
    // Lets n calls finish. Releases may be given ahead: tests release a call right after Start,
    // without waiting for it to reach the recorder.
    void release(int32_t n = 1) const { pw::invoke(log, "Release", pw::kMethod, {pw::Variant(n)}); }
    // Has to be set while the call is still held, before its release, as the error test does.
    void failNext(int32_t number, const QString& text) const
    {
        pw::invoke(log, "FailNext", pw::kMethod, {pw::Variant(number), pw::Variant(text)});
    }
    int32_t interrupted() const { return pw::invoke(log, "Interrupted", pw::kPropertyGet).toLong(); }
};

// The recorder logs pictures by handle, so the colours only help a reader; equal colours would not
// confuse the checks.
pw::Ref<pw::Picture> recorderPicture(QRgb colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    return pw::Picture::fromImage(image);
}

QString recordedHandleText(const pw::Ref<pw::Picture>& p) { return QString::number(int32_t(p->handle())); }

// The order of the members matters. The log is reset before the effect is made, because making the
// effect already sends the warm-up call "Dummy", which each test expects as item 0.
struct RecordedTransition : ::testing::Test {
    testsupport::ScopedGuiApp app;
    RecordedCalls calls;
    pw::Ref<UITransitionEffect> effect;
    std::vector<UITransitionEffect::FinishReport> reports;

    RecordedTransition()
    {
        effect = pw::refCast<UITransitionEffect>(
            pw::makeRef<Global>()->NewUITransitionEffect(effectRecorderLibrary(), QStringLiteral("Effects")));
        effect->setFinishListener([this](const UITransitionEffect::FinishReport& r) { reports.push_back(r); });
    }
    ~RecordedTransition() override
    {
        calls.release(100);  // nothing left waiting for the next test
        // The listener writes to reports, which is declared after effect and so destroyed before
        // it. Dropping the effect here ends the calls while reports still exists.
        effect = {};
    }
    QStringList finished() const
    {
        QStringList out;
        for (const auto& r : reports) out << r.call.method;
        return out;
    }
};

}  // namespace

TEST_F(RecordedTransition, CallsRunOneAtATimeInTheOrderAskedAndEachHoldsItsPicturesUntilItsFinish)
{
    // The warm-up call is held from here on, so whatever is asked next has to queue behind it.
    ASSERT_TRUE(pumpRecorderUntil([&] { return calls.count() == 1; }));
    EXPECT_EQ(calls.item(0), "Dummy()");
    EXPECT_FALSE(effect->IsSliding());

    const auto firstNew = recorderPicture(0x0000FF), firstPrev = recorderPicture(0x00FF00);
    const auto secondNew = recorderPicture(0xFF0000), secondPrev = recorderPicture(0x00FFFF);
    // A Do call names the method and its settings, and the Start after it supplies the window and
    // the pictures. The second pair must not overwrite the first, which is still waiting.
    effect->DoSlide(5, 0, 10);
    effect->Start(7, firstNew, firstPrev);
    effect->DoBarsMove(6, 1, 30, 1, true);
    effect->Start(7, secondNew, secondPrev);
    EXPECT_TRUE(effect->IsSliding());
    // Two waiting calls with a new and a previous picture each make 4.
    EXPECT_EQ(effect->heldPictureCount(), 4);

    calls.release();  // the warm-up
    ASSERT_TRUE(pumpRecorderUntil([&] { return calls.count() == 2; }));
    // The provider gets the previous picture before the new one, although Start takes the new one
    // first.
    EXPECT_EQ(calls.item(1), QStringLiteral("Slide(7,%1,%2,5,0,10)").arg(recordedHandleText(firstPrev), recordedHandleText(firstNew)));
    EXPECT_EQ(finished(), QStringList{"Dummy"});
    EXPECT_TRUE(effect->IsSliding());  // the warm-up's finish ends nothing
    pumpRecorderUntil([] { return false; }, 50);
    EXPECT_EQ(calls.count(), 2);  // the second waits for the first

    calls.release();
    // Waits for both the next call and the first one's report, so the checks below do not depend
    // on which comes first.
    ASSERT_TRUE(pumpRecorderUntil([&] { return calls.count() == 3 && reports.size() == 2; }));
    EXPECT_EQ(calls.item(2),
              QStringLiteral("BarsMove(7,%1,%2,6,1,30,1,true)").arg(recordedHandleText(secondPrev), recordedHandleText(secondNew)));
    EXPECT_TRUE(effect->IsSliding());
    EXPECT_EQ(effect->heldPictureCount(), 2);  // the first call's pictures went with its finish
    EXPECT_EQ(reports[1].newPicture, firstNew);

    calls.release();
    ASSERT_TRUE(pumpRecorderUntil([&] { return !effect->IsSliding(); }));
    EXPECT_EQ(finished(), (QStringList{"Dummy", "Slide", "BarsMove"}));
    for (const auto& r : reports) EXPECT_EQ(r.errNumber, 0) << r.call.method.toStdString();
    EXPECT_EQ(effect->heldPictureCount(), 0);
}

TEST_F(RecordedTransition, AnAddressFinishInAnyCaseEndsNoSlide)
{
    ASSERT_TRUE(pumpRecorderUntil([&] { return calls.count() == 1; }));
    // The odd spelling is kept in the report, while the recorder logs the member under its own
    // name.
    effect->Ask({QStringLiteral("getPTR"), {}});
    effect->DoWipe(5, 0, 5);
    effect->Start(7, recorderPicture(0x0000FF), recorderPicture(0x00FF00));
    calls.release(2);  // the warm-up and the address call
    ASSERT_TRUE(pumpRecorderUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(finished(), (QStringList{"Dummy", "getPTR"}));
    // The wipe is asked but not finished, so the address call's finish must leave the slide on.
    EXPECT_TRUE(effect->IsSliding());
    calls.release();
    ASSERT_TRUE(pumpRecorderUntil([&] { return !effect->IsSliding(); }));
    EXPECT_EQ(calls.item(1), "GetPtr()");  // its own member, whatever the case asked
    EXPECT_EQ(calls.item(2).section(u'(', 0, 0), "Wipe");

    // Asked after a slide, it does not keep the slide going past that
    // slide's own finish; asked alone, it starts none.
    effect->Start(7, recorderPicture(0x0000FF), recorderPicture(0x00FF00));
    effect->Ask({QStringLiteral("GetPtr"), {}});
    calls.release();
    ASSERT_TRUE(pumpRecorderUntil([&] { return reports.size() == 4; }));
    // No Do call came before this Start, so it repeated the Wipe chosen earlier. The reports so
    // far are Dummy, getPTR, Wipe, Wipe.
    EXPECT_EQ(reports[3].call.method, "Wipe");
    // The address call is still held at this point, so only the wipe's own finish can have ended
    // the slide.
    EXPECT_FALSE(effect->IsSliding());
    calls.release();
    ASSERT_TRUE(pumpRecorderUntil([&] { return reports.size() == 5; }));
    EXPECT_FALSE(effect->IsSliding());
    effect->Ask({QStringLiteral("GetPtr"), {}});
    EXPECT_FALSE(effect->IsSliding());
}

TEST_F(RecordedTransition, AnErrorTheProviderRaisesIsReportedWithTheFinishAndEndsTheSlide)
{
    ASSERT_TRUE(pumpRecorderUntil([&] { return calls.count() == 1; }));
    calls.release();
    effect->DoSlide(5, 0, 10);
    effect->Start(7, recorderPicture(0x0000FF), recorderPicture(0x00FF00));
    ASSERT_TRUE(pumpRecorderUntil([&] { return calls.count() == 2; }));
    calls.failNext(pw::err::kInvalidCall, QStringLiteral("the window went away"));
    calls.release();
    ASSERT_TRUE(pumpRecorderUntil([&] { return !effect->IsSliding(); }));
    // A failed call still reports a finish, one for the warm-up and one for the slide, and it lets
    // go of its pictures like a good one. Without that the effect would seem to slide for ever.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].call.method, "Slide");
    EXPECT_EQ(reports[1].errNumber, pw::err::kInvalidCall);
    EXPECT_EQ(reports[1].errText, "the window went away");
    EXPECT_EQ(reports[1].errSource, "EffectRecorder.Slide");
    EXPECT_EQ(effect->heldPictureCount(), 0);
}

TEST_F(RecordedTransition, AFinishedCallsPicturesGoWithItsFinishNotWithTheNextCall)
{
    ASSERT_TRUE(pumpRecorderUntil([&] { return calls.count() == 1; }));
    calls.release();
    ASSERT_TRUE(pumpRecorderUntil([&] { return reports.size() == 1; }));
    auto next = recorderPicture(0x0000FF), prev = recorderPicture(0x00FF00);
    // Weak references show when the pictures die without keeping them alive.
    const pw::WeakRef<pw::Picture> heldNext(next), heldPrev(prev);
    effect->DoSlide(5, 0, 10);
    effect->Start(7, next, prev);
    // The test gives up its own references, so only the effect and the reports can still hold the
    // pictures.
    next = prev = {};
    calls.release();
    ASSERT_TRUE(pumpRecorderUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[1].newPicture, heldNext.lock());  // the listener's report still shows it
    // The report was the last permitted holder. If either picture outlives this, the effect is
    // keeping it until some later call.
    reports.clear();
    // Nothing else is asked: the effect keeps none of them.
    EXPECT_FALSE(heldNext.lock());
    EXPECT_FALSE(heldPrev.lock());
}

TEST_F(RecordedTransition, EndingTheEffectEndsAHeldCallAndFreesItsPicturesWithoutAFinish)
{
    ASSERT_TRUE(pumpRecorderUntil([&] { return calls.count() == 1; }));
    calls.release();
    ASSERT_TRUE(pumpRecorderUntil([&] { return reports.size() == 1; }));
    auto next = recorderPicture(0x0000FF);
    const pw::WeakRef<pw::Picture> held(next);
    effect->DoSlide(5, 0, 10);
    effect->Start(7, next, recorderPicture(0x00FF00));
    next = {};
    // The worker must be inside the call before the effect ends; otherwise this would test
    // dropping a queued call instead.
    ASSERT_TRUE(pumpRecorderUntil([&] { return calls.count() == 2; }));
    effect = {};  // its end interrupts the worker inside the held call
    // The end may take a moment to reach the worker, so both the interruption and the freed
    // picture are waited for.
    EXPECT_TRUE(pumpRecorderUntil([&] { return calls.interrupted() == 1 && !held.lock(); }));
    // Gives a late finish the time to arrive; the one report counted below is the warm-up's.
    pumpRecorderUntil([] { return false; }, 50);
    EXPECT_EQ(reports.size(), 1u);  // nobody hears of a finish any more
}
