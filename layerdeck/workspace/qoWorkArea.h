#pragma once
// A work area: one host window turned into a scrolling virtual area of
// MaxH × MaxV pixels, of which the client area shows MinH × MinV scrolled
// to (LeftPos, TopPos), with the window's messages turned into events.
//
// The work area draws nothing. In virtual mode it tells its owner by events
// which part of the virtual area to draw where; otherwise it scrolls the
// window's content (ScrollWindowEx). It watches its window through one
// subclass entry (platform/window/Subclasser.h) and raises its events
// through its event source, each with the dispatch id of the class's event
// table. While BeginRaiseEvent is False the window's messages pass it
// untouched; events that members raise (layouts) are raised regardless.
//
// Lifetime: the destructor detaches, so no registry entry, window property
// or subclass outlives the object. A listener may detach from any event,
// Attach's own layout included: the step that raised it stops there. Used
// on the window's thread only.

#include "layerdeck/Api.h"
#include "layerdeck/workspace/WorkAreaEnums.h"
#include "paintwell/gdiplus/Records.h"
#include "platform/Connectable.h"
#include "platform/Object.h"
#include "platform/window/ScrollBar.h"
#include "platform/window/Subclasser.h"

#include <QPoint>

#include <functional>
#include <memory>

namespace pw::window {
class HostWindow;
}

namespace layerdeck {

class LAYERDECK_API qoWorkArea : public virtual pw::Object, public pw::IConnectable {
public:
    qoWorkArea();
    ~qoWorkArea() override;

    // The state record, in the published order. Detach sets all of it to
    // zero, False or nothing.
    struct State {
        bool attached = false;
        int32_t hWnd = 0;
        bool virtualMode = false;
        bool canDragEnterOthers = false;
        pw::window::ScrollInfo vBar, hBar;  // what the work area last set on each bar
        int32_t topPos = 0, leftPos = 0;
        int32_t givenWidth = 0, givenHeight = 0;  // client plus shown bars, last laid out
        int32_t maxH = 0, maxV = 0;
        int32_t minH = 0, minV = 0;
        bool hAllowed = false, vAllowed = false;
        bool hShown = false, vShown = false;
        int32_t smallChangeH = 0, smallChangeV = 0;
        bool barChanging = false;  // only while the work area shows or hides a bar
        QPoint lastPointer;
        int32_t lastButton = 0, lastShift = 0;
        int32_t hWndDragDest = 0;
        bool isDragingEnterOthers = false;
        bool dragArmed = false;
        int32_t hWndDragSource = 0;
        int32_t lastScrollType = 0, lastScrollDirect = 0;
        bool mouseInside = false;
        int32_t mousePointer = 0;
        bool beginRaiseEvent = true;
    };
    const State& state() const { return s_; }

    // The bars' outputs of RecalBars.
    struct Bars {
        bool showH = false, showV = false;
        int32_t maxH = 0, maxV = 0, minH = 0, minV = 0;
    };
    // The bar calculation of the layout step (17-pixel bars).
    static Bars recalBars(int32_t w, int32_t h, int32_t maxH, int32_t maxV, bool needH, bool needV, bool virtualMode);

