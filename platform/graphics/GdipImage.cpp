#include "platform/graphics/GdipImage.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GifWriter.h"
#include "platform/graphics/PngReader.h"
#include "platform/graphics/SmoothScale.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace pw::gdip {

using gfx::Kind;

namespace guid {
const QUuid kFormatUndefined("{B96B3CA9-0728-11D3-9D7B-0000F81EF32E}");
const QUuid kFormatMemoryBMP("{B96B3CAA-0728-11D3-9D7B-0000F81EF32E}");
const QUuid kFormatBMP("{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}");
const QUuid kFormatEMF("{B96B3CAC-0728-11D3-9D7B-0000F81EF32E}");
const QUuid kFormatWMF("{B96B3CAD-0728-11D3-9D7B-0000F81EF32E}");
const QUuid kFormatJPEG("{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}");
const QUuid kFormatPNG("{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}");
const QUuid kFormatGIF("{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}");
const QUuid kFormatTIFF("{B96B3CB1-0728-11D3-9D7B-0000F81EF32E}");
const QUuid kFormatEXIF("{B96B3CB2-0728-11D3-9D7B-0000F81EF32E}");
const QUuid kFormatIcon("{B96B3CB5-0728-11D3-9D7B-0000F81EF32E}");
const QUuid kFrameDimensionTime("{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}");
const QUuid kFrameDimensionPage("{7462DC86-6180-4C7E-8E3F-EE7333A7A483}");
const QUuid kEncoderQuality("{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}");
}  // namespace guid

