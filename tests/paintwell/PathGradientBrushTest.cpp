// The path-gradient brush wrapper: creation forms, surround colours,
// centre, focus scales, boundary path, blend objects and factories.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/cBlend.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cGraphicsPath.h"
#include "paintwell/gdiplus/cImageAttributes.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPathGradientBrush.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Dispatch.h"

#include <vector>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

namespace {
// An array of cPointF objects 0 to n − 1.
pw::Variant pgPoints(const std::vector<std::pair<float, float>>& xy)
{
    pw::Array a = pw::Array::sized(pw::vt::Object, 0, int32_t(xy.size()));
    for (size_t i = 0; i < xy.size(); ++i) {
        auto p = makeRef<cPointF>();
        p->Create(xy[i].first, xy[i].second);
        a.setAt(int64_t(i), pw::Variant(p));
    }
    return pw::Variant(std::move(a));
}

// Colours travel as signed 32-bit values, which is why callers cast constants such as 0xFFFF0000
// to int32_t before putting them in the list.
pw::Variant pgLongs(const std::vector<int32_t>& values)
{
    pw::Array a = pw::Array::sized(pw::vt::Long, 0, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) a.setAt(int64_t(i), pw::Variant(values[i]));
    return pw::Variant(std::move(a));
}

pw::Variant pgSingles(const std::vector<float>& values)
{
    pw::Array a = pw::Array::sized(pw::vt::Single, 0, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) a.setAt(int64_t(i), pw::Variant(values[i]));
    return pw::Variant(std::move(a));
}

// The triangle has three corners and bounds of 100 by 100 from the origin; the tests below rely on
// both, for the surround colour count, the boundary's point count and the rectangle. EXPECT is
// used because a gtest ASSERT cannot stand in a function that returns a value.
Ref<cPathGradientBrush> pgTriangle()
{
    auto b = makeRef<cPathGradientBrush>();
    EXPECT_EQ(b->CreatePointF(pgPoints({{0, 0}, {100, 0}, {50, 100}}), 3), qoOk);
    return b;
}
}  // namespace

TEST_F(WrapperTest, PathBrushCreationAndSurroundColours)
{
    auto b = pgTriangle();
    pw::Variant wrap;
    ASSERT_EQ(b->GetWrapMode(wrap), qoOk);
    EXPECT_EQ(wrap.toLong(), qoGpWModeClamp);
    EXPECT_EQ(b->GetType(), qoGpBrushTypePathGradient);

    // The count is a Variant because the call can write to it. Zero is refused as an invalid
    // parameter, whereas 2, fewer than the triangle's three corners, is refused with
    // qoInsufficientBuffer.
    pw::Variant count(int32_t(0));
    EXPECT_EQ(b->SetSurroundColorsN(pgLongs({1, 2, 3}), count), qoInvalidParameter);
    count = pw::Variant(int32_t(2));
    EXPECT_EQ(b->SetSurroundColorsN(pgLongs({1, 2}), count), qoInsufficientBuffer);
    // Reading back proves that neither refused call got through: the first colour is still opaque
    // white and not the 1 that both arrays started with.
    pw::Variant got(int32_t(3)), colours;
    ASSERT_EQ(b->GetSurroundColorsN(got, colours), qoOk);
    EXPECT_EQ(colours.array().get(0).toLong(), int32_t(0xFFFFFFFF)) << "changed nothing";

    pw::Array objects = pw::Array::sized(pw::vt::Object, 0, 3);
    // Each corner gets its own colour, 0xFF000010 to 0xFF000012, so reading element 2 back as
    // 0xFF000012 also checks the order.
    for (int32_t i = 0; i < 3; ++i) {
        auto c = makeRef<cColor>();
        c->SetValue(int32_t(0xFF000010) + i);
        objects.set(i, pw::Variant(c));
    }
    count = pw::Variant(int32_t(3));
    ASSERT_EQ(b->SetSurroundColors(pw::Variant(objects), count), qoOk);
    EXPECT_EQ(count.toLong(), 3);
    // The 7 marks the caller's array. A refused read must leave it in place instead of clearing or
    // resizing the array.
    pw::Variant untouched = pgLongs({7}), zero(int32_t(0));
    EXPECT_EQ(b->GetSurroundColors(zero, untouched), qoInvalidParameter);
    EXPECT_EQ(untouched.array().get(0).toLong(), 7);
    pw::Variant three(int32_t(3)), back;
    ASSERT_EQ(b->GetSurroundColors(three, back), qoOk);
    EXPECT_EQ(pw::refCast<cColor>(back.array().get(2).toObject())->GetValue(), int32_t(0xFF000012));

    // Too few points, or a count past the array: 2 without a call.
    auto bad = makeRef<cPathGradientBrush>();
    EXPECT_EQ(bad->CreatePointF(pgPoints({{0, 0}, {1, 1}}), 3), qoInvalidParameter);
    EXPECT_EQ(bad->CreatePointF(pw::Variant(pw::Array(pw::vt::Object)), 1), qoInvalidParameter);
}

