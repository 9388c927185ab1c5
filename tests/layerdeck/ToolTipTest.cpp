// The tooltip window on fake hosts, with the clock, the cursor and the
// screen driven by hand: arming, the resting ticks, placement, the balloon
// shape, the fills, the opacity blend and the closes.

#include "GuiApp.h"
#include "MessageDriver.h"

#include "layerdeck/workspace/qoToolTip.h"
#include "platform/OleColor.h"
#include "platform/window/FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>

using layerdeck::qoToolTip;
using pw::Ref;
using pw::window::FakeHost;
using pw::window::HostWindow;
using testsupport::MessageDriver;

namespace {

// Tests count time in these units: each driver.rest(kTick) is meant to let one timer tick pass.
constexpr int kTick = HostWindow::kTimerFloorMs;

// A COLORREF keeps red in its lowest byte, so the bytes are picked out one by one: 0xC86432 gives
// red 50, green 100, blue 200.
QRgb rgbOf(uint32_t colorRef) { return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF); }
// A colour that cannot be translated becomes 0, which is black.
uint32_t translated(uint32_t ole) { return pw::translateOleColor(ole).value_or(0); }

// v × p / 100 rounded to the nearest integer, halves to even.
int scaled(int v, int p)
{
    // Whole-number arithmetic keeps the tie exact: 3 at 50 % gives q 1, r 50, and odd q goes up to
    // 2; 5 at 50 % gives q 2, r 50, and stays 2.
    const int q = v * p / 100, r = v * p % 100;
    return r > 50 || (r == 50 && q % 2 == 1) ? q + 1 : q;
}

// The fixture puts one tooltip on one fake host and moves time and cursor only through the driver.
// Tests set properties, call arm(), then restAt(), because nothing shows until ticks have passed.
class ToolTipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads host and outside at each call, so a test may replace the host or flip
        // the flag later without installing it again.
        driver.setWindowAt([this](QPoint screen) -> pw::window::Handle {
            return QRect(host->clientOrigin(), host->clientSize()).contains(screen) && !outside ? host->handle() : 0;
        });
    }
    // ShowToolTip takes the handle as a signed number; tipWindow() below casts back to unsigned
    // before looking a window up.
    int32_t hWnd() const { return int32_t(host->handle()); }
    void arm(const QString& title = "Title", const QString& text = "Some text", int32_t icon = 0, int32_t alpha = 100)
    {
        tip->ShowToolTip(hWnd(), title, text, icon, alpha);
    }
    // The mouse moves to a client point of the host and rests there for n
    // ticks: the first sees the move, with DelayTime 1 the third shows.
    void restAt(QPoint client, int ticks = 3)
    {
        driver.move(*host, client);
        driver.rest(ticks * kTick);
    }
    // The result is empty while no tip is shown, so tests assert it before going on.
    std::shared_ptr<HostWindow> tipWindow() const { return HostWindow::find(uint32_t(tip->tipWindow())); }
    // The window is dereferenced unchecked: call this only after tipWindow() was found to be set.
    // RGB32 makes pixel() return opaque values that compare equal to qRgb().
    QImage tipPicture() const { return tipWindow()->surface()->image().convertToFormat(QImage::Format_RGB32); }
    void leave()
    {
        // The point (1, 1) lies inside the host, so it is the flag that makes the lookup answer
        // "no window" and the cursor count as gone.
        outside = true;
        driver.move(*host, QPoint(1, 1));
        // The flag must stay set through one tick for the tooltip to notice; it is cleared
        // afterwards so that a later restAt() finds the host again.
        driver.rest(kTick);
        outside = false;
    }

    // Members are destroyed in reverse order: the tip goes before its host and the driver, and the
    // application goes last.
    testsupport::ScopedGuiApp app;
    MessageDriver driver;
    // This place leaves room above and to the right of the points the tests use, so the default
    // balloon opens there.
    std::shared_ptr<FakeHost> host = FakeHost::create("PictureBox", QSize(400, 300), QPoint(100, 300));
    Ref<qoToolTip> tip = pw::makeRef<qoToolTip>();
    bool outside = false;
};

}  // namespace

