#pragma once
// The layer library's published enumerations, with their published names
// and values. Plain enums, so a value passes as the 32-bit integer that the
// members and late-bound callers take.
//
// Two of them share a name with enumerations of the graphics library but are
// other types with other values: layerdeck::qoBackStyleEnum (0 transparent,
// 1 opaque) is the layer's back style, paintwell's (1, 2) the GDI surface's;
// layerdeck::qoOrientationEnum is the layer's move directions, paintwell's
// the transition effects'. No value of one is ever passed as the other.

#include <cstdint>

namespace layerdeck {

enum qoLyHittestModeEnum : int32_t {
    qoLyHittestNone = 0,
    qoLyHittestMe = 1,
    qoLyHittestChildren = 2,
    qoLyHittestAll = 3,
};

enum qoLySelectionModeEnum : int32_t {
    qoLSMInAllIgnoreCombination = 0,
    qoLSMNoneWhileInCombination = 1,
    qoLSMInAllChildrenWhileInCombination = 2,
    qoLSMInAllPosteritiesWhileInCombination = 3,
};

enum qoLyStateEnum : int32_t {
    qoLyNormal = 0,
    qoLyOnMouseDown = 1,
    qoLyOnTrack = 2,
    qoLyOnFocus = 4,
};

enum qoLySelectMarkEnum : int32_t {
    qoLMNormalSelect = 1,
    qoLMNormalFirstSelect = 2,
    qoLMNormalFirstSelectInCombination = 4,
};

enum qoLyLockModeEnum : int32_t {
    qoLLockNone = 0,
    qoLLockSize = 1,
    qoLLockPosition = 2,
    qoLLockAll = 3,
};

enum qoLyLockFlagEnum : int32_t {
    qoLLockCurrent = 1,
    qoLLockPosterities = 2,
};

enum qoLyInfoFlagEnum : int32_t {
    qoLIFSelMark = 1,
    qoLIFSelMarkInCombination = 2,
    qoLIFAll = 3,
};

enum qoOrientationEnum : int32_t {
    qoOrientationWE = 1,
    qoOrientationNS = 2,
    qoOrientationNESW = 4,
    qoOrientationNWSE = 8,
    qoOrientationBoth = 15,
};

enum qoLyDragDropModeEnum : int32_t {
    qoLyDDNone = 0,
    qoLyDDDrag = 1,
    qoLyDDDragDrop = 2,
    qoLyDDDragWorkspace = 3,
    qoLyDDDragForm = 4,
};

enum qoLayerDragBehaviorEnum : int32_t {
    qoLDBMoveAfterDrag = 0,
    qoLDBMoveWhileDrag = 1,
};

enum qoMousePointerEnum : int32_t {
    qoMPDefault = 0,
    qoMPFolder = 1,
    qoMPCrosshair = 2,
    qoMPSizePointer = 5,
    qoMPSizeNESW = 6,
    qoMPSizeNS = 7,
    qoMPSizeNWSE = 8,
    qoMPSizeWE = 9,
    qoMPNoDrop = 12,
    qoMPHand = 16,
};

enum qoLyHandlesEnum : int32_t {
    qoLHdNone = 0,
    qoLHdLeft = 1,
    qoLHdRight = 2,
    qoLHdTop = 4,
    qoLHdBottom = 8,
    qoLHdLeftTop = 16,
    qoLHdLeftBottom = 32,
    qoLHdRightTop = 64,
    qoLHdRightBottom = 128,
    qoLHdBoth = 255,
};

enum qoLySizeOrientationEnum : int32_t {
    qoLSizeNone = 0,
    qoLSizeLeft = 1,
    qoLSizeRight = 2,
    qoLSizeTop = 4,
    qoLSizeBottom = 8,
    qoLSizeLeftTop = 16,
    qoLSizeLeftBottom = 32,
    qoLSizeRightTop = 64,
    qoLSizeRightBottom = 128,
    qoLSizeBoth = 255,
};

enum qoLyFocusAppearanceEnum : int32_t {
    qoLyFAppearanceNone = 0,
    qoLyFAppearanceFocusRect = 1,
    qoLyFAppearanceHandle = 2,
};

enum qoLyEffectModeEnum : int32_t {
    qoLEMNone = 0,
    qoLEMNormalBkg = 1,
    qoLEMAnimationBkg = 2,
    qoLEMAnimationFore = 4,
};

enum qoIconEnum : int32_t {
    qoIconError = 1,
    qoIconInfo = 2,
    qoIconWarning = 3,
};

enum qoPosRelativetoEnum : int32_t {
    qoPosRtParent = 0,
    qoPosRtWorkSpace = 1,
};

enum qoBackStyleEnum : int32_t {
    qoBackStyleTransParent = 0,
    qoBackStyleOpaque = 1,
};

}  // namespace layerdeck
