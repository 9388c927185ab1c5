// The GDI drawing layer: DC state, the pixel-exact loops, blits and text.

#include "GdipTestSupport.h"
#include "TestSupport.h"
#include "platform/Error.h"
#include "platform/StdFont.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/GdiText.h"
#include "platform/graphics/SmoothScale.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <tuple>

using namespace pw::gdi;

namespace {

class GdiTest : public GdipTest {
protected:
    // A memory DC with a w × h bitmap selected, filled with fill.
    Handle makeDc(int w, int h, uint32_t fill = 0)
    {
        Handle dc = createCompatibleDC();
        Handle bm = createBitmap(w, h);
        selectObject(dc, bm);
        Handle b = createSolidBrush(fill);
        fillRect(dc, 0, 0, w, h, b);
        deleteObject(b);
        made_.push_back({dc, bm});
        return dc;
    }
    void TearDown() override
    {
        for (auto [dc, bm] : made_) {
            deleteDC(dc);
            deleteObject(bm);
        }
        GdipTest::TearDown();
    }
    static QImage pixelsOf(Handle dc) { return dcSurface(dc)->image(); }
    static uint32_t at(Handle dc, int x, int y) { return pixelsOf(dc).pixel(x, y) & 0xFFFFFF; }

private:
    std::vector<std::pair<Handle, Handle>> made_;
};

// The set pixels of a DC filled black and drawn on in white.
std::set<std::pair<int, int>> lit(const QImage& image)
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) & 0xFFFFFF) out.insert({x, y});
    return out;
}

}  // namespace

