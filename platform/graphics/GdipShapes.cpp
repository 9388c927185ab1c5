#include "platform/graphics/GdipShapes.h"

#include "platform/graphics/GdipPaint.h"

#include <QPainterPath>
#include <QtMath>

#include <cmath>
#include <numbers>

namespace pw::gdip {

namespace {
QPointF at(const PointF& p) { return {p.X, p.Y}; }

// The ellipse's parameter (radians) for a true angle theta (radians, y
// down): in theta's quadrant, the same number of turns on.
qreal parameterOf(qreal theta, qreal rx, qreal ry)
{
    const qreal off = std::atan2(rx * std::sin(theta), ry * std::cos(theta)) - theta;
    return theta + std::remainder(off, 2 * std::numbers::pi);
}

// An arc of the ellipse in the box from startAngle through sweepAngle
// (GDI+'s degrees), appended to path; moves to its start when path is empty.
void addArc(QPainterPath& path, const QRectF& box, float startAngle, float sweepAngle)
{
    const qreal sweep = std::clamp<qreal>(sweepAngle, -360, 360);
    const qreal rx = box.width() / 2, ry = box.height() / 2;
    const qreal from = qDegreesToRadians(qreal(startAngle));
    const qreal to = from + qDegreesToRadians(sweep);
    const qreal p0 = std::abs(sweep) == 360 ? from : parameterOf(from, rx, ry);
    const qreal p1 = std::abs(sweep) == 360 ? to : parameterOf(to, rx, ry);
    // Qt's angles turn the other way (counter-clockwise on screen).
    if (path.elementCount() == 0) path.arcMoveTo(box, -qRadiansToDegrees(p0));
    path.arcTo(box, -qRadiansToDegrees(p0), -qRadiansToDegrees(p1 - p0));
}

QPainterPath pieOf(float x, float y, float w, float h, float startAngle, float sweepAngle)
{
    const QRectF box(x, y, w, h);
    QPainterPath path(box.center());
    addArc(path, box, startAngle, sweepAngle);
    path.closeSubpath();
    return path;
}

Qt::FillRule ruleOf(FillMode mode) { return mode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill; }
bool known(FillMode mode) { return mode == FillMode::Alternate || mode == FillMode::Winding; }

QPainterPath polylineOf(std::span<const PointF> points, bool closed)
{
    QPainterPath path(at(points[0]));
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(at(points[i]));
    if (closed) path.closeSubpath();
    return path;
}

// The cardinal spline through points (closed: back through the first),
// segments [first, first + count), as Béziers.
QPainterPath curveOf(std::span<const PointF> points, size_t first, size_t count, float tension, bool closed)
{
    const size_t n = points.size();
    const auto point = [&](ptrdiff_t i) {
        if (closed) return at(points[size_t((i % ptrdiff_t(n) + ptrdiff_t(n)) % ptrdiff_t(n))]);
        return at(points[size_t(std::clamp<ptrdiff_t>(i, 0, ptrdiff_t(n) - 1))]);
    };
    const qreal k = qreal(tension) / 3;
    QPainterPath path(point(ptrdiff_t(first)));
    for (size_t s = first; s < first + count; ++s) {
        const auto i = ptrdiff_t(s);
        const QPointF p0 = point(i - 1), p1 = point(i), p2 = point(i + 1), p3 = point(i + 2);
        path.cubicTo(p1 + k * (p2 - p0), p2 - k * (p3 - p1), p2);
    }
    if (closed) path.closeSubpath();
    return path;
}
}  // namespace

Status drawArc(Handle graphics, Handle pen, float x, float y, float width, float height, float startAngle,
               float sweepAngle)
{
    QPainterPath path;
    addArc(path, QRectF(x, y, width, height), startAngle, sweepAngle);
    return strokePath(graphics, pen, path);
}

Status drawPie(Handle graphics, Handle pen, float x, float y, float width, float height, float startAngle,
               float sweepAngle)
{
    return strokePath(graphics, pen, pieOf(x, y, width, height, startAngle, sweepAngle));
}

Status fillPie(Handle graphics, Handle brush, float x, float y, float width, float height, float startAngle,
               float sweepAngle)
{
    return fillPath(graphics, brush, pieOf(x, y, width, height, startAngle, sweepAngle));
}

Status drawBeziers(Handle graphics, Handle pen, std::span<const PointF> points)
{
    if (points.size() < 4 || (points.size() - 1) % 3 != 0) return Status::InvalidParameter;
    QPainterPath path(at(points[0]));
    for (size_t i = 1; i + 2 < points.size(); i += 3) path.cubicTo(at(points[i]), at(points[i + 1]), at(points[i + 2]));
    return strokePath(graphics, pen, path);
}

Status drawLines(Handle graphics, Handle pen, std::span<const PointF> points)
{
    if (points.size() < 2) return Status::InvalidParameter;
    return strokePath(graphics, pen, polylineOf(points, false));
}

Status drawPolygon(Handle graphics, Handle pen, std::span<const PointF> points)
{
    if (points.size() < 2) return Status::InvalidParameter;
    return strokePath(graphics, pen, polylineOf(points, true));
}

Status fillPolygon(Handle graphics, Handle brush, std::span<const PointF> points, FillMode mode)
{
    if (points.size() < 2 || !known(mode)) return Status::InvalidParameter;
    QPainterPath path = polylineOf(points, true);
    path.setFillRule(ruleOf(mode));
    return fillPath(graphics, brush, path);
}

Status drawCurve(Handle graphics, Handle pen, std::span<const PointF> points, float tension)
{
    if (points.size() < 2) return Status::InvalidParameter;
    return strokePath(graphics, pen, curveOf(points, 0, points.size() - 1, tension, false));
}

Status drawCurve3(Handle graphics, Handle pen, std::span<const PointF> points, int32_t offset, int32_t segments,
                  float tension)
{
    if (points.size() < 2 || offset < 0 || segments < 1 || int64_t(offset) + segments >= int64_t(points.size()))
        return Status::InvalidParameter;
    return strokePath(graphics, pen, curveOf(points, size_t(offset), size_t(segments), tension, false));
}

Status drawClosedCurve(Handle graphics, Handle pen, std::span<const PointF> points, float tension)
{
    if (points.size() < 3) return Status::InvalidParameter;
    return strokePath(graphics, pen, curveOf(points, 0, points.size(), tension, true));
}

Status fillClosedCurve(Handle graphics, Handle brush, std::span<const PointF> points, FillMode mode, float tension)
{
    if (points.size() < 3 || !known(mode)) return Status::InvalidParameter;
    QPainterPath path = curveOf(points, 0, points.size(), tension, true);
    path.setFillRule(ruleOf(mode));
    return fillPath(graphics, brush, path);
}

}  // namespace pw::gdip
