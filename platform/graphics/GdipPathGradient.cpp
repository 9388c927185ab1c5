/*
 * Creates, changes and paints brushes whose colour runs from the edge of a boundary path to a
 * centre point. Both create functions end in addPathBrush, which gives the brush its own copy of
 * the boundary and derives bounds, centre and one surround colour per point from it.
 * renderPathGradient first tries pathGradientQtBrush, which handles a one-coloured ellipse with
 * Qt's radial gradient. Otherwise it flattens the boundary into a fan of triangles around the
 * centre and shades each, per repeated cell, through a Shader built for that call. The remaining
 * functions read or change the brush behind a handle, so a change takes effect at the next render.
 */
#include "platform/graphics/GdipBrush.h"
#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipGradient.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipPath.h"

#include <QLineF>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace pw::gdip {

using gfx::Kind;

namespace {
constexpr int32_t kPathType = brushtype::kPathGradient;
constexpr ARGB kDefaultSurround = 0xFFFFFFFF;
// The tables hold one entry more than this, so that positions 0 and 1 both have an exact entry.
constexpr int kShadeSteps = 1024;  // positions of the colour run a fill looks up
constexpr qreal kFanChord = 4;     // device pixels per flattened piece of a Bézier
constexpr int kMaxFanPieces = 256;

// Runs f on the brush behind the handle. The kind alone does not settle it, because brushes of
// other types share Kind::Brush, so the type is compared too and a mismatch answers
// InvalidParameter without running f.
template <class F>
Status withPathBrush(Handle h, F&& f)
{
    return withEntry<Brush>(h, Kind::Brush,
                            [&](Brush& b) { return b.type == kPathType ? f(b) : Status::InvalidParameter; });
}

// The area centroid of the boundary's flattened figures; the mean of its
// points when they enclose no area.
QPointF centroidOf(const Path& path)
{
    // Shoelace sums: area gathers twice the signed area, so the centroid is the weighted sum over
    // 3 · area. The unit square gives area 2 and cx 3, hence x = 3 / 6 = 0.5. Figures wound the
    // opposite way subtract.
    double area = 0, cx = 0, cy = 0;
    for (const QPolygonF& poly : path.toQt().toSubpathPolygons()) {
        for (qsizetype i = 0; i < poly.size(); ++i) {
            // The modulo adds the closing edge of an open polygon; where the last point already
            // equals the first, that edge has a cross product of 0 and changes nothing.
            const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
            const double cross = a.x() * b.y() - b.x() * a.y();
            area += cross;
            cx += (a.x() + b.x()) * cross;
            cy += (a.y() + b.y()) * cross;
        }
    }
    if (std::abs(area) > 1e-9) return {cx / (3 * area), cy / (3 * area)};
    QPointF sum;
    for (const PointF& p : path.points) sum += QPointF(p.X, p.Y);
    // Divides by the point count, so the boundary must not be empty; the callers that build or
    // replace one require at least two points.
    return sum / qreal(path.points.size());
}

// Makes path the boundary and renews what depends on it. A centre set earlier is replaced by the
// new centroid, while surround colours are kept by index. The boundary has to be stored first, as
// the bounds and the centroid are read from it.
void takeBoundary(Brush& b, std::shared_ptr<const Path> path)
{
    b.boundary = std::move(path);
    b.rect = [&] {
        const QRectF r = b.boundary->toQt().boundingRect();
        return RectF{float(r.x()), float(r.y()), float(r.width()), float(r.height())};
    }();
    b.centre = centroidOf(*b.boundary);
    const ARGB last = b.surround.empty() ? kDefaultSurround : b.surround.back();
    // Keeps one surround colour per boundary point, which fanFigures relies on when it indexes
    // both with the same i. Added points take the last colour; with fewer points the extra colours
    // are dropped.
    b.surround.resize(b.boundary->points.size(), last);
}

// Shares the path it is given instead of copying it, so callers pass one that nobody else will
// change.
Status addPathBrush(std::shared_ptr<const Path> path, WrapMode wrap, Handle& brush)
{
    auto b = std::make_shared<Brush>();
    b->type = kPathType;
    b->wrap = wrap;
    takeBoundary(*b, std::move(path));
    brush = table().add(Kind::Brush, std::move(b));
    return Status::Ok;
}

bool finitePoint(const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// A vertex of the fan's boundary, in brush space, with its surround colour.
struct FanVertex {
    QPointF at;
    ARGB colour;
};
using FanFigure = std::vector<FanVertex>;

// Mixes channels that are not premultiplied, rounding to nearest: 0 and 255 at t = 0.5 give 128.
// Nothing is clamped and qRgba keeps only the low 8 bits of each channel, so t has to stay within
// 0 to 1.
ARGB mixStraight(ARGB a, ARGB b, double t)
{
    const auto mix = [&](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgba(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)), mix(qAlpha(a), qAlpha(b)));
}

// The boundary's figures flattened for the device scale of toDevice, or
// nothing past the point cap.
std::optional<std::vector<FanFigure>> fanFigures(const Brush& b, const QTransform& toDevice)
{
    const Path& path = *b.boundary;
    std::vector<FanFigure> figures;
    size_t total = 0;
    for (size_t i = 0; i < path.points.size(); ++i) {
        const uint8_t type = path.types[i] & pathtype::kTypeMask;
        const QPointF at(path.points[i].X, path.points[i].Y);
        // The first point opens a figure whatever its type, so the branches below can rely on a
        // previous vertex.
        if (type == pathtype::kStart || figures.empty()) {
            figures.emplace_back();
            figures.back().push_back({at, b.surround[i]});
        } else if (type == pathtype::kBezier && i + 2 < path.points.size()) {
            const QPointF p0 = figures.back().back().at;
            const QPointF c1 = at, c2(path.points[i + 1].X, path.points[i + 1].Y),
                          p3(path.points[i + 2].X, path.points[i + 2].Y);
            // The length of the control polygon in device pixels, which is never shorter than the
            // curve. toDevice serves only this measurement; the vertices stay in brush space so
            // that one fan can be mapped into every cell.
            const qreal reach = QLineF(toDevice.map(p0), toDevice.map(c1)).length() +
                                QLineF(toDevice.map(c1), toDevice.map(c2)).length() +
                                QLineF(toDevice.map(c2), toDevice.map(p3)).length();
            // One piece per 4 device pixels: a control polygon of 50 pixels gives 12.5, so 13
            // pieces. At least one piece is needed to reach the end point.
            const int pieces = std::clamp(int(std::ceil(reach / kFanChord)), 1, kMaxFanPieces);
            // A Bézier takes its colours from its two end points; the surround colours stored for
            // its control points have no effect.
            const ARGB from = figures.back().back().colour, to = b.surround[i + 2];
            // Starts at 1 because the curve's start is already the figure's last vertex. At k =
            // pieces, t is 1 and the vertex is exactly the end point with its own colour.
            for (int k = 1; k <= pieces; ++k) {
                const double t = double(k) / pieces, s = 1 - t;
                const QPointF p = s * s * s * p0 + 3 * s * s * t * c1 + 3 * s * t * t * c2 + t * t * t * p3;
                figures.back().push_back({p, mixStraight(from, to, t)});
            }
            total += size_t(pieces);
            // Skips the second control point and the end point, which this step has used; the
            // loop's own increment passes the first.
            i += 2;
        } else {
            figures.back().push_back({at, b.surround[i]});
        }
        // Checked after each segment, so the fan can overshoot the cap by at most one curve's
        // pieces before it is given up.
        if (++total > kMaxPathPoints) return std::nullopt;
    }
    return figures;
}

// Red, green, blue, alpha.
float channelOf(ARGB c, int k)
{
    switch (k) {
        case 0: return float(qRed(c));
        case 1: return float(qGreen(c));
        case 2: return float(qBlue(c));
        default: return float(qAlpha(c));
    }
}

// The colour of the run at each of kShadeSteps positions, from the
// boundary (0) to the centre (1), in linear light when gamma applies:
// premultiplied colours for presets, else the factor towards the centre.
struct Shader {
    // A reference, so the brush must outlive the shader and stay unchanged while it is in use.
    const Brush& b;
    bool preset = false;
    std::array<float, kShadeSteps + 1> factor{};
    std::array<QRgb, kShadeSteps + 1> presetColour{};
    QRgb centrePremultiplied = 0;
    bool equalFocus = true;
    double focusX = 0, focusY = 0;
    // No blend, preset, focus or gamma: a plain mix of the corners.
    bool plain = false;
    std::array<float, 4> centreChannels{};

