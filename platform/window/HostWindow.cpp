/*
 * Keeps a window's state (size, visibility, invalid area, timers, capture, focus) and reports its
 * changes as messages through the procedure chain, leaving the real widget to virtual hooks of a
 * derived class. A change our code asks for goes to an apply hook; noteResized, noteMoved and
 * noteVisible take one that has already happened outside and send messages without that hook.
 * Handlers may destroy the window or drop its last reference, so methods that send messages often
 * hold a reference and test destroyed_ again afterwards. Capture and focus are shared by the
 * windows of one thread. registerSelf() has to run before the handle is usable, and destroy()
 * before the destructor ends.
 */
#include "platform/window/HostWindow.h"

#include "platform/Clock.h"
#include "platform/Reported.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/HandleTable.h"
#include "platform/window/Desktop.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace pw::window {

namespace {

// The table entry of a window: a weak reference (the table never keeps a
// window alive) and the thread the window belongs to.
struct WindowEntry : gfx::Entry {
    std::weak_ptr<HostWindow> window;
    std::thread::id thread;
};

// One per thread, so handles kept here name windows of the same thread, which is what find()
// requires. 0 means no window.
struct ThreadInput {
    Handle capture = 0;
    // True while the capture came from a pressed button (noteButtonDown) and not from setCapture;
    // only such a capture ends silently in noteButtonsUp.
    bool captureImplicit = false;
    Handle focus = 0;
};
thread_local ThreadInput input;

gfx::HandleTable& table() { return gfx::HandleTable::instance(); }

}  // namespace

// Registration can't happen here: weak_from_this() is still empty during construction, and the
// virtual calls would not reach the derived class.
HostWindow::HostWindow(QString className, std::shared_ptr<HostWindow> parent)
    : className_(std::move(className)), parent_(parent), chain_(nullptr)
{
}

HostWindow::~HostWindow()
{
    // The derived class's destructor ran destroy(); this only checks it.
    PW_ASSERT(destroyed_ || handle_ == 0, "a host window ended without destroy()");
}

// The handle comes first, since replaceSurface() registers the surface under it. lastPlace_ is
// read before any message, so noteMoved() compares with a real position. WM_CREATE goes last, when
// handlers can already find the window and its surface.
void HostWindow::registerSelf()
{
    desktop::ensureInstalled();
    auto entry = std::make_shared<WindowEntry>();
    entry->window = weak_from_this();
    entry->thread = std::this_thread::get_id();
    handle_ = table().add(gfx::Kind::Window, entry);
    // The parent's list holds a strong reference, while the child refers to its parent weakly, so
    // the two form no cycle. destroy() takes the child out again.
    if (auto p = parent_.lock()) p->children_.push_back(shared_from_this());
    replaceSurface(clientSize());
    lastPlace_ = position();
    if (topLevelWindow()) sendMessage(WM_CREATE);
}

// A live window of another thread gives null too. The destroyed_ test covers the stretch of
// destroy() in which the table entry still exists but the window has already ended.
std::shared_ptr<HostWindow> HostWindow::find(Handle hWnd)
{
    auto entry = table().get<WindowEntry>(hWnd, gfx::Kind::Window);
    if (!entry || entry->thread != std::this_thread::get_id()) return nullptr;
    auto window = entry->window.lock();
    return window && !window->destroyed_ ? window : nullptr;
}

std::shared_ptr<HostWindow> HostWindow::topLevel()
{
    auto w = shared_from_this();
    while (auto p = w->parent()) w = p;
    return w;
}

// With 17-pixel bars, a 100 × 50 window showing only its vertical bar has an 83 × 50 client. A
// window narrower than the bar gets width 0, never a negative one.
QSize HostWindow::clientSize() const
{
    int w = windowSize_.width() - (vBar_.shown() ? kScrollBarThickness : 0);
    int h = windowSize_.height() - (hBar_.shown() ? kScrollBarThickness : 0);
    return {std::max(w, 0), std::max(h, 0)};
}

