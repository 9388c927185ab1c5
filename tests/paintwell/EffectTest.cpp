// The transition effects on the test's thread, with a step wait that only
// records what it is asked and a window whose repaints record every frame.

#include "TestSupport.h"
#include "WidgetApp.h"
#include "paintwell/gdi/cEffect.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/HandleTable.h"
#include "platform/window/FakeHost.h"
#include "platform/window/WidgetHost.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using paintwell::cEffect;
using namespace paintwell;

namespace {

// Runs the transition effects on a registered window surface and compares two records with what is
// expected: the order of waits and shown frames, and the pixels of the frames. EffectTest::setUp
// hooks up both, as the window's repaint callback stores a frame and the step waiter notes the
// delay without sleeping. The model functions give the expected order, while makeBitmap and seen
// give the pictures. The tests after the fixture's use real waits, host windows and worker
// threads, where the thread that owns the window must process events for frames to arrive.
constexpr pw::gdi::WindowId kWindow = 4711;
// This colour fills the window before an effect runs. It differs from black and from both picture
// tones, so a window that was never drawn on can be recognised.
constexpr QRgb kUntouched = 0xFF336699;
constexpr QRgb kBlack = 0xFF000000;

// A bitmap whose every pixel tells the picture (tone) and its place.
pw::gfx::Handle makeBitmap(int w, int h, int tone)
{
    const pw::gfx::Handle bitmap = pw::gdi::createBitmap(w, h);
    auto pixels = pw::gdi::bitmapSurface(bitmap)->pixels();
    // Red carries the tone, green ten times x and blue ten times y. qRgb keeps eight bits of each,
    // so on wide pictures the pattern repeats every 128 columns (10 × 128 = 5 × 256), but old and
    // new pixels at one place still differ in red.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels->setPixel(x, y, qRgb(tone, 10 * x, 10 * y));
    return bitmap;
}

// The picture as a window of W × H shows it: black where it does not reach.
QImage seen(pw::gfx::Handle bitmap, int W, int H)
{
    QImage out(W, H, QImage::Format_RGB32);
    out.fill(kBlack);
    // A handle of zero stands for no picture, and the expected view is then plain black.
    if (!bitmap) return out;
    const QImage in = pw::gdi::bitmapSurface(bitmap)->image().convertToFormat(QImage::Format_RGB32);
    // Taking the smaller of both sizes cuts off a picture larger than the window and leaves the
    // black fill showing around a smaller one.
    for (int y = 0; y < std::min(H, in.height()); ++y)
        for (int x = 0; x < std::min(W, in.width()); ++x) out.setPixel(x, y, in.pixel(x, y));
    return out;
}

// What the window is asked: "W<ms>" for a step wait, "S" for a shown frame.
using Events = std::vector<std::string>;

// The loops of the effects, as the test counts them.
namespace model {
std::string wait(int ms) { return "W" + std::to_string(ms); }

// Used for the wipes, BarsDraw and BarsMove. The end is tested after the show, so the frame that
// passes the extent is shown too. With extent 5 and steps 2, p runs 0, 2, 4, 6: one opening show,
// then four pairs of wait and show. An extent of 0 still gives S, W, S.
Events stepToExtent(int extent, int steps, int speed)
{
    Events e{"S"};
    for (int p = 0;; p += steps) {
        e.push_back(wait(speed));
        e.push_back("S");
        if (p >= extent) return e;
    }
}

// Each step shows the window once per bar and once more at its end. With bar 3, steps 2 and cross
// 7, p = 0 and p = 2 each give one wait and four shows (b = 0, 3, 6 and the extra one); p = 4
// waits, leaves the loop and the last show follows. The bound b <= cross is inclusive, so a cross
// of 6 also counts three bars.
Events barsWipe(int bar, int steps, int cross, int speed)
{
    Events e{"S"};
    for (int p = 0;; p += steps) {
        e.push_back(wait(speed));
        if (p >= bar) break;
        for (int b = 0; b <= cross; b += bar) e.push_back("S");
        e.push_back("S");
    }
    e.push_back("S");
    return e;
}

// There is no opening show. With half 3 and steps 2, p climbs to 2 and 4, then falls to 2, 0 and
// -2, with a wait and a show for each. One last wait then finds p below zero and ends the loop,
// which makes six waits and five shows.
Events slide(int half, int steps, int speed)
{
    Events e;
    int p = 0;
    do {
        e.push_back(wait(speed));
        p += steps;
        e.push_back("S");
    } while (p < half);
    for (;;) {
        e.push_back(wait(speed));
        if (p < 0) return e;
        p -= steps;
        e.push_back("S");
    }
}

// One show covers refreshRate + 1 steps. With extent 5, steps 2 and refreshRate 1, the first round
// takes p to 4 and shows; the second takes it to 6, finds the extent passed and shows the last
// frame. A negative refreshRate would never enter the inner loop and so never return, so it must
// not be passed here.
Events stretching(int extent, int steps, int refreshRate, int speed)
{
    Events e;
    for (int p = 0;;) {
        e.push_back(wait(speed));
        for (int k = 0; k <= refreshRate; ++k) {
            if (p >= extent) {
                e.push_back("S");
                return e;
            }
            p += steps;
        }
        e.push_back("S");
    }
}

// Takes no arguments because the effect's timing is fixed: ten blended frames and the final one,
// with 50 ms before each, after an opening show. That is eleven waits and twelve shows.
Events hideToCenter()
{
    Events e{"S"};
    for (int c = 0; c < 100; c += 10) e.insert(e.end(), {wait(50), "S"});
    e.insert(e.end(), {wait(50), "S"});
    return e;
}

// x / y rounded to the nearest whole number, halves to even.
int halfEven(int x, int y)
{
    // For 7 / 2 the quotient is 3 with remainder 1, an exact half, and the odd 3 goes up to 4; 5 /
    // 2 stays at the even 2. x must not be negative: its remainder would then be zero or below,
    // and the result would just be cut towards zero.
    const int q = x / y, r = x % y;
    if (2 * r < y) return q;
    if (2 * r > y) return q + 1;
    return q % 2 == 0 ? q : q + 1;
}
}  // namespace model

// The fixture keeps one effect, a window surface and two pictures. SetUp and TearDown frame the
// count of live handles, while the lower-case setUp makes the window and pictures and has to be
// called by the test itself, since sizes vary. Some tests call SetUp and TearDown again in a loop
// to check each case for leaks on its own.
class EffectTest : public ::testing::Test {
protected:
    void SetUp() override { live_ = pw::gfx::HandleTable::instance().liveCount(); }
    void TearDown() override
    {
        // The registered callback captures this fixture, so the window has to be unregistered
        // before the fixture goes away.
        pw::gdi::unregisterWindow(kWindow);
        for (pw::gfx::Handle h : {oldPic, newPic})
            if (h) pw::gdi::deleteObject(h);
        // Compared only after the test's own pictures are deleted; otherwise they would count as
        // leaked.
        EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), live_) << "an effect left a handle behind";
    }

    // A window of W × H and old and new pictures of w × h (the window's size
    // when left out).
    void setUp(int W, int H, int w = -1, int h = -1)
    {
        window = std::make_shared<pw::gfx::Surface>(QImage(W, H, QImage::Format_RGB32));
        window->pixels()->fill(kUntouched);
        // The whole window is stored whatever rectangle was repainted, so a frame can be compared
        // directly with a full expected picture.
        pw::gdi::registerWindow(kWindow, {window, [this](const QRect&) {
                                              events.push_back("S");
                                              shows.push_back(window->image().convertToFormat(QImage::Format_RGB32));
                                          }});
        oldPic = makeBitmap(w < 0 ? W : w, h < 0 ? H : h, 0x40);
        newPic = makeBitmap(w < 0 ? W : w, h < 0 ? H : h, 0xC0);
        // The waiter returns at once, which keeps even very long step waits quick to test. onWait
        // runs inside the wait, as a caller's event would, and lets a test cancel from there.
        effect->setStepWaiter([this](int32_t ms) {
            events.push_back(model::wait(ms));
            if (onWait) onWait();
        });
    }
    QImage oldSeen() const { return seen(oldPic, window->size().width(), window->size().height()); }
    QImage newSeen() const { return seen(newPic, window->size().width(), window->size().height()); }

    pw::Ref<cEffect> effect = pw::makeRef<cEffect>();
    std::shared_ptr<pw::gfx::Surface> window;
    pw::gfx::Handle oldPic = 0, newPic = 0;
    Events events;
    std::vector<QImage> shows;
    std::function<void()> onWait;