    // Published members.
    bool BeginRaiseEvent() const { return s_.beginRaiseEvent; }
    // Also sets the extension collection's BeginRaiseEvent.
    void LetBeginRaiseEvent(bool value);
    // The control event collection whose six OLE drag events the work area
    // raises again as its own, with plain by-reference parameters, writing
    // the listener's answers back into the event's argument object. Any
    // object that offers its events through IConnectable and has a
    // BeginRaiseEvent property serves; storing it sets that property to
    // the work area's. Let and set both store.
    pw::Ref<pw::Object> ExtendEventSinker() const { return extender_; }
    void SetExtendEventSinker(const pw::Ref<pw::Object>& value);
    void Attach(int32_t hWnd, int32_t lMaxH, int32_t lMaxV, int32_t lSmallChangeH, int32_t lSmallChangeV,
                bool bOnVirtualMode, bool& bCanDragEnterOthers);
    void AttachEx(int32_t hWnd, int32_t lWidth, int32_t lHeight, int32_t lMaxH, int32_t lMaxV, int32_t lSmallChangeH,
                  int32_t lSmallChangeV, bool bOnVirtualMode, bool& bCanDragEnterOthers);
    void Detach();
    int32_t hWnd() const { return s_.hWnd; }
    int32_t hWndDragDest() const { return s_.hWndDragDest; }
    int32_t hWndDragSource() const { return s_.hWndDragSource; }
    bool IsDragingEnterOthers() const { return s_.isDragingEnterOthers; }
    bool CanDragEnterOthers() const { return s_.canDragEnterOthers; }
    void LetCanDragEnterOthers(bool value) { s_.canDragEnterOthers = value; }
    int32_t TopPos() const { return s_.topPos; }
    int32_t LeftPos() const { return s_.leftPos; }
    int32_t RightPos() const { return s_.leftPos + s_.minH; }
    int32_t BottomPos() const { return s_.topPos + s_.minV; }
    // A position from 0 to the end E = Max - Min; E is kept as E + 1, one
    // pixel past the end. Anything else does nothing. Each change is
    // announced by BeforeAreaShift (and the redraw requests in virtual mode)
    // and followed by AfterAreaShift.
    void LetLeftPos(int32_t value);
    void LetTopPos(int32_t value);
    void LetRightPos(int32_t value) { LetLeftPos(value - s_.minH); }
    void LetBottomPos(int32_t value) { LetTopPos(value - s_.minV); }
    // Both positions at once; False (nothing moves) unless both fit.
    bool LetPos(int32_t lLeft, int32_t lTop);
    bool LetPosEx(int32_t lRight, int32_t lBottom) { return LetPos(lRight - s_.minH, lBottom - s_.minV); }
    // One small step toward lDirect (qodRight or qodDown, else back); the
    // step taken, 0 when there is no room.
    int32_t ChangeSmallyH(int32_t lDirect);
    int32_t ChangeSmallyV(int32_t lDirect);
    // Scrolls the least that shows the virtual rectangle (left, top, right,
    // bottom); False for one outside the virtual area or when nothing moved,
    // True when it shows.
    bool EnsureVisibleRgn(const paintwell::RECT& tRect);
    bool EnsureVisible(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight);
    // The sides of q that lie outside p: 1 left, 2 top, 4 right, 8 bottom.
    static int32_t SideMask(const paintwell::RECT& p, const paintwell::RECT& q);
    int32_t MinV() const { return s_.minV; }
    int32_t MinH() const { return s_.minH; }
    int32_t MaxV() const { return s_.maxV; }
    int32_t MaxH() const { return s_.maxH; }
    void LetMaxV(int32_t value);
    void LetMaxH(int32_t value);
    void SetSize(int32_t lMaxH, int32_t lMaxV);
    int32_t SmallChangeH() const { return s_.smallChangeH; }
    int32_t SmallChangeV() const { return s_.smallChangeV; }
    void LetSmallChangeH(int32_t value);
    void LetSmallChangeV(int32_t value);
    bool Focused() const;
    bool MouseHoverOn() const { return s_.mouseInside; }
    int32_t MousePointer() const { return s_.mousePointer; }
    // Stores the value; one of the library's ten cursors also becomes the
    // class cursor of the host window's class (the arrow until Global.Load).
    void LetMousePointer(int32_t value);
    void Reset(int32_t lMaxH, int32_t lMaxV, int32_t lSmallChangeH, int32_t lSmallChangeV);
    void Recal(int32_t lWidth, int32_t lHeight, int32_t lMaxH, int32_t lMaxV, bool bNeedH, bool bNeedV,
               bool bOnVirtualMode, bool& OutbShowH, bool& OutbShowV, int32_t& OutlMaxH, int32_t& OutlMaxV,
               int32_t& OutlMinH, int32_t& OutlMinV);

    // Library-internal: called when the host window loses the mouse
    // (WM_CAPTURECHANGED, before the window's procedure), whatever
    // BeginRaiseEvent says; the mouse-editing work ends a running action
    // there. It is no event of the class.
    void setCaptureLostNotice(std::function<void()> notice) { captureLost_ = std::move(notice); }

    // The attached work area of a host window of this thread, or Nothing.
    static pw::Ref<qoWorkArea> WorkAreaOfWindow(int32_t hWnd);

