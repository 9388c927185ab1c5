/*
 * Gives skinned widgets an off-screen surface paired with its device context, and small drawing
 * and measuring helpers on top of the gdi layer. MemorySurface owns the context it creates and
 * hands it on when moved. DrawNineGrid builds a stretched face on such a surface and then copies
 * it to the target, through TransparentCopy when a key colour is given. The measuring functions
 * take their sizes from Qt widgets and leave the rounding of halves to RoundPixel.
 */
#include "platform/skin/SkinDraw.h"

#include "platform/OleColor.h"
#include "platform/Variant.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/GdiText.h"
#include "platform/graphics/Surface.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QFrame>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

namespace pw::skin {

int RoundPixel(double value) { return static_cast<int>(roundHalfEven(value)); }

// Dividing by 2.0 keeps the half for RoundPixel to settle; integer division would cut it off. An
// inner length larger than the outer gives a negative offset, as 4 and 10 give -3.
int CenteredOffset(int outer, int inner) { return RoundPixel((outer - inner) / 2.0); }

MemorySurface::MemorySurface(int width, int height, bool transparent)
{
    if (width < 1 || height < 1) return;
    QImage image(width, height, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) return;
    image.fill(transparent ? Qt::transparent : Qt::white);
    surface_ = std::make_shared<gfx::Surface>(std::move(image), gfx::Surface::AsGiven{});
    dc_ = gdi::createDcOn(surface_);
    if (!dc_) {
        surface_.reset();
        return;
    }
    // The size is recorded last, after surface and context both exist, so a failed build does not
    // report the size asked for.
    width_ = width;
    height_ = height;
}

MemorySurface::~MemorySurface()
{
    // The context draws on surface_, so it goes first; surface_ is released after this body ends.
    if (dc_) gdi::deleteDC(dc_);
}

MemorySurface::MemorySurface(MemorySurface&& other) noexcept
    : dc_(std::exchange(other.dc_, 0)),
      surface_(std::move(other.surface_)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0))
{
}

