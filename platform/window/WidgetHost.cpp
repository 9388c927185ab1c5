/*
 * Joins a HostWindow to a Qt widget in both directions. Events of the widget and signals of its
 * two scroll bars come in through callWidgetHost and become input calls, scroll bar actions or
 * notes to the base class. The apply methods carry the window's state the other way, onto the
 * widget. Painting draws the surface or the layered image, after updateWindow has had its turn.
 * teardown cuts the link on both sides; from then on widget_ is null and the apply methods leave
 * the widget alone.
 */
#include "platform/window/WidgetHost.h"

#include "platform/window/AdoptedWidget.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/Reported.h"
#include "platform/window/Cursors.h"
#include "platform/window/Input.h"

#include <QAbstractSlider>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cstring>

namespace pw::window {

namespace {

// Calls from Qt into a host of this thread under way: a window ended
// meanwhile leaves its widget to the event loop, since Qt goes on using the
// widget (or its parent) after the call.
thread_local int widgetHostCallsUnderWay = 0;

// Runs a call from Qt (an event of a host's widget or of its bars) into the
// host, which is held for the call: a handler may end the window and drop
// the last reference to it. Nothing for a window that ended.
template <typename F>
void callWidgetHost(const std::weak_ptr<HostWindow>& weak, const char* what, F&& f)
{
    const std::shared_ptr<HostWindow> held = weak.lock();
    if (!held || held->destroyed()) return;
    // The cast holds because the weak pointers passed in come from WidgetHost objects alone: the
    // one made in create and a HostWidget's host_.
    auto& host = static_cast<WidgetHost&>(*held);
    // A count and not a flag, since calls nest when a handler causes further Qt events.
    ++widgetHostCallsUnderWay;
    runReported(what, [&] { f(host); });
    --widgetHostCallsUnderWay;
}

}  // namespace

// Our widget: every Qt event runs through its host window.
class HostWidget : public QWidget {
public:
    HostWidget(WidgetHost* host, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), host_(host)
    {
        // Without tracking Qt reports mouse moves only while a button is held.
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);  // focus moves by SetFocus, as the system's windows do
        setAttribute(Qt::WA_InputMethodEnabled);
        // Qt then does not clear the background before a paint event, as the surface covers the
        // whole area. setShowsParent and applyLayered take this back.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Not owned. teardown sets it to null, and a widget waiting for deleteLater then handles its
    // events as a plain QWidget.
    WidgetHost* host_;

protected:
    bool event(QEvent* e) override
    {
        bool handled = false;
        if (host_)
            callWidgetHost(host_->weak_from_this(), "A host window's event",
                           [&](WidgetHost& host) { handled = host.handleEvent(e); });
        // Events the host does not claim get Qt's default handling; for claimed ones it is left
        // out.
        return handled || QWidget::event(e);
    }
};

namespace {

// Any other button comes out as Left, so callers ask isButton first.
input::Button buttonOf(Qt::MouseButton b)
{
    return b == Qt::RightButton    ? input::Button::Right
           : b == Qt::MiddleButton ? input::Button::Middle
                                   : input::Button::Left;
}

bool isButton(Qt::MouseButton b) { return b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton; }

// Watches a bar's presses and releases for the non-client press and the
// end of a scroll.
class BarWatcher : public QObject {
public:
    explicit BarWatcher(std::function<void(QEvent*)> onEvent) : QObject(nullptr), onEvent_(std::move(onEvent)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        onEvent_(e);
        return e->type() == QEvent::ContextMenu;  // no menu of Qt's own
    }

private:
    std::function<void(QEvent*)> onEvent_;
};

}  // namespace

WidgetHost::WidgetHost(const QString& className, std::shared_ptr<HostWindow> parent)
    : HostWindow(className, std::move(parent))
{
}

std::shared_ptr<WidgetHost> WidgetHost::create(const QString& className, QSize windowSize,
                                               std::shared_ptr<HostWindow> parent, Qt::WindowFlags flags)
{
    // A parent that is neither a WidgetHost nor an AdoptedWidget leaves the widget without a Qt
    // parent.
    QWidget* parentWidget = nullptr;
    if (auto* host = dynamic_cast<WidgetHost*>(parent.get()))
        parentWidget = host->widget();
    else if (auto* adopted = dynamic_cast<AdoptedWidget*>(parent.get()))
        parentWidget = adopted->widget();
    std::shared_ptr<WidgetHost> host(new WidgetHost(className, parent));
    auto* widget = new HostWidget(host.get(), parentWidget, flags);
    host->widget_ = widget;
    // The connections and watchers hold the host weakly; a strong reference kept in a bar would
    // keep the host alive for as long as its own widget exists.
    const std::weak_ptr<HostWindow> weak = host;
    // Both bars are made at once and hidden, even for a window that never shows one: barsChanged
    // uses them without a null test whenever widget_ is set.
    for (int bar : {SB_HORZ, SB_VERT}) {
        auto* sb = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, widget);
        sb->setFocusPolicy(Qt::NoFocus);
        sb->hide();
        QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [weak, bar](int action) {
            callWidgetHost(weak, "A scroll bar's action", [&](WidgetHost& h) { h.barAction(bar, action); });
        });
        QObject::connect(sb, &QAbstractSlider::sliderReleased, sb, [weak, bar] {
            callWidgetHost(weak, "A scroll bar's release", [&](WidgetHost& h) {
                // lastTrack_ is the position last sent with SB_THUMBTRACK, so the owner gets the
                // place the user dragged to even if barsChanged has set the bar elsewhere since.
                // SB_ENDSCROLL has to follow as the last action of the drag.
                h.scrollBarAction(bar, SB_THUMBPOSITION, h.lastTrack_[bar]);
                h.scrollBarAction(bar, SB_ENDSCROLL);
            });
        });
        auto* watcher = new BarWatcher([weak, bar](QEvent* e) {
            callWidgetHost(weak, "A scroll bar's event", [&](WidgetHost& h) { h.barEvent(bar, e); });
        });
        watcher->setParent(sb);
        sb->installEventFilter(watcher);
        (bar == SB_HORZ ? host->hBar_ : host->vBar_) = sb;
    }
    // Answers 0 to every message until another own procedure is set.
    host->setOwnProcedure([](const Message&) { return 0; });
    if (!parent) {
        watchPrimaryScreen(widget, [weak](QScreen& screen) {
            callWidgetHost(weak, "A display change", [&](WidgetHost& h) { h.noteDisplayChanged(screen); });
        });
    }
    host->registerSelf();
    host->widget_->setCursor(classCursor(className));
    host->resize(windowSize);
    return host;
}

