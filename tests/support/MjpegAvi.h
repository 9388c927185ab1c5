#pragma once
// A Motion-JPEG AVI without sound, written by the tests themselves: every
// frame a JPEG of a QImage, one video stream, an index. Enough for a media
// backend to play a short clip.
//
//   RIFF "AVI "
//     LIST "hdrl": "avih" (56 bytes), LIST "strl": "strh" (56), "strf" (40)
//     LIST "movi": "00dc" chunks, one JPEG each
//     "idx1": per frame "00dc", flags 0x10 (key frame), offset from the
//             "movi" type, size

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <vector>

namespace testsupport {

namespace avi {

inline void u32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

inline void u16(QByteArray& out, uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline QByteArray chunk(const char* id, const QByteArray& data)
{
    QByteArray out(id, 4);
    u32(out, uint32_t(data.size()));
    out += data;
    if (data.size() % 2) out.append('\0');
    return out;
}

inline QByteArray list(const char* type, const QByteArray& data)
{
    return chunk("LIST", QByteArray(type, 4) + data);
}

}  // namespace avi

// frames JPEG frames of width × height, each a colour of its own, at fps
// frames a second. Answers whether the file was written.
inline bool writeMjpegAvi(const QString& path, int width, int height, int frames, int fps = 10)
{
    using namespace avi;
    std::vector<QByteArray> jpegs;
    uint32_t largest = 0;
    for (int i = 0; i < frames; ++i) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 47) % 360, 200, 220));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 90)) return false;
        largest = std::max(largest, uint32_t(jpeg.size()));
        jpegs.push_back(jpeg);
    }
    QByteArray avih;
    u32(avih, uint32_t(1000000 / fps));  // microseconds a frame
    u32(avih, largest * uint32_t(fps));  // bytes a second
    u32(avih, 0);                        // padding granularity
    u32(avih, 0x10);                     // has an index
    u32(avih, uint32_t(frames));
    u32(avih, 0);  // initial frames
    u32(avih, 1);  // streams
    u32(avih, largest);
    u32(avih, uint32_t(width));
    u32(avih, uint32_t(height));
    for (int i = 0; i < 4; ++i) u32(avih, 0);

    QByteArray strh("vidsMJPG", 8);
    u32(strh, 0);  // flags
    u16(strh, 0);  // priority
    u16(strh, 0);  // language
    u32(strh, 0);  // initial frames
    u32(strh, 1);  // scale
    u32(strh, uint32_t(fps));
    u32(strh, 0);  // start
    u32(strh, uint32_t(frames));
    u32(strh, largest);
    u32(strh, 0xFFFFFFFF);  // quality
    u32(strh, 0);           // sample size
    u16(strh, 0);
    u16(strh, 0);
    u16(strh, uint16_t(width));
    u16(strh, uint16_t(height));

    QByteArray strf;
    u32(strf, 40);
    u32(strf, uint32_t(width));
    u32(strf, uint32_t(height));
    u16(strf, 1);   // planes
    u16(strf, 24);  // bits
    strf.append("MJPG", 4);
    u32(strf, uint32_t(width * height * 3));
    for (int i = 0; i < 4; ++i) u32(strf, 0);

    const QByteArray hdrl =
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    QByteArray movi;
    QByteArray idx1;
    for (const QByteArray& jpeg : jpegs) {
        idx1.append("00dc", 4);
        u32(idx1, 0x10);
        u32(idx1, uint32_t(4 + movi.size()));  // from the "movi" type
        u32(idx1, uint32_t(jpeg.size()));
        movi += chunk("00dc", jpeg);
    }
    const QByteArray body = QByteArray("AVI ", 4) + hdrl + list("movi", movi) + chunk("idx1", idx1);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray riff = chunk("RIFF", body);
    return file.write(riff) == riff.size();
}

}  // namespace testsupport
