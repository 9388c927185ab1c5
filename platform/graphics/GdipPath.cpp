/*
 * Builds and edits paths kept as two parallel arrays, one of points and one of type bytes that
 * hold a segment kind plus close and marker flags, and turns them into QPainterPath for drawing.
 * The curved shapes are first built as a Qt figure and then copied into the arrays by
 * appendFigure, while straight lines are written directly. The figureOpen flag links one call to
 * the next: while it is set, an open addition continues the current figure, and once it is cleared
 * the next addition begins a new one. Every edit must keep both arrays the same length and update
 * figureOpen to match.
 */
#include "platform/graphics/GdipPath.h"

#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipFigures.h"
#include "platform/graphics/GdipPaint.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace pw::gdip {

using gfx::Kind;
namespace pt = pathtype;

namespace {
bool finiteAll(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}
// An empty list passes, so callers that need points test the count themselves.
bool finitePoints(std::span<const PointF> points)
{
    return std::all_of(points.begin(), points.end(),
                       [](const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
}

// Qt's coordinates are narrowed to float here, so a finite value can come out infinite;
// addClosedFigures tests for that after the conversion.
PointF pointOf(const QPointF& p) { return {float(p.x()), float(p.y())}; }
// Exact comparison suits points already narrowed to float: a figure that starts where the last one
// ended is recognised, while a near miss gets a joining line.
bool samePoint(const PointF& a, const PointF& b) { return a.X == b.X && a.Y == b.Y; }

template <class F>
Status withPath(Handle h, F&& f)
{
    return withEntry<Path>(h, Kind::Path, std::forward<F>(f));
}

// Appends one figure that the builders made (moveTo, lines and Béziers, not
// closed). An open figure joins the path's open figure with a line; a
// closed one is a figure of its own. Nothing changes past the point cap.
Status appendFigure(Path& path, const QPainterPath& figure, bool close)
{
    const int n = figure.elementCount();
    if (n == 0) return Status::Ok;
    if (path.points.size() + size_t(n) > kMaxPathPoints) return Status::OutOfMemory;
    path.points.reserve(path.points.size() + size_t(n));
    path.types.reserve(path.points.size() + size_t(n));
    // A closed figure never joins, and neither does an open one when the path is empty or its last
    // figure has ended.
    const bool join = !close && path.figureOpen && !path.points.empty();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = figure.elementAt(i);
        const PointF p = pointOf(e);
        // Qt stores a cubic as three elements, a curve-to and two data elements. Neither kind is a
        // move or a line, so all three keep this default and form the group of three that toQt
        // looks for.
        uint8_t type = pt::kBezier;
        if (e.isMoveTo()) {
            // The path already ends on this point, so storing it again would add a line of no
            // length. The elements that follow continue from the stored point.
            if (join && samePoint(p, path.points.back())) continue;
            type = join ? pt::kLine : pt::kStart;
        } else if (e.isLineTo()) {
            type = pt::kLine;
        }
        path.points.push_back(p);
        path.types.push_back(type);
    }
    // The figure has at least one element and a closed one skips none, so the last type is this
    // figure's own.
    if (close) path.types.back() |= pt::kClose;
    path.figureOpen = !close;
    return Status::Ok;
}

// Runs build on the path when the values are finite; build answers the
// figure and whether it closes.
template <class Build>
Status addFigure(Handle h, bool finite, Build&& build)
{
    return withPath(h, [&](Path& path) {
        // The flag also carries the callers' count and range rules. As build runs only after this
        // test, the curve builders never receive an offset or a segment count outside the list.
        if (!finite) return Status::InvalidParameter;
        auto [figure, close] = build();
        return appendFigure(path, figure, close);
    });
}

QRectF boxOf(float x, float y, float w, float h) { return {x, y, w, h}; }
}  // namespace

QPainterPath Path::toQt() const
{
    QPainterPath qp;
    qp.setFillRule(figure::ruleOf(fillMode));
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t type = types[i] & pt::kTypeMask;
        const QPointF p = figure::at(points[i]);
        // The flags are masked off before kinds are compared, as a start or Bézier point may also
        // carry a marker or a close. A Bézier point without two more behind it is drawn as a line
        // rather than read past the end.
        if (type == pt::kStart)
            qp.moveTo(p);
        else if (type == pt::kBezier && i + 2 < n && (types[i + 1] & pt::kTypeMask) == pt::kBezier &&
                 (types[i + 2] & pt::kTypeMask) == pt::kBezier) {
            qp.cubicTo(p, figure::at(points[i + 1]), figure::at(points[i + 2]));
            // This moves i to the curve's end point, where the close flag sits, so the test below
            // sees it. For start, Bézier, Bézier, Bézier with close, i goes from 1 to 3 and the
            // subpath is closed.
            i += 2;
        } else
            qp.lineTo(p);
        if (types[i] & pt::kClose) qp.closeSubpath();
    }
    return qp;
}