// Called here because in the base class destructor virtual calls would no longer reach this
// class's overrides.
WidgetHost::~WidgetHost() { destroy(); }

QWidget* WidgetHost::widget() const { return widget_; }
QScrollBar* WidgetHost::scrollBar(int bar) const { return bar == SB_HORZ ? hBar_ : vBar_; }

// Climbs from any inner widget, such as a scroll bar, to the nearest HostWidget. If that one's
// host has ended the answer is 0, and the search does not go on to windows further out.
Handle WidgetHost::handleOf(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (auto* h = dynamic_cast<const HostWidget*>(widget)) return h->host_ ? h->host_->handle() : 0;
    return 0;
}

QPoint WidgetHost::position() const { return widget_ ? widget_->pos() : QPoint(); }

QPoint WidgetHost::clientOrigin() const { return widget_ ? widget_->mapToGlobal(QPoint(0, 0)) : QPoint(); }

void WidgetHost::startMoveWithMouse()
{
    if (!widget_) return;
    // A top-level window is handed to the window system, which runs the move itself. A child is
    // moved by the MouseMove case of handleEvent, until no button is held.
    if (widget_->isWindow()) {
        if (QWindow* w = widget_->windowHandle()) w->startSystemMove();
        return;
    }
    moving_ = true;
    // The grip is the mouse's place within the widget. With a grip of (5, 5) and the mouse at
    // (105, 65) in the parent, the child goes to (100, 60).
    moveGrip_ = widget_->mapFromGlobal(QCursor::pos());
}

bool WidgetHost::setShowsParent(bool showsParent)
{
    if (!widget_ || !parent()) return false;
    if (showsParent == showsParent_) return true;
    // Set before clearUntouched, which returns at once while the flag is false.
    showsParent_ = showsParent;
    // A widget that lets its parent show must not claim to be opaque, or Qt would not paint the
    // parent beneath it.
    widget_->setAttribute(Qt::WA_OpaquePaintEvent, !showsParent);
    if (showsParent)
        clearUntouched();
    else if (gfx::SurfacePtr s = surface()) {
        // Opaque again: every fourth byte back to 0xFF, as the surface keeps them.
        gfx::Surface::Pixels px = s->pixels();
        QImage& image = *px;
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) row[x] |= 0xFF000000u;
        }
    }
    widget_->update();
    return true;
}

