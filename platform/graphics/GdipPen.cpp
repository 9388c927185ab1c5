/*
 * Keeps the settings of pens behind handles and turns a pen into something Qt can paint: a QPen,
 * or the filled area of the stroke where a QPen cannot express the caps, compound lines, inset or
 * pen transform. Pen::qtDraws() makes that choice; qtPen() and outline() deliver the two forms,
 * and both take their dashes from dashes(). The functions on handles find the pen through
 * withPen(), check a new value and only then store it. The drawing code relies on those checks,
 * for instance when it uses the join or the dash style as an array index. A pen holds its own copy
 * of a brush, so it does not refer back to the brush handle it was given.
 */
#include "platform/graphics/GdipPen.h"

#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipMatrix.h"

#include <QPainterPathStroker>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace pw::gdip {

using gfx::Kind;

namespace cap {
// The numbers carry meaning: validLineCap() tests both groups as ranges, and qtDraws() takes a cap
// above kRound as one Qt has no style for.
constexpr int32_t kFlat = 0, kSquare = 1, kRound = 2, kTriangle = 3;
// kNoAnchor adds no shape: it falls to the default case of capShape(), as kFlat does.
constexpr int32_t kNoAnchor = 16, kSquareAnchor = 17, kRoundAnchor = 18, kDiamondAnchor = 19, kArrowAnchor = 20;
}  // namespace cap

