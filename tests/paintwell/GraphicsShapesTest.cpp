// The shape members of the graphics wrapper: every form of a family draws
// the same pixels from equivalent input, objects are checked before tools,
// arrays are read from their lower bound up to lCount.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"

#include <QImage>

#include <functional>
#include <vector>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

namespace {
// Colours are ARGB with full alpha. The wrapper takes them as signed 32-bit values, so calls cast
// them (kInk becomes -16777216), while pixel checks compare the unsigned form.
constexpr uint32_t kWhite = 0xFFFFFFFF, kInk = 0xFF000000;
// The square has room for the largest point coordinate used, 120, and for the first pixel outside
// the widest filled box, which starts at x = 120.
constexpr int kSide = 130;

using wrappertest::Canvas;

// One pen and one solid brush in kInk, handed out both as wrapper objects and as native handles,
// so that the object and handle forms of a member draw with equivalent tools. The member
// initializers make the two objects before the constructor body gives them their content.
struct Tools {
    Ref<cPen> pen = makeRef<cPen>();
    Ref<cSolidBrush> solid = makeRef<cSolidBrush>();
    Tools()
    {
        // EXPECT is needed here because the fatal ASSERT macros return from the function, which
        // does not compile in a constructor.
        EXPECT_EQ(pen->CreateFromColorN(int32_t(kInk), pw::Variant(3.0f)), qoOk);
        EXPECT_EQ(solid->CreateN(int32_t(kInk)), qoOk);
    }
    // The Fill members take a cBrush, not a cSolidBrush, so the solid brush is passed on through
    // its Brush() reference.
    Ref<cBrush> brush() const { return solid->Brush(); }
    int32_t penN() const { return pen->Native(); }
    // Goes through brush(), so the handle forms start from the same solid brush as the object
    // forms.
    int32_t brushN() const { return brush()->Native(); }
};

// Wraps each record in an Obj of its own and returns them as an object array in a Variant. Obj
// cannot be deduced and is named by the caller, while Rec follows from the vector; Obj needs a
// CreateFromType that accepts Rec.
template <class Obj, class Rec>
pw::Variant objects(const std::vector<Rec>& records, int32_t lower = 0)
{
    // The arguments are element type, lower bound and element count. An empty vector gives an
    // array with no elements.
    pw::Array a = pw::Array::sized(pw::vt::Object, lower, int32_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        auto o = makeRef<Obj>();
        o->CreateFromType(records[i]);
        // setAt counts positions from 0 whatever the lower bound is: with lower = 1, position 0 is
        // the element at index 1. The Ref is converted to the base Object because the array's
        // element type is Object, not Obj.
        a.setAt(int64_t(i), pw::Variant(Ref<pw::Object>(o)));
    }
    return pw::Variant(std::move(a));
}

// Same layout as objects(), but the elements are the plain records themselves, the input that the
// N and FN array members take.
template <class Rec>
pw::Variant records(const std::vector<Rec>& rs, int32_t lower = 0)
{
    pw::Array a = pw::Array::sized(pw::vt::Record, lower, int32_t(rs.size()));
    for (size_t i = 0; i < rs.size(); ++i) a.setAt(int64_t(i), recordVariant(rs[i]));
    return pw::Variant(std::move(a));
}

// Widens whole-number points to floats. The small coordinates used here are exact in a float, so
// the F and FN forms get the same geometry as the integer forms and can be compared pixel by
// pixel.
std::vector<PointF> singles(const std::vector<POINT>& ps)
{
    std::vector<PointF> out;
    for (const POINT& p : ps) out.push_back({float(p.X), float(p.Y)});
    return out;
}

// The four array forms of a family from one list of points.
struct PointArrays {
    // Named after the member suffixes they feed: f holds cPointF objects, fn PointF records, base
    // cPoint objects for the forms without a suffix, and n POINT records. All four start at index
    // 0.
    pw::Variant f, fn, base, n;
    // The number of elements in each of the four arrays, passed as the count argument of the array
    // members.
    int32_t count;
    explicit PointArrays(const std::vector<POINT>& ps)
        : f(objects<cPointF>(singles(ps))),
          fn(records(singles(ps))),
          base(objects<cPoint>(ps)),
          n(records(ps)),
          count(int32_t(ps.size()))
    {
    }
};

// Takes origin and size, unlike a single RECTF record, which is passed by edges: rectF(10, 20,
// 100, 50) covers the same box as RECTF{10, 20, 110, 70}.
Ref<cRectF> rectF(float x, float y, float w, float h)
{
    auto r = makeRef<cRectF>();
    r->Create(x, y, w, h);
    return r;
}
Ref<cRect> rect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto r = makeRef<cRect>();
    r->Create(x, y, w, h);
    return r;
}
Ref<cPointF> pointF(float x, float y)
{
    auto p = makeRef<cPointF>();
    p->CreateFromType(PointF{x, y});
    return p;
}
Ref<cPoint> point(int32_t x, int32_t y)
{
    auto p = makeRef<cPoint>();
    p->CreateFromType(POINT{x, y});
    return p;
}