TEST_F(GdiTest, FillRectExcludesRightAndBottomAndKeepsInsideTheClip)
{
    Handle dc = makeDc(8, 8);
    Handle white = createSolidBrush(0xFFFFFF);
    Handle clip = createRectRgn(0, 0, 3, 8);
    EXPECT_EQ(selectClipRgn(dc, clip), SIMPLEREGION);
    EXPECT_TRUE(fillRect(dc, 1, 1, 5, 3, white));
    EXPECT_EQ(lit(pixelsOf(dc)), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(getPixel(dc, 4, 4), CLR_INVALID) << "outside the clip";
    EXPECT_EQ(setPixel(dc, 4, 4, 0xFF), CLR_INVALID);
    selectClipRgn(dc, 0);
    EXPECT_EQ(setPixel(dc, 4, 4, 0xFF), 0xFFu);
    EXPECT_EQ(getPixel(dc, 4, 4), 0xFFu);
    EXPECT_EQ(getPixel(dc, 8, 0), CLR_INVALID);
    deleteObject(clip);
    deleteObject(white);
}

TEST_F(GdiTest, OnePixelLinesStopBeforeTheirEndPoint)
{
    struct Case {
        QPoint from, to;
        std::set<std::pair<int, int>> pixels;
    } cases[] = {
        {{0, 0}, {5, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {{2, 4}, {2, 1}, {{2, 4}, {2, 3}, {2, 2}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{3, 3}, {3, 3}, {}},
    };
    for (const Case& c : cases) {
        Handle dc = makeDc(8, 8);
        Handle pen = createPen(PS_SOLID, 1, 0xFFFFFF);
        Handle old = selectObject(dc, pen);
        EXPECT_EQ(old, stockPen());
        moveToEx(dc, c.from.x(), c.from.y());
        EXPECT_TRUE(lineTo(dc, c.to.x(), c.to.y()));
        EXPECT_EQ(lit(pixelsOf(dc)), c.pixels) << c.from.x() << "," << c.from.y() << " → " << c.to.x();
        selectObject(dc, old);
        deleteObject(pen);
    }
}

TEST_F(GdiTest, DottedPensRunInTheirDocumentedLengths)
{
    Handle dc = makeDc(12, 1);
    Handle pen = createPen(PS_DOT, 1, 0xFFFFFF);
    Handle old = selectObject(dc, pen);
    moveToEx(dc, 0, 0);
    lineTo(dc, 12, 0);
    QString runs;
    for (int x = 0; x < 12; ++x) runs += at(dc, x, 0) ? u'#' : u'.';
    EXPECT_EQ(runs, "###...###...");
    selectObject(dc, old);
    deleteObject(pen);
}

// Lines reaching far beyond the surface (a frame of a layer at the ends of
// the 32-bit range) draw what falls on it, continuing their dashes as if
// walked from their start, and overflow nothing.
TEST_F(GdiTest, OnePixelLinesFromFarOutsideDrawWhatFallsOnTheSurface)
{
    constexpr int kFar = 24 * 80000000;  // whole dash patterns: 18 on, 6 off
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    const struct Case {
        int style;
        QPoint from, to;
        QPoint nearFrom, nearTo;  // the same pixels from a start nearby
    } cases[] = {
        {PS_SOLID, {kMin, 3}, {kMax, 3}, {0, 3}, {40, 3}},
        {PS_SOLID, {kMax, 3}, {kMin, 3}, {39, 3}, {-1, 3}},
        {PS_SOLID, {5, kMin}, {5, kMax}, {5, 0}, {5, 8}},
        {PS_DASH, {-kFar, 2}, {kFar, 2}, {0, 2}, {40, 2}},
        {PS_DASH, {7, kFar + 3}, {7, -kFar}, {7, 3}, {7, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x() << "," << c.from.y() << " → " << c.to.x() << "," << c.to.y());
        QImage far, nearby;
        for (const auto& [from, to, image] : {std::tuple{c.from, c.to, &far}, std::tuple{c.nearFrom, c.nearTo, &nearby}}) {
            Handle dc = makeDc(40, 8);
            Handle pen = createPen(c.style, 1, 0xFFFFFF);
            Handle old = selectObject(dc, pen);
            const QPoint line[] = {from, to};
            EXPECT_TRUE(polyline(dc, line, 2));
            *image = pixelsOf(dc);
            selectObject(dc, old);
            deleteObject(pen);
        }
        EXPECT_FALSE(lit(far).empty());
        EXPECT_EQ(lit(far), lit(nearby));
    }
}

TEST_F(GdiTest, XorFramesDrawnTwiceRestoreEveryPixel)
{
    Handle dc = makeDc(10, 10, 0x123456);
    setPixel(dc, 3, 3, 0xABCDEF);
    const QImage before = pixelsOf(dc);
    const uint8_t checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    Handle pattern = createPatternBrush(checker);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(setROP2(dc, R2_XORPEN), R2_COPYPEN);
        EXPECT_TRUE(frameRect(dc, 2, 3, 9, 8, pattern));
        setROP2(dc, R2_COPYPEN);
        EXPECT_TRUE(drawFocusRect(dc, 1, 1, 7, 6));
        if (round == 0) {
            EXPECT_NE(pixelsOf(dc), before);
        }
    }
    EXPECT_EQ(pixelsOf(dc), before);
    deleteObject(pattern);
}

TEST_F(GdiTest, RectangleGradientStartsAtItsFirstPixelAndReachesTheEndAtTheExcludedEdge)
{
    Handle dc = makeDc(10, 2);
    // Given right to left: the left edge still takes the left vertex's colour.
    const TriVertex v[] = {{10, 2, 0, 0, 0xFF00, 0}, {0, 0, 0xFF00, 0, 0, 0}};
    const GradientRect r{0, 1};
    EXPECT_TRUE(gradientFill(dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    for (int x = 0; x < 10; ++x) {
        const uint32_t c = getPixel(dc, x, 1);
        EXPECT_NEAR(int(c & 0xFF), 255 - 255 * x / 10, 1) << x;
        EXPECT_NEAR(int(c >> 16), 255 * x / 10, 1) << x;
    }
    const GradientRect bad{0, 2};
    EXPECT_FALSE(gradientFill(dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_V)) << "a vertex index past the array";
}

TEST_F(GdiTest, CopiesReachingPastEitherImageChangeOnlyPixelsInsideBoth)
{
    struct Case {
        int x, y, w, h, xs, ys;
    } cases[] = {
        {-3, -3, 8, 8, 0, 0}, {5, 5, 8, 8, 0, 0},      {0, 0, 8, 8, -4, -2},           {0, 0, 9, 9, 3, 3},
        {2, 2, 3, 3, 5, 5},   {-100, 0, 300, 6, 0, 0}, {0, 0, 6, 6, INT32_MAX - 2, 0},
    };
    for (const Case& c : cases) {
        Handle src = makeDc(6, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) setPixel(src, x, y, uint32_t(x + 1) | uint32_t(y + 1) << 8);
        Handle dst = makeDc(7, 7, 0xFF0000);
        EXPECT_TRUE(bitBlt(dst, c.x, c.y, c.w, c.h, src, c.xs, c.ys));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const int64_t sx = int64_t(x) - c.x + c.xs, sy = int64_t(y) - c.y + c.ys;
                const bool inside = x >= c.x && x < int64_t(c.x) + c.w && y >= c.y && y < c.y + c.h && sx >= 0 &&
                                    sx < 6 && sy >= 0 && sy < 6;
                const uint32_t want = inside ? uint32_t(sx + 1) | uint32_t(sy + 1) << 8 : 0xFF0000u;
                ASSERT_EQ(getPixel(dst, x, y), want) << x << "," << y << " case " << c.x << "," << c.xs;
            }
    }
}

TEST_F(GdiTest, KeyedCopiesCompareRgbOnlyAndBlendsMixByTheConstantAlpha)
{
    Handle src = makeDc(4, 4, 0xFFFFFF);
    setPixel(src, 1, 1, 0xFF00FF);
    // The fourth byte of the source's pixel is not compared.
    dcSurface(src)->pixels()->setPixel(2, 1, 0x00FF00FF);
    Handle dst = makeDc(4, 4, 0);
    EXPECT_TRUE(transparentBlt(dst, 0, 0, 4, 4, src, 0, 0, 4, 4, 0xFF00FF));
    EXPECT_EQ(at(dst, 1, 1), 0u);
    EXPECT_EQ(at(dst, 2, 1), 0u);
    EXPECT_EQ(at(dst, 2, 2), 0xFFFFFFu);

    Handle black = makeDc(8, 8, 0);
    Handle white = makeDc(4, 4, 0xFFFFFF);
    EXPECT_TRUE(alphaBlend(black, 0, 0, 8, 8, white, 0, 0, 4, 4, 128)) << "a half-size source stretches";
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t c = at(black, x, y);
            ASSERT_EQ(c, 0x808080u) << x << "," << y;
        }
}

// A smooth stretch writes the smooth scale of the source rectangle, opaque,
// onto the destination straight or through a clip region alike; nothing
// outside the rectangle and the clip changes.
TEST_F(GdiTest, SmoothStretchesWriteTheSmoothScaleInsideTheClipOnly)
{
    Handle src = makeDc(9, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) setPixel(src, x, y, uint32_t(x * 28) | uint32_t(y * 36) << 8 | 0x400000u);
    const QImage scaled = pw::gfx::smoothScaled(pixelsOf(src).copy(2, 1, 6, 5), 4, 3);
    for (const bool clipped : {false, true}) {
        Handle dst = makeDc(8, 8, 0xFF0000);
        Handle clip = createRectRgn(0, 0, 4, 8);
        if (clipped) selectClipRgn(dst, clip);
        const QImage before = pixelsOf(dst);
        EXPECT_TRUE(stretchBlt(dst, 1, 2, 4, 3, src, 2, 1, 6, 5, true));
        const QImage after = pixelsOf(dst);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 1 && x < 5 && y >= 2 && y < 5 && (!clipped || x < 4);
                ASSERT_EQ(after.pixel(x, y), inside ? scaled.pixel(x - 1, y - 2) | 0xFF000000u : before.pixel(x, y))
                    << x << "," << y << (clipped ? " clipped" : "");
            }
        deleteObject(clip);
    }
}

// A copy to a new bitmap is what a blit onto a new black bitmap gives,
// from a bitmap or a DIB (whose fourth bytes become 0xFF), inside or
// reaching past the source; shared pixels never carry a later write across.
TEST_F(GdiTest, ACopyToANewBitmapIsTheBlitOntoANewBlackOneAndStaysItsOwn)
{
    Handle dib = createDIBSection(6, 5);
    Handle dibDc = createCompatibleDC();
    Handle stock = selectObject(dibDc, dib);
    {
        const DibView rows(dib);
        for (int r = 0; r < 5; ++r)
            for (int x = 0; x < 6; ++x) {
                uchar* pixel = rows.row(r) + x * 4;
                pixel[0] = uchar(x * 40 + r);
                pixel[1] = 0x20;
                pixel[2] = 0x30;
                pixel[3] = 0;  // as a new DIB's
            }
    }
    Handle plain = makeDc(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) setPixel(plain, x, y, uint32_t(x * 30) | uint32_t(y * 50) << 8 | 0x400000u);
    struct Case {
        int x, y, w, h;
    } cases[] = {{0, 0, 6, 5}, {1, 2, 3, 2}, {4, 3, 5, 4}, {-2, -1, 3, 3}, {7, 0, 2, 2}};
    for (const Handle source : {dibDc, plain})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (source == dibDc ? "DIB " : "bitmap ") << c.x << "," << c.y << " "
                                            << c.w << "x" << c.h);
            const Handle copied = copyToNewBitmap(source, c.x, c.y, c.w, c.h);
            ASSERT_NE(copied, 0u);
            Handle blitted = createBitmap(c.w, c.h);
            Handle into = createDcOn(bitmapSurface(blitted));
            bitBlt(into, 0, 0, c.w, c.h, source, c.x, c.y);
            const QImage expected = bitmapSurface(blitted)->image();
            EXPECT_EQ(bitmapSurface(copied)->image(), expected);
            // Written on either side, the other keeps what it had.
            Handle onCopy = createDcOn(bitmapSurface(copied));
            setPixel(onCopy, 0, 0, 0x123456);
            setPixel(source, c.x < 0 ? 0 : c.x, c.y < 0 ? 0 : c.y, 0x654321);
            EXPECT_EQ(getPixel(onCopy, 0, 0), 0x123456u);
            EXPECT_NE(getPixel(source, c.x < 0 ? 0 : c.x, c.y < 0 ? 0 : c.y), 0x123456u);
            const QImage after = bitmapSurface(copied)->image();
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    if (x || y) ASSERT_EQ(after.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
            deleteDC(onCopy);
            deleteDC(into);
            deleteObject(blitted);
            deleteObject(copied);
        }
    EXPECT_EQ(copyToNewBitmap(plain, 0, 0, 0, 3), 0u);
    selectObject(dibDc, stock);
    deleteDC(dibDc);
    deleteObject(dib);
}

// A whole picture blitted unclipped onto a window of its size (a back buffer
// onto its window) is copied; once the window is still, it shares the
// source's pixels if the two are still the same. Every other blit only
// copies. Either way the window shows what the copy left, and a later
// drawing on either side never reaches the other.
TEST_F(GdiTest, AWindowStillAfterAWholeBlitSharesThePixelsUntilEitherSideIsDrawnOn)
{
    struct Case {
        const char* name;
        int x, y, w, h;    // the blit's rectangle; the source rectangle starts at 0,0
        QSize into;        // the destination's size
        bool window;       // a window's DC, else a memory bitmap's
        bool clipped;      // a clip region on the destination
        bool clearFourth;  // one source pixel with its fourth byte 0, as a new DIB's
        bool drawnSince;   // the source drawn on after the blit
        bool shared;
    } cases[] = {
        {"whole", 0, 0, 6, 5, {6, 5}, true, false, false, false, true},
        {"whole, the source drawn on since", 0, 0, 6, 5, {6, 5}, true, false, false, true, false},
        {"whole, clipped", 0, 0, 6, 5, {6, 5}, true, true, false, false, false},
        {"whole, a fourth byte 0", 0, 0, 6, 5, {6, 5}, true, false, true, false, false},
        {"moved", 1, 0, 6, 5, {6, 5}, true, false, false, false, false},
        {"part", 0, 0, 5, 5, {6, 5}, true, false, false, false, false},
        {"onto a larger window", 0, 0, 6, 5, {7, 5}, true, false, false, false, false},
        {"onto a memory bitmap", 0, 0, 6, 5, {6, 5}, false, false, false, false, false},
    };
    constexpr WindowId kWindow = 91;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle dib = createDIBSection(6, 5);
        Handle source = createCompatibleDC();
        Handle stock = selectObject(source, dib);
        Handle brush = createSolidBrush(0x102030);
        fillRect(source, 0, 0, 6, 5, brush);  // through the painter: every fourth byte 0xFF
        deleteObject(brush);
        for (int x = 0; x < 6; ++x) setPixel(source, x, x % 5, uint32_t(x * 40) << 8 | 0x90);
        if (c.clearFourth) DibView(dib).row(0)[3] = 0;
        const QImage before = bitmapSurface(dib)->image();

        auto windowSurface = std::make_shared<pw::gfx::Surface>(c.into, qRgb(255, 0, 0));
        if (c.window) registerWindow(kWindow, Window{windowSurface, [](const QRect&) {}});
        Handle dst = c.window ? getDC(kWindow) : makeDc(c.into.width(), c.into.height(), 0x0000FF);
        ASSERT_NE(dst, 0u);
        Handle clip = createRectRgn(0, 0, 4, 5);
        if (c.clipped) selectClipRgn(dst, clip);
        ASSERT_TRUE(bitBlt(dst, c.x, c.y, c.w, c.h, source, 0, 0));
        selectClipRgn(dst, 0);
        deleteObject(clip);
        EXPECT_NE(pixelsOf(dst).constBits(), bitmapSurface(dib)->image().constBits()) << "copied at first";
        if (c.drawnSince) setPixel(source, 1, 1, 0x445566);
        shareStillWindows();

        const QImage after = pixelsOf(dst);
        EXPECT_EQ(after.constBits() == bitmapSurface(dib)->image().constBits(), c.shared);
        const QRect copied =
            QRect(c.x, c.y, c.w, c.h) & QRect(0, 0, c.clipped ? 4 : c.into.width(), 5) & QRect(c.x, c.y, 6, 5);
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                const QRgb want = copied.contains(x, y) ? before.pixel(x - c.x, y - c.y) | 0xFF000000u : 0xFFFF0000u;
                ASSERT_EQ(after.pixel(x, y), want) << x << "," << y;
            }

        // Drawn on afterwards, each side keeps the other's picture.
        setPixel(source, 0, 0, 0x00FF00);
        {
            DibView rows(dib);
            rows.row(0)[4] = 0x77;
        }
        EXPECT_EQ(pixelsOf(dst), after);
        setPixel(dst, 5, 4, 0xFFFFFF);
        EXPECT_EQ(pixelsOf(source).pixel(5, 4), before.pixel(5, 4));
        EXPECT_EQ(getPixel(source, 0, 0), 0x00FF00u);

        if (c.window) {
            releaseDC(kWindow, dst);
            unregisterWindow(kWindow);
        }
        selectObject(source, stock);
        deleteDC(source);
        deleteObject(dib);
    }
}

