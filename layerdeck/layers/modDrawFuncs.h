#pragma once
// The layer library's small GDI drawing toolkit, on a DC of the GDI layer.
// Every pen or brush a routine makes is deleted, and every selection
// undone, before it returns. Colours are COLORREFs unless a routine
// translates them.

#include "layerdeck/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "platform/graphics/Gdi.h"

#include <QSize>

#include <cstdint>

namespace pw {
class StdFont;
}
namespace layerdeck {
class qoLabel;
}

namespace layerdeck::modDrawFuncs {

// The OLE colour as a COLORREF (system colours from the fixed table);
// 0xFFFFFFFF (-1) for one that does not translate.
LAYERDECK_API uint32_t TranslateColor(int32_t oleColor);
// Fills (x, y, w, h) with one solid colour, right and bottom excluded.
LAYERDECK_API void FillSolidRect(int32_t hdc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color);
// The closed frame of the box with a pen of the style, width and colour:
// with width 1 it lies on the box's outermost pixels.
LAYERDECK_API void DrawFrame(int32_t hdc, int32_t penStyle, int32_t penWidth, uint32_t color, int32_t x, int32_t y,
                             int32_t w, int32_t h);
// Only the sides of the box named in the qoBorderEnum set.
LAYERDECK_API void DrawFrameSides(int32_t hdc, int32_t penStyle, int32_t penWidth, uint32_t color, int32_t x, int32_t y,
                                  int32_t w, int32_t h, int32_t sides);
LAYERDECK_API void DrawFrameRect(int32_t hdc, int32_t penStyle, int32_t penWidth, uint32_t color,
                                 const paintwell::RECT& r);
// The DrawText flags of an unrotated label.
LAYERDECK_API uint32_t LabelTextFormat(const qoLabel& label);
// The logical font a turned label draws with: the font's face and
// character set, its point size rounded half to even as a character height
// at 96 pixels per inch, weight 700 when bold else 400, antialiased
// quality, never italic, underlined or struck out; escapement and
// orientation are left 0 for the caller.
LAYERDECK_API pw::gdi::LogFont FontToLogFont(const pw::StdFont& font);
// The label with its origin at (X, Y): the opaque fill, the border, then
// the caption one pixel inside its rectangle in the label's font. Both text
// paths draw the same Unicode text. A turned label (Escapement not 0)
// draws in a font turned by Escapement degrees counterclockwise: 1 to 89
// one line at the bottom left; 270 one line from the top left, unclipped;
// any other turn from the top left.
LAYERDECK_API void DrawLabel(int32_t hdc, int32_t X, int32_t Y, const qoLabel& label, bool wideText);
// The box DrawLabel's caption takes in the label's font, without the
// one-pixel margin around it: the label shows its whole caption when its
// width and height are each 2 more, or larger.
LAYERDECK_API QSize LabelCaptionSize(const qoLabel& label);
// A one-pixel 3D border: nothing when neither flag is set, sunken when both
// are, raised otherwise; light is the button highlight, dark the 3D dark
// shadow.
LAYERDECK_API void Draw3DBorder(int32_t hdc, const paintwell::RECT& r, bool first, bool pressed);
// n + 1 nested focus rectangles (inverted pixels, so a second call erases
// them); nothing when n is negative.
LAYERDECK_API void DrawThickFocusRect(int32_t hdc, const paintwell::RECT& r, int32_t n);
// The same rectangles in screen pixels, on every shown window of the calling
// thread that they cross, each through its own DC in its client pixels.
// Nothing outside this program's windows is drawn (no display-wide DC here);
// drawing the same rectangles again restores every pixel.
LAYERDECK_API void DrawThickFocusRectOnScreen(const paintwell::RECT& r, int32_t n);

}  // namespace layerdeck::modDrawFuncs
