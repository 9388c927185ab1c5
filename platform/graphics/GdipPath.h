#pragma once
// GDI+ paths: figures of points, each point with GDI+'s type byte (start,
// line or Bézier, plus the marker and close flags), and a fill mode.
//
// Figures come from the builders the drawing members use (GdipFigures.h),
// so a figure drawn through a path gives the member's pixels. Points per
// figure:
// - a rectangle: 4 (a start and three lines; the close flag draws the fourth
//   side); a polygon: one per point;
// - an ellipse: 13 (a start and four Béziers);
// - an arc: a start and one Bézier (3 points) per quarter of the ellipse it
//   crosses, each at most 90°; a pie: the centre, then the arc;
// - cardinal splines: a start and one Bézier per segment (a closed one ends
//   back on its first point).
// Lines, arcs, Béziers and open curves continue the open figure: their
// first point joins it with a line (left out when it is the figure's last
// point). Closed shapes each make a figure of their own. StartFigure and
// closing end the open figure.
//
// Coordinates, angles and tensions that are not finite answer 2 and change
// nothing; a path would pass kMaxPathPoints answers 3 and changes nothing.

#include "platform/Api.h"
#include "platform/graphics/GdipShapes.h"
#include "platform/graphics/GdipTypes.h"

#include <QPainterPath>

#include <optional>
#include <span>
#include <vector>

namespace pw::gdip {

// GDI+'s point-type bytes.
namespace pathtype {
constexpr uint8_t kStart = 0;
constexpr uint8_t kLine = 1;
constexpr uint8_t kBezier = 3;
constexpr uint8_t kTypeMask = 0x07;
constexpr uint8_t kMarker = 0x20;
constexpr uint8_t kClose = 0x80;
}  // namespace pathtype

// The most points a path holds (32 MiB of points).
constexpr size_t kMaxPathPoints = size_t(1) << 22;
// How far from the origin a widened or text outline may reach: Qt's stroker,
// area merging and text layout lose all precision far beyond any surface.
constexpr double kMaxOutlineCoordinate = double(1 << 30);

class PW_PLATFORM_API Path : public gfx::Entry {
public:
    std::vector<PointF> points;
    std::vector<uint8_t> types;
    FillMode fillMode = FillMode::Alternate;
    bool figureOpen = false;  // the last figure takes the next open figure's points