private:
    size_t live_ = 0;
};

// One effect call by name with the arguments after the three handles.
struct Call {
    const char* method;
    std::vector<int> args;
    // The events for a window of W × H.
    std::function<Events(int W, int H)> expected;
};

// Goes through invoke with the method's name, so the late-bound path is tested too. If c.args is
// shorter than the parameter list, the effect fills in its own defaults; the test of left-out
// arguments relies on that.
void callByName(const pw::Ref<cEffect>& effect, const Call& c, int32_t hWnd, int32_t hOld, int32_t hNew)
{
    pw::Args args{pw::Variant(hWnd), pw::Variant(hOld), pw::Variant(hNew)};
    for (int a : c.args) args.emplace_back(int32_t(a));
    pw::invoke(*effect, QString::fromLatin1(c.method), pw::kMethod, args);
}

// Rounds halves to even like the effects: 7 gives 4, but 5 gives 2 and 1 gives 0.
int roundedHalf(int n) { return model::halfEven(n, 2); }

// The page viewer's nine calls, and further sides, steps and sizes.
std::vector<Call> calls()
{
    using namespace model;
    // The first nine rows must stay the viewer's calls and stay in front, because the worker test
    // keeps them by cutting the table to nine. Each function picks the dimension its effect moves
    // along: W for left, right and horizontal, H for up, down and vertical.
    return {
        {"HideToCenter", {10, 30}, [](int, int) { return hideToCenter(); }},
        {"Stretching", {10, qoLeft, 30, 0, qoPushing}, [](int W, int) { return stretching(W, 30, 0, 10); }},
        {"Slide", {5, qoUp, 10}, [](int, int H) { return slide(H / 2, 10, 5); }},
        {"BarsDraw", {5, qoHorizontal, 10, 1, 1}, [](int W, int) { return stepToExtent(W, 10, 5); }},
        {"BarsMove", {5, qoHorizontal, 10, 1, 1}, [](int W, int) { return stepToExtent(W, 10, 5); }},
        {"BarsWipe", {5, qoUp, 1, 10}, [](int, int H) { return barsWipe(10, 1, H, 5); }},
        {"Wipe", {5, qoUp, 5}, [](int, int H) { return stepToExtent(H, 5, 5); }},
        {"WipeIn", {5, qoVertical, 5}, [](int, int H) { return stepToExtent(roundedHalf(H), 5, 5); }},
        {"WipeOut", {5, qoVertical, 5}, [](int, int H) { return stepToExtent(roundedHalf(H), 5, 5); }},
        // Beyond the viewer's values: every side and orientation, small steps.
        {"Stretching", {3, qoUp, 2, 1, qoMoving}, [](int, int H) { return stretching(H, 2, 1, 3); }},
        {"Stretching", {3, qoDown, 2, 0, qoPushing}, [](int, int H) { return stretching(H, 2, 0, 3); }},
        {"Stretching", {3, qoRight, 3, 0, qoMoving}, [](int W, int) { return stretching(W, 3, 0, 3); }},
        {"Stretching", {3, qoLeft, 1, 2, 7}, [](int W, int) { return stretching(W, 1, 2, 3); }},
        {"Slide", {2, qoDown, 2}, [](int, int H) { return slide(H / 2, 2, 2); }},
        {"Slide", {2, qoLeft, 3}, [](int W, int) { return slide(W / 2, 3, 2); }},
        {"Slide", {2, qoRight, 1}, [](int W, int) { return slide(W / 2, 1, 2); }},
        {"BarsDraw", {1, qoVertical, 2, 2, 0}, [](int, int H) { return stepToExtent(H, 2, 1); }},
        {"BarsMove", {1, qoVertical, 3, 3, 1}, [](int, int H) { return stepToExtent(H, 3, 1); }},
        {"BarsMove", {1, qoHorizontal, 2, 2, 0}, [](int W, int) { return stepToExtent(W, 2, 1); }},
        {"BarsWipe", {1, qoDown, 1, 3}, [](int, int H) { return barsWipe(3, 1, H, 1); }},
        {"BarsWipe", {1, qoLeft, 2, 3}, [](int W, int) { return barsWipe(3, 2, W, 1); }},
        {"BarsWipe", {1, qoRight, 1, 4}, [](int W, int) { return barsWipe(4, 1, W, 1); }},
        {"Wipe", {1, qoDown, 2}, [](int, int H) { return stepToExtent(H, 2, 1); }},
        {"Wipe", {1, qoLeft, 3}, [](int W, int) { return stepToExtent(W, 3, 1); }},
        {"Wipe", {1, qoRight, 1}, [](int W, int) { return stepToExtent(W, 1, 1); }},
        {"WipeIn", {1, qoHorizontal, 1}, [](int W, int) { return stepToExtent(roundedHalf(W), 1, 1); }},
        {"WipeOut", {1, qoHorizontal, 2}, [](int W, int) { return stepToExtent(roundedHalf(W), 2, 1); }},
        {"WipeOut", {1, qoVertical, 1}, [](int, int H) { return stepToExtent(roundedHalf(H), 1, 1); }},
    };
}

