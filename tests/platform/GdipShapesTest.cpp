// The layer's shape families: GDI+'s angles for arcs and pies, cardinal
// splines through their points, fill rules, and the lists each refuses.

#include "GdipTestSupport.h"

#include "platform/graphics/GdipShapes.h"

#include <QImage>

#include <functional>
#include <vector>

using namespace pw;
using gdip::PointF;
using gdip::Status;
using gdiptest::Canvas;
using gdiptest::expectProbes;
using gdiptest::kInk;
using gdiptest::kWhite;
using gdiptest::Probe;
using gfx::Handle;

namespace {

struct ShapeTools {
    Handle pen = 0, brush = 0;
    explicit ShapeTools(float width = 3)
    {
        EXPECT_EQ(gdip::createPen1(kInk, width, gdip::Unit::World, pen), Status::Ok);
        EXPECT_EQ(gdip::createSolidFill(kInk, brush), Status::Ok);
    }
    ~ShapeTools()
    {
        gdip::deletePen(pen);
        gdip::deleteBrush(brush);
    }
};

QImage pixelsOf(const Canvas& c)
{
    QImage out(40, 40, QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) out.setPixel(x, y, c.pixel(x, y));
    return out;
}

using Draw = std::function<Status(const Canvas&, const ShapeTools&)>;
QImage drawn(const Draw& draw)
{
    Canvas c;
    ShapeTools t;
    EXPECT_EQ(draw(c, t), Status::Ok);
    return pixelsOf(c);
}
}  // namespace

// Angles are true angles of the ray, clockwise: on a wide ellipse a pie to
// 45° ends on the diagonal through the centre, not the parameter's 45°.
TEST_F(GdipTest, ArcsAndPiesTakeTrueClockwiseAngles)
{
    {
        Canvas c(80, 50);
        ShapeTools t;
        ASSERT_EQ(gdip::drawArc(c.graphics, t.pen, 10, 10, 60, 30, 0, 90), Status::Ok);
        expectProbes(c, {{69, 25, true}, {40, 39, true}, {40, 10, false}, {10, 25, false}, {60, 36, true}},
                     "a quarter arc from 0° ends at the bottom");
    }
    {
        Canvas c(80, 50);
        ShapeTools t;
        ASSERT_EQ(gdip::fillPie(c.graphics, t.brush, 10, 10, 60, 30, 0, 45), Status::Ok);
        expectProbes(c, {{60, 33, true}, {52, 36, true}, {50, 38, false}, {60, 20, false}}, "pie to 45°");
    }
    {
        // A negative sweep turns anticlockwise: the top right quarter.
        Canvas c(80, 50);
        ShapeTools t;
        ASSERT_EQ(gdip::fillPie(c.graphics, t.brush, 10, 10, 60, 30, 0, -90), Status::Ok);
        expectProbes(c, {{50, 18, true}, {50, 32, false}, {30, 18, false}}, "pie backwards");
    }
    {
        // A pie's outline runs through the centre.
        Canvas c(80, 50);
        ShapeTools t;
        ASSERT_EQ(gdip::drawPie(c.graphics, t.pen, 10, 10, 60, 30, 0, 90), Status::Ok);
        expectProbes(c, {{40, 25, true}, {55, 25, true}, {40, 32, true}, {30, 25, false}}, "pie outline");
    }
}

TEST_F(GdipTest, CardinalCurvesPassThroughTheirPointsAndTensionZeroIsStraight)
{
    const std::vector<PointF> zigzag{{5, 30}, {15, 8}, {25, 30}, {35, 8}};
    {
        Canvas c;
        ShapeTools t;
        ASSERT_EQ(gdip::drawCurve(c.graphics, t.pen, zigzag, gdip::kDefaultTension), Status::Ok);
        // The inner points (the flat caps at the ends are cut across them).
        for (const PointF& p : std::span(zigzag).subspan(1, 2))
            EXPECT_EQ(c.pixel(int(p.X), int(p.Y)), kInk) << p.X << "," << p.Y;
        // Tension bends the curve away from the straight zigzag between points.
        const QImage straight =
            drawn([&](const Canvas& k, const ShapeTools& u) { return gdip::drawLines(k.graphics, u.pen, zigzag); });
        EXPECT_NE(pixelsOf(c), straight);
    }
    struct Case {
        const char* name;
        Draw curve, straight;
    };
    const std::vector<PointF> triangle{{5, 5}, {35, 10}, {15, 35}};
    const Case cases[] = {
        {"open", [&](const Canvas& c, const ShapeTools& t) { return gdip::drawCurve(c.graphics, t.pen, zigzag, 0); },
         [&](const Canvas& c, const ShapeTools& t) { return gdip::drawLines(c.graphics, t.pen, zigzag); }},
        {"closed",
         [&](const Canvas& c, const ShapeTools& t) { return gdip::drawClosedCurve(c.graphics, t.pen, triangle, 0); },
         [&](const Canvas& c, const ShapeTools& t) { return gdip::drawPolygon(c.graphics, t.pen, triangle); }},
        {"filled",
         [&](const Canvas& c, const ShapeTools& t) {
             return gdip::fillClosedCurve(c.graphics, t.brush, triangle, gdip::FillMode::Alternate, 0);
         },
         [&](const Canvas& c, const ShapeTools& t) {
             return gdip::fillPolygon(c.graphics, t.brush, triangle, gdip::FillMode::Alternate);
         }},
        {"segments of the middle",
         [&](const Canvas& c, const ShapeTools& t) { return gdip::drawCurve3(c.graphics, t.pen, zigzag, 1, 1, 0); },
         [&](const Canvas& c, const ShapeTools& t) {
             return gdip::drawLines(c.graphics, t.pen, std::span(zigzag).subspan(1, 2));
         }},
    };
    for (const Case& k : cases) EXPECT_EQ(drawn(k.curve), drawn(k.straight)) << k.name;
}