namespace {
bool validLineCap(int32_t c) { return (c >= cap::kFlat && c <= cap::kTriangle) || (c >= 16 && c <= 20); }

// The ends a figure may have, drawn by Qt's stroker itself.
Qt::PenCapStyle qtCap(int32_t c)
{
    // Triangles and anchors have no Qt style and would come out flat here; qtDraws() is false for
    // them, and outline() draws their shapes itself.
    return c == cap::kSquare ? Qt::SquareCap : c == cap::kRound ? Qt::RoundCap : Qt::FlatCap;
}

Qt::PenJoinStyle qtJoin(int32_t join)
{
    // GDI+'s Miter cuts the miter at the limit as Qt's MiterJoin does;
    // its MiterClipped falls back to a bevel as Qt's SVG miter does.
    static const Qt::PenJoinStyle joins[] = {Qt::MiterJoin, Qt::BevelJoin, Qt::RoundJoin, Qt::SvgMiterJoin};
    // The index is not checked here: setPenLineJoin() lets only 0 to 3 in.
    return joins[join];
}

// GDI+'s limit bounds the miter's length across the join (inner corner to
// tip) in widths; Qt's bounds its reach from the join point, half of that.
qreal qtMiterLimit(float limit) { return limit / 2; }

QPointF direction(QPointF v)
{
    // Two equal points have no direction. Falling back to the x axis avoids a division by zero and
    // still gives caps and offsets a unit vector.
    const qreal len = std::hypot(v.x(), v.y());
    return len > 0 ? v / len : QPointF(1, 0);
}

// The shape of a cap at end point `at`, where the line arrives along the
// unit direction `dir` (pointing out of the line), for a pen `w` wide.
QPainterPath capShape(int32_t c, QPointF at, QPointF dir, qreal w)
{
    // n is dir turned by a quarter, so the shapes are written along and across the line. Caps use
    // half the width and match the line's edges; anchors use the whole width and come out twice as
    // wide. For w = 10 a round cap is 10 across, a round anchor 20.
    const QPointF n(-dir.y(), dir.x());
    const qreal h = w / 2;
    QPainterPath s;
    switch (c) {
        case cap::kSquare:
            s.addPolygon(QPolygonF({at + n * h, at + n * h + dir * h, at - n * h + dir * h, at - n * h}));
            break;
        case cap::kRound: s.addEllipse(at, h, h); break;
        case cap::kTriangle: s.addPolygon(QPolygonF({at + n * h, at + dir * h, at - n * h})); break;
        case cap::kSquareAnchor:
            s.addPolygon(QPolygonF({at + (n + dir) * w, at + (dir - n) * w, at - (n + dir) * w, at + (n - dir) * w}));
            break;
        case cap::kRoundAnchor: s.addEllipse(at, w, w); break;
        case cap::kDiamondAnchor: s.addPolygon(QPolygonF({at + dir * w, at + n * w, at - dir * w, at - n * w})); break;
        // The tip sits on the end point and the body lies back over the line, so the arrow adds no
        // length. For w = 10 at (100,0) pointing along x, the base corners are (80,10) and
        // (80,-10).
        case cap::kArrowAnchor:
            s.addPolygon(QPolygonF({at, at - dir * 2 * w + n * w, at - dir * 2 * w - n * w}));
            break;
        default: break;  // flat, no anchor
    }
    // With no shape added the path is empty, and closing it does nothing.
    s.closeSubpath();
    return s;
}

// Cuts a polyline into the dashes of the pattern (in device lengths), from
// the offset into the pattern.
std::vector<QPolygonF> cutDashes(const QPolygonF& line, const std::vector<qreal>& pattern, qreal offset)
{
    // Entries at even indexes are dashes and those at odd indexes gaps. Every piece returned has
    // at least two points, provided the line has; outline() needs that to find the directions of
    // the ends.
    qreal period = 0;
    for (qreal d : pattern) period += d;
    std::vector<QPolygonF> dashes;
    if (period <= 0) return {line};
    // Where in the pattern the line starts.
    size_t index = 0;
    qreal left = pattern[0];
    // Brought into one period first, so a large offset costs no long walk, and a negative one
    // counts from the end. Pattern {3, 1} with offset -1 becomes 3, which uses up the dash, so the
    // line starts in the gap.
    offset = std::fmod(offset, period);
    if (offset < 0) offset += period;
    while (offset > 0) {
        const qreal step = std::min(offset, left);
        left -= step;
        offset -= step;
        if (left <= 0) {
            index = (index + 1) % pattern.size();
            left = pattern[index];
        }
    }
    QPolygonF current;
    // A line that starts inside a dash opens it at its first point; one that starts in a gap waits
    // until the loop reaches the next dash.
    if (index % 2 == 0) current << line[0];
    for (int i = 1; i < line.size(); ++i) {
        QPointF a = line[i - 1];
        const QPointF b = line[i];
        qreal segment = QLineF(a, b).length();
        // Each step ends at the nearer of the segment's end and the pattern entry's end. Corners
        // inside a dash are thus kept as points and the dash bends round them. Pattern {30, 10} on
        // a line of 100 gives 0 to 30, 40 to 70 and 80 to 100.
        while (segment > 0) {
            const qreal step = std::min(segment, left);
            const QPointF p = a + (b - a) * (step / segment);
            if (index % 2 == 0) current << p;
            a = p;
            segment -= step;
            left -= step;
            // The tolerance absorbs rounding left by the subtractions, so no sliver of an entry is
            // carried on as a step of its own.
            if (left <= 1e-9) {
                if (index % 2 == 0 && current.size() > 1) dashes.push_back(current);
                current.clear();
                index = (index + 1) % pattern.size();
                left = pattern[index];
                if (index % 2 == 0) current << a;
            }
        }
    }
    // The dash cut short by the line's end counts too. On a closed figure it is not joined to the
    // first dash, even where they meet.
    if (current.size() > 1) dashes.push_back(current);
    return dashes;
}

// The band between two offsets across a polyline (left of its direction
// is positive), with mitred vertices.
QPolygonF offsetLine(const QPolygonF& line, qreal d, bool closed)
{
    QPolygonF out;
    const int n = int(line.size());
    for (int i = 0; i < n; ++i) {
        // The ends of an open line have one neighbour only and take its direction for both sides.
        // The wrapped indexes below matter only for a closed line, which must come without its
        // first point repeated at the end.
        const bool hasPrev = i > 0 || closed, hasNext = i < n - 1 || closed;
        const QPointF prev = line[(i - 1 + n) % n], next = line[(i + 1) % n], p = line[i];
        const QPointF in = hasPrev ? direction(p - prev) : direction(next - p);
        const QPointF outDir = hasNext ? direction(next - p) : in;
        const QPointF n1(-in.y(), in.x()), n2(-outDir.y(), outDir.x());
        // The vertex moves along the bisector of the two normals, by more than d so that both
        // edges stay d away. At a right angle cosHalf is about 0.707, so d = 5 moves it about
        // 7.07. The floor of 0.1 keeps a very sharp turn within ten times d.
        QPointF m = direction(n1 + n2);
        const qreal cosHalf = QPointF::dotProduct(m, n1);
        out << p + m * (d / std::max<qreal>(cosHalf, 0.1));
    }
    return out;
}

QPainterPath strokeOf(const QPainterPath& path, qreal width, Qt::PenCapStyle capStyle, const Pen& pen)
{
    // No dash pattern is set, since outline() has already cut the line into its dashes.
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(capStyle);
    s.setJoinStyle(qtJoin(pen.lineJoin));
    s.setMiterLimit(qtMiterLimit(pen.miterLimit));
    return s.createStroke(path);
}
}  // namespace

