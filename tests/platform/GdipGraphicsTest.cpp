// GDI+ graphics state, clip and matrices.

#include "GdipTestSupport.h"

#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipMatrix.h"

#include <functional>

using namespace pw;
using gdip::CombineMode;
using gdip::Status;
using gfx::Handle;

namespace {
// A graphics on a new 100 × 100 32bppARGB bitmap; both freed with it.
struct Canvas {
    Handle image = 0, graphics = 0;
    // Stride 0 with no pixel data makes the bitmap use memory of its own. The tests rely on it
    // starting out all zero: a pixel nothing has drawn on must read back as 0.
    Canvas()
    {
        gdip::createBitmapFromScan0(100, 100, 0, gdip::pf::k32bppARGB, {}, image);
        gdip::getImageGraphicsContext(image, graphics);
    }
    ~Canvas()
    {
        // The graphics draws on the image, so it goes first.
        gdip::deleteGraphics(graphics);
        gdip::disposeImage(image);
    }
    // The point is in world units and goes through the page and world transforms. A failed call is
    // reported but doesn't stop the test, and the answer is then false.
    bool visible(float x, float y) const
    {
        bool v = false;
        EXPECT_EQ(gdip::isVisiblePoint(graphics, x, y, v), Status::Ok);
        return v;
    }
    // Reads the bitmap directly in device pixels, so neither transform nor clip has a say in which
    // pixel is read.
    gdip::ARGB pixel(int x, int y) const
    {
        gdip::ARGB c = 0;
        gdip::bitmapGetPixel(image, x, y, c);
        return c;
    }
    // The rectangle is in world units, so both the transforms and the clip decide which pixels
    // change.
    void fill(gdip::ARGB colour, float x, float y, float w, float h) const
    {
        Handle brush = 0;
        gdip::createSolidFill(colour, brush);
        EXPECT_EQ(gdip::fillRectangle(graphics, brush, x, y, w, h), Status::Ok);
        gdip::deleteBrush(brush);
    }
};

void expectRect(const gdip::RectF& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.X, x);
    EXPECT_FLOAT_EQ(r.Y, y);
    EXPECT_FLOAT_EQ(r.Width, w);
    EXPECT_FLOAT_EQ(r.Height, h);
}
}  // namespace

TEST_F(GdipTest, EverySettingRoundTripsAndRefusesValuesOutOfRange)
{
    Canvas c;
    using Set = std::function<Status(Handle, int32_t)>;
    using Get = std::function<Status(Handle, int32_t&)>;
    // Each row holds the value a new graphics reports, another accepted value and one that must be
    // refused. Text contrast and page unit need lambdas because their functions take uint32_t and
    // gdip::Unit instead of int32_t.
    const struct {
        const char* name;
        Set set;
        Get get;
        int32_t initial, value, bad;
    } cases[] = {
        {"compositing mode", gdip::setCompositingMode, gdip::getCompositingMode, 0, 1, 2},
        {"compositing quality", gdip::setCompositingQuality, gdip::getCompositingQuality, 0, 3, -1},
        {"interpolation", gdip::setInterpolationMode, gdip::getInterpolationMode, 0, 7, 8},
        {"smoothing", gdip::setSmoothingMode, gdip::getSmoothingMode, 0, 4, -1},
        {"pixel offset", gdip::setPixelOffsetMode, gdip::getPixelOffsetMode, 0, 4, 5},
        {"text rendering hint", gdip::setTextRenderingHint, gdip::getTextRenderingHint, 0, 5, 6},
        {"text contrast", [](Handle g, int32_t v) { return gdip::setTextContrast(g, uint32_t(v)); },
         [](Handle g, int32_t& v) {
             uint32_t u = 0;
             Status s = gdip::getTextContrast(g, u);
             v = int32_t(u);
             return s;
         },
         4, 12, 13},
        {"page unit", [](Handle g, int32_t v) { return gdip::setPageUnit(g, gdip::Unit(v)); },
         [](Handle g, int32_t& v) {
             gdip::Unit u{};
             Status s = gdip::getPageUnit(g, u);
             v = int32_t(u);
             return s;
         },
         1, 6, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // No row has -99 as its initial value, so a getter that returns Ok without writing fails
        // the next check.
        int32_t v = -99;
        ASSERT_EQ(t.get(c.graphics, v), Status::Ok);
        EXPECT_EQ(v, t.initial);
        ASSERT_EQ(t.set(c.graphics, t.value), Status::Ok);
        ASSERT_EQ(t.get(c.graphics, v), Status::Ok);
        EXPECT_EQ(v, t.value);
        EXPECT_EQ(t.set(c.graphics, t.bad), Status::InvalidParameter);
        ASSERT_EQ(t.get(c.graphics, v), Status::Ok);
        EXPECT_EQ(v, t.value) << "a refused value changes nothing";
        // The image handle is live but of the wrong kind, so this checks the handle's type and not
        // merely that it exists.
        EXPECT_EQ(t.set(c.image, t.value), Status::InvalidParameter) << "not a graphics";
    }
    int32_t x = 0, y = 0;
    ASSERT_EQ(gdip::setRenderingOrigin(c.graphics, -3, 7), Status::Ok);
    ASSERT_EQ(gdip::getRenderingOrigin(c.graphics, x, y), Status::Ok);
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, 7);
    float scale = 0;
    ASSERT_EQ(gdip::setPageScale(c.graphics, 2.5f), Status::Ok);
    ASSERT_EQ(gdip::getPageScale(c.graphics, scale), Status::Ok);
    EXPECT_FLOAT_EQ(scale, 2.5f);
    // A scale of zero would flatten everything to a point and leave no inverse for mapping back
    // from the device.
    EXPECT_EQ(gdip::setPageScale(c.graphics, 0), Status::InvalidParameter);
    // The colour is passed in and out through the same variable. On a 32-bit ARGB surface it must
    // come back unchanged, alpha included.
    gdip::ARGB colour = 0x80123456;
    ASSERT_EQ(gdip::getNearestColor(c.graphics, colour), Status::Ok);
    EXPECT_EQ(colour, 0x80123456u);
}

