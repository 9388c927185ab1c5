// The path wrapper: its forms build the same figures, its lifetime and
// status rules, its array checks, and drawing, filling and clipping with
// it through cGraphics.

#include "GuiApp.h"
#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cGraphicsPath.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GdipPath.h"

#include <QImage>

#include <functional>
#include <vector>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

namespace {
constexpr uint32_t kPathInk = 0xFF000000, kPathPaper = 0xFFFFFFFF;
constexpr int kPathCanvas = 80;

Ref<cGraphicsPath> newPath()
{
    auto p = makeRef<cGraphicsPath>();
    EXPECT_EQ(p->Create(), qoOk);
    return p;
}

// Reads the points from the layer by handle and not through the wrapper's getters, which have a
// test of their own. The count comes first because the vector has to be sized before the layer
// fills it.
std::vector<pw::gdip::PointF> pathPointsOf(const cGraphicsPath& path)
{
    int32_t n = 0;
    EXPECT_EQ(pw::gdip::getPointCount(path.handle(), n), pw::gdip::Status::Ok);
    std::vector<pw::gdip::PointF> out(static_cast<size_t>(n));
    EXPECT_EQ(pw::gdip::getPathPoints(path.handle(), out), pw::gdip::Status::Ok);
    return out;
}

// std::pair brings ==, so whole figures compare as vectors. The comparison is exact, with no
// tolerance for rounding.
std::vector<std::pair<float, float>> pathPairsOf(const cGraphicsPath& path)
{
    std::vector<std::pair<float, float>> out;
    for (const auto& p : pathPointsOf(path)) out.emplace_back(p.X, p.Y);
    return out;
}

// Turns each record into an Obj through CreateFromType. lower sets the array's lower bound and
// nothing else: setAt counts from zero, so element i goes in at i even when the array starts at 3.
template <class Obj, class Rec>
pw::Variant pathObjectArray(const std::vector<Rec>& records, int32_t lower = 0)
{
    pw::Array a = pw::Array::sized(pw::vt::Object, lower, int32_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        auto o = makeRef<Obj>();
        o->CreateFromType(records[i]);
        a.setAt(int64_t(i), pw::Variant(Ref<pw::Object>(o)));
    }
    return pw::Variant(std::move(a));
}

template <class Rec>
pw::Variant pathRecordArray(const std::vector<Rec>& rs, int32_t lower = 0)
{
    pw::Array a = pw::Array::sized(pw::vt::Record, lower, int32_t(rs.size()));
    for (size_t i = 0; i < rs.size(); ++i) a.setAt(int64_t(i), recordVariant(rs[i]));
    return pw::Variant(std::move(a));
}

Ref<cPointF> pathPointF(float x, float y)
{
    auto p = makeRef<cPointF>();
    p->CreateFromType(PointF{x, y});
    return p;
}
Ref<cPoint> pathPointI(int32_t x, int32_t y)
{
    auto p = makeRef<cPoint>();
    p->CreateFromType(POINT{x, y});
    return p;
}
Ref<cRectF> pathRectF(float x, float y, float w, float h)
{
    auto r = makeRef<cRectF>();
    r->Create(x, y, w, h);
    return r;
}
Ref<cRect> pathRectI(int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto r = makeRef<cRect>();
    r->Create(x, y, w, h);
    return r;
}

using PathBuild = std::function<int32_t(cGraphicsPath&)>;
struct PathForm {
    const char* name;
    PathBuild build;
};

// Every form of a family adds the same points as the first.
void expectSamePathFigures(const std::vector<PathForm>& forms)
{
    // forms must hold at least one row, since front() of an empty vector is undefined. The first
    // row sets the points that the others are held to.
    auto first = newPath();
    ASSERT_EQ(forms.front().build(*first), qoOk) << forms.front().name;
    const auto expected = pathPairsOf(*first);
    // An empty figure would equal any other empty one. A failed ASSERT leaves this helper, not the
    // test that called it, so later families still run.
    ASSERT_FALSE(expected.empty()) << forms.front().name;
    for (const PathForm& f : forms) {
        auto p = newPath();
        EXPECT_EQ(f.build(*p), qoOk) << f.name;
        EXPECT_EQ(p->GetLastStatus(), qoOk) << f.name;
        EXPECT_EQ(pathPairsOf(*p), expected) << f.name;
    }
}
}  // namespace

class GraphicsPathTest : public WrapperTest {};

