// The graphics wrapper: creation and release, settings, clipping and its
// queries, the main road's drawing members, and the shared surface seen
// through graphics made from images, DCs and windows.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cCachedBitmap.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/Surface.h"

#include <functional>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
namespace gdip = pw::gdip;

namespace {
// Colours are 0xAARRGGBB and unsigned, so they compare directly with pixel reads. The wrapper
// calls take signed integers, hence the int32_t casts at each use.
constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

using wrappertest::Canvas;

// Takes an origin and a size, whereas the RECT values passed to the clip setters below hold left,
// top, right and bottom. So rect(10, 20, 100, 50) covers the same area as RECT{10, 20, 110, 70}.
Ref<cRect> rect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto r = makeRef<cRect>();
    r->Create(x, y, w, h);
    return r;
}

// A failed creation is reported as a test failure but the object is still returned, so the calling
// test runs on. Drawing calls take the result through Brush().
Ref<cSolidBrush> solid(uint32_t argb)
{
    auto b = makeRef<cSolidBrush>();
    EXPECT_EQ(b->CreateN(int32_t(argb)), qoOk);
    return b;
}
}  // namespace

TEST_F(WrapperTest, ANewGraphicsAnswersEachGetterFailureValueWithStatus2)
{
    // Kept out of the table below, so that its status is still the initial one when Flush is
    // checked at the end.
    auto g = makeRef<cGraphics>();
    EXPECT_EQ(g->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_FALSE(g->IsAvailable());
    EXPECT_EQ(g->Native(), 0);
    struct Case {
        const char* name;
        std::function<double(cGraphics&)> get;
        // A double, so that integer, float and bool getters can share one table; a bool false
        // compares equal to 0.
        double failed;
    };
    // The failure value depends on the getter: smoothing, interpolation and pixel offset give -1,
    // the other getters 0. DrawLine is no getter and returns the status itself. Its pen was never
    // created either, so that row does not tell which of the two objects is refused.
    const Case cases[] = {
        {"SmoothingMode", [](cGraphics& x) { return x.GetSmoothingMode(); }, -1},
        {"CompositingMode", [](cGraphics& x) { return x.GetCompositingMode(); }, 0},
        {"CompositingQuality", [](cGraphics& x) { return x.GetCompositingQuality(); }, 0},
        {"InterpolationMode", [](cGraphics& x) { return x.GetInterpolationMode(); }, -1},
        {"PixelOffsetMode", [](cGraphics& x) { return x.GetPixelOffsetMode(); }, -1},
        {"TextRenderingHint", [](cGraphics& x) { return x.GetTextRenderingHint(); }, 0},
        {"TextContrast", [](cGraphics& x) { return x.GetTextContrast(); }, 0},
        {"PageUnit", [](cGraphics& x) { return x.GetPageUnit(); }, 0},
        {"PageScale", [](cGraphics& x) { return x.GetPageScale(); }, 0},
        {"DpiX", [](cGraphics& x) { return x.GetDpiX(); }, 0},
        {"HDC", [](cGraphics& x) { return x.GetHDC(); }, 0},
        {"IsClipEmpty", [](cGraphics& x) { return x.IsClipEmpty(); }, 0},
        {"DrawLine", [](cGraphics& x) { return x.DrawLine(makeRef<cPen>(), 0, 0, 1, 1); }, qoInvalidParameter},
    };
    for (const Case& c : cases) {
        // A new object for each row: the status must move from its initial value to
        // qoInvalidParameter through this one call. With a shared object the first row would leave
        // that status behind and the later rows would prove nothing.
        auto fresh = makeRef<cGraphics>();
        EXPECT_EQ(c.get(*fresh), c.failed) << c.name;
        EXPECT_EQ(fresh->GetLastStatus(), qoInvalidParameter) << c.name;
    }
    // Flush keeps no status; a missing point answers false without one.
    g->Flush();
    EXPECT_EQ(g->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_FALSE(g->IsVisiblePoint({}));
    EXPECT_EQ(g->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_EQ(g->IntersectClipRect({}), qoInvalidParameter);
    // Starting values other than zero, so that a failing call that clears its outputs would be
    // noticed.
    int32_t x = 7, y = 8;
    EXPECT_EQ(g->GetRenderingOrigin(x, y), qoInvalidParameter);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

TEST_F(WrapperTest, EveryGraphicsSetterRoundTripsThroughItsGetter)
{
    Canvas c;
    // One graphics serves all rows, so the settings pile up; the smoothing mode 4 set by the table
    // is relied on again after the loop.
    cGraphics& g = *c.g;
    struct Case {
        const char* name;
        std::function<int32_t(cGraphics&)> set;
        std::function<double(cGraphics&)> get;
        // Must match the literal inside the row's setter. The comparison is exact, which works for
        // the page scale because 2.5 has an exact float form.
        double value;
    };
    const Case cases[] = {
        {"CompositingMode", [](cGraphics& x) { return x.SetCompositingMode(1); },
         [](cGraphics& x) { return x.GetCompositingMode(); }, 1},
        {"CompositingQuality", [](cGraphics& x) { return x.SetCompositingQuality(2); },
         [](cGraphics& x) { return x.GetCompositingQuality(); }, 2},
        {"InterpolationMode", [](cGraphics& x) { return x.SetInterpolationMode(5); },
         [](cGraphics& x) { return x.GetInterpolationMode(); }, 5},
        {"PixelOffsetMode", [](cGraphics& x) { return x.SetPixelOffsetMode(4); },
         [](cGraphics& x) { return x.GetPixelOffsetMode(); }, 4},
        {"SmoothingMode", [](cGraphics& x) { return x.SetSmoothingMode(4); },
         [](cGraphics& x) { return x.GetSmoothingMode(); }, 4},
        {"TextRenderingHint", [](cGraphics& x) { return x.SetTextRenderingHint(5); },
         [](cGraphics& x) { return x.GetTextRenderingHint(); }, 5},
        {"TextContrast", [](cGraphics& x) { return x.SetTextContrast(7); },
         [](cGraphics& x) { return x.GetTextContrast(); }, 7},
        {"PageUnit", [](cGraphics& x) { return x.SetPageUnit(6); }, [](cGraphics& x) { return x.GetPageUnit(); }, 6},
        {"PageScale", [](cGraphics& x) { return x.SetPageScale(2.5f); }, [](cGraphics& x) { return x.GetPageScale(); },
         2.5},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.set(g), qoOk) << k.name;
        EXPECT_EQ(k.get(g), k.value) << k.name;
        // Read after the getter, so it shows that neither the setter nor the getter left an error.
        EXPECT_EQ(g.GetLastStatus(), qoOk) << k.name;
    }
    // Handled outside the table because its getter fills two references. The negative y shows that
    // the sign survives.
    EXPECT_EQ(g.SetRenderingOrigin(3, -4), qoOk);
    int32_t x = 0, y = 0;
    EXPECT_EQ(g.GetRenderingOrigin(x, y), qoOk);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -4);
    // A value the enumeration does not have is refused and kept as status.
    EXPECT_EQ(g.SetSmoothingMode(9), qoInvalidParameter);
    EXPECT_EQ(g.GetLastStatus(), qoInvalidParameter);
    // The refused 9 did not disturb the mode 4 set earlier.
    EXPECT_EQ(g.GetSmoothingMode(), 4);
    EXPECT_EQ(g.GetDpiX(), 96.f);
    EXPECT_EQ(g.GetDpiY(), 96.f);
}

TEST_F(WrapperTest, CreatorsReleaseTheGraphicsHeldFirst)
{
    Canvas c;
    // The number is saved because the wrapper forgets it on release; the handle table can still be
    // asked about it afterwards.
    const auto old = NativeHandle(c.g->Native());
    ASSERT_NE(old, 0u);
    // The release comes before the argument is checked: even this failing call leaves the wrapper
    // empty and the old handle freed. A caller cannot count on keeping the former graphics when a
    // creator fails.
    EXPECT_EQ(c.g->CreateFromImage({}), qoInvalidParameter);
    EXPECT_EQ(c.g->Native(), 0);
    EXPECT_FALSE(c.g->IsAvailable());
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveness(old), pw::gfx::Liveness::Freed);
    // An image that cannot be drawn on fails with the layer's status.
    EXPECT_EQ(c.g->CreateFromImageN(0), qoInvalidParameter);
    // The canvas's image outlives the graphics made on it, so a second graphics can be created
    // there. It gets a new handle number, not the freed one.
    EXPECT_EQ(c.g->CreateFromImageN(int32_t(c.image)), qoOk);
    EXPECT_NE(NativeHandle(c.g->Native()), old);

    // Disposing puts the status back to its initial value, and a second call with nothing left to
    // release ends in the same state.
    c.g->Dispose();
    EXPECT_EQ(c.g->GetLastStatus(), qoGdiplusNotInitialized);
    c.g->Dispose();
    EXPECT_EQ(c.g->GetLastStatus(), qoGdiplusNotInitialized);
}

TEST_F(WrapperTest, AGraphicsFreedInBulkIsForgottenOnDisposeWithItsStatus)
{
    // Switched on before the canvas is built, so that the graphics made with it is counted.
    LetMemoryMgrOnOff(true);
    Canvas c;
    EXPECT_EQ(MemoryMgrGetCount(), 1);
    // Plants a status that an ordinary Dispose would replace with qoGdiplusNotInitialized. Finding
    // it unchanged at the end shows that Dispose took the other path: the native object was
    // already gone, so only the handle was dropped.
    ASSERT_EQ(c.g->SetSmoothingMode(9), qoInvalidParameter);
    MemoryMgrDisposeAll();
    c.g->Dispose();
    EXPECT_EQ(c.g->Native(), 0);
    EXPECT_EQ(c.g->GetLastStatus(), qoInvalidParameter);
}

TEST_F(WrapperTest, ExcludeClipRectNExcludesWhatExcludeClipSizeExcludes)
{
    // The two calls describe one area in different forms: edges 10, 20, 110, 70 against origin 10,
    // 20 and size 100 x 50, since 10 + 100 = 110 and 20 + 50 = 70.
    Canvas byRecord(200, 120), bySize(200, 120);
    EXPECT_EQ(byRecord.g->ExcludeClipRectN(RECT{10, 20, 110, 70}), qoOk);
    EXPECT_EQ(bySize.g->ExcludeClipSize(10, 20, 100, 50), qoOk);
    // The probes sit on the borders: left and top belong to the excluded area, right and bottom do
    // not. So (109, 69) is the last hidden pixel, while (110, 20) and (10, 70) are visible.
    const struct {
        int32_t x, y;
        bool visible;
    } probes[] = {{10, 20, false}, {109, 69, false}, {60, 45, false}, {9, 20, true},
                  {110, 20, true}, {10, 70, true},   {0, 0, true},    {150, 100, true}};
    for (const auto& p : probes) {
        EXPECT_EQ(byRecord.g->IsVisible(p.x, p.y), p.visible) << p.x << "," << p.y;
        EXPECT_EQ(bySize.g->IsVisible(p.x, p.y), p.visible) << p.x << "," << p.y;
    }
    // The same rectangle through the object and single forms.
    Canvas byObject(200, 120);
    EXPECT_EQ(byObject.g->ExcludeClipRect(rect(10, 20, 100, 50)), qoOk);
    EXPECT_FALSE(byObject.g->IsVisibleF(60.5f, 45.5f));
    // One rectangle lies wholly outside the excluded area and the other wholly inside it; partial
    // overlap is not covered.
    EXPECT_TRUE(byObject.g->IsVisibleRectN(RECT{100, 60, 120, 80}));
    EXPECT_FALSE(byObject.g->IsVisibleRectN(RECT{20, 30, 40, 50}));
}

TEST_F(WrapperTest, ClipBoundsFillRecordsAndObjectsInOriginSizeForm)
{
    Canvas c(200, 120);
    // RECT is read in two ways here. The setter takes edges, but the getter fills the last two
    // fields with width and height: 110 - 10 = 100 and 70 - 20 = 50. Passing the result straight
    // back to the setter would therefore give a different clip.
    ASSERT_EQ(c.g->SetClipRectN(RECT{10, 20, 110, 70}), qoOk);
    RECT bounds{};
    EXPECT_EQ(c.g->GetClipBoundsRectN(bounds), qoOk);
    EXPECT_EQ(bounds, (RECT{10, 20, 100, 50}));
    RECTF boundsF{};
    EXPECT_EQ(c.g->GetClipBoundsRectFN(boundsF), qoOk);
    EXPECT_EQ(boundsF, (RECTF{10, 20, 100, 50}));
    // Starts out null: the getter makes the object itself when it succeeds.
    Ref<cRect> made;
    EXPECT_EQ(c.g->GetClipBoundsRect(made), qoOk);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->ToType(), (RECT{10, 20, 100, 50}));
    // The visible bounds stop at the image.
    ASSERT_EQ(c.g->SetClipRectN(RECT{150, 100, 300, 300}), qoOk);
    Ref<cRectF> visible = makeRef<cRectF>();
    EXPECT_EQ(c.g->GetVisibleClipBoundsRectF(visible), qoOk);
    EXPECT_EQ(visible->ToType(), (RECTF{150, 100, 50, 20}));

    // On a graphics that was never made nothing is created or written.
    auto none = makeRef<cGraphics>();
    Ref<cRect> untouched;
    EXPECT_EQ(none->GetClipBoundsRect(untouched), qoInvalidParameter);
    EXPECT_FALSE(untouched);
    RECT kept{1, 2, 3, 4};
    EXPECT_EQ(none->GetClipBoundsRectN(kept), qoInvalidParameter);
    EXPECT_EQ(kept, (RECT{1, 2, 3, 4}));
}