TEST_F(GdipTest, PageUnitAndScaleMakeTheDeviceTransformAt96Dpi)
{
    Canvas c;
    ASSERT_EQ(gdip::setPageUnit(c.graphics, gdip::Unit::Inch), Status::Ok);
    ASSERT_EQ(gdip::setPageScale(c.graphics, 0.5f), Status::Ok);
    c.fill(0xFFFF0000, 0, 0, 1, 1);  // one inch at half scale: 48 pixels
    // Pixels 0 to 47 are covered, so 47 is the last painted one and 48 the first left clear.
    EXPECT_EQ(c.pixel(47, 47), 0xFFFF0000u);
    EXPECT_EQ(c.pixel(48, 48), 0u);
    // The clip is set and read back in world units.
    ASSERT_EQ(gdip::setClipRect(c.graphics, 0.25f, 0.5f, 1, 0.5f, CombineMode::Replace), Status::Ok);
    gdip::RectF bounds;
    ASSERT_EQ(gdip::getClipBounds(c.graphics, bounds), Status::Ok);
    expectRect(bounds, 0.25f, 0.5f, 1, 0.5f);
    // One unit is 48 pixels here, so the clip starts at x = 12. The point at 0.3 falls on 14.4,
    // inside, and the one at 0.2 on 9.6, outside.
    EXPECT_TRUE(c.visible(0.3f, 0.6f));
    EXPECT_FALSE(c.visible(0.2f, 0.6f));
    ASSERT_EQ(gdip::setPageUnit(c.graphics, gdip::Unit::Point), Status::Ok);
    ASSERT_EQ(gdip::setPageScale(c.graphics, 1), Status::Ok);
    ASSERT_EQ(gdip::getClipBounds(c.graphics, bounds), Status::Ok);
    // The clip covers 48 by 24 pixels from (12, 24). A point is 96/72 of a pixel, so dividing by
    // 4/3 gives 9, 18, 36 and 18.
    expectRect(bounds, 9, 18, 36, 18);  // the clip stays where it is on the device
}