void HostWindow::resize(QSize windowSize)
{
    windowSize = windowSize.expandedTo(QSize(0, 0));
    if (destroyed_ || windowSize == windowSize_) return;
    const auto self = weak_from_this().lock();  // the widget's resize may run handlers
    QSize old = clientSize();
    // Stored before applySize(), so a widget that reports the same size back through noteResized()
    // meets the equality test there and sends nothing twice.
    windowSize_ = windowSize;
    applySize(windowSize);
    if (topLevelWindow()) sendPosChanged(0);
    if (destroyed_) return;
    clientSizeChanged(old);
}

// The counterpart of resize() for a size the widget already has: the same messages in the same
// order, but no applySize().
void HostWindow::noteResized(QSize windowSize)
{
    if (destroyed_ || windowSize == windowSize_) return;
    const auto self = weak_from_this().lock();
    QSize old = clientSize();
    windowSize_ = windowSize;
    if (topLevelWindow()) sendPosChanged(0);
    if (destroyed_) return;
    clientSizeChanged(old);
}

// A null image also leaves screenPos unused: neither the place nor the size changes. Once the
// window qualifies the answer is true, even if a handler destroys it halfway.
bool HostWindow::updateLayered(const QImage& premultiplied, QPoint screenPos, uint8_t constantAlpha)
{
    if (destroyed_ || !topLevelWindow()) return false;
    const auto self = weak_from_this().lock();  // moving and sizing run handlers
    layeredAlpha_ = constantAlpha;
    if (!premultiplied.isNull()) {
        // Stored before the move and the resize, so their handlers already read the new image and
        // alpha.
        layeredImage_ = premultiplied.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        moveTo(screenPos);
        if (destroyed_) return true;
        resize(layeredImage_.size());
        if (destroyed_) return true;
    }
    applyLayered();
    return true;
}

bool HostWindow::setOpacity(double opacity)
{
    if (destroyed_ || !topLevelWindow()) return false;
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    applyOpacity(opacity_);
    return true;
}

// 0 clears the owner. Any other handle must name a live window of this thread other than this one.
// Only the handle is kept, so owning does not keep the owner alive.
bool HostWindow::setOwner(Handle owner)
{
    auto o = owner ? find(owner) : nullptr;
    if (destroyed_ || !topLevelWindow() || (owner && !o) || o.get() == this) return false;
    ownerWindow_ = owner;
    applyOwner(o);
    return true;
}

void HostWindow::moveTo(QPoint pos)
{
    if (destroyed_) return;
    const auto self = weak_from_this().lock();  // the widget's move may run handlers
    applyPos(pos);
    // If applyPos() already led to a report, lastPlace_ equals the position and this sends
    // nothing, so one move gives one message.
    noteMoved();
}

void HostWindow::noteMoved()
{
    // A widget's move may have told us already.
    if (destroyed_ || !topLevelWindow() || position() == lastPlace_) return;
    sendPosChanged(0);
}

