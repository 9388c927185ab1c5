/*
 * Exercises page transitions in two halves: the effect object on its own, then a designer that
 * plays it while loading pages. Choosing an effect sets its fields, callFor() turns them into a
 * method name and arguments, and Start() hands such a call to a provider. The finish comes back as
 * a FinishReport through the event loop, so a test must pump events before it looks at the
 * reports. A warm-up call named Dummy finishes ahead of the calls a test asks for, and tests that
 * read reports either count it or drain it first.
 */
#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/designer/UITransitionEffect.h"
#include "sheetcraft/model/Global.h"

#include "GuiApp.h"
#include "MessageDriver.h"
#include "TestSupport.h"

#include "keelbase/runtime/ClassLoader.h"
#include "platform/Error.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// QStringLiteral accepts nothing but a string literal, so PW_GRAPHICS_LIBRARY has to expand to a
// quoted file name, which is then joined to the library folder.
QString graphicsLibrary()
{
    return QDir(keelbase::modCreateObj::libraryFolder()).filePath(QStringLiteral(PW_GRAPHICS_LIBRARY));
}

// Processes this thread's events until done() or a generous bound.
bool pumpUntil(const std::function<bool()>& done)
{
    // The bound is 20000 ms, so a finish that does not arrive fails the test instead of hanging
    // it.
    const QDeadlineTimer patience(20000);
    while (!done() && !patience.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked again after the loop, so a timeout returns the state at the end. The condition is
    // therefore evaluated at least twice and must have no side effects.
    return done();
}

// An effect whose provider cannot be made: every call it is asked for
// finishes at once (queued), reporting what it was.
pw::Ref<UITransitionEffect> effectWithoutProvider(std::vector<UITransitionEffect::FinishReport>* reports)
{
    // The factory's result is cast down to the effect's own class, because the tests need members
    // such as setFinishListener() and heldPictureCount().
    auto effect = pw::refCast<UITransitionEffect>(
        pw::makeRef<Global>()->NewUITransitionEffect(QStringLiteral("/nowhere/libnothing.so"), "cEffect"));
    // The listener keeps a bare pointer to the caller's vector, which must outlive the effect. The
    // warm-up's finish is queued, so a listener set here, after the effect was made, still hears
    // it.
    effect->setFinishListener([reports](const UITransitionEffect::FinishReport& r) { reports->push_back(r); });
    return effect;
}

// Keeps the order in which the calls finished, so comparing the list checks the sequence as well
// as the names.
QStringList methodsOf(const std::vector<UITransitionEffect::FinishReport>& reports)
{
    QStringList out;
    for (const auto& r : reports) out << r.call.method;
    return out;
}

// Joins the arguments with commas so that a whole call compares as one string. Booleans are
// spelled out here as true or false, giving for example "7,8,9,5,1,10,1,true".
QString argsText(const pw::Args& args)
{
    QStringList out;
    for (const pw::Variant& a : args)
        out << (a.type() == pw::vt::Boolean ? (a.toBool() ? "true" : "false") : a.toString());
    return out.join(u',');
}

// Reads the bitmap behind the picture's handle. The conversion gives results one common format,
// which matters because QImage equality also compares formats.
QImage pixelsOf(const pw::Ref<pw::Picture>& picture)
{
    return pw::gdi::bitmapSurface(picture->handle())->image().convertToFormat(QImage::Format_RGB32);
}

// The colour is a QRgb, so 0xFF0000 is red and 0x0000FF is blue.
pw::Ref<pw::Picture> solidPicture(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return pw::Picture::fromImage(image);
}

}  // namespace

// --- The effect and its parameters --------------------------------------------------

