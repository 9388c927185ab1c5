#pragma once
// The window list: the desktop's top-level windows with their titles. On
// X11 these are every program's windows, each named by its X window id, the
// top of the Z-order first: the window manager's stacking list
// (_NET_CLIENT_LIST_STACKING), else its client list (_NET_CLIENT_LIST,
// newest first), else the root window's children; a title is _NET_WM_NAME,
// else WM_NAME. Elsewhere (Wayland, offscreen) other programs' windows
// cannot be listed, and the list holds the program's own windows in the
// order Qt lists them: a window the window layer hosts by its handle, any
// other by its native window id (0 until it has one, so a window never
// shown cannot be found). Tests install a fake list. The list belongs to
// the user-interface thread.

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
    // The title of any window the list can name, listed or not; "" for a
    // handle that names none. By default: the listed window's.
    virtual QString title(int32_t handle) const;
    // Gives the window that title, another program's too; false when the
    // handle names no window. By default: none can be changed.
    virtual bool setTitle(int32_t handle, const QString& title);
};

namespace windows {

// The desktop's list is in use until a test installs another.
PW_DESKTOP_API void install(std::shared_ptr<WindowList> list);
PW_DESKTOP_API void reset();
PW_DESKTOP_API std::vector<ListedWindow> topLevelWindows();
PW_DESKTOP_API QString title(int32_t handle);
PW_DESKTOP_API bool setTitle(int32_t handle, const QString& title);

}  // namespace windows

}  // namespace pw::desktop
