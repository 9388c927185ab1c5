// GDI+ drawing: shapes, images, cached bitmaps, text, and the main road's
// picture end to end.

#include "GdipTestSupport.h"
#include "GuiApp.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipText.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

using namespace pw;
using gdip::Status;
using gfx::Handle;

namespace {
// Alpha sits in the top byte, so both are opaque. Pixel checks compare the whole value, alpha
// included.
constexpr gdip::ARGB kBlack = 0xFF000000, kRed = 0xFFFF0000;
using gdiptest::Canvas;
using gdiptest::kWhite;

// A pen and a brush, freed with the scope.
struct Tools {
    // A handle of 0 stands for no tool. The drawing calls answer it with InvalidParameter, so a
    // tool that was not made shows up at the first draw that is asserted.
    Handle pen = 0, brush = 0;
    // The pen and the brush share one colour. The width goes to the pen alone and is in world
    // units.
    explicit Tools(gdip::ARGB colour, float width = 1)
    {
        gdip::createPen1(colour, width, gdip::Unit::World, pen);
        gdip::createSolidFill(colour, brush);
    }
    // Both handles are freed here, so a Tools must not be copied: the copy would free the same
    // pair again.
    ~Tools()
    {
        gdip::deletePen(pen);
        gdip::deleteBrush(brush);
    }
};

// A light picture (every channel at least 128), so that ink stands out.
QImage tilePicture(int w, int h)
{
    QImage tile(w, h, QImage::Format_ARGB32);
    // Red grows by 4 per column and green by 6 per row, so a pixel's colour tells where it came
    // from: 3,4 is 140,152,200. This holds up to 32 columns and 21 rows plus one more; past that a
    // channel would exceed 255 and wrap.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) tile.setPixel(x, y, qRgb(128 + x * 4, 128 + y * 6, 200));
    return tile;
}

// The limit of 80 lies well under the 128 of the tile picture, so background does not count as
// ink, and neither do the pale fringes of smoothed text. Alpha is not looked at.
bool isInk(QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; }
}  // namespace

TEST_F(GdipTest, ShapesDrawWhereTheirGeometrySays)
{
    Canvas c;
    Tools red(kRed);
    ASSERT_EQ(gdip::drawLine(c.graphics, red.pen, 2, 5, 12, 5), Status::Ok);
    EXPECT_EQ(c.pixel(2, 5), kRed);
    EXPECT_EQ(c.pixel(7, 5), kRed);
    EXPECT_EQ(c.pixel(7, 7), kWhite);

    // The outline runs along x = 20 and x = 20 + 10 = 30, so a width of 10 touches 11 columns. The
    // inside stays as it was.
    ASSERT_EQ(gdip::drawRectangle(c.graphics, red.pen, 20, 2, 10, 10), Status::Ok);
    EXPECT_EQ(c.pixel(20, 6), kRed);
    EXPECT_EQ(c.pixel(30, 6), kRed);
    EXPECT_EQ(c.pixel(25, 6), kWhite);

    // The box spans 2 to 18 and 20 to 36, so the centre is 10,28 with a radius of 8. The box
    // corner is about 11 away from it and must stay white.
    ASSERT_EQ(gdip::fillEllipse(c.graphics, red.brush, 2, 20, 16, 16), Status::Ok);
    EXPECT_EQ(c.pixel(10, 28), kRed);
    EXPECT_EQ(c.pixel(2, 20), kWhite) << "the corner of the box";
    ASSERT_EQ(gdip::drawEllipse(c.graphics, red.pen, 22, 20, 16, 16), Status::Ok);
    EXPECT_EQ(c.pixel(30, 28), kWhite) << "an outline only";
    EXPECT_EQ(c.pixel(22, 28), kRed);

    // The pixel 39,39 belongs to the second rectangle, so a call that stopped after the first
    // would be noticed.
    const std::array<gdip::RectF, 2> rects{{{0, 38, 2, 2}, {38, 38, 2, 2}}};
    ASSERT_EQ(gdip::fillRectangles(c.graphics, red.brush, rects), Status::Ok);
    EXPECT_EQ(c.pixel(39, 39), kRed);
    EXPECT_EQ(c.pixel(0, 39), kRed);
    // An empty list is an error here, not a draw of nothing that succeeds.
    EXPECT_EQ(gdip::fillRectangles(c.graphics, red.brush, {}), Status::InvalidParameter);
    EXPECT_EQ(gdip::drawRectangles(c.graphics, red.pen, {}), Status::InvalidParameter);
    // The pen is a live handle, yet it is refused: a handle has to be of the right kind as well as
    // exist.
    EXPECT_EQ(gdip::fillRectangle(c.graphics, red.pen, 0, 0, 1, 1), Status::InvalidParameter) << "a pen is no brush";
    EXPECT_EQ(gdip::drawLine(c.graphics, 0, 0, 0, 1, 1), Status::InvalidParameter);

    // Clear replaces, whatever the alpha.
    ASSERT_EQ(gdip::graphicsClear(c.graphics, 0x80FF0000), Status::Ok);
    // Blended over white, this colour would end up opaque, near 0xFFFF7F7F. Reading back the alpha
    // of 0x80 shows that the old pixels were replaced.
    EXPECT_EQ(c.pixel(0, 0), 0x80FF0000u);
}

