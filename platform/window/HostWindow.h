#pragma once
// A host window: what our code knows of a window, with two implementations,
// the widget host (WidgetHost.h, a QWidget of our own) and the fake host
// (FakeHost.h, no widget; messages reach it only through the dispatcher).
//
// Each host window has a 32-bit handle from the process-wide handle table
// (never reused; a stale or wrong-kind handle finds nothing), which is also
// its id in the graphics layer's window registry; a class name; a parent;
// a client area (the window less its shown 17-pixel scroll bars) with its
// backing image, a Format_RGB32 surface that window DCs and graphics draw
// into; an in-process property map; two scroll bars; timers; and the
// procedure chain every message runs through.
//
// Present versus paint: drawing through a window DC only presents the
// touched area and sends nothing. WM_PAINT runs through the chain when the
// window is first shown, when it grows and for invalidateRect; other
// repaints are served from the backing image. A window, its surface and
// its messages belong to the thread that made it: other threads hand it
// images by queued calls.

#include "platform/OwnerThread.h"
#include "platform/graphics/Surface.h"
#include "platform/window/Api.h"
#include "platform/window/Messages.h"
#include "platform/window/ProcChain.h"
#include "platform/window/ScrollBar.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QString>
#include <Qt>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QEvent;
class QMimeData;
class QScreen;

namespace pw::window {

// Drop effects: 1 copy, 2 move; scrolling (0x80000000) is ignored.
// An effect becomes Qt's action: none refuses, a move alone moves, any other
// copies.
PW_WINDOW_API Qt::DropAction dropEffectAction(int32_t effect);
PW_WINDOW_API int32_t dropEffectsOf(Qt::DropActions actions);

class PW_WINDOW_API HostWindow : public std::enable_shared_from_this<HostWindow> {
public:
    virtual ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // The live window of that handle made on the calling thread, or null.
    static std::shared_ptr<HostWindow> find(Handle hWnd);
    static bool isWindow(Handle hWnd) { return find(hWnd) != nullptr; }

    Handle handle() const { return handle_; }
    const QString& className() const { return className_; }
    std::shared_ptr<HostWindow> parent() const { return parent_.lock(); }
    // The top-level window this one is in (itself when it has no parent).
    std::shared_ptr<HostWindow> topLevel();
    bool destroyed() const { return destroyed_; }

    // Geometry: the window's size includes its shown scroll bars; the
    // client area is the rest, its origin at the window's top-left corner.
    QSize windowSize() const { return windowSize_; }
    QSize clientSize() const;
    // Where the client's (0, 0) is on the screen.
    virtual QPoint clientOrigin() const = 0;
    QPoint screenToClient(QPoint screen) const { return screen - clientOrigin(); }
    void resize(QSize windowSize);
    bool visible() const { return visible_; }
    void show();
    void hide();
    // Places the window's top-left corner: on the screen for a top-level
    // window, in the parent's client area for a child.
    void moveTo(QPoint pos);
    // Where the window's top-left corner is (as moveTo places it).
    virtual QPoint position() const = 0;
    // A top-level window hears WM_CREATE as it is made, WM_SHOWWINDOW
    // (wParam 1 shown, 0 hidden; lParam 0) before a show or hide, and
    // WM_WINDOWPOSCHANGED (lParam 0) after a move, resize, show or hide,
    // before the WM_SIZE of a resize. While that message runs, its record
    // (SWP_SHOWWINDOW or SWP_HIDEWINDOW for a show or hide) is read here;
    // null otherwise.
    const WindowPos* windowPosRecord() const { return posRecords_.empty() ? nullptr : &posRecords_.back(); }
    // The window's shape: only the region's pixels are the window. An empty
    // region is the whole window, or with ShowsNothing a shape of no pixels
    // (a colour key that leaves nothing). Kept for reading back.
    enum class EmptyRegion { WholeWindow, ShowsNothing };
    void setRegion(const QRegion& region, EmptyRegion empty = EmptyRegion::WholeWindow);
    QRegion region() const { return region_; }
    bool showsNothing() const { return showsNothing_; }
    const QString& title() const { return title_; }

    // Layered top-level windows. updateLayered shows a premultiplied ARGB
    // image as the window's whole content at a screen position, its
    // per-pixel alpha with one constant alpha on top, and sizes the window
    // to the image; a null image changes only the constant alpha. False on
    // a child window.
    bool updateLayered(const QImage& premultiplied, QPoint screenPos, uint8_t constantAlpha);
    bool layered() const { return !layeredImage_.isNull(); }
    const QImage& layeredImage() const { return layeredImage_; }
    uint8_t layeredAlpha() const { return layeredAlpha_; }
    // The whole window's opacity (0 … 1) on a top-level window, read back
    // as set. False on a child window.
    bool setOpacity(double opacity);
    double opacity() const { return opacity_; }
    // The window that owns this top-level window (it stays above it); 0 for none.
    Handle owner() const { return ownerWindow_; }
    bool setOwner(Handle owner);
    void setTitle(const QString& title);
    // A disabled window gets no mouse or key input (nor do its children)
    // and keeps painting. Windows start enabled.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled itself and through every parent: whether input reaches it.
    bool acceptsInput() const;

