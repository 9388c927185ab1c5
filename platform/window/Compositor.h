#pragma once
// Whether the desktop shows translucent top-level windows as translucent and
// lets the program place its own top-level windows: the X11 platform with a
// compositing manager running (the owner of the screen's "_NET_WM_CM_S<n>"
// selection). Never Wayland, nor a platform without a display (offscreen).
// Asked anew at every call: a compositing manager may start or stop at any
// time. Needs the application object; on its thread.

#include "platform/window/Api.h"
#include "platform/window/Messages.h"

#include <QImage>
#include <QRect>

#include <cstdint>

namespace pw::window {

PW_WINDOW_API bool desktopComposites();

// A drop shadow on such a desktop: two translucent strips along a window's
// right and bottom edges, depth pixels deep. Their pixels, rows counted
// from the bottom (row 0 is the bottom row), column 0 next to the window;
// soft strips fade out, hard ones are solid.
namespace shadowmap {
PW_WINDOW_API int rightAlpha(int x, int y, int w, int h, bool soft);
PW_WINDOW_API int bottomAlpha(int x, int y, int w, int h, bool soft);
// The clear outer top corner of the right strip.
PW_WINDOW_API bool lunaClear(int x, int y, int w, int h);
// The strip as a premultiplied image (top row first, as images are).
PW_WINDOW_API QImage strip(bool right, int w, int h, uint32_t colorref, bool soft, bool luna);
PW_WINDOW_API QRect rightRect(const WindowPos& form, int depth);
PW_WINDOW_API QRect bottomRect(const WindowPos& form, int depth);
}  // namespace shadowmap

}  // namespace pw::window
