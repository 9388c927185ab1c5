// GDI+ images: decoding, encoding, the codec table, pixel formats, frames,
// palettes and raw pixel access.

#include "GdipTestSupport.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GifWriter.h"
#include "platform/graphics/PngReader.h"
#include "platform/graphics/SmoothScale.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <array>
#include <climits>
#include <cstring>

using namespace pw;
using gdip::Status;
using gfx::Handle;
namespace pf = gdip::pf;

namespace {
const QUuid kBmp("{557CF400-1A04-11D3-9A73-0000F81EF32E}"), kJpeg("{557CF401-1A04-11D3-9A73-0000F81EF32E}"),
    kGif("{557CF402-1A04-11D3-9A73-0000F81EF32E}"), kTiff("{557CF405-1A04-11D3-9A73-0000F81EF32E}"),
    kPng("{557CF406-1A04-11D3-9A73-0000F81EF32E}");

// A small opaque test picture: a colour ramp.
Handle makePicture(int width = 7, int height = 5)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 30, y * 40, 100));
    Handle h = 0;
    EXPECT_EQ(gdip::createBitmapFromImage(image, pf::k32bppARGB, h), Status::Ok);
    return h;
}

QByteArray saved(Handle image, const QUuid& encoder, const gdip::EncoderParameters* parameters = nullptr)
{
    auto stream = makeRef<SystemStream>();
    EXPECT_EQ(gdip::saveImageToStream(image, *stream, encoder, parameters), Status::Ok);
    return stream->bytes();
}

gdip::EncoderParameters quality(uint32_t q) { return {{gdip::guid::kEncoderQuality, 4, {q}}}; }

QSize sizeOf(Handle image)
{
    uint32_t w = 0, h = 0;
    gdip::getImageWidth(image, w);
    gdip::getImageHeight(image, h);
    return QSize(int(w), int(h));
}

gdip::ARGB pixel(Handle image, int x, int y)
{
    gdip::ARGB c = 0;
    EXPECT_EQ(gdip::bitmapGetPixel(image, x, y, c), Status::Ok);
    return c;
}
}  // namespace

TEST_F(GdipTest, EveryEncoderWritesWhatLoadsBackFromAFileAStreamAndBytes)
{
    const struct {
        QUuid encoder;
        QUuid format;
        const char* qtFormat;
    } cases[] = {
        {kBmp, gdip::guid::kFormatBMP, "bmp"},    {kJpeg, gdip::guid::kFormatJPEG, "jpeg"},
        {kGif, gdip::guid::kFormatGIF, "gif"},    {kPng, gdip::guid::kFormatPNG, "png"},
        {kTiff, gdip::guid::kFormatTIFF, "tiff"},
    };
    QTemporaryDir dir;
    Handle picture = makePicture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qtFormat);
        const QByteArray bytes = saved(picture, c.encoder);
        QBuffer buffer;
        buffer.setData(bytes);
        EXPECT_EQ(QImageReader(&buffer).format(), c.qtFormat);

        const QString path = dir.filePath(QStringLiteral("picture.") + QLatin1String(c.qtFormat));
        ASSERT_EQ(gdip::saveImageToFile(picture, path, c.encoder, nullptr), Status::Ok);
        Handle fromFile = 0, fromStream = 0, fromBytes = 0;
        ASSERT_EQ(gdip::loadImageFromFile(path, fromFile), Status::Ok);
        auto stream = makeRef<SystemStream>(QByteArray("junk") + bytes);
        stream->seek(4);  // read from the stream's position
        ASSERT_EQ(gdip::loadImageFromStream(stream, fromStream), Status::Ok);
        EXPECT_EQ(gdip::findImage(fromStream)->source, stream) << "the stream lives as long as the image";
        ASSERT_EQ(gdip::loadImageFromBytes(bytes, fromBytes), Status::Ok);
        for (Handle h : {fromFile, fromStream, fromBytes}) {
            EXPECT_EQ(sizeOf(h), QSize(7, 5));
            QUuid raw;
            EXPECT_EQ(gdip::getImageRawFormat(h, raw), Status::Ok);
            EXPECT_EQ(raw, c.format);
            gdip::disposeImage(h);
        }
    }
    gdip::disposeImage(picture);
}

TEST_F(GdipTest, LosslessFormatsKeepEveryPixel)
{
    Handle picture = makePicture();
    for (const QUuid& encoder : {kBmp, kPng, kTiff, kGif}) {
        Handle back = 0;
        ASSERT_EQ(gdip::loadImageFromBytes(saved(picture, encoder), back), Status::Ok);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(pixel(back, x, y), pixel(picture, x, y)) << encoder.toString().toStdString();
        gdip::disposeImage(back);
    }
    gdip::disposeImage(picture);
}