std::string describe(const Call& c, int W, int H)
{
    std::string s = std::string(c.method) + " on " + std::to_string(W) + "x" + std::to_string(H) + " (";
    for (int a : c.args) s += std::to_string(a) + " ";
    return s + ")";
}

}  // namespace

TEST_F(EffectTest, EveryEffectWaitsAndShowsAsItsLoopCountsAndEndsOnTheNewPicture)
{
    // The sizes include a single pixel, odd extents where halves have to be rounded, and extents
    // that the steps do not divide evenly.
    const QSize sizes[] = {{1, 1}, {7, 5}, {8, 6}, {13, 22}, {24, 11}};
    for (const Call& c : calls())
        for (const QSize size : sizes) {
            // GoogleTest has already called SetUp once; calling it again takes a fresh handle
            // count, so a leak is reported at the case that caused it.
            SetUp();
            setUp(size.width(), size.height());
            callByName(effect, c, int32_t(kWindow), int32_t(oldPic), int32_t(newPic));
            const std::string what = describe(c, size.width(), size.height());
            EXPECT_EQ(events, c.expected(size.width(), size.height())) << what;
            // This must stop the test, because back() on an empty vector is undefined.
            ASSERT_FALSE(shows.empty()) << what;
            EXPECT_EQ(shows.back(), newSeen()) << what;
            events.clear();
            shows.clear();
            TearDown();
            // TearDown deleted the pictures but leaves their numbers behind. Without this reset
            // the fixture's last TearDown would delete the same handles a second time.
            oldPic = newPic = 0;
        }
}

TEST_F(EffectTest, WithoutAWindowNothingIsDrawnAndTheLoopsStillRun)
{
    for (const Call& c : calls()) {
        setUp(4, 4);
        // A window of 0 leaves the effect with an extent of zero in both directions, which is why
        // the expected loop is asked for a 0 × 0 window.
        callByName(effect, c, 0, int32_t(oldPic), int32_t(newPic));
        Events waits;
        // With no window there is no repaint callback to record a show, so the shows are dropped
        // from the expected order and the waits stay.
        for (const std::string& e : c.expected(0, 0))
            if (e != "S") waits.push_back(e);
        EXPECT_EQ(events, waits) << c.method;
        // Slide: one step of phase 1, two of phase 2 and the wait that ends
        // it; HideToCenter: all eleven waits.
        if (std::string(c.method) == "Slide") {
            EXPECT_EQ(events.size(), 4u);
        }
        if (std::string(c.method) == "HideToCenter") {
            EXPECT_EQ(events.size(), 11u);
        }
        // The fixture's window is registered all the while, so this would catch an effect that
        // drew on it despite the handle of 0.
        EXPECT_EQ(window->image().convertToFormat(QImage::Format_RGB32).pixel(0, 0), kUntouched);
        events.clear();
        pw::gdi::deleteObject(oldPic);
        pw::gdi::deleteObject(newPic);
        oldPic = newPic = 0;
    }
}

TEST_F(EffectTest, SmallPicturesLeaveBlackMargins)
{
    for (const Call& c : calls()) {
        // The window is 9 × 7 and the pictures 5 × 4, so the margin is every pixel with x from 5
        // or y from 4.
        setUp(9, 7, 5, 4);
        callByName(effect, c, int32_t(kWindow), int32_t(oldPic), int32_t(newPic));
        // The effects that uncover the new picture in place keep the margin
        // in every frame; those that move or scale the pictures (margin and
        // all) keep it in their last frame.
        const std::string m = c.method;
        const bool moves = !(m == "Wipe" || m == "WipeIn" || m == "WipeOut" || m == "BarsDraw" || m == "BarsWipe");
        for (size_t i = 0; i < shows.size(); ++i) {
            // For the moving effects all frames but the last are skipped, as old picture content
            // may pass through the margin on the way.
            if (moves && i + 1 != shows.size()) continue;
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x)
                    if (x >= 5 || y >= 4) {
                        ASSERT_EQ(shows[i].pixel(x, y), kBlack) << c.method << " frame " << i;
                    }
        }
        shows.clear();
        events.clear();
        pw::gdi::deleteObject(oldPic);
        pw::gdi::deleteObject(newPic);
        oldPic = newPic = 0;
    }
}

TEST_F(EffectTest, ABitmapHandleOfZeroLeavesItsSurfaceBlack)
{
    setUp(6, 4);
    effect->Wipe(int32_t(kWindow), 0, int32_t(newPic));
    ASSERT_GE(shows.size(), 2u);
    // The first frame is shown before any step and so holds the old picture alone, here the black
    // of a missing one. The second call swaps the roles, and the black must then be the last
    // frame.
    EXPECT_EQ(shows.front(), seen(0, 6, 4));
    EXPECT_EQ(shows.back(), newSeen());
    shows.clear();
    effect->Wipe(int32_t(kWindow), int32_t(oldPic), 0);
    EXPECT_EQ(shows.front(), oldSeen());
    EXPECT_EQ(shows.back(), seen(0, 6, 4));
}