// The widget has already changed, so no applyVisible() follows. visible_ changes only after
// WM_SHOWWINDOW, whose handler therefore still sees the old state. Quiet calls and child windows
// just take the flag.
void HostWindow::noteVisible(bool visible, bool quiet)
{
    if (destroyed_ || visible == visible_) return;
    const auto self = weak_from_this().lock();  // a handler may drop the last reference
    if (quiet || !topLevelWindow()) {
        visible_ = visible;
        return;
    }
    sendMessage(WM_SHOWWINDOW, visible ? 1 : 0, 0);
    if (destroyed_) return;
    visible_ = visible;
    sendPosChanged(visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
}

// Records form a stack because a handler may move or resize the window again: the inner message
// reads its own record, and the outer one is last again afterwards. lastPlace_ is set before
// sending, so a nested noteMoved() at the same place stays silent.
void HostWindow::sendPosChanged(uint32_t flags)
{
    const auto self = weak_from_this().lock();  // a handler may drop the last reference
    const QPoint at = position();
    lastPlace_ = at;
    posRecords_.push_back({handle_, 0, at.x(), at.y(), windowSize_.width(), windowSize_.height(), flags});
    // Popping in a destructor also covers a handler that throws. It runs before self is released,
    // so posRecords_ still exists.
    struct PopRecord {
        std::vector<WindowPos>& records;
        ~PopRecord() { records.pop_back(); }
    } pop{posRecords_};
    sendMessage(WM_WINDOWPOSCHANGED);
}

// The caller passes the client size from before its change. The bars are told even when the client
// stays equal, as their flags or place may differ. The surface takes the new size before WM_SIZE,
// so a handler can draw on it at once.
void HostWindow::clientSizeChanged(QSize oldClient)
{
    const auto self = weak_from_this().lock();  // a WM_SIZE handler may drop the last reference
    QSize client = clientSize();
    barsChanged();
    if (client == oldClient) return;
    replaceSurface(client);
    if (hasBackingImage()) surfaceResized(oldClient);
    sendMessage(WM_SIZE, SIZE_RESTORED, makeLong(client.width(), client.height()));
    if (destroyed_) return;
    // Only what a larger window uncovers is painted; the rest is kept.
    QRegion uncovered = QRegion(QRect(QPoint(0, 0), client)) - QRegion(QRect(QPoint(0, 0), oldClient));
    if (visible_ && !uncovered.isEmpty()) {
        QRect r = uncovered.boundingRect();
        invalidateRect(&r);
    }
}

// Without a backing image surface_ stays null, which is how the painting and scroll bar methods
// know to refuse. The registered callbacks hold the window weakly, so the registry does not keep
// it alive.
void HostWindow::replaceSurface(QSize client)
{
    if (!hasBackingImage()) return;
    if (surface_) {
        // The same surface takes the new size, so a DC taken from the
        // window before keeps drawing on it.
        surface_->resize(client, qRgb(255, 255, 255));
    } else {
        surface_ = std::make_shared<gfx::Surface>(client, qRgb(255, 255, 255));
    }
    // Registered again at every size: other threads learn the size there.
    std::weak_ptr<HostWindow> weak = weak_from_this();
    gdi::Window registered;
    registered.surface = surface_;
    // Leads to present() and not to invalidateRect(), so it queues no WM_PAINT.
    registered.invalidate = [weak](const QRect& r) {
        if (auto w = weak.lock()) w->present(r);
    };
    registered.update = [weak](const QRect& r) {
        if (auto w = weak.lock()) w->validateAndUpdate(r);
    };
    // Answers false, leaving origin untouched, when this window or any ancestor is hidden.
    registered.screenOrigin = [weak](QPoint& origin) {
        auto w = weak.lock();
        if (!w) return false;
        for (auto at = w; at; at = at->parent())
            if (!at->visible()) return false;
        origin = w->clientOrigin();
        return true;
    };
    gdi::registerWindow(handle_, std::move(registered));
}

void HostWindow::noteDisplayChanged(const QScreen& screen)
{
    const QSize size = screen.geometry().size();
    sendMessage(WM_DISPLAYCHANGE, screen.depth(), makeLong(size.width(), size.height()));
}

void HostWindow::watchPrimaryScreen(QObject* context, std::function<void(QScreen&)> tell)
{
    // The geometry watch moves to each new primary screen.
    auto watching = std::make_shared<QMetaObject::Connection>();
    auto follow = [context, tell, watching](QScreen* screen) {
        QObject::disconnect(*watching);
        if (screen)
            *watching = QObject::connect(screen, &QScreen::geometryChanged, context, [tell, screen] { tell(*screen); });
    };
    // Starts the watch without calling tell: the first call comes with the first change. With no
    // primary screen nothing is watched until one appears.
    follow(QGuiApplication::primaryScreen());
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, context, [follow, tell](QScreen* screen) {
        follow(screen);
        if (screen) tell(*screen);
    });
}

