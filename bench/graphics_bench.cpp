// The graphics layer's hot paths: the handle table, filling a page
// background with tiles through a cached bitmap or through DrawImage, and
// the speed table of drawing, pixels and PNG beside plain QPainter.

#include "Paired.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cPen.h"
#include "platform/SystemStream.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipText.h"
#include "platform/graphics/Startup.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace pw;

namespace {
// A 1024 × 768 page and a 32 × 32 opaque tile.
struct Page {
    gfx::Handle page = 0, graphics = 0, tile = 0;
    Page()
    {
        gdip::createBitmapFromScan0(1024, 768, 0, gdip::pf::k32bppARGB, {}, page);
        gdip::getImageGraphicsContext(page, graphics);
        QImage t(32, 32, QImage::Format_ARGB32);
        t.fill(qRgb(200, 180, 160));
        gdip::createBitmapFromImage(t, gdip::pf::k32bppARGB, tile);
    }
    ~Page()
    {
        gdip::disposeImage(tile);
        gdip::deleteGraphics(graphics);
        gdip::disposeImage(page);
    }
};
}  // namespace

static void BM_HandleAddFindRemove(benchmark::State& state)
{
    gdip::Started started;
    for (auto _ : state) {
        gfx::Handle brush = 0;
        gdip::createSolidFill(0xFF000000, brush);
        gdip::ARGB colour = 0;
        gdip::getSolidFillColor(brush, colour);
        gdip::deleteBrush(brush);
        benchmark::DoNotOptimize(colour);
    }
}
BENCHMARK(BM_HandleAddFindRemove);

static void BM_TileBackgroundCached(benchmark::State& state)
{
    gdip::Started started;
    Page p;
    gfx::Handle cached = 0;
    gdip::createCachedBitmap(p.tile, p.graphics, cached);
    for (auto _ : state)
        for (int y = 0; y < 768; y += 32)
            for (int x = 0; x < 1024; x += 32) gdip::drawCachedBitmap(p.graphics, cached, x, y);
    gdip::deleteCachedBitmap(cached);
}
BENCHMARK(BM_TileBackgroundCached);

static void BM_TileBackgroundDrawImage(benchmark::State& state)
{
    gdip::Started started;
    Page p;
    for (auto _ : state)
        for (int y = 0; y < 768; y += 32)
            for (int x = 0; x < 1024; x += 32) gdip::drawImageRect(p.graphics, p.tile, float(x), float(y), 32, 32);
}
BENCHMARK(BM_TileBackgroundDrawImage);

// The speed table: each case beside plain QPainter on a QImage of the same
// size (1024 × 768), timed alternately (Paired.h).
namespace {
constexpr int kWidth = 1024, kHeight = 768;

QImage peerImage(QImage::Format format)
{
    QImage image(kWidth, kHeight, format);
    image.fill(Qt::white);
    return image;
}

// The i-th of a spread of small rectangles and lines over the page.
QRect spreadRect(int i) { return {(i * 37) % (kWidth - 24), (i * 53) % (kHeight - 24), 24, 18}; }
QLine spreadLine(int i) { return {(i * 37) % kWidth, (i * 53) % kHeight, (i * 91) % kWidth, (i * 17) % kHeight}; }

// A picture with enough detail that PNG has work to do.
QImage detailedPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) row[x] = qRgba((x * 255) / kWidth, (y * 255) / kHeight, (x ^ y) & 0xFF, 255);
    }
    return image;
}
}  // namespace

