// GDI+ brushes of every type: linear gradients with their geometry, wrap
// modes, blends, presets, gamma and transforms, through fills, pens and text;
// and every hostile value of paths, brushes and attributes, in one table.

#include "GdipTestSupport.h"
#include "GuiApp.h"

#include "platform/graphics/GdipBrush.h"
#include "platform/graphics/GdipImageAttributes.h"
#include "platform/graphics/GdipMatrix.h"
#include "platform/graphics/GdipPath.h"
#include "platform/graphics/GdipPen.h"
#include "platform/graphics/GdipText.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace pw;
using gdip::Status;
using gdip::WrapMode;
using gfx::Handle;

namespace {
using gdiptest::Canvas;
// Colours are packed as 0xAARRGGBB, all opaque here. A run from black to white turns position into
// a readable number: at fraction t of the run each colour channel is about 255 × t, so the tests
// below can predict a pixel from its coordinates.
constexpr gdip::ARGB kLineBlack = 0xFF000000, kLineWhite = 0xFFFFFFFF, kLineRed = 0xFFFF0000, kLineBlue = 0xFF0000FF;

// A brush freed with the scope.
struct OwnedLineBrush {
    // Serves as the out parameter of whichever create call a test makes, so one wrapper holds
    // solid, linear, path-gradient and texture brushes alike. Code that borrows h must not delete
    // it, since the destructor does.
    Handle h = 0;
    ~OwnedLineBrush() { gdip::deleteBrush(h); }
};

// The run goes from x = 0 to x = width, and the height of 10 plays no part in the colour. Pixels
// are judged at their centres: with the default width, pixel 50 lies at 50.5 / 100 and reads about
// 129.
OwnedLineBrush lineHorizontal(float width = 100, WrapMode wrap = WrapMode::Tile)
{
    OwnedLineBrush b;
    // EXPECT and not ASSERT, because a fatal gtest assertion returns from the function without a
    // value and so compiles only in functions returning void.
    EXPECT_EQ(gdip::createLineBrushFromRect({0, 0, width, 10}, kLineBlack, kLineWhite, 0, wrap, b.h), Status::Ok);
    return b;
}

// One channel is enough for brushes that run between black and white or show a grey picture, where
// red, green and blue are equal. It would mislead on coloured runs, which are compared with
// nearArgb or channelGap instead.
int lineGrey(gdip::ARGB c) { return qGreen(c); }

// A failed ASSERT here leaves this helper and not the calling test, which then goes on to read an
// unpainted canvas. The size must be passed for canvases that are not 100 × 100.
void lineFillAll(const Canvas& c, Handle brush, float w = 100, float h = 100)
{
    ASSERT_EQ(gdip::fillRectangle(c.graphics, brush, 0, 0, w, h), Status::Ok);
}

// Channel values within tolerance of each other.
bool nearArgb(gdip::ARGB a, gdip::ARGB b, int tolerance = 3)
{
    // Each channel has to pass on its own, so errors do not add up or cancel out. With a tolerance
    // of 6, 0xFFFA0402 still counts as red: the gaps are 5, 4 and 2.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}
}  // namespace

TEST_F(GdipTest, LinearGradientModesRunFromTheirStartCorners)
{
    struct Case {
        int32_t mode;
        // Probes near the start, near the end and on the halfway colour line. For the diagonals
        // the halfway probe is a corner: in mode 2, pixel (98, 1) lies at (98.5 + 1.5) / 200 = 0.5
        // of the run.
        QPoint dark, light, middle;
    };
    // A 100 × 100 rectangle: horizontal, vertical and both diagonals.
    const Case cases[] = {
        {0, {1, 50}, {98, 50}, {50, 10}},
        {1, {50, 1}, {50, 98}, {10, 50}},
        {2, {1, 1}, {98, 98}, {98, 1}},
        {3, {98, 1}, {1, 98}, {1, 1}},
    };
    // The limits allow for probes that sit a little inside the edges: in mode 0, pixel 1 lies at
    // 0.015 and reads about 4, and pixel 98 lies at 0.985 and reads about 251. Swapped ends or a
    // wrong axis would miss them widely.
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
    // Both brushes share rectangle, colours and angle and differ in the scaling flag alone, so a
    // difference between the two canvases comes from that flag.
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
    // Unscaled, a point lies at (x + y) / 300 of the run. Pixels (150, 0) and (100, 50) both have
    // centres that sum to 151, so they must match.
    EXPECT_NEAR(lineGrey(plain.pixel(150, 0)), lineGrey(plain.pixel(100, 50)), 3);
    // Scaled, a point lies at (x / 200 + y / 100) / 2. Pixel (198, 1) gives (0.9925 + 0.015) / 2,
    // about 0.504. Without scaling the same pixel would lie at 200 / 300 and read about 170, so
    // this check tells the two apart.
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
    // Device y grows downwards, so a quarter turn clockwise takes the start direction from right
    // to down. A counter-clockwise angle would put the dark end at the bottom and fail both
    // checks.
    EXPECT_LT(lineGrey(down.pixel(50, 1)), 12);
    EXPECT_GT(lineGrey(down.pixel(50, 98)), 243);
}

TEST_F(GdipTest, TileRepeatsAndFlipReflectsBeyondTheRectangle)
{
    struct Case {
        WrapMode wrap;
        // Whether the wrap mode mirrors along x. The run is horizontal, so a flip along y leaves
        // its colours alone and TileFlipY must look like plain Tile.
        bool reflects;
    };
    for (const Case k : {Case{WrapMode::Tile, false}, Case{WrapMode::TileFlipY, false}, Case{WrapMode::TileFlipX, true},
                         Case{WrapMode::TileFlipXY, true}}) {
        Canvas c(100, 10);
        OwnedLineBrush b = lineHorizontal(50, k.wrap);
        // The canvas is twice as wide as the 50-unit brush, so its right half is painted by the
        // repeated or mirrored copy.
        lineFillAll(c, b.h, 100, 10);
        // Just past the rectangle's right edge: dark again when repeating,
        // still light when reflecting.
        const int past = lineGrey(c.pixel(52, 5));
        // Pixel 52 has its centre 2.5 units past the edge at 50. A repeat starts over at 2.5 / 50
        // and reads about 13; a reflection comes back from the light end at 47.5 / 50 and reads
        // about 242. The two limits leave a wide gap between them.
        if (k.reflects)
            EXPECT_GT(past, 230) << int(k.wrap);
        else
            EXPECT_LT(past, 25) << int(k.wrap);
    }
}

TEST_F(GdipTest, GammaCorrectionInterpolatesInLinearLight)
{
    Canvas plain(100, 10), corrected(100, 10);
    // Two equal brushes, of which a stays untouched as the control. Any difference between the
    // canvases then stems from the gamma flag set on b.
    OwnedLineBrush a = lineHorizontal(), b = lineHorizontal();
    // Starts as true so that the check below proves the getter wrote false, the default, and did
    // not just leave the variable alone.
    bool gamma = true;
    ASSERT_EQ(gdip::getLineGammaCorrection(b.h, gamma), Status::Ok);
    EXPECT_FALSE(gamma);
    ASSERT_EQ(gdip::setLineGammaCorrection(b.h, true), Status::Ok);
    lineFillAll(plain, a.h, 100, 10);
    lineFillAll(corrected, b.h, 100, 10);
    EXPECT_NEAR(lineGrey(plain.pixel(50, 5)), 128, 5);
    // Halfway between black and white in linear light is 0.5, which a 2.2 power brings back to 255
    // × 0.5^(1 / 2.2), about 186. Plain interpolation of the stored values gives 128.
    EXPECT_NEAR(lineGrey(corrected.pixel(50, 5)), 186, 5);
    // The limit is looser than for a plain run because the corrected curve rises steeply at the
    // dark end: pixel 0 lies at 0.005, and 255 × 0.005^(1 / 2.2) is already about 23.
    EXPECT_LT(lineGrey(corrected.pixel(0, 5)), 30);
}

TEST_F(GdipTest, BlendsAndPresetsShapeTheRun)
{
    // Factors 0, 0, 1 at 0, 0.5, 1: the start colour holds to the middle.
    OwnedLineBrush b = lineHorizontal();
    // Factor 0 stands for the start colour and 1 for the end colour, interpolated between
    // neighbouring positions. Pixel 75 lies at 0.755, so its factor is (0.755 − 0.5) / 0.5 = 0.51
    // and it reads about 130, where an unblended run would read about 193.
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
    // The presets take the place of the brush's own black and white, which is why pure red, green
    // and blue are expected below although the brush was made with neither.
    ASSERT_EQ(gdip::setLinePresetBlend(b.h, colours, std::vector<float>{0, 0.5f, 1}), Status::Ok);
    Canvas p(101, 10);
    ASSERT_EQ(gdip::fillRectangle(p.graphics, b.h, 0, 0, 101, 10), Status::Ok);
    EXPECT_TRUE(nearArgb(p.pixel(0, 5), kLineRed, 6));
    // Pixel 50 lies at 0.505, just past the green stop, so about 1 % of the way to blue has been
    // covered: a gap of about 3, inside the tolerance of 6.
    EXPECT_TRUE(nearArgb(p.pixel(50, 5), 0xFF00FF00, 6));
    EXPECT_TRUE(nearArgb(p.pixel(99, 5), kLineBlue, 6));
    ASSERT_EQ(gdip::getLineBlendCount(b.h, count), Status::Ok);
    EXPECT_EQ(count, 2);  // the plain run
    // The caller sizes both arrays to the number of presets. An array that is too short is refused
    // with InsufficientBuffer, as the last check shows with two colours for three presets.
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
    // The middle entry is the peak, at the focus itself. The position is compared exactly since
    // 0.5 has an exact float form, while the computed factors are allowed rounding.
    EXPECT_EQ(p[size_t(count / 2)], 0.5f);
    EXPECT_FLOAT_EQ(f[size_t(count / 2)], 1.0f);
    EXPECT_FLOAT_EQ(f.front(), 0);
    EXPECT_FLOAT_EQ(f.back(), 0);
    ASSERT_EQ(gdip::setLineSigmaBlend(b.h, 0, 1), Status::Ok);
    ASSERT_EQ(gdip::getLineBlendCount(b.h, count), Status::Ok);
    // With the focus at 0 there is no rising side, so the falling half with the peak remains. For
    // a full bell of 2n + 1 points that makes n + 1, which is what the integer division yields.
    EXPECT_EQ(count, gdip::kBellPoints / 2 + 1);

    // A triangle is stored as its corner points. Focus 0.25 with scale 0.8 gives (0, 0), (0.25,
    // 0.8), (1, 0). At focus 0 or 1 the peak falls on an end of the run, so one side vanishes and
    // two points remain; a zero-length side would repeat a position.
    struct Case {
        float focus;
        std::vector<float> factors, positions;
    };
    for (const Case& k :
         {Case{0.25f, {0, 0.8f, 0}, {0, 0.25f, 1}}, Case{0, {0.8f, 0}, {0, 1}}, Case{1, {0, 0.8f}, {0, 1}}}) {
        // The same brush is used for every case, so each call must replace the shape left by the
        // one before, including a longer one: the count goes from three points to two.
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
    // Clockwise by 90° sends (x, y) to (−y, x), so the brush's x axis points down the canvas.
    // Pixels (50, 10) and (50, 60) then lie at about 0.105 and 0.605 of the run, and two pixels of
    // one row must be equal.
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
    // Elements come in the order m11, m12, m21, m22, dx, dy. Entry 1 is m12, the sine of the
    // angle, which is 1 for a quarter turn; a turn the other way would give −1.
    EXPECT_NEAR(e[1], 1, 1e-6);
    // An all-zero matrix has no inverse, and without one a canvas point cannot be traced back to a
    // place on the gradient. The setter therefore refuses it.
    ASSERT_EQ(gdip::setMatrixElements(m, 0, 0, 0, 0, 0, 0), Status::Ok);
    EXPECT_EQ(gdip::setLineTransform(b.h, m), Status::InvalidParameter);
    gdip::deleteMatrix(m);
}

TEST_F(GdipTest, TheRenderingOriginMovesNoGradient)
{
    OwnedLineBrush b;
    // The origin (37, 11) used below projects to (37 × 30 + 11 × 20) / 1300, about 1.02 runs along
    // this line. Under TileFlipX the pattern repeats after two runs, so a shift by the origin
    // would land in the reflected half and show clearly. With a plain repeat it would amount to
    // about 0.02 and nearly vanish.
    ASSERT_EQ(gdip::createLineBrush({0, 0}, {30, 20}, kLineRed, kLineBlue, WrapMode::TileFlipX, b.h), Status::Ok);
    Canvas at0(60, 60), moved(60, 60);
    lineFillAll(at0, b.h, 60, 60);
    // Set before the fill and on one canvas alone. The pixels must match exactly, without
    // tolerance, because both fills are meant to take the same path with the same input.
    ASSERT_EQ(gdip::setRenderingOrigin(moved.graphics, 37, 11), Status::Ok);
    lineFillAll(moved, b.h, 60, 60);
    for (int y = 0; y < 60; y += 7)
        for (int x = 0; x < 60; x += 7) ASSERT_EQ(at0.pixel(x, y), moved.pixel(x, y)) << x << "," << y;
}

TEST_F(GdipTest, FillsSwitchBetweenSolidAndGradientBrushesAndSeeChanges)
{
    Canvas c(100, 30);
    // Three bands are painted solid, gradient, solid on one graphics object. The last band proves
    // that the gradient leaves nothing behind in the graphics that a later solid fill would pick
    // up.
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
    // The band has to be filled again, since changing a brush does not touch pixels already
    // painted. With both factors 0 the whole run shows the start colour, so pixel 80 drops from
    // about 205 to exactly black.
    ASSERT_EQ(gdip::fillRectangle(c.graphics, gradient.h, 0, 10, 100, 10), Status::Ok);
    EXPECT_EQ(c.pixel(80, 15), kLineBlack);
}

TEST_F(GdipTest, PensAndTextStrokeWithAGradient)
{
    // Qt needs a running QGuiApplication before fonts are used, so this object must come before
    // the font calls and outlive them.
    testsupport::ScopedGuiApp app;
    OwnedLineBrush b = lineHorizontal();
    Handle pen = 0;
    ASSERT_EQ(gdip::createPen2(b.h, 20, gdip::Unit::World, pen), Status::Ok);
    gdip::ARGB colour = 0;
    // A pen made from a gradient has no single colour to report. The call answers WrongState, not
    // InvalidParameter, because the handle and argument are fine and it is the pen's fill that
    // does not fit.
    EXPECT_EQ(gdip::getPenColor(pen, colour), Status::WrongState);
    int32_t type = 0;
    ASSERT_EQ(gdip::getPenFillType(pen, type), Status::Ok);
    EXPECT_EQ(type, gdip::brushtype::kLinearGradient);
    Handle fill = 0;
    // The handle handed back belongs to the caller and is deleted here, while the pen goes on
    // drawing with the gradient below.
    ASSERT_EQ(gdip::getPenBrushFill(pen, fill), Status::Ok);
    ASSERT_EQ(gdip::getBrushType(fill, type), Status::Ok);
    EXPECT_EQ(type, gdip::brushtype::kLinearGradient);
    gdip::deleteBrush(fill);
    // A wide stroke through QPen, and a dashed one with anchors through the
    // outline: both show the brush.
    for (const bool outlined : {false, true}) {
        Canvas c(100, 40);
        // The plain case has to run first: dash style and cap stay on the pen, and nothing here
        // sets them back.
        if (outlined) {
            ASSERT_EQ(gdip::setPenDashStyle(pen, 1), Status::Ok);
            ASSERT_EQ(gdip::setPenStartCap(pen, 0x12), Status::Ok);
        }
        ASSERT_EQ(gdip::drawLine(c.graphics, pen, 2, 20, 98, 20), Status::Ok);
        // The 20-wide stroke covers y from 10 to 30, so the probes at y = 20 sit in its middle.
        // Pixel 4 lies at 0.045 and should read about 11, pixel 95 at 0.955 and about 244; the
        // limits leave room for the outline route.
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
    // The glyph shapes depend on the font found, so pixels are counted by region, not probed one
    // by one. Left of x = 40 the ink has blue of at most about 50, right of x = 140 red of at most
    // about 76. The white background has both channels at 255 and fails the "< 100" tests, so it
    // is not counted as ink.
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
    // Two points on a horizontal line span a rectangle without height. The brush reports a square
    // centred on the line instead: 100 wide, so 100 high, from y = −50 to 50.
    EXPECT_EQ(square.X, 0);
    EXPECT_EQ(square.Y, -50);
    EXPECT_EQ(square.Width, 100);
    EXPECT_EQ(square.Height, 100);
    gdip::ARGB a = 0, b = 0;
    // Swaps the colours the brush was created with, so reading back the creation values would
    // fail.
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
    // The clone has its own handle, deleted here on its own, while the original is left to its
    // wrapper.
    ASSERT_EQ(gdip::cloneBrush(fromPoints.h, copy), Status::Ok);
    int32_t type = 0;
    ASSERT_EQ(gdip::getBrushType(copy, type), Status::Ok);
    EXPECT_EQ(type, gdip::brushtype::kLinearGradient);
    gdip::deleteBrush(copy);
}

namespace {
// A path-gradient brush over the points, freed with the scope.
OwnedLineBrush pathBrush(std::vector<gdip::PointF> points, WrapMode wrap = WrapMode::Clamp)
{
    // One point per corner of the boundary, at least two. The Clamp default paints nothing outside
    // that boundary; the tile modes repeat the boundary's bounding rectangle.
    OwnedLineBrush b;
    EXPECT_EQ(gdip::createPathGradient(points, wrap, b.h), Status::Ok);
    return b;
}

// The largest difference in any one channel. Returning the number, where nearArgb returns a yes or
// no, lets a failed check print how far off it was and lets a test keep the worst value over many
// pixels.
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
    // In and out: the number of colours offered goes in and the number taken comes back. The
    // colours go to the boundary points in order, here red top left, green top right, blue at the
    // bottom.
    int32_t count = 3;
    ASSERT_EQ(gdip::setPathGradientSurroundColorsWithCount(b.h, colours, count), Status::Ok);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(gdip::setPathGradientCenterColor(b.h, kLineWhite), Status::Ok);
    gdip::PointF centre;
    ASSERT_EQ(gdip::getPathGradientCenterPoint(b.h, centre), Status::Ok);
    // No centre was set, so it is the mean of the corners: (10 + 190 + 100) / 3 = 100 and (10 + 10
    // + 190) / 3 = 70.
    EXPECT_NEAR(centre.X, 100, 1e-3);  // the centroid
    EXPECT_NEAR(centre.Y, 70, 1e-3);
    // Grey matches neither the white centre nor a corner colour, so a pixel the brush left alone
    // can be told from a painted one.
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
        // The surround colour is left at its default, white, so the grey value reads as the share
        // of the edge colour.
        ASSERT_EQ(gdip::setPathGradientCenterColor(b.h, kLineBlack), Status::Ok);
        ASSERT_EQ(gdip::setPathGradientFocusScales(b.h, focus, focus), Status::Ok);
        Canvas c(100, 100);
        ASSERT_EQ(gdip::fillRectangle(c.graphics, b.h, 0, 0, 100, 100), Status::Ok);
        // Pixel 69's centre lies at s = 0.39, pixel 87's at 0.75.
        const int inner = lineGrey(c.pixel(69, 50)), outer = lineGrey(c.pixel(87, 50));
        // Without focus scales the share is s itself: 0.39 × 255 is about 100 and 0.75 × 255 about
        // 191. With 0.5 the centre colour fills everything up to s = 0.5 and the run is squeezed
        // into the rest: pixel 69 stays black and pixel 87 gets (0.75 − 0.5) / 0.5 = 0.5, about
        // 128.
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
    // To check a probe, reduce it to the first cell, mirror it where the mode flips and see
    // whether it lies below the diagonal, y > x. For TileFlipX, (95, 45) is 45 into the second
    // cell, mirrored to about x = 5; with y = 45 it is painted. Probe (52, 40) mirrors to about x
    // = 47 and is not.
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
        // Centre and surround get the same red, so the gradient is flat and painted pixels equal
        // kLineRed exactly. The one surround colour applies to every corner of the boundary.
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
    // The brush keeps its own boundary: the path is deleted right after, before anything is drawn.
    ASSERT_EQ(gdip::createPathGradientFromPath(path, b.h), Status::Ok);
    gdip::deletePath(path);
    WrapMode wrap{};
    ASSERT_EQ(gdip::getPathGradientWrapMode(b.h, wrap), Status::Ok);
    EXPECT_EQ(wrap, WrapMode::Clamp);
    // An off-centre centre point and a plateau make the two routes agree on more than the plain
    // concentric case. The point lies (−30 / 90, −20 / 60) from the middle of the ellipse, so it
    // is well inside.
    ASSERT_EQ(gdip::setPathGradientCenterPoint(b.h, {70, 60}), Status::Ok);
    ASSERT_EQ(gdip::setPathGradientCenterColor(b.h, 0xFFFFC020), Status::Ok);
    ASSERT_EQ(gdip::setPathGradientFocusScales(b.h, 0.2f, 0.2f), Status::Ok);
    const auto brush = gdip::findBrush(b.h);
    // Guards the comparison: if no QBrush form existed for this ellipse, both renderings would
    // come from the general rasteriser and agree without proving anything.
    ASSERT_TRUE(gdip::pathGradientQtBrush(*brush));
    QImage fast, general;
    const QRect area(0, 0, 200, 160);
    ASSERT_EQ(gdip::renderPathGradient(*brush, {}, area, fast), Status::Ok);
    // The last argument asks for the general rasteriser even though the fast path could serve this
    // brush.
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

TEST_F(GdipTest, PathGradientCountsAndBuffers)
{
    OwnedLineBrush b = pathBrush({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    int32_t count = 0;
    ASSERT_EQ(gdip::getPathGradientSurroundColorCount(b.h, count), Status::Ok);
    EXPECT_EQ(count, 4);
    std::vector<gdip::ARGB> back(3);
    // A boundary of four points needs room for four colours, even though none was set. After the
    // resize the same call succeeds and shows the default, opaque white for each point.
    EXPECT_EQ(gdip::getPathGradientSurroundColorsWithCount(b.h, back, count), Status::InsufficientBuffer);
    back.resize(4);
    ASSERT_EQ(gdip::getPathGradientSurroundColorsWithCount(b.h, back, count), Status::Ok);
    EXPECT_EQ(back, std::vector<gdip::ARGB>(4, 0xFFFFFFFF));
    gdip::Rect r;
    ASSERT_EQ(gdip::getPathGradientRectI(b.h, r), Status::Ok);
    EXPECT_EQ(r.Width, 10);
}

namespace {
// A bitmap of the given pixels (rows of ARGB), freed with the scope.
struct OwnedPicture {
    Handle h = 0;
    // Width comes from the first row, so there must be at least one row and no later row may be
    // shorter than the first.
    explicit OwnedPicture(const std::vector<std::vector<gdip::ARGB>>& rows)
    {
        QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, rows[size_t(y)][size_t(x)]);
        // A constructor returns nothing but still cannot hold a fatal gtest assertion, so a
        // failure is recorded and the test goes on with whatever handle it has.
        EXPECT_EQ(gdip::createBitmapFromImage(image, gdip::pf::k32bppARGB, h), Status::Ok);
    }
    ~OwnedPicture() { gdip::disposeImage(h); }
};

// Four different colours, so a pixel tells which texel it came from. In the 2 × 2 picture below, A
// and B form the top row and C and D the bottom row.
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
    // A coordinate of 2 or 3 falls into the next copy. Under TileFlipX, column 2 shows column 1 of
    // the picture, so (2, 0) is B and (3, 3) is column 0, row 1, which is C. Under Clamp the
    // picture is painted once and the white canvas shows through beyond it.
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
    // The part starts at column 1, row 1 and is 2 × 2, which cuts A B over D A out of the picture.
    // It is painted with its own corner at the canvas origin, not at (1, 1), and repeats without
    // touching the picture's first row or column.
    ASSERT_EQ(gdip::createTexture2(picture.h, WrapMode::Tile, 1, 1, 2, 2, corner.h), Status::Ok);
    Canvas c(4, 4);
    ASSERT_EQ(gdip::fillRectangle(c.graphics, corner.h, 0, 0, 4, 4), Status::Ok);
    EXPECT_EQ(c.pixel(0, 0), kTexA);
    EXPECT_EQ(c.pixel(1, 0), kTexB);
    EXPECT_EQ(c.pixel(0, 1), kTexD);
    EXPECT_EQ(c.pixel(1, 1), kTexA);
    Handle image = 0;
    // The image handed back is the cut part, 2 wide, not the 3-wide picture it came from. It is a
    // separate object that the caller must dispose.
    ASSERT_EQ(gdip::getTextureImage(corner.h, image), Status::Ok);
    uint32_t w = 0;
    gdip::getImageWidth(image, w);
    EXPECT_EQ(w, 2u);
    gdip::disposeImage(image);
}

TEST_F(GdipTest, TexturesDrawThroughTheCategoryOfEachUse)
{
    testsupport::ScopedGuiApp app;
    // The inner braces make one row holding one pixel, not a row of that many pixels, because list
    // initialisation prefers the element list. The texture is therefore a single grey texel of
    // value 128.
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
        // Starts at white and takes the darkest pixel, since glyph edges are blended with the
        // white canvas and just a fully covered pixel has the brush's own value. The bold 40-pixel
        // letters are wide enough to contain some.
        int text = 255;
        for (int y = 20; y < 60; ++y)
            for (int x = 0; x < 120; ++x) text = std::min(text, lineGrey(c.pixel(x, y)));
        return std::array<int, 3>{lineGrey(c.pixel(10, 10)), lineGrey(c.pixel(45, 10)), text};
    };
    // Only the default category set: all three uses show it.
    ASSERT_EQ(gdip::setImageAttributesGamma(attributes, gdip::AdjustType::Default, true, gammas[0]), Status::Ok);
    // Created while no other category is set, so fill, stroke and text all fall back to the
    // default gamma.
    OwnedLineBrush onlyDefault;
    ASSERT_EQ(gdip::createTextureIA(grey.h, attributes, 0, 0, 1, 1, onlyDefault.h), Status::Ok);
    for (int ink : inks(onlyDefault.h)) EXPECT_NEAR(ink, expected(gammas[0]), 1);
    // Fills in the remaining categories after onlyDefault was made. The checks further down show
    // that brush still drawing with the default gamma, so it works from the attributes as they
    // were at its creation.
    for (int type = 1; type < 5; ++type)
        ASSERT_EQ(gdip::setImageAttributesGamma(attributes, gdip::AdjustType(type), true, gammas[type]), Status::Ok);
    OwnedLineBrush each;
    ASSERT_EQ(gdip::createTextureIA(grey.h, attributes, 0, 0, 1, 1, each.h), Status::Ok);
    const std::array<int, 3> own = inks(each.h);
    EXPECT_NEAR(own[0], expected(gammas[2]), 1) << "fill: the brush category";
    // One brush, three results: the category is chosen by the drawing call and not fixed when the
    // brush is made. The bitmap category, about 181, belongs to none of the three uses.
    EXPECT_NEAR(own[1], expected(gammas[3]), 1) << "stroke: the pen category";
    EXPECT_NEAR(own[2], expected(gammas[4]), 1) << "text: the text category";
    // Later changes to the attributes reach neither brush.
    ASSERT_EQ(gdip::setImageAttributesGamma(attributes, gdip::AdjustType::Brush, true, 4.0f), Status::Ok);
    ASSERT_EQ(gdip::resetImageAttributes(attributes, gdip::AdjustType::Default), Status::Ok);
    // Compared exactly with the first run, because an unchanged brush has to give the same pixels
    // again.
    EXPECT_EQ(inks(each.h), own);
    for (int ink : inks(onlyDefault.h)) EXPECT_NEAR(ink, expected(gammas[0]), 1);
    // Without attributes: the picture as it is.
    OwnedLineBrush plain;
    // A handle of 0 for the attributes is accepted and means no adjustment, with Tile as the wrap
    // mode. The grey then comes through as 128.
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
    // Mirrored both ways, the 3 × 2 picture repeats every 6 × 4 units, and 37 and 11 are multiples
    // of neither. Together with the rotation, a shift by the rendering origin would change which
    // texel many pixels show.
    ASSERT_EQ(gdip::createTexture(picture.h, WrapMode::TileFlipXY, b.h), Status::Ok);
    ASSERT_EQ(gdip::rotateTextureTransform(b.h, 30, gdip::MatrixOrder::Prepend), Status::Ok);
    Canvas at0(40, 40), moved(40, 40);
    ASSERT_EQ(gdip::fillRectangle(at0.graphics, b.h, 0, 0, 40, 40), Status::Ok);
    ASSERT_EQ(gdip::setRenderingOrigin(moved.graphics, 37, 11), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(moved.graphics, b.h, 0, 0, 40, 40), Status::Ok);
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3) ASSERT_EQ(at0.pixel(x, y), moved.pixel(x, y)) << x << "," << y;
}

namespace {
// Everything a refused call could touch, read back as numbers: the path's
// fill mode, types and points, the pixels each brush fills, what the
// attributes make of a grey picture, and the canvas a refused fill aimed at.
struct HostileSubjects {
    // The struct frees none of these: the test deletes them at its end, except grey, which is
    // borrowed from an OwnedPicture that must stay alive as long as state() is called.
    Handle path = 0, line = 0, radial = 0, texture = 0, attributes = 0, grey = 0;
    // The one canvas that refused drawing calls aim at. Its colour is not one the brushes under
    // test produce by default, so stray paint stands out.
    Canvas target{30, 30, 0xFF336699};

    // Builds a flat list in a fixed order, so two snapshots can be compared as vectors. A changed
    // point count shows as a different length. Brushes and attributes are judged by what they
    // draw, which covers blend, transform, wrap mode and colours without a getter for each.
    std::vector<uint32_t> state() const
    {
        std::vector<uint32_t> out;
        gdip::FillMode mode{};
        EXPECT_EQ(gdip::getPathFillMode(path, mode), Status::Ok);
        int32_t n = 0;
        EXPECT_EQ(gdip::getPointCount(path, n), Status::Ok);
        std::vector<gdip::PointF> points(static_cast<size_t>(n));
        std::vector<uint8_t> types(static_cast<size_t>(n));
        EXPECT_EQ(gdip::getPathPoints(path, points), Status::Ok);
        EXPECT_EQ(gdip::getPathTypes(path, types), Status::Ok);
        out.push_back(uint32_t(mode));
        out.insert(out.end(), types.begin(), types.end());
        // Floats are stored as their bit patterns, which makes the comparison exact: a NaN that
        // got into the path would differ from the old number, and 0 and −0 count as different.
        for (const gdip::PointF& p : points)
            out.insert(out.end(), {std::bit_cast<uint32_t>(p.X), std::bit_cast<uint32_t>(p.Y)});
        // Each brush gets a fresh canvas, so its pixels do not mix with another's. Every third
        // pixel in both directions gives 400 samples per brush.
        for (const Handle brush : {line, radial, texture}) {
            Canvas c(60, 60);
            EXPECT_EQ(gdip::fillRectangle(c.graphics, brush, 0, 0, 60, 60), Status::Ok);
            for (int y = 0; y < 60; y += 3)
                for (int x = 0; x < 60; x += 3) out.push_back(c.pixel(x, y));
        }
        // Stretches the one grey pixel over the canvas through the attributes. With the gamma of 2
        // set by the test, 128 becomes about 64, so a lost or altered gamma changes this one
        // number.
        Canvas adjusted(2, 2);
        EXPECT_EQ(
            gdip::drawImageRectRect(adjusted.graphics, grey, 0, 0, 2, 2, 0, 0, 1, 1, gdip::Unit::Pixel, attributes),
            Status::Ok);
        out.push_back(adjusted.pixel(1, 1));
        // Read in full, not sampled, because a refused fill must not leave a single pixel behind.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) out.push_back(target.pixel(x, y));
        return out;
    }
};
}  // namespace

// Every hostile value the layer refuses, in one table: each call answers its
// status, makes no object, and leaves the path, the brushes, the attributes
// and the canvas drawing and reading back exactly as before.
TEST_F(GdipTest, HostileValuesAreRefusedAndChangeNothing)
{
    testsupport::ScopedGuiApp app;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    using gdip::MatrixOrder;
    using gdip::PointF;

    HostileSubjects s;
    ASSERT_EQ(gdip::createPath(gdip::FillMode::Alternate, s.path), Status::Ok);
    ASSERT_EQ(gdip::addPathEllipse(s.path, 0, 0, 50, 40), Status::Ok);
    ASSERT_EQ(gdip::createLineBrushFromRect({0, 0, 100, 10}, kLineBlack, kLineWhite, 0, WrapMode::Tile, s.line),
              Status::Ok);
    // A blend other than the plain run, so that a refused call which cleared or replaced it would
    // change the pixels in the snapshot.
    ASSERT_EQ(gdip::setLineBlend(s.line, std::vector<float>{0, 0.3f, 1}, std::vector<float>{0, 0.5f, 1}), Status::Ok);
    const std::vector<PointF> square{{5, 5}, {55, 5}, {55, 55}, {5, 55}};
    ASSERT_EQ(gdip::createPathGradient(square, WrapMode::Clamp, s.radial), Status::Ok);
    ASSERT_EQ(gdip::setPathGradientCenterColor(s.radial, kLineRed), Status::Ok);
    OwnedPicture picture({{kTexA, kTexB, kTexC}, {kTexD, kTexA, kTexB}, {kTexC, kTexD, kTexA}});
    ASSERT_EQ(gdip::createTexture(picture.h, WrapMode::TileFlipX, s.texture), Status::Ok);
    OwnedPicture grey(std::vector<std::vector<gdip::ARGB>>{{0xFF808080u}});
    s.grey = grey.h;
    ASSERT_EQ(gdip::createImageAttributes(s.attributes), Status::Ok);
    ASSERT_EQ(gdip::setImageAttributesGamma(s.attributes, gdip::AdjustType::Default, true, 2), Status::Ok);

    // Tools of the refused calls, not themselves under test.
    Handle family = 0, widePen = 0, hugeMatrix = 0, tiles = 0, tiledAttributes = 0;
    ASSERT_EQ(gdip::createFontFamilyFromName(QStringLiteral("DejaVu Sans"), 0, family), Status::Ok);
    // These values are extreme but finite, and creating the objects succeeds. The refusal is
    // expected later, when one of them is applied to the path.
    ASSERT_EQ(gdip::createPen1(kLineBlack, 1e30f, gdip::Unit::World, widePen), Status::Ok);
    // The path reaches x = 50, and 50 × 1e37 = 5e38 is past the largest float, about 3.4e38. The
    // matrix itself is still representable.
    ASSERT_EQ(gdip::createMatrix2(1e37f, 0, 0, 1e37f, 0, 0, hugeMatrix), Status::Ok);
    ASSERT_EQ(gdip::createPathGradient(square, WrapMode::Tile, tiles), Status::Ok);
    // Shrinks the 50-unit square to cells of 0.005 units. Filling 30 × 30 would take 6000 cells in
    // each direction, 36 million in all, which is what runs into the cap.
    ASSERT_EQ(gdip::scalePathGradientTransform(tiles, 1e-4f, 1e-4f, MatrixOrder::Append), Status::Ok);
    ASSERT_EQ(gdip::createImageAttributes(tiledAttributes), Status::Ok);
    ASSERT_EQ(gdip::setImageAttributesWrapMode(tiledAttributes, WrapMode::Tile, 0, false), Status::Ok);

    Handle made = 0;
    const std::vector<float> two{0, 1};
    // The list fine is well formed in itself, so the cases using it fail for another reason: a bad
    // tension, a part that runs past its end, or three points where Béziers take one plus a
    // multiple of three.
    const std::vector<PointF> withNaN{{0, 0}, {kNaN, 1}, {2, 2}}, fine{{0, 0}, {1, 1}, {2, 0}};
    // Three points on one line span no area, so they cannot serve as the target of a warp. The
    // list corner is a proper target, used where the flatness is to be the reason for refusal.
    const std::vector<PointF> collinear{{0, 0}, {10, 10}, {20, 20}}, corner{{0, 0}, {1, 0}, {0, 1}};
    const std::vector<PointF> quad{{0, 0}, {100, 0}, {0, 50}, {100, 50}};
    // Three kinds of refusal are told apart: an argument that is wrong in itself, a valid request
    // that would need too many points, cells or pixels, and finite input whose result leaves the
    // number range.
    const Status bad = Status::InvalidParameter, tooMuch = Status::OutOfMemory, overflow = Status::ValueOverflow;
    struct Case {
        const char* what;
        Status expected;
        // Held as a function so that nothing runs while the table is built. The calls are made in
        // the loop, after the snapshot and the live count have been taken.
        std::function<Status()> call;
        bool creates = false;  // refused, it must hand back handle 0
    };
    const Case cases[] = {
        // Path figures.
        {"line inf", bad, [&] { return gdip::addPathLine(s.path, 0, kInf, 1, 1); }},
        {"lines NaN", bad, [&] { return gdip::addPathLine2(s.path, withNaN); }},
        {"no lines", bad, [&] { return gdip::addPathLine2(s.path, {}); }},
        {"lines past the cap", tooMuch,
         [&] {
             // The list alone is as long as the cap. The ellipse already in the path pushes the
             // sum past it, so the check has to count both.
             return gdip::addPathLine2(s.path, std::vector<PointF>(gdip::kMaxPathPoints, PointF{1, 1}));
         }},
        {"arc angle NaN", bad, [&] { return gdip::addPathArc(s.path, 0, 0, 9, 9, kNaN, 90); }},
        {"arc size inf", bad, [&] { return gdip::addPathArc(s.path, 0, 0, kInf, 9, 0, 90); }},
        {"pie sweep -inf", bad, [&] { return gdip::addPathPie(s.path, 0, 0, 9, 9, 0, -kInf); }},
        {"ellipse NaN", bad, [&] { return gdip::addPathEllipse(s.path, kNaN, 0, 9, 9); }},
        {"rectangle NaN", bad, [&] { return gdip::addPathRectangle(s.path, 0, 0, 9, kNaN); }},
        {"tension NaN", bad, [&] { return gdip::addPathCurve2(s.path, fine, kNaN); }},
        {"closed tension inf", bad, [&] { return gdip::addPathClosedCurve2(s.path, fine, kInf); }},
        {"polygon NaN", bad, [&] { return gdip::addPathPolygon(s.path, withNaN); }},
        {"Béziers of three", bad, [&] { return gdip::addPathBeziers(s.path, fine); }},
        {"curve part past the points", bad, [&] { return gdip::addPathCurve3(s.path, fine, 1, 2, 0.5f); }},
        {"fill mode -1", bad, [&] { return gdip::setPathFillMode(s.path, gdip::FillMode(-1)); }},
        // Text outlines.
        {"em size -1", bad,
         [&] {
             return gdip::addPathString(s.path, "A", -1, family, 0, -1, {0, 0, 0, 0}, 0);
         }},
        {"em size 0", bad,
         [&] {
             return gdip::addPathString(s.path, "A", -1, family, 0, 0, {0, 0, 0, 0}, 0);
         }},
        {"em size NaN", bad,
         [&] {
             return gdip::addPathString(s.path, "A", -1, family, 0, kNaN, {0, 0, 0, 0}, 0);
         }},
        {"em size inf", bad,
         [&] {
             return gdip::addPathString(s.path, "A", -1, family, 0, kInf, {0, 0, 0, 0}, 0);
         }},
        {"em size 1e30", overflow,
         [&] {
             // Finite and positive, so it gets past the check that refuses the sizes above; it is
             // the resulting outline that cannot be represented, hence ValueOverflow.
             return gdip::addPathString(s.path, "A", -1, family, 0, 1e30f, {0, 0, 0, 0}, 0);
         }},
        {"layout NaN", bad,
         [&] {
             return gdip::addPathString(s.path, "A", -1, family, 0, 20, {kNaN, 0, 9, 9}, 0);
         }},
        {"format of another kind", bad,
         [&] {
             // A live handle, but of a brush where a string format belongs. A lookup by number
             // alone would find an object, so the kind has to be checked too.
             return gdip::addPathString(s.path, "A", -1, family, 0, 20, {0, 0, 0, 0}, s.line);
         }},
        {"no family", bad,
         [&] {
             return gdip::addPathString(s.path, "A", -1, 0, 0, 20, {0, 0, 0, 0}, 0);
         }},
        // Path changes.
        {"flatness 0", bad, [&] { return gdip::flattenPath(s.path, 0, 0); }},
        {"flatness -1", bad, [&] { return gdip::flattenPath(s.path, 0, -1); }},
        {"flatness NaN", bad, [&] { return gdip::flattenPath(s.path, 0, kNaN); }},
        {"flatness 1e-30", tooMuch, [&] { return gdip::flattenPath(s.path, 0, 1e-30f); }},
        {"outline 1e-30", tooMuch, [&] { return gdip::windingModeOutline(s.path, 0, 1e-30f); }},
        {"widen 1e-30", tooMuch, [&] { return gdip::widenPath(s.path, widePen, 0, 1e-30f); }},
        {"widen 1e30 wide", overflow, [&] { return gdip::widenPath(s.path, widePen, 0, 0.25f); }},
        {"transform past the range", overflow, [&] { return gdip::transformPath(s.path, hugeMatrix); }},
        {"warp collinear", bad,
         [&] { return gdip::warpPath(s.path, 0, collinear, 0, 0, 100, 50, gdip::WarpMode::Perspective, 0.25f); }},
        {"warp of two points", bad,
         [&] {
             return gdip::warpPath(s.path, 0, std::vector<PointF>{{0, 0}, {9, 9}}, 0, 0, 100, 50,
                                   gdip::WarpMode::Perspective, 0.25f);
         }},
        {"warp without width", bad,
         [&] { return gdip::warpPath(s.path, 0, quad, 0, 0, 0, 50, gdip::WarpMode::Perspective, 0.25f); }},
        {"warp mode 2", bad, [&] { return gdip::warpPath(s.path, 0, quad, 0, 0, 100, 50, gdip::WarpMode(2), 0.25f); }},
        {"warp source NaN", bad,
         [&] { return gdip::warpPath(s.path, 0, quad, kNaN, 0, 100, 50, gdip::WarpMode::Perspective, 0.25f); }},
        {"warp 1e-30", tooMuch,
         [&] { return gdip::warpPath(s.path, 0, corner, 0, 0, 1, 1, gdip::WarpMode::Perspective, 1e-30f); }},
        // Linear brushes.
        {"line points NaN", bad,
         [&] {
             return gdip::createLineBrush({kNaN, 0}, {1, 0}, 0, 0, WrapMode::Tile, made);
         },
         true},
        {"equal points", bad,
         [&] {
             // Without a distance between the points there is no direction to run in.
             return gdip::createLineBrush({5, 5}, {5, 5}, 0, 0, WrapMode::Tile, made);
         },
         true},
        {"line clamp", bad,
         [&] {
             // Clamp is valid for path-gradient and texture brushes but not for linear ones;
             // setLineWrapMode refuses it in the same way further down.
             return gdip::createLineBrush({0, 0}, {9, 0}, 0, 0, WrapMode::Clamp, made);
         },
         true},
        {"rect inf", bad,
         [&] {
             return gdip::createLineBrushFromRect({0, 0, kInf, 1}, 0, 0, 0, WrapMode::Tile, made);
         },
         true},
        {"rect without area", bad,
         [&] {
             // Refused for its height of 0 even though mode 0 runs along the width: both sides
             // must be non-zero.
             return gdip::createLineBrushFromRect({0, 0, 10, 0}, 0, 0, 0, WrapMode::Tile, made);
         },
         true},
        {"mode 4", bad,
         [&] {
             // Modes run from 0 to 3, so 4 is the first value out of range.
             return gdip::createLineBrushFromRect({0, 0, 10, 10}, 0, 0, 4, WrapMode::Tile, made);
         },
         true},
        {"angle NaN", bad,
         [&] {
             return gdip::createLineBrushFromRectWithAngle({0, 0, 10, 10}, 0, 0, kNaN, false, WrapMode::Tile, made);
         },
         true},
        {"blend of one", bad, [&] { return gdip::setLineBlend(s.line, std::vector<float>{1}, std::vector<float>{0}); }},
        {"blend arrays of two lengths", bad,
         [&] {
             return gdip::setLineBlend(s.line, std::vector<float>{0, 0.5f, 1}, two);
         }},
        {"blend not from 0", bad,
         [&] {
             // Positions have to start at exactly 0 and end at exactly 1. This case and the next
             // break one end each and keep the factors valid.
             return gdip::setLineBlend(s.line, two, std::vector<float>{0.1f, 1});
         }},
        {"blend not to 1", bad,
         [&] {
             return gdip::setLineBlend(s.line, two, std::vector<float>{0, 0.9f});
         }},
        {"blend decreasing", bad,
         [&] {
             return gdip::setLineBlend(s.line, std::vector<float>{0, 1, 1}, std::vector<float>{0, 0.6f, 0.4f});
         }},
        {"blend factor NaN", bad,
         [&] {
             return gdip::setLineBlend(s.line, std::vector<float>{0, kNaN}, two);
         }},
        {"preset decreasing", bad,
         [&] {
             return gdip::setLinePresetBlend(s.line, std::vector<gdip::ARGB>{1, 2, 3}, std::vector<float>{0, 1, 0.5f});
         }},
        {"bell focus NaN", bad, [&] { return gdip::setLineSigmaBlend(s.line, kNaN, 1); }},
        {"bell scale 2", bad, [&] { return gdip::setLineSigmaBlend(s.line, 0.5f, 2); }},
        {"triangle focus inf", bad, [&] { return gdip::setLineLinearBlend(s.line, kInf, 1); }},
        {"rotate NaN", bad, [&] { return gdip::rotateLineTransform(s.line, kNaN, MatrixOrder::Append); }},
        {"scale inf", bad, [&] { return gdip::scaleLineTransform(s.line, kInf, 1, MatrixOrder::Append); }},
        {"scale 0", bad, [&] { return gdip::scaleLineTransform(s.line, 0, 1, MatrixOrder::Append); }},
        {"translate NaN", bad, [&] { return gdip::translateLineTransform(s.line, kNaN, 0, MatrixOrder::Append); }},
        {"order 2", bad, [&] { return gdip::translateLineTransform(s.line, 1, 0, MatrixOrder(2)); }},
        {"line wrap clamp", bad, [&] { return gdip::setLineWrapMode(s.line, WrapMode::Clamp); }},
        {"line wrap 9", bad, [&] { return gdip::setLineWrapMode(s.line, WrapMode(9)); }},
        // Path-gradient brushes.
        {"boundary of one point", bad,
         [&] {
             return gdip::createPathGradient(std::vector<PointF>{{1, 1}}, WrapMode::Clamp, made);
         },
         true},
        {"boundary NaN", bad, [&] { return gdip::createPathGradient(withNaN, WrapMode::Clamp, made); }, true},
        {"boundary wrap 9", bad, [&] { return gdip::createPathGradient(square, WrapMode(9), made); }, true},
        {"centre point NaN", bad,
         [&] {
             return gdip::setPathGradientCenterPoint(s.radial, {kNaN, 0});
         }},
        {"focus scales 1.5", bad, [&] { return gdip::setPathGradientFocusScales(s.radial, 1.5f, 0); }},
        {"focus scales inf", bad, [&] { return gdip::setPathGradientFocusScales(s.radial, 0, kInf); }},
        {"more surround colours than points", bad,
         [&] {
             // The boundary has four corners, so a fifth colour has no point to belong to. Fewer
             // colours than points are accepted, as other tests here do with one.
             int32_t count = 5;
             return gdip::setPathGradientSurroundColorsWithCount(s.radial, std::vector<gdip::ARGB>(5, kLineBlue),
                                                                 count);
         }},
        {"path blend not to 1", bad,
         [&] {
             return gdip::setPathGradientBlend(s.radial, two, std::vector<float>{0, 0.9f});
         }},
        {"path preset of one", bad,
         [&] {
             return gdip::setPathGradientPresetBlend(s.radial, std::vector<gdip::ARGB>{kLineBlue},
                                                     std::vector<float>{0});
         }},
        {"path bell focus NaN", bad, [&] { return gdip::setPathGradientSigmaBlend(s.radial, kNaN, 1); }},
        {"path rotate inf", bad,
         [&] { return gdip::rotatePathGradientTransform(s.radial, kInf, MatrixOrder::Append); }},
        {"path wrap 9", bad, [&] { return gdip::setPathGradientWrapMode(s.radial, WrapMode(9)); }},
        {"rendering past the pixel limit", tooMuch,
         [&] {
             // 65536 × 32768 is 2^31 pixels, one more than a signed 32-bit integer can hold, so
             // the limit must be checked in a wider type. At four bytes each the image would take
             // 8 GiB; the null image shows that the refusal came before the allocation.
             QImage out;
             const Status st =
                 gdip::renderPathGradient(*gdip::findBrush(s.radial), {}, QRect(0, 0, 1 << 16, 1 << 15), out);
             EXPECT_TRUE(out.isNull()) << "nothing allocated";
             return st;
         }},
        {"tile cells past the cap", tooMuch,
         [&] { return gdip::fillRectangle(s.target.graphics, tiles, 0, 0, 30, 30); }},
        // Texture brushes and image attributes.
        {"part past the last column", bad,
         [&] { return gdip::createTexture2(picture.h, WrapMode::Tile, 2, 2, 2, 1, made); }, true},
        {"part before the image", bad,
         [&] { return gdip::createTexture2(picture.h, WrapMode::Tile, -1, 0, 2, 2, made); }, true},
        {"empty part", bad, [&] { return gdip::createTexture2(picture.h, WrapMode::Tile, 0, 0, 0, 2, made); }, true},
        {"part below the image", bad,
         [&] { return gdip::createTexture2(picture.h, WrapMode::Tile, 0, 2.5f, 1, 1, made); }, true},
        {"part inf", bad, [&] { return gdip::createTexture2(picture.h, WrapMode::Tile, 0, 0, kInf, 1, made); }, true},
        {"part far away", bad, [&] { return gdip::createTexture2(picture.h, WrapMode::Tile, 1e30f, 0, 1, 1, made); },
         true},
        {"part with attributes outside", bad,
         [&] { return gdip::createTextureIA(picture.h, s.attributes, 0, 0, 4, 1, made); }, true},
        {"texture wrap 9", bad, [&] { return gdip::createTexture(picture.h, WrapMode(9), made); }, true},
        {"set texture wrap 9", bad, [&] { return gdip::setTextureWrapMode(s.texture, WrapMode(9)); }},
        {"texture scale NaN", bad,
         [&] { return gdip::scaleTextureTransform(s.texture, kNaN, 1, MatrixOrder::Append); }},
        {"gamma NaN", bad,
         [&] { return gdip::setImageAttributesGamma(s.attributes, gdip::AdjustType::Default, true, kNaN); }},
        {"gamma inf", bad,
         [&] { return gdip::setImageAttributesGamma(s.attributes, gdip::AdjustType::Brush, true, kInf); }},
        {"tiled picture past the pixel limit", tooMuch,
         [&] {
             // The source rectangle reaches far beyond the 3 × 3 picture, and the Tile wrap mode
             // would have to fill it: 100000 × 100000 is 10^10 pixels.
             return gdip::drawImageRectRect(s.target.graphics, picture.h, 0, 0, 30, 30, 0, 0, 100000, 100000,
                                            gdip::Unit::Pixel, tiledAttributes);
         }},
    };
    // Taken after the whole setup, together with the live count, so the tools made above are part
    // of the baseline. A new subject or tool has to be created before this point.
    const std::vector<uint32_t> before = s.state();
    const size_t live = gfx::HandleTable::instance().liveCount();
    for (const Case& k : cases) {
        // A marker that no refused call should produce. Calls that create must overwrite it with
        // 0, and the others must leave it alone, so a stale handle cannot be mistaken for a
        // refusal.
        made = 7;
        EXPECT_EQ(k.call(), k.expected) << k.what;
        EXPECT_EQ(made, k.creates ? 0u : 7u) << k.what;
        // Catches objects that were made and then forgotten on the error path. The canvases built
        // inside state() in earlier rounds must be gone by now as well, or this count would drift.
        EXPECT_EQ(gfx::HandleTable::instance().liveCount(), live) << k.what << ": an object was left behind";
        // Compared inside EXPECT_TRUE so that a failure prints the case's name and not two long
        // lists of numbers. Later cases are held against the same snapshot, so one real change
        // makes the cases after it fail too; look at the first failure.
        EXPECT_TRUE(s.state() == before) << k.what << ": something changed";
    }

    gdip::disposeImageAttributes(tiledAttributes);
    gdip::deleteBrush(tiles);
    gdip::deleteMatrix(hugeMatrix);
    gdip::deletePen(widePen);
    gdip::deleteFontFamily(family);
    // The subjects are deleted by hand because the struct does not do it. Its grey handle is left
    // out, since the OwnedPicture frees that one.
    gdip::disposeImageAttributes(s.attributes);
    gdip::deleteBrush(s.texture);
    gdip::deleteBrush(s.radial);
    gdip::deleteBrush(s.line);
    gdip::deletePath(s.path);
}

// Text drawn with a path-gradient brush: every fully inked pixel has the
// gradient's colour at that point, and nothing outside the glyphs (or, with
// clamp, outside the boundary) is painted. A rectangle goes through our
// rasteriser, an ellipse through the QBrush of the fast path.
TEST_F(GdipTest, TextWithAPathGradientShowsTheGradientInsideTheGlyphsOnly)
{
    testsupport::ScopedGuiApp app;
    Handle family = 0, font = 0;
    ASSERT_EQ(gdip::createFontFamilyFromName(QStringLiteral("DejaVu Sans"), 0, family), Status::Ok);
    ASSERT_EQ(gdip::createFont(family, 44, 1, gdip::Unit::Pixel, font), Status::Ok);
    OwnedLineBrush black;
    ASSERT_EQ(gdip::createSolidFill(kLineBlack, black.h), Status::Ok);
    constexpr int kW = 240, kH = 60;
    const QString text = QStringLiteral("MWMWM");
    // A mask for the two rounds below: the same text, font and layout in solid black. White means
    // no ink, black means full cover, and anything between is a glyph edge.
    Canvas shape(kW, kH);
    ASSERT_EQ(gdip::drawString(shape.graphics, text, -1, font, {0, 0, float(kW), float(kH)}, 0, black.h), Status::Ok);
    for (const bool elliptic : {false, true}) {
        // Along each ray from the centre (120, 30) the colour runs from red
        // at the centre to blue at the boundary: a point lies s of the way
        // out, s = max(|u|, |v|) in the rectangle and sqrt(u² + v²) in the
        // inscribed ellipse, with u = dx / 120 and v = dy / 30.
        Handle path = 0;
        ASSERT_EQ(gdip::createPath(gdip::FillMode::Alternate, path), Status::Ok);
        if (elliptic)
            ASSERT_EQ(gdip::addPathEllipse(path, 0, 0, kW, kH), Status::Ok);
        else
            ASSERT_EQ(gdip::addPathRectangle(path, 0, 0, kW, kH), Status::Ok);
        OwnedLineBrush b;
        ASSERT_EQ(gdip::createPathGradientFromPath(path, b.h), Status::Ok);
        gdip::deletePath(path);
        // For both shapes this is also the middle of the bounds, which makes the formula for s
        // below the same on all sides.
        ASSERT_EQ(gdip::setPathGradientCenterPoint(b.h, {kW / 2.0f, kH / 2.0f}), Status::Ok);
        ASSERT_EQ(gdip::setPathGradientCenterColor(b.h, kLineRed), Status::Ok);
        int32_t count = 1;
        ASSERT_EQ(gdip::setPathGradientSurroundColorsWithCount(b.h, std::vector<gdip::ARGB>{kLineBlue}, count),
                  Status::Ok);
        // Pins each round to its route: a QBrush form exists for the ellipse and not for the
        // rectangle. Without this check both rounds could go the same way unnoticed.
        ASSERT_EQ(bool(gdip::pathGradientQtBrush(*gdip::findBrush(b.h))), elliptic);
        Canvas painted(kW, kH);
        ASSERT_EQ(gdip::drawString(painted.graphics, text, -1, font, {0, 0, float(kW), float(kH)}, 0, b.h), Status::Ok);
        int full = 0, nearCentre = 0, nearEdge = 0, clamped = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const gdip::ARGB ink = shape.pixel(x, y), got = painted.pixel(x, y);
                if (ink == kLineWhite) {
                    ASSERT_EQ(got, kLineWhite) << "painted outside the glyphs at " << x << "," << y << " " << elliptic;
                    continue;
                }
                if (ink != kLineBlack) continue;  // an anti-aliased edge of a glyph
                // Offsets are taken from the pixel's centre, hence the 0.5, and scaled so that the
                // boundary lies at 1.
                const double u = (x + 0.5 - kW / 2.0) / (kW / 2.0), v = (y + 0.5 - kH / 2.0) / (kH / 2.0);
                const double s = elliptic ? std::sqrt(u * u + v * v) : std::max(std::abs(u), std::abs(v));
                // Reached in the ellipse round alone: in the rectangle the farthest pixel centre
                // has |u| = 119.5 / 120, so s stays below 1. In the ellipse, glyphs that extend
                // into the corners of the layout end up here and must stay white.
                if (s > 1.06) {
                    ASSERT_EQ(got, kLineWhite) << "clamp paints outside the boundary at " << x << "," << y;
                    ++clamped;
                    continue;
                }
                if (s > 0.94) continue;  // the boundary's anti-aliased edge
                // Linear from red to blue along the ray: halfway out, at s = 0.5, both channels
                // are 128 and green stays 0.
                const gdip::ARGB expected = qRgb(int(std::lround(255 * (1 - s))), 0, int(std::lround(255 * s)));
                ASSERT_LE(channelGap(got, expected), 4) << x << "," << y << " at s " << s << " " << elliptic;
                ++full;
                // The comparison adds 1 when true and 0 otherwise.
                nearCentre += s < 0.2;
                nearEdge += s > 0.7;
            }
        // Minimum counts keep the loop from passing on nothing: if the text were missing or the
        // font too thin for fully covered pixels, the colour checks above would hardly run. Both
        // ends of the run must be sampled for the same reason.
        EXPECT_GT(full, 400) << elliptic;
        EXPECT_GT(nearCentre, 20) << elliptic;
        EXPECT_GT(nearEdge, 20) << elliptic;
        if (elliptic) EXPECT_GT(clamped, 20);
    }
    gdip::deleteFont(font);
    gdip::deleteFontFamily(family);
}