TEST_F(GdipTest, LoadingFailuresHaveTheirOwnStatus)
{
    QTemporaryDir dir;
    Handle image = 123;
    EXPECT_EQ(gdip::loadImageFromFile(dir.filePath("missing.png"), image), Status::FileNotFound);
    EXPECT_EQ(image, 0u);
    EXPECT_EQ(gdip::loadImageFromFile(dir.path(), image), Status::FileNotFound) << "a folder";
    {
        // A file is read whole before it is decoded: one past the size limit
        // (sparse here) is refused before a byte of it is read.
        QFile huge(dir.filePath("huge.png"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("\x89PNG\r\n\x1a\n", 8);
        ASSERT_TRUE(huge.resize(gdip::kMaxPixelBytes + 1));
    }
    EXPECT_EQ(gdip::loadImageFromFile(dir.filePath("huge.png"), image), Status::OutOfMemory);
    EXPECT_EQ(gdip::loadImageFromBytes(QByteArray("not a picture at all"), image), Status::UnknownImageFormat);
    EXPECT_EQ(gdip::loadImageFromBytes(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), image),
              Status::UnknownImageFormat)
        << "cut short";
    EXPECT_EQ(gdip::loadImageFromBytes(QByteArray(), image), Status::InvalidParameter);
    EXPECT_EQ(gdip::loadImageFromStream(nullptr, image), Status::InvalidParameter);
    Handle picture = makePicture();
    EXPECT_EQ(gdip::saveImageToFile(picture, dir.filePath("no/such/folder/x.png"), kPng, nullptr), Status::Win32Error);
    EXPECT_EQ(
        gdip::saveImageToFile(picture, dir.filePath("x.emf"), QUuid("{557CF403-1A04-11D3-9A73-0000F81EF32E}"), nullptr),
        Status::FileNotFound)
        << "EMF decodes only";
    gdip::disposeImage(picture);
}

TEST_F(GdipTest, IconsDecode)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(qRgba(1, 2, 3, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(icon.save(&buffer, "ICO"));
    Handle image = 0;
    ASSERT_EQ(gdip::loadImageFromBytes(bytes, image), Status::Ok);
    QUuid raw;
    gdip::getImageRawFormat(image, raw);
    EXPECT_EQ(raw, gdip::guid::kFormatIcon);
    EXPECT_EQ(pixel(image, 3, 3), 0xFF010203u);
    gdip::disposeImage(image);
}

TEST_F(GdipTest, JpegQualityIsCheckedAndUsed)
{
    QTemporaryDir dir;
    Handle picture = makePicture(64, 64);
    const auto q80 = quality(80), q20 = quality(20), q101 = quality(101), qNegative = quality(uint32_t(-1));
    EXPECT_NE(saved(picture, kJpeg, &q80), saved(picture, kJpeg, &q20));
    for (const auto* bad : {&q101, &qNegative}) {
        const QString path = dir.filePath("bad.jpg");
        EXPECT_EQ(gdip::saveImageToFile(picture, path, kJpeg, bad), Status::InvalidParameter);
        EXPECT_FALSE(QFile::exists(path)) << "nothing written";
        SystemStream stream;
        EXPECT_EQ(gdip::saveImageToStream(picture, stream, kJpeg, bad), Status::InvalidParameter);
        EXPECT_EQ(stream.size(), 0);
    }
    gdip::disposeImage(picture);
}

TEST_F(GdipTest, TiffIgnoresTheQualityParameter)
{
    Handle picture = makePicture();
    const auto q101 = quality(101);
    EXPECT_FALSE(saved(picture, kTiff, &q101).isEmpty());
    gdip::disposeImage(picture);
}

TEST_F(GdipTest, CodecTableListsGdiplusCodecsInItsOrder)
{
    std::vector<gdip::ImageCodecInfo> encoders, decoders;
    ASSERT_EQ(gdip::getImageEncoders(encoders), Status::Ok);
    ASSERT_EQ(gdip::getImageDecoders(decoders), Status::Ok);
    const struct {
        int last;
        const char* mime;
        const char* extensions;
    } expectedEncoders[] = {
        {0, "image/bmp", "*.BMP;*.DIB;*.RLE"},
        {1, "image/jpeg", "*.JPG;*.JPEG;*.JPE;*.JFIF"},
        {2, "image/gif", "*.GIF"},
        {5, "image/tiff", "*.TIF;*.TIFF"},
        {6, "image/png", "*.PNG"},
    };
    ASSERT_EQ(encoders.size(), std::size(expectedEncoders));
    for (size_t i = 0; i < encoders.size(); ++i) {
        EXPECT_EQ(encoders[i].Clsid,
                  QUuid(QStringLiteral("{557CF40%1-1A04-11D3-9A73-0000F81EF32E}").arg(expectedEncoders[i].last)));
        EXPECT_EQ(encoders[i].MimeType, QLatin1String(expectedEncoders[i].mime));
        EXPECT_EQ(encoders[i].FilenameExtension, QLatin1String(expectedEncoders[i].extensions));
    }
    ASSERT_EQ(decoders.size(), 8u);
    for (size_t i = 0; i < decoders.size(); ++i)
        EXPECT_EQ(decoders[i].Clsid, QUuid(QStringLiteral("{557CF40%1-1A04-11D3-9A73-0000F81EF32E}").arg(i)));
    EXPECT_EQ(decoders[7].FormatID, gdip::guid::kFormatIcon);
}

TEST_F(GdipTest, AnimatedGifsKeepEveryFrame)
{
    std::vector<QImage> frames;
    for (QRgb c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
        QImage f(6, 4, QImage::Format_ARGB32);
        f.fill(c);
        frames.push_back(f);
    }
    Handle image = 0;
    ASSERT_EQ(gdip::loadImageFromBytes(gfx::writeGif(frames), image), Status::Ok);
    uint32_t dimensions = 0, count = 0;
    ASSERT_EQ(gdip::imageGetFrameDimensionsCount(image, dimensions), Status::Ok);
    ASSERT_EQ(dimensions, 1u);
    std::array<QUuid, 1> list;
    ASSERT_EQ(gdip::imageGetFrameDimensionsList(image, list), Status::Ok);
    EXPECT_EQ(list[0], gdip::guid::kFrameDimensionTime);
    ASSERT_EQ(gdip::imageGetFrameCount(image, gdip::guid::kFrameDimensionTime, count), Status::Ok);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(gdip::imageGetFrameCount(image, gdip::guid::kFrameDimensionPage, count), Status::InvalidParameter);
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(gdip::imageSelectActiveFrame(image, i == 1 ? QUuid() : gdip::guid::kFrameDimensionTime, i),
                  Status::Ok);
        EXPECT_EQ(pixel(image, 2, 2), frames[i].pixel(0, 0)) << i;
    }
    EXPECT_EQ(gdip::imageSelectActiveFrame(image, QUuid(), 3), Status::InvalidParameter);
    EXPECT_EQ(gdip::imageSelectActiveFrame(image, gdip::guid::kFrameDimensionPage, 0), Status::InvalidParameter);
    gdip::disposeImage(image);
}

TEST_F(GdipTest, GifKeepsUpTo256ColoursExactlyAndMakesTransparentPixelsTheTransparentIndex)
{
    QImage exact(16, 16, QImage::Format_ARGB32);
    for (int i = 0; i < 256; ++i) exact.setPixel(i % 16, i / 16, qRgb(i, 255 - i, (i * 7) % 256));
    exact.setPixel(0, 0, 0x00123456);  // transparent: one of the 256
    Handle back = 0;
    ASSERT_EQ(gdip::loadImageFromBytes(gfx::writeGif({exact}), back), Status::Ok);
    EXPECT_EQ(pixel(back, 0, 0) >> 24, 0u);
    for (int i = 1; i < 256; ++i) EXPECT_EQ(pixel(back, i % 16, i / 16), exact.pixel(i % 16, i / 16)) << i;
    gdip::disposeImage(back);

    // More colours: quantised to the nearest cube level of each channel.
    QImage many(32, 32, QImage::Format_ARGB32);
    for (int i = 0; i < 1024; ++i) many.setPixel(i % 32, i / 32, qRgb(i % 256, (i * 3) % 256, (i / 4) % 256));
    many.setPixel(5, 5, 0);
    ASSERT_EQ(gdip::loadImageFromBytes(gfx::writeGif({many}), back), Status::Ok);
    EXPECT_EQ(pixel(back, 5, 5) >> 24, 0u);
    for (int i = 0; i < 1024; ++i) {
        if (i == 5 * 32 + 5) continue;
        const QRgb a = many.pixel(i % 32, i / 32), b = pixel(back, i % 32, i / 32);
        EXPECT_LE(std::abs(qRed(a) - qRed(b)), 26);
        EXPECT_LE(std::abs(qGreen(a) - qGreen(b)), 22);
        EXPECT_LE(std::abs(qBlue(a) - qBlue(b)), 26);
    }
    gdip::disposeImage(back);
}

TEST_F(GdipTest, PixelFormatsMapOntoQImageFormatsOfTheSameLayout)
{
    const struct {
        int32_t format;
        QImage::Format qt;
    } cases[] = {
        {pf::k1bppIndexed, QImage::Format_Mono},
        {pf::k4bppIndexed, QImage::Format_Indexed8},
        {pf::k8bppIndexed, QImage::Format_Indexed8},
        {pf::k16bppGrayScale, QImage::Format_Grayscale16},
        {pf::k16bppRGB555, QImage::Format_RGB555},
        {pf::k24bppRGB, QImage::Format_BGR888},
        {pf::k32bppRGB, QImage::Format_RGB32},
        {pf::k32bppARGB, QImage::Format_ARGB32},
        {pf::k32bppPARGB, QImage::Format_ARGB32_Premultiplied},
    };
    for (const auto& c : cases) {
        Handle h = 0;
        ASSERT_EQ(gdip::createBitmapFromScan0(3, 2, 0, c.format, {}, h), Status::Ok);
        int32_t format = 0;
        gdip::getImagePixelFormat(h, format);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(gdip::findImage(h)->surface->image().format(), c.qt);
        gdip::disposeImage(h);
    }
    Handle h = 7;
    EXPECT_EQ(gdip::createBitmapFromScan0(3, 2, 0, 0x00021006 /* 16bppRGB565 */, {}, h), Status::NotImplemented);
    EXPECT_EQ(gdip::createBitmapFromScan0(0, 2, 0, pf::k32bppARGB, {}, h), Status::InvalidParameter);
    EXPECT_EQ(h, 0u);
}

TEST_F(GdipTest, StraightArgbPixelsAreKeptExactly)
{
    Handle h = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(4, 4, 0, pf::k32bppARGB, {}, h), Status::Ok);
    for (gdip::ARGB c : {0x80123456u, 0x01FFFFFFu, 0x00ABCDEFu}) {
        ASSERT_EQ(gdip::bitmapSetPixel(h, 1, 2, c), Status::Ok);
        EXPECT_EQ(pixel(h, 1, 2), c);
    }
    gdip::ARGB c = 0;
    EXPECT_EQ(gdip::bitmapGetPixel(h, 4, 0, c), Status::InvalidParameter);
    EXPECT_EQ(gdip::bitmapGetPixel(h, -1, 0, c), Status::InvalidParameter);
    EXPECT_EQ(gdip::bitmapSetPixel(h, 0, 4, c), Status::InvalidParameter);
    gdip::disposeImage(h);
}

