// The layer's paths: the points and types each figure adds, figures that
// join or stand apart, reversing, markers and closing, drawing, filling
// and clipping with a path, and the values a path refuses.

#include "GdipTestSupport.h"
#include "GuiApp.h"

#include "platform/graphics/GdipMatrix.h"
#include "platform/graphics/GdipPath.h"
#include "platform/graphics/GdipPen.h"
#include "platform/graphics/GdipShapes.h"
#include "platform/graphics/GdipText.h"

#include <QImage>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace pw;
using gdip::FillMode;
using gdip::PointF;
using gdip::Status;
using gdiptest::Canvas;
using gdiptest::kInk;
using gdiptest::kWhite;
using gfx::Handle;
namespace pt = gdip::pathtype;

namespace {

// A path freed with the scope.
struct ScopedPath {
    Handle h = 0;
    explicit ScopedPath(FillMode mode = FillMode::Alternate) { EXPECT_EQ(gdip::createPath(mode, h), Status::Ok); }
    ~ScopedPath() { gdip::deletePath(h); }
    std::vector<PointF> points() const
    {
        int32_t n = 0;
        EXPECT_EQ(gdip::getPointCount(h, n), Status::Ok);
        std::vector<PointF> out(static_cast<size_t>(n));
        EXPECT_EQ(gdip::getPathPoints(h, out), Status::Ok);
        return out;
    }
    std::vector<int> types() const
    {
        int32_t n = 0;
        EXPECT_EQ(gdip::getPointCount(h, n), Status::Ok);
        std::vector<uint8_t> out(static_cast<size_t>(n));
        EXPECT_EQ(gdip::getPathTypes(h, out), Status::Ok);
        return {out.begin(), out.end()};
    }
};

struct PathTools {
    Handle pen = 0, brush = 0;
    PathTools()
    {
        EXPECT_EQ(gdip::createPen1(kInk, 3, gdip::Unit::World, pen), Status::Ok);
        EXPECT_EQ(gdip::createSolidFill(kInk, brush), Status::Ok);
    }
    ~PathTools()
    {
        gdip::deletePen(pen);
        gdip::deleteBrush(brush);
    }
};

constexpr int kPathSide = 60;

QImage imageOf(const Canvas& c)
{
    QImage out(kPathSide, kPathSide, QImage::Format_ARGB32);
    for (int y = 0; y < kPathSide; ++y)
        for (int x = 0; x < kPathSide; ++x) out.setPixel(x, y, c.pixel(x, y));
    return out;
}

using CanvasDraw = std::function<Status(Handle graphics, const PathTools&)>;
QImage antialiased(const CanvasDraw& draw)
{
    Canvas c(kPathSide, kPathSide);
    EXPECT_EQ(gdip::setSmoothingMode(c.graphics, 4), Status::Ok);
    PathTools t;
    EXPECT_EQ(draw(c.graphics, t), Status::Ok);
    return imageOf(c);
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < kPathSide; ++y)
        for (int x = 0; x < kPathSide; ++x)
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst,
                                 std::abs(int((a.pixel(x, y) >> shift) & 0xFF) - int((b.pixel(x, y) >> shift) & 0xFF)));
    return worst;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