    explicit Shader(const Brush& brush) : b(brush)
    {
        preset = !b.preset.colours.empty();
        for (int i = 0; i <= kShadeSteps; ++i) {
            const double p = double(i) / kShadeSteps;
            if (preset) {
                // The surround argument is a plain 0 here because shade returns preset entries
                // without looking at the surround: preset colours are the same on every ray.
                presetColour[size_t(i)] = qPremultiply(b.pathColourAt(0, p));
            } else {
                factor[size_t(i)] = float(b.blendFactor(p));
            }
        }
        centrePremultiplied = qPremultiply(b.centreColour);
        focusX = std::clamp<double>(b.focus.x(), 0, 1);
        focusY = std::clamp<double>(b.focus.y(), 0, 1);
        // With equal scales the focus edge lies at the same s on every ray, so shade can skip the
        // direction altogether.
        equalFocus = focusX == focusY;
        plain = !preset && b.blend.factors.empty() && focusX == 0 && focusY == 0 && !b.gamma;
        for (int k = 0; k < 4; ++k) centreChannels[size_t(k)] = channelOf(b.centreColour, k);
    }

    // s runs from the centre (0) to the boundary (1); direction is the ray's
    // in brush space (read only when the focus scales differ).
    QRgb shade(ARGB surround, double s, QPointF direction) const
    {
        double f = focusX;
        if (!equalFocus) {
            // The focus area's edge along this ray is the radius of an ellipse with half axes
            // focusX and focusY. For scales 0.5 and 0.25, direction (1, 0) gives 0.125 / 0.25 =
            // 0.5 and direction (0, 1) gives 0.125 / 0.5 = 0.25. A zero denominator means the
            // focus has no extent that way.
            const double denominator = std::hypot(focusY * direction.x(), focusX * direction.y());
            f = denominator > 0 ? focusX * focusY * std::hypot(direction.x(), direction.y()) / denominator : 0;
        }
        // Inside the focus the position is 1, the full centre colour; outside it falls linearly to
        // 0 at the boundary. With f = 0.2 and s = 0.6, p = 1 − 0.4 / 0.8 = 0.5, table entry 512.
        // When f is 1, every s up to 1 takes the first branch and the division by 0 is not
        // reached.
        const double p = s <= f ? 1.0 : 1.0 - (s - f) / (1.0 - f);
        const size_t at = size_t(std::lround(std::clamp(p, 0.0, 1.0) * kShadeSteps));
        if (preset) return presetColour[at];
        return qPremultiply(b.gamma ? mixLinearLight(surround, b.centreColour, factor[at])
                                    : mixStraight(surround, b.centreColour, factor[at]));
    }