Status Path::addClosedFigures(const QPainterPath& outline)
{
    const int n = outline.elementCount();
    if (points.size() + size_t(n) > kMaxPathPoints) return Status::OutOfMemory;
    // The figures are gathered apart from the path, so an overflow found halfway leaves the path
    // as it was.
    std::vector<PointF> newPoints;
    std::vector<uint8_t> newTypes;
    newPoints.reserve(size_t(n));
    newTypes.reserve(size_t(n));
    size_t figureStart = 0;
    const auto closeFigure = [&] {
        if (newPoints.empty()) return;
        // Qt closes a subpath with a line back to its start: the close flag says it.
        if (newPoints.size() - figureStart > 1 && samePoint(newPoints.back(), newPoints[figureStart]) &&
            (newTypes.back() & pt::kTypeMask) == pt::kLine) {
            // Only a closing line is dropped: a rectangle that Qt gives as five elements is stored
            // as four points, the fourth flagged closed. A Bézier ending on the start keeps its
            // point, since its group needs all three.
            newPoints.pop_back();
            newTypes.pop_back();
        }
        newTypes.back() |= pt::kClose;
    };
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        const PointF p = pointOf(e);
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return Status::ValueOverflow;
        if (e.isMoveTo()) {
            // The previous figure is closed before figureStart moves, because closeFigure compares
            // the last point with that figure's own start. On the first move there is nothing to
            // close yet.
            closeFigure();
            figureStart = newPoints.size();
        }
        newPoints.push_back(p);
        newTypes.push_back(e.isMoveTo() ? pt::kStart : e.isLineTo() ? pt::kLine : pt::kBezier);
    }
    closeFigure();
    points.insert(points.end(), newPoints.begin(), newPoints.end());
    types.insert(types.end(), newTypes.begin(), newTypes.end());
    if (!newPoints.empty()) figureOpen = false;
    return Status::Ok;
}

std::optional<QPainterPath> pathOf(Handle h)
{
    // A layer not started and an unknown handle both give nullopt, so drawPath and fillPath test
    // for the start first to answer them apart.
    if (!isStarted()) return std::nullopt;
    auto path = table().get<Path>(h, Kind::Path);
    if (!path) return std::nullopt;
    return path->toQt();
}

Status createPath(FillMode mode, Handle& path)
{
    // Cleared before any test, so each failure leaves the caller with 0.
    path = 0;
    PW_GDIP_STARTED();
    if (!figure::known(mode)) return Status::InvalidParameter;
    auto entry = std::make_shared<Path>();
    entry->fillMode = mode;
    path = table().add(Kind::Path, std::move(entry));
    return Status::Ok;
}

Status clonePath(Handle h, Handle& clone) { return cloneEntry<Path>(h, Kind::Path, clone); }

Status deletePath(Handle h) { return removeEntry(h, Kind::Path); }

Status getPathFillMode(Handle h, FillMode& mode)
{
    return withPath(h, [&](Path& path) {
        mode = path.fillMode;
        return Status::Ok;
    });
}