TEST_F(GdipTest, ClearOnAStraightBitmapKeepsTheExactColourAtEveryAlpha)
{
    // Premultiplied and back, a low alpha leaves little of the colour.
    const gdip::ARGB colours[] = {0x00FF8040, 0x01FF8040, 0x02FF8040, 0x80FF8040, 0xFFFF8040,
                                  0x00000000, 0x01010203, 0x80123456};
    Canvas c(8, 8);
    // At alpha 1 a premultiplied FF8040 has room for only 0 or 1 in each channel, so on the way
    // back each would be 0 or 255. At alpha 0 the colour would be gone entirely. One canvas serves
    // for all the colours, so each clear must also wipe out the one before.
    for (gdip::ARGB colour : colours) {
        ASSERT_EQ(gdip::graphicsClear(c.graphics, colour), Status::Ok);
        EXPECT_EQ(c.pixel(0, 0), colour) << std::hex << colour;
        EXPECT_EQ(c.pixel(7, 7), colour) << std::hex << colour;
    }
    // The clip still bounds it.
    ASSERT_EQ(gdip::graphicsClear(c.graphics, 0xFFFFFFFF), Status::Ok);
    // The clip covers columns and rows 2 to 4. That makes 4,4 the last pixel inside, and 5,5 and
    // 1,2 the nearest ones outside.
    ASSERT_EQ(gdip::setClipRectI(c.graphics, 2, 2, 3, 3, gdip::CombineMode::Replace), Status::Ok);
    ASSERT_EQ(gdip::graphicsClear(c.graphics, 0x01FF8040), Status::Ok);
    EXPECT_EQ(c.pixel(2, 2), 0x01FF8040u);
    EXPECT_EQ(c.pixel(4, 4), 0x01FF8040u);
    EXPECT_EQ(c.pixel(5, 5), kWhite);
    EXPECT_EQ(c.pixel(1, 2), kWhite);
}

TEST_F(GdipTest, AntiAliasedShapesNamePixelCentresUnlessTheOffsetIsHalf)
{
    Canvas c(20, 20);
    Tools red(kRed);
    ASSERT_EQ(gdip::setSmoothingMode(c.graphics, 4), Status::Ok);
    // With y = 5 meaning the centre of row 5, a pen 1 wide covers exactly that row. If 5 meant the
    // edge between rows, rows 4 and 5 would each get half the ink.
    ASSERT_EQ(gdip::drawLine(c.graphics, red.pen, 2, 5, 15, 5), Status::Ok);
    EXPECT_EQ(c.pixel(8, 5), kRed) << "one crisp row";
    EXPECT_EQ(c.pixel(8, 4), kWhite);
    EXPECT_EQ(c.pixel(8, 6), kWhite);
    // Here too 0 names the centre of column 0, so the fill starts halfway through that pixel and
    // leaves a blend of red and white, while column 3 is fully covered.
    ASSERT_EQ(gdip::fillRectangle(c.graphics, red.brush, 0, 10, 6, 6), Status::Ok);
    EXPECT_EQ(c.pixel(3, 12), kRed);
    EXPECT_NE(c.pixel(0, 12), kRed) << "half covered";
    EXPECT_NE(c.pixel(0, 12), kWhite);
    // From here whole numbers name pixel edges. A fill from 10 to 16 then covers columns 10 to 15
    // completely and leaves 16 untouched.
    ASSERT_EQ(gdip::setPixelOffsetMode(c.graphics, 4), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(c.graphics, red.brush, 10, 10, 6, 6), Status::Ok);
    EXPECT_EQ(c.pixel(10, 12), kRed);
    EXPECT_EQ(c.pixel(15, 12), kRed);
    EXPECT_EQ(c.pixel(16, 12), kWhite);
}

TEST_F(GdipTest, ImagesDrawScaledAndFromASourceRectangle)
{
    Canvas c;
    Handle picture = 0;
    ASSERT_EQ(gdip::createBitmapFromImage(tilePicture(10, 10), gdip::pf::k32bppARGB, picture), Status::Ok);
    gdip::ARGB corner = 0, inner = 0;
    // The expected colours are read from the picture itself, before anything draws on it, so the
    // checks do not depend on the formula of tilePicture.
    gdip::bitmapGetPixel(picture, 9, 9, corner);
    gdip::bitmapGetPixel(picture, 3, 4, inner);
    // Without a size the picture is drawn one pixel to one: 10 pixels from 5 end at 14, and 15 is
    // background again.
    ASSERT_EQ(gdip::drawImage(c.graphics, picture, 5, 5), Status::Ok);
    EXPECT_EQ(c.pixel(14, 14), corner);
    EXPECT_EQ(c.pixel(15, 15), kWhite);
    // Nearest neighbour copies source colours without mixing them, which the exact comparisons of
    // the scaled draws below need.
    ASSERT_EQ(gdip::setInterpolationMode(c.graphics, 5), Status::Ok);  // nearest neighbour
    ASSERT_EQ(gdip::drawImageRect(c.graphics, picture, 20, 0, 20, 20), Status::Ok);
    EXPECT_EQ(c.pixel(39, 19), corner);
    // The destination comes first and the source second: pixels 3,4 to 4,5 go to 0,30 unscaled, so
    // 2,30 is the first column past them.
    ASSERT_EQ(gdip::drawImageRectRect(c.graphics, picture, 0, 30, 2, 2, 3, 4, 2, 2, gdip::Unit::Pixel), Status::Ok);
    EXPECT_EQ(c.pixel(0, 30), inner);
    EXPECT_EQ(c.pixel(2, 30), kWhite);
    // Source rectangles in other units pick the same pixels as in pixels.
    const struct {
        gdip::Unit unit;
        // The size of one pixel in this unit at 96 pixels per inch. A point is 1/72 inch, so a
        // pixel is 72 / 96 = 0.75 points.
        float perPixel;
    } units[] = {{gdip::Unit::Inch, 1.f / 96},
                 {gdip::Unit::Millimeter, 25.4f / 96},
                 {gdip::Unit::Point, 0.75f},
                 {gdip::Unit::Document, 300.f / 96},
                 {gdip::Unit::World, 1}};
    // The unit applies to the source rectangle alone; the destination stays at 0,30 with a size of
    // 2 by 2. In points, source pixel 3,4 is written as 2.25,3.
    for (const auto& u : units) {
        // A new canvas for each unit, so that a draw which did nothing cannot pass on the pixels
        // of the one before.
        Canvas d;
        gdip::setInterpolationMode(d.graphics, 5);
        const float k = u.perPixel;
        ASSERT_EQ(gdip::drawImageRectRect(d.graphics, picture, 0, 30, 2, 2, 3 * k, 4 * k, 2 * k, 2 * k, u.unit),
                  Status::Ok);
        EXPECT_EQ(d.pixel(0, 30), inner) << int(u.unit);
        EXPECT_EQ(d.pixel(2, 30), kWhite) << int(u.unit);
    }
    EXPECT_EQ(gdip::drawImageRectRect(c.graphics, picture, 0, 0, 1, 1, 0, 0, 1, 1, gdip::Unit(7)),
              Status::InvalidParameter);
    EXPECT_EQ(gdip::drawImageRectRect(c.graphics, picture, 0, 0, 1, 1, 0, 0, 0, 1, gdip::Unit::Pixel),
              Status::InvalidParameter)
        << "no source area";
    // 24-bit images are drawn on too.
    Handle rgb24 = 0, on24 = 0;
    ASSERT_EQ(gdip::cloneBitmapArea(0, 0, 10, 10, gdip::pf::k24bppRGB, picture, rgb24), Status::Ok);
    ASSERT_EQ(gdip::getImageGraphicsContext(rgb24, on24), Status::Ok);
    Tools red(kRed);
    ASSERT_EQ(gdip::fillRectangle(on24, red.brush, 0, 0, 2, 2), Status::Ok);
    // The 24-bit format stores no alpha, so the pixel has to read back as opaque to equal kRed.
    gdip::ARGB drawn = 0;
    gdip::bitmapGetPixel(rgb24, 1, 1, drawn);
    EXPECT_EQ(drawn, kRed);
    // The graphics goes before the image it draws on. The same order is kept for onPicture and
    // picture below.
    gdip::deleteGraphics(on24);
    gdip::disposeImage(rgb24);
    // An image drawn onto itself reads its pixels before the painter begins.
    Handle onPicture = 0;
    ASSERT_EQ(gdip::getImageGraphicsContext(picture, onPicture), Status::Ok);
    // The source pixel 3,4 and the target 0,0 are in the same bitmap, so reading and painting meet
    // on one set of pixels.
    ASSERT_EQ(gdip::drawImageRectRect(onPicture, picture, 0, 0, 1, 1, 3, 4, 1, 1, gdip::Unit::Pixel), Status::Ok);
    gdip::ARGB copied = 0;
    gdip::bitmapGetPixel(picture, 0, 0, copied);
    EXPECT_EQ(copied, inner);
    gdip::deleteGraphics(onPicture);
    gdip::disposeImage(picture);
}

