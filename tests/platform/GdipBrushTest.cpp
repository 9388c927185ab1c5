// GDI+ brushes of every type: linear gradients with their geometry, wrap
// modes, blends, presets, gamma and transforms, through fills, pens and text.

#include "GdipTestSupport.h"
#include "GuiApp.h"

#include "platform/graphics/GdipBrush.h"
#include "platform/graphics/GdipImageAttributes.h"
#include "platform/graphics/GdipMatrix.h"
#include "platform/graphics/GdipPath.h"
#include "platform/graphics/GdipPen.h"
#include "platform/graphics/GdipText.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace pw;
using gdip::Status;
using gdip::WrapMode;
using gfx::Handle;

namespace {
using gdiptest::Canvas;
constexpr gdip::ARGB kLineBlack = 0xFF000000, kLineWhite = 0xFFFFFFFF, kLineRed = 0xFFFF0000, kLineBlue = 0xFF0000FF;

// A brush freed with the scope.
struct OwnedLineBrush {
    Handle h = 0;
    ~OwnedLineBrush() { gdip::deleteBrush(h); }
};

OwnedLineBrush lineHorizontal(float width = 100, WrapMode wrap = WrapMode::Tile)
{
    OwnedLineBrush b;
    EXPECT_EQ(gdip::createLineBrushFromRect({0, 0, width, 10}, kLineBlack, kLineWhite, 0, wrap, b.h), Status::Ok);
    return b;
}

int lineGrey(gdip::ARGB c) { return qGreen(c); }

void lineFillAll(const Canvas& c, Handle brush, float w = 100, float h = 100)
{
    ASSERT_EQ(gdip::fillRectangle(c.graphics, brush, 0, 0, w, h), Status::Ok);
}

// Channel values within tolerance of each other.
bool nearArgb(gdip::ARGB a, gdip::ARGB b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}
}  // namespace

TEST_F(GdipTest, LinearGradientModesRunFromTheirStartCorners)
{
    struct Case {
        int32_t mode;
        QPoint dark, light, middle;
    };
    // A 100 × 100 rectangle: horizontal, vertical and both diagonals.
    const Case cases[] = {
        {0, {1, 50}, {98, 50}, {50, 10}},
        {1, {50, 1}, {50, 98}, {10, 50}},
        {2, {1, 1}, {98, 98}, {98, 1}},
        {3, {98, 1}, {1, 98}, {1, 1}},
    };
    for (const Case& k : cases) {
        Canvas c(100, 100);
        OwnedLineBrush b;
        ASSERT_EQ(gdip::createLineBrushFromRect({0, 0, 100, 100}, kLineBlack, kLineWhite, k.mode, WrapMode::Tile, b.h),
                  Status::Ok);
        lineFillAll(c, b.h);
        EXPECT_LT(lineGrey(c.pixel(k.dark.x(), k.dark.y())), 12) << "mode " << k.mode;
        EXPECT_GT(lineGrey(c.pixel(k.light.x(), k.light.y())), 243) << "mode " << k.mode;
        EXPECT_NEAR(lineGrey(c.pixel(k.middle.x(), k.middle.y())), 128, 6) << "mode " << k.mode;
    }
}

TEST_F(GdipTest, AnAngleRunsClockwiseAndScalesWithTheAspectWhenAsked)
{
    // A 200 × 100 rectangle at 45°: plain, the colour lines run at 45° and
    // the corner (200, 0) sits beside (100, 100); scaled, the gradient runs
    // along the diagonal and the other diagonal is one colour line.
    Canvas plain(200, 100), scaled(200, 100);
    OwnedLineBrush a, b;
    ASSERT_EQ(gdip::createLineBrushFromRectWithAngle({0, 0, 200, 100}, kLineBlack, kLineWhite, 45, false,
                                                     WrapMode::Tile, a.h),
              Status::Ok);
    ASSERT_EQ(
        gdip::createLineBrushFromRectWithAngle({0, 0, 200, 100}, kLineBlack, kLineWhite, 45, true, WrapMode::Tile, b.h),
        Status::Ok);
    lineFillAll(plain, a.h, 200, 100);
    lineFillAll(scaled, b.h, 200, 100);
    EXPECT_LT(lineGrey(plain.pixel(1, 1)), 12);
    EXPECT_GT(lineGrey(plain.pixel(198, 98)), 243);
    EXPECT_NEAR(lineGrey(plain.pixel(150, 0)), lineGrey(plain.pixel(100, 50)), 3);
    EXPECT_NEAR(lineGrey(scaled.pixel(198, 1)), 128, 6);
    EXPECT_NEAR(lineGrey(scaled.pixel(1, 98)), 128, 6);
    EXPECT_NEAR(lineGrey(scaled.pixel(100, 50)), 128, 6);
    // Clockwise: at 90° the start colour is at the top.
    Canvas down(100, 100);
    OwnedLineBrush d;
    ASSERT_EQ(gdip::createLineBrushFromRectWithAngle({0, 0, 100, 100}, kLineBlack, kLineWhite, 90, false,
                                                     WrapMode::Tile, d.h),
              Status::Ok);
    lineFillAll(down, d.h);
    EXPECT_LT(lineGrey(down.pixel(50, 1)), 12);
    EXPECT_GT(lineGrey(down.pixel(50, 98)), 243);
}

