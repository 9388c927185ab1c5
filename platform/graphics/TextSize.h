#pragma once
// The sizes text may have. A size (of a font, in its own unit) is above 0
// and at most the side of the largest surface; a font's pixel size is
// rounded into that range whatever it came from, so that no conversion of
// a size overflows.

#include <algorithm>
#include <cmath>

namespace pw::gfx {

inline constexpr double kMaxTextSize = 32767;

// False for 0, negatives, infinities and NaN as for sizes past the largest.
inline bool isTextSize(double size) { return size > 0 && size <= kMaxTextSize; }

// A pixel size rounded to a whole number from 0 to the largest size (NaN: 0).
inline int roundedTextPixels(double pixels)
{
    return pixels > 0 ? int(std::lround(std::min(pixels, kMaxTextSize))) : 0;
}

}  // namespace pw::gfx