// The documented point counts and GDI+'s type bytes of each figure.
TEST_F(GdipTest, EachFigureAddsItsDocumentedPointsAndTypes)
{
    const std::vector<PointF> three{{5, 5}, {30, 10}, {15, 35}};
    struct Case {
        const char* name;
        std::function<Status(Handle)> add;
        std::vector<int> types;
    };
    const int B = pt::kBezier, L = pt::kLine, S = pt::kStart, C = pt::kClose;
    const Case cases[] = {
        {"line", [](Handle p) { return gdip::addPathLine(p, 1, 2, 3, 4); }, {S, L}},
        {"rectangle", [](Handle p) { return gdip::addPathRectangle(p, 1, 2, 30, 40); }, {S, L, L, L | C}},
        {"ellipse",
         [](Handle p) { return gdip::addPathEllipse(p, 0, 0, 40, 20); },
         {S, B, B, B, B, B, B, B, B, B, B, B, B | C}},
        {"quarter arc", [](Handle p) { return gdip::addPathArc(p, 0, 0, 40, 20, 0, 90); }, {S, B, B, B}},
        {"half arc", [](Handle p) { return gdip::addPathArc(p, 0, 0, 40, 20, 0, 180); }, {S, B, B, B, B, B, B}},
        {"pie", [](Handle p) { return gdip::addPathPie(p, 0, 0, 40, 20, 0, 90); }, {S, L, B, B, B | C}},
        {"polygon", [&](Handle p) { return gdip::addPathPolygon(p, three); }, {S, L, L | C}},
        {"closed curve",
         [&](Handle p) { return gdip::addPathClosedCurve2(p, three, 0.5f); },
         {S, B, B, B, B, B, B, B, B, B | C}},
        {"open curve", [&](Handle p) { return gdip::addPathCurve2(p, three, 0.5f); }, {S, B, B, B, B, B, B}},
        {"Béziers",
         [&](Handle p) {
             return gdip::addPathBeziers(p, std::vector<PointF>{{0, 0}, {1, 1}, {2, 1}, {3, 0}});
         },
         {S, B, B, B}},
    };
    for (const Case& k : cases) {
        ScopedPath path;
        ASSERT_EQ(k.add(path.h), Status::Ok) << k.name;
        EXPECT_EQ(path.types(), k.types) << k.name;
    }
    ScopedPath rect;
    ASSERT_EQ(gdip::addPathRectangle(rect.h, 1, 2, 30, 40), Status::Ok);
    const std::vector<PointF> corners = rect.points();
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[2].X, 31);
    EXPECT_EQ(corners[2].Y, 42);
}

TEST_F(GdipTest, OpenFiguresJoinAndClosedOnesStandApart)
{
    const int L = pt::kLine, S = pt::kStart, C = pt::kClose;
    ScopedPath path;
    ASSERT_EQ(gdip::addPathLine(path.h, 0, 0, 10, 0), Status::Ok);
    ASSERT_EQ(gdip::addPathLine(path.h, 10, 0, 10, 10), Status::Ok);   // starts where the figure is: no new point
    ASSERT_EQ(gdip::addPathLine(path.h, 20, 20, 30, 20), Status::Ok);  // joins with a line
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, L, L, L}));
    ASSERT_EQ(gdip::startPathFigure(path.h), Status::Ok);
    ASSERT_EQ(gdip::addPathLine(path.h, 0, 30, 5, 30), Status::Ok);
    ASSERT_EQ(gdip::addPathRectangle(path.h, 40, 40, 5, 5), Status::Ok);
    ASSERT_EQ(gdip::addPathLine(path.h, 0, 50, 5, 50), Status::Ok);  // after a closed figure: a new one
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, L, L, L, S, L, S, L, L, L | C, S, L}));

    // Closing all figures marks each figure's last point; markers stay on
    // the point they were set on until cleared.
    ASSERT_EQ(gdip::setPathMarker(path.h), Status::Ok);
    ASSERT_EQ(gdip::closePathFigures(path.h), Status::Ok);
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, L, L, L | C, S, L | C, S, L, L, L | C, S, L | C | pt::kMarker}));
    ASSERT_EQ(gdip::clearPathMarkers(path.h), Status::Ok);
    EXPECT_EQ(path.types().back(), L | C);

    // A path added with connect joins its first figure to the open one.
    ScopedPath open, tail;
    ASSERT_EQ(gdip::addPathLine(open.h, 0, 0, 10, 0), Status::Ok);
    ASSERT_EQ(gdip::addPathLine(tail.h, 20, 0, 30, 0), Status::Ok);
    ASSERT_EQ(gdip::addPathPath(open.h, tail.h, true), Status::Ok);
    EXPECT_EQ(open.types(), (std::vector<int>{S, L, L, L}));
    ASSERT_EQ(gdip::addPathPath(open.h, tail.h, false), Status::Ok);
    EXPECT_EQ(open.types(), (std::vector<int>{S, L, L, L, S, L}));
    ASSERT_EQ(gdip::addPathPath(open.h, open.h, false), Status::Ok) << "a path added to itself";
    EXPECT_EQ(open.types().size(), 12u);
    EXPECT_EQ(gdip::addPathPath(open.h, 0, false), Status::InvalidParameter);
}

