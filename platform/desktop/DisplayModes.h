#pragma once
// The primary screen's display modes: the list, the current mode and a
// change request. On X11 with RandR 1.2 or later the system's provider
// lists the modes of the primary output (the first one shown when none is
// primary), in its order, with their refresh rates, at the screen's depth,
// and switches that output's CRTC to a listed mode, the screen following a
// lone output's size. Elsewhere (Wayland, offscreen, an X server without
// RandR) it lists the current mode and the common sizes no larger than the
// screen at the same depth and rate, and refuses every change. The mode
// found before this process first changed it is put back when the
// application ends and by restoreOriginal. Tests install a fake provider.

#include <cstdint>
#include <memory>
#include <vector>
#include "platform/desktop/Api.h"

namespace pw::desktop {

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;        // bits per pixel
    int32_t refreshRate = 0;  // hertz
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

class PW_DESKTOP_API DisplayModeProvider {
public:
    virtual ~DisplayModeProvider() = default;
    // In the provider's order.
    virtual std::vector<DisplayMode> modes() const = 0;
    virtual DisplayMode current() const = 0;
    // Answers whether the display now runs in that mode.
    virtual bool change(const DisplayMode& mode) = 0;
};

namespace displaymodes {

// Qt's provider is in use until a test installs another.
PW_DESKTOP_API void install(std::shared_ptr<DisplayModeProvider> provider);
PW_DESKTOP_API void reset();
PW_DESKTOP_API std::shared_ptr<DisplayModeProvider> provider();
// Back to the mode the display had before this process first changed it;
// nothing when it never did. The application's end calls it too.
PW_DESKTOP_API void restoreOriginal();

}  // namespace displaymodes

}  // namespace pw::desktop
