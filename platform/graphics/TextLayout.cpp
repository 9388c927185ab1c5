#include "platform/graphics/TextLayout.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTextLayout>

namespace pw::gfx {

namespace {
constexpr qreal kUnbounded = 1e6;
constexpr qreal kSlack = 0.01;  // rounding in line heights and widths
const QChar kEllipsis(0x2026);

// The zero of a language's own digits (by its primary language), or 0.
char16_t nationalZero(int32_t language)
{
    switch (language & 0x3FF) {
        case 0x01: return 0x0660;  // Arabic
        case 0x20:                 // Urdu
        case 0x29: return 0x06F0;  // Persian
        case 0x39:                 // Hindi
        case 0x4E: return 0x0966;  // Marathi
        case 0x45: return 0x09E6;  // Bengali
        case 0x49: return 0x0BE6;  // Tamil
        case 0x1E: return 0x0E50;  // Thai
        case 0x54: return 0x0ED0;  // Lao
        case 0x51: return 0x0F20;  // Tibetan
        default: return 0;
    }
}

// The text as it shows: hotkey prefixes taken out, digits substituted.
// source[i] is the index in the text of shown character i, and
// source[size] the text's length.
struct Shown {
    QString text;
    std::vector<int> source;
    std::vector<int> underlined;
};

Shown shownText(const QString& given, const TextOptions& o)
{
    Shown s;
    std::vector<int> from;
    const QString text = separateLines(given, &from);
    const char16_t zero = o.digitMethod >= 2 ? nationalZero(o.digitLanguage) : 0;
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        const int at = from[size_t(i)];
        if (o.hotkeyPrefix != 0 && c == u'&' && i + 1 < text.size()) {
            c = text[++i];
            if (c != u'&' && o.hotkeyPrefix == 1) s.underlined.push_back(int(s.text.size()));
        }
        if (zero && c >= u'0' && c <= u'9') c = QChar(char16_t(zero + (c.unicode() - u'0')));
        s.text += c;
        s.source.push_back(at);
    }
    s.source.push_back(int(given.size()));
    return s;
}

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

QTextOption optionFor(const TextOptions& o, bool wrap)
{
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Lines are placed by hand; Qt must not move them within their width.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    if (o.flags & textflag::kRightToLeft) option.setTextDirection(Qt::RightToLeft);
    if (o.flags & textflag::kMeasureTrailingSpaces) option.setFlags(QTextOption::IncludeTrailingSpaces);
    if (!o.tabStops.empty()) {
        option.setTabArray(QList<qreal>(o.tabStops.begin(), o.tabStops.end()));
        // Past the last stop the last interval repeats.
        const size_t n = o.tabStops.size();
        const qreal step = n > 1 ? o.tabStops[n - 1] - o.tabStops[n - 2] : o.tabStops[0];
        if (step > 0) option.setTabStopDistance(step);
    }
    return option;
}

// Makes lines of lineWidth from y 0 while they show in height (0: not
// limited): whole lines only under the line limit, else every line that
// starts inside. Answers the lines that show; cut tells text is left.
int lineUp(QTextLayout& layout, qreal lineWidth, qreal height, bool lineLimit, bool& cut)
{
    cut = false;
    int shown = 0;
    qreal y = 0;
    layout.beginLayout();
    if (layout.text().isEmpty()) {  // no line at all, so nothing is measured
        layout.endLayout();
        return 0;
    }
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        const bool shows = height <= 0 || (lineLimit ? y + line.height() <= height + kSlack : y < height);
        if (!shows) {
            cut = true;
            break;
        }
        ++shown;
        y += line.height();
    }
    layout.endLayout();
    return shown;
}

