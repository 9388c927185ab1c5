// The linear-gradient brush wrapper: creation forms, colours, rectangle,
// wrap mode, gamma, blends, presets and transforms, pens made from it and
// its factories.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cImageAttributes.h"
#include "paintwell/gdiplus/cLinearGradientBrush.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Dispatch.h"

#include <vector>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

namespace {
// Colours cross the wrapper as signed 32-bit numbers, so the constants are cast once here and
// compare directly with what the getters return.
constexpr int32_t kLgRed = int32_t(0xFFFF0000), kLgBlue = int32_t(0xFF0000FF), kLgBlack = int32_t(0xFF000000),
                  kLgWhite = int32_t(0xFFFFFFFF);

Ref<cColor> lgColour(int32_t argb)
{
    auto c = makeRef<cColor>();
    c->SetValue(argb);
    return c;
}

pw::Variant lgSingles(std::vector<float> values, int32_t lower = 0)
{
    pw::Array a = pw::Array::sized(pw::vt::Single, lower, int32_t(values.size()));
    // setAt counts positions from 0 whatever the lower bound is, so the same loop fills an array
    // with bounds 0 to 2 or 1 to 3.
    for (size_t i = 0; i < values.size(); ++i) a.setAt(int64_t(i), pw::Variant(values[i]));
    return pw::Variant(std::move(a));
}

std::vector<float> lgSinglesFrom(const pw::Variant& v)
{
    std::vector<float> out;
    for (int64_t i = 0; i < v.array().size(); ++i) out.push_back(v.array().at(i).toSingle());
    return out;
}

// With no mode given the gradient runs left to right across the width. It is the common starting
// point for tests that then change colours, blend or transform.
Ref<cLinearGradientBrush> lgBlackToWhite(int32_t width = 100)
{
    auto b = makeRef<cLinearGradientBrush>();
    EXPECT_EQ(b->CreateLineBrushFromRectN(RECT{0, 0, width, 10}, kLgBlack, kLgWhite), qoOk);
    return b;
}
}  // namespace