// region_ keeps what the caller passed; the one-pixel mask goes to the host alone. An empty
// region() therefore reads back empty either way, and showsNothing() tells the two meanings apart.
void HostWindow::setRegion(const QRegion& region, EmptyRegion empty)
{
    if (destroyed_) return;
    region_ = region;
    showsNothing_ = region.isEmpty() && empty == EmptyRegion::ShowsNothing;
    // Qt takes an empty mask for none: one pixel outside the window leaves
    // none of it.
    applyRegion(showsNothing_ ? QRegion(-1, -1, 1, 1) : region);
}

void HostWindow::setTitle(const QString& title)
{
    if (destroyed_) return;
    title_ = title;
    applyTitle(title);
}

// Changes this window's own flag only. Children keep theirs and are held back through
// acceptsInput(), so enabling the parent again restores each child's own state.
void HostWindow::setEnabled(bool enabled)
{
    if (destroyed_ || enabled_ == enabled) return;
    enabled_ = enabled;
    applyEnabled(enabled);
}

bool HostWindow::acceptsInput() const
{
    if (!enabled_) return false;
    const std::shared_ptr<HostWindow> up = parent();
    return !up || up->acceptsInput();
}

// The old state is read before the change, as it is the answer.
bool EnableWindow(Handle hWnd, bool enable)
{
    const std::shared_ptr<HostWindow> w = HostWindow::find(hWnd);
    if (!w) return false;
    const bool wasDisabled = !w->enabled();
    w->setEnabled(enable);
    return wasDisabled;
}