TEST_F(GdipTest, TileRepeatsAndFlipReflectsBeyondTheRectangle)
{
    struct Case {
        WrapMode wrap;
        bool reflects;
    };
    for (const Case k : {Case{WrapMode::Tile, false}, Case{WrapMode::TileFlipY, false}, Case{WrapMode::TileFlipX, true},
                         Case{WrapMode::TileFlipXY, true}}) {
        Canvas c(100, 10);
        OwnedLineBrush b = lineHorizontal(50, k.wrap);
        lineFillAll(c, b.h, 100, 10);
        // Just past the rectangle's right edge: dark again when repeating,
        // still light when reflecting.
        const int past = lineGrey(c.pixel(52, 5));
        if (k.reflects)
            EXPECT_GT(past, 230) << int(k.wrap);
        else
            EXPECT_LT(past, 25) << int(k.wrap);
    }
    OwnedLineBrush b = lineHorizontal();
    WrapMode wrap{};
    EXPECT_EQ(gdip::setLineWrapMode(b.h, WrapMode::Clamp), Status::InvalidParameter);
    ASSERT_EQ(gdip::getLineWrapMode(b.h, wrap), Status::Ok);
    EXPECT_EQ(wrap, WrapMode::Tile);
    Handle refused = 7;
    EXPECT_EQ(gdip::createLineBrush({0, 0}, {10, 0}, kLineBlack, kLineWhite, WrapMode::Clamp, refused),
              Status::InvalidParameter);
    EXPECT_EQ(refused, 0u);
}

TEST_F(GdipTest, GammaCorrectionInterpolatesInLinearLight)
{
    Canvas plain(100, 10), corrected(100, 10);
    OwnedLineBrush a = lineHorizontal(), b = lineHorizontal();
    bool gamma = true;
    ASSERT_EQ(gdip::getLineGammaCorrection(b.h, gamma), Status::Ok);
    EXPECT_FALSE(gamma);
    ASSERT_EQ(gdip::setLineGammaCorrection(b.h, true), Status::Ok);
    lineFillAll(plain, a.h, 100, 10);
    lineFillAll(corrected, b.h, 100, 10);
    EXPECT_NEAR(lineGrey(plain.pixel(50, 5)), 128, 5);
    EXPECT_NEAR(lineGrey(corrected.pixel(50, 5)), 186, 5);
    EXPECT_LT(lineGrey(corrected.pixel(0, 5)), 30);
}

TEST_F(GdipTest, BlendsAndPresetsShapeTheRun)
{
    // Factors 0, 0, 1 at 0, 0.5, 1: the start colour holds to the middle.
    OwnedLineBrush b = lineHorizontal();
    const std::vector<float> factors{0, 0, 1}, positions{0, 0.5f, 1};
    ASSERT_EQ(gdip::setLineBlend(b.h, factors, positions), Status::Ok);
    Canvas c(100, 10);
    lineFillAll(c, b.h, 100, 10);
    EXPECT_LT(lineGrey(c.pixel(30, 5)), 6);
    EXPECT_LT(lineGrey(c.pixel(49, 5)), 8);
    EXPECT_NEAR(lineGrey(c.pixel(75, 5)), 128, 8);
    int32_t count = 0;
    ASSERT_EQ(gdip::getLineBlendCount(b.h, count), Status::Ok);
    EXPECT_EQ(count, 3);

    // Three presets, each at its position; a preset clears the blend.
    const std::vector<gdip::ARGB> colours{kLineRed, 0xFF00FF00, kLineBlue};
    ASSERT_EQ(gdip::setLinePresetBlend(b.h, colours, std::vector<float>{0, 0.5f, 1}), Status::Ok);
    Canvas p(101, 10);
    ASSERT_EQ(gdip::fillRectangle(p.graphics, b.h, 0, 0, 101, 10), Status::Ok);
    EXPECT_TRUE(nearArgb(p.pixel(0, 5), kLineRed, 6));
    EXPECT_TRUE(nearArgb(p.pixel(50, 5), 0xFF00FF00, 6));
    EXPECT_TRUE(nearArgb(p.pixel(99, 5), kLineBlue, 6));
    ASSERT_EQ(gdip::getLineBlendCount(b.h, count), Status::Ok);
    EXPECT_EQ(count, 2);  // the plain run
    std::vector<gdip::ARGB> readColours(3);
    std::vector<float> readPositions(3);
    ASSERT_EQ(gdip::getLinePresetBlend(b.h, readColours, readPositions), Status::Ok);
    EXPECT_EQ(readColours, colours);
    std::vector<gdip::ARGB> tooFew(2);
    EXPECT_EQ(gdip::getLinePresetBlend(b.h, tooFew, readPositions), Status::InsufficientBuffer);
}

TEST_F(GdipTest, BellAndTriangularBlendsPeakAtTheirFocus)
{
    OwnedLineBrush b = lineHorizontal();
    ASSERT_EQ(gdip::setLineSigmaBlend(b.h, 0.5f, 1), Status::Ok);
    int32_t count = 0;
    ASSERT_EQ(gdip::getLineBlendCount(b.h, count), Status::Ok);
    ASSERT_EQ(count, gdip::kBellPoints);
    std::vector<float> f(static_cast<size_t>(count)), p(static_cast<size_t>(count));
    ASSERT_EQ(gdip::getLineBlend(b.h, f, p), Status::Ok);
    EXPECT_EQ(p[size_t(count / 2)], 0.5f);
    EXPECT_FLOAT_EQ(f[size_t(count / 2)], 1.0f);
    EXPECT_FLOAT_EQ(f.front(), 0);
    EXPECT_FLOAT_EQ(f.back(), 0);
    ASSERT_EQ(gdip::setLineSigmaBlend(b.h, 0, 1), Status::Ok);
    ASSERT_EQ(gdip::getLineBlendCount(b.h, count), Status::Ok);
    EXPECT_EQ(count, gdip::kBellPoints / 2 + 1);

    struct Case {
        float focus;
        std::vector<float> factors, positions;
    };
    for (const Case& k :
         {Case{0.25f, {0, 0.8f, 0}, {0, 0.25f, 1}}, Case{0, {0.8f, 0}, {0, 1}}, Case{1, {0, 0.8f}, {0, 1}}}) {
        ASSERT_EQ(gdip::setLineLinearBlend(b.h, k.focus, 0.8f), Status::Ok);
        ASSERT_EQ(gdip::getLineBlendCount(b.h, count), Status::Ok);
        ASSERT_EQ(size_t(count), k.factors.size()) << k.focus;
        std::vector<float> ff(k.factors.size()), pp(k.factors.size());
        ASSERT_EQ(gdip::getLineBlend(b.h, ff, pp), Status::Ok);
        EXPECT_EQ(ff, k.factors);
        EXPECT_EQ(pp, k.positions);
    }
}