// Pixel source units ignore the image's resolution: a picture whose file
// says 72 DPI, or the 96.012 DPI of a PNG's 3780 dots per metre, drawn at
// its size or a whole multiple of it with the default (smoothing)
// interpolation, shapes anti-aliased or not, keeps its corner pixels and
// blends nothing with the background past its edges.
TEST_F(GdipTest, WholeScaleDrawsKeepEdgePixelsAtAnyResolution)
{
    // 95.9866 DPI is 3779 dots per metre, just under 96 as 96.012 is just over it, so rounding is
    // tried in both directions. If the resolution counted, the 72 DPI picture would take up 10 *
    // 96 / 72, about 13.3 pixels, instead of 10.
    const struct {
        float dpi;
        int scale;
        int32_t smoothingMode;
    } cases[] = {{96, 1, 0},      {96, 1, 4},       {72, 1, 0},  {96.012f, 1, 4},
                 {96.012f, 3, 4}, {95.9866f, 1, 0}, {150, 1, 0}, {72, 2, 4}};
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.dpi << " DPI at " << t.scale << "x, smoothing " << t.smoothingMode);
        Handle picture = 0;
        ASSERT_EQ(gdip::createBitmapFromImage(tilePicture(10, 8), gdip::pf::k32bppARGB, picture), Status::Ok);
        ASSERT_EQ(gdip::bitmapSetResolution(picture, t.dpi, t.dpi), Status::Ok);
        gdip::ARGB first = 0, last = 0, inner = 0;
        gdip::bitmapGetPixel(picture, 0, 0, first);
        gdip::bitmapGetPixel(picture, 9, 7, last);
        gdip::bitmapGetPixel(picture, 4, 3, inner);
        const int k = t.scale;
        // Against black, an edge pixel blended with the background turns darker than the picture's
        // own colour. At scale 3 the first draw ends at column 34 and the second at 57, so the two
        // do not overlap and both fit in 80.
        Canvas c(80, 80, kBlack);
        ASSERT_EQ(gdip::setSmoothingMode(c.graphics, t.smoothingMode), Status::Ok);
        ASSERT_EQ(gdip::drawImageRect(c.graphics, picture, 5, 5, float(10 * k), float(8 * k)), Status::Ok);
        EXPECT_EQ(c.pixel(5, 5), first);
        // The last pixel covered is the start plus the size less one: at scale 3 that is 34,28,
        // and 35,29 is the first one diagonally outside.
        EXPECT_EQ(c.pixel(5 + 10 * k - 1, 5 + 8 * k - 1), last);
        EXPECT_EQ(c.pixel(5 + 10 * k, 5 + 8 * k), kBlack);
        // A part of it through the source rectangle, in pixels.
        ASSERT_EQ(gdip::drawImageRectRect(c.graphics, picture, 40, 40, float(6 * k), float(5 * k), 4, 3, 6, 5,
                                          gdip::Unit::Pixel),
                  Status::Ok);
        // The source part starts at 4,3 and is 6 by 5, so it ends at 9,7, the picture's own last
        // pixel. Its first corner is therefore inner and its last corner is last.
        EXPECT_EQ(c.pixel(40, 40), inner);
        EXPECT_EQ(c.pixel(40 + 6 * k - 1, 40 + 5 * k - 1), last);
        // The same part in inches, at the image's resolution.
        Canvas d(80, 80, kBlack);
        ASSERT_EQ(gdip::setInterpolationMode(d.graphics, 5), Status::Ok);
        // Pixels per inch of the picture, not of the canvas: dividing a pixel position by it gives
        // inches that lead back to the same pixel at any of the resolutions.
        const float inch = t.dpi;
        // Starting a tenth of a pixel inside 4,3 keeps float rounding in the division from
        // slipping back to pixel 3 or 2. The far end still fits: the centre of the last
        // destination column samples 4.1 + 5.5 = 9.6, which is column 9.
        ASSERT_EQ(gdip::drawImageRectRect(d.graphics, picture, 40, 40, 6, 5, 4.1f / inch, 3.1f / inch, 6 / inch,
                                          5 / inch, gdip::Unit::Inch),
                  Status::Ok);
        EXPECT_EQ(d.pixel(40, 40), inner);
        EXPECT_EQ(d.pixel(45, 44), last);
        gdip::disposeImage(picture);
    }
}

