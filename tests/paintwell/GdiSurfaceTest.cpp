// The GDI surface, brushes and pens of the graphics library.

#include "WrapperTestSupport.h"
#include "paintwell/gdi/cGDIBrush.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdi/cGDIPen.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Dispatch.h"
#include "platform/StdFont.h"
#include "platform/graphics/GdiDraw.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <set>

#include <sys/stat.h>

using namespace paintwell;

namespace {

// Draws on cGDIGraphics surfaces and reads the result back pixel by pixel, so what is checked is
// what reached the bitmap and not only the returned status. The fixture owns the factory object,
// and its surface() hands out a created surface already cleared to one colour, which gives lit()
// and ink() a known background to compare with. In the statuses checked here 0 is success, 1 a
// refused or failed call and 2 an object that was never created. Colours on the GDI side carry red
// in the low byte. Several cases compare the handle table's live count before and after to show
// that handles are released.
class GdiSurfaceTest : public WrapperTest {
protected:
    cGDIPlusGlobal g;
    pw::Ref<cGDIGraphics> surface(int w, int h, int32_t color = 0)
    {
        auto s = g.NewcGDIGraphicsFromSize2(w, h);
        s->Clear(color);
        return s;
    }
};

using Pixels = std::set<std::pair<int, int>>;
// The pixels of a surface cleared black that are not black.
Pixels lit(cGDIGraphics& s)
{
    // A set lets a case compare the exact shape drawn, so a stray pixel fails as surely as a
    // lacking one. GetPixel gives -1 outside a clip, which would count as lit here, so reset any
    // clip before calling this.
    Pixels out;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.GetPixel(x, y) != 0) out.insert({x, y});
    return out;
}

}  // namespace

TEST_F(GdiSurfaceTest, ANewSurfaceIsNotCreatedAndRefusedSizesHoldNothing)
{
    cGDIGraphics s;
    EXPECT_EQ(s.GetLastStatus(), 2);
    EXPECT_FALSE(s.IsAvailable());
    EXPECT_EQ(s.Native(), 0);
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Height(), 0);
    // Any call on a surface that was never created answers 2 and leaves the status at 2.
    EXPECT_EQ(s.SetClip(0, 0, 1, 1), 2);
    EXPECT_EQ(s.GetLastStatus(), 2);
    // A zero or negative side is refused before a handle exists. The refusal also replaces the
    // initial 2, which is why Clear at the end answers 1 where SetClip above answered 2.
    EXPECT_EQ(s.CreateFromSize(0, 10), 1);
    EXPECT_EQ(s.Native(), 0);
    EXPECT_EQ(s.CreateFromSize2(10, -1), 1);
    EXPECT_EQ(s.Native(), 0);
    EXPECT_FALSE(s.IsDIBMode());
    EXPECT_EQ(s.CreateFromHDC(0, 5, 5), 1);
    EXPECT_EQ(s.Clear(0xFF), 1);
}

TEST_F(GdiSurfaceTest, CreatingAgainFreesTheFirstAndDisposeKeepsABorrowedDc)
{
    const size_t before = pw::gfx::HandleTable::instance().liveCount();
    cGDIGraphics s;
    s.CreateFromSize(10, 10);
    // The second creation must bring the count back to this number: a higher one would mean that
    // the 10×10 surface's handles were still held.
    const size_t oneSurface = pw::gfx::HandleTable::instance().liveCount();
    EXPECT_EQ(s.CreateFromSize(20, 20), 0);
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), oneSurface);
    EXPECT_EQ(s.BackStyle(), 1);

    cGDIGraphics borrower;
    // The borrower draws through a DC it doesn't own, so its Dispose must let go of the DC without
    // deleting it.
    EXPECT_EQ(borrower.CreateFromHDC(s.Native(), 20, 20), 0);
    borrower.Dispose();
    EXPECT_EQ(s.Clear(0xFF), 0) << "the owner's DC still draws";
    // (19, 19) is the last pixel of the second size, so this also shows that the 20×20 bitmap
    // replaced the 10×10 one.
    EXPECT_EQ(s.GetPixel(19, 19), 0xFF);
    s.Dispose();
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), before);
}