TEST(DesignerTransitionEffect, EachEffectValueSetsItsDefaultParameters)
{
    // Each row holds the full set of values expected after LetEffect() alone. Effect 6, for
    // example, gets speed 5, 1 step and bar size 10, while effects 4 and 5 get orientation 1, 10
    // steps, bar size 1 and a first bar from right to left.
    struct Row {
        int32_t effect;
        int16_t speed;
        int32_t side, orientation, steps, barSize, refreshRate, pushMode;
        bool firstRightToLeft;
    } rows[] = {
        {1, 10, 0, 0, 30, 0, 0, 0, false}, {2, 10, 2, 0, 30, 0, 0, 0, false}, {3, 5, 0, 0, 10, 0, 0, 0, false},
        {4, 5, 0, 1, 10, 1, 0, 0, true},   {5, 5, 0, 1, 10, 1, 0, 0, true},   {6, 5, 0, 0, 1, 10, 0, 0, false},
        {7, 5, 0, 0, 5, 0, 0, 0, false},   {8, 5, 0, 0, 5, 0, 0, 0, false},   {9, 5, 0, 0, 5, 0, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.effect);
        // A new object for each row keeps one effect's defaults from hiding a value that the next
        // effect fails to set.
        UITransitionEffect e;
        e.LetEffect(r.effect);
        EXPECT_EQ(e.Effect(), r.effect);
        EXPECT_EQ(e.Speed(), r.speed);
        EXPECT_EQ(e.Side(), r.side);
        EXPECT_EQ(e.Orientation(), r.orientation);
        EXPECT_EQ(e.Steps(), r.steps);
        EXPECT_EQ(e.BarSize(), r.barSize);
        EXPECT_EQ(e.RefreshRate(), r.refreshRate);
        EXPECT_EQ(e.PushMode(), r.pushMode);
        EXPECT_EQ(e.IsFirstBarRightToLeft(), r.firstRightToLeft);
    }
    UITransitionEffect none;
    // Speed 7 and 3 steps differ from every default in the table, so a reset to defaults would
    // show. The values 0, 12 and -1 are stored as given without touching these two.
    none.DoSlide(7, 1, 3);
    for (const int32_t outside : {0, 12, -1}) {
        none.LetEffect(outside);
        EXPECT_EQ(none.Effect(), outside);
        EXPECT_EQ(none.Speed(), 7);  // nothing else changes
        EXPECT_EQ(none.Steps(), 3);
    }
}

// DoHideToCenter() differs from the other Do methods tested here: it stores speed and steps but
// leaves the slide chosen. Hide-to-center becomes the effect through LetEffect().
TEST(DesignerTransitionEffect, HideToCenterParametersKeepTheChosenEffect)
{
    UITransitionEffect e;
    e.DoSlide(5, 0, 10);
    e.DoHideToCenter(20, 40);
    EXPECT_EQ(e.Effect(), qoUTESlide);
    EXPECT_EQ(e.Speed(), 20);
    EXPECT_EQ(e.Steps(), 40);
    e.LetEffect(qoUTEHideToCenter);
    EXPECT_EQ(e.Effect(), qoUTEHideToCenter);
}

// The effect is stored before the speed is converted to 16 bits, and the other fields come after
// it. 40000 exceeds 32767, so the object ends up as BarsMove with the slide's speed 5, 10 steps
// and side 1.
TEST(DesignerTransitionEffect, ASpeedBeyondSixteenBitsOverflowsWithTheEffectAlreadySet)
{
    UITransitionEffect e;
    e.DoSlide(5, 1, 10);
    EXPECT_EQ(testsupport::errorOf([&] { e.DoBarsMove(40000, 0, 99, 7, false); }), pw::err::kOverflow);
    EXPECT_EQ(e.Effect(), qoUTEBarsMove);
    EXPECT_EQ(e.Speed(), 5);
    EXPECT_EQ(e.Steps(), 10);
    EXPECT_EQ(e.Side(), 1);
    // -32769 is one below the 16-bit range and overflows, while -32768 in the next call is the
    // lowest speed that fits.
    EXPECT_EQ(testsupport::errorOf([&] { e.DoHideToCenter(-32769, 1); }), pw::err::kOverflow);
    e.DoWipe(-32768, 0, 1);
    EXPECT_EQ(e.Speed(), -32768);
}