TEST_F(GdipTest, ReverseRunsEachFigureBackwardsWithItsSegmentsTypes)
{
    const int B = pt::kBezier, L = pt::kLine, S = pt::kStart, C = pt::kClose;
    ScopedPath path;
    ASSERT_EQ(gdip::addPathLine(path.h, 0, 0, 10, 0), Status::Ok);
    ASSERT_EQ(gdip::addPathBeziers(path.h, std::vector<PointF>{{10, 0}, {11, 5}, {12, 5}, {13, 0}}), Status::Ok);
    ASSERT_EQ(gdip::setPathMarker(path.h), Status::Ok);
    ASSERT_EQ(gdip::addPathPolygon(path.h, std::vector<PointF>{{20, 20}, {30, 20}, {25, 30}}), Status::Ok);
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, B, B, B | pt::kMarker, S, L, L | C}));
    ASSERT_EQ(gdip::reversePath(path.h), Status::Ok);
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, L | C, S | pt::kMarker, B, B, B, L}));
    const std::vector<PointF> points = path.points();
    EXPECT_EQ(points.front().X, 25);
    EXPECT_EQ(points.back().X, 0);
    ASSERT_EQ(gdip::reversePath(path.h), Status::Ok);
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, B, B, B | pt::kMarker, S, L, L | C})) << "twice: as it was";
}

TEST_F(GdipTest, FillModeCloneAndBuffers)
{
    ScopedPath path(FillMode::Winding);
    FillMode mode = FillMode::Alternate;
    ASSERT_EQ(gdip::getPathFillMode(path.h, mode), Status::Ok);
    EXPECT_EQ(mode, FillMode::Winding);
    EXPECT_EQ(gdip::setPathFillMode(path.h, FillMode(2)), Status::InvalidParameter);
    ASSERT_EQ(gdip::addPathRectangle(path.h, 0, 0, 5, 5), Status::Ok);
    Handle copy = 0;
    ASSERT_EQ(gdip::clonePath(path.h, copy), Status::Ok);
    ASSERT_EQ(gdip::addPathLine(path.h, 0, 0, 1, 1), Status::Ok);
    int32_t n = 0;
    ASSERT_EQ(gdip::getPointCount(copy, n), Status::Ok);
    EXPECT_EQ(n, 4) << "the copy is its own";
    ASSERT_EQ(gdip::getPathFillMode(copy, mode), Status::Ok);
    EXPECT_EQ(mode, FillMode::Winding);
    EXPECT_EQ(gdip::deletePath(copy), Status::Ok);
    EXPECT_EQ(gdip::deletePath(copy), Status::InvalidParameter);

    std::vector<PointF> shortBuffer(5);
    EXPECT_EQ(gdip::getPathPoints(path.h, shortBuffer), Status::InsufficientBuffer);
    EXPECT_EQ(gdip::getPointCount(0, n), Status::InvalidParameter);
    Handle brush = 0;
    ASSERT_EQ(gdip::createSolidFill(kInk, brush), Status::Ok);
    EXPECT_EQ(gdip::addPathLine(brush, 0, 0, 1, 1), Status::InvalidParameter) << "a handle of another kind";
    gdip::deleteBrush(brush);
}

