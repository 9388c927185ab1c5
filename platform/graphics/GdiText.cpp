#include "platform/graphics/GdiText.h"

#include "platform/graphics/GdiTarget.h"
#include "platform/graphics/GdipText.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/TextSize.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pw::gdi {

QFont qtFont(const LogFont& lf)
{
    QFont font;
    const QString family = gdip::resolveFamily(lf.faceName);
    if (!family.isEmpty()) font.setFamily(family);
    font.setPixelSize(std::max(1, gfx::roundedTextPixels(std::abs(double(lf.height == 0 ? 12 : lf.height)))));
    if (lf.weight > 0) font.setWeight(QFont::Weight(std::clamp(int(lf.weight), 1, 1000)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    return font;
}

namespace {

// The text to show and the position of the underlined character (-1 for
// none) after "&" prefixes.
QString stripPrefixes(const QString& text, int& underlined)
{
    underlined = -1;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&') underlined = int(out.size());
        } else if (text[i] == u'&') {
            continue;  // a lone "&" at the end shows nothing
        }
        out += text[i];
    }
    return out;
}

// A laid-out text and where its lines stood before they were placed.
struct LaidText {
    std::unique_ptr<QTextLayout> layout;
    std::vector<qreal> tops;
    qreal height = 0;
};

// The layouts of one DC: a page drawn again shapes no text again. Kept
// small; emptied when full.
struct LaidTexts {
    static constexpr size_t kMost = 512;
    std::unordered_map<QString, LaidText> byKey;
};

}  // namespace

int drawText(Handle h, const QString& text, int count, const QRect& rect, uint32_t format, QRect* inked)
{
    detail::Target t(h);
    if (!t) return 0;
    LogFont lf = defaultUiFont();
    getObject(t.dc->font, lf);
    QFont font = qtFont(lf);
    font.setStyleStrategy(QFont::NoAntialias);  // GDI text: whole pixels of the text colour
    const bool single = format & DT_SINGLELINE;
    QString shown = count < 0 || count >= text.size() ? text : text.left(count);
    if (!single) shown = gfx::separateLines(shown);
    int underlined = -1;
    if (!(format & DT_NOPREFIX)) shown = stripPrefixes(shown, underlined);
    const bool wrap = !single && (format & DT_WORDBREAK);
    // The box's edges: left and top, and left + width and top + height.
    const int width = rect.width(), height = rect.height();
    const int right = rect.left() + width, bottom = rect.top() + height;
    const QFontMetricsF metrics(font);
    if ((format & DT_END_ELLIPSIS) && !wrap) shown = metrics.elidedText(shown, Qt::ElideRight, std::max(width, 0));

    const QString laidString = single ? QString(shown).replace(u'\n', u' ') : shown;
    if (!t.dc->laidText) t.dc->laidText = std::make_shared<LaidTexts>();
    auto& laid = static_cast<LaidTexts*>(t.dc->laidText.get())->byKey;
    const QString key = font.key() + u'\x1f' + QString::number(int(wrap) | int(single) << 1) + u'\x1f' +
                        QString::number(wrap ? std::max(width, 1) : 0) + u'\x1f' + QString::number(underlined) +
                        u'\x1f' + laidString;
    auto found = laid.find(key);
    if (found == laid.end()) {
        if (laid.size() >= LaidTexts::kMost) laid.clear();
        LaidText made;
        made.layout = std::make_unique<QTextLayout>(laidString, font);
        QTextLayout& fresh = *made.layout;
        QTextOption option;
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        fresh.setTextOption(option);
        if (underlined >= 0 && underlined < shown.size()) {
            QTextLayout::FormatRange range;
            range.start = underlined;
            range.length = 1;
            range.format.setFontUnderline(true);
            fresh.setFormats({range});
        }
        fresh.beginLayout();
        qreal y = 0;
        for (;;) {
            QTextLine line = fresh.createLine();
            if (!line.isValid()) break;
            if (wrap)
                line.setLineWidth(std::max(width, 1));
            else if (single)
                line.setNumColumns(int(fresh.text().size()));
            else
                line.setLineWidth(1e6);
            line.setPosition(QPointF(0, y));
            made.tops.push_back(y);
            y += line.height();
        }
        fresh.endLayout();
        made.height = y;
        found = laid.emplace(key, std::move(made)).first;
    }
    QTextLayout& layout = *found->second.layout;
    // Placed afresh each time: the lines stand where the last call put them.
    for (int i = 0; i < layout.lineCount(); ++i)
        layout.lineAt(i).setPosition(QPointF(0, found->second.tops[size_t(i)]));
    const qreal textHeight = found->second.height;

    // Lines placed in the rectangle.
    qreal top = rect.top();
    if (single && (format & DT_VCENTER)) top = rect.top() + (height - textHeight) / 2;
    if (single && (format & DT_BOTTOM)) top = bottom - textHeight;
    // A turned font (escapement in tenths of a degree, counterclockwise)
    // turns each line about its reference point: the top left of the
    // place the line has unturned.
    const qreal turn = -lf.escapement / 10.0;
    const auto turned = [turn](const QTextLine& line) {
        const QPointF at = line.position();
        return QTransform().translate(at.x(), at.y()).rotate(turn).translate(-at.x(), -at.y());
    };
    QRectF covered;
    QPainterPath background;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        const qreal w = line.naturalTextWidth();
        qreal left = rect.left();
        if (format & DT_CENTER) left = rect.left() + (width - w) / 2;
        if (format & DT_RIGHT) left = right - w;
        line.setPosition(QPointF(std::floor(left), std::floor(top + line.y())));
        // Whole pixels, as GDI's cells: placed at a pixel at or before its
        // place, a line's box still reaches the edge it is aligned to.
        const QPolygonF box =
            turned(line).map(QRectF(line.position(), QSizeF(std::ceil(w), std::ceil(line.height()))));
        covered |= box.boundingRect();
        background.addPolygon(box);
    }
    if (inked) *inked = covered.toAlignedRect();
    if (shown.isEmpty()) return int(std::lround(textHeight));

    t.beforePainter();
    auto d = gfx::Surface::draw(t.surface, t.dc.get());
    if (!d) return 0;
    d->setTransform(QTransform());
    d->setRenderHint(QPainter::Antialiasing, false);
    d->setRenderHint(QPainter::TextAntialiasing, false);
    d->setCompositionMode(QPainter::CompositionMode_SourceOver);
    d->setOpacity(1);
    QRegion clip(t.bounds);
    if (!(format & DT_NOCLIP)) clip &= QRect(rect.left(), rect.top(), std::max(width, 0), std::max(height, 0));
    if (t.dc->clipped) clip &= t.dc->clip;
    d->setClipRegion(clip);
    if (t.dc->bkMode == OPAQUE) d->fillPath(background, QColor(detail::toRgb(t.dc->bkColor)));
    d->setPen(QColor(detail::toRgb(t.dc->textColor)));
    if (turn == 0) {
        layout.draw(&*d, QPointF(0, 0));
    } else {
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            d->setTransform(turned(line));
            line.draw(&*d, QPointF(0, 0));
        }
        d->setTransform(QTransform());
    }
    t.touched(covered.toAlignedRect() & clip.boundingRect());
    return std::max(1, int(std::lround(textHeight)));
}

}  // namespace pw::gdi
