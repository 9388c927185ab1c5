#pragma once
// The work area's, the work space's and the tooltip's published
// enumerations (the orientation enumeration is the layer's, layers/Enums.h).

#include <cstdint>

namespace layerdeck {

enum qoAreaLayoutForEnum : int32_t {
    qoaLayoutForInitial = 0,
    qoaLayoutForResize = 1,
    qoaLayoutForOthers = 2,
};

enum qoDirectEnum : int32_t {
    qodLeft = 1,
    qodRight = 2,
    qodUp = 4,
    qodDown = 8,
};

enum qoScrollTypeEnum : int32_t {
    qoScrollLine = 0,
    qoScrollPage = 1,
    qoScrollToLimit = 2,
    qoScrollMouseWheel = 3,
    qoScrollThumbPosition = 4,
    qoScrollThumbTrack = 5,
};

enum qoRequireDrawOccurByEnum : int32_t {
    qordOccurByAreaShift = 0,
    qordOccurByAreaResize = 1,
};

// The work space's State: what a press on the canvas does.
enum qoWorkSpaceStateEnum : int32_t {
    qoWSStateSelect = 0,  // clicking selects
    qoWSStateNew = 1,     // pressing and dragging draws the rectangle of a new layer
};

// The work space's Action: the mouse action under way. Only the value 1 is
// published by name (and never set); the others are 0 none, 2 drag-select
// (also the new-layer rectangle), 3 resize by a handle, 4 drag-drop move,
// 5 drag.
enum qoWsActionEnum : int32_t {
    qoWsACtrlSelect = 1,
};

// The tooltip's BackStyle.
enum qoToolTipFillStyleEnum : int32_t {
    qoTTFNormal = 1,  // plain
    qoTTFGdtH = 2,    // horizontal gradient
    qoTTFGdtV = 3,    // vertical gradient
    qoTTFPict = 4,    // tiled picture
};

// The tooltip's ToolTipStyle.
enum qoTooTipStyleEnum : int32_t {
    qoTTSStandard = 0,  // rectangle
    qoTTSBalloon = 1,
};

}  // namespace layerdeck
