// The layer's paths: the points and types each figure adds, figures that
// join or stand apart, reversing, markers and closing, drawing, filling
// and clipping with a path. The values a path refuses are rows of the
// hostile-value table in GdipBrushTest.cpp.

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
    // The struct owns this handle, so pass it by reference, as pathHasBezier does. A copy would
    // delete the same path a second time on leaving its scope. The value 0 stands for no path in
    // the tests below.
    Handle h = 0;
    // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
    // cannot be used in a constructor. A failed creation is recorded and the test runs on.
    explicit ScopedPath(FillMode mode = FillMode::Alternate) { EXPECT_EQ(gdip::createPath(mode, h), Status::Ok); }
    ~ScopedPath() { gdip::deletePath(h); }
    // The count comes first because the caller supplies the buffer: a buffer with fewer entries
    // than the path has points is refused with InsufficientBuffer, as FillModeCloneAndBuffers
    // shows.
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
        // Widening the bytes to int lets them compare with lists such as {S, L | C}, whose flag
        // expressions are int. The braces pick the iterator-range constructor, since iterators do
        // not convert to int.
        return {out.begin(), out.end()};
    }
};

// Pen and brush share the one colour kInk, so a test can look for the same pixel value after a
// stroke or a fill. The struct owns both handles and, like ScopedPath, must not be copied.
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

// One side length serves the canvas, the image copies and the row-major indices y * kPathSide + x,
// so these must change together. The figures drawn below are laid out to fit a 60 by 60 square.
constexpr int kPathSide = 60;

// Copies the pixels out so that a drawing outlives its canvas and two drawings can be compared
// whole. The canvas must be at least kPathSide on both sides.
QImage pathImageOf(const Canvas& c)
{
    // QImage leaves the pixels of a new image uninitialised. The loops below write the full
    // square, which makes comparing two images with EXPECT_NE meaningful.
    QImage out(kPathSide, kPathSide, QImage::Format_ARGB32);
    for (int y = 0; y < kPathSide; ++y)
        for (int x = 0; x < kPathSide; ++x) out.setPixel(x, y, c.pixel(x, y));
    return out;
}

using PathCanvasDraw = std::function<Status(Handle graphics, const PathTools&)>;
// A fresh canvas and fresh tools for a call mean that two results differ by what draw does and by
// nothing left over from an earlier drawing.
QImage pathAntialiased(const PathCanvasDraw& draw)
{
    Canvas c(kPathSide, kPathSide);
    // Smoothing must be set before draw runs. Its partly inked edge pixels show shifts of less
    // than a pixel, which hard edges could hide.
    EXPECT_EQ(gdip::setSmoothingMode(c.graphics, 4), Status::Ok);
    PathTools t;
    EXPECT_EQ(draw(c.graphics, t), Status::Ok);
    return pathImageOf(c);
}

// The largest difference of any channel of any pixel.
int pathLargestDifference(const QImage& a, const QImage& b)
{
    // The shifts 0, 8, 16 and 24 pick blue, green, red and alpha from Qt's 0xAARRGGBB value. Both
    // bytes become int before subtracting, since unsigned values would wrap: 3 minus 5 must give a
    // difference of 2. A result of 0 means identical images.
    int worst = 0;
    for (int y = 0; y < kPathSide; ++y)
        for (int x = 0; x < kPathSide; ++x)
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst,
                                 std::abs(int((a.pixel(x, y) >> shift) & 0xFF) - int((b.pixel(x, y) >> shift) & 0xFF)));
    return worst;
}

}  // namespace

