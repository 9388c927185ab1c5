#pragma once
// The figure builders every shape of the layer shares (not published to
// users): the drawing members (GdipShapes.h) stroke or fill them, and paths
// (GdipPath.h) keep their points, so a figure added to a path draws the
// same pixels as the member that draws it directly. Each builder answers
// an open figure in world units; callers close it where the shape is closed.

#include "platform/graphics/GdipShapes.h"

#include <QPainterPath>

#include <span>

namespace pw::gdip::figure {

inline QPointF at(const PointF& p) { return {p.X, p.Y}; }

// An arc of the ellipse in the box from startAngle through sweepAngle
// (GDI+'s degrees), appended to path; moves to its start when path is
// empty, else joins it with a line. One Bézier per quarter of the ellipse
// it crosses, each at most 90°.
void addArc(QPainterPath& path, const QRectF& box, float startAngle, float sweepAngle);
// The centre, a line to the arc's start, the arc (open: close it to fill).
QPainterPath pie(const QRectF& box, float startAngle, float sweepAngle);
// 1 + 3n points.
QPainterPath beziers(std::span<const PointF> points);
QPainterPath polyline(std::span<const PointF> points);
// The cardinal spline through points (closed: back through the first),
// segments [first, first + count), as Béziers.
QPainterPath curve(std::span<const PointF> points, size_t first, size_t count, float tension, bool closed);

inline Qt::FillRule ruleOf(FillMode mode) { return mode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill; }
inline bool known(FillMode mode) { return mode == FillMode::Alternate || mode == FillMode::Winding; }

}  // namespace pw::gdip::figure