static void BM_FillRectangleThroughWrappers(benchmark::State& state)
{
    gdip::Started started;
    auto bitmap = pw::makeRef<paintwell::cBitmap>();
    bitmap->CreateFromSizeFormat(kWidth, kHeight);
    auto graphics = pw::makeRef<paintwell::cGraphics>();
    graphics->CreateFromImage(bitmap->Image());
    auto brush = pw::makeRef<paintwell::cSolidBrush>();
    brush->CreateN(int32_t(0xFF3366CCu));
    QImage peer = peerImage(QImage::Format_ARGB32_Premultiplied);
    bench::runPaired(
        state,
        [&] {
            for (int i = 0; i < 10000; ++i) {
                const QRect r = spreadRect(i);
                graphics->FillRectangle(brush->Brush(), r.x(), r.y(), r.width(), r.height());
            }
        },
        [&] {
            QPainter p(&peer);
            for (int i = 0; i < 10000; ++i) p.fillRect(spreadRect(i), QColor::fromRgba(0xFF3366CC));
        });
    graphics->Dispose();
    brush->Dispose();
    bitmap->Dispose();
}
PAIRED_BENCHMARK(BM_FillRectangleThroughWrappers);

static void BM_DrawLineOnTheDefaultBitmap(benchmark::State& state)
{
    gdip::Started started;
    auto bitmap = pw::makeRef<paintwell::cBitmap>();
    bitmap->CreateFromSizeFormat(kWidth, kHeight);
    auto graphics = pw::makeRef<paintwell::cGraphics>();
    graphics->CreateFromImage(bitmap->Image());
    auto pen = pw::makeRef<paintwell::cPen>();
    pen->CreateFromColorN(int32_t(0xFF204080u));
    QImage peer = peerImage(QImage::Format_ARGB32_Premultiplied);
    bench::runPaired(
        state,
        [&] {
            for (int i = 0; i < 10000; ++i) {
                const QLine l = spreadLine(i);
                graphics->DrawLine(pen, l.x1(), l.y1(), l.x2(), l.y2());
            }
        },
        [&] {
            QPainter p(&peer);
            p.setPen(QPen(QColor::fromRgba(0xFF204080), 1));
            for (int i = 0; i < 10000; ++i) p.drawLine(spreadLine(i));
        });
    graphics->Dispose();
    pen->Dispose();
    bitmap->Dispose();
}
PAIRED_BENCHMARK(BM_DrawLineOnTheDefaultBitmap);

// The same lines, then one pixel read, as a caller that shows each frame:
// what converting the straight store to and from premultiplied costs.
static void BM_DrawLinesThenReadAPixel(benchmark::State& state)
{
    gdip::Started started;
    Page page;
    gfx::Handle pen = 0;
    gdip::createPen1(0xFF204080, 1, gdip::Unit::World, pen);
    QImage peer = peerImage(QImage::Format_ARGB32_Premultiplied);
    bench::runPaired(
        state,
        [&] {
            for (int i = 0; i < 1000; ++i) {
                const QLine l = spreadLine(i);
                gdip::drawLine(page.graphics, pen, l.x1(), l.y1(), l.x2(), l.y2());
            }
            gdip::ARGB c = 0;
            gdip::bitmapGetPixel(page.page, 1, 1, c);
            benchmark::DoNotOptimize(c);
        },
        [&] {
            {
                QPainter p(&peer);
                p.setPen(QPen(QColor::fromRgba(0xFF204080), 1));
                for (int i = 0; i < 1000; ++i) p.drawLine(spreadLine(i));
            }
            benchmark::DoNotOptimize(peer.pixel(1, 1));
        });
    gdip::deletePen(pen);
}
PAIRED_BENCHMARK(BM_DrawLinesThenReadAPixel);

