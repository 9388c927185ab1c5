#include "platform/graphics/TextLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace pw::gfx {

namespace {
constexpr qreal kUnbounded = 1e6;

// Lays the text out in the box; the lines are placed in box coordinates.
QRectF layOut(QTextLayout& layout, const QRectF& box, const TextOptions& options)
{
    QTextOption option;
    const bool wrap = box.width() > 0 && !(options.flags & textflag::kNoWrap);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Laying the line out now gives its height; unwrapped lines break
        // only at line separators.
        line.setLineWidth(wrap ? box.width() : kUnbounded);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Horizontal alignment per line, vertical for the block. An unbounded
    // side aligns on the box's edge: centred text centres on it.
    const qreal width = std::max<qreal>(box.width(), 0);
    const qreal height = std::max<qreal>(box.height(), 0);
    const qreal top = options.lineAlignment == 1 ? (height - y) / 2 : options.lineAlignment == 2 ? height - y : 0;
    QRectF covered;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        const qreal free = width - line.naturalTextWidth();
        const qreal x = options.alignment == 1 ? free / 2 : options.alignment == 2 ? free : 0;
        line.setPosition(QPointF(x, line.position().y() + top));
        covered |= QRectF(x, line.position().y(), line.naturalTextWidth(), line.height());
    }
    return covered;
}
}  // namespace

LastLayout::LastLayout() = default;
LastLayout::~LastLayout() = default;

QRectF drawText(QPainter& painter, const QString& text, const QFont& font, const QRectF& box,
                const TextOptions& options, LastLayout& last)
{
    const QPaintDevice* device = painter.device();
    const int dpiX = device->logicalDpiX(), dpiY = device->logicalDpiY();
    const TextOptions& o = last.options_;
    if (!last.layout_ || last.text_ != text || last.font_ != font || last.size_ != box.size() ||
        o.alignment != options.alignment || o.lineAlignment != options.lineAlignment || o.flags != options.flags ||
        last.dpiX_ != dpiX || last.dpiY_ != dpiY) {
        last.layout_ = std::make_unique<QTextLayout>(text, font, device);
        last.covered_ = layOut(*last.layout_, box, options);
        last.text_ = text;
        last.font_ = font;
        last.size_ = box.size();
        last.options_ = options;
        last.dpiX_ = dpiX;
        last.dpiY_ = dpiY;
    }
    const QTextLayout& layout = *last.layout_;
    const QRectF covered = last.covered_.translated(box.topLeft());
    const bool clip = !(options.flags & textflag::kNoClip) && box.width() > 0 && box.height() > 0;
    // Text well inside its box (a margin for glyphs that overhang their
    // advance) needs no clip, which saves changing the painter's.
    const qreal margin = (font.pixelSize() > 0 ? font.pixelSize() : QFontMetricsF(font).height()) / 4;
    if (!clip || box.adjusted(margin, margin, -margin, -margin).contains(covered)) {
        layout.draw(&painter, box.topLeft());
        return covered;
    }
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    layout.draw(&painter, box.topLeft());
    painter.restore();
    return covered & box;
}

QRectF measureText(const QString& text, const QFont& font, const QRectF& box, const TextOptions& options)
{
    QTextLayout layout(text, font);
    return layOut(layout, box, options).translated(box.topLeft());
}

}  // namespace pw::gfx
