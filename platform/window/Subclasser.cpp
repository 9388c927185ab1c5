/*
 * Keeps pairs of window handle and chain entry id, and looks the window up anew by its handle at
 * each use, so that no pointer to a window is held between calls.
 */
#include "platform/window/Subclasser.h"

#include "platform/window/HostWindow.h"

#include <algorithm>

namespace pw::window {

Subclasser::~Subclasser()
{
    while (!windows_.empty()) detach(windows_.back().first);
}

bool Subclasser::attach(Handle hWnd)
{
    auto w = HostWindow::find(hWnd);
    if (!w || attached(hWnd)) return false;
    // The new entry watches nothing yet; the handler is first called for messages named through
    // addMsg.
    windows_.emplace_back(hWnd, w->chain().add(handler_));
    return true;
}

bool Subclasser::addMsg(Handle hWnd, uint32_t msg, int when)
{
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& e) { return e.first == hWnd; });
    if (it == windows_.end()) return false;
    auto w = HostWindow::find(hWnd);
    return w && w->chain().watch(it->second, msg, when);
}

void Subclasser::detach(Handle hWnd)
{
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& e) { return e.first == hWnd; });
    if (it == windows_.end()) return;
    // The pair is forgotten even when the window is no longer found.
    if (auto w = HostWindow::find(hWnd)) w->chain().remove(it->second);
    windows_.erase(it);
}

bool Subclasser::attached(Handle hWnd) const
{
    return std::any_of(windows_.begin(), windows_.end(), [&](const auto& e) { return e.first == hWnd; });
}

}  // namespace pw::window