// Each figure drawn or filled through a path gives the pixels of the member
// that draws it directly.
TEST_F(GdipTest, FiguresThroughAPathDrawTheDirectMembersPixels)
{
    const std::vector<PointF> five{{5, 40}, {15, 8}, {30, 50}, {45, 12}, {55, 45}};
    const std::vector<PointF> bez{{5, 5}, {50, 0}, {0, 50}, {55, 55}};
    const std::vector<gdip::RectF> rects{{5, 5, 20, 30}, {30, 10, 25, 40}};
    struct Case {
        const char* name;
        std::function<Status(Handle)> add;
        CanvasDraw direct;
        bool fill;
        int tolerance = 0;  // Qt fills a lone rectangle by a route of its own, which may round an edge by 1
    };
    const Case cases[] = {
        {"arc", [](Handle p) { return gdip::addPathArc(p, 5, 10, 50, 30, 30, 200); },
         [](Handle g, const PathTools& t) { return gdip::drawArc(g, t.pen, 5, 10, 50, 30, 30, 200); }, false},
        {"pie", [](Handle p) { return gdip::addPathPie(p, 5, 10, 50, 30, -20, 250); },
         [](Handle g, const PathTools& t) { return gdip::drawPie(g, t.pen, 5, 10, 50, 30, -20, 250); }, false},
        {"filled pie", [](Handle p) { return gdip::addPathPie(p, 5, 10, 50, 30, 10, 100); },
         [](Handle g, const PathTools& t) { return gdip::fillPie(g, t.brush, 5, 10, 50, 30, 10, 100); }, true},
        {"Béziers", [&](Handle p) { return gdip::addPathBeziers(p, bez); },
         [&](Handle g, const PathTools& t) { return gdip::drawBeziers(g, t.pen, bez); }, false},
        {"curve part", [&](Handle p) { return gdip::addPathCurve3(p, five, 1, 2, 0.8f); },
         [&](Handle g, const PathTools& t) { return gdip::drawCurve3(g, t.pen, five, 1, 2, 0.8f); }, false},
        {"curve", [&](Handle p) { return gdip::addPathCurve2(p, five, 0.5f); },
         [&](Handle g, const PathTools& t) { return gdip::drawCurve(g, t.pen, five, 0.5f); }, false},
        {"closed curve filled", [&](Handle p) { return gdip::addPathClosedCurve2(p, five, 0.7f); },
         [&](Handle g, const PathTools& t) {
             return gdip::fillClosedCurve(g, t.brush, five, FillMode::Alternate, 0.7f);
         },
         true},
        {"polygon filled", [&](Handle p) { return gdip::addPathPolygon(p, five); },
         [&](Handle g, const PathTools& t) { return gdip::fillPolygon(g, t.brush, five, FillMode::Alternate); }, true},
        {"polygon", [&](Handle p) { return gdip::addPathPolygon(p, five); },
         [&](Handle g, const PathTools& t) { return gdip::drawPolygon(g, t.pen, five); }, false},
        {"lines", [&](Handle p) { return gdip::addPathLine2(p, five); },
         [&](Handle g, const PathTools& t) { return gdip::drawLines(g, t.pen, five); }, false},
        {"rectangles", [&](Handle p) { return gdip::addPathRectangles(p, rects); },
         [&](Handle g, const PathTools& t) { return gdip::drawRectangles(g, t.pen, rects); }, false},
        {"rectangles filled", [&](Handle p) { return gdip::addPathRectangles(p, rects); },
         [&](Handle g, const PathTools& t) { return gdip::fillRectangles(g, t.brush, rects); }, true, 1},
        {"ellipse", [](Handle p) { return gdip::addPathEllipse(p, 5, 10, 50, 30); },
         [](Handle g, const PathTools& t) { return gdip::drawEllipse(g, t.pen, 5, 10, 50, 30); }, false},
        {"ellipse filled", [](Handle p) { return gdip::addPathEllipse(p, 5, 10, 50, 30); },
         [](Handle g, const PathTools& t) { return gdip::fillEllipse(g, t.brush, 5, 10, 50, 30); }, true},
    };
    for (const Case& k : cases) {
        ScopedPath path;
        ASSERT_EQ(k.add(path.h), Status::Ok) << k.name;
        const QImage through = antialiased([&](Handle g, const PathTools& t) {
            return k.fill ? gdip::fillPath(g, t.brush, path.h) : gdip::drawPath(g, t.pen, path.h);
        });
        EXPECT_LE(largestDifference(through, antialiased(k.direct)), k.tolerance) << k.name;
        EXPECT_NE(through, antialiased([](Handle, const PathTools&) { return Status::Ok; })) << k.name << " drew";
    }
}