std::vector<float> Pen::dashes() const
{
    // Lengths are in pen widths, a dash first and then a gap; an empty result means a solid line.
    // Style 3 at width 2 gives a dash of 6, a gap of 2, a dash of 2 and a gap of 2.
    switch (dashStyle) {
        case 1: return {3, 1};
        case 2: return {1, 1};
        case 3: return {3, 1, 1, 1};
        case 4: return {3, 1, 1, 1, 1, 1};
        case 5: return dashPattern;
        default: return {};
    }
}

bool Pen::qtDraws() const
{
    // A QPen has one cap style for both ends, one unbroken band centred on the path, and a round
    // nib. Any setting beyond that goes to outline().
    if (startCap != endCap || !compound.empty() || alignment != 0 || !transform.isIdentity()) return false;
    if (startCap > cap::kRound) return false;
    // Qt ends every dash with the line cap; GDI+ ends dashes with the dash cap.
    if (dashStyle == 0 || width == 0) return true;
    // A dashed pen with square ends fails both pairs and goes to outline(); setPenDashCap()
    // accepts no square that could match them.
    return (startCap == cap::kFlat && dashCap == cap::kFlat) || (startCap == cap::kRound && dashCap == cap::kRound);
}

QPen Pen::qtPen() const
{
    QPen p(QColor::fromRgba(colour));
    // Width 0 is the thinnest line: cosmetic, so it stays one pixel wide under any transform.
    if (width == 0) {
        p.setCosmetic(true);
        p.setWidth(1);
    } else {
        p.setWidthF(width);
    }
    p.setCapStyle(qtCap(startCap));
    p.setJoinStyle(qtJoin(lineJoin));
    p.setMiterLimit(qtMiterLimit(miterLimit));
    const std::vector<float> d = dashes();
    if (!d.empty() && width > 0) {
        // Qt's custom patterns are in widths too, but count a thin pen's
        // width as it is where GDI+ counts it as 1.
        const qreal scale = std::max<qreal>(width, 1) / width;
        // Example: at width 0.5 the scale is 2, so a dash of 3 is stored as 6, and Qt's 6 · 0.5
        // draws 3 units, as if the width were 1. The offset takes the same scale, or the pattern
        // would start in the wrong place.
        QList<qreal> pattern;
        for (float x : d) pattern.push_back(x * scale);
        p.setDashPattern(pattern);
        p.setDashOffset(dashOffset * scale);
    } else if (!d.empty()) {
        // Without a width there is nothing to scale a pattern by, so Qt's named styles stand in,
        // and a custom pattern is drawn as plain dashes. The order follows dashStyle, which
        // setPenDashStyle() keeps within 0 to 5.
        static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine, Qt::DashLine};
        p.setStyle(styles[dashStyle]);
    }
    return p;
}