TEST_F(EffectTest, StepsAndBarSizesBelowOneCountAsOneAndSpeedsAreHeldToTheWaitRange)
{
    setUp(5, 3);
    // given holds the arguments under test and taken the values they must be treated as. Both are
    // run, and events and frames have to agree.
    struct Case {
        const char* method;
        std::vector<int> given, taken;
    };
    // Steps of 0 or -3 become 1, a speed of -4 becomes 0, and 300000 is held to 214748.
    const Case cases[] = {
        {"Wipe", {5, qoUp, 0}, {5, qoUp, 1}},
        {"Wipe", {-4, qoLeft, -3}, {0, qoLeft, 1}},
        {"Wipe", {300000, qoUp, 2}, {214748, qoUp, 2}},
        {"BarsDraw", {5, qoHorizontal, 0, 0, 1}, {5, qoHorizontal, 1, 1, 1}},
        {"BarsWipe", {5, qoUp, 0, 0}, {5, qoUp, 1, 1}},
        {"Slide", {5, qoUp, -1}, {5, qoUp, 1}},
        {"Stretching", {5, qoUp, 0, 0, qoPushing}, {5, qoUp, 1, 0, qoPushing}},
    };
    for (const Case& c : cases) {
        callByName(effect, {c.method, c.given, {}}, int32_t(kWindow), int32_t(oldPic), int32_t(newPic));
        // exchange hands over the first run's record and leaves the member empty, so the second
        // run starts its own.
        const Events given = std::exchange(events, {});
        const std::vector<QImage> givenShows = std::exchange(shows, {});
        callByName(effect, {c.method, c.taken, {}}, int32_t(kWindow), int32_t(oldPic), int32_t(newPic));
        EXPECT_EQ(given, events) << c.method;
        EXPECT_EQ(givenShows, shows) << c.method;
        events.clear();
        shows.clear();
    }
}

TEST_F(EffectTest, LeftOutArgumentsTakeTheDefaults)
{
    setUp(12, 9);
    struct Case {
        const char* method;
        std::vector<int> defaults;
    };
    const Case cases[] = {
        {"Stretching", {10, qoLeft, 30, 0, qoPushing}},
        {"Slide", {5, qoUp, 10}},
        {"BarsDraw", {5, qoHorizontal, 10, 1, 1}},
        {"BarsMove", {5, qoHorizontal, 10, 1, 1}},
        {"BarsWipe", {5, qoUp, 1, 10}},
        {"Wipe", {5, qoUp, 5}},
        {"WipeIn", {5, qoVertical, 5}},
        {"WipeOut", {5, qoVertical, 5}},
        {"HideToCenter", {5, 50}},
    };
    for (const Case& c : cases) {
        // An empty argument list sends only the three handles, and the second call spells out the
        // defaults from the table. A changed default shows up as a different wait, step count or
        // frame.
        callByName(effect, {c.method, {}, {}}, int32_t(kWindow), int32_t(oldPic), int32_t(newPic));
        const Events leftOut = std::exchange(events, {});
        const std::vector<QImage> leftOutShows = std::exchange(shows, {});
        callByName(effect, {c.method, c.defaults, {}}, int32_t(kWindow), int32_t(oldPic), int32_t(newPic));
        EXPECT_EQ(leftOut, events) << c.method;
        EXPECT_EQ(leftOutShows, shows) << c.method;
        events.clear();
        shows.clear();
    }
}

TEST_F(EffectTest, WipeWithStepsBeyondTheExtentShowsOneEmptyStepThenTheNewPicture)
{
    setUp(6, 4);
    effect->Wipe(int32_t(kWindow), int32_t(oldPic), int32_t(newPic), 5, qoUp, 9);
    // With height 4 and steps 9, p is 0 and then already 9, so there are two waits and three
    // shows.
    EXPECT_EQ(events, (Events{"S", "W5", "S", "W5", "S"}));
    ASSERT_EQ(shows.size(), 3u);
    EXPECT_EQ(shows[0], oldSeen());
    EXPECT_EQ(shows[1], oldSeen());  // p = 0 copies nothing
    EXPECT_EQ(shows[2], newSeen());
}

TEST_F(EffectTest, WipeInAndOutOnAnOddExtentEndWithTheFullCopyFillingTheMiddle)
{
    // Height 7: half rounds 3.5 to 4; the last step, p = 3, leaves one line.
    struct Case {
        const char* method;
        int uncoveredRow;
    };
    // At p = 3 WipeIn has covered three rows from the top and three from the bottom, leaving row 3
    // in the middle. WipeOut has grown from the middle over rows 1 to 6 and leaves row 0.
    for (const Case c : {Case{"WipeIn", 3}, Case{"WipeOut", 0}}) {
        setUp(5, 7);
        callByName(effect, {c.method, {1, qoVertical, 1}, {}}, int32_t(kWindow), int32_t(oldPic), int32_t(newPic));
        // One opening frame, then p = 0, 1, 2, 3 and the full copy at p = 4 make six, so index 4
        // is the frame for p = 3.
        ASSERT_EQ(shows.size(), 6u) << c.method;
        const QImage& last = shows[4];
        for (int y = 0; y < 7; ++y)
            EXPECT_EQ(last.pixel(0, y), (y == c.uncoveredRow ? oldSeen() : newSeen()).pixel(0, y))
                << c.method << " row " << y;
        EXPECT_EQ(shows[5], newSeen());
        events.clear();
        shows.clear();
        TearDown();
        oldPic = newPic = 0;
        // The fixture's own TearDown still runs at the end and needs a count taken after this
        // pass's cleanup.
        SetUp();
    }
}