namespace {

// The codecs: GDI+'s built-in set, in the order it reports them. The Qt
// format name is what reads or writes it here (empty: decoding only by
// sniffing, or none).
struct Codec {
    const char* clsid;
    const char* description;
    const char* extensions;
    const char* mime;
    const QUuid* format;
    const char* qtFormat;
    bool encoder;
    // The signatures: count patterns of size bytes, then as many masks.
    uint32_t sigCount;
    uint32_t sigSize;
    std::string_view sigPatterns;
    std::string_view sigMasks;
};

// Signature bytes, beside the codecs that read them. An EMF file begins
// with the record type 1 and has " EMF" at offset 40; a WMF file either
// with the placeable header's key D7 CD C6 9A or with a memory metafile's
// type 1, header size 9 and version 0x300.
using namespace std::string_view_literals;
constexpr std::string_view kEmfPattern =
    "\x01\0\0\0"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    " EMF"sv;
constexpr std::string_view kEmfMask =
    "\xFF\xFF\xFF\xFF"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "\xFF\xFF\xFF\xFF"sv;
static_assert(kEmfPattern.size() == 44 && kEmfMask.size() == 44);
constexpr uint32_t kFlagEncoder = 1, kFlagDecoder = 2, kFlagBitmap = 4, kFlagVector = 8, kFlagBuiltin = 0x10000;
const Codec kCodecs[] = {
    {"{557CF400-1A04-11D3-9A73-0000F81EF32E}", "BMP", "*.BMP;*.DIB;*.RLE", "image/bmp", &guid::kFormatBMP, "bmp", true,
     1, 2, "BM"sv, "\xFF\xFF"sv},
    {"{557CF401-1A04-11D3-9A73-0000F81EF32E}", "JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF", "image/jpeg", &guid::kFormatJPEG,
     "jpeg", true, 1, 2, "\xFF\xD8"sv, "\xFF\xFF"sv},
    {"{557CF402-1A04-11D3-9A73-0000F81EF32E}", "GIF", "*.GIF", "image/gif", &guid::kFormatGIF, "gif", true, 2, 6,
     "GIF89aGIF87a"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv},
    {"{557CF403-1A04-11D3-9A73-0000F81EF32E}", "EMF", "*.EMF", "image/x-emf", &guid::kFormatEMF, "", false, 1, 44,
     kEmfPattern, kEmfMask},
    {"{557CF404-1A04-11D3-9A73-0000F81EF32E}", "WMF", "*.WMF", "image/x-wmf", &guid::kFormatWMF, "", false, 2, 6,
     "\xD7\xCD\xC6\x9A\0\0\x01\0\x09\0\0\x03"sv, "\xFF\xFF\xFF\xFF\0\0\xFF\xFF\xFF\xFF\xFF\xFF"sv},
    {"{557CF405-1A04-11D3-9A73-0000F81EF32E}", "TIFF", "*.TIF;*.TIFF", "image/tiff", &guid::kFormatTIFF, "tiff", true,
     2, 4, "II*\0MM\0*"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv},
    {"{557CF406-1A04-11D3-9A73-0000F81EF32E}", "PNG", "*.PNG", "image/png", &guid::kFormatPNG, "png", true, 1, 8,
     "\x89PNG\r\n\x1A\n"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv},
    {"{557CF407-1A04-11D3-9A73-0000F81EF32E}", "ICO", "*.ICO", "image/x-icon", &guid::kFormatIcon, "ico", false, 1, 4,
     "\0\0\x01\0"sv, "\xFF\xFF\xFF\xFF"sv},
};

// The codec whose signature the file's first bytes match, or null.
const Codec* codecOfSignature(const QByteArray& head)
{
    for (const Codec& c : kCodecs)
        for (uint32_t k = 0; k < c.sigCount; ++k) {
            if (size_t(head.size()) < c.sigSize) continue;
            bool match = true;
            for (uint32_t i = 0; i < c.sigSize && match; ++i) {
                const auto mask = uint8_t(c.sigMasks[k * c.sigSize + i]);
                match = (uint8_t(head[i]) & mask) == uint8_t(c.sigPatterns[k * c.sigSize + i]);
            }
            if (match) return &c;
        }
    return nullptr;
}

ImageCodecInfo infoOf(const Codec& c)
{
    ImageCodecInfo info;
    info.Clsid = QUuid(c.clsid);
    info.FormatID = *c.format;
    info.CodecName = QStringLiteral("Built-in %1 Codec").arg(QLatin1String(c.description));
    info.FormatDescription = QLatin1String(c.description);
    info.FilenameExtension = QLatin1String(c.extensions);
    info.MimeType = QLatin1String(c.mime);
    info.Flags = kFlagDecoder | kFlagBuiltin | (c.encoder ? kFlagEncoder : 0) |
                 (c.format == &guid::kFormatEMF || c.format == &guid::kFormatWMF ? kFlagVector : kFlagBitmap);
    info.SigCount = c.sigCount;
    info.SigSize = c.sigSize;
    info.SigPattern = QByteArray(c.sigPatterns.data(), qsizetype(c.sigPatterns.size()));
    info.SigMask = QByteArray(c.sigMasks.data(), qsizetype(c.sigMasks.size()));
    return info;
}

QUuid rawFormatOf(const QByteArray& qtFormat)
{
    for (const Codec& c : kCodecs)
        if (*c.qtFormat && qtFormat == c.qtFormat) return *c.format;
    if (qtFormat == "jpg") return guid::kFormatJPEG;
    if (qtFormat == "tif") return guid::kFormatTIFF;
    return {};
}

bool isIndexed(int32_t format)
{
    return format == pf::k1bppIndexed || format == pf::k4bppIndexed || format == pf::k8bppIndexed;
}

const QVector<QRgb>& classicColours()
{
    static const QVector<QRgb> colours = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                          0xFF008080, 0xFF808080, 0xFFC0C0C0, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                          0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
    return colours;
}

QVector<QRgb> defaultPalette(int32_t format)
{
    if (format == pf::k1bppIndexed) return {0xFF000000, 0xFFFFFFFF};
    if (format == pf::k4bppIndexed) return classicColours();
    return halftoneColours();
}

// The pixel depth a BMP file declares where the decoded image does not
// tell it (4-bit palettes, 32 bits without alpha); 0 when not known. After
// "BM" and 12 more bytes of file header comes the DIB header: its size
// (4 bytes) at offset 14, the bit count (2 bytes, little-endian) at 28, or
// at 24 in the 12-byte core header.
int fileBits(const QUuid& raw, const QByteArray& head)
{
    if (raw != guid::kFormatBMP || head.size() < 30) return 0;
    const bool core = qFromLittleEndian<uint32_t>(head.constData() + 14) == 12;
    return qFromLittleEndian<uint16_t>(head.constData() + (core ? 24 : 28));
}

// A decoded frame in the layer's formats: indexed kept, else 32bppARGB
// with alpha or 24bppRGB without (32bppRGB for a 32-bit file).
QImage normalised(const QImage& frame, int bits, int32_t& format)
{
    switch (frame.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            format = pf::k1bppIndexed;
            return withEveryIndexColoured(frame.convertToFormat(QImage::Format_Mono));
        case QImage::Format_Indexed8:
            format = bits == 4 && frame.colorCount() <= 16 ? pf::k4bppIndexed : pf::k8bppIndexed;
            return withEveryIndexColoured(frame);
        default:
            if (frame.hasAlphaChannel()) {
                format = pf::k32bppARGB;
                return frame.convertToFormat(QImage::Format_ARGB32);
            }
            format = bits == 32 ? pf::k32bppRGB : pf::k24bppRGB;
            return frame.convertToFormat(bits == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    }
}

constexpr qint64 kMaxDecodedBytes = qint64(1) << 30;

// Whether a buffer of that size in that format stays within the limit;
// computed without overflow for any int size.
bool fitsLimit(qint64 width, qint64 height, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    if (width <= 0 || height <= 0) return true;
    const qint64 stride = (width * bits + 31) / 32 * 4;
    return stride <= kMaxPixelBytes && stride * height <= kMaxPixelBytes;
}

bool fitsLimit(QSize size, QImage::Format format) { return fitsLimit(size.width(), size.height(), format); }

// A rectangle of caller values; false when it is empty or its far edge
// would pass the largest int (QRect adds the size first).
bool checkedRect(int x, int y, int width, int height, QRect& out)
{
    if (width <= 0 || height <= 0 || qint64(x) + width > INT_MAX || qint64(y) + height > INT_MAX) return false;
    out = QRect(x, y, width, height);
    return true;
}

// Formats that hold one picture and whose first bytes name them beyond
// doubt. The reader then goes straight to that decoder instead of asking
// every plugin, and no frame count is needed.
//
//   signature                                 format
//   89 50 4E 47 0D 0A 1A 0A  ("\x89PNG\r\n\x1a\n")  png
//   FF D8 FF                                  jpeg
struct Signature {
    std::string_view bytes;
    const char* qtFormat;
};
constexpr Signature kSingleFrameSignatures[] = {
    {{"\x89PNG\r\n\x1a\n", 8}, "png"},
    {{"\xFF\xD8\xFF", 3}, "jpeg"},
};

const char* singleFrameFormat(const QByteArray& head)
{
    const std::string_view bytes(head.constData(), size_t(head.size()));
    for (const Signature& s : kSingleFrameSignatures)
        if (bytes.starts_with(s.bytes)) return s.qtFormat;
    return nullptr;
}

// Every frame Qt's readers give, in the layer's formats.
Status decodeFrames(const QByteArray& bytes, const QByteArray& head, const char* named, Image& image)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    reader.setAutoTransform(false);
    if (named) reader.setFormat(named);
    image.rawFormat = rawFormatOf(named ? QByteArray(named) : reader.format().toLower());
    if (image.rawFormat.isNull()) return Status::UnknownImageFormat;
    const int count = named ? 1 : std::max(1, reader.imageCount());
    qint64 decoded = 0;
    for (int i = 0; i < count; ++i) {
        // Every decoded frame is held as 32 bits a pixel at most.
        if (!fitsLimit(reader.size(), QImage::Format_ARGB32)) return Status::OutOfMemory;
        QImage frame;
        if (!reader.read(&frame) || frame.isNull()) break;
        if (!fitsLimit(frame.size(), QImage::Format_ARGB32)) return Status::OutOfMemory;
        // Every frame is kept decoded: a file of many large frames must not take all memory.
        decoded += frame.sizeInBytes();
        if (decoded > kMaxDecodedBytes) return Status::OutOfMemory;
        image.frames.push_back(frame);
        if (i + 1 < count && !reader.supportsAnimation() && !reader.jumpToNextImage()) break;
    }
    if (image.frames.empty()) return Status::UnknownImageFormat;
    for (QImage& frame : image.frames) frame = normalised(frame, fileBits(image.rawFormat, head), image.pixelFormat);
    return Status::Ok;
}

// A metafile: its picture drawn at its own size for the pixel calls when
// they first ask, not when it loads (drawn, it is played at the drawn size).
Status decodeMetafile(const QByteArray& bytes, std::shared_ptr<Image>& out)
{
    auto read = gfx::readMetafile(bytes);
    if (!read) return Status::UnknownImageFormat;
    auto metafile = std::make_shared<const gfx::Metafile>(std::move(*read));
    auto image = std::make_shared<Image>();
    image->rawFormat = metafile->enhanced ? guid::kFormatEMF : guid::kFormatWMF;
    image->pixelFormat = pf::k32bppPARGB;
    image->frameDimension = guid::kFrameDimensionPage;
    image->dpiX = float(metafile->dpiX * metafile->sizeScale);
    image->dpiY = float(metafile->dpiY * metafile->sizeScale);
    image->surface = std::make_shared<gfx::Surface>(metafile->size, QImage::Format_ARGB32_Premultiplied, [metafile] {
        return gfx::renderMetafile(*metafile, metafile->size);
    });
    image->metafile = std::move(metafile);
    out = std::move(image);
    return Status::Ok;
}

Status decode(const QByteArray& bytes, std::shared_ptr<Image>& out)
{
    const QByteArray head = bytes.left(64);
    if (const Codec* codec = codecOfSignature(head); codec && !*codec->qtFormat) return decodeMetafile(bytes, out);
    const char* named = singleFrameFormat(head);
    auto image = std::make_shared<Image>();
    // Common PNG files go straight into their pixels; the rest, and any
    // file that reader fails on, to Qt's readers.
    QImage png;
    const PngRead direct = named && std::strcmp(named, "png") == 0
                               ? readPng({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())},
                                         png, image->pixelFormat)
                               : PngRead::NotHandled;
    if (direct == PngRead::TooLarge) return Status::OutOfMemory;
    if (direct == PngRead::Decoded) {
        image->rawFormat = guid::kFormatPNG;
        image->frames.push_back(std::move(png));
    } else if (Status s = decodeFrames(bytes, head, named, *image); s != Status::Ok) {
        return s;
    }
    const QImage& first = image->frames.front();
    image->frameDimension =
        image->rawFormat == guid::kFormatGIF ? guid::kFrameDimensionTime : guid::kFrameDimensionPage;
    if (first.dotsPerMeterX() > 0) image->dpiX = float(first.dotsPerMeterX() * 0.0254);
    if (first.dotsPerMeterY() > 0) image->dpiY = float(first.dotsPerMeterY() * 0.0254);
    image->surface = std::make_shared<gfx::Surface>(first);
    if (image->frames.size() == 1) image->frames.clear();  // the surface holds the one frame
    out = std::move(image);
    return Status::Ok;
}

