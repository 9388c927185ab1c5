// The anti-aliased rectangle fill in parts against QPainter's own
// anti-aliased fillRect: every pixel equal, over a table of rectangles,
// transforms, clips, brushes, composition modes and image formats; and the
// brushes it leaves to Qt.

#include "GdipTestSupport.h"
#include "GuiApp.h"

#include "platform/graphics/GdipBrush.h"
#include "platform/graphics/GdipRectFill.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegion>

#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

using namespace pw;

namespace {
constexpr int kPartsWidth = 64, kPartsHeight = 48;

// A background no two neighbours share, some of it translucent where the
// format keeps alpha.
QImage partsBackground(QImage::Format format)
{
    QImage image(kPartsWidth, kPartsHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kPartsHeight; ++y)
        for (int x = 0; x < kPartsWidth; ++x) {
            const int alpha = (x + y) % 5 == 0 ? 96 + (x * 7) % 100 : 255;
            image.setPixel(x, y, qRgba((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x * y + 90) & 0xFF, alpha));
        }
    return image.convertToFormat(format);
}

QBrush partsGradient(bool opaque)
{
    QLinearGradient g(QPointF(3, 2), QPointF(41, 27));
    g.setStops({{0, QColor(0x20, 0x40, 0xC0)}, {0.5, QColor(0xF0, 0xC0, 0x20, opaque ? 255 : 200)},
                {1, QColor(0x88, 0x80, 0x70)}});
    g.setSpread(QGradient::RepeatSpread);
    QBrush b(g);
    b.setTransform(QTransform::fromTranslate(1.5, -2).rotate(10));
    return b;
}

QBrush partsTexture(QImage::Format format, bool opaque)
{
    QImage tile(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) tile.setPixel(x, y, qRgba(x * 36, y * 60, (x ^ y) * 30, opaque || x != 3 ? 255 : 128));
    QBrush b(tile.convertToFormat(format));
    b.setTransform(QTransform::fromTranslate(2, 1));
    return b;
}

struct PartsBrush {
    const char* name;
    QBrush brush;
    bool drawsInParts;
    bool onlyInSourceMode = false;
};

struct PartsClip {
    const char* name;
    std::optional<QRegion> region;
    bool mayDecline = false;  // a partly covered last row under many rectangles
};

struct PartsTransform {
    const char* name;
    QTransform transform;
};

// The painter as both fills see it.
void partsPrepare(QPainter& p, const PartsClip& clip, const QTransform& t, QPainter::CompositionMode mode,
                  const QBrush& brush)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(mode);
    if (clip.region) p.setClipRegion(*clip.region);
    p.setTransform(t);
    p.setBrush(brush);
    p.setPen(Qt::NoPen);
}

// The first pixel where the images differ, described; empty when none does.
std::string firstDifference(const QImage& got, const QImage& want)
{
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb g = reinterpret_cast<const QRgb*>(got.constScanLine(y))[x];
            const QRgb w = reinterpret_cast<const QRgb*>(want.constScanLine(y))[x];
            if (g != w) {
                std::ostringstream s;
                s << "pixel " << x << "," << y << ": " << std::hex << g << " instead of " << w;
                return s.str();
            }
        }
    return {};
}
}  // namespace