TEST_F(GdipTest, ImagesMapOntoTheParallelogramOfThreePoints)
{
    Handle picture = 0;
    ASSERT_EQ(gdip::createBitmapFromImage(tilePicture(10, 10), gdip::pf::k32bppARGB, picture), Status::Ok);
    gdip::ARGB first = 0, last = 0;
    gdip::bitmapGetPixel(picture, 0, 0, first);
    gdip::bitmapGetPixel(picture, 9, 9, last);
    const struct {
        const char* name;
        // Where the picture's top left, top right and bottom left corners go, in that order. The
        // fourth corner follows from these three.
        gdip::PointF points[3];
        // The canvas pixels where source pixels 0,0 and 9,9 must appear. An edge at 30 means that
        // 29 is the last pixel covered. In the mirrored case the picture starts at the right edge,
        // so its first pixel is at 29,10.
        QPoint firstAt, lastAt;
    } cases[] = {
        {"doubled", {{10, 10}, {30, 10}, {10, 30}}, {10, 10}, {29, 29}},
        {"mirrored", {{30, 10}, {10, 10}, {30, 30}}, {29, 10}, {10, 29}},
        {"turned a quarter", {{30, 10}, {30, 30}, {10, 10}}, {29, 10}, {10, 29}},
    };
    // In the quarter turn the top edge runs down the right side, from 30,10 to 30,30, and the left
    // edge runs leftwards along the top. The last source pixel so ends up at the bottom left,
    // 10,29.
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Canvas c;
        gdip::setInterpolationMode(c.graphics, 5);
        ASSERT_EQ(gdip::drawImagePoints(c.graphics, picture, t.points), Status::Ok);
        EXPECT_EQ(c.pixel(t.firstAt.x(), t.firstAt.y()), first);
        EXPECT_EQ(c.pixel(t.lastAt.x(), t.lastAt.y()), last);
        EXPECT_EQ(c.pixel(9, 9), kWhite);
        EXPECT_EQ(c.pixel(31, 31), kWhite);
    }
    Canvas c;
    const gdip::PointF two[2] = {{0, 0}, {1, 1}};
    // The number of points comes from the array, and two do not define a parallelogram.
    EXPECT_EQ(gdip::drawImagePoints(c.graphics, picture, two), Status::InvalidParameter);
    // A source part drawn unscaled where a point says.
    gdip::setInterpolationMode(c.graphics, 5);
    // The part is the picture's last 2 by 2 pixels, so its pixel 9,9 lands at 20 + 1 in both
    // directions and 22,22 is already outside.
    ASSERT_EQ(gdip::drawImagePointRect(c.graphics, picture, 20, 20, 8, 8, 2, 2, gdip::Unit::Pixel), Status::Ok);
    EXPECT_EQ(c.pixel(21, 21), last);
    EXPECT_EQ(c.pixel(22, 22), kWhite);
    gdip::disposeImage(picture);
}

TEST_F(GdipTest, CachedBitmapsAreMadeOnceAndHonourTranslationsOnly)
{
    Canvas c;
    Handle picture = 0, cached = 0;
    ASSERT_EQ(gdip::createBitmapFromImage(tilePicture(6, 6), gdip::pf::k32bppARGB, picture), Status::Ok);
    // The order matters: the cached copy is made first and the picture's pixel is changed after
    // it, with the old colour kept in first.
    ASSERT_EQ(gdip::createCachedBitmap(picture, c.graphics, cached), Status::Ok);
    gdip::ARGB first = 0;
    gdip::bitmapGetPixel(picture, 0, 0, first);
    ASSERT_EQ(gdip::bitmapSetPixel(picture, 0, 0, kBlack), Status::Ok);  // later changes are not seen
    ASSERT_EQ(gdip::drawCachedBitmap(c.graphics, cached, 3, 4), Status::Ok);
    EXPECT_EQ(c.pixel(3, 4), first);
    EXPECT_EQ(c.pixel(2, 4), kWhite);
    // Translucent pixels blend.
    Handle translucent = 0, cachedTranslucent = 0;
    QImage half(2, 2, QImage::Format_ARGB32);
    half.fill(qRgba(255, 0, 0, 128));
    ASSERT_EQ(gdip::createBitmapFromImage(half, gdip::pf::k32bppARGB, translucent), Status::Ok);
    ASSERT_EQ(gdip::createCachedBitmap(translucent, c.graphics, cachedTranslucent), Status::Ok);
    ASSERT_EQ(gdip::drawCachedBitmap(c.graphics, cachedTranslucent, 20, 20), Status::Ok);
    // Red at alpha 128 over white leaves 255 * 127 / 255 = 127 of green and blue. The tolerance of
    // 1 allows for rounding in the blend.
    const QRgb blended = c.pixel(21, 21);
    EXPECT_EQ(qRed(blended), 255);
    EXPECT_NEAR(qGreen(blended), 127, 1);
    EXPECT_NEAR(qBlue(blended), 127, 1);
    gdip::deleteCachedBitmap(cachedTranslucent);
    gdip::disposeImage(translucent);
    // A page scale is more than a translation, so the draw below is refused with WrongState. The
    // handle itself is still good, which is why the answer is not InvalidParameter.
    ASSERT_EQ(gdip::setPageScale(c.graphics, 2), Status::Ok);
    EXPECT_EQ(gdip::drawCachedBitmap(c.graphics, cached, 0, 0), Status::WrongState);
    EXPECT_EQ(gdip::deleteCachedBitmap(cached), Status::Ok);
    // Once deleted, the handle is unknown to drawing and to a second delete alike.
    EXPECT_EQ(gdip::drawCachedBitmap(c.graphics, cached, 0, 0), Status::InvalidParameter);
    EXPECT_EQ(gdip::deleteCachedBitmap(cached), Status::InvalidParameter);
    gdip::disposeImage(picture);
}

