#include "platform/graphics/GdipDraw.h"

#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipImageAttributes.h"
#include "platform/graphics/GdipPaint.h"
#include "platform/graphics/GdipPath.h"
#include "platform/graphics/GdipRectFill.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

namespace pw::gdip {

using gfx::Kind;

namespace {
// Device positions of blits are ints; anything farther is off every surface.
constexpr qreal kFarthestBlit = 1 << 30;

QColor colourOf(ARGB c) { return QColor::fromRgba(c); }

// The device area a drawing may touch: the surface within the clip.
QRect paintableArea(const Graphics& g, const QPainter& p)
{
    QRect area(0, 0, p.device()->width(), p.device()->height());
    if (!g.clip.isInfinite()) area &= g.clip.bounds().toAlignedRect();
    return area;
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

// A stroke: through QPen when it draws the pen as GDI+ does (draw), else
// the pen's outline of the shape (pathOf) filled with its colour.
// The one copy of a clamped texture's picture, in world units.
QPainterPath textureCopy(const Brush& b)
{
    QPainterPath copy;
    copy.addRect(QRectF(QPointF(0, 0), QSizeF(b.texture.size())));
    return b.transform.map(copy);
}

// Fills the shape (world units) with a brush QBrush does not draw as it
// is: a clamped texture cut to its one copy, or our rasteriser's picture
// of a path gradient placed pixel for pixel (clamp keeps to the boundary).
Status fillRasterised(Graphics& g, QPainter& p, const Brush& b, QPainterPath shape, BrushUse use)
{
    // A point that is not a number cuts nothing (Qt's clipper fails on it): the shape paints nothing.
    for (int i = 0; i < shape.elementCount(); ++i)
        if (!std::isfinite(shape.elementAt(i).x) || !std::isfinite(shape.elementAt(i).y)) return Status::Ok;
    const bool texture = b.type == brushtype::kTexture;
    if (b.wrap == WrapMode::Clamp) {
        const QPainterPath keep = texture ? textureCopy(b) : b.transform.map(b.boundary->toQt());
        if (!(shape == keep)) shape = shape.intersected(keep);
    }
    const QTransform toDevice = p.transform();
    const QRect area = toDevice.mapRect(shape.boundingRect()).toAlignedRect() & paintableArea(g, p);
    if (area.isEmpty()) return Status::Ok;
    QBrush fill;
    if (texture) {
        fill = b.qtBrush(use);
    } else if (auto fast = pathGradientQtBrush(b)) {
        fill = *fast;
    } else {
        QImage picture;
        if (Status s = renderPathGradient(b, toDevice, area, picture); s != Status::Ok) return s;
        if (picture.isNull()) return Status::Ok;
        fill = QBrush(picture);
        fill.setTransform(QTransform::fromTranslate(area.x(), area.y()) * toDevice.inverted());
    }
    g.fillSet.reset();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    placeBrushAtOrigin(g, p);
    p.drawPath(shape);
    return Status::Ok;
}

template <class Bounds, class Draw, class PathOf>
Status penDraw(Handle graphics, Handle pen, Bounds&& bounds, Draw&& draw, PathOf&& pathOf)
{
    QRectF touched;
    Status painted = Status::Ok;
    const Status s = drawWith<Pen>(
        graphics, pen, Kind::Pen, [&] { return touched; },
        [&](Graphics& g, QPainter& p, const Pen& pen) {
            g.fillSet.reset();
            if (pen.fill && !pen.fill->isQtBrush()) {
                const QPainterPath outline = pen.outline(pathOf());
                painted = fillRasterised(g, p, *pen.fill, outline, BrushUse::Pen);
                touched = outline.boundingRect();
                return;
            }
            if (pen.qtDraws()) {
                if (pen.fill) {
                    QPen q = pen.qtPen();
                    q.setBrush(pen.fill->qtBrush(BrushUse::Pen));
                    p.setPen(q);
                    placeBrushAtOrigin(g, p);
                } else {
                    p.setPen(pen.qtPen());  // QPainter skips an equal pen
                }
                if (p.brush().style() != Qt::NoBrush) p.setBrush(Qt::NoBrush);
                draw(p);
                if (g.onWindow) {
                    const qreal reach = std::max<qreal>(pen.width, 1) * std::max<qreal>(pen.miterLimit, 1) / 2;
                    touched = bounds().adjusted(-reach, -reach, reach, reach);
                }
                return;
            }
            const QPainterPath outline = pen.outline(pathOf());
            p.setPen(Qt::NoPen);
            p.setBrush(pen.fill ? pen.fill->qtBrush(BrushUse::Pen) : QBrush(colourOf(pen.colour)));
            if (pen.fill) placeBrushAtOrigin(g, p);
            p.drawPath(outline);
            touched = outline.boundingRect();
        });
    return s == Status::Ok ? painted : s;
}

// A fill: through QBrush for the brushes it draws, else the shape (in
// world units) filled from our rasteriser's picture.
template <class Bounds, class Draw, class Shape>
Status brushFill(Handle graphics, Handle brush, Bounds&& bounds, Draw&& draw, Shape&& shape)
{
    Status painted = Status::Ok;
    const Status s =
        drawWith<Brush>(graphics, brush, Kind::Brush, bounds, [&](Graphics& g, QPainter& p, const Brush& b) {
            if (!b.isQtBrush()) {
                painted = fillRasterised(g, p, b, shape(), BrushUse::Fill);
                return;
            }
            setPainterFill(g, p, b);
            if constexpr (std::is_invocable_v<Draw, Graphics&, QPainter&>)
                draw(g, p);
            else
                draw(p);
        });
    return s == Status::Ok ? painted : s;
}

QRectF boundsOf(std::span<const RectF> rects)
{
    QRectF r;
    for (const RectF& x : rects) r |= QRectF(x.X, x.Y, x.Width, x.Height).normalized();
    return r;
}

// Straight or premultiplied ARGB: each pixel's alpha reads the same.
bool isArgb32(const QImage& image)
{
    return image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
}

// Whether any pixel is less than opaque: an image whose format has alpha
// but whose pixels are all opaque blits as an opaque one, which is faster.
bool hasTranslucentPixels(const QImage& image)
{
    if (!image.hasAlphaChannel()) return false;
    const QImage argb = isArgb32(image) ? image : image.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width(), height = argb.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        QRgb alpha = 0xFFu;
        for (int x = 0; x < width; ++x) alpha &= row[x] >> 24;  // a row at a time, so that the loop vectorises
        if (alpha != 0xFFu) return true;
    }
    return false;
}

// Pixels of an image for drawing: read before the target's painter
// begins, since both may be the one surface.
QImage pixelsOf(Image& image) { return image.surface->image(); }
}  // namespace

Status rasterisedInk(Graphics& g, QPainter& p, const Brush& b, const QTransform& drawTransform, QBrush& ink)
{
    const QRect area = paintableArea(g, p);
    QImage picture;
    if (b.type == brushtype::kTexture) {
        // The one copy of a clamped texture, in device pixels.
        picture = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull()) return Status::OutOfMemory;
        picture.fill(0);
        QPainter onto(&picture);
        onto.setTransform(g.deviceTransform() * QTransform::fromTranslate(-area.x(), -area.y()));
        onto.fillPath(textureCopy(b), b.qtBrush(BrushUse::Text));
    } else if (Status s = renderPathGradient(b, g.deviceTransform(), area, picture); s != Status::Ok) {
        return s;
    }
    if (picture.isNull()) picture = QImage(1, 1, QImage::Format_ARGB32_Premultiplied), picture.fill(0);
    ink = QBrush(picture);
    ink.setTransform(QTransform::fromTranslate(area.x(), area.y()) * drawTransform.inverted());
    return Status::Ok;
}