TEST_F(GdipTest, ABrushTransformTurnsTheGradient)
{
    OwnedLineBrush b = lineHorizontal();
    ASSERT_EQ(gdip::rotateLineTransform(b.h, 90, gdip::MatrixOrder::Prepend), Status::Ok);
    // Turned about the origin: the run now goes down x = 0 … −100, so
    // colours change with y only.
    Canvas c(100, 100);
    lineFillAll(c, b.h);
    EXPECT_EQ(c.pixel(10, 50), c.pixel(90, 50));
    EXPECT_NE(lineGrey(c.pixel(50, 10)), lineGrey(c.pixel(50, 60)));
    Handle m = 0;
    ASSERT_EQ(gdip::createMatrix(m), Status::Ok);
    ASSERT_EQ(gdip::getLineTransform(b.h, m), Status::Ok);
    std::array<float, 6> e{};
    gdip::getMatrixElements(m, e);
    EXPECT_NEAR(e[1], 1, 1e-6);
    ASSERT_EQ(gdip::setMatrixElements(m, 0, 0, 0, 0, 0, 0), Status::Ok);
    EXPECT_EQ(gdip::setLineTransform(b.h, m), Status::InvalidParameter);
    gdip::deleteMatrix(m);
}

TEST_F(GdipTest, TheRenderingOriginMovesNoGradient)
{
    OwnedLineBrush b;
    ASSERT_EQ(gdip::createLineBrush({0, 0}, {30, 20}, kLineRed, kLineBlue, WrapMode::TileFlipX, b.h), Status::Ok);
    Canvas at0(60, 60), moved(60, 60);
    lineFillAll(at0, b.h, 60, 60);
    ASSERT_EQ(gdip::setRenderingOrigin(moved.graphics, 37, 11), Status::Ok);
    lineFillAll(moved, b.h, 60, 60);
    for (int y = 0; y < 60; y += 7)
        for (int x = 0; x < 60; x += 7) ASSERT_EQ(at0.pixel(x, y), moved.pixel(x, y)) << x << "," << y;
}

TEST_F(GdipTest, FillsSwitchBetweenSolidAndGradientBrushesAndSeeChanges)
{
    Canvas c(100, 30);
    OwnedLineBrush solid, gradient = lineHorizontal();
    ASSERT_EQ(gdip::createSolidFill(kLineRed, solid.h), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(c.graphics, solid.h, 0, 0, 100, 10), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(c.graphics, gradient.h, 0, 10, 100, 10), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(c.graphics, solid.h, 0, 20, 100, 10), Status::Ok);
    EXPECT_EQ(c.pixel(80, 5), kLineRed);
    EXPECT_GT(lineGrey(c.pixel(80, 15)), 180);
    EXPECT_EQ(c.pixel(80, 25), kLineRed);
    // A changed blend shows at the next fill through the same handle.
    ASSERT_EQ(gdip::setLineBlend(gradient.h, std::vector<float>{0, 0}, std::vector<float>{0, 1}), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(c.graphics, gradient.h, 0, 10, 100, 10), Status::Ok);
    EXPECT_EQ(c.pixel(80, 15), kLineBlack);
}