TEST_F(WrapperTest, EachCombineModeShowsInVisibilityProbes)
{
    // A = (0, 0, 20, 20), then B = (10, 10, 20, 20) combined with the mode.
    // Probes: in A only, in both, in B only, in neither.
    const struct {
        int32_t mode;
        // A spans 0 to 20 and B 10 to 30 on both axes, so the probes are (5, 5), (15, 15), (25,
        // 25) and (35, 5), in the order of these fields. Exclude keeps A without B, Complement
        // keeps B without A.
        bool inA, inBoth, inB, outside;
    } cases[] = {
        {0, false, true, true, false},   // Replace
        {1, false, true, false, false},  // Intersect
        {2, true, true, true, false},    // Union
        {3, true, false, true, false},   // Xor
        {4, true, false, false, false},  // Exclude
        {5, false, false, true, false},  // Complement
    };
    for (const auto& k : cases) {
        // A new canvas for each mode, so that no clip is carried over from the row before.
        Canvas c;
        ASSERT_EQ(c.g->SetClipRect(rect(0, 0, 20, 20)), qoOk);
        ASSERT_EQ(c.g->SetClipRect(rect(10, 10, 20, 20), k.mode), qoOk);
        EXPECT_EQ(c.g->IsVisible(5, 5), k.inA) << k.mode;
        EXPECT_EQ(c.g->IsVisible(15, 15), k.inBoth) << k.mode;
        EXPECT_EQ(c.g->IsVisible(25, 25), k.inB) << k.mode;
        EXPECT_EQ(c.g->IsVisible(35, 5), k.outside) << k.mode;
    }
    // Intersect and reset, translate, and an empty clip.
    Canvas c;
    // A rectangle object that was never given values has no area, which makes the clip empty
    // rather than unlimited.
    ASSERT_EQ(c.g->SetClipRectF(makeRef<cRectF>()), qoOk);
    EXPECT_TRUE(c.g->IsClipEmpty());
    EXPECT_TRUE(c.g->IsVisibleClipEmpty());
    // Needed before the intersection below, because intersecting with an empty clip would stay
    // empty.
    ASSERT_EQ(c.g->ResetClip(), qoOk);
    EXPECT_FALSE(c.g->IsClipEmpty());
    ASSERT_EQ(c.g->IntersectClipSize(0, 0, 10, 10), qoOk);
    // Moves the clip from 0..10 to 20..30 in x, so (5, 5) drops out and (25, 5) comes in.
    ASSERT_EQ(c.g->TranslateClip(20, 0), qoOk);
    EXPECT_FALSE(c.g->IsVisible(5, 5));
    EXPECT_TRUE(c.g->IsVisible(25, 5));
    EXPECT_EQ(c.g->SetClipRect({}), qoInvalidParameter);
}

