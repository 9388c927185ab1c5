/*
 * Draws lines, fills, frames, gradients and single pixels on a DC's surface, and keeps the DC's
 * colours, modes, pen position and clip. A drawing call builds a Target, which finds the surface
 * behind the handle, limits drawing to the surface and the clip, and collects the changed area;
 * when it goes out of scope, a window DC's change is passed on to its window. Thin lines and fills
 * write the pixels directly, while pens wider than 1 go through QPainter. The setters only change
 * the DC, so they affect later calls and not what is already drawn.
 */
#include "platform/graphics/GdiDraw.h"

#include "platform/graphics/GdiTarget.h"

#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace pw::gdi {

namespace detail {

Target::Target(Handle dcHandle) : dc(gdi::dc(dcHandle))
{
    if (!dc) return;
    surface = dc->surface();
    if (surface) bounds = QRect(QPoint(0, 0), surface->size());
}

// Reports once per drawing call, however many pieces were touched, and does nothing for a DC that
// is not on a window. The area is cut to the bounds here because a wide pen reports a box that may
// reach past the surface.
Target::~Target()
{
    if (!dc || !dc->onWindow || changed_.isEmpty()) return;
    // Such a DC drew on a frame of its own, so the image goes along with the area. On the window's
    // own thread the pixels are already on its surface and only the area is passed.
    if (dc->framesToWindow) {
        handFrameToWindow(dc->window, surface->image(), changed_ & bounds);
        return;
    }
    Window w;
    if (findWindow(dc->window, w) && w.invalidate) w.invalidate(changed_ & bounds);
}

// The result lies inside the surface, so callers can write to scan lines without checking each
// pixel. With the clipped flag set, an empty clip gives an empty area and nothing is drawn.
QRegion Target::area(const QRect& r) const
{
    QRegion a(r & bounds);
    return dc->clipped ? a & dc->clip : a;
}

bool Target::mayDraw(int x, int y) const
{
    return bounds.contains(x, y) && (!dc->clipped || dc->clip.contains(QPoint(x, y)));
}

// Makes the whole bitmap opaque, not just the part about to be drawn, and leaves the RGB values
// alone. Clearing the flag spares later calls the walk. The pixels are let go on return, before
// the caller opens its painter.
void Target::beforePainter()
{
    auto b = gfx::HandleTable::instance().get<Bitmap>(dc->bitmap, gfx::Kind::GdiBitmap);
    if (!b || !b->fourthBytesKept) return;
    auto pixels = surface->pixels();
    for (int y = 0; y < pixels->height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels->scanLine(y));
        for (int x = 0; x < pixels->width(); ++x) row[x] |= 0xFF000000u;
    }
    b->fourthBytesKept = false;
}

}  // namespace detail

using detail::Target;
using detail::toRgb;
using gfx::HandleTable;

namespace {

// Turns GDI edges, with right and bottom excluded, into a rectangle. The differences are taken in
// 64 bits because they can exceed an int: from -2000000000 to 2000000000 is 4000000000.
QRect edges(int left, int top, int right, int bottom)
{
    return detail::clampedRect(left, top, int64_t(right) - left, int64_t(bottom) - top,
                               QRect(INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX));
}

// How one pixel is written under the mix mode.
struct Mix {
    bool xorMode;
    // XOR touches only the RGB bits, so the same call twice restores the colour: 0xFF112233 with
    // white gives 0xFFEEDDCC, and again gives 0xFF112233. Both modes leave the pixel opaque.
    QRgb apply(QRgb dst, QRgb rgb) const
    {
        return xorMode ? (dst ^ (rgb & 0xFFFFFFu)) | 0xFF000000u : rgb | 0xFF000000u;
    }
};

Mix mixOf(const Dc& dc) { return Mix{dc.rop2 == R2_XORPEN}; }

// Fills the region with the brush, pixel by pixel.
bool fillArea(Target& t, const QRegion& area, const Brush& brush)
{
    // The area must already be cut to the surface, as Target::area does; nothing below checks the
    // coordinates. An empty area counts as success.
    const Mix mix = mixOf(*t.dc);
    const QRgb solid = toRgb(brush.color), fore = toRgb(t.dc->textColor), back = toRgb(t.dc->bkColor);
    auto pixels = t.surface->pixels();
    // A solid colour copied over is one run a row.
    const bool plain = !brush.pattern && !mix.xorMode;
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(pixels->scanLine(y));
            if (plain) {
                std::fill_n(row + r.left(), r.width(), solid | 0xFF000000u);
                continue;
            }
            // The 8 × 8 pattern is anchored to the surface's origin, not to the shape, so
            // neighbouring fills join without a seam. The highest bit is the leftmost pixel, and a
            // set bit takes the background colour, a clear one the text colour: with bits 0x80, x
            // = 8 gets the background and x = 9 the text colour.
            const uint8_t bits = brush.rows[y & 7];
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb c = !brush.pattern ? solid : (bits & (0x80 >> (x & 7))) ? back : fore;
                row[x] = mix.apply(row[x], c);
            }
        }
        t.touched(r);
    }
    return true;
}

