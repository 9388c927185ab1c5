#pragma once
// Where the cursor is and where windows are, for the graphics classes that
// build rectangles and points from them. The host-window layer installs the
// real answers; tests install their own. Until then the cursor is at
// QCursor::pos() (0, 0 without a GUI application) and no window is known.

#include "platform/Api.h"
#include "platform/graphics/Gdi.h"

#include <QPoint>
#include <QRect>

#include <functional>

namespace pw::gfx {

struct ScreenInfo {
    std::function<QPoint()> cursorPos;
    // Screen rectangle of a window, and its client area in its own
    // coordinates; false for an unknown window.
    std::function<bool(gdi::WindowId, QRect&)> windowRect;
    std::function<bool(gdi::WindowId, QRect&)> clientRect;
};

// Installs a provider; an empty function keeps the default answer.
PW_PLATFORM_API void setScreenInfo(ScreenInfo info);
PW_PLATFORM_API QPoint cursorPos();
PW_PLATFORM_API bool windowRect(gdi::WindowId window, QRect& rect);
PW_PLATFORM_API bool clientRect(gdi::WindowId window, QRect& rect);

}  // namespace pw::gfx
