#include "platform/graphics/PngReader.h"

#include "platform/graphics/GdipImage.h"

#include <QColorSpace>
#include <QScopeGuard>
#include <QString>

#include <png.h>

#include <algorithm>
#include <cstring>

namespace pw::gdip {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "32-bit pixels are read as the bytes B, G, R, A");

namespace {

// The bytes libpng reads; running out is an error like any other.
struct Source {
    const uint8_t* next;
    size_t left;
};

void readSource(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->left) png_error(png, "cut short");
    std::memcpy(out, source->next, length);
    source->next += length;
    source->left -= length;
}

// libpng reports an error by a long jump back to the setjmp of the step
// that called it. Nothing is printed: Qt's reader reads every file this one
// fails on and reports it its own way.
[[noreturn]] void jumpBack(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
};

// The two steps that may jump hold nothing with a destructor and return
// false when libpng failed.
bool readHeader(png_structp png, png_infop info, Header& header)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_get_IHDR(png, info, &header.width, &header.height, &header.depth, &header.colourType, nullptr, nullptr,
                 nullptr);
    return true;
}

// Reads every row (every pass of an interlaced file) into rows of stride
// bytes, then the chunks after the pixels.
bool readRows(png_structp png, png_infop info, const Header& header, uchar* bits, qsizetype stride)
{
    if (setjmp(png_jmpbuf(png))) return false;
    if (header.colourType == PNG_COLOR_TYPE_GRAY || header.colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    else if (header.colourType != PNG_COLOR_TYPE_PALETTE)
        png_set_bgr(png);
    else if (header.depth == 2 || header.depth == 4)
        png_set_packing(png);  // an index a byte
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) > size_t(stride)) return false;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < header.height; ++y) png_read_row(png, bits + qsizetype(y) * stride, nullptr);
    png_read_end(png, info);
    return true;
}

}  // namespace

PngRead readPng(std::span<const uint8_t> bytes, QImage& image, int32_t& pixelFormat)
{
    Source source{bytes.data(), bytes.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // No jump crosses this frame: the steps above catch them all.
    const auto release = qScopeGuard([&] { png_destroy_read_struct(&png, &info, nullptr); });
    if (!info) return PngRead::Failed;
    png_set_read_fn(png, &source, readSource);
    // As Qt's reader: the largest window, for files whose encoder claimed too small a one.
    png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    Header header;
    if (!readHeader(png, info, header)) return PngRead::Failed;

    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p transparentColour = nullptr;
    const bool transparency = png_get_tRNS(png, info, &alphas, &alphaCount, &transparentColour) != 0;
    png_colorp palette = nullptr;
    int paletteSize = 0;
    png_get_PLTE(png, info, &palette, &paletteSize);
    int intent = -1;
    const bool srgb = png_get_sRGB(png, info, &intent) != 0 && intent >= 0 && intent <= 3;

    const int type = header.colourType;
    QImage::Format format = QImage::Format_Invalid;
    if (header.depth == 8 && !transparency && (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_RGB)) {
        format = QImage::Format_BGR888;
        pixelFormat = pf::k24bppRGB;
    } else if (header.depth == 8 && (type == PNG_COLOR_TYPE_GRAY_ALPHA || type == PNG_COLOR_TYPE_RGB_ALPHA)) {
        format = QImage::Format_ARGB32;
        pixelFormat = pf::k32bppARGB;
    } else if (type == PNG_COLOR_TYPE_PALETTE && paletteSize > 0 && paletteSize <= 256) {
        format = header.depth == 1 ? QImage::Format_Mono : QImage::Format_Indexed8;
        pixelFormat = header.depth == 1 ? pf::k1bppIndexed : pf::k8bppIndexed;
    }
    // Colour spaces beyond sRGB are Qt's to read. (libpng counts the gamma
    // and chromaticities of sRGB as given, and Qt's reader ignores them then.)
    if (format == QImage::Format_Invalid || png_get_valid(png, info, PNG_INFO_iCCP) != 0 ||
        (!srgb && png_get_valid(png, info, PNG_INFO_gAMA | PNG_INFO_cHRM) != 0))
        return PngRead::NotHandled;

    // The limit every decoded frame meets, counted at 32 bits a pixel.
    const qint64 stride = qint64(header.width) * 4;
    if (stride > kMaxPixelBytes || stride * header.height > kMaxPixelBytes) return PngRead::TooLarge;
    image = QImage(int(header.width), int(header.height), format);
    if (image.isNull()) return PngRead::TooLarge;
    if (type == PNG_COLOR_TYPE_PALETTE) {
        // Qt's table: a 1-bit image keeps two colours, its own black and
        // white where the palette has fewer.
        QVector<QRgb> colours = format == QImage::Format_Mono ? image.colorTable() : QVector<QRgb>(paletteSize, 0);
        for (int i = 0; i < std::min(int(colours.size()), paletteSize); ++i)
            colours[i] =
                qRgba(palette[i].red, palette[i].green, palette[i].blue, alphas && i < alphaCount ? alphas[i] : 255);
        image.setColorTable(colours);
    }
    if (!readRows(png, info, header, image.bits(), image.bytesPerLine())) {
        image = QImage();
        return PngRead::Failed;
    }
    // As Qt's reader: an index past the palette is index 0.
    if (format == QImage::Format_Indexed8 && paletteSize < (1 << header.depth)) {
        for (int y = 0; y < image.height(); ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
                if (row[x] >= paletteSize) row[x] = 0;
        }
    }

    // The rest as Qt's reader sets it: resolution, offset, texts, colour space.
    image.setDotsPerMeterX(int(png_get_x_pixels_per_meter(png, info)));
    image.setDotsPerMeterY(int(png_get_y_pixels_per_meter(png, info)));
    png_int_32 offsetX = 0, offsetY = 0;
    int unit = PNG_OFFSET_PIXEL;
    png_get_oFFs(png, info, &offsetX, &offsetY, &unit);
    if (unit == PNG_OFFSET_PIXEL) image.setOffset(QPoint(offsetX, offsetY));
    png_textp texts = nullptr;
    int textCount = 0;
    png_get_text(png, info, &texts, &textCount);
    for (int i = 0; i < textCount; ++i) {
        const png_text& t = texts[i];
        image.setText(QString::fromLatin1(t.key), t.itxt_length
                                                      ? QString::fromUtf8(t.text, qsizetype(t.itxt_length))
                                                      : QString::fromLatin1(t.text, qsizetype(t.text_length)));
    }
    if (srgb) image.setColorSpace(QColorSpace::SRgb);
    return PngRead::Decoded;
}

}  // namespace pw::gdip
