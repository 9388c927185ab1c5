#include "platform/graphics/GdipFigures.h"

#include <QtMath>

#include <cmath>
#include <numbers>

namespace pw::gdip::figure {

namespace {
// The ellipse's parameter (radians) for a true angle theta (radians, y
// down): in theta's quadrant, the same number of turns on.
qreal parameterOf(qreal theta, qreal rx, qreal ry)
{
    const qreal off = std::atan2(rx * std::sin(theta), ry * std::cos(theta)) - theta;
    return theta + std::remainder(off, 2 * std::numbers::pi);
}

// Rounds the elements from first on to single precision, as a path keeps
// its points, so a figure drawn directly and one drawn from a path meet
// the same pixels.
void roundToSingle(QPainterPath& path, int first = 0)
{
    for (int i = first; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        path.setElementPositionAt(i, qreal(float(e.x)), qreal(float(e.y)));
    }
}
}  // namespace

void addArc(QPainterPath& path, const QRectF& box, float startAngle, float sweepAngle)
{
    const qreal sweep = std::clamp<qreal>(sweepAngle, -360, 360);
    const qreal rx = box.width() / 2, ry = box.height() / 2;
    const qreal from = qDegreesToRadians(qreal(startAngle));
    const qreal to = from + qDegreesToRadians(sweep);
    const qreal p0 = std::abs(sweep) == 360 ? from : parameterOf(from, rx, ry);
    const qreal p1 = std::abs(sweep) == 360 ? to : parameterOf(to, rx, ry);
    const int first = path.elementCount();
    // Qt's angles turn the other way (counter-clockwise on screen).
    if (first == 0) path.arcMoveTo(box, -qRadiansToDegrees(p0));
    path.arcTo(box, -qRadiansToDegrees(p0), -qRadiansToDegrees(p1 - p0));
    roundToSingle(path, first);
}

QPainterPath pie(const QRectF& box, float startAngle, float sweepAngle)
{
    QPainterPath path(box.center());
    addArc(path, box, startAngle, sweepAngle);
    return path;
}

QPainterPath beziers(std::span<const PointF> points)
{
    QPainterPath path(at(points[0]));
    for (size_t i = 1; i + 2 < points.size(); i += 3) path.cubicTo(at(points[i]), at(points[i + 1]), at(points[i + 2]));
    return path;
}

QPainterPath polyline(std::span<const PointF> points)
{
    QPainterPath path(at(points[0]));
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(at(points[i]));
    return path;
}

QPainterPath curve(std::span<const PointF> points, size_t first, size_t count, float tension, bool closed)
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
    roundToSingle(path);
    return path;
}

}  // namespace pw::gdip::figure
