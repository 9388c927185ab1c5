#include "pagewright/winlib/cWindow.h"

#include "platform/window/Cursors.h"

#include <QMutex>
#include <QSet>
#include <QWidget>

namespace pagewright {

using namespace pw::window;

namespace {

// The process's private window classes, case-folded.
QSet<QString>& privateClasses()
{
    static QSet<QString> classes;
    return classes;
}
QMutex& privateClassesLock()
{
    static QMutex lock;
    return lock;
}

}  // namespace

cWindow::~cWindow()
{
    table_ = {};
    while (!windows_.empty()) {
        auto w = std::move(windows_.back());
        windows_.pop_back();
        w->destroy();
    }
    if (!class_.isEmpty()) {
        QMutexLocker lock(&privateClassesLock());
        privateClasses().remove(class_.toCaseFolded());
    }
}

bool cWindow::isRegistered(const QString& sClass)
{
    QMutexLocker lock(&privateClassesLock());
    return privateClasses().contains(sClass.toCaseFolded());
}

bool cWindow::WindowClassRegister(const QString& sClass, int32_t colBackground, int32_t, int32_t hCursor, int32_t,
                                  int32_t, int32_t, int32_t)
{
    PW_ASSERT_OWNER(owner_);
    if (!class_.isEmpty() || sClass.isEmpty()) return false;
    {
        QMutexLocker lock(&privateClassesLock());
        if (privateClasses().contains(sClass.toCaseFolded())) return false;
        privateClasses().insert(sClass.toCaseFolded());
    }
    class_ = sClass;
    const auto bgr = static_cast<uint32_t>(colBackground);
    background_ = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    Qt::CursorShape shape;
    if (pointerShape(hCursor, shape)) setClassCursor(sClass, QCursor(shape));
    return true;
}

void cWindow::AddMsg(int32_t uMsg)
{
    PW_ASSERT_OWNER(owner_);
    table_.add(uMsg);
}

int32_t cWindow::WindowCreate(uint32_t dwExStyle, uint32_t dwStyle, int32_t Class, int32_t left, int32_t top,
                              int32_t nWidth, int32_t nHeight, const QString& caption, int32_t hWndParent, int32_t,
                              int32_t)
{
    PW_ASSERT_OWNER(owner_);
    if (Class != 0 || class_.isEmpty()) return 0;
    Qt::WindowFlags flags = Qt::Window;
    if (dwStyle & WS_POPUP) flags |= Qt::FramelessWindowHint;
    if (dwExStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
    if (dwExStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    if (dwExStyle & WS_EX_TRANSPARENT) flags |= Qt::WindowTransparentForInput;
    auto w = WidgetHost::create(class_, QSize(std::max(nWidth, 0), std::max(nHeight, 0)), nullptr, flags);
    if (dwExStyle & WS_EX_LAYERED) w->widget()->setAttribute(Qt::WA_TranslucentBackground);
    w->surface()->pixels()->fill(background_);
    w->moveTo(QPoint(left, top));
    w->setTitle(caption);
    if (hWndParent) w->setOwner(static_cast<Handle>(hWndParent));
    pw::WeakRef<cWindow> weak(this);
    w->setOwnProcedure([weak](const Message& m) {
        pw::Ref<cWindow> self = weak.lock();
        return self ? self->windowProc(m) : 0;
    });
    windows_.push_back(w);
    return static_cast<int32_t>(w->handle());
}

int32_t cWindow::windowProc(const Message& msg)
{
    if (!table_.holds(static_cast<int32_t>(msg.msg))) return 0;
    pw::Ref<iWindow> client = client_.lock();
    if (!client) return 0;
    bool handled = false;
    int32_t result = 0;
    int32_t h = static_cast<int32_t>(msg.hWnd), m = static_cast<int32_t>(msg.msg), wp = msg.wParam, lp = msg.lParam;
    client->Proc(handled, result, h, m, wp, lp);
    return handled ? result : 0;
}

}  // namespace pagewright
