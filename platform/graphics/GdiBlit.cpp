#include "platform/graphics/GdiBlit.h"

#include "platform/graphics/GdiTarget.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/SmoothScale.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace pw::gdi {

using detail::Target;

namespace {

// The pixels of the last DIB let go, kept for the next DIB of the same size:
// a page's back buffer made and dropped on every render then reuses pages
// already mapped instead of faulting in fresh ones. Each buffer starts with
// a header holding its size; never destroyed, as images may end after exit.
struct SpareDib {
    static constexpr size_t kHeader = 64;  // keeps the pixels 16-byte aligned
    std::mutex mutex;
    void* block = nullptr;

    static SpareDib& instance()
    {
        static auto* spare = new SpareDib;
        return *spare;
    }
    static size_t sizeOf(void* block) { return *static_cast<size_t*>(block); }

    // Zeroed pixels of that many bytes, or null.
    uchar* take(size_t bytes)
    {
        void* block = nullptr;
        {
            std::lock_guard lock(mutex);
            if (this->block && sizeOf(this->block) == bytes) std::swap(block, this->block);
        }
        if (block) {
            std::memset(static_cast<char*>(block) + kHeader, 0, bytes);
        } else {
            block = std::calloc(1, kHeader + bytes);  // fresh pages come zeroed
            if (!block) return nullptr;
            *static_cast<size_t*>(block) = bytes;
        }
        return static_cast<uchar*>(block) + kHeader;
    }
    static void giveBack(void* block)
    {
        SpareDib& spare = instance();
        std::lock_guard lock(spare.mutex);
        std::free(spare.block);
        spare.block = block;
    }
};

// The source pixels one blit reads: a snapshot, so that a copy from a
// surface onto itself reads what was there before it began.
struct Source {
    explicit Source(Handle h) : surface(dcSurface(h))
    {
        if (surface) image = surface->image();
    }
    explicit operator bool() const { return !image.isNull(); }
    gfx::SurfacePtr surface;
    QImage image;
};

// Runs pixel(dstRow, x, srcRow, sx) over every destination pixel the blit
// may change, clipped to both images and the clip region. Sizes must be
// positive; the source rectangle maps onto the destination's by the
// nearest source pixel.
template <class F>
bool blit(Target& t, const QImage& src, int x, int y, int w, int h, int xSrc, int ySrc, int sw, int sh, F&& pixel)
{
    if (w < 0 || h < 0 || sw < 0 || sh < 0) return false;
    if (w == 0 || h == 0 || sw == 0 || sh == 0) return true;
    const QRect srcBounds = src.rect();
    const bool stretched = sw != w || sh != h;
    QRect want = detail::clampedRect(x, y, w, h, t.bounds);
    if (!stretched)  // the source image, moved onto the destination
        want &=
            detail::clampedRect(int64_t(x) - xSrc, int64_t(y) - ySrc, srcBounds.width(), srcBounds.height(), t.bounds);
    const QRegion area = t.area(want);
    if (area.isEmpty()) return true;
    // The source column and row of each destination column and row; -1
    // where it lies outside the source.
    auto mapAxis = [](int from, int count, int origin, int64_t dstLen, int64_t srcLen, int srcOrigin, int srcExtent) {
        std::vector<int> map(count);
        for (int i = 0; i < count; ++i) {
            const int64_t d = int64_t(from) + i - origin;
            const int64_t s = int64_t(srcOrigin) + (dstLen == srcLen ? d : (2 * d + 1) * srcLen / (2 * dstLen));
            map[i] = s >= 0 && s < srcExtent ? int(s) : -1;
        }
        return map;
    };
    const QRect box = area.boundingRect();
    const std::vector<int> cols = mapAxis(box.left(), box.width(), x, w, sw, xSrc, srcBounds.width());
    const std::vector<int> rows = mapAxis(box.top(), box.height(), y, h, sh, ySrc, srcBounds.height());
    auto pixels = t.surface->pixels();
    for (const QRect& r : area) {
        for (int dy = r.top(); dy <= r.bottom(); ++dy) {
            const int sy = rows[dy - box.top()];
            if (sy < 0) continue;
            auto* d = reinterpret_cast<QRgb*>(pixels->scanLine(dy));
            const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
            if (!stretched) {
                // The source is a snapshot: its pixels never share the
                // destination's, so the row vectorises.
                QRgb* __restrict to = d + r.left();
                const QRgb* __restrict from = s + r.left() + (xSrc - x);
                for (int i = 0, n = r.width(); i < n; ++i) pixel(to[i], from[i]);
            } else {
                for (int dx = r.left(); dx <= r.right(); ++dx)
                    if (const int sx = cols[dx - box.left()]; sx >= 0) pixel(d[dx], s[sx]);
            }
        }
        t.touched(r);
    }
    return true;
}

// A whole picture copied unclipped onto a window of its size (a page's back
// buffer onto its window) is copied as any blit, so drawing goes on at full
// speed; once the window has been still for a moment, it takes the source's
// pixels shared if the two are still the same, so that a page at rest holds
// one picture, not two. Whichever is drawn on next copies them again.
struct StillWindows {
    std::mutex mutex;
    // The latest whole copy onto each window surface, by surface.
    struct Copy {
        std::weak_ptr<gfx::Surface> window, source;
        uint64_t serial = 0;
    };
    std::vector<Copy> pending;
    uint64_t serial = 0;