QPainterPath Pen::outline(const QPainterPath& worldPath) const
{
    // Built where the nib is round: the path mapped back through the pen's
    // transform, the outline mapped forward (translation left out).
    const QTransform nib(transform.m11(), transform.m12(), transform.m21(), transform.m22(), 0, 0);
    // A transform that cannot be inverted is left out, and the stroke is then built straight on
    // the given path.
    const bool mapped = !nib.isIdentity() && nib.isInvertible();
    const QPainterPath path = mapped ? nib.inverted().map(worldPath) : worldPath;
    // Keeps the outline of a pen of width 0 from having no area at all.
    const qreal w = std::max<qreal>(width, 1e-3);
    // Dash lengths count a width below 1 as 1, just as qtPen() does.
    const qreal patternUnit = std::max<qreal>(width, 1);
    const std::vector<float> d = dashes();
    std::vector<qreal> pattern;
    for (float x : d) pattern.push_back(x * patternUnit);

    // The bands across the width: one, or the compound line's pairs.
    std::vector<std::pair<qreal, qreal>> bands;
    if (compound.empty()) {
        bands.push_back({-w / 2, w / 2});
    } else {
        // Compound values are fractions across the width, from 0 at one edge to 1 at the other,
        // moved here to be centred on the line. {0, 0.25, 0.75, 1} at w = 10 gives the bands -5 to
        // -2.5 and 2.5 to 5.
        for (size_t i = 0; i + 1 < compound.size(); i += 2)
            bands.push_back({(compound[i] - 0.5) * w, (compound[i + 1] - 0.5) * w});
    }

    QPainterPath result;
    result.setFillRule(Qt::WindingFill);
    // Curves become polygons here, so the steps below deal only with straight segments.
    const QList<QPolygonF> figures = path.toSubpathPolygons();
    for (const QPolygonF& figure : figures) {
        // A direction needs two points, so a figure of a single point draws nothing.
        if (figure.size() < 2) continue;
        const bool closed = figure.isClosed();
        const std::vector<QPolygonF> pieces =
            pattern.empty() ? std::vector<QPolygonF>{figure} : cutDashes(figure, pattern, dashOffset * patternUnit);
        for (size_t k = 0; k < pieces.size(); ++k) {
            const QPolygonF& piece = pieces[k];
            const bool whole = pattern.empty();
            for (const auto& [from, to] : bands) {
                QPainterPath band;
                // A band centred on the line goes through Qt's stroker and gets the pen's own
                // joins; the others go through offsetLine(), which always mitres. Caps are flat
                // here because the ends are added further down.
                if (std::abs(from + to) < 1e-9) {
                    QPainterPath line;
                    line.addPolygon(piece);
                    // Closing the line makes Qt join its last edge to its first rather than leave
                    // two ends there.
                    if (whole && closed) line.closeSubpath();
                    band = strokeOf(line, to - from, Qt::FlatCap, *this);
                } else {
                    // Across a compound line a band beside the centre line.
                    // The polygon's own points repeat its start when closed.
                    QPolygonF open = piece;
                    const bool ring = whole && closed;
                    // Left in, the repeated point would give offsetLine() an edge without length
                    // or direction.
                    if (ring && open.size() > 1) open.removeLast();
                    QPolygonF a = offsetLine(open, -from, ring), b = offsetLine(open, -to, ring);
                    if (ring) {
                        band.addPolygon(a);
                        band.closeSubpath();
                        band.addPolygon(b);
                        band.closeSubpath();
                        // The two rings bound the band from both sides, and the odd-even rule
                        // fills only what lies between them.
                        band.setFillRule(Qt::OddEvenFill);
                    } else {
                        // One side runs forward and the other back, so that together they go round
                        // the band as one polygon.
                        std::reverse(b.begin(), b.end());
                        band.addPolygon(a + b);
                        band.closeSubpath();
                    }
                }
                result = result.united(band);
            }
            // An undashed closed figure has no ends to cap.
            if (whole && closed) continue;
            // The ends: the figure's own take the line caps, the others the dash cap.
            const QPointF startDir = direction(piece[0] - piece[1]);
            // Both directions point out of the piece, as capShape() expects.
            const QPointF endDir = direction(piece.last() - piece[piece.size() - 2]);
            // Being the first piece is not enough: when the offset starts the line in a gap, the
            // first dash begins further along and takes the dash cap. The figure's end is judged
            // the same way.
            const bool figureStart = k == 0 && QLineF(piece[0], figure[0]).length() < 1e-6;
            const bool figureEnd = k + 1 == pieces.size() && QLineF(piece.last(), figure.last()).length() < 1e-6;
            // A closed figure cut into dashes has no ends of its own, so the dashes at its seam
            // take the dash cap too.
            const int32_t first = figureStart && !closed ? startCap : dashCap;
            const int32_t last = figureEnd && !closed ? endCap : dashCap;
            // United, not added: a cap wound the other way would cut a hole.
            result = result.united(capShape(first, piece[0], startDir, w));
            result = result.united(capShape(last, piece.last(), endDir, w));
        }
    }
    QPainterPath covered = result;
    if (alignment == 1 && !figures.isEmpty() &&
        std::all_of(figures.begin(), figures.end(), [](const QPolygonF& f) { return f.isClosed(); })) {
        // Inset: the whole width inside the figure, so the stroke of twice
        // the width cut by the figure's own area.
        Pen wide = *this;
        // Half of a centred stroke falls inside a closed figure, so a pen of width 4 is stroked at
        // 8 and keeps the 4 inside.
        wide.width = width * 2;
        // Without this reset the nested outline() would come back to this branch and call itself
        // without end.
        wide.alignment = 0;
        // The path is already in the nib's space, and the result is mapped forward once below;
        // keeping the transform would apply it twice.
        wide.transform = QTransform();
        QPainterPath inside = path;
        inside.setFillRule(Qt::WindingFill);
        covered = wide.outline(path).intersected(inside);
    }
    return mapped ? nib.map(covered) : covered;
}

