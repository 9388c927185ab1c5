// The drags of the windowed controls: taking OLE drops (OLEDropMode), OLE
// drags from a control (OLEDrag, OLEDragMode) through the drag service,
// and the manual drag of a control over the program's other controls
// (Drag, DragMode).

#include "platform/controls/ControlState.h"
#include "platform/controls/DragService.h"

#include "platform/Error.h"
#include "platform/SystemClipboard.h"
#include "platform/window/HostWindow.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

namespace pw::controls {

namespace {

// Packs the held buttons into one mask, left 1, right 2 and middle 4, so left and middle together
// give 1 | 4 = 5.
int16_t dragButtons(Qt::MouseButtons b)
{
    return int16_t(((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) | ((b & Qt::MiddleButton) ? 4 : 0));
}

// Packs the modifier keys the same way, Shift 1, Ctrl 2 and Alt 4: Ctrl with Alt gives 2 | 4 = 6.
int16_t dragShift(Qt::KeyboardModifiers m)
{
    return int16_t(((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
                   ((m & Qt::AltModifier) ? 4 : 0));
}

// Guards the setters of OLEDropMode, OLEDragMode and DragMode. It raises before they store, so a
// refused value leaves the old mode in place.
int16_t checkedMode(int16_t value)
{
    if (value != 0 && value != 1) raise(err::kInvalidPropertyValue);
    return value;
}

// The data a QDrag carries: the data object's formats, and those it
// declared without data, which the source fills when a target asks. Qt
// deletes it after the drag, which may be after the session and its
// control have ended: end() lets go of them when the drag returns.
class SourceMime : public QMimeData {
public:
    // Keeps the address of the session, not a copy, so the session must outlive the use of this
    // object or end() must be called first.
    explicit SourceMime(const DragSourceSession& session) : session_(&session) {}
    void end() { session_ = nullptr; }
    QStringList formats() const override
    {
        if (!session_) return {};
        QStringList out = session_->data->mimeData()->formats();
        // Adds the declared formats after those that have data, leaving out a format without a
        // MIME name and a type already listed.
        for (int32_t format : session_->data->declaredFormats())
            if (const QString type = clipboard::mimeTypeOf(format); !type.isEmpty() && !out.contains(type))
                out << type;
        return out;
    }
    // Asks formats() so that a format declared without data counts as present too.
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    // Reached when a target asks for data. A declared format of that type is first filled through
    // the session's supply callback, and then the data object is read.
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (!session_) return {};
        // A copy: supplying the data takes the format off the declared list.
        for (int32_t format : std::set<int32_t>(session_->data->declaredFormats()))
            if (clipboard::mimeTypeOf(format) == type && session_->supply) session_->supply(format);
        // The callback runs handlers of the program, so the session is tested once more before it
        // is read.
        return session_ ? session_->data->mimeData()->data(type) : QVariant();
    }

private:
    const DragSourceSession* session_;
};

class QtDragService : public DragService {
public:
    // Blocks until the drag is over, since exec() runs its own event loop, and answers the
    // resulting effect. Without a widget there is nothing to drag from, and the effect is 0.
    int32_t run(const DragSourceSession& session) override
    {
        if (!session.widget) return 0;
        auto* drag = new QDrag(session.widget);  // Qt deletes it once the drag is over
        // Qt owns the data and may delete it before exec() returns; the guarded pointer turns null
        // then, and end() is skipped.
        const QPointer<SourceMime> mime = new SourceMime(session);
        drag->setMimeData(mime);
        const auto told = QObject::connect(drag, &QDrag::actionChanged, drag, [&session](Qt::DropAction action) {
            if (session.feedback) session.feedback(window::dropEffectsOf(action));
        });
        // Bit 1 of the allowed effects is copy and bit 2 is move, so 3 offers both.
        Qt::DropActions actions;
        if (session.allowedEffects & 1) actions |= Qt::CopyAction;
        if (session.allowedEffects & 2) actions |= Qt::MoveAction;
        const QPointer<QDrag> alive = drag;
        const int32_t effect = window::dropEffectsOf(drag->exec(actions, Qt::CopyAction));
        // The connected lambda refers to the caller's session. If the drag object outlives exec(),
        // the connection has to go before that session does.
        if (alive) QObject::disconnect(told);
        if (mime) mime->end();
        return effect;
    }
};

// Holds the installed service of the calling thread; another thread has its own, empty until
// something is installed there.
std::shared_ptr<DragService>& installedService()
{
    thread_local std::shared_ptr<DragService> service;
    return service;
}

}  // namespace

// The manual drag under way on this thread: the source, and the control
// under the pointer that was last told of it.
class ManualDrag : public QObject {
public:
    // The strong reference keeps the source control alive until the drag object is destroyed.
    explicit ManualDrag(Ref<WindowedControl> source) : source_(std::move(source)) {}

    // Installed on the application object, so it sees mouse events whichever widget they go to.
    // Returning false lets them travel on to their widgets as usual.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove) {
            track(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        } else if (e->type() == QEvent::MouseButtonRelease) {
            const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            // Ending the drag destroys this filter, which must not happen inside its own call, so
            // the end is queued. The release point travels along, because the pointer may have
            // moved by then.
            QMetaObject::invokeMethod(qApp, [at] { WindowedControl::endManualDrag(true, at); }, Qt::QueuedConnection);
        }
        return false;
    }

    // Tells the control under the pointer: enter, over, and leave for the
    // one it left.
    void track(QPoint global)
    {
        WindowedControl* under = controlAt(global);
        // A move its widget does not take reaches the filter again for each
        // parent: told once.
        if (under && under == overWidgetControl() && global == lastAt_) return;
        lastAt_ = global;
        if (under != overWidgetControl()) {
            // The leave goes out while over_ still names the old control, and the enter after it
            // has changed. Moving from one control to a second tells the first state 1 and the
            // second state 0; the next move there gives state 2.
            tell(1, global);  // leave
            over_ = under ? under->widget() : nullptr;
            tell(0, global);  // enter
        } else {
            tell(2, global);
        }
    }

    // Drops on the control under the pointer.
    void drop(QPoint global)
    {
        // Brings over_ up to the drop point first, so a control the pointer has just reached gets
        // its DragOver enter before its DragDrop.
        track(global);
        if (WindowedControl* target = overWidgetControl()) {
            // The handler may release the control, so it is held until the event has been raised.
            const Ref<WindowedControl> hold(target);
            const QPoint at = target->widget()->mapFromGlobal(global);
            Args args{Variant(Ref<Object>(source_)), Variant(float(at.x())), Variant(float(at.y()))};
            target->raiseEvent(QStringLiteral("DragDrop"), args);
        }
    }

private:
    static WindowedControl* controlAt(QPoint global)
    {
        // Climbs from the widget under the pointer to the nearest one that belongs to a control,
        // so inner widgets count for the control around them. Outside the program's windows there
        // is no widget, and the answer is null.
        for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget())
            if (const Ref<IControl> c = controlOf(w)) return dynamic_cast<WindowedControl*>(c.get());
        return nullptr;
    }
    // Looks the control up from the widget on each call. The guarded pointer turns null when the
    // widget is deleted, so a control that lost its widget during the drag is no longer told.
    WindowedControl* overWidgetControl() const
    {
        const Ref<IControl> c = over_ ? controlOf(over_) : Ref<IControl>();
        return dynamic_cast<WindowedControl*>(c.get());
    }
    // Raises DragOver with the source, the position in the target's own coordinates and the state.
    // With no control under the pointer, as before the first enter, nothing is raised.
    void tell(int16_t state, QPoint global)
    {
        WindowedControl* target = overWidgetControl();
        if (!target) return;
        const Ref<WindowedControl> hold(target);
        const QPoint at = target->widget()->mapFromGlobal(global);
        Args args{Variant(Ref<Object>(source_)), Variant(float(at.x())), Variant(float(at.y())), Variant(state)};
        target->raiseEvent(QStringLiteral("DragOver"), args);
    }