// The documented point counts and GDI+'s type bytes of each figure.
TEST_F(GdipTest, EachFigureAddsItsDocumentedPointsAndTypes)
{
    // The lambdas in the table capture these points by reference, so they must outlive the loop.
    // Three points give 3 polygon entries, 1 + 2 * 3 = 7 entries for the open curve's two Béziers,
    // and 1 + 3 * 3 = 10 for the closed curve's three.
    const std::vector<PointF> three{{5, 5}, {30, 10}, {15, 35}};
    struct Case {
        const char* name;
        std::function<Status(Handle)> add;
        std::vector<int> types;
    };
    // Plain int copies keep expressions such as L | C of type int, which the vectors of expected
    // types need.
    const int B = pt::kBezier, L = pt::kLine, S = pt::kStart, C = pt::kClose;
    // A Bézier adds three points after its start, and an arc takes one Bézier per quarter turn
    // here: 90 degrees give 1 + 3 = 4 points, 180 give 7, and the ellipse 1 + 4 * 3 = 13. A pie
    // starts at the centre and reaches its arc by a line, hence the L before the Bs.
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
             // Four points make one segment: a start, two control points and an end. A further
             // segment would take three more points, as it begins where the last one ended.
             return gdip::addPathBeziers(p, std::vector<PointF>{{0, 0}, {1, 1}, {2, 1}, {3, 0}});
         },
         {S, B, B, B}},
    };
    // A new path for each case keeps an open figure, such as the line, from joining the next
    // case's figure and changing its first type.
    for (const Case& k : cases) {
        ScopedPath path;
        ASSERT_EQ(k.add(path.h), Status::Ok) << k.name;
        EXPECT_EQ(path.types(), k.types) << k.name;
    }
    ScopedPath rect;
    ASSERT_EQ(gdip::addPathRectangle(rect.h, 1, 2, 30, 40), Status::Ok);
    const std::vector<PointF> corners = rect.points();
    ASSERT_EQ(corners.size(), 4u);
    // The last two arguments are a width and a height, so the corner opposite the start is (1 +
    // 30, 2 + 40) = (31, 42). Whole numbers this small are exact in a float, so plain equality is
    // enough.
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
    // Five points, not six: the second line drops its start, which repeats (10, 0), while the
    // third keeps (20, 20) as a point reached by a line. That makes 2 + 1 + 2.
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, L, L, L}));
    // Starting a figure ends the current one without closing it. The point before gets no close
    // flag, yet the next line begins with a start type instead of joining.
    ASSERT_EQ(gdip::startPathFigure(path.h), Status::Ok);
    ASSERT_EQ(gdip::addPathLine(path.h, 0, 30, 5, 30), Status::Ok);
    ASSERT_EQ(gdip::addPathRectangle(path.h, 40, 40, 5, 5), Status::Ok);
    ASSERT_EQ(gdip::addPathLine(path.h, 0, 50, 5, 50), Status::Ok);  // after a closed figure: a new one
    // The rectangle begins a figure of its own although the line before it was left open. The
    // total is 5 + 2 + 4 + 2 = 13 points in four figures.
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, L, L, L, S, L, S, L, L, L | C, S, L}));

    // Closing all figures marks each figure's last point; markers stay on
    // the point they were set on until cleared.
    ASSERT_EQ(gdip::setPathMarker(path.h), Status::Ok);
    // The three open figures gain the close flag on their last points and the rectangle keeps the
    // one it had. The marker just set on the final point has to survive, so the flags combine
    // there.
    ASSERT_EQ(gdip::closePathFigures(path.h), Status::Ok);
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, L, L, L | C, S, L | C, S, L, L, L | C, S, L | C | pt::kMarker}));
    // Clearing takes away the marker bit alone; the close flag on the same byte stays.
    ASSERT_EQ(gdip::clearPathMarkers(path.h), Status::Ok);
    EXPECT_EQ(path.types().back(), L | C);

    // A path added with connect joins its first figure to the open one.
    ScopedPath open, tail;
    ASSERT_EQ(gdip::addPathLine(open.h, 0, 0, 10, 0), Status::Ok);
    ASSERT_EQ(gdip::addPathLine(tail.h, 20, 0, 30, 0), Status::Ok);
    // The tail begins at (20, 0), away from the open end at (10, 0), so its start point is kept
    // but changes from a start to a line type.
    ASSERT_EQ(gdip::addPathPath(open.h, tail.h, true), Status::Ok);
    EXPECT_EQ(open.types(), (std::vector<int>{S, L, L, L}));
    // Without connect the same tail keeps its start type and stands as a second figure, although
    // the path before it is still open.
    ASSERT_EQ(gdip::addPathPath(open.h, tail.h, false), Status::Ok);
    EXPECT_EQ(open.types(), (std::vector<int>{S, L, L, L, S, L}));
    // Source and target are the same path here, so its points are read while it grows. Six points
    // must become exactly twelve.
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
    // The Bézier's first point (10, 0) repeats the end of the line and is dropped, so the first
    // figure has five points. The marker sits on the fifth, (13, 0).
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, B, B, B | pt::kMarker, S, L, L | C}));
    ASSERT_EQ(gdip::reversePath(path.h), Status::Ok);
    // The order of the figures turns round as well as the points in them, so the polygon comes
    // first. The line-then-curve figure now reads curve then line. The marker stays with its point
    // (13, 0), which moves from index 4 to 7 - 4 = 3 and is now a start; the close flag moves to
    // the polygon's new last point.
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, L | C, S | pt::kMarker, B, B, B, L}));
    const std::vector<PointF> points = path.points();
    // The polygon's last point (25, 30) now leads, and the line's first point (0, 0) ends the
    // path.
    EXPECT_EQ(points.front().X, 25);
    EXPECT_EQ(points.back().X, 0);
    ASSERT_EQ(gdip::reversePath(path.h), Status::Ok);
    EXPECT_EQ(path.types(), (std::vector<int>{S, L, B, B, B | pt::kMarker, S, L, L | C})) << "twice: as it was";
}