TEST_F(GdiSurfaceTest, AWindowSurfaceDrawsOnTheWindowAndReleasesItsDc)
{
    auto backing = std::make_shared<pw::gfx::Surface>(QImage(30, 20, QImage::Format_RGB32));
    QRect invalidated;
    // The callback unites each damaged rectangle into a local variable. It holds that variable by
    // reference, so the window has to be unregistered before the test returns.
    pw::gdi::registerWindow(5, {backing, [&](const QRect& r) { invalidated |= r; }});
    // Counted after the window is registered, so the comparison below covers only what the surface
    // itself takes.
    const size_t before = pw::gfx::HandleTable::instance().liveCount();
    {
        auto s = g.NewcGDIGraphicsFromHWnd(5);
        EXPECT_EQ(s->Width(), 30);
        EXPECT_EQ(s->Height(), 20);
        EXPECT_EQ(s->Clear(0xFF), 0);
        EXPECT_EQ(invalidated, QRect(0, 0, 30, 20));
        s->Dispose();
    }
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), before);
    pw::gdi::unregisterWindow(5);
}

TEST_F(GdiSurfaceTest, ClearFillsEveryPixel)
{
    auto s = surface(4, 4);
    EXPECT_EQ(s->Clear(0xFF), 0);
    // All 16 pixels are read, so a fill that stops one short at the right or bottom edge is
    // caught.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(s->GetPixel(x, y), 0xFF);
}

TEST_F(GdiSurfaceTest, BandedGradientsRunAsAsked)
{
    // With repeats n the width is split into n + 1 runs that alternate in direction. For n = 1 the
    // runs are 50 wide: 255 falls to about 5 at x = 49, starts again from 0 at x = 50 and climbs
    // to about 250 at x = 99. For n = 2 each run is 100 / 3 = 33 wide, which covers 99 columns and
    // leaves x = 99 undrawn.
    struct Case {
        bool horizontal, leftToRight;
        int repeats;
        // (x, y, expected red channel) probes; -1 = untouched (stays 0x123456)
        std::vector<std::tuple<int, int, int>> probes;
    } cases[] = {
        {false, true, 0, {{50, 0, 255}, {50, 9, 255 - 255 * 9 / 10}}},
        {true, true, 0, {{0, 5, 255}, {99, 5, 2}}},
        {true, false, 0, {{0, 5, 0}, {99, 5, 252}}},
        {true, true, 1, {{0, 5, 255}, {49, 5, 5}, {50, 5, 0}, {99, 5, 250}}},
        {true, true, 2, {{0, 5, 255}, {33, 5, 0}, {66, 5, 255}, {98, 5, 8}, {99, 5, -1}}},
    };
    for (const Case& c : cases) {
        // The background is a colour that the grey gradient can't produce, so an undrawn column
        // can be told from a dark one.
        auto s = surface(100, 10, 0x123456);
        EXPECT_EQ(s->FillRectangle2(0, 0, 100, 10, 0xFFFFFF, 0, c.horizontal, c.leftToRight, c.repeats), 0);
        // The gradient runs between white and black, so one channel is enough. The tolerance of 1
        // takes in rounding: at x = 99 of 100 the exact value is 2.55 and the table says 2.
        for (auto [x, y, red] : c.probes) {
            const int32_t got = s->GetPixel(x, y);
            if (red < 0)
                EXPECT_EQ(got, 0x123456) << x;
            else
                EXPECT_NEAR(got & 0xFF, red, 1) << "repeats " << c.repeats << " at " << x << "," << y;
        }
    }
    auto s = surface(10, 10);
    // The gradient takes the colour's bytes as they stand, while a solid brush with the same value
    // paints the translated system colour, as the brush test below shows.
    s->FillRectangle2(0, 0, 10, 10, int32_t(0x8000000F), 0);
    EXPECT_EQ(s->GetPixel(0, 0), 0x0F) << "a system colour's low bytes, untranslated";
    EXPECT_EQ(s->FillRectangle2(0, 0, 10, 10, 0, 0, false, true, -1), 1);
}