namespace {
template <class F>
Status withPen(Handle h, F&& f)
{
    return withEntry<Pen>(h, Kind::Pen, std::forward<F>(f));
}

// A setter that checks its value: 2 when `valid` refuses it.
template <class T, class Valid>
Status setField(Handle h, T Pen::*field, T value, Valid&& valid)
{
    // The value is judged once the pen is found, and a refused value leaves the pen as it was.
    return withPen(h, [&](Pen& p) {
        if (!valid(value)) return Status::InvalidParameter;
        p.*field = value;
        return Status::Ok;
    });
}

template <class T>
Status getField(Handle h, T Pen::*field, T& value)
{
    return withPen(h, [&](Pen& p) {
        value = p.*field;
        return Status::Ok;
    });
}

Status copyOut(const std::vector<float>& from, std::span<float> to)
{
    // A shorter span receives the leading values, while a longer one is refused rather than partly
    // filled. Asking a solid pen for dashes, or a plain one for compound values, therefore fails.
    if (to.empty() || to.size() > from.size()) return Status::InvalidParameter;
    std::copy_n(from.begin(), to.size(), to.begin());
    return Status::Ok;
}

Status applyPenTransform(Handle h, const QTransform& op, MatrixOrder order)
{
    return withPen(h, [&](Pen& p) { return compose(p.transform, op, order); });
}

// NaN fails the first test and infinity the second; 0 passes, as the width of the thinnest line.
bool finiteAtLeastZero(float v) { return v >= 0 && std::isfinite(v); }
}  // namespace

Status createPen1(ARGB colour, float width, Unit unit, Handle& pen)
{
    PW_GDIP_STARTED();
    // Cleared first, so a refused width or unit leaves 0 and no stale handle.
    pen = 0;
    if (!finiteAtLeastZero(width) || (unit != Unit::World && unit != Unit::Pixel)) return Status::InvalidParameter;
    auto p = std::make_shared<Pen>();
    p->colour = colour;
    p->width = width;
    p->unit = unit;
    pen = table().add(Kind::Pen, std::move(p));
    return Status::Ok;
}

Status createPen2(Handle brush, float width, Unit unit, Handle& pen)
{
    PW_GDIP_STARTED();
    pen = 0;
    // Checked before a pen is made, so that a bad brush leaves no pen behind in the table.
    if (!findBrush(brush)) return Status::InvalidParameter;
    // The colour 0 is only a start value; setPenBrushFill() puts the brush's colour or fill in its
    // place.
    if (Status s = createPen1(0, width, unit, pen); s != Status::Ok) return s;
    return setPenBrushFill(pen, brush);
}

Status clonePen(Handle h, Handle& clone) { return cloneEntry<Pen>(h, Kind::Pen, clone); }

Status deletePen(Handle h) { return removeEntry(h, Kind::Pen); }

Status getPenWidth(Handle h, float& width) { return getField(h, &Pen::width, width); }

Status setPenWidth(Handle h, float width) { return setField(h, &Pen::width, width, finiteAtLeastZero); }

Status getPenUnit(Handle h, Unit& unit) { return getField(h, &Pen::unit, unit); }

Status getPenColor(Handle h, ARGB& colour)
{
    return withPen(h, [&](Pen& p) {
        // A pen with any fill but a solid one has no single colour to report.
        if (p.fillType != 0) return Status::WrongState;
        colour = p.colour;
        return Status::Ok;
    });
}

