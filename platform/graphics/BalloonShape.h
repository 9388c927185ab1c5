#pragma once
// The shape of a tip window: a box with rounded corners and, for a
// balloon, a stem (kBalloonStem pixels high) above or below the box that
// points at the tracking point. Shared by every tooltip of the program.

#include "platform/Api.h"

#include <QRegion>

#include <cstdint>

namespace pw::gfx {

constexpr int kBalloonStem = 17;

// The region of a box W × h with stem offsets tx, ty (tx > 0: the stem on
// the left, else on the right; ty > 0: the box below the stem, else
// above): the balloon's region, or an empty region for the rectangle style
// or an empty box.
PW_PLATFORM_API QRegion balloonShape(int32_t W, int32_t h, int32_t tx, int32_t ty, bool balloon);

}  // namespace pw::gfx