Handle addImage(std::shared_ptr<Image> image) { return table().add(Kind::Image, std::move(image)); }

std::shared_ptr<Image> newBitmap(QImage pixels, int32_t format)
{
    auto image = std::make_shared<Image>();
    image->pixelFormat = format;
    image->rawFormat = guid::kFormatMemoryBMP;
    image->frameDimension = guid::kFrameDimensionPage;
    image->surface = std::make_shared<gfx::Surface>(std::move(pixels));
    return image;
}

Status encode(const Image& image, const QUuid& encoder, const EncoderParameters* parameters, QByteArray& out)
{
    const Codec* codec = nullptr;
    for (const Codec& c : kCodecs)
        if (c.encoder && QUuid(c.clsid) == encoder) codec = &c;
    if (!codec) return Status::FileNotFound;  // what GDI+ answers for an unknown encoder
    int quality = -1;
    if (parameters) {
        for (const EncoderParameter& p : *parameters) {
            if (p.Guid != guid::kEncoderQuality || codec->format != &guid::kFormatJPEG) continue;
            if (p.Values.size() != 1 || p.Values[0] > 100) return Status::InvalidParameter;
            quality = int(p.Values[0]);
        }
    }
    const QImage pixels = image.surface->image();
    if (codec->format == &guid::kFormatGIF) {
        if (!gfx::fitsGif(pixels.size())) return Status::ValueOverflow;
        out = gfx::writeGif({pixels});
        return out.isEmpty() ? Status::GenericError : Status::Ok;
    }
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, codec->qtFormat);
    writer.setQuality(quality);
    QImage toWrite = pixels;
    if (toWrite.format() == QImage::Format_BGR888) toWrite = toWrite.convertToFormat(QImage::Format_RGB32);
    return writer.write(toWrite) ? Status::Ok : Status::GenericError;
}

template <class F>
Status withImage(Handle h, F&& f)
{
    PW_GDIP_STARTED();
    auto image = findImage(h);
    if (!image) return Status::InvalidParameter;
    return f(*image);
}

}  // namespace

std::shared_ptr<Image> findImage(Handle h) { return table().get<Image>(h, Kind::Image); }