    // Colour channels are mixed as light with an exponent of 2.2, alpha stays linear. Halfway
    // between 0 and 255 this gives 186, where the straight mix gives 128.
    static ARGB mixLinearLight(ARGB a, ARGB c, double t)
    {
        const auto lin = [](int v) { return std::pow(v / 255.0, 2.2); };
        const auto back = [](double v) { return int(std::lround(255 * std::pow(std::clamp(v, 0.0, 1.0), 1 / 2.2))); };
        const auto mix = [&](int x, int y) { return back(lin(x) + (lin(y) - lin(x)) * t); };
        return qRgba(mix(qRed(a), qRed(c)), mix(qGreen(a), qGreen(c)), mix(qBlue(a), qBlue(c)),
                     int(std::lround(qAlpha(a) + (qAlpha(c) - qAlpha(a)) * t)));
    }
};

double crossOf(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }

// Shades the pixels whose centres lie in the triangle of the centre c and
// the boundary vertices v1, v2 (device space); brush-space rays d1, d2.
void shadeTriangle(QImage& out, const Shader& shader, QPointF c, const FanVertex& v1, QPointF dv1, const FanVertex& v2,
                   QPointF dv2, QPointF d1, QPointF d2)
{
    const QPointF e1 = dv1 - c, e2 = dv2 - c;
    // Twice the signed area. Dividing the cross products below by it cancels the sign, so
    // triangles of either winding work. A triangle with no area is skipped, which also covers the
    // repeated last point of a closed figure.
    const double area = crossOf(e1, e2);
    if (std::abs(area) < 1e-12) return;
    // The margin of 2 pixels leaves room for the widened edge below; the bounds computed for each
    // row still cut the span exactly.
    const double top = std::min({c.y(), dv1.y(), dv2.y()}) - 2, bottom = std::max({c.y(), dv1.y(), dv2.y()}) + 2;
    // Clamped before the conversion: a far-off corner lies beyond int's range.
    const double height = out.height();
    // Picks the rows whose centres, at y + 0.5, lie in range: a top of 3.2 gives ceil(2.7) = 3.
    // The clamp limits of height and −1 leave the loop empty for a triangle wholly below or above
    // the image.
    const int y0 = int(std::ceil(std::clamp(top - 0.5, 0.0, height))),
              y1 = int(std::floor(std::clamp(bottom - 0.5, -1.0, height - 1)));
    const bool oneColour = v1.colour == v2.colour;
    // Clamped, the fill is cut to the boundary with anti-aliased edges:
    // the pixels along the boundary segment, a pixel further, get colours
    // too, so that the edge blends the brush and not an empty pixel.
    const double reach = shader.b.wrap == WrapMode::Clamp ? 1.5 * QLineF(dv1, dv2).length() / std::abs(area) : 0;
    // λ1 = cross(P − c, e2) / area, λ2 = cross(e1, P − c) / area: both
    // linear in x along a row.
    const double a1x = e2.y() / area, a2x = -e1.y() / area;
    constexpr double kSeam = 1e-9;  // neighbouring triangles share their edges' pixels
    for (int y = y0; y <= y1; ++y) {
        const double py = y + 0.5;
        const double b1 = (-(py - c.y()) * e2.x() - c.x() * e2.y()) / area;
        const double b2 = ((py - c.y()) * e1.x() + c.x() * e1.y()) / area;
        // λ1 = b1 + a1x·x ≥ 0, λ2 = b2 + a2x·x ≥ 0, λ1 + λ2 ≤ 1.
        double lo = -1e300, hi = 1e300;
        const auto bound = [&](double k, double m) {  // k + m·x ≥ 0
            // The condition does not depend on x here, so it holds for the whole row or empties
            // it.
            if (std::abs(m) < 1e-300) {
                if (k < -kSeam) hi = -1e300;
                return;
            }
            const double x = -k / m;
            if (m > 0)
                lo = std::max(lo, x - kSeam / m);
            else
                hi = std::min(hi, x - kSeam / m);
        };
        bound(b1, a1x);
        bound(b2, a2x);
        bound(1 + reach - b1 - b2, -a1x - a2x);
        if (!(lo <= hi)) continue;
        // Clamped before the conversion: a side without a bound is ±1e300.
        const double width = out.width();
        // Keeps the pixels whose centres fall in the span: lo = 2.3 and hi = 5.6 give x0 = 2
        // (centre 2.5) and x1 = 5 (centre 5.5).
        const int x0 = int(std::ceil(std::clamp(lo - 0.5, 0.0, width))),
                  x1 = int(std::floor(std::clamp(hi - 0.5, -1.0, width - 1)));
        // Needs a format of 32 bits per pixel, which both formats chosen in renderPathGradient
        // are. Pixels are assigned, not blended, so where triangles overlap the one drawn later
        // wins.
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (shader.plain) {
            // Without blend, preset, focus or gamma the colour is the
            // barycentric mix of the three corners' (Gouraud shading):
            // each channel runs linearly along the row.
            // Channels in 16.16 fixed point, 64 bits wide and clamped far
            // beyond a channel's range: a sliver of a triangle has huge
            // steps, and the colour saturates all the same. A row is
            // shorter than 2^29 pixels, so the sums stay in range.
            constexpr double kFar = double(int64_t(1) << 32);
            int64_t at[4], step[4];
            const double l1 = b1 + a1x * (x0 + 0.5), l2 = b2 + a2x * (x0 + 0.5);
            for (int k = 0; k < 4; ++k) {
                const double cc = shader.centreChannels[size_t(k)], c1 = channelOf(v1.colour, k),
                             c2 = channelOf(v2.colour, k);
                // The added 0.5 makes the later shift round to nearest: 127.6 becomes 128.1 and
                // shifts down to 128. In the strip past the boundary the mix runs beyond the
                // corner colours, and c8 limits it to 0 to 255.
                at[k] = std::llround(std::clamp((cc + l1 * (c1 - cc) + l2 * (c2 - cc) + 0.5) * 65536, -kFar, kFar));
                step[k] = std::llround(std::clamp((a1x * (c1 - cc) + a2x * (c2 - cc)) * 65536, -kFar, kFar));
            }
            // Decided per triangle, so an opaque part of a partly transparent brush also skips
            // premultiplying and the alpha channel's steps.
            const bool opaque = shader.centreChannels[3] == 255 && qAlpha(v1.colour) == 255 && qAlpha(v2.colour) == 255;
            const auto c8 = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v >> 16, 0, 255)); };
            if (opaque) {
                for (int x = x0; x <= x1; ++x) {
                    row[x] = 0xFF000000u | c8(at[0]) << 16 | c8(at[1]) << 8 | c8(at[2]);
                    at[0] += step[0];
                    at[1] += step[1];
                    at[2] += step[2];
                }
            } else {
                for (int x = x0; x <= x1; ++x) {
                    row[x] = qPremultiply(c8(at[3]) << 24 | c8(at[0]) << 16 | c8(at[1]) << 8 | c8(at[2]));
                    for (int k = 0; k < 4; ++k) at[k] += step[k];
                }
            }
            continue;
        }
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5;
            // The seam tolerance can let a weight fall just below 0, which would push the mix out
            // of range.
            const double l1 = std::max(0.0, b1 + a1x * px), l2 = std::max(0.0, b2 + a2x * px);
            // s is the share of the way from the centre to the boundary and u the place along the
            // edge from v1 to v2: weights 0.3 and 0.1 give s = 0.4 and u = 0.25. Pixels past the
            // edge stop at s = 1, the boundary colour. At the centre itself u is 0 instead of 0 /
            // 0.
            const double s = std::min(1.0, l1 + l2);
            const double u = s > 0 ? l2 / (l1 + l2) : 0;
            const ARGB surround = oneColour ? v1.colour : mixStraight(v1.colour, v2.colour, u);
            // The mixed ray ends on the boundary point at u. It is built in brush space, where the
            // focus scales are defined, so rotation, skew and flipped cells leave the focus shape
            // alone.
            row[x] = shader.shade(surround, s, d1 * (1 - u) + d2 * u);
        }
    }
}

