/*
 * Answers cursor and window queries through one replaceable provider, copied under a mutex for
 * each query and called after the lock is released.
 */
#include "platform/graphics/ScreenInfo.h"

#include <QCursor>
#include <QGuiApplication>

#include <mutex>

namespace pw::gfx {

namespace {
std::mutex infoMutex;
ScreenInfo& installed()
{
    static ScreenInfo info;
    return info;
}

// Returns a copy, so a provider that itself calls setScreenInfo does not deadlock on the
// non-recursive mutex.
ScreenInfo current()
{
    std::lock_guard lock(infoMutex);
    return installed();
}
}  // namespace

void setScreenInfo(ScreenInfo info)
{
    std::lock_guard lock(infoMutex);
    installed() = std::move(info);
}

QPoint cursorPos()
{
    const ScreenInfo info = current();
    if (info.cursorPos) return info.cursorPos();
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QCursor::pos() : QPoint();
}

bool windowRect(gdi::WindowId window, QRect& rect)
{
    const ScreenInfo info = current();
    // Without a provider the result is false and rect keeps its old value.
    return info.windowRect && info.windowRect(window, rect);
}

bool clientRect(gdi::WindowId window, QRect& rect)
{
    const ScreenInfo info = current();
    return info.clientRect && info.clientRect(window, rect);
}

}  // namespace pw::gfx
