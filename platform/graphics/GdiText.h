#pragma once
// DrawText on a DC, through the surface's painter (anti-aliasing off), in
// the selected font, the text colour, and on the background colour when
// the background mode is OPAQUE.
//
// Lines: DT_SINGLELINE draws one line (line breaks shown as they are);
// otherwise DT_WORDBREAK breaks lines at word boundaries within the
// rectangle's width (anywhere in a word wider than it), and without either
// flag lines break only at line breaks; a line always ends at CR LF, LF or
// CR unless DT_SINGLELINE. Horizontal placement left, DT_CENTER
// or DT_RIGHT in the rectangle; vertical placement top, DT_VCENTER or
// DT_BOTTOM for a single line only. The text is clipped to the rectangle
// unless DT_NOCLIP. "&" underlines the next character and "&&" is one "&",
// unless DT_NOPREFIX. DT_END_ELLIPSIS shortens a line that does not fit
// with "…". A count of -1 is the whole text; a larger count than the text
// is the whole text. Answers the height of the text drawn, 0 on failure.
// DT_CALCRECT measures only: nothing is drawn, and inked receives the box
// the text would take.
//
// Fonts come from the DC's logical font record: a negative height is the
// character height in pixels, a positive one the cell height (taken as the
// pixel size); the face name maps as GDI+ fonts do (resolveFamily). A font
// with an escapement (tenths of a degree, counterclockwise) draws each line
// laid out as above, turned about the top left of its unturned place.

#include "platform/Api.h"
#include "platform/graphics/Gdi.h"

#include <QFont>
#include <QRect>
#include <QString>

namespace pw::gdi {

constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_BOTTOM = 0x8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_CALCRECT = 0x400;
constexpr uint32_t DT_NOPREFIX = 0x800;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;

// rect: the box's pixels, so its edges are left, top, left + width and
// top + height (QRect's right() and bottom() are the last pixels inside).
// inked, when given, receives the area the glyph boxes cover (device
// pixels, before clipping).
PW_PLATFORM_API int drawText(Handle dc, const QString& text, int count, const QRect& rect, uint32_t format,
                             QRect* inked = nullptr);

// The QFont a logical font record draws with.
PW_PLATFORM_API QFont qtFont(const LogFont& logFont);

}  // namespace pw::gdi