TEST_F(WrapperTest, PathBrushCentreFocusAndBoundary)
{
    // A brush holding nothing answers in two ways. GetCenterPointF returns the error and leaves
    // the reference empty, while GraphicsPath still hands out an object, which carries the error
    // as its own status. Callers of the latter must check the status, not the reference.
    auto empty = makeRef<cPathGradientBrush>();
    Ref<cPointF> none;
    EXPECT_EQ(empty->GetCenterPointF(none), qoInvalidParameter);
    EXPECT_FALSE(none);
    auto graphicsPath = empty->GraphicsPath();
    ASSERT_TRUE(graphicsPath);
    EXPECT_EQ(graphicsPath->GetLastStatus(), qoInvalidParameter);

    auto b = pgTriangle();
    // The corners span x from 0 to 100 and y from 0 to 100, which gives the rectangle 0, 0, 100,
    // 100.
    Ref<cRect> rect;
    ASSERT_EQ(b->GetRectangle(rect), qoOk);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->ToType(), (RECT{0, 0, 100, 100}));
    // Property setters return nothing, so their outcome is read from GetLastStatus. Passing no
    // point object is an error here, not a request for default scales.
    b->LetFocusScales({});
    EXPECT_EQ(b->GetLastStatus(), qoInvalidParameter);
    // The record form carries the two scales as X and Y of one PointF; GetFocusScales gives them
    // back as two separate values.
    b->LetFocusScalesN(PointF{0.5f, 0.5f});
    pw::Variant x, y;
    ASSERT_EQ(b->GetFocusScales(x, y), qoOk);
    EXPECT_EQ(x.toSingle(), 0.5f);
    EXPECT_EQ(y.toSingle(), 0.5f);
    ASSERT_EQ(b->SetCenterPointN(POINT{40, 30}), qoOk);
    EXPECT_EQ(b->CenterPointN(), (POINT{40, 30}));
    ASSERT_EQ(b->SetCenterColorN(int32_t(0xFF112233)), qoOk);
    EXPECT_EQ(b->CenterColor()->GetValue(), int32_t(0xFF112233));

    // The boundary comes back with the three corners only: the line that closes the triangle adds
    // no point.
    auto boundary = b->GraphicsPath();
    ASSERT_TRUE(boundary->IsAvailable());
    EXPECT_EQ(boundary->GetPointCount(), 3);
    Ref<cMatrix> m;
    ASSERT_EQ(b->GetTransform(m), qoOk);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->IsIdentity());
}