TEST_F(EffectTest, BarsOfOnePixelAlternateTheirAnchorEveryRow)
{
    const int W = 10, H = 4, p = 3;
    for (const char* method : {"BarsDraw", "BarsMove"}) {
        setUp(W, H);
        // The step size is p itself, so frame 1 belongs to p = 0 and frame 2 to p = 3, the one
        // examined below.
        callByName(effect, {method, {5, qoHorizontal, p, 1, 1}, {}}, int32_t(kWindow), int32_t(oldPic),
                   int32_t(newPic));
        ASSERT_GE(shows.size(), 3u);
        EXPECT_EQ(shows[1], oldSeen()) << method;  // p = 0
        const bool move = std::string(method) == "BarsMove";
        const QImage oldImage = oldSeen(), newImage = newSeen();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The first anchor is 1, so even rows grow from the left and odd rows from the
                // right.
                const bool fromLeft = y % 2 == 0;
                const bool covered = fromLeft ? x < p : x >= W - p;
                // BarsMove slides the far part in: the left bar shows the
                // new picture's last p columns, the right bar its first p.
                const int sx = !move ? x : fromLeft ? W - p + x : x - (W - p);
                // In row 0 of BarsMove, x = 0 reads column 10 - 3 + 0 = 7 of the new picture; in
                // row 1, x = 7 reads column 0. BarsDraw reads the column it writes.
                const QRgb want = covered ? newImage.pixel(sx, y) : oldImage.pixel(x, y);
                EXPECT_EQ(shows[2].pixel(x, y), want) << method << " at " << x << "," << y;
            }
        events.clear();
        shows.clear();
        pw::gdi::deleteObject(oldPic);
        pw::gdi::deleteObject(newPic);
        oldPic = newPic = 0;
    }
}

// Every frame of the bars, on every side, bar size and anchor, with pictures
// smaller and larger than the window: the old picture with each bar's
// rectangle of the new one copied over it, clipped to the window.
TEST_F(EffectTest, EveryFrameOfTheBarsCopiesEachBarOfTheNewPictureClippedToTheWindow)
{
    struct Case {
        const char* method;
        int side, steps, bar, firstAnchor;
        QSize window, pictures;
    };
    const Case cases[] = {
        {"BarsMove", qoHorizontal, 3, 1, 1, {10, 7}, {10, 7}},
        {"BarsMove", qoHorizontal, 4, 2, 0, {11, 6}, {7, 4}},
        {"BarsDraw", qoHorizontal, 2, 3, 1, {9, 8}, {12, 10}},
        {"BarsMove", qoVertical, 2, 1, 0, {7, 9}, {7, 9}},
        {"BarsDraw", qoVertical, 3, 2, 1, {8, 10}, {5, 12}},
        {"BarsMove", qoVertical, 5, 4, 1, {9, 11}, {9, 11}},
        {"BarsMove", qoLeft, 2, 3, 1, {6, 8}, {6, 8}},  // rows, as far as the height reaches
        {"BarsDraw", qoHorizontal, 3, 1000, 1, {8, 5}, {8, 5}},  // one bar taller than the window
    };
    for (const Case& c : cases) {
        SetUp();
        const int W = c.window.width(), H = c.window.height();
        setUp(W, H, c.pictures.width(), c.pictures.height());
        callByName(effect, {c.method, {1, c.side, c.steps, c.bar, c.firstAnchor}, {}}, int32_t(kWindow),
                   int32_t(oldPic), int32_t(newPic));
        const std::string what = std::string(c.method) + " side " + std::to_string(c.side) + " bar " +
                                 std::to_string(c.bar) + " on " + std::to_string(W) + "x" + std::to_string(H);
        const bool move = std::string(c.method) == "BarsMove", columns = c.side == qoVertical;
        // A side other than qoHorizontal takes the height as its extent, but only qoVertical draws
        // columns. With qoLeft on 6 × 8, p therefore runs up to the height while the bars are
        // still rows, counted across the width.
        const int extent = c.side == qoHorizontal ? W : H, cross = c.side == qoHorizontal ? H : W;
        const QImage newImage = newSeen();
        // The picture is kept from one p to the next, because each step draws over the frame
        // before it.
        QImage want = oldSeen();
        // A copy of (x, y, w, h) from (sx, sy), wherever both lie in the window.
        const auto copy = [&](int x, int y, int w, int h, int sx, int sy) {
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                    if (want.valid(x + i, y + j) && newImage.valid(sx + i, sy + j))
                        want.setPixel(x + i, y + j, newImage.pixel(sx + i, sy + j));
        };
        // The division rounds up: width 10 in steps of 3 gives p = 0, 3, 6, 9, so four frames,
        // plus the opening one and the final full copy, six in all.
        ASSERT_EQ(shows.size(), size_t((extent + c.steps - 1) / c.steps + 2)) << what;
        EXPECT_EQ(shows[0], want) << what;
        int frame = 1;
        for (int p = 0; p < extent; p += c.steps, ++frame) {
            bool anchor = c.firstAnchor != 0;
            // The bound is inclusive, so a bar can start exactly at the window's edge; copy then
            // drops it pixel by pixel. The anchor flips with each bar, not with each pixel row.
            for (int b = 0; b <= cross; b += c.bar, anchor = !anchor) {
                if (columns) {
                    const int y = anchor ? 0 : H - p;
                    // A bar at the top (y = 0) takes its rows from H - p on when moving, and a bar
                    // at the bottom (y = H - p) takes them from 0, so the part that enters first
                    // is the far end of the picture.
                    copy(b, y, c.bar, p, b, move ? H - p - y : y);
                } else {
                    const int x = anchor ? 0 : W - p;
                    copy(x, b, p, c.bar, move ? W - p - x : x, b);
                }
            }
            EXPECT_EQ(shows[size_t(frame)], want) << what << " at p " << p;
        }
        EXPECT_EQ(shows.back(), newImage) << what;
        events.clear();
        shows.clear();
        TearDown();
        oldPic = newPic = 0;
    }
}