TEST(DesignerTransitionEffect, EachEffectCallsItsMethodWithTheHandlesThenItsFields)
{
    // The choose function sets up the effect and args is the expected argument text. The leading
    // 7,8,9 are the handles passed to callFor(), and what follows are the effect's own values. The
    // first row relies on the defaults of effect 1, speed 10 and 30 steps.
    struct Row {
        std::function<void(UITransitionEffect&)> choose;
        const char* method;
        const char* args;
    } rows[] = {
        {[](auto& e) { e.LetEffect(1); }, "HideToCenter", "7,8,9,10,30"},
        {[](auto& e) { e.DoStretching(11, 3, 12, 2, 1); }, "Stretching", "7,8,9,11,3,12,2,1"},
        {[](auto& e) { e.DoSlide(5, 0, 10); }, "Slide", "7,8,9,5,0,10"},
        {[](auto& e) { e.DoBarsDraw(5, 1, 10, 1, true); }, "BarsDraw", "7,8,9,5,1,10,1,true"},
        {[](auto& e) { e.DoBarsMove(6, 0, 30, 2, false); }, "BarsMove", "7,8,9,6,0,30,2,false"},
        {[](auto& e) { e.DoBarsWipe(5, 2, 1, 10); }, "BarsWipe", "7,8,9,5,2,1,10"},
        {[](auto& e) { e.DoWipe(5, 3, 5); }, "Wipe", "7,8,9,5,3,5"},
        {[](auto& e) { e.DoWipeIn(5, 1, 4); }, "WipeIn", "7,8,9,5,1,4"},  // the orientation fifth
        {[](auto& e) { e.DoWipeOut(5, 1, 4); }, "WipeOut", "7,8,9,5,1,4"},
    };
    for (const Row& r : rows) {
        UITransitionEffect e;
        r.choose(e);
        const UITransitionEffect::ProviderCall call = e.callFor(7, 8, 9);
        EXPECT_EQ(call.method, r.method);
        // The text is the same whatever the width of a number, so the type of the speed, the
        // fourth argument, needs a check of its own.
        EXPECT_EQ(argsText(call.args), r.args) << r.method;
        EXPECT_EQ(call.args[3].type(), pw::vt::Integer) << r.method;  // the speed as 16 bits
    }
}

// --- Calls and their finish ------------------------------------------------------------

TEST(DesignerTransitionEffect, StartWithoutAnEffectAsksNothing)
{
    testsupport::ScopedGuiApp app;
    std::vector<UITransitionEffect::FinishReport> reports;
    auto effect = effectWithoutProvider(&reports);
    ASSERT_TRUE(pumpUntil([&] { return reports.size() == 1; }));  // the warm-up
    EXPECT_EQ(reports[0].call.method, "Dummy");
    // Neither value names an effect to play, so Start() returns without sliding and without
    // keeping hold of the two pictures.
    for (const int32_t outside : {0, 12}) {
        effect->LetEffect(outside);
        effect->Start(1, solidPicture(4, 4, 0xFF0000), solidPicture(4, 4, 0x00FF00));
        EXPECT_FALSE(effect->IsSliding());
        EXPECT_EQ(effect->heldPictureCount(), 0);
    }
    // Gives a wrongly queued finish the chance to arrive before the count is compared. The one
    // report is still the warm-up's.
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 1u);
}

TEST(DesignerTransitionEffect, AProviderThatCannotBeMadeFinishesEachCallAtOnce)
{
    testsupport::ScopedGuiApp app;
    std::vector<UITransitionEffect::FinishReport> reports;
    auto effect = effectWithoutProvider(&reports);
    effect->DoSlide(5, 0, 10);
    bool slidingAtWarmUpFinish = false;
    // Replaces the listener before any events run, so this one hears the warm-up's finish too. It
    // looks at IsSliding() at that moment, when the slide has been asked for but has not finished.
    effect->setFinishListener([&](const UITransitionEffect::FinishReport& r) {
        if (r.call.method == "Dummy") slidingAtWarmUpFinish = effect->IsSliding();
        reports.push_back(r);
    });
    effect->Start(1, solidPicture(4, 4, 0xFF0000), solidPicture(4, 4, 0x00FF00));
    // The failure does not surface in Start(): the effect counts as sliding until the queued
    // finish has been processed.
    EXPECT_TRUE(effect->IsSliding());
    ASSERT_TRUE(pumpUntil([&] { return !effect->IsSliding(); }));
    EXPECT_TRUE(slidingAtWarmUpFinish);  // the warm-up's finish does not end the slide
    EXPECT_EQ(methodsOf(reports), (QStringList{"Dummy", "Slide"}));
    EXPECT_FALSE(reports[1].errText.isEmpty());
    EXPECT_EQ(reports[1].errNumber, pw::err::kCannotCreateObject);
    EXPECT_EQ(effect->heldPictureCount(), 0);
}

