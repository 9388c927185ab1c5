#pragma once
// The primary screen's display modes: the list, the current mode and a
// change request. The Qt provider never changes the mode (a full-screen
// preview would otherwise leave the desktop changed if the program were
// killed): it lists the current mode and the common sizes no larger than
// the screen at the same depth and rate, and refuses every change. Tests
// install a fake provider.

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

}  // namespace displaymodes

}  // namespace pw::desktop
