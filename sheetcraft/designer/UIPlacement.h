#pragma once
// How a designer places its page and the live windows over it in the host:
// the page's alignment, and the windows placed for layers (players,
// animations, hosted controls), which follow their layers on scrolls.

#include "layerdeck/layers/qoLayer.h"
#include "platform/Object.h"

#include <cstdint>
#include <functional>

namespace sheetcraft {

// Horizontal and vertical placement of the page in its host.
enum qoUIAlignmentEnum : int32_t {
    qoUIAlignmentNear = 0,
    qoUIStrAlignmentCenter = 1,
    qoUIStrAlignmentFar = 2,
};

// A live window placed on the host for a layer (a player, an animation or
// a hosted control): the layer it stands for and how to move it.
struct PlacedWindow {
    pw::Ref<layerdeck::qoLayer> layer;
    std::function<void(int32_t left, int32_t top, int32_t width, int32_t height)> move;
};

}  // namespace sheetcraft