TEST(DesignerTransitionEffect, TheRealProviderPlaysEachCallInTurnAndEachHoldsItsPicturesUntilItsFinish)
{
    testsupport::ScopedGuiApp app;
    auto window = pw::window::FakeHost::create("EffectWindow", QSize(40, 30));
    window->show();
    auto effect = pw::refCast<UITransitionEffect>(
        pw::makeRef<Global>()->NewUITransitionEffect(graphicsLibrary(), QStringLiteral("cEffect")));
    ASSERT_TRUE(effect);
    std::vector<UITransitionEffect::FinishReport> reports;
    std::vector<int32_t> heldAtFinish;
    effect->setFinishListener([&](const UITransitionEffect::FinishReport& r) {
        reports.push_back(r);
        heldAtFinish.push_back(effect->heldPictureCount());
    });
    // The short slide of 4 steps keeps the test quick, since two of them have to run to their end.
    effect->DoSlide(1, 0, 4);
    const int32_t hWnd = static_cast<int32_t>(window->handle());
    // The first picture is the new one and the second is the one it replaces. Both calls are made
    // before events are pumped, so the second has to wait its turn and four pictures are held.
    effect->Start(hWnd, solidPicture(40, 30, 0xFF0000), solidPicture(40, 30, 0x0000FF));
    effect->Start(hWnd, solidPicture(40, 30, 0x00FF00), solidPicture(40, 30, 0xFF0000));
    EXPECT_EQ(effect->heldPictureCount(), 4);
    ASSERT_TRUE(pumpUntil([&] { return !effect->IsSliding(); }));
    EXPECT_EQ(methodsOf(reports), (QStringList{"Dummy", "Slide", "Slide"}));
    for (const auto& r : reports) EXPECT_TRUE(r.errText.isEmpty()) << r.errText.toStdString();
    // The warm-up holds no pictures, so four are still held at its finish. Each slide lets go of
    // its pair before the listener is told, which gives 2 and then 0.
    EXPECT_EQ(heldAtFinish, (std::vector<int32_t>{4, 2, 0}));
    // The last frame is the second call's new picture.
    ASSERT_TRUE(pumpUntil([&] { return window->surface()->image().pixel(20, 15) == qRgb(0, 255, 0); }));
    window->destroy();
}

// --- The designer's side -------------------------------------------------------------------

namespace {

// A designer on a 400 by 300 host window, with a log of its NavigateComplete events. Members are
// destroyed in reverse order, so app stays first: the window, the designer and the driver all live
// inside it.
struct TransitionFixture : ::testing::Test {
    testsupport::ScopedGuiApp app;
    testsupport::MessageDriver driver;
    pw::Ref<TestHost> host = TestHost::onFakeWindow(400, 300);
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    std::vector<UITransitionEffect::FinishReport> reports;
    QStringList log;

    TransitionFixture()
    {
        // The handler writes to log through this, so the fixture must outlive the designer's
        // events. Other events are ignored, which lets tests compare the whole log.
        ui->eventSource().connect([this](const QString& event, pw::Args&) {
            if (event == QLatin1String("NavigateComplete")) log << event;
        });
    }
    // Destroy() runs in the destructor's body, while log and reports still exist for anything it
    // sets off.
    ~TransitionFixture() override { ui->Destroy(); }
    // Drains the warm-up and clears its report before the designer gets the effect, so that
    // reports then holds only calls made afterwards.
    pw::Ref<UITransitionEffect> useEffectWithoutProvider()
    {
        auto effect = effectWithoutProvider(&reports);
        pumpUntil([&] { return reports.size() == 1; });
        reports.clear();
        ui->SetTransitionEffect(effect);
        return effect;
    }
};

}  // namespace

