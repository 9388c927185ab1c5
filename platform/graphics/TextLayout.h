#pragma once
// The one text layout of the graphics layer, on QTextLayout: lines broken
// at word boundaries (anywhere when a word is wider than the box), aligned
// near, centre or far in the box and as a block at its top, middle or
// bottom. DrawString uses it; measuring and the other string-format
// options extend it.

#include "platform/Api.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>

class QPainter;
class QTextLayout;

namespace pw::gfx {

struct TextOptions {
    int32_t alignment = 0;      // 0 near, 1 centre, 2 far
    int32_t lineAlignment = 0;  // the same, vertically
    uint32_t flags = 0;         // GDI+ string format flags
};

// String-format flags the layout reads.
namespace textflag {
constexpr uint32_t kNoWrap = 0x1000;
constexpr uint32_t kNoClip = 0x4000;
}  // namespace textflag

// The layout drawText made last, kept by a caller that often draws the same
// string (a graphics): a layout depends only on the text, the font, the
// box's size, the options and the device's resolution, and draws the same
// pixels at any position. Used by one thread at a time.
class PW_PLATFORM_API LastLayout {
public:
    LastLayout();
    ~LastLayout();
    LastLayout(const LastLayout&) = delete;
    LastLayout& operator=(const LastLayout&) = delete;

private:
    friend QRectF drawText(QPainter&, const QString&, const QFont&, const QRectF&, const TextOptions&, LastLayout&);
    std::unique_ptr<QTextLayout> layout_;
    QString text_;
    QFont font_;
    QSizeF size_;
    TextOptions options_;
    int dpiX_ = 0, dpiY_ = 0;
    QRectF covered_;  // at the box's origin
};

// Lays out and draws text in the box with the painter's pen as the ink. A
// box of width or height 0 is not limited that way, and text aligns on its
// edge there (centred text centres on it). Answers the area
// covered by the text, in the painter's coordinates. Reuses the last layout
// when it fits.
PW_PLATFORM_API QRectF drawText(QPainter& painter, const QString& text, const QFont& font, const QRectF& box,
                                const TextOptions& options, LastLayout& last);
// The same layout without drawing.
PW_PLATFORM_API QRectF measureText(const QString& text, const QFont& font, const QRectF& box,
                                   const TextOptions& options);

}  // namespace pw::gfx
