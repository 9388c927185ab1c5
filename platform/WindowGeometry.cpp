/*
 * Answers questions about the desktop from a process-wide set of replaceable functions. Each query
 * takes a snapshot of the set through current(), so the mutex guards only the shared pointer and
 * is not held while a service runs. Cursor, key and screen queries fall back on Qt when their
 * function is empty; those about a window handle or the window at a point then answer false.
 */
#include "platform/WindowGeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <memory>
#include <mutex>

namespace pw::windowGeometry {

namespace {
std::mutex servicesLock;
std::shared_ptr<const Services> installedServices;

// The shared pointer keeps the set alive for its caller even when install or reset replaces it in
// the middle of a query.
std::shared_ptr<const Services> current()
{
    std::lock_guard lock(servicesLock);
    return installedServices;
}
}  // namespace

void install(Services services)
{
    // Allocated before the lock is taken, so other threads do not wait for it.
    auto shared = std::make_shared<const Services>(std::move(services));
    std::lock_guard lock(servicesLock);
    installedServices = std::move(shared);
}

void reset()
{
    std::lock_guard lock(servicesLock);
    installedServices.reset();
}

Services installed()
{
    // The caller gets a copy: changing it has no effect until it is passed to install.
    auto s = current();
    return s ? *s : Services{};
}

bool cursorPos(QPoint& screen)
{
    // An installed function has the last word: when it answers false, Qt is not asked.
    if (auto s = current(); s && s->cursorPos) return s->cursorPos(screen);
    // QCursor needs a GUI application's platform; without one the cursor is unknown.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    screen = QCursor::pos();
    return true;
}

bool screenToClient(int32_t hWnd, QPoint& point)
{
    auto s = current();
    return s && s->screenToClient && s->screenToClient(hWnd, point);
}

bool clientRect(int32_t hWnd, QRect& client)
{
    auto s = current();
    return s && s->clientRect && s->clientRect(hWnd, client);
}

bool windowRect(int32_t hWnd, QRect& window)
{
    auto s = current();
    return s && s->windowRect && s->windowRect(hWnd, window);
}

bool keyDown(int vk, bool& down)
{
    if (auto s = current(); s && s->keyDown) return s->keyDown(vk, down);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    // Qt tells the modifiers and buttons held now; other keys it does not.
    Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    // With Shift held, 0x10 gives down = true and answers true; a letter such as 0x41 answers
    // false and leaves down untouched.
    switch (vk) {
        case 0x10: down = mods & Qt::ShiftModifier; return true;    // VK_SHIFT
        case 0x11: down = mods & Qt::ControlModifier; return true;  // VK_CONTROL
        case 0x12: down = mods & Qt::AltModifier; return true;      // VK_MENU
        case 0x01: down = buttons & Qt::LeftButton; return true;    // VK_LBUTTON
        case 0x02: down = buttons & Qt::RightButton; return true;   // VK_RBUTTON
        case 0x04: down = buttons & Qt::MiddleButton; return true;  // VK_MBUTTON
        default: return false;
    }
}

bool windowAt(QPoint screen, int32_t& hWnd)
{
    auto s = current();
    return s && s->windowAt && s->windowAt(screen, hWnd);
}

bool screenSize(QSize& size)
{
    if (auto s = current(); s && s->screenSize) return s->screenSize(size);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    size = screen->size();
    return true;
}

}  // namespace pw::windowGeometry