// A line cut to width as the trimming says; kept is the characters of
// rest that remain. rest runs from the line's start to the text's end.
QString trimmedLine(const QString& rest, const QFontMetricsF& metrics, qreal width, int32_t trimming, int& kept)
{
    if (trimming == 5) {
        QString flat = rest;
        for (QChar& c : flat)
            if (isBreak(c)) c = u' ';
        const QString elided = metrics.elidedText(flat, Qt::ElideMiddle, width);
        kept = int(elided.size()) - (elided.contains(kEllipsis) ? 1 : 0);
        return elided;
    }
    qsizetype end = 0;
    while (end < rest.size() && !isBreak(rest[end])) ++end;
    const QString line = rest.left(end);
    const bool ellipsis = trimming >= 3;
    const qreal room = width - (ellipsis ? metrics.horizontalAdvance(kEllipsis) : 0);
    int lo = 0, hi = int(line.size());
    while (lo < hi) {  // the longest start that fits
        const int mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(line.left(mid)) <= room + kSlack)
            lo = mid;
        else
            hi = mid - 1;
    }
    int n = lo;
    if (n > 0 && line[n - 1].isHighSurrogate()) --n;
    if ((trimming == 2 || trimming == 4) && n < line.size()) {
        int word = n;
        while (word > 0 && !line[word].isSpace() && !line[word - 1].isSpace()) --word;
        while (word > 0 && line[word - 1].isSpace()) --word;
        if (word > 0) n = word;  // a single word too long is cut at a character
    }
    kept = n;
    return line.left(n) + (ellipsis ? QString(kEllipsis) : QString());
}

void underline(QTextLayout& layout, const std::vector<int>& at)
{
    if (at.empty()) return;
    QList<QTextLayout::FormatRange> ranges;
    for (int i : at) {
        QTextLayout::FormatRange r;
        r.start = i;
        r.length = 1;
        r.format.setFontUnderline(true);
        ranges.push_back(r);
    }
    layout.setFormats(ranges);
}

struct Laid {
    std::unique_ptr<QTextLayout> layout;
    TextExtent extent;  // at the box's origin
};

// Places the lines (laid out from y 0) in a box of size: horizontally each
// line within the end padding, vertically as a block.
QRectF place(QTextLayout& layout, QSizeF size, qreal pad, const TextOptions& o)
{
    int align = o.alignment;
    if ((o.flags & textflag::kRightToLeft) && !(o.flags & textflag::kVertical)) align = 2 - align;
    const qreal width = std::max<qreal>(size.width(), 0), height = std::max<qreal>(size.height(), 0);
    qreal total = 0;
    for (int i = 0; i < layout.lineCount(); ++i) total += layout.lineAt(i).height();
    const qreal top = o.lineAlignment == 1 ? (height - total) / 2 : o.lineAlignment == 2 ? height - total : 0;
    QRectF covered;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        const qreal w = line.naturalTextWidth();
        const qreal free = width - w - 2 * pad;
        const qreal x = pad + (align == 1 ? free / 2 : align == 2 ? free : 0);
        line.setPosition(QPointF(x, line.position().y() + top));
        covered |= QRectF(x - pad, line.position().y(), w + 2 * pad, line.height());
    }
    return covered;
}