// The brush-space map of cell (i, j) of the repeated bounding rectangle.
QTransform cellMap(const Brush& b, int64_t i, int64_t j)
{
    // The lowest bit also marks negative odd cells, so the mirroring alternates evenly on both
    // sides of cell 0.
    const bool flipX = (b.wrap == WrapMode::TileFlipX || b.wrap == WrapMode::TileFlipXY) && (i & 1);
    const bool flipY = (b.wrap == WrapMode::TileFlipY || b.wrap == WrapMode::TileFlipXY) && (j & 1);
    const double w = b.rect.Width, h = b.rect.Height;
    // A flipped cell maps x to dx − x. With X = 10, w = 20 and i = 1, dx is 60: the left edge 10
    // lands on 50 and the right edge 30 on 30, so the cell covers 30 to 50 mirrored. Cell (0, 0)
    // is the identity.
    const double dx = flipX ? 2 * b.rect.X + w + double(i) * w : double(i) * w;
    const double dy = flipY ? 2 * b.rect.Y + h + double(j) * h : double(j) * h;
    return QTransform(flipX ? -1 : 1, 0, 0, flipY ? -1 : 1, dx, dy);
}

// The ellipse the boundary is, when it is one figure of QPainterPath's
// ellipse in its bounds.
std::optional<QRectF> ellipseOf(const Path& path)
{
    if (path.points.size() != 13) return std::nullopt;
    const QRectF box = path.toQt().controlPointRect();
    QPainterPath ellipse;
    ellipse.addEllipse(box);
    if (ellipse.elementCount() != 13) return std::nullopt;
    // Relative to the size because the points are stored as floats: an ellipse 500 wide may be off
    // by 0.05. The points are compared in order, so an ellipse with another starting point or
    // direction is left to the fan.
    const double tolerance = 1e-4 * std::max({1.0, box.width(), box.height()});
    for (int i = 0; i < 13; ++i) {
        const QPainterPath::Element e = ellipse.elementAt(i);
        if (std::abs(e.x - path.points[size_t(i)].X) > tolerance ||
            std::abs(e.y - path.points[size_t(i)].Y) > tolerance)
            return std::nullopt;
    }
    return box;
}
}  // namespace