TEST_F(GdipTest, PensAndTextStrokeWithAGradient)
{
    testsupport::ScopedGuiApp app;
    OwnedLineBrush b = lineHorizontal();
    Handle pen = 0;
    ASSERT_EQ(gdip::createPen2(b.h, 20, gdip::Unit::World, pen), Status::Ok);
    gdip::ARGB colour = 0;
    EXPECT_EQ(gdip::getPenColor(pen, colour), Status::WrongState);
    int32_t type = 0;
    ASSERT_EQ(gdip::getPenFillType(pen, type), Status::Ok);
    EXPECT_EQ(type, gdip::brushtype::kLinearGradient);
    Handle fill = 0;
    ASSERT_EQ(gdip::getPenBrushFill(pen, fill), Status::Ok);
    ASSERT_EQ(gdip::getBrushType(fill, type), Status::Ok);
    EXPECT_EQ(type, gdip::brushtype::kLinearGradient);
    gdip::deleteBrush(fill);
    // A wide stroke through QPen, and a dashed one with anchors through the
    // outline: both show the brush.
    for (const bool outlined : {false, true}) {
        Canvas c(100, 40);
        if (outlined) {
            ASSERT_EQ(gdip::setPenDashStyle(pen, 1), Status::Ok);
            ASSERT_EQ(gdip::setPenStartCap(pen, 0x12), Status::Ok);
        }
        ASSERT_EQ(gdip::drawLine(c.graphics, pen, 2, 20, 98, 20), Status::Ok);
        EXPECT_LT(lineGrey(c.pixel(4, 20)), 30) << outlined;
        EXPECT_GT(lineGrey(c.pixel(95, 20)), 200) << outlined;
    }
    gdip::deletePen(pen);

    Handle family = 0, font = 0;
    ASSERT_EQ(gdip::createFontFamilyFromName(QStringLiteral("Arial"), 0, family), Status::Ok);
    ASSERT_EQ(gdip::createFont(family, 40, 1, gdip::Unit::Pixel, font), Status::Ok);
    OwnedLineBrush redToBlue;
    ASSERT_EQ(gdip::createLineBrushFromRect({0, 0, 200, 50}, kLineRed, kLineBlue, 0, WrapMode::Tile, redToBlue.h),
              Status::Ok);
    Canvas t(200, 50);
    ASSERT_EQ(gdip::drawString(t.graphics, QStringLiteral("MMMMMMMM"), -1, font, {0, 0, 200, 50}, 0, redToBlue.h),
              Status::Ok);
    // Ink on the left is mostly red, on the right mostly blue.
    int redLeft = 0, blueRight = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x) {
            const gdip::ARGB p = t.pixel(x, y);
            if (x < 40 && qRed(p) > 150 && qBlue(p) < 100) ++redLeft;
            if (x > 140 && x < 200 && qBlue(p) > 150 && qRed(p) < 100) ++blueRight;
        }
    EXPECT_GT(redLeft, 20);
    EXPECT_GT(blueRight, 20);
    gdip::deleteFont(font);
    gdip::deleteFontFamily(family);
}

TEST_F(GdipTest, LinearBrushGeometryReadsBack)
{
    OwnedLineBrush fromRect, fromPoints;
    ASSERT_EQ(gdip::createLineBrushFromRect({10, 20, 30, 40}, kLineRed, kLineBlue, 0, WrapMode::Tile, fromRect.h),
              Status::Ok);
    gdip::Rect r{};
    ASSERT_EQ(gdip::getLineRectI(fromRect.h, r), Status::Ok);
    EXPECT_EQ(r.X, 10);
    EXPECT_EQ(r.Y, 20);
    EXPECT_EQ(r.Width, 30);
    EXPECT_EQ(r.Height, 40);
    ASSERT_EQ(gdip::createLineBrush({0, 0}, {100, 0}, kLineRed, kLineBlue, WrapMode::Tile, fromPoints.h), Status::Ok);
    gdip::RectF square{};
    ASSERT_EQ(gdip::getLineRect(fromPoints.h, square), Status::Ok);
    EXPECT_EQ(square.X, 0);
    EXPECT_EQ(square.Y, -50);
    EXPECT_EQ(square.Width, 100);
    EXPECT_EQ(square.Height, 100);
    gdip::ARGB a = 0, b = 0;
    ASSERT_EQ(gdip::setLineColors(fromPoints.h, kLineBlue, kLineRed), Status::Ok);
    ASSERT_EQ(gdip::getLineColors(fromPoints.h, a, b), Status::Ok);
    EXPECT_EQ(a, kLineBlue);
    EXPECT_EQ(b, kLineRed);
    // Solid members refuse a gradient, gradient members a solid brush.
    EXPECT_EQ(gdip::getSolidFillColor(fromPoints.h, a), Status::InvalidParameter);
    OwnedLineBrush solid;
    gdip::createSolidFill(kLineRed, solid.h);
    EXPECT_EQ(gdip::getLineColors(solid.h, a, b), Status::InvalidParameter);
    Handle copy = 0;
    ASSERT_EQ(gdip::cloneBrush(fromPoints.h, copy), Status::Ok);
    int32_t type = 0;
    ASSERT_EQ(gdip::getBrushType(copy, type), Status::Ok);
    EXPECT_EQ(type, gdip::brushtype::kLinearGradient);
    gdip::deleteBrush(copy);
}

