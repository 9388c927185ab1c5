/*
 * Finds objects again by window handle and property name, or by number, without owning them.
 * setWindowObject writes a mark as the window's property and a weak reference into the thread's
 * registry, and ObjectFromWindowProperty answers only when both are there and the object still
 * lives. A window's first entry adds a WM_DESTROY watch, which goes again with its last entry. As
 * the registry is per thread, an object has to be looked up on the thread that stored it.
 */
#include "checkpost/model/WindowObjects.h"

#include "platform/window/HostWindow.h"

#include <QHash>

namespace checkpost {

namespace {
using pw::window::HostWindow;

struct WindowEntries {
    pw::window::ProcChain::EntryId watch = 0;  // hears the window's WM_DESTROY
    QHash<QString, pw::WeakRef<pw::Object>> objects;
};

struct Registry {
    QHash<int32_t, WindowEntries> windows;
    int32_t lastMark = 0;
    QHash<int32_t, pw::WeakRef<pw::Object>> numbered;
    int32_t lastNumber = 0;
};

Registry& registry()
{
    thread_local Registry r;
    return r;
}

std::shared_ptr<HostWindow> windowOf(int32_t hWnd)
{
    auto w = hWnd ? HostWindow::find(uint32_t(hWnd)) : nullptr;
    return w && !w->destroyed() ? w : nullptr;
}

// Steps from INT32_MAX back to 1, which avoids signed overflow and never yields 0, since a mark of
// 0 would read as no property.
int32_t nextNonZero(int32_t& last)
{
    last = last == INT32_MAX ? 1 : last + 1;
    return last;
}
}  // namespace

bool setWindowObject(int32_t hWnd, const QString& name, pw::Object* object)
{
    const std::shared_ptr<HostWindow> window = windowOf(hWnd);
    if (!window || !object) return false;
    Registry& r = registry();
    WindowEntries& entries = r.windows[hWnd];
    if (!entries.watch) {
        // The window's end takes its entries with it.
        entries.watch = window->chain().add([hWnd](bool, pw::window::Message& msg, bool&, int32_t&) {
            if (msg.msg == pw::window::WM_DESTROY) registry().windows.remove(hWnd);
        });
        window->chain().watch(entries.watch, pw::window::WM_DESTROY, pw::window::kBefore);
    }
    entries.objects.insert(name, pw::WeakRef<pw::Object>(object));
    window->setProp(name, nextNonZero(r.lastMark));
    return true;
}

void removeWindowObject(int32_t hWnd, const QString& name)
{
    Registry& r = registry();
    const std::shared_ptr<HostWindow> window = windowOf(hWnd);
    if (window) window->removeProp(name);
    // For a window already gone there is no property or watch to remove, but its registry entry is
    // still dropped.
    auto it = r.windows.find(hWnd);
    if (it == r.windows.end()) return;
    it->objects.remove(name);
    if (!it->objects.isEmpty()) return;
    if (window) window->chain().remove(it->watch);
    r.windows.erase(it);
}

bool ObjectFromWindowProperty(int32_t hWnd, const QString& name, pw::Ref<pw::Object>& out)
{
    const std::shared_ptr<HostWindow> window = windowOf(hWnd);
    if (!window || window->getProp(name) == 0) return false;
    const auto it = registry().windows.constFind(hWnd);
    if (it == registry().windows.constEnd()) return false;
    // The mark's own value is not compared. A name without an entry gives an empty weak reference,
    // which locks to null.
    pw::Ref<pw::Object> object = it->objects.value(name).lock();
    if (!object) return false;
    out = std::move(object);
    return true;
}

int32_t windowObjectCount()
{
    // Entries whose object has gone still count until they are removed or their window is
    // destroyed.
    int32_t count = 0;
    for (const WindowEntries& entries : registry().windows) count += int32_t(entries.objects.size());
    return count;
}

int32_t numberObject(pw::Object* object)
{
    Registry& r = registry();
    const int32_t number = nextNonZero(r.lastNumber);
    r.numbered.insert(number, pw::WeakRef<pw::Object>(object));
    return number;
}

pw::Ref<pw::Object> objectOfNumber(int32_t number) { return registry().numbered.value(number).lock(); }

void forgetNumber(int32_t number) { registry().numbered.remove(number); }

}  // namespace checkpost
