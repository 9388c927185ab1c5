/*
 * Turns a decoded GIF frame's palette indices into 32-bit pixels. Each path first builds a
 * 256-entry colour array with the alpha already set, so the pixel loops are plain lookups.
 * copyFrameColors gets an image and a key colour from frameColors and blits it through a temporary
 * DC, while writeFrameColors stores straight into a DIB section and tests the index instead of a
 * key. oneFrameImage marks transparency by alpha.
 */
#include "paintwell/gdi/GifFrameCopy.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"

#include <algorithm>
#include <vector>

namespace paintwell {

namespace {

// The cell's indices looked up in colors, as an image of that format,
// written into image's own pixels when they fit and nothing shares them.
void lookUp(const gif::IndexCell& cell, const QRgb (&colors)[256], QImage::Format format, QImage& image)
{
    // Shared pixels are replaced, not detached: scanLine would otherwise first copy pixels that
    // are about to be overwritten.
    if (image.size() != QSize(cell.width, cell.height) || image.format() != format || !image.isDetached())
        image = QImage(cell.width, cell.height, format);
    if (image.isNull()) return;
    for (int y = 0; y < cell.height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* in = cell.row(y);
        for (int x = 0; x < cell.width; ++x) out[x] = colors[in[x]];
    }
}

QImage lookedUp(const gif::IndexCell& cell, const QRgb (&colors)[256], QImage::Format format)
{
    QImage image;
    lookUp(cell, colors, format, image);
    return image;
}

}  // namespace

QImage frameColors(gif::FrameStrip& strip, size_t k, uint32_t& key)
{
    const gif::Frame& f = strip.file.frames[k];
    QRgb colors[256];
    const gif::ColorTable& table = strip.file.tables.at(size_t(f.palette));
    for (int i = 0; i < 256; ++i) colors[i] = 0xFF000000u | table[size_t(i)];
    if (f.transparent) {
        std::vector<uint32_t> used;
        for (int i = 0; i < 256; ++i)
            if (i != f.transparentIndex) used.push_back(table[size_t(i)] & 0xFFFFFF);
        // The transparent entry is left out, so at most 255 colours are used and one of the values
        // 0 to 255 is free. With 0, 1 and 2 taken, key becomes 3. The binary search needs the
        // sorted order.
        std::sort(used.begin(), used.end());
        key = 0;
        while (std::binary_search(used.begin(), used.end(), key)) ++key;  // at most 256 tries
        colors[f.transparentIndex] = 0xFF000000u | key;
    }
    // lookUp sizes the image from the cell, so the frame's own size is set here; copyFrameColors
    // reads a scaled source by that size.
    gif::IndexCell cell = strip.cell(k);
    cell.width = f.width;
    cell.height = f.height;
    return lookedUp(cell, colors, QImage::Format_RGB32);
}

QImage oneFrameImage(const gif::IndexCell& cell, const gif::ColorTable& table, std::optional<uint8_t> transparentIndex)
{
    QImage image;
    oneFrameImage(cell, table, transparentIndex, image);
    return image;
}

void oneFrameImage(const gif::IndexCell& cell, const gif::ColorTable& table, std::optional<uint8_t> transparentIndex,
                   QImage& image)
{
    if (!cell.top || cell.width < 1 || cell.height < 1) {
        image = QImage();
        return;
    }
    QRgb colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = 0xFF000000u | table[size_t(i)];
    // Only the alpha is cleared: 0xFF102030 becomes 0x00102030, a colour that unpremultiplied
    // ARGB32 can keep.
    if (transparentIndex) colors[*transparentIndex] &= 0x00FFFFFFu;
    lookUp(cell, colors, transparentIndex ? QImage::Format_ARGB32 : QImage::Format_RGB32, image);
}

void writeFrameColors(gif::FrameStrip& strip, size_t k, uint32_t dibSection, int x, int y)
{
    pw::gdi::DibView view(dibSection);
    if (!view) return;
    const gif::Frame& f = strip.file.frames[k];
    const QRect r = QRect(x, y, f.width, f.height) & QRect(0, 0, view.width(), view.height());
    if (r.isEmpty()) return;
    QRgb colors[256];
    const gif::ColorTable& table = strip.file.tables.at(size_t(f.palette));
    for (int i = 0; i < 256; ++i) colors[i] = 0xFF000000u | table[size_t(i)];
    const gif::IndexCell cell = strip.cell(k);
    const int H = view.height();
    for (int row = r.top(); row <= r.bottom(); ++row) {
        // Rows are stored bottom-up: with H = 100, picture row 0 is view.row(99).
        auto* out = reinterpret_cast<QRgb*>(view.row(H - 1 - row)) + r.left();
        // Skips what clipping cut off: at x = -3, r.left() is 0 and reading starts at the frame's
        // column 3.
        const uint8_t* in = cell.row(row - y) + (r.left() - x);
        const int n = r.width();
        if (f.transparent) {
            // Comparing indices still draws another entry that has the same colour.
            const uint8_t skip = f.transparentIndex;
            for (int i = 0; i < n; ++i)
                if (in[i] != skip) out[i] = colors[in[i]];
        } else {
            for (int i = 0; i < n; ++i) out[i] = colors[in[i]];
        }
    }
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
    // One keyed call serves both modes, since sw and sh equal r's size when unscaled. The key
    // changes byte order: 0x000003 is passed as 0x030000.
    if (f.transparent)
        gdi::transparentBlt(dc, r.x(), r.y(), r.width(), r.height(), source, 0, 0, sw, sh, colorRefOf(key));
    else if (scaled)
        gdi::stretchBlt(dc, r.x(), r.y(), r.width(), r.height(), source, 0, 0, sw, sh, true);
    else
        gdi::bitBlt(dc, r.x(), r.y(), r.width(), r.height(), source, 0, 0);
    gdi::deleteDC(source);
}

}  // namespace paintwell