TEST_F(GdipTest, BitmapsFromDataCheckTheirSpans)
{
    // 3 × 2 at 24 bits: rows of 9 bytes padded to a stride of 12.
    std::vector<uint8_t> data(24, 0);
    data[0] = 0x11, data[1] = 0x22, data[2] = 0x33;                 // (0,0) B,G,R
    data[12 + 6] = 0x44, data[12 + 7] = 0x55, data[12 + 8] = 0x66;  // (2,1)
    Handle h = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(3, 2, 12, pf::k24bppRGB, data, h), Status::Ok);
    EXPECT_EQ(pixel(h, 0, 0), 0xFF332211u);
    EXPECT_EQ(pixel(h, 2, 1), 0xFF665544u);
    gdip::disposeImage(h);
    // Bottom-up rows.
    ASSERT_EQ(gdip::createBitmapFromScan0(3, 2, -12, pf::k24bppRGB, data, h), Status::Ok);
    EXPECT_EQ(pixel(h, 0, 1), 0xFF332211u);
    gdip::disposeImage(h);
    const struct {
        int stride;
        size_t size;
    } bad[] = {{12, 23}, {10, 24}, {8, 24}, {0, 24}};
    for (const auto& b : bad) {
        EXPECT_EQ(gdip::createBitmapFromScan0(3, 2, b.stride, pf::k24bppRGB, std::span(data.data(), b.size), h),
                  Status::InvalidParameter)
            << b.stride << " " << b.size;
        EXPECT_EQ(h, 0u);
    }
}

TEST_F(GdipTest, LockBitsCopiesTheAreaOutAndBackInTheAskedFormat)
{
    Handle h = makePicture();
    gdip::BitmapData data;
    const gdip::Rect area{1, 2, 3, 2};
    ASSERT_EQ(gdip::bitmapLockBits(h, &area, gdip::lock::kRead | gdip::lock::kWrite, pf::k24bppRGB, data), Status::Ok);
    EXPECT_EQ(data.Width, 3u);
    EXPECT_EQ(data.Height, 2u);
    EXPECT_EQ(data.PixelFormat, pf::k24bppRGB);
    EXPECT_GE(data.Stride, 9);
    ASSERT_NE(data.Scan0, nullptr);
    EXPECT_EQ(data.Scan0[2], uint8_t(qRed(pixel(h, 1, 2))));  // R of (1,2)
    gdip::BitmapData second;
    EXPECT_EQ(gdip::bitmapLockBits(h, nullptr, gdip::lock::kRead, pf::k32bppARGB, second), Status::WrongState);
    for (uint32_t y = 0; y < data.Height; ++y)
        for (int i = 0; i < 9; ++i) data.Scan0[y * data.Stride + i] ^= 0xFF;
    const gdip::ARGB before = pixel(h, 2, 3), outside = pixel(h, 0, 2);
    ASSERT_EQ(gdip::bitmapUnlockBits(h, data), Status::Ok);
    EXPECT_EQ(pixel(h, 2, 3), before ^ 0x00FFFFFFu);
    EXPECT_EQ(pixel(h, 0, 2), outside);
    EXPECT_EQ(gdip::bitmapUnlockBits(h, data), Status::WrongState);

    const gdip::Rect outsideArea{5, 0, 3, 1};
    EXPECT_EQ(gdip::bitmapLockBits(h, &outsideArea, gdip::lock::kRead, pf::k32bppARGB, data), Status::InvalidParameter);
    // Read-only locks write nothing back.
    ASSERT_EQ(gdip::bitmapLockBits(h, nullptr, gdip::lock::kRead, pf::k32bppARGB, data), Status::Ok);
    EXPECT_EQ(data.Width, 7u);
    std::memset(data.Scan0, 0, 4);
    ASSERT_EQ(gdip::bitmapUnlockBits(h, data), Status::Ok);
    EXPECT_NE(pixel(h, 0, 0), 0u);
    gdip::disposeImage(h);
}