void HostWindow::show()
{
    if (destroyed_ || visible_) return;
    const auto self = weak_from_this().lock();  // showing the widget may run handlers
    if (topLevelWindow()) sendMessage(WM_SHOWWINDOW, 1, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window or shown it itself; going on would
    // show it twice.
    if (destroyed_ || visible_) return;
    // Set before applyVisible(), so a report from the widget through noteVisible() finds no change
    // and repeats no message.
    visible_ = true;
    applyVisible(true);
    if (topLevelWindow()) sendPosChanged(SWP_SHOWWINDOW);
    if (destroyed_) return;
    invalidateRect();
}

void HostWindow::hide()
{
    if (destroyed_ || !visible_) return;
    const auto self = weak_from_this().lock();  // hiding the widget may run handlers
    if (topLevelWindow()) sendMessage(WM_SHOWWINDOW, 0, 0);
    if (destroyed_ || !visible_) return;
    visible_ = false;
    applyVisible(false);
    // A hidden window can't keep the mouse. It gets WM_CAPTURECHANGED with 0 as the new holder.
    if (input.capture == handle_) changeCapture(0, false);
    if (topLevelWindow()) sendPosChanged(SWP_HIDEWINDOW);
}

// Every message passes here. After destroyed_ is set nothing reaches the chain, which is why
// destroy() sends WM_DESTROY before setting it.
int32_t HostWindow::sendMessage(uint32_t msg, int32_t wParam, int32_t lParam)
{
    if (destroyed_ || !owner_.isCurrent()) return 0;
    auto self = weak_from_this().lock();  // a handler may drop the last reference
    return chain_.dispatch(Message{handle_, msg, wParam, lParam});
}

// The queued call holds the window weakly and runs on the thread of context_. If the window has
// gone or been destroyed by then, the message is dropped; the handler's answer is lost in any
// case.
void HostWindow::postMessage(uint32_t msg, int32_t wParam, int32_t lParam)
{
    std::weak_ptr<HostWindow> weak = weak_from_this();
    QMetaObject::invokeMethod(
        &context_,
        [weak, msg, wParam, lParam] {
            runReported("A posted window message", [&] {
                if (auto w = weak.lock()) w->sendMessage(msg, wParam, lParam);
            });
        },
        Qt::QueuedConnection);
}

// Areas add up in invalid_, and paintQueued_ lets only the first call ask the host, so several
// calls before the paint give one WM_PAINT. A rectangle wholly outside the client adds nothing.
void HostWindow::invalidateRect(const QRect* rect)
{
    if (destroyed_ || !surface_) return;
    QRect all(QPoint(0, 0), clientSize());
    QRegion area = rect ? QRegion(rect->intersected(all)) : QRegion(all);
    if (area.isEmpty()) return;
    invalid_ |= area;
    if (!paintQueued_) {
        paintQueued_ = true;
        paintWanted();
    }
}

// If updateWindow() was called directly in the meantime, the queued call finds invalid_ empty and
// sends nothing.
void HostWindow::queueUpdate()
{
    std::weak_ptr<HostWindow> weak = weak_from_this();
    QMetaObject::invokeMethod(
        &context_,
        [weak] {
            runReported("A window's paint", [&] {
                if (auto w = weak.lock()) w->updateWindow();
            });
        },
        Qt::QueuedConnection);
}

// With 100 × 100 pixels invalid and the top 40 rows passed, those rows are only presented, and
// WM_PAINT follows for the lower 60.
void HostWindow::validateAndUpdate(const QRect& rect)
{
    if (destroyed_) return;
    invalid_ -= rect;
    present(rect.intersected(QRect(QPoint(0, 0), clientSize())));
    updateWindow();
}

void HostWindow::updateWindow()
{
    // Cleared before the message, so an invalidateRect() from the handler can ask for a further
    // paint.
    paintQueued_ = false;
    if (destroyed_ || invalid_.isEmpty()) return;
    const auto self = weak_from_this().lock();  // a WM_PAINT handler may drop the last reference
    // Emptying invalid_ first keeps areas invalidated during WM_PAINT apart from those being
    // painted; they wait for the next paint instead of being wiped with this one.
    painting_ = std::exchange(invalid_, QRegion());
    sendMessage(WM_PAINT);
    QRect painted = painting_.boundingRect();
    painting_ = QRegion();
    if (!destroyed_) present(painted);
}

bool HostWindow::showScrollBar(int bar, bool show)
{
    if (destroyed_ || !surface_) return false;
    // Taken before the flags change, because clientSize() depends on them. Showing the vertical
    // bar of a 100 × 100 window turns a 100 × 100 client into 83 × 100 and sends WM_SIZE; showing
    // it again changes no size and sends none.
    QSize old = clientSize();
    if (bar == SB_HORZ || bar == SB_BOTH) hBar_.setShown(show);
    if (bar == SB_VERT || bar == SB_BOTH) vBar_.setShown(show);
    // The client area changes inside the call, as WM_SIZE tells at once.
    clientSizeChanged(old);
    return true;
}

int32_t HostWindow::setScrollInfo(int bar, const ScrollInfo& info, bool redraw)
{
    if (!surface_) return 0;
    // Anything other than SB_HORZ means the vertical bar here, SB_BOTH included.
    ScrollBar& b = bar == SB_HORZ ? hBar_ : vBar_;
    int32_t pos = b.set(info);
    if (redraw) barsChanged();
    return pos;
}

bool HostWindow::getScrollInfo(int bar, ScrollInfo& info) const
{
    return surface_ && (bar == SB_HORZ ? hBar_ : vBar_).get(info);
}

void HostWindow::scrollBarAction(int bar, int32_t code, int32_t trackPos)
{
    const auto self = weak_from_this().lock();  // the handler may drop the last reference
    ScrollBar& b = bar == SB_HORZ ? hBar_ : vBar_;
    bool thumb = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
    // Stored before the message, so the bar already has the track position while the handler runs.
    if (thumb) b.setTrackPos(trackPos);
    sendMessage(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, makeLong(code, thumb ? trackPos : 0), 0);
    // The bar shows the stored position again until the owner moves it.
    barsChanged();
}

// The old pixels are drawn shifted into a fresh white image, which then replaces the surface's
// content, so source and target never overlap. Uncovered pixels stay white until something paints
// them.
void HostWindow::scrollWindowEx(int dx, int dy, uint32_t flags)
{
    if (destroyed_ || !surface_ || (dx == 0 && dy == 0)) return;
    QImage before = surface_->image();
    QImage shifted(before.size(), QImage::Format_RGB32);
    shifted.fill(Qt::white);
    {
        QPainter p(&shifted);
        p.drawImage(dx, dy, before);
    }
    surface_->replace(std::move(shifted));
    if (flags & SW_SCROLLCHILDREN)
        for (const auto& child : children_) child->shiftBy(QPoint(dx, dy));
    QRect all(QPoint(0, 0), clientSize());
    present(all);
    if (flags & SW_INVALIDATE) {
        // For dy = -20 on a 100 × 80 client the moved area covers rows up to 59, leaving rows 60
        // to 79. A diagonal scroll leaves several rectangles, each invalidated by itself so that
        // the kept pixels are not repainted.
        QRegion uncovered = QRegion(all) - QRegion(all.translated(dx, dy));
        for (const QRect& r : uncovered) invalidateRect(&r);
    }
}

bool HostWindow::setTimer(uint32_t id, int ms)
{
    if (destroyed_) return false;
    // An id in use is replaced: without this its old clock timer would run on with no entry left
    // to stop it. A period of 5 becomes 16.
    killTimer(id);
    std::weak_ptr<HostWindow> weak = weak_from_this();
    timers_[id] = clock().start(std::max(ms, kTimerFloorMs), [weak, id] {
        if (auto w = weak.lock()) w->sendMessage(WM_TIMER, static_cast<int32_t>(id), 0);
    });
    return true;
}

bool HostWindow::killTimer(uint32_t id)
{
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    clock().stop(it->second);
    timers_.erase(it);
    return true;
}

// Requests add up until they are answered or the mouse leaves. A second hover request while the
// timer runs neither restarts the wait nor moves the anchor.
bool HostWindow::trackMouseEvent(uint32_t flags)
{
    if (destroyed_) return false;
    tracking_ |= flags & (TME_HOVER | TME_LEAVE);
    if ((flags & TME_HOVER) && !hoverTimer_) {
        hoverAnchor_ = lastMove_;
        std::weak_ptr<HostWindow> weak = weak_from_this();
        hoverTimer_ = clock().start(kHoverMs, [weak] {
            if (auto w = weak.lock()) w->hoverTick();
        });
    }
    return true;
}

// Stopping the timer makes the hover fire once. Timer and flag are cleared before the message, so
// its handler can ask for the next hover.
void HostWindow::hoverTick()
{
    clock().stop(std::exchange(hoverTimer_, 0));
    if (!(tracking_ & TME_HOVER)) return;
    tracking_ &= ~TME_HOVER;
    sendMessage(WM_MOUSEHOVER, lastMk_, makeLong(lastMove_.x(), lastMove_.y()));
}

void HostWindow::noteMouseMove(QPoint client, int32_t mk)
{
    // Stored before the restart below, which takes lastMove_ as its new anchor. With the anchor at
    // x = 50, moves from 48 to 52 count as rest and 53 starts the wait again.
    lastMove_ = client;
    lastMk_ = mk;
    // A move out of the rest rectangle starts the rest again.
    if (hoverTimer_ && (std::abs(client.x() - hoverAnchor_.x()) > kHoverSlop ||
                        std::abs(client.y() - hoverAnchor_.y()) > kHoverSlop)) {
        clock().stop(std::exchange(hoverTimer_, 0));
        trackMouseEvent(TME_HOVER);
    }
}

// Leaving also cancels a pending hover. The flags are cleared before WM_MOUSELEAVE, so a request
// made in its handler survives.
void HostWindow::noteMouseLeave()
{
    if (hoverTimer_) clock().stop(std::exchange(hoverTimer_, 0));
    bool wanted = tracking_ & TME_LEAVE;
    tracking_ = 0;
    if (wanted) sendMessage(WM_MOUSELEAVE);
}

Handle HostWindow::getCapture() { return input.capture; }
// A handle that find() does not know acts as a release.
void HostWindow::setCapture(Handle hWnd) { changeCapture(find(hWnd) ? hWnd : 0, false); }
void HostWindow::releaseCapture() { changeCapture(0, false); }

// The new holder is recorded first and the loser lets go before the winner grabs.
// WM_CAPTURECHANGED comes last, so its handler sees the finished state in getCapture(). When a
// window holding the button's implicit capture calls setCapture for itself, there is no loser, but
// it now takes the explicit grab.
void HostWindow::changeCapture(Handle to, bool implicit)
{
    Handle old = std::exchange(input.capture, to);
    input.captureImplicit = implicit;
    auto loser = old && old != to ? find(old) : nullptr;
    if (loser) loser->applyCapture(false);
    // A pressed button holds the mouse already; SetCapture takes it.
    if (to && !implicit)
        if (auto w = find(to)) w->applyCapture(true);
    if (loser) loser->sendMessage(WM_CAPTURECHANGED, 0, static_cast<int32_t>(to));
}

void HostWindow::noteButtonDown()
{
    // A capture already held, explicit or implicit, stays as it is.
    if (!input.capture) changeCapture(handle_, true);
}

void HostWindow::noteButtonsUp()
{
    // The end of an implicit capture is no loss of the mouse.
    if (input.capture == handle_ && input.captureImplicit) input.capture = 0;
}

Handle HostWindow::getFocus() { return input.focus; }

// Only asks the host; input.focus changes when the host reports back through noteFocus().
void HostWindow::setFocus()
{
    const auto self = weak_from_this().lock();  // the focus messages run handlers
    if (!destroyed_) applyFocus();
}

void HostWindow::noteFocus(bool in)
{
    const auto self = weak_from_this().lock();  // the old window's handler may end this one
    if (in) {
        // Exchanged before any message, so a later focus-out report for the old window no longer
        // matches and sends no second WM_KILLFOCUS. A repeated report for this window ends at the
        // next test.
        Handle old = std::exchange(input.focus, handle_);
        if (old == handle_) return;
        if (old)
            if (auto w = find(old)) w->sendMessage(WM_KILLFOCUS, static_cast<int32_t>(handle_));
        sendMessage(WM_SETFOCUS, static_cast<int32_t>(old));
    } else if (input.focus == handle_) {
        input.focus = 0;
        sendMessage(WM_KILLFOCUS, 0);
    }
}

void HostWindow::destroy()
{
    if (destroyed_) return;
    // Null when called from a destructor, where shared_from_this() would throw. Otherwise it keeps
    // the window alive when the parent drops its reference below.
    auto self = weak_from_this().lock();
    sendMessage(WM_DESTROY);
    chain_.endAll();
    // Walks a copy, because each child's destroy() erases that child from children_.
    for (auto children = children_; const auto& child : children) child->destroy();
    // From here on find() gives null and sendMessage() does nothing, so the steps below run no
    // message handlers of this window.
    destroyed_ = true;
    for (auto& [id, timer] : timers_) clock().stop(timer);
    timers_.clear();
    if (hoverTimer_) clock().stop(std::exchange(hoverTimer_, 0));
    if (input.capture == handle_) {
        input.capture = 0;
        applyCapture(false);
    }
    if (input.focus == handle_) input.focus = 0;
    gdi::unregisterWindow(handle_);
    table().remove(handle_, gfx::Kind::Window);
    if (auto p = parent_.lock()) std::erase_if(p->children_, [this](const auto& c) { return c.get() == this; });
    teardown();
}

}  // namespace pw::window