// With no effect chosen, a page captioned 首页 loaded in view mode still plays a default. That
// default goes into the call while Effect() goes on reading qoUTENone.
TEST_F(TransitionFixture, AViewLoadOfTheHomePagePlaysTheHomeDefaultOnce)
{
    auto effect = useEffectWithoutProvider();
    ui->LoadPage(emptyPage(QStringLiteral("首页"), 300, 200), qoView, false, {}, -1, -1);
    EXPECT_EQ(effect->Effect(), qoUTENone);
    ASSERT_TRUE(pumpUntil([&] { return !effect->IsSliding(); }));
    ASSERT_EQ(methodsOf(reports), QStringList{"BarsMove"});
    // Skips the first three arguments, the handles, and compares the rest: speed 5, orientation 1,
    // 30 steps, bar size 1 and the first bar from right to left.
    EXPECT_EQ(argsText(reports[0].call.args).section(u',', 3), "5,1,30,1,true");
    EXPECT_EQ(reports[0].call.args[0].toLong(), host->hwnd());

    reports.clear();
    // Both conditions are needed: another caption in view mode plays nothing, and neither does the
    // home caption in edit mode.
    ui->LoadPage(emptyPage(QStringLiteral("Other"), 300, 200), qoView, false, {}, -1, -1);
    ui->LoadPage(emptyPage(QStringLiteral("首页"), 300, 200), qoEdit, false, {}, -1, -1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(effect->IsSliding());

    // Without an effect the home page must still finish loading, so the completion event is
    // checked rather than a report.
    ui->SetTransitionEffect({});
    ui->LoadPage(emptyPage(QStringLiteral("首页"), 300, 200), qoView, false, {}, -1, -1);
    driver.rest(20);
    EXPECT_EQ(log.last(), "NavigateComplete");
}

TEST_F(TransitionFixture, WhileTheEffectSlidesTheTickLaysNothingOutAndCompletesNothing)
{
    auto effect = pw::refCast<UITransitionEffect>(
        pw::makeRef<Global>()->NewUITransitionEffect(graphicsLibrary(), QStringLiteral("cEffect")));
    ASSERT_TRUE(effect);
    ui->SetTransitionEffect(effect);
    effect->DoSlide(1, 0, 2);  // about 200 frames: slow enough to watch ticks pass
    ui->LoadPage(emptyPage(QStringLiteral("P"), 300, 200), qoView, false, {}, -1, -1);
    ASSERT_TRUE(effect->IsSliding());
    // The slide may end during a rest, so the loop and the inner check both ask IsSliding() again.
    // While it runs, LoadTimer() stays true because the load is still pending.
    for (int i = 0; i < 3 && effect->IsSliding(); ++i) {
        driver.rest(20);
        if (effect->IsSliding()) {
            EXPECT_TRUE(log.isEmpty());
            EXPECT_TRUE(ui->LoadTimer());
        }
    }
    // Reaching the slide's end does not complete the load. NavigateComplete comes from a tick
    // during the rest that follows.
    ASSERT_TRUE(pumpUntil([&] { return !effect->IsSliding(); }));
    EXPECT_TRUE(log.isEmpty());
    driver.rest(20);
    EXPECT_EQ(log, QStringList{"NavigateComplete"});
}

TEST_F(TransitionFixture, ThePageImageIsCentredOverTheGradientWithBlackLeftOut)
{
    auto effect = useEffectWithoutProvider();
    effect->DoSlide(5, 0, 10);
    ui->LoadPage(emptyPage(QStringLiteral("P"), 300, 200), qoView, false, {}, -1, -1);  // no scroll bars
    pumpUntil([&] { return !effect->IsSliding(); });
    // Draws a transition to a page with the given large image and returns the new picture composed
    // for it. Clearing the reports first makes back() belong to this call.
    const auto draw = [&](const pw::Ref<pw::Picture>& image) {
        reports.clear();
        auto page = emptyPage("X", 10, 10);
        page->SetLargeImage(image);
        ui->DrawTransition(page, solidPicture(400, 300, 0), false);
        EXPECT_TRUE(pumpUntil([&] { return !reports.empty(); }));
        return pixelsOf(reports.back().newPicture);
    };
    // Wider than the host: its middle 400 columns, from the top edge.
    QImage wide(600, 50, QImage::Format_RGB32);
    // The colour encodes the column, and green is at least 1, so no pixel is black. Column 100 is
    // (100, 1, 7) and column 499 is (243, 2, 7). Centring cuts (600 - 400) / 2 = 100 columns from
    // each side, so host column 0 shows image column 100.
    for (int x = 0; x < 600; ++x)
        for (int y = 0; y < 50; ++y) wide.setPixel(x, y, qRgb(x % 256, x / 256 + 1, 7));
    const QImage shownWide = draw(pw::Picture::fromImage(wide));
    ASSERT_EQ(shownWide.size(), QSize(400, 300));
    EXPECT_EQ(shownWide.pixel(0, 0), wide.pixel(100, 0));
    EXPECT_EQ(shownWide.pixel(399, 49), wide.pixel(499, 49));
    // Narrower: at x 100; its black shows the gradient.
    QImage narrow(200, 40, QImage::Format_RGB32);
    narrow.fill(qRgb(10, 200, 30));
    // The black run covers image columns 50 to 59 of the top row. The image starts at (400 - 200)
    // / 2 = 100, so the run lands on host columns 150 to 159, and 155 is sampled below.
    for (int x = 50; x < 60; ++x) narrow.setPixel(x, 0, qRgb(0, 0, 0));
    const QImage shownNarrow = draw(pw::Picture::fromImage(narrow));
    EXPECT_EQ(shownNarrow.pixel(100, 10), qRgb(10, 200, 30));
    EXPECT_EQ(shownNarrow.pixel(299, 39), qRgb(10, 200, 30));
    EXPECT_EQ(shownNarrow.pixel(99, 10), shownNarrow.pixel(0, 10));  // gradient beside it
    EXPECT_EQ(shownNarrow.pixel(155, 0), shownNarrow.pixel(0, 0));   // black left out
    // The gradient runs from the first colour on the top row to the second on the bottom row.
    EXPECT_EQ(shownNarrow.pixel(0, 0), qRgb(222, 231, 255));
    // Row 299 is the last of the 300 rows, where the second colour is reached in full.
    EXPECT_EQ(shownNarrow.pixel(0, 299), qRgb(148, 182, 231));
}

// A 32767 by 32767 page gets no transition picture. The load must carry on regardless: the chosen
// wipe is kept, no call is made, NavigateComplete arrives and the host window ends up enabled.
TEST_F(TransitionFixture, APageThePictureCannotHoldLoadsWithoutATransition)
{
    auto effect = useEffectWithoutProvider();
    effect->DoWipe(5, 0, 5);
    ui->LoadPage(emptyPage(QStringLiteral("Huge"), 32767, 32767), qoView, false, {}, -1, -1);
    EXPECT_FALSE(effect->IsSliding());
    EXPECT_EQ(effect->Effect(), qoUTEWipe);
    driver.rest(20);
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(log, QStringList{"NavigateComplete"});
    EXPECT_TRUE(host->window()->enabled());
}

TEST(DesignerTransitionEffect, EndingTheEffectEndsARunningCallAndFreesItsPictures)
{
    testsupport::ScopedGuiApp app;
    auto window = pw::window::FakeHost::create("EffectWindow", QSize(40, 30));
    window->show();
    auto effect = pw::refCast<UITransitionEffect>(
        pw::makeRef<Global>()->NewUITransitionEffect(graphicsLibrary(), QStringLiteral("cEffect")));
    ASSERT_TRUE(effect);
    std::vector<UITransitionEffect::FinishReport> reports;
    effect->setFinishListener([&](const UITransitionEffect::FinishReport& r) { reports.push_back(r); });
    // Waiting for the warm-up here fixes the count at 1, so the last check can tell that the
    // interrupted call was not reported.
    ASSERT_TRUE(pumpUntil([&] { return reports.size() == 1; }));  // the warm-up
    // A negative refresh rate waits and shows until it is cancelled or ended.
    effect->DoStretching(1, 2, 1, -1, 0);
    auto next = solidPicture(40, 30, 0x0000FF);
    // The weak reference watches the new picture without keeping it alive. Once next is cleared,
    // only the effect's side can still hold it.
    const pw::WeakRef<pw::Picture> held(next);
    // A deep copy, so frames drawn later cannot change the image they are compared with.
    const QImage blank = window->surface()->image().copy();
    effect->Start(static_cast<int32_t>(window->handle()), next, solidPicture(40, 30, 0xFF0000));
    next = {};
    ASSERT_TRUE(pumpUntil([&] { return window->surface()->image() != blank; }));  // frames are shown
    ASSERT_TRUE(effect->IsSliding());
    ASSERT_TRUE(held.lock());
    effect = {};  // its end interrupts the worker
    // The pictures may be released after the effect itself is gone, so events are pumped until the
    // weak reference is empty.
    EXPECT_TRUE(pumpUntil([&] { return !held.lock(); }));
    EXPECT_EQ(reports.size(), 1u);  // nobody is told of a finish any more
    window->destroy();
}

// The transition's final picture must match the page as the designer then draws it, or the view
// would jump when the slide ends. With no provider to paint frames, the window shows the
// designer's own drawing.
TEST_F(TransitionFixture, TheEffectEndsOnWhatTheWindowThenShows)
{
    auto effect = useEffectWithoutProvider();
    effect->DoSlide(5, 0, 10);
    auto page = emptyPage(QStringLiteral("P"), 300, 200);
    page->Image()->LetBackColor(0x3050F0);
    page->Children()->Add(textObject("T", 20, 20, 120, 30));
    ui->LoadPage(page, qoView, false, {}, -1, -1);
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty(); }));
    const QImage last = pixelsOf(reports.back().newPicture);
    driver.rest(20);
    ASSERT_EQ(log, QStringList{"NavigateComplete"});
    const QImage shown = host->window()->surface()->image().convertToFormat(QImage::Format_RGB32);
    // Sizes are compared first, so a mismatch is reported with its numbers before the pixel
    // comparison.
    ASSERT_EQ(last.size(), shown.size());
    EXPECT_TRUE(last == shown);
}