TEST_F(GdipTest, EachCombineModeGivesItsArea)
{
    // Probes: in A only, in both, in B only, in neither.
    const struct {
        CombineMode mode;
        std::array<bool, 4> visible;
    } cases[] = {
        {CombineMode::Replace, {false, true, true, false}},  {CombineMode::Intersect, {false, true, false, false}},
        {CombineMode::Union, {true, true, true, false}},     {CombineMode::Xor, {true, false, true, false}},
        {CombineMode::Exclude, {true, false, false, false}}, {CombineMode::Complement, {false, false, true, false}},
    };
    // Each probe lies at least 4.5 units from the edges of both rectangles, so the half-unit
    // offset below changes no expected answer.
    const float probes[4][2] = {{5, 5}, {15, 15}, {25, 25}, {45, 45}};
    // Integer rectangles (the region path) and fractional ones (the path).
    for (float offset : {0.0f, 0.5f}) {
        for (const auto& t : cases) {
            SCOPED_TRACE(::testing::Message() << "mode " << int(t.mode) << " offset " << offset);
            // A new canvas for each case gives an infinite clip and clear pixels, so nothing
            // carries over from the mode before.
            Canvas c;
            ASSERT_EQ(gdip::setClipRect(c.graphics, 0, 0, 20 + offset, 20, CombineMode::Replace), Status::Ok);
            // The first rectangle, A, is now the current clip and this one is B. The order matters
            // for two modes: Exclude keeps A without B, Complement keeps B without A.
            ASSERT_EQ(gdip::setClipRect(c.graphics, 10 + offset, 10, 20, 20, t.mode), Status::Ok);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(c.visible(probes[i][0], probes[i][1]), t.visible[i]) << i;
            // Drawing keeps to the clip.
            c.fill(0xFF00FF00, 0, 0, 100, 100);
            // The fill covers the whole surface, so a probe is green exactly where the clip let it
            // through. This checks drawing separately from the isVisiblePoint answers above.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(c.pixel(int(probes[i][0]), int(probes[i][1])) == 0xFF00FF00u, t.visible[i]) << i;
        }
    }
    Canvas c;
    // The six modes have the values 0 to 5, so 6 is the first one out of range.
    EXPECT_EQ(gdip::setClipRect(c.graphics, 0, 0, 1, 1, CombineMode(6)), Status::InvalidParameter);
}

TEST_F(GdipTest, TheClipStartsInfiniteAndAnswersItsBoundsAndTests)
{
    Canvas c;
    gdip::RectF bounds;
    bool empty = true;
    ASSERT_EQ(gdip::isClipEmpty(c.graphics, empty), Status::Ok);
    EXPECT_FALSE(empty);
    ASSERT_EQ(gdip::getClipBounds(c.graphics, bounds), Status::Ok);
    // The infinite clip is reported as a finite square from -2^22 with sides of 2^23.
    expectRect(bounds, -4194304, -4194304, 8388608, 8388608);
    ASSERT_EQ(gdip::getVisibleClipBounds(c.graphics, bounds), Status::Ok);
    // The visible bounds are the clip cut to the surface, here the whole 100 by 100 bitmap.
    expectRect(bounds, 0, 0, 100, 100);
    EXPECT_FALSE(c.visible(100, 5)) << "outside the surface";
    // Union with the infinite clip stays infinite.
    ASSERT_EQ(gdip::setClipRectI(c.graphics, 10, 20, 5, 5, CombineMode::Union), Status::Ok);
    ASSERT_EQ(gdip::getClipBounds(c.graphics, bounds), Status::Ok);
    EXPECT_FLOAT_EQ(bounds.Width, 8388608);

    ASSERT_EQ(gdip::setClipRectI(c.graphics, 10, 20, 100, 50, CombineMode::Replace), Status::Ok);
    ASSERT_EQ(gdip::getClipBounds(c.graphics, bounds), Status::Ok);
    expectRect(bounds, 10, 20, 100, 50);
    ASSERT_EQ(gdip::getVisibleClipBounds(c.graphics, bounds), Status::Ok);
    // The clip itself may reach past the surface, to x = 110 here. Only the visible bounds stop at
    // 100, which leaves a width of 90.
    expectRect(bounds, 10, 20, 90, 50);
    bool visible = false;
    // Right and bottom edges are exclusive. A rectangle ending at (11, 21) shares pixel (10, 20)
    // with the clip, while one ending at (10, 20) only touches its corner.
    ASSERT_EQ(gdip::isVisibleRect(c.graphics, 0, 0, 11, 21, visible), Status::Ok);
    EXPECT_TRUE(visible);
    ASSERT_EQ(gdip::isVisibleRect(c.graphics, 0, 0, 10, 20, visible), Status::Ok);
    EXPECT_FALSE(visible);

    // The clip moves from (10, 20) to (0, 25) and keeps its size, so row 25 is its first and row
    // 24 lies just outside.
    ASSERT_EQ(gdip::translateClip(c.graphics, -10, 5), Status::Ok);
    EXPECT_TRUE(c.visible(0, 25));
    EXPECT_FALSE(c.visible(0, 24));
    // The moved clip ends at (100, 75), so a rectangle at (200, 200) has nothing in common with
    // it.
    ASSERT_EQ(gdip::setClipRectI(c.graphics, 200, 200, 5, 5, CombineMode::Intersect), Status::Ok);
    ASSERT_EQ(gdip::isClipEmpty(c.graphics, empty), Status::Ok);
    EXPECT_TRUE(empty);
    ASSERT_EQ(gdip::getClipBounds(c.graphics, bounds), Status::Ok);
    expectRect(bounds, 0, 0, 0, 0);

    // From another graphics and from a GDI region.
    Canvas other;
    ASSERT_EQ(gdip::setClipRectI(other.graphics, 30, 30, 10, 10, CombineMode::Replace), Status::Ok);
    ASSERT_EQ(gdip::setClipGraphics(c.graphics, other.graphics, CombineMode::Replace), Status::Ok);
    EXPECT_TRUE(c.visible(35, 35));
    // The test keeps ownership of the region: setClipHrgn only reads it, and the test deletes it
    // below.
    Handle region = gdi::createRectRgn(50, 50, 60, 60);
    ASSERT_EQ(gdip::setClipHrgn(c.graphics, region, CombineMode::Union), Status::Ok);
    EXPECT_TRUE(c.visible(55, 55));
    EXPECT_TRUE(c.visible(35, 35));
    gdi::deleteObject(region);
    // (0, 0) lies outside both squares of the clip built above, so it can only become visible
    // through the reset.
    ASSERT_EQ(gdip::resetClip(c.graphics), Status::Ok);
    EXPECT_TRUE(c.visible(0, 0));
}