TEST_F(GdipTest, DrawingAndFillingRefuseMissingPathsAndTools)
{
    Canvas c;
    PathTools t;
    ScopedPath path;
    ASSERT_EQ(gdip::addPathEllipse(path.h, 5, 5, 20, 20), Status::Ok);
    EXPECT_EQ(gdip::drawPath(c.graphics, t.pen, 0), Status::InvalidParameter);
    EXPECT_EQ(gdip::drawPath(c.graphics, 0, path.h), Status::InvalidParameter);
    EXPECT_EQ(gdip::fillPath(c.graphics, t.brush, 0), Status::InvalidParameter);
    EXPECT_EQ(gdip::fillPath(c.graphics, t.pen, path.h), Status::InvalidParameter);
    EXPECT_EQ(gdip::fillPath(0, t.brush, path.h), Status::InvalidParameter);
    EXPECT_EQ(c.pixel(15, 15), kWhite);
    // A winding path fills what an alternate one leaves as a hole.
    ScopedPath twice(FillMode::Winding);
    ASSERT_EQ(gdip::addPathRectangle(twice.h, 2, 2, 30, 30), Status::Ok);
    ASSERT_EQ(gdip::addPathRectangle(twice.h, 10, 10, 10, 10), Status::Ok);
    ASSERT_EQ(gdip::fillPath(c.graphics, t.brush, twice.h), Status::Ok);
    EXPECT_EQ(c.pixel(15, 15), kInk);
    Canvas d;
    ASSERT_EQ(gdip::setPathFillMode(twice.h, FillMode::Alternate), Status::Ok);
    ASSERT_EQ(gdip::fillPath(d.graphics, t.brush, twice.h), Status::Ok);
    EXPECT_EQ(d.pixel(15, 15), kWhite);
    EXPECT_EQ(d.pixel(5, 5), kInk);
}

// A path clip in each combine mode, against an ellipse's inside (20, 20)
// and outside (3, 3), on a clip that starts as the rectangle (0, 0, 25, 40).
TEST_F(GdipTest, PathClipsCombineInEveryModeAndStayInDeviceSpace)
{
    struct Case {
        gdip::CombineMode mode;
        bool centre, corner, right;  // (20, 20) inside both, (3, 3) in the rectangle only, (35, 20) in the ellipse only
    };
    const Case cases[] = {
        {gdip::CombineMode::Replace, true, false, true},  {gdip::CombineMode::Intersect, true, false, false},
        {gdip::CombineMode::Union, true, true, true},     {gdip::CombineMode::Xor, false, true, true},
        {gdip::CombineMode::Exclude, false, true, false}, {gdip::CombineMode::Complement, false, false, true},
    };
    ScopedPath ellipse;
    ASSERT_EQ(gdip::addPathEllipse(ellipse.h, 5, 5, 35, 30), Status::Ok);
    PathTools t;
    for (const Case& k : cases) {
        Canvas c(kPathSide, kPathSide);
        ASSERT_EQ(gdip::setClipRect(c.graphics, 0, 0, 25, 40, gdip::CombineMode::Replace), Status::Ok);
        ASSERT_EQ(gdip::setClipPath(c.graphics, ellipse.h, k.mode), Status::Ok);
        const std::pair<PointF, bool> probes[] = {{{20, 20}, k.centre}, {{3, 3}, k.corner}, {{35, 20}, k.right}};
        for (const auto& [p, in] : probes) {
            bool visible = !in;
            ASSERT_EQ(gdip::isVisiblePoint(c.graphics, p.X, p.Y, visible), Status::Ok);
            EXPECT_EQ(visible, in) << int(k.mode) << " at " << p.X << "," << p.Y;
        }
        ASSERT_EQ(gdip::fillRectangle(c.graphics, t.brush, 0, 0, kPathSide, kPathSide), Status::Ok);
        for (const auto& [p, in] : probes)
            EXPECT_EQ(c.pixel(int(p.X), int(p.Y)) == kInk, in) << int(k.mode) << " fill at " << p.X << "," << p.Y;
    }
    Canvas c(kPathSide, kPathSide);
    EXPECT_EQ(gdip::setClipPath(c.graphics, 0, gdip::CombineMode::Replace), Status::InvalidParameter);
    EXPECT_EQ(gdip::setClipPath(c.graphics, ellipse.h, gdip::CombineMode(6)), Status::InvalidParameter);

    // Set under a 45° turn about (30, 30), the clip stays where it was set.
    ScopedPath bar;
    ASSERT_EQ(gdip::addPathRectangle(bar.h, -30, -3, 60, 6), Status::Ok);
    Canvas turned(kPathSide, kPathSide);
    ASSERT_EQ(gdip::translateWorldTransform(turned.graphics, 30, 30, gdip::MatrixOrder::Prepend), Status::Ok);
    ASSERT_EQ(gdip::rotateWorldTransform(turned.graphics, 45, gdip::MatrixOrder::Prepend), Status::Ok);
    ASSERT_EQ(gdip::setClipPath(turned.graphics, bar.h, gdip::CombineMode::Replace), Status::Ok);
    ASSERT_EQ(gdip::resetWorldTransform(turned.graphics), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(turned.graphics, t.brush, 0, 0, kPathSide, kPathSide), Status::Ok);
    EXPECT_EQ(turned.pixel(40, 40), kInk) << "on the diagonal";
    EXPECT_EQ(turned.pixel(20, 20), kInk);
    EXPECT_EQ(turned.pixel(45, 30), kWhite) << "off the diagonal";
    EXPECT_EQ(turned.pixel(30, 5), kWhite);
}