TEST_F(GdipTest, FillModeCloneAndBuffers)
{
    ScopedPath path(FillMode::Winding);
    // Starts as the opposite of the expected mode, so a call that reports Ok without writing its
    // result fails the next check.
    FillMode mode = FillMode::Alternate;
    ASSERT_EQ(gdip::getPathFillMode(path.h, mode), Status::Ok);
    EXPECT_EQ(mode, FillMode::Winding);
    // A value outside the two modes is refused and must leave the path as it was: the clone made
    // below still reports Winding.
    EXPECT_EQ(gdip::setPathFillMode(path.h, FillMode(2)), Status::InvalidParameter);
    ASSERT_EQ(gdip::addPathRectangle(path.h, 0, 0, 5, 5), Status::Ok);
    Handle copy = 0;
    ASSERT_EQ(gdip::clonePath(path.h, copy), Status::Ok);
    // Changes the original after cloning. It grows to six points, so a copy that shared its data
    // would no longer report four.
    ASSERT_EQ(gdip::addPathLine(path.h, 0, 0, 1, 1), Status::Ok);
    int32_t n = 0;
    ASSERT_EQ(gdip::getPointCount(copy, n), Status::Ok);
    EXPECT_EQ(n, 4) << "the copy is its own";
    ASSERT_EQ(gdip::getPathFillMode(copy, mode), Status::Ok);
    EXPECT_EQ(mode, FillMode::Winding);
    EXPECT_EQ(gdip::deletePath(copy), Status::Ok);
    // Deleting a handle that has already been freed is reported as a bad parameter, so a freed
    // handle is recognised as such.
    EXPECT_EQ(gdip::deletePath(copy), Status::InvalidParameter);

    // One entry too few: the path holds the rectangle's four points and the line's two.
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
    // The two rectangles lie apart, the first ending at x = 25 and the second starting at x = 30.
    // With an overlap, the alternate rule of the filled path would leave a hole where filling them
    // one by one leaves ink.
    const std::vector<gdip::RectF> rects{{5, 5, 20, 30}, {30, 10, 25, 40}};
    struct Case {
        const char* name;
        std::function<Status(Handle)> add;
        PathCanvasDraw direct;
        // Chooses between fillPath with the brush and drawPath with the pen. It has to match the
        // kind of call made in direct, or the two pictures have nothing in common.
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
             // The mode given to the direct call must be the one ScopedPath uses by default,
             // Alternate, so that both fills follow the same rule.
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
        // The path is built once, outside the drawing, and drawn on a canvas of its own; the
        // direct member then draws on another with the same settings.
        const QImage through = pathAntialiased([&](Handle g, const PathTools& t) {
            return k.fill ? gdip::fillPath(g, t.brush, path.h) : gdip::drawPath(g, t.pen, path.h);
        });
        EXPECT_LE(pathLargestDifference(through, pathAntialiased(k.direct)), k.tolerance) << k.name;
        // Compares with a canvas left untouched. Without this, two calls that both drew nothing
        // would count as equal and the case would pass.
        EXPECT_NE(through, pathAntialiased([](Handle, const PathTools&) { return Status::Ok; })) << k.name << " drew";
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
    // The point is the centre of the ellipse (5, 5, 20, 20), so a refused fill that still put down
    // ink would show here.
    EXPECT_EQ(c.pixel(15, 15), kWhite);
    // A winding path fills what an alternate one leaves as a hole.
    ScopedPath twice(FillMode::Winding);
    ASSERT_EQ(gdip::addPathRectangle(twice.h, 2, 2, 30, 30), Status::Ok);
    ASSERT_EQ(gdip::addPathRectangle(twice.h, 10, 10, 10, 10), Status::Ok);
    ASSERT_EQ(gdip::fillPath(c.graphics, t.brush, twice.h), Status::Ok);
    // The point (15, 15) lies in both rectangles, which run the same way round. The winding rule
    // counts two turns, which is not zero, and fills it.
    EXPECT_EQ(c.pixel(15, 15), kInk);
    Canvas d;
    ASSERT_EQ(gdip::setPathFillMode(twice.h, FillMode::Alternate), Status::Ok);
    ASSERT_EQ(gdip::fillPath(d.graphics, t.brush, twice.h), Status::Ok);
    // The alternate rule looks at parity: two enclosing rectangles are even, so (15, 15) is a
    // hole, while (5, 5) lies in the outer one alone and is filled.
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
    // Exclude and Complement are easily swapped. Exclude takes the ellipse away from the old clip,
    // which leaves (3, 3); Complement takes the old clip away from the ellipse, which leaves (35,
    // 20). Xor drops the shared (20, 20) and keeps the other two.
    const Case cases[] = {
        {gdip::CombineMode::Replace, true, false, true},  {gdip::CombineMode::Intersect, true, false, false},
        {gdip::CombineMode::Union, true, true, true},     {gdip::CombineMode::Xor, false, true, true},
        {gdip::CombineMode::Exclude, false, true, false}, {gdip::CombineMode::Complement, false, false, true},
    };
    ScopedPath ellipse;
    ASSERT_EQ(gdip::addPathEllipse(ellipse.h, 5, 5, 35, 30), Status::Ok);
    PathTools t;
    for (const Case& k : cases) {
        // A new canvas for each mode, because a clip combines with what the graphics already has
        // and would carry over from the previous case.
        Canvas c(kPathSide, kPathSide);
        ASSERT_EQ(gdip::setClipRect(c.graphics, 0, 0, 25, 40, gdip::CombineMode::Replace), Status::Ok);
        ASSERT_EQ(gdip::setClipPath(c.graphics, ellipse.h, k.mode), Status::Ok);
        const std::pair<PointF, bool> probes[] = {{{20, 20}, k.centre}, {{3, 3}, k.corner}, {{35, 20}, k.right}};
        for (const auto& [p, in] : probes) {
            // Starts as the wrong answer, so that the check below proves the call wrote its
            // result.
            bool visible = !in;
            ASSERT_EQ(gdip::isVisiblePoint(c.graphics, p.X, p.Y, visible), Status::Ok);
            EXPECT_EQ(visible, in) << int(k.mode) << " at " << p.X << "," << p.Y;
        }
        // Fills the full canvas so that the clip alone decides where ink lands. This checks that
        // drawing obeys the same region the point queries report.
        ASSERT_EQ(gdip::fillRectangle(c.graphics, t.brush, 0, 0, kPathSide, kPathSide), Status::Ok);
        for (const auto& [p, in] : probes)
            EXPECT_EQ(c.pixel(int(p.X), int(p.Y)) == kInk, in) << int(k.mode) << " fill at " << p.X << "," << p.Y;
    }
    Canvas c(kPathSide, kPathSide);
    EXPECT_EQ(gdip::setClipPath(c.graphics, 0, gdip::CombineMode::Replace), Status::InvalidParameter);
    // The value 6 lies just past the six modes of the table.
    EXPECT_EQ(gdip::setClipPath(c.graphics, ellipse.h, gdip::CombineMode(6)), Status::InvalidParameter);

    // Set under a 45° turn about (30, 30), the clip stays where it was set.
    ScopedPath bar;
    ASSERT_EQ(gdip::addPathRectangle(bar.h, -30, -3, 60, 6), Status::Ok);
    Canvas turned(kPathSide, kPathSide);
    ASSERT_EQ(gdip::translateWorldTransform(turned.graphics, 30, 30, gdip::MatrixOrder::Prepend), Status::Ok);
    // Prepend makes the turn act on the points before the translation does. The bar therefore
    // turns about its own middle at the origin and is then moved to (30, 30): its point (14.14, 0)
    // goes to (10, 10) and lands on (40, 40).
    ASSERT_EQ(gdip::rotateWorldTransform(turned.graphics, 45, gdip::MatrixOrder::Prepend), Status::Ok);
    ASSERT_EQ(gdip::setClipPath(turned.graphics, bar.h, gdip::CombineMode::Replace), Status::Ok);
    // The transform is reset before filling on purpose. A clip kept in world units would fall back
    // to the flat bar from (-30, -3) to (30, 3), and (40, 40) would stay white.
    ASSERT_EQ(gdip::resetWorldTransform(turned.graphics), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(turned.graphics, t.brush, 0, 0, kPathSide, kPathSide), Status::Ok);
    EXPECT_EQ(turned.pixel(40, 40), kInk) << "on the diagonal";
    EXPECT_EQ(turned.pixel(20, 20), kInk);
    // The bar reaches 3 units to either side of the diagonal. This point is 15 / √2, about 10.6
    // units, away from it, and (30, 5) is about 17.7 away.
    EXPECT_EQ(turned.pixel(45, 30), kWhite) << "off the diagonal";
    EXPECT_EQ(turned.pixel(30, 5), kWhite);
}

namespace {
// Grey levels of a canvas.
std::vector<int> pathGreysOf(const Canvas& c, int w, int h)
{
    // Row by row, so the grey of (x, y) is at index y * w + x; the loops of the text test rely on
    // that order.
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
    // Qt needs its GUI application before fonts are used, so this comes before the first font call
    // and, being declared first, goes last.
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
    // The style 0, the size 26, the box and the format repeat what font and drawString were given.
    // If one of them changes on one side only, the outline no longer lies over the text.
    ASSERT_EQ(gdip::addPathString(path.h, text, -1, family, 0, 26, box, format), Status::Ok);
    // Text is anti-aliased and not moved by the pixel-centre rule.
    ASSERT_EQ(gdip::setSmoothingMode(filled.graphics, 4), Status::Ok);
    ASSERT_EQ(gdip::setPixelOffsetMode(filled.graphics, 4), Status::Ok);
    ASSERT_EQ(gdip::fillPath(filled.graphics, brush, path.h), Status::Ok);
    // Up to anti-aliased edges: a pixel solid in one is touched in the
    // other within a pixel (the drawn text's advances are whole pixels, the
    // outline's exact).
    const std::vector<int> a = pathGreysOf(drawn, w, h), b = pathGreysOf(filled, w, h);
    // Looks at the pixel itself and its eight neighbours for a grey below 224, which a lightly
    // covered edge already reaches. The range test comes before the lookup, since y * w + x with x
    // = -1 would read the end of the row above.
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
            // A bool adds 0 or 1, so these lines count. Solid means darker than 64. missed counts
            // solid drawn pixels with no outline ink nearby, and extra counts the reverse; one
            // direction alone would accept an outline that floods the picture.
            solid += a[i] < 64;
            missed += a[i] < 64 && !touchedNear(b, x, y);
            extra += b[i] < 64 && !touchedNear(a, x, y);
        }
    // Guards the two checks after it: with no text drawn there would be no solid pixels, and
    // missed would be 0 for the wrong reason.
    ASSERT_GT(solid, 300);
    EXPECT_EQ(missed, 0) << "the outline covers the drawn ink";
    EXPECT_EQ(extra, 0) << "and nothing beside it";
    // Two lines: ink in the upper and the lower half.
    int lower = 0;
    // Row 45 is the middle of the 90-row canvas. Ink from the outline below it shows that
    // addPathString broke the text in the box as well.
    for (int y = 45; y < h; ++y)
        for (int x = 0; x < w; ++x) lower += b[size_t(y * w + x)] < 64;
    EXPECT_GT(lower, 100);

    // Every subpath is a closed figure; lengths.
    const std::vector<int> types = path.types();
    EXPECT_TRUE(types.back() & pt::kClose);
    ScopedPath part, whole, nul;
    // Seven characters are exactly "Outline", the part that stands before the zero character in
    // the third string. That is why the two paths can be compared type by type.
    ASSERT_EQ(gdip::addPathString(part.h, text, 7, family, 0, 26, box, 0), Status::Ok);
    ASSERT_EQ(gdip::addPathString(whole.h, text, 1000, family, 0, 26, box, 0), Status::Ok) << "clamped";
    ASSERT_EQ(gdip::addPathString(nul.h, QString("Outline") + QChar(0) + "xyz", -1, family, 0, 26, box, 0), Status::Ok);
    EXPECT_EQ(nul.types(), part.types()) << "-1 stops at the first zero character";
    EXPECT_GT(whole.types().size(), part.types().size());
    // An enormous em size makes no enormous font: the outline is scaled.
    ScopedPath large;
    // The layout rectangle has no width or height, yet the letter must still give an outline: more
    // than three points have to come back.
    EXPECT_EQ(gdip::addPathString(large.h, "A", -1, family, 0, 1e5f, {0, 0, 0, 0}, 0), Status::Ok);
    EXPECT_GT(large.points().size(), 3u);

    gdip::deleteBrush(brush);
    gdip::deleteStringFormat(format);
    gdip::deleteFont(font);
    gdip::deleteFontFamily(family);
}

namespace {
// A matrix freed with the scope.
struct ScopedPathMatrix {
    // Owned in the same way as in ScopedPath. The elements follow GDI+'s order, in which x becomes
    // x * m11 + y * m21 + dx.
    Handle h = 0;
    ScopedPathMatrix(float m11, float m12, float m21, float m22, float dx, float dy)
    {
        EXPECT_EQ(gdip::createMatrix2(m11, m12, m21, m22, dx, dy, h), Status::Ok);
    }
    ~ScopedPathMatrix() { gdip::deleteMatrix(h); }
};

bool pathHasBezier(const ScopedPath& p)
{
    const std::vector<int> types = p.types();
    // The mask strips the close and marker flags first. Without it a closing Bézier point, B | C,
    // would not equal the plain type and would be overlooked.
    return std::any_of(types.begin(), types.end(), [](int t) { return (t & pt::kTypeMask) == pt::kBezier; });
}

// Aliased pixels of one drawing: ink or not.
std::vector<bool> pathInkOfDrawing(const std::function<Status(Handle graphics)>& draw)
{
    // Smoothing is left at the canvas's own setting, and a pixel counts only when it equals kInk
    // exactly. A blended edge pixel would count as not inked.
    Canvas c(kPathSide, kPathSide);
    EXPECT_EQ(draw(c.graphics), Status::Ok);
    std::vector<bool> ink;
    for (int y = 0; y < kPathSide; ++y)
        for (int x = 0; x < kPathSide; ++x) ink.push_back(c.pixel(x, y) == kInk);
    return ink;
}

// Pixels ink in a and in nothing of b within a pixel.
int pathUncovered(const std::vector<bool>& a, const std::vector<bool>& b)
{
    // The result is one-sided: it is 0 as well when b covers far more than a. Callers therefore
    // ask twice with the arguments swapped to show that two drawings match.
    int missing = 0;
    for (int y = 0; y < kPathSide; ++y)
        for (int x = 0; x < kPathSide; ++x) {
            if (!a[size_t(y * kPathSide + x)]) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    // The range tests must stand before the lookup, as && stops at the first false
                    // one and a neighbour may lie off the canvas. Finding ink ends both inner
                    // loops through their !near conditions.
                    near = u >= 0 && v >= 0 && u < kPathSide && v < kPathSide && b[size_t(v * kPathSide + u)];
                }
            missing += !near;
        }
    return missing;
}
}  // namespace