Status setPathFillMode(Handle h, FillMode mode)
{
    return withPath(h, [&](Path& path) {
        if (!figure::known(mode)) return Status::InvalidParameter;
        path.fillMode = mode;
        return Status::Ok;
    });
}

Status getPointCount(Handle h, int32_t& count)
{
    return withPath(h, [&](Path& path) {
        count = int32_t(path.points.size());
        return Status::Ok;
    });
}

Status getPathPoints(Handle h, std::span<PointF> points)
{
    return withPath(h, [&](Path& path) {
        // A larger buffer is accepted and its tail left untouched. getPointCount gives the size
        // needed, for the points and for the types alike.
        if (points.size() < path.points.size()) return Status::InsufficientBuffer;
        std::copy(path.points.begin(), path.points.end(), points.begin());
        return Status::Ok;
    });
}

Status getPathTypes(Handle h, std::span<uint8_t> types)
{
    return withPath(h, [&](Path& path) {
        if (types.size() < path.types.size()) return Status::InsufficientBuffer;
        std::copy(path.types.begin(), path.types.end(), types.begin());
        return Status::Ok;
    });
}

Status addPathLine(Handle h, float x1, float y1, float x2, float y2)
{
    const PointF points[] = {{x1, y1}, {x2, y2}};
    return addPathLine2(h, points);
}

Status addPathLine2(Handle h, std::span<const PointF> points)
{
    return withPath(h, [&](Path& path) {
        if (points.empty() || !finitePoints(points)) return Status::InvalidParameter;
        // A list of one point is a figure of one point: no line to draw.
        if (points.size() == 1) return appendFigure(path, QPainterPath(figure::at(points[0])), false);
        // Built point by point: Qt leaves out a line to the point it is on,
        // and a path keeps every point it is given.
        if (path.points.size() + points.size() > kMaxPathPoints) return Status::OutOfMemory;
        // If the open figure ends at (10, 0), adding (10, 0), (10, 10) stores only the second
        // point. Adding (0, 0), (10, 10) stores both as lines, the first being the join. Only the
        // first point is compared, so repeats later in the list stay.
        const bool join = path.figureOpen && !path.points.empty();
        for (size_t i = 0; i < points.size(); ++i) {
            if (i == 0 && join && samePoint(points[0], path.points.back())) continue;
            path.points.push_back(points[i]);
            path.types.push_back(i == 0 && !join ? pt::kStart : pt::kLine);
        }
        path.figureOpen = true;
        return Status::Ok;
    });
}

Status addPathArc(Handle h, float x, float y, float width, float height, float startAngle, float sweepAngle)
{
    return addFigure(h, finiteAll({x, y, width, height, startAngle, sweepAngle}), [&] {
        QPainterPath arc;
        figure::addArc(arc, boxOf(x, y, width, height), startAngle, sweepAngle);
        return std::pair(arc, false);
    });
}

Status addPathBeziers(Handle h, std::span<const PointF> points)
{
    // The first point starts the chain and each curve takes three more, so 4, 7 or 10 points fit
    // and 5 do not. Testing for 4 first keeps size() − 1 from wrapping round on an empty list.
    const bool fits = points.size() >= 4 && (points.size() - 1) % 3 == 0;
    return addFigure(h, fits && finitePoints(points), [&] { return std::pair(figure::beziers(points), false); });
}

Status addPathCurve2(Handle h, std::span<const PointF> points, float tension)
{
    // An open curve through all points has one segment fewer than points: three points give two.
    return addFigure(h, points.size() >= 2 && finitePoints(points) && std::isfinite(tension),
                     [&] { return std::pair(figure::curve(points, 0, points.size() - 1, tension, false), false); });
}

