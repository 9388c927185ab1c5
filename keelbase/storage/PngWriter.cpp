/*
 * Converts a picture to 8-bit rows, compresses them as one block and frames the result as PNG
 * chunks. Failures return before the file is begun, so callers get a complete file or nothing.
 */
#include "keelbase/storage/PngWriter.h"

#include "keelbase/storage/Compression.h"

#include <QImage>
#include <QtEndian>

#include <libdeflate.h>

#include <cstring>

namespace keelbase {
namespace {

void appendChunk(QByteArray& file, const char type[4], const QByteArray& data)
{
    char length[4];
    qToBigEndian(quint32(data.size()), length);
    file.append(length, 4);
    // The checksum covers type and data but not the length, so its start is noted here.
    const qsizetype at = file.size();
    file.append(type, 4).append(data);
    char crc[4];
    qToBigEndian(quint32(libdeflate_crc32(0, file.constData() + at, size_t(file.size() - at))), crc);
    file.append(crc, 4);
}

}  // namespace

QByteArray pngOf(const QImage& picture)
{
    if (picture.isNull()) return {};
    const bool alpha = picture.hasAlphaChannel();
    const QImage rows = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const qsizetype width = rows.width(), height = rows.height();
    const qsizetype rowBytes = width * (alpha ? 4 : 3);
    // Each row behind its filter byte, 0: none.
    QByteArray raw(height * (rowBytes + 1), '\0');
    // Scan lines may be padded, hence the copy by row: three RGB pixels fill 9 bytes of a 12-byte
    // line and take 10 in raw.
    for (qsizetype y = 0; y < height; ++y)
        std::memcpy(raw.data() + y * (rowBytes + 1) + 1, rows.constScanLine(int(y)), size_t(rowBytes));
    QByteArray stream;
    if (!Compression::fDeflate(raw.constData(), raw.size(), stream)) return {};

    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 8;              // bits per sample
    header[9] = alpha ? 6 : 2;  // RGBA or RGB; deflate, adaptive filters, no interlace follow as 0
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    // Signature 8, header chunk 13 + 12 = 25, then 12 bytes of framing each for the data and end
    // chunks.
    file.reserve(8 + 25 + stream.size() + 12 + 12);
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", stream);
    appendChunk(file, "IEND", {});
    return file;
}

}  // namespace keelbase