    // Messages: sendMessage runs the chain now (on the window's thread
    // only; elsewhere it answers 0 and does nothing); postMessage queues it
    // on that thread's event loop.
    int32_t sendMessage(uint32_t msg, int32_t wParam = 0, int32_t lParam = 0);
    void postMessage(uint32_t msg, int32_t wParam = 0, int32_t lParam = 0);
    ProcChain& chain() { return chain_; }
    void setOwnProcedure(WindowProc own) { chain_.setOwnProcedure(std::move(own)); }

    // Window properties, kept in our memory; getProp answers 0 when unset.
    void setProp(const QString& name, int32_t value) { props_[name] = value; }
    int32_t getProp(const QString& name) const { return props_.value(name, 0); }
    int32_t removeProp(const QString& name) { return props_.take(name); }
    bool hasProp(const QString& name) const { return props_.contains(name); }

    // The backing image of the client area; null on a window that paints
    // itself (an adopted widget), where WM_PAINT is never sent and the
    // layer's scroll bars answer failure.
    gfx::SurfacePtr surface() const { return surface_; }
    virtual bool hasBackingImage() const { return true; }
    // Asks for WM_PAINT over the area (the whole client for null); the
    // paint comes from the event loop, or at once through updateWindow.
    void invalidateRect(const QRect* rect = nullptr);
    // Sends the pending WM_PAINT, if any, now.
    void updateWindow();
    // The area counts as painted (and is shown); the rest that waits is
    // painted now.
    void validateAndUpdate(const QRect& rect);
    // The area the WM_PAINT under way repaints.
    QRegion paintRegion() const { return painting_; }

    // Standard scroll bars (SB_HORZ, SB_VERT, SB_BOTH for showing).
    bool showScrollBar(int bar, bool show);
    bool barShown(int bar) const { return bar == SB_HORZ ? hBar_.shown() : vBar_.shown(); }
    int32_t setScrollInfo(int bar, const ScrollInfo& info, bool redraw = true);
    bool getScrollInfo(int bar, ScrollInfo& info) const;
    // What a user's action on a bar sends: the request code, and for
    // SB_THUMBTRACK and SB_THUMBPOSITION the track position.
    void scrollBarAction(int bar, int32_t code, int32_t trackPos = 0);
    // Shifts the backing image (and with SW_SCROLLCHILDREN the child
    // windows) by dx, dy; with SW_INVALIDATE the uncovered strip is invalidated.
    void scrollWindowEx(int dx, int dy, uint32_t flags);

    // Timers per id; every tick is a WM_TIMER through the chain. The period
    // has a floor of 16 ms.
    bool setTimer(uint32_t id, int ms);
    bool killTimer(uint32_t id);

    // Hover and leave tracking (TME_HOVER, TME_LEAVE), one message per request.
    bool trackMouseEvent(uint32_t flags);

    // Moving the window with the mouse until the button is released.
    virtual void startMoveWithMouse() = 0;

    // Ends the window: WM_DESTROY through the chain (which ends every
    // subclass), then its children, timers, capture and registrations.
    void destroy();

    // Capture and focus are per thread, as the windows are. An explicit
    // capture holds the mouse for the window (a widget grabs it) until it is
    // released or another window takes it; the window that loses it gets
    // WM_CAPTURECHANGED with the new holder in lParam.
    static Handle getCapture();
    static void setCapture(Handle hWnd);
    static void releaseCapture();
    static Handle getFocus();
    void setFocus();

    // Input the host saw (Input.h sends the messages; these keep the
    // tracking, capture and focus state), in client coordinates.
    void noteMouseMove(QPoint client, int32_t mk);
    void noteMouseLeave();
    // The implicit capture of a pressed button, and its end.
    void noteButtonDown();
    void noteButtonsUp();
    void noteFocus(bool in);

    // Qt's drags over the window's widget, turned into one report: state 0
    // enter, 2 over, 1 leave, 3 drop; pos in client pixels; the effects the
    // source offers (1 copy, 2 move). The listener answers the effect to
    // take (dropEffectAction). Without a listener the window takes no drops.
    struct DragReport {
        int state = 0;
        const QMimeData* data = nullptr;
        QPoint pos;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        int32_t allowedEffects = 0;
    };
    using DragListener = std::function<int32_t(const DragReport&)>;
    void setDragListener(DragListener listener);
    bool takesDrops() const { return bool(dragListener_); }