TEST_F(GdipTest, FontFamiliesFontsAndFormats)
{
    // Qt needs a GUI application object before fonts can be used. Declared first, it outlives the
    // handles and canvases of the test.
    testsupport::ScopedGuiApp app;
    Handle family = 0, font = 0, format = 0;
    ASSERT_EQ(gdip::createFontFamilyFromName(QStringLiteral("宋体"), 0, family), Status::Ok);
    QString name;
    ASSERT_EQ(gdip::getFamilyName(family, name), Status::Ok);
    // The family keeps the name it was asked for. The installed face that does the drawing is a
    // separate matter, which resolveFamily answers.
    EXPECT_EQ(name, QStringLiteral("宋体"));
    EXPECT_EQ(gdip::resolveFamily(QStringLiteral("simsun")), QStringLiteral("Noto Serif CJK SC"));
    // Starts as something other than 0, so the check below shows that a failed call writes 0 to
    // the handle and does not just leave it alone.
    Handle missing = 5;
    EXPECT_EQ(gdip::createFontFamilyFromName(QStringLiteral("No Such Face 42"), 0, missing),
              Status::FontFamilyNotFound);
    EXPECT_EQ(missing, 0u);
    Handle sans = 0;
    ASSERT_EQ(gdip::getGenericFontFamilySansSerif(sans), Status::Ok);
    ASSERT_EQ(gdip::getFamilyName(sans, name), Status::Ok);
    EXPECT_FALSE(name.isEmpty());

    ASSERT_EQ(gdip::createFont(family, 9, 1, gdip::Unit::Point, font), Status::Ok);
    // 9 points at 96 pixels per inch are 9 * 96 / 72 = 12 pixels. The style of 1 passed above is
    // bold.
    EXPECT_EQ(gdip::findFont(font)->qtFont(1).pixelSize(), 12);
    EXPECT_TRUE(gdip::findFont(font)->qtFont(1).bold());
    Handle bad = 0;
    EXPECT_EQ(gdip::createFont(family, 0, 0, gdip::Unit::Point, bad), Status::InvalidParameter);
    // The size is fine here; it is the unit that a font cannot have.
    EXPECT_EQ(gdip::createFont(family, 9, 0, gdip::Unit::Display, bad), Status::InvalidParameter);
    EXPECT_EQ(gdip::createFont(font, 9, 0, gdip::Unit::Point, bad), Status::InvalidParameter) << "not a family";

    ASSERT_EQ(gdip::createStringFormat(0, 0, format), Status::Ok);
    int32_t align = -1;
    ASSERT_EQ(gdip::setStringFormatAlign(format, 2), Status::Ok);
    ASSERT_EQ(gdip::getStringFormatAlign(format, align), Status::Ok);
    EXPECT_EQ(align, 2);
    // The two alignments get different values, 2 and 1, so a getter that read the wrong one of
    // them would be caught.
    ASSERT_EQ(gdip::setStringFormatLineAlign(format, 1), Status::Ok);
    ASSERT_EQ(gdip::getStringFormatLineAlign(format, align), Status::Ok);
    EXPECT_EQ(align, 1);
    // The alignments are 0, 1 and 2, so 3 is the first value out of range.
    EXPECT_EQ(gdip::setStringFormatAlign(format, 3), Status::InvalidParameter);
    // Families and formats have calls of their own.
    EXPECT_EQ(gdip::deleteFontFamily(format), Status::InvalidParameter);
    EXPECT_EQ(gdip::deleteStringFormat(family), Status::InvalidParameter);
    gdip::deleteStringFormat(format);
    gdip::deleteFont(font);
    gdip::deleteFontFamily(family);
    gdip::deleteFontFamily(sans);
}

TEST_F(GdipTest, LatinCoreFacesDrawWithTheirMetricCompatibleFaces)
{
    testsupport::ScopedGuiApp app;
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"Arial", "Liberation Sans"}, {"times new roman", "Liberation Serif"}, {" Courier New ", "Liberation Mono"}};
    // The names also differ in case and carry spaces at the ends, and they must still find their
    // families.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(gdip::resolveFamily(QLatin1String(c.face)), QLatin1String(c.family));
        Handle family = 0;
        ASSERT_EQ(gdip::createFontFamilyFromName(QLatin1String(c.face), 0, family), Status::Ok);
        // The face really draws: Qt finds the file, with the em of the face it stands for.
        gdip::DesignMetrics metrics;
        ASSERT_EQ(gdip::getDesignMetrics(family, 0, metrics), Status::Ok);
        EXPECT_EQ(metrics.emHeight, 2048);
        // QFontInfo reports the font that Qt really matched, not the one requested, so a font that
        // is not installed shows up here as some other family.
        EXPECT_EQ(QFontInfo(QFont(QLatin1String(c.family))).family(), QLatin1String(c.family));
        gdip::deleteFontFamily(family);
    }
}