TEST_F(GdiTest, ADibSectionStartsZeroAndOffersItsRowsBottomUp)
{
    Handle dib = createDIBSection(3, 2);
    ASSERT_NE(dib, 0u);
    {
        DibView view(dib);
        ASSERT_TRUE(view);
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 12; ++i) EXPECT_EQ(view.row(r)[i], 0) << r;
        view.row(0)[0] = 0x40;  // blue of the bottom row's first pixel
        view.row(0)[3] = 0x80;  // its fourth byte, kept for raw access
    }
    Handle dc = createCompatibleDC();
    Handle old = selectObject(dc, dib);
    EXPECT_EQ(getPixel(dc, 0, 1), 0x400000u) << "row 0 of the view is the picture's bottom row";
    EXPECT_EQ(DibView(dib).row(0)[3], 0x80);
    selectObject(dc, old);
    deleteDC(dc);
    deleteObject(dib);
    EXPECT_FALSE(DibView(createBitmap(0, 0)));
}

TEST_F(GdiTest, ADibSectionMadeAfterAnotherIsLetGoStartsZero)
{
    // The second DIB may reuse the first one's pixels; a snapshot taken
    // before the first was let go keeps what it saw.
    Handle first = createDIBSection(5, 4);
    ASSERT_NE(first, 0u);
    {
        DibView view(first);
        for (int r = 0; r < 4; ++r) std::memset(view.row(r), 0xA5, 20);
    }
    const QImage seen = bitmapSurface(first)->image();
    deleteObject(first);
    for (const QSize size : {QSize(5, 4), QSize(5, 4), QSize(4, 5)}) {
        Handle dib = createDIBSection(size.width(), size.height());
        ASSERT_NE(dib, 0u);
        {
            DibView view(dib);
            for (int r = 0; r < size.height(); ++r)
                for (int i = 0; i < size.width() * 4; ++i) ASSERT_EQ(view.row(r)[i], 0) << r << "," << i;
            view.row(0)[0] = 0x11;
        }
        deleteObject(dib);
    }
    EXPECT_EQ(reinterpret_cast<const QRgb*>(seen.constScanLine(3))[4], 0xA5A5A5A5u);
}