TEST(GdipRectFillTest, FillsInPartsAsQtFillsAntialiased)
{
    testsupport::ScopedGuiApp app;
    // Where the last row's partly covered column blends at the coverage of
    // the whole columns beside it, Qt may fetch them as one run or not, by
    // where its span batches end: such a rectangle may be left to Qt.
    const struct {
        QRectF rect;
        bool mayDecline = false;
    } rects[] = {
        {{0, 0, kPartsWidth, kPartsHeight}},  // the whole surface (half a pixel on under the offset)
        {{2.3, 3.7, 20.2, 10.6}},
        {{5.5, 6.25, 0.4, 9.3}},      // narrower than a pixel
        {{7.2, 1.1, 0.3, 0.2}},       // a speck
        {{3.9, 4.1, 1.2, 1.1}, true}, // across a pixel corner
        {{3.1, 4.6, 12.8, 0.7}},      // lower than a pixel
        {{-5.3, -2.7, 20.4, 15.9}},   // partly left of and above the surface
        {{50.6, 40.2, 30, 30}},       // past the right and bottom
        {{10.5, 10.5, 5, 5}},         // whole pixels under the half-pixel offset
        {{30, 20, -6.3, -4.4}},       // negative size
        {{-100, 4.5, 400, 3.25}},     // wider than the surface on both sides
        {{12.001, 9.999, 17.5, 11.0001}, true},
        {{6.0005, 3.25, 20.5, 10.75}, true}, // a left column nearly whole
    };
    const PartsTransform transforms[] = {
        {"identity", QTransform()},
        {"half-pixel offset", QTransform::fromTranslate(0.5, 0.5)},
        {"translation", QTransform::fromTranslate(-3.25, 7.6)},
        {"scale 1.5", QTransform::fromScale(1.5, 1.5) * QTransform::fromTranslate(0.5, 0.5)},
        {"scale 0.7", QTransform::fromScale(0.7, 0.7) * QTransform::fromTranslate(2.2, -1.3)},
    };
    const PartsClip clips[] = {
        {"no clip", std::nullopt},
        {"rectangle clip", QRegion(4, 3, 37, 29)},
        {"region clip", QRegion(2, 2, 30, 20) + QRegion(20, 15, 50, 40) - QRegion(8, 6, 5, 30), true},
    };
    const QPainter::CompositionMode modes[] = {QPainter::CompositionMode_SourceOver,
                                               QPainter::CompositionMode_Source};
    int drawnOf[std::size(rects)] = {};
    int drawnUnderRegion = 0;
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        const PartsBrush brushes[] = {
            {"gradient", partsGradient(true), true},
            {"texture", partsTexture(QImage::Format_ARGB32, true), true, true},
            {"opaque-format texture", partsTexture(QImage::Format_RGB32, true), true},
            {"translucent gradient", partsGradient(false), false},
            {"translucent texture", partsTexture(QImage::Format_ARGB32, false), false},
        };
        const QImage background = partsBackground(format);
        for (const PartsBrush& brush : brushes)
            for (const PartsTransform& t : transforms)
                for (const PartsClip& clip : clips)
                    for (const QPainter::CompositionMode mode : modes)
                        for (size_t r = 0; r < std::size(rects); ++r) {
                            const auto& [rect, mayDecline] = rects[r];
                            QImage got = background.copy(), want = background.copy();
                            bool drawn = false;
                            {
                                QPainter p(&got);
                                partsPrepare(p, clip, t.transform, mode, brush.brush);
                                drawn = gdip::fillRectInParts(p, rect, clip.region ? &*clip.region : nullptr);
                                EXPECT_TRUE(p.testRenderHint(QPainter::Antialiasing));
                            }
                            {
                                QPainter p(&want);
                                partsPrepare(p, clip, t.transform, mode, brush.brush);
                                p.fillRect(rect, brush.brush);
                            }
                            const std::string what = std::string(brush.name) + ", " + t.name + ", " + clip.name +
                                                     (mode == QPainter::CompositionMode_Source ? ", source" : "") +
                                                     (format == QImage::Format_RGB32 ? ", RGB32" : "") + ", rect " +
                                                     std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
                                                     std::to_string(rect.width()) + "×" +
                                                     std::to_string(rect.height());
                            const bool inParts = brush.drawsInParts &&
                                                 (!brush.onlyInSourceMode || mode == QPainter::CompositionMode_Source);
                            if (!((mayDecline || clip.mayDecline) && inParts)) EXPECT_EQ(drawn, inParts) << what;
                            if (drawn) {
                                ++drawnOf[r];
                                drawnUnderRegion += clip.mayDecline;
                                EXPECT_EQ(firstDifference(got, want), "") << what;
                            } else {
                                EXPECT_EQ(firstDifference(got, background), "") << what << ": drew while declining";
                            }
                        }
    }
    // Every rectangle, those that may be left to Qt too, drawn in parts
    // somewhere in the table.
    for (size_t r = 0; r < std::size(rects); ++r) EXPECT_GT(drawnOf[r], 0) << "rectangle " << r;
    EXPECT_GT(drawnUnderRegion, 0);
}