TEST_F(GdipTest, DrawStringCentresItsLinesInTheBoxAndKeepsInside)
{
    testsupport::ScopedGuiApp app;
    Canvas c(200, 100);
    Tools ink(kBlack);
    Handle family = 0, font = 0, format = 0;
    ASSERT_EQ(gdip::createFontFamilyFromName(QStringLiteral("宋体"), 0, family), Status::Ok);
    ASSERT_EQ(gdip::createFont(family, 16, 0, gdip::Unit::Pixel, font), Status::Ok);
    ASSERT_EQ(gdip::createStringFormat(0, 0, format), Status::Ok);
    // Alignment 1 is the centre, across the line here and down the box in the next call.
    gdip::setStringFormatAlign(format, 1);
    gdip::setStringFormatLineAlign(format, 1);
    const gdip::RectF box{40, 20, 120, 60};
    // A length of -1 takes the whole string. The box spans 40 to 160 and 20 to 80, so its centre
    // is 100,50.
    ASSERT_EQ(gdip::drawString(c.graphics, QStringLiteral("文字 text"), -1, font, box, format, ink.brush), Status::Ok);
    // Starts empty and grows to the smallest rectangle around every ink pixel. If nothing was
    // drawn it stays empty, which is asserted before its centre is used.
    QRect inked;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (isInk(c.pixel(x, y))) inked |= QRect(x, y, 1, 1);
    ASSERT_FALSE(inked.isEmpty());
    EXPECT_TRUE(QRect(40, 20, 120, 60).contains(inked));
    // The ink is not exactly as large as the laid out text, since glyphs have space around them,
    // so its centre may be a few pixels off. The next check allows more, because that space is
    // less even above and below a line.
    EXPECT_NEAR(inked.center().x(), 100, 4);
    EXPECT_NEAR(inked.center().y(), 50, 6);
    // A box without width or height: centred on its corner, and not clipped.
    Canvas point(200, 100);
    ASSERT_EQ(
        gdip::drawString(point.graphics, QStringLiteral("文字 text"), -1, font, {100, 50, 0, 0}, format, ink.brush),
        Status::Ok);
    QRect around;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (isInk(point.pixel(x, y))) around |= QRect(x, y, 1, 1);
    // Had the empty box been used as a clip, no ink would be left at all.
    ASSERT_FALSE(around.isEmpty());
    EXPECT_NEAR(around.center().x(), 100, 4);
    EXPECT_NEAR(around.center().y(), 50, 6);
    EXPECT_EQ(gdip::drawString(c.graphics, QStringLiteral("x"), 2, font, box, format, ink.brush),
              Status::InvalidParameter)
        << "a length past the text";
    // A pen in the place of the format is refused, although a format of 0 is allowed, as
    // TextKeepsItsPixelSizeWhateverThePageUnit relies on.
    EXPECT_EQ(gdip::drawString(c.graphics, QStringLiteral("x"), -1, font, box, ink.pen, ink.brush),
              Status::InvalidParameter);
    gdip::deleteStringFormat(format);
    gdip::deleteFont(font);
    gdip::deleteFontFamily(family);
}

TEST_F(GdipTest, TheMainRoadPictureSavesAndReloadsWithEveryPart)
{
    testsupport::ScopedGuiApp app;
    Handle bitmap = 0, graphics = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(1024, 768, 0, gdip::pf::k32bppARGB, {}, bitmap), Status::Ok);
    ASSERT_EQ(gdip::getImageGraphicsContext(bitmap, graphics), Status::Ok);
    ASSERT_EQ(gdip::setSmoothingMode(graphics, 4), Status::Ok);
    ASSERT_EQ(gdip::setTextRenderingHint(graphics, 5), Status::Ok);

    // The background: whole tiles cached, the edges' part tiles drawn from a source rectangle.
    const QImage tileImage = tilePicture(30, 20);
    Handle tile = 0, cached = 0;
    ASSERT_EQ(gdip::createBitmapFromImage(tileImage, gdip::pf::k32bppARGB, tile), Status::Ok);
    ASSERT_EQ(gdip::createCachedBitmap(tile, graphics, cached), Status::Ok);
    // The tiles do not fit evenly: 1024 = 34 * 30 + 4 and 768 = 38 * 20 + 8. The last column is
    // thus 4 pixels wide and the last row 8 high.
    for (int y = 0; y < 768; y += 20) {
        for (int x = 0; x < 1024; x += 30) {
            const int w = std::min(30, 1024 - x), h = std::min(20, 768 - y);
            // A cached bitmap is drawn whole, with no source rectangle to cut it down, so the part
            // tiles have to come from the image itself.
            if (w == 30 && h == 20)
                ASSERT_EQ(gdip::drawCachedBitmap(graphics, cached, x, y), Status::Ok);
            else
                ASSERT_EQ(gdip::drawImageRectRect(graphics, tile, float(x), float(y), float(w), float(h), 0, 0,
                                                  float(w), float(h), gdip::Unit::Pixel),
                          Status::Ok);
        }
    }
    // The label, its frame and eight handles.
    Tools black(kBlack), white(kWhite);
    Handle family = 0, font = 0, format = 0;
    ASSERT_EQ(gdip::createFontFamilyFromName(QStringLiteral("宋体"), 0, family), Status::Ok);
    ASSERT_EQ(gdip::createFont(family, 20, 0, gdip::Unit::Pixel, font), Status::Ok);
    ASSERT_EQ(gdip::createStringFormat(0, 0, format), Status::Ok);
    gdip::setStringFormatAlign(format, 1);
    gdip::setStringFormatLineAlign(format, 1);
    const QRect label(400, 300, 224, 60);
    ASSERT_EQ(gdip::drawString(graphics, QStringLiteral("页面标题 Title"), -1, font,
                               {float(label.x()), float(label.y()), float(label.width()), float(label.height())},
                               format, black.brush),
              Status::Ok);
    const QRect frame(300, 250, 424, 160);
    ASSERT_EQ(gdip::drawRectangle(graphics, black.pen, float(frame.x()), float(frame.y()), float(frame.width()),
                                  float(frame.height())),
              Status::Ok);
    // The far handles use left + width and top + height because that is where the outline is
    // drawn, at 724 and 410. QRect's own right() and bottom() are one less. Three by three
    // positions without the centre leave eight.
    std::vector<QPoint> handles;
    for (int hx : {frame.left(), frame.center().x(), frame.left() + frame.width()})
        for (int hy : {frame.top(), frame.center().y(), frame.top() + frame.height()})
            if (QPoint(hx, hy) != frame.center()) handles.emplace_back(hx, hy);
    ASSERT_EQ(handles.size(), 8u);
    for (QPoint h : handles) {
        // The white fill goes over the frame's line and the black outline over the fill, so this
        // has to come after the frame. The centre of each handle then reads white, which is
        // checked after reloading.
        ASSERT_EQ(gdip::fillEllipse(graphics, white.brush, float(h.x() - 3), float(h.y() - 3), 7, 7), Status::Ok);
        ASSERT_EQ(gdip::drawEllipse(graphics, black.pen, float(h.x() - 3), float(h.y() - 3), 7, 7), Status::Ok);
    }
    // Drawing is finished and the graphics is released before the bitmap is saved.
    gdip::deleteGraphics(graphics);

    // The directory and the file in it are removed when the test ends, also when an assertion ends
    // it early.
    QTemporaryDir dir;
    const QString path = dir.filePath("road.png");
    // The id is the one of the PNG encoder. PNG loses nothing, so the reloaded pixels can be
    // compared exactly.
    ASSERT_EQ(gdip::saveImageToFile(bitmap, path, QUuid("{557CF406-1A04-11D3-9A73-0000F81EF32E}"), nullptr),
              Status::Ok);
    Handle back = 0;
    ASSERT_EQ(gdip::loadImageFromFile(path, back), Status::Ok);
    auto at = [&](int x, int y) {
        gdip::ARGB c = 0;
        EXPECT_EQ(gdip::bitmapGetPixel(back, x, y, c), Status::Ok);
        return c;
    };
    // The tiling starts at 0,0, so the remainders give the tile's pixel: 1023,767 is pixel 3,7 of
    // the corner part tile. The points cover whole tiles, the cut right column, the cut bottom row
    // and the corner where both meet, and stay clear of the frame.
    for (QPoint p : {QPoint(5, 5), QPoint(100, 600), QPoint(1022, 3), QPoint(10, 761), QPoint(1023, 767)})
        EXPECT_EQ(at(p.x(), p.y()), tileImage.pixel(p.x() % 30, p.y() % 20)) << p.x() << "," << p.y();
    for (QPoint h : handles) EXPECT_EQ(at(h.x(), h.y()), kWhite) << h.x() << "," << h.y();
    int inkInside = 0;
    // bottom() and right() of a QRect are still inside it, hence the <= in both loops.
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x) inkInside += isInk(at(x, y));
    EXPECT_GT(inkInside, 20);
    // None between the label and the frame.
    for (int y = frame.top() + 5; y < frame.bottom() - 5; ++y)
        for (int x = frame.left() + 5; x < frame.right() - 5; ++x)
            if (!label.contains(x, y)) {
                // The margin of 5 keeps clear of the frame's line and of the handles, which reach
                // about 3 to 4 pixels inwards. The tiles are too light to count as ink, so any
                // found here is text or a shape in the wrong place. The assertion stops at the
                // first such pixel.
                ASSERT_FALSE(isInk(at(x, y))) << x << "," << y;
            }

    gdip::disposeImage(back);
    gdip::deleteStringFormat(format);
    gdip::deleteFont(font);
    gdip::deleteFontFamily(family);
    gdip::deleteCachedBitmap(cached);
    gdip::disposeImage(tile);
    gdip::disposeImage(bitmap);
}