TEST_F(WrapperTest, PathBrushBlendObjects)
{
    auto b = pgTriangle();
    // Both arrays hold a 9 as a marker, so it shows if a refused read with count 0 touches either
    // of them.
    pw::Variant f = pgSingles({9}), p = pgSingles({9});
    EXPECT_EQ(b->GetBlend(0, f, p), qoInvalidParameter);
    EXPECT_EQ(f.array().get(0).toSingle(), 9.f);
    EXPECT_EQ(p.array().get(0).toSingle(), 9.f);

    auto blend = makeRef<cBlend>();
    // Factors come first, positions second, and the positions run from 0 to 1. At index 1 the
    // factor is 1 and the position 0.5, so exchanging the two arrays would be noticed.
    blend->Create2(pgSingles({0, 1, 0.5f}), pgSingles({0, 0.5f, 1}), 3);
    b->Letblend(blend);
    ASSERT_EQ(b->GetLastStatus(), qoOk);
    auto back = b->blend();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count(), 3);
    EXPECT_EQ(back->Factors().array().get(1).toSingle(), 1.f);
    EXPECT_EQ(back->positions().array().get(1).toSingle(), 0.5f);

    // Count 0: nothing changes, the last status stays.
    b->SetCenterColorN(0);
    // Wrap mode 9 is refused, which leaves an error in the status on purpose. Had the empty blend
    // reached the brush and succeeded, the status would read qoOk below; the blend count, still 3,
    // shows that the former blend survived too.
    EXPECT_EQ(b->SetWrapMode(9), qoInvalidParameter);
    auto emptyBlend = makeRef<cBlend>();
    emptyBlend->Create2(pgSingles({1, 1}), pgSingles({0, 1}), 0);
    b->Letblend(emptyBlend);
    EXPECT_EQ(b->GetLastStatus(), qoInvalidParameter);
    pw::Variant n;
    ASSERT_EQ(b->GetBlendCount(n), qoOk);
    EXPECT_EQ(n.toLong(), 3);

    // A count past the arrays read: 2.
    auto tooLong = makeRef<cBlend>();
    // Both arrays hold two elements but the count claims three, so the setter must refuse the
    // blend instead of reading past them.
    tooLong->Create2(pgSingles({0, 1}), pgSingles({0, 1}), 3);
    b->Letblend(tooLong);
    EXPECT_EQ(b->GetLastStatus(), qoInvalidParameter);

    auto presets = makeRef<cColorBlend>();
    // The colours stand at positions 0 and 1, the two ends that a preset blend needs, so two
    // entries are enough.
    presets->Create2(pgLongs({int32_t(0xFFFF0000), int32_t(0xFF0000FF)}), pgSingles({0, 1}), 2);
    b->LetInterpolationColors(presets);
    ASSERT_EQ(b->GetLastStatus(), qoOk);
    EXPECT_EQ(b->InterpolationColors()->Count(), 2);
}

TEST_F(WrapperTest, PathBrushFactories)
{
    auto global = makeRef<cGDIPlusGlobal>();
    auto path = global->NewcGraphicsPath();
    path->AddEllipseF(0, 0, 50, 30);
    // The order of this list matters: further down, made[3] is read as the brush created with the
    // tile wrap mode, and made[0] as the one that follows the ellipse and paints the canvas.
    const std::vector<Ref<cPathGradientBrush>> made{
        global->NewcPathGradientBrush(path),
        global->NewcPathGradientBrushN(path),
        global->NewcPathGradientBrushPointF(pgPoints({{0, 0}, {10, 0}, {5, 9}}), 3),
        global->NewcPathGradientBrushPoint(
            [] {
                // The lambda is called on the spot, so the array can be built inside the
                // initializer list. The formula gives (0, 0), (5, 9) and (10, 0), the same
                // triangle as in the other forms with its corners in another order.
                pw::Array a = pw::Array::sized(pw::vt::Object, 0, 3);
                for (int32_t i = 0; i < 3; ++i) {
                    auto p = makeRef<cPoint>();
                    p->Create(i * 5, i % 2 * 9);
                    a.set(i, pw::Variant(p));
                }
                return pw::Variant(std::move(a));
            }(),
            3, pw::Variant(int32_t(qoGpWModeTile))),
        global->NewcPathGradientBrushPointFN(
            [] {
                // The N forms take arrays of records instead of objects, hence the Record element
                // type.
                pw::Array a = pw::Array::sized(pw::vt::Record, 0, 3);
                a.set(0, PointF{0, 0});
                a.set(1, PointF{10, 0});
                a.set(2, PointF{5, 9});
                return pw::Variant(std::move(a));
            }(),
            3),
        global->NewcPathGradientBrushPointN(
            [] {
                pw::Array a = pw::Array::sized(pw::vt::Record, 0, 3);
                a.set(0, POINT{0, 0});
                a.set(1, POINT{10, 0});
                a.set(2, POINT{5, 9});
                return pw::Variant(std::move(a));
            }(),
            3),
    };
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_TRUE(made[i]) << i;
        EXPECT_TRUE(made[i]->IsAvailable()) << i;
    }
    pw::Variant wrap;
    made[3]->GetWrapMode(wrap);
    EXPECT_EQ(wrap.toLong(), qoGpWModeTile);
    // Without a path the factory still returns an object, never an empty reference; the failure
    // shows in its status and in a native handle of 0.
    auto nothing = global->NewcPathGradientBrushN({});
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(nothing->Native(), 0);
    // The same factory is called by name here, so the cast checks that a late-bound caller gets a
    // real path-gradient brush.
    const Ref<pw::Object> late =
        pw::invoke(global, "NewcPathGradientBrush", pw::kMethod, {pw::Variant(path)}).toObject();
    ASSERT_TRUE(pw::refCast<cPathGradientBrush>(late));
    wrappertest::Canvas c(60, 40);
    ASSERT_EQ(c.g->FillRectangleN(made[0]->Native(), 0, 0, 60, 40), qoOk);
    // The default centre colour, black, at the centroid; white towards the edge.
    EXPECT_LT(qGreen(c.pixel(25, 15)), 16);
    // The ellipse is 50 wide, with its centre at x = 25. At x = 2 the colour is 2/25, about 8
    // percent, of the way from white to black, so green is near 235, well above 200.
    EXPECT_GT(qGreen(c.pixel(2, 15)), 200);
}