TEST_F(GdipTest, PalettesOfIndexedBitmaps)
{
    Handle h = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(4, 4, 0, pf::k8bppIndexed, {}, h), Status::Ok);
    int32_t size = 0;
    ASSERT_EQ(gdip::getImagePaletteSize(h, size), Status::Ok);
    EXPECT_EQ(size, 1032);
    gdip::ColorPalette palette;
    EXPECT_EQ(gdip::getImagePalette(h, palette, 1031), Status::InvalidParameter);
    EXPECT_EQ(gdip::getImagePalette(h, palette, 1033), Status::InvalidParameter);
    ASSERT_EQ(gdip::getImagePalette(h, palette, 1032), Status::Ok);
    ASSERT_EQ(palette.Entries.size(), 256u);
    palette.Entries[0] = 0x00FFFFFF;
    ASSERT_EQ(gdip::setImagePalette(h, palette), Status::Ok);
    gdip::ColorPalette back;
    ASSERT_EQ(gdip::getImagePalette(h, back, 1032), Status::Ok);
    EXPECT_EQ(back.Entries[0], 0x00FFFFFFu);
    EXPECT_TRUE(back.Flags & gdip::palflag::kHasAlpha);
    EXPECT_EQ(pixel(h, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(gdip::bitmapSetPixel(h, 0, 0, 0xFF000000), Status::InvalidParameter);
    gdip::disposeImage(h);

    Handle rgb = makePicture();
    ASSERT_EQ(gdip::getImagePaletteSize(rgb, size), Status::Ok);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(gdip::setImagePalette(rgb, palette), Status::InvalidParameter);
    gdip::disposeImage(rgb);
}

TEST_F(GdipTest, ClonedAreasAndThumbnails)
{
    Handle h = makePicture();
    Handle clone = 0;
    ASSERT_EQ(gdip::cloneBitmapArea(1, 2, 3, 2, pf::k24bppRGB, h, clone), Status::Ok);
    EXPECT_EQ(sizeOf(clone), QSize(3, 2));
    EXPECT_EQ(pixel(clone, 0, 0), pixel(h, 1, 2));
    gdip::disposeImage(clone);
    EXPECT_EQ(gdip::cloneBitmapArea(5, 0, 3, 1, pf::k24bppRGB, h, clone), Status::InvalidParameter);
    EXPECT_EQ(gdip::cloneBitmapArea(0, 0, 0, 1, pf::k24bppRGB, h, clone), Status::InvalidParameter);
    Handle thumb = 0;
    ASSERT_EQ(gdip::getImageThumbnail(h, 0, 0, thumb), Status::Ok);
    EXPECT_EQ(sizeOf(thumb), QSize(120, 120));
    gdip::disposeImage(thumb);
    ASSERT_EQ(gdip::cloneImage(h, clone), Status::Ok);
    ASSERT_EQ(gdip::imageRotateFlip(clone, 1), Status::Ok);  // 90° clockwise
    EXPECT_EQ(sizeOf(clone), QSize(5, 7));
    EXPECT_EQ(pixel(clone, 4, 0), pixel(h, 0, 0));
    gdip::disposeImage(clone);
    gdip::disposeImage(h);
}

namespace {
// A BITMAPINFOHEADER with its colour table.
QByteArray dibInfo(int32_t width, int32_t height, uint16_t bits, uint32_t compression, std::vector<QRgb> colours,
                   uint32_t used = 0)
{
    QByteArray info(40, '\0');
    char* p = info.data();
    qToLittleEndian<uint32_t>(40, p);
    qToLittleEndian<int32_t>(width, p + 4);
    qToLittleEndian<int32_t>(height, p + 8);
    qToLittleEndian<uint16_t>(1, p + 12);
    qToLittleEndian<uint16_t>(bits, p + 14);
    qToLittleEndian<uint32_t>(compression, p + 16);
    qToLittleEndian<uint32_t>(used, p + 32);
    for (QRgb c : colours) {
        const char quad[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
        info.append(quad, 4);
    }
    return info;
}

// A BMP file around a device-independent bitmap.
QByteArray bmpFile(const QByteArray& info, const QByteArray& rows)
{
    QByteArray file("BM", 2);
    file.append(12, '\0');
    qToLittleEndian<uint32_t>(uint32_t(14 + info.size() + rows.size()), file.data() + 2);
    qToLittleEndian<uint32_t>(uint32_t(14 + info.size()), file.data() + 10);
    return file + info + rows;
}

std::span<const uint8_t> bytesOf(const QByteArray& a)
{
    return {reinterpret_cast<const uint8_t*>(a.constData()), size_t(a.size())};
}
}  // namespace

TEST_F(GdipTest, DeviceIndependentBitmapsAreReadFromTheirHeaderAndRows)
{
    // 8 bits, bottom-up, two colours used: rows of 3 bytes padded to 4.
    const QByteArray info8 = dibInfo(3, 2, 8, 0, {0xFF112233, 0xFF445566}, 2);
    const QByteArray rows8("\x00\x01\x00\x00\x01\x01\x01\x00", 8);  // bottom row first
    Handle h = 0;
    ASSERT_EQ(gdip::createBitmapFromGdiDib(bytesOf(info8), bytesOf(rows8), h), Status::Ok);
    int32_t format = 0;
    gdip::getImagePixelFormat(h, format);
    EXPECT_EQ(format, pf::k8bppIndexed);
    EXPECT_EQ(pixel(h, 0, 0), 0xFF445566u);  // top row: the second in memory
    EXPECT_EQ(pixel(h, 0, 1), 0xFF112233u);
    EXPECT_EQ(pixel(h, 1, 1), 0xFF445566u);
    gdip::disposeImage(h);

    // 24 bits, top-down.
    const QByteArray info24 = dibInfo(1, -2, 24, 0, {});
    const QByteArray rows24("\x01\x02\x03\x00\x04\x05\x06\x00", 8);
    ASSERT_EQ(gdip::createBitmapFromGdiDib(bytesOf(info24), bytesOf(rows24), h), Status::Ok);
    EXPECT_EQ(pixel(h, 0, 0), 0xFF030201u);
    EXPECT_EQ(pixel(h, 0, 1), 0xFF060504u);
    gdip::disposeImage(h);

    const struct {
        const char* what;
        QByteArray info;
        QByteArray rows;
        Status status;
    } bad[] = {
        {"short header", info24.left(39), rows24, Status::InvalidParameter},
        {"rows cut short", info24, rows24.left(7), Status::InvalidParameter},
        {"colour table cut short", dibInfo(3, 2, 8, 0, {0xFF000000}, 2), rows8, Status::InvalidParameter},
        {"more colours than bits", dibInfo(3, 2, 1, 0, {0, 0, 0}, 3), rows8, Status::InvalidParameter},
        {"no width", dibInfo(0, 2, 24, 0, {}), rows24, Status::InvalidParameter},
        {"no height", dibInfo(1, 0, 24, 0, {}), rows24, Status::InvalidParameter},
        {"16 bits", dibInfo(1, 1, 16, 0, {}), rows24, Status::NotImplemented},
        {"run-length coded", dibInfo(1, 1, 8, 1, {0}), rows24, Status::NotImplemented},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(gdip::createBitmapFromGdiDib(bytesOf(b.info), bytesOf(b.rows), h), b.status) << b.what;
        EXPECT_EQ(h, 0u) << b.what;
    }
}

TEST_F(GdipTest, BitmapsToAndFromIconsAndTheirResolution)
{
    Handle picture = makePicture(), icon = 0, back = 0;
    ASSERT_EQ(gdip::createHICONFromBitmap(picture, icon), Status::Ok);
    ASSERT_EQ(gdip::createBitmapFromHICON(icon, back), Status::Ok);
    EXPECT_EQ(pixel(back, 6, 4), pixel(picture, 6, 4));
    float dpi = 0;
    ASSERT_EQ(gdip::getImageHorizontalResolution(back, dpi), Status::Ok);
    EXPECT_FLOAT_EQ(dpi, 96);
    ASSERT_EQ(gdip::bitmapSetResolution(back, 300, 150), Status::Ok);
    gdip::getImageVerticalResolution(back, dpi);
    EXPECT_FLOAT_EQ(dpi, 150);
    EXPECT_EQ(gdip::bitmapSetResolution(back, 0, 150), Status::InvalidParameter);
    Handle none = 0;
    EXPECT_EQ(gdip::createBitmapFromHICON(picture, none), Status::InvalidParameter) << "not an icon";
    gdi::destroyIcon(icon);
    gdip::disposeImage(back);
    gdip::disposeImage(picture);
}

TEST_F(GdipTest, DecodedImagesReportThePixelFormatOfTheirFile)
{
    auto encodedAs = [](const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format));
        return bytes;
    };
    QImage sixteen(4, 4, QImage::Format_Indexed8);
    QVector<QRgb> colours;
    for (int i = 0; i < 16; ++i) colours.push_back(qRgb(i * 16, 0, 0));
    sixteen.setColorTable(colours);
    sixteen.fill(3);
    QImage opaque(2, 2, QImage::Format_RGB32);
    opaque.fill(Qt::green);
    QImage translucent(2, 2, QImage::Format_ARGB32);
    translucent.fill(qRgba(0, 0, 255, 100));
    QImage mono(8, 1, QImage::Format_Mono);
    mono.fill(1);
    const struct {
        const char* what;
        QByteArray bytes;
        int32_t format;
    } cases[] = {
        {"8-bit PNG", encodedAs(sixteen, "PNG"), pf::k8bppIndexed},
        {"4-bit BMP", bmpFile(dibInfo(2, 1, 4, 0, {0xFF000000, 0xFFFFFFFF}, 2), QByteArray("\x10\0\0\0", 4)),
         pf::k4bppIndexed},
        {"8-bit BMP", bmpFile(dibInfo(2, 1, 8, 0, {0xFF000000, 0xFFFFFFFF}, 2), QByteArray("\x01\0\0\0", 4)),
         pf::k8bppIndexed},
        {"32-bit BMP", bmpFile(dibInfo(1, 1, 32, 0, {}), QByteArray("\x01\x02\x03\0", 4)), pf::k32bppRGB},
        {"24-bit PNG", encodedAs(opaque, "PNG"), pf::k24bppRGB},
        {"JPEG", encodedAs(opaque, "JPEG"), pf::k24bppRGB},
        {"PNG with alpha", encodedAs(translucent, "PNG"), pf::k32bppARGB},
        {"1-bit PNG", encodedAs(mono, "PNG"), pf::k1bppIndexed},
    };
    for (const auto& c : cases) {
        Handle h = 0;
        ASSERT_EQ(gdip::loadImageFromBytes(c.bytes, h), Status::Ok) << c.what;
        int32_t format = 0;
        gdip::getImagePixelFormat(h, format);
        EXPECT_EQ(format, c.format) << c.what;
        EXPECT_EQ(gdip::findImage(h)->surface->image().format(), gdip::qtFormatOf(format)) << c.what;
        gdip::disposeImage(h);
    }
}