TEST_F(ToolTipTest, DefaultsThenABalloonAboveTheCursorFilledWithTheHorizontalGradient)
{
    EXPECT_EQ(tip->Font()->Name(), QStringLiteral("宋体"));
    EXPECT_EQ(tip->Font()->Size(), 9);
    // Compared as unsigned, since system colour values have their top bit set.
    EXPECT_EQ(uint32_t(tip->TextColor()), 0x80000012u);
    EXPECT_EQ(uint32_t(tip->BackColor()), 0x80000018u);
    EXPECT_EQ(uint32_t(tip->GradientColorStart()), 0x80000018u);
    EXPECT_EQ(uint32_t(tip->GradientColorEnd()), 0x80000001u);
    EXPECT_EQ(tip->BackStyle(), 2);
    EXPECT_EQ(tip->ToolTipStyle(), 1);
    EXPECT_FALSE(tip->Shadow());
    EXPECT_EQ(tip->IconSize(), 16);
    EXPECT_EQ(tip->DelayTime(), 1);
    EXPECT_EQ(tip->KillTime(), 250);
    EXPECT_FALSE(tip->Alive());

    arm();
    EXPECT_TRUE(tip->Alive());
    restAt(QPoint(50, 200), 2);
    EXPECT_EQ(tip->tipWindow(), 0);  // DelayTime 1: the second tick of rest shows it
    driver.rest(kTick);
    auto window = tipWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->visible());
    EXPECT_FALSE(window->parent());
    EXPECT_EQ(window->className(), "#32770");
    EXPECT_EQ(window->title(), "MFG-qoToolTip");

    // Tail on the left, below the box: the box lies above the cursor.
    const int W = tip->boxWidth(), h = tip->boxHeight(), H = h + 17;
    // A positive tailX means the tail is near the left side; a negative tailY means it hangs below
    // the box.
    EXPECT_EQ(tip->tailX(), 17);
    EXPECT_EQ(tip->tailY(), -17);
    const QPoint cursor = driver.cursor();
    auto fake = std::dynamic_pointer_cast<FakeHost>(window);
    // The box would start one pixel right of the cursor; the window is then moved 17 pixels left
    // so that the tail, at column 18, lands at cursor + 2.
    EXPECT_EQ(fake->pos(), QPoint(cursor.x() + 1 - 17, cursor.y() - h - 17));
    // The 17 extra rows are the strip that holds the tail; the width is the box's own.
    EXPECT_EQ(window->windowSize(), QSize(W, H));
    // The tail's tip: two pixels right of the cursor, one above it.
    EXPECT_EQ(fake->pos() + QPoint(18, H - 1), cursor + QPoint(2, -1));
    EXPECT_TRUE(window->region().contains(QPoint(18, H - 1)));
    // The tail's last row is a single pixel wide, so the next column is already outside the
    // region.
    EXPECT_FALSE(window->region().contains(QPoint(19, H - 1)));

    // The gradient runs from the tooltip background to system colour 1, by
    // columns; the frame is in the button-text colour.
    const uint32_t from = translated(0x80000018), to = translated(0x80000001);
    // With the tail below, the box starts at row 0 of the window, so row h / 2 is its middle.
    const QImage picture = tipPicture();
    for (int x : {2, 5, W - 3}) {
        QRgb want = 0;
        int channels[3];
        for (int k = 0; k < 3; ++k) {
            const float a = float((from >> (8 * k)) & 0xFF), b = float((to >> (8 * k)) & 0xFF);
            // The step divides by W, not W − 1, so the last column stops just short of the end
            // colour. From 0 to 200 over 100 columns, column 5 holds 10.
            channels[k] = int(std::nearbyint(a + float(x) * ((b - a) / float(W))));
        }
        want = qRgb(channels[0], channels[1], channels[2]);
        EXPECT_EQ(picture.pixel(x, h / 2), want) << x;
    }
    EXPECT_EQ(picture.pixel(0, h / 2), rgbOf(translated(0x80000012)));
    EXPECT_EQ(picture.pixel(W - 1, h / 2), rgbOf(translated(0x80000012)));
}