TEST_F(WrapperTest, LinearBrushCreationFormsAndMissingObjects)
{
    auto b = makeRef<cLinearGradientBrush>();
    EXPECT_EQ(b->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_EQ(b->Native(), 0);
    auto p1 = makeRef<cPointF>();
    p1->Create(0, 0);
    auto p2 = makeRef<cPointF>();
    p2->Create(100, 0);
    ASSERT_EQ(b->CreateLineBrushF(p1, p2, lgColour(kLgRed), lgColour(kLgBlue)), qoOk);
    EXPECT_EQ(b->GetType(), qoGpBrushTypeLinearGradient);
    // Point2 missing: 2, and the earlier brush is gone.
    EXPECT_EQ(b->CreateLineBrushF(p1, {}, lgColour(kLgRed), lgColour(kLgBlue)), qoInvalidParameter);
    EXPECT_EQ(b->Native(), 0);
    EXPECT_FALSE(b->IsAvailable());

    // Without uMode the rectangle form runs left to right.
    auto r = makeRef<cRect>();
    r->Create(0, 0, 100, 100);
    ASSERT_EQ(b->CreateLineBrushFromRect(r, lgColour(kLgBlack), lgColour(kLgWhite)), qoOk);
    wrappertest::Canvas c(100, 100);
    ASSERT_EQ(c.g->FillRectangleN(b->Native(), 0, 0, 100, 100), qoOk);
    // The ramp is 100 pixels long, so green is about 255 * 2.5 / 100 = 6 at column 2 and about 249
    // at column 97. The limits leave some room for rounding.
    EXPECT_LT(qGreen(c.pixel(2, 50)), 12);
    EXPECT_GT(qGreen(c.pixel(97, 50)), 243);
    // Two rows of the same column must match exactly, which rules out a slanted or vertical
    // gradient.
    EXPECT_EQ(c.pixel(50, 5), c.pixel(50, 95));

    // Clamp is refused at creation and later.
    EXPECT_EQ(b->CreateLineBrushFromRectN(RECT{0, 0, 10, 10}, kLgRed, kLgBlue, pw::Variant(int32_t(qoGpWModeClamp))),
              qoInvalidParameter);
    ASSERT_EQ(b->CreateLineBrushFromRectWithAngleN(RECT{0, 0, 10, 10}, kLgRed, kLgBlue, 30.f, true,
                                                   pw::Variant(int32_t(qoGpWModeTileFlipX))),
              qoOk);
    EXPECT_EQ(b->GetWrapMode(), qoGpWModeTileFlipX);
    // Refusing the mode must not disturb the one in force, which is why it is read again
    // afterwards.
    EXPECT_EQ(b->SetWrapMode(qoGpWModeClamp), qoInvalidParameter);
    EXPECT_EQ(b->GetWrapMode(), qoGpWModeTileFlipX);
}

TEST_F(WrapperTest, LinearBrushColoursRectangleWrapAndGamma)
{
    auto b = lgBlackToWhite();
    ASSERT_EQ(b->SetLinearColorsN(kLgRed, kLgBlue), qoOk);
    pw::Variant colours;
    ASSERT_EQ(b->GetLinearColors(colours), qoOk);
    ASSERT_EQ(colours.array().lbound(), 0);
    ASSERT_EQ(colours.array().ubound(), 1);
    // This getter returns colour objects, so each element is cast back before its value is read;
    // the variant with N in its name returns plain numbers.
    EXPECT_EQ(pw::refCast<cColor>(colours.array().get(0).toObject())->GetValue(), kLgRed);
    EXPECT_EQ(pw::refCast<cColor>(colours.array().get(1).toObject())->GetValue(), kLgBlue);
    EXPECT_EQ(b->SetLinearColors(lgColour(kLgRed), {}), qoInvalidParameter);
    EXPECT_FALSE(b->GetGammaCorrection());

    auto made = makeRef<cLinearGradientBrush>();
    // Four different numbers, none of them zero, so fields that are swapped or left out cannot go
    // unnoticed.
    ASSERT_EQ(made->CreateLineBrushFromRectN(RECT{10, 20, 30, 40}, kLgRed, kLgBlue), qoOk);
    RECT r;
    ASSERT_EQ(made->GetRectangleN(r), qoOk);
    EXPECT_EQ(r, (RECT{10, 20, 30, 40}));

    // No handle: the status, and the rectangle made and zeroed.
    auto empty = makeRef<cLinearGradientBrush>();
    Ref<cRect> none;
    EXPECT_EQ(empty->GetRectangle(none), qoInvalidParameter);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->ToType(), (RECT{}));
    auto given = makeRef<cRectF>();
    // Filled with values other than zero first; otherwise the check could not tell clearing the
    // rectangle from leaving it alone.
    given->Create(1, 2, 3, 4);
    EXPECT_EQ(empty->GetRectangleF(given), qoInvalidParameter);
    EXPECT_EQ(given->ToType(), (RECTF{}));
    // The return value alone does not reveal the failure; the caller has to read the last status.
    EXPECT_EQ(empty->GetWrapMode(), 0);
    EXPECT_EQ(empty->GetLastStatus(), qoInvalidParameter);
}