TEST_F(GdiTest, BitmapsMadeBySizeKeepThePixelLimit)
{
    EXPECT_EQ(createBitmap(16385, 16385), 0u);  // 1 GiB and a little more
    EXPECT_EQ(createBitmap(1 << 20, 1 << 20), 0u);
    Handle fits = createBitmap(1024, 16);
    EXPECT_NE(fits, 0u);
    deleteObject(fits);
}

TEST_F(GdiTest, FreedOrWrongHandlesFailTheCall)
{
    Handle dc = makeDc(4, 4);
    Handle brush = createSolidBrush(0xFF);
    deleteObject(brush);
    EXPECT_FALSE(fillRect(dc, 0, 0, 4, 4, brush));
    EXPECT_FALSE(fillRect(brush, 0, 0, 4, 4, stockBrush()));
    EXPECT_FALSE(deleteObject(stockPen()));
    EXPECT_EQ(createPen(6, 1, 0), 0u);
    EXPECT_EQ(setTextColor(dc, 0x80000012), CLR_INVALID);
    EXPECT_FALSE(bitBlt(dc, 0, 0, 4, 4, brush, 0, 0));
}

TEST_F(GdiTest, AWindowDcDrawsOnTheBackingSurfaceAndInvalidatesWhatItTouched)
{
    auto surface = std::make_shared<pw::gfx::Surface>(QImage(20, 20, QImage::Format_RGB32));
    QRect invalidated;
    registerWindow(77, Window{surface, [&](const QRect& r) { invalidated |= r; }});
    Handle dc = getDC(77);
    ASSERT_NE(dc, 0u);
    Handle b = createSolidBrush(0xFF);
    fillRect(dc, 2, 3, 6, 5, b);
    EXPECT_EQ(invalidated, QRect(2, 3, 4, 2));
    EXPECT_EQ(surface->image().pixel(2, 3) & 0xFFFFFF, 0xFF0000u);
    deleteObject(b);
    EXPECT_FALSE(releaseDC(78, dc));
    EXPECT_TRUE(releaseDC(77, dc));
    unregisterWindow(77);
    EXPECT_EQ(getDC(77), 0u);
}