TEST_F(GraphicsPathTest, LifetimeAndStatusFollowTheWrapperRules)
{
    auto fresh = makeRef<cGraphicsPath>();
    EXPECT_EQ(fresh->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_FALSE(fresh->IsAvailable());
    EXPECT_EQ(fresh->AddLine(0, 0, 1, 1), qoInvalidParameter) << "the layer's answer to handle 0";

    auto empty = makeRef<cGraphicsPath>();
    // Cloning without a path still returns an object, one with handle 0. The failure is recorded
    // in both the copy and the source.
    auto copy = empty->Clone();
    EXPECT_EQ(copy->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(copy->Native(), 0);
    EXPECT_EQ(empty->GetLastStatus(), qoInvalidParameter);

    auto path = newPath();
    EXPECT_TRUE(path->IsAvailable());
    // Winding is not the mode a path starts with, so the clone below shows that the mode is
    // carried over, and Reset() that it goes back.
    EXPECT_EQ(path->SetFillMode(qoGpFMWinding), qoOk);
    EXPECT_EQ(path->GetFillMode(), qoGpFMWinding);
    EXPECT_EQ(path->GetLastStatus(), qoOk);
    ASSERT_EQ(path->AddRectangle(0, 0, 5, 5), qoOk);
    auto clone = path->Clone();
    EXPECT_EQ(clone->GetLastStatus(), qoOk);
    EXPECT_NE(clone->Native(), path->Native());
    // A rectangle is 4 points; its closing edge is a flag on the last one, not a fifth point.
    EXPECT_EQ(clone->GetPointCount(), 4);
    EXPECT_EQ(clone->GetFillMode(), qoGpFMWinding);
    const int32_t before = path->Native();
    // Reset() swaps the path for a new one, so a number taken from Native() earlier no longer
    // names this path. The points are gone and the fill mode is alternate again.
    EXPECT_EQ(path->Reset(), qoOk);
    EXPECT_NE(path->Native(), before) << "a new handle";
    EXPECT_EQ(path->GetFillMode(), qoGpFMAlternate);
    EXPECT_EQ(path->GetPointCount(), 0);

    path->Dispose();
    EXPECT_EQ(path->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_EQ(path->Native(), 0);
    // This call leaves the invalid-parameter status behind, which is how the second Dispose()
    // below can be seen to set the status again.
    EXPECT_EQ(path->AddLine(0, 0, 1, 1), qoInvalidParameter);
    path->Dispose();
    EXPECT_EQ(path->GetLastStatus(), qoGdiplusNotInitialized) << "the second Dispose only sets 18";

    auto winding = makeRef<cGraphicsPath>();
    EXPECT_EQ(winding->Create(pw::Variant(int32_t(qoGpFMWinding))), qoOk);
    EXPECT_EQ(winding->GetFillMode(), qoGpFMWinding);
}

TEST_F(GraphicsPathTest, PathsAreTrackedAsKindFive)
{
    // Switched on before the first path is made, since the test counts exactly two entries. The
    // path made first comes first in the list and its clone second; disposing the path leaves the
    // clone's entry.
    LetMemoryMgrOnOff(true);
    auto path = newPath();
    auto clone = path->Clone();
    const auto entries = LiveObjectTracker::thisThread().entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].handle, path->handle());
    EXPECT_EQ(entries[0].kind, kind::Path);
    EXPECT_EQ(entries[1].kind, kind::Path);
    path->Dispose();
    EXPECT_EQ(LiveObjectTracker::thisThread().count(), 1);
}

TEST_F(GraphicsPathTest, EveryFormOfAFamilyAddsTheSameFigure)
{
    // Six ways to give one arc: box (10, 20, 100, 50), start 30 and sweep 120 degrees. Singles,
    // integers, objects and records must end in identical points, which works because the numbers
    // are whole.
    expectSamePathFigures({
        {"AddArcF", [](cGraphicsPath& p) { return p.AddArcF(10, 20, 100, 50, 30, 120); }},
        {"AddArc", [](cGraphicsPath& p) { return p.AddArc(10, 20, 100, 50, 30, 120); }},
        {"AddArcRectF", [](cGraphicsPath& p) { return p.AddArcRectF(pathRectF(10, 20, 100, 50), 30, 120); }},
        {"AddArcRect", [](cGraphicsPath& p) { return p.AddArcRect(pathRectI(10, 20, 100, 50), 30, 120); }},
        // One record is read in edge form: (10, 20, 110, 70) is 100 × 50.
        {"AddArcRectFN",
         [](cGraphicsPath& p) {
             return p.AddArcRectFN(RECTF{10, 20, 110, 70}, 30, 120);
         }},
        {"AddArcRectN",
         [](cGraphicsPath& p) {
             return p.AddArcRectN(RECT{10, 20, 110, 70}, 30, 120);
         }},
    });
    expectSamePathFigures({
        {"AddPieF", [](cGraphicsPath& p) { return p.AddPieF(1, 2, 30, 40, -10, 200); }},
        {"AddPie", [](cGraphicsPath& p) { return p.AddPie(1, 2, 30, 40, -10, 200); }},
        {"AddPieRectF", [](cGraphicsPath& p) { return p.AddPieRectF(pathRectF(1, 2, 30, 40), -10, 200); }},
        {"AddPieRectFN",
         [](cGraphicsPath& p) {
             // Edge form again: 1 + 30 = 31 and 2 + 40 = 42. The ellipse and rectangle records
             // below follow the same sum.
             return p.AddPieRectFN(RECTF{1, 2, 31, 42}, -10, 200);
         }},
        {"AddPieRect", [](cGraphicsPath& p) { return p.AddPieRect(pathRectI(1, 2, 30, 40), -10, 200); }},
        {"AddPieRectN",
         [](cGraphicsPath& p) {
             return p.AddPieRectN(RECT{1, 2, 31, 42}, -10, 200);
         }},
    });
    expectSamePathFigures({
        {"AddEllipseF", [](cGraphicsPath& p) { return p.AddEllipseF(1, 2, 30, 40); }},
        {"AddEllipse", [](cGraphicsPath& p) { return p.AddEllipse(1, 2, 30, 40); }},
        {"AddEllipseRectF", [](cGraphicsPath& p) { return p.AddEllipseRectF(pathRectF(1, 2, 30, 40)); }},
        {"AddEllipseRectFN",
         [](cGraphicsPath& p) {
             return p.AddEllipseRectFN(RECTF{1, 2, 31, 42});
         }},
        {"AddEllipseRect", [](cGraphicsPath& p) { return p.AddEllipseRect(pathRectI(1, 2, 30, 40)); }},
        {"AddEllipseRectN",
         [](cGraphicsPath& p) {
             return p.AddEllipseRectN(RECT{1, 2, 31, 42});
         }},
    });
    expectSamePathFigures({
        {"AddRectangleF", [](cGraphicsPath& p) { return p.AddRectangleF(1, 2, 30, 40); }},
        {"AddRectangle", [](cGraphicsPath& p) { return p.AddRectangle(1, 2, 30, 40); }},
        {"AddRectangleRectF", [](cGraphicsPath& p) { return p.AddRectangleRectF(pathRectF(1, 2, 30, 40)); }},
        {"AddRectangleRectFN",
         [](cGraphicsPath& p) {
             return p.AddRectangleRectFN(RECTF{1, 2, 31, 42});
         }},
        {"AddRectangleRect", [](cGraphicsPath& p) { return p.AddRectangleRect(pathRectI(1, 2, 30, 40)); }},
        {"AddRectangleRectN",
         [](cGraphicsPath& p) {
             return p.AddRectangleRectN(RECT{1, 2, 31, 42});
         }},
    });
    expectSamePathFigures({
        {"AddLineF", [](cGraphicsPath& p) { return p.AddLineF(1, 2, 3, 4); }},
        {"AddLine", [](cGraphicsPath& p) { return p.AddLine(1, 2, 3, 4); }},
        {"AddLinePointF", [](cGraphicsPath& p) { return p.AddLinePointF(pathPointF(1, 2), pathPointF(3, 4)); }},
        {"AddLinePointFN",
         [](cGraphicsPath& p) {
             return p.AddLinePointFN(PointF{1, 2}, PointF{3, 4});
         }},
        {"AddLinePoint", [](cGraphicsPath& p) { return p.AddLinePoint(pathPointI(1, 2), pathPointI(3, 4)); }},
        {"AddLinePointN",
         [](cGraphicsPath& p) {
             return p.AddLinePointN(POINT{1, 2}, POINT{3, 4});
         }},
    });
    expectSamePathFigures({
        {"AddBezierF", [](cGraphicsPath& p) { return p.AddBezierF(1, 2, 3, 4, 5, 6, 7, 8); }},
        {"AddBezier", [](cGraphicsPath& p) { return p.AddBezier(1, 2, 3, 4, 5, 6, 7, 8); }},
        {"AddBezierPointF",
         [](cGraphicsPath& p) {
             return p.AddBezierPointF(pathPointF(1, 2), pathPointF(3, 4), pathPointF(5, 6), pathPointF(7, 8));
         }},
        {"AddBezierPointFn",
         [](cGraphicsPath& p) {
             return p.AddBezierPointFn(PointF{1, 2}, PointF{3, 4}, PointF{5, 6}, PointF{7, 8});
         }},
        {"AddBezierPoint",
         [](cGraphicsPath& p) {
             return p.AddBezierPoint(pathPointI(1, 2), pathPointI(3, 4), pathPointI(5, 6), pathPointI(7, 8));
         }},
        {"AddBezierPointL",
         [](cGraphicsPath& p) {
             return p.AddBezierPointL(POINT{1, 2}, POINT{3, 4}, POINT{5, 6}, POINT{7, 8});
         }},
    });

    // Array families: objects and records, singles and integers, any lower
    // bound; lCount takes the first elements.
    const std::vector<POINT> ints{{5, 30}, {15, 8}, {25, 30}, {35, 8}, {45, 30}, {55, 8}, {65, 30}, {99, 99}};
    // Made from ints so that both lists hold the same points; whole numbers this small are exact
    // as floats. The eighth point is beyond the counts in the table, the largest of which is 7.
    std::vector<PointF> singles;
    for (const POINT& p : ints) singles.push_back({float(p.X), float(p.Y)});
    // Lower bounds 3, −2, 1 and 0 over equal points: the figures can agree only if the forms start
    // at the first element wherever the array begins.
    const pw::Variant f = pathObjectArray<cPointF>(singles, 3), fn = pathRecordArray(singles, -2),
                      base = pathObjectArray<cPoint>(ints, 1), n = pathRecordArray(ints);
    using A = const pw::Variant&;
    // The four forms of one family behind a common signature: objects and records of singles, then
    // objects and records of integers. Further arguments such as the tension are fixed inside the
    // lambdas, so the loop below can treat the families alike.
    struct Family {
        const char* name;
        std::function<int32_t(cGraphicsPath&, A, int32_t)> fForm, fnForm, form, nForm;
        // Passed on the calls that must succeed. Béziers need 3n + 1 points, so their 7 makes two
        // segments.
        int32_t count;
    };
    // In curve 3 the 1 and 3 are the first segment to use and how many: 6 points have 5 segments,
    // and this takes the three from point 1 to point 4, counted from zero.
    const Family families[] = {
        {"Béziers", [](cGraphicsPath& p, A a, int32_t c) { return p.AddBeziersPointF(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddBeziersPointFN(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddBeziersPoint(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddBeziersPointN(a, c); }, 7},
        {"closed curve", [](cGraphicsPath& p, A a, int32_t c) { return p.AddClosedCurveF(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddClosedCurveFN(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddClosedCurve(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddClosedCurveN(a, c); }, 5},
        {"closed curve 2", [](cGraphicsPath& p, A a, int32_t c) { return p.AddClosedCurveF2(a, c, 0.8f); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddClosedCurveFN2(a, c, 0.8f); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddClosedCurve2(a, c, 0.8f); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddClosedCurveN2(a, c, 0.8f); }, 5},
        {"curve", [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurveF(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurveFN(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurve(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurveN(a, c); }, 6},
        {"curve 2", [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurveF2(a, c, 0.5f); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurveFN2(a, c, 0.5f); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurve2(a, c, 0.5f); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurveN2(a, c, 0.5f); }, 6},
        {"curve 3", [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurveF3(a, c, 1, 3, 0.7f); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurveFN3(a, c, 1, 3, 0.7f); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurve3(a, c, 1, 3, 0.7f); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddCurveN3(a, c, 1, 3, 0.7f); }, 6},
        {"lines", [](cGraphicsPath& p, A a, int32_t c) { return p.AddLinesF(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddLinesFN(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddLines(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddLinesN(a, c); }, 4},
        {"polygon", [](cGraphicsPath& p, A a, int32_t c) { return p.AddPolygonF(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddPolygonFN(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddPolygon(a, c); },
         [](cGraphicsPath& p, A a, int32_t c) { return p.AddPolygonN(a, c); }, 4},
    };
    for (const Family& k : families) {
        SCOPED_TRACE(k.name);
        expectSamePathFigures({
            {"F", [&](cGraphicsPath& p) { return k.fForm(p, f, k.count); }},
            {"FN", [&](cGraphicsPath& p) { return k.fnForm(p, fn, k.count); }},
            {"integer", [&](cGraphicsPath& p) { return k.form(p, base, k.count); }},
            {"N", [&](cGraphicsPath& p) { return k.nForm(p, n, k.count); }},
        });
        // A count outside the array, or of none, answers 2 and adds nothing.
        auto p = newPath();
        // 9 is one more than the eight elements. One path takes all the refused calls of a family,
        // so the point count at the end shows that none of them added anything.
        for (int32_t bad : {0, -1, 9}) {
            EXPECT_EQ(k.fForm(*p, f, bad), qoInvalidParameter) << bad;
            EXPECT_EQ(k.nForm(*p, n, bad), qoInvalidParameter) << bad;
        }
        EXPECT_EQ(k.fnForm(*p, pw::Variant(int32_t(3)), 1), qoInvalidParameter) << "not an array";
        EXPECT_EQ(p->GetPointCount(), 0);
    }
    // AddCurve2 and AddCurveF2 at 0.5 are the default curve.
    auto plain = newPath(), tense = newPath();
    ASSERT_EQ(plain->AddCurve(base, 6), qoOk);
    ASSERT_EQ(tense->AddCurveF2(f, 6, 0.5f), qoOk);
    EXPECT_EQ(pathPairsOf(*plain), pathPairsOf(*tense));
}

TEST_F(GraphicsPathTest, RectangleArraysReadOriginSizeAndAnswerAVariant)
{
    auto edge = newPath(), arrayPath = newPath();
    // The same four numbers, (10, 20, 110, 70), go through a single-record form here and through
    // an array form below. Here they mean edges: 110 − 10 = 100 wide and 70 − 20 = 50 high.
    ASSERT_EQ(edge->AddArcRectFN(RECTF{10, 20, 110, 70}, 0, 90), qoOk);
    auto arc = newPath();
    ASSERT_EQ(arc->AddArcF(10, 20, 100, 50, 0, 90), qoOk);
    EXPECT_EQ(pathPairsOf(*edge), pathPairsOf(*arc)) << "one record: edge form";

    // In an array the last two fields are width and height, so the rectangle ends at 10 + 110 =
    // 120 and 20 + 70 = 90. The answer is a Variant holding a Long and has to be unpacked with
    // toLong().
    const pw::Variant status = arrayPath->AddRectanglesFN(pathRecordArray(std::vector<RECTF>{{10, 20, 110, 70}}), 1);
    EXPECT_EQ(status.type(), pw::vt::Long);
    EXPECT_EQ(status.toLong(), qoOk);
    EXPECT_EQ(pathPairsOf(*arrayPath), (std::vector<std::pair<float, float>>{{10, 20}, {120, 20}, {120, 90}, {10, 90}}))
        << "arrays: origin-size form";

    const std::vector<RECT> rs{{1, 2, 3, 4}, {10, 10, 5, 5}};
    std::vector<RECTF> rfs;
    for (const RECT& r : rs) rfs.push_back({float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)});
    auto a = newPath(), b = newPath(), c = newPath(), d = newPath();
    // The rectangle objects are loaded from the same fields and must give the same points as the
    // records, so (10, 10, 5, 5) is a 5 × 5 square in all four arrays.
    EXPECT_EQ(a->AddRectangles(pathObjectArray<cRect>(rs), 2).toLong(), qoOk);
    EXPECT_EQ(b->AddRectanglesN(pathRecordArray(rs, 5), 2).toLong(), qoOk);
    EXPECT_EQ(c->AddRectanglesF(pathObjectArray<cRectF>(rfs), 2).toLong(), qoOk);
    EXPECT_EQ(d->AddRectanglesFN(pathRecordArray(rfs), 2).toLong(), qoOk);
    EXPECT_EQ(a->GetPointCount(), 8);
    for (const auto& p : {b, c, d}) EXPECT_EQ(pathPairsOf(*p), pathPairsOf(*a));
    EXPECT_EQ(a->AddRectangles(pathObjectArray<cRect>(rs), 3).toLong(), qoInvalidParameter);
    pw::Array holes = pw::Array::sized(pw::vt::Object, 0, 2);
    EXPECT_EQ(a->AddRectangles(pw::Variant(std::move(holes)), 2).toLong(), qoInvalidParameter) << "missing elements";
    EXPECT_EQ(a->GetLastStatus(), qoInvalidParameter);
}

TEST_F(GraphicsPathTest, MissingObjectsGiveTwoWithoutACall)
{
    auto p = newPath();
    EXPECT_EQ(p->AddArcRectF({}, 0, 90), qoInvalidParameter);
    EXPECT_EQ(p->AddEllipseRect({}), qoInvalidParameter);
    // One missing object is enough for a refusal: the valid start point is not added on its own.
    // The same holds for the third of the four Bézier points below.
    EXPECT_EQ(p->AddLinePointF(pathPointF(0, 0), {}), qoInvalidParameter);
    EXPECT_EQ(p->AddBezierPoint(pathPointI(0, 0), pathPointI(1, 1), {}, pathPointI(3, 3)), qoInvalidParameter);
    EXPECT_EQ(p->AddPath({}, false), qoInvalidParameter);
    EXPECT_EQ(p->AddStringPointF("x", 0, 12, {}), qoInvalidParameter);
    EXPECT_EQ(p->AddStringRect("x", 0, 12, {}), qoInvalidParameter);
    EXPECT_EQ(p->GetPointCount(), 0);
}

TEST_F(GraphicsPathTest, FiguresMarkersAndAddedPaths)
{
    auto p = newPath(), q = newPath();
    ASSERT_EQ(p->AddLine(0, 0, 10, 0), qoOk);
    ASSERT_EQ(q->AddLine(20, 0, 30, 0), qoOk);
    // With true, the first point of q joins p's figure as a line point, type 1. With false on the
    // next line it keeps type 0 and opens a figure of its own.
    EXPECT_EQ(p->AddPath(q, true), qoOk);
    EXPECT_EQ(p->AddPathN(q->Native(), false), qoOk);
    // 2 points from p and 2 from each copy of q make 6. The calls below change flags and order but
    // add no points, so the vector can be reused at this size.
    std::vector<uint8_t> types(6);
    ASSERT_EQ(pw::gdip::getPathTypes(p->handle(), types), pw::gdip::Status::Ok);
    EXPECT_EQ(types, (std::vector<uint8_t>{0, 1, 1, 1, 0, 1}));
    // The marker and the close flag both go on the last point: 0x20 + 0x80 + 1 = 0xA1.
    // CloseFigure() closes just the current figure; the first, still open, gets its 0x81 from
    // CloseAllFigures().
    EXPECT_EQ(p->SetMarker(), qoOk);
    EXPECT_EQ(p->CloseFigure(), qoOk);
    EXPECT_EQ(p->StartFigure(), qoOk);
    EXPECT_EQ(p->CloseAllFigures(), qoOk);
    ASSERT_EQ(pw::gdip::getPathTypes(p->handle(), types), pw::gdip::Status::Ok);
    EXPECT_EQ(types, (std::vector<uint8_t>{0, 1, 1, 0x81, 0, 0xA1}));
    EXPECT_EQ(p->ClearMarkers(), qoOk);
    // Reversing turns the order of the figures too: the two-point one now comes first as {0,
    // 0x81}, then the four-point one. The close flag ends up on each figure's new last point.
    // Without ClearMarkers() the marker bit would still be among these bytes.
    EXPECT_EQ(p->Reverse(), qoOk);
    ASSERT_EQ(pw::gdip::getPathTypes(p->handle(), types), pw::gdip::Status::Ok);
    EXPECT_EQ(types, (std::vector<uint8_t>{0, 0x81, 0, 1, 1, 0x81}));
    EXPECT_EQ(p->SetFillMode(7), qoInvalidParameter);
    EXPECT_EQ(p->GetLastStatus(), qoInvalidParameter);
}

TEST_F(GraphicsPathTest, TextOutlinesTakeTheirFormsAndRefuseANullFamily)
{
    // Qt's font code needs a gui application. Declared first, it is destroyed after the font
    // family and the paths.
    testsupport::ScopedGuiApp app;
    auto family = makeRef<cFontFamily>();
    ASSERT_EQ(family->Create("Arial"), qoOk);
    auto a = newPath(), b = newPath(), c = newPath(), d = newPath();
    // A missing length, and the −1 in the next call, both take the whole text.
    EXPECT_EQ(a->AddStringPointF("Ab", 0, 20, pathPointF(5, 6), pw::Variant::missing(), family), qoOk);
    EXPECT_EQ(b->AddStringPointFN("Ab", 0, 20, PointF{5, 6}, pw::Variant(int32_t(-1)), pw::Variant(family->Native())),
              qoOk);
    // A rectangle of size 0 × 0 at (5, 6) places the text just as the point (5, 6) does, so the
    // four forms can share one expected outline.
    EXPECT_EQ(c->AddStringRectF("Ab", 0, 20, pathRectF(5, 6, 0, 0), pw::Variant::missing(), family), qoOk);
    EXPECT_EQ(d->AddStringRectN("Ab", 0, 20, RECT{5, 6, 0, 0}, pw::Variant::missing(), pw::Variant(family->Native())),
              qoOk);
    EXPECT_GT(a->GetPointCount(), 8);
    for (const auto& p : {b, c, d}) EXPECT_EQ(pathPairsOf(*p), pathPairsOf(*a));
    auto shorter = newPath();
    // Length 1 leaves the outline of the first letter alone, so there must be fewer points than
    // for both letters.
    EXPECT_EQ(shorter->AddStringPoint("Ab", 0, 20, pathPointI(5, 6), pw::Variant(int32_t(1)), family), qoOk);
    EXPECT_LT(shorter->GetPointCount(), a->GetPointCount());
    auto none = newPath();
    EXPECT_EQ(none->AddStringPointF("Ab", 0, 20, pathPointF(5, 6)), qoInvalidParameter) << "a null family";
    EXPECT_EQ(none->GetPointCount(), 0);
}

// Figures drawn through a path give the direct members' pixels.
TEST_F(GraphicsPathTest, DrawPathAndFillPathGiveTheDirectMembersPixels)
{
    auto pen = makeRef<cPen>();
    ASSERT_EQ(pen->CreateFromColorN(int32_t(kPathInk), pw::Variant(3.0f)), qoOk);
    auto solid = makeRef<cSolidBrush>();
    ASSERT_EQ(solid->CreateN(int32_t(kPathInk)), qoOk);
    const auto brush = solid->Brush();
    const std::vector<PointF> five{{5, 60}, {20, 8}, {40, 70}, {60, 12}, {75, 65}};
    const std::vector<POINT> four{{5, 5}, {70, 0}, {0, 70}, {75, 75}};
    const std::vector<RECTF> rects{{5, 5, 20, 30}, {40, 10, 25, 50}};
    // Holds one figure twice: add puts it into a path, direct draws it with the cGraphics member.
    // fill chooses fillPath with the brush over DrawPath with the pen.
    struct Case {
        const char* name;
        PathBuild add;
        std::function<int32_t(cGraphics&)> direct;
        bool fill;
    };
    // The direct closed-curve fill takes its fill mode as an argument, 0 for alternate, which is
    // also the mode a new path starts with. If the two differed, self-crossing parts could be
    // filled differently.
    const Case cases[] = {
        {"DrawArc", [](cGraphicsPath& p) { return p.AddArc(5, 10, 70, 50, 30, 200); },
         [&](cGraphics& g) { return g.DrawArc(pen, 5, 10, 70, 50, 30, 200); }, false},
        {"DrawBeziers", [&](cGraphicsPath& p) { return p.AddBeziersPointN(pathRecordArray(four), 4); },
         [&](cGraphics& g) { return g.DrawBeziersPointN(pen->Native(), pathRecordArray(four), 4); }, false},
        {"DrawCurve3", [&](cGraphicsPath& p) { return p.AddCurveFN3(pathRecordArray(five), 5, 1, 2, 0.8f); },
         [&](cGraphics& g) { return g.DrawCurveFN3(pen->Native(), pathRecordArray(five), 5, 1, 2, 0.8f); }, false},
        {"FillClosedCurve2", [&](cGraphicsPath& p) { return p.AddClosedCurveFN2(pathRecordArray(five), 5, 0.6f); },
         [&](cGraphics& g) { return g.FillClosedCurveFN2(brush->Native(), pathRecordArray(five), 5, 0, 0.6f); }, true},
        {"DrawPie", [](cGraphicsPath& p) { return p.AddPie(5, 10, 70, 50, -20, 250); },
         [&](cGraphics& g) { return g.DrawPie(pen, 5, 10, 70, 50, -20, 250); }, false},
        {"FillPolygon", [&](cGraphicsPath& p) { return p.AddPolygonFN(pathRecordArray(five), 5); },
         [&](cGraphics& g) { return g.FillPolygonFN(brush->Native(), pathRecordArray(five), 5); }, true},
        {"DrawRectangles", [&](cGraphicsPath& p) { return p.AddRectanglesFN(pathRecordArray(rects), 2).toLong(); },
         [&](cGraphics& g) { return g.DrawRectanglesRectFN(pen->Native(), pathRecordArray(rects), 2); }, false},
        {"DrawEllipse", [](cGraphicsPath& p) { return p.AddEllipse(5, 10, 70, 50); },
         [&](cGraphics& g) { return g.DrawEllipse(pen, 5, 10, 70, 50); }, false},
    };
    // Sets up the canvas for both sides of a comparison, so background and smoothing are the same.
    // Smoothing shades the edge pixels, and these have to match as well.
    const auto drawn = [&](const std::function<int32_t(cGraphics&)>& draw) {
        wrappertest::Canvas c(kPathCanvas, kPathCanvas);
        EXPECT_EQ(c.g->ClearN(int32_t(kPathPaper)), qoOk);
        EXPECT_EQ(c.g->SetSmoothingMode(4), qoOk);
        EXPECT_EQ(draw(*c.g), qoOk);
        QImage out(kPathCanvas, kPathCanvas, QImage::Format_ARGB32);
        for (int y = 0; y < kPathCanvas; ++y)
            for (int x = 0; x < kPathCanvas; ++x) out.setPixel(x, y, c.pixel(x, y));
        return out;
    };
    for (const Case& k : cases) {
        auto path = newPath();
        ASSERT_EQ(k.add(*path), qoOk) << k.name;
        const QImage through =
            drawn([&](cGraphics& g) { return k.fill ? g.fillPath(brush, path) : g.DrawPath(pen, path); });
        EXPECT_EQ(through, drawn(k.direct)) << k.name;
        EXPECT_EQ(through, drawn([&](cGraphics& g) {
                      return k.fill ? g.FillPathN(brush->Native(), path->Native())
                                    : g.DrawPathN(pen->Native(), path->Native());
                  }))
            << k.name << " by handle";
    }
}

TEST_F(GraphicsPathTest, MissingToolsAndPathsAndPathClips)
{
    wrappertest::Canvas c(kPathCanvas, kPathCanvas);
    auto pen = makeRef<cPen>();
    ASSERT_EQ(pen->CreateFromColorN(int32_t(kPathInk), pw::Variant(3.0f)), qoOk);
    auto solid = makeRef<cSolidBrush>();
    ASSERT_EQ(solid->CreateN(int32_t(kPathInk)), qoOk);
    auto path = newPath();
    ASSERT_EQ(path->AddEllipse(10, 10, 40, 40), qoOk);
    EXPECT_EQ(c.g->DrawPath({}, path), qoInvalidParameter) << "handle 0 to the layer";
    EXPECT_EQ(c.g->DrawPath(pen, {}), qoInvalidParameter);
    EXPECT_EQ(c.g->fillPath({}, path), qoInvalidParameter);
    EXPECT_EQ(c.g->fillPath(solid->Brush(), {}), qoInvalidParameter);
    EXPECT_EQ(c.g->SetClipGraphicsPath({}), qoInvalidParameter);
    EXPECT_EQ(c.g->SetClipGraphicsPathN(0), qoInvalidParameter);

    // Cleared while no clip is set, so the paper reaches the whole canvas and the pixels read at
    // the end start out known.
    EXPECT_EQ(c.g->ClearN(int32_t(kPathPaper)), qoOk);
    ASSERT_EQ(c.g->SetClipGraphicsPath(path), qoOk);
    // The clip is a circle of radius 20 around (30, 30). (12, 12) lies in its bounding box but
    // about 25 from the centre, so clipping to the box would fail the next check.
    EXPECT_TRUE(c.g->IsVisible(30, 30));
    EXPECT_FALSE(c.g->IsVisible(12, 12));
    ASSERT_EQ(c.g->SetClipGraphicsPathN(path->Native(), pw::Variant(int32_t(qoGpCombineModeComplement))), qoOk)
        << "the complement of the ellipse in itself: nothing";
    EXPECT_FALSE(c.g->IsVisible(30, 30));
    // The clip is empty by now, and excluding something from nothing leaves nothing. After the
    // reset the exclusion starts from the whole canvas.
    ASSERT_EQ(c.g->ResetClip(), qoOk);
    ASSERT_EQ(c.g->SetClipGraphicsPathN(path->Native(), pw::Variant(int32_t(qoGpCombineModeExclude))), qoOk);
    ASSERT_EQ(c.g->FillRectangle(solid->Brush(), 0, 0, kPathCanvas, kPathCanvas), qoOk);
    EXPECT_EQ(c.pixel(30, 30), kPathPaper);
    EXPECT_EQ(c.pixel(5, 5), kPathInk);
}

TEST_F(GraphicsPathTest, TheFactoryMakesPathsWithTheirFillMode)
{
    auto global = makeRef<cGDIPlusGlobal>();
    auto plain = global->NewcGraphicsPath();
    EXPECT_TRUE(plain->IsAvailable());
    EXPECT_EQ(plain->GetFillMode(), qoGpFMAlternate);
    auto winding = global->NewcGraphicsPath(pw::Variant(int32_t(1)));
    EXPECT_EQ(winding->GetFillMode(), qoGpFMWinding);
    // A refused mode does not make the factory return null. The object carries the failure as its
    // status, so a caller has to read that.
    auto bad = global->NewcGraphicsPath(pw::Variant(int32_t(5)));
    EXPECT_EQ(bad->GetLastStatus(), qoInvalidParameter) << "returned whatever it answered";
    // Late bound by name.
    pw::Variant made = pw::invoke(global, "NewcGraphicsPath", pw::kMethod);
    auto late = pw::refCast<cGraphicsPath>(made.toObject());
    ASSERT_TRUE(late);
    EXPECT_EQ(pw::invoke(late, "AddLine", pw::kMethod, {int32_t(0), int32_t(0), int32_t(5), int32_t(5)}).toLong(),
              qoOk);
    EXPECT_EQ(pw::invoke(late, "GetPointCount", pw::kMethod).toLong(), 2);
    EXPECT_EQ(pw::invoke(late, "AddRectangles", pw::kMethod,
                         {pathObjectArray<cRect>(std::vector<RECT>{{0, 0, 4, 4}}), int32_t(1)})
                  .type(),
              pw::vt::Long);
}

TEST_F(GraphicsPathTest, BoundsAndLastPointLoadOnlyOnSuccess)
{
    auto path = newPath();
    ASSERT_EQ(path->AddRectangle(10, 20, 100, 50), qoOk);
    Ref<cRectF> made;
    EXPECT_EQ(path->GetBoundsF(made), qoOk);
    ASSERT_TRUE(made);
    EXPECT_EQ((std::vector<float>{made->Left(), made->Top(), made->Width(), made->Height()}),
              (std::vector<float>{10, 20, 100, 50}));
    // The output record uses Right and Bottom for width and height, 100 and 50, not for the edges
    // 110 and 70. Passed on to a single-record form such as AddRectangleRectFN, which reads edges,
    // it would give another rectangle.
    RECTF record{};
    EXPECT_EQ(path->GetBoundsFN(record), qoOk);
    EXPECT_EQ((std::vector<float>{record.Left, record.Top, record.Right, record.Bottom}),
              (std::vector<float>{10, 20, 100, 50}))
        << "origin-size form";
    auto pen = makeRef<cPen>();
    // A pen of 10 reaches 5 past the outline on each side: 10 − 5 = 5, 20 − 5 = 15, 100 + 10 = 110
    // and 50 + 10 = 60.
    ASSERT_EQ(pen->CreateFromColorN(int32_t(kPathInk), pw::Variant(10.0f)), qoOk);
    Ref<cRect> whole;
    EXPECT_EQ(path->GetBounds(whole, pw::Variant::missing(), pw::Variant(pen)), qoOk);
    ASSERT_TRUE(whole);
    EXPECT_EQ((std::vector<int32_t>{whole->Left(), whole->Top(), whole->Width(), whole->Height()}),
              (std::vector<int32_t>{5, 15, 110, 60}));
    RECT edge{};
    EXPECT_EQ(path->GetBoundsN(edge, pw::Variant(int32_t(0)), pw::Variant(pen->Native())), qoOk);
    // The width once more; the right edge itself is at 5 + 110 = 115. Matrix handle 0 did the same
    // here as the missing matrix above.
    EXPECT_EQ(edge.Right, 110);

    // Two ways to have nothing to report: a wrapper without a path, asked for bounds, and a
    // created path without points, asked for its last point. The references stay null in both.
    auto none = makeRef<cGraphicsPath>();
    Ref<cRectF> unset;
    EXPECT_EQ(none->GetBoundsF(unset), qoInvalidParameter);
    EXPECT_FALSE(unset) << "left unset";
    Ref<cPointF> last;
    auto empty = newPath();
    EXPECT_EQ(empty->GetLastPointF(last), qoInvalidParameter);
    EXPECT_FALSE(last);
    EXPECT_EQ(path->GetLastPointF(last), qoOk);
    ASSERT_TRUE(last);
    // The rectangle's points run clockwise from the upper left, so the last is the lower left:
    // (10, 20 + 50).
    EXPECT_EQ(last->X(), 10);
    EXPECT_EQ(last->Y(), 70);
}

TEST_F(GraphicsPathTest, PathPointsFillArraysFromZeroAsCountsSay)
{
    auto path = newPath();
    ASSERT_EQ(path->AddLine(1, 2, 3, 4), qoOk);
    // The start (5.5, 6.5) differs from the previous end (3, 4), so it counts as a point of its
    // own and the total is 4.
    ASSERT_EQ(path->AddLineF(5.5f, 6.5f, 7, 8), qoOk);
    const int32_t n = path->GetPointCount();
    ASSERT_EQ(n, 4);
    // The variant goes in holding one cPoint at lower bound 7 and comes out holding four elements
    // from 0, read below as cPointF. What the array was before does not matter.
    pw::Variant objects = pathObjectArray<cPoint>(std::vector<POINT>{{9, 9}}, 7);  // bounds replaced
    EXPECT_EQ(path->GetPathPointsF(objects, n), qoOk);
    const pw::Array& a = objects.array();
    EXPECT_EQ(a.lbound(), 0);
    ASSERT_EQ(a.size(), 4);
    const auto third = pw::refCast<cPointF>(a.at(2).toObject());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->X(), 5.5f);

    struct Case {
        int32_t count;
        int32_t status;
        float lastX;  // of the element at count - 1
    };
    // The array gets the size asked for in each case. 6 is more than the path has, and the last
    // record stays zero. 2 is too few: the status says so, and the record read back is zero, where
    // the path's second point has X = 3.
    const Case cases[] = {{4, qoOk, 7}, {6, qoOk, 0}, {2, qoInsufficientBuffer, 0}};
    for (const Case& k : cases) {
        pw::Variant recs;
        EXPECT_EQ(path->GetPathPointsFN(recs, k.count), k.status) << k.count;
        ASSERT_TRUE(recs.isArray()) << k.count;
        ASSERT_EQ(recs.array().size(), k.count);
        const auto rec = recordFrom<PointF>(recs.array().at(k.count - 1));
        EXPECT_EQ(rec.X, k.lastX) << k.count;
    }
    pw::Variant ints;
    EXPECT_EQ(path->GetPathPointsN(ints, 4), qoOk);
    EXPECT_EQ(recordFrom<POINT>(ints.array().at(2)).X, 6) << "rounded to the nearest";
    pw::Variant untouched(int32_t(5));
    // A count of 0 is refused before the variant is touched: it still holds its 5 and not an empty
    // array.
    EXPECT_EQ(path->GetPathPoints(untouched, 0), qoInvalidParameter);
    EXPECT_EQ(untouched.toLong(), 5);
}

TEST_F(GraphicsPathTest, HitTestsAndShapeChanges)
{
    // A circle of radius 20 around (20, 20). The pen of 4 makes its outline a band 18 to 22 from
    // the centre, so (40, 20) and (0, 20) hit it and the centre does not.
    auto path = newPath();
    ASSERT_EQ(path->AddEllipse(0, 0, 40, 40), qoOk);
    auto pen = makeRef<cPen>();
    ASSERT_EQ(pen->CreateFromColorN(int32_t(kPathInk), pw::Variant(4.0f)), qoOk);
    EXPECT_TRUE(path->IsVisible(20, 20));
    EXPECT_FALSE(path->IsVisibleF(1, 1));
    EXPECT_TRUE(path->IsVisiblePointF(pathPointF(20, 20)));
    EXPECT_TRUE(path->IsOutlineVisibleF(40, 20, pen));
    EXPECT_FALSE(path->IsOutlineVisible(20, 20, pen));
    EXPECT_TRUE(path->IsOutlineVisiblePointN(POINT{0, 20}, pen->Native()));
    // false can mean a miss or a failed call. The status tells which, and has to be read before
    // the next call replaces it; IsVisiblePointFN further down sets it back to ok.
    EXPECT_FALSE(path->IsOutlineVisibleF(40, 20, {}));
    EXPECT_EQ(path->GetLastStatus(), qoInvalidParameter);
    EXPECT_FALSE(path->IsVisiblePointF({}));
    EXPECT_EQ(path->GetLastStatus(), qoInvalidParameter);
    EXPECT_TRUE(path->IsVisiblePointFN(PointF{20, 20}));
    EXPECT_EQ(path->GetLastStatus(), qoOk);
    wrappertest::Canvas c(kPathCanvas, kPathCanvas);
    EXPECT_TRUE(path->IsVisibleF(20, 20, pw::Variant(c.g)));
    EXPECT_TRUE(path->IsVisibleN(20, 20, pw::Variant(c.g->Native())));

    // Transform needs its matrix; the shape changes keep their statuses.
    const int32_t before = path->GetPointCount();
    EXPECT_EQ(path->Transform({}), qoInvalidParameter);
    EXPECT_EQ(path->TransformN(0), qoInvalidParameter);
    EXPECT_EQ(path->GetPointCount(), before);
    auto m = makeRef<cMatrix>();
    // A shift of 10 to the right. The circle now spans x 10 to 50, and (45, 20) is inside it,
    // where it was 25 from the old centre.
    ASSERT_EQ(m->Create2(1, 0, 0, 1, 10, 0), qoOk);
    EXPECT_EQ(path->Transform(m), qoOk);
    EXPECT_TRUE(path->IsVisible(45, 20));
    EXPECT_EQ(path->Flatten(), qoOk);
    std::vector<uint8_t> types(static_cast<size_t>(path->GetPointCount()));
    ASSERT_EQ(pw::gdip::getPathTypes(path->handle(), types), pw::gdip::Status::Ok);
    // The low three bits hold the kind of point, and 3 is a Bézier point; the mask drops the close
    // flag and the marker. After Flatten() none of that kind may remain.
    EXPECT_TRUE(std::none_of(types.begin(), types.end(), [](uint8_t t) { return (t & 7) == 3; }));
    EXPECT_EQ(path->Flatten(pw::Variant::missing(), pw::Variant(0.0f)), qoInvalidParameter);
    EXPECT_EQ(path->Widen({}), qoInvalidParameter);
    EXPECT_EQ(path->WidenN(0), qoInvalidParameter);
    // m applies once more before the stroke is made: x 20 to 60, centre (40, 20). The path is then
    // the band around the circle, about 58 to 62 on the right, with the middle left open.
    EXPECT_EQ(path->Widen(pen, pw::Variant(m)), qoOk);
    EXPECT_TRUE(path->IsVisible(62, 20)) << "widened after the matrix: the edge at 60";
    EXPECT_FALSE(path->IsVisible(40, 20)) << "the middle is outside the stroke";
    EXPECT_EQ(path->Outline(), qoOk);
    EXPECT_EQ(path->OutlineN(pw::Variant(m->Native()), pw::Variant(0.5f)), qoOk);
}

TEST_F(GraphicsPathTest, WarpMapsTheSourceRectangleOntoThePoints)
{
    // The destination order is upper left, upper right, lower left, lower right.
    const std::vector<PointF> dest{{10, 10}, {90, 20}, {0, 60}, {70, 80}};
    auto path = newPath();
    ASSERT_EQ(path->AddRectangle(0, 0, 100, 50), qoOk);
    EXPECT_EQ(path->WarpN(pathRecordArray(dest), 4, RECTF{0, 0, 100, 50}), qoOk);
    pw::Variant got;
    ASSERT_EQ(path->GetPathPointsFN(got, 4), qoOk);
    // AddRectangle goes round the figure, so its third point is the lower right and its fourth the
    // lower left. The last two destination points therefore swap places here.
    const std::vector<PointF> expected{{10, 10}, {90, 20}, {70, 80}, {0, 60}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(recordFrom<PointF>(got.array().at(i)).X, expected[size_t(i)].X, 1e-3) << i;
        EXPECT_NEAR(recordFrom<PointF>(got.array().at(i)).Y, expected[size_t(i)].Y, 1e-3) << i;
    }
    auto other = newPath();
    ASSERT_EQ(other->AddRectangle(0, 0, 100, 50), qoOk);
    EXPECT_EQ(other->Warp(pathObjectArray<cPointF>(dest, 1), 4, pathRectF(0, 0, 100, 50), pw::Variant::missing(),
                          pw::Variant(int32_t(qoGpWarpModeBilinearEnum))),
              qoOk);
    EXPECT_EQ(pathPairsOf(*other), pathPairsOf(*path));
    EXPECT_EQ(other->Warp(pathObjectArray<cPointF>(dest), 4, {}), qoInvalidParameter) << "no source rectangle";
    // Four points went through above. 2 are refused, as is 5, one more than the array holds, and
    // then a source of width 0, which gives no scale to map by. The last comparison shows that the
    // path kept its earlier points.
    EXPECT_EQ(other->WarpN(pathRecordArray(dest), 2, RECTF{0, 0, 100, 50}), qoInvalidParameter);
    EXPECT_EQ(other->WarpN(pathRecordArray(dest), 5, RECTF{0, 0, 100, 50}), qoInvalidParameter);
    EXPECT_EQ(other->WarpN(pathRecordArray(dest), 4, RECTF{0, 0, 0, 50}), qoInvalidParameter);
    EXPECT_EQ(pathPairsOf(*other), pathPairsOf(*path)) << "unchanged";
}