TEST_F(GdipTest, BoundsWithAMatrixAndAPen)
{
    ScopedPath path;
    // Filled with ones so that the zero width expected of an empty path must have been written by
    // the call.
    gdip::RectF r{1, 1, 1, 1};
    ASSERT_EQ(gdip::getPathWorldBounds(path.h, r, 0, 0), Status::Ok);
    EXPECT_EQ(r.Width, 0) << "empty";
    ASSERT_EQ(gdip::addPathRectangle(path.h, 10, 20, 100, 50), Status::Ok);
    ASSERT_EQ(gdip::getPathWorldBounds(path.h, r, 0, 0), Status::Ok);
    EXPECT_EQ((std::vector<float>{r.X, r.Y, r.Width, r.Height}), (std::vector<float>{10, 20, 100, 50}));
    ScopedPathMatrix twice(2, 0, 0, 2, 1, 0);
    ASSERT_EQ(gdip::getPathWorldBounds(path.h, r, twice.h, 0), Status::Ok);
    // The matrix doubles and then moves right by one: x is 10 * 2 + 1 = 21, y is 20 * 2 = 40, and
    // the size becomes 200 by 100. The offset does not affect the size.
    EXPECT_EQ((std::vector<float>{r.X, r.Y, r.Width, r.Height}), (std::vector<float>{21, 40, 200, 100}));
    Handle pen = 0;
    ASSERT_EQ(gdip::createPen1(kInk, 10, gdip::Unit::World, pen), Status::Ok);
    ASSERT_EQ(gdip::getPathWorldBounds(path.h, r, 0, pen), Status::Ok);
    // Half the pen's width lies outside the edge, so 10 and 20 become 5 and 15, while width and
    // height gain 5 twice: 110 and 60.
    EXPECT_EQ((std::vector<float>{r.X, r.Y, r.Width, r.Height}), (std::vector<float>{5, 15, 110, 60}))
        << "a 10-unit pen grows it by 5 on each side";
    EXPECT_EQ(gdip::getPathWorldBounds(path.h, r, pen, 0), Status::InvalidParameter) << "a pen for a matrix";
    EXPECT_EQ(gdip::getPathWorldBounds(path.h, r, 0, twice.h), Status::InvalidParameter) << "a matrix for a pen";

    PointF last{};
    ScopedPath empty;
    EXPECT_EQ(gdip::getPathLastPoint(empty.h, last), Status::InvalidParameter);
    ASSERT_EQ(gdip::getPathLastPoint(path.h, last), Status::Ok);
    // A rectangle's points run round from the upper left, so the last is the lower left: x = 10
    // and y = 20 + 50 = 70. Closing adds no further point.
    EXPECT_EQ(last.X, 10);
    EXPECT_EQ(last.Y, 70);

    // Hit tests: the fill by its rule, the stroke by the pen.
    ScopedPath ring(FillMode::Alternate);
    ASSERT_EQ(gdip::addPathRectangle(ring.h, 0, 0, 40, 40), Status::Ok);
    ASSERT_EQ(gdip::addPathRectangle(ring.h, 10, 10, 20, 20), Status::Ok);
    // One point with its three expected answers: inside by the alternate rule, inside by the
    // winding rule, and on the stroke of the thin pen.
    struct Hit {
        float x, y;
        bool alternate, winding, outline;
    };
    // A 2-unit pen: its stroke covers a unit on each side of the edges.
    Handle thin = 0;
    ASSERT_EQ(gdip::createPen1(kInk, 2, gdip::Unit::World, thin), Status::Ok);
    // The point (40.5, 20) is outside the fill but half a unit from the edge at 40, so the stroke
    // alone has it. (10.5, 20) is just inside the inner square: a hole by the alternate rule,
    // filled by the winding rule, and on the inner edge's stroke. (9.5, 20) lies in the band
    // between the squares, so it meets all three tests.
    const Hit hits[] = {{5, 5, true, true, false},     {20, 20, false, true, false},   {40.5f, 20, false, false, true},
                        {50, 50, false, false, false}, {10.5f, 20, false, true, true}, {9.5f, 20, true, true, true}};
    Canvas scaled(kPathSide, kPathSide);
    // The same points are asked with no graphics and with this scaled one. Point and path are both
    // in world units, so the scale must not change an answer.
    ASSERT_EQ(gdip::scaleWorldTransform(scaled.graphics, 1.5f, 1.5f, gdip::MatrixOrder::Prepend), Status::Ok);
    for (const Hit& k : hits)
        for (Handle g : {Handle(0), scaled.graphics}) {
            bool in = !k.alternate;
            ASSERT_EQ(gdip::isVisiblePathPoint(ring.h, k.x, k.y, g, in), Status::Ok);
            EXPECT_EQ(in, k.alternate) << k.x << "," << k.y << " graphics " << g;
            bool on = !k.outline;
            ASSERT_EQ(gdip::isOutlineVisiblePathPoint(ring.h, k.x, k.y, thin, g, on), Status::Ok);
            EXPECT_EQ(on, k.outline) << k.x << "," << k.y;
        }
    // Changing the mode alters just the fill answers, so this second pass asks about the fill and
    // leaves the stroke out.
    ASSERT_EQ(gdip::setPathFillMode(ring.h, FillMode::Winding), Status::Ok);
    for (const Hit& k : hits) {
        bool in = !k.winding;
        ASSERT_EQ(gdip::isVisiblePathPoint(ring.h, k.x, k.y, 0, in), Status::Ok);
        EXPECT_EQ(in, k.winding) << k.x << "," << k.y;
    }
    bool visible = true;
    EXPECT_EQ(gdip::isOutlineVisiblePathPoint(ring.h, 0, 0, 0, 0, visible), Status::InvalidParameter);
    // visible went in as true, so this shows that a refused query also resets its result to false.
    EXPECT_FALSE(visible);
    EXPECT_EQ(gdip::isVisiblePathPoint(ring.h, 5, 5, pen, visible), Status::InvalidParameter) << "no graphics";
    gdip::deletePen(pen);
    gdip::deletePen(thin);
}