TEST_F(WrapperTest, AClipTakenFromAnotherGraphicsOrARegion)
{
    Canvas source, target, byRegion;
    ASSERT_EQ(source.g->SetClipRectN(RECT{0, 0, 10, 10}), qoOk);
    EXPECT_EQ(target.g->SetClipGraphics(source.g), qoOk);
    EXPECT_TRUE(target.g->IsVisible(5, 5));
    EXPECT_FALSE(target.g->IsVisible(15, 5));
    EXPECT_EQ(target.g->SetClipGraphics({}), qoInvalidParameter);
    const NativeHandle region = pw::gdi::createRectRgn(20, 20, 30, 30);
    EXPECT_EQ(byRegion.g->SetClipHRGN(int32_t(region)), qoOk);
    EXPECT_TRUE(byRegion.g->IsVisible(25, 25));
    EXPECT_FALSE(byRegion.g->IsVisible(5, 5));
    // Handing the region to the graphics did not pass on ownership; the test still has to delete
    // it.
    pw::gdi::deleteObject(region);
}

TEST_F(WrapperTest, HalftonePalettesAreNewOnEveryCallAndNearestColoursAreTheColours)
{
    Canvas c;
    // Leaves an error status on purpose: a palette call that stored its own result would overwrite
    // it.
    ASSERT_EQ(c.g->SetSmoothingMode(9), qoInvalidParameter);
    const int32_t first = c.g->GetHalftonePalette(), second = c.g->GetHalftonePalette();
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(c.g->GetLastStatus(), qoInvalidParameter) << "the palette leaves the status alone";
    // Each palette belongs to the caller. Both deletions succeeding also confirms that these are
    // two separate objects.
    EXPECT_TRUE(pw::gdi::deleteObject(NativeHandle(first)));
    EXPECT_TRUE(pw::gdi::deleteObject(NativeHandle(second)));

    auto colour = makeRef<cColor>();
    colour->SetValue(int32_t(0x80336699));
    Ref<cColor> asked = colour;
    EXPECT_EQ(c.g->GetNearestColor(asked), qoOk);
    // An object passed in is kept, not replaced by a new one, and its value including the alpha
    // 0x80 comes back unchanged. A null reference, as below, receives a new object on success and
    // stays null on failure.
    EXPECT_EQ(asked, colour);
    EXPECT_EQ(uint32_t(colour->GetValue()), 0x80336699u);
    Ref<cColor> none;
    EXPECT_EQ(c.g->GetNearestColor(none), qoOk);
    ASSERT_TRUE(none);
    int32_t n = int32_t(kRed);
    EXPECT_EQ(c.g->GetNearestColorN(n), qoOk);
    EXPECT_EQ(uint32_t(n), kRed);
    Ref<cColor> left;
    EXPECT_EQ(makeRef<cGraphics>()->GetNearestColor(left), qoInvalidParameter);
    EXPECT_FALSE(left);
}

