#pragma once
// The work area's published enumerations (the orientation enumeration is
// the layer's, layers/Enums.h).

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

}  // namespace layerdeck
