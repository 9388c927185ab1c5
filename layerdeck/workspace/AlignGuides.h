#pragma once
// Alignment guides between a moved layer and another: which edges line up
// (EdgeAlignFlags) and the 1-pixel lines that show it (DrawAlignGuides).
// The key move and the drag move of the work space share them.
//
// Flags: 1 equal lefts, 2 equal tops, 4 equal rights, 8 equal bottoms,
// 16 the moved left on the other's right, 32 the other's left on the moved
// right, 64 the moved top on the other's bottom, 128 the other's top on the
// moved bottom. Guides: for 1 or 16 a vertical line at the moved left
// edge, for 4 or 32 at its right edge, each from the smaller top to the
// larger bottom; for 2 or 64 a horizontal line at its top, for 8 or 128 at
// its bottom, each from the smaller left to the larger right.

#include "layerdeck/Api.h"
#include "paintwell/gdiplus/Records.h"

#include <QImage>

#include <cstdint>

namespace layerdeck {

// The guides' colour as a COLORREF: red 65, green 105, blue 225.
inline constexpr uint32_t kAlignGuideColor = 14772545;

LAYERDECK_API int32_t EdgeAlignFlags(const paintwell::RECT& moved, const paintwell::RECT& other);
// Draws on the picture (pixels outside it are skipped).
LAYERDECK_API void DrawAlignGuides(QImage& picture, const paintwell::RECT& moved, const paintwell::RECT& other,
                                   int32_t flags);

}  // namespace layerdeck