// A file may declare fewer colours than its pixels index. Every index must
// still have a colour (opaque black), or converting and drawing the picture
// read past the end of its colour table.
TEST_F(GdipTest, PixelsIndexingPastTheirFilesColourTableAreBlack)
{
    const QByteArray rows("\x01\xC8\0\0", 4);  // indexes 1 and 200 of a 2-colour table
    Handle h = 0;
    ASSERT_EQ(gdip::loadImageFromBytes(bmpFile(dibInfo(2, 1, 8, 0, {0xFF0000FF, 0xFF00FF00}, 2), rows), h), Status::Ok);
    EXPECT_GE(gdip::findImage(h)->surface->image().colorCount(), 201);
    EXPECT_EQ(pixel(h, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(pixel(h, 1, 0), 0xFF000000u);
    gdip::BitmapData data;
    ASSERT_EQ(gdip::bitmapLockBits(h, nullptr, gdip::lock::kRead, pf::k32bppARGB, data), Status::Ok);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(data.Scan0)[1], 0xFF000000u);
    gdip::bitmapUnlockBits(h, data);
    gdip::disposeImage(h);
}

// Every pixel buffer the layer makes is bounded by one published size
// (kMaxPixelBytes): asking for more answers OutOfMemory before anything is
// allocated, and data too short for its size is refused before the bitmap
// is made. (Run under ASAN_OPTIONS=max_allocation_size_mb=2048 an
// allocation past the bound aborts, so a missed check cannot hide.)
TEST_F(GdipTest, PixelBuffersPastTheSizeLimitAnswerOutOfMemoryBeforeAllocating)
{
    const std::vector<uint8_t> few(64, 0);
    const struct {
        int width, height, stride;
        int32_t format;
        std::span<const uint8_t> data;
        Status expected;
    } cases[] = {
        {65535, 65535, 0, pf::k32bppARGB, {}, Status::OutOfMemory},
        {65536, 65537, 0, pf::k24bppRGB, {}, Status::OutOfMemory},
        {40000, 40000, 160000, pf::k32bppARGB, few, Status::InvalidParameter},
        {16, 16, 64, pf::k32bppARGB, few, Status::InvalidParameter},
        {INT_MAX, 2, 0, pf::k1bppIndexed, {}, Status::OutOfMemory},
        {16, 1, 64, pf::k32bppARGB, few, Status::Ok},
    };
    for (const auto& c : cases) {
        Handle h = 0;
        EXPECT_EQ(gdip::createBitmapFromScan0(c.width, c.height, c.stride, c.format, c.data, h), c.expected)
            << c.width << " × " << c.height;
        EXPECT_EQ(h != 0, c.expected == Status::Ok);
        gdip::disposeImage(h);
    }
    EXPECT_GE(gdip::kMaxPixelBytes, qint64(16384) * 16384 * 4) << "a 16384 × 16384 page still fits";

    Handle h = makePicture();
    Handle thumb = 0;
    EXPECT_EQ(gdip::getImageThumbnail(h, 65535, 65535, thumb), Status::OutOfMemory);
    EXPECT_EQ(thumb, 0u);
    ASSERT_EQ(gdip::getImageThumbnail(h, 9, 4, thumb), Status::Ok);
    EXPECT_EQ(sizeOf(thumb), QSize(9, 4)) << "a thumbnail that is made has its size";
    gdip::disposeImage(thumb);
    gdip::disposeImage(h);
}

TEST_F(GdipTest, ThumbnailsOfVeryWideAndVeryTallPicturesAverageEveryPixel)
{
    // Half the picture white, half black: every thumbnail pixel averages
    // thousands of source pixels into one grey.
    for (const QSize size : {QSize(200000, 3), QSize(3, 200000)}) {
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter(&picture).fillRect(QRect(QPoint(0, 0), size.width() > size.height() ? QSize(size.width() / 2, 3)
                                                                                        : QSize(3, size.height() / 2)),
                                    Qt::black);
        Handle h = 0;
        ASSERT_EQ(gdip::createBitmapFromImage(picture, pf::k32bppARGB, h), Status::Ok);
        Handle thumb = 0;
        ASSERT_EQ(gdip::getImageThumbnail(h, 8, 8, thumb), Status::Ok) << size.width();
        EXPECT_EQ(sizeOf(thumb), QSize(8, 8));
        gdip::ARGB first = 0, last = 0;
        gdip::bitmapGetPixel(thumb, 0, 0, first);
        gdip::bitmapGetPixel(thumb, 7, 7, last);
        EXPECT_EQ(first & 0xFFFFFFu, 0u) << "the black half";
        EXPECT_EQ(last & 0xFFFFFFu, 0xFFFFFFu) << "the white half";
        gdip::disposeImage(thumb);
        gdip::disposeImage(h);
    }
}

TEST_F(GdipTest, GifRefusesAPictureWiderOrTallerThanItsSixteenBitFields)
{
    for (const QSize size : {QSize(70000, 2), QSize(2, 70000)}) {
        Handle h = 0;
        ASSERT_EQ(gdip::createBitmapFromScan0(size.width(), size.height(), 0, pf::k32bppARGB, {}, h), Status::Ok);
        auto stream = makeRef<SystemStream>();
        EXPECT_EQ(gdip::saveImageToStream(h, *stream, kGif, nullptr), Status::ValueOverflow) << size.width();
        EXPECT_TRUE(stream->bytes().isEmpty()) << "nothing is written";
        gdip::disposeImage(h);
    }
    Handle h = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(65535, 1, 0, pf::k32bppARGB, {}, h), Status::Ok);
    const QByteArray bytes = saved(h, kGif);
    Handle back = 0;
    ASSERT_EQ(gdip::loadImageFromBytes(bytes, back), Status::Ok);
    EXPECT_EQ(sizeOf(back), QSize(65535, 1));
    gdip::disposeImage(back);
    gdip::disposeImage(h);
}

// Rectangles built from caller values near the ends of int: refused, and
// no arithmetic on them overflows (UBSan would end the test).
TEST_F(GdipTest, EdgeRectanglesFromCallersAreRefusedWithoutOverflow)
{
    Handle h = makePicture();
    const gdip::Rect edges[] = {
        {INT_MAX - 2, 0, 8, 1}, {0, INT_MAX - 2, 1, 8}, {INT_MIN, 0, 8, 1},       {0, INT_MIN, 1, 8},
        {-1, 0, INT_MAX, 1},    {0, -1, 1, INT_MAX},    {INT_MAX, INT_MAX, 1, 1}, {1, 1, INT_MAX, INT_MAX},
        {0, 0, INT_MIN, 1},     {2, 2, -1, -1},
    };
    for (const gdip::Rect& r : edges) {
        gdip::BitmapData data;
        EXPECT_EQ(gdip::bitmapLockBits(h, &r, gdip::lock::kRead, pf::k32bppARGB, data), Status::InvalidParameter)
            << r.X << "," << r.Y << " " << r.Width << "×" << r.Height;
        Handle clone = 0;
        EXPECT_EQ(gdip::cloneBitmapArea(r.X, r.Y, r.Width, r.Height, pf::k32bppARGB, h, clone),
                  Status::InvalidParameter);
        EXPECT_EQ(clone, 0u);
    }
    // Clip offsets and blit positions past int.
    Handle graphics = 0, cached = 0;
    ASSERT_EQ(gdip::getImageGraphicsContext(h, graphics), Status::Ok);
    ASSERT_EQ(gdip::setClipRectI(graphics, 0, 0, 4, 4, gdip::CombineMode::Replace), Status::Ok);
    EXPECT_EQ(gdip::translateClip(graphics, 3e9f, -3e9f), Status::Ok);
    bool empty = false;
    EXPECT_EQ(gdip::isClipEmpty(graphics, empty), Status::Ok);
    EXPECT_FALSE(empty) << "moved far away, not lost";
    ASSERT_EQ(gdip::resetClip(graphics), Status::Ok);
    ASSERT_EQ(gdip::createCachedBitmap(h, graphics, cached), Status::Ok);
    ASSERT_EQ(gdip::translateWorldTransform(graphics, 10, 10, gdip::MatrixOrder::Prepend), Status::Ok);
    EXPECT_EQ(gdip::drawCachedBitmap(graphics, cached, INT_MAX, INT_MAX), Status::Ok) << "off every surface";
    gdip::deleteCachedBitmap(cached);
    gdip::deleteGraphics(graphics);
    gdip::disposeImage(h);
}