// Lays the text out in a box of size (upright: a vertical layout has the
// box turned), the result at the box's origin in the layout's own
// coordinates.
Laid layOut(const QString& text, const QFont& given, const QPaintDevice* device, QSizeF size, const TextOptions& o)
{
    QFont font = given;
    if (o.flags & textflag::kNoFontFallback) font.setStyleStrategy(QFont::NoFontMerging);
    const qreal em = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const qreal pad = o.endPadding ? em / 6 : 0;
    const bool bounded = size.width() > 0;
    const qreal width = bounded ? std::max<qreal>(size.width() - 2 * pad, kSlack) : kUnbounded;
    const bool wrap = bounded && !(o.flags & textflag::kNoWrap);
    const bool lineLimit = o.flags & textflag::kLineLimit;

    const Shown shown = shownText(text, o);
    Laid laid;
    laid.layout = std::make_unique<QTextLayout>(shown.text, font, const_cast<QPaintDevice*>(device));
    laid.layout->setTextOption(optionFor(o, wrap));
    underline(*laid.layout, shown.underlined);
    bool cut = false;
    const int lines = lineUp(*laid.layout, wrap ? width : kUnbounded, size.height(), lineLimit, cut);

    // Lines left out or cut short: the lines that show are laid out again,
    // each on its own, trimmed where the trimming says.
    int fitted = lines ? laid.layout->lineAt(lines - 1).textStart() + laid.layout->lineAt(lines - 1).textLength() : 0;
    bool relay = cut;
    for (int i = 0; i < lines && bounded && o.trimming; ++i)
        relay = relay || laid.layout->lineAt(i).naturalTextWidth() > width + kSlack;
    if (relay) {
        const QFontMetricsF metrics(font, const_cast<QPaintDevice*>(device));
        QString kept;
        std::vector<int> underlined;
        for (int i = 0; i < lines; ++i) {
            const QTextLine line = laid.layout->lineAt(i);
            const int start = line.textStart();
            const bool last = i == lines - 1;
            QString t;
            int n = 0;
            if (bounded && o.trimming && ((last && cut) || line.naturalTextWidth() > width + kSlack)) {
                t = trimmedLine(shown.text.mid(start), metrics, width, o.trimming, n);
            } else {
                n = line.textLength();
                while (n > 0 && isBreak(shown.text[start + n - 1])) --n;
                t = shown.text.mid(start, n);
            }
            for (int u : shown.underlined)
                if (u >= start && u < start + n) underlined.push_back(int(kept.size()) + u - start);
            // A line shown whole is fitted with its break, as without the relay.
            const bool whole = start + n < shown.text.size() && isBreak(shown.text[start + n]);
            if (last) fitted = start + n + (whole ? 1 : 0);
            kept += t;
            if (!last) kept += QChar::LineSeparator;
        }
        laid.layout = std::make_unique<QTextLayout>(kept, font, const_cast<QPaintDevice*>(device));
        laid.layout->setTextOption(optionFor(o, false));
        underline(*laid.layout, underlined);
        bool more = false;
        lineUp(*laid.layout, kUnbounded, 0, false, more);
    }
    laid.extent.box = place(*laid.layout, size, pad, o);
    laid.extent.codepointsFitted = shown.source[size_t(std::min<qsizetype>(fitted, shown.text.size()))];
    laid.extent.linesFilled = laid.layout->lineCount();
    return laid;
}

bool isVertical(const TextOptions& o) { return o.flags & textflag::kVertical; }

// The size a layout sees: a vertical layout's box is turned.
QSizeF layoutSize(const QRectF& box, const TextOptions& o)
{
    return isVertical(o) ? box.size().transposed() : box.size();
}

// A rectangle of the layout in the painter's coordinates: a vertical
// layout runs down from the box's top right corner, its lines leftwards.
QRectF toBox(const QRectF& r, const QRectF& box, const TextOptions& o)
{
    if (!isVertical(o)) return r.translated(box.topLeft());
    const qreal right = box.left() + std::max<qreal>(box.width(), 0);
    return QRectF(right - r.bottom(), box.top() + r.left(), r.height(), r.width());
}

TextExtent inBox(TextExtent extent, const QRectF& box, const TextOptions& o)
{
    extent.box = toBox(extent.box, box, o);
    return extent;
}
}  // namespace

QString separateLines(const QString& text, std::vector<int>* from)
{
    QString out;
    out.reserve(text.size());
    if (from) from->clear();
    for (int i = 0; i < text.size(); ++i) {
        if (from) from->push_back(i);
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            out += c;
            continue;
        }
        out += QChar::LineSeparator;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;  // CR LF: one break, two characters
    }
    return out;
}

LastLayout::LastLayout() = default;
LastLayout::~LastLayout() = default;