    static StillWindows& instance()
    {
        static auto* still = new StillWindows;  // never destroyed: timers may fire late
        return *still;
    }
    // Notes the copy; answers its serial.
    uint64_t note(const gfx::SurfacePtr& window, const gfx::SurfacePtr& source)
    {
        std::lock_guard lock(mutex);
        std::erase_if(pending, [&](const Copy& c) { return c.window.expired() || c.window.lock() == window; });
        pending.push_back({window, source, ++serial});
        return serial;
    }
    // The copies noted up to serial last (all when 0), taken from the list.
    std::vector<Copy> take(uint64_t last)
    {
        std::lock_guard lock(mutex);
        std::vector<Copy> due;
        std::erase_if(pending, [&](const Copy& c) {
            if (last != 0 && c.serial != last) return false;
            due.push_back(c);
            return true;
        });
        return due;
    }
};

constexpr int kStillMs = 500;

void shareCopies(uint64_t last)
{
    for (const auto& c : StillWindows::instance().take(last))
        if (const auto window = c.window.lock())
            if (const auto source = c.source.lock()) window->shareIfSame(source->image());
}

void noteWholeCopy(const Target& t, const Source& s, int x, int y, int w, int h, int xSrc, int ySrc, int sw, int sh)
{
    const QRect whole(QPoint(0, 0), s.image.size());
    if (x != 0 || y != 0 || xSrc != 0 || ySrc != 0 || w != sw || h != sh || QSize(w, h) != whole.size()) return;
    if (!t.dc->onWindow || t.dc->framesToWindow || t.surface == s.surface || t.bounds != whole) return;
    if (t.area(whole) != QRegion(whole)) return;
    const uint64_t serial = StillWindows::instance().note(t.surface, s.surface);
    // On the window's own thread, which alone draws on it.
    if (QCoreApplication::instance()) QTimer::singleShot(kStillMs, [serial] { shareCopies(serial); });
}

}  // namespace

bool bitBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc)
{
    return stretchBlt(dst, x, y, width, height, src, xSrc, ySrc, width, height);
}