static void BM_DrawShortStrings(benchmark::State& state)
{
    // Fonts need a GUI application.
    static int argc = 1;
    static char name[] = "graphics_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    benchmark::DoNotOptimize(app);
    gdip::Started started;
    Page page;
    gfx::Handle family = 0, font = 0, brush = 0;
    gdip::getGenericFontFamilySansSerif(family);
    gdip::createFont(family, 12, 0, gdip::Unit::Point, font);
    gdip::createSolidFill(0xFF000000, brush);
    const QFont qtFont = gfx::HandleTable::instance().get<gdip::Font>(font, gfx::Kind::Font)->qtFont(1);
    QImage peer = peerImage(QImage::Format_ARGB32_Premultiplied);
    const QString text = QStringLiteral("Page 12");
    bench::runPaired(
        state,
        [&] {
            for (int i = 0; i < 1000; ++i) {
                const QRect r = spreadRect(i);
                const gdip::RectF box{float(r.x()), float(r.y()), 120, 30};
                gdip::drawString(page.graphics, text, -1, font, box, 0, brush);
            }
        },
        [&] {
            QPainter p(&peer);
            p.setPen(Qt::black);
            p.setFont(qtFont);
            for (int i = 0; i < 1000; ++i) {
                const QRect r = spreadRect(i);
                p.drawText(QRectF(r.x(), r.y(), 120, 30), Qt::TextWordWrap, text);
            }
        });
    gdip::deleteBrush(brush);
    gdip::deleteFont(font);
    gdip::deleteFontFamily(family);
}
PAIRED_BENCHMARK(BM_DrawShortStrings);

static void BM_SetPixelThenFillOn32bppRGB(benchmark::State& state)
{
    gdip::Started started;
    gfx::Handle bitmap = 0, graphics = 0, brush = 0;
    gdip::createBitmapFromScan0(kWidth, kHeight, 0, gdip::pf::k32bppRGB, {}, bitmap);
    gdip::getImageGraphicsContext(bitmap, graphics);
    gdip::createSolidFill(0xFF808080, brush);
    QImage peer = peerImage(QImage::Format_RGB32);
    bench::runPaired(
        state,
        [&] {
            for (int i = 0; i < 500; ++i) {
                const QRect r = spreadRect(i);
                gdip::bitmapSetPixel(bitmap, r.x(), r.y(), 0xFF112233);
                gdip::fillRectangle(graphics, brush, float(r.x() + 1), float(r.y()), 8, 8);
            }
        },
        [&] {
            QPainter p(&peer);
            for (int i = 0; i < 500; ++i) {
                const QRect r = spreadRect(i);
                peer.setPixel(r.x(), r.y(), 0xFF112233);
                p.fillRect(QRect(r.x() + 1, r.y(), 8, 8), QColor(0x80, 0x80, 0x80));
            }
        });
    gdip::deleteBrush(brush);
    gdip::deleteGraphics(graphics);
    gdip::disposeImage(bitmap);
}
PAIRED_BENCHMARK(BM_SetPixelThenFillOn32bppRGB);

static void BM_SavePng(benchmark::State& state)
{
    gdip::Started started;
    const QImage picture = detailedPicture();
    gfx::Handle image = 0;
    gdip::createBitmapFromImage(picture, gdip::pf::k32bppARGB, image);
    std::vector<gdip::ImageCodecInfo> encoders;
    gdip::getImageEncoders(encoders);
    QUuid png;
    for (const auto& e : encoders)
        if (e.FormatID == gdip::guid::kFormatPNG) png = e.Clsid;
    bench::runPaired(
        state,
        [&] {
            auto stream = pw::makeRef<pw::SystemStream>();
            gdip::saveImageToStream(image, *stream, png, nullptr);
            benchmark::DoNotOptimize(stream->bytes().size());
        },
        [&] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "png").write(picture);
            benchmark::DoNotOptimize(bytes.size());
        });
    gdip::disposeImage(image);
}
PAIRED_BENCHMARK(BM_SavePng);

static void BM_LoadPng(benchmark::State& state)
{
    gdip::Started started;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(detailedPicture());
    bench::runPaired(
        state,
        [&] {
            gfx::Handle image = 0;
            gdip::loadImageFromBytes(bytes, image);
            gdip::disposeImage(image);
        },
        [&] {
            QImage image;
            image.loadFromData(bytes, "png");
            benchmark::DoNotOptimize(image.width());
        });
}
PAIRED_BENCHMARK(BM_LoadPng);