Status setPenColor(Handle h, ARGB colour)
{
    return withPen(h, [&](Pen& p) {
        // Setting a colour turns the pen solid again. The old fill has to go, because
        // getPenBrushFill() prefers it to the colour.
        p.colour = colour;
        p.fillType = brushtype::kSolid;
        p.fill.reset();
        return Status::Ok;
    });
}

Status getPenFillType(Handle h, int32_t& type) { return getField(h, &Pen::fillType, type); }

Status getPenBrushFill(Handle h, Handle& brush)
{
    brush = 0;
    return withPen(h, [&](Pen& p) {
        // Solid pens store no brush, only the colour, so one is made from it on request.
        if (!p.fill) return createSolidFill(p.colour, brush);
        // Each call adds a new brush entry under its own handle, separate from the fill the pen
        // holds.
        brush = table().add(Kind::Brush, std::make_shared<Brush>(*p.fill));
        return Status::Ok;
    });
}

Status setPenBrushFill(Handle h, Handle brush)
{
    PW_GDIP_STARTED();
    auto b = findBrush(brush);
    if (!b) return Status::InvalidParameter;
    // A solid brush is reduced to its colour, which keeps getPenColor() working for such a pen.
    if (b->isSolid()) return setPenColor(h, b->colour);
    return withPen(h, [&](Pen& p) {
        // Copied into a const Brush, so the fill stays put until it is replaced as a whole.
        p.fill = std::make_shared<const Brush>(*b);
        p.fillType = b->type;
        return Status::Ok;
    });
}

Status getPenMode(Handle h, int32_t& alignment) { return getField(h, &Pen::alignment, alignment); }

Status setPenMode(Handle h, int32_t alignment)
{
    // 0 centres the stroke on the path and 1 insets it, as outline() does for closed figures.
    return setField(h, &Pen::alignment, alignment, [](int32_t a) { return a == 0 || a == 1; });
}

Status getPenDashStyle(Handle h, int32_t& style) { return getField(h, &Pen::dashStyle, style); }

Status setPenDashStyle(Handle h, int32_t style)
{
    return withPen(h, [&](Pen& p) {
        if (style < 0 || style > 5) return Status::InvalidParameter;
        // A custom style without a pattern of its own dashes as GDI+'s dash.
        if (style == 5 && p.dashPattern.empty()) p.dashPattern = {3, 1};
        p.dashStyle = style;
        return Status::Ok;
    });
}

Status getPenDashCap(Handle h, int32_t& c) { return getField(h, &Pen::dashCap, c); }

Status setPenDashCap(Handle h, int32_t c)
{
    return setField(h, &Pen::dashCap, c,
                    [](int32_t v) { return v == cap::kFlat || v == cap::kRound || v == cap::kTriangle; });
}

Status getPenDashOffset(Handle h, float& offset) { return getField(h, &Pen::dashOffset, offset); }

Status setPenDashOffset(Handle h, float offset)
{
    // Negative offsets are allowed; cutDashes() wraps them into the pattern.
    return setField(h, &Pen::dashOffset, offset, [](float v) { return std::isfinite(v); });
}

Status getPenDashCount(Handle h, int32_t& count)
{
    return withPen(h, [&](Pen& p) {
        // Counts the built-in styles' patterns as well: style 3 reports 4, and a solid pen 0.
        count = int32_t(p.dashes().size());
        return Status::Ok;
    });
}

Status getPenDashArray(Handle h, std::span<float> dashes)
{
    return withPen(h, [&](Pen& p) { return copyOut(p.dashes(), dashes); });
}

Status setPenDashArray(Handle h, std::span<const float> dashes)
{
    return withPen(h, [&](Pen& p) {
        // Every length must be above 0, so the period cutDashes() adds up is above 0 too; NaN
        // fails the comparison.
        if (dashes.empty() ||
            !std::all_of(dashes.begin(), dashes.end(), [](float v) { return v > 0 && std::isfinite(v); }))
            return Status::InvalidParameter;
        p.dashPattern.assign(dashes.begin(), dashes.end());
        // Giving a pattern also selects the custom style, without which dashes() would not return
        // it.
        p.dashStyle = 5;
        return Status::Ok;
    });
}

Status getPenCompoundCount(Handle h, int32_t& count)
{
    return withPen(h, [&](Pen& p) {
        count = int32_t(p.compound.size());
        return Status::Ok;
    });
}