TEST_F(GdipTest, FlattenLeavesLinesWithinTheFlatness)
{
    constexpr float kRadius = 50;
    // Holds the point count of the previous, looser flatness. The list must run from loose to
    // fine, because each round expects more points than the one before.
    size_t coarse = 0;
    for (float flatness : {1.0f, 0.25f, 0.01f}) {
        ScopedPath circle;
        ASSERT_EQ(gdip::addPathEllipse(circle.h, 0, 0, 2 * kRadius, 2 * kRadius), Status::Ok);
        // The marker goes on the ellipse's last point, which already carries the close flag. That
        // gives flattening two flags to move from a Bézier end point to a line end point.
        ASSERT_EQ(gdip::setPathMarker(circle.h), Status::Ok);
        ASSERT_EQ(gdip::flattenPath(circle.h, 0, flatness), Status::Ok);
        EXPECT_FALSE(pathHasBezier(circle)) << flatness;
        const std::vector<PointF> points = circle.points();
        const std::vector<int> types = circle.types();
        EXPECT_EQ(types.back(), pt::kLine | pt::kClose | pt::kMarker) << "flags stay on the end point";
        // Each chord's middle lies within flatness of the circle (beside the
        // Béziers' own 0.03 % from a true circle).
        for (size_t i = 1; i < points.size(); ++i) {
            // kRadius serves twice, since a circle of radius 50 in a box starting at (0, 0) has
            // its centre at (50, 50). The middle of a chord is where it lies farthest inside the
            // circle.
            const double mx = (points[i - 1].X + points[i].X) / 2 - kRadius;
            const double my = (points[i - 1].Y + points[i].Y) / 2 - kRadius;
            // The 0.02 leaves room for the Béziers themselves: 0.03 % of a radius of 50 is 0.015.
            EXPECT_GE(std::hypot(mx, my), kRadius - flatness - 0.02) << flatness << " at " << i;
        }
        EXPECT_GT(points.size(), coarse) << "a finer flatness takes more lines";
        coarse = points.size();
    }
    // After a matrix: the curve is flattened where it lands.
    ScopedPath arc;
    ASSERT_EQ(gdip::addPathArc(arc.h, 0, 0, 10, 10, 0, 90), Status::Ok);
    ScopedPathMatrix big(20, 0, 0, 20, 0, 0);
    // Flattening before the scaling would see a radius of 5, for which about 3 chords keep within
    // 0.25. At the scaled radius of 100 a chord may span about 8 degrees, so a quarter turn takes
    // about 12, well past the 10 points asked for below.
    ASSERT_EQ(gdip::flattenPath(arc.h, big.h, 0.25f), Status::Ok);
    const std::vector<PointF> flat = arc.points();
    EXPECT_GT(flat.size(), 10u);
    // The arc's box is 10 wide with its centre at (5, 5), so a quarter turn from the right ends at
    // (5, 10), which the matrix takes to (100, 200).
    EXPECT_NEAR(flat.back().X, 100, 1e-3);
    EXPECT_NEAR(flat.back().Y, 200, 1e-3);
}

