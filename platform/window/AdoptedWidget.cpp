/*
 * Turns the Qt events of an ordinary widget into window messages and lets the outcome decide
 * whether Qt still handles the event. AdoptionFilter hands events to filterEvent, which sends the
 * matching message inside throughChain; ownProcedure records what got past the handlers, and the
 * event is then left to Qt, swallowed, or replaced by a rewritten one sent through deliver. The
 * apply functions go the other way, from window state to the widget. A thread-local registry owns
 * the windows. Handlers may delete the widget or end the window while a message runs, so widget_
 * can turn null in the middle of a function.
 */
#include "platform/window/AdoptedWidget.h"

#include "platform/Reported.h"
#include "platform/window/Input.h"
#include "platform/window/Messages.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace pw::window {

// Returning true from eventFilter keeps the event from the widget. The host owns this filter
// through filter_, so the pointer back is weak; a shared one would keep both alive for good.
class AdoptionFilter : public QObject {
public:
    explicit AdoptionFilter(std::weak_ptr<AdoptedWidget> host) : host_(std::move(host)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Held for the call: a handler may end the window.
        const std::shared_ptr<AdoptedWidget> held = host_.lock();
        if (!held || held->destroyed()) return false;
        // Stays false unless filterEvent gives an answer, which leaves the event to Qt.
        bool eaten = false;
        runReported(QStringLiteral("An adopted widget's event"), [&] { eaten = held->filterEvent(e); });
        return eaten;
    }

private:
    std::weak_ptr<AdoptedWidget> host_;
};

namespace {

// The thread's adopted widgets; a window lives as long as its widget.
QHash<const QWidget*, std::shared_ptr<AdoptedWidget>>& adoptedWidgets()
{
    // Being per thread, the map needs no lock, but a lookup from another thread does not find the
    // widget.
    thread_local QHash<const QWidget*, std::shared_ptr<AdoptedWidget>> widgets;
    return widgets;
}

// Other buttons, such as back and forward, fail this test and filterEvent leaves them to Qt
// without a message.
bool adoptedButton(Qt::MouseButton b) { return b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton; }

// Precondition: adoptedButton accepted b. A button it refuses would come out as Left.
input::Button adoptedButtonOf(Qt::MouseButton b)
{
    return b == Qt::RightButton ? input::Button::Right : b == Qt::MiddleButton ? input::Button::Middle : input::Button::Left;
}

// The characters of the WM_CHARs that reached the own procedure; a unit set
// to 0 on the way inserts nothing.
QString charsReached(const std::vector<Message>& passed)
{
    QString chars;
    // Units are joined in order of arrival, so a character sent as two surrogate WM_CHARs becomes
    // whole again. A wParam of 0x61 adds "a".
    for (const auto& m : passed)
        if (m.msg == WM_CHAR && (m.wParam & 0xFFFF) != 0) chars += QChar(static_cast<char16_t>(m.wParam & 0xFFFF));
    return chars;
}

bool reachedOwnProcedure(const std::vector<Message>& passed, uint32_t msg)
{
    return std::any_of(passed.begin(), passed.end(), [&](const Message& m) { return m.msg == msg; });
}

// The buttons and modifiers of an MK_ state; keys MK_ has no bit for stay
// as they were.
Qt::MouseButtons adoptedButtonsOf(int32_t mk)
{
    Qt::MouseButtons b;
    if (mk & MK_LBUTTON) b |= Qt::LeftButton;
    if (mk & MK_RBUTTON) b |= Qt::RightButton;
    if (mk & MK_MBUTTON) b |= Qt::MiddleButton;
    return b;
}

Qt::KeyboardModifiers adoptedModifiersOf(int32_t mk, Qt::KeyboardModifiers was)
{
    // Only Shift and Control are taken from mk. With Control+Alt before and mk holding just
    // MK_SHIFT, the result is Shift+Alt.
    Qt::KeyboardModifiers mods = was & ~(Qt::ShiftModifier | Qt::ControlModifier);
    if (mk & MK_SHIFT) mods |= Qt::ShiftModifier;
    if (mk & MK_CONTROL) mods |= Qt::ControlModifier;
    return mods;
}

}  // namespace

std::shared_ptr<AdoptedWidget> AdoptedWidget::of(const QWidget* widget)
{
    return adoptedWidgets().value(widget);
}

