#pragma once
// The library's ten cursors: 32 × 32 pictures drawn by code (LibraryCursors.cpp)
// with their hot spots, made once per process by Global.Load and kept in
// memory; no cursor file is ever written. Until then none is loaded and
// a work area shows the arrow for every value.

#include "layerdeck/Api.h"

#include <QImage>
#include <QPoint>

#include <cstdint>

namespace layerdeck {

struct LibraryCursor {
    QImage image;  // 32 × 32 ARGB; the folder in black, white and transparent only
    QPoint hotSpot;
};

// Makes the ten cursors unless they are made; a second call changes nothing.
LAYERDECK_API void LoadLibraryCursors();
// One of the ten values of the table.
LAYERDECK_API bool isLibraryPointer(int32_t mousePointer);
// The cursor of a MousePointer value (qoMousePointerEnum), or null for any
// other value and before LoadLibraryCursors.
LAYERDECK_API const LibraryCursor* libraryCursor(int32_t mousePointer);

}  // namespace layerdeck
