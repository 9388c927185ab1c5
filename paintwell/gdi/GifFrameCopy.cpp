#include "paintwell/gdi/GifFrameCopy.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"

#include <algorithm>
#include <vector>

namespace paintwell {

QImage frameColors(gif::FrameStrip& strip, size_t k, uint32_t& key)
{
    const gif::Frame& f = strip.file.frames[k];
    QImage image(f.width, f.height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    QRgb colors[256];
    const gif::ColorTable& table = strip.file.tables.at(size_t(f.palette));
    for (int i = 0; i < 256; ++i) colors[i] = 0xFF000000u | table[size_t(i)];
    if (f.transparent) {
        std::vector<uint32_t> used;
        for (int i = 0; i < 256; ++i)
            if (i != f.transparentIndex) used.push_back(table[size_t(i)] & 0xFFFFFF);
        std::sort(used.begin(), used.end());
        key = 0;
        while (std::binary_search(used.begin(), used.end(), key)) ++key;  // at most 256 tries
        colors[f.transparentIndex] = 0xFF000000u | key;
    }
    const gif::IndexCell cell = strip.cell(k);
    for (int y = 0; y < f.height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* in = cell.row(y);
        for (int x = 0; x < f.width; ++x) out[x] = colors[in[x]];
    }
    return image;
}

void copyFrameColors(gif::FrameStrip& strip, size_t k, uint32_t dc, const QRect& r, bool scaled)
{
    namespace gdi = pw::gdi;
    if (r.width() < 1 || r.height() < 1) return;
    const gif::Frame& f = strip.file.frames[k];
    uint32_t key = 0;
    const QImage colors = frameColors(strip, k, key);
    if (colors.isNull()) return;
    const uint32_t source = gdi::createDcOn(std::make_shared<pw::gfx::Surface>(colors));
    const int sw = scaled ? f.width : r.width(), sh = scaled ? f.height : r.height();
    if (f.transparent)
        gdi::transparentBlt(dc, r.x(), r.y(), r.width(), r.height(), source, 0, 0, sw, sh, colorRefOf(key));
    else if (scaled)
        gdi::stretchBlt(dc, r.x(), r.y(), r.width(), r.height(), source, 0, 0, sw, sh, true);
    else
        gdi::bitBlt(dc, r.x(), r.y(), r.width(), r.height(), source, 0, 0);
    gdi::deleteDC(source);
}

}  // namespace paintwell