namespace {
// Maps one point in place through a one-element array. With vector set, the matrix's translation
// is left out and only its linear part applies.
gdip::PointF mapped(Handle m, gdip::PointF p, bool vector = false)
{
    std::array<gdip::PointF, 1> points{p};
    EXPECT_EQ(vector ? gdip::vectorTransformMatrixPoints(m, points) : gdip::transformMatrixPoints(m, points),
              Status::Ok);
    return points[0];
}

// The tolerance is absolute because a rotation can leave a tiny remainder where the exact result
// is a whole number or zero.
void expectPoint(gdip::PointF p, float x, float y)
{
    EXPECT_NEAR(p.X, x, 1e-4);
    EXPECT_NEAR(p.Y, y, 1e-4);
}
}  // namespace

TEST_F(GdipTest, MatricesComposeInTheOrderAsked)
{
    Handle m = 0;
    ASSERT_EQ(gdip::createMatrix2(1, 2, 3, 4, 5, 6, m), Status::Ok);
    std::array<float, 6> e{};
    ASSERT_EQ(gdip::getMatrixElements(m, e), Status::Ok);
    EXPECT_EQ(e, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
    // The variable m is used again for each matrix, so the current one has to be deleted before
    // the next create call overwrites its handle.
    gdip::deleteMatrix(m);

    ASSERT_EQ(gdip::createMatrix(m), Status::Ok);
    ASSERT_EQ(gdip::rotateMatrixAt(m, 90, {10, 10}, gdip::MatrixOrder::Prepend), Status::Ok);
    // The point lies 10 to the right of the centre (10, 10). With y pointing down, a positive
    // quarter turn takes it to 10 below the centre.
    expectPoint(mapped(m, {20, 10}), 10, 20);
    gdip::deleteMatrix(m);

    ASSERT_EQ(gdip::createMatrix(m), Status::Ok);
    ASSERT_EQ(gdip::translateMatrix(m, 5, 5, gdip::MatrixOrder::Prepend), Status::Ok);
    expectPoint(mapped(m, {1, 1}), 6, 6);
    expectPoint(mapped(m, {1, 1}, true), 1, 1);
    std::array<gdip::PointF, 0> none;
    EXPECT_EQ(gdip::transformMatrixPoints(m, none), Status::InvalidParameter);
    gdip::deleteMatrix(m);

    // Prepend applies the new step first, append last.
    for (auto [order, x] :
         {std::pair{gdip::MatrixOrder::Prepend, 20.0f}, std::pair{gdip::MatrixOrder::Append, 10.0f}}) {
        ASSERT_EQ(gdip::createMatrix(m), Status::Ok);
        gdip::scaleMatrix(m, 2, 2, gdip::MatrixOrder::Prepend);
        gdip::translateMatrix(m, 10, 0, order);
        // With Prepend the origin moves to 10 and is then doubled to 20. With Append it is doubled
        // first, stays 0, and then moves to 10.
        expectPoint(mapped(m, {0, 0}), x, 0);
        gdip::deleteMatrix(m);
    }

    ASSERT_EQ(gdip::createMatrix(m), Status::Ok);
    gdip::shearMatrix(m, 1, 0, gdip::MatrixOrder::Prepend);
    // The horizontal shear adds 1 × y to x, so x becomes 0 + 2 and y stays 2.
    expectPoint(mapped(m, {0, 2}), 2, 2);
    Handle copy = 0;
    ASSERT_EQ(gdip::cloneMatrix(m, copy), Status::Ok);
    ASSERT_EQ(gdip::invertMatrix(copy), Status::Ok);
    // The shears 1 and -1 cancel without rounding, so the product can be tested for identity.
    ASSERT_EQ(gdip::multiplyMatrix(m, copy, gdip::MatrixOrder::Append), Status::Ok);
    bool identity = false;
    ASSERT_EQ(gdip::isMatrixIdentity(m, identity), Status::Ok);
    EXPECT_TRUE(identity);
    // The determinant is 1 × 4 - 2 × 2 = 0, so this matrix has no inverse.
    ASSERT_EQ(gdip::setMatrixElements(copy, 1, 2, 2, 4, 0, 0), Status::Ok);
    EXPECT_EQ(gdip::invertMatrix(copy), Status::InvalidParameter);
    bool invertible = true;
    gdip::isMatrixInvertible(copy, invertible);
    EXPECT_FALSE(invertible);
    gdip::deleteMatrix(copy);
    gdip::deleteMatrix(m);

    // A rectangle onto a parallelogram.
    const std::array<gdip::PointF, 3> corners{{{5, 5}, {25, 5}, {5, 45}}};
    ASSERT_EQ(gdip::createMatrix3({0, 0, 10, 20}, corners, m), Status::Ok);
    // The corners given are top left, top right and bottom left. The fourth follows from them: (25
    // + 5 - 5, 5 + 45 - 5) = (25, 45).
    expectPoint(mapped(m, {10, 20}), 25, 45);
    gdip::deleteMatrix(m);
    EXPECT_EQ(gdip::createMatrix3({0, 0, 10, 20}, std::span(corners.data(), 2), m), Status::InvalidParameter);
    // A rectangle of zero width can't be stretched onto the parallelogram, as that would divide by
    // its width.
    EXPECT_EQ(gdip::createMatrix3({0, 0, 0, 20}, corners, m), Status::InvalidParameter);
}

TEST_F(GdipTest, TheWorldTransformComesBeforeThePageTransform)
{
    Canvas c;
    ASSERT_EQ(gdip::setPageScale(c.graphics, 2), Status::Ok);
    ASSERT_EQ(gdip::translateWorldTransform(c.graphics, 10, 5, gdip::MatrixOrder::Prepend), Status::Ok);
    std::array<gdip::PointF, 1> p{{{1, 1}}};
    // The destination space comes before the source: 0 is world, 1 page and 2 device. The point
    // moves to (11, 6) in page space and is then doubled to (22, 12).
    ASSERT_EQ(gdip::transformPoints(c.graphics, 2, 0, p), Status::Ok);  // world to device
    expectPoint(p[0], 22, 12);
    ASSERT_EQ(gdip::transformPoints(c.graphics, 1, 2, p), Status::Ok);  // device to page
    expectPoint(p[0], 11, 6);
    EXPECT_EQ(gdip::transformPoints(c.graphics, 3, 0, p), Status::InvalidParameter);
    c.fill(0xFFFF0000, 0, 0, 1, 1);  // world (0,0)–(1,1): device (20,10)–(22,12)
    EXPECT_EQ(c.pixel(21, 11), 0xFFFF0000u);
    EXPECT_EQ(c.pixel(19, 11), 0u);
    EXPECT_EQ(c.pixel(22, 11), 0u);

    Handle m = 0;
    // getWorldTransform fills an existing matrix, so one must be created first.
    ASSERT_EQ(gdip::createMatrix(m), Status::Ok);
    ASSERT_EQ(gdip::getWorldTransform(c.graphics, m), Status::Ok);
    std::array<float, 6> e{};
    gdip::getMatrixElements(m, e);
    // Only the translation shows up here; the page scale of 2 is kept apart from the world
    // transform.
    EXPECT_EQ(e, (std::array<float, 6>{1, 0, 0, 1, 10, 5}));
    ASSERT_EQ(gdip::resetWorldTransform(c.graphics), Status::Ok);
    gdip::scaleMatrix(m, 3, 3, gdip::MatrixOrder::Append);
    ASSERT_EQ(gdip::setWorldTransform(c.graphics, m), Status::Ok);
    p = {{{1, 1}}};
    gdip::transformPoints(c.graphics, 2, 0, p);
    // Append scales after the translation: (1 + 10) × 3 = 33 and (1 + 5) × 3 = 18. The page scale,
    // which the reset left alone, doubles these to 66 and 36.
    expectPoint(p[0], 66, 36);
    EXPECT_EQ(gdip::setWorldTransform(c.graphics, c.image), Status::InvalidParameter);
    gdip::deleteMatrix(m);
}