TextExtent drawText(QPainter& painter, const QString& text, const QFont& font, const QRectF& box,
                    const TextOptions& options, LastLayout& last)
{
    const QPaintDevice* device = painter.device();
    const int dpiX = device->logicalDpiX(), dpiY = device->logicalDpiY();
    if (!last.layout_ || last.text_ != text || last.font_ != font || last.size_ != box.size() ||
        !(last.options_ == options) || last.dpiX_ != dpiX || last.dpiY_ != dpiY) {
        Laid laid = layOut(text, font, device, layoutSize(box, options), options);
        last.layout_ = std::move(laid.layout);
        last.extent_ = laid.extent;
        last.text_ = text;
        last.font_ = font;
        last.size_ = box.size();
        last.options_ = options;
        last.dpiX_ = dpiX;
        last.dpiY_ = dpiY;
    }
    const QTextLayout& layout = *last.layout_;
    const TextExtent extent = inBox(last.extent_, box, options);
    const bool clip = !(options.flags & textflag::kNoClip) && box.width() > 0 && box.height() > 0;
    // Text well inside its box (a margin for glyphs that overhang their
    // advance) needs no clip, which saves changing the painter's.
    const qreal margin = (font.pixelSize() > 0 ? font.pixelSize() : QFontMetricsF(font).height()) / 4;
    const bool inside = box.adjusted(margin, margin, -margin, -margin).contains(extent.box);
    if (!isVertical(options) && (!clip || inside)) {
        layout.draw(&painter, box.topLeft());
        return extent;
    }
    painter.save();
    if (clip) painter.setClipRect(box, Qt::IntersectClip);
    if (isVertical(options)) {
        painter.translate(box.left() + std::max<qreal>(box.width(), 0), box.top());
        painter.rotate(90);
        layout.draw(&painter, QPointF(0, 0));
    } else {
        layout.draw(&painter, box.topLeft());
    }
    painter.restore();
    return extent;
}

TextExtent measureText(const QString& text, const QFont& font, const QRectF& box, const TextOptions& options)
{
    return inBox(layOut(text, font, nullptr, layoutSize(box, options), options).extent, box, options);
}

namespace {
// A paint engine that keeps what is painted as one outline: Qt's own text
// drawing turns each glyph run into its outline and fills it (the glyph
// outlines of the font engine), and decorations come as rectangles or lines.
class OutlineEngine : public QPaintEngine {
public:
    OutlineEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QPainterPath outline;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
        if (state.state() & QPaintEngine::DirtyPen) pen_ = state.pen();
    }
    void drawPath(const QPainterPath& path) override { outline.addPath(transform_.map(path)); }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            QPainterPath r;
            r.addRect(rects[i]);
            drawPath(r);
        }
    }
    void drawLines(const QLineF* lines, int count) override
    {
        QPainterPathStroker stroker(pen_);
        for (int i = 0; i < count; ++i) {
            QPainterPath line(lines[i].p1());
            line.lineTo(lines[i].p2());
            drawPath(stroker.createStroke(line));
        }
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

private:
    QTransform transform_;
    QPen pen_;
};

class OutlineDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine_; }
    QPainterPath outline() const { return engine_.outline; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
            case PdmWidth:
            case PdmHeight: return 1 << 20;
            case PdmWidthMM:
            case PdmHeightMM: return int((1 << 20) * 25.4 / 96);
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDepth: return 32;
            case PdmNumColors: return 0;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
            default: return 0;
        }
    }

private:
    mutable OutlineEngine engine_;
};
}  // namespace

QPainterPath outlineText(const QString& text, const QFont& font, const QRectF& box, const TextOptions& options)
{
    OutlineDevice device;
    {
        QPainter painter(&device);
        LastLayout last;
        drawText(painter, text, font, box, options, last);
    }
    return device.outline();
}

}  // namespace pw::gfx
