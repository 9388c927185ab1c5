#pragma once
// The desktop services (platform/WindowGeometry.h) with the window layer's
// own answers: the client and window rectangles and screen-to-client of our
// windows, and the window under a point (the widget Qt finds there). Tests
// pass the services they drive by hand (cursor position, key state, the
// window under the cursor, the screen); what they leave empty answers as
// in production.

#include "platform/WindowGeometry.h"
#include "platform/window/Api.h"

namespace pw::window::desktop {

PW_WINDOW_API void install(windowGeometry::Services services);
// The window layer's answers alone.
PW_WINDOW_API void reset();
// Installs the window layer's answers when no services are installed.
PW_WINDOW_API void ensureInstalled();

}  // namespace pw::window::desktop
