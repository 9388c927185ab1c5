#include "pagewright/media/WarningPanel.h"

#include "platform/OleColor.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/GdiText.h"
#include "platform/graphics/Surface.h"

#include <QPainter>
#include <QPainterPath>

namespace pagewright {

namespace gdi = pw::gdi;

const QImage& warningPicture()
{
    static const QImage picture = [] {
        QImage image(131, 109, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath triangle;
        triangle.moveTo(65.5, 6);
        triangle.lineTo(125, 103);
        triangle.lineTo(6, 103);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(96, 64, 0), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 204, 0));
        p.drawPath(triangle);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 30, 0));
        p.drawRoundedRect(QRectF(59, 34, 13, 42), 5, 5);
        p.drawEllipse(QRectF(58, 82, 15, 15));
        return image;
    }();
    return picture;
}

QRect warningPanelRect(int width, int height)
{
    return QRect(width / 2 - kWarningPanelWidth / 2, height / 2 - kWarningPanelHeight / 2, kWarningPanelWidth,
                 kWarningPanelHeight);
}

void paintWarningPanel(uint32_t dc, QPoint at, const QString& text, int textHeight)
{
    const uint32_t face = pw::translateOleColor(0x8000000Fu).value_or(0xC0C0C0);
    const QColor faceColor(int(face & 0xFF), int((face >> 8) & 0xFF), int((face >> 16) & 0xFF));
    const uint32_t brush = gdi::createSolidBrush(face);
    gdi::fillRect(dc, at.x(), at.y(), at.x() + kWarningPanelWidth, at.y() + kWarningPanelHeight, brush);
    gdi::deleteObject(brush);

    // The picture at its shown size on the panel's face, copied as a bitmap.
    QImage shown(83, 69, QImage::Format_RGB32);
    shown.fill(faceColor);
    {
        QPainter p(&shown);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(shown.rect(), warningPicture());
    }
    const uint32_t bitmap = gdi::createBitmapOn(std::make_shared<pw::gfx::Surface>(shown));
    const uint32_t memory = gdi::createCompatibleDC(dc);
    const uint32_t displaced = gdi::selectObject(memory, bitmap);
    gdi::bitBlt(dc, at.x() + 56, at.y() + 8, shown.width(), shown.height(), memory, 0, 0);
    gdi::selectObject(memory, displaced);
    gdi::deleteDC(memory);
    gdi::deleteObject(bitmap);

    // The text in the panel's 9-point face.
    pw::gdi::LogFont logFont = gdi::defaultUiFont();
    logFont.height = -12;
    const uint32_t font = gdi::createFontIndirect(logFont);
    const uint32_t oldFont = gdi::selectObject(dc, font);
    const int oldMode = gdi::setBkMode(dc, gdi::TRANSPARENT);
    const uint32_t oldColor = gdi::setTextColor(dc, 0);
    // Unclipped: a face with more leading than the label's still shows both lines.
    gdi::drawText(dc, text, -1, QRect(at + QPoint(40, 88), QSize(134, textHeight)),
                  gdi::DT_WORDBREAK | gdi::DT_NOPREFIX | gdi::DT_NOCLIP);
    gdi::setTextColor(dc, oldColor);
    gdi::setBkMode(dc, oldMode);
    gdi::selectObject(dc, oldFont);
    gdi::deleteObject(font);
}

}  // namespace pagewright
