#include "pagewright/winlib/modSubClass.h"

#include "platform/Dispatch.h"
#include "platform/Variant.h"
#include "platform/window/HostWindow.h"

#include <QHash>

namespace pagewright::modSubClass {

using pw::window::Handle;
using pw::window::HostWindow;
using pw::window::Message;
using pw::window::ProcChain;

namespace {

struct SubclassedWindow {
    pw::WeakRef<pw::Object> owner;
    ProcChain::EntryId entry = 0;
};

// The thread's subclassed windows; the owners are held weakly.
QHash<Handle, SubclassedWindow>& subclassedWindows()
{
    thread_local QHash<Handle, SubclassedWindow> windows;
    return windows;
}

void runSharedWindowProc(Message& m, bool& handled, int32_t& result)
{
    handled = true;
    result = 0;
    auto w = HostWindow::find(m.hWnd);
    auto& windows = subclassedWindows();
    const auto it = windows.constFind(m.hWnd);
    pw::Ref<pw::Object> owner = it != windows.constEnd() ? it->owner.lock() : nullptr;
    // The entry ends with WM_DESTROY, and so does its place here.
    struct ForgetOnDestroy {
        const Message& m;
        ~ForgetOnDestroy()
        {
            if (m.msg == pw::window::WM_DESTROY) subclassedWindows().remove(m.hWnd);
        }
    } forget{m};
    if (!w || w->getProp("WinProc") == 0 || !owner) return;
    // The owner gets copies by reference; what it writes there is not used.
    pw::Args args{pw::Variant(static_cast<int32_t>(m.hWnd)), pw::Variant(static_cast<int32_t>(m.msg)),
                  pw::Variant(m.wParam), pw::Variant(m.lParam)};
    result = pw::invoke(*owner, QStringLiteral("WndProc"), pw::kMethod, args).toLong();
}

}  // namespace

void SubclassWindow(const pw::Ref<pw::Object>& control, const pw::Ref<pw::Object>& owner)
{
    if (!control || !owner) return;
    const int32_t hWnd = pw::invoke(control, QStringLiteral("hwnd"), pw::kPropertyGet).toLong();
    auto w = HostWindow::find(static_cast<Handle>(hWnd));
    if (!w) return;
    auto& windows = subclassedWindows();
    const auto it = windows.constFind(w->handle());
    // A second subclassing would have the shared procedure call itself.
    if (it != windows.constEnd() && w->chain().inService(it->entry)) return;
    w->setProp("WinProc", 1);
    const auto entry = w->chain().add(
        [](bool, Message& m, bool& handled, int32_t& result) { runSharedWindowProc(m, handled, result); });
    w->chain().watch(entry, pw::window::kAllMessages, pw::window::kBefore);
    w->setProp("OldWinProc", 1);
    windows.insert(w->handle(), {pw::WeakRef<pw::Object>(owner), entry});
}

void UnsubclassWindow(int32_t hWnd)
{
    auto w = HostWindow::find(static_cast<Handle>(hWnd));
    if (!w || w->getProp("OldWinProc") == 0) return;
    auto& windows = subclassedWindows();
    const auto it = windows.constFind(w->handle());
    if (it == windows.constEnd()) return;
    w->chain().remove(it->entry);
    windows.erase(it);
}

int32_t CallOldWinProc(int32_t hWnd, int32_t uMsg, int32_t wParam, int32_t lParam)
{
    auto w = HostWindow::find(static_cast<Handle>(hWnd));
    if (!w) return 0;
    const Message m{w->handle(), static_cast<uint32_t>(uMsg), wParam, lParam};
    const auto& windows = subclassedWindows();
    const auto it = windows.constFind(w->handle());
    int32_t result = 0;
    if (it != windows.constEnd() && w->chain().callBehind(it->entry, m, result)) return result;
    return w->chain().callOwn(m);
}

}  // namespace pagewright::modSubClass
