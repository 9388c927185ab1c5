#include "platform/graphics/GdipDraw.h"

#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pw::gdip {

using gfx::Kind;

namespace {
// Device positions of blits are ints; anything farther is off every surface.
constexpr qreal kFarthestBlit = 1 << 30;

QColor colourOf(ARGB c) { return QColor::fromRgba(c); }

QPen qtPen(const Pen& pen)
{
    QPen p(colourOf(pen.colour));
    p.setWidthF(pen.width);
    p.setCosmetic(pen.width == 0);
    if (pen.width == 0) p.setWidth(1);
    p.setCapStyle(pen.startCap == 1 ? Qt::SquareCap : pen.startCap == 2 ? Qt::RoundCap : Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    p.setStyle(pen.dashStyle >= 0 && pen.dashStyle < 5 ? styles[pen.dashStyle] : Qt::SolidLine);
    return p;
}

// One drawing call with a pen or brush: finds both, begins the painter and
// tells a graphics on a window which device area was touched (worldBounds()
// answers it in world units; nothing else needs it).
template <class Tool, class Bounds, class Draw>
Status drawWith(Handle graphics, Handle tool, Kind kind, Bounds&& worldBounds, Draw&& draw)
{
    PW_GDIP_STARTED();
    auto g = findGraphics(graphics);
    auto* t = g ? static_cast<Tool*>(g->tool(tool, kind)) : nullptr;
    if (!t) return Status::InvalidParameter;
    Status status;
    auto p = g->beginShape(status);
    if (!p) return status;
    draw(*g, *p, *t);
    if (g->onWindow) g->drawn(g->deviceTransform().mapRect(worldBounds()));
    return Status::Ok;
}

template <class Bounds, class Draw>
Status penDraw(Handle graphics, Handle pen, Bounds&& bounds, Draw&& draw)
{
    return drawWith<Pen>(graphics, pen, Kind::Pen, bounds, [&](Graphics& g, QPainter& p, const Pen& pen) {
        p.setPen(qtPen(pen));  // QPainter skips an equal pen
        if (p.brush().style() != Qt::NoBrush) p.setBrush(Qt::NoBrush);
        g.fillSet.reset();
        draw(p);
    });
}

template <class Bounds, class Draw>
Status brushFill(Handle graphics, Handle brush, Bounds&& bounds, Draw&& draw)
{
    return drawWith<Brush>(graphics, brush, Kind::Brush, bounds, [&](Graphics& g, QPainter& p, const Brush& b) {
        if (g.fillSet != b.colour) {
            p.setPen(Qt::NoPen);
            p.setBrush(colourOf(b.colour));
            g.fillSet = b.colour;
        }
        draw(p);
    });
}

QRectF boundsOf(std::span<const RectF> rects)
{
    QRectF r;
    for (const RectF& x : rects) r |= QRectF(x.X, x.Y, x.Width, x.Height).normalized();
    return r;
}

// Whether any pixel is less than opaque: an image whose format has alpha
// but whose pixels are all opaque blits as an opaque one, which is faster.
bool hasTranslucentPixels(const QImage& image)
{
    if (!image.hasAlphaChannel()) return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 255) return true;
    }
    return false;
}

// Pixels of an image for drawing: read before the target's painter
// begins, since both may be the one surface.
QImage pixelsOf(Image& image) { return image.surface->image(); }
}  // namespace

Status createSolidFill(ARGB colour, Handle& brush)
{
    PW_GDIP_STARTED();
    auto b = std::make_shared<Brush>();
    b->colour = colour;
    brush = table().add(Kind::Brush, std::move(b));
    return Status::Ok;
}

Status getSolidFillColor(Handle h, ARGB& colour)
{
    return withEntry<Brush>(h, Kind::Brush, [&](Brush& b) {
        colour = b.colour;
        return Status::Ok;
    });
}

Status setSolidFillColor(Handle h, ARGB colour)
{
    return withEntry<Brush>(h, Kind::Brush, [&](Brush& b) {
        b.colour = colour;
        return Status::Ok;
    });
}

Status getBrushType(Handle h, int32_t& type)
{
    return withEntry<Brush>(h, Kind::Brush, [&](Brush&) {
        type = 0;  // solid colour
        return Status::Ok;
    });
}

Status cloneBrush(Handle h, Handle& clone) { return cloneEntry<Brush>(h, Kind::Brush, clone); }

Status deleteBrush(Handle h) { return removeEntry(h, Kind::Brush); }