bool stretchBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, bool smooth)
{
    Target t(dst);
    Source s(src);
    if (!t || !s) return false;
    if (smooth && (srcWidth != width || srcHeight != height) && width > 0 && height > 0 && srcWidth > 0 &&
        srcHeight > 0) {
        const QRect part = detail::clampedRect(xSrc, ySrc, srcWidth, srcHeight, s.image.rect());
        if (part.isEmpty()) return true;
        // Scale the part that exists, in proportion, then copy it unstretched.
        const int64_t w = int64_t(part.width()) * width / srcWidth, h = int64_t(part.height()) * height / srcHeight;
        if (w < 1 || h < 1 || uint64_t(w) * uint64_t(h) * 4 > gdip::kMaxPixelBytes) return false;
        const int ox = x + int((int64_t(part.left()) - xSrc) * width / srcWidth);
        const int oy = y + int((int64_t(part.top()) - ySrc) * height / srcHeight);
        // Averaged premultiplied, written opaque.
        const QImage::Format format = s.image.format();
        const QImage::Format read = smoothStretchReadFormat(format);
        // The whole picture's pass down the columns is kept with it, for
        // stretches of it to other widths at this height; taken as it is
        // now, so it counts only while the picture has its snapshot's size.
        // The surface keeps a pass within half its own room, so one of
        // more rows than a quarter of the picture's is never kept: that
        // stretch is scaled in one go, without the pass's memory (a frame
        // stretched to a larger window each time it changes).
        // A whole stretch made ahead is those pixels already.
        std::shared_ptr<const gfx::ScaledColumns> columns;
        QImage ahead;
        if (part == s.image.rect()) {
            ahead = s.surface->takeScaledAhead(read, int(w), int(h), true);
            if (ahead.isNull() && h * 4 <= part.height()) columns = s.surface->columnsScaledTo(read, int(h));
            if (columns && (columns->width != part.width() || columns->sourceHeight != part.height())) columns = {};
        }
        const QImage pixels = !ahead.isNull() || columns || format == read ? s.image : s.image.convertToFormat(read);
        const uchar* from = pixels.constScanLine(part.top()) + part.left() * 4;
        auto scale = [&](uchar* to, qsizetype stride) {
            if (!ahead.isNull())
                for (int row = 0; row < int(h); ++row) std::memcpy(to + row * stride, ahead.constScanLine(row), size_t(w) * 4);
            else if (columns)
                gfx::scaleAcross(*columns, to, stride, int(w), true);
            else
                gfx::smoothScale(from, pixels.bytesPerLine(), 4, part.width(), part.height(), to, stride, int(w),
                                 int(h), true);
        };
        // Scaled straight onto the destination when nothing clips it.
        const QRect onto(ox, oy, int(w), int(h));
        if (t.area(onto) == QRegion(onto)) {
            auto dst = t.surface->pixels();
            if (dst->depth() == 32) {
                scale(dst->scanLine(oy) + ptrdiff_t(ox) * 4, dst->bytesPerLine());
                t.touched(onto);
                return true;
            }
        }
        QImage scaled(onto.size(), QImage::Format_RGB32);
        if (scaled.isNull()) return false;
        scale(scaled.bits(), scaled.bytesPerLine());
        return blit(t, scaled, ox, oy, int(w), int(h), 0, 0, int(w), int(h), [](QRgb& d, QRgb sp) { d = sp; });
    }
    if (!blit(t, s.image, x, y, width, height, xSrc, ySrc, srcWidth, srcHeight,
              [](QRgb& d, QRgb sp) { d = sp | 0xFF000000u; }))
        return false;
    noteWholeCopy(t, s, x, y, width, height, xSrc, ySrc, srcWidth, srcHeight);
    return true;
}

void shareStillWindows() { shareCopies(0); }

QImage::Format smoothStretchReadFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied
               ? format
               : QImage::Format_ARGB32_Premultiplied;
}

void smoothStretchAhead(Handle bitmap, const std::vector<QSize>& sizes)
{
    const gfx::SurfacePtr surface = bitmapSurface(bitmap);
    if (!surface) return;
    const QSize own = surface->size();
    const QImage::Format read = smoothStretchReadFormat(surface->format());
    for (const QSize& size : sizes)
        if (size != own && !size.isEmpty() && uint64_t(size.width()) * uint64_t(size.height()) * 4 <= gdip::kMaxPixelBytes)
            surface->scaleAhead(read, size.width(), size.height(), true);
}

bool transparentBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, uint32_t transparent)
{
    Target t(dst);
    Source s(src);
    if (!t || !s) return false;
    const QRgb key = detail::toRgb(transparent) & 0xFFFFFFu;
    // A select rather than a branch, so that the loop vectorises.
    return blit(t, s.image, x, y, width, height, xSrc, ySrc, srcWidth, srcHeight,
                [key](QRgb& d, QRgb sp) { d = (sp & 0xFFFFFFu) != key ? sp | 0xFF000000u : d; });
}

bool drawnPixelsBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight)
{
    Target t(dst);
    Source s(src);
    if (!t || !s) return false;
    return blit(t, s.image, x, y, width, height, xSrc, ySrc, srcWidth, srcHeight,
                [](QRgb& d, QRgb sp) { d = (sp & 0xFF000000u) != 0 ? sp | 0xFF000000u : d; });
}