TEST_F(WrapperTest, TheMainRoadDrawingMembersCheckTheirObjectsAndDraw)
{
    Canvas c;
    // An opaque white ground, so that anything drawn by a call that should be refused would show.
    ASSERT_EQ(c.g->ClearN(int32_t(kWhite)), qoOk);
    EXPECT_EQ(c.pixel(3, 3), kWhite);
    // A missing rectangle is refused before the missing pen; nothing is drawn.
    EXPECT_EQ(c.g->DrawRectangleRect({}, {}), qoInvalidParameter);
    EXPECT_EQ(c.g->DrawRectangle({}, 0, 0, 10, 10), qoInvalidParameter);
    EXPECT_EQ(c.g->FillRectangleRect({}, rect(0, 0, 5, 5)), qoInvalidParameter);
    EXPECT_EQ(c.g->FillEllipse({}, 0, 0, 5, 5), qoInvalidParameter);
    EXPECT_EQ(c.g->DrawCachedBitmapV({}, 0, 0), qoInvalidParameter);
    EXPECT_EQ(c.g->DrawStringRectF("x", {}, {}, {}, {}), qoInvalidParameter);
    auto box = makeRef<cRectF>();
    box->Create(0, 0, 40, 40);
    // Box and brush are valid here, which leaves the font as the missing object.
    EXPECT_EQ(c.g->DrawStringRectF("x", {}, solid(kRed)->Brush(), {}, box), qoInvalidParameter) << "no font";
    EXPECT_EQ(c.pixel(0, 0), kWhite);

    auto red = solid(kRed);
    // A fill covers origin up to but not including origin plus size: 2 + 6 = 8, so 7 is the last
    // red pixel and 8 stays white.
    EXPECT_EQ(c.g->FillRectangleRect(red->Brush(), rect(2, 2, 6, 6)), qoOk);
    EXPECT_EQ(c.pixel(2, 2), kRed);
    EXPECT_EQ(c.pixel(7, 7), kRed);
    EXPECT_EQ(c.pixel(8, 8), kWhite);
    auto blue = makeRef<cPen>();
    ASSERT_EQ(blue->CreateFromColorN(int32_t(kBlue)), qoOk);
    // An outline, unlike a fill, also touches the far edge: its sides lie at x = 10 and x = 10 +
    // 10 = 20, and the inside stays white.
    EXPECT_EQ(c.g->DrawRectangleRect(blue, rect(10, 10, 10, 10)), qoOk);
    EXPECT_EQ(c.pixel(10, 15), kBlue);
    EXPECT_EQ(c.pixel(20, 15), kBlue);
    EXPECT_EQ(c.pixel(15, 15), kWhite);
    EXPECT_EQ(c.g->DrawLine(blue, 0, 30, 39, 30), qoOk);
    EXPECT_EQ(c.pixel(25, 30), kBlue);
    // The ellipse is centred at (24 + 6, 2 + 6) = (30, 8); the corner (24, 2) of its bounding box
    // lies outside the curve.
    EXPECT_EQ(c.g->FillEllipse(red->Brush(), 24, 2, 12, 12), qoOk);
    EXPECT_EQ(c.pixel(30, 8), kRed);
    EXPECT_EQ(c.pixel(24, 2), kWhite);
    // Without a colour the surface is cleared to 0, fully transparent, not to white.
    EXPECT_EQ(c.g->Clear(), qoOk);
    EXPECT_EQ(c.pixel(30, 8), 0u);
    EXPECT_EQ(c.g->GetLastStatus(), qoOk);
}