TEST_F(GdiTest, ATurnedFontTurnsItsLineAboutItsReferencePoint)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    // The ink of "Hello" from (100, 100): unturned, then turned counterclockwise.
    const auto inkFrom100 = [&](int32_t escapement) {
        Handle dc = makeDc(240, 240);
        setTextColor(dc, 0xFFFFFF);
        setBkMode(dc, TRANSPARENT);
        LogFont lf = defaultUiFont();
        lf.height = -20;
        lf.escapement = lf.orientation = escapement;
        const Handle font = createFontIndirect(lf);
        const Handle old = selectObject(dc, font);
        drawText(dc, "Hello", -1, QRect(100, 100, 100, 30), DT_SINGLELINE | DT_NOCLIP);
        selectObject(dc, old);
        deleteObject(font);
        QRect box;
        for (auto [x, y] : lit(pixelsOf(dc))) box |= QRect(x - 100, y - 100, 1, 1);
        return box;
    };
    const QRect flat = inkFrom100(0);
    ASSERT_FALSE(flat.isEmpty());
    EXPECT_GE(flat.top(), 0);
    // The pixel (x, y) of the flat ink lies at (y, -x - 1) turned by 90°, at
    // (-x - 1, -y - 1) by 180° and at (-y - 1, x) by 270°.
    struct Case {
        int32_t escapement;
        int left, top, right, bottom;
    };
    for (const Case& c : {Case{900, flat.top(), -flat.right() - 1, flat.bottom(), -flat.left() - 1},
                          Case{1800, -flat.right() - 1, -flat.bottom() - 1, -flat.left() - 1, -flat.top() - 1},
                          Case{2700, -flat.bottom() - 1, flat.left(), -flat.top() - 1, flat.right()}}) {
        const QRect turned = inkFrom100(c.escapement);
        EXPECT_NEAR(turned.left(), c.left, 1) << c.escapement;
        EXPECT_NEAR(turned.top(), c.top, 1) << c.escapement;
        EXPECT_NEAR(turned.right(), c.right, 1) << c.escapement;
        EXPECT_NEAR(turned.bottom(), c.bottom, 1) << c.escapement;
    }
}