// While a bitmap is locked its buffer stays: disposing it or drawing on it
// answers ObjectBusy and changes nothing; the unlock then writes back what
// the caller wrote, over pixels nobody drew on meanwhile.
TEST_F(GdipTest, ALockedBitmapIsNeitherFreedNorDrawnOn)
{
    Handle h = 0, graphics = 0, brush = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(8, 8, 0, pf::k32bppARGB, {}, h), Status::Ok);
    ASSERT_EQ(gdip::getImageGraphicsContext(h, graphics), Status::Ok);
    ASSERT_EQ(gdip::createSolidFill(0xFFFF0000, brush), Status::Ok);
    gdip::BitmapData data;
    ASSERT_EQ(gdip::bitmapLockBits(h, nullptr, gdip::lock::kRead | gdip::lock::kWrite, pf::k32bppARGB, data),
              Status::Ok);
    EXPECT_EQ(gdip::disposeImage(h), Status::ObjectBusy);
    EXPECT_EQ(gdip::fillRectangle(graphics, brush, 0, 0, 8, 8), Status::ObjectBusy);
    EXPECT_EQ(gdip::graphicsClear(graphics, 0xFF00FF00), Status::ObjectBusy);
    std::memset(data.Scan0, 0x11, 4);  // the buffer is still there to write
    ASSERT_EQ(gdip::bitmapUnlockBits(h, data), Status::Ok);
    EXPECT_EQ(pixel(h, 0, 0), 0x11111111u);
    EXPECT_EQ(pixel(h, 5, 5), 0u) << "nothing was drawn while locked";
    EXPECT_EQ(gdip::fillRectangle(graphics, brush, 0, 0, 8, 8), Status::Ok);
    EXPECT_EQ(pixel(h, 5, 5), 0xFFFF0000u);
    gdip::deleteBrush(brush);
    gdip::deleteGraphics(graphics);
    EXPECT_EQ(gdip::disposeImage(h), Status::Ok);
}

// Drawing on the default 32bppARGB bitmap goes through a premultiplied
// copy; straight values set between drawing calls stay exact in reads,
// locks and saved files, and drawn pixels read as drawn.
TEST_F(GdipTest, StraightPixelsStayExactBetweenDrawingCalls)
{
    Handle h = 0, graphics = 0, white = 0, halfRed = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(8, 4, 0, pf::k32bppARGB, {}, h), Status::Ok);
    ASSERT_EQ(gdip::getImageGraphicsContext(h, graphics), Status::Ok);
    ASSERT_EQ(gdip::createSolidFill(0xFFFFFFFF, white), Status::Ok);
    ASSERT_EQ(gdip::createSolidFill(0x80FF0000, halfRed), Status::Ok);
    const gdip::ARGB values[] = {0x00ABCDEF, 0x01FFFFFF, 0x01123456, 0x80123456, 0xFF123456};
    for (const gdip::ARGB c : values) {
        ASSERT_EQ(gdip::fillRectangle(graphics, white, 4, 0, 4, 4), Status::Ok);
        ASSERT_EQ(gdip::bitmapSetPixel(h, 1, 1, c), Status::Ok);
        ASSERT_EQ(gdip::fillRectangle(graphics, halfRed, 4, 0, 4, 4), Status::Ok);
        EXPECT_EQ(pixel(h, 1, 1), c) << std::hex << c;
        EXPECT_EQ(pixel(h, 5, 1), 0xFFFF7F7Fu) << "50% red over white";
        gdip::BitmapData data;
        ASSERT_EQ(gdip::bitmapLockBits(h, nullptr, gdip::lock::kRead, pf::k32bppARGB, data), Status::Ok);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(data.Scan0 + data.Stride)[1], c);
        ASSERT_EQ(gdip::bitmapUnlockBits(h, data), Status::Ok);
        Handle back = 0;
        ASSERT_EQ(gdip::loadImageFromBytes(saved(h, kPng), back), Status::Ok);
        EXPECT_EQ(pixel(back, 1, 1), c) << "saved as set";
        gdip::disposeImage(back);
    }
    gdip::deleteBrush(halfRed);
    gdip::deleteBrush(white);
    gdip::deleteGraphics(graphics);
    gdip::disposeImage(h);
}

// PNG files read directly by libpng (PngReader.h) against Qt's reader.
namespace {

struct PngCase {
    const char* what;
    int colourType, depth;
    gdip::PngRead expected;
    int paletteSize = 0;
    int transparent = 0;  // tRNS: that many palette alphas, or a transparent grey or RGB colour
    bool interlaced = false;
    bool extras = false;  // sRGB, a resolution and texts before and after the pixels
    bool gamma = false;   // gAMA alone
};

void appendBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

struct PngParts {
    int width, height;
    const PngCase* kind;
    png_color* palette;
    png_byte* alphas;
    png_color_16* colour;
    png_byte** rows;
};

// libpng's writer; it may jump back here, so nothing in this frame has a destructor.
bool writePngParts(png_structp png, png_infop info, const PngParts& p)
{
    if (setjmp(png_jmpbuf(png))) return false;
    const PngCase& c = *p.kind;
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), c.depth, c.colourType,
                 c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (c.paletteSize) png_set_PLTE(png, info, p.palette, c.paletteSize);
    if (c.transparent) png_set_tRNS(png, info, p.alphas, c.paletteSize ? c.transparent : 0, p.colour);
    png_text texts[2] = {};
    texts[0].compression = texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[0].key = const_cast<char*>("Title");
    texts[0].text = const_cast<char*>("Evening sky");
    texts[1].key = const_cast<char*>("Comment");
    texts[1].text = const_cast<char*>("written after the pixels");
    if (c.extras) {
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        png_set_pHYs(png, info, 5000, 4000, PNG_RESOLUTION_METER);
        png_set_text(png, info, &texts[0], 1);
    }
    if (c.gamma) png_set_gAMA(png, info, 0.5);
    png_write_info(png, info);
    png_write_image(png, p.rows);
    if (c.extras) png_set_text(png, info, &texts[1], 1);
    png_write_end(png, info);
    return true;
}

// A width × height file of the case's kind whose samples vary with the
// position; palette indexes run past a short palette.
QByteArray pngFile(const PngCase& c, int width = 37, int height = 23)
{
    const int channels = c.colourType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                         : c.colourType == PNG_COLOR_TYPE_RGB        ? 3
                         : c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                     : 1;
    const int rowBytes = (width * channels * c.depth + 7) / 8;
    const int top = (1 << c.depth) - 1;
    std::vector<png_byte> pixels(size_t(rowBytes * height), 0);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * channels; ++i) {
            const int sample = ((i * 7 + y * 13) ^ (i * y)) & top;
            png_byte* row = pixels.data() + y * rowBytes;
            if (c.depth == 16) {
                row[2 * i] = png_byte(sample >> 8);
                row[2 * i + 1] = png_byte(sample);
            } else {
                const int bit = i * c.depth;  // samples fill each byte from its high bits
                row[bit / 8] |= png_byte(sample << (8 - c.depth - bit % 8));
            }
        }
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    for (int i = 0; i < c.paletteSize; ++i) {
        palette.push_back({png_byte(i * 40), png_byte(255 - i), png_byte(i * 3)});
        alphas.push_back(png_byte(i * 50));
    }
    png_color_16 colour{0, 7, 9, 11, 3};
    std::vector<png_byte*> rows;
    for (int y = 0; y < height; ++y) rows.push_back(pixels.data() + y * rowBytes);
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_check_for_invalid_index(png, 0);  // indexes past the palette are written as they are
    const bool written =
        writePngParts(png, info, {width, height, &c, palette.data(), alphas.data(), &colour, rows.data()});
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(written) << c.what;
    return out;
}

