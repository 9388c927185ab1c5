/*
 * Turns an existing window into a scrollable view: it subclasses the window, works out which
 * scroll bars a virtual area needs, and reports layout, scrolling, keyboard, mouse and drag
 * activity as named events. attach hooks the window and runs applyLayout; afterwards onMessage
 * routes watched messages to handlers that update s_ and call raise. A shift is announced by
 * notifyShift while the old position still stands, then carried out, then closed with
 * AfterAreaShift. Listeners run inside raise and may detach or attach again, hence the pattern of
 * saving attachment_ before an event and asking endedSince after it.
 */
#include "layerdeck/workspace/qoWorkArea.h"

#include "layerdeck/workspace/EventTable.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/LibraryCursors.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/WindowGeometry.h"
#include "platform/window/Cursors.h"
#include "platform/window/HostWindow.h"

#include <QHash>
#include <QPixmap>

#include <cstdlib>

namespace layerdeck {

using namespace pw::window;

namespace {

// Nothing below reads this constant; it exists for its constructor, which receives the class name
// and a factory that makes a new, unattached work area.
const pw::ClassRegistration workAreaClass{kLibraryName, "qoWorkArea",
                                          [] { return pw::Ref<pw::Object>(pw::makeRef<qoWorkArea>()); }};

// The attached work areas of this thread by host window: weak, so the
// registry never keeps one alive, and never an address kept in a window.
thread_local QHash<int32_t, pw::WeakRef<qoWorkArea>> attachedAreas;

// What a dragging work area sends the work area under the mouse; wParam
// names the source's window.
constexpr uint32_t kDragEnter = WM_USER + 2, kDragOver = WM_USER + 3, kDragDrop = WM_USER + 4, kDragLeave = WM_USER + 5;

// The messages the work area watches, and when.
struct Watched {
    uint32_t msg;
    int when;
};
// attach subscribes to just these messages, so a new case in onMessage needs an entry here too.
// WM_CHAR has to come before the window's own handling, because onChar rewrites the character the
// window will receive. WM_SIZE and WM_PAINT come after it, so the window has already dealt with
// the change when listeners hear of it.
constexpr Watched kWatched[] = {
    {WM_SIZE, kAfter},           {WM_NCLBUTTONDOWN, kAfter},   {WM_NCRBUTTONDOWN, kAfter},  {WM_KEYDOWN, kBefore},
    {WM_KEYUP, kBefore},         {WM_CHAR, kBefore},           {WM_MOUSEMOVE, kBefore},     {WM_SETFOCUS, kBefore},
    {WM_KILLFOCUS, kBefore},     {WM_MOUSEACTIVATE, kBefore},  {WM_LBUTTONDOWN, kBefore},   {WM_LBUTTONUP, kBefore},
    {WM_LBUTTONDBLCLK, kBefore}, {WM_RBUTTONDOWN, kBefore},    {WM_RBUTTONUP, kBefore},     {WM_RBUTTONDBLCLK, kBefore},
    {WM_MBUTTONDOWN, kBefore},   {WM_MBUTTONUP, kBefore},      {WM_MBUTTONDBLCLK, kBefore}, {WM_PAINT, kAfter},
    {WM_MOUSEHOVER, kAfter},     {WM_MOUSELEAVE, kAfter},      {WM_HSCROLL, kBefore},       {WM_VSCROLL, kBefore},
    {WM_MOUSEWHEEL, kBefore},    {WM_CAPTURECHANGED, kBefore}, {kDragEnter, kBefore},       {kDragOver, kBefore},
    {kDragDrop, kBefore},        {kDragLeave, kBefore},
};

// Window properties the work area and the drag between work areas write.
const char* const kProperties[] = {"IsQoWorkArea", "ButtonDown", "PropShift", "PropRejectDrop"};

}  // namespace

const pw::MemberTable& qoWorkArea::eventTable()
{
    // raise passes event names as text, so spellings such as AfterLayOut and DragingEnter must
    // stay the same here and at the calls that raise them.
    static const pw::MemberTable& table = numberedEvents({
        "OLECompleteDrag",
        "OLEDragDrop",
        "OLEDragOver",
        "OLEGiveFeedback",
        "OLESetData",
        "OLEStartDrag",
        "BeforeAreaShift",
        "AfterAreaShift",
        "BeforeLayout",
        "AfterLayOut",
        "Resize",
        "AreaResize2",
        "AreaResize",
        "AreaInitial",
        "BeforeRequireDrawPartly",
        "RequireDrawPartly",
        "RequireDrawAll",
        "BeforeEndScroll",
        "EndScroll",
        "KeyDown",
        "KeyUp",
        "KeyPress",
        "MouseDown",
        "MouseMove",
        "MouseUp",
        "MouseEnter",
        "MouseHover",
        "MouseLeave",
        "MouseWheel",
        "ReturnClick",
        "Click",
        "DblClick",
        "GotFocus",
        "LostFocus",
        "MouseActivate",
        "Paint",
        "StartDrag",
        "DragEnter",
        "DragOver",
        "DragDrop",
        "DragLeave",
        "DragingEnter",
        "DragingOver",
        "DragingDrop",
        "DragingOut",
    });
    return table;
}

qoWorkArea::qoWorkArea() : events_(&eventTable()) {}

// Calls giveBackWindow directly and not Detach, because Detach takes a strong reference to this
// and the object is already being destroyed. The event source goes first: its connection holds a
// lambda with a bare this pointer. When the window has already ended, giveBackWindow returns early
// and forget does the remaining cleanup.
qoWorkArea::~qoWorkArea()
{
    SetExtendEventSinker({});
    giveBackWindow();
    forget();  // also when the window ended before the work area
}

std::shared_ptr<HostWindow> qoWorkArea::host() const { return HostWindow::find(static_cast<Handle>(s_.hWnd)); }

void qoWorkArea::raise(const char* event, pw::Args& args) { events_.raise(QString::fromLatin1(event), args); }

// Answers empty unless the entry still locks, its first layout has finished and its window is
// alive. An area is in attachedAreas before s_.attached turns true, so listeners running during
// the first layout can't yet find it here.
pw::Ref<qoWorkArea> qoWorkArea::WorkAreaOfWindow(int32_t hWnd)
{
    auto it = attachedAreas.constFind(hWnd);
    if (it == attachedAreas.constEnd()) return {};
    pw::Ref<qoWorkArea> area = it->lock();
    if (!area || !area->s_.attached || !area->host()) return {};
    return area;
}

// --- Attaching -----------------------------------------------------------

void qoWorkArea::LetBeginRaiseEvent(bool value)
{
    s_.beginRaiseEvent = value;
    // Held for the call: the collection's setter may hand the area another.
    if (const pw::Ref<pw::Object> extender = extender_)
        pw::invoke(extender, QStringLiteral("BeginRaiseEvent"), pw::kPropertyLet, {value});
}

// Gives up only when both extents are negative, so 0 and 0 still attach, with neither bar allowed.
// bCanDragEnterOthers is passed on by value and is not written back.
void qoWorkArea::Attach(int32_t hWnd, int32_t lMaxH, int32_t lMaxV, int32_t lSmallChangeH, int32_t lSmallChangeV,
                        bool bOnVirtualMode, bool& bCanDragEnterOthers)
{
    if (lMaxH < 0 && lMaxV < 0) return;
    attach(hWnd, false, 0, 0, lMaxH, lMaxV, lSmallChangeH, lSmallChangeV, bOnVirtualMode, bCanDragEnterOthers);
}

// Stricter than Attach: at least one extent must be 1 or more. The given width and height take the
// place of the window's client size in the first layout.
void qoWorkArea::AttachEx(int32_t hWnd, int32_t lWidth, int32_t lHeight, int32_t lMaxH, int32_t lMaxV,
                          int32_t lSmallChangeH, int32_t lSmallChangeV, bool bOnVirtualMode, bool& bCanDragEnterOthers)
{
    if (lMaxH < 1 && lMaxV < 1) return;
    attach(hWnd, true, lWidth, lHeight, lMaxH, lMaxV, lSmallChangeH, lSmallChangeV, bOnVirtualMode,
           bCanDragEnterOthers);
}

// Hooks the window, then runs the first layout with s_.attached still false, which is how
// applyLayout and raiseResizeNotices recognise the initial case. Listeners can detach, attach
// elsewhere or destroy the window during that layout, so the outcome is checked before the state
// is completed.
void qoWorkArea::attach(int32_t hWnd, bool givenSize, int32_t width, int32_t height, int32_t maxH, int32_t maxV,
                        int32_t smallH, int32_t smallV, bool virtualMode, bool canDrag)
{
    // Only a live window of this thread can be watched; anything else
    // changes nothing.
    auto window = HostWindow::find(static_cast<Handle>(hWnd));
    if (!window) return;
    pw::Ref<qoWorkArea> keep(this);
    // Read before Detach, which resets s_. While the switch is off, onMessage ignores window
    // messages other than WM_CAPTURECHANGED, so sizes sent during the set-up start no second
    // layout. raise does not look at the switch, so the layout events still go out.
    const bool remembered = s_.beginRaiseEvent;
    s_.beginRaiseEvent = false;
    if (holding_) Detach();
    // Counted after Detach, which advances the counter itself. The value identifies this
    // attachment, and a later change tells a running call that its state belongs to someone else.
    const uint64_t mine = ++attachment_;
    holding_ = true;

    s_.hWndDragSource = s_.hWndDragDest = -1;
    s_.virtualMode = virtualMode;
    // Whether an axis may have a bar is settled here for the whole attachment. With maxH 0 at
    // attach, a later LetMaxH(800) enlarges the virtual width but leaves hAllowed false.
    s_.hAllowed = maxH > 0;
    s_.vAllowed = maxV > 0;
    s_.hWnd = hWnd;
    s_.canDragEnterOthers = canDrag;

    window->setProp("IsQoWorkArea", 1);
    attachedAreas.insert(hWnd, pw::WeakRef<qoWorkArea>(this));
    subclasser_ = std::make_unique<Subclasser>(
        [this](bool before, Message& m, bool& handled, int32_t& result) { onMessage(before, m, handled, result); });
    subclasser_->attach(static_cast<Handle>(hWnd));
    for (const auto& w : kWatched) subclasser_->addMsg(static_cast<Handle>(hWnd), w.msg, w.when);

    if (!givenSize) {
        QSize client = window->clientSize();
        width = client.width();
        height = client.height();
    }
    applyLayout(width, height, maxH, maxV, smallH, smallV, false);
    // Nothing is restored on this path: s_ has been reset by the detach or already describes the
    // newer attachment, and writing the remembered switch would disturb it.
    if (endedSince(mine)) return;  // a listener detached, or attached elsewhere
    if (!host()) {
        // A listener ended the window: nothing is left to watch.
        forget();
        holding_ = false;
        ++attachment_;
        s_ = State{};
        s_.beginRaiseEvent = false;
        return;
    }
    s_.beginRaiseEvent = remembered;
    s_.attached = true;
}

void qoWorkArea::Detach()
{
    // Hiding the bars sends WM_SIZE through the rest of the window's chain.
    pw::Ref<qoWorkArea> keep(this);
    giveBackWindow();
}

// Undoes attach: properties, registry entry, subclass, then the scrolled content and the bars.
// Does nothing when no window is held or the window has ended. holding_ is cleared first so that a
// nested call returns at once, and the counter advances so that calls waiting on a listener stop.
// s_ is reset last, because showBar and scrollContent still need its handle, allowed flags and
// mode.
void qoWorkArea::giveBackWindow()
{
    auto window = host();
    if (!holding_ || !window) return;
    holding_ = false;
    const uint64_t mine = ++attachment_;
    for (const char* name : kProperties) window->removeProp(QString::fromLatin1(name));
    attachedAreas.remove(s_.hWnd);
    // The subclass ends first: what hiding the bars sends is ours to ignore.
    subclasser_.reset();
    // Each shown bar goes back to position 0, then away.
    if (s_.vShown) {
        // A positive offset moves the content down, so a window scrolled to 120 gets its children
        // shifted back by 120 pixels before the bar goes.
        scrollContent(SB_VERT, s_.topPos);
        s_.topPos = 0;
        showBar(SB_VERT, false);
    }
    if (s_.hShown && !endedSince(mine)) {
        scrollContent(SB_HORZ, s_.leftPos);
        s_.leftPos = 0;
        showBar(SB_HORZ, false);
    }
    if (endedSince(mine)) return;  // attached again by what the bars' WM_SIZE reached
    s_ = State{};
    s_.beginRaiseEvent = false;
}

// Cleanup that works without a live window. The entry is erased only if it is dead or belongs to
// this area, since another area may have attached to the same handle and replaced it.
void qoWorkArea::forget()
{
    subclasser_.reset();
    auto it = attachedAreas.find(s_.hWnd);
    if (it == attachedAreas.end()) return;
    // An ending work area no longer locks: its own entry answers Nothing.
    if (auto locked = it->lock(); !locked || locked.get() == this) attachedAreas.erase(it);
}

// --- The layout step -----------------------------------------------------

qoWorkArea::Bars qoWorkArea::recalBars(int32_t w, int32_t h, int32_t maxH, int32_t maxV, bool needH, bool needV,
                                       bool virtualMode)
{
    Bars out;
    // In virtual mode a virtual area exactly as large as the window needs no bars, so the extents
    // are returned as they are.
    if (virtualMode && w == maxH && h == maxV) {
        out.maxH = out.minH = w;
        out.maxV = out.minV = h;
        return out;
    }
    out.maxH = maxH;
    out.maxV = maxV;
    if (needV && h < maxV) out.showV = true;
    if (out.showV) w -= kScrollBarThickness;
    if (needH && w < maxH) out.showH = true;
    if (out.showH) {
        h -= kScrollBarThickness;
        // The second vertical decision does not ask whether the bar is allowed.
        if (!out.showV && h < maxV) {
            out.showV = true;
            w -= kScrollBarThickness;
        }
    }
    out.minH = w;
    out.minV = h;
    return out;
}

// The one route by which sizes, extents and bars change while attached. It keeps a copy of the old
// state, asks listeners through BeforeLayout, stores the new figures, adjusts the bars and then
// reports the differences. width and height are the outer size, before any bar is taken off;
// passing the visible size would subtract the bars twice.
void qoWorkArea::applyLayout(int32_t width, int32_t height, int32_t maxH, int32_t maxV, int32_t smallH, int32_t smallV,
                             bool resize)
{
    pw::Ref<qoWorkArea> keep(this);
    const uint64_t mine = attachment_;
    const State old = s_;
    const int32_t lFor = !s_.attached ? qoaLayoutForInitial : resize ? qoaLayoutForResize : qoaLayoutForOthers;
    // Goes out as the last two arguments, where a listener can put a virtual size of its own.
    // Outside the initial layout -1 means no wish, so a listener that leaves it alone keeps maxH
    // and maxV as passed.
    const int32_t start = s_.attached ? -1 : 0;
    pw::Args args{lFor, old.givenWidth, old.givenHeight, width, height, start, start};
    raise("BeforeLayout", args);
    if (endedSince(mine)) return;
    s_.smallChangeH = smallH;
    s_.smallChangeV = smallV;
    s_.givenWidth = width;
    s_.givenHeight = height;
    if (old.attached) {
        // A listener may ask for another virtual size; on the initial layout it may not.
        if (int32_t reqH = args[5].toLong(); reqH != -1) maxH = reqH;
        if (int32_t reqV = args[6].toLong(); reqV != -1) maxV = reqV;
    }
    Bars bars = recalBars(width, height, maxH, maxV, s_.hAllowed, s_.vAllowed, s_.virtualMode);
    s_.hShown = bars.showH;
    s_.vShown = bars.showV;
    s_.maxH = bars.maxH;
    s_.maxV = bars.maxV;
    s_.minH = bars.minH;
    s_.minV = bars.minV;
    // When the whole virtual extent fits, the position returns to 0. This must precede applyBar,
    // which scrolls the content back by the old position when it takes the bar away.
    if (s_.minH >= s_.maxH && s_.leftPos > 0) s_.leftPos = 0;
    if (s_.minV >= s_.maxV && s_.topPos > 0) s_.topPos = 0;
    applyBar(SB_VERT, old);
    applyBar(SB_HORZ, old);
    raise("AfterLayOut", {lFor});
    if (endedSince(mine)) return;
    raiseResizeNotices(old);
}

// Brings one bar in line with the new layout in three cases: it stays, it appears or it goes. When
// the old position no longer fits, or the bar goes, the content is scrolled by the difference so
// that the picture matches the stored position.
void qoWorkArea::applyBar(int bar, const State& old)
{
    const bool vert = bar == SB_VERT;
    const int32_t min = vert ? s_.minV : s_.minH;
    const int32_t max = vert ? s_.maxV : s_.maxH;
    const bool shown = vert ? s_.vShown : s_.hShown;
    const bool wasShown = vert ? old.vShown : old.hShown;
    const int32_t p = vert ? old.topPos : old.leftPos;
    int32_t& position = vert ? s_.topPos : s_.leftPos;
    ScrollInfo& record = vert ? s_.vBar : s_.hBar;
    auto window = host();
    int32_t delta = 0;
    // The bar's value is the scroll position plus the visible extent; its
    // range runs from the visible extent to the virtual extent plus a page.
    const int32_t ratio = min != 0 ? max / min + 1 : 0;
    const int32_t page = ratio != 0 ? (max + 1) / ratio : 0;
    if (shown && wasShown) {
        ScrollInfo range{SIF_RANGE | SIF_PAGE, min, max + page, static_cast<uint32_t>(page), 0, 0};
        if (window) window->setScrollInfo(bar, range);
        int32_t pos = p;
        // The far end is kept as max - min + 1, the scroll position that belongs to bar value max
        // + 1. If the view grows from 200 to 250 of 500 while at 301, the new end is 251 and the
        // content moves by 50. A position of exactly max - min becomes the end value without
        // moving content.
        if (p > max - min) {
            pos = max - min + 1;
            delta = p - pos;
        } else if (p == max - min) {
            pos = max - min + 1;
        }
        ScrollInfo at{SIF_POS, 0, 0, 0, pos + min, 0};
        if (window) window->setScrollInfo(bar, at);
        position = pos;
        record = ScrollInfo{SIF_RANGE | SIF_PAGE | SIF_POS, min, max + page, static_cast<uint32_t>(page), pos + min, 0};
    } else if (shown) {
        showBar(bar, true);
        record = ScrollInfo{SIF_RANGE | SIF_PAGE | SIF_POS, min, max + page, static_cast<uint32_t>(page), min, 0};
        if (window) window->setScrollInfo(bar, record);
    } else if (wasShown) {
        delta = p;
        showBar(bar, false);
        record = ScrollInfo{};
    }
    if (delta != 0) scrollContent(bar, delta);
}

// A bar on an axis that is not allowed is left alone, even if recalBars marked it as shown. The
// flag around the call makes onSize ignore the resulting WM_SIZE, which would otherwise start a
// layout inside the current one.
void qoWorkArea::showBar(int bar, bool show)
{
    if (!(bar == SB_VERT ? s_.vAllowed : s_.hAllowed)) return;
    auto window = host();
    if (!window) return;
    // The WM_SIZE that showing or hiding sends is the work area's own doing.
    s_.barChanging = true;
    window->showScrollBar(bar, show);
    s_.barChanging = false;
}

// Moves the pixels and child windows by offset; positive goes right or down. In virtual mode
// nothing is moved, because listeners are asked to draw through the RequireDraw events.
void qoWorkArea::scrollContent(int bar, int32_t offset)
{
    if (s_.virtualMode) return;
    if (auto window = host())
        window->scrollWindowEx(bar == SB_HORZ ? offset : 0, bar == SB_VERT ? offset : 0,
                               SW_SCROLLCHILDREN | SW_INVALIDATE);
}

// Reports what a layout changed, by comparing s_ with the copy from before it. The first layout
// yields just AreaInitial. Later a changed virtual size gives AreaResize2 and a changed visible
// size gives AreaResize, preceded in virtual mode by requests to draw the newly exposed strips.
void qoWorkArea::raiseResizeNotices(const State& old)
{
    const uint64_t mine = attachment_;
    if (!old.attached) {
        raise("AreaInitial", {s_.minH, s_.minV});
        return;
    }
    if (s_.maxH != old.maxH || s_.maxV != old.maxV) raise("AreaResize2", {old.maxH, old.maxV, s_.maxH, s_.maxV});
    if (endedSince(mine)) return;
    // Bit 1 stands for a changed width and bit 2 for a changed height, so 3 means both.
    const int32_t changed = (s_.minH != old.minH ? 1 : 0) + (s_.minV != old.minV ? 2 : 0);
    if (changed == 0) return;
    int32_t dirH = 0, growH = 0, dirV = 0, growV = 0;
    if (changed & 1) {
        // If the scroll position stayed, the view grew at its right or bottom edge. If applyBar
        // had to pull the position back, the new room counts as exposed on the left or top.
        dirH = s_.leftPos == old.leftPos ? qodRight : qodLeft;
        growH = s_.minH - old.minH;
    }
    if (changed & 2) {
        dirV = s_.topPos != old.topPos ? qodUp : qodDown;
        growV = s_.minV - old.minV;
    }
    const int32_t reqH = growH > 0 ? growH : 0;
    const int32_t reqV = growV > 0 ? growV : 0;
    if (s_.virtualMode) {
        const int32_t exposed = (reqH > 0 ? dirH : 0) | (reqV > 0 ? dirV : 0);
        raise("BeforeRequireDrawPartly", {qordOccurByAreaResize, exposed, old.leftPos, reqH, old.topPos, reqV});
        if (endedSince(mine)) return;
        // Growing from 200 by 100 to 250 by 130 at position 0, 0 asks for a strip 200 wide and 30
        // high at y 100, then one 50 wide and 130 high at x 200. The second strip includes the
        // corner, so no part is requested twice. The last two arguments are where the strip
        // belongs inside the view.
        if (reqV > 0) {
            if (dirV == qodDown)
                raise("RequireDrawPartly", {qordOccurByAreaResize, qodDown, old.leftPos, old.topPos + old.minV,
                                            old.minH, reqV, 0, old.minV});
            else
                raise("RequireDrawPartly",
                      {qordOccurByAreaResize, qodUp, old.leftPos, old.topPos - reqV, old.minH, reqV, 0, 0});
        }
        if (endedSince(mine)) return;
        if (reqH > 0) {
            if (dirH == qodRight)
                raise("RequireDrawPartly", {qordOccurByAreaResize, qodRight, old.leftPos + old.minH, old.topPos, reqH,
                                            old.minV + reqV, old.minH, 0});
            else
                raise("RequireDrawPartly",
                      {qordOccurByAreaResize, qodLeft, old.leftPos - reqH, old.topPos, reqH, old.minV + reqV, 0, 0});
        }
        if (endedSince(mine)) return;
    }
    raise("AreaResize", {changed, old.leftPos, old.topPos, old.minH, old.minV, dirH, growH, dirV, growV});
}

// --- Members that lay out again -------------------------------------------

void qoWorkArea::LetMaxH(int32_t value)
{
    if (!s_.attached || value < 0 || value == s_.maxH) return;
    applyLayout(s_.givenWidth, s_.givenHeight, value, s_.maxV, s_.smallChangeH, s_.smallChangeV, false);
}

void qoWorkArea::LetMaxV(int32_t value)
{
    if (!s_.attached || value < 0 || value == s_.maxV) return;
    applyLayout(s_.givenWidth, s_.givenHeight, s_.maxH, value, s_.smallChangeH, s_.smallChangeV, false);
}

void qoWorkArea::SetSize(int32_t lMaxH, int32_t lMaxV)
{
    if (!s_.attached || lMaxH < 0 || lMaxV < 0 || (lMaxH == s_.maxH && lMaxV == s_.maxV)) return;
    applyLayout(s_.givenWidth, s_.givenHeight, lMaxH, lMaxV, s_.smallChangeH, s_.smallChangeV, false);
}

// For each argument -1 means keep the current value, and all four at -1 do nothing. Unlike SetSize
// it lays out again even when the values equal the current ones.
void qoWorkArea::Reset(int32_t lMaxH, int32_t lMaxV, int32_t lSmallChangeH, int32_t lSmallChangeV)
{
    if (!s_.attached || (lMaxH == -1 && lMaxV == -1 && lSmallChangeH == -1 && lSmallChangeV == -1)) return;
    applyLayout(s_.givenWidth, s_.givenHeight, lMaxH == -1 ? s_.maxH : lMaxH, lMaxV == -1 ? s_.maxV : lMaxV,
                lSmallChangeH == -1 ? s_.smallChangeH : lSmallChangeH,
                lSmallChangeV == -1 ? s_.smallChangeV : lSmallChangeV, false);
}

// Needs no new layout, because the step is read when a scroll happens.
void qoWorkArea::LetSmallChangeH(int32_t value)
{
    if (s_.attached && value >= 0) s_.smallChangeH = value;
}

void qoWorkArea::LetSmallChangeV(int32_t value)
{
    if (s_.attached && value >= 0) s_.smallChangeV = value;
}

// Lets a caller try out the bar calculation: it works from its arguments alone, changes no state
// and raises no event, so it can be called without an attached window.
void qoWorkArea::Recal(int32_t lWidth, int32_t lHeight, int32_t lMaxH, int32_t lMaxV, bool bNeedH, bool bNeedV,
                       bool bOnVirtualMode, bool& OutbShowH, bool& OutbShowV, int32_t& OutlMaxH, int32_t& OutlMaxV,
                       int32_t& OutlMinH, int32_t& OutlMinV)
{
    Bars b = recalBars(lWidth, lHeight, lMaxH, lMaxV, bNeedH, bNeedV, bOnVirtualMode);
    OutbShowH = b.showH;
    OutbShowV = b.showV;
    OutlMaxH = b.maxH;
    OutlMaxV = b.maxV;
    OutlMinH = b.minH;
    OutlMinV = b.minV;
}

// The value is kept even without a window or for a pointer the library does not know. The cursor
// is set by window class name, so it concerns the class and not just this window. A library
// pointer without an image falls back to the arrow.
void qoWorkArea::LetMousePointer(int32_t value)
{
    s_.mousePointer = value;
    auto window = host();
    if (!window || !isLibraryPointer(value)) return;
    const LibraryCursor* cursor = libraryCursor(value);
    setClassCursor(window->className(),
                   cursor ? QCursor(QPixmap::fromImage(cursor->image), cursor->hotSpot.x(), cursor->hotSpot.y())
                          : QCursor(Qt::ArrowCursor));
}

// The test against 0 keeps an unattached area from matching a focus handle of 0.
bool qoWorkArea::Focused() const { return s_.hWnd != 0 && HostWindow::getFocus() == static_cast<Handle>(s_.hWnd); }

// --- Messages --------------------------------------------------------------

void qoWorkArea::onMessage(bool, Message& m, bool&, int32_t&)
{
    // Dealt with ahead of the beginRaiseEvent test, so the owner hears of lost capture even while
    // events are off. The callback is copied first, so it may replace captureLost_ while it runs.
    if (m.msg == WM_CAPTURECHANGED) {
        pw::Ref<qoWorkArea> keep(this);  // the owner may drop the last reference
        if (const auto notice = captureLost_) notice();
        return;
    }
    if (!s_.beginRaiseEvent) return;
    pw::Ref<qoWorkArea> keep(this);  // a listener may drop the last reference
    switch (m.msg) {
        case WM_SIZE: onSize(m.lParam); break;
        case WM_SETFOCUS: raise("GotFocus"); break;
        case WM_KILLFOCUS: raise("LostFocus"); break;
        case WM_MOUSEACTIVATE: raise("MouseActivate"); break;
        case WM_PAINT: raise("Paint"); break;
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
            // Pressing a scroll bar or another non-client part doesn't by itself focus the window,
            // so the focus is moved here if it is elsewhere.
            if (auto window = host(); window && HostWindow::getFocus() != window->handle()) window->setFocus();
            break;
        case WM_KEYDOWN:
        case WM_KEYUP: raise(m.msg == WM_KEYDOWN ? "KeyDown" : "KeyUp", {m.wParam & 0x7FFF, shiftState()}); break;
        case WM_CHAR: onChar(m); break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: onPress(m.wParam); break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: onButtonUp(); break;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK: onDoubleClick(); break;
        case WM_MOUSEMOVE: onMouseMove(m.wParam); break;
        case WM_MOUSEHOVER: onHover(m.wParam, m.lParam); break;
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_MOUSEWHEEL: onScroll(m.msg, m.wParam); break;
        case WM_MOUSELEAVE:
            // Clearing the flag makes the next WM_MOUSEMOVE raise MouseEnter again.
            s_.mouseInside = false;
            raise("MouseLeave");
            break;
        case kDragEnter:
        case kDragOver:
        case kDragDrop:
        case kDragLeave: onDragMessage(m.msg, m.wParam); break;
        default: break;
    }
}

void qoWorkArea::onSize(int32_t lParam)
{
    if (s_.barChanging) return;
    int32_t width = loWordSigned(lParam);
    int32_t height = hiWordSigned(lParam);
    const uint64_t mine = attachment_;
    raise("Resize", {width, height});
    if (endedSince(mine)) return;
    // WM_SIZE reports the client size without the bars, while applyLayout expects the outer size.
    // With both bars shown and a thickness of 17, a message of 283 by 183 becomes 300 by 200
    // again.
    if (s_.hAllowed && s_.hShown) height += kScrollBarThickness;
    if (s_.vAllowed && s_.vShown) width += kScrollBarThickness;
    applyLayout(width, height, s_.maxH, s_.maxV, s_.smallChangeH, s_.smallChangeV, true);
}

// Builds the mask from the keyboard: Shift 1, Ctrl 2, Alt 4, so Ctrl with Alt gives 6. A key whose
// state can't be read counts as up.
int32_t qoWorkArea::shiftState() const
{
    auto down = [](int vk) {
        bool d = false;
        return pw::windowGeometry::keyDown(vk, d) && d;
    };
    return (down(VK_SHIFT) ? 1 : 0) | (down(VK_MENU) ? 4 : 0) | (down(VK_CONTROL) ? 2 : 0);
}

// Falls back to 0, 0 if the cursor can't be read or converted.
QPoint qoWorkArea::cursorInClient() const
{
    QPoint p;
    if (!pw::windowGeometry::cursorPos(p) || !pw::windowGeometry::screenToClient(s_.hWnd, p)) p = QPoint();
    return p;
}

QPoint qoWorkArea::pointerPosition()
{
    s_.lastPointer = cursorInClient();
    return s_.lastPointer;
}

namespace {
// Button and Shift of a mouse message's MK_ state (Alt from the key state).
int32_t buttonOf(int32_t mk)
{
    return ((mk & MK_LBUTTON) ? 1 : 0) | ((mk & MK_MBUTTON) ? 4 : 0) | ((mk & MK_RBUTTON) ? 2 : 0);
}
// Shift of a press or move: Shift and Ctrl from the message, Alt held now.
int32_t mouseShift(int32_t mk)
{
    bool alt = false;
    pw::windowGeometry::keyDown(VK_MENU, alt);
    return ((mk & MK_SHIFT) ? 1 : 0) | ((mk & MK_CONTROL) ? 2 : 0) | (alt ? 4 : 0);
}
}  // namespace

// Remembers button and shift, because the release and double-click handlers report them later.
// StartDrag comes before MouseDown, and its last argument lets a listener refuse: setting it to
// True leaves dragArmed false.
void qoWorkArea::onPress(int32_t wParam)
{
    const int32_t button = buttonOf(wParam);
    const int32_t shift = mouseShift(wParam);
    s_.lastButton = button;
    if (button == 1) s_.hWndDragDest = -1;
    s_.lastShift = shift;
    QPoint p = pointerPosition();
    pw::Args args{button, shift, p.x(), p.y(), false};
    const uint64_t mine = attachment_;
    raise("StartDrag", args);
    if (endedSince(mine)) return;
    s_.dragArmed = !args[4].toBool();
    raise("MouseDown", {button, shift, p.x(), p.y()});
}

void qoWorkArea::onButtonUp()
{
    // A button-up message no longer lists the released button among those held, so the button
    // recorded by onPress is reported.
    const int32_t button = s_.lastButton;
    const int32_t shift = shiftState();
    QPoint p = pointerPosition();
    const uint64_t mine = attachment_;
    // The drop must come before the drag fields are cleared. A listener may detach during it, and
    // then neither the clearing nor MouseUp may touch the newer state.
    if (dragsIntoOthers()) dragDrop(shift);
    if (endedSince(mine)) return;
    s_.isDragingEnterOthers = false;
    s_.dragArmed = false;
    s_.hWndDragDest = -1;
    raise("MouseUp", {button, shift, p.x(), p.y()});
    if (!endedSince(mine)) raise("Click");
}

// Windows sends the second press of a double click as its own message instead of a button-down, so
// MouseDown is raised here before DblClick. Button and shift are those of the first press, and no
// StartDrag is raised.
void qoWorkArea::onDoubleClick()
{
    QPoint p = pointerPosition();
    const uint64_t mine = attachment_;
    raise("MouseDown", {s_.lastButton, s_.lastShift, p.x(), p.y()});
    if (!endedSince(mine)) raise("DblClick", {p.x(), p.y()});
}

void qoWorkArea::onMouseMove(int32_t wParam)
{
    auto window = host();
    // Windows ends mouse tracking once it has reported a hover or a leave, so it is requested
    // again on each move.
    if (window) window->trackMouseEvent(TME_HOVER | TME_LEAVE);
    const uint64_t mine = attachment_;
    if (!s_.mouseInside) {
        s_.mouseInside = true;
        raise("MouseEnter");
        if (endedSince(mine)) return;
    }
    const int32_t button = buttonOf(wParam), shift = mouseShift(wParam);
    if (dragsIntoOthers()) dragMove(button, shift);
    if (endedSince(mine)) return;
    QPoint p = cursorInClient();
    raise("MouseMove", {button, shift, p.x(), p.y()});
}

// --- The OLE relay --------------------------------------------------------------

void qoWorkArea::SetExtendEventSinker(const pw::Ref<pw::Object>& value)
{
    if (extender_)
        if (auto source = pw::refCast<pw::IConnectable>(extender_)) source->eventSource().disconnect(extenderCookie_);
    extender_ = value;
    extenderCookie_ = 0;
    if (!value) return;
    if (auto source = pw::refCast<pw::IConnectable>(value))
        extenderCookie_ =
            source->eventSource().connect([this](const QString& event, pw::Args& args) { onExtendEvent(event, args); });
    pw::invoke(value, QStringLiteral("BeginRaiseEvent"), pw::kPropertyLet, {s_.beginRaiseEvent});
}

// Translates an event that carries one argument object into this class's events with separate
// arguments. Properties are read from the object, the event is raised, and the arguments a
// listener may change are written back to the object. In OLESetData, Data is an object and
// therefore goes back with a property Set.
void qoWorkArea::onExtendEvent(const QString& event, pw::Args& args)
{
    // The collection's own switch decides whether its events run at all.
    if (args.size() < 2 || !args[1].isObject()) return;
    const pw::Ref<pw::Object> e = args[1].toObject();
    if (!e) return;
    pw::Ref<qoWorkArea> keep(this);
    auto get = [&](const char* name) { return pw::invoke(e, QString::fromLatin1(name), pw::kPropertyGet); };
    auto put = [&](const char* name, const pw::Variant& v, int kind = pw::kPropertyLet) {
        pw::invoke(e, QString::fromLatin1(name), kind, {v});
    };
    if (event == QLatin1String("OLECompleteDrag")) {
        pw::Args a{get("Effect")};
        raise("OLECompleteDrag", a);
        put("Effect", a[0]);
    } else if (event == QLatin1String("OLEDragDrop") || event == QLatin1String("OLEDragOver")) {
        const bool over = event == QLatin1String("OLEDragOver");
        pw::Args a{get("Data"), get("Effect"), get("Button"), get("Modifiers"), get("X"), get("Y")};
        if (over) a.push_back(get("State"));
        raise(over ? "OLEDragOver" : "OLEDragDrop", a);
        put("Effect", a[1]);  // nothing else flows back
    } else if (event == QLatin1String("OLEGiveFeedback")) {
        pw::Args a{get("Effect"), get("DefaultCursors")};
        raise("OLEGiveFeedback", a);
        put("Effect", a[0]);
        put("DefaultCursors", a[1]);
    } else if (event == QLatin1String("OLESetData")) {
        pw::Args a{get("Data"), get("DataFormat")};
        raise("OLESetData", a);
        put("Data", a[0], pw::kPropertySet);
        put("DataFormat", a[1]);
    } else if (event == QLatin1String("OLEStartDrag")) {
        pw::Args a{get("Data"), get("AllowedEffects")};
        raise("OLEStartDrag", a);
        put("AllowedEffects", a[1]);
    }
}

// --- Drag between work areas -------------------------------------------------

namespace {
// The cursor in a window's client coordinates.
QPoint cursorIn(int32_t hWnd)
{
    QPoint p;
    if (!pw::windowGeometry::cursorPos(p) || !pw::windowGeometry::screenToClient(hWnd, p)) p = QPoint();
    return p;
}
int32_t windowUnderCursor()
{
    QPoint p;
    int32_t hWnd = 0;
    if (!pw::windowGeometry::cursorPos(p) || !pw::windowGeometry::windowAt(p, hWnd)) return 0;
    return hWnd;
}
}  // namespace

// Button and shift travel as properties on the target's window, because the message carries just
// the source handle. sendMessage returns after the target has handled the message, and by then
// onDragMessage has left its answer in PropRejectDrop on the source's window. A leave message
// writes no answer, and dragMove ignores the result there.
int32_t qoWorkArea::sendDrag(int32_t target, uint32_t msg, int32_t button, int32_t shift)
{
    auto window = HostWindow::find(static_cast<Handle>(target));
    if (!window) return 0;
    window->setProp(QStringLiteral("PropShift"), shift);
    window->setProp(QStringLiteral("ButtonDown"), button);
    window->sendMessage(msg, s_.hWnd, 0);
    auto own = host();
    return own ? own->getProp(QStringLiteral("PropRejectDrop")) : 0;
}

// Follows the mouse during a drag, with hWndDragDest naming the current target or -1 for none. The
// old target is left first, then a new one is entered, then over is sent. The first move onto
// another work area therefore raises both DragingEnter and DragingOver, while the own window or
// one without a work area ends with no target.
void qoWorkArea::dragMove(int32_t button, int32_t shift)
{
    const int32_t under = windowUnderCursor(), dest = s_.hWndDragDest;
    if (under != dest && dest != -1)
        if (pw::Ref<qoWorkArea> left = WorkAreaOfWindow(dest)) {
            s_.isDragingEnterOthers = false;
            s_.hWndDragDest = -1;
            sendDrag(dest, kDragLeave, button, shift);
            raise("DragingOut", {pw::Variant(pw::Ref<pw::Object>(left)), button, shift});
        }
    if (under == 0 || under == s_.hWnd) {
        s_.hWndDragDest = -1;
        s_.isDragingEnterOthers = false;
        return;
    }
    const pw::Ref<qoWorkArea> target = WorkAreaOfWindow(under);
    const pw::Variant targetValue{pw::Ref<pw::Object>(target)};
    if (under != s_.hWndDragDest) {
        if (!target) {
            s_.hWndDragDest = -1;
            s_.isDragingEnterOthers = false;
        } else {
            s_.hWndDragDest = under;
            s_.isDragingEnterOthers = true;
            sendDrag(under, kDragEnter, button, shift);
            raise("DragingEnter", {targetValue, button, shift});
        }
    }
    if (s_.hWndDragDest == -1) return;
    const QPoint p = cursorIn(s_.hWndDragDest);
    const bool rejected = sendDrag(s_.hWndDragDest, kDragOver, button, shift) != 0;
    raise("DragingOver", {rejected, targetValue, button, shift, p.x(), p.y()});
}

// Looks up the window under the mouse again and does not rely on the last move. The drop is sent
// with button 1, and nothing happens over the own window or over one that is no attached work
// area.
void qoWorkArea::dragDrop(int32_t shift)
{
    const int32_t under = windowUnderCursor();
    if (under == 0 || under == s_.hWnd) return;
    const pw::Ref<qoWorkArea> target = WorkAreaOfWindow(under);
    if (!target) return;
    s_.hWndDragDest = under;
    s_.isDragingEnterOthers = true;
    const QPoint p = cursorIn(under);
    const bool rejected = sendDrag(under, kDragDrop, 1, shift) != 0;
    raise("DragingDrop", {rejected, pw::Variant(pw::Ref<pw::Object>(target)), 1, shift, p.x(), p.y()});
}

// The receiving side of sendDrag. It reads button and shift from its own window's properties,
// raises the matching event with a refusal flag as first argument, and writes what listeners left
// there to the source's window. A leave needs no answer and returns before that.
void qoWorkArea::onDragMessage(uint32_t msg, int32_t source)
{
    // Only a live, attached work area of this thread is a source.
    const pw::Ref<qoWorkArea> from = WorkAreaOfWindow(source);
    auto window = host();
    if (!from || !window) return;
    const pw::Variant fromValue{pw::Ref<pw::Object>(from)};
    const int32_t button = window->getProp(QStringLiteral("ButtonDown"));
    const int32_t shift = window->getProp(QStringLiteral("PropShift"));
    if (msg == kDragLeave) {
        raise("DragLeave", {fromValue, button, shift});
        s_.hWndDragSource = -1;
        return;
    }
    pw::Args args;
    if (msg == kDragEnter) {
        s_.hWndDragSource = source;
        args = {false, fromValue, button, shift};
        raise("DragEnter", args);
    } else {
        const QPoint p = cursorIn(s_.hWnd);
        args = {false, fromValue, button, shift, p.x(), p.y()};
        raise(msg == kDragOver ? "DragOver" : "DragDrop", args);
        if (msg == kDragDrop) s_.hWndDragSource = -1;
    }
    // The source reads the refusal as soon as this message returns.
    if (auto sourceWindow = HostWindow::find(static_cast<Handle>(source)))
        sourceWindow->setProp(QStringLiteral("PropRejectDrop"), args[0].toBool() ? 1 : 0);
}

void qoWorkArea::onHover(int32_t wParam, int32_t lParam)
{
    const int32_t button = buttonOf(wParam);
    const int32_t shift = ((wParam & MK_CONTROL) ? 2 : 0) | ((wParam & MK_SHIFT) ? 1 : 0);  // never Alt
    raise("MouseHover", {button, shift, int32_t(loWord(lParam)), lParam / 65536});
}

// ReturnClick depends on the value the listener left: changing 13 to 0 suppresses it, and changing
// another key to 13 causes it. Units above 32767 appear negative to listeners and are converted
// back, so 0x8001 arrives as -32767 and returns as 0x8001.
void qoWorkArea::onChar(Message& m)
{
    // The whole UTF-16 unit, read as the signed 16-bit KeyAscii.
    pw::Args args{static_cast<int16_t>(m.wParam & 0xFFFF)};
    const uint64_t mine = attachment_;
    raise("KeyPress", args);
    const int16_t keyAscii = args[0].toInteger();
    if (keyAscii == 13 && !endedSince(mine)) raise("ReturnClick");
    // What the listener left reaches the window (the chain's rewrite rule).
    m.wParam = static_cast<uint16_t>(keyAscii);
}

// --- Scrolling ---------------------------------------------------------------

namespace {
// One step toward an end; a step that would come within one step of the
// end goes to the end.
int32_t stepForward(int32_t cur, int32_t max, int32_t step)
{
    // With max 500 and step 20, 470 goes to 490 and then to 500, because only 10 would remain.
    // Starting at 440 it stops at 460, which still leaves more than one step.
    int32_t n = cur < max && max - cur > step ? cur + step : max;
    return max - n < step ? max : n;
}
int32_t stepBack(int32_t cur, int32_t min, int32_t step)
{
    int32_t n = cur > min && cur - min > step ? cur - step : min;
    return n - min < step ? min : n;
}
}  // namespace

// Announces a shift before it is made and, in virtual mode, asks listeners to draw what it
// uncovers. It reads s_.leftPos and s_.topPos as the old position, so callers must move the bars
// afterwards. Offsets come in signed and go out as absolute values with directions in dirH and
// dirV. False means a listener ended the attachment and the caller must stop.
bool qoWorkArea::notifyShift(int32_t orientation, int32_t offH, int32_t offV, int32_t& dirH, int32_t& dirV)
{
    const uint64_t mine = attachment_;
    dirH = dirV = 0;
    if (offH != 0) {
        dirH = offH > 0 ? qodRight : qodLeft;
        offH = std::abs(offH);
    }
    if (offV != 0) {
        dirV = offV > 0 ? qodDown : qodUp;
        offV = std::abs(offV);
    }
    raise("BeforeAreaShift", {orientation, dirH, offH, dirV, offV});
    if (endedSince(mine)) return false;
    if (!s_.virtualMode) return true;
    const int32_t L = s_.leftPos, T = s_.topPos, W = s_.minH, H = s_.minV;
    const bool both = orientation == qoOrientationBoth;
    // Strips are possible only while part of the old view stays visible. A shift as large as the
    // view or larger asks for a full redraw at the new position.
    const bool partly = (orientation == qoOrientationNS && offV < H) || (orientation == qoOrientationWE && offH < W) ||
                        (both && offH < W && offV < H);
    if (!partly) {
        raise("RequireDrawAll", {qordOccurByAreaShift, L + (dirH == qodRight ? offH : -offH),
                                 T + (dirV == qodDown ? offV : -offV), W, H});
        return !endedSince(mine);
    }
    const bool down = dirV == qodDown, right = dirH == qodRight, left = dirH == qodLeft;
    // Where the uncovered strips begin in the virtual area, before the shift.
    const int32_t stripH = right ? L + W : L, stripV = down ? T + H : T;
    if (orientation == qoOrientationNS)
        raise("BeforeRequireDrawPartly", {qordOccurByAreaShift, down ? qodDown : qodUp, 0, 0, stripV, offV});
    else if (orientation == qoOrientationWE)
        raise("BeforeRequireDrawPartly", {qordOccurByAreaShift, right ? qodRight : qodLeft, stripH, offH, 0, 0});
    else if (dirH != 0 && dirV != 0)
        raise("BeforeRequireDrawPartly", {qordOccurByAreaShift, dirH | dirV, stripH, offH, stripV, offV});
    if (endedSince(mine)) return false;
    // The vertical strip; beside a horizontal shift it leaves out the
    // columns the horizontal strip covers.
    if (orientation == qoOrientationNS || (both && (left || right))) {
        const int32_t cut = both ? offH : 0;
        raise("RequireDrawPartly", {qordOccurByAreaShift, down ? qodDown : qodUp, right ? L + cut : L,
                                    down ? T + H : T - offV, W - cut, offV, left ? cut : 0, down ? H - offV : 0});
        if (endedSince(mine)) return false;
    }
    if (orientation == qoOrientationWE || both) {
        const int32_t top = !both ? T : down ? T + offV : T - offV;
        raise("RequireDrawPartly", {qordOccurByAreaShift, right ? qodRight : qodLeft, right ? L + W : L - offH, top,
                                    offH, H, right ? W - offH : 0, 0});
    }
    return !endedSince(mine);
}

// Combines the kept record with the live bar. pos stays that of the record, as the mask does not
// ask for it. trackPos comes from the window because the scroll message itself carries just 16
// bits of the thumb position. If the window can't answer, the record is returned unchanged.
ScrollInfo qoWorkArea::readBar(bool horizontal) const
{
    ScrollInfo record = horizontal ? s_.hBar : s_.vBar;
    if (auto window = host()) {
        ScrollInfo read;
        read.mask = SIF_RANGE | SIF_PAGE | SIF_TRACKPOS;
        if (window->getScrollInfo(horizontal ? SB_HORZ : SB_VERT, read)) {
            record.min = read.min;
            record.max = read.max;
            record.page = read.page;
            record.trackPos = read.trackPos;
        }
    }
    return record;
}

// Here p is a scroll position, and the bar receives p plus the visible extent. The content moves
// by old minus new, so going from 40 to 100 moves it by -60, which is up or left. position is
// therefore updated last.
void qoWorkArea::placeBar(bool horizontal, ScrollInfo record, int32_t p)
{
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    int32_t& position = horizontal ? s_.leftPos : s_.topPos;
    record.pos = p + (horizontal ? s_.minH : s_.minV);
    if (auto window = host()) window->setScrollInfo(bar, ScrollInfo{SIF_POS, 0, 0, 0, record.pos, 0});
    scrollContent(bar, position - p);
    (horizontal ? s_.hBar : s_.vBar) = record;
    position = p;
}

// Reaching the last position stores one more than it, the same end value applyBar uses: with end
// 300, a request for 300 is kept as 301. A request for the current position or one beyond the end
// does nothing and answers false.
bool qoWorkArea::moveBarTo(bool horizontal, int32_t p)
{
    const int32_t end = endOf(horizontal);
    if (p == (horizontal ? s_.leftPos : s_.topPos) || p > end) return false;
    placeBar(horizontal, readBar(horizontal), p == end ? end + 1 : p);
    return true;
}

// Common path of LetLeftPos, LetTopPos and the small steps: announce, move, report. AfterAreaShift
// carries the signed offset here, whereas BeforeAreaShift carries its absolute value.
void qoWorkArea::letAxisPos(bool horizontal, int32_t value)
{
    if (!s_.attached || !positionFits(horizontal, value)) return;
    pw::Ref<qoWorkArea> keep(this);
    const int32_t offset = value - (horizontal ? s_.leftPos : s_.topPos);
    int32_t dirH = 0, dirV = 0;
    if (horizontal) {
        if (!notifyShift(qoOrientationWE, offset, 0, dirH, dirV)) return;
        moveBarTo(true, value);
        raise("AfterAreaShift", {int32_t(qoOrientationWE), dirH, offset, 0, 0});
    } else {
        if (!notifyShift(qoOrientationNS, 0, offset, dirH, dirV)) return;
        moveBarTo(false, value);
        raise("AfterAreaShift", {int32_t(qoOrientationNS), 0, 0, dirV, offset});
    }
}

void qoWorkArea::LetLeftPos(int32_t value) { letAxisPos(true, value); }

void qoWorkArea::LetTopPos(int32_t value) { letAxisPos(false, value); }

// False means the request was refused: not attached, or a position that does not fit. Both axes
// are announced as one shift before either bar moves.
bool qoWorkArea::LetPos(int32_t lLeft, int32_t lTop)
{
    if (!s_.attached || !positionFits(true, lLeft) || !positionFits(false, lTop)) return false;
    pw::Ref<qoWorkArea> keep(this);
    const int32_t offH = lLeft - s_.leftPos, offV = lTop - s_.topPos;
    // 1 horizontal only, 2 vertical only, 3 both, 0 neither: both at once
    // is never drawn in strips.
    const int32_t orientation = (offH != 0 ? 1 : 0) | (offV != 0 ? 2 : 0);
    int32_t dirH = 0, dirV = 0;
    if (!notifyShift(orientation, offH, offV, dirH, dirV)) return true;  // a listener detached
    moveBarTo(true, lLeft);
    moveBarTo(false, lTop);
    raise("AfterAreaShift", {orientation, dirH, offH, dirV, offV});
    return true;
}

// Moves by the small change or by the room left, whichever is less, and answers the step it asked
// for. At 290 with end 300 and a small change of 20 it asks for 10; at 5 going back it asks for 5.
// A direction other than right or down counts as backward.
int32_t qoWorkArea::changeSmally(bool horizontal, int32_t lDirect)
{
    const bool forward = lDirect == (horizontal ? qodRight : qodDown);
    const int32_t pos = horizontal ? s_.leftPos : s_.topPos, end = endOf(horizontal);
    // At the far end (E + 1) the room forward is -1: the step asks for E,
    // which stays E + 1, and the shift is still announced.
    const int32_t step = std::min(forward ? end - pos : pos, horizontal ? s_.smallChangeH : s_.smallChangeV);
    const int32_t target = forward ? pos + step : pos - step;
    if ((!forward && target < 0) || (forward && target > end)) return 0;
    letAxisPos(horizontal, target);
    return step;
}

int32_t qoWorkArea::ChangeSmallyH(int32_t lDirect) { return changeSmally(true, lDirect); }

int32_t qoWorkArea::ChangeSmallyV(int32_t lDirect) { return changeSmally(false, lDirect); }

namespace {
using paintwell::RECT;
bool isEmpty(const RECT& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }
// q inside p: their intersection is q (an empty intersection is all zero).
bool containsRect(const RECT& p, const RECT& q)
{
    RECT i{.Left = std::max(p.Left, q.Left),
           .Top = std::max(p.Top, q.Top),
           .Right = std::min(p.Right, q.Right),
           .Bottom = std::min(p.Bottom, q.Bottom)};
    // As a result, an empty q that is not all zero is never contained, and EnsureVisibleRgn
    // refuses such a rectangle.
    if (isEmpty(i)) i = RECT{};
    return i.Left == q.Left && i.Top == q.Top && i.Right == q.Right && i.Bottom == q.Bottom;
}
// A point of p, right and bottom edges left out.
bool inside(const RECT& p, int32_t x, int32_t y) { return x >= p.Left && x < p.Right && y >= p.Top && y < p.Bottom; }
// A point of p, its edges included.
bool insideWithEdges(const RECT& p, int32_t x, int32_t y)
{
    return x >= p.Left && x <= p.Right && y >= p.Top && y <= p.Bottom;
}
}  // namespace

// Tells on which sides q lies beyond p: 1 left, 2 top, 4 right, 8 bottom, added up for corners.
// When the two overlap, the answer follows from which corners of q fall inside p. For p from 0, 0
// to 100, 100 and q from 80, 90 to 120, 95, both left corners are inside and the result is 4.
int32_t qoWorkArea::SideMask(const RECT& p, const RECT& q)
{
    const bool meets =
        !isEmpty(p) && !isEmpty(q) && q.Left < p.Right && q.Right > p.Left && q.Top < p.Bottom && q.Bottom > p.Top;
    if (meets) {
        const bool a = inside(p, q.Left, q.Top), b = inside(p, q.Left, q.Bottom), c = inside(p, q.Right, q.Top);
        // q's right and bottom lie just past its last point, so a corner on p's edge still counts
        // as inside here.
        const bool d = insideWithEdges(p, q.Right, q.Bottom);
        // A q wholly inside p would also end here with 1, which is why EnsureVisibleRgn returns
        // before asking when the region is already visible.
        if (c && d) return 1;
        if (b && d) return 2;
        if (a) return b ? 4 : c ? 8 : 12;
        return b ? 6 : c ? 9 : d ? 3 : 0;
    }
    if (q.Left < p.Left) return q.Top < p.Top ? 3 : q.Bottom > p.Bottom ? 9 : 1;
    if (q.Right > p.Right) return q.Top < p.Top ? 6 : q.Bottom > p.Bottom ? 12 : 4;
    if (q.Top < p.Top) return 2;
    return q.Bottom > p.Bottom ? 8 : 0;
}

// Scrolls just far enough to show a region that lies within the virtual area. With 100 to 300
// visible, a region from 350 to 400 gives side 4 and a shift of 400 - 300 = 100. True also covers
// the case where nothing had to move, and AfterAreaShift carries absolute offsets here.
bool qoWorkArea::EnsureVisibleRgn(const RECT& tRect)
{
    if (!s_.attached || !containsRect(RECT{.Right = s_.maxH, .Bottom = s_.maxV}, tRect)) return false;
    const RECT visible{.Left = s_.leftPos, .Top = s_.topPos, .Right = RightPos(), .Bottom = BottomPos()};
    if (containsRect(visible, tRect)) return true;
    int32_t shiftH = 0, shiftV = 0;
    if (tRect.Right - tRect.Left >= s_.minH || tRect.Bottom - tRect.Top >= s_.minV) {
        // Too large to show whole: its top left goes to the view's.
        shiftH = tRect.Left - visible.Left;
        shiftV = tRect.Top - visible.Top;
    } else {
        const int32_t m = SideMask(visible, tRect);
        if (m & 1) shiftH = tRect.Left - visible.Left;
        if (m & 4) shiftH = tRect.Right - visible.Right;
        if (m & 2) shiftV = tRect.Top - visible.Top;
        if (m & 8) shiftV = tRect.Bottom - visible.Bottom;
    }
    if (shiftH == 0 && shiftV == 0) return false;
    pw::Ref<qoWorkArea> keep(this);
    const int32_t orientation = shiftH != 0 && shiftV != 0 ? int32_t(qoOrientationBoth)
                                : shiftH != 0              ? int32_t(qoOrientationWE)
                                                           : int32_t(qoOrientationNS);
    int32_t dirH = 0, dirV = 0;
    if (!notifyShift(orientation, shiftH, shiftV, dirH, dirV)) return true;  // a listener detached
    if (shiftH != 0) moveBarTo(true, s_.leftPos + shiftH);
    if (shiftV != 0) moveBarTo(false, s_.topPos + shiftV);
    raise("AfterAreaShift", {orientation, dirH, std::abs(shiftH), dirV, std::abs(shiftV)});
    return true;
}

bool qoWorkArea::EnsureVisible(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight)
{
    return EnsureVisibleRgn(RECT{.Left = lLeft, .Top = lTop, .Right = lLeft + lWidth, .Bottom = lTop + lHeight});
}

// Handles both bars and the wheel, which scrolls vertically. A new bar value n is chosen between
// min and max + 1 and turned into a position by subtracting min. Then the shift is announced, made
// and reported, followed by the end-of-scroll events and finally MouseWheel.
void qoWorkArea::onScroll(uint32_t msg, int32_t wParam)
{
    const bool horizontal = msg == WM_HSCROLL;
    const bool wheel = msg == WM_MOUSEWHEEL;
    // The high word holds the signed wheel delta, and this bit is set for ordinary negative
    // deltas: -120 is 0xFF88 there and gives true, 120 is 0x0078 and gives false.
    const bool towardUser = (wParam >> 27) & 1;
    const uint64_t mine = attachment_;
    // Without a vertical bar there is nothing to scroll, yet the wheel is still reported to
    // listeners.
    if (!horizontal && !s_.vShown) {
        if (wheel) raise("MouseWheel", {towardUser});
        return;
    }
    const int32_t step = horizontal ? s_.smallChangeH : s_.smallChangeV;
    const int32_t min = horizontal ? s_.minH : s_.minV;
    const int32_t max = horizontal ? s_.maxH : s_.maxV;
    const int32_t position = horizontal ? s_.leftPos : s_.topPos;
    const ScrollInfo record = readBar(horizontal);
    const int32_t cur = record.pos;
    const int32_t page = static_cast<int32_t>(record.page);
    int32_t n = cur;
    bool endNotice = false;
    if (wheel) {
        n = towardUser ? stepForward(cur, max, step) : stepBack(cur, min, step);
        // Having arrived at the end, n goes one further to max + 1. Without this, a step down at
        // the end value 501 of max 500 would fall back to 500 and shift the view by one pixel.
        if (towardUser && max - n < step) n = max + 1;
        s_.lastScrollType = qoScrollMouseWheel;
        s_.lastScrollDirect = towardUser ? qodDown : qodUp;
        endNotice = true;
    } else {
        // The codes for left and right share their values with those for up and down, so these
        // cases serve both bars.
        switch (loWord(wParam)) {
            case SB_LINEUP:
                n = stepBack(cur, min, step);
                s_.lastScrollType = qoScrollLine;
                break;
            case SB_LINEDOWN:
                n = stepForward(cur, max, step);
                if (max - n < step) n = max + 1;
                s_.lastScrollType = qoScrollLine;
                break;
            case SB_PAGEUP:
                n = stepBack(cur, min, page);
                s_.lastScrollType = qoScrollPage;
                break;
            case SB_PAGEDOWN:
                n = stepForward(cur, max, page);
                if (max - n < page) n = max + 1;
                s_.lastScrollType = qoScrollPage;
                break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK:
                // Thumb messages take the live position read by readBar, and dragging to max or
                // beyond settles on the end value.
                n = record.trackPos >= max ? max + 1 : record.trackPos;
                s_.lastScrollType = qoScrollThumbPosition;
                endNotice = true;
                break;
            case SB_TOP:
                n = min;
                s_.lastScrollType = qoScrollToLimit;
                break;
            case SB_BOTTOM:
                n = max + 1;
                s_.lastScrollType = qoScrollToLimit;
                break;
            // Line and page steps leave the end-of-scroll events to this message, which Windows
            // sends when the button is released. The type they stored in lastScrollType is
            // reported then.
            case SB_ENDSCROLL: endNotice = true; break;
            default: break;
        }
    }
    // Positive means back toward the start. With min 200, position 40 and a line step of 20 down,
    // n is 260 and delta is 40 - 60 = -20, so notifyShift and AfterAreaShift receive 20.
    const int32_t delta = position - (n - min);
    if (delta != 0 && endNotice)
        s_.lastScrollDirect = horizontal ? (delta > 0 ? qodLeft : qodRight) : (delta > 0 ? qodUp : qodDown);
    if (delta != 0) {
        int32_t dirH = 0, dirV = 0;
        const int32_t orientation = horizontal ? int32_t(qoOrientationWE) : int32_t(qoOrientationNS);
        if (!notifyShift(orientation, horizontal ? -delta : 0, horizontal ? 0 : -delta, dirH, dirV)) return;
        placeBar(horizontal, record, n - min);
        if (horizontal)
            raise("AfterAreaShift", {int32_t(qoOrientationWE), dirH, -delta, 0, 0});
        else
            raise("AfterAreaShift", {int32_t(qoOrientationNS), 0, 0, dirV, -delta});
        if (endedSince(mine)) return;
    }
    if (endNotice) {
        // Copied so that EndScroll repeats the values of BeforeEndScroll, even if a listener
        // scrolls again in between and changes the stored ones.
        const int32_t type = s_.lastScrollType, direct = s_.lastScrollDirect;
        raise("BeforeEndScroll", {type, direct});
        if (endedSince(mine)) return;
        raise("EndScroll", {type, direct});
        if (endedSince(mine)) return;
    }
    if (wheel) raise("MouseWheel", {towardUser});
}

}  // namespace layerdeck
