/*
 * Turns a QTextDocument into one short string, so that a test can compare text, formats and table
 * positions with a literal in a single check. describe() walks the blocks in order, puts each
 * paragraph's format and cell position in front, and adds the text and format of each fragment.
 * Values equal to the defaults are left out, so plain text comes out as itself. The picture helper
 * supplies encoded image data for tests to embed in their RTF.
 */
#pragma once
// Helpers for the rich-text tests: a GUI application for fonts, a compact
// description of a document's blocks and format runs, and a small picture.

#include "GuiApp.h"
#include "PictureFiles.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <memory>

namespace richtexttest {

using testsupport::ScopedGuiApp;

// Four significant digits without trailing zeros: 48 gives "48" and 10.5 gives "10.5". From 10000
// on the result switches to an exponent, 12000 giving "1.2e+04".
inline QString px(double v) { return QString::number(v, 'g', 4); }

// One fragment's formatting that differs from the defaults (12 pt, black, no
// font named), e.g. "b,i,20pt,fg=#ff0000,f=Arial".
inline QString describeFormat(const QTextCharFormat& f)
{
    QStringList attrs;
    // A picture is described by its size alone; the character attributes below are not looked at.
    if (f.isImageFormat()) {
        const QTextImageFormat image = f.toImageFormat();
        attrs << QStringLiteral("img=%1x%2").arg(px(image.width()), px(image.height()));
        return attrs.join(u',');
    }
    if (f.fontWeight() >= QFont::Bold) attrs << QStringLiteral("b");
    if (f.fontItalic()) attrs << QStringLiteral("i");
    if (f.underlineStyle() != QTextCharFormat::NoUnderline) attrs << QStringLiteral("u");
    if (f.fontStrikeOut()) attrs << QStringLiteral("s");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) attrs << QStringLiteral("sup");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) attrs << QStringLiteral("sub");
    // An unset size reads as 0, so without hasProperty unformatted text would be described as
    // "0pt".
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() != 12)
        attrs << px(f.fontPointSize()) + QStringLiteral("pt");
    // An unset brush still has a colour, black; asking for the property tells an explicit colour
    // from none.
    if (f.hasProperty(QTextFormat::ForegroundBrush)) attrs << QStringLiteral("fg=") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush)) attrs << QStringLiteral("bg=") + f.background().color().name();
    if (!f.fontFamilies().toStringList().isEmpty())
        attrs << QStringLiteral("f=") + f.fontFamilies().toStringList().join(u'/');
    return attrs.join(u',');
}

// A paragraph's formatting that differs from the defaults, e.g. "c,li=48".
inline QString describeBlock(const QTextBlockFormat& f)
{
    QStringList attrs;
    // Left alignment adds nothing to the description, like the other defaults.
    if (f.alignment() & Qt::AlignHCenter) attrs << QStringLiteral("c");
    if (f.alignment() & Qt::AlignRight) attrs << QStringLiteral("r");
    if ((f.alignment() & Qt::AlignJustify) == Qt::AlignJustify) attrs << QStringLiteral("j");
    // Lengths are in the document's pixels, not twips: \li720 shows as li=48.
    if (f.leftMargin()) attrs << QStringLiteral("li=") + px(f.leftMargin());
    if (f.rightMargin()) attrs << QStringLiteral("ri=") + px(f.rightMargin());
    if (f.textIndent()) attrs << QStringLiteral("fi=") + px(f.textIndent());
    if (f.topMargin()) attrs << QStringLiteral("sb=") + px(f.topMargin());
    if (f.bottomMargin()) attrs << QStringLiteral("sa=") + px(f.bottomMargin());
    // The number after "lh" is Qt's height type. \sl360\slmult1 gives lh1=150, which is
    // proportional height at 150 percent.
    if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
        attrs << QStringLiteral("lh%1=%2").arg(f.lineHeightType()).arg(px(f.lineHeight()));
    // The number after "tab" is Qt's tab type, 0 for left and 1 for right, as in
    // "tab0=48,tab1=192".
    for (const QTextOption::Tab& tab : f.tabPositions())
        attrs << QStringLiteral("tab%1=%2").arg(tab.type).arg(px(tab.position));
    return attrs.join(u',');
}

// Blocks joined by " | "; each block is "<paragraph format>" (when any),
// "(row,column)" inside a table, then its fragments as text{format}.
inline QString describe(const QTextDocument& doc)
{
    QStringList blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString out;
        // currentTable() is null outside tables. A cell with two paragraphs shows its position
        // twice, as in "(0,1)B | (0,1)".
        QTextCursor at(block);
        if (QTextTable* table = at.currentTable()) {
            const QTextTableCell cell = table->cellAt(block.position());
            out += QStringLiteral("(%1,%2)").arg(cell.row()).arg(cell.column());
        }
        if (const QString p = describeBlock(block.blockFormat()); !p.isEmpty()) out += u'<' + p + u'>';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString text = fragment.text();
            // Pictures stand in the text as the object replacement character and forced line
            // breaks as the line separator; both become visible signs here.
            text.replace(QChar::ObjectReplacementCharacter, QStringLiteral("#"));
            text.replace(QChar::LineSeparator, QStringLiteral("/"));
            out += text;
            if (const QString f = describeFormat(fragment.charFormat()); !f.isEmpty()) out += u'{' + f + u'}';
        }
        // Empty blocks are added too, so a trailing empty paragraph shows as a final " | ".
        blocks << out;
    }
    return blocks.join(QStringLiteral(" | "));
}

// Returns the raw file bytes; callers apply toHex() before placing them in a \pict group.
inline QByteArray pngBytes(int width, int height, QColor color)
{
    return testsupport::encodedPicture("PNG", {width, height}, color);
}

}  // namespace richtexttest