// Values a path refuses leave it exactly as it was.
TEST_F(GdipTest, HostileValuesLeaveThePathAsItWas)
{
    ScopedPath path;
    ASSERT_EQ(gdip::addPathRectangle(path.h, 1, 2, 3, 4), Status::Ok);
    const std::vector<int> before = path.types();
    const std::vector<PointF> withNaN{{0, 0}, {kNaN, 1}, {2, 2}};
    const std::vector<PointF> fine{{0, 0}, {1, 1}, {2, 0}};
    struct Case {
        const char* name;
        std::function<Status()> call;
        Status status;
    };
    const Case cases[] = {
        {"line", [&] { return gdip::addPathLine(path.h, 0, kInf, 1, 1); }, Status::InvalidParameter},
        {"lines", [&] { return gdip::addPathLine2(path.h, withNaN); }, Status::InvalidParameter},
        {"no lines", [&] { return gdip::addPathLine2(path.h, {}); }, Status::InvalidParameter},
        {"arc angle", [&] { return gdip::addPathArc(path.h, 0, 0, 9, 9, kNaN, 90); }, Status::InvalidParameter},
        {"arc size", [&] { return gdip::addPathArc(path.h, 0, 0, kInf, 9, 0, 90); }, Status::InvalidParameter},
        {"pie sweep", [&] { return gdip::addPathPie(path.h, 0, 0, 9, 9, 0, -kInf); }, Status::InvalidParameter},
        {"ellipse", [&] { return gdip::addPathEllipse(path.h, kNaN, 0, 9, 9); }, Status::InvalidParameter},
        {"rectangle", [&] { return gdip::addPathRectangle(path.h, 0, 0, 9, kNaN); }, Status::InvalidParameter},
        {"tension", [&] { return gdip::addPathCurve2(path.h, fine, kNaN); }, Status::InvalidParameter},
        {"closed tension", [&] { return gdip::addPathClosedCurve2(path.h, fine, kInf); }, Status::InvalidParameter},
        {"polygon", [&] { return gdip::addPathPolygon(path.h, withNaN); }, Status::InvalidParameter},
        {"Béziers count", [&] { return gdip::addPathBeziers(path.h, fine); }, Status::InvalidParameter},
        {"curve part", [&] { return gdip::addPathCurve3(path.h, fine, 1, 2, 0.5f); }, Status::InvalidParameter},
        {"fill mode", [&] { return gdip::setPathFillMode(path.h, FillMode(-1)); }, Status::InvalidParameter},
        {"past the cap",
         [&] {
             return gdip::addPathLine2(path.h, std::vector<PointF>(gdip::kMaxPathPoints, PointF{1, 1}));
         },
         Status::OutOfMemory},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.call(), k.status) << k.name;
        EXPECT_EQ(path.types(), before) << k.name;
    }
    FillMode mode = FillMode::Winding;
    ASSERT_EQ(gdip::getPathFillMode(path.h, mode), Status::Ok);
    EXPECT_EQ(mode, FillMode::Alternate);
}

namespace {
// Grey levels of a canvas.
std::vector<int> greysOf(const Canvas& c, int w, int h)
{
    std::vector<int> grey;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) grey.push_back(qGray(c.pixel(x, y)));
    return grey;
}
}  // namespace

