#include "platform/graphics/GdipShapes.h"

#include "platform/graphics/GdipFigures.h"
#include "platform/graphics/GdipPaint.h"

#include <QPainterPath>

namespace pw::gdip {

namespace {
using figure::known;
using figure::ruleOf;

QPainterPath closedFigure(QPainterPath path)
{
    path.closeSubpath();
    return path;
}
}  // namespace

Status drawArc(Handle graphics, Handle pen, float x, float y, float width, float height, float startAngle,
               float sweepAngle)
{
    QPainterPath path;
    figure::addArc(path, QRectF(x, y, width, height), startAngle, sweepAngle);
    return strokePath(graphics, pen, path);
}

Status drawPie(Handle graphics, Handle pen, float x, float y, float width, float height, float startAngle,
               float sweepAngle)
{
    return strokePath(graphics, pen, closedFigure(figure::pie(QRectF(x, y, width, height), startAngle, sweepAngle)));
}

Status fillPie(Handle graphics, Handle brush, float x, float y, float width, float height, float startAngle,
               float sweepAngle)
{
    return fillPath(graphics, brush, closedFigure(figure::pie(QRectF(x, y, width, height), startAngle, sweepAngle)));
}

Status drawBeziers(Handle graphics, Handle pen, std::span<const PointF> points)
{
    if (points.size() < 4 || (points.size() - 1) % 3 != 0) return Status::InvalidParameter;
    return strokePath(graphics, pen, figure::beziers(points));
}

Status drawLines(Handle graphics, Handle pen, std::span<const PointF> points)
{
    if (points.size() < 2) return Status::InvalidParameter;
    return strokePath(graphics, pen, figure::polyline(points));
}

Status drawPolygon(Handle graphics, Handle pen, std::span<const PointF> points)
{
    if (points.size() < 2) return Status::InvalidParameter;
    return strokePath(graphics, pen, closedFigure(figure::polyline(points)));
}

Status fillPolygon(Handle graphics, Handle brush, std::span<const PointF> points, FillMode mode)
{
    if (points.size() < 2 || !known(mode)) return Status::InvalidParameter;
    QPainterPath path = closedFigure(figure::polyline(points));
    path.setFillRule(ruleOf(mode));
    return fillPath(graphics, brush, path);
}

Status drawCurve(Handle graphics, Handle pen, std::span<const PointF> points, float tension)
{
    if (points.size() < 2) return Status::InvalidParameter;
    return strokePath(graphics, pen, figure::curve(points, 0, points.size() - 1, tension, false));
}

Status drawCurve3(Handle graphics, Handle pen, std::span<const PointF> points, int32_t offset, int32_t segments,
                  float tension)
{
    if (points.size() < 2 || offset < 0 || segments < 1 || int64_t(offset) + segments >= int64_t(points.size()))
        return Status::InvalidParameter;
    return strokePath(graphics, pen, figure::curve(points, size_t(offset), size_t(segments), tension, false));
}

Status drawClosedCurve(Handle graphics, Handle pen, std::span<const PointF> points, float tension)
{
    if (points.size() < 3) return Status::InvalidParameter;
    return strokePath(graphics, pen, closedFigure(figure::curve(points, 0, points.size(), tension, true)));
}

Status fillClosedCurve(Handle graphics, Handle brush, std::span<const PointF> points, FillMode mode, float tension)
{
    if (points.size() < 3 || !known(mode)) return Status::InvalidParameter;
    QPainterPath path = closedFigure(figure::curve(points, 0, points.size(), tension, true));
    path.setFillRule(ruleOf(mode));
    return fillPath(graphics, brush, path);
}

}  // namespace pw::gdip