TEST_F(EffectTest, HideToCenterBlendsTenShrinkingFramesFiftyMillisecondsApart)
{
    // Sizes where x, y, w, h and alpha meet exact halves: 3cW/400 = 1.5 at
    // c = 20, W = 10; 50% of 7 = 3.5; 255 × 0.5 = 127.5.
    const int W = 10, H = 7;
    setUp(W, H);
    // The speed 999 and the steps -3 must have no influence: the expected order has no parameters.
    effect->HideToCenter(int32_t(kWindow), int32_t(oldPic), int32_t(newPic), 999, -3);
    EXPECT_EQ(events, model::hideToCenter());
    ASSERT_EQ(shows.size(), 12u);
    EXPECT_EQ(shows.front(), newSeen());
    EXPECT_EQ(shows.back(), newSeen());
    // Each blended frame: the new picture with the whole old one blended,
    // scaled, into its rectangle; built here with the layer's own blend.
    const pw::gfx::Handle expected = pw::gdi::createDIBSection(W, H);
    const pw::gfx::Handle dst = pw::gdi::createCompatibleDC(), src = pw::gdi::createCompatibleDC();
    const pw::gfx::Handle oldOnly = pw::gdi::createBitmap(W, H), newOnly = pw::gdi::createBitmap(W, H);
    pw::gdi::bitmapSurface(oldOnly)->replace(oldSeen());
    pw::gdi::bitmapSurface(newOnly)->replace(newSeen());
    // The objects selected before are kept so that they can be put back at the end, since GDI does
    // not delete a bitmap properly while a device context still holds it.
    const pw::gfx::Handle dstWas = pw::gdi::selectObject(dst, expected);
    const pw::gfx::Handle srcWas = pw::gdi::selectObject(src, newOnly);
    // Each row is x, y, width, height and alpha for c = 0, 10 and so on to 90. For c = 20, x is
    // 1.5 and goes to 2, y is 0.7 and goes to 1, the size is 8 by 5.6, rounded to 8 by 6, and
    // alpha is 204. For c = 30, alpha 178.5 goes down to the even 178.
    const int halves[][5] = {{0, 0, 10, 7, 255}, {1, 0, 9, 6, 230}, {2, 1, 8, 6, 204}, {2, 1, 7, 5, 178},
                             {3, 1, 6, 4, 153},  {4, 2, 5, 4, 128}, {4, 2, 4, 3, 102}, {5, 2, 3, 2, 76},
                             {6, 3, 2, 1, 51},   {7, 3, 1, 1, 26}};
    for (int k = 0; k < 10; ++k) {
        const int c = 10 * k;
        const int x = model::halfEven(3 * c * W, 400), y = model::halfEven(c * H, 200);
        const int w = model::halfEven((100 - c) * W, 100), h = model::halfEven((100 - c) * H, 100);
        const int alpha = model::halfEven((100 - c) * 255, 100);
        EXPECT_EQ((std::vector<int>{x, y, w, h, alpha}), (std::vector<int>(halves[k], halves[k] + 5))) << c;
        // Every frame starts again from the plain new picture; blending onto the previous result
        // would leave traces of the larger old pictures.
        pw::gdi::selectObject(src, newOnly);
        pw::gdi::bitBlt(dst, 0, 0, W, H, src, 0, 0);
        pw::gdi::selectObject(src, oldOnly);
        pw::gdi::alphaBlend(dst, x, y, w, h, src, 0, 0, W, H, uint8_t(alpha));
        // Frame 0 is the opening show, so the blended frame for step k is at 1 + k.
        EXPECT_EQ(shows[1 + k], pw::gdi::dcSurface(dst)->image().convertToFormat(QImage::Format_RGB32)) << c;
    }
    // The original objects go back first, then the contexts and the bitmaps are deleted. The
    // fixture counts live handles at the end, so each one made here has to be released.
    pw::gdi::selectObject(dst, dstWas);
    pw::gdi::selectObject(src, srcWas);
    for (pw::gfx::Handle h : {dst, src}) pw::gdi::deleteDC(h);
    for (pw::gfx::Handle h : {expected, oldOnly, newOnly}) pw::gdi::deleteObject(h);
}

TEST_F(EffectTest, StretchingHidingReturnsAtOnceAndLeavesTheWindowAlone)
{
    setUp(6, 5);
    effect->Stretching(int32_t(kWindow), int32_t(oldPic), int32_t(newPic), 10, qoLeft, 30, 0, qoHiding);
    // No wait and no show at all, so the mode is decided before the loop starts.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(window->image().convertToFormat(QImage::Format_RGB32).pixel(3, 3), kUntouched);
}

TEST_F(EffectTest, StretchingMovingDownShowsTheOldRowsFromPAtTheTop)
{
    const int W = 4, H = 9, steps = 3;
    setUp(W, H);
    effect->Stretching(int32_t(kWindow), int32_t(oldPic), int32_t(newPic), 1, qoDown, steps, 0, qoMoving);
    ASSERT_GE(shows.size(), 2u);
    const QImage oldImage = oldSeen();
    // The refresh rate is 0, so each show follows one step: frame 0 was drawn at p = 0 and frame 1
    // at p = 3. In frame 1 rows 0 to 5 therefore show the old rows 3 to 8.
    for (int frame = 0; frame < 2; ++frame) {
        const int p = steps * frame;  // the step of this frame copied at p
        for (int y = 0; y < H - p; ++y)
            for (int x = 0; x < W; ++x) EXPECT_EQ(shows[frame].pixel(x, y), oldImage.pixel(x, y + p)) << frame;
    }
}

TEST_F(EffectTest, StretchingWithANegativeRefreshRateOnlyWaitsAndShowsUntilCancelled)
{
    setUp(6, 4);
    int waits = 0;
    onWait = [&] {
        // With a refresh rate of -1 the position never advances, so this cancel is the only way
        // out of the loop.
        if (++waits == 3) effect->CancelExecution();
    };
    effect->Stretching(int32_t(kWindow), int32_t(oldPic), int32_t(newPic), 7, qoLeft, 2, -1, qoPushing);
    // The cancel comes in the third wait, and that round's show still follows: the flag is read
    // after the show.
    EXPECT_EQ(events, (Events{"W7", "S", "W7", "S", "W7", "S"}));
    for (const QImage& frame : shows) EXPECT_EQ(frame, seen(0, 6, 4));  // the back buffer, never drawn on
    // The next Stretching clears the flag and runs to the end.
    onWait = nullptr;
    events.clear();
    shows.clear();
    effect->Stretching(int32_t(kWindow), int32_t(oldPic), int32_t(newPic), 7, qoLeft, 2, 0, qoPushing);
    // The flag left set by the first call must not end this one early, so Stretching has to clear
    // it when it starts.
    EXPECT_EQ(events, model::stretching(6, 2, 0, 7));
    EXPECT_EQ(shows.back(), newSeen());
}