MemorySurface& MemorySurface::operator=(MemorySurface&& other) noexcept
{
    // Without this test, assigning an object to itself would delete the context it goes on using.
    if (this != &other) {
        if (dc_) gdi::deleteDC(dc_);
        dc_ = std::exchange(other.dc_, 0);
        surface_ = std::move(other.surface_);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

QImage MemorySurface::image() const { return surface_ ? surface_->image() : QImage(); }

MemorySurface CreateMemorySurface(int width, int height, bool transparent)
{
    return MemorySurface(width, height, transparent);
}

bool FillBox(Handle dc, int x, int y, int width, int height, uint32_t colour)
{
    const Handle brush = gdi::createSolidBrush(colour);
    const bool done = gdi::fillRect(dc, x, y, x + width, y + height, brush);
    gdi::deleteObject(brush);
    return done;
}

bool FrameBox(Handle dc, int x, int y, int width, int height, uint32_t colour)
{
    const Handle brush = gdi::createSolidBrush(colour);
    const bool done = gdi::frameRect(dc, x, y, x + width, y + height, brush);
    gdi::deleteObject(brush);
    return done;
}

int DrawTextBox(Handle dc, const QString& text, int x, int y, int width, int height, uint32_t format)
{
    return gdi::drawText(dc, text, -1, QRect(x, y, width, height), format);
}

bool DrawFocusBox(Handle dc, int x, int y, int width, int height)
{
    return gdi::drawFocusRect(dc, x, y, x + width, y + height);
}

int DrawNineGrid(Handle dest, int x, int y, int width, int height, Handle source, int sx, int sy, int sw, int sh,
                 int left, int top, int right, int bottom, std::optional<uint32_t> key)
{
    if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return 0;
    // The pieces are put together off screen, so the target changes in one copy and the key colour
    // is matched against the finished image.
    MemorySurface work(width, height);
    const Handle w = work.dc();
    if (left <= 0 && top <= 0 && right <= 0 && bottom <= 0) {
        gdi::stretchBlt(w, 0, 0, width, height, source, sx + left, sy + top, sw - right, sh - bottom);
    } else {
        // Corners are copied unscaled and the rest stretches. A 7 × 21 face with margins of 3
        // drawn at 80 × 24 stretches its 1 × 15 middle to 74 × 18. Width and sw must exceed left +
        // right, and the heights top + bottom, for the middle to have a positive size.
        const int midW = width - left - right, midH = height - top - bottom;
        const int srcMidW = sw - left - right, srcMidH = sh - top - bottom;
        if (left > 0 && top > 0) gdi::bitBlt(w, 0, 0, left, top, source, sx, sy);
        if (right > 0 && top > 0) gdi::bitBlt(w, width - right, 0, right, top, source, sx + sw - right, sy);
        if (left > 0 && bottom > 0) gdi::bitBlt(w, 0, height - bottom, left, bottom, source, sx, sy + sh - bottom);
        if (right > 0 && bottom > 0)
            gdi::bitBlt(w, width - right, height - bottom, right, bottom, source, sx + sw - right, sy + sh - bottom);
        if (left > 0) gdi::stretchBlt(w, 0, top, left, midH, source, sx, sy + top, left, srcMidH);
        if (right > 0)
            gdi::stretchBlt(w, width - right, top, right, midH, source, sx + sw - right, sy + top, right, srcMidH);
        if (top > 0) gdi::stretchBlt(w, left, 0, midW, top, source, sx + left, sy, srcMidW, top);
        if (bottom > 0)
            gdi::stretchBlt(w, left, height - bottom, midW, bottom, source, sx + left, sy + sh - bottom, srcMidW,
                            bottom);
        gdi::stretchBlt(w, left, top, midW, midH, source, sx + left, sy + top, srcMidW, srcMidH);
    }
    if (!key) return gdi::bitBlt(dest, x, y, width, height, w, 0, 0) ? 1 : 0;
    TransparentCopy(dest, x, y, width, height, w, 0, 0, *key);
    return 1;
}

bool TransparentCopy(Handle dest, int tx, int ty, int width, int height, Handle source, int sx, int sy, uint32_t key)
{
    // A key that does not translate to a colour ends the call before anything is drawn. The copy
    // is one to one, and the mask keeps the low 24 bits.
    const std::optional<uint32_t> colour = translateOleColor(key);
    if (!colour) return false;
    return gdi::transparentBlt(dest, tx, ty, width, height, source, sx, sy, width, height, *colour & 0xFFFFFFu);
}

WindowBox GetWindowBox(const QWidget* widget)
{
    if (!widget) return {};
    const QRect r =
        widget->isWindow() ? widget->frameGeometry() : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // The right and bottom edges lie just past the last pixels.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), r.width(), r.height()};
}

BorderThickness BorderThicknessOf(int widthDifference, int heightDifference)
{
    return {RoundPixel(widthDifference / 2.0), RoundPixel(heightDifference / 2.0)};
}

BorderThickness GetBorderThickness(const QWidget* widget)
{
    if (!widget) return {};
    QSize client = widget->size();
    int barWidth = 0, barHeight = 0;
    // QAbstractScrollArea is itself a QFrame, so it has to be tested first. For an area 200 wide
    // with a 179 viewport and a 17 bar, 4 remains, 2 for each side. A widget of neither kind keeps
    // its full size as client and gets zero.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget)) {
        client = area->viewport()->size();
        // Only the bars shown take their room.
        if (area->verticalScrollBar()->isVisibleTo(widget)) barWidth = area->verticalScrollBar()->width();
        if (area->horizontalScrollBar()->isVisibleTo(widget)) barHeight = area->horizontalScrollBar()->height();
    } else if (const auto* frame = qobject_cast<const QFrame*>(widget)) {
        client = frame->contentsRect().size();
    }
    return BorderThicknessOf(widget->width() - client.width() - barWidth,
                             widget->height() - client.height() - barHeight);
}

gdi::LogFont LogFontOf(const QFont& font)
{
    gdi::LogFont f = gdi::defaultUiFont();
    int pixels = font.pixelSize();
    // pixelSize() is -1 for a font set in points; at 96 dots per inch, 9 points make 12 pixels.
    if (pixels <= 0) pixels = RoundPixel(font.pointSizeF() * 96.0 / 72.0);
    // In a LOGFONT a negative height means character height rather than cell height.
    f.height = -pixels;
    f.weight = font.bold() ? 700 : 400;
    f.italic = font.italic() ? 1 : 0;
    f.underline = font.underline() ? 1 : 0;
    f.strikeOut = font.strikeOut() ? 1 : 0;
    // A LOGFONT face name holds 32 characters including the closing null.
    f.faceName = font.family().left(31);
    return f;
}

}  // namespace pw::skin
