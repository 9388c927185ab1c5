#include "ImageFuzz.h"

#include "platform/SystemStream.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GifWriter.h"
#include "platform/graphics/Startup.h"

#include <QBuffer>
#include <QImageWriter>

namespace imagefuzz {

using namespace pw;

namespace {
constexpr uint64_t kMaxScaledPixels = 1u << 20;

void exercise(gfx::Handle image)
{
    uint32_t count = 0;
    gdip::imageGetFrameCount(image, QUuid(), count);  // the wrong dimension: refused
    QUuid dimension;
    gdip::imageGetFrameDimensionsList(image, std::span<QUuid>(&dimension, 1));
    gdip::imageGetFrameCount(image, dimension, count);
    gfx::Handle target = 0, graphics = 0;
    gdip::createBitmapFromScan0(16, 16, 0, gdip::pf::k32bppARGB, {}, target);
    gdip::getImageGraphicsContext(target, graphics);
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        if (gdip::imageSelectActiveFrame(image, dimension, i) != gdip::Status::Ok) break;
        uint32_t width = 0, height = 0;
        gdip::getImageWidth(image, width);
        gdip::getImageHeight(image, height);
        int32_t format = 0, paletteSize = 0;
        gdip::getImagePixelFormat(image, format);
        gdip::getImagePaletteSize(image, paletteSize);
        gdip::ColorPalette palette;
        gdip::getImagePalette(image, palette, paletteSize);
        gdip::ARGB colour = 0;
        gdip::bitmapGetPixel(image, int(width) - 1, int(height) - 1, colour);
        gdip::BitmapData data;
        if (gdip::bitmapLockBits(image, nullptr, gdip::lock::kRead, gdip::pf::k32bppARGB, data) == gdip::Status::Ok)
            gdip::bitmapUnlockBits(image, data);
        // A tiny file may stand for a picture of millions of pixels, which
        // is allowed; scaling all of them takes tens of seconds at the
        // fuzzer's speed, so such pictures are scaled in the tests instead.
        if (uint64_t(width) * height > kMaxScaledPixels) continue;
        gfx::Handle thumb = 0;
        if (gdip::getImageThumbnail(image, 8, 8, thumb) == gdip::Status::Ok) gdip::disposeImage(thumb);
        gdip::drawImageRect(graphics, image, 0, 0, 16, 16);
    }
    gdip::deleteGraphics(graphics);
    gdip::disposeImage(target);
}

QByteArray written(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}
}  // namespace

void run(const uint8_t* data, size_t size)
{
    gdip::Started started;
    gfx::Handle image = 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (gdip::loadImageFromBytes(bytes, image) != gdip::Status::Ok) return;
    exercise(image);
    gdip::disposeImage(image);
}

std::vector<QByteArray> seeds()
{
    gdip::Started started;
    QImage picture(6, 5, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgba(x * 40, y * 50, 90, x == 0 ? 0 : 255));
    std::vector<QByteArray> out;
    gfx::Handle image = 0;
    gdip::createBitmapFromImage(picture, gdip::pf::k32bppARGB, image);
    std::vector<gdip::ImageCodecInfo> encoders;
    gdip::getImageEncoders(encoders);
    for (const gdip::ImageCodecInfo& encoder : encoders) {
        auto stream = makeRef<SystemStream>();
        if (gdip::saveImageToStream(image, *stream, encoder.Clsid, nullptr) == gdip::Status::Ok)
            out.push_back(stream->bytes());
    }
    gdip::disposeImage(image);
    QImage second = picture.mirrored(true, false);
    out.push_back(gfx::writeGif({picture, second}));
    out.push_back(written(picture, "ico"));
    out.push_back(written(picture.convertToFormat(QImage::Format_Indexed8), "bmp"));
    out.push_back(written(picture.convertToFormat(QImage::Format_Mono), "bmp"));
    // PNG kinds the direct reader takes: RGB, grey and palettes of 8 and 1 bits.
    out.push_back(written(picture.convertToFormat(QImage::Format_RGB32), "png"));
    out.push_back(written(picture.convertToFormat(QImage::Format_Grayscale8), "png"));
    out.push_back(written(picture.convertToFormat(QImage::Format_Indexed8), "png"));
    out.push_back(written(picture.convertToFormat(QImage::Format_Mono), "png"));
    return out;
}

}  // namespace imagefuzz
