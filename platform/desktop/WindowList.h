#pragma once
// The window list: the program's own top-level windows with their titles,
// in the order Qt lists them. Other programs' windows cannot be listed on
// Wayland or offscreen, so they never appear. A window the window layer
// hosts is named by its handle; any other by its native window id (0 until
// it has one, so a window never shown cannot be found). Tests install a
// fake list. The list belongs to the user-interface thread.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/desktop/Api.h"

namespace pw::desktop {

struct ListedWindow {
    int32_t handle = 0;
    QString title;
};

class PW_DESKTOP_API WindowList {
public:
    virtual ~WindowList() = default;
    virtual std::vector<ListedWindow> topLevelWindows() const = 0;
};

namespace windows {

// Qt's list is in use until a test installs another.
PW_DESKTOP_API void install(std::shared_ptr<WindowList> list);
PW_DESKTOP_API void reset();
PW_DESKTOP_API std::vector<ListedWindow> topLevelWindows();

}  // namespace windows

}  // namespace pw::desktop
