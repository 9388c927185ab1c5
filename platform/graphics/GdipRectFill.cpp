#include "platform/graphics/GdipRectFill.h"

#include <QBrush>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace pw::gdip {

namespace {
// Qt's rasteriser counts in 16.16 fixed point.
using RasterFixed = int64_t;
constexpr RasterFixed kRasterOne = 65536;
constexpr RasterFixed kWholeCover = 255 * kRasterOne;

// Truncating, as the rasteriser converts.
RasterFixed rasterFixed(qreal v)
{
    const qreal scaled = v * qreal(kRasterOne);
    if (scaled > qreal(std::numeric_limits<RasterFixed>::max())) return std::numeric_limits<RasterFixed>::max();
    if (scaled < qreal(std::numeric_limits<RasterFixed>::min())) return std::numeric_limits<RasterFixed>::min();
    return RasterFixed(scaled);
}

// Closer than 1/64 pixel: the rasteriser takes such a line as having no
// extent along that axis.
bool within64th(qreal a, qreal b) { return int((b - a) * 64.) == 0; }

// The spans Qt's rasteriser makes of an anti-aliased rectangle: the same
// column groups on every row, each with its horizontal cover (255 × the
// covered width, 16.16), and the rows between top and bottom (16.16).
struct RectSpans {
    struct Columns {
        int x = 0, count = 0;
        RasterFixed cover = 0;
    };
    Columns columns[3];
    int groups = 0;
    int firstRow = 0, lastRow = -1;
    RasterFixed top = 0, bottom = 0;

