#pragma once
// The skin's painters: each composes one part of a control in a memory
// surface from the skin bitmaps, for the skin style to lay on in one copy.
//
// A state is 0 normal, 1 hot, 2 pressed (3 disabled for push buttons).

#include "platform/skin/Api.h"
#include "platform/skin/SkinBitmaps.h"

#include <QFont>
#include <QString>

namespace pw::skin {

enum SkinPartState { kNormal = 0, kHot = 1, kPressed = 2, kDisabled = 3 };

// A push button's state picture n on a surface of the button's size: the
// face from ButtonSkin, the caption in the box inset 2 (grey when
// disabled) and, with the focus, the focus rectangle on that box.
PW_SKIN_API void RenderButtonPicture(const MemorySurface& picture, const SkinBitmaps& bitmaps, int n,
                                     const QString& caption, const QFont& font, bool focus);

// A combo box's drop button, (kScrollBarWidth + 1) × height, with its arrow.
PW_SKIN_API MemorySurface PaintComboButton(const SkinBitmaps& bitmaps, int height, int state, bool enabled);
// A combo box, width × height: white inside a frame (and, when not editable,
// a white inner frame), the drop button at (width − kScrollBarWidth − 2, 1).
PW_SKIN_API MemorySurface PaintComboBox(const SkinBitmaps& bitmaps, int width, int height, int state, bool enabled,
                                        bool editable);
// The drop button's place in a combo box of that size.
PW_SKIN_API QRect ComboButtonBox(int width, int height);

// A check square cx × cy; check is 0 clear, 1 checked, 2 indeterminate.
PW_SKIN_API MemorySurface PaintCheckSquare(const SkinBitmaps& bitmaps, int cx, int cy, int state, int check,
                                           bool enabled);
// An option circle cx × cy on a transparent surface (what lies under the
// circle's corners shows through).
PW_SKIN_API MemorySurface PaintOptionCircle(const SkinBitmaps& bitmaps, int cx, int cy, int state, bool checked,
                                            bool enabled);

// One header item, width × height, with its text centred on one line.
PW_SKIN_API MemorySurface PaintHeaderItem(const SkinBitmaps& bitmaps, int width, int height, int state,
                                          const QString& text, const QFont& font);
// The header's background beyond its items.
PW_SKIN_API MemorySurface PaintHeaderBackground(const SkinBitmaps& bitmaps, int width, int height);

// A progress bar, width × height: a frame, white inside, and the bar over
// the fraction of the inside, from the left or, vertical, from the bottom.
// The fraction is (value − minimum) ÷ (maximum − minimum), kept within 0
// and 1; 0 for an empty range. The frame does not change when disabled.
PW_SKIN_API double ProgressFraction(int value, int minimum, int maximum);
PW_SKIN_API MemorySurface PaintProgressBar(int width, int height, double fraction, bool vertical);

}  // namespace pw::skin
