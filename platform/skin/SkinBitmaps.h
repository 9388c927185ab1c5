#pragma once
// The five skin bitmaps, built from constants and shared by every skinned
// widget; read, never written, once built (the user-interface thread only).
//
//   bitmap           size     layout
//   ButtonSkin       7 × 84   push-button faces 7 × 21, stacked: y 0 normal,
//                             21 hot, 42 pressed, 63 disabled
//   ComboButtonSkin  15 × 18  x 0–3 hot drop-button face, x 4–7 pressed face;
//                             x 8–14: rows 0–3 the arrow 7 × 4, rows 4–7 the
//                             disabled arrow, the rest key colour
//   MarkSkin         18 × 24  check mark 9 × 8 at (0, 0), disabled at (9, 0);
//                             indeterminate mark 7 × 7 at (1, 9), disabled at
//                             (10, 9); option dot 5 × 5 at (2, 18), disabled
//                             at (11, 18); everything else key colour
//   OptionSkin       13 × 52  option circles 13 × 13, stacked: y 0 normal, 13
//                             hot, 26 pressed, 39 disabled; key colour
//                             outside each circle
//   HeaderSkin       9 × 20   header-item strips 3 × 20: x 0 normal, 3 hot,
//                             6 pressed
//
// The key colour is RGB(255, 0, 255). The art: blue frames, light-blue and
// white faces, green marks.

#include "platform/skin/Api.h"
#include "platform/skin/SkinDraw.h"

namespace pw::skin {

struct SkinBitmaps {
    MemorySurface ButtonSkin;
    MemorySurface ComboButtonSkin;
    MemorySurface MarkSkin;
    MemorySurface OptionSkin;
    MemorySurface HeaderSkin;
    // Every pixel of the five is written once.
    int pixelsWritten = 0;
};

PW_SKIN_API SkinBitmaps BuildSkinBitmaps();

}  // namespace pw::skin