Status addPathCurve3(Handle h, std::span<const PointF> points, int32_t offset, int32_t segments, float tension)
{
    // The curve ends at index offset + segments, which must exist: of five points, offset 1 takes
    // at most 3 segments. The sum is made in 64 bits so that large arguments cannot overflow and
    // slip past the test.
    const bool fits =
        points.size() >= 2 && offset >= 0 && segments >= 1 && int64_t(offset) + segments < int64_t(points.size());
    return addFigure(h, fits && finitePoints(points) && std::isfinite(tension), [&] {
        return std::pair(figure::curve(points, size_t(offset), size_t(segments), tension, false), false);
    });
}

Status addPathClosedCurve2(Handle h, std::span<const PointF> points, float tension)
{
    // The extra segment runs from the last point back to the first, so the count equals the number
    // of points: four points give four segments, where an open curve has three.
    return addFigure(h, points.size() >= 3 && finitePoints(points) && std::isfinite(tension),
                     [&] { return std::pair(figure::curve(points, 0, points.size(), tension, true), true); });
}

Status addPathRectangle(Handle h, float x, float y, float width, float height)
{
    const RectF r{x, y, width, height};
    return addPathRectangles(h, std::span<const RectF>(&r, 1));
}

Status addPathRectangles(Handle h, std::span<const RectF> rects)
{
    return withPath(h, [&](Path& path) {
        // The values and the room for the whole list are tested before the first rectangle is
        // appended, so a bad one late in the list does not leave the earlier ones behind.
        const bool finite = std::all_of(rects.begin(), rects.end(), [](const RectF& r) {
            return finiteAll({r.X, r.Y, r.Width, r.Height});
        });
        if (rects.empty() || !finite) return Status::InvalidParameter;
        if (path.points.size() + 4 * rects.size() > kMaxPathPoints) return Status::OutOfMemory;
        for (const RectF& r : rects) {
            const PointF corners[] = {
                {r.X, r.Y}, {r.X + r.Width, r.Y}, {r.X + r.Width, r.Y + r.Height}, {r.X, r.Y + r.Height}};
            appendFigure(path, figure::polyline(corners), true);
        }
        return Status::Ok;
    });
}

Status addPathEllipse(Handle h, float x, float y, float width, float height)
{
    return addFigure(h, finiteAll({x, y, width, height}), [&] {
        QPainterPath ellipse;  // a start and four Béziers back to it
        ellipse.addEllipse(boxOf(x, y, width, height));
        return std::pair(ellipse, true);
    });
}

Status addPathPie(Handle h, float x, float y, float width, float height, float startAngle, float sweepAngle)
{
    // Unlike the arc, the pie is appended closed: no line ties it to an open figure, and whatever
    // is added next starts afresh.
    return addFigure(h, finiteAll({x, y, width, height, startAngle, sweepAngle}),
                     [&] { return std::pair(figure::pie(boxOf(x, y, width, height), startAngle, sweepAngle), true); });
}

Status addPathPolygon(Handle h, std::span<const PointF> points)
{
    return addFigure(h, points.size() >= 2 && finitePoints(points),
                     [&] { return std::pair(figure::polyline(points), true); });
}

Status addPathPath(Handle h, Handle added, bool connect)
{
    return withPath(h, [&](Path& path) {
        auto other = table().get<Path>(added, Kind::Path);
        if (!other) return Status::InvalidParameter;
        // A copy first: the added path may be this one.
        const std::vector<PointF> points = other->points;
        std::vector<uint8_t> types = other->types;
        const bool otherOpen = other->figureOpen;
        // Adding an empty path leaves figureOpen alone, so a figure in progress can still be
        // continued.
        if (points.empty()) return Status::Ok;
        if (path.points.size() + points.size() > kMaxPathPoints) return Status::OutOfMemory;
        const bool join = connect && path.figureOpen && !path.points.empty();
        // Joining turns the added path's start into a line from the current end and keeps its
        // flags. Unlike appendFigure, a first point equal to the current end is still stored.
        if (join) types[0] = uint8_t((types[0] & ~pt::kTypeMask) | pt::kLine);
        path.points.insert(path.points.end(), points.begin(), points.end());
        path.types.insert(path.types.end(), types.begin(), types.end());
        // The end of the path is now the added path's end, so its open state carries over.
        path.figureOpen = otherOpen;
        return Status::Ok;
    });
}

