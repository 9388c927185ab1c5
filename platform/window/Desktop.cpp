#include "platform/window/Desktop.h"

#include "platform/window/HostWindow.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QWidget>

namespace pw::window::desktop {

void install(windowGeometry::Services s)
{
    if (!s.clientRect)
        s.clientRect = [](int32_t hWnd, QRect& client) {
            auto w = HostWindow::find(static_cast<Handle>(hWnd));
            if (!w) return false;
            client = QRect(QPoint(0, 0), w->clientSize());
            return true;
        };
    if (!s.windowRect)
        s.windowRect = [](int32_t hWnd, QRect& window) {
            auto w = HostWindow::find(static_cast<Handle>(hWnd));
            if (!w) return false;
            window = QRect(w->clientOrigin(), w->windowSize());
            return true;
        };
    if (!s.screenToClient)
        s.screenToClient = [](int32_t hWnd, QPoint& point) {
            auto w = HostWindow::find(static_cast<Handle>(hWnd));
            if (!w) return false;
            point = w->screenToClient(point);
            return true;
        };
    if (!s.windowAt)
        s.windowAt = [](QPoint screen, int32_t& hWnd) {
            if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
            Handle h = WidgetHost::handleOf(QApplication::widgetAt(screen));
            if (!h) return false;
            hWnd = static_cast<int32_t>(h);
            return true;
        };
    windowGeometry::install(std::move(s));
}

void reset() { install({}); }

void ensureInstalled()
{
    if (!windowGeometry::installed().clientRect) reset();
}

}  // namespace pw::window::desktop