std::shared_ptr<AdoptedWidget> AdoptedWidget::adopt(QWidget* widget)
{
    if (!widget) return nullptr;
    if (auto known = of(widget)) return known;
    // The nearest adopted or host ancestor is the parent window.
    std::shared_ptr<HostWindow> parent;
    if (!widget->isWindow()) {
        // The walk looks at the top-level widget too and then stops, so a parent is not sought
        // beyond the widget's own window. A widget that is itself a window gets no parent.
        for (QWidget* p = widget->parentWidget(); p && !parent; p = p->parentWidget()) {
            if (auto a = of(p))
                parent = a;
            else if (Handle h = WidgetHost::handleOf(p))
                parent = HostWindow::find(h);
            if (p->isWindow()) break;
        }
    }
    std::shared_ptr<AdoptedWidget> host(
        new AdoptedWidget(widget, QString::fromLatin1(widget->metaObject()->className()), parent));
    // From here on the registry keeps the host alive; the filter and the connections below hold it
    // only weakly.
    adoptedWidgets().insert(widget, host);
    host->filter_ = std::make_unique<AdoptionFilter>(host);
    widget->installEventFilter(host->filter_.get());
    AdoptedWidget* raw = host.get();
    // The procedure belongs to the host itself, so it takes a raw pointer; a shared one would make
    // the host hold itself.
    host->setOwnProcedure([raw](const Message& m) { return raw->ownProcedure(m); });
    const std::weak_ptr<AdoptedWidget> weak = host;
    // Qt clears QPointers before it emits destroyed, so widget_ is already null while this
    // destroy() runs. The filter is the context object, so the connection ends when the filter
    // does.
    QObject::connect(widget, &QObject::destroyed, host->filter_.get(), [weak] {
        if (auto h = weak.lock()) h->destroy();  // WM_DESTROY; the registry lets go in teardown
    });
    if (widget->isWindow()) {
        watchPrimaryScreen(host->filter_.get(), [weak](QScreen& screen) {
            const std::shared_ptr<AdoptedWidget> held = weak.lock();
            if (!held || held->destroyed()) return;
            runReported(QStringLiteral("A display change"), [&] { held->noteDisplayChanged(screen); });
        });
    }
    host->registerSelf();
    // The widget may have been sized and shown before its adoption, and Qt will not repeat those
    // events, so the current state is reported once here.
    host->noteResized(widget->size());
    host->noteVisible(widget->isVisible(), true);
    return host;
}

AdoptedWidget::AdoptedWidget(QWidget* widget, const QString& className, std::shared_ptr<HostWindow> parent)
    : HostWindow(className, std::move(parent)), widget_(widget)
{
}

AdoptedWidget::~AdoptedWidget() { destroy(); }

void AdoptedWidget::release() { destroy(); }

// The end of the chain: a message that arrives here was not held back by a handler. It is noted
// for the innermost Qt event under way, if there is one; a message sent outside of throughChain is
// not recorded.
int32_t AdoptedWidget::ownProcedure(const Message& msg)
{
    if (!passing_.empty()) passing_.back()->push_back(msg);
    // The widget paints itself here, between the two phases of WM_PAINT.
    if (msg.msg == WM_PAINT && !paints_.empty() && !paints_.back()->painted && widget_) {
        // Set before the delivery, so a second WM_PAINT arriving during the same paint does not
        // make the widget paint twice.
        paints_.back()->painted = true;
        deliver(*paints_.back()->event);
    }
    // A close request no handler took closes the widget, through its own
    // close handling, which may refuse.
    if (msg.msg == WM_CLOSE && widget_) widget_->close();
    return 0;
}

bool AdoptedWidget::paint(QEvent* e)
{
    // Lives on the stack for one paint; paints_ holds only a pointer to it, which Pop takes away
    // on every way out. Nested paints therefore each find their own entry at the back.
    PaintUnderWay under{e, false, nullptr};
    paints_.push_back(&under);
    struct Pop {
        std::vector<PaintUnderWay*>& p;
        ~Pop()
        {
            // A painter on the widget has to end before Qt finishes the paint event, so it goes
            // before the entry does.
            p.back()->painter.reset();
            p.pop_back();
        }
    } pop{paints_};
    sendMessage(WM_PAINT);
    // Painted in the own procedure, or kept from the widget by a handler.
    return true;
}

QPainter* AdoptedWidget::paintPainter()
{
    // painted is set only once WM_PAINT has reached the own procedure, so a handler in the before
    // phase gets null, as does one whose paint was kept from the widget.
    if (paints_.empty() || !paints_.back()->painted || !widget_) return nullptr;
    PaintUnderWay& under = *paints_.back();
    if (!under.painter) under.painter = std::make_unique<QPainter>(widget_.data());
    return under.painter.get();
}