// The frame's four sides as a region (1 pixel wide, inside the rectangle).
QRegion frameOf(const QRect& r)
{
    if (r.isEmpty()) return {};
    // The sides overlap at the corners, but a region holds each pixel once, so an XOR drawing
    // flips a corner once and not back again.
    QRegion f(QRect(r.left(), r.top(), r.width(), 1));
    f |= QRect(r.left(), r.bottom(), r.width(), 1);
    f |= QRect(r.left(), r.top(), 1, r.height());
    f |= QRect(r.right(), r.top(), 1, r.height());
    return f;
}

// On/off runs of the dashed styles, in pixels.
struct Dashes {
    // Lengths alternate between drawn and blank, starting with drawn. The count must be even, or
    // the two would swap roles on each repeat; null means a solid line.
    const int* runs;
    int count;
};
Dashes dashesOf(int style)
{
    static const int dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6}, dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
        case PS_DASH: return {dash, 2};
        case PS_DOT: return {dot, 2};
        case PS_DASHDOT: return {dashDot, 4};
        case PS_DASHDOTDOT: return {dashDotDot, 6};
        default: return {nullptr, 0};
    }
}

class DashWalker {
public:
    explicit DashWalker(int style) : d_(dashesOf(style)) {}
    // Whether the next pixel along the line is drawn.
    bool next()
    {
        if (!d_.runs) return true;
        const bool on = (run_ % 2) == 0;
        // The state is read before the step, so the last pixel of a run still belongs to it:
        // PS_DOT gives three drawn, three blank, then starts over.
        if (++step_ == d_.runs[run_]) {
            step_ = 0;
            run_ = (run_ + 1) % d_.count;
        }
        return on;
    }
    // Walks past n pixels without drawing them.
    void skip(int64_t n)
    {
        if (!d_.runs || n <= 0) return;
        // Whole patterns change nothing, so only the remainder is walked: 1000 pixels of PS_DASH,
        // whose pattern is 24 long, take 16 steps.
        int64_t pattern = 0;
        for (int i = 0; i < d_.count; ++i) pattern += d_.runs[i];
        for (int64_t i = n % pattern; i > 0; --i) next();
    }

private:
    Dashes d_;
    int run_ = 0, step_ = 0;
};

// The steps along one axis from `from` until [low, high] is reached when
// moving by `step` (0 when already there or moving away).
int64_t stepsToReach(int64_t from, int step, int64_t low, int64_t high)
{
    if (step > 0 && from < low) return low - from;
    if (step < 0 && from > high) return from - high;
    return 0;
}

// A 1-pixel line from a to b, b excluded (Bresenham). Points may lie
// anywhere in the 32-bit range: the walk runs in 64 bits, a straight line
// starts where it meets the surface, and every walk ends where it leaves
// it for good (x and y only move one way).
void thinLine(Target& t, QImage& img, QPoint a, QPoint b, QRgb color, Mix mix, DashWalker& dashes)
{
    int64_t x = a.x(), y = a.y();
    const int64_t dx = std::abs(int64_t(b.x()) - x), dy = -std::abs(int64_t(b.y()) - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    const QRect& r = t.bounds;
    if (dy == 0 || dx == 0) {
        // The jump is limited to the line's length, so a line that ends before the surface lands
        // on b and the loop does not run. Slanted lines are not moved ahead, as err would have to
        // follow.
        const int64_t skipped = dy == 0 ? std::min(stepsToReach(x, sx, r.left(), r.right()), dx)
                                        : std::min(stepsToReach(y, sy, r.top(), r.bottom()), -dy);
        dashes.skip(skipped);
        (dy == 0 ? x : y) += (dy == 0 ? sx : sy) * skipped;
    }
    // dy is kept negative, so err balances both axes. From (0,0) to (4,2), err starts at 4 − 2 = 2
    // and the pixels are (0,0), (1,1), (2,1) and (3,2).
    int64_t err = dx + dy;
    QRect changed;
    while (x != b.x() || y != b.y()) {
        // Past the surface on an axis it cannot come back along.
        const bool pastX = dx == 0 ? (x < r.left() || x > r.right()) : (sx > 0 ? x > r.right() : x < r.left());
        const bool pastY = dy == 0 ? (y < r.top() || y > r.bottom()) : (sy > 0 ? y > r.bottom() : y < r.top());
        if (pastX || pastY) break;
        // The walk never passes b, so x and y stay within 32 bits.
        if (dashes.next() && t.mayDraw(int(x), int(y))) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(int(y)));
            row[x] = mix.apply(row[x], color);
            changed |= QRect(int(x), int(y), 1, 1);
        }
        // Both tests use the same e2, taken before err changes, so one round can step on both axes
        // and move diagonally.
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    t.touched(changed);
}