TEST_F(GdiTest, DrawTextPlacesItsLinesAsDrawTextDoes)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    Handle dc = makeDc(200, 60);
    setTextColor(dc, 0xFFFFFF);
    setBkMode(dc, TRANSPARENT);
    const QRect box(0, 0, 200, 60);
    QRect left, centre, right, middle, bottom, wrapped;
    EXPECT_GT(drawText(dc, "Hello", -1, box, DT_SINGLELINE, &left), 0);
    EXPECT_EQ(left.topLeft(), QPoint(0, 0));
    drawText(dc, "Hello", -1, box, DT_SINGLELINE | DT_CENTER, &centre);
    drawText(dc, "Hello", -1, box, DT_SINGLELINE | DT_RIGHT, &right);
    drawText(dc, "Hello", -1, box, DT_SINGLELINE | DT_VCENTER, &middle);
    drawText(dc, "Hello", -1, box, DT_SINGLELINE | DT_BOTTOM, &bottom);
    EXPECT_NEAR(centre.center().x(), 100, 2);
    EXPECT_NEAR(right.right(), 199, 2);
    EXPECT_NEAR(middle.center().y(), 30, 2);
    EXPECT_NEAR(bottom.bottom(), 59, 2);
    drawText(dc, "one two three four", -1, QRect(0, 0, 40, 60), DT_WORDBREAK, &wrapped);
    EXPECT_GT(wrapped.height(), left.height());
    QRect withPrefix, withoutPrefix, clipped, elided;
    drawText(dc, "A&&B", -1, box, DT_SINGLELINE, &withPrefix);
    drawText(dc, "A&&B", -1, box, DT_SINGLELINE | DT_NOPREFIX, &withoutPrefix);
    EXPECT_LT(withPrefix.width(), withoutPrefix.width());
    drawText(dc, "a long line of text", 99, QRect(0, 0, 30, 20), DT_SINGLELINE | DT_END_ELLIPSIS, &elided);
    EXPECT_LE(elided.width(), 30);
    // Ink stays in the rectangle unless DT_NOCLIP.
    Handle quiet = makeDc(100, 40);
    setTextColor(quiet, 0xFFFFFF);
    drawText(quiet, "WWWWWWWW", -1, QRect(0, 0, 10, 10), DT_SINGLELINE, &clipped);
    for (auto [x, y] : lit(pixelsOf(quiet))) ASSERT_TRUE(x < 10 && y < 10) << x << "," << y;
}

// DT_CALCRECT measures without drawing: the box is the one the same call
// draws in, and not a pixel changes, whatever the background mode.
TEST_F(GdiTest, DrawTextMeasuresWithoutDrawingUnderCalcRect)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    for (const uint32_t format : {DT_SINGLELINE, DT_SINGLELINE | DT_CENTER, uint32_t(DT_WORDBREAK)}) {
        Handle dc = makeDc(120, 60);
        setBkMode(dc, OPAQUE);
        setBkColor(dc, 0xFFFFFF);
        setTextColor(dc, 0xFFFFFF);
        QRect measured, drawn;
        const QString text = QStringLiteral("效果展示 Width");
        EXPECT_GT(drawText(dc, text, -1, QRect(0, 0, 120, 60), format | DT_CALCRECT, &measured), 0);
        EXPECT_TRUE(lit(pixelsOf(dc)).empty()) << format;
        drawText(dc, text, -1, QRect(0, 0, 120, 60), format, &drawn);
        EXPECT_EQ(measured, drawn) << format;
        EXPECT_FALSE(lit(pixelsOf(dc)).empty()) << format;
    }
}

TEST_F(GdiTest, DrawTextReadsItsRectangleAsTheBoxOfPixels)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    // A line wider and taller than the box, on an opaque background: the
    // background fills exactly the box, from its left and top to its right
    // and bottom edges.
    for (const uint32_t format : {DT_SINGLELINE, DT_SINGLELINE | DT_RIGHT, DT_SINGLELINE | DT_BOTTOM, 0u}) {
        Handle dc = makeDc(60, 40);
        setBkMode(dc, OPAQUE);
        setBkColor(dc, 0xFFFFFF);
        setTextColor(dc, 0xFFFFFF);
        drawText(dc, "WWWWWWWWWWWWWW", -1, QRect(5, 4, 30, 10), format);
        QRect filled;
        for (auto [x, y] : lit(pixelsOf(dc))) filled |= QRect(x, y, 1, 1);
        EXPECT_EQ(filled, QRect(5, 4, 30, 10)) << format;
    }
}