TEST_F(GdiSurfaceTest, GradientsCalledByNameTakeTheirDefaults)
{
    auto rect = g.NewcRect(0, 0, 10, 10);
    const struct {
        const char* member;
        pw::Args args;
        int32_t top, bottom;  // red at (5, 0) and (5, 9)
    } cases[] = {
        {"FillRectangle2", {0, 0, 10, 10}, 255, 255 - 255 * 9 / 10},
        {"FillRectangle2Rect", {pw::Variant(pw::Ref<pw::Object>(rect))}, 255, 255 - 255 * 9 / 10},
        {"FillRectangle2", {0, 0, 10, 10, 0xFF, 0xFFFF}, 255, 255},
        {"FillRectangle3", {0, 0, 10, 9, 0xFF, 0}, 0, 255},
    };
    for (const auto& c : cases) {
        auto s = surface(10, 10);
        // An exception ends the test here, before pixels of an undrawn surface are compared.
        ASSERT_NO_THROW(pw::invoke(pw::Ref<pw::Object>(s), c.member, pw::kMethod, c.args)) << c.member;
        EXPECT_NEAR(s->GetPixel(5, 0) & 0xFF, c.top, 1) << c.member;
        EXPECT_NEAR(s->GetPixel(5, 9) & 0xFF, c.bottom, 1) << c.member;
    }
}

TEST_F(GdiSurfaceTest, LineByLineGradientDrawsOneLinePastTheWidth)
{
    auto s = surface(12, 6);
    s->FillRectangle3(0, 0, 10, 5, 0xFF, 0, true);
    // Width 10 gives the step 255 / 10 = 25.5 and draws columns 0 to 10, eleven in all, starting
    // from the second colour. The comparison is exact, so the rounding of halves matters:
    // nearbyint goes to the even neighbour by default, giving 26 for 25.5 at x = 1 but 76 for 76.5
    // at x = 3.
    for (int x = 0; x <= 10; ++x) {
        const int red = int(std::nearbyint(0 + 25.5f * x));
        EXPECT_EQ(s->GetPixel(x, 0), red) << x;
        EXPECT_EQ(s->GetPixel(x, 4), red) << x;
        // Only the direction of the gradient runs over by one; the height is kept, so row 5 stays
        // black.
        EXPECT_EQ(s->GetPixel(x, 5), 0) << x;
    }
    EXPECT_EQ(s->GetPixel(11, 0), 0);
    const int32_t status = s->GetLastStatus();
    // A zero width leaves the status as it was, whatever that is, so a caller can't learn from it
    // that nothing was drawn.
    s->FillRectangle3(0, 0, 0, 5, 0xFF, 0, true);
    EXPECT_EQ(s->GetLastStatus(), status);
}

TEST_F(GdiSurfaceTest, RectangleOutlinesLinesAndGridSetExactlyTheirPixels)
{
    auto one = g.NewcGDIPen(0, 0xFFFFFF, 1);
    auto three = g.NewcGDIPen(0, 0xFFFFFF, 3);
    auto none = g.NewcGDIPen(0, 0xFFFFFF, 0);
    auto s = surface(25, 25);
    EXPECT_EQ(s->DrawRectangle(one, 10, 10, 5, 5), 0);
    Pixels outline;
    // The size counts the outline's own pixels: 5 from 10 ends at 14, not at 15.
    for (int i = 10; i <= 14; ++i) outline.insert({{i, 10}, {i, 14}, {10, i}, {14, i}});
    EXPECT_EQ(lit(*s), outline);

    s->Clear(0);
    EXPECT_EQ(s->DrawRectangle(three, 10, 10, 9, 9), 0);
    Pixels bands;
    // A wide pen grows inward from the rectangle. Three pixels on each side of a 9×9 box leave a
    // 3×3 hole at 13 to 15, and nothing outside 10 to 18 is touched.
    for (int y = 10; y < 19; ++y)
        for (int x = 10; x < 19; ++x)
            if (x < 13 || x > 15 || y < 13 || y > 15) bands.insert({x, y});
    EXPECT_EQ(lit(*s), bands);

    s->Clear(0);
    EXPECT_EQ(none->Width(), 0);
    // Width 0 is kept as 0 and the call succeeds without drawing, rather than falling back to a
    // one-pixel line.
    EXPECT_EQ(s->DrawRectangle(none, 10, 10, 5, 5), 0);
    EXPECT_TRUE(lit(*s).empty());

    // The end point is left out, as GDI lines do, so 0 to 5 sets five pixels. No clear is needed
    // first because the empty pen drew nothing.
    EXPECT_EQ(s->DrawLine(one, 0, 0, 5, 0), 0);
    EXPECT_EQ(lit(*s), (Pixels{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));

    s->Clear(0);
    EXPECT_EQ(s->DrawGrid(0xFFFFFF), 0);
    Pixels grid;
    // By default the grid is single dots ten pixels apart from the origin, so a 25-pixel side
    // holds them at 0, 10 and 20.
    for (int y : {0, 10, 20})
        for (int x : {0, 10, 20}) grid.insert({x, y});
    EXPECT_EQ(lit(*s), grid);
    // A step of 0 in one direction is enough to have the call refused.
    EXPECT_EQ(s->DrawGrid(0xFFFFFF, 0, 0, -1, -1, 0, 10), 1);
}

TEST_F(GdiSurfaceTest, FocusFramesDrawnTwiceRestoreThePixels)
{
    auto s = surface(20, 20, 0x336699);
    // This pixel lies on the top edge of the second frame, so restoring has to work over more than
    // one background colour.
    s->SetPixel(4, 4, 0xFFFFFF);
    auto before = [&] {
        std::vector<int32_t> p;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) p.push_back(s->GetPixel(x, y));
        return p;
    };
    const auto original = before();
    EXPECT_EQ(s->DrawFocusRectangle2(2, 2, 10, 8), 0);
    // Without this check a frame that draws nothing would pass the restore test too.
    EXPECT_NE(before(), original);
    s->DrawFocusRectangle2(2, 2, 10, 8);
    // The second form gets its own pair of calls, since each frame is undone only by drawing the
    // same frame again.
    s->DrawFocusRectangle(3, 4, 12, 9);
    s->DrawFocusRectangle(3, 4, 12, 9);
    EXPECT_EQ(before(), original);
}