// Copies the canvas into a QImage so that two drawings can be compared with one ==. ARGB32 keeps
// the alpha channel, so a difference in alpha alone also counts as a difference.
QImage pixelsOf(const Canvas& c)
{
    QImage out(kSide, kSide, QImage::Format_ARGB32);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) out.setPixel(x, y, c.pixel(x, y));
    return out;
}

using Draw = std::function<int32_t(cGraphics&, const Tools&)>;
// One way to make a drawing. The callable returns the member's status, and the name identifies the
// form in failure messages.
struct Form {
    const char* name;
    Draw draw;
};

// The pixels a form draws on a white canvas; its status must be 0 and kept.
QImage drawnBy(const Form& form)
{
    // Canvas and tools are made anew for each form, so no pixel, status or tool setting can carry
    // over from the form before.
    Canvas c(kSide, kSide);
    Tools t;
    EXPECT_EQ(c.g->ClearN(int32_t(kWhite)), qoOk);
    EXPECT_EQ(form.draw(*c.g, t), qoOk) << form.name;
    EXPECT_EQ(c.g->GetLastStatus(), qoOk) << form.name;
    return pixelsOf(c);
}

// Draws each form and compares it with the first one, which is the reference. The list must not be
// empty, because front() is read without a check. The checks are EXPECTs, so one differing form
// does not hide the results of those after it.
void expectAlike(const std::vector<Form>& forms)
{
    const QImage first = drawnBy(forms.front());
    QImage blank(kSide, kSide, QImage::Format_ARGB32);
    blank.fill(kWhite);
    // Without this check a family whose members all draw nothing would pass, since blank images
    // equal each other.
    EXPECT_NE(first, blank) << forms.front().name << " drew nothing";
    for (size_t i = 1; i < forms.size(); ++i)
        EXPECT_EQ(drawnBy(forms[i]), first) << forms[i].name << " differs from " << forms.front().name;
}

}  // namespace