TEST_F(GdipTest, HostileGradientValuesAnswerTwoAndChangeNothing)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    OwnedLineBrush b = lineHorizontal();
    ASSERT_EQ(gdip::setLineBlend(b.h, std::vector<float>{0, 0.3f, 1}, std::vector<float>{0, 0.5f, 1}), Status::Ok);
    Canvas before(100, 10);
    lineFillAll(before, b.h, 100, 10);
    Handle made = 0;
    const std::vector<float> two{0, 1};
    struct Case {
        const char* what;
        Status expected;
        std::function<Status()> call;
    };
    const Case cases[] = {
        {"points NaN", Status::InvalidParameter,
         [&] {
             return gdip::createLineBrush({kNaN, 0}, {1, 0}, 0, 0, WrapMode::Tile, made);
         }},
        {"equal points", Status::InvalidParameter,
         [&] {
             return gdip::createLineBrush({5, 5}, {5, 5}, 0, 0, WrapMode::Tile, made);
         }},
        {"rect inf", Status::InvalidParameter,
         [&] {
             return gdip::createLineBrushFromRect({0, 0, kInf, 1}, 0, 0, 0, WrapMode::Tile, made);
         }},
        {"rect without area", Status::InvalidParameter,
         [&] {
             return gdip::createLineBrushFromRect({0, 0, 10, 0}, 0, 0, 0, WrapMode::Tile, made);
         }},
        {"mode 4", Status::InvalidParameter,
         [&] {
             return gdip::createLineBrushFromRect({0, 0, 10, 10}, 0, 0, 4, WrapMode::Tile, made);
         }},
        {"angle NaN", Status::InvalidParameter,
         [&] {
             return gdip::createLineBrushFromRectWithAngle({0, 0, 10, 10}, 0, 0, kNaN, false, WrapMode::Tile, made);
         }},
        {"blend of one", Status::InvalidParameter,
         [&] { return gdip::setLineBlend(b.h, std::vector<float>{1}, std::vector<float>{0}); }},
        {"blend not from 0", Status::InvalidParameter,
         [&] {
             return gdip::setLineBlend(b.h, two, std::vector<float>{0.1f, 1});
         }},
        {"blend not to 1", Status::InvalidParameter,
         [&] {
             return gdip::setLineBlend(b.h, two, std::vector<float>{0, 0.9f});
         }},
        {"blend decreasing", Status::InvalidParameter,
         [&] {
             return gdip::setLineBlend(b.h, std::vector<float>{0, 1, 1}, std::vector<float>{0, 0.6f, 0.4f});
         }},
        {"blend factor NaN", Status::InvalidParameter,
         [&] {
             return gdip::setLineBlend(b.h, std::vector<float>{0, kNaN}, two);
         }},
        {"preset decreasing", Status::InvalidParameter,
         [&] {
             return gdip::setLinePresetBlend(b.h, std::vector<gdip::ARGB>{1, 2, 3}, std::vector<float>{0, 1, 0.5f});
         }},
        {"bell focus NaN", Status::InvalidParameter, [&] { return gdip::setLineSigmaBlend(b.h, kNaN, 1); }},
        {"bell scale 2", Status::InvalidParameter, [&] { return gdip::setLineSigmaBlend(b.h, 0.5f, 2); }},
        {"triangle focus inf", Status::InvalidParameter, [&] { return gdip::setLineLinearBlend(b.h, kInf, 1); }},
        {"rotate NaN", Status::InvalidParameter,
         [&] { return gdip::rotateLineTransform(b.h, kNaN, gdip::MatrixOrder::Append); }},
        {"scale inf", Status::InvalidParameter,
         [&] { return gdip::scaleLineTransform(b.h, kInf, 1, gdip::MatrixOrder::Append); }},
        {"scale 0", Status::InvalidParameter,
         [&] { return gdip::scaleLineTransform(b.h, 0, 1, gdip::MatrixOrder::Append); }},
        {"translate NaN", Status::InvalidParameter,
         [&] { return gdip::translateLineTransform(b.h, kNaN, 0, gdip::MatrixOrder::Append); }},
        {"order 2", Status::InvalidParameter,
         [&] { return gdip::translateLineTransform(b.h, 1, 0, gdip::MatrixOrder(2)); }},
        {"wrap 9", Status::InvalidParameter, [&] { return gdip::setLineWrapMode(b.h, WrapMode(9)); }},
    };
    for (const Case& k : cases) {
        made = 0;
        EXPECT_EQ(k.call(), k.expected) << k.what;
        EXPECT_EQ(made, 0u) << k.what;
        Canvas after(100, 10);
        lineFillAll(after, b.h, 100, 10);
        for (int x = 0; x < 100; x += 9) ASSERT_EQ(after.pixel(x, 5), before.pixel(x, 5)) << k.what;
    }
}

namespace {
// A path-gradient brush over the points, freed with the scope.
OwnedLineBrush pathBrush(std::vector<gdip::PointF> points, WrapMode wrap = WrapMode::Clamp)
{
    OwnedLineBrush b;
    EXPECT_EQ(gdip::createPathGradient(points, wrap, b.h), Status::Ok);
    return b;
}

int channelGap(gdip::ARGB a, gdip::ARGB b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}
}  // namespace

TEST_F(GdipTest, PathGradientRunsFromTheCentreToEachSurroundColour)
{
    OwnedLineBrush b = pathBrush({{10, 10}, {190, 10}, {100, 190}});
    const std::vector<gdip::ARGB> colours{kLineRed, 0xFF00FF00, kLineBlue};
    int32_t count = 3;
    ASSERT_EQ(gdip::setPathGradientSurroundColorsWithCount(b.h, colours, count), Status::Ok);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(gdip::setPathGradientCenterColor(b.h, kLineWhite), Status::Ok);
    gdip::PointF centre;
    ASSERT_EQ(gdip::getPathGradientCenterPoint(b.h, centre), Status::Ok);
    EXPECT_NEAR(centre.X, 100, 1e-3);  // the centroid
    EXPECT_NEAR(centre.Y, 70, 1e-3);
    Canvas c(200, 200, 0xFF808080);
    ASSERT_EQ(gdip::fillRectangle(c.graphics, b.h, 0, 0, 200, 200), Status::Ok);
    EXPECT_LE(channelGap(c.pixel(100, 70), kLineWhite), 3);
    EXPECT_LE(channelGap(c.pixel(14, 12), kLineRed), 12);
    EXPECT_LE(channelGap(c.pixel(186, 12), 0xFF00FF00), 12);
    EXPECT_LE(channelGap(c.pixel(100, 185), kLineBlue), 12);
    // Just inside the middle of the top edge: nearly the average of red and green.
    EXPECT_LE(channelGap(c.pixel(100, 11), 0xFF808000), 6);
    // Clamp leaves the outside alone.
    EXPECT_EQ(c.pixel(5, 100), 0xFF808080u);
    EXPECT_EQ(c.pixel(195, 195), 0xFF808080u);
}

