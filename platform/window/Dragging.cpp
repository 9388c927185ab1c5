// The one translation of Qt's drag events for every host window: the
// widget host and the adopted widgets both hand theirs to dragEvent.

#include "platform/window/HostWindow.h"

#include <QDropEvent>

namespace pw::window {

namespace {

constexpr int32_t kEffectCopy = 1;
constexpr int32_t kEffectMove = 2;

}  // namespace

Qt::DropAction dropEffectAction(int32_t effect)
{
    const int32_t e = effect & (kEffectCopy | kEffectMove);
    if (e == 0) return Qt::IgnoreAction;
    return e == kEffectMove ? Qt::MoveAction : Qt::CopyAction;
}

int32_t dropEffectsOf(Qt::DropActions actions)
{
    return ((actions & Qt::CopyAction) ? kEffectCopy : 0) | ((actions & Qt::MoveAction) ? kEffectMove : 0);
}

void HostWindow::setDragListener(DragListener listener)
{
    dragListener_ = std::move(listener);
    applyAcceptDrops(bool(dragListener_));
}

bool HostWindow::dragEvent(QEvent* e)
{
    if (!dragListener_) return false;
    const DragListener listener = dragListener_;  // the listener may end the window
    if (e->type() == QEvent::DragLeave) {
        listener({1, nullptr, {}, {}, {}, 0});
        return true;
    }
    if (e->type() != QEvent::DragEnter && e->type() != QEvent::DragMove && e->type() != QEvent::Drop) return false;
    auto* d = static_cast<QDropEvent*>(e);
    const int state = e->type() == QEvent::DragEnter ? 0 : e->type() == QEvent::DragMove ? 2 : 3;
    const QPoint at = d->position().toPoint();  // the widget's own pixels are the client's
    const Qt::DropAction action = dropEffectAction(
        listener({state, d->mimeData(), at, d->buttons(), d->modifiers(), dropEffectsOf(d->possibleActions())}));
    if (action == Qt::IgnoreAction) {
        d->ignore();
    } else {
        d->setDropAction(action);
        d->accept();
    }
    return true;
}

}  // namespace pw::window