TEST_F(GdiSurfaceTest, SetPixelOutsideTheClipFails)
{
    auto s = surface(10, 10);
    EXPECT_EQ(s->SetClip(0, 0, 5, 5), 0);
    // (7, 7) is inside the bitmap but outside the 5×5 clip. Writing there fails with 1 and reading
    // gives -1, which is no colour, so callers must tell it from a pixel value.
    EXPECT_EQ(s->SetPixel(7, 7, 0xFF), 1);
    EXPECT_EQ(s->GetLastStatus(), 1);
    EXPECT_EQ(s->GetPixel(7, 7), -1);
    EXPECT_EQ(s->ResetClip(), 0);
    EXPECT_EQ(s->SetPixel(7, 7, 0xFF), 0);
}

TEST_F(GdiSurfaceTest, KeyedCopiesLeaveTheKeyOutAndAStaleFailureDoesNotBlockDrawing)
{
    auto src = surface(4, 4, 0xFF00FF);
    src->SetPixel(1, 1, 0x00FF00);
    src->SetPixel(2, 2, 0xFFFFFF);
    auto dst = surface(4, 4, 0x000080);
    dst->SetPixel(99, 99, 0);  // fails: the status is now 1
    EXPECT_EQ(dst->GetLastStatus(), 1);
    // Drawing depends on the surface having been created, not on the last status, so one failed
    // pixel doesn't disable it. The two -1 values take the source's whole size, and with -2 as the
    // key the magenta pixels are left out.
    EXPECT_EQ(dst->DrawGraphics(src, 0, 0, -1, -1, 0, 0, -2), 0) << "a created surface still draws";
    EXPECT_EQ(dst->GetPixel(0, 0), 0x000080);
    EXPECT_EQ(dst->GetPixel(1, 1), 0x00FF00);
    EXPECT_EQ(dst->GetPixel(2, 2), 0xFFFFFF);
    // The target goes back to one colour so that the pixel left out by the next key can't be one
    // kept from the first copy.
    dst->Clear(0x000080);
    // With an explicit key only that colour is left out: white is skipped now and magenta is
    // copied.
    dst->DrawGraphics(src, 0, 0, -1, -1, 0, 0, 0xFFFFFF);
    EXPECT_EQ(dst->GetPixel(2, 2), 0x000080);
    EXPECT_EQ(dst->GetPixel(0, 0), 0xFF00FF);

    cGDIGraphics notCreated;
    // An uncreated target answers 2, while a created target given an unusable source answers 1.
    EXPECT_EQ(notCreated.DrawGraphics(src, 0, 0), 2);
    EXPECT_EQ(dst->DrawGraphics(pw::makeRef<cGDIGraphics>(), 0, 0), 1);
    EXPECT_EQ(dst->DrawDc(0, 0, 0, 1, 1, 0, 0), 1);
    EXPECT_EQ(dst->DrawToDc(src->Native(), 0, 0, 4, 4, 0, 0).toLong(), 0);
}