    Ref<WindowedControl> source_;
    QPointer<QWidget> over_;
    QPoint lastAt_;
};

namespace {

// A thread has at most one manual drag; null means none is under way.
thread_local std::unique_ptr<ManualDrag> manualDrag;

}  // namespace

namespace dragservice {

void install(std::shared_ptr<DragService> service) { installedService() = std::move(service); }
void reset() { installedService().reset(); }

// Falls back to this thread's Qt service when none is installed, or after reset().
DragService& current()
{
    static thread_local QtDragService qt;
    return installedService() ? *installedService() : qt;
}

}  // namespace dragservice

int16_t WindowedControl::OLEDropMode() const { return state_->oleDropMode; }

// The mode is stored even without a window. With one, 1 sets the drag listener and 0 takes it
// away.
void WindowedControl::LetOLEDropMode(int16_t value)
{
    state_->oleDropMode = checkedMode(value);
    const auto win = window();
    if (!win) return;
    if (!value) {
        win->setDragListener(nullptr);
        return;
    }
    // The window keeps the listener, so it holds the control weakly; a strong reference there
    // would keep the control alive along with the window.
    const WeakRef<WindowedControl> weak(this);
    win->setDragListener([weak](const window::HostWindow::DragReport& report) -> int32_t {
        const Ref<WindowedControl> self = weak.lock();
        if (!self) return 0;
        const auto data = makeRef<DragData>(report.data);
        Args args{Variant(Ref<Object>(data)),        Variant(report.allowedEffects),
                  Variant(dragButtons(report.buttons)), Variant(dragShift(report.modifiers)),
                  Variant(float(report.pos.x())),     Variant(float(report.pos.y()))};
        // State 3 is the drop and raises OLEDragDrop with six arguments. Other states raise
        // OLEDragOver, which gets the state as a seventh.
        const bool drop = report.state == 3;
        if (!drop) args.push_back(Variant(int16_t(report.state)));
        // Taken only as the handlers leave it; a handler that failed refuses.
        if (!self->raiseEvent(drop ? QStringLiteral("OLEDragDrop") : QStringLiteral("OLEDragOver"), args)) return 0;
        // The second argument carries the effect both ways: offered 3, a handler that sets it to 1
        // makes the answer 1.
        return args[1].toLong();
    });
}

int16_t WindowedControl::OLEDragMode() const { return state_->oleDragMode; }
void WindowedControl::LetOLEDragMode(int16_t value) { state_->oleDragMode = checkedMode(value); }
int16_t WindowedControl::DragMode() const { return state_->dragMode; }
void WindowedControl::LetDragMode(int16_t value) { state_->dragMode = checkedMode(value); }

// Runs a whole OLE drag: OLEStartDrag lets handlers fill the data and choose the effects, the drag
// service runs the drag, and OLECompleteDrag reports the outcome. It returns after the drop or the
// cancel.
void WindowedControl::OLEDrag()
{
    QWidget* w = state_->live();
    if (!w) return;
    const Ref<WindowedControl> hold(this);
    Args start{Variant(Ref<Object>(makeRef<DragData>())), Variant(int32_t(3))};
    raiseEvent(QStringLiteral("OLEStartDrag"), start);
    DragSourceSession session;
    session.widget = w;
    session.data = start[0].isObject() ? refCast<DragData>(start[0].toObject()) : Ref<DragData>();
    // Keeps the copy and move bits: 7 becomes 3, while 4 becomes 0 and cancels the drag.
    session.allowedEffects = start[1].toLong() & 3;
    if (!session.data || !session.allowedEffects) return;  // cancelled
    // The callbacks use the plain this pointer, which holds because run() returns before the local
    // reference to the control goes.
    session.feedback = [this](int32_t effect) {
        Args args{Variant(effect), Variant(true)};
        raiseEvent(QStringLiteral("OLEGiveFeedback"), args);
    };
    session.supply = [this, data = session.data](int32_t format) {
        Args args{Variant(Ref<Object>(data)), Variant(int16_t(format))};
        raiseEvent(QStringLiteral("OLESetData"), args);
    };
    const int32_t effect = dragservice::current().run(session);
    Args done{Variant(effect)};
    raiseEvent(QStringLiteral("OLECompleteDrag"), done);
}

// Action 0 cancels the drag, 1 begins one and 2 drops; an omitted action means 1.
void WindowedControl::Drag(const Variant& action)
{
    const int32_t a = action.isMissing() ? 1 : action.toLong();
    if (a < 0 || a > 2) raise(err::kInvalidPropertyValue);
    if (a == 1) {
        if (!state_->live()) return;
        // A drag still under way ends without a drop before the new one takes its place.
        endManualDrag(false, QPoint());
        manualDrag = std::make_unique<ManualDrag>(Ref<WindowedControl>(this));
        qApp->installEventFilter(manualDrag.get());
        // Tells the control already under the pointer at once, without waiting for the first move.
        manualDrag->track(QCursor::pos());
        return;
    }
    endManualDrag(a == 2, QCursor::pos());
}

void WindowedControl::endManualDrag(bool drop, QPoint global)
{
    // Empties the thread's slot before a handler runs, so a DragDrop handler that calls Drag finds
    // no drag under way. A second end, such as a queued release after a cancel, returns here.
    std::unique_ptr<ManualDrag> ending = std::move(manualDrag);
    if (!ending) return;
    qApp->removeEventFilter(ending.get());
    if (drop) ending->drop(global);
}

// Answers true when the message began a drag. DragMode 1 starts at the press, while OLEDragMode 1
// notes the press point and waits for the pointer to move far enough.
bool WindowedControl::startAutomaticDrags(const window::Message& msg)
{
    ControlState& s = *state_;
    // The coordinates are signed, as the pointer can be left of or above the control.
    const QPoint at(window::loWordSigned(msg.lParam), window::hiWordSigned(msg.lParam));
    if (msg.msg == window::WM_LBUTTONDOWN) {
        if (s.dragMode == 1) {
            Drag(Variant(int32_t(1)));
            return true;
        }
        if (s.oleDragMode == 1) s.oleDragFrom = at;
        return false;
    }
    // The distance is the sum of both axes: from (10, 10) to (16, 14) it is 6 + 4 = 10, which
    // begins a drag when the start distance is 10.
    if (msg.msg == window::WM_MOUSEMOVE && s.oleDragFrom && (msg.wParam & window::MK_LBUTTON) &&
        (at - *s.oleDragFrom).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before OLEDrag(), which blocks in an event loop of its own: a move handled in
        // there must not begin a second drag.
        s.oleDragFrom.reset();
        OLEDrag();
        return true;
    }
    // A release before the distance is reached was a plain click, so the press point is forgotten.
    if (msg.msg == window::WM_LBUTTONUP) s.oleDragFrom.reset();
    return false;
}

}  // namespace pw::controls