TEST_F(GdipTest, FontsFromAndToLogicalFontRecords)
{
    testsupport::ScopedGuiApp app;
    Canvas c;
    gdi::LogFont record;
    // In a logical font a negative height is the height of the characters in pixels, without the
    // extra leading that a positive one includes. It therefore becomes a font size of 16.
    record.height = -16;
    record.weight = 700;
    record.italic = 1;
    record.faceName = QStringLiteral("宋体");
    Handle font = 0;
    ASSERT_EQ(gdip::createFontFromLogfont(record, font), Status::Ok);
    float size = 0;
    int32_t style = 0;
    gdip::Unit unit{};
    gdip::getFontSize(font, size);
    gdip::getFontStyle(font, style);
    gdip::getFontUnit(font, unit);
    EXPECT_FLOAT_EQ(size, 16);
    // Bold is 1 and italic is 2, from the weight of 700 and the italic flag of the record.
    EXPECT_EQ(style, 3);
    EXPECT_EQ(unit, gdip::Unit::World);
    gdi::LogFont back;
    ASSERT_EQ(gdip::getLogFont(font, c.graphics, back), Status::Ok);
    EXPECT_EQ(back.height, -16);
    EXPECT_EQ(back.weight, 700);
    EXPECT_EQ(back.italic, 1);
    EXPECT_EQ(back.faceName, QStringLiteral("宋体"));
    // A World font grows with the page scale; a font in points does not.
    ASSERT_EQ(gdip::setPageScale(c.graphics, 2), Status::Ok);
    ASSERT_EQ(gdip::getLogFont(font, c.graphics, back), Status::Ok);
    // 16 world units at a page scale of 2 are 32 pixels, and the sign stays negative.
    EXPECT_EQ(back.height, -32);
    Handle family = 0, points = 0;
    ASSERT_EQ(gdip::createFontFamilyFromName(QStringLiteral("宋体"), 0, family), Status::Ok);
    ASSERT_EQ(gdip::createFont(family, 9, 0, gdip::Unit::Point, points), Status::Ok);
    ASSERT_EQ(gdip::getLogFont(points, c.graphics, back), Status::Ok);
    // The page scale of 2 is still set here, yet the height is the plain 9 * 96 / 72 = 12 pixels.
    EXPECT_EQ(back.height, -12);

    // A face that is not installed still makes a font; a DC's default font is 宋体 at 12 pixels.
    record.faceName = QStringLiteral("No Such Face 42");
    Handle fallback = 0, fromDc = 0;
    // The same name makes createFontFamilyFromName fail with FontFamilyNotFound. From a logical
    // font the call succeeds.
    ASSERT_EQ(gdip::createFontFromLogfont(record, fallback), Status::Ok);
    // No font is selected into this DC, so the next call gets the one it starts with.
    Handle dc = gdi::createCompatibleDC();
    ASSERT_EQ(gdip::createFontFromDC(dc, fromDc), Status::Ok);
    gdip::getFontSize(fromDc, size);
    EXPECT_FLOAT_EQ(size, 12);
    EXPECT_EQ(gdip::findFont(fromDc)->family->qtFamily, QStringLiteral("Noto Serif CJK SC"));
    Handle none = 0;
    // A font is a live handle but not a DC, so it is refused.
    EXPECT_EQ(gdip::createFontFromDC(font, none), Status::InvalidParameter);
    gdi::deleteDC(dc);
    for (Handle f : {font, points, fallback, fromDc}) gdip::deleteFont(f);
    gdip::deleteFontFamily(family);
}