TEST_F(GdiSurfaceTest, ConstantAlphaBlendsMixAndStretch)
{
    auto white = surface(5, 5, 0xFFFFFF);
    auto black = surface(10, 10, 0);
    // The 5×5 source is stretched over 10×10, and white at alpha 128 over black gives 255 × 128 /
    // 255 = 128 in each channel. Edge pixels are checked like the others, so the stretch must not
    // mix in anything from beyond the source.
    EXPECT_EQ(black->DrawDcAlphaBlend(white->Native(), 0, 0, 10, 10, 0, 0, 5, 5, 128), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const int32_t c = black->GetPixel(x, y);
            ASSERT_NEAR(c & 0xFF, 128, 1);
            ASSERT_NEAR((c >> 8) & 0xFF, 128, 1);
            ASSERT_NEAR((c >> 16) & 0xFF, 128, 1);
        }
    EXPECT_EQ(black->DrawDcAlphaBlend(0, 0, 0, 1, 1, 0, 0, 1, 1, 1), 1);
}

TEST_F(GdiSurfaceTest, BrushesAndPensKeepTheirStatusAndValues)
{
    auto pen = g.NewcGDIPen();
    EXPECT_EQ(pen->GetLastStatus(), 0);
    EXPECT_EQ(pen->Width(), 1);
    EXPECT_EQ(pen->Color(), 0);
    // Only a pen built by the factory has a native pen from the start; a plainly constructed one
    // still reports 2.
    EXPECT_EQ(cGDIPen().GetLastStatus(), 2);
    // A refused style leaves no handle, and the style reads 0 rather than the refused 5.
    EXPECT_EQ(pen->Create(5, 0, 1), 1);
    EXPECT_EQ(pen->Native(), 0);
    EXPECT_EQ(pen->PenStyle(), 0);
    pen->Create(0, 0xFFFFFF, 1);
    // The setter only stores the width; CreateIt then builds the native pen from the stored
    // values.
    pen->LetWidth(3);
    EXPECT_EQ(pen->CreateIt(), 0);
    auto s = surface(20, 20);
    s->DrawLine(pen, 2, 10, 15, 10);
    // A width of 3 is centred on the line, so y = 10 covers rows 9 to 11 and row 13 stays black.
    EXPECT_NE(s->GetPixel(8, 9), 0);
    EXPECT_NE(s->GetPixel(8, 11), 0);
    EXPECT_EQ(s->GetPixel(8, 13), 0);
    EXPECT_FALSE(pen->Clone());

    auto face = g.NewcGDISolidBrush(int32_t(0x8000000F));
    // The brush hands back the system colour as it was given and translates it only for painting.
    EXPECT_EQ(face->Color(), int32_t(0x8000000F));
    s->FillRectangle(face->Brush(), 0, 0, 2, 2);
    EXPECT_EQ(s->GetPixel(0, 0), cGDIGraphics::TranslateColor(int32_t(0x8000000F)));
    auto black = g.NewcGDISolidBrush(0);
    // Changing the colour doesn't rebuild the native brush, so the fill below still paints black.
    black->LetColor(0xFF);
    s->FillRectangle(black->Brush(), 0, 0, 2, 2);
    EXPECT_EQ(s->GetPixel(0, 0), 0);
    EXPECT_FALSE(black->Clone());
    EXPECT_EQ(s->FillRectangle(nullptr, 0, 0, 2, 2), 1);

    pen->Dispose();
    face->Dispose();
    EXPECT_EQ(pen->Native(), 0);
    EXPECT_FALSE(pen->IsAvailable());
    EXPECT_EQ(face->Native(), 0);
    EXPECT_FALSE(face->IsAvailable());
    // The solid brush and the object returned by Brush() share one fate: disposing the first makes
    // the second unavailable.
    EXPECT_FALSE(face->Brush()->IsAvailable());
}