bool alphaBlend(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, uint8_t alpha)
{
    Target t(dst);
    Source s(src);
    if (!t || !s) return false;
    const uint32_t a = alpha, na = 255 - alpha;
    // v / 255 to the nearest whole number, by shifts so that the loop
    // vectorises; equal to (v + 127) / 255 for every v up to 255 × 255.
    auto div255 = [](uint32_t v) {
        v += 128;
        return (v + (v >> 8)) >> 8;
    };
    return blit(t, s.image, x, y, width, height, xSrc, ySrc, srcWidth, srcHeight, [a, na, div255](QRgb& d, QRgb sp) {
        const uint32_t r = div255((sp >> 16 & 0xFF) * a + (d >> 16 & 0xFF) * na);
        const uint32_t g = div255((sp >> 8 & 0xFF) * a + (d >> 8 & 0xFF) * na);
        const uint32_t b = div255((sp & 0xFF) * a + (d & 0xFF) * na);
        d = 0xFF000000u | r << 16 | g << 8 | b;
    });
}

Handle copyToNewBitmap(Handle dc, int x, int y, int width, int height)
{
    if (width < 1 || height < 1) return 0;
    const std::shared_ptr<Dc> from = gdi::dc(dc);
    if (const gfx::SurfacePtr source = from ? from->surface() : nullptr; source && source->isOpaqueRgb()) {
        const QImage pixels = source->image();
        const QRect part = detail::clampedRect(x, y, width, height, pixels.rect());
        if (part == QRect(x, y, width, height)) {
            // A bitmap's or window's own pixels keep their fourth bytes
            // 0xFF and are shared whole. A DIB's may not (the new surface
            // makes them so, as the blit writes them), and they are a block
            // the next DIB takes once this one goes (SpareDib): copied, so
            // that the block is free then.
            const auto selected = gfx::HandleTable::instance().get<Bitmap>(from->bitmap, gfx::Kind::GdiBitmap);
            if (part == pixels.rect() && ((selected && !selected->dib) || from->onWindow))
                return createBitmapOn(std::make_shared<gfx::Surface>(pixels, gfx::Surface::AsGiven{}));
            QImage taken = pixels.copy(part);
            if (taken.isNull()) return 0;
            return createBitmapOn(std::make_shared<gfx::Surface>(std::move(taken)));
        }
    }
    const Handle bitmap = createBitmap(width, height);
    if (!bitmap) return 0;
    const Handle target = createDcOn(bitmapSurface(bitmap));
    bitBlt(target, 0, 0, width, height, dc, x, y);
    deleteDC(target);
    return bitmap;
}

Handle createDIBSection(int width, int height)
{
    if (width < 1 || height < 1 || uint64_t(width) * uint64_t(height) * 4 > gdip::kMaxPixelBytes) return 0;
    // A new DIB is all zero bytes, the fourth ones too (QImage::fill
    // would make them 0xFF).
    const size_t bytes = size_t(width) * size_t(height) * 4;
    uchar* bits = SpareDib::instance().take(bytes);
    if (!bits) return 0;
    QImage image(bits, width, height, width * 4, QImage::Format_RGB32, SpareDib::giveBack, bits - SpareDib::kHeader);
    auto surface = std::make_shared<gfx::Surface>(std::move(image), gfx::Surface::AsGiven{});
    Handle h = createBitmapOn(surface);
    if (auto b = gfx::HandleTable::instance().get<Bitmap>(h, gfx::Kind::GdiBitmap)) {
        b->dib = true;
        b->fourthBytesKept = true;
    }
    return h;
}

DibView::DibView(Handle dibSection)
{
    auto b = gfx::HandleTable::instance().get<Bitmap>(dibSection, gfx::Kind::GdiBitmap);
    if (!b || !b->dib) return;
    pixels_ = b->surface->pixels();
    image_ = &*pixels_;
}

int DibView::width() const { return image_ ? image_->width() : 0; }
int DibView::height() const { return image_ ? image_->height() : 0; }

uchar* DibView::row(int r) const
{
    if (!image_ || r < 0 || r >= image_->height()) return nullptr;
    return image_->scanLine(image_->height() - 1 - r);
}

}  // namespace pw::gdi
