#include "platform/WindowGeometry.h"

#include <QCursor>
#include <QGuiApplication>

#include <memory>
#include <mutex>

namespace pw::windowGeometry {

namespace {
std::mutex servicesLock;
std::shared_ptr<const Services> installed;

std::shared_ptr<const Services> current()
{
    std::lock_guard lock(servicesLock);
    return installed;
}
}  // namespace

void install(Services services)
{
    auto shared = std::make_shared<const Services>(std::move(services));
    std::lock_guard lock(servicesLock);
    installed = std::move(shared);
}

void reset()
{
    std::lock_guard lock(servicesLock);
    installed.reset();
}

bool cursorPos(QPoint& screen)
{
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

}  // namespace pw::windowGeometry