TEST_F(WrapperTest, ASpotLightFillsItsEllipseFromTheHotSpot)
{
    wrappertest::Canvas c(200, 200);
    ASSERT_EQ(c.g->ClearN(int32_t(0xFF808080)), qoOk);
    // A failing call first: the spot light leaves its status alone.
    EXPECT_EQ(c.g->FillRectangleN(0, 0, 0, 1, 1), qoInvalidParameter);
    constexpr int32_t kStart = int32_t(0xFFFFFF00), kEnd = int32_t(0xFF0000FF);
    // The centre (100, 100) with radii 50 and 30 gives the ellipse, and the hot spot (90, 95) lies
    // off centre so that mixing up the two shows. Of the outside points probed below, (55, 75) is
    // inside the bounding box but beyond the curve: 0.9² + 0.83² is about 1.5, over 1.
    c.g->DrawSpotLight(100, 100, 50, 30, 90, 95, 0, kStart, kEnd);
    EXPECT_EQ(c.g->GetLastStatus(), qoInvalidParameter);
    // The largest difference in any one of red, green and blue; alpha is left out.
    const auto gap = [](uint32_t a, uint32_t b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    EXPECT_LE(gap(c.pixel(90, 95), uint32_t(kStart)), 8);
    // From the hot spot at x = 90 to the edge at x = 50 is about 40 pixels. Two pixels inside the
    // edge, some 5 percent of the start colour remains, about 13 of 255 per channel, within the 40
    // allowed.
    EXPECT_LE(gap(c.pixel(52, 100), uint32_t(kEnd)), 40) << "the end colour at the edge";
    EXPECT_LE(gap(c.pixel(100, 72), uint32_t(kEnd)), 40);
    // Nothing outside the ellipse with bounds 50, 70, 100, 60.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{48, 100}, {152, 100}, {100, 68}, {100, 132}, {55, 75}})
        EXPECT_EQ(c.pixel(x, y), 0xFF808080u) << x << "," << y;
    // The successful clear sets the status back to qoOk, so the second spot light is checked from
    // the other side: it must not leave an error behind either.
    ASSERT_EQ(c.g->ClearN(int32_t(0xFF808080)), qoOk);
    c.g->DrawSpotLight(100, 100, 50, 30, 90, 95, 0, kStart, kEnd);
    EXPECT_EQ(c.g->GetLastStatus(), qoOk);
}