TEST_F(GdiTest, DrawTextBreaksLinesAtCrLfLfAndCr)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    // The rows and columns a text inks, and the height of one line.
    const auto inkOf = [&](const QString& text, uint32_t format) {
        Handle dc = makeDc(300, 120);
        setTextColor(dc, 0xFFFFFF);
        setBkMode(dc, TRANSPARENT);
        drawText(dc, text, -1, QRect(0, 0, 300, 120), format);
        QRect box;
        for (auto [x, y] : lit(pixelsOf(dc))) box |= QRect(x, y, 1, 1);
        return box;
    };
    Handle probe = makeDc(10, 10);
    const int line = drawText(probe, "A", -1, QRect(0, 0, 10, 10), 0);
    ASSERT_GT(line, 8);
    const QRect first = inkOf("AAAA", 0), both = inkOf("AAAA BBBB", 0);
    ASSERT_FALSE(first.isEmpty());
    for (const char* text : {"AAAA\r\nBBBB", "AAAA\nBBBB", "AAAA\rBBBB"}) {
        for (const uint32_t format : {0u, DT_WORDBREAK}) {
            SCOPED_TRACE(testing::Message() << QString::fromLatin1(text).toHtmlEscaped().toStdString() << " "
                                            << format);
            const QRect ink = inkOf(QString::fromLatin1(text), format);
            EXPECT_EQ(ink.top(), first.top()) << "the first line where a line starts";
            EXPECT_GE(ink.bottom(), first.bottom() + line - 1) << "a second line below it";
            EXPECT_LE(ink.bottom(), first.bottom() + line + 1);
            EXPECT_LT(ink.width(), both.width()) << "each line holds one word";
        }
        // On one line, the line breaks break nothing.
        EXPECT_EQ(inkOf(QString::fromLatin1(text), DT_SINGLELINE).height(), first.height());
    }
    EXPECT_EQ(both.height(), first.height());
}

TEST_F(GdiTest, TextDrawnAgainOnOneDcShowsItsOwnGlyphsInItsColourFontAndPlace)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    // What one line of text looks like laid out and drawn straight onto a
    // fresh black image: the glyphs drawText must show wherever, however
    // often and in whatever order it draws them.
    const auto straight = [](const LogFont& lf, const QString& text, QPoint at, uint32_t color) {
        QImage image(240, 120, QImage::Format_RGB32);
        image.fill(Qt::black);
        QFont font = qtFont(lf);
        font.setStyleStrategy(QFont::NoAntialias);
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setNumColumns(int(text.size()));
        layout.endLayout();
        line.setPosition(at);
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setPen(QColor(qRgb(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF)));
        layout.draw(&p, QPointF(0, 0));
        return image;
    };
    struct Step {
        const char* text;
        uint32_t color;  // 0x00BBGGRR
        int32_t weight;
        uint8_t italic, underline;
        QPoint at;
    };
    // The same text again in another colour, weight, slant and place, and a
    // text differing from it in its last letter, on one DC.
    const Step steps[] = {
        {"Layer caption 17", 0x0000FF, 400, 0, 0, {5, 5}},     {"Layer caption 17", 0xFF0000, 400, 0, 0, {40, 60}},
        {"Layer caption 17", 0x0000FF, 700, 0, 0, {3, 30}},    {"Layer caption 17", 0x0000FF, 400, 1, 0, {9, 70}},
        {"Layer caption 17", 0x0000FF, 400, 0, 1, {12, 80}},   {"Layer caption 17", 0x0000FF, 400, 0, 0, {7, 7}},
        {"Layer caption 18", 0x0000FF, 400, 0, 0, {7, 7}},     {"版面第17层的标题文字", 0x00FF00, 400, 0, 0, {20, 40}},
        {"版面第17层的标题文字", 0x00FF00, 400, 0, 0, {21, 41}},  {"jf/ƒ[]ȷ fff", 0xFFFFFF, 700, 1, 0, {30, 50}},
    };
    Handle dc = makeDc(240, 120);
    Handle black = createSolidBrush(0);
    setBkMode(dc, TRANSPARENT);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.text << " " << std::hex << step.color << std::dec << " "
                                        << step.weight << " " << int(step.italic) << int(step.underline) << " at "
                                        << step.at.x() << "," << step.at.y());
        LogFont lf = defaultUiFont();
        lf.height = -16;
        lf.weight = step.weight;
        lf.italic = step.italic;
        lf.underline = step.underline;
        const Handle font = createFontIndirect(lf);
        const Handle old = selectObject(dc, font);
        fillRect(dc, 0, 0, 240, 120, black);
        setTextColor(dc, step.color);
        const QString text = QString::fromUtf8(step.text);
        drawText(dc, text, -1, QRect(step.at, QSize(200, 40)), DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        selectObject(dc, old);
        deleteObject(font);
        const QImage want = straight(lf, text, step.at, step.color);
        const QImage got = pixelsOf(dc).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(lit(want).empty());
        EXPECT_TRUE(got == want);
    }
    deleteObject(black);
}

