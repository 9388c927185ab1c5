#pragma once
// GDI+ shape families beyond lines, rectangles and ellipses (GdipDraw.h):
// arcs and pies, Bézier splines, polylines and polygons, cardinal splines.
//
// Angles are GDI+'s: degrees, clockwise from the positive x axis, each the
// true angle of the ray from the ellipse's centre (not the ellipse's
// parameter); a sweep beyond a full turn draws the full turn. Cardinal
// splines are drawn as cubic Béziers whose handles lie tension / 3 of the
// chord between the neighbouring points away from each point (tension 0:
// straight lines); the curve passes through every point. Lists too short
// for their shape answer InvalidParameter (2), as do unknown fill modes.

#include "platform/Api.h"
#include "platform/graphics/GdipTypes.h"

#include <span>

namespace pw::gdip {

enum class FillMode : int32_t { Alternate = 0, Winding = 1 };

// GDI+'s tension for curves that name none.
constexpr float kDefaultTension = 0.5f;

PW_PLATFORM_API Status drawArc(Handle graphics, Handle pen, float x, float y, float width, float height,
                               float startAngle, float sweepAngle);
PW_PLATFORM_API Status drawPie(Handle graphics, Handle pen, float x, float y, float width, float height,
                               float startAngle, float sweepAngle);
PW_PLATFORM_API Status fillPie(Handle graphics, Handle brush, float x, float y, float width, float height,
                               float startAngle, float sweepAngle);
// 1 + 3n points (n ≥ 1): each Bézier starts where the last ended.
PW_PLATFORM_API Status drawBeziers(Handle graphics, Handle pen, std::span<const PointF> points);
// At least two points.
PW_PLATFORM_API Status drawLines(Handle graphics, Handle pen, std::span<const PointF> points);
PW_PLATFORM_API Status drawPolygon(Handle graphics, Handle pen, std::span<const PointF> points);
PW_PLATFORM_API Status fillPolygon(Handle graphics, Handle brush, std::span<const PointF> points, FillMode mode);
// At least two points.
PW_PLATFORM_API Status drawCurve(Handle graphics, Handle pen, std::span<const PointF> points, float tension);
// The segments from point offset on (offset ≥ 0, segments ≥ 1 and offset +
// segments below the number of points); the points beside them still bend
// the ends.
PW_PLATFORM_API Status drawCurve3(Handle graphics, Handle pen, std::span<const PointF> points, int32_t offset,
                                  int32_t segments, float tension);
// At least three points; the curve closes smoothly through the first.
PW_PLATFORM_API Status drawClosedCurve(Handle graphics, Handle pen, std::span<const PointF> points, float tension);
PW_PLATFORM_API Status fillClosedCurve(Handle graphics, Handle brush, std::span<const PointF> points, FillMode mode,
                                       float tension);

}  // namespace pw::gdip