void placeBrushAtOrigin(Graphics& g, QPainter& p)
{
    if (p.brushOrigin() == QPointF()) return;
    p.setBrushOrigin(QPointF());
    g.painterChanged();
}

void setPainterFill(Graphics& g, QPainter& p, const Brush& b)
{
    if (b.isSolid()) {
        if (g.fillSet != b.colour) {
            p.setPen(Qt::NoPen);
            p.setBrush(colourOf(b.colour));
            g.fillSet = b.colour;
        }
        return;
    }
    // Made afresh at each fill: the brush may have changed since the last.
    g.fillSet.reset();
    p.setPen(Qt::NoPen);
    QBrush fill = b.qtBrush(BrushUse::Fill);
    // A hatch keeps to device pixels: the world transform is undone.
    if (b.type == brushtype::kHatch) fill.setTransform(p.transform().inverted());
    p.setBrush(fill);
    placeBrushAtOrigin(g, p);
}

Status strokePath(Handle graphics, Handle pen, const QPainterPath& path)
{
    return penDraw(
        graphics, pen, [&] { return path.boundingRect(); }, [&](QPainter& p) { p.drawPath(path); },
        [&] { return path; });
}

Status fillPath(Handle graphics, Handle brush, const QPainterPath& path)
{
    return brushFill(
        graphics, brush, [&] { return path.boundingRect(); }, [&](QPainter& p) { p.drawPath(path); },
        [&] { return path; });
}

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
        if (!b.isSolid()) return Status::InvalidParameter;
        colour = b.colour;
        return Status::Ok;
    });
}