TEST_F(EffectTest, CancelStopsOnlyStretchingAfterItsCurrentFrame)
{
    setUp(8, 4);
    effect->CancelExecution();
    effect->Wipe(int32_t(kWindow), int32_t(oldPic), int32_t(newPic), 1, qoUp, 1);
    // The request made before the call changes nothing: the full sequence for height 4 in steps of
    // 1 is still recorded.
    EXPECT_EQ(events, model::stepToExtent(4, 1, 1));  // Wipe does not read the flag
    events.clear();
    onWait = [&] { effect->CancelExecution(); };
    effect->Stretching(int32_t(kWindow), int32_t(oldPic), int32_t(newPic), 1, qoLeft, 2, 0, qoPushing);
    // The cancel comes in the first wait, so a single frame is shown, although width 8 in steps of
    // 2 would take more.
    EXPECT_EQ(events, (Events{"W1", "S"}));
}

TEST_F(EffectTest, IdentityAndSelfByName)
{
    pw::Ref<cEffect> other = pw::makeRef<cEffect>();
    // The number has to be the same on each call and differ between two objects alive at the same
    // time.
    EXPECT_NE(effect->GetPtr(), 0);
    EXPECT_EQ(effect->GetPtr(), effect->GetPtr());
    EXPECT_NE(effect->GetPtr(), other->GetPtr());
    EXPECT_EQ(pw::invoke(pw::Ref<pw::Object>(effect), "GetPtr", pw::kMethod).toLong(), effect->GetPtr());
    // Object hands back the effect itself, so the pointers are compared and not just the types.
    EXPECT_EQ(pw::invoke(pw::Ref<pw::Object>(effect), "Object", pw::kMethod).toObject().get(),
              static_cast<pw::Object*>(effect.get()));
    pw::invoke(pw::Ref<pw::Object>(effect), "Dummy", pw::kMethod);
}

TEST(EffectStepWait, AWaitOfZeroProcessesThePendingEventsOnce)
{
    testsupport::ScopedCoreApp app;
    QObject receiver;
    int ran = 0;
    // A queued call stays in the event loop until events are processed, so ran changes only if the
    // wait does that, even with no time to wait.
    QMetaObject::invokeMethod(
        &receiver, [&] { ++ran; }, Qt::QueuedConnection);
    cEffect::waitProcessingEvents(0);
    EXPECT_EQ(ran, 1);
}

TEST(EffectStepWait, ARequestToEndTheThreadEndsALongWait)
{
    std::atomic<bool> returned{false};
    QThread* worker = QThread::create([&] {
        // The worker asks for its own interruption before it waits, so the request is already
        // there when the wait begins and no timing between threads matters.
        QThread::currentThread()->requestInterruption();
        // 214748 ms is more than three and a half minutes, far beyond the 20 seconds allowed
        // below, so a wait that ignored the request would fail the test.
        cEffect::waitProcessingEvents(214748);
        returned = true;
    });
    worker->start();
    // Bounded only by the test's patience: the wait itself lasts minutes.
    EXPECT_TRUE(worker->wait(20000));
    EXPECT_TRUE(returned);
    // QThread::create leaves the thread object to its caller.
    delete worker;
}

// The viewer runs its transitions on a worker over its own windows: the
// window's registered size is the one the effect draws at, and its frames
// reach the window's thread.
TEST(EffectOnAHostWindow, RunByNameOnAWorkerItEndsWithTheNewPictureOnTheWindow)
{
    testsupport::ScopedWidgetApp app;
    using pw::window::HostWindow;
    struct HostCase {
        const char* what;
        std::function<std::shared_ptr<HostWindow>()> make;
    };
    const HostCase hosts[] = {
        {"a widget host of 800 x 600",
         [] {
             auto h = pw::window::WidgetHost::create("EffectWindow", QSize(800, 600));
             h->show();
             return std::shared_ptr<HostWindow>(h);
         }},
        {"a fake host resized after it was made",
         [] {
             // The host starts at 40 × 30 and grows, so an effect that used the size from its
             // creation would leave most of the window undrawn.
             auto h = pw::window::FakeHost::create("EffectWindow", QSize(40, 30));
             h->resize(QSize(800, 600));
             return std::shared_ptr<HostWindow>(h);
         }},
    };
    // Taken before any host exists and compared after the last one is destroyed, so the hosts' own
    // handles have to be gone as well.
    const size_t live = pw::gfx::HandleTable::instance().liveCount();
    for (const HostCase& c : hosts) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<HostWindow> host = c.make();
        const auto hWnd = int32_t(host->handle());
        {
            auto gr = pw::makeRef<cGDIGraphics>();
            gr->CreateFromHWnd(hWnd);
            // Confirms that drawing code sees the current size of the window. The inner block ends
            // the graphics object before the effect starts.
            EXPECT_EQ(gr->Width(), 800);
            EXPECT_EQ(gr->Height(), 600);
        }
        const pw::gfx::Handle oldPic = makeBitmap(800, 600, 0x40), newPic = makeBitmap(800, 600, 0xC0);
        std::atomic<bool> done{false};
        std::thread worker([&] {
            // Height 600 in steps of 150 gives p = 0 to 600, five steps, and a speed of 0 keeps
            // the waits short.
            callByName(pw::makeRef<cEffect>(), Call{"Wipe", {0, qoUp, 150}, {}}, hWnd, int32_t(oldPic),
                       int32_t(newPic));
            done = true;
        });
        // This thread takes the frames as they come.
        while (!done) QCoreApplication::processEvents();
        worker.join();
        // The worker may set done right after handing over its last frame, before this thread has
        // taken it, so the events are processed once more after the join.
        QCoreApplication::processEvents();
        EXPECT_TRUE(host->surface()->image().convertToFormat(QImage::Format_RGB32) == seen(newPic, 800, 600))
            << "the window does not show the new picture";
        pw::gdi::deleteObject(oldPic);
        pw::gdi::deleteObject(newPic);
        host->destroy();
    }
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), live) << "an effect left a handle behind";
}