// What Qt's reader gives for the bytes, in the formats the layer keeps:
// indexed pictures with every index coloured, alpha as 32bppARGB, the rest
// as 24bppRGB.
QImage qtDecoded(const QByteArray& bytes, int32_t& format)
{
    const QImage image = QImage::fromData(bytes, "png");
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_Indexed8) {
        format = image.format() == QImage::Format_Mono ? pf::k1bppIndexed : pf::k8bppIndexed;
        return gdip::withEveryIndexColoured(image);
    }
    format = image.hasAlphaChannel() ? pf::k32bppARGB : pf::k24bppRGB;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_BGR888);
}

void expectSamePicture(const QImage& actual, const QImage& expected, const std::string& what)
{
    ASSERT_EQ(actual.format(), expected.format()) << what;
    ASSERT_EQ(actual.size(), expected.size()) << what;
    EXPECT_EQ(actual.colorTable(), expected.colorTable()) << what;
    const bool indexed = actual.format() == QImage::Format_Mono || actual.format() == QImage::Format_Indexed8;
    int different = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            different += indexed ? actual.pixelIndex(x, y) != expected.pixelIndex(x, y)
                                 : actual.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(different, 0) << what;
    EXPECT_EQ(actual.dotsPerMeterX(), expected.dotsPerMeterX()) << what;
    EXPECT_EQ(actual.dotsPerMeterY(), expected.dotsPerMeterY()) << what;
    EXPECT_EQ(actual.offset(), expected.offset()) << what;
    EXPECT_EQ(actual.textKeys(), expected.textKeys()) << what;
    for (const QString& key : expected.textKeys()) EXPECT_EQ(actual.text(key), expected.text(key)) << what;
    EXPECT_EQ(actual.colorSpace(), expected.colorSpace()) << what;
}

// The offset of the first chunk of that type's length field.
qsizetype chunkAt(const QByteArray& bytes, const char* type) { return bytes.indexOf(type) - 4; }

// Sets a chunk's CRC for its type and data as they now are.
void fixCrc(QByteArray& bytes, qsizetype chunk)
{
    const uint32_t length = qFromBigEndian<uint32_t>(bytes.constData() + chunk);
    const auto* typeAndData = reinterpret_cast<const Bytef*>(bytes.constData() + chunk + 4);
    qToBigEndian(uint32_t(crc32(0, typeAndData, uInt(length + 4))), bytes.data() + chunk + 8 + length);
}
}  // namespace

// Each kind the direct reader takes gives what Qt's reader gave, pixel for
// pixel with the same colour table and properties, through the reader and
// through loading; the kinds it leaves still load as Qt reads them.
TEST_F(GdipTest, CommonPngFilesReadDirectlyGiveWhatQtsReaderGives)
{
    using gdip::PngRead;
    const PngCase cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 8, PngRead::Decoded},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PngRead::Decoded},
        {"RGB", PNG_COLOR_TYPE_RGB, 8, gdip::PngRead::Decoded},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, PngRead::Decoded},
        {"RGBA interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, PngRead::Decoded, 0, 0, true},
        {"RGB, sRGB, resolution, texts", PNG_COLOR_TYPE_RGB, 8, PngRead::Decoded, 0, 0, false, true},
        {"grey, sRGB, resolution, texts", PNG_COLOR_TYPE_GRAY, 8, PngRead::Decoded, 0, 0, false, true},
        {"8-bit palette, indexes past it", PNG_COLOR_TYPE_PALETTE, 8, PngRead::Decoded, 200},
        {"8-bit palette with alphas", PNG_COLOR_TYPE_PALETTE, 8, PngRead::Decoded, 256, 100},
        {"4-bit palette with alphas", PNG_COLOR_TYPE_PALETTE, 4, PngRead::Decoded, 16, 5},
        {"4-bit palette, interlaced, indexes past it", PNG_COLOR_TYPE_PALETTE, 4, PngRead::Decoded, 11, 0, true},
        {"2-bit palette", PNG_COLOR_TYPE_PALETTE, 2, PngRead::Decoded, 4},
        {"1-bit palette", PNG_COLOR_TYPE_PALETTE, 1, PngRead::Decoded, 2, 1},
        {"1-bit palette of one colour", PNG_COLOR_TYPE_PALETTE, 1, PngRead::Decoded, 1},
        {"16-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 16, PngRead::NotHandled},
        {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16, PngRead::NotHandled},
        {"4-bit grey", PNG_COLOR_TYPE_GRAY, 4, PngRead::NotHandled},
        {"RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 8, PngRead::NotHandled, 0, 1},
        {"grey with a gamma alone", PNG_COLOR_TYPE_GRAY, 8, PngRead::NotHandled, 0, 0, false, false, true},
    };
    for (const PngCase& c : cases) {
        const QByteArray bytes = pngFile(c);
        int32_t expectedFormat = 0;
        const QImage expected = qtDecoded(bytes, expectedFormat);
        ASSERT_FALSE(expected.isNull()) << c.what;
        QImage direct;
        int32_t format = 0;
        ASSERT_EQ(
            gdip::readPng({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())}, direct, format),
            c.expected)
            << c.what;
        if (c.expected == PngRead::Decoded) {
            expectSamePicture(direct, expected, std::string("read: ") + c.what);
            EXPECT_EQ(format, expectedFormat) << c.what;
        }
        Handle h = 0;
        ASSERT_EQ(gdip::loadImageFromBytes(bytes, h), Status::Ok) << c.what;
        gdip::getImagePixelFormat(h, format);
        EXPECT_EQ(format, expectedFormat) << c.what;
        expectSamePicture(gdip::findImage(h)->surface->image(), expected, std::string("loaded: ") + c.what);
        gdip::disposeImage(h);
    }
}

// A thumbnail is the smooth scale of the picture's premultiplied pixels,
// whichever layout they were decoded to.
TEST_F(GdipTest, AThumbnailIsTheSmoothScaleOfEveryDecodedLayout)
{
    const PngCase kinds[] = {{"RGB", PNG_COLOR_TYPE_RGB, 8, gdip::PngRead::Decoded},
                             {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, gdip::PngRead::Decoded}};
    for (const PngCase& c : kinds) {
        Handle h = 0;
        ASSERT_EQ(gdip::loadImageFromBytes(pngFile(c), h), Status::Ok) << c.what;
        const QImage decoded = gdip::findImage(h)->surface->image();
        for (const QSize size : {QSize(5, 4), QSize(60, 50)}) {
            Handle thumb = 0;
            ASSERT_EQ(gdip::getImageThumbnail(h, uint32_t(size.width()), uint32_t(size.height()), thumb), Status::Ok);
            EXPECT_EQ(gdip::findImage(thumb)->surface->image(), gfx::smoothScaled(decoded, size.width(), size.height()))
                << c.what << " at " << size.width() << "x" << size.height();
            gdip::disposeImage(thumb);
        }
        gdip::disposeImage(h);
    }
}