TEST_F(GdipTest, TextKeepsItsPixelSizeWhateverThePageUnit)
{
    testsupport::ScopedGuiApp app;
    Canvas c(200, 100);
    Tools ink(kBlack);
    Handle family = 0, font = 0;
    ASSERT_EQ(gdip::createFontFamilyFromName(QStringLiteral("宋体"), 0, family), Status::Ok);
    ASSERT_EQ(gdip::createFont(family, 16, 0, gdip::Unit::Pixel, font), Status::Ok);
    ASSERT_EQ(gdip::setPageUnit(c.graphics, gdip::Unit::Inch), Status::Ok);
    // On a page in inches the box is multiplied by 96: 0.5, 0.25, 1, 0.5 becomes 48, 24, 96, 48 in
    // pixels, the rectangle checked below. The format of 0 means that none is given.
    ASSERT_EQ(gdip::drawString(c.graphics, QStringLiteral("文字"), -1, font, {0.5f, 0.25f, 1, 0.5f}, 0, ink.brush),
              Status::Ok);
    QRect inked;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (isInk(c.pixel(x, y))) inked |= QRect(x, y, 1, 1);
    ASSERT_FALSE(inked.isEmpty());
    EXPECT_TRUE(QRect(48, 24, 96, 48).contains(inked));
    // Ink from a 16 pixel font has to be about that high. Both limits count: the upper one catches
    // a size that was scaled along with the page unit, the lower one text that shrank or was cut
    // off.
    EXPECT_LE(inked.height(), 18);
    EXPECT_GE(inked.height(), 10);
    gdip::deleteFont(font);
    gdip::deleteFontFamily(family);
}

// An anti-aliased 1-pixel rectangle is one closed outline: its corner
// pixels get the same ink as its sides, at every pixel offset.
TEST_F(GdipTest, AntiAliasedRectanglesJoinTheirCorners)
{
    for (int offset : {0, 4}) {
        Canvas c(20, 20);
        Tools black(kBlack);
        ASSERT_EQ(gdip::setSmoothingMode(c.graphics, 4), Status::Ok);
        ASSERT_EQ(gdip::setPixelOffsetMode(c.graphics, offset), Status::Ok);
        // Both values name the centre of pixel 2 under their offset mode, so the pen covers
        // columns and rows 2 and 12 exactly, and the same pixels can be checked for both.
        const float at = offset == 4 ? 2.5f : 2.f;
        ASSERT_EQ(gdip::drawRectangle(c.graphics, black.pen, at, at, 10, 10), Status::Ok);
        // A pixel halfway down the left side, away from any corner, sets the ink that the four
        // corners must match.
        const gdip::ARGB side = c.pixel(2, 7);
        EXPECT_EQ(side, kBlack) << offset;
        for (const QPoint corner : {QPoint(2, 2), QPoint(12, 2), QPoint(2, 12), QPoint(12, 12)})
            EXPECT_EQ(c.pixel(corner.x(), corner.y()), side) << offset << " " << corner.x() << "," << corner.y();
    }
}

// Each call draws with the state and tools as they are now, however much
// of what the painter holds from this graphics' last call it keeps.
TEST_F(GdipTest, EachCallDrawsWithTheStateAndToolsOfItsOwnTime)
{
    Canvas c;
    Tools red(kRed), blue(0xFF0000FF);
    ASSERT_EQ(gdip::fillEllipse(c.graphics, red.brush, 2, 2, 12, 12), Status::Ok);
    ASSERT_EQ(gdip::drawLine(c.graphics, blue.pen, 0, 16, 39, 16), Status::Ok);
    // The pen of the line must not outline the next fill.
    ASSERT_EQ(gdip::fillEllipse(c.graphics, red.brush, 20, 2, 12, 12), Status::Ok);
    // Looks over the second ellipse's box and 2 pixels around it, where an outline would show. It
    // stops at row 15 because the blue line itself is on row 16.
    for (int y = 0; y < 16; ++y)
        for (int x = 18; x < 34; ++x) ASSERT_NE(c.pixel(x, y), 0xFF0000FFu) << x << "," << y;
    EXPECT_EQ(c.pixel(26, 8), kRed);

    // Moves everything drawn from here on down by 20, so a rectangle at 0,0 appears at 0,20 and
    // the pixel 1,1 stays white.
    ASSERT_EQ(gdip::translateWorldTransform(c.graphics, 0, 20, gdip::MatrixOrder::Prepend), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(c.graphics, red.brush, 0, 0, 4, 4), Status::Ok);
    EXPECT_EQ(c.pixel(1, 21), kRed);
    EXPECT_EQ(c.pixel(1, 1), kWhite);

    // The handle stays the same and only its colour changes, so a painter that recognised its
    // brush by the handle alone would still draw red.
    ASSERT_EQ(gdip::setSolidFillColor(red.brush, 0xFF00FF00), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(c.graphics, red.brush, 10, 0, 4, 4), Status::Ok);
    EXPECT_EQ(c.pixel(11, 21), 0xFF00FF00u);

    ASSERT_EQ(gdip::setCompositingMode(c.graphics, 1), Status::Ok);  // source copy
    ASSERT_EQ(gdip::setSolidFillColor(red.brush, 0x80FF0000), Status::Ok);
    ASSERT_EQ(gdip::fillRectangle(c.graphics, red.brush, 20, 0, 4, 4), Status::Ok);
    // Source copy stores the colour with its alpha. Blended over white it would have become opaque
    // instead. The shift by 20 still applies, so the rectangle starts at 20,20.
    EXPECT_EQ(c.pixel(21, 21), 0x80FF0000u);
}