Status getPenCompoundArray(Handle h, std::span<float> values)
{
    return withPen(h, [&](Pen& p) { return copyOut(p.compound, values); });
}

Status setPenCompoundArray(Handle h, std::span<const float> values)
{
    return withPen(h, [&](Pen& p) {
        // The values are read in pairs, the start and end of each band, so an odd count is
        // refused.
        if (values.empty() || values.size() % 2) return Status::InvalidParameter;
        float before = 0;
        for (float v : values) {
            // Values must not fall and must stay within 0 and 1, which keeps the bands in order
            // and inside the width. Equal neighbours pass, and NaN is refused. All are checked
            // before any is stored.
            if (!(v >= before && v <= 1)) return Status::InvalidParameter;
            before = v;
        }
        p.compound.assign(values.begin(), values.end());
        return Status::Ok;
    });
}

Status getPenStartCap(Handle h, int32_t& c) { return getField(h, &Pen::startCap, c); }

Status setPenStartCap(Handle h, int32_t c) { return setField(h, &Pen::startCap, c, validLineCap); }

Status getPenEndCap(Handle h, int32_t& c) { return getField(h, &Pen::endCap, c); }

Status setPenEndCap(Handle h, int32_t c) { return setField(h, &Pen::endCap, c, validLineCap); }

Status getPenLineJoin(Handle h, int32_t& join) { return getField(h, &Pen::lineJoin, join); }

Status setPenLineJoin(Handle h, int32_t join)
{
    // The range must match the table in qtJoin(), which this value indexes.
    return setField(h, &Pen::lineJoin, join, [](int32_t j) { return j >= 0 && j <= 3; });
}

Status getPenMiterLimit(Handle h, float& limit) { return getField(h, &Pen::miterLimit, limit); }

// A limit of 0.5 is stored as 1. NaN comes through std::max unchanged, because it is the first
// argument, and is then refused by the check.
Status setPenMiterLimit(Handle h, float limit)
{
    // GDI+ keeps a limit of at least 1.
    return setField(h, &Pen::miterLimit, std::max(limit, 1.0f), [](float v) { return std::isfinite(v); });
}

Status setPenTransform(Handle h, Handle matrix)
{
    PW_GDIP_STARTED();
    auto m = table().get<Matrix>(matrix, Kind::Matrix);
    if (!m) return Status::InvalidParameter;
    return withPen(h, [&](Pen& p) {
        // outline() maps the path back through the inverse of this transform, so one without an
        // inverse is refused.
        if (!m->m.isInvertible()) return Status::InvalidParameter;
        p.transform = m->m;
        return Status::Ok;
    });
}

Status getPenTransform(Handle h, Handle matrix)
{
    PW_GDIP_STARTED();
    auto m = table().get<Matrix>(matrix, Kind::Matrix);
    if (!m) return Status::InvalidParameter;
    return withPen(h, [&](Pen& p) {
        // The result is written into a matrix the caller already holds, and no new handle is made.
        m->m = p.transform;
        return Status::Ok;
    });
}

Status resetPenTransform(Handle h)
{
    return withPen(h, [&](Pen& p) {
        // Back at identity, the transform no longer keeps qtDraws() from choosing a plain QPen.
        p.transform.reset();
        return Status::Ok;
    });
}

Status multiplyPenTransform(Handle h, Handle matrix, MatrixOrder order)
{
    PW_GDIP_STARTED();
    auto m = table().get<Matrix>(matrix, Kind::Matrix);
    if (!m) return Status::InvalidParameter;
    return applyPenTransform(h, m->m, order);
}

Status translatePenTransform(Handle h, float dx, float dy, MatrixOrder order)
{
    // The shift is stored with the transform, but outline() leaves it out, since it does not
    // change the nib's shape.
    return applyPenTransform(h, QTransform::fromTranslate(dx, dy), order);
}

Status scalePenTransform(Handle h, float sx, float sy, MatrixOrder order)
{
    // Unequal factors turn the round nib into an ellipse, so the line's thickness depends on its
    // direction.
    return applyPenTransform(h, QTransform::fromScale(sx, sy), order);
}

Status rotatePenTransform(Handle h, float angle, MatrixOrder order)
{
    // The angle is in degrees, as QTransform::rotate() takes it.
    return applyPenTransform(h, QTransform().rotate(angle), order);
}

}  // namespace pw::gdip