QImage::Format qtFormatOf(int32_t format)
{
    switch (format) {
        case pf::k1bppIndexed: return QImage::Format_Mono;
        case pf::k4bppIndexed:
        case pf::k8bppIndexed: return QImage::Format_Indexed8;
        // Both little-endian 16-bit words: grey 0–65535; RGB555 blue in
        // bits 0–4, green 5–9, red 10–14.
        case pf::k16bppGrayScale: return QImage::Format_Grayscale16;
        case pf::k16bppRGB555: return QImage::Format_RGB555;
        case pf::k24bppRGB: return QImage::Format_BGR888;
        case pf::k32bppRGB: return QImage::Format_RGB32;
        case pf::k32bppARGB: return QImage::Format_ARGB32;
        case pf::k32bppPARGB: return QImage::Format_ARGB32_Premultiplied;
        default: return QImage::Format_Invalid;
    }
}

QImage withEveryIndexColoured(QImage picture)
{
    int highest = 0;
    switch (picture.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB: highest = 1; break;
        case QImage::Format_Indexed8:
            for (int y = 0; y < picture.height(); ++y) {
                const uchar* row = picture.constScanLine(y);
                highest = std::max(highest, int(*std::max_element(row, row + picture.width())));
            }
            break;
        default: return picture;
    }
    if (picture.colorCount() <= highest) {
        QVector<QRgb> colours = picture.colorTable();
        colours.resize(highest + 1, 0xFF000000);
        picture.setColorTable(colours);
    }
    return picture;
}

QVector<QRgb> halftoneColours()
{
    QVector<QRgb> colours = classicColours();
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) colours.push_back(qRgb(r * 0x33, g * 0x33, b * 0x33));
    while (colours.size() < 256) colours.push_back(0xFF000000);
    return colours;
}

Status createBitmapFromScan0(int width, int height, int stride, int32_t format, std::span<const uint8_t> data,
                             Handle& bitmap)
{
    PW_GDIP_STARTED();
    bitmap = 0;
    const QImage::Format qt = qtFormatOf(format);
    if (width <= 0 || height <= 0) return Status::InvalidParameter;
    if (qt == QImage::Format_Invalid) return Status::NotImplemented;
    const int bits = format == pf::k4bppIndexed ? 4 : (format >> 8) & 0xFF;
    const qint64 rowBytes = (qint64(width) * bits + 7) / 8;
    const qint64 span = std::abs(qint64(stride));
    // The data must hold every row before anything is made.
    if (!data.empty() && (stride % 4 != 0 || span < rowBytes || qint64(data.size()) / span < height))
        return Status::InvalidParameter;
    if (!fitsLimit(width, height, qt)) return Status::OutOfMemory;
    QImage pixels(width, height, qt);
    if (pixels.isNull()) return Status::OutOfMemory;
    if (isIndexed(format)) pixels.setColorTable(defaultPalette(format));
    if (data.empty()) {
        pixels.fill(0);
    } else {
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = data.data() + (stride > 0 ? y : height - 1 - y) * span;
            if (format == pf::k4bppIndexed) {
                for (int x = 0; x < width; ++x) pixels.scanLine(y)[x] = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
            } else {
                std::memcpy(pixels.scanLine(y), row, size_t(rowBytes));
            }
        }
    }
    bitmap = addImage(newBitmap(std::move(pixels), format));
    return Status::Ok;
}

Status createBitmapFromImage(const QImage& source, int32_t format, Handle& bitmap)
{
    PW_GDIP_STARTED();
    bitmap = 0;
    const QImage::Format qt = qtFormatOf(format);
    if (source.isNull()) return Status::InvalidParameter;
    if (qt == QImage::Format_Invalid) return Status::NotImplemented;
    if (!fitsLimit(source.size(), qt)) return Status::OutOfMemory;
    bitmap = addImage(newBitmap(source.convertToFormat(qt), format));
    return Status::Ok;
}

Status createBitmapOnGdiBitmap(Handle gdiBitmap, Handle& bitmap)
{
    PW_GDIP_STARTED();
    bitmap = 0;
    auto surface = gdi::bitmapSurface(gdiBitmap);
    if (!surface) return Status::InvalidParameter;
    auto image = std::make_shared<Image>();
    image->pixelFormat = pf::k32bppRGB;
    image->rawFormat = guid::kFormatMemoryBMP;
    image->frameDimension = guid::kFrameDimensionPage;
    image->surface = std::move(surface);
    bitmap = addImage(std::move(image));
    return Status::Ok;
}

Status createBitmapFromHBITMAP(Handle gdiBitmap, Handle, Handle& bitmap)
{
    PW_GDIP_STARTED();
    bitmap = 0;
    auto surface = gdi::bitmapSurface(gdiBitmap);
    if (!surface) return Status::InvalidParameter;
    bitmap = addImage(newBitmap(surface->image().copy(), pf::k32bppRGB));
    return Status::Ok;
}

Status createHBITMAPFromBitmap(Handle bitmap, Handle& gdiBitmap, ARGB background)
{
    gdiBitmap = 0;
    return withImage(bitmap, [&](Image& image) {
        if (!fitsLimit(image.surface->size(), QImage::Format_ARGB32)) return Status::OutOfMemory;
        QImage pixels(image.surface->size(), QImage::Format_RGB32);
        pixels.fill(QColor::fromRgba(background | 0xFF000000u));
        const QImage source = image.surface->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < pixels.height(); ++y) {
            auto* d = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                const int a = qAlpha(s[x]);
                d[x] = qRgb(qRed(s[x]) + qRed(d[x]) * (255 - a) / 255, qGreen(s[x]) + qGreen(d[x]) * (255 - a) / 255,
                            qBlue(s[x]) + qBlue(d[x]) * (255 - a) / 255);
            }
        }
        gdiBitmap = gdi::createBitmapOn(std::make_shared<gfx::Surface>(std::move(pixels)));
        return Status::Ok;
    });
}