    // The path as Qt draws it, in world units, with its fill rule.
    QPainterPath toQt() const;
    // Each subpath of outline as a closed figure of its own (a text's
    // contours); 3 past the point cap and 11 for a point past the single
    // range, changing nothing.
    Status addClosedFigures(const QPainterPath& outline);
};

// The path behind a handle as Qt draws it; nullopt for anything else.
PW_PLATFORM_API std::optional<QPainterPath> pathOf(Handle path);

PW_PLATFORM_API Status createPath(FillMode mode, Handle& path);
PW_PLATFORM_API Status clonePath(Handle path, Handle& clone);
PW_PLATFORM_API Status deletePath(Handle path);
PW_PLATFORM_API Status getPathFillMode(Handle path, FillMode& mode);
PW_PLATFORM_API Status setPathFillMode(Handle path, FillMode mode);
PW_PLATFORM_API Status getPointCount(Handle path, int32_t& count);
// The first points.size() points (types.size() types); a buffer shorter
// than the path answers InsufficientBuffer (5) and writes nothing.
PW_PLATFORM_API Status getPathPoints(Handle path, std::span<PointF> points);
PW_PLATFORM_API Status getPathTypes(Handle path, std::span<uint8_t> types);

PW_PLATFORM_API Status addPathLine(Handle path, float x1, float y1, float x2, float y2);
// At least one point.
PW_PLATFORM_API Status addPathLine2(Handle path, std::span<const PointF> points);
PW_PLATFORM_API Status addPathArc(Handle path, float x, float y, float width, float height, float startAngle,
                                  float sweepAngle);
// 1 + 3n points (n ≥ 1).
PW_PLATFORM_API Status addPathBeziers(Handle path, std::span<const PointF> points);
// At least two points.
PW_PLATFORM_API Status addPathCurve2(Handle path, std::span<const PointF> points, float tension);
// As drawCurve3.
PW_PLATFORM_API Status addPathCurve3(Handle path, std::span<const PointF> points, int32_t offset, int32_t segments,
                                     float tension);
// At least three points.
PW_PLATFORM_API Status addPathClosedCurve2(Handle path, std::span<const PointF> points, float tension);
PW_PLATFORM_API Status addPathRectangle(Handle path, float x, float y, float width, float height);
// At least one rectangle.
PW_PLATFORM_API Status addPathRectangles(Handle path, std::span<const RectF> rects);
PW_PLATFORM_API Status addPathEllipse(Handle path, float x, float y, float width, float height);
PW_PLATFORM_API Status addPathPie(Handle path, float x, float y, float width, float height, float startAngle,
                                  float sweepAngle);
// At least two points.
PW_PLATFORM_API Status addPathPolygon(Handle path, std::span<const PointF> points);
// Text outlines through the one text layout (TextLayout.h), with every
// string-format option (format 0: the default), in the layout rectangle
// (a width or height of 0 is not limited that way; the origin forms pass
// a rectangle of size 0 there). The glyphs are the family's in the style
// at emSize world units, taken at a fixed size of kOutlinePixels and
// scaled, so no font of an enormous size is made. length −1: up to the
// first zero character; a length past the text takes the whole text.
// A missing family or format, an emSize that is not finite or not above 0
// and a rectangle that is not finite answer 2; a rectangle more than
// kOutlineBoxEms em sizes across, or an outline reaching past
// ±kMaxOutlineCoordinate, answers ValueOverflow (11).
constexpr int kOutlinePixels = 2048;
constexpr qreal kOutlineBoxEms = 8192;
PW_PLATFORM_API Status addPathString(Handle path, const QString& text, int32_t length, Handle family, int32_t style,
                                     float emSize, const RectF& layoutRect, Handle format);
// The other path's figures; connect joins its first figure to the open one.
PW_PLATFORM_API Status addPathPath(Handle path, Handle added, bool connect);

PW_PLATFORM_API Status startPathFigure(Handle path);
PW_PLATFORM_API Status closePathFigure(Handle path);
PW_PLATFORM_API Status closePathFigures(Handle path);
// Marks the last point as a section's end.
PW_PLATFORM_API Status setPathMarker(Handle path);
PW_PLATFORM_API Status clearPathMarkers(Handle path);
// The points in the opposite order: the figures in the opposite order,
// each run backwards with its segments' types, closed figures still closed
// and markers on the points they marked.
PW_PLATFORM_API Status reversePath(Handle path);

// Queries and changes of the whole path. matrix 0 is none; another handle
// that is no matrix, a pen that is no pen or a graphics that is no
// graphics answers 2. Results that would pass kMaxPathPoints answer 3 and
// leave the path as it was.
constexpr float kDefaultFlatness = 0.25f;
enum class WarpMode : int32_t { Perspective = 0, Bilinear = 1 };

// The bounds of the path's curves (0, 0, 0, 0 when empty) after the
// matrix; with a pen, of the area its stroke covers.
PW_PLATFORM_API Status getPathWorldBounds(Handle path, RectF& bounds, Handle matrix, Handle pen);
// An empty path answers 2.
PW_PLATFORM_API Status getPathLastPoint(Handle path, PointF& point);
// Whether the fill (with the path's fill mode) or the pen's stroke covers
// the point; with a graphics, path and point are taken into its device
// space first.
PW_PLATFORM_API Status isVisiblePathPoint(Handle path, float x, float y, Handle graphics, bool& visible);
PW_PLATFORM_API Status isOutlineVisiblePathPoint(Handle path, float x, float y, Handle pen, Handle graphics,
                                                 bool& visible);
// Béziers become lines after the matrix, each within flatness (above 0) of
// its curve; types keep their marker and close flags.
PW_PLATFORM_API Status flattenPath(Handle path, Handle matrix, float flatness);
// The outline of the area the winding rule fills, flattened, as closed
// figures that fill alike with the alternate rule (the path's fill mode
// becomes alternate).
PW_PLATFORM_API Status windingModeOutline(Handle path, Handle matrix, float flatness);
// The outline of the pen's stroke of the flattened path (the pen's width in
// the path's units), with every pen feature, as closed figures that fill
// with the alternate rule (the fill mode becomes alternate). An outline
// reaching past ±kMaxOutlineCoordinate answers ValueOverflow (11).
PW_PLATFORM_API Status widenPath(Handle path, Handle pen, Handle matrix, float flatness);
PW_PLATFORM_API Status transformPath(Handle path, Handle matrix);
// The path, flattened after the matrix, mapped from the rectangle onto the
// points: 4 points (upper-left, upper-right, lower-left, lower-right) in
// perspective or bilinearly, 3 (the first three corners of a
// parallelogram) affinely. Another count, a rectangle without area, points
// that collapse the rectangle (three in a line, a quadrilateral with no
// perspective map) or an unknown mode answer 2.
PW_PLATFORM_API Status warpPath(Handle path, Handle matrix, std::span<const PointF> points, float x, float y,
                                float width, float height, WarpMode mode, float flatness);

// Stroke and fill through the graphics' state, as the shape members.
PW_PLATFORM_API Status drawPath(Handle graphics, Handle pen, Handle path);
PW_PLATFORM_API Status fillPath(Handle graphics, Handle brush, Handle path);

}  // namespace pw::gdip