// Runs send and returns, in order, the messages that reached ownProcedure meanwhile. The lists
// form a stack: if a handler causes another Qt event, that event's messages go to its own list and
// do not mix with the outer one. Pop also runs when send throws.
template <class Send>
std::vector<Message> AdoptedWidget::throughChain(Send send)
{
    std::vector<Message> passed;
    passing_.push_back(&passed);
    struct Pop {
        std::vector<std::vector<Message>*>& p;
        ~Pop() { p.pop_back(); }
    } pop{passing_};
    send();
    return passed;
}

bool AdoptedWidget::filterEvent(QEvent* e)
{
    // deliver is sending to the widget right now; filtering that event again would turn it into
    // messages a second time.
    if (synthesizing_) return false;
    // A handler may delete the widget during the switch; this copy tells afterwards whether it
    // did.
    const QPointer<QWidget> alive = widget_;
    bool eat = false;
    switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop: return dragEvent(e);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (!adoptedButton(m->button())) return false;
            const QPoint p = m->position().toPoint();
            const int32_t mk = input::mkState(m->buttons(), m->modifiers());
            const auto button = adoptedButtonOf(m->button());
            // The system numbers each button's messages as down, up, double click, so base + 1 is
            // the release and base + 2 the double click: WM_LBUTTONDOWN 0x201 gives 0x202 and
            // 0x203.
            const uint32_t base = button == input::Button::Left ? WM_LBUTTONDOWN
                                  : button == input::Button::Right ? WM_RBUTTONDOWN
                                                                   : WM_MBUTTONDOWN;
            // What the message should look like if no handler touches it; mouseReached compares
            // the arrival with it.
            Message sent{handle(), base, mk, makeLong(p.x(), p.y())};
            std::vector<Message> passed;
            if (e->type() == QEvent::MouseButtonPress) {
                passed = throughChain([&] { input::press(*this, button, p, mk); });
            } else if (e->type() == QEvent::MouseButtonDblClick) {
                sent.msg = base + 2;
                passed = throughChain([&] { input::doubleClick(*this, button, p, mk); });
            } else {
                sent.msg = base + 1;
                passed = throughChain([&] { input::release(*this, button, p, mk); });
            }
            eat = mouseReached(e, passed, sent);
            break;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = m->position().toPoint();
            const int32_t mk = input::mkState(m->buttons(), m->modifiers());
            const auto passed = throughChain([&] { input::move(*this, p, mk); });
            eat = mouseReached(e, passed, {handle(), WM_MOUSEMOVE, mk, makeLong(p.x(), p.y())});
            break;
        }
        case QEvent::Wheel: {
            auto* w = static_cast<QWheelEvent*>(e);
            // Unlike the other mouse messages, a wheel message carries screen coordinates, so the
            // global position is used.
            const QPoint screen = w->globalPosition().toPoint();
            const int32_t mk = input::mkState(w->buttons(), w->modifiers());
            const int delta = w->angleDelta().y();
            const auto passed = throughChain([&] { input::wheel(*this, delta, screen, mk); });
            eat = mouseReached(e, passed, {handle(), WM_MOUSEWHEEL, makeLong(mk, delta), makeLong(screen.x(), screen.y())});
            break;
        }
        case QEvent::Paint:
            // Without an entry for WM_PAINT the widget paints in the normal Qt way, with no detour
            // through the chain.
            if (!chain().names(WM_PAINT)) return false;
            eat = paint(e);
            break;
        case QEvent::KeyPress: eat = keyPress(e); break;
        case QEvent::InputMethod: eat = inputMethod(e); break;
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            const int vk = input::virtualKey(k->key());
            // Qt reports a held key as repeated release and press pairs, while the system repeats
            // only WM_KEYDOWN. The releases in between therefore send no message.
            if (k->isAutoRepeat() || !vk) return false;
            const auto passed = throughChain([&] { input::keyUp(*this, vk); });
            eat = !reachedOwnProcedure(passed, WM_KEYUP);
            break;
        }
        // This and the cases below only report what has happened to the widget; they return false,
        // so Qt handles the event as well.
        case QEvent::FocusIn: noteFocus(true); return false;
        case QEvent::FocusOut: noteFocus(false); return false;
        case QEvent::Resize: noteResized(widget_->size()); return false;
        case QEvent::Move: noteMoved(); return false;
        case QEvent::Show: noteVisible(true); return false;
        case QEvent::Hide:
            noteVisible(false);
            // A hidden widget must not go on holding the mouse for the layer.
            if (getCapture() == handle()) releaseCapture();
            return false;
        case QEvent::Leave: noteMouseLeave(); return false;
        case QEvent::ApplicationPaletteChange:
        case QEvent::StyleChange:
            if (widget_->isWindow()) sendMessage(WM_THEMECHANGED);
            return false;
        default: return false;
    }
    if (!alive) {
        // A handler deleted the widget: Qt must not go on with it.
        e->accept();
        return true;
    }
    return eat;
}