// BITMAPINFO, as createBitmapFromGdiDib reads it (little-endian):
//
//   OFFSET SIZE DESCRIPTION                                  CHECKED
//        0    4 biSize: header size, at least 40             ≥ 40 and ≤ the bytes given
//        4    4 biWidth                                      1 … 65535
//        8    4 biHeight: > 0 bottom-up rows, < 0 top-down   |h| 1 … 65535
//       12    2 biPlanes                                     not read
//       14    2 biBitCount: 1, 4, 8, 24 or 32                else NotImplemented
//       16    4 biCompression: 0 (BI_RGB) only               else NotImplemented
//       20   12 biSizeImage, resolutions                     not read
//       32    4 biClrUsed: colours in the table, 0 = 2^bits  ≤ 2^bits
//       36    4 biClrImportant                               not read
//   biSize    4 × colours: B, G, R, 0 for 1, 4, 8 bits        within the bytes given
//
// Rows are padded to 4 bytes; bits must hold every row.
Status createBitmapFromGdiDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, Handle& bitmap)
{
    PW_GDIP_STARTED();
    bitmap = 0;
    if (info.size() < 40) return Status::InvalidParameter;
    const uint8_t* p = info.data();
    const uint32_t headerSize = qFromLittleEndian<uint32_t>(p);
    const int32_t width = qFromLittleEndian<int32_t>(p + 4), rawHeight = qFromLittleEndian<int32_t>(p + 8);
    const int bitCount = qFromLittleEndian<uint16_t>(p + 14);
    const uint32_t compression = qFromLittleEndian<uint32_t>(p + 16), used = qFromLittleEndian<uint32_t>(p + 32);
    if (headerSize < 40 || headerSize > info.size() || width < 1 || width > 65535 || rawHeight == 0 ||
        rawHeight < -65535 || rawHeight > 65535)
        return Status::InvalidParameter;
    const int32_t formats[33] = {0,
                                 pf::k1bppIndexed,
                                 0,
                                 0,
                                 pf::k4bppIndexed,
                                 0,
                                 0,
                                 0,
                                 pf::k8bppIndexed,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 pf::k24bppRGB,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 pf::k32bppRGB};
    if (bitCount > 32 || !formats[bitCount] || compression != 0) return Status::NotImplemented;
    const int height = std::abs(rawHeight);
    const qint64 stride = (qint64(width) * bitCount + 31) / 32 * 4;
    if (qint64(bits.size()) < stride * height) return Status::InvalidParameter;
    QVector<QRgb> colours;
    if (bitCount <= 8) {
        const uint32_t count = used ? used : 1u << bitCount;
        if (count > (1u << bitCount) || headerSize + qint64(count) * 4 > qint64(info.size()))
            return Status::InvalidParameter;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* q = p + headerSize + 4 * i;
            colours.push_back(qRgb(q[2], q[1], q[0]));
        }
    }
    // Bottom-up rows come last row first: a negative stride over the same span.
    const int32_t signedStride = rawHeight > 0 ? -int32_t(stride) : int32_t(stride);
    if (Status s = createBitmapFromScan0(width, height, signedStride, formats[bitCount],
                                         bits.first(size_t(stride * height)), bitmap);
        s != Status::Ok)
        return s;
    if (!colours.isEmpty()) {
        auto guard = findImage(bitmap)->surface->pixels();
        QImage& pixels = *guard;
        while (colours.size() < pixels.colorCount()) colours.push_back(0xFF000000);
        pixels.setColorTable(colours);
    }
    return Status::Ok;
}

Status createBitmapFromGraphics(int width, int height, Handle graphics, Handle& bitmap)
{
    PW_GDIP_STARTED();
    bitmap = 0;
    if (!findGraphics(graphics)) return Status::InvalidParameter;
    return createBitmapFromScan0(width, height, 0, pf::k32bppPARGB, {}, bitmap);
}

Status createBitmapFromHICON(Handle iconHandle, Handle& bitmap)
{
    PW_GDIP_STARTED();
    bitmap = 0;
    auto icon = gdi::icon(iconHandle);
    if (!icon) return Status::InvalidParameter;
    return createBitmapFromImage(icon->image, pf::k32bppARGB, bitmap);
}

Status createHICONFromBitmap(Handle bitmap, Handle& icon)
{
    icon = 0;
    return withImage(bitmap, [&](Image& image) {
        icon = gdi::createIcon(image.surface->image());
        return icon ? Status::Ok : Status::OutOfMemory;
    });
}

Status bitmapSetResolution(Handle bitmap, float dpiX, float dpiY)
{
    return withImage(bitmap, [&](Image& image) {
        if (!(dpiX > 0) || !(dpiY > 0)) return Status::InvalidParameter;
        image.dpiX = dpiX;
        image.dpiY = dpiY;
        return Status::Ok;
    });
}

namespace {

// A file's image as loadImageFromFile makes it, before it has a handle:
// made on any thread.
struct DecodedImageFile {
    Status status = Status::Ok;
    std::shared_ptr<Image> image;
};

// How a thumbnail reads a picture: opaque pixels as they lie, others
// converted once for every thumbnail of it. The pass down the columns is
// shared by thumbnails of one height.
struct ThumbnailRead {
    QImage::Format format;
    bool opaque;
};

ThumbnailRead thumbnailReadOf(gfx::Surface& surface)
{
    const QImage::Format format = surface.format();
    const bool opaque = format == QImage::Format_RGB32;
    const bool threeBytes = format == QImage::Format_BGR888 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    return {opaque || threeBytes ? format : QImage::Format_ARGB32_Premultiplied, opaque};
}

DecodedImageFile decodeImageFile(const QString& fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return {Status::FileNotFound, {}};
    // Decoding reads the whole file first; no picture within the pixel limit
    // needs a larger one.
    if (file.size() > kMaxPixelBytes) return {Status::OutOfMemory, {}};
    DecodedImageFile out;
    out.status = decode(file.readAll(), out.image);
    return out;
}

QString imageFileAheadKey(const QString& fileName) { return QStringLiteral("gdip-image\n") + fileName; }

}  // namespace