TEST(GdipRectFillTest, LeavesToQtWhatItCannotMatch)
{
    testsupport::ScopedGuiApp app;
    QImage image = partsBackground(QImage::Format_ARGB32_Premultiplied);
    const QRectF rect(2.5, 3.5, 20, 10);
    const struct {
        const char* name;
        std::function<void(QPainter&)> set;
    } cases[] = {
        {"no anti-aliasing", [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing, false); }},
        {"rotation", [](QPainter& p) { p.rotate(30); }},
        {"unequal scale", [](QPainter& p) { p.scale(1.5, 2); }},
        {"mirrored", [](QPainter& p) { p.scale(-1, -1); }},
        {"opacity", [](QPainter& p) { p.setOpacity(0.5); }},
        {"multiply", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }},
        {"solid colour", [](QPainter& p) { p.setBrush(Qt::red); }},
        {"radial gradient", [](QPainter& p) { p.setBrush(QRadialGradient(10, 10, 5)); }},
    };
    for (const auto& c : cases) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(partsGradient(true));
        c.set(p);
        EXPECT_FALSE(gdip::fillRectInParts(p, rect, nullptr)) << c.name;
    }
    // A straight ARGB image is not the raster format it matches.
    QImage straight = partsBackground(QImage::Format_ARGB32);
    QPainter p(&straight);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(partsGradient(true));
    EXPECT_FALSE(gdip::fillRectInParts(p, rect, nullptr));
}

// Through the layer: a straight ARGB bitmap and a region clip, the gradient
// brush under the half-pixel offset of an anti-aliased graphics.
TEST_F(GdipTest, FillRectangleWithGradientMatchesQtAntialiasedFill)
{
    testsupport::ScopedGuiApp app;
    const QImage background = partsBackground(QImage::Format_ARGB32).convertToFormat(QImage::Format_RGB32);
    for (const bool clipped : {false, true}) {
        gdiptest::Canvas c(kPartsWidth, kPartsHeight);
        for (int y = 0; y < kPartsHeight; ++y)
            for (int x = 0; x < kPartsWidth; ++x)
                ASSERT_EQ(gdip::bitmapSetPixel(c.image, x, y, background.pixel(x, y)), gdip::Status::Ok);
        ASSERT_EQ(gdip::setSmoothingMode(c.graphics, 4), gdip::Status::Ok);
        QRegion clip(0, 0, kPartsWidth, kPartsHeight);
        if (clipped) {
            ASSERT_EQ(gdip::setClipRectI(c.graphics, 3, 2, 30, 25, gdip::CombineMode::Replace), gdip::Status::Ok);
            ASSERT_EQ(gdip::setClipRectI(c.graphics, 20, 10, 40, 30, gdip::CombineMode::Union), gdip::Status::Ok);
            clip = QRegion(3, 2, 30, 25) + QRegion(20, 10, 40, 30);
        }
        gfx::Handle brush = 0;
        ASSERT_EQ(gdip::createLineBrushFromRectWithAngle({0, 0, 40, 30}, 0xFF2040C0, 0xFFF0C020, 30, false,
                                                         gdip::WrapMode::Tile, brush),
                  gdip::Status::Ok);
        const float blendFactors[] = {0, 1, 0.5f}, blendPositions[] = {0, 0.5f, 1};
        ASSERT_EQ(gdip::setLineBlend(brush, blendFactors, blendPositions), gdip::Status::Ok);
        ASSERT_EQ(gdip::fillRectangle(c.graphics, brush, 1.3f, -0.6f, 58.9f, 40.45f), gdip::Status::Ok);

        QImage want = background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&want);
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipRegion(clip);
            p.translate(0.5, 0.5);
            p.fillRect(QRectF(1.3, -0.6, 58.9, 40.45), gdip::findBrush(brush)->qtBrush());
        }
        gdip::deleteBrush(brush);
        for (int y = 0; y < kPartsHeight; ++y)
            for (int x = 0; x < kPartsWidth; ++x)
                ASSERT_EQ(c.pixel(x, y), want.pixel(x, y)) << "pixel " << x << "," << y << (clipped ? ", clipped" : "");
    }
}