// A closed curve closes smoothly: no corner at its first point.
TEST_F(GdipTest, AClosedCurveHasNoCornerAtItsFirstPoint)
{
    Canvas c;
    ShapeTools t;
    const std::vector<PointF> square{{20, 5}, {35, 20}, {20, 35}, {5, 20}};
    ASSERT_EQ(gdip::fillClosedCurve(c.graphics, t.brush, square, gdip::FillMode::Alternate, 1), Status::Ok);
    // The curve bulges past the square's edges alike at every point.
    expectProbes(c, {{28, 9, true}, {31, 28, true}, {12, 31, true}, {9, 12, true}, {20, 3, false}}, "round all round");
}

// A pentagram overlaps itself: alternate leaves its centre out, winding fills it.
TEST_F(GdipTest, PolygonsAndClosedCurvesFillByTheirRule)
{
    const std::vector<PointF> star{{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    for (auto [mode, centreInked] : {std::pair{gdip::FillMode::Alternate, false}, {gdip::FillMode::Winding, true}}) {
        Canvas c;
        ShapeTools t;
        ASSERT_EQ(gdip::fillPolygon(c.graphics, t.brush, star, mode), Status::Ok);
        expectProbes(c, {{20, 21, centreInked}, {20, 6, true}}, "star");
    }
    Canvas c;
    ShapeTools t;
    EXPECT_EQ(gdip::fillPolygon(c.graphics, t.brush, star, gdip::FillMode(2)), Status::InvalidParameter);
    EXPECT_EQ(gdip::fillClosedCurve(c.graphics, t.brush, star, gdip::FillMode(-1), 0.5f), Status::InvalidParameter);
    expectProbes(c, {{20, 6, false}}, "refused");
}

TEST_F(GdipTest, ListsTooShortForTheirShapeAreRefused)
{
    Canvas c;
    ShapeTools t;
    const std::vector<PointF> pts{{1, 1}, {5, 5}, {9, 1}, {13, 5}, {17, 1}, {21, 5}, {25, 1}, {29, 5}};
    const auto first = [&](size_t n) { return std::span<const PointF>(pts).first(n); };
    struct Case {
        const char* name;
        std::function<Status()> call;
        Status expected;
    };
    const Case cases[] = {
        {"beziers of 3", [&] { return gdip::drawBeziers(c.graphics, t.pen, first(3)); }, Status::InvalidParameter},
        {"beziers of 5", [&] { return gdip::drawBeziers(c.graphics, t.pen, first(5)); }, Status::InvalidParameter},
        {"beziers of 7", [&] { return gdip::drawBeziers(c.graphics, t.pen, first(7)); }, Status::Ok},
        {"lines of 1", [&] { return gdip::drawLines(c.graphics, t.pen, first(1)); }, Status::InvalidParameter},
        {"lines of 0", [&] { return gdip::drawLines(c.graphics, t.pen, first(0)); }, Status::InvalidParameter},
        {"polygon of 1", [&] { return gdip::drawPolygon(c.graphics, t.pen, first(1)); }, Status::InvalidParameter},
        {"curve of 1", [&] { return gdip::drawCurve(c.graphics, t.pen, first(1), 0.5f); }, Status::InvalidParameter},
        {"closed curve of 2", [&] { return gdip::drawClosedCurve(c.graphics, t.pen, first(2), 0.5f); },
         Status::InvalidParameter},
        {"curve3 to the last point", [&] { return gdip::drawCurve3(c.graphics, t.pen, first(4), 1, 2, 0.5f); },
         Status::Ok},
        {"curve3 past it", [&] { return gdip::drawCurve3(c.graphics, t.pen, first(4), 1, 3, 0.5f); },
         Status::InvalidParameter},
        {"curve3 of no segment", [&] { return gdip::drawCurve3(c.graphics, t.pen, first(4), 0, 0, 0.5f); },
         Status::InvalidParameter},
        {"curve3 from before", [&] { return gdip::drawCurve3(c.graphics, t.pen, first(4), -1, 1, 0.5f); },
         Status::InvalidParameter},
        {"no pen", [&] { return gdip::drawLines(c.graphics, 0, first(2)); }, Status::InvalidParameter},
        {"a brush for a pen", [&] { return gdip::drawLines(c.graphics, t.brush, first(2)); }, Status::InvalidParameter},
        {"no graphics", [&] { return gdip::fillPie(0, t.brush, 0, 0, 5, 5, 0, 90); }, Status::InvalidParameter},
    };
    for (const Case& k : cases) EXPECT_EQ(k.call(), k.expected) << k.name;
}