TEST_F(GdipTest, OutlineFillsWithTheAlternateRuleWhatTheWindingRuleFilled)
{
    ScopedPath path(FillMode::Winding);
    ASSERT_EQ(gdip::addPathRectangle(path.h, 5, 5, 30, 30), Status::Ok);
    ASSERT_EQ(gdip::addPathEllipse(path.h, 20, 20, 35, 30), Status::Ok);
    ASSERT_EQ(gdip::addPathRectangle(path.h, 10, 10, 10, 10), Status::Ok);
    PathTools t;
    // The picture must be taken now, because windingModeOutline replaces the path's own points and
    // fill mode.
    const std::vector<bool> before = pathInkOfDrawing([&](Handle g) { return gdip::fillPath(g, t.brush, path.h); });
    ASSERT_EQ(gdip::windingModeOutline(path.h, 0, 0.25f), Status::Ok);
    FillMode mode = FillMode::Winding;
    ASSERT_EQ(gdip::getPathFillMode(path.h, mode), Status::Ok);
    // Started as Winding, so the change to Alternate has to come from the call. The outline's
    // figures no longer overlap in a way that needs the winding rule.
    EXPECT_EQ(mode, FillMode::Alternate);
    EXPECT_FALSE(pathHasBezier(path));
    const std::vector<bool> after = pathInkOfDrawing([&](Handle g) { return gdip::fillPath(g, t.brush, path.h); });
    EXPECT_EQ(pathUncovered(before, after), 0);
    EXPECT_EQ(pathUncovered(after, before), 0);
    // (15, 15) lies in both rectangles and would be a hole if the old points were merely
    // relabelled as alternate. The next check does the same for (30, 30), shared by the large
    // rectangle and the ellipse.
    EXPECT_TRUE(after[size_t(15 * kPathSide + 15)]) << "the overlap stays filled";
    EXPECT_TRUE(after[size_t(30 * kPathSide + 30)]);
}