Status loadImageFromFile(const QString& fileName, Handle& handle)
{
    PW_GDIP_STARTED();
    handle = 0;
    const std::optional<std::any> ahead = gfx::DecodeAheadBatch::take(imageFileAheadKey(fileName));
    DecodedImageFile decoded = ahead ? std::any_cast<DecodedImageFile>(*ahead) : decodeImageFile(fileName);
    if (decoded.status != Status::Ok) return decoded.status;
    handle = addImage(std::move(decoded.image));
    return Status::Ok;
}

void loadImageFromFileAhead(gfx::DecodeAheadBatch& batch, const QString& fileName, const std::vector<QSize>& thumbnails)
{
    batch.add(imageFileAheadKey(fileName), fileName, [fileName, thumbnails] {
        DecodedImageFile decoded = decodeImageFile(fileName);
        // A metafile's thumbnails are played at their size, never scaled
        // from its own pixels, which are not even made.
        if (decoded.status == Status::Ok && !decoded.image->metafile) {
            gfx::Surface& surface = *decoded.image->surface;
            const QSize own = surface.size();
            const ThumbnailRead read = thumbnailReadOf(surface);
            for (QSize size : thumbnails) {
                // -1 keeps the picture's own extent, as the callers ask.
                size = QSize(size.width() == -1 ? own.width() : size.width(),
                             size.height() == -1 ? own.height() : size.height());
                if (size != own && size.width() >= 1 && size.height() >= 1 && size.width() <= 65535 &&
                    size.height() <= 65535 && fitsLimit(size, QImage::Format_ARGB32_Premultiplied) &&
                    fitsLimit(own, QImage::Format_ARGB32_Premultiplied))
                    surface.scaleAhead(read.format, size.width(), size.height(), read.opaque);
            }
        }
        return std::any(std::move(decoded));
    });
}

Status loadImageFromStream(const Ref<SystemStream>& stream, Handle& handle)
{
    PW_GDIP_STARTED();
    handle = 0;
    if (!stream) return Status::InvalidParameter;
    std::shared_ptr<Image> image;
    if (Status s = decode(stream->bytes().mid(stream->pos()), image); s != Status::Ok) return s;
    image->source = stream;
    handle = addImage(std::move(image));
    return Status::Ok;
}

const char* qtFormatOfSignature(const QByteArray& head)
{
    const Codec* codec = codecOfSignature(head);
    return codec && *codec->qtFormat ? codec->qtFormat : nullptr;
}

Status loadImageFromBytes(const QByteArray& bytes, Handle& handle)
{
    PW_GDIP_STARTED();
    handle = 0;
    if (bytes.isEmpty()) return Status::InvalidParameter;
    std::shared_ptr<Image> image;
    if (Status s = decode(bytes, image); s != Status::Ok) return s;
    handle = addImage(std::move(image));
    return Status::Ok;
}

Status cloneImage(Handle h, Handle& clone)
{
    clone = 0;
    return withImage(h, [&](Image& image) {
        auto copy = std::make_shared<Image>(image);
        copy->lock.reset();
        copy->surface = image.surface->copy();  // copied on its first write
        clone = addImage(std::move(copy));
        return Status::Ok;
    });
}

Status cloneBitmapArea(int x, int y, int width, int height, int32_t format, Handle source, Handle& clone)
{
    clone = 0;
    return withImage(source, [&](Image& image) {
        QRect area;
        const QImage::Format qt = qtFormatOf(format);
        if (!checkedRect(x, y, width, height, area) || !QRect(QPoint(), image.surface->size()).contains(area))
            return Status::InvalidParameter;
        if (qt == QImage::Format_Invalid) return Status::NotImplemented;
        if (!fitsLimit(area.size(), qt)) return Status::OutOfMemory;
        // Indexed copies only of indexed images: nothing here picks a palette.
        if (isIndexed(format) && !isIndexed(image.pixelFormat)) return Status::InvalidParameter;
        QImage pixels = image.surface->image().copy(area);
        if (pixels.format() != qt) pixels = pixels.convertToFormat(qt);
        clone = addImage(newBitmap(std::move(pixels), format));
        return Status::Ok;
    });
}

Status getImageThumbnail(Handle h, uint32_t width, uint32_t height, Handle& thumb, const AbortCallback&)
{
    thumb = 0;
    return withImage(h, [&](Image& image) {
        if (width == 0 && height == 0) width = height = 120;
        if (width == 0 || height == 0 || width > 65535 || height > 65535) return Status::InvalidParameter;
        if (!fitsLimit(QSize(int(width), int(height)), QImage::Format_ARGB32_Premultiplied) ||
            !fitsLimit(image.surface->size(), QImage::Format_ARGB32_Premultiplied))
            return Status::OutOfMemory;
        // A metafile's thumbnail is the picture played at that size.
        if (image.metafile) {
            QImage played = gfx::renderMetafile(*image.metafile, QSize(int(width), int(height)));
            if (played.isNull()) return Status::OutOfMemory;
            thumb = addImage(newBitmap(std::move(played), pf::k32bppPARGB));
            return Status::Ok;
        }
        // A thumbnail made ahead is these pixels already.
        const ThumbnailRead read = thumbnailReadOf(*image.surface);
        QImage pixels = image.surface->takeScaledAhead(read.format, int(width), int(height), read.opaque);
        if (pixels.isNull()) {
            const auto columns = image.surface->columnsScaledTo(read.format, int(height));
            pixels = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
            // Scaling allocates beside the limit too: a thumbnail not made is a failure.
            if (!columns || pixels.isNull()) return Status::OutOfMemory;
            gfx::scaleAcross(*columns, pixels.bits(), pixels.bytesPerLine(), pixels.width(), read.opaque);
        }
        thumb = addImage(newBitmap(std::move(pixels), pf::k32bppPARGB));
        return Status::Ok;
    });
}

Status disposeImage(Handle h)
{
    PW_GDIP_STARTED();
    // A locked bitmap's buffer is the caller's until the unlock.
    if (auto image = findImage(h); image && image->lock) return Status::ObjectBusy;
    return removeEntry(h, Kind::Image);
}