TEST_F(GdipTest, DamagedPngFilesFailWithoutCrashing)
{
    const QByteArray whole = pngFile({"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, gdip::PngRead::Decoded});
    const qsizetype idat = chunkAt(whole, "IDAT");
    const qsizetype idatLength = qFromBigEndian<uint32_t>(whole.constData() + idat);
    QByteArray dataFlipped = whole, crcFlipped = whole, zlibBroken = whole;
    dataFlipped[idat + 8 + idatLength / 2] = char(dataFlipped[idat + 8 + idatLength / 2] ^ 0x10);
    crcFlipped[idat + 8 + idatLength] = char(crcFlipped[idat + 8 + idatLength] ^ 0x01);
    zlibBroken[idat + 8] = char(zlibBroken[idat + 8] ^ 0x01);  // the zlib header's check fails
    fixCrc(zlibBroken, idat);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut in the pixels", whole.left(idat + 8 + idatLength / 2)},
        {"cut after the header", whole.left(chunkAt(whole, "IHDR") + 25)},
        {"pixel data changed", dataFlipped},
        {"CRC changed", crcFlipped},
        {"zlib stream broken, CRC right", zlibBroken},
    };
    for (const auto& c : cases) {
        QImage image;
        int32_t format = 0;
        EXPECT_EQ(gdip::readPng({reinterpret_cast<const uint8_t*>(c.bytes.constData()), size_t(c.bytes.size())}, image,
                                format),
                  gdip::PngRead::Failed)
            << c.what;
        EXPECT_TRUE(image.isNull()) << c.what;
        Handle h = 7;
        EXPECT_EQ(gdip::loadImageFromBytes(c.bytes, h), Status::UnknownImageFormat) << c.what;
        EXPECT_EQ(h, 0u) << c.what;
    }
}

// The chunks' CRCs guard the compressed bytes; the zlib stream's Adler-32
// over the inflated bytes is not checked again by the direct reader, so a
// file whose encoder got only that wrong still reads (Qt's reader refuses it).
TEST_F(GdipTest, PngWithAWrongAdler32UnderRightCrcsReadsDirectly)
{
    const QByteArray whole = pngFile({"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, gdip::PngRead::Decoded});
    const qsizetype idat = chunkAt(whole, "IDAT");
    const qsizetype idatLength = qFromBigEndian<uint32_t>(whole.constData() + idat);
    QByteArray bytes = whole;
    bytes[idat + 8 + idatLength - 1] = char(bytes[idat + 8 + idatLength - 1] ^ 0x01);  // the Adler-32's last byte
    fixCrc(bytes, idat);
    ASSERT_TRUE(QImage::fromData(bytes, "png").isNull());
    QImage image;
    int32_t format = 0;
    ASSERT_EQ(gdip::readPng({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())}, image, format),
              gdip::PngRead::Decoded);
    int32_t expectedFormat = 0;
    expectSamePicture(image, qtDecoded(whole, expectedFormat), "wrong Adler-32");
}

// A header asking for more than the layer's size limit is refused before
// any pixel buffer is made: the file's pixels are far too few for its size,
// which a reader that went on would find.
TEST_F(GdipTest, PngHeadersPastTheSizeLimitAreRefusedBeforeAllocating)
{
    QByteArray bytes = pngFile({"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, gdip::PngRead::Decoded});
    const qsizetype header = chunkAt(bytes, "IHDR");
    const struct {
        uint32_t width, height;
        gdip::PngRead expected;
    } cases[] = {
        {20000, 20000, gdip::PngRead::TooLarge},
        {16385, 16384, gdip::PngRead::TooLarge},
        {1000, 1000, gdip::PngRead::Failed},  // fits: made, then its pixels are missing
    };
    for (const auto& c : cases) {
        qToBigEndian(c.width, bytes.data() + header + 8);
        qToBigEndian(c.height, bytes.data() + header + 12);
        fixCrc(bytes, header);
        QImage image;
        int32_t format = 0;
        EXPECT_EQ(
            gdip::readPng({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())}, image, format),
            c.expected)
            << c.width << " × " << c.height;
    }
    Handle h = 7;
    EXPECT_EQ(gdip::loadImageFromBytes(bytes, h), Status::UnknownImageFormat);
    qToBigEndian(uint32_t(20000), bytes.data() + header + 8);
    qToBigEndian(uint32_t(20000), bytes.data() + header + 12);
    fixCrc(bytes, header);
    EXPECT_EQ(gdip::loadImageFromBytes(bytes, h), Status::OutOfMemory);
    EXPECT_EQ(h, 0u);
}

namespace {
// Whether the bytes begin with one of the codec's patterns under its mask.
bool matchesSignature(const gdip::ImageCodecInfo& codec, const QByteArray& bytes)
{
    for (uint32_t k = 0; k < codec.SigCount; ++k) {
        bool match = bytes.size() >= qsizetype(codec.SigSize);
        for (uint32_t i = 0; i < codec.SigSize && match; ++i)
            match = (uint8_t(bytes[i]) & uint8_t(codec.SigMask[k * codec.SigSize + i])) ==
                    uint8_t(codec.SigPattern[k * codec.SigSize + i]);
        if (match) return true;
    }
    return false;
}
}  // namespace

// Every codec gives its signatures; a file the layer saves (an icon Qt
// writes, for ICO) matches its own codec's and no other bitmap codec's, and
// the metafiles' are recognised and refused.
TEST_F(GdipTest, CodecsGiveTheSignaturesTheirFilesBeginWith)
{
    std::vector<gdip::ImageCodecInfo> decoders, encoders;
    ASSERT_EQ(gdip::getImageDecoders(decoders), Status::Ok);
    ASSERT_EQ(gdip::getImageEncoders(encoders), Status::Ok);
    ASSERT_EQ(decoders.size(), 8u);
    for (const auto& c : decoders) {
        SCOPED_TRACE(c.FormatDescription.toStdString());
        EXPECT_GE(c.SigCount, 1u);
        EXPECT_GE(c.SigSize, 2u);
        EXPECT_EQ(c.SigPattern.size(), qsizetype(c.SigCount * c.SigSize));
        EXPECT_EQ(c.SigMask.size(), c.SigPattern.size());
    }
    Handle picture = makePicture();
    for (const auto& e : encoders) {
        SCOPED_TRACE(e.FormatDescription.toStdString());
        const QByteArray bytes = saved(picture, e.Clsid);
        for (const auto& d : decoders)
            EXPECT_EQ(matchesSignature(d, bytes), d.Clsid == e.Clsid) << d.FormatDescription.toStdString();
    }
    gdip::disposeImage(picture);

    QBuffer icon;
    icon.open(QIODevice::WriteOnly);
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(&icon, "ico"));
    const auto ico =
        std::find_if(decoders.begin(), decoders.end(), [](const auto& d) { return d.FormatDescription == "ICO"; });
    ASSERT_NE(ico, decoders.end());
    EXPECT_TRUE(matchesSignature(*ico, icon.data()));
    Handle fromIcon = 0;
    ASSERT_EQ(gdip::loadImageFromBytes(icon.data(), fromIcon), Status::Ok);
    gdip::disposeImage(fromIcon);

    // Metafile headers: recognised by their signatures and refused.
    QByteArray emf(88, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
    const QByteArray placeable("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
    const QByteArray memory("\x01\0\x09\0\0\x03\0\0\0\0\0\0\0\0\0\0\0\0", 18);
    for (const QByteArray& metafile : {emf, placeable, memory}) {
        const bool known = std::any_of(decoders.begin(), decoders.end(), [&](const auto& d) {
            return (d.FormatDescription == "EMF" || d.FormatDescription == "WMF") && matchesSignature(d, metafile);
        });
        EXPECT_TRUE(known);
        Handle h = 0;
        EXPECT_EQ(gdip::loadImageFromBytes(metafile, h), Status::UnknownImageFormat);
        EXPECT_EQ(h, 0u);
    }
}
