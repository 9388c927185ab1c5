#pragma once
// The desktop as our code asks about it: cursor position and window
// geometry (cPoint.CreateFromCursorPos, cRect.CreateFromClientRect and
// CreateFromWindowRect, the work area), whether a key is down now, the
// window under a point and the primary screen's size. The host-window layer
// (platform/window/Desktop.h) installs the answers for its windows; tests
// install their own, so they drive input by hand. Until then the cursor,
// the modifier keys and the screen are Qt's (when a GUI application runs)
// and no window is known.

#include "platform/Api.h"

#include <QPoint>
#include <QRect>
#include <QSize>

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
    std::function<bool(int vk, bool& down)> keyDown;              // a virtual key, down now
    std::function<bool(QPoint screen, int32_t& hWnd)> windowAt;   // the window under a point
    std::function<bool(QSize& size)> screenSize;                  // the primary screen
};

// Process-wide; empty members fall back to the defaults above.
PW_PLATFORM_API void install(Services services);
PW_PLATFORM_API void reset();
// The services installed, empty when none are.
PW_PLATFORM_API Services installed();

PW_PLATFORM_API bool cursorPos(QPoint& screen);
PW_PLATFORM_API bool screenToClient(int32_t hWnd, QPoint& point);
PW_PLATFORM_API bool clientRect(int32_t hWnd, QRect& client);
PW_PLATFORM_API bool windowRect(int32_t hWnd, QRect& window);
PW_PLATFORM_API bool keyDown(int vk, bool& down);
PW_PLATFORM_API bool windowAt(QPoint screen, int32_t& hWnd);
PW_PLATFORM_API bool screenSize(QSize& size);

}  // namespace pw::windowGeometry