// Zeroes all four bytes of the pixels in rect, or of the whole surface when rect is null. A fourth
// byte of 0 is what marks a pixel as untouched when painting.
void WidgetHost::clearUntouched(const QRect* rect)
{
    gfx::SurfacePtr s = surface();
    if (!showsParent_ || !s) return;
    {
        gfx::Surface::Pixels px = s->pixels();
        QImage& image = *px;
        // Cut to the image, since the rows are written directly. A rect wholly outside gives an
        // empty area and the loop does not run.
        const QRect area = (rect ? *rect : image.rect()) & image.rect();
        // At 4 bytes a pixel, an area from x 10 with width 20 clears bytes 40 to 119 of each row.
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memset(image.scanLine(y) + size_t(area.left()) * 4, 0, size_t(area.width()) * 4);
    }
    if (widget_) widget_->update(rect ? *rect : widget_->rect());
}

void WidgetHost::surfaceResized(QSize oldClient)
{
    if (!showsParent_) return;
    // Only the newly gained area is cleared, so what was drawn before stays. Growing from 100 × 50
    // to 120 × 60 gives a strip 20 wide at the right and one 10 high below; shrinking gives
    // nothing.
    const QRegion uncovered = QRegion(QRect(QPoint(), clientSize())) - QRegion(QRect(QPoint(), oldClient));
    for (const QRect& r : uncovered) clearUntouched(&r);
}

void WidgetHost::applyAcceptDrops(bool accept)
{
    if (widget_) widget_->setAcceptDrops(accept);
}

// True means the event is dealt with and Qt's own handling is left out; false lets QWidget see it
// as well, even where the host has already acted on it.
bool WidgetHost::handleEvent(QEvent* e)
{
    switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop: return dragEvent(e);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            // Other buttons are swallowed here, before buttonOf could turn them into Left.
            if (!isButton(m->button())) return true;
            QPoint p = m->position().toPoint();
            int32_t mk = input::mkState(m->buttons(), m->modifiers());
            if (e->type() == QEvent::MouseButtonPress)
                input::press(*this, buttonOf(m->button()), p, mk);
            else if (e->type() == QEvent::MouseButtonDblClick)
                input::doubleClick(*this, buttonOf(m->button()), p, mk);
            else {
                // The move ends with the last button, not the first one released. The release
                // itself is still passed on.
                if (m->buttons() == Qt::NoButton) moving_ = false;
                input::release(*this, buttonOf(m->button()), p, mk);
            }
            return true;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (moving_ && widget_ && widget_->parentWidget()) {
                // Taken from the global position, because the widget's own coordinates shift with
                // every move. While moving, no mouse move goes to the input side.
                QPoint inParent = widget_->parentWidget()->mapFromGlobal(m->globalPosition().toPoint());
                widget_->move(inParent - moveGrip_);
                return true;
            }
            input::move(*this, m->position().toPoint(), input::mkState(m->buttons(), m->modifiers()));
            return true;
        }
        case QEvent::Wheel: {
            auto* w = static_cast<QWheelEvent*>(e);
            // The wheel passes the global position, unlike the button and move cases, which pass
            // widget coordinates.
            input::wheel(*this, w->angleDelta().y(), w->globalPosition().toPoint(),
                         input::mkState(w->buttons(), w->modifiers()));
            return true;
        }
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            // One press can give both a key and text, the key first. A key for which virtualKey
            // answers 0 gives only its text.
            if (int vk = input::virtualKey(k->key())) input::keyDown(*this, vk, k->isAutoRepeat());
            // Delete has no character in the system's keyboard.
            if (!k->text().isEmpty() && k->text() != QStringLiteral("\x7f")) input::text(*this, k->text());
            return true;
        }
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            // Qt reports a held key as pairs of release and press. The repeated releases are
            // dropped, so the key goes up once, when it is really let go.
            if (k->isAutoRepeat()) return true;
            if (int vk = input::virtualKey(k->key())) input::keyUp(*this, vk);
            return true;
        }
        case QEvent::InputMethod: {
            auto* im = static_cast<QInputMethodEvent*>(e);
            // Only committed text is passed on; the composition under way is not.
            input::text(*this, im->commitString());
            return true;
        }
        case QEvent::FocusIn: noteFocus(true); return true;
        case QEvent::FocusOut: noteFocus(false); return true;
        case QEvent::Resize:
            if (widget_) noteResized(widget_->size());
            return true;
        case QEvent::Move: noteMoved(); return false;
        case QEvent::ApplicationPaletteChange:
        case QEvent::StyleChange:
            // Only a top-level widget sends it from here; child hosts get the same Qt events but
            // stay silent.
            if (widget_ && widget_->isWindow()) sendMessage(WM_THEMECHANGED);
            return false;
        case QEvent::Paint: {
            // Comes first so that the drawing below shows the content as it is after the window's
            // own painting.
            updateWindow();
            if (destroyed() || !widget_) return true;  // the paint handler ended the window
            QPainter p(widget_);
            QRect r = static_cast<QPaintEvent*>(e)->rect();
            if (layered()) {
                // The layered content replaces the backing image, alpha and all.
                p.setCompositionMode(QPainter::CompositionMode_Source);
                // Source mode is needed to clear: transparent drawn with SourceOver would change
                // nothing. The image is then blended over the cleared area, an alpha of 128 giving
                // an opacity of about 0.5.
                p.fillRect(r, Qt::transparent);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                p.setOpacity(layeredAlpha() / 255.0);
                p.drawImage(r.topLeft(), layeredImage(), r);
                return true;
            }
            const QImage image = surface()->image();
            if (showsParent_ && image.format() == QImage::Format_RGB32) {
                // The same bytes read as premultiplied ARGB: untouched pixels
                // (fourth byte 0) leave what the parent painted.
                const QImage covering(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                                      QImage::Format_ARGB32_Premultiplied);
                // covering only borrows the bytes of image, which therefore has to live until this
                // draw is done.
                p.drawImage(r.topLeft(), covering, r);
                return true;
            }
            p.drawImage(r.topLeft(), image, r);
            return true;
        }
        case QEvent::Leave: noteMouseLeave(); return true;
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            // Losing the mouse with a button held.
            if (getCapture() == handle()) releaseCapture();
            return false;
        default: return false;
    }
}