Status getImageWidth(Handle h, uint32_t& width)
{
    return withImage(h, [&](Image& image) {
        width = uint32_t(image.surface->size().width());
        return Status::Ok;
    });
}

Status getImageHeight(Handle h, uint32_t& height)
{
    return withImage(h, [&](Image& image) {
        height = uint32_t(image.surface->size().height());
        return Status::Ok;
    });
}

Status getImageBounds(Handle h, RectF& bounds, Unit& unit)
{
    return withImage(h, [&](Image& image) {
        bounds = {0, 0, float(image.surface->size().width()), float(image.surface->size().height())};
        unit = Unit::Pixel;
        return Status::Ok;
    });
}

Status getImageDimension(Handle h, float& width, float& height)
{
    return withImage(h, [&](Image& image) {
        width = float(image.surface->size().width());
        height = float(image.surface->size().height());
        return Status::Ok;
    });
}

Status getImageHorizontalResolution(Handle h, float& dpi)
{
    return withImage(h, [&](Image& image) {
        dpi = image.dpiX;
        return Status::Ok;
    });
}

Status getImageVerticalResolution(Handle h, float& dpi)
{
    return withImage(h, [&](Image& image) {
        dpi = image.dpiY;
        return Status::Ok;
    });
}

Status getImagePixelFormat(Handle h, int32_t& format)
{
    return withImage(h, [&](Image& image) {
        format = image.pixelFormat;
        return Status::Ok;
    });
}

Status getImageRawFormat(Handle h, QUuid& format)
{
    return withImage(h, [&](Image& image) {
        format = image.rawFormat;
        return Status::Ok;
    });
}

Status getImageType(Handle h, int32_t& type)
{
    return withImage(h, [&](Image& image) {
        type = image.metafile ? 2 : 1;
        return Status::Ok;
    });
}

Status imageGetFrameDimensionsCount(Handle h, uint32_t& count)
{
    return withImage(h, [&](Image&) {
        count = 1;
        return Status::Ok;
    });
}

Status imageGetFrameDimensionsList(Handle h, std::span<QUuid> dimensions)
{
    return withImage(h, [&](Image& image) {
        if (dimensions.size() != 1) return Status::InvalidParameter;
        dimensions[0] = image.frameDimension;
        return Status::Ok;
    });
}

Status imageGetFrameCount(Handle h, const QUuid& dimension, uint32_t& count)
{
    return withImage(h, [&](Image& image) {
        if (dimension != image.frameDimension) return Status::InvalidParameter;
        count = uint32_t(std::max<size_t>(1, image.frames.size()));
        return Status::Ok;
    });
}

Status imageSelectActiveFrame(Handle h, const QUuid& dimension, uint32_t index)
{
    return withImage(h, [&](Image& image) {
        if (!dimension.isNull() && dimension != image.frameDimension) return Status::InvalidParameter;
        if (index >= std::max<size_t>(1, image.frames.size())) return Status::InvalidParameter;
        if (image.lock) return Status::WrongState;
        if (!image.frames.empty() && index != image.activeFrame) image.surface->replace(image.frames[index]);
        image.activeFrame = index;
        return Status::Ok;
    });
}

Status getImagePaletteSize(Handle h, int32_t& size)
{
    return withImage(h, [&](Image& image) {
        size = int32_t(8 + 4 * image.surface->image().colorTable().size());
        return Status::Ok;
    });
}

Status getImagePalette(Handle h, ColorPalette& palette, int32_t size)
{
    return withImage(h, [&](Image& image) {
        const QVector<QRgb> colours = image.surface->image().colorTable();
        if (size < int32_t(8 + 4 * colours.size()) || size > 1032) return Status::InvalidParameter;
        palette.Flags = 0;
        palette.Entries.assign(colours.begin(), colours.end());
        for (QRgb c : colours)
            if (qAlpha(c) != 255) palette.Flags |= palflag::kHasAlpha;
        return Status::Ok;
    });
}

Status setImagePalette(Handle h, const ColorPalette& palette)
{
    return withImage(h, [&](Image& image) {
        const int limit = image.pixelFormat == pf::k1bppIndexed ? 2 : image.pixelFormat == pf::k4bppIndexed ? 16 : 256;
        if (!isIndexed(image.pixelFormat) || palette.Entries.empty() || int(palette.Entries.size()) > limit)
            return Status::InvalidParameter;
        QVector<QRgb> colours(palette.Entries.begin(), palette.Entries.end());
        auto guard = image.surface->pixels();
        QImage& pixels = *guard;
        // Pixels keep their indexes; a shorter palette is padded with black.
        while (colours.size() < pixels.colorCount()) colours.push_back(0xFF000000);
        pixels.setColorTable(colours);
        return Status::Ok;
    });
}

Status getPropertyCount(Handle h, uint32_t& count)
{
    return withImage(h, [&](Image&) {
        count = 0;
        return Status::Ok;
    });
}

Status getPropertyIdList(Handle h, std::span<uint32_t> ids)
{
    return withImage(h, [&](Image&) { return ids.empty() ? Status::Ok : Status::InvalidParameter; });
}

Status getPropertyItemSize(Handle h, uint32_t, uint32_t& size)
{
    size = 0;
    return withImage(h, [&](Image&) { return Status::PropertyNotFound; });
}

Status getPropertySize(Handle h, uint32_t& totalSize, uint32_t& count)
{
    return withImage(h, [&](Image&) {
        totalSize = count = 0;
        return Status::Ok;
    });
}

Status removePropertyItem(Handle h, uint32_t)
{
    return withImage(h, [&](Image&) { return Status::PropertyNotFound; });
}