bool AdoptedWidget::keyPress(QEvent* e)
{
    auto* k = static_cast<QKeyEvent*>(e);
    const int vk = input::virtualKey(k->key());
    // Delete has no character in the system's keyboard.
    const QString text = k->text() == QStringLiteral("\x7f") ? QString() : k->text();
    const auto passed = throughChain([&] {
        if (vk) input::keyDown(*this, vk, k->isAutoRepeat());
        // The WM_KEYDOWN handler may have ended the window; then no characters follow.
        if (!text.isEmpty() && !destroyed()) input::text(*this, text);
    });
    if (destroyed() || !widget_) return true;
    // What reached the own procedure is the input the widget gets.
    int key = k->key();
    if (vk) {
        auto down = std::find_if(passed.begin(), passed.end(), [](const Message& m) { return m.msg == WM_KEYDOWN; });
        // No WM_KEYDOWN arrived: key 0, handled. The same code arrived: the original Qt key,
        // without converting it back. Another code arrived: the Qt key for that code.
        key = down == passed.end() ? 0 : down->wParam == vk ? k->key() : input::qtKey(down->wParam);
    }
    const QString chars = charsReached(passed);
    if (key == k->key() && chars == text) return false;  // as it came
    if (!key && chars.isEmpty()) return true;           // all of it handled
    // The key and its text are judged apart. If a handler takes the WM_KEYDOWN of "a" but lets the
    // character through, the widget gets Key_unknown with the text "a", so it still inserts the
    // letter.
    QKeyEvent rewritten(QEvent::KeyPress, key ? key : Qt::Key_unknown, k->modifiers(), chars, k->isAutoRepeat());
    deliver(rewritten);
    return true;
}

bool AdoptedWidget::inputMethod(QEvent* e)
{
    auto* im = static_cast<QInputMethodEvent*>(e);
    const QString text = im->commitString();
    if (text.isEmpty()) return false;  // composing only: Qt's alone
    const auto passed = throughChain([&] { input::text(*this, text); });
    if (destroyed() || !widget_) return true;
    const QString chars = charsReached(passed);
    if (chars == text) return false;  // as it came
    // The composition goes on as it was; the commit is what came through.
    QInputMethodEvent rewritten(im->preeditString(), im->attributes());
    // The replacement range is kept, so the changed text takes the place of the same characters as
    // the original commit.
    rewritten.setCommitString(chars, im->replacementStart(), im->replacementLength());
    deliver(rewritten);
    return true;
}

// The first message of the sent kind decides. An arrival with both parameters unchanged returns
// false and Qt goes on with its own event, which keeps details a rebuilt event would lose.
bool AdoptedWidget::mouseReached(QEvent* e, const std::vector<Message>& passed, const Message& sent)
{
    auto reached = std::find_if(passed.begin(), passed.end(), [&](const Message& m) { return m.msg == sent.msg; });
    if (reached == passed.end()) return true;  // handled: the widget never sees it
    if (reached->wParam == sent.wParam && reached->lParam == sent.lParam) return false;  // as it came
    if (destroyed() || !widget_) return true;
    // Words are read as signed, since a point left of or above the origin is negative. Sent at
    // (10, 20), lParam is 0x0014000A; a handler that makes it 0x0014000F moves the event to (15,
    // 20).
    const QPoint at(loWordSigned(reached->lParam), hiWordSigned(reached->lParam));
    if (sent.msg == WM_MOUSEWHEEL) {
        auto* w = static_cast<QWheelEvent*>(e);
        // The low word of wParam holds the keys and buttons, the high word the turn. Only the
        // vertical turn can be rewritten; the horizontal one is copied from the Qt event.
        const int32_t mk = loWord(reached->wParam);
        // lParam is a screen point; the rewritten turn has no pixel delta.
        QWheelEvent rewritten(widget_->mapFromGlobal(QPointF(at)), QPointF(at), QPoint(),
                              QPoint(w->angleDelta().x(), hiWordSigned(reached->wParam)), adoptedButtonsOf(mk),
                              adoptedModifiersOf(mk, w->modifiers()), w->phase(), w->inverted());
        deliver(rewritten);
    } else {
        auto* m = static_cast<QMouseEvent*>(e);
        QMouseEvent rewritten(m->type(), QPointF(at), widget_->mapToGlobal(QPointF(at)), m->button(),
                              adoptedButtonsOf(reached->wParam), adoptedModifiersOf(reached->wParam, m->modifiers()));
        deliver(rewritten);
    }
    return true;
}