Status createPen1(ARGB colour, float width, Unit unit, Handle& pen)
{
    PW_GDIP_STARTED();
    pen = 0;
    if (!(width >= 0) || (unit != Unit::World && unit != Unit::Pixel)) return Status::InvalidParameter;
    auto p = std::make_shared<Pen>();
    p->colour = colour;
    p->width = width;
    p->unit = unit;
    pen = table().add(Kind::Pen, std::move(p));
    return Status::Ok;
}

Status createPen2(Handle brush, float width, Unit unit, Handle& pen)
{
    pen = 0;
    ARGB colour = 0;
    if (Status s = getSolidFillColor(brush, colour); s != Status::Ok) return s;
    return createPen1(colour, width, unit, pen);
}

Status getPenWidth(Handle h, float& width)
{
    return withEntry<Pen>(h, Kind::Pen, [&](Pen& p) {
        width = p.width;
        return Status::Ok;
    });
}

Status setPenWidth(Handle h, float width)
{
    return withEntry<Pen>(h, Kind::Pen, [&](Pen& p) {
        if (!(width >= 0)) return Status::InvalidParameter;
        p.width = width;
        return Status::Ok;
    });
}

Status getPenColor(Handle h, ARGB& colour)
{
    return withEntry<Pen>(h, Kind::Pen, [&](Pen& p) {
        colour = p.colour;
        return Status::Ok;
    });
}

Status setPenColor(Handle h, ARGB colour)
{
    return withEntry<Pen>(h, Kind::Pen, [&](Pen& p) {
        p.colour = colour;
        return Status::Ok;
    });
}

Status setPenDashStyle(Handle h, int32_t style)
{
    return withEntry<Pen>(h, Kind::Pen, [&](Pen& p) {
        if (style < 0 || style > 4) return Status::InvalidParameter;
        p.dashStyle = style;
        return Status::Ok;
    });
}

Status setPenStartCap(Handle h, int32_t cap)
{
    return withEntry<Pen>(h, Kind::Pen, [&](Pen& p) {
        p.startCap = cap;
        return Status::Ok;
    });
}

Status setPenEndCap(Handle h, int32_t cap)
{
    return withEntry<Pen>(h, Kind::Pen, [&](Pen& p) {
        p.endCap = cap;
        return Status::Ok;
    });
}

Status clonePen(Handle h, Handle& clone) { return cloneEntry<Pen>(h, Kind::Pen, clone); }

Status deletePen(Handle h) { return removeEntry(h, Kind::Pen); }

Status graphicsClear(Handle graphics, ARGB colour)
{
    PW_GDIP_STARTED();
    auto g = findGraphics(graphics);
    if (!g) return Status::InvalidParameter;
    Status status;
    auto p = g->begin(status);
    if (!p) return status;
    g->painterChanged();
    p->resetTransform();
    p->setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF all(QPointF(), QSizeF(p->device()->width(), p->device()->height()));
    p->fillRect(all, colourOf(colour));
    g->drawn(all);
    return Status::Ok;
}

Status drawLine(Handle graphics, Handle pen, float x1, float y1, float x2, float y2)
{
    const QLineF line(x1, y1, x2, y2);
    return penDraw(
        graphics, pen, [&] { return QRectF(line.p1(), line.p2()).normalized(); },
        [&](QPainter& p) { p.drawLine(line); });
}

Status drawRectangle(Handle graphics, Handle pen, float x, float y, float width, float height)
{
    const RectF r{x, y, width, height};
    return drawRectangles(graphics, pen, std::span<const RectF>(&r, 1));
}

Status drawRectangles(Handle graphics, Handle pen, std::span<const RectF> rects)
{
    if (rects.empty()) return Status::InvalidParameter;
    return penDraw(
        graphics, pen, [&] { return boundsOf(rects); },
        [&](QPainter& p) {
            for (const RectF& r : rects) {
                const QRectF rect(r.X, r.Y, r.Width, r.Height);
                // Qt strokes a thin anti-aliased rectangle as four lines whose
                // corners overlap partly; a solid one is filled as the area
                // between its outer and inner edges instead, corners whole.
                const QPen& pen = p.pen();
                if (!p.testRenderHint(QPainter::Antialiasing) || pen.isCosmetic() || pen.style() != Qt::SolidLine) {
                    p.drawRect(rect);
                    continue;
                }
                const qreal half = pen.widthF() / 2;
                QPainterPath ring;
                ring.addRect(rect.normalized().adjusted(-half, -half, half, half));
                const QRectF inner = rect.normalized().adjusted(half, half, -half, -half);
                if (inner.isValid()) ring.addRect(inner);
                p.fillPath(ring, pen.color());
            }
        });
}

