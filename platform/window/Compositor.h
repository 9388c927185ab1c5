#pragma once
// Whether the desktop shows translucent top-level windows as translucent and
// lets the program place its own top-level windows: the X11 platform with a
// compositing manager running (the owner of the screen's "_NET_WM_CM_S<n>"
// selection). Never Wayland, nor a platform without a display (offscreen).
// Asked anew at every call: a compositing manager may start or stop at any
// time. Needs the application object; on its thread.

#include "platform/window/Api.h"

namespace pw::window {

PW_WINDOW_API bool desktopComposites();

}  // namespace pw::window