Status setSolidFillColor(Handle h, ARGB colour)
{
    return withEntry<Brush>(h, Kind::Brush, [&](Brush& b) {
        if (!b.isSolid()) return Status::InvalidParameter;
        b.colour = colour;
        return Status::Ok;
    });
}

Status getBrushType(Handle h, int32_t& type)
{
    return withEntry<Brush>(h, Kind::Brush, [&](Brush& b) {
        type = b.type;
        return Status::Ok;
    });
}

Status cloneBrush(Handle h, Handle& clone) { return cloneEntry<Brush>(h, Kind::Brush, clone); }

Status deleteBrush(Handle h) { return removeEntry(h, Kind::Brush); }

Status graphicsClear(Handle graphics, ARGB colour)
{
    PW_GDIP_STARTED();
    auto g = findGraphics(graphics);
    if (!g) return Status::InvalidParameter;
    // A straight bitmap takes the value itself: the painter would fill its
    // premultiplied copy, which keeps little of a colour at a low alpha.
    const gfx::SurfacePtr target = g->surface();
    const std::optional<QRegion> area = g->clip.region();
    if (target && target->format() == QImage::Format_ARGB32 && area && !(g->image && g->image->lock)) {
        const gfx::Surface::Pixels pixels = target->pixels();
        for (const QRect& r : *area & pixels->rect())
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(pixels->scanLine(y)) + r.left(), r.width(), QRgb(colour));
        return Status::Ok;
    }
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
        [&](QPainter& p) { p.drawLine(line); },
        [&] {
            QPainterPath path(line.p1());
            path.lineTo(line.p2());
            return path;
        });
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
                if (!p.testRenderHint(QPainter::Antialiasing) || pen.isCosmetic() || pen.style() != Qt::SolidLine ||
                    pen.joinStyle() != Qt::MiterJoin) {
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
        },
        [&] {
            QPainterPath path;
            for (const RectF& r : rects) path.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
            return path;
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
        [&](Graphics& g, QPainter& p) {
            // A path clip keeps Qt's own anti-aliased fill.
            const std::optional<QRegion> clip = g.clip.isInfinite() ? std::nullopt : g.clip.region();
            const bool byParts = g.clip.isInfinite() || clip;
            for (const RectF& r : rects) {
                const QRectF rect(r.X, r.Y, r.Width, r.Height);
                if (!byParts || !fillRectInParts(p, rect, clip ? &*clip : nullptr)) p.fillRect(rect, p.brush());
            }
        },
        [&] {
            QPainterPath path;
            for (const RectF& r : rects) path.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
            return path;
        });
}

