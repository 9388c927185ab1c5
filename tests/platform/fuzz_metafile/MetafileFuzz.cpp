#include "MetafileFuzz.h"

#include "EmfPlusWriter.h"
#include "MetafileWriter.h"

#include "platform/Picture.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipText.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Startup.h"

namespace metafilefuzz {

using namespace pw;

void run(const uint8_t* data, size_t size)
{
    gdip::Started started;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Other image formats are the image fuzzer's.
    const auto metafile = gfx::readMetafile(bytes);
    if (!metafile) return;
    // Played small, at a size of its own and larger than it is.
    for (const QSize& at : {QSize(7, 5), QSize(64, 48), metafile->size.boundedTo(QSize(256, 256))})
        (void)gfx::renderMetafile(*metafile, at);
    gfx::Handle image = 0;
    if (gdip::loadImageFromBytes(bytes, image) == gdip::Status::Ok) {
        gfx::Handle canvas = 0, graphics = 0;
        gdip::createBitmapFromScan0(40, 30, 0, gdip::pf::k32bppARGB, {}, canvas);
        gdip::getImageGraphicsContext(canvas, graphics);
        gdip::drawImageRect(graphics, image, 0, 0, 40, 30);
        gdip::deleteGraphics(graphics);
        gdip::disposeImage(canvas);
        gdip::disposeImage(image);
    }
    if (Ref<Picture> picture = Picture::load(bytes)) (void)picture->imageAt(QSize(33, 21));
}

std::vector<QByteArray> seeds()
{
    using namespace metafiletest;
    QImage dib(3, 2, QImage::Format_RGB32);
    dib.fill(qRgb(10, 20, 30));
    auto script = [&](Writer& w) {
        w.window(200, 160);
        w.pen(0, 2, rgb(0, 0, 255));
        w.brush(0, rgb(255, 0, 0));
        w.save();
        w.intersectClip(0, 0, 150, 150);
        w.rectangle(10, 10, 90, 70);
        w.ellipse(20, 20, 180, 140);
        w.restore(-1);
        w.polyline({{0, 0}, {50, 70}, {100, 10}});
        w.font(-12, QStringLiteral("DejaVu Sans"));
        w.textColour(rgb(0, 128, 0));
        w.text(5, 5, "seed");
        w.stretchDib(100, 100, 60, 40, dib);
    };
    std::vector<QByteArray> out;
    EmfWriter emf(100, 80);
    script(emf);
    // Records the shared script does not write: Béziers, arcs, a path, a
    // world transform, a region clip.
    emf.record(2, {0, 0, 0, 0, 4, 0, 0, 10, 30, 20, 0, 30, 30});
    emf.record(45, {10, 10, 60, 60, 60, 35, 10, 35});
    emf.record(47, {10, 10, 60, 60, 60, 35, 35, 10});
    emf.record(59, {});
    emf.record(27, {5, 5});
    emf.record(54, {50, 5});
    emf.record(54, {50, 50});
    emf.record(60, {});
    emf.record(63, {0, 0, 0, 0});
    emf.record(35, {0x3F800000, 0, 0, 0x3F800000, 0x41200000, 0});
    emf.record(75, {48, 5, 32, 1, 1, 16, 0, 0, 50, 50, 0, 0, 50, 50});
    emf.record(44, {0, 0, 40, 30, 10, 10});
    out.push_back(emf.bytes());
    WmfWriter placeable(100, 80);
    script(placeable);
    placeable.record(0x081A, {60, 60, 10, 35, 60, 60, 10, 10});
    placeable.record(0x0538, {2, 3, 3, 0, 0, 10, 0, 10, 10, 20, 20, 30, 20, 30, 30});
    out.push_back(placeable.bytes());
    WmfWriter memory(100, 80, false);
    script(memory);
    out.push_back(memory.bytes());
    for (Writer* w : {static_cast<Writer*>(&emf), static_cast<Writer*>(&placeable)}) {
        const QByteArray whole = w->bytes();
        out.push_back(whole.left(whole.size() / 2));
    }
    EmfWriter plain(16, 16);
    plain.rectangle(0, 0, 8, 8);
    out.push_back(plain.bytes());
    // EMF+ files: every object kind and every family of drawing records,
    // EMF+ only and dual.
    for (bool dual : {false, true}) {
        using namespace gdip::pathtype;
        EmfPlusWriter plus(64, 48, dual);
        plus.solidBrush(0, 0xFFFF0000);
        plus.lineBrush(1, {0, 0, 30, 20}, 0xFF00FF00, 0x800000FF);
        plus.pen(2, 0xFF000000, 2);
        plus.path(3, {{1, 1}, {30, 1}, {30, 30}, {10, 20}, {40, 5}, {60, 40}}, {kStart, kLine, uint8_t(kLine | kClose), kStart, kBezier, kBezier});
        plus.font(4, QStringLiteral("DejaVu Sans"), 9);
        plus.image(5, dib);
        plus.smoothing(4);
        plus.save(1);
        plus.translate(3, 2);
        plus.rotate(10);
        plus.scale(1.5f, 1);
        plus.clipRect({0, 0, 40, 40}, gdip::CombineMode::Intersect);
        plus.fillRects(0, {{2, 2, 20, 10}});
        plus.fillRectColour(0x8000FF00, {5, 5, 10, 10});
        plus.drawRects(2, {{1, 1, 30, 20}});
        plus.fillEllipse(0xFF0000FF, {10, 10, 20, 15});
        plus.drawEllipse(2, {10, 10, 20, 15});
        plus.fillPie(0xFF00FFFF, {0, 20, 20, 20}, 0, 120);
        plus.drawArc(2, {20, 20, 20, 20}, 30, 200);
        plus.restore(1);
        plus.pageTransform(gdip::Unit::Millimeter, 0.5f);
        plus.fillPolygon(1, {{0, 0}, {20, 5}, {5, 20}});
        plus.drawLines(2, {{0, 0}, {20, 5}, {5, 20}}, true);
        plus.drawBeziers(2, {{0, 0}, {10, 20}, {20, -5}, {30, 10}});
        plus.resetTransform();
        plus.beginContainer(2);
        plus.fillPath(3, 1);
        plus.drawPath(3, 2);
        plus.endContainer(2);
        plus.resetClip();
        plus.drawString(4, 0xFF000000, QStringLiteral("seed"), {2, 2, 60, 20});
        plus.drawDriverString(4, 0xFF000080, QStringLiteral("ab"), {{3, 40}, {12, 40}});
        plus.drawImage(5, {0, 0, 3, 2}, {30, 30, 30, 15});
        if (dual) script(plus.emf());
        out.push_back(plus.bytes());
    }
    // The brushes, regions and GetDC sections; then points as 16-bit
    // integers, and as offsets with a path's run-length types and objects
    // continued over records.
    {
        using M = gdip::CombineMode;
        QImage tile(2, 2, QImage::Format_ARGB32);
        tile.fill(qRgba(0, 128, 255, 200));
        EmfPlusWriter plus(64, 48);
        plus.hatchBrush(0, 5, 0xFFFF0000, 0x800000FF);
        plus.textureBrush(1, tile, gdip::WrapMode::TileFlipX);
        plus.pathGradient(2, {{0, 0}, {60, 5}, {30, 45}}, 0xFFFFFFFF, {0xFF00FF00, 0xFF0000FF, 0xFFFF0000}, false);
        plus.pathGradient(3, {{5, 5}, {50, 10}, {20, 40}}, 0xFF000000, {0xFFFFFF00}, true);
        plus.region(4, {{M::Replace, {2, 2, 40, 30}, {}}, {M::Union, {}, {{30, 20}, {60, 20}, {45, 45}}}}, false);
        plus.region(5, {{M::Exclude, {4, 4, 50, 30}, {}}}, true);
        plus.fillRects(0, {{0, 0, 30, 20}});
        plus.fillRects(2, {{0, 0, 64, 48}});
        plus.clipRegion(4, M::Replace);
        plus.fillPolygon(3, {{30, 0}, {63, 10}, {40, 40}});
        plus.resetClip();
        plus.fillRegion(5, 1);
        plus.gdiRectangle(QRect(10, 10, 20, 10), rgb(0, 200, 0));
        plus.fillEllipse(0xFF00FF00, {20, 20, 10, 10});
        out.push_back(plus.bytes());
    }
    using Form = EmfPlusWriter::PointForm;
    for (const Form form : {Form::Short, Form::Relative}) {
        using namespace gdip::pathtype;
        EmfPlusWriter plus(64, 48);
        plus.pointForm(form);
        plus.splitObjects(form == Form::Relative ? 16 : 0, true);
        plus.pen(0, 0xFF000000, 1);
        plus.solidBrush(1, 0xFF0000FF);
        plus.path(2, {{1, 1}, {30, 1}, {30, 30}, {1, 30}}, {kStart, kLine, kLine, uint8_t(kLine | kClose)});
        plus.fillPath(2, 1);
        plus.fillPolygon(1, {{30, 0}, {63, 10}, {40, 40}});
        plus.drawLines(0, {{0, 47}, {63, 0}, {100, 47}}, false);
        plus.drawBeziers(0, {{0, 0}, {10, 40}, {50, -5}, {63, 47}});
        out.push_back(plus.bytes());
    }
    // A page at a printer's resolution: raster-operation blits, pixels at a
    // zoomed-out mapping, symbol-font text; and EMF+ drawing on a reference
    // device of other millimetres, with a vertical driver string.
    {
        EmfWriter page(1400, 990);
        page.referenceDevice(QSize(12000, 12000), QSize(254, 254));
        page.stretchDib(100, 100, 600, 400, dib, 0x008800C6);
        page.stretchDib(500, 300, 600, 400, dib, 0x00660046);
        page.window(4000, 4000);
        for (int i = 0; i < 4; ++i) page.pixel(100 + 900 * i, 200 * i, rgb(255, 0, 0));
        page.charSet(2);
        page.font(-300, QStringLiteral("Symbol"));
        page.ansiText(100, 2000, QByteArray("a\xE5\xA3", 3));
        page.charSet(0);
        page.font(-300, QStringLiteral("DejaVu Sans"));
        page.text(100, 3000, "Text");
        out.push_back(page.bytes());
        EmfPlusWriter plus(64, 48);
        plus.emf().referenceDevice(QSize(1280, 1024), QSize(308, 308));
        plus.font(0, QStringLiteral("DejaVu Sans"), 9);
        plus.drawDriverString(
            0, 0xFF000000, QStringLiteral("ab"), {{3, 10}, {3, 20}},
            gdip::driverflag::kCmapLookup | gdip::driverflag::kVertical | gdip::driverflag::kRealizedAdvance);
        plus.gdiRectangle(QRect(5, 5, 54, 38), rgb(0, 200, 0));
        plus.fillRectColour(0x80FF0000, {5, 5, 54, 38});
        out.push_back(plus.bytes());
    }
    return out;
}

}  // namespace metafilefuzz
