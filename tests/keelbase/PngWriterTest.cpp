/*
 * Checks pngOf by writing pictures of several pixel formats and reading the result back with Qt's
 * own PNG reader. The pictures come from two helpers: noise gives pixels that hardly repeat, and
 * flat gives long runs of one colour like a window. The first kind tests that nothing is lost, the
 * second also that the output gets small. A null picture must give empty bytes.
 */
#include "keelbase/storage/PngWriter.h"

#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using keelbase::pngOf;

namespace {

// The generator starts from the given seed, so each run gets the same pixels and a failure can be
// repeated.
QImage noise(int width, int height, QImage::Format format, quint32 seed)
{
    QImage picture(width, height, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, random.generate());
    return picture;
}

QImage flat(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(12, 34, 56));
    // Every seventh row gets one pixel of another colour, at column y % width, so the rows are not
    // all alike.
    for (int y = 0; y < height; y += 7) picture.setPixel(y % width, y, qRgb(255, 0, 128));
    return picture;
}

}  // namespace

// Every picture reads back as the same pixels, with alpha exactly when it
// had an alpha channel; the file is a PNG any reader takes.
TEST(PngWriter, ReadsBackAsTheSamePixels)
{
    // A row of 37 one-byte pixels is padded to 40 bytes in memory, since QImage aligns rows to 32
    // bits; the padding must not reach the file. The values run from 0 up to 255 and wrap once, as
    // 36 * 7 + 4 = 256 is stored as 0.
    QImage grey(37, 5, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) grey.scanLine(y)[x] = uchar(x * 7 + y);
    const struct {
        const char* name;
        QImage picture;
    } cases[] = {
        {"window-like", flat(1024, 96)},
        {"opaque noise", noise(129, 31, QImage::Format_RGB32, 1)},
        {"translucent noise", noise(61, 17, QImage::Format_ARGB32, 2)},
        {"premultiplied", noise(8, 8, QImage::Format_ARGB32, 3).convertToFormat(QImage::Format_ARGB32_Premultiplied)},
        {"one pixel", noise(1, 1, QImage::Format_ARGB32, 4)},
        {"grey", grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = pngOf(c.picture);
        ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        QImage back;
        ASSERT_TRUE(back.loadFromData(png, "PNG"));
        EXPECT_EQ(back.hasAlphaChannel(), c.picture.hasAlphaChannel());
        // The reader may choose another pixel format than the source had, so both sides are
        // converted to one format before they are compared.
        const QImage::Format format = c.picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        EXPECT_EQ(back.convertToFormat(format), c.picture.convertToFormat(format));
    }
}

TEST(PngWriter, NullPictureGivesNothing) { EXPECT_TRUE(pngOf(QImage()).isEmpty()); }

// A flat window picture compresses: the rows are not stored raw.
TEST(PngWriter, FlatPictureCompresses)
{
    const QImage picture = flat(1024, 768);
    // At three bytes a pixel the raw rows take 2,359,296 bytes; the limit is a fiftieth of that,
    // 47,185.
    EXPECT_LT(pngOf(picture).size(), 1024 * 768 * 3 / 50);
}