// A pen wider than 1, solid, through the painter.
void wideLines(Target& t, const QPoint* points, int count, const Pen& pen)
{
    // Has to run before the painter is opened, since it takes the surface's pixels itself.
    t.beforePainter();
    auto d = gfx::Surface::draw(t.surface, t.dc.get());
    if (!d) return;
    d->setTransform(QTransform());
    d->setRenderHint(QPainter::Antialiasing, false);
    d->setCompositionMode(t.dc->rop2 == R2_XORPEN ? QPainter::RasterOp_SourceXorDestination
                                                  : QPainter::CompositionMode_SourceOver);
    d->setOpacity(1);
    if (t.dc->clipped)
        d->setClipRegion(t.dc->clip);
    else
        d->setClipping(false);
    d->setPen(QPen(QColor(toRgb(pen.color)), pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    d->setBrush(Qt::NoBrush);
    d->drawPolyline(points, count);
    // The box around the points is widened by the full pen width on each side, which covers the
    // round caps and joins; they reach out about half of it.
    QRect around;
    for (int i = 0; i < count; ++i) around |= QRect(points[i], QSize(1, 1));
    t.touched(around.adjusted(-pen.width, -pen.width, pen.width, pen.width));
}

bool drawLines(Target& t, const QPoint* points, int count)
{
    auto p = pen(t.dc->pen);
    if (!p) return false;
    if (p->style == PS_NULL || count < 2) return true;
    // The dash styles apply only to thin pens; a wider one is drawn solid whatever its style. This
    // branch returns before the pixels are taken below, as the painter needs the surface.
    if (p->width > 1) {
        wideLines(t, points, count, *p);
        return true;
    }
    // One walker serves all segments, so the dashes do not start afresh at each point.
    DashWalker dashes(p->style);
    auto pixels = t.surface->pixels();
    for (int i = 1; i < count; ++i)
        thinLine(t, *pixels, points[i - 1], points[i], toRgb(p->color), mixOf(*t.dc), dashes);
    return true;
}

}  // namespace

// Returns the previous colour, so a caller can put it back later. A value above 0xFFFFFF is
// refused and the DC keeps its colour; CLR_INVALID lies outside that range and cannot be mistaken
// for a colour.
uint32_t setTextColor(Handle h, uint32_t color)
{
    auto d = dc(h);
    if (!d || color > 0xFFFFFF) return CLR_INVALID;
    return std::exchange(d->textColor, color);
}

uint32_t getTextColor(Handle h)
{
    auto d = dc(h);
    return d ? d->textColor : CLR_INVALID;
}

uint32_t setBkColor(Handle h, uint32_t color)
{
    auto d = dc(h);
    if (!d || color > 0xFFFFFF) return CLR_INVALID;
    return std::exchange(d->bkColor, color);
}

uint32_t getBkColor(Handle h)
{
    auto d = dc(h);
    return d ? d->bkColor : CLR_INVALID;
}

int setBkMode(Handle h, int mode)
{
    auto d = dc(h);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(d->bkMode, mode);
}

int getBkMode(Handle h)
{
    auto d = dc(h);
    return d ? d->bkMode : 0;
}

// Only these two modes are accepted, which is why Mix and the wide pen can treat whatever is not
// R2_XORPEN as a plain copy.
int setROP2(Handle h, int mode)
{
    auto d = dc(h);
    if (!d || (mode != R2_XORPEN && mode != R2_COPYPEN)) return 0;
    return std::exchange(d->rop2, mode);
}

int getROP2(Handle h)
{
    auto d = dc(h);
    return d ? d->rop2 : 0;
}

int selectClipRgn(Handle h, Handle regionHandle)
{
    auto d = dc(h);
    if (!d) return RGN_ERROR;
    // No region means no clipping at all, unlike an empty region, which keeps the flag set and
    // stops all drawing.
    if (!regionHandle) {
        d->clipped = false;
        d->clip = QRegion();
        return SIMPLEREGION;
    }
    auto r = region(regionHandle);
    if (!r) return RGN_ERROR;
    d->clipped = true;
    // The DC keeps its own QRegion value, so it does not depend on the region handle afterwards.
    d->clip = r->region;
    const int rects = d->clip.rectCount();
    return rects == 0 ? NULLREGION : rects == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Handle createEllipticRgn(int left, int top, int right, int bottom)
{
    // The corners may come in either order; they are sorted before the edges are taken.
    return createRegion(
        QRegion(edges(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)),
                QRegion::Ellipse));
}

Handle getDC(WindowId window)
{
    Window w;
    if (!findWindow(window, w)) return 0;
    // Only the window's thread draws on its backing surface; another thread
    // draws frames on a surface of its own and hands them over.
    const bool otherThread = w.thread != QThread::currentThread();
    gfx::SurfacePtr surface = w.surface;
    if (otherThread) {
        // The frame starts black and does not hold what the window shows at the moment.
        QImage frame(w.size, QImage::Format_RGB32);
        if (frame.isNull()) return 0;
        frame.fill(Qt::black);  // opaque already: taken as it is
        surface = std::make_shared<gfx::Surface>(std::move(frame), gfx::Surface::AsGiven{});
    }
    Handle h = createDcOn(surface);
    if (auto d = dc(h)) {
        d->window = window;
        d->onWindow = true;
        d->framesToWindow = otherThread;
    }
    return h;
}

bool releaseDC(WindowId window, Handle h)
{
    // Only a DC that getDC made for this same window is released; a memory DC or another window's
    // DC is refused and stays alive.
    auto d = dc(h);
    if (!d || !d->onWindow || d->window != window) return false;
    return deleteDC(h);
}

bool moveToEx(Handle h, int x, int y, QPoint* previous)
{
    auto d = dc(h);
    if (!d) return false;
    if (previous) *previous = d->position;
    d->position = QPoint(x, y);
    return true;
}

bool lineTo(Handle h, int x, int y)
{
    Target t(h);
    if (!t) return false;
    const QPoint points[] = {t.dc->position, QPoint(x, y)};
    if (!drawLines(t, points, 2)) return false;
    // The position moves only after a successful draw. A thin line leaves out its end pixel, so a
    // following lineTo starts with it, and under XOR the joint is not flipped twice.
    t.dc->position = points[1];
    return true;
}

bool polyline(Handle h, const QPoint* points, int count)
{
    Target t(h);
    if (!t || !points || count < 2) return false;
    return drawLines(t, points, count);
}

bool fillRect(Handle h, int left, int top, int right, int bottom, Handle brushHandle)
{
    Target t(h);
    auto b = brush(brushHandle);
    if (!t || !b) return false;
    return fillArea(t, t.area(edges(left, top, right, bottom)), *b);
}

bool frameRect(Handle h, int left, int top, int right, int bottom, Handle brushHandle)
{
    Target t(h);
    auto b = brush(brushHandle);
    if (!t || !b) return false;
    QRegion frame = frameOf(edges(left, top, right, bottom));
    // The bounding box brings in the surface and clip limits, and the second cut brings back the
    // frame's shape.
    return fillArea(t, t.area(frame.boundingRect()) & frame, *b);
}

bool fillRgn(Handle h, Handle regionHandle, Handle brushHandle)
{
    Target t(h);
    auto b = brush(brushHandle);
    auto r = region(regionHandle);
    if (!t || !b || !r) return false;
    return fillArea(t, t.area(r->region.boundingRect()) & r->region, *b);
}

bool rectangle(Handle h, int left, int top, int right, int bottom)
{
    Target t(h);
    if (!t) return false;
    auto p = pen(t.dc->pen);
    auto b = brush(t.dc->brush);
    if (!p || !b) return false;
    const QRect r = edges(left, top, right, bottom);
    if (r.isEmpty()) return true;
    if (p->style == PS_NULL) {
        // Without an outline GDI fills one pixel less to the right and bottom.
        return fillArea(t, t.area(r.adjusted(0, 0, -1, -1)), *b);
    }
    // The inside is filled first and one pixel in, so a thin outline does not XOR over the fill,
    // and a wider pen drawn afterwards covers the fill's rim. For edges 0 to 10 the fill spans 1
    // to 8 and the outline runs along 0 and 9.
    fillArea(t, t.area(r.adjusted(1, 1, -1, -1)), *b);
    const QPoint outline[] = {r.topLeft(), QPoint(r.right(), r.top()), r.bottomRight(), QPoint(r.left(), r.bottom()),
                              r.topLeft()};
    return drawLines(t, outline, 5);
}

bool drawFocusRect(Handle h, int left, int top, int right, int bottom)
{
    Target t(h);
    if (!t) return false;
    const QRegion frame = frameOf(edges(left, top, right, bottom));
    // Declared after the target, so the pixels are let go before its destructor reports to the
    // window.
    auto pixels = t.surface->pixels();
    for (const QRect& r : t.area(frame.boundingRect()) & frame) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(pixels->scanLine(y));
            // Inverts every second pixel in a checkerboard tied to the surface's coordinates,
            // whatever the DC's mix mode. The same call again therefore removes the rectangle.
            for (int x = r.left(); x <= r.right(); ++x)
                if (((x + y) & 1) == 0) row[x] ^= 0xFFFFFFu;
        }
        t.touched(r);
    }
    return true;
}