Status imageRotateFlip(Handle h, int32_t type)
{
    return withImage(h, [&](Image& image) {
        if (type < 0 || type > 7) return Status::InvalidParameter;
        if (image.lock) return Status::WrongState;
        QImage pixels = image.surface->image();
        // A turn of a 1-bit image may need longer rows than it has.
        if (!fitsLimit(pixels.height(), pixels.width(), pixels.format())) return Status::OutOfMemory;
        if (type & 4) pixels = pixels.mirrored(true, false);
        if (type & 3) pixels = pixels.transformed(QTransform().rotate(90.0 * (type & 3)));
        image.surface->replace(std::move(pixels));
        return Status::Ok;
    });
}

Status getImageEncoders(std::vector<ImageCodecInfo>& encoders)
{
    PW_GDIP_STARTED();
    encoders.clear();
    for (const Codec& c : kCodecs)
        if (c.encoder) encoders.push_back(infoOf(c));
    return Status::Ok;
}

Status getImageDecoders(std::vector<ImageCodecInfo>& decoders)
{
    PW_GDIP_STARTED();
    decoders.clear();
    for (const Codec& c : kCodecs) decoders.push_back(infoOf(c));
    return Status::Ok;
}

Status saveImageToFile(Handle h, const QString& fileName, const QUuid& encoder, const EncoderParameters* parameters)
{
    return withImage(h, [&](Image& image) {
        if (fileName.isEmpty()) return Status::InvalidParameter;
        QByteArray bytes;
        if (Status s = encode(image, encoder, parameters, bytes); s != Status::Ok) return s;
        // Written whole or not at all.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return Status::Win32Error;
        return Status::Ok;
    });
}

Status saveImageToStream(Handle h, SystemStream& stream, const QUuid& encoder, const EncoderParameters* parameters)
{
    return withImage(h, [&](Image& image) {
        QByteArray bytes;
        if (Status s = encode(image, encoder, parameters, bytes); s != Status::Ok) return s;
        stream.write(bytes);
        return Status::Ok;
    });
}

Status bitmapGetPixel(Handle h, int x, int y, ARGB& colour)
{
    return withImage(h, [&](Image& image) {
        QRgb c = 0;
        if (!image.surface->pixel(x, y, c)) return Status::InvalidParameter;
        colour = image.pixelFormat == pf::k32bppPARGB ? qUnpremultiply(c) : c;
        return Status::Ok;
    });
}

Status bitmapSetPixel(Handle h, int x, int y, ARGB colour)
{
    return withImage(h, [&](Image& image) {
        if (isIndexed(image.pixelFormat)) return Status::InvalidParameter;
        if (image.lock)
            return QRect(QPoint(), image.surface->size()).contains(x, y) ? Status::WrongState
                                                                         : Status::InvalidParameter;
        // One pass under the surface's lock: the write checks the position.
        const ARGB stored = image.pixelFormat == pf::k32bppPARGB ? qPremultiply(colour) : colour;
        return image.surface->setPixel(x, y, stored) ? Status::Ok : Status::InvalidParameter;
    });
}

Status bitmapLockBits(Handle h, const Rect* rect, uint32_t flags, int32_t format, BitmapData& data)
{
    return withImage(h, [&](Image& image) {
        const QImage::Format qt = qtFormatOf(format);
        const QImage pixels = image.surface->image();
        QRect area = pixels.rect();
        if ((rect && !checkedRect(rect->X, rect->Y, rect->Width, rect->Height, area)) ||
            !pixels.rect().contains(area) || (flags & (lock::kRead | lock::kWrite)) == 0)
            return Status::InvalidParameter;
        if (qt == QImage::Format_Invalid || format == pf::k4bppIndexed || (flags & lock::kUserInputBuf))
            return Status::NotImplemented;
        if (isIndexed(format) && format != image.pixelFormat) return Status::InvalidParameter;
        if (image.lock) return Status::WrongState;
        if (!fitsLimit(area.size(), qt)) return Status::OutOfMemory;
        QImage buffer = pixels.copy(area);
        if (buffer.format() != qt) buffer = buffer.convertToFormat(qt);
        image.lock = Image::Lock{area, std::move(buffer), flags};
        QImage& b = image.lock->buffer;
        data.Width = uint32_t(b.width());
        data.Height = uint32_t(b.height());
        data.Stride = int32_t(b.bytesPerLine());
        data.PixelFormat = format;
        data.Scan0 = b.bits();
        data.Reserved = 1;
        return Status::Ok;
    });
}

Status bitmapUnlockBits(Handle h, BitmapData& data)
{
    return withImage(h, [&](Image& image) {
        if (!image.lock) return Status::WrongState;
        if (data.Scan0 != image.lock->buffer.bits()) return Status::InvalidParameter;
        Image::Lock lock = std::move(*image.lock);
        image.lock.reset();
        data.Scan0 = nullptr;
        if (!(lock.flags & lock::kWrite)) return Status::Ok;
        auto guard = image.surface->pixels();
        QImage& pixels = *guard;
        QImage back =
            lock.buffer.format() == pixels.format() ? lock.buffer : lock.buffer.convertToFormat(pixels.format());
        if (pixels.depth() >= 8) {
            const int bytes = pixels.depth() / 8;
            const bool opaque = pixels.format() == QImage::Format_RGB32;
            for (int y = 0; y < back.height(); ++y) {
                uchar* row = pixels.scanLine(lock.area.y() + y) + lock.area.x() * bytes;
                std::memcpy(row, back.constScanLine(y), size_t(back.width()) * bytes);
                if (opaque)  // an opaque surface keeps its fourth byte 0xFF
                    for (int x = 0; x < back.width(); ++x) reinterpret_cast<QRgb*>(row)[x] |= 0xFF000000u;
            }
        } else {
            for (int y = 0; y < back.height(); ++y)
                for (int x = 0; x < back.width(); ++x)
                    pixels.setPixel(lock.area.x() + x, lock.area.y() + y, uint(back.pixelIndex(x, y)));
        }
        return Status::Ok;
    });
}

Handle createHalftonePalette() { return gdi::createPalette(halftoneColours()); }

}  // namespace pw::gdip