TEST_F(GdipTest, PathGradientFocusScalesWidenTheCentrePlateau)
{
    // A square around (50, 50): s is the distance along a ray to the edge.
    for (const float focus : {0.0f, 0.5f}) {
        OwnedLineBrush b = pathBrush({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
        ASSERT_EQ(gdip::setPathGradientCenterColor(b.h, kLineBlack), Status::Ok);
        ASSERT_EQ(gdip::setPathGradientFocusScales(b.h, focus, focus), Status::Ok);
        Canvas c(100, 100);
        ASSERT_EQ(gdip::fillRectangle(c.graphics, b.h, 0, 0, 100, 100), Status::Ok);
        // Pixel 69's centre lies at s = 0.39, pixel 87's at 0.75.
        const int inner = lineGrey(c.pixel(69, 50)), outer = lineGrey(c.pixel(87, 50));
        if (focus == 0) {
            EXPECT_NEAR(inner, 100, 4);
            EXPECT_NEAR(outer, 191, 4);
        } else {
            EXPECT_LE(inner, 2);
            EXPECT_NEAR(outer, 128, 5);
        }
    }
}

TEST_F(GdipTest, PathGradientTileRepeatsTheBoundsAndFlipsMirror)
{
    // A right triangle in (0, 0, 50, 50): its lower-left half is painted.
    struct Case {
        WrapMode wrap;
        QPoint probe;
        bool painted;
    };
    const Case cases[] = {
        {WrapMode::Clamp, {60, 45}, false},                                            // outside the boundary
        {WrapMode::Tile, {60, 45}, true},                                              // the next cell's lower-left
        {WrapMode::Tile, {95, 5}, false},                                              // the next cell's upper-right
        {WrapMode::TileFlipX, {95, 45}, true},                                         // mirrored: the lower-right
        {WrapMode::TileFlipX, {52, 40}, false}, {WrapMode::TileFlipY, {5, 55}, true},  // mirrored: the upper-left
        {WrapMode::TileFlipXY, {95, 55}, true}, {WrapMode::TileFlipXY, {55, 95}, false},
    };
    for (const Case& k : cases) {
        OwnedLineBrush b = pathBrush({{0, 0}, {50, 50}, {0, 50}}, k.wrap);
        ASSERT_EQ(gdip::setPathGradientCenterColor(b.h, kLineRed), Status::Ok);
        const std::vector<gdip::ARGB> red{kLineRed};
        int32_t count = 0;
        ASSERT_EQ(gdip::setPathGradientSurroundColorsWithCount(b.h, red, count), Status::Ok);
        EXPECT_EQ(count, 1);
        Canvas c(100, 100);
        ASSERT_EQ(gdip::fillRectangle(c.graphics, b.h, 0, 0, 100, 100), Status::Ok);
        EXPECT_EQ(c.pixel(k.probe.x(), k.probe.y()) == kLineRed, k.painted)
            << int(k.wrap) << " at " << k.probe.x() << "," << k.probe.y();
    }
}

TEST_F(GdipTest, TheEllipseFastPathAgreesWithTheRasteriser)
{
    Handle path = 0;
    ASSERT_EQ(gdip::createPath(gdip::FillMode::Alternate, path), Status::Ok);
    ASSERT_EQ(gdip::addPathEllipse(path, 10, 20, 180, 120), Status::Ok);
    OwnedLineBrush b;
    ASSERT_EQ(gdip::createPathGradientFromPath(path, b.h), Status::Ok);
    gdip::deletePath(path);
    WrapMode wrap{};
    ASSERT_EQ(gdip::getPathGradientWrapMode(b.h, wrap), Status::Ok);
    EXPECT_EQ(wrap, WrapMode::Clamp);
    ASSERT_EQ(gdip::setPathGradientCenterPoint(b.h, {70, 60}), Status::Ok);
    ASSERT_EQ(gdip::setPathGradientCenterColor(b.h, 0xFFFFC020), Status::Ok);
    ASSERT_EQ(gdip::setPathGradientFocusScales(b.h, 0.2f, 0.2f), Status::Ok);
    const auto brush = gdip::findBrush(b.h);
    ASSERT_TRUE(gdip::pathGradientQtBrush(*brush));
    QImage fast, general;
    const QRect area(0, 0, 200, 160);
    ASSERT_EQ(gdip::renderPathGradient(*brush, {}, area, fast), Status::Ok);
    ASSERT_EQ(gdip::renderPathGradient(*brush, {}, area, general, true), Status::Ok);
    int worst = 0;
    for (int y = 0; y < 160; y += 3)
        for (int x = 0; x < 200; x += 3) {
            // Inside the ellipse by two pixels: the edges are drawn apart.
            const double u = (x + 0.5 - 100) / 88, v = (y + 0.5 - 80) / 58;
            if (u * u + v * v > 1) continue;
            worst = std::max(worst, channelGap(fast.pixel(x, y), general.pixel(x, y)));
        }
    EXPECT_LE(worst, 2);
}

TEST_F(GdipTest, PathGradientCountsAndRefusals)
{
    OwnedLineBrush b = pathBrush({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    int32_t count = 0;
    ASSERT_EQ(gdip::getPathGradientSurroundColorCount(b.h, count), Status::Ok);
    EXPECT_EQ(count, 4);
    std::vector<gdip::ARGB> five(5, kLineRed);
    EXPECT_EQ(gdip::setPathGradientSurroundColorsWithCount(b.h, five, count), Status::InvalidParameter);
    std::vector<gdip::ARGB> back(3);
    EXPECT_EQ(gdip::getPathGradientSurroundColorsWithCount(b.h, back, count), Status::InsufficientBuffer);
    back.resize(4);
    ASSERT_EQ(gdip::getPathGradientSurroundColorsWithCount(b.h, back, count), Status::Ok);
    EXPECT_EQ(back, std::vector<gdip::ARGB>(4, 0xFFFFFFFF));
    EXPECT_EQ(gdip::setPathGradientFocusScales(b.h, 1.5f, 0), Status::InvalidParameter);
    EXPECT_EQ(gdip::setPathGradientCenterPoint(b.h, {std::numeric_limits<float>::quiet_NaN(), 0}),
              Status::InvalidParameter);
    Handle none = 0;
    const std::vector<gdip::PointF> one{{1, 1}};
    EXPECT_EQ(gdip::createPathGradient(one, WrapMode::Clamp, none), Status::InvalidParameter);
    EXPECT_EQ(none, 0u);
    gdip::Rect r;
    ASSERT_EQ(gdip::getPathGradientRectI(b.h, r), Status::Ok);
    EXPECT_EQ(r.Width, 10);
    // A painted area past the pixel limit: 3 before anything is allocated.
    QImage out(1, 1, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(gdip::renderPathGradient(*gdip::findBrush(b.h), {}, QRect(0, 0, 1 << 16, 1 << 15), out),
              Status::OutOfMemory);
    EXPECT_TRUE(out.isNull());
    // Tile cells past the cap.
    ASSERT_EQ(gdip::setPathGradientWrapMode(b.h, WrapMode::Tile), Status::Ok);
    ASSERT_EQ(gdip::scalePathGradientTransform(b.h, 1e-4f, 1e-4f, gdip::MatrixOrder::Append), Status::Ok);
    Canvas c(200, 200);
    EXPECT_EQ(gdip::fillRectangle(c.graphics, b.h, 0, 0, 200, 200), Status::OutOfMemory);
}

namespace {
// A bitmap of the given pixels (rows of ARGB), freed with the scope.
struct OwnedPicture {
    Handle h = 0;
    explicit OwnedPicture(const std::vector<std::vector<gdip::ARGB>>& rows)
    {
        QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, rows[size_t(y)][size_t(x)]);
        EXPECT_EQ(gdip::createBitmapFromImage(image, gdip::pf::k32bppARGB, h), Status::Ok);
    }
    ~OwnedPicture() { gdip::disposeImage(h); }
};

constexpr gdip::ARGB kTexA = 0xFFFF0000, kTexB = 0xFF00FF00, kTexC = 0xFF0000FF, kTexD = 0xFFFFFF00;
}  // namespace

TEST_F(GdipTest, TextureWrapModesRepeatMirrorOrClamp)
{
    OwnedPicture picture({{kTexA, kTexB}, {kTexC, kTexD}});
    struct Case {
        WrapMode wrap;
        gdip::ARGB at2x0, at0x2, at2x2, at3x3;  // the first pixels of the copies right, below and diagonal
    };
    const Case cases[] = {
        {WrapMode::Tile, kTexA, kTexA, kTexA, kTexD},
        {WrapMode::TileFlipX, kTexB, kTexA, kTexB, kTexC},
        {WrapMode::TileFlipY, kTexA, kTexC, kTexC, kTexB},
        {WrapMode::TileFlipXY, kTexB, kTexC, kTexD, kTexA},
        {WrapMode::Clamp, kLineWhite, kLineWhite, kLineWhite, kLineWhite},
    };
    for (const Case& k : cases) {
        OwnedLineBrush b;
        ASSERT_EQ(gdip::createTexture(picture.h, k.wrap, b.h), Status::Ok);
        Canvas c(8, 8);
        ASSERT_EQ(gdip::fillRectangle(c.graphics, b.h, 0, 0, 8, 8), Status::Ok);
        EXPECT_EQ(c.pixel(0, 0), kTexA) << int(k.wrap);
        EXPECT_EQ(c.pixel(1, 1), kTexD) << int(k.wrap);
        EXPECT_EQ(c.pixel(2, 0), k.at2x0) << int(k.wrap);
        EXPECT_EQ(c.pixel(0, 2), k.at0x2) << int(k.wrap);
        EXPECT_EQ(c.pixel(2, 2), k.at2x2) << int(k.wrap);
        EXPECT_EQ(c.pixel(3, 3), k.at3x3) << int(k.wrap);
    }
}

TEST_F(GdipTest, ATexturePartStaysInsideItsImage)
{
    OwnedPicture picture({{kTexA, kTexB, kTexC}, {kTexD, kTexA, kTexB}, {kTexC, kTexD, kTexA}});
    OwnedLineBrush corner;
    ASSERT_EQ(gdip::createTexture2(picture.h, WrapMode::Tile, 1, 1, 2, 2, corner.h), Status::Ok);
    Canvas c(4, 4);
    ASSERT_EQ(gdip::fillRectangle(c.graphics, corner.h, 0, 0, 4, 4), Status::Ok);
    EXPECT_EQ(c.pixel(0, 0), kTexA);
    EXPECT_EQ(c.pixel(1, 0), kTexB);
    EXPECT_EQ(c.pixel(0, 1), kTexD);
    EXPECT_EQ(c.pixel(1, 1), kTexA);
    Handle image = 0;
    ASSERT_EQ(gdip::getTextureImage(corner.h, image), Status::Ok);
    uint32_t w = 0;
    gdip::getImageWidth(image, w);
    EXPECT_EQ(w, 2u);
    gdip::disposeImage(image);
    struct Case {
        float x, y, w, h;
    };
    for (const Case k : {Case{2, 2, 2, 1}, Case{-1, 0, 2, 2}, Case{0, 0, 0, 2}, Case{0, 2.5f, 1, 1},
                         Case{0, 0, std::numeric_limits<float>::infinity(), 1}}) {
        Handle none = 5;
        EXPECT_EQ(gdip::createTexture2(picture.h, WrapMode::Tile, k.x, k.y, k.w, k.h, none), Status::InvalidParameter)
            << k.x << "," << k.y << " " << k.w << "×" << k.h;
        EXPECT_EQ(none, 0u);
    }
}

TEST_F(GdipTest, TexturesDrawThroughTheCategoryOfEachUse)
{
    testsupport::ScopedGuiApp app;
    OwnedPicture grey(std::vector<std::vector<gdip::ARGB>>{{0xFF808080u}});
    // c^gamma of 128/255: the default, bitmap, brush, pen and text gammas.
    const float gammas[] = {2.0f, 0.5f, 1.5f, 3.0f, 0.7f};
    const auto expected = [](float gamma) { return int(std::lround(255 * std::pow(128 / 255.0, gamma))); };
    Handle attributes = 0;
    ASSERT_EQ(gdip::createImageAttributes(attributes), Status::Ok);
    Handle family = 0, font = 0;
    ASSERT_EQ(gdip::createFontFamilyFromName(QStringLiteral("DejaVu Sans"), 0, family), Status::Ok);
    ASSERT_EQ(gdip::createFont(family, 40, 1, gdip::Unit::Pixel, font), Status::Ok);
    // The ink of each use: a fill, a wide stroke, and the darkest text pixel.
    const auto inks = [&](Handle brush) {
        Canvas c(120, 60);
        EXPECT_EQ(gdip::fillRectangle(c.graphics, brush, 0, 0, 20, 20), Status::Ok);
        Handle pen = 0;
        EXPECT_EQ(gdip::createPen2(brush, 10, gdip::Unit::World, pen), Status::Ok);
        EXPECT_EQ(gdip::drawLine(c.graphics, pen, 30, 10, 60, 10), Status::Ok);
        gdip::deletePen(pen);
        EXPECT_EQ(gdip::drawString(c.graphics, QStringLiteral("WM"), -1, font, {0, 20, 120, 40}, 0, brush), Status::Ok);
        int text = 255;
        for (int y = 20; y < 60; ++y)
            for (int x = 0; x < 120; ++x) text = std::min(text, lineGrey(c.pixel(x, y)));
        return std::array<int, 3>{lineGrey(c.pixel(10, 10)), lineGrey(c.pixel(45, 10)), text};
    };
    // Only the default category set: all three uses show it.
    ASSERT_EQ(gdip::setImageAttributesGamma(attributes, gdip::AdjustType::Default, true, gammas[0]), Status::Ok);
    OwnedLineBrush onlyDefault;
    ASSERT_EQ(gdip::createTextureIA(grey.h, attributes, 0, 0, 1, 1, onlyDefault.h), Status::Ok);
    for (int ink : inks(onlyDefault.h)) EXPECT_NEAR(ink, expected(gammas[0]), 1);
    for (int type = 1; type < 5; ++type)
        ASSERT_EQ(gdip::setImageAttributesGamma(attributes, gdip::AdjustType(type), true, gammas[type]), Status::Ok);
    OwnedLineBrush each;
    ASSERT_EQ(gdip::createTextureIA(grey.h, attributes, 0, 0, 1, 1, each.h), Status::Ok);
    const std::array<int, 3> own = inks(each.h);
    EXPECT_NEAR(own[0], expected(gammas[2]), 1) << "fill: the brush category";
    EXPECT_NEAR(own[1], expected(gammas[3]), 1) << "stroke: the pen category";
    EXPECT_NEAR(own[2], expected(gammas[4]), 1) << "text: the text category";
    // Later changes to the attributes reach neither brush.
    ASSERT_EQ(gdip::setImageAttributesGamma(attributes, gdip::AdjustType::Brush, true, 4.0f), Status::Ok);
    ASSERT_EQ(gdip::resetImageAttributes(attributes, gdip::AdjustType::Default), Status::Ok);
    EXPECT_EQ(inks(each.h), own);
    for (int ink : inks(onlyDefault.h)) EXPECT_NEAR(ink, expected(gammas[0]), 1);
    // Without attributes: the picture as it is.
    OwnedLineBrush plain;
    ASSERT_EQ(gdip::createTextureIA(grey.h, 0, 0, 0, 1, 1, plain.h), Status::Ok);
    WrapMode wrap{};
    ASSERT_EQ(gdip::getTextureWrapMode(plain.h, wrap), Status::Ok);
    EXPECT_EQ(wrap, WrapMode::Tile);
    for (int ink : inks(plain.h)) EXPECT_NEAR(ink, 128, 1);
    gdip::disposeImageAttributes(attributes);
    gdip::deleteFont(font);
    gdip::deleteFontFamily(family);
}

TEST_F(GdipTest, TheRenderingOriginMovesNoTexture)
{
    OwnedPicture picture({{kTexA, kTexB, kTexC}, {kTexD, kTexA, kTexB}});
    OwnedLineBrush b;
    ASSERT_EQ(gdip::createTexture(picture.h, WrapMode::TileFlipXY, b.h), Status::Ok);
    ASSERT_EQ(gdip::rotateTextureTransform(b.h, 30, gdip::MatrixOrder::Prepend), Status::Ok);
    Canvas at0(40, 40), moved(40, 40);
    ASSERT_EQ(gdip::fillRectangle(at0.graphics, b.h, 0, 0, 40, 40), Status::Ok);
    ASSERT_EQ(gdip::setRenderingOrigin(moved.graphics, 37, 11), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(moved.graphics, b.h, 0, 0, 40, 40), Status::Ok);
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3) ASSERT_EQ(at0.pixel(x, y), moved.pixel(x, y)) << x << "," << y;
}