void AdoptedWidget::deliver(QEvent& rewritten)
{
    // While this is set, filterEvent passes events straight to Qt; Done clears it on every way
    // out.
    synthesizing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{synthesizing_};
    const std::shared_ptr<HostWindow> self = shared_from_this();
    QApplication::sendEvent(widget_, &rewritten);
}

QPoint AdoptedWidget::clientOrigin() const { return widget_ ? widget_->mapToGlobal(QPoint(0, 0)) : QPoint(); }

void AdoptedWidget::applyAcceptDrops(bool accept)
{
    if (!widget_) return;
    // Without a listener the widget takes the drops it took before (a line
    // edit its text).
    if (!ownDrops_) ownDrops_ = widget_->acceptDrops();
    // The widget's own setting was read on the first call, before this line could change it. A
    // widget that took no drops goes back to taking none when accept turns false.
    widget_->setAcceptDrops(accept || *ownDrops_);
}

QPoint AdoptedWidget::position() const { return widget_ ? widget_->pos() : QPoint(); }

void AdoptedWidget::startMoveWithMouse()
{
    // Only a top-level widget can be moved by the window system, and it has a QWindow only after
    // its native window was made.
    if (widget_ && widget_->isWindow())
        if (QWindow* w = widget_->windowHandle()) w->startSystemMove();
}

void AdoptedWidget::applyVisible(bool visible)
{
    if (widget_) widget_->setVisible(visible);
}

void AdoptedWidget::applySize(QSize windowSize)
{
    if (widget_) widget_->resize(windowSize);
}

void AdoptedWidget::applyFocus()
{
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
    // Qt may send no FocusIn, for instance while the widget's window is inactive, so the focus is
    // noted here too. The check is needed because a handler run by setFocus may have ended the
    // window.
    if (!destroyed()) noteFocus(true);
}

void AdoptedWidget::teardown()
{
    if (widget_ && filter_) widget_->removeEventFilter(filter_.get());
    // The registry's hold ends last: whoever called destroy holds us.
    auto& widgets = adoptedWidgets();
    // Searched by value, because widget_ is already null when the widget's destruction brought us
    // here. An entry left behind could be taken for a new widget at the same address.
    for (auto it = widgets.begin(); it != widgets.end(); ++it)
        if (it.value().get() == this) {
            // Keeps the count above zero until erase is done, so the host is not destroyed inside
            // the map's own operation.
            const auto keep = it.value();
            widgets.erase(it);
            break;
        }
}

void AdoptedWidget::shiftBy(QPoint delta)
{
    if (widget_) widget_->move(widget_->pos() + delta);
}

void AdoptedWidget::applyCapture(bool grab)
{
    if (!widget_) return;
    if (grab)
        widget_->grabMouse();
    else
        widget_->releaseMouse();
}

void AdoptedWidget::applyPos(QPoint pos)
{
    if (widget_) widget_->move(pos);
}

void AdoptedWidget::applyRegion(const QRegion& region)
{
    if (!widget_) return;
    // An empty region means no shape at all: the whole widget shows, not none of it.
    if (region.isEmpty())
        widget_->clearMask();
    else
        widget_->setMask(region);
}

void AdoptedWidget::applyTitle(const QString& title)
{
    if (widget_) widget_->setWindowTitle(title);
}

void AdoptedWidget::applyOpacity(double opacity)
{
    if (widget_) widget_->setWindowOpacity(opacity);
}

void AdoptedWidget::applyOwner(const std::shared_ptr<HostWindow>& owner)
{
    if (!widget_) return;
    QWidget* ownerWidget = nullptr;
    if (auto* a = dynamic_cast<AdoptedWidget*>(owner.get())) ownerWidget = a->widget();
    if (auto* w = dynamic_cast<WidgetHost*>(owner.get())) ownerWidget = w->widget();
    // winId() forces the native window into being; before that windowHandle() may be null and
    // there would be nothing to link. Without an owner widget the transient parent is cleared.
    widget_->winId();
    if (ownerWidget) ownerWidget->winId();
    if (QWindow* w = widget_->windowHandle()) w->setTransientParent(ownerWidget ? ownerWidget->windowHandle() : nullptr);
}

}  // namespace pw::window