TEST_F(WrapperTest, LinearBrushBlendsAndPresets)
{
    auto b = lgBlackToWhite();
    // Both arrays start with a marker value, so the refused call with count 0 can be seen to leave
    // them as they were.
    pw::Variant f = lgSingles({9}), p = lgSingles({9});
    EXPECT_EQ(b->GetBlend(0, f, p), qoInvalidParameter);
    EXPECT_EQ(lgSinglesFrom(f), std::vector<float>{9});
    EXPECT_EQ(lgSinglesFrom(p), std::vector<float>{9});

    ASSERT_EQ(b->SetBlend(3, lgSingles({0, 1, 0.5f}), lgSingles({0, 0.5f, 1})), qoOk);
    EXPECT_EQ(b->GetBlendCount(), 3);
    ASSERT_EQ(b->GetBlend(3, f, p), qoOk);
    EXPECT_EQ(lgSinglesFrom(f), (std::vector<float>{0, 1, 0.5f}));
    EXPECT_EQ(lgSinglesFrom(p), (std::vector<float>{0, 0.5f, 1}));
    // A count past either array, or below 1: 2 without a call.
    EXPECT_EQ(b->SetBlend(4, lgSingles({0, 1, 0.5f}), lgSingles({0, 0.5f, 1, 1})), qoInvalidParameter);
    EXPECT_EQ(b->SetBlend(0, lgSingles({0, 1}), lgSingles({0, 1})), qoInvalidParameter);
    EXPECT_EQ(b->GetBlendCount(), 3);

    ASSERT_EQ(b->SetBlendBellShape(0.5f), qoOk);
    // The number of points in a bell curve is chosen by the library, so it is asked for and not
    // assumed. The middle point then has to sit at the focus of 0.5 with full strength.
    const int32_t bell = b->GetBlendCount();
    ASSERT_EQ(b->GetBlend(bell, f, p), qoOk);
    EXPECT_EQ(p.array().get(bell / 2).toSingle(), 0.5f);
    EXPECT_FLOAT_EQ(f.array().get(bell / 2).toSingle(), 1.0f);
    // A triangle with its focus inside the range needs just a start, a peak and an end, hence
    // three points.
    ASSERT_EQ(b->SetBlendTriangularShape(0.25f, 0.5f), qoOk);
    EXPECT_EQ(b->GetBlendCount(), 3);

    // Colours with bounds 1 to 3 arrive in order.
    pw::Array colours = pw::Array::sized(pw::vt::Object, 1, 3);
    // Unlike setAt, set takes an index within the array's own bounds, so the first element here is
    // 1 and not 0.
    colours.set(1, pw::Variant(lgColour(kLgRed)));
    colours.set(2, pw::Variant(lgColour(int32_t(0xFF00FF00))));
    colours.set(3, pw::Variant(lgColour(kLgBlue)));
    // The positions start at 1 as well. Both arrays have to be read from their lower bound, or the
    // first colour would be lost and the last one read past the end.
    ASSERT_EQ(b->SetInterpolationColors(3, pw::Variant(colours), lgSingles({0, 0.5f, 1}, 1)), qoOk);
    EXPECT_EQ(b->GetInterpolationColorCount(), 3);
    pw::Variant back, positions;
    ASSERT_EQ(b->GetInterpolationColorsN(3, back, positions), qoOk);
    EXPECT_EQ(back.array().get(0).toLong(), kLgRed);
    EXPECT_EQ(back.array().get(1).toLong(), int32_t(0xFF00FF00));
    EXPECT_EQ(back.array().get(2).toLong(), kLgBlue);
    pw::Variant objects;
    ASSERT_EQ(b->GetInterpolationColors(3, objects, positions), qoOk);
    EXPECT_EQ(pw::refCast<cColor>(objects.array().get(2).toObject())->GetValue(), kLgBlue);
    // A missing element: 2.
    colours.set(2, pw::Variant(Ref<cColor>()));
    // The refusal must leave the earlier presets in place, since the drawing below still expects
    // red, green and blue.
    EXPECT_EQ(b->SetInterpolationColors(3, pw::Variant(colours), lgSingles({0, 0.5f, 1})), qoInvalidParameter);
    // The probes of three presets, each at its position.
    wrappertest::Canvas c(101, 10);
    ASSERT_EQ(c.g->FillRectangleN(b->Native(), 0, 0, 101, 10), qoOk);
    EXPECT_GT(qRed(c.pixel(0, 5)), 245);
    EXPECT_GT(qGreen(c.pixel(50, 5)), 245);
    // Column 99 and not 100, because the brush rectangle is 100 wide and the canvas 101: the last
    // column lies past the end of the gradient, where the wrap mode decides the colour.
    EXPECT_GT(qBlue(c.pixel(99, 5)), 245);
}

TEST_F(WrapperTest, LinearBrushTransformsAndPens)
{
    auto b = lgBlackToWhite();
    EXPECT_EQ(b->GetTransform({}), qoInvalidParameter);
    ASSERT_EQ(b->RotateTransform(90), qoOk);
    auto m = makeRef<cMatrix>();
    ASSERT_EQ(b->GetTransform(m), qoOk);
    pw::Variant elements;
    ASSERT_EQ(m->GetElements(elements), qoOk);
    // The elements of a matrix turned by 90 degrees begin with cos, sin, so the second one is 1.
    // It is compared with a tolerance because the sine is computed in floating point.
    EXPECT_NEAR(elements.array().get(1).toSingle(), 1, 1e-6);
    ASSERT_EQ(b->ResetTransform(), qoOk);
    ASSERT_EQ(b->TranslateTransform(5, 0), qoOk);
    // The last argument is the matrix order, here append: the scaling comes after the shift and
    // doubles it, 5 * 2 = 10. Prepended, the offset would stay 5.
    ASSERT_EQ(b->ScaleTransform(2, 1, pw::Variant(1)), qoOk);
    ASSERT_EQ(b->GetTransform(m), qoOk);
    EXPECT_EQ(m->offsetX(), 10.f);
    m->Dispose();

    auto pen = makeRef<cPen>();
    ASSERT_EQ(pen->CreateFromBrush(b->Brush(), 4.f), qoOk);
    // A pen made from a gradient has no single colour. The object form answers null and the number
    // form 0, and both report the wrong state.
    EXPECT_FALSE(pen->Color());
    EXPECT_EQ(pen->GetLastStatus(), qoWrongState);
    EXPECT_EQ(pen->ColorN(), 0);
    EXPECT_EQ(pen->GetLastStatus(), qoWrongState);
    EXPECT_EQ(pen->PenType(), qoGpPenTypeLinearGradient);
    EXPECT_EQ(pen->Brush()->GetType(), qoGpBrushTypeLinearGradient);
}