// Expresses the brush as a radial gradient on the unit circle, stretched to the ellipse. It
// answers nullopt for what such a gradient cannot show here, namely tiling, gamma, unequal focus
// scales, differing surround colours or another shape, and the caller then shades the fan.
std::optional<QBrush> pathGradientQtBrush(const Brush& b)
{
    if (b.type != kPathType || b.wrap != WrapMode::Clamp || b.focus.x() != b.focus.y() || !b.boundary || b.gamma)
        return std::nullopt;
    if (std::any_of(b.surround.begin(), b.surround.end(), [&](ARGB c) { return c != b.surround.front(); }))
        return std::nullopt;
    const auto box = ellipseOf(*b.boundary);
    if (!box || box->width() <= 0 || box->height() <= 0) return std::nullopt;
    const QPointF middle = box->center();
    // The centre in unit-circle coordinates: in an ellipse from 0 to 100, a centre at 75 gives (75
    // − 50) / 50 = 0.5.
    const QPointF focal((b.centre.x() - middle.x()) / (box->width() / 2),
                        (b.centre.y() - middle.y()) / (box->height() / 2));
    // The focal point has to lie inside the circle for rays to reach the edge in every direction.
    // The negated comparison also turns away a result that is not a number.
    if (!(std::hypot(focal.x(), focal.y()) < 0.999)) return std::nullopt;
    // The gradient's t runs from the focal point (0) to the ellipse (1), as
    // the fan's s does along each ray.
    const double f = std::clamp<double>(b.focus.x(), 0, 1);
    std::vector<double> at{0, f, 1};
    const auto addPositions = [&](const std::vector<float>& positions) {
        // Blend positions count from the boundary, gradient positions from the centre. With f =
        // 0.2, position 0.25 becomes 0.2 + 0.75 · 0.8 = 0.8, and the formula for p below turns 0.8
        // back into 0.25.
        for (float p : positions) at.push_back(f + (1 - double(p)) * (1 - f));
    };
    addPositions(b.preset.colours.empty() ? b.blend.positions : b.preset.positions);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    const ARGB surround = b.surround.front();
    QGradientStops stops;
    for (double t : at) {
        const double p = t <= f ? 1.0 : 1.0 - (t - f) / (1.0 - f);
        stops.push_back({t, QColor::fromRgba(b.pathColourAt(surround, p))});
    }
    // A step (two stops at one position) keeps its two colours a hair apart.
    for (qsizetype i = 1; i < stops.size(); ++i)
        if (stops[i].first <= stops[i - 1].first) stops[i].first = std::min(1.0, stops[i - 1].first + 1e-6);
    QRadialGradient g(QPointF(0, 0), 1, focal);
    g.setStops(stops);
    QBrush brush(g);
    // Applied left to right: the unit circle is stretched to the ellipse's half axes, moved to its
    // middle and then taken through the brush's own transform.
    brush.setTransform(QTransform(box->width() / 2, 0, 0, box->height() / 2, middle.x(), middle.y()) * b.transform);
    return brush;
}

