#include "platform/graphics/GdiText.h"

#include "platform/graphics/GdiTarget.h"
#include "platform/graphics/GdipText.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/TextSize.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <numeric>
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

// What a laid-out text depends on: the font record's fields that make the
// QFont (qtFont), the format, the box width where lines break or end in
// "…" by it, and the text itself.
struct LaidKey {
    QString face, text;
    int32_t height = 0, weight = 0, width = 0;
    uint32_t format = 0;
    uint8_t italic = 0, underline = 0, strikeOut = 0;
    bool operator==(const LaidKey&) const = default;
};

struct LaidKeyHash {
    size_t operator()(const LaidKey& k) const
    {
        return qHashMulti(0, k.face, k.text, k.height, k.weight, k.width, k.format, k.italic, k.underline,
                          k.strikeOut);
    }
};

// One line's pixels in one colour, drawn once and copied after: the
// glyphs of a text that is drawn again are not looked up again. at is
// the image's place relative to the line's.
struct InkedLine {
    QImage image;
    QPoint at;
};

// A laid-out text and where its lines stood before they were placed.
struct LaidText {
    std::unique_ptr<QTextLayout> layout;
    std::vector<qreal> tops;
    qreal height = 0;
    bool shownEmpty = false;
    int inkMargin = 0;  // room around a line's boxes for ink beyond them
    std::vector<InkedLine> inked;  // per line, in inkColor; empty while none
    QRgb inkColor = 0;
    bool drawnDirect = false;  // its copies would be too large to keep
};

// The layouts of one DC: a page drawn again shapes no text again. Kept
// small; emptied when full.
struct LaidTexts {
    static constexpr size_t kMost = 512;
    static constexpr qsizetype kMostInkBytes = 8 << 20;
    static constexpr qsizetype kMostLineInkBytes = 256 << 10;
    std::unordered_map<LaidKey, LaidText, LaidKeyHash> byKey;
    qsizetype inkBytes = 0;
};

// Lines placed farther out are drawn directly, their places kept in int.
constexpr qreal kFarthestInkedLine = 1 << 30;

// Painters drawing onto these take a copied line exactly as its glyphs.
bool takesInkedLines(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || device->devicePixelRatio() != 1) return false;
    const QImage::Format f = static_cast<const QImage*>(device)->format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// Draws each placed line of the text through its inked copy, making the
// copies in this colour first. False, drawing nothing, when a copy would
// be too large to keep.
bool drawInkedLines(QPainter& d, LaidText& laid, LaidTexts& all, QRgb color)
{
    QTextLayout& layout = *laid.layout;
    if (laid.drawnDirect) return false;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QPointF place = layout.lineAt(i).position();
        if (std::abs(place.x()) > kFarthestInkedLine || std::abs(place.y()) > kFarthestInkedLine) return false;
    }
    if (laid.inked.empty() || laid.inkColor != color) {
        all.inkBytes -= std::accumulate(laid.inked.begin(), laid.inked.end(), qsizetype(0),
                                        [](qsizetype n, const InkedLine& l) { return n + l.image.sizeInBytes(); });
        laid.inked.clear();
        std::vector<InkedLine> made;
        qsizetype bytes = 0;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Lines stand at whole pixels, so the copy's pixels are the glyphs' own.
            QRectF reach = line.naturalTextRect();
            for (const QGlyphRun& run : line.glyphRuns()) reach |= run.boundingRect();
            const QRect box = reach.toAlignedRect().adjusted(-laid.inkMargin, -laid.inkMargin, laid.inkMargin,
                                                             laid.inkMargin);
            QImage image;
            if (qsizetype(box.width()) * box.height() * 4 <= LaidTexts::kMostLineInkBytes)
                image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
            if (image.isNull()) {
                laid.drawnDirect = true;
                return false;
            }
            image.fill(0);
            {
                QPainter p(&image);
                p.setRenderHint(QPainter::TextAntialiasing, false);
                p.setRenderHints(d.renderHints());
                p.setPen(QColor(color));
                p.translate(-box.topLeft());
                line.draw(&p, QPointF(0, 0));
            }
            bytes += image.sizeInBytes();
            const QPointF place = line.position();
            made.push_back({std::move(image), box.topLeft() - QPoint(int(place.x()), int(place.y()))});
        }
        if (all.inkBytes + bytes > LaidTexts::kMostInkBytes) {
            laid.drawnDirect = true;  // until the layouts are emptied
            return false;
        }
        all.inkBytes += bytes;
        laid.inked = std::move(made);
        laid.inkColor = color;
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QPointF place = layout.lineAt(i).position();
        const InkedLine& ink = laid.inked[size_t(i)];
        d.drawImage(QPoint(int(place.x()), int(place.y())) + ink.at, ink.image);
    }
    return true;
}

}  // namespace