TEST_F(GdiSurfaceTest, GdiAndGdiPlusDrawingInterleaveOnOneDibSurface)
{
    auto s = surface(40, 40);
    auto keyed = surface(40, 40, 0xFF00FF);
    keyed->SetPixel(30, 30, 0x00FF00);
    auto red = g.NewcGDISolidBrush(0x0000FF);
    auto blue = g.NewcGDISolidBrush(0xFF0000);
    // Counted once the surfaces and brushes exist, so the GDI+ objects in the block below must
    // give back whatever they take when it ends.
    const size_t before = pw::gfx::HandleTable::instance().liveCount();
    s->FillRectangle(red->Brush(), 0, 0, 20, 20);
    {
        auto gr = g.NewcGraphicsFromHDC(s->Native());
        // GDI+ colours carry alpha in the top byte, unlike the GDI colours around them, so opaque
        // white needs all four bytes.
        auto white = g.NewcSolidBrushN(int32_t(0xFFFFFFFF));
        EXPECT_EQ(gr->FillEllipse(white->Brush(), 10, 10, 20, 20), 0);
    }
    s->DrawGraphics(keyed, 0, 0, -1, -1, 0, 0, -2);
    s->FillRectangle(blue->Brush(), 25, 25, 3, 3);
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), before);
    // Each probe belongs to one step of the sequence. (2, 2) is red outside the ellipse, (20, 20)
    // is the ellipse's centre just beyond the red square, (30, 30) is the one pixel the keyed copy
    // brings, and (26, 26) is blue over white, which shows that GDI drawing lands on top of
    // earlier GDI+ drawing.
    EXPECT_EQ(s->GetPixel(2, 2), 0x0000FF);
    EXPECT_EQ(s->GetPixel(20, 20), 0xFFFFFF);
    EXPECT_EQ(s->GetPixel(30, 30), 0x00FF00);
    EXPECT_EQ(s->GetPixel(26, 26), 0xFF0000);
}

TEST_F(GdiSurfaceTest, StringsAndRichTextDrawInsideTheirBoxes)
{
    // QGuiApplication keeps a reference to argc, so the variable must outlive it. The application
    // has to exist before text is drawn, because Qt's fonts need it.
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    auto s = surface(60, 30);
    EXPECT_EQ(s->DrawString("Hi", -1, 0, 0, 0xFFFFFF, pw::Variant::missing(), 0, 0, 10, 10), 0);
    EXPECT_EQ(s->BackStyle(), 1);
    for (auto [x, y] : lit(*s)) ASSERT_TRUE(x < 10 && y < 10);
    EXPECT_EQ(s->DrawString("Hi", 99), 0) << "a count past the text";

    s->Clear(0);
    const QString rtf = QString::fromUtf8(R"({\rtf1\ansi{\fonttbl{\f0 宋体;}}\f0\fs24 \u20013?\u25991?})");
    EXPECT_EQ(s->DrawRitchText(rtf, 0, 0, 10, 10), 0);
    for (auto [x, y] : lit(*s)) ASSERT_TRUE(x < 10 && y < 10) << x << "," << y;
    EXPECT_EQ(s->DrawRitchText(""), 1);
    QTemporaryDir dir;
    EXPECT_EQ(s->DrawRitchTextFromFile(dir.path()), 1);
}

namespace {
// The box of the pixels that are not white.
QRect ink(cGDIGraphics& s)
{
    // An empty QRect united with a rectangle gives that rectangle, so the first inked pixel starts
    // the box and an all-white surface returns an empty one.
    QRect box;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.GetPixel(x, y) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
    return box;
}
}  // namespace

