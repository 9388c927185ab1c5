#pragma once
// Cursor position and window geometry, as the graphics values ask for them
// (cPoint.CreateFromCursorPos, cRect.CreateFromClientRect and
// CreateFromWindowRect). The host-window layer installs the services that
// know its windows; tests install their own. Until then the cursor is Qt's
// (when a GUI application runs) and no window is known.

#include "platform/Api.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>

namespace pw::windowGeometry {

// Each service answers false when it cannot tell; it fills its output only
// when it answers true.
struct PW_PLATFORM_API Services {
    std::function<bool(QPoint& screen)> cursorPos;
    std::function<bool(int32_t hWnd, QPoint& point)> screenToClient;
    std::function<bool(int32_t hWnd, QRect& client)> clientRect;  // left and top are 0
    std::function<bool(int32_t hWnd, QRect& window)> windowRect;  // screen coordinates
};

// Process-wide; empty members fall back to the defaults above.
PW_PLATFORM_API void install(Services services);
PW_PLATFORM_API void reset();

PW_PLATFORM_API bool cursorPos(QPoint& screen);
PW_PLATFORM_API bool screenToClient(int32_t hWnd, QPoint& point);
PW_PLATFORM_API bool clientRect(int32_t hWnd, QRect& client);
PW_PLATFORM_API bool windowRect(int32_t hWnd, QRect& window);

}  // namespace pw::windowGeometry
