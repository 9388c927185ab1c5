// Playing a 5,000-record EMF (rectangles with a pen and a brush, four-point
// polylines) at 1024 × 768, beside drawing the same calls on the GDI layer
// directly on a bitmap of that size (Paired.h); the same drawing as EMF+
// records beside the same calls on the GDI+ layer; and EMF+ fills with
// hatch, texture and path gradient brushes, under region clips, with
// relative points and objects continued over records, beside the same
// calls; and a picture recorded at 300 DPI (4727 × 3103 pixels) loaded and
// drawn at a page object's size beside that drawing alone, its own size
// never drawn. The target: at most 1.5 times the direct calls.

#include "EmfPlusWriter.h"
#include "MetafileWriter.h"
#include "Paired.h"
#include "platform/Picture.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Startup.h"

#include <QPainter>

namespace {

constexpr int kW = 1024, kH = 768, kShapes = 2498;

struct Shape {
    int x, y;
};

std::vector<Shape> shapes()
{
    std::vector<Shape> out;
    for (int i = 0; i < kShapes; ++i) out.push_back({(i * 37) % (kW - 60), (i * 53) % (kH - 40)});
    return out;
}

QByteArray emf()
{
    metafiletest::EmfWriter w(kW, kH);
    w.pen(0, 0, metafiletest::rgb(20, 40, 60));
    w.brush(0, metafiletest::rgb(200, 100, 50));
    for (const Shape& s : shapes()) {
        w.rectangle(s.x, s.y, s.x + 50, s.y + 30);
        w.polyline({{s.x, s.y}, {s.x + 40, s.y + 10}, {s.x + 20, s.y + 35}, {s.x + 55, s.y + 38}});
    }
    return w.bytes();
}

void BM_PlayEmf(benchmark::State& state)
{
    const auto metafile = pw::gfx::readMetafile(emf());
    QImage target(kW, kH, QImage::Format_ARGB32_Premultiplied);
    const pw::gfx::Handle bitmap = pw::gdi::createBitmap(kW, kH), dc = pw::gdi::createCompatibleDC();
    pw::gdi::selectObject(dc, bitmap);
    const pw::gfx::Handle pen = pw::gdi::createPen(pw::gdi::PS_SOLID, 1, 0x3C2814);
    const pw::gfx::Handle brush = pw::gdi::createSolidBrush(0x3264C8);
    const std::vector<Shape> all = shapes();
    bench::runPaired(
        state, [&] { target.fill(0); },
        [&] {
            QPainter painter(&target);
            pw::gfx::playMetafile(*metafile, painter, QRectF(0, 0, kW, kH));
        },
        [&] {
            pw::gdi::selectObject(dc, pen);
            pw::gdi::selectObject(dc, brush);
            for (const Shape& s : all) {
                pw::gdi::rectangle(dc, s.x, s.y, s.x + 50, s.y + 30);
                const QPoint points[] = {{s.x, s.y}, {s.x + 40, s.y + 10}, {s.x + 20, s.y + 35}, {s.x + 55, s.y + 38}};
                pw::gdi::polyline(dc, points, 4);
            }
            pw::gdi::dcSurface(dc)->image();  // the drawing done, as the play's painter ends
        });
    pw::gdi::deleteDC(dc);
    pw::gdi::deleteObject(bitmap);
    pw::gdi::deleteObject(pen);
    pw::gdi::deleteObject(brush);
}
PAIRED_BENCHMARK(BM_PlayEmf);

// The same shapes in a window onto a page recorded at 300 DPI, loaded as a
// picture and drawn at a page object's size, beside the drawing at that
// size alone.
void BM_LoadPageAtObjectSize(benchmark::State& state)
{
    metafiletest::EmfWriter w(4727, 3103);
    w.referenceDevice(QSize(3000, 3000), QSize(254, 254));
    w.window(kW, kH);
    w.pen(0, 0, metafiletest::rgb(20, 40, 60));
    w.brush(0, metafiletest::rgb(200, 100, 50));
    for (const Shape& s : shapes()) {
        w.rectangle(s.x, s.y, s.x + 50, s.y + 30);
        w.polyline({{s.x, s.y}, {s.x + 40, s.y + 10}, {s.x + 20, s.y + 35}, {s.x + 55, s.y + 38}});
    }
    const QByteArray bytes = w.bytes();
    const QSize onPage(800, 525);
    bench::runPaired(
        state, [] {}, [&] { benchmark::DoNotOptimize(pw::Picture::load(bytes)->imageAt(onPage)); },
        [&] { benchmark::DoNotOptimize(pw::gfx::renderMetafile(*pw::gfx::readMetafile(bytes), onPage)); });
}
PAIRED_BENCHMARK(BM_LoadPageAtObjectSize);

// The EMF+ drawing: a pen and a brush in the object table, then filled
// rectangles, rectangle outlines and four-point lines.
void plusShapes(metafiletest::PlusScript& s)
{
    s.solidBrush(0, 0xFFC86432);
    s.pen(1, 0xFF14283C, 1);
    for (const Shape& shape : shapes()) {
        const auto x = float(shape.x), y = float(shape.y);
        s.fillRects(0, {{x, y, 50, 30}});
        s.drawRects(1, {{x, y, 50, 30}});
        s.drawLines(1, {{x, y}, {x + 40, y + 10}, {x + 20, y + 35}, {x + 55, y + 38}}, false);
    }
}

// The writer's file played beside the same script on the GDI+ layer (GDI+
// started by the caller).
void playBesideLayer(benchmark::State& state, metafiletest::EmfPlusWriter& writer,
                     void (*script)(metafiletest::PlusScript&))
{
    script(writer);
    const auto metafile = pw::gfx::readMetafile(writer.bytes());
    pw::gfx::PlayCounts counts;
    pw::gfx::renderMetafile(*metafile, QSize(kW, kH), &counts);
    if (counts.skipped || counts.cut) return state.SkipWithError("the player skipped records");
    QImage target(kW, kH, QImage::Format_ARGB32_Premultiplied);
    pw::gfx::Handle bitmap = 0, graphics = 0;
    pw::gdip::createBitmapFromScan0(kW, kH, 0, pw::gdip::pf::k32bppPARGB, {}, bitmap);
    pw::gdip::getImageGraphicsContext(bitmap, graphics);
    bench::runPaired(
        state,
        [&] {
            target.fill(0);
            pw::gdip::graphicsClear(graphics, 0);
        },
        [&] {
            QPainter painter(&target);
            pw::gfx::playMetafile(*metafile, painter, QRectF(0, 0, kW, kH));
        },
        [&] {
            metafiletest::DirectDrawer drawer(graphics);
            script(drawer);
            pw::gdip::findImage(bitmap)->surface->image();  // the drawing done, as the play's painter ends
        });
    pw::gdip::deleteGraphics(graphics);
    pw::gdip::disposeImage(bitmap);
}

void BM_PlayEmfPlus(benchmark::State& state)
{
    pw::gdip::Started started;
    metafiletest::EmfPlusWriter writer(kW, kH);
    playBesideLayer(state, writer, plusShapes);
}
PAIRED_BENCHMARK(BM_PlayEmfPlus);

// The newer brushes and regions: a hatch, a texture and a path gradient in
// the object table, and a region; then hatched rectangles, textured
// triangles, small path gradient fills, and fills clipped by the region.
void plusBrushes(metafiletest::PlusScript& s)
{
    using M = pw::gdip::CombineMode;
    QImage tile(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) tile.setPixel(x, y, (x / 4 + y / 4) % 2 ? 0xFFFFC800u : 0xC8000080u);
    s.hatchBrush(0, 5, 0xFF14283C, 0xFFFFFFFF);
    s.textureBrush(1, tile, pw::gdip::WrapMode::Tile);
    s.pathGradient(2, {{0, 0}, {40, 5}, {30, 30}, {5, 25}}, 0xFFFFFFFF, {0xFFC86432}, false);
    s.region(3, {{M::Replace, {100, 100, 600, 400}, {}}, {M::Exclude, {}, {{300, 150}, {500, 300}, {300, 450}}}}, false);
    s.solidBrush(4, 0x80205080);
    int i = 0;
    for (const Shape& shape : shapes()) {
        const auto x = float(shape.x), y = float(shape.y);
        switch (i++ % 4) {
            case 0: s.fillRects(0, {{x, y, 50, 30}}); break;
            case 1: s.fillPolygon(1, {{x, y}, {x + 55, y + 10}, {x + 20, y + 38}}); break;
            case 2:
                s.translate(x, y);
                s.fillRects(2, {{0, 0, 40, 30}});
                s.resetTransform();
                break;
            default:
                s.clipRegion(3, M::Replace);
                s.fillRects(4, {{x, y, 50, 30}});
                s.resetClip();
        }
    }
}

void BM_PlayEmfPlusBrushes(benchmark::State& state)
{
    pw::gdip::Started started;
    metafiletest::EmfPlusWriter writer(kW, kH);
    writer.pointForm(metafiletest::EmfPlusWriter::PointForm::Relative);
    writer.splitObjects(256);
    playBesideLayer(state, writer, plusBrushes);
}
PAIRED_BENCHMARK(BM_PlayEmfPlusBrushes);

}  // namespace