// Filling a widened path covers what the pen draws: a plain pen, and a
// dashed one with anchors (drawn by the pen module's own outline).
TEST_F(GdipTest, WidenCoversWhatThePenDraws)
{
    struct Case {
        const char* name;
        std::function<void(Handle pen)> style;
    };
    const Case cases[] = {
        {"plain", [](Handle) {}},
        {"dashed with anchors",
         [](Handle pen) {
             EXPECT_EQ(gdip::setPenDashStyle(pen, 1), Status::Ok);
             EXPECT_EQ(gdip::setPenStartCap(pen, 0x12), Status::Ok);  // round anchor
             EXPECT_EQ(gdip::setPenEndCap(pen, 0x14), Status::Ok);    // arrow anchor
         }},
    };
    for (const Case& k : cases) {
        Handle pen = 0, brush = 0;
        // A new pen for each case, because style changes its dashes and caps for good.
        ASSERT_EQ(gdip::createPen1(kInk, 5, gdip::Unit::World, pen), Status::Ok);
        ASSERT_EQ(gdip::createSolidFill(kInk, brush), Status::Ok);
        k.style(pen);
        ScopedPath path;
        ASSERT_EQ(gdip::addPathLine(path.h, 10, 50, 30, 10), Status::Ok);
        // The arc starts at the top of its box, (40, 10), and the path so far ends at (30, 10), so
        // a short line joins them. The result is one open figure with two free ends, which gives
        // the start and end caps a place to be drawn.
        ASSERT_EQ(gdip::addPathArc(path.h, 25, 10, 30, 40, -90, 150), Status::Ok);
        // Drawing has to come before widenPath, which replaces the centre line with the outline of
        // its stroke. After that the same path is filled instead of drawn.
        const std::vector<bool> drawn = pathInkOfDrawing([&](Handle g) { return gdip::drawPath(g, pen, path.h); });
        ASSERT_EQ(gdip::widenPath(path.h, pen, 0, 0.25f), Status::Ok) << k.name;
        EXPECT_FALSE(pathHasBezier(path));
        const std::vector<bool> filled = pathInkOfDrawing([&](Handle g) { return gdip::fillPath(g, brush, path.h); });
        EXPECT_EQ(pathUncovered(drawn, filled), 0) << k.name;
        EXPECT_EQ(pathUncovered(filled, drawn), 0) << k.name;
        // Two blank pictures would pass both coverage checks, so a fair amount of ink is required
        // as well.
        EXPECT_GT(std::count(filled.begin(), filled.end(), true), 150) << k.name;
        gdip::deletePen(pen);
        gdip::deleteBrush(brush);
    }
}

