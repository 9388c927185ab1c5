#pragma once
// What every GDI drawing call starts from: the DC, its surface, and the
// area it may change (the surface's bounds, within the clip region). A DC
// over a window reports what a call changed to the window's invalidate
// callback when the call ends. Internal to the graphics layer.

#include "platform/graphics/Gdi.h"

#include <QRect>
#include <QRegion>

#include <cstdint>

namespace pw::gdi::detail {

constexpr uint32_t kClrInvalid = 0xFFFFFFFF;

inline QRgb toRgb(uint32_t colorRef) { return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF); }

inline uint32_t toColorRef(QRgb rgb) { return qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16); }

// x, y, w, h as a rectangle inside bounds, computed without overflow.
inline QRect clampedRect(int64_t x, int64_t y, int64_t w, int64_t h, const QRect& bounds)
{
    const int64_t l = std::max<int64_t>(x, bounds.left()), t = std::max<int64_t>(y, bounds.top());
    const int64_t r = std::min<int64_t>(x + w, int64_t(bounds.right()) + 1);
    const int64_t b = std::min<int64_t>(y + h, int64_t(bounds.bottom()) + 1);
    if (r <= l || b <= t) return {};
    return QRect(int(l), int(t), int(r - l), int(b - t));
}

class Target {
public:
    explicit Target(Handle dcHandle);
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    explicit operator bool() const { return surface != nullptr; }
    // The part of r this call may change.
    QRegion area(const QRect& r) const;
    bool mayDraw(int x, int y) const;
    // Records an area changed, for a window DC.
    void touched(const QRect& r) { changed_ |= r; }
    // Before drawing through the painter: the fourth bytes a DIB section kept
    // become 0xFF, since the painter treats the pixels as opaque.
    void beforePainter();

    std::shared_ptr<Dc> dc;
    gfx::SurfacePtr surface;
    QRect bounds;

private:
    QRect changed_;
};

}  // namespace pw::gdi::detail