TEST_F(ToolTipTest, PlacementBesideTheCursorWhereTheScreenHasRoom)
{
    // hostAt and client together put the cursor on the screen; tx and ty are the tail offsets
    // expected there. At the right edge the cursor is at about x 1900, too close to 1920 for a box
    // on its right.
    struct Case {
        const char* what;
        QPoint hostAt, client;
        int tx, ty;
    };
    // The fake screen is 1920 × 1080.
    const Case cases[] = {
        {"room right and above", {100, 300}, {50, 200}, 17, -17},
        {"at the right edge", {1700, 300}, {200, 100}, -17, -17},
        {"near the top", {100, 0}, {50, 10}, 17, 17},
        {"at the bottom right corner", {1700, 1000}, {200, 70}, -17, -17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own host and tooltip; the fixture's window lookup follows the host
        // member to the new one.
        host = FakeHost::create("PictureBox", QSize(400, 300), c.hostAt);
        tip = pw::makeRef<qoToolTip>();
        arm();
        restAt(c.client);
        auto window = tipWindow();
        ASSERT_TRUE(window);
        const int W = tip->boxWidth(), h = tip->boxHeight(), H = h + 17;
        EXPECT_EQ(tip->tailX(), c.tx);
        EXPECT_EQ(tip->tailY(), c.ty);
        const QPoint cursor = driver.cursor();
        // x and y are the box's corner before the tail offset: one pixel past the cursor on the
        // right or below, or ending just before it on the left or above.
        const int x = c.tx > 0 ? cursor.x() + 1 : cursor.x() - W;
        const int y = c.ty > 0 ? cursor.y() + 1 : cursor.y() - h;
        // The signs differ: x loses tx but y gains ty. A tail on top moves the window 17 down, a
        // tail below moves it 17 up, and a tail on the right moves it 17 right.
        EXPECT_EQ(std::dynamic_pointer_cast<FakeHost>(window)->pos(), QPoint(x - c.tx, y + c.ty));
        // The tail's single tip pixel, on the screen next to the cursor.
        const QPoint tail(c.tx > 0 ? 18 : W - 18, c.ty > 0 ? 0 : H - 1);
        EXPECT_TRUE(window->region().contains(tail));
        EXPECT_FALSE(window->region().contains(tail + QPoint(1, 0)));
        EXPECT_FALSE(window->region().contains(tail - QPoint(1, 0)));
        const QPoint tailOnScreen = std::dynamic_pointer_cast<FakeHost>(window)->pos() + tail;
        // With the tail on top, its tip is at window row 0, and the window starts at cursor y + 1
        // + 17, hence 18.
        EXPECT_EQ(tailOnScreen - cursor, QPoint(c.tx > 0 ? 2 : -1, c.ty > 0 ? 18 : -1));
    }
}

TEST_F(ToolTipTest, TheBalloonShapeCutsTheCornersAndTheTail)
{
    // The shape is built from plain numbers without a window, so fixed sizes do here: a box 120 by
    // 60 and a total height of 77.
    const int W = 120, h = 60, H = h + 17;
    struct Case {
        const char* what;
        int tx, ty;
    };
    const Case cases[] = {
        {"left, above", 17, 17}, {"left, below", 17, -17}, {"right, above", -17, 17}, {"right, below", -17, -17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRegion r = qoToolTip::BuildTipShape(W, h, c.tx, c.ty, true);
        const bool above = c.ty > 0;
        // T is the box's first row and B the row after its last: 17 and 77 with the tail above, 0
        // and 60 with it below.
        const int T = above ? 17 : 0, B = above ? H : H - 17;
        // Per box row: how many columns each corner cuts at the left and the right.
        struct Corner {
            // Cuts are counted in columns. Row T + 1 with 4 and 3 keeps columns 4 to 116 of 120;
            // the two sides are deliberately listed apart because they differ there.
            int row, left, right;
        };
        const Corner corners[] = {{T, 5, 5},     {T + 1, 4, 3}, {T + 2, 2, 2}, {T + 3, 1, 1},
                                  {T + 4, 1, 1}, {T + 5, 0, 0}, {B - 1, 5, 5}, {B - 2, 3, 3},
                                  {B - 3, 2, 2}, {B - 4, 1, 1}, {B - 5, 1, 1}, {B - 6, 0, 0}};
        for (const Corner& k : corners) {
            // A cut of 0 has no removed column to look at, so only the kept edge pixel is checked.
            if (k.left > 0) { EXPECT_FALSE(r.contains(QPoint(k.left - 1, k.row))) << k.row; }
            EXPECT_TRUE(r.contains(QPoint(k.left, k.row))) << k.row;
            if (k.right > 0) { EXPECT_FALSE(r.contains(QPoint(W - k.right, k.row))) << k.row; }
            EXPECT_TRUE(r.contains(QPoint(W - 1 - k.right, k.row))) << k.row;
        }
        // The tail: row n from its far end keeps n + 1 pixels from its tip
        // toward the box's inside, and the last strip row 17.
        for (int n = 0; n < 17; ++n) {
            // n counts from the tail's pointed end, which is the window's first row with the tail
            // above and its last row with it below.
            const int row = above ? n : H - 1 - n;
            int kept = 0, first = -1;
            for (int x = 0; x < W; ++x)
                if (r.contains(QPoint(x, row))) {
                    kept += 1;
                    if (first < 0) first = x;
                }
            EXPECT_EQ(kept, n + 1) << "row " << row;
            // One side of the tail is upright and the other slants. On the left, row n covers
            // columns 18 to 18 + n; on the right, W − 18 − n to W − 18, so the upright side faces
            // the nearer box edge.
            EXPECT_EQ(first, c.tx > 0 ? 18 : W - 18 - n) << "row " << row;
        }
        // Inside the box every row is whole but for the corners.
        EXPECT_TRUE(r.contains(QRect(0, T + 5, W, B - T - 10)));
    }
    // An empty region stands for "no shape", as the rectangle style's window reports in the next
    // test.
    EXPECT_TRUE(qoToolTip::BuildTipShape(W, h, 0, 0, false).isEmpty());
}

TEST_F(ToolTipTest, TheRectangleStyleHasNoRegionAndAFrame)
{
    // Properties are set before arm(): the box is already measured when ShowToolTip returns.
    tip->LetToolTipStyle(0);
    arm();
    restAt(QPoint(50, 200));
    auto window = tipWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(tip->tailX(), 0);
    EXPECT_EQ(tip->tailY(), 0);
    EXPECT_TRUE(window->region().isEmpty());
    const int W = tip->boxWidth(), h = tip->boxHeight();
    EXPECT_EQ(window->windowSize(), QSize(W, h));
    const QRgb frame = rgbOf(translated(0x80000012));
    const QImage picture = tipPicture();
    // The four corners carry the frame colour because no region cuts them off, unlike in the
    // balloon.
    for (QPoint p : {QPoint(0, 0), QPoint(W - 1, 0), QPoint(0, h - 1), QPoint(W - 1, h - 1), QPoint(W / 2, 0)})
        EXPECT_EQ(picture.pixel(p), frame) << p.x() << "," << p.y();
    EXPECT_NE(picture.pixel(3, h / 2), frame);
}

TEST_F(ToolTipTest, FillStyles)
{
    // The third sample separates the gradient directions: a vertical gradient has the same colour
    // at both ends of the top row.
    struct Case {
        const char* what;
        int32_t backStyle;
        // Expected colours at (3, top row 3) and (3, bottom row), and at the right column.
        QRgb topLeft, bottomLeft, topRight;
    };
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0), green = qRgb(0, 255, 0);
    const Case cases[] = {
        {"plain", 1, green, green, green},
        {"picture without a picture: unpainted", 4, black, black, black},
        {"style 0: vertical gradient", 0, red, blue, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tip = pw::makeRef<qoToolTip>();
        tip->LetToolTipStyle(0);
        // Grey is much further than 60 from every expected colour, so a sample that hit the frame
        // would fail.
        tip->LetTextColor(0x808080);
        tip->LetBackColor(0x00FF00);
        // Colours are given with red in the low byte: 0x0000FF is red and 0xFF0000 blue.
        tip->LetGradientColorStart(0x0000FF);
        tip->LetGradientColorEnd(0xFF0000);
        tip->LetBackStyle(c.backStyle);
        arm("", "x");
        restAt(QPoint(50, 200));
        ASSERT_TRUE(tipWindow());
        const QImage picture = tipPicture();
        const int W = tip->boxWidth(), h = tip->boxHeight();
        // Row 1 and row h − 2 hold the first and the nearly last gradient line.
        auto near = [](QRgb a, QRgb b) {
            // The limit is on the sum of the three differences. The samples lie a line or two off
            // the gradient's ends; with 40 rows one line changes red and blue by about 6 each,
            // well within 60.
            return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= 60;
        };
        EXPECT_TRUE(near(picture.pixel(3, 1), c.topLeft)) << std::hex << picture.pixel(3, 1);
        EXPECT_TRUE(near(picture.pixel(3, h - 2), c.bottomLeft)) << std::hex << picture.pixel(3, h - 2);
        EXPECT_TRUE(near(picture.pixel(W - 3, 1), c.topRight)) << std::hex << picture.pixel(W - 3, 1);
    }
}

TEST_F(ToolTipTest, AnEmptyTitleKeepsOneLinesHeightWithoutTheGap)
{
    // The height is read straight after arming, without a tick, because measuring does not wait
    // for the window.
    auto heightWith = [this](const QString& title) {
        tip = pw::makeRef<qoToolTip>();
        arm(title, "one line");
        return tip->boxHeight();
    };
    const int titled = heightWith("T"), empty = heightWith(""), blank = heightWith("   ");
    // Only the 13 pixels of the gap go; if the title's line went too, the difference would be
    // larger. A title of blanks counts as empty.
    EXPECT_EQ(titled - empty, 13);
    EXPECT_EQ(blank, empty);
    tip = pw::makeRef<qoToolTip>();
    arm("", "one line\nsecond line");
    const int twoLines = tip->boxHeight();
    EXPECT_GT(twoLines, empty);
    // Every form of line break measures as the drawing breaks it.
    for (const char* text : {"one line\r\nsecond line", "one line\rsecond line"}) {
        tip = pw::makeRef<qoToolTip>();
        arm("", text);
        EXPECT_EQ(tip->boxHeight(), twoLines) << QString::fromLatin1(text).toHtmlEscaped().toStdString();
    }
}

TEST_F(ToolTipTest, TheOpacityBlendMatchesTheTablesAndLeavesTheFourthByte)
{
    // Pixel x holds bytes x, 255 − x, x / 2 and a fourth byte of x ^ 0x5A;
    // the second picture the reverse.
    QImage base(256, 1, QImage::Format_ARGB32), second(256, 1, QImage::Format_ARGB32);
    // The fourth bytes of the two pictures differ at every x, so a blend that took that byte from
    // the wrong picture would be caught.
    for (int x = 0; x < 256; ++x) {
        uchar* b = base.scanLine(0) + x * 4;
        uchar* s = second.scanLine(0) + x * 4;
        b[0] = uchar(x), b[1] = uchar(255 - x), b[2] = uchar(x / 2), b[3] = uchar(x ^ 0x5A);
        s[0] = uchar(255 - x), s[1] = uchar(x), s[2] = uchar(x), s[3] = uchar(x);
    }
    // 0 and 100 take one picture alone, and 50 produces a tie for every odd byte, which tests
    // rounding to even.
    for (int p : {0, 1, 33, 50, 99, 100}) {
        // This local image hides the fixture's tooltip of the same name inside the loop.
        QImage tip = base.copy();
        qoToolTip::BlendTip(tip, second, p);
        for (int x = 0; x < 256; ++x) {
            const uchar* b = base.constScanLine(0) + x * 4;
            const uchar* s = second.constScanLine(0) + x * 4;
            const uchar* t = tip.constScanLine(0) + x * 4;
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(t[k], std::min(scaled(b[k], p) + scaled(s[k], 100 - p), 255)) << p << " " << x << " " << k;
            ASSERT_EQ(t[3], b[3]);
        }
        if (p == 100) { EXPECT_EQ(tip, base); }
    }
    // A percentage above 100 must give the same bytes as 100.
    QImage at100 = base.copy(), at150 = base.copy();
    qoToolTip::BlendTip(at100, second, 100);
    qoToolTip::BlendTip(at150, second, 150);
    EXPECT_EQ(at150, at100);
}

TEST_F(ToolTipTest, AShownTipIsDarkenedByItsOpacity)
{
    tip->LetToolTipStyle(0);
    tip->LetBackStyle(1);
    tip->LetBackColor(0xC86432);  // blue 200, green 100, red 50
    arm("Title", "Text", 0, 50);
    restAt(QPoint(50, 200));
    ASSERT_TRUE(tipWindow());
    // The expected value has no share from a second picture, so the fill only darkens: 50, 100,
    // 200 become 25, 50, 100.
    EXPECT_EQ(tipPicture().pixel(3, tip->boxHeight() / 2), qRgb(scaled(50, 50), scaled(100, 50), scaled(200, 50)));

    // 150 counts as 100: the fill stays as it is.
    tip = pw::makeRef<qoToolTip>();
    tip->LetToolTipStyle(0);
    tip->LetBackStyle(1);
    tip->LetBackColor(0xC86432);
    arm("Title", "Text", 0, 150);
    // The limit already applies when ShowToolTip returns, before anything is drawn.
    EXPECT_EQ(tip->opacity(), 100);
    restAt(QPoint(60, 200));
    ASSERT_TRUE(tipWindow());
    EXPECT_EQ(tipPicture().pixel(3, tip->boxHeight() / 2), qRgb(50, 100, 200));
}

TEST_F(ToolTipTest, ShowToolTipWhileShownClosesAndTheNextCallArmsAgain)
{
    arm();
    restAt(QPoint(50, 200));
    const int32_t first = tip->tipWindow();
    ASSERT_NE(first, 0);
    // A call while the tip is up only closes it and ignores the new request; it takes one more
    // call to arm.
    arm();
    EXPECT_EQ(tip->tipWindow(), 0);
    EXPECT_FALSE(HostWindow::find(uint32_t(first)));
    EXPECT_TRUE(tip->Alive());
    // Four ticks are one more than an armed tip with DelayTime 1 needs.
    restAt(QPoint(60, 200), 4);
    EXPECT_EQ(tip->tipWindow(), 0);  // not watching: nothing shows

    arm();
    restAt(QPoint(70, 200));
    EXPECT_NE(tip->tipWindow(), 0);
    EXPECT_NE(tip->tipWindow(), first);
}

TEST_F(ToolTipTest, AfterTheKillTimeTheTipStaysAwayUntilTheCursorLeavesAndReturns)
{
    tip->LetKillTime(5);
    // A fill other than the default, so that the check after closing can tell that it was reset.
    tip->LetBackStyle(1);
    arm();
    restAt(QPoint(50, 200));
    ASSERT_NE(tip->tipWindow(), 0);
    // KillTime counts ticks from the showing: the tip survives five and the next one closes it.
    driver.rest(5 * kTick);
    EXPECT_NE(tip->tipWindow(), 0);
    driver.rest(kTick);
    EXPECT_EQ(tip->tipWindow(), 0);
    EXPECT_EQ(tip->KillTime(), 250);  // the defaults are back
    EXPECT_EQ(tip->BackStyle(), 2);

    // Moving inside the host is not enough, even over ten ticks; the cursor must leave first. No
    // new arm() is needed after that.
    restAt(QPoint(60, 200), 10);
    EXPECT_EQ(tip->tipWindow(), 0);
    leave();
    restAt(QPoint(70, 200));
    EXPECT_NE(tip->tipWindow(), 0);
}

TEST_F(ToolTipTest, LeavingTheHostClosesTheTipAndRestoresTheDefaults)
{
    tip->LetDelayTime(2);
    arm();
    // With DelayTime 2 the tip needs one tick more than usual: the first sees the move and the
    // fourth shows.
    restAt(QPoint(50, 200), 4);
    ASSERT_NE(tip->tipWindow(), 0);
    leave();
    EXPECT_EQ(tip->tipWindow(), 0);
    EXPECT_EQ(tip->DelayTime(), 1);
}

TEST_F(ToolTipTest, AClickBeforeTheTipShowsCancelsItAndItCanShowLater)
{
    tip->LetDelayTime(3);
    tip->LetToolTipStyle(0);
    arm();
    // DelayTime 3 would need five ticks, so after two the click comes while the tip is still
    // waiting.
    restAt(QPoint(50, 200), 2);
    EXPECT_EQ(tip->tipWindow(), 0);
    driver.click(*host, MessageDriver::Button::Left, QPoint(50, 200));
    // The defaults return even though no window was ever shown.
    EXPECT_EQ(tip->DelayTime(), 1);
    EXPECT_EQ(tip->ToolTipStyle(), 1);
    EXPECT_TRUE(tip->Alive());
    EXPECT_EQ(tip->tipWindow(), 0);

    // Three ticks are enough now, since the click put DelayTime back to 1; the tooltip is still
    // armed and needs no new call.
    restAt(QPoint(55, 200), 3);
    EXPECT_NE(tip->tipWindow(), 0);
}

// With Shadow set the tip casts a drop shadow: two translucent strips along
// its right and bottom edges, fading outwards, owned by it and gone with
// it; without it, none.
TEST_F(ToolTipTest, ShadowCastsStripsAlongTheRightAndBottomEdges)
{
    for (const bool shadow : {true, false}) {
        SCOPED_TRACE(shadow);
        tip->LetShadow(shadow);  // each close restores the default, off
        arm();
        restAt(QPoint(50, 200));
        const auto window = tipWindow();
        ASSERT_TRUE(window);
        const std::vector<std::shared_ptr<HostWindow>> strips = tip->shadowStrips();
        if (!shadow) {
            EXPECT_TRUE(strips.empty());
            leave();
            continue;
        }
        ASSERT_EQ(strips.size(), 2u);
        const QPoint at = window->position();
        const QSize size = window->windowSize();
        // The strips meet without overlapping. For a tip of 100 by 60 the right one covers x 100
        // to 104 and y 5 to 64, corner included, and the bottom one x 5 to 99 and y 60 to 64.
        const struct {
            QRect place;
            QPoint inner, outer;  // a pixel next to the tip, one farther out
        } wanted[] = {
            {QRect(at + QPoint(size.width(), 5), QSize(5, size.height())), {0, size.height() / 2}, {4, size.height() / 2}},
            {QRect(at + QPoint(5, size.height()), QSize(size.width() - 5, 5)), {size.width() / 2, 0}, {size.width() / 2, 4}},
        };
        for (size_t i = 0; i < 2; ++i) {
            const std::shared_ptr<HostWindow>& strip = strips[i];
            EXPECT_EQ(QRect(strip->position(), strip->windowSize()), wanted[i].place) << i;
            EXPECT_TRUE(strip->visible());
            EXPECT_EQ(strip->owner(), window->handle());
            ASSERT_TRUE(strip->layered());
            EXPECT_EQ(strip->layeredAlpha(), 120);
            const QImage image = strip->layeredImage();
            EXPECT_GT(image.pixelColor(wanted[i].inner).alpha(), image.pixelColor(wanted[i].outer).alpha()) << i;
            // QColor::black() is the CMYK share, 255 only when red, green and blue are all 0; the
            // fading is in the alpha alone.
            EXPECT_EQ(image.pixelColor(wanted[i].inner).black(), 255) << "black";
        }
        // The handles are kept because the strips vector still holds the objects; only a lookup by
        // handle shows that the windows are gone.
        const pw::window::Handle first = strips[0]->handle(), second = strips[1]->handle();
        leave();
        EXPECT_FALSE(HostWindow::find(first));
        EXPECT_FALSE(HostWindow::find(second));
        EXPECT_TRUE(tip->shadowStrips().empty());
    }
}

TEST_F(ToolTipTest, DestroyingTheTipWindowEndsTheTooltip)
{
    arm();
    restAt(QPoint(50, 200));
    auto window = tipWindow();
    ASSERT_TRUE(window);
    // The window is destroyed directly, not by the tooltip. Unlike the tooltip's own closes, after
    // which Alive() stays true, this ends it.
    window->destroy();
    EXPECT_FALSE(tip->Alive());
}

TEST_F(ToolTipTest, RebirthCopiesTheSettingsButThePicture)
{
    // The values set here differ from the defaults, so a setting left out of the copy would show.
    // The font is not changed.
    auto source = pw::makeRef<qoToolTip>();
    source->LetShadow(true);
    source->LetIconSize(32);
    source->LetToolTipStyle(0);
    source->LetTextColor(1);
    source->LetGradientColorStart(2);
    source->LetGradientColorEnd(3);
    source->LetBackColor(4);
    source->LetBackStyle(3);
    source->LetDelayTime(7);
    source->LetKillTime(9);
    source->LetPicture(pw::Picture::fromImage(QImage(4, 4, QImage::Format_RGB32)));
    tip->RebirthFrom(source);
    EXPECT_TRUE(tip->Shadow());
    EXPECT_EQ(tip->Font(), source->Font());
    EXPECT_EQ(tip->IconSize(), 32);
    EXPECT_EQ(tip->ToolTipStyle(), 0);
    EXPECT_EQ(tip->TextColor(), 1);
    EXPECT_EQ(tip->GradientColorStart(), 2);
    EXPECT_EQ(tip->GradientColorEnd(), 3);
    EXPECT_EQ(tip->BackColor(), 4);
    EXPECT_EQ(tip->BackStyle(), 3);
    EXPECT_EQ(tip->DelayTime(), 7);
    EXPECT_EQ(tip->KillTime(), 9);
    EXPECT_FALSE(tip->Picture());
    // Copying settings does not arm the tooltip; that still takes ShowToolTip.
    EXPECT_FALSE(tip->Alive());
}

#include "WidgetApp.h"
#include "platform/window/WidgetHost.h"

#include <QWidget>

// A plain TEST, because the fixture creates its own application object and Qt allows only one at a
// time; this test needs one that supports widgets.
TEST(ToolTipWidgetTest, BesideAWidgetHostTheTipIsAFramelessToolWidgetShapedByItsRegion)
{
    testsupport::ScopedWidgetApp app;
    MessageDriver driver;
    auto host = pw::window::WidgetHost::create("PictureBox", QSize(400, 300));
    host->show();
    // Every point belongs to the host here, so the cursor can never count as having left.
    driver.setWindowAt([&](QPoint) { return host->handle(); });
    auto tip = pw::makeRef<qoToolTip>();
    tip->ShowToolTip(int32_t(host->handle()), "Title", "Some text", 0, 100);
    driver.move(*host, QPoint(50, 200));
    driver.rest(3 * kTick);
    auto window = std::dynamic_pointer_cast<pw::window::WidgetHost>(HostWindow::find(uint32_t(tip->tipWindow())));
    ASSERT_TRUE(window);
    QWidget* widget = window->widget();
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(widget->isWindow());
    EXPECT_TRUE(widget->windowFlags() & Qt::Tool);
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(widget->windowTitle(), "MFG-qoToolTip");
    EXPECT_FALSE(window->region().isEmpty());
    // The mask must equal the balloon's region, or the widget would show the cut corners and the
    // empty part of the tail strip.
    EXPECT_EQ(widget->mask(), window->region());
    EXPECT_EQ(widget->size(), QSize(tip->boxWidth(), tip->boxHeight() + 17));
    // Dropping the last reference must close the window. The local window pointer keeps the object
    // itself alive, so its handle can still be read for the lookup.
    tip = nullptr;  // the tooltip's end takes its window
    EXPECT_FALSE(HostWindow::find(window->handle()));
}
