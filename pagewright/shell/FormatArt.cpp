/*
 * Draws the format dialog's pictures on demand, with no image files behind them. formatArt looks
 * the name up in a table of makers and runs the one it finds; the makers share small shape
 * routines, and each hands its drawing steps to paintedFormatArt, which supplies the white canvas,
 * pen and brush. Only the table is kept between calls, so every call paints its picture again.
 * Names must match exactly, case included.
 */
#include "pagewright/shell/FormatArt.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPolygon>

#include <functional>

namespace pagewright::shell {

namespace {

const QColor kFormatInk(0x33, 0x44, 0x66);

QPixmap paintedFormatArt(QSize size, const std::function<void(QPainter&)>& paint)
{
    // RGB32 carries no alpha, so the white ground stays real white in the finished pixmap and can
    // serve as the transparent colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(kFormatInk);
    p.setBrush(kFormatInk);
    paint(p);
    // The painter lets go of the image before it is converted.
    p.end();
    return QPixmap::fromImage(image);
}

// A downward triangle filling the width.
void formatDownMark(QPainter& p, int w, int h)
{
    // For 9 × 8 the corners are (0, 0), (8, 0) and (4, 7); for 7 × 5 they are (0, 0), (6, 0) and
    // (3, 4). An odd width puts the tip exactly in the middle.
    p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(w - 1, 0), QPoint((w - 1) / 2, h - 1)}));
}

QPixmap formatLetterIcon(const QString& letter, bool bold, bool italic, bool underline)
{
    return paintedFormatArt({16, 16}, [&](QPainter& p) {
        QFont f(QStringLiteral("Sans Serif"));
        // A size in pixels, not points, keeps the letter's height in the 16-pixel square
        // independent of the screen's resolution.
        f.setPixelSize(12);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    });
}

// Four lines of text aligned 0 left, 1 centre, 2 right.
QPixmap formatAlignIcon(int alignment)
{
    return paintedFormatArt({16, 16}, [alignment](QPainter& p) {
        const int widths[] = {12, 8, 12, 8};
        for (int i = 0; i < 4; ++i) {
            const int w = widths[i];
            // The 12-wide lines start at 2 in all three cases; only the 8-wide ones move, to 2, 4
            // or 6. The rows lie at 3, 6, 9 and 12.
            const int x = alignment == 0 ? 2 : alignment == 1 ? (16 - w) / 2 : 14 - w;
            p.drawLine(x, 3 + 3 * i, x + w - 1, 3 + 3 * i);
        }
    });
}

// A block of two lines at the top, middle or bottom of a frame.
QPixmap formatLineAlignIcon(int lineAlignment)
{
    return paintedFormatArt({16, 16}, [lineAlignment](QPainter& p) {
        // With the ink brush left on, the frame would be filled and the two lines would vanish in
        // it.
        p.setBrush(Qt::NoBrush);
        p.drawRect(1, 1, 13, 13);
        // The pair lies at rows 4 and 6, 7 and 9, or 10 and 12, inside the frame, whose edges are
        // at 1 and 14.
        const int y = lineAlignment == 0 ? 4 : lineAlignment == 1 ? 7 : 10;
        p.drawLine(4, y, 11, y);
        p.drawLine(4, y + 2, 11, y + 2);
    });
}

}  // namespace

QPixmap formatArt(const QString& name)
{
    static const QHash<QString, std::function<QPixmap()>> makers = {
        {QStringLiteral("btnForeColor"),
         [] {
             return paintedFormatArt({35, 18}, [](QPainter& p) {
                 p.setBrush(QColor(0xEE, 0xEE, 0xEE));
                 // A one-pixel outline reaches one past the given size, so 34 × 17 covers the full
                 // 35 × 18 picture.
                 p.drawRect(0, 0, 34, 17);
                 p.setBrush(kFormatInk);
                 p.drawPolygon(QPolygon({QPoint(24, 7), QPoint(30, 7), QPoint(27, 10)}));
             });
         }},
        {QStringLiteral("imgArrow"),
         [] {
             return paintedFormatArt({9, 8}, [](QPainter& p) { formatDownMark(p, 9, 8); });
         }},
        {QStringLiteral("imgArrow2"),
         [] {
             return paintedFormatArt({7, 5}, [](QPainter& p) { formatDownMark(p, 7, 5); });
         }},
        {QStringLiteral("imgArrow3"),
         [] {
             return paintedFormatArt({7, 5}, [](QPainter& p) { formatDownMark(p, 7, 5); });
         }},
        {QStringLiteral("imgBold"), [] { return formatLetterIcon(QStringLiteral("B"), true, false, false); }},
        {QStringLiteral("imgItalic"), [] { return formatLetterIcon(QStringLiteral("I"), false, true, false); }},
        {QStringLiteral("imgUnderline"), [] { return formatLetterIcon(QStringLiteral("U"), false, false, true); }},
        {QStringLiteral("imgLeft"), [] { return formatAlignIcon(0); }},
        {QStringLiteral("imgCenter"), [] { return formatAlignIcon(1); }},
        {QStringLiteral("imgRight"), [] { return formatAlignIcon(2); }},
        {QStringLiteral("imgTop"), [] { return formatLineAlignIcon(0); }},
        {QStringLiteral("imgVCenter"), [] { return formatLineAlignIcon(1); }},
        {QStringLiteral("imgBottom"), [] { return formatLineAlignIcon(2); }},
        {QStringLiteral("imgFont"), [] { return formatLetterIcon(QStringLiteral("A"), true, false, false); }},
        {QStringLiteral("imgFontsize"), [] { return formatLetterIcon(QStringLiteral("aA"), false, false, false); }},
    };
    const auto it = makers.find(name);
    return it == makers.end() ? QPixmap() : (*it)();
}

}  // namespace pagewright::shell