Status startPathFigure(Handle h)
{
    return withPath(h, [&](Path& path) {
        // The figure ends without a close flag, and no point is stored: the next addition sees the
        // cleared flag and writes a start.
        path.figureOpen = false;
        return Status::Ok;
    });
}

Status closePathFigure(Handle h)
{
    return withPath(h, [&](Path& path) {
        // The close flag belongs on a figure's last point. Setting it twice changes nothing, and
        // an empty path has no point to carry it.
        if (!path.points.empty()) path.types.back() |= pt::kClose;
        path.figureOpen = false;
        return Status::Ok;
    });
}

Status closePathFigures(Handle h)
{
    return withPath(h, [&](Path& path) {
        // A figure ends at the last point or just before a start. For start, line, start, line,
        // line the flags go on indexes 1 and 4.
        for (size_t i = 0; i < path.types.size(); ++i)
            if (i + 1 == path.types.size() || (path.types[i + 1] & pt::kTypeMask) == pt::kStart)
                path.types[i] |= pt::kClose;
        path.figureOpen = false;
        return Status::Ok;
    });
}

Status setPathMarker(Handle h)
{
    return withPath(h, [&](Path& path) {
        // The marker shares the byte with the kind and close flag, and figureOpen is untouched, so
        // the figure can go on after it.
        if (!path.points.empty()) path.types.back() |= pt::kMarker;
        return Status::Ok;
    });
}

Status clearPathMarkers(Handle h)
{
    return withPath(h, [&](Path& path) {
        for (uint8_t& t : path.types) t &= uint8_t(~pt::kMarker);
        return Status::Ok;
    });
}

Status reversePath(Handle h)
{
    return withPath(h, [&](Path& path) {
        const size_t n = path.points.size();
        std::vector<PointF> points(path.points.rbegin(), path.points.rend());
        std::vector<uint8_t> types(n);
        // Figures [s, e] of the old order become [n-1-e, n-1-s]; the segment
        // that ended at old point i + 1 now ends at old point i.
        size_t s = 0;
        while (s < n) {
            size_t e = s;
            while (e + 1 < n && (path.types[e + 1] & pt::kTypeMask) != pt::kStart) ++e;
            for (size_t i = s; i <= e; ++i) {
                const size_t to = n - 1 - i;
                // A type describes the segment arriving at its point, so reversed it comes from
                // the next old point. Start A, line B, Bézier C, D, E becomes start E, Bézier D,
                // C, B, line A. Markers stay with their points.
                const uint8_t segment = i == e ? pt::kStart : uint8_t(path.types[i + 1] & pt::kTypeMask);
                types[to] = uint8_t(segment | (path.types[i] & pt::kMarker));
            }
            // The old start is now the figure's last point, so the close flag moves there.
            if (path.types[e] & pt::kClose) types[n - 1 - s] |= pt::kClose;
            s = e + 1;
        }
        path.points = std::move(points);
        path.types = std::move(types);
        // The last figure is now the one that used to be first, so the open state is read again
        // from its final type; n > 0 guards back() on an empty path.
        path.figureOpen = n > 0 && !(path.types.back() & pt::kClose);
        return Status::Ok;
    });
}

Status drawPath(Handle graphics, Handle pen, Handle h)
{
    PW_GDIP_STARTED();
    const auto qp = pathOf(h);
    if (!qp) return Status::InvalidParameter;
    return strokePath(graphics, pen, *qp);
}

Status fillPath(Handle graphics, Handle brush, Handle h)
{
    PW_GDIP_STARTED();
    const auto qp = pathOf(h);
    if (!qp) return Status::InvalidParameter;
    // The QPainterPath argument selects the overload from GdipPaint.h, so this does not call
    // itself.
    return fillPath(graphics, brush, *qp);
}

}  // namespace pw::gdip