TEST_F(WrapperTest, GraphicsOnAnImageAndOnADcOverItDrawIntoTheSamePixels)
{
    const NativeHandle bitmap = pw::gdi::createBitmap(20, 20), dc = pw::gdi::createCompatibleDC();
    // Keeps the bitmap the DC held before, so that it can be selected back before the DC and the
    // bitmap are deleted.
    const NativeHandle stock = pw::gdi::selectObject(dc, bitmap);
    NativeHandle image = 0;
    ASSERT_EQ(gdip::createBitmapOnGdiBitmap(bitmap, image), gdip::Status::Ok);
    {
        auto onImage = makeRef<cGraphics>(), onDc = makeRef<cGraphics>();
        ASSERT_EQ(onImage->CreateFromImageN(int32_t(image)), qoOk);
        ASSERT_EQ(onDc->CreateFromHDC(int32_t(dc)), qoOk);
        auto red = solid(kRed), blue = solid(kBlue);
        // The fills alternate between the two graphics and overlap: red over x 0 to 9, blue over 5
        // to 14, then red over 12 and 13. The result is red at 2, blue at 7, red at 12 and blue at
        // 14, which needs each graphics to write straight into the shared pixels in call order.
        EXPECT_EQ(onDc->FillRectangle(red->Brush(), 0, 0, 10, 20), qoOk);
        EXPECT_EQ(onImage->FillRectangle(blue->Brush(), 5, 0, 10, 20), qoOk);
        EXPECT_EQ(onDc->FillRectangle(red->Brush(), 12, 0, 2, 20), qoOk);
        const QImage& pixels = pw::gdi::bitmapSurface(bitmap)->image();
        EXPECT_EQ(pixels.pixel(2, 5), kRed);
        EXPECT_EQ(pixels.pixel(7, 5), kBlue);
        EXPECT_EQ(pixels.pixel(12, 5), kRed);
        // The mask drops the top byte, so only the colour channels are compared at this pixel.
        EXPECT_EQ(pixels.pixel(14, 5) & 0xFFFFFF, kBlue & 0xFFFFFF);
    }
    gdip::disposeImage(image);
    pw::gdi::selectObject(dc, stock);
    pw::gdi::deleteDC(dc);
    pw::gdi::deleteObject(bitmap);
}