TEST_F(WrapperTest, LinearBrushFactoriesPassTheirArguments)
{
    auto global = makeRef<cGDIPlusGlobal>();
    auto pt1 = makeRef<cPoint>();
    pt1->Create(0, 0);
    auto pt2 = makeRef<cPoint>();
    pt2->Create(10, 0);
    auto rf = makeRef<cRectF>();
    rf->Create(1, 2, 3, 4);
    auto ri = makeRef<cRect>();
    ri->Create(1, 2, 3, 4);
    // A wrap mode that differs from the default, passed last to each factory, so a factory that
    // drops its final argument is found out.
    const pw::Variant flipX = pw::Variant(int32_t(qoGpWModeTileFlipX));
    const std::vector<Ref<cLinearGradientBrush>> made{
        global->NewcLinearGradientBrushF(global->NewcPointF(0, 0), global->NewcPointF(10, 0), lgColour(kLgRed),
                                         lgColour(kLgBlue), flipX),
        global->NewcLinearGradientBrushFN(PointF{0, 0}, PointF{10, 0}, kLgRed, kLgBlue, flipX),
        global->NewcLinearGradientBrush(pt1, pt2, lgColour(kLgRed), lgColour(kLgBlue), flipX),
        global->NewcLinearGradientBrushN(POINT{0, 0}, POINT{10, 0}, kLgRed, kLgBlue, flipX),
        global->NewcLinearGradientBrushRectF(rf, lgColour(kLgRed), lgColour(kLgBlue), flipX),
        global->NewcLinearGradientBrushRectFN(RECTF{1, 2, 3, 4}, kLgRed, kLgBlue, flipX),
        global->NewcLinearGradientBrushRect(ri, lgColour(kLgRed), lgColour(kLgBlue), flipX),
        global->NewcLinearGradientBrushRectN(RECT{1, 2, 3, 4}, kLgRed, kLgBlue, flipX),
        global->NewcLinearGradientBrushRectWithAngleF(rf, lgColour(kLgRed), lgColour(kLgBlue), 10, false, flipX),
        global->NewcLinearGradientBrushRectWithAngleFN(RECTF{1, 2, 3, 4}, kLgRed, kLgBlue, 10, true, flipX),
        global->NewcLinearGradientBrushRectWithAngle(ri, lgColour(kLgRed), lgColour(kLgBlue), 10, false, flipX),
        global->NewcLinearGradientBrushRectWithAngleN(RECT{1, 2, 3, 4}, kLgRed, kLgBlue, 10, true, flipX),
    };
    // Each form gets the same colours and mode, so one loop can check them all. Rectangles and
    // angles are not compared here, only success, wrap mode and the second colour.
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_TRUE(made[i]) << i;
        EXPECT_TRUE(made[i]->IsAvailable()) << i;
        EXPECT_EQ(made[i]->GetWrapMode(), qoGpWModeTileFlipX) << i;
        pw::Variant c;
        ASSERT_EQ(made[i]->GetLinearColorsN(c), qoOk);
        EXPECT_EQ(c.array().get(1).toLong(), kLgBlue) << i;
    }
    // Even with nothing usable to work from, the factory returns an object, so the reason can be
    // read from its status.
    auto failed = global->NewcLinearGradientBrushF({}, {}, {}, {});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->GetLastStatus(), qoInvalidParameter);
    // By name too.
    const Ref<pw::Object> late = pw::invoke(global, "NewcLinearGradientBrushRectN", pw::kMethod,
                                            {pw::Variant(RECT{0, 0, 5, 5}), kLgRed, kLgBlue})
                                     .toObject();
    ASSERT_TRUE(pw::refCast<cLinearGradientBrush>(late));
    // No blend was set on this brush, so 2 is the count a plain two-colour gradient reports.
    EXPECT_EQ(pw::invoke(late, "GetBlendCount", pw::kMethod).toLong(), 2);
}