// On a worker, an effect works in bands and hands each frame over as a
// picture of its own: at every step the window shows what the same call
// shows when it runs on the window's thread, and it ends on the same
// picture. The window is tall enough for several bands, and not a whole
// number of them; the pictures are the window's size (read where they are)
// or smaller (copied onto a black surface first).
TEST(EffectOnAWorker, EveryStepShowsWhatTheSameCallShowsOnTheWindowsThread)
{
    testsupport::ScopedCoreApp app;
    constexpr int W = 400, H = 200;
    // The viewer's nine calls, a stretch that leaves most of the back
    // buffer as it started, and every side of the copying effects.
    std::vector<Call> table = calls();
    // Keeps the viewer's calls, which stand first in the table; the rows added next have steps
    // suited to the larger window.
    table.resize(9);
    table.insert(table.end(), {{"Stretching", {3, qoUp, 20, 1, qoMoving}, {}},
                               {"Stretching", {3, qoRight, 40, 0, 7}, {}},
                               {"Slide", {2, qoDown, 20}, {}},
                               {"Slide", {2, qoLeft, 40}, {}},
                               {"Slide", {2, qoRight, 40}, {}},
                               {"BarsMove", {1, qoVertical, 20, 3, 1}, {}},
                               {"BarsWipe", {1, qoDown, 2, 30}, {}},
                               {"Wipe", {1, qoLeft, 40}, {}}});
    // A hash stands in for each frame, as a 400 × 200 picture takes 320000 bytes and there is one
    // per step. Converting to one format first keeps the bytes comparable between runs.
    const auto fingerprint = [](const QImage& image) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        return qHashBits(rgb.constBits(), size_t(rgb.sizeInBytes()));
    };
    const QSize pictureSizes[] = {{W, H}, {300, 150}};
    for (const QSize pictures : pictureSizes)
        for (const Call& c : table) {
            const std::string what = describe(c, W, H) + " with pictures of " + std::to_string(pictures.width()) +
                                     "x" + std::to_string(pictures.height());
            const pw::gfx::Handle oldPic = makeBitmap(pictures.width(), pictures.height(), 0x40),
                                  newPic = makeBitmap(pictures.width(), pictures.height(), 0xC0);
            // Each run: the window's picture at every step wait, and at the end.
            const auto run = [&](bool onWorker) {
                auto window = std::make_shared<pw::gfx::Surface>(QImage(W, H, QImage::Format_RGB32));
                window->pixels()->fill(kUntouched);
                // The callback does nothing, because the picture is read at the step waits and not
                // when a frame is shown.
                pw::gdi::registerWindow(kWindow, {window, [](const QRect&) {}});
                std::vector<size_t> steps;
                auto effect = pw::makeRef<cEffect>();
                // Both flags are atomic because two threads use them. stepWaiting is set by the
                // worker and cleared by this thread, which lets the two take turns at every step.
                std::atomic<bool> stepWaiting{false}, done{false};
                if (onWorker) {
                    // The worker waits at each step until this thread has
                    // taken the frames handed over before it.
                    effect->setStepWaiter([&](int32_t) {
                        stepWaiting = true;
                        while (stepWaiting) QThread::yieldCurrentThread();
                    });
                    std::thread worker([&] {
                        callByName(effect, c, int32_t(kWindow), int32_t(oldPic), int32_t(newPic));
                        done = true;
                    });
                    while (!done) {
                        QCoreApplication::processEvents();
                        if (!stepWaiting) continue;
                        // The worker may have handed over a frame after the first call and before
                        // it set the flag. Now that it is held in its wait, a second pass takes
                        // everything up to this step.
                        QCoreApplication::processEvents();
                        steps.push_back(fingerprint(window->image()));
                        // Cleared only after the fingerprint is taken; otherwise the worker could
                        // hand over the next frame while the window is being read.
                        stepWaiting = false;
                    }
                    worker.join();
                    // Frames handed over after the last step wait are still queued here, so they
                    // are taken before the final picture is read.
                    QCoreApplication::processEvents();
                } else {
                    // On the window's own thread no handshake is needed: the waiter runs between
                    // two steps and reads the window directly.
                    effect->setStepWaiter([&](int32_t) { steps.push_back(fingerprint(window->image())); });
                    callByName(effect, c, int32_t(kWindow), int32_t(oldPic), int32_t(newPic));
                }
                steps.push_back(fingerprint(window->image()));
                pw::gdi::unregisterWindow(kWindow);
                return steps;
            };
            const std::vector<size_t> here = run(false), there = run(true);
            // Guards the comparison below, since two nearly empty lists would match without
            // showing anything.
            EXPECT_GT(here.size(), 2u) << what;
            EXPECT_EQ(there, here) << what;
            EXPECT_EQ(here.back(), fingerprint(seen(newPic, W, H))) << what;
            pw::gdi::deleteObject(oldPic);
            pw::gdi::deleteObject(newPic);
        }
}

// The caller's events run during an effect's waits: one of them may release
// the effect, or set another step wait, and the effect runs on to its end.
TEST(EffectLifetime, AnEffectReleasedOrGivenAnotherWaitDuringItsWaitRunsToItsEnd)
{
    for (const char* method : {"Wipe", "Stretching"})
        for (bool release : {true, false}) {
            SCOPED_TRACE(std::string(method) + (release ? ", released" : ", its wait replaced"));
            pw::Ref<cEffect> effect = pw::makeRef<cEffect>();
            int waits = 0, laterWaits = 0;
            // The waiter captures a copy of this string. Reading it after the release or
            // replacement shows whether the running waiter's state is still alive; 64 characters
            // are too long for the usual in-object buffer, so the text lies on the heap.
            std::string padding(64, 'w');  // lives in the wait's own state
            effect->setStepWaiter([&, padding](int32_t) {
                ++waits;
                // Only the first wait releases or replaces; a later one has just to be counted.
                if (waits > 1) return;
                if (release)
                    effect = nullptr;
                else
                    effect->setStepWaiter([&](int32_t) { ++laterWaits; });
                EXPECT_EQ(padding.size(), 64u);
            });
            // A plain pointer keeps no reference, so clearing effect inside the wait drops the
            // test's last hold while the method is still running. The effect has to keep itself
            // alive until its end.
            cEffect* unheld = effect.get();  // the release in the wait is the last
            pw::Args args{pw::Variant(int32_t(0)), pw::Variant(int32_t(0)),    pw::Variant(int32_t(0)),
                          pw::Variant(int32_t(0)), pw::Variant(int32_t(qoUp)), pw::Variant(int32_t(1))};
            pw::invoke(*unheld, QString::fromLatin1(method), pw::kMethod, args);
            // With no window the loop may end after a single wait, and later waits go to the
            // replacement if there is one, so the two counts are added.
            EXPECT_GE(waits + laterWaits, 1);
            // Holds in both cases: the reference is empty after a release and still set after a
            // replacement.
            EXPECT_EQ(effect.isNothing(), release);
        }
}