TEST_F(GdipTest, TransformAndWarpMoveThePoints)
{
    ScopedPath path;
    ASSERT_EQ(gdip::addPathRectangle(path.h, 0, 0, 100, 50), Status::Ok);
    EXPECT_EQ(gdip::transformPath(path.h, 0), Status::InvalidParameter) << "no matrix";
    ScopedPathMatrix shift(1, 0, 0, 1, 5, 7);
    ASSERT_EQ(gdip::transformPath(path.h, shift.h), Status::Ok);
    // Index 2 is the corner opposite the start: (100 + 5, 50 + 7).
    EXPECT_EQ(path.points()[2].X, 105);
    EXPECT_EQ(path.points()[2].Y, 57);
    ScopedPathMatrix back(1, 0, 0, 1, -5, -7);
    ASSERT_EQ(gdip::transformPath(path.h, back.h), Status::Ok);

    // The rectangle's corners land on the points (upper-left, upper-right,
    // lower-left, lower-right), in both modes; three points make a
    // parallelogram.
    const std::vector<PointF> quad{{10, 10}, {90, 20}, {0, 60}, {70, 80}};
    const std::vector<PointF> three{{10, 10}, {90, 20}, {0, 60}};
    struct Case {
        const char* name;
        std::vector<PointF> dest;
        gdip::WarpMode mode;
        std::vector<PointF> corners;  // of the warped rectangle, in path order
    };
    const Case cases[] = {
        {"perspective", quad, gdip::WarpMode::Perspective, {{10, 10}, {90, 20}, {70, 80}, {0, 60}}},
        {"bilinear", quad, gdip::WarpMode::Bilinear, {{10, 10}, {90, 20}, {70, 80}, {0, 60}}},
        {"parallelogram", three, gdip::WarpMode::Perspective, {{10, 10}, {90, 20}, {80, 70}, {0, 60}}},
    };
    for (const Case& k : cases) {
        ScopedPath r;
        ASSERT_EQ(gdip::addPathRectangle(r.h, 0, 0, 100, 50), Status::Ok);
        // The source rectangle (0, 0, 100, 50) is the very rectangle in the path, so its corners
        // must land exactly on the destination points. The 0 after the path means no matrix.
        ASSERT_EQ(gdip::warpPath(r.h, 0, k.dest, 0, 0, 100, 50, k.mode, 0.25f), Status::Ok) << k.name;
        const std::vector<PointF> got = r.points();
        // Straight edges keep their end points and gain none between them, which is what lets the
        // loop match points to corners by index.
        ASSERT_EQ(got.size(), 4u) << k.name;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i].X, k.corners[i].X, 1e-3) << k.name << " " << i;
            EXPECT_NEAR(got[i].Y, k.corners[i].Y, 1e-3) << k.name << " " << i;
        }
    }
    // Bilinearly, the rectangle's centre goes to the average of the four
    // points; in perspective, to where the diagonals cross.
    const std::vector<PointF> middle{{0, 25}, {50, 25}, {100, 25}};
    for (auto mode : {gdip::WarpMode::Bilinear, gdip::WarpMode::Perspective}) {
        ScopedPath line;
        ASSERT_EQ(gdip::addPathLine2(line.h, middle), Status::Ok);
        ASSERT_EQ(gdip::warpPath(line.h, 0, quad, 0, 0, 100, 50, mode, 0.25f), Status::Ok);
        const PointF centre = line.points()[1];
        if (mode == gdip::WarpMode::Bilinear) {
            // The average of the four points: (10 + 90 + 0 + 70) / 4 and (10 + 20 + 60 + 80) / 4
            // both come to 42.5.
            EXPECT_NEAR(centre.X, 42.5, 1e-3);
            EXPECT_NEAR(centre.Y, 42.5, 1e-3);
        } else {
            // The quadrilateral's diagonals cross near (38.3, 43.0), about 4.7 from the bilinear
            // centre when both differences are added. The bound of 0.5 therefore tells the two
            // modes apart with room to spare.
            EXPECT_GT(std::abs(centre.X - 42.5f) + std::abs(centre.Y - 42.5f), 0.5f);
        }
    }
}

// A transform whose points pass the single range leaves the path as it was.
TEST_F(GdipTest, ATransformPastTheSingleRangeLeavesThePathAsItWas)
{
    // Scaling 1e30 by 1e30 gives 1e60, far past the largest float of about 3.4e38, although both
    // numbers are valid floats by themselves.
    ScopedPathMatrix huge(1e30f, 0, 0, 1e30f, 0, 0);
    ScopedPath far;
    ASSERT_EQ(gdip::addPathLine(far.h, 0, 0, 1e30f, 1), Status::Ok);
    EXPECT_EQ(gdip::transformPath(far.h, huge.h), Status::ValueOverflow);
    // The first point, (0, 0), transforms without trouble and the second overflows. The results
    // must therefore be checked before they replace the path's points, or the path could be left
    // half moved.
    EXPECT_EQ(far.points()[1].X, 1e30f);
}
