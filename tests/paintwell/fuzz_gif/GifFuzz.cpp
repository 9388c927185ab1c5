#include "GifFuzz.h"

#include "paintwell/gif/GifFile.h"
#include "paintwell/gif/GifFrameWriter.h"
#include "paintwell/gif/GifLzw.h"
#include "paintwell/gif/GifStrip.h"
#include "platform/graphics/GifWriter.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace giffuzz {

using namespace paintwell::gif;

void run(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Limits limits;
    limits.maxStripPixels = 1 << 20;
    FrameStrip strip = buildFrameStrip(bytes, limits);
    for (size_t i = 0; i < strip.file.frames.size() && i < 3; ++i) {
        const Frame& f = strip.file.frames[i];
        const IndexCell cell = strip.cell(i);
        if (f.width > 0 && f.height > 0) {
            const auto transparent = f.transparent ? std::optional<uint8_t>(f.transparentIndex) : std::nullopt;
            const QByteArray again = writeOneFrameGif(cell, strip.file.tables.at(size_t(f.palette)), transparent);
            const GifFile back = parseGif(again);
            if (back.frames.size() != 1) std::abort();
            std::vector<uint8_t> px(size_t(f.width) * size_t(f.height));
            const IndexCell copy{px.data(), f.width, f.width, f.height};
            if (decodeFrame(again, back.frames[0], copy) != qint64(f.width) * f.height) std::abort();
            for (int32_t y = 0; y < f.height; ++y)
                if (std::memcmp(copy.row(y), cell.row(y), size_t(f.width)) != 0) std::abort();
        }
    }
}

std::vector<QByteArray> seeds()
{
    std::vector<QByteArray> out;
    QImage a(9, 7, QImage::Format_ARGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) a.setPixel(x, y, qRgba(x * 20, y * 30, (x ^ y) * 10, (x + y) % 5 ? 255 : 0));
    QImage b = a.mirrored(true, false);
    out.push_back(pw::gfx::writeGif({a, b, a}, 7));
    out.push_back(pw::gfx::writeGif({a.convertToFormat(QImage::Format_RGB32)}));

    std::vector<uint8_t> px(40 * 30);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37) ^ (i >> 3));
    ColorTable colors{};
    for (int i = 0; i < 256; ++i) colors[size_t(i)] = uint32_t(i) * 0x010101;
    const QByteArray ours = writeOneFrameGif({px.data(), 40, 40, 30}, colors, uint8_t(3));
    out.push_back(ours);
    QByteArray interlaced = ours;
    interlaced[781 + 8 + 9] = char(0x40);  // the descriptor's packed byte
    out.push_back(interlaced);
    QByteArray badCodeSize = ours;
    badCodeSize[781 + 8 + 10] = char(11);
    out.push_back(badCodeSize);
    out.push_back(ours.left(ours.size() / 2));
    return out;
}

}  // namespace giffuzz
