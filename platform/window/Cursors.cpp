#include "platform/window/Cursors.h"

#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

namespace pw::window {

namespace {

// Class names compare without case, as the system's do.
thread_local QHash<QString, QCursor> classCursors;
thread_local int currentPointer = 0;
thread_local bool overriding = false;

struct PointerShape {
    int pointer;
    Qt::CursorShape shape;
};
constexpr PointerShape kPointerShapes[] = {
    {1, Qt::ArrowCursor},   {2, Qt::CrossCursor},      {3, Qt::IBeamCursor},    {4, Qt::ArrowCursor},
    {5, Qt::SizeAllCursor}, {6, Qt::SizeBDiagCursor},  {7, Qt::SizeVerCursor},  {8, Qt::SizeFDiagCursor},
    {9, Qt::SizeHorCursor}, {10, Qt::UpArrowCursor},   {11, Qt::WaitCursor},    {12, Qt::ForbiddenCursor},
    {13, Qt::BusyCursor},   {14, Qt::WhatsThisCursor}, {15, Qt::SizeAllCursor},
};

bool guiRuns() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

void setClassCursor(const QString& className, const QCursor& cursor)
{
    classCursors[className.toLower()] = cursor;
    if (!guiRuns()) return;
    for (QWidget* w : QApplication::allWidgets()) {
        Handle h = WidgetHost::handleOf(w);
        if (!h || WidgetHost::handleOf(w->parentWidget()) == h) continue;  // the host's own widget only
        if (auto host = HostWindow::find(h); host && host->className().compare(className, Qt::CaseInsensitive) == 0)
            w->setCursor(cursor);
    }
}

QCursor classCursor(const QString& className)
{
    return classCursors.value(className.toLower(), QCursor(Qt::ArrowCursor));
}

bool hasClassCursor(const QString& className) { return classCursors.contains(className.toLower()); }

bool pointerShape(int pointer, Qt::CursorShape& shape)
{
    for (const auto& p : kPointerShapes)
        if (p.pointer == pointer) {
            shape = p.shape;
            return true;
        }
    return false;
}

int pointer() { return currentPointer; }

int setPointer(int value)
{
    int old = std::exchange(currentPointer, value);
    if (!guiRuns()) return old;
    Qt::CursorShape shape;
    bool show = pointerShape(value, shape);
    // One value, not Qt's stack: at most one override of ours is in place.
    if (overriding && show)
        QApplication::changeOverrideCursor(QCursor(shape));
    else if (overriding) {
        QApplication::restoreOverrideCursor();
        overriding = false;
    } else if (show) {
        QApplication::setOverrideCursor(QCursor(shape));
        overriding = true;
    }
    return old;
}

}  // namespace pw::window