Status drawEllipse(Handle graphics, Handle pen, float x, float y, float width, float height)
{
    const QRectF r(x, y, width, height);
    return penDraw(
        graphics, pen, [&] { return r; }, [&](QPainter& p) { p.drawEllipse(r); },
        [&] {
            QPainterPath path;
            path.addEllipse(r);
            return path;
        });
}

Status fillEllipse(Handle graphics, Handle brush, float x, float y, float width, float height)
{
    const QRectF r(x, y, width, height);
    return brushFill(
        graphics, brush, [&] { return r; }, [&](QPainter& p) { p.drawEllipse(r); },
        [&] {
            QPainterPath path;
            path.addEllipse(r);
            return path;
        });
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

namespace {
// The source rectangle in the image's pixels, or empty when srcUnit is no
// unit or the rectangle has no area.
std::optional<QRectF> sourcePixels(const Image& image, float x, float y, float w, float h, Unit unit)
{
    if (int32_t(unit) < 0 || int32_t(unit) > 6 || !(w * h != 0) || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    // A unit of length covers unitSize(unit) pixels at 96 DPI, dpi / 96 times
    // as many at the image's resolution. Pixels stay pixels whatever the
    // resolution: scaled, a whole-pixel source would be stretched by a
    // fraction and its edge pixels blended with what lies beside them.
    const bool inPixels = unit == Unit::World || unit == Unit::Display || unit == Unit::Pixel;
    const qreal kx = inPixels ? 1 : unitSize(unit) * image.dpiX / 96;
    const qreal ky = inPixels ? 1 : unitSize(unit) * image.dpiY / 96;
    return QRectF(x * kx, y * ky, w * kx, h * ky);
}

// A metafile is played again at the size it takes on the device, turned
// or not, so that it stays sharp and costs that size only; its source
// rectangle moves onto those pixels. Null when its own pixels are drawn
// instead: at its own size, in perspective, or when the drawn size is
// past 16 million pixels and larger than its own.
QImage metafileAtDrawnSize(const Image& image, const QTransform& toDevice, QRectF& source)
{
    if (toDevice.type() == QTransform::TxProject) return {};
    const QSize own = image.surface->size();
    const QSize drawn(int(std::lround(std::min(std::hypot(toDevice.m11(), toDevice.m12()) * own.width(), 1e9))),
                      int(std::lround(std::min(std::hypot(toDevice.m21(), toDevice.m22()) * own.height(), 1e9))));
    if (drawn == own || drawn.isEmpty() || own.isEmpty()) return {};
    const qint64 drawnPixels = qint64(drawn.width()) * drawn.height();
    if (drawnPixels > (qint64(1) << 24) && drawnPixels >= qint64(own.width()) * own.height()) return {};
    QImage played = gfx::renderMetafile(*image.metafile, drawn);
    if (played.isNull()) return {};
    const qreal kx = qreal(drawn.width()) / own.width(), ky = qreal(drawn.height()) / own.height();
    source = QRectF(source.x() * kx, source.y() * ky, source.width() * kx, source.height() * ky);
    return played;
}

// Draws the source rectangle of the image's pixels onto its place through
// mapping (source pixels to world units), adjusted by the attributes when
// there are any.
Status drawMapped(Handle graphics, Image& image, const QRectF& source, const QTransform& mapping,
                  const ImageAttributes* attributes = nullptr)
{
    auto g = findGraphics(graphics);
    if (!g) return Status::InvalidParameter;
    QRectF from = source;
    QImage pixels;
    if (image.metafile && !attributes) pixels = metafileAtDrawnSize(image, mapping * g->deviceTransform(), from);
    if (pixels.isNull()) pixels = pixelsOf(image);
    Status status = Status::Ok;
    if (attributes) pixels = attributes->adjusted(pixels, source, from, status);
    if (status != Status::Ok) return status;
    auto p = g->begin(status);
    if (!p) return status;
    const QTransform transform = mapping * g->deviceTransform();
    if (mapping.type() <= QTransform::TxScale && mapping.m11() > 0 && mapping.m22() > 0) {
        // An upright rectangle: drawn without changing the painter's transform.
        const QRectF target = mapping.mapRect(source);
        p->drawImage(target, pixels, from);
    } else {
        g->painterChanged();
        p->setTransform(transform);
        p->drawImage(source, pixels, from);
    }
    g->drawn(transform.mapRect(source).normalized());
    return Status::Ok;
}

// Maps the rectangle r onto the parallelogram of the three points.
QTransform parallelogram(const QRectF& r, std::span<const PointF> points)
{
    const PointF &a = points[0], &b = points[1], &c = points[2];
    const QTransform onto((b.X - a.X) / r.width(), (b.Y - a.Y) / r.width(), (c.X - a.X) / r.height(),
                          (c.Y - a.Y) / r.height(), a.X, a.Y);
    return QTransform::fromTranslate(-r.x(), -r.y()) * onto;
}
}  // namespace

Status drawImageRectRect(Handle graphics, Handle image, float dstX, float dstY, float dstWidth, float dstHeight,
                         float srcX, float srcY, float srcWidth, float srcHeight, Unit srcUnit, Handle imageAttributes)
{
    PW_GDIP_STARTED();
    auto i = findImage(image);
    if (!i) return Status::InvalidParameter;
    Status status;
    const auto attributes = findImageAttributes(imageAttributes, status);
    if (status != Status::Ok) return status;
    const auto source = sourcePixels(*i, srcX, srcY, srcWidth, srcHeight, srcUnit);
    if (!source) return Status::InvalidParameter;
    const QTransform mapping = QTransform::fromTranslate(-source->x(), -source->y()) *
                               QTransform::fromScale(dstWidth / source->width(), dstHeight / source->height()) *
                               QTransform::fromTranslate(dstX, dstY);
    return drawMapped(graphics, *i, *source, mapping, attributes.get());
}

Status drawImagePointRect(Handle graphics, Handle image, float x, float y, float srcX, float srcY, float srcWidth,
                          float srcHeight, Unit srcUnit)
{
    PW_GDIP_STARTED();
    auto i = findImage(image);
    if (!i) return Status::InvalidParameter;
    const auto source = sourcePixels(*i, srcX, srcY, srcWidth, srcHeight, srcUnit);
    if (!source) return Status::InvalidParameter;
    return drawMapped(graphics, *i, *source, QTransform::fromTranslate(x - source->x(), y - source->y()));
}

Status drawImagePoints(Handle graphics, Handle image, std::span<const PointF> points)
{
    PW_GDIP_STARTED();
    auto i = findImage(image);
    if (!i) return Status::InvalidParameter;
    const QSize size = i->surface->size();
    return drawImagePointsRect(graphics, image, points, 0, 0, float(size.width()), float(size.height()), Unit::Pixel);
}

Status drawImagePointsRect(Handle graphics, Handle image, std::span<const PointF> points, float srcX, float srcY,
                           float srcWidth, float srcHeight, Unit srcUnit, Handle imageAttributes)
{
    PW_GDIP_STARTED();
    auto i = findImage(image);
    if (!i || points.size() != 3) return Status::InvalidParameter;
    Status status;
    const auto attributes = findImageAttributes(imageAttributes, status);
    if (status != Status::Ok) return status;
    const auto source = sourcePixels(*i, srcX, srcY, srcWidth, srcHeight, srcUnit);
    if (!source) return Status::InvalidParameter;
    return drawMapped(graphics, *i, *source, parallelogram(*source, points), attributes.get());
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
    const bool translucent = hasTranslucentPixels(source);
    // Opaque ARGB pixels are RGB32 pixels already: copied, not converted.
    c->pixels = source;
    if (translucent || !isArgb32(source) || !c->pixels.reinterpretAsFormat(QImage::Format_RGB32))
        c->pixels = source.convertToFormat(translucent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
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
