#pragma once
// Helpers shared by the GDI+ layer's sources (not published to users).

#include "platform/graphics/GdipTypes.h"
#include "platform/graphics/Startup.h"

#define PW_GDIP_STARTED()                                                               \
    do {                                                                                \
        if (!::pw::gdip::isStarted()) return ::pw::gdip::Status::GdiplusNotInitialized; \
    } while (0)

namespace pw::gdip {

inline gfx::HandleTable& table() { return gfx::HandleTable::instance(); }

}  // namespace pw::gdip