Status renderPathGradient(const Brush& b, const QTransform& toDevice, const QRect& area, QImage& out, bool forceGeneral)
{
    // Cleared first, so an early return, including the ones that answer Ok, leaves a null image
    // that means nothing to paint.
    out = QImage();
    if (b.type != kPathType || !b.boundary) return Status::InvalidParameter;
    if (area.isEmpty()) return Status::Ok;
    if (qint64(area.width()) * area.height() * 4 > kMaxPixelBytes) return Status::OutOfMemory;
    // The shift puts the area's top-left corner on pixel (0, 0) of out.
    const QTransform brushToDevice = b.transform * toDevice * QTransform::fromTranslate(-area.x(), -area.y());
    // The inversions further down depend on this check; a product that can be inverted has factors
    // that can be as well.
    if (!brushToDevice.isInvertible()) return Status::Ok;  // everything lands on a line: nothing to paint
    if (!forceGeneral) {
        if (auto fast = pathGradientQtBrush(b)) {
            out = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
            out.fill(0);
            QPainter p(&out);
            p.setRenderHint(QPainter::Antialiasing);
            // The gradient and the path already carry the brush transform, so it is taken out of
            // the painter's transform again, leaving the device map and the shift.
            p.setTransform(b.transform.inverted() * brushToDevice);
            p.fillPath(b.transform.map(b.boundary->toQt()), *fast);
            return Status::Ok;
        }
    }
    // The shift to the area is left out because only lengths are measured with this transform.
    const auto figures = fanFigures(b, b.transform * toDevice);
    if (!figures) return Status::OutOfMemory;
    // Stays a single cell, (0, 0), for a clamped brush and for bounds without area, which could
    // not be divided by.
    int64_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    if (b.wrap != WrapMode::Clamp && b.rect.Width > 0 && b.rect.Height > 0) {
        const QRectF reach = brushToDevice.inverted().mapRect(QRectF(QPointF(0, 0), QSizeF(area.size())));
        // The first and last column and row the area touches. With X = 10, width 20 and a reach
        // from −5 to 65, the columns run from floor(−0.75) = −1 to floor(2.75) = 2.
        const double cells[] = {std::floor((reach.left() - b.rect.X) / b.rect.Width),
                                std::floor((reach.right() - b.rect.X) / b.rect.Width),
                                std::floor((reach.top() - b.rect.Y) / b.rect.Height),
                                std::floor((reach.bottom() - b.rect.Y) / b.rect.Height)};
        const double count = (cells[1] - cells[0] + 1) * (cells[3] - cells[2] + 1);
        // Comes before the conversions to int64_t, since a tiny cell can give numbers beyond its
        // range. Written so that a count that is not a number is refused too.
        if (!(count <= double(kMaxGradientCells))) return Status::OutOfMemory;
        i0 = int64_t(cells[0]);
        i1 = int64_t(cells[1]);
        j0 = int64_t(cells[2]);
        j1 = int64_t(cells[3]);
    }
    // An opaque brush clamped to its boundary paints every pixel the cut
    // shape covers: an opaque picture copies instead of blending.
    const bool opaque =
        b.wrap == WrapMode::Clamp && qAlpha(b.centreColour) == 255 &&
        std::all_of(b.surround.begin(), b.surround.end(), [](ARGB c) { return qAlpha(c) == 255; }) &&
        std::all_of(b.preset.colours.begin(), b.preset.colours.end(), [](ARGB c) { return qAlpha(c) == 255; });
    out = QImage(area.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return Status::OutOfMemory;
    // Opaque, the pixels no triangle reaches lie outside the cut shape.
    if (!opaque) out.fill(0);
    const Shader shader(b);
    for (int64_t j = j0; j <= j1; ++j)
        for (int64_t i = i0; i <= i1; ++i) {
            const QTransform cell = cellMap(b, i, j);
            // The cell's move happens in brush space, before the transform to device pixels, so
            // the tiling turns and scales with the brush.
            const QTransform map = cell * brushToDevice;
            const QPointF c = map.map(b.centre);
            for (const FanFigure& figure : *figures) {
                for (size_t k = 0; k < figure.size(); ++k) {
                    const FanVertex& v1 = figure[k];
                    // Wraps to the first vertex, so each figure is shaded as closed whether or not
                    // its path carries the close flag.
                    const FanVertex& v2 = figure[(k + 1) % figure.size()];
                    shadeTriangle(out, shader, c, v1, map.map(v1.at), v2, map.map(v2.at), v1.at - b.centre,
                                  v2.at - b.centre);
                }
            }
        }
    return Status::Ok;
}

Status createPathGradient(std::span<const PointF> points, WrapMode wrap, Handle& brush)
{
    PW_GDIP_STARTED();
    // Cleared before the checks, so a failed call leaves no old handle behind.
    brush = 0;
    // The wrap mode is tested as a number because the enum can carry a value outside its named
    // range.
    if (points.size() < 2 || points.size() > kMaxPathPoints ||
        !std::all_of(points.begin(), points.end(), finitePoint) || int32_t(wrap) < 0 ||
        int32_t(wrap) > int32_t(WrapMode::Clamp))
        return Status::InvalidParameter;
    auto path = std::make_shared<Path>();
    path->points.assign(points.begin(), points.end());
    // Builds one closed polygon: a start, then lines, with the close flag added to the last line's
    // type, 0x01 | 0x80 = 0x81. Two points or more keep the start and the closing line apart.
    path->types.assign(points.size(), pathtype::kLine);
    path->types.front() = pathtype::kStart;
    path->types.back() |= pathtype::kClose;
    return addPathBrush(std::move(path), wrap, brush);
}

Status createPathGradientFromPath(Handle pathHandle, Handle& brush)
{
    PW_GDIP_STARTED();
    brush = 0;
    auto path = table().get<Path>(pathHandle, Kind::Path);
    if (!path || path->points.size() < 2 || !std::all_of(path->points.begin(), path->points.end(), finitePoint))
        return Status::InvalidParameter;
    // Copies the path, so later changes through the caller's handle do not reach the brush. There
    // is no wrap argument; the brush begins clamped.
    return addPathBrush(std::make_shared<const Path>(*path), WrapMode::Clamp, brush);
}

Status getPathGradientCenterColor(Handle h, ARGB& colour)
{
    return withPathBrush(h, [&](Brush& b) {
        colour = b.centreColour;
        return Status::Ok;
    });
}

Status setPathGradientCenterColor(Handle h, ARGB colour)
{
    return withPathBrush(h, [&](Brush& b) {
        b.centreColour = colour;
        return Status::Ok;
    });
}

Status getPathGradientCenterPoint(Handle h, PointF& point)
{
    return withPathBrush(h, [&](Brush& b) {
        point = {float(b.centre.x()), float(b.centre.y())};
        return Status::Ok;
    });
}

Status setPathGradientCenterPoint(Handle h, const PointF& point)
{
    // The point may lie outside the boundary. It holds until setPathGradientPath puts the new
    // boundary's centroid in its place.
    return withPathBrush(h, [&](Brush& b) {
        if (!finitePoint(point)) return Status::InvalidParameter;
        b.centre = QPointF(point.X, point.Y);
        return Status::Ok;
    });
}

Status getPathGradientRect(Handle h, RectF& rect)
{
    return withPathBrush(h, [&](Brush& b) {
        rect = b.rect;
        return Status::Ok;
    });
}

Status getPathGradientRectI(Handle h, Rect& rect)
{
    return withPathBrush(h, [&](Brush& b) {
        // Rounds outwards to whole units: X = 1.5 with width 3 covers 1.5 to 4.5 and gives x = 1
        // and width 4.
        const QRect whole = QRectF(b.rect.X, b.rect.Y, b.rect.Width, b.rect.Height).toAlignedRect();
        rect = {whole.x(), whole.y(), whole.width(), whole.height()};
        return Status::Ok;
    });
}

Status getPathGradientPointCount(Handle h, int32_t& count)
{
    return withPathBrush(h, [&](Brush& b) {
        count = int32_t(b.boundary->points.size());
        return Status::Ok;
    });
}

// The same number as the points, because takeBoundary keeps one surround colour for each.
Status getPathGradientSurroundColorCount(Handle h, int32_t& count) { return getPathGradientPointCount(h, count); }

Status getPathGradientSurroundColorsWithCount(Handle h, std::span<ARGB> colours, int32_t& count)
{
    return withPathBrush(h, [&](Brush& b) {
        if (colours.empty()) return Status::InvalidParameter;
        // The buffer must hold a colour for every boundary point, even if fewer were set. On
        // failure neither colours nor count is written.
        if (colours.size() < b.surround.size()) return Status::InsufficientBuffer;
        std::copy(b.surround.begin(), b.surround.end(), colours.begin());
        count = int32_t(b.surround.size());
        return Status::Ok;
    });
}

Status setPathGradientSurroundColorsWithCount(Handle h, std::span<const ARGB> colours, int32_t& count)
{
    return withPathBrush(h, [&](Brush& b) {
        if (colours.empty() || colours.size() > b.surround.size()) return Status::InvalidParameter;
        std::copy(colours.begin(), colours.end(), b.surround.begin());
        // Points beyond the given colours repeat the last one: red and blue on five points give
        // red and four blues, with count 2. More colours than points are refused above, before
        // anything changes.
        std::fill(b.surround.begin() + qsizetype(colours.size()), b.surround.end(), colours.back());
        count = int32_t(colours.size());
        return Status::Ok;
    });
}

Status getPathGradientPath(Handle h, Handle pathHandle)
{
    PW_GDIP_STARTED();
    auto path = table().get<Path>(pathHandle, Kind::Path);
    if (!path) return Status::InvalidParameter;
    // Overwrites the caller's whole path, fill mode included, with a copy of the boundary; the
    // brush keeps its own.
    return withPathBrush(h, [&](Brush& b) {
        *path = *b.boundary;
        return Status::Ok;
    });
}

Status setPathGradientPath(Handle h, Handle pathHandle)
{
    PW_GDIP_STARTED();
    auto path = table().get<Path>(pathHandle, Kind::Path);
    if (!path || path->points.size() < 2) return Status::InvalidParameter;
    return withPathBrush(h, [&](Brush& b) {
        // Resets the bounds and the centre but leaves blend, preset colours, focus scales and
        // transform as they are.
        takeBoundary(b, std::make_shared<const Path>(*path));
        return Status::Ok;
    });
}

Status getPathGradientFocusScales(Handle h, float& xScale, float& yScale)
{
    return withPathBrush(h, [&](Brush& b) {
        xScale = float(b.focus.x());
        yScale = float(b.focus.y());
        return Status::Ok;
    });
}

Status setPathGradientFocusScales(Handle h, float xScale, float yScale)
{
    return withPathBrush(h, [&](Brush& b) {
        // Phrased as what must hold, so a scale that is not a number fails as well. Unequal scales
        // also rule out the radial gradient, so such a brush is shaded as a fan.
        if (!(xScale >= 0 && xScale <= 1 && yScale >= 0 && yScale <= 1)) return Status::InvalidParameter;
        b.focus = QPointF(xScale, yScale);
        return Status::Ok;
    });
}

// From here on the work is done by the gradient helpers, told by kPathType which brush type is
// meant. Any wrap mode but Clamp makes the renderer repeat the boundary's bounds as cells.
Status getPathGradientWrapMode(Handle h, WrapMode& wrap) { return gradient::getWrapMode(h, kPathType, wrap); }
Status setPathGradientWrapMode(Handle h, WrapMode wrap) { return gradient::setWrapMode(h, kPathType, wrap); }
Status getPathGradientGammaCorrection(Handle h, bool& useGamma) { return gradient::getGamma(h, kPathType, useGamma); }
// Gamma turns off both the radial gradient and the plain corner mix, so each pixel goes through
// Shader::shade.
Status setPathGradientGammaCorrection(Handle h, bool useGamma) { return gradient::setGamma(h, kPathType, useGamma); }
Status getPathGradientBlendCount(Handle h, int32_t& count) { return gradient::getBlendCount(h, kPathType, count); }
Status getPathGradientBlend(Handle h, std::span<float> factors, std::span<float> positions)
{
    return gradient::getBlend(h, kPathType, factors, positions);
}
// Positions run from the boundary (0) to the centre (1), and a factor is the share of the centre
// colour there. Shader reads the blend anew at each render, so no table needs refreshing.
Status setPathGradientBlend(Handle h, std::span<const float> factors, std::span<const float> positions)
{
    return gradient::setBlend(h, kPathType, factors, positions);
}
Status setPathGradientSigmaBlend(Handle h, float focus, float scale)
{
    return gradient::setSigmaBlend(h, kPathType, focus, scale);
}
Status setPathGradientLinearBlend(Handle h, float focus, float scale)
{
    return gradient::setLinearBlend(h, kPathType, focus, scale);
}
Status getPathGradientPresetBlendCount(Handle h, int32_t& count)
{
    return gradient::getPresetCount(h, kPathType, count);
}
Status getPathGradientPresetBlend(Handle h, std::span<ARGB> colours, std::span<float> positions)
{
    return gradient::getPreset(h, kPathType, colours, positions);
}
// While preset colours are set, the fan takes its colours from them alone; the surround and centre
// colours do not show.
Status setPathGradientPresetBlend(Handle h, std::span<const ARGB> colours, std::span<const float> positions)
{
    return gradient::setPreset(h, kPathType, colours, positions);
}
// The transform acts between brush space and the graphics' own map. Boundary, bounds, centre and
// focus stay in brush space, so the getters above report them untransformed.
Status setPathGradientTransform(Handle h, Handle matrix) { return gradient::setTransform(h, kPathType, matrix); }
Status getPathGradientTransform(Handle h, Handle matrix) { return gradient::getTransform(h, kPathType, matrix); }
Status resetPathGradientTransform(Handle h) { return gradient::resetTransform(h, kPathType); }
Status multiplyPathGradientTransform(Handle h, Handle matrix, MatrixOrder order)
{
    return gradient::multiplyTransform(h, kPathType, matrix, order);
}
Status translatePathGradientTransform(Handle h, float dx, float dy, MatrixOrder order)
{
    return gradient::translateTransform(h, kPathType, dx, dy, order);
}
Status scalePathGradientTransform(Handle h, float sx, float sy, MatrixOrder order)
{
    return gradient::scaleTransform(h, kPathType, sx, sy, order);
}
Status rotatePathGradientTransform(Handle h, float angle, MatrixOrder order)
{
    return gradient::rotateTransform(h, kPathType, angle, order);
}

}  // namespace pw::gdip