    RasterFixed rowHeight(int y) const
    {
        return std::min(RasterFixed(y + 1) * kRasterOne, bottom) - std::max(RasterFixed(y) * kRasterOne, top);
    }
    // As the span stores it: one byte.
    uint8_t coverage(int y, const Columns& c) const { return uint8_t(((rowHeight(y) * c.cover) >> 16) >> 16); }
    // Whether Qt fetches group i and the next on row y as one run: both
    // drawn (a span of coverage 0 is dropped) and both partly covered.
    bool sameRun(int y, int i) const
    {
        const uint8_t here = coverage(y, columns[i]), next = coverage(y, columns[i + 1]);
        return here != 0 && next != 0 && here != 255 && next != 255;
    }
    // The spans row y hands on, and the runs they make.
    int emitted(int y) const
    {
        int n = 0;
        for (int i = 0; i < groups; ++i) n += coverage(y, columns[i]) != 0;
        return n;
    }
    int runs(int y) const
    {
        int n = emitted(y);
        for (int i = 0; i + 1 < groups; ++i) n -= sameRun(y, i);
        return n;
    }
};

// Qt's anti-aliased fill of rect under m (a translation and an equal
// positive scale) within clipRect: the rectangle becomes a horizontal line
// of the rectangle's height, clipped, then turned upright and cut into
// columns. Computed step for step as Qt does, so that every coverage is
// Qt's to the last bit. No groups: nothing is drawn; empty: not a case this
// follows.
std::optional<RectSpans> rasterisedRect(const QRectF& rect, const QTransform& m, const QRect& clipRect)
{
    RectSpans spans;
    const QRectF nr = rect.normalized();
    if (nr.isEmpty() || clipRect.isEmpty()) return spans;
    const QPointF a = m.map((nr.topLeft() + nr.bottomLeft()) * 0.5f);
    const QPointF b = m.map((nr.topRight() + nr.bottomRight()) * 0.5f);
    qreal width = nr.height() / nr.width();  // in units of |b - a|
    if (a == b || !(width > 0.0)) return spans;

    QPointF pa = a, pb = b;
    const QPointF offs = QPointF(qAbs(b.y() - a.y()), qAbs(b.x() - a.x())) * width * 0.5;
    const QRectF clip(clipRect.topLeft() - offs, clipRect.bottomRight() + QPoint(1, 1) + offs);
    if (!clip.contains(pa) || !clip.contains(pb)) {
        qreal t1 = 0, t2 = 1;
        const qreal o[2] = {pa.x(), pa.y()};
        const qreal d[2] = {pb.x() - pa.x(), pb.y() - pa.y()};
        const qreal low[2] = {clip.left(), clip.top()};
        const qreal high[2] = {clip.right(), clip.bottom()};
        for (int i = 0; i < 2; ++i) {
            if (d[i] == 0) {
                if (o[i] <= low[i] || o[i] >= high[i]) return spans;
                continue;
            }
            const qreal inverse = 1 / d[i];
            qreal tLow = (low[i] - o[i]) * inverse, tHigh = (high[i] - o[i]) * inverse;
            if (tLow > tHigh) std::swap(tLow, tHigh);
            t1 = std::max(t1, tLow);
            t2 = std::min(t2, tHigh);
            if (t1 >= t2) return spans;
        }
        const QPointF npa = pa + (pb - pa) * t1;
        const QPointF npb = pa + (pb - pa) * t2;
        pa = npa;
        pb = npb;
    }
    {
        const QPointF d0 = a - b;
        const qreal w0 = d0.x() * d0.x() + d0.y() * d0.y();
        const QPointF d = pa - pb;
        const qreal w = d.x() * d.x() + d.y() * d.y();
        if (w == 0) return spans;
        width *= qSqrt(w0 / w);
    }
    if (within64th(pa.y(), pb.y())) {
        const qreal x = (pa.x() + pb.x()) * 0.5f;
        const qreal dx = qAbs(pb.x() - pa.x()) * 0.5f;
        const qreal y = pa.y();
        const qreal dy = width * dx;
        pa = QPointF(x, y - dy);
        pb = QPointF(x, y + dy);
        width = 1 / width;
    }
    if (!within64th(pa.x(), pb.x())) return std::nullopt;  // not reached for a horizontal line
    if (pa.y() > pb.y()) std::swap(pa, pb);
    const qreal dy = pb.y() - pa.y();
    const qreal halfWidth = 0.5f * width * dy;
    const qreal left = qBound(qreal(clipRect.left()), pa.x() - halfWidth, qreal(clipRect.right() + 1));
    const qreal right = qBound(qreal(clipRect.left()), pa.x() + halfWidth, qreal(clipRect.right() + 1));
    const qreal top = qBound(qreal(clipRect.top()), pa.y(), qreal(clipRect.bottom() + 1));
    const qreal bottom = qBound(qreal(clipRect.top()), pb.y(), qreal(clipRect.bottom() + 1));
    if (within64th(left, right) || within64th(top, bottom)) return spans;

    const int iLeft = int(left), iRight = int(right);
    const RasterFixed leftWidth = RasterFixed(iLeft + 1) * kRasterOne - rasterFixed(left);
    const RasterFixed rightWidth = rasterFixed(right) - RasterFixed(iRight) * kRasterOne;
    auto& c = spans.columns;
    if (iLeft == iRight) {
        c[0] = {iLeft, 1, (leftWidth == kRasterOne ? rightWidth : rightWidth + leftWidth - kRasterOne) * 255};
        spans.groups = 1;
    } else {
        c[0] = {iLeft, 1, leftWidth * 255};
        spans.groups = 1;
        if (leftWidth == kRasterOne)
            c[0].count = iRight - iLeft;
        else if (iRight - iLeft > 1)
            c[spans.groups++] = {iLeft + 1, iRight - iLeft - 1, kWholeCover};
        if (rightWidth) c[spans.groups++] = {iRight, 1, rightWidth * 255};
    }
    spans.top = rasterFixed(top);
    spans.bottom = rasterFixed(bottom);
    spans.firstRow = int(top);
    spans.lastRow = std::min(int(bottom), clipRect.bottom());
    while (spans.lastRow >= spans.firstRow && spans.rowHeight(spans.lastRow) <= 0) --spans.lastRow;
    if (spans.lastRow < spans.firstRow) spans.groups = 0;
    return spans;
}

// Qt's source blend at coverage c: one rounding of s × c + d × (255 − c).
QRgb interpolate255(QRgb s, uint32_t c, QRgb d)
{
    const uint32_t nc = 255 - c;
    const auto half = [&](uint32_t x, uint32_t y) {
        uint32_t t = x * c + y * nc;
        return (t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8 & 0xFF00FFu;
    };
    return half(s & 0xFF00FFu, d & 0xFF00FFu) | half(s >> 8 & 0xFF00FFu, d >> 8 & 0xFF00FFu) << 8;
}

constexpr qsizetype kMaxScannedTexels = qsizetype(1) << 20;

// Whether Qt blends the painter's brush in source mode: an opaque brush in
// source over, as Qt judges opacity (a linear gradient of opaque stops, a
// texture of a format without alpha), or any texture of opaque pixels in
// source mode. (Source over of a texture with alpha blends in two roundings
// and fetches a row's neighbouring spans as one run: left to Qt.)
bool blendsAsSource(const QPainter& p)
{
    const QBrush& brush = p.brush();
    if (brush.style() == Qt::LinearGradientPattern)
        return brush.gradient()->coordinateMode() == QGradient::LogicalMode && brush.isOpaque();
    if (brush.style() != Qt::TexturePattern) return false;
    const QImage texture = brush.textureImage();
    if (texture.isNull()) return false;
    if (!texture.hasAlphaChannel()) return true;
    if (p.compositionMode() != QPainter::CompositionMode_Source) return false;
    if (texture.format() != QImage::Format_ARGB32 && texture.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (qsizetype(texture.width()) * texture.height() > kMaxScannedTexels) return false;
    for (int y = 0; y < texture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(texture.constScanLine(y));
        QRgb alpha = 0xFFu;
        for (int x = 0; x < texture.width(); ++x) alpha &= row[x] >> 24;  // a row at a time, so that the loop vectorises
        if (alpha != 0xFFu) return false;
    }
    return true;
}

// Whole columns narrower than this are filled in runs of kInlineRows rows:
// the raster engine blends a batch of fewer than 96 spans on the calling
// thread, where a longer batch waits for its thread pool.
constexpr int kNarrowColumns = 16;
constexpr int kInlineRows = 95;
// The rasteriser hands its spans on in batches of this many.
constexpr int kSpanBatch = 256;
// With at most this many clip rectangles, the first row's clipped spans
// (three per rectangle at most) lie within the first thread's share of a
// batch, which is at least 48 spans.
constexpr int kMaxClipRects = 16;

// A pixel of a partly covered column or row, with the background it had.
struct EdgePixel {
    int x, y;
    QRgb background;
    uint8_t coverage;
};
}  // namespace

bool fillRectInParts(QPainter& p, const QRectF& rect, const QRegion* clip)
{
    if (!p.isActive() || !p.testRenderHint(QPainter::Antialiasing) || p.opacity() != 1) return false;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver &&
        p.compositionMode() != QPainter::CompositionMode_Source)
        return false;
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster || !p.device() ||
        p.device()->devType() != QInternal::Image || p.device()->devicePixelRatio() != 1)
        return false;
    auto& image = *static_cast<QImage*>(p.device());
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32) return false;
    const QTransform m = p.combinedTransform();
    if (m.type() > QTransform::TxScale || !(m.m11() > 0) || m.m11() != m.m22()) return false;
    if (!blendsAsSource(p)) return false;

    // Qt clips to the clip within the device, and its rasteriser to that
    // area's bounds.
    QRegion within;
    if (clip) within = *clip & image.rect();
    const QRect clipRect = clip ? within.boundingRect() : image.rect();
    const std::optional<RectSpans> rasterised = rasterisedRect(rect, m, clipRect);
    if (!rasterised) return false;
    const RectSpans& spans = *rasterised;
    if (spans.groups == 0) return true;  // Qt draws nothing either
    // Qt fetches a row's neighbouring partly covered spans as one run, so
    // the first and last rows are filled by runs. A run is cut where a batch
    // of spans, or a thread's share of one, ends: the first row's never is,
    // with few clip rectangles; where the last row's might be, the rectangle
    // is left to Qt.
    if (clip && within.rectCount() > kMaxClipRects) return false;
    if (spans.lastRow != spans.firstRow && spans.runs(spans.lastRow) < spans.emitted(spans.lastRow)) {
        if (clip && within.rectCount() > 1) return false;
        const int before =
            spans.emitted(spans.firstRow) + (spans.lastRow - spans.firstRow - 1) * spans.emitted(spans.firstRow + 1);
        if (before / kSpanBatch != (before + spans.emitted(spans.lastRow) - 1) / kSpanBatch) return false;
    }

    // The partly covered pixels' backgrounds, before anything is drawn.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const auto at = [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(bits + y * stride)[x]; };
    const bool clipByPixel = clip && within.rectCount() > 1;
    std::vector<EdgePixel> edges;
    for (int i = 0; i < spans.groups; ++i) {
        const RectSpans::Columns& c = spans.columns[i];
        for (int y = spans.firstRow; y <= spans.lastRow; ++y) {
            if (c.cover == kWholeCover && spans.rowHeight(y) == kRasterOne) continue;
            const uint8_t coverage = spans.coverage(y, c);
            if (coverage == 255) continue;
            for (int x = c.x; x < c.x + c.count; ++x)
                if (!clipByPixel || within.contains(QPoint(x, y))) edges.push_back({x, y, at(x, y), coverage});
        }
    }

    // Every span filled whole where Qt's starts: the first and last rows by
    // runs, the rows between by column groups.
    const QTransform toPainter = m.inverted();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QBrush brush = p.brush();
    const auto fillDevice = [&](const QRect& device) { p.fillRect(toPainter.mapRect(QRectF(device)), brush); };
    for (const int y : {spans.firstRow, spans.lastRow}) {
        for (int i = 0; i < spans.groups;) {
            int end = i + 1;
            while (end < spans.groups && spans.sameRun(y, end - 1)) ++end;
            const RectSpans::Columns& last = spans.columns[end - 1];
            fillDevice(QRect(QPoint(spans.columns[i].x, y), QPoint(last.x + last.count - 1, y)));
            i = end;
        }
        if (spans.lastRow == spans.firstRow) break;
    }
    for (int i = 0; i < spans.groups; ++i) {
        const RectSpans::Columns& c = spans.columns[i];
        const int rows = spans.lastRow - spans.firstRow - 1;
        const int run = c.count < kNarrowColumns ? kInlineRows : std::max(rows, 1);
        for (int y = spans.firstRow + 1; y < spans.lastRow; y += run)
            fillDevice(QRect(c.x, y, c.count, std::min(run, spans.lastRow - y)));
    }
    p.setRenderHint(QPainter::Antialiasing, true);

    for (const EdgePixel& e : edges) {
        QRgb& pixel = at(e.x, e.y);
        pixel = e.coverage ? interpolate255(pixel, e.coverage, e.background) : e.background;
    }
    return true;
}

}  // namespace pw::gdip