int drawText(Handle h, const QString& text, int count, const QRect& rect, uint32_t format, QRect* inked)
{
    detail::Target t(h);
    if (!t) return 0;
    LogFont lf = defaultUiFont();
    getObject(t.dc->font, lf);
    const bool single = format & DT_SINGLELINE;
    const bool wrap = !single && (format & DT_WORDBREAK);
    const bool elide = (format & DT_END_ELLIPSIS) && !wrap;
    // The box's edges: left and top, and left + width and top + height.
    const int width = rect.width(), height = rect.height();
    const int right = rect.left() + width, bottom = rect.top() + height;

    if (!t.dc->laidText) t.dc->laidText = std::make_shared<LaidTexts>();
    auto& all = *static_cast<LaidTexts*>(t.dc->laidText.get());
    auto& laid = all.byKey;
    LaidKey key{lf.faceName,
                count < 0 || count >= text.size() ? text : text.left(count),
                lf.height,
                lf.weight,
                wrap || elide ? width : 0,
                format,
                lf.italic,
                lf.underline,
                lf.strikeOut};
    auto found = laid.find(key);
    if (found == laid.end()) {
        if (laid.size() >= LaidTexts::kMost) {
            laid.clear();
            all.inkBytes = 0;
        }
        QFont font = qtFont(lf);
        font.setStyleStrategy(QFont::NoAntialias);  // GDI text: whole pixels of the text colour
        QString shown = key.text;
        if (!single) shown = gfx::separateLines(shown);
        int underlined = -1;
        if (!(format & DT_NOPREFIX)) shown = stripPrefixes(shown, underlined);
        if (elide) shown = QFontMetricsF(font).elidedText(shown, Qt::ElideRight, std::max(width, 0));
        const QString laidString = single ? QString(shown).replace(u'\n', u' ') : shown;

        LaidText made;
        made.shownEmpty = shown.isEmpty();
        made.inkMargin = font.pixelSize() / 2 + 2;
        made.layout = std::make_unique<QTextLayout>(laidString, font);
        QTextLayout& fresh = *made.layout;
        // Keep the shaped glyphs: without this every draw shapes the text again.
        fresh.setCacheEnabled(true);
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
        found = laid.emplace(std::move(key), std::move(made)).first;
    }
    LaidText& entry = found->second;
    QTextLayout& layout = *entry.layout;
    // Placed afresh each time: the lines stand where the last call put them.
    for (int i = 0; i < layout.lineCount(); ++i) layout.lineAt(i).setPosition(QPointF(0, entry.tops[size_t(i)]));
    const qreal textHeight = entry.height;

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
    if (entry.shownEmpty || (format & DT_CALCRECT)) return int(std::lround(textHeight));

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
    const QRgb color = detail::toRgb(t.dc->textColor);
    d->setPen(QColor(color));
    if (turn == 0) {
        if (!takesInkedLines(*d) || !drawInkedLines(*d, entry, all, color)) layout.draw(&*d, QPointF(0, 0));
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