// A text outline filled covers the ink DrawString puts down with the same
// family, size, format and rectangle, up to anti-aliased edges.
TEST_F(GdipTest, TextOutlinesCoverTheInkOfDrawString)
{
    testsupport::ScopedGuiApp app;
    constexpr int w = 240, h = 90;
    Handle family = 0, font = 0, format = 0, brush = 0;
    ASSERT_EQ(gdip::createFontFamilyFromName("Arial", 0, family), Status::Ok);
    ASSERT_EQ(gdip::createFont(family, 26, 0, gdip::Unit::World, font), Status::Ok);
    ASSERT_EQ(gdip::createStringFormat(0, 0, format), Status::Ok);
    ASSERT_EQ(gdip::setStringFormatAlign(format, 1), Status::Ok);  // centred, wrapped onto two lines
    ASSERT_EQ(gdip::createSolidFill(kInk, brush), Status::Ok);
    const gdip::RectF box{10, 5, 150, 80};
    const QString text = "Outline of text";

    Canvas drawn(w, h), filled(w, h);
    ASSERT_EQ(gdip::drawString(drawn.graphics, text, -1, font, box, format, brush), Status::Ok);
    ScopedPath path;
    ASSERT_EQ(gdip::addPathString(path.h, text, -1, family, 0, 26, box, format), Status::Ok);
    // Text is anti-aliased and not moved by the pixel-centre rule.
    ASSERT_EQ(gdip::setSmoothingMode(filled.graphics, 4), Status::Ok);
    ASSERT_EQ(gdip::setPixelOffsetMode(filled.graphics, 4), Status::Ok);
    ASSERT_EQ(gdip::fillPath(filled.graphics, brush, path.h), Status::Ok);
    // Up to anti-aliased edges: a pixel solid in one is touched in the
    // other within a pixel (the drawn text's advances are whole pixels, the
    // outline's exact).
    const std::vector<int> a = greysOf(drawn, w, h), b = greysOf(filled, w, h);
    const auto touchedNear = [&](const std::vector<int>& grey, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h && grey[size_t((y + dy) * w + x + dx)] < 224)
                    return true;
        return false;
    };
    int solid = 0, missed = 0, extra = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y * w + x);
            solid += a[i] < 64;
            missed += a[i] < 64 && !touchedNear(b, x, y);
            extra += b[i] < 64 && !touchedNear(a, x, y);
        }
    ASSERT_GT(solid, 300);
    EXPECT_EQ(missed, 0) << "the outline covers the drawn ink";
    EXPECT_EQ(extra, 0) << "and nothing beside it";
    // Two lines: ink in the upper and the lower half.
    int lower = 0;
    for (int y = 45; y < h; ++y)
        for (int x = 0; x < w; ++x) lower += b[size_t(y * w + x)] < 64;
    EXPECT_GT(lower, 100);

    // Every subpath is a closed figure; lengths and refusals.
    const std::vector<int> types = path.types();
    EXPECT_TRUE(types.back() & pt::kClose);
    ScopedPath part, whole, nul;
    ASSERT_EQ(gdip::addPathString(part.h, text, 7, family, 0, 26, box, 0), Status::Ok);
    ASSERT_EQ(gdip::addPathString(whole.h, text, 1000, family, 0, 26, box, 0), Status::Ok) << "clamped";
    ASSERT_EQ(gdip::addPathString(nul.h, QString("Outline") + QChar(0) + "xyz", -1, family, 0, 26, box, 0), Status::Ok);
    EXPECT_EQ(nul.types(), part.types()) << "-1 stops at the first zero character";
    EXPECT_GT(whole.types().size(), part.types().size());
    const std::vector<int> before = part.types();
    const float bad[] = {0, -1, kNaN, kInf};
    for (float em : bad)
        EXPECT_EQ(gdip::addPathString(part.h, text, -1, family, 0, em, box, 0), Status::InvalidParameter) << em;
    EXPECT_EQ(gdip::addPathString(part.h, text, -1, 0, 0, 26, box, 0), Status::InvalidParameter) << "no family";
    EXPECT_EQ(gdip::addPathString(part.h, text, -1, family, 0, 26, box, brush), Status::InvalidParameter);
    EXPECT_EQ(gdip::addPathString(part.h, text, -1, family, 0, 26, {kNaN, 0, 10, 10}, 0), Status::InvalidParameter);
    EXPECT_EQ(part.types(), before);
    // An enormous em size makes no enormous font: the outline is scaled.
    ScopedPath huge;
    EXPECT_EQ(gdip::addPathString(huge.h, "A", -1, family, 0, 1e30f, {0, 0, 0, 0}, 0), Status::Ok);
    EXPECT_GT(huge.points().size(), 3u);

    gdip::deleteBrush(brush);
    gdip::deleteStringFormat(format);
    gdip::deleteFont(font);
    gdip::deleteFontFamily(family);
}
