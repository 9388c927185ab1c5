#pragma once
// Small picture files for tests that read pictures.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace testsupport {

// The image in a file format Qt writes ("BMP", "PNG", "JPG", "ICO" …).
inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture of one colour in a file format Qt writes.
inline QByteArray encodedPicture(const char* format, QSize size = {3, 2}, QColor colour = QColor(10, 200, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, format);
}

// Qt writes no GIF: a 1 x 1 GIF made by hand.
inline const QByteArray kTinyGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
    43);

}  // namespace testsupport