    pw::EventSource& eventSource() override { return events_; }
    const pw::MemberTable* memberTable() const override;
    // The event table: the 45 events with their dispatch ids.
    static const pw::MemberTable& eventTable();

private:
    void attach(int32_t hWnd, bool givenSize, int32_t width, int32_t height, int32_t maxH, int32_t maxV, int32_t smallH,
                int32_t smallV, bool virtualMode, bool canDrag);
    void applyLayout(int32_t width, int32_t height, int32_t maxH, int32_t maxV, int32_t smallH, int32_t smallV,
                     bool resize);
    void applyBar(int bar, const State& old);
    void showBar(int bar, bool show);
    void scrollContent(int bar, int32_t offset);
    void raiseResizeNotices(const State& old);
    void onMessage(bool before, pw::window::Message& m, bool& handled, int32_t& result);
    void onSize(int32_t lParam);
    void onPress(int32_t wParam);
    void onButtonUp();
    void onDoubleClick();
    void onMouseMove(int32_t wParam);
    void onHover(int32_t wParam, int32_t lParam);
    void onChar(pw::window::Message& m);
    // The drag into other work areas: only for a left press not cancelled
    // in StartDrag, with CanDragEnterOthers.
    bool dragsIntoOthers() const { return s_.lastButton == 1 && s_.dragArmed && s_.canDragEnterOthers; }
    void dragMove(int32_t button, int32_t shift);
    void dragDrop(int32_t shift);
    // Writes the button and keys on the target's window, sends it the
    // message and answers the refusal it wrote back on ours.
    int32_t sendDrag(int32_t target, uint32_t msg, int32_t button, int32_t shift);
    void onDragMessage(uint32_t msg, int32_t source);
    // One event of the extension collection: (sender, argument object).
    void onExtendEvent(const QString& event, pw::Args& args);
    // Scroll bar and wheel messages: the new position, the shift notices
    // and the end-of-scroll notices.
    void onScroll(uint32_t msg, int32_t wParam);
    // Announces a shift of (offH, offV) (signed) by BeforeAreaShift and, in
    // virtual mode, the redraw requests; gives back the directions. False
    // when a listener detached the work area meanwhile.
    bool notifyShift(int32_t orientation, int32_t offH, int32_t offV, int32_t& dirH, int32_t& dirV);
    // The bar record of an axis with the bar's range, page and track
    // position read from the window.
    pw::window::ScrollInfo readBar(bool horizontal) const;
    // Puts the bar at scroll position p, scrolls the content (outside
    // virtual mode) and stores p as the axis's position.
    void placeBar(bool horizontal, pw::window::ScrollInfo record, int32_t p);
    // placeBar to p unless p is the position or past the end; E goes to E + 1.
    bool moveBarTo(bool horizontal, int32_t p);
    int32_t endOf(bool horizontal) const { return horizontal ? s_.maxH - s_.minH : s_.maxV - s_.minV; }
    bool positionFits(bool horizontal, int32_t p) const { return p >= 0 && p <= endOf(horizontal); }
    void letAxisPos(bool horizontal, int32_t value);
    int32_t changeSmally(bool horizontal, int32_t lDirect);
    int32_t shiftState() const;
    QPoint cursorInClient() const;
    // The cursor in client coordinates, kept as the last pointer position.
    QPoint pointerPosition();
    std::shared_ptr<pw::window::HostWindow> host() const;
    void raise(const char* event, pw::Args& args);
    void raise(const char* event, pw::Args&& args = {}) { raise(event, args); }
    void forget();
    // Detach's work, raising nothing (the destructor runs it too).
    void giveBackWindow();
    // True once the attachment of that number ended (Detach, or another
    // Attach): a step that raised an event stops there.
    bool endedSince(uint64_t attachment) const { return attachment_ != attachment; }

    State s_;
    // Counts attachments begun and ended; holding_ from the subclass's start
    // in Attach to Detach, so that a listener of Attach's own layout may
    // detach.
    uint64_t attachment_ = 0;
    bool holding_ = false;
    std::unique_ptr<pw::window::Subclasser> subclasser_;
    pw::EventSource events_;
    std::function<void()> captureLost_;
    pw::Ref<pw::Object> extender_;
    int extenderCookie_ = 0;
};

}  // namespace layerdeck