uint32_t getPixel(Handle h, int x, int y)
{
    Target t(h);
    QRgb value;
    // A point outside the clip fails just like one outside the surface, even though it is only
    // read.
    if (!t || !t.mayDraw(x, y) || !t.surface->pixel(x, y, value)) return CLR_INVALID;
    return detail::toColorRef(value);
}

uint32_t setPixel(Handle h, int x, int y, uint32_t color)
{
    Target t(h);
    if (!t || color > 0xFFFFFF || !t.mayDraw(x, y)) return CLR_INVALID;
    QRgb old = 0;
    t.surface->pixel(x, y, old);
    // Mix{false} makes this a plain copy even when the DC is in XOR mode.
    const QRgb value = Mix{false}.apply(old, toRgb(color));
    if (!t.surface->setPixel(x, y, value)) return CLR_INVALID;
    t.touched(QRect(x, y, 1, 1));
    return color;
}

bool gradientFill(Handle h, const TriVertex* vertices, int vertexCount, const GradientRect* rects, int rectCount,
                  int mode)
{
    Target t(h);
    if (!t || !vertices || !rects || vertexCount < 0 || rectCount < 0) return false;
    if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V) return false;
    auto pixels = t.surface->pixels();
    for (int k = 0; k < rectCount; ++k) {
        // The indices are checked as each rectangle's turn comes, so a bad one ends the call with
        // the earlier rectangles already drawn.
        if (rects[k].upperLeft >= uint32_t(vertexCount) || rects[k].lowerRight >= uint32_t(vertexCount)) return false;
        const TriVertex* a = &vertices[rects[k].upperLeft];
        const TriVertex* b = &vertices[rects[k].lowerRight];
        const QRect r = edges(std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x), std::max(a->y, b->y));
        if (r.isEmpty()) continue;
        const bool horizontal = mode == GRADIENT_FILL_RECT_H;
        // The start vertex is the one on the left (H) or top (V) side.
        if (horizontal ? a->x > b->x : a->y > b->y) std::swap(a, b);
        const int64_t n = horizontal ? r.width() : r.height();
        const int origin = horizontal ? r.left() : r.top();
        auto channel = [n](uint16_t c0, uint16_t c1, int64_t i) {
            // Mixes the 16-bit values and keeps the high byte. As i stops at n − 1, the end colour
            // itself is not reached: from 0 to 0xFF00 over 4 pixels gives 0, 63, 127 and 191. n is
            // above 0 because empty rectangles were skipped.
            return int((int64_t(c0) + (int64_t(c1) - c0) * i / n) >> 8);
        };
        auto colorAt = [&](int pos) {
            const int64_t i = pos - origin;
            return qRgb(channel(a->red, b->red, i), channel(a->green, b->green, i), channel(a->blue, b->blue, i));
        };
        // A horizontal gradient's colours are worked out once, for every row.
        std::vector<QRgb> across;
        if (horizontal) {
            across.resize(size_t(r.width()));
            for (int x = r.left(); x <= r.right(); ++x) across[size_t(x - r.left())] = colorAt(x);
        }
        for (const QRect& part : t.area(r)) {
            for (int y = part.top(); y <= part.bottom(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(pixels->scanLine(y));
                if (horizontal) {
                    // The offset is counted from the full rectangle, so a clipped part shows the
                    // colours it would have without the clip.
                    std::copy_n(across.data() + (part.left() - r.left()), part.width(), row + part.left());
                } else {
                    const QRgb c = colorAt(y);
                    std::fill(row + part.left(), row + part.right() + 1, c);
                }
            }
            t.touched(part);
        }
    }
    return true;
}

}  // namespace pw::gdi