    static constexpr int kHoverMs = 400;
    static constexpr int kHoverSlop = 2;  // the 4 × 4 rectangle around the rest point
    static constexpr int kTimerFloorMs = 16;

protected:
    HostWindow(QString className, std::shared_ptr<HostWindow> parent);
    // Called by the derived class's factory once it is fully made.
    void registerSelf();
    // Runs updateWindow from the event loop.
    void queueUpdate();

    // The window's size changed from outside (the widget was resized).
    void noteResized(QSize windowSize);
    // The window was moved from outside (a user moved the widget).
    void noteMoved();
    // The window was shown or hidden from outside; quiet: without messages.
    void noteVisible(bool visible, bool quiet = false);
    // The screen's geometry changed: WM_DISPLAYCHANGE with its depth in
    // wParam and its size in lParam.
    void noteDisplayChanged(const QScreen& screen);
    // Calls tell with the primary screen whenever its geometry changes or
    // another screen becomes the primary one, for as long as context lives.
    static void watchPrimaryScreen(QObject* context, std::function<void(QScreen&)> tell);

    // Shows pixels of the backing image on screen (a DC drew there).
    virtual void present(const QRect& clientRect) = 0;
    // A WM_PAINT is wanted; the host delivers it from its event loop.
    virtual void paintWanted() = 0;
    // The scroll bars' shown flags, positions or the client size changed.
    virtual void barsChanged() = 0;
    virtual void applyVisible(bool visible) = 0;
    virtual void applySize(QSize windowSize) = 0;
    virtual void applyFocus() = 0;
    virtual void teardown() = 0;
    // Moves a child by dx, dy in its parent's client area.
    virtual void shiftBy(QPoint delta) = 0;
    // Takes or gives back the mouse for an explicit capture.
    virtual void applyCapture(bool) {}
    virtual void applyPos(QPoint pos) = 0;
    // The shape as Qt takes it: an empty region is no mask.
    virtual void applyRegion(const QRegion& region) = 0;
    virtual void applyTitle(const QString& title) = 0;
    virtual void applyLayered() {}
    virtual void applyOpacity(double) {}
    virtual void applyOwner(const std::shared_ptr<HostWindow>&) {}
    virtual void applyEnabled(bool) {}
    virtual void applyAcceptDrops(bool) {}
    // The backing image took a new client size; the pixels outside the old
    // one are the fill of an opaque surface until the host says otherwise.
    virtual void surfaceResized(QSize /*oldClient*/) {}
    // Runs a drag event of the window's widget through the listener; false
    // for any other event, and with no listener.
    bool dragEvent(QEvent* event);

    std::vector<std::shared_ptr<HostWindow>> children_;

private:
    void clientSizeChanged(QSize oldClient);
    bool topLevelWindow() const { return parent_.expired(); }
    void sendPosChanged(uint32_t flags);
    void replaceSurface(QSize client);
    void hoverTick();
    static void changeCapture(Handle to, bool implicit);

    OwnerThread owner_;
    Handle handle_ = 0;
    QString className_;
    std::weak_ptr<HostWindow> parent_;
    QSize windowSize_;
    bool visible_ = false;
    bool enabled_ = true;
    bool destroyed_ = false;
    ProcChain chain_;
    QHash<QString, int32_t> props_;
    DragListener dragListener_;
    QRegion region_;
    bool showsNothing_ = false;
    QString title_;
    QImage layeredImage_;
    uint8_t layeredAlpha_ = 255;
    double opacity_ = 1.0;
    Handle ownerWindow_ = 0;
    std::vector<WindowPos> posRecords_;  // the WM_WINDOWPOSCHANGED under way, innermost last
    QPoint lastPlace_;                   // the place the last record gave
    gfx::SurfacePtr surface_;
    QRegion invalid_;
    QRegion painting_;
    bool paintQueued_ = false;
    ScrollBar hBar_, vBar_;
    std::map<uint32_t, int> timers_;  // our id → clock timer id
    // Hover and leave tracking.
    uint32_t tracking_ = 0;
    QPoint hoverAnchor_;
    QPoint lastMove_;
    int32_t lastMk_ = 0;
    int hoverTimer_ = 0;
    QObject context_;  // queued calls run on the window's thread
};

// The system's EnableWindow: true when the window was disabled before; false
// also for a handle that names no window.
PW_WINDOW_API bool EnableWindow(Handle hWnd, bool enable);

}  // namespace pw::window