void WidgetHost::barEvent(int bar, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (isButton(m->button())) input::barPress(*this, bar, buttonOf(m->button()), m->globalPosition().toPoint());
    } else if (e->type() == QEvent::MouseButtonRelease) {
        // A thumb drag ends at sliderReleased; arrows and the track here.
        QScrollBar* sb = scrollBar(bar);
        // The filter runs before the bar handles the release, so a dragged thumb still counts as
        // down here. Without the test a drag would send SB_ENDSCROLL twice.
        if (sb && !sb->isSliderDown()) scrollBarAction(bar, SB_ENDSCROLL);
    }
}

// Both bars use the vertical names; in the system's API the horizontal codes have the same values,
// SB_LINERIGHT being equal to SB_LINEDOWN.
void WidgetHost::barAction(int bar, int action)
{
    QScrollBar* sb = scrollBar(bar);
    if (!sb) return;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: scrollBarAction(bar, SB_LINEDOWN); break;
        case QAbstractSlider::SliderSingleStepSub: scrollBarAction(bar, SB_LINEUP); break;
        case QAbstractSlider::SliderPageStepAdd: scrollBarAction(bar, SB_PAGEDOWN); break;
        case QAbstractSlider::SliderPageStepSub: scrollBarAction(bar, SB_PAGEUP); break;
        case QAbstractSlider::SliderToMinimum: scrollBarAction(bar, SB_TOP); break;
        case QAbstractSlider::SliderToMaximum: scrollBarAction(bar, SB_BOTTOM); break;
        case QAbstractSlider::SliderMove:
            // When Qt emits actionTriggered the slider position has already moved but value has
            // not, so value would be one step behind.
            lastTrack_[bar] = sb->sliderPosition();
            scrollBarAction(bar, SB_THUMBTRACK, lastTrack_[bar]);
            break;
        default: break;
    }
}

// Releases only a grab this widget holds, so one taken by another widget in the meantime stays.
void WidgetHost::applyCapture(bool grab)
{
    if (!widget_) return;
    if (grab)
        widget_->grabMouse();
    else if (QWidget::mouseGrabber() == widget_)
        widget_->releaseMouse();
}