TEST_F(GdiTest, FontSizesStayWithinTheLargestSurface)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    // A standard font refuses a size no surface can show, changing nothing.
    auto font = pw::makeRef<pw::StdFont>();
    font->LetSize(12);
    for (const double bad : {0.0, -12.0, 1e30, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), 32768.0}) {
        SCOPED_TRACE(bad);
        try {
            font->LetSize(bad);
            ADD_FAILURE() << "no error";
        } catch (const pw::Error& e) {
            EXPECT_EQ(e.number(), 380);
        }
        EXPECT_EQ(font->Size(), 12);
    }
    font->LetSize(32767);
    EXPECT_EQ(font->Size(), 32767);
    LogFont made;
    ASSERT_TRUE(getObject(font->handle(), made));
    // Logical font heights of every size make a font of at most that size.
    for (const int32_t height : {made.height, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                 -40000, 40000}) {
        LogFont lf = defaultUiFont();
        lf.height = height;
        EXPECT_EQ(qtFont(lf).pixelSize(), 32767) << height;
    }
}

// Set as the thread that made it ends, after Qt's own end of a QThread's
// thread: only then may the QThread go (its wait orders the two inside Qt,
// where a thread sanitizer cannot see).
namespace {
struct ThreadEndNote {
    std::atomic<bool>* ended;
    ~ThreadEndNote() { ended->store(true); }
};
}  // namespace

// A window whose thread ends while another thread hands it frames: each
// frame is either taken or dropped, and none is posted to the thread's event
// dispatcher as it goes. The window's thread takes frames a while, then ends
// after a post it never takes, ordered after that post by nothing the test
// does (its counter is relaxed): a thread sanitizer sees the post's wake-up
// and the dispatcher's end meet unless the registry orders them. Run many
// times: the end falls anywhere among the posts.
TEST(WindowFrameHandOverToAnEndingThread, EveryFrameIsTakenOrDroppedAndNoneMeetsTheEnd)
{
    testsupport::ScopedCoreApp app;
    constexpr WindowId kEnding = 9401;
    constexpr auto kRelaxed = std::memory_order_relaxed;
    const QImage frame(6, 6, QImage::Format_RGB32);
    for (int round = 0; round < 40; ++round) {
        auto surface = std::make_shared<pw::gfx::Surface>(QImage(6, 6, QImage::Format_RGB32));
        std::atomic<int> handed{0};
        std::atomic<bool> registered{false}, ended{false};
        std::unique_ptr<QThread> owner(QThread::create([&] {
            thread_local ThreadEndNote note{&ended};
            registerWindow(kEnding, Window{surface, [](const QRect&) {}, {}, nullptr, {}});
            registered = true;
            while (handed.load(kRelaxed) < round % 7 + 1) QCoreApplication::processEvents();
            // A frame or two more, posted after the last one taken.
            const int taken = handed.load(kRelaxed);
            while (handed.load(kRelaxed) < taken + 2) QThread::yieldCurrentThread();
        }));
        owner->start();
        while (!registered) QThread::yieldCurrentThread();
        std::thread worker([&] {
            // Hands frames until the window's thread has ended.
            while (handFrameToWindow(kEnding, frame, frame.rect())) handed.fetch_add(1, kRelaxed);
        });
        worker.join();
        while (!ended) QThread::yieldCurrentThread();
        EXPECT_TRUE(owner->wait());
        EXPECT_GE(handed.load(), round % 7 + 3);
        unregisterWindow(kEnding);
    }
}

// Readers on other threads copy, stretch (the kept column pass and the
// snapshot) and share one picture while its owner keeps setting its pixels
// to the colour they already hold, so every read is well defined. A write
// after a reader let go of its snapshot must not land in the pixels that
// reader read (checked under ThreadSanitizer).
TEST_F(GdiTest, ThreadsReadOnePictureWhileItsOwnerSetsItsPixels)
{
    const uint32_t colour = 0x203040;
    Handle source = makeDc(64, 48, colour);
    const QRgb shown = pixelsOf(source).pixel(0, 0);
    std::atomic<int> running{3};
    std::vector<int> right(3, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&, t] {
            Handle dc = createCompatibleDC();
            Handle bm = createBitmap(64, 48);
            Handle stock = selectObject(dc, bm);
            for (int i = 0; i < 100; ++i) {
                if (t == 0) stretchBlt(dc, 0, 0, 20 + i % 7, 16, source, 0, 0, 64, 48, true);
                if (t == 1) stretchBlt(dc, 0, 0, 20, 16, source, 1, 1, 60, 40, true);
                if (t == 2) bitBlt(dc, 0, 0, 64, 48, source, 0, 0);
                const Handle copy = copyToNewBitmap(source, 0, 0, 64, 48);
                right[t] += pixelsOf(dc).pixel(3, 3) == shown && bitmapSurface(copy)->image().pixel(63, 47) == shown;
                deleteObject(copy);
            }
            selectObject(dc, stock);
            deleteDC(dc);
            deleteObject(bm);
            --running;
        });
    for (int i = 0; running > 0; ++i) setPixel(source, i % 64, (i / 64) % 48, colour);
    for (auto& r : readers) r.join();
    EXPECT_EQ(right, std::vector<int>(3, 100));
}