TEST_F(GdiSurfaceTest, DrawStringPlacesItsLinesAsDrawTextDoes)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    auto s = surface(120, 60, 0xFFFFFF);
    // Each call starts from a white surface and returns the box of what it drew, so the boxes can
    // be compared with each other. Bounds are loose where they depend on the font, and equality is
    // used only between two drawings made with the same font.
    auto draw = [&](const QString& text, int32_t align, int32_t lineAlign, bool wrap = false, int32_t w = -1,
                    bool noClip = false, bool noPrefix = false, bool ellipsis = false,
                    const pw::Variant& font = pw::Variant::missing()) {
        s->Clear(0xFFFFFF);
        EXPECT_EQ(s->DrawString(text, -1, align, lineAlign, int32_t(0x80000012), font, 0, 0, w, -1, wrap, noClip,
                                noPrefix, ellipsis),
                  0);
        return ink(*s);
    };
    const QRect plain = draw("Ab", 0, 0);
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_LT(plain.left(), 3);
    EXPECT_LT(plain.top(), 6);
    EXPECT_LT(plain.height(), 16);
    // Only the background and the exact text colour may occur, which rules out both an opaque text
    // background and smoothed edges.
    for (int y = plain.top(); y <= plain.bottom(); ++y)
        for (int x = plain.left(); x <= plain.right(); ++x) {
            const int32_t c = s->GetPixel(x, y);
            ASSERT_TRUE(c == 0xFFFFFF || c == cGDIGraphics::TranslateColor(int32_t(0x80000012)))
                << "no background " << std::hex << c << " " << x << "," << y;
        }

    const QRect centre = draw("Ab", 1, 0), right = draw("Ab", 2, 0);
    // Without a width the text is placed within the surface, so on 120×60 the centres fall near 60
    // and 30.
    EXPECT_NEAR(centre.center().x(), 60, 3);
    EXPECT_EQ(centre.top(), plain.top());
    EXPECT_GT(right.right(), 114);
    EXPECT_NEAR(draw("Ab", 0, 1).center().y(), 30, 4);
    EXPECT_GT(draw("Ab", 0, 2).bottom(), 52);
    EXPECT_EQ(draw("Ab Ab Ab Ab Ab Ab Ab Ab Ab Ab Ab", 0, 0, true).height(), plain.height())
        << "word break without a width is one line";
    EXPECT_GT(draw("Ab Ab Ab Ab", 0, 0, true, 30).height(), 2 * plain.height()) << "word break with a width";

    const QString longText = "WWWWWWWWWWWWWWWWWWWWWWWW";
    // With clipping off the long word runs past 40. The ellipsis call keeps clipping off too, so
    // staying under 40 comes from shortening the text.
    EXPECT_GT(draw(longText, 0, 0, false, 40, true).right(), 40);
    EXPECT_LT(draw(longText, 0, 0, false, 40, true, false, true).right(), 40) << "the end ellipsis fits";

    const QRect prefixed = draw("&W", 0, 0), literal = draw("&W", 0, 0, false, -1, false, true);
    EXPECT_GT(literal.width(), prefixed.width()) << "no-prefix shows the ampersand";
    EXPECT_GT(prefixed.bottom(), draw("W", 0, 0).bottom()) << "the prefixed letter is underlined";
    EXPECT_EQ(draw("&&", 0, 0), draw("&", 0, 0, false, -1, false, true)) << "&& is one ampersand";

    auto big = pw::makeRef<pw::StdFont>();
    big->LetSize(24);
    // Read before the call with its own font, because drawing selects that font into the DC and
    // has to put this one back.
    const uint32_t dcFont = pw::gdi::dc(uint32_t(s->Native()))->font;
    EXPECT_GT(draw("Ab", 0, 0, false, -1, false, false, false, pw::Variant(pw::Ref<pw::Object>(big))).height(),
              plain.height() * 3 / 2);
    EXPECT_EQ(pw::gdi::dc(uint32_t(s->Native()))->font, dcFont) << "the DC's font is selected back";
}

TEST_F(GdiSurfaceTest, RichTextSkipsEmbeddedObjectsAndFilesMustBeRegular)
{
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    auto s = surface(80, 40, 0xFFFFFF);
    const size_t before = pw::gfx::HandleTable::instance().liveCount();
    // The object carries a \result group, the fallback a reader may show in its place. The outer
    // text must still be drawn and no handle may remain from the object.
    const QString withObject = R"({\rtf1\ansi Text{\object\objemb{\*\objdata 0105000002000000}{\result Res}}})";
    EXPECT_EQ(s->DrawRitchText(withObject, 0, 0, 80, 40), 0);
    EXPECT_FALSE(ink(*s).isEmpty());
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), before);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here. The file
    // type must be checked before the open, or this line would hang.
    EXPECT_EQ(s->DrawRitchTextFromFile(fifo, 0, 0, 80, 40), 1) << "a FIFO is not read";
    EXPECT_EQ(s->DrawRitchTextFromFile(dir.path(), 0, 0, 80, 40), 1);
}