TEST_F(WrapperTest, AGraphicsOnAWindowDrawsIntoItAndInvalidatesTheArea)
{
    QImage backing(40, 30, QImage::Format_RGB32);
    backing.fill(Qt::white);
    auto surface = std::make_shared<pw::gfx::Surface>(backing);
    std::vector<QRect> invalidated;
    // The callback holds a reference to the local vector, so the window has to be unregistered
    // before the test returns.
    pw::gdi::registerWindow(91, {surface, [&](const QRect& r) { invalidated.push_back(r); }});
    {
        auto g = makeRef<cGraphics>();
        ASSERT_EQ(g->CreateFromHWnd(91), qoOk);
        auto red = solid(kRed);
        EXPECT_EQ(g->FillRectangle(red->Brush(), 10, 12, 5, 4), qoOk);
    }
    // One fill gives exactly one notification. Its area may be larger than the 5 x 4 rectangle but
    // must not reach (30, 25), so invalidating the whole window would fail.
    ASSERT_EQ(invalidated.size(), 1u);
    EXPECT_TRUE(invalidated[0].contains(QRect(10, 12, 5, 4)));
    EXPECT_FALSE(invalidated[0].contains(QPoint(30, 25)));
    EXPECT_EQ(surface->image().pixel(11, 13), kRed);
    EXPECT_EQ(surface->image().pixel(30, 25), kWhite);
    pw::gdi::unregisterWindow(91);
}

TEST_F(WrapperTest, GetHdcLendsADcAndTheGraphicsStaysUsable)
{
    Canvas c;
    const int32_t dc = c.g->GetHDC();
    ASSERT_NE(dc, 0);
    EXPECT_EQ(c.g->GetLastStatus(), qoOk);
    auto onDc = makeRef<cGraphics>();
    ASSERT_EQ(onDc->CreateFromHDC(dc), qoOk);
    auto red = solid(kRed);
    EXPECT_EQ(onDc->FillRectangle(red->Brush(), 0, 0, 4, 4), qoOk);
    // The borrowing graphics is disposed before the DC goes back, so nothing still draws through
    // it once it is returned.
    onDc->Dispose();
    // The outcome is read from the status. The first return succeeds and the red drawn through the
    // DC is in the canvas's pixels; the same number is refused the second time.
    c.g->ReleaseHDC(dc);
    EXPECT_EQ(c.g->GetLastStatus(), qoOk);
    EXPECT_EQ(c.pixel(1, 1), kRed);
    c.g->ReleaseHDC(dc);
    EXPECT_EQ(c.g->GetLastStatus(), qoInvalidParameter) << "a DC given back twice";
}
