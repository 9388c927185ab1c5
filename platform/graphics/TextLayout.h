#pragma once
// The one text layout of the graphics layer, on QTextLayout, for drawing
// and measuring alike (so the measured box is the box drawn in): lines
// broken at word boundaries (anywhere when a word is wider than the box),
// aligned near, centre or far in the box and as a block at its top, middle
// or bottom; a line also ends at every CR LF, LF and CR; with every
// string-format option:
// - right-to-left text, where near is the right edge; vertical text, the
//   lines running down and following each other leftwards;
// - no wrap; line limit (only whole lines show); no clip; trailing spaces
//   measured; no font fallback;
// - trimming of the last line shown when text is left over (and of
//   unwrapped lines wider than the box): at a character, at a word, or
//   with an ellipsis after a character or a word or in the middle (path);
// - hotkey prefix: '&' marks the next character, shown underlined or
//   hidden ("&&" is one '&'), or the text as it is;
// - tab stops; national digits for the languages that have their own;
// - end padding: a sixth of the em at each end of a line, inside the box
//   (GDI+'s default format; the typographic one has none).

#include "platform/Api.h"

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace pw::gfx {

struct TextOptions {
    int32_t alignment = 0;        // 0 near, 1 centre, 2 far
    int32_t lineAlignment = 0;    // the same, vertically
    uint32_t flags = 0;           // GDI+ string format flags
    int32_t trimming = 1;         // none 0, character, word, ellipsis character, word, path 5
    int32_t hotkeyPrefix = 0;     // none 0, show 1, hide 2
    std::vector<qreal> tabStops;  // positions from the line's start, in pixels
    int32_t digitLanguage = 0;    // a language identifier
    int32_t digitMethod = 0;      // user 0, none 1, national 2, traditional 3
    bool endPadding = true;
    bool operator==(const TextOptions&) const = default;
};

// String-format flags the layout reads.
namespace textflag {
constexpr uint32_t kRightToLeft = 0x1;
constexpr uint32_t kVertical = 0x2;
constexpr uint32_t kNoFontFallback = 0x400;
constexpr uint32_t kMeasureTrailingSpaces = 0x800;
constexpr uint32_t kNoWrap = 0x1000;
constexpr uint32_t kLineLimit = 0x2000;
constexpr uint32_t kNoClip = 0x4000;
}  // namespace textflag

// What a layout covers: the box around its lines (end padding included),
// the characters of the text that show (trimmed ones do not) and the lines.
struct TextExtent {
    QRectF box;
    int32_t codepointsFitted = 0;
    int32_t linesFilled = 0;
};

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
    friend TextExtent drawText(QPainter&, const QString&, const QFont&, const QRectF&, const TextOptions&, LastLayout&);
    std::unique_ptr<QTextLayout> layout_;
    QString text_;
    QFont font_;
    QSizeF size_;
    TextOptions options_;
    int dpiX_ = 0, dpiY_ = 0;
    TextExtent extent_;  // at the box's origin
};

// The text with its line breaks as the layout takes them: CR LF, LF and CR
// each become one U+2028 (QTextLayout breaks lines only there). from, when
// given, receives for each unit of the result the index in text it came from.
PW_PLATFORM_API QString separateLines(const QString& text, std::vector<int>* from = nullptr);

// Lays out and draws text in the box with the painter's pen as the ink. A
// box of width or height 0 is not limited that way, and text aligns on its
// edge there (centred text centres on it). Answers what the text covers,
// in the painter's coordinates. Reuses the last layout when it fits.
PW_PLATFORM_API TextExtent drawText(QPainter& painter, const QString& text, const QFont& font, const QRectF& box,
                                    const TextOptions& options, LastLayout& last);
// The same layout without drawing.
PW_PLATFORM_API TextExtent measureText(const QString& text, const QFont& font, const QRectF& box,
                                       const TextOptions& options);

// The same layout as outlines, in the box's coordinates on a 96 DPI
// device: every glyph's contours (and underlines and strike-outs as their
// areas), not clipped to the box.
PW_PLATFORM_API QPainterPath outlineText(const QString& text, const QFont& font, const QRectF& box,
                                         const TextOptions& options);

}  // namespace pw::gfx
