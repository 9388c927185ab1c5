// Queries and whole-path changes of GDI+ paths (GdipPath.h).

#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipMatrix.h"
#include "platform/graphics/GdipPath.h"
#include "platform/graphics/GdipPen.h"

#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pw::gdip {

using gfx::Kind;
namespace pt = pathtype;

namespace {
// A matrix argument: 0 is none (identity); nullopt for a handle of no matrix.
std::optional<QTransform> pathMatrixOf(Handle matrix)
{
    if (matrix == 0) return QTransform();
    auto m = table().get<Matrix>(matrix, Kind::Matrix);
    if (!m) return std::nullopt;
    return m->m;
}

template <class F>
Status withPathEntry(Handle h, F&& f)
{
    return withEntry<Path>(h, Kind::Path, std::forward<F>(f));
}

// linesFor() divides by the flatness, so zero would ask for endless lines; NaN fails both tests
// here.
bool finiteFlatness(float flatness) { return std::isfinite(flatness) && flatness > 0; }

// The area a pen covers stroking the path: through QPainterPathStroker for
// the pens QPen draws, else the pen module's own outline.
QPainterPath strokeArea(const Pen& pen, const QPainterPath& path)
{
    // The stroker takes width, caps, joins and dashes from the QPen. A pen of width 0 arrives with
    // the width of 1 that qtPen() sets, so it covers one unit of the path's own space.
    if (!pen.qtDraws()) return pen.outline(path);
    QPainterPathStroker stroker(pen.qtPen());
    return stroker.createStroke(path);
}

QPointF qtPoint(const PointF& p) { return {p.X, p.Y}; }

// How many lines stand for the cubic so that none strays more than
// flatness from it: a chord of a cubic over a parameter step h strays at
// most h² · max|B''| / 8, and |B''| ≤ 6 · the larger second difference.
double linesFor(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, double flatness)
{
    // With n equal steps the bound is 0.75 · m / n², which solved for n gives the square root
    // below. Example: (0,0), (0,100), (100,100), (100,0) has second differences (100,-100) and
    // (-100,-100), so m is about 141.4; at a flatness of 0.25 the root is about 20.6 and 21 lines
    // are used.
    const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
    const double m = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    // An evenly spaced straight cubic has m = 0 and still needs one line to reach its end.
    return std::max(1.0, std::ceil(std::sqrt(0.75 * m / flatness)));
}

QPointF cubicAt(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, double t)
{
    // The weights add up to 1 for every t; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// The path's points after the transform, flattened within flatness; false
// (nothing changed) past the point cap.
bool flattenInto(const Path& path, const QTransform& t, double flatness, std::vector<PointF>& points,
                 std::vector<uint8_t>& types)
{
    const size_t n = path.points.size();
    // Mapped before flattening, so that flatness is measured in the space of the result: a matrix
    // that scales by 4 gives curves about twice as many lines.
    std::vector<QPointF> mapped(n);
    for (size_t i = 0; i < n; ++i) mapped[i] = t.map(qtPoint(path.points[i]));
    // A curve is three Bezier points in a row after a point that serves as its start. Bezier
    // points that don't make up such a group are treated as plain line points by both loops.
    const auto isBezierAt = [&](size_t i) {
        return i >= 1 && i + 2 < n && (path.types[i] & pt::kTypeMask) == pt::kBezier &&
               (path.types[i + 1] & pt::kTypeMask) == pt::kBezier && (path.types[i + 2] & pt::kTypeMask) == pt::kBezier;
    };
    // Counted first, so that nothing is allocated past the cap.
    double total = 0;
    // This loop must step exactly as the one that pushes below, or the reserved size would not
    // match. The sum is a double, so a huge or infinite count cannot wrap round and slip under the
    // cap.
    for (size_t i = 0; i < n; ++i) {
        if (isBezierAt(i)) {
            total += linesFor(mapped[i - 1], mapped[i], mapped[i + 1], mapped[i + 2], flatness);
            i += 2;
        } else {
            total += 1;
        }
        if (total > double(kMaxPathPoints)) return false;
    }
    points.clear();
    types.clear();
    points.reserve(size_t(total));
    types.reserve(size_t(total));
    const auto push = [&](const QPointF& p, uint8_t type) {
        points.push_back({float(p.x()), float(p.y())});
        types.push_back(type);
    };
    for (size_t i = 0; i < n; ++i) {
        if (!isBezierAt(i)) {
            // Only the type is rewritten; the flag bits outside the mask, such as the one that
            // closes a figure, stay with their point.
            const uint8_t kind = (path.types[i] & pt::kTypeMask) == pt::kStart ? pt::kStart : pt::kLine;
            push(mapped[i], uint8_t(kind | (path.types[i] & ~pt::kTypeMask)));
            continue;
        }
        const QPointF p0 = mapped[i - 1], p1 = mapped[i], p2 = mapped[i + 1], p3 = mapped[i + 2];
        const auto lines = size_t(linesFor(p0, p1, p2, p3, flatness));
        // The inner points stop short of t = 1: four lines push t = 0.25, 0.5 and 0.75. The end
        // point is then pushed as it is, free of rounding, with the flags of the curve's last
        // point.
        for (size_t k = 1; k < lines; ++k) push(cubicAt(p0, p1, p2, p3, double(k) / double(lines)), pt::kLine);
        push(p3, uint8_t(pt::kLine | (path.types[i + 2] & ~pt::kTypeMask)));
        i += 2;
    }
    return true;
}

// The path as Qt draws it from points and types of its own.
QPainterPath qtPathOf(const std::vector<PointF>& points, const std::vector<uint8_t>& types, FillMode mode)
{
    Path p;
    p.points = points;
    p.types = types;
    p.fillMode = mode;
    return p.toQt();
}

// Replaces the path's figures with the outline's subpaths, closed, filling
// with the alternate rule; the path stays as it was on failure.
Status replaceWithOutline(Path& path, const QPainterPath& outline)
{
    Path fresh;
    const Status s = fresh.addClosedFigures(outline);
    if (s != Status::Ok) return s;
    path.points = std::move(fresh.points);
    path.types = std::move(fresh.types);
    path.fillMode = FillMode::Alternate;
    // Each subpath came in closed, so no figure is left open to be continued.
    path.figureOpen = false;
    return Status::Ok;
}

// A map of the rectangle onto the points, or nullopt when they collapse it.
std::optional<QTransform> perspectiveMap(const QRectF& r, std::span<const PointF> pts)
{
    QTransform t;
    // Three points are the images of the top left, top right and bottom left corners. u and v are
    // what one unit along x and y becomes, and the offsets put the rectangle's corner on a.
    // Example: (10, 20, 100 × 50) onto (0,0), (200,0), (0,100) gives u = (2,0), v = (0,2) and
    // offsets -20 and -40, so (10,20) lands on (0,0). The divisions need a width and height other
    // than 0, which warpPath() checks.
    if (pts.size() == 3) {
        const QPointF a = qtPoint(pts[0]), b = qtPoint(pts[1]), c = qtPoint(pts[2]);
        const QPointF u = (b - a) / r.width(), v = (c - a) / r.height();
        // The determinant is the area a unit square maps to; it vanishes when the three points lie
        // on one line.
        if (std::abs(u.x() * v.y() - u.y() * v.x()) < 1e-12) return std::nullopt;
        return QTransform(u.x(), u.y(), v.x(), v.y(), a.x() - r.x() * u.x() - r.y() * v.x(),
                          a.y() - r.x() * u.y() - r.y() * v.y());
    }
    // The four points come row by row (top left, top right, bottom left, bottom right), while the
    // polygons run round the corners. Hence pts[3] before pts[2]; in plain order the quad would
    // cross itself.
    const QPolygonF from({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
    const QPolygonF to({qtPoint(pts[0]), qtPoint(pts[1]), qtPoint(pts[3]), qtPoint(pts[2])});
    if (!QTransform::quadToQuad(from, to, t) || !t.isInvertible()) return std::nullopt;
    return t;
}
}  // namespace

Status getPathWorldBounds(Handle h, RectF& bounds, Handle matrix, Handle penHandle)
{
    return withPathEntry(h, [&](Path& path) {
        const auto m = pathMatrixOf(matrix);
        auto pen = penHandle ? table().get<Pen>(penHandle, Kind::Pen) : nullptr;
        // A pen handle of 0 asks for the bounds of the bare path, but a handle that finds no pen
        // is an error.
        if (!m || (penHandle && !pen)) return Status::InvalidParameter;
        // The matrix is applied before the pen, so it moves and scales the path but leaves the
        // pen's width alone.
        QPainterPath qp = m->map(path.toQt());
        if (pen) qp = strokeArea(*pen, qp);
        const QRectF r = path.points.empty() ? QRectF() : qp.boundingRect();
        bounds = {float(r.x()), float(r.y()), float(r.width()), float(r.height())};
        return Status::Ok;
    });
}

Status getPathLastPoint(Handle h, PointF& point)
{
    return withPathEntry(h, [&](Path& path) {
        // An empty path has no last point; the output is then left untouched.
        if (path.points.empty()) return Status::InvalidParameter;
        point = path.points.back();
        return Status::Ok;
    });
}

namespace {
// The path and point in the graphics' device space when one is given.
template <class Test>
Status hitTest(Handle h, float x, float y, Handle graphics, bool& visible, Test&& test)
{
    // Cleared before the path is looked up, so that it reads false on every failure.
    visible = false;
    return withPathEntry(h, [&](Path& path) {
        QTransform device;
        if (graphics) {
            auto g = findGraphics(graphics);
            if (!g) return Status::InvalidParameter;
            device = g->deviceTransform();
        }
        return test(path, device, device.map(QPointF(x, y)));
    });
}
}  // namespace

Status isVisiblePathPoint(Handle h, float x, float y, Handle graphics, bool& visible)
{
    return hitTest(h, x, y, graphics, visible, [&](Path& path, const QTransform& device, const QPointF& at) {
        // Path and point are both taken to device space, so the transform never has to be
        // inverted.
        visible = device.map(path.toQt()).contains(at);
        return Status::Ok;
    });
}

Status isOutlineVisiblePathPoint(Handle h, float x, float y, Handle penHandle, Handle graphics, bool& visible)
{
    return hitTest(h, x, y, graphics, visible, [&](Path& path, const QTransform& device, const QPointF& at) {
        auto pen = table().get<Pen>(penHandle, Kind::Pen);
        if (!pen) return Status::InvalidParameter;
        // Stroked first and mapped afterwards, so the pen's width follows the device transform,
        // unlike the matrix in getPathWorldBounds().
        visible = device.map(strokeArea(*pen, path.toQt())).contains(at);
        return Status::Ok;
    });
}

Status flattenPath(Handle h, Handle matrix, float flatness)
{
    return withPathEntry(h, [&](Path& path) {
        const auto m = pathMatrixOf(matrix);
        if (!m || !finiteFlatness(flatness)) return Status::InvalidParameter;
        // Built aside and moved in at the end: a path over the cap keeps its curves.
        std::vector<PointF> points;
        std::vector<uint8_t> types;
        if (!flattenInto(path, *m, flatness, points, types)) return Status::OutOfMemory;
        path.points = std::move(points);
        path.types = std::move(types);
        return Status::Ok;
    });
}

// The path's own fill mode plays no part. The figures are filled as winding, so two that overlap
// and run the same way merge, where the alternate rule would cut their overlap out.
Status windingModeOutline(Handle h, Handle matrix, float flatness)
{
    return withPathEntry(h, [&](Path& path) {
        const auto m = pathMatrixOf(matrix);
        if (!m || !finiteFlatness(flatness)) return Status::InvalidParameter;
        std::vector<PointF> points;
        std::vector<uint8_t> types;
        if (!flattenInto(path, *m, flatness, points, types)) return Status::OutOfMemory;
        // simplified() merges the area into edges that never cross, which
        // fill alike with either rule.
        return replaceWithOutline(path, qtPathOf(points, types, FillMode::Winding).simplified());
    });
}

Status widenPath(Handle h, Handle penHandle, Handle matrix, float flatness)
{
    return withPathEntry(h, [&](Path& path) {
        const auto m = pathMatrixOf(matrix);
        auto pen = table().get<Pen>(penHandle, Kind::Pen);
        if (!m || !pen || !finiteFlatness(flatness)) return Status::InvalidParameter;
        std::vector<PointF> points;
        std::vector<uint8_t> types;
        if (!flattenInto(path, *m, flatness, points, types)) return Status::OutOfMemory;
        // The matrix has already been applied to these points, so it does not widen the pen.
        const QPainterPath flat = qtPathOf(points, types, path.fillMode);
        // How far the stroke may reach from the path at most (miters,
        // anchors twice the width across, the nib's transform), checked
        // before Qt strokes so that no stroke far beyond range is built.
        const QTransform& nib = pen->transform;
        // Example: width 10, miter limit 10 and no pen transform give 10 · 10 · (1 + 0 + 0 + 1) =
        // 200. The transform's translation is not counted, as Pen::outline() leaves it out too.
        const qreal reachOut = qreal(pen->width) * std::max<qreal>(pen->miterLimit, 2) *
                               (std::abs(nib.m11()) + std::abs(nib.m12()) + std::abs(nib.m21()) + std::abs(nib.m22()));
        const QRectF box = flat.boundingRect();
        const qreal farthest =
            std::max({std::abs(box.left()), std::abs(box.right()), std::abs(box.top()), std::abs(box.bottom())}) +
            reachOut;
        // Written as a negated <= so that NaN, which fails every comparison, is refused as well.
        if (!(farthest <= kMaxOutlineCoordinate)) return Status::ValueOverflow;
        const QPainterPath area = strokeArea(*pen, flat);
        // Counted before simplified() has to work through the elements.
        if (area.elementCount() > int(kMaxPathPoints)) return Status::OutOfMemory;
        const QRectF reach = area.boundingRect();
        const qreal most = std::max(
            {std::abs(reach.left()), std::abs(reach.right()), std::abs(reach.top()), std::abs(reach.bottom())});
        // The test above used an estimate from the path's box; this one measures the stroke that
        // was really built.
        if (!(most <= kMaxOutlineCoordinate)) return Status::ValueOverflow;
        return replaceWithOutline(path, area.simplified());
    });
}

Status transformPath(Handle h, Handle matrix)
{
    return withPathEntry(h, [&](Path& path) {
        // Looked up directly and not through pathMatrixOf(), so 0 does not stand for identity
        // here.
        auto m = table().get<Matrix>(matrix, Kind::Matrix);
        if (!m) return Status::InvalidParameter;
        // Worked on as a copy, because an overflow may show up only after some points have been
        // mapped.
        std::vector<PointF> points = path.points;
        for (PointF& p : points) {
            const QPointF q = m->m.map(qtPoint(p));
            p = {float(q.x()), float(q.y())};
            // Tested after narrowing: a result that is finite as a double can still be infinite as
            // a float.
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return Status::ValueOverflow;
        }
        path.points = std::move(points);
        return Status::Ok;
    });
}

Status warpPath(Handle h, Handle matrix, std::span<const PointF> dest, float x, float y, float width, float height,
                WarpMode mode, float flatness)
{
    return withPathEntry(h, [&](Path& path) {
        const auto m = pathMatrixOf(matrix);
        const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) &&
                            std::all_of(dest.begin(), dest.end(),
                                        [](const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
        // Width and height are divided by later, so 0 is refused, while negative values pass. The
        // size test also guards the indexing of dest below.
        if (!m || !finite || (dest.size() != 3 && dest.size() != 4) || width == 0 || height == 0 ||
            (mode != WarpMode::Perspective && mode != WarpMode::Bilinear) || !finiteFlatness(flatness))
            return Status::InvalidParameter;
        const QRectF from(x, y, width, height);
        // Computed for the bilinear mode as well, so that target points which collapse the
        // rectangle are refused in both modes.
        const auto map = perspectiveMap(from, dest);
        if (!map) return Status::InvalidParameter;
        std::vector<PointF> points;
        std::vector<uint8_t> types;
        // Flattened first because a perspective or bilinear warp of a Bezier's control points does
        // not give the warped curve. Flatness therefore holds before the warp, not after it.
        if (!flattenInto(path, *m, flatness, points, types)) return Status::OutOfMemory;
        // With three points the target is a parallelogram, for which the bilinear formula comes
        // down to the same affine map, so map serves both modes.
        const bool bilinear = mode == WarpMode::Bilinear && dest.size() == 4;
        const QPointF p0 = qtPoint(dest[0]), p1 = qtPoint(dest[1]), p2 = qtPoint(dest[2]);
        const QPointF p3 = dest.size() == 4 ? qtPoint(dest[3]) : p1 + p2 - p0;
        for (PointF& p : points) {
            QPointF q;
            if (bilinear) {
                // u and v say how far across and down the rectangle the point lies, and weight the
                // four corners. At u = 0.25, v = 0.5 the weights are 0.375, 0.125, 0.375 and
                // 0.125. Points outside the rectangle give values outside 0 to 1 and are
                // extrapolated.
                const double u = (p.X - x) / width, v = (p.Y - y) / height;
                q = (1 - u) * (1 - v) * p0 + u * (1 - v) * p1 + (1 - u) * v * p2 + u * v * p3;
            } else {
                q = map->map(qtPoint(p));
            }
            p = {float(q.x()), float(q.y())};
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return Status::ValueOverflow;
        }
        path.points = std::move(points);
        path.types = std::move(types);
        return Status::Ok;
    });
}

}  // namespace pw::gdip
