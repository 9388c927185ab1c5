#include "MetafileFuzz.h"

#include "MetafileWriter.h"

#include "platform/Picture.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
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
    return out;
}

}  // namespace metafilefuzz