void WidgetHost::present(const QRect& rect)
{
    // Only schedules a repaint; the drawing happens when Qt delivers the Paint event to
    // handleEvent.
    if (widget_) widget_->update(rect);
}

void WidgetHost::paintWanted()
{
    if (widget_) widget_->update();
}

void WidgetHost::barsChanged()
{
    if (!widget_) return;
    QSize client = clientSize();
    for (int bar : {SB_HORZ, SB_VERT}) {
        QScrollBar* sb = scrollBar(bar);
        ScrollInfo info;
        info.mask = SIF_ALL;
        getScrollInfo(bar, info);
        // Blocked for each bar while it is set, so that the owner's change does not come back
        // through barAction as a scroll by the user.
        QSignalBlocker block(sb);
        // Qt's maximum is the highest position, not the end of the range: 0 to 99 with page 10
        // sets 90, as ScrollBar::maxPos does.
        int top = info.page ? std::max<int64_t>(info.min, int64_t(info.max) - info.page + 1) : info.max;
        sb->setRange(info.min, top);
        sb->setPageStep(static_cast<int>(info.page));
        sb->setValue(info.pos);
        sb->setSliderPosition(info.pos);
        // The bars lie outside the client area, along its lower and right edges. For a client of
        // 200 × 100 the horizontal bar starts at (0, 100) and the vertical one at (200, 0).
        if (bar == SB_HORZ)
            sb->setGeometry(0, client.height(), client.width(), kScrollBarThickness);
        else
            sb->setGeometry(client.width(), 0, kScrollBarThickness, client.height());
        sb->setVisible(barShown(bar));
    }
}

void WidgetHost::applyVisible(bool visible)
{
    if (widget_) widget_->setVisible(visible);
}

void WidgetHost::applyEnabled(bool enabled)
{
    if (widget_) widget_->setEnabled(enabled);
}

void WidgetHost::applySize(QSize windowSize)
{
    if (widget_) widget_->resize(windowSize);
}

void WidgetHost::applyFocus()
{
    // May run the focus handlers before it returns, and these can end the window, hence the
    // destroyed test that follows.
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
    // Qt tells an inactive window nothing; the focus is ours all the same.
    if (!destroyed()) noteFocus(true);
}

void WidgetHost::teardown()
{
    HostWidget* widget = widget_.data();
    // The members are cleared before the widget is deleted, so a call coming back during the
    // deletion finds no widget. The bars are its children and go with it.
    widget_ = nullptr;
    hBar_ = vBar_ = nullptr;
    if (!widget) return;
    widget->host_ = nullptr;
    if (widgetHostCallsUnderWay > 0)
        widget->deleteLater();
    else
        delete widget;
}

void WidgetHost::shiftBy(QPoint delta)
{
    if (widget_) widget_->move(widget_->pos() + delta);
}

void WidgetHost::applyLayered()
{
    if (!widget_) return;
    // The layered image may have see-through pixels, so the widget can no longer promise to fill
    // its area.
    widget_->setAttribute(Qt::WA_OpaquePaintEvent, false);
    widget_->setAttribute(Qt::WA_TranslucentBackground);
    widget_->update();
}

void WidgetHost::applyOpacity(double opacity)
{
    if (widget_) widget_->setWindowOpacity(opacity);
}

void WidgetHost::applyOwner(const std::shared_ptr<HostWindow>& owner)
{
    if (!widget_) return;
    // An owner that is not a WidgetHost, or none at all, clears the transient parent.
    auto* o = dynamic_cast<WidgetHost*>(owner.get());
    QWidget* ownerWidget = o ? o->widget() : nullptr;
    widget_->winId();  // a native window to be owned
    if (ownerWidget) ownerWidget->winId();
    if (QWindow* w = widget_->windowHandle()) w->setTransientParent(ownerWidget ? ownerWidget->windowHandle() : nullptr);
}

void WidgetHost::applyPos(QPoint pos)
{
    if (widget_) widget_->move(pos);
}

void WidgetHost::applyRegion(const QRegion& region)
{
    if (!widget_) return;
    // An empty region means no mask, so the whole window shows again and not nothing of it.
    if (region.isEmpty())
        widget_->clearMask();
    else
        widget_->setMask(region);
}

void WidgetHost::applyTitle(const QString& title)
{
    if (widget_) widget_->setWindowTitle(title);
}

}  // namespace pw::window