// Builds the eight forms of a box member by pasting suffixes to Name. The tool argument is used as
// written, while toolN gets its parentheses here, hence brush() beside brushN at the call. Extra
// arguments must bring their own leading comma, which an empty first argument supplies: ", ,
// 30.0f, 200.0f" turns "50" into "50, 30.0f, 200.0f", and with no extras nothing is added. The box
// is 100 by 50 at (10, 20), so the single records hold the edges 110 and 70.
#define PW_BOX_FAMILY(Name, tool, toolN, ...)                                                                         \
    std::vector<Form>                                                                                                 \
    {                                                                                                                 \
        {#Name "F", [](cGraphics& g, const Tools& t) { return g.Name##F(t.tool, 10, 20, 100, 50 __VA_ARGS__); }},     \
            {#Name "FN",                                                                                              \
             [](cGraphics& g, const Tools& t) { return g.Name##FN(t.toolN(), 10, 20, 100, 50 __VA_ARGS__); }},        \
            {#Name, [](cGraphics& g, const Tools& t) { return g.Name(t.tool, 10, 20, 100, 50 __VA_ARGS__); }},        \
            {#Name "N",                                                                                               \
             [](cGraphics& g, const Tools& t) { return g.Name##N(t.toolN(), 10, 20, 100, 50 __VA_ARGS__); }},         \
            {#Name "RectF",                                                                                           \
             [](cGraphics& g, const Tools& t) { return g.Name##RectF(t.tool, rectF(10, 20, 100, 50) __VA_ARGS__); }}, \
            {#Name "RectFN",                                                                                          \
             [](cGraphics& g, const Tools& t) {                                                                       \
                 return g.Name##RectFN(t.toolN(), RECTF{10, 20, 110, 70} __VA_ARGS__);                                \
             }},                                                                                                      \
            {#Name "Rect",                                                                                            \
             [](cGraphics& g, const Tools& t) { return g.Name##Rect(t.tool, rect(10, 20, 100, 50) __VA_ARGS__); }},   \
        {                                                                                                             \
#Name "RectN",                                                                                            \
                [](cGraphics & g,                                                                                     \
                   const Tools& t) { return g.Name##RectN(t.toolN(), paintwell::RECT{10, 20, 110, 70} __VA_ARGS__); } \
        }                                                                                                             \
    }

TEST_F(WrapperTest, EveryFormOfABoxFamilyDrawsTheSamePixels)
{
    // The two extra numbers of the arc and pie families are the start and sweep angles. FillPie
    // starts at -30, so a negative start angle is covered as well.
    const std::vector<std::vector<Form>> families{
        PW_BOX_FAMILY(DrawArc, pen, penN, , 30.0f, 200.0f), PW_BOX_FAMILY(DrawEllipse, pen, penN),
        PW_BOX_FAMILY(DrawPie, pen, penN, , 30.0f, 200.0f), PW_BOX_FAMILY(DrawRectangle, pen, penN),
        PW_BOX_FAMILY(FillEllipse, brush(), brushN),        PW_BOX_FAMILY(FillPie, brush(), brushN, , -30.0f, 100.0f),
        PW_BOX_FAMILY(FillRectangle, brush(), brushN),
    };
    // Each family is compared only within itself, against its own F form.
    for (const auto& family : families) expectAlike(family);
}
#undef PW_BOX_FAMILY

TEST_F(WrapperTest, EveryFormOfAPointFamilyDrawsTheSamePixels)
{
    // All coordinates are whole numbers, so the float and integer forms describe exactly the same
    // line.
    expectAlike({
        {"DrawLineF", [](cGraphics& g, const Tools& t) { return g.DrawLineF(t.pen, 10, 20, 100, 90); }},
        {"DrawLineFN", [](cGraphics& g, const Tools& t) { return g.DrawLineFN(t.penN(), 10, 20, 100, 90); }},
        {"DrawLine", [](cGraphics& g, const Tools& t) { return g.DrawLine(t.pen, 10, 20, 100, 90); }},
        {"DrawLineN", [](cGraphics& g, const Tools& t) { return g.DrawLineN(t.penN(), 10, 20, 100, 90); }},
        {"DrawLinePointF",
         [](cGraphics& g, const Tools& t) { return g.DrawLinePointF(t.pen, pointF(10, 20), pointF(100, 90)); }},
        {"DrawLinePointFN",
         [](cGraphics& g, const Tools& t) {
             // The braces build the point records directly from the parameter types of the member.
             return g.DrawLinePointFN(t.penN(), {10, 20}, {100, 90});
         }},
        {"DrawLinePoint",
         [](cGraphics& g, const Tools& t) { return g.DrawLinePoint(t.pen, point(10, 20), point(100, 90)); }},
        {"DrawLinePointN",
         [](cGraphics& g, const Tools& t) {
             return g.DrawLinePointN(t.penN(), {10, 20}, {100, 90});
         }},
    });
    // Start point, two control points and end point, the same numbers that the scalar Bezier forms
    // spell out.
    const std::vector<POINT> b{{10, 100}, {30, 10}, {90, 10}, {120, 100}};
    const PointArrays arrays(b);
    // A run of Bezier curves needs one start point and three more points per curve. Four points
    // are therefore exactly one curve, and the DrawBeziers array forms must match the single
    // DrawBezier forms.
    expectAlike({
        {"DrawBezierF",
         [](cGraphics& g, const Tools& t) { return g.DrawBezierF(t.pen, 10, 100, 30, 10, 90, 10, 120, 100); }},
        {"DrawBezierFN",
         [](cGraphics& g, const Tools& t) { return g.DrawBezierFN(t.penN(), 10, 100, 30, 10, 90, 10, 120, 100); }},
        {"DrawBezier",
         [](cGraphics& g, const Tools& t) { return g.DrawBezier(t.pen, 10, 100, 30, 10, 90, 10, 120, 100); }},
        {"DrawBezierN",
         [](cGraphics& g, const Tools& t) { return g.DrawBezierN(t.penN(), 10, 100, 30, 10, 90, 10, 120, 100); }},
        {"DrawBezierPointF",
         [](cGraphics& g, const Tools& t) {
             return g.DrawBezierPointF(t.pen, pointF(10, 100), pointF(30, 10), pointF(90, 10), pointF(120, 100));
         }},
        {"DrawBezierPointFN",
         [](cGraphics& g, const Tools& t) {
             return g.DrawBezierPointFN(t.penN(), {10, 100}, {30, 10}, {90, 10}, {120, 100});
         }},
        {"DrawBezierPoint",
         [](cGraphics& g, const Tools& t) {
             return g.DrawBezierPoint(t.pen, point(10, 100), point(30, 10), point(90, 10), point(120, 100));
         }},
        {"DrawBezierPointN",
         [&](cGraphics& g, const Tools& t) { return g.DrawBezierPointN(t.penN(), b[0], b[1], b[2], b[3]); }},
        {"DrawBeziersPointF", [&](cGraphics& g, const Tools& t) { return g.DrawBeziersPointF(t.pen, arrays.f, 4); }},
        {"DrawBeziersPointFN",
         [&](cGraphics& g, const Tools& t) { return g.DrawBeziersPointFN(t.penN(), arrays.fn, 4); }},
        {"DrawBeziersPoint", [&](cGraphics& g, const Tools& t) { return g.DrawBeziersPoint(t.pen, arrays.base, 4); }},
        {"DrawBeziersPointN", [&](cGraphics& g, const Tools& t) { return g.DrawBeziersPointN(t.penN(), arrays.n, 4); }},
    });
}

// Each array family in its four forms, and the forms that stand for another
// with GDI+'s defaults: tension 0.5, the alternate rule, the whole curve.
TEST_F(WrapperTest, EveryFormOfAnArrayFamilyDrawsTheSamePixels)
{
    const PointArrays a({{10, 10}, {120, 30}, {20, 60}, {110, 120}, {60, 5}});
    // Used as the element count and, less one, as the number of curve segments: five points give
    // four segments.
    const int32_t n = a.count;
// Builds the four array forms of a member. Digit is pasted after the suffix, so DrawCurve with 2
// gives DrawCurveF2, DrawCurveFN2, DrawCurve2 and DrawCurveN2, and an empty Digit gives the plain
// names. Extra arguments again need an empty first argument for their comma. The lambdas capture a
// and n by reference, so the forms must be run while both are in scope.
#define PW_ARRAY_FORMS(Name, Digit, tool, toolN, ...)                                                               \
    {#Name "F" #Digit, [&](cGraphics& g, const Tools& t) { return g.Name##F##Digit(t.tool, a.f, n __VA_ARGS__); }}, \
        {#Name "FN" #Digit,                                                                                         \
         [&](cGraphics& g, const Tools& t) { return g.Name##FN##Digit(t.toolN(), a.fn, n __VA_ARGS__); }},          \
        {#Name #Digit, [&](cGraphics& g, const Tools& t) { return g.Name##Digit(t.tool, a.base, n __VA_ARGS__); }}, \
    {                                                                                                               \
#Name "N" #Digit,                                                                                           \
            [&](cGraphics & g, const Tools& t) { return g.Name##N##Digit(t.toolN(), a.n, n __VA_ARGS__); }          \
    }
    // Each inner list is one comparison, so the numbered variants sit beside the plain ones:
    // DrawCurve compares twelve forms. DrawCurve3 is given offset 0 and n - 1 = 4 segments, the
    // whole curve. FillPolygon appears twice, without a fill mode and with mode 0, so its form
    // names occur twice in failure messages.
    const std::vector<std::vector<Form>> families{
        {PW_ARRAY_FORMS(DrawLinesPoint, , pen, penN)},
        {PW_ARRAY_FORMS(DrawPolygon, , pen, penN)},
        {PW_ARRAY_FORMS(DrawCurve, , pen, penN), PW_ARRAY_FORMS(DrawCurve, 2, pen, penN, , 0.5f),
         PW_ARRAY_FORMS(DrawCurve, 3, pen, penN, , 0, n - 1, 0.5f)},
        {PW_ARRAY_FORMS(DrawClosedCurve, , pen, penN), PW_ARRAY_FORMS(DrawClosedCurve, 2, pen, penN, , 0.5f)},
        {PW_ARRAY_FORMS(FillClosedCurve, , brush(), brushN), PW_ARRAY_FORMS(FillClosedCurve, 2, brush(), brushN, , 0)},
        {PW_ARRAY_FORMS(FillPolygon, , brush(), brushN),
         PW_ARRAY_FORMS(FillPolygon, , brush(), brushN, , pw::Variant(0))},
    };
#undef PW_ARRAY_FORMS
    for (const auto& family : families) expectAlike(family);

    // Rectangles: objects and records alike in origin-size form.
    const std::vector<paintwell::RECT> boxes{{10, 20, 110, 70}, {30, 30, 10, 10}};
    // Here 110 and 70 are width and height, not edges: the first box spans x 10 to 120 and y 20 to
    // 90. The same numbers passed as a single record would mean a smaller box.
    const pw::Variant rf = objects<cRectF>(std::vector<RECTF>{{10, 20, 110, 70}, {30, 30, 10, 10}}),
                      rfn = records(std::vector<RECTF>{{10, 20, 110, 70}, {30, 30, 10, 10}}), r = objects<cRect>(boxes),
                      rn = records(boxes);
    expectAlike({
        {"DrawRectangle twice",
         [](cGraphics& g, const Tools& t) {
             // The reference draws the boxes one at a time. Their order does not matter, since
             // both use the same opaque ink. The small outline lies inside the large one without
             // touching it, so an array form that skipped the second element would show a
             // difference.
             g.DrawRectangle(t.pen, 30, 30, 10, 10);
             return g.DrawRectangle(t.pen, 10, 20, 110, 70);
         }},
        {"DrawRectanglesRectF", [&](cGraphics& g, const Tools& t) { return g.DrawRectanglesRectF(t.pen, rf, 2); }},
        {"DrawRectanglesRectFN",
         [&](cGraphics& g, const Tools& t) { return g.DrawRectanglesRectFN(t.penN(), rfn, 2); }},
        {"DrawRectanglesRect", [&](cGraphics& g, const Tools& t) { return g.DrawRectanglesRect(t.pen, r, 2); }},
        {"DrawRectanglesRectN", [&](cGraphics& g, const Tools& t) { return g.DrawRectanglesRectN(t.penN(), rn, 2); }},
    });
    // One FillRectangle is enough as the reference, because the second box, 30 to 40 in both
    // directions, lies wholly inside the first and adds no new pixels when filled.
    expectAlike({
        {"FillRectangle", [](cGraphics& g, const Tools& t) { return g.FillRectangle(t.brush(), 10, 20, 110, 70); }},
        {"FillRectanglesRectF", [&](cGraphics& g, const Tools& t) { return g.FillRectanglesRectF(t.brush(), rf, 2); }},
        {"FillRectanglesRectFN",
         [&](cGraphics& g, const Tools& t) { return g.FillRectanglesRectFN(t.brushN(), rfn, 2); }},
        {"FillRectanglesRect", [&](cGraphics& g, const Tools& t) { return g.FillRectanglesRect(t.brush(), r, 2); }},
        {"FillRectanglesRectN", [&](cGraphics& g, const Tools& t) { return g.FillRectanglesRectN(t.brushN(), rn, 2); }},
    });
}

TEST_F(WrapperTest, ArraysAreReadFromTheirLowerBoundUpToTheCount)
{
    const std::vector<POINT> five{{10, 10}, {100, 20}, {20, 100}, {120, 120}, {5, 120}};
    // The valid indices are 1 to 5. Reading has to begin at index 1, which holds five[0].
    const pw::Variant fromOne = records(five, 1);
    const PointArrays three({five[0], five[1], five[2]});
    // The count stops the reading after five[2]. Going on to the remaining points would add lines
    // that the three-point reference does not have.
    expectAlike({
        {"three of five from index 1",
         [&](cGraphics& g, const Tools& t) { return g.DrawLinesPointN(t.penN(), fromOne, 3); }},
        {"three", [&](cGraphics& g, const Tools& t) { return g.DrawLinesPoint(t.pen, three.base, 3); }},
    });

    Canvas c(kSide, kSide);
    Tools t;
    ASSERT_EQ(c.g->ClearN(int32_t(kWhite)), qoOk);
    // Position 1 is left unset, so the array has the right type and length but no object for its
    // middle point.
    pw::Array holed = pw::Array::sized(pw::vt::Object, 0, 3);
    holed.setAt(0, pw::Variant(Ref<pw::Object>(point(1, 1))));
    holed.setAt(2, pw::Variant(Ref<pw::Object>(point(9, 9))));
    const pw::Variant withHole(std::move(holed));
    struct Case {
        const char* name;
        std::function<int32_t()> call;
    };
    // Each call is expected to fail with qoInvalidParameter. The count of 6 is one more than the
    // five elements, and fill mode 2 lies outside GDI+'s two modes, 0 for alternate and 1 for
    // winding. The lambdas refer to the canvas, tools and arrays above, which stay alive through
    // the loop.
    const Case refused[] = {
        {"count 0", [&] { return c.g->DrawLinesPointN(t.penN(), fromOne, 0); }},
        {"count past the end", [&] { return c.g->DrawLinesPointN(t.penN(), fromOne, 6); }},
        {"an empty array",
         [&] { return c.g->DrawPolygon(t.pen, pw::Variant(pw::Array::sized(pw::vt::Object, 0, 0)), 1); }},
        {"not an array", [&] { return c.g->FillPolygonN(t.brushN(), pw::Variant(5), 1); }},
        {"a missing element", [&] { return c.g->DrawLinesPoint(t.pen, withHole, 3); }},
        {"records where objects go", [&] { return c.g->DrawLinesPoint(t.pen, fromOne, 3); }},
        {"no pen", [&] { return c.g->DrawCurve(Ref<cPen>(), three.base, 3); }},
        {"no brush", [&] { return c.g->FillClosedCurve2(Ref<cBrush>(), three.base, 3, 0); }},
        {"an unknown fill mode", [&] { return c.g->FillPolygon(t.brush(), three.base, 3, pw::Variant(2)); }},
        {"no rectangle nor pen", [&] { return c.g->DrawArcRect(Ref<cPen>(), Ref<cRect>(), 0, 90); }},
        {"no rectangle", [&] { return c.g->FillPieRectF(t.brush(), Ref<cRectF>(), 0, 90); }},
        {"no second point", [&] { return c.g->DrawLinePoint(t.pen, point(1, 1), Ref<cPoint>()); }},
        {"a fourth point missing",
         [&] { return c.g->DrawBezierPointF(t.pen, pointF(1, 1), pointF(2, 2), pointF(3, 3), Ref<cPointF>()); }},
        {"a raw handle of nothing", [&] { return c.g->DrawArcN(0, 0, 0, 50, 50, 0, 90); }},
    };
    QImage blank(kSide, kSide, QImage::Format_ARGB32);
    blank.fill(kWhite);
    // The cases share one canvas, so each has to begin from a known status and a known picture.
    for (const Case& k : refused) {
        // A successful call here keeps the qoInvalidParameter of the previous case from being
        // mistaken for the result of the next one.
        ASSERT_EQ(c.g->ClearN(0), qoOk) << "status 0 before the call";
        // Runs after the other clear, because the pixel comparison below expects a white canvas.
        ASSERT_EQ(c.g->ClearN(int32_t(kWhite)), qoOk);
        EXPECT_EQ(k.call(), qoInvalidParameter) << k.name;
        // Read straight after the refused call, before the clears of the next round can replace
        // the stored status.
        EXPECT_EQ(c.g->GetLastStatus(), qoInvalidParameter) << k.name;
        // A refusal must come before any drawing. With the missing element, for instance, the
        // first point is valid, yet nothing may appear.
        EXPECT_EQ(pixelsOf(c), blank) << k.name << " drew";
    }

    // On a graphics never created every member answers 2 and keeps it.
    auto never = makeRef<cGraphics>();
    // The brush is a valid one, so the graphics itself is the only reason for the refusal.
    EXPECT_EQ(never->FillPieF(t.brush(), 0, 0, 5, 5, 0, 90), qoInvalidParameter);
    EXPECT_EQ(never->GetLastStatus(), qoInvalidParameter);
}

// The record of a single rectangle is in edge form, the records of an array
// in origin-size form.
TEST_F(WrapperTest, ASingleRectangleRecordIsReadByEdgesAndAnArrayOfThemByOriginAndSize)
{
    // Holds the same four numbers that the single-record call gets below, so any difference in the
    // result comes from how they are read.
    const pw::Variant one = records(std::vector<paintwell::RECT>{{10, 20, 110, 70}});
    for (bool single : {true, false}) {
        Canvas c(kSide, kSide);
        Tools t;
        ASSERT_EQ(c.g->ClearN(int32_t(kWhite)), qoOk);
        // The first call fills one record passed directly, the second an array with one element.
        ASSERT_EQ(single ? c.g->FillRectangleRectN(t.brushN(), {10, 20, 110, 70})
                         : c.g->FillRectanglesRectN(t.brushN(), one, 1),
                  qoOk);
        // The last filled pixel lies one before the far edge. Read as edges, 110 and 70 give 109
        // and 69; read as a size from (10, 20), they give 10 + 110 - 1 = 119 and 20 + 70 - 1 = 89.
        const int right = single ? 109 : 119, bottom = single ? 69 : 89;
        EXPECT_EQ(c.pixel(10, 20), kInk);
        EXPECT_EQ(c.pixel(right, bottom), kInk) << single;
        // The far corner must be inked while its neighbours to the right and below stay white,
        // which fixes both extents exactly. The furthest pixel read is at x = 120, still inside
        // the canvas.
        EXPECT_EQ(c.pixel(right + 1, bottom), kWhite) << single;
        EXPECT_EQ(c.pixel(right, bottom + 1), kWhite) << single;
    }
}