Status fillRectangle(Handle graphics, Handle brush, float x, float y, float width, float height)
{
    const RectF r{x, y, width, height};
    return fillRectangles(graphics, brush, std::span<const RectF>(&r, 1));
}

Status fillRectangles(Handle graphics, Handle brush, std::span<const RectF> rects)
{
    if (rects.empty()) return Status::InvalidParameter;
    return brushFill(
        graphics, brush, [&] { return boundsOf(rects); },
        [&](QPainter& p) {
            for (const RectF& r : rects) p.fillRect(QRectF(r.X, r.Y, r.Width, r.Height), p.brush());
        });
}

Status drawEllipse(Handle graphics, Handle pen, float x, float y, float width, float height)
{
    const QRectF r(x, y, width, height);
    return penDraw(
        graphics, pen, [&] { return r; }, [&](QPainter& p) { p.drawEllipse(r); });
}

Status fillEllipse(Handle graphics, Handle brush, float x, float y, float width, float height)
{
    const QRectF r(x, y, width, height);
    return brushFill(
        graphics, brush, [&] { return r; }, [&](QPainter& p) { p.drawEllipse(r); });
}

Status drawImage(Handle graphics, Handle image, float x, float y)
{
    PW_GDIP_STARTED();
    auto i = findImage(image);
    if (!i) return Status::InvalidParameter;
    const QSize size = i->surface->size();
    return drawImageRectRect(graphics, image, x, y, float(size.width()), float(size.height()), 0, 0,
                             float(size.width()), float(size.height()), Unit::Pixel);
}

Status drawImageRect(Handle graphics, Handle image, float x, float y, float width, float height)
{
    PW_GDIP_STARTED();
    auto i = findImage(image);
    if (!i) return Status::InvalidParameter;
    const QSize size = i->surface->size();
    return drawImageRectRect(graphics, image, x, y, width, height, 0, 0, float(size.width()), float(size.height()),
                             Unit::Pixel);
}

Status drawImageRectRect(Handle graphics, Handle image, float dstX, float dstY, float dstWidth, float dstHeight,
                         float srcX, float srcY, float srcWidth, float srcHeight, Unit srcUnit, Handle imageAttributes)
{
    PW_GDIP_STARTED();
    auto g = findGraphics(graphics);
    auto i = findImage(image);
    if (!g || !i) return Status::InvalidParameter;
    if (srcUnit != Unit::Pixel || imageAttributes) return Status::NotImplemented;
    const QImage source = pixelsOf(*i);
    Status status;
    auto p = g->begin(status);
    if (!p) return status;
    const QRectF target(dstX, dstY, dstWidth, dstHeight);
    p->drawImage(target, source, QRectF(srcX, srcY, srcWidth, srcHeight));
    g->drawn(g->deviceTransform().mapRect(target.normalized()));
    return Status::Ok;
}

Status createCachedBitmap(Handle image, Handle graphics, Handle& cached)
{
    PW_GDIP_STARTED();
    cached = 0;
    auto g = findGraphics(graphics);
    auto i = findImage(image);
    if (!g || !i) return Status::InvalidParameter;
    const QImage source = pixelsOf(*i);
    auto c = std::make_shared<CachedBitmap>();
    c->pixels = source.convertToFormat(hasTranslucentPixels(source) ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32);
    cached = table().add(Kind::CachedBitmap, std::move(c));
    return Status::Ok;
}

Status deleteCachedBitmap(Handle cached)
{
    PW_GDIP_STARTED();
    return table().remove(cached, Kind::CachedBitmap) ? Status::Ok : Status::InvalidParameter;
}

Status drawCachedBitmap(Handle graphics, Handle cached, int x, int y)
{
    PW_GDIP_STARTED();
    auto g = findGraphics(graphics);
    auto c = table().get<CachedBitmap>(cached, Kind::CachedBitmap);
    if (!g || !c) return Status::InvalidParameter;
    const QTransform t = g->deviceTransform();
    if (t.type() > QTransform::TxTranslate) return Status::WrongState;
    // A position beyond any surface draws nothing; checked before it becomes an int.
    const QPointF device = t.map(QPointF(x, y));
    if (std::abs(device.x()) > kFarthestBlit || std::abs(device.y()) > kFarthestBlit) return Status::Ok;
    Status status;
    auto p = g->begin(status);
    if (!p) return status;
    const QPoint at = device.toPoint();
    g->painterChanged();
    p->resetTransform();
    p->drawImage(at, c->pixels);
    g->drawn(QRectF(at, c->pixels.size()));
    return Status::Ok;
}

}  // namespace pw::gdip
