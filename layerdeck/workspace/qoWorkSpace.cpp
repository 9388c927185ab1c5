/*
 * Keeps a layer tree's picture in a back buffer and copies it to a host window. Attach ties the
 * window, its DC and a work area together; the work area's events then arrive in onAreaEvent,
 * which lays out, passes events on or hands mouse input to its handlers. LayoutArea and
 * LayoutLayer draw layers into the buffer in window pixels, while layer rectangles stay in
 * work-space pixels, offset by the scroll position. Listeners run in the middle of these steps and
 * may detach the work space, so the code holds a reference to itself and compares the work area
 * again after raising events.
 */
#include "layerdeck/workspace/qoWorkSpace.h"

#include "platform/window/Cursors.h"

#include "layerdeck/workspace/EventTable.h"

#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/MacroReplay.h"
#include "layerdeck/layers/modLyFuncs.h"
#include "layerdeck/layers/qoLayers.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/window/Cursors.h"
#include "platform/window/HostWindow.h"

#include <QRegion>

namespace layerdeck {

namespace {

const pw::ClassRegistration workSpaceClass{kLibraryName, "qoWorkSpace",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<qoWorkSpace>()); }};

pw::gdi::WindowId windowId(int32_t hWnd) { return static_cast<pw::gdi::WindowId>(hWnd); }

paintwell::RECT toRect(const QRect& r)
{
    // Right and Bottom lie one past the last pixel, unlike QRect::right() and bottom(). A QRect of
    // (10, 20, 30 x 40) gives 10, 20, 40, 60, where right() would say 39; toQRect relies on the
    // same convention to get the size back.
    return {.Left = r.x(), .Top = r.y(), .Right = r.x() + r.width(), .Bottom = r.y() + r.height()};
}

QRect toQRect(const paintwell::RECT& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// The overlap of two rectangles; empty when they only touch.
QRect overlap(const QRect& a, const QRect& b)
{
    // For (0, 0, 100 x 50) and (80, 40, 50 x 50) the edges are l = 80, t = 40, r = 100, bt = 50,
    // so the result is (80, 40, 20 x 10). The edges are summed by hand because QRect::right() is
    // one pixel short.
    const int l = std::max(a.x(), b.x()), t = std::max(a.y(), b.y());
    const int r = std::min(a.x() + a.width(), b.x() + b.width()), bt = std::min(a.y() + a.height(), b.y() + b.height());
    return r > l && bt > t ? QRect(l, t, r - l, bt - t) : QRect();
}

}  // namespace

// The relays' view of the work space.
class qoWorkSpace::RelayFace : public IRelayWorkSpace {
public:
    explicit RelayFace(qoWorkSpace& ws) : ws_(ws) {}
    // The counted reference keeps the work space alive for as long as the caller holds it; ws_
    // itself is a plain reference and keeps nothing alive.
    pw::Ref<pw::Object> Hold() override { return pw::Ref<pw::Object>(&ws_); }
    pw::Ref<qoLayer> FirstSelect() override { return ws_.s_.firstSelect; }
    pw::Ref<qoLayer> FirstSelectParent() override { return ws_.s_.firstSelectParent; }
    pw::Ref<qoLayer> MouseLayer() override { return ws_.s_.mouseLayer; }
    void ClearMouseLayer() override { ws_.s_.mouseLayer = nullptr; }
    // Needs an attached work space: the record has no work area before Attach or after Detach, and
    // the pointer is dereferenced unchecked.
    qoWorkArea& WorkArea() override { return *ws_.s_.workArea; }
    pw::gfx::SurfacePtr BackBuffer() override
    {
        return ws_.s_.gr ? pw::gdi::dcSurface(static_cast<pw::gdi::Handle>(ws_.s_.gr->Native())) : nullptr;
    }
    bool AutoPaint() override { return ws_.s_.autoPaint; }
    void LayoutArea() override { ws_.LayoutArea(); }
    void OutputAroundAnimations(const QImage& picture, const QRect& rect) override
    {
        // The picture needs a DC of its own because the copy works from DC to DC. That DC belongs
        // to this call, so it is deleted once the copy is done.
        auto source = pw::gdi::createDcOn(std::make_shared<pw::gfx::Surface>(picture));
        if (!source) return;
        ws_.OutputAroundAnimations(source, rect);
        pw::gdi::deleteDC(source);
    }
    // Drawing recorded for the track state, or a layer acting as a button.
    bool RedrawsOnLeave(const pw::Ref<qoLayer>& layer) override
    {
        return layer->HasMacrosFor(qoMAWMouseTrack) || layer->HasMacroType(qoLyMTActAsButton);
    }
    void RequestRedraw(const pw::Ref<qoLayer>& layer) override { ws_.RequestRedraw(false, layer); }
    void FlushRedraws() override { ws_.FlushRedraws(); }
    void RaiseEvent(const QString& event, pw::Args& args) override { ws_.events_.raise(event, args); }

private:
    qoWorkSpace& ws_;
};

const pw::MemberTable& qoWorkSpace::eventTable()
{
    // Bound once, at the first call, and shared by all work spaces; each constructor hands its
    // address to the event source.
    static const pw::MemberTable& table = numberedEvents({
        "OLECompleteDrag",
        "OLEDragDrop",
        "OLEDragOver",
        "OLEGiveFeedback",
        "OLESetData",
        "OLEStartDrag",
        "AfterDragSelect",
        "AfterBringTo",
        "AfterBringTo2",
        "AfterAlign",
        "AfterAdjustSameSize",
        "BeforeFirstSelChange",
        "BeforeSelChange",
        "AfterFirstSelChange",
        "AfterSelChange",
        "AfterUserSize",
        "Resize",
        "RequireAddLayer",
        "AddLayer",
        "KeyDown",
        "KeyUp",
        "KeyPress",
        "MouseDown",
        "MouseMove",
        "MouseUp",
        "MouseEnter",
        "MouseEnter2",
        "MouseHover",
        "MouseLeave",
        "MouseLeave2",
        "ReturnClick",
        "Click",
        "DblClick",
        "GotFocus",
        "LostFocus",
        "MouseActivate",
        "Paint",
        "BeforeLayout",
        "Layout",
        "MouseWheel",
        "Draging",
        "BeforeDrag",
        "AfterDrag",
        "StartDrag",
        "DragOver",
        "DragDrop",
        "BeforeEndScroll",
        "EndScroll",
        "BeforeAreaShift",
        "AfterAreaShift",
        "BeforeOffsetLysByKeyDown",
        "AfterOffsetLysByKeyDown",
    });
    return table;
}

qoWorkSpace::qoWorkSpace()
    : events_(&eventTable()),
      face_(std::make_unique<RelayFace>(*this)),
      relays_(std::make_unique<WorkSpaceRelays>(*face_))
{
    applyCreationDefaults();
}

qoWorkSpace::~qoWorkSpace()
{
    // Must come before the record is cleared, since it reads the window, the DC, the work area and
    // the saved pointer from it.
    releaseWindow();
    s_ = Record{};
}

void qoWorkSpace::applyCreationDefaults()
{
    // Starts from the zero record, so any property set between a Detach and the next Attach is
    // replaced by the defaults below.
    s_ = Record{};
    s_.canLayOut = true;
    s_.autoPaint = true;
    s_.drawDragFocusInside = true;
    s_.lySelectionMode = 3;
    s_.gridWidth = s_.gridHeight = 10;
    // The starting size of 1024 x 768 lasts until the work area reports a virtual size through
    // AreaResize2, which resizes the root.
    s_.root = pw::makeRef<qoLayer>();
    s_.root->Init("oRoot", 0, 0, 1024, 768, false, false);
    s_.root->LetCanDragSelectOn(true);
    s_.root->LetCanGetFocus(false);
    s_.root->SetWorkSpacePtr(pw::Ref<IWorkSpace>(this));
}

void qoWorkSpace::raise(const char* event, pw::Args& args) { events_.raise(QString::fromLatin1(event), args); }

void qoWorkSpace::LetIsLocked(bool v)
{
    if (v == s_.isLocked) return;
    s_.isLocked = v;
    if (s_.firstSelect && s_.attached) LayoutArea();
}

pw::Ref<pw::Picture> qoWorkSpace::Picture() const
{
    if (!s_.gr) return {};
    return s_.gr->GetPicture(0, 0, -1, -1);
}

std::optional<VisibleArea> qoWorkSpace::Visible()
{
    if (!s_.workArea) return std::nullopt;
    const qoWorkArea& a = *s_.workArea;
    return VisibleArea{a.LeftPos(), a.TopPos(), a.MinH(), a.MinV()};
}

bool qoWorkSpace::EnsureVisibleRgn(const paintwell::RECT& rect)
{
    return s_.workArea && s_.workArea->EnsureVisibleRgn(rect);
}

// --- Attaching ---------------------------------------------------------------

void qoWorkSpace::Attach(int32_t hWnd, int32_t lWidth, int32_t lHeight)
{
    auto window = pw::window::HostWindow::find(static_cast<pw::window::Handle>(hWnd));
    // Returning here, before the Detach below, leaves an existing attachment untouched when the
    // new handle is unknown.
    if (!window) return;  // only a live window of this thread
    pw::Ref<qoWorkSpace> keep(this);
    // Detach also drops the root, so attaching a second time starts with an empty tree and default
    // properties. Only a first Attach after construction keeps the tree and settings made
    // beforehand.
    if (s_.attached) Detach();
    if (!s_.root) applyCreationDefaults();
    s_.hWnd = hWnd;
    s_.hDc = static_cast<int32_t>(pw::gdi::getDC(windowId(hWnd)));
    const QSize client = window->clientSize();
    const auto area = pw::makeRef<qoWorkArea>();
    s_.workArea = area;
    // Connected before the work area attaches, so that events it raises while attaching already
    // reach onAreaEvent.
    areaCookie_ =
        area->eventSource().connect([this](const QString& event, pw::Args& args) { onAreaEvent(event, args); });
    relays_->listen(*area);
    area->setCaptureLostNotice([this] { onCaptureLost(); });
    // Each side falls back on its own: with a client of 800 x 600, a call with 2000 and -1 gives a
    // virtual area of 2000 x 600.
    if (lWidth == -1) lWidth = client.width();
    if (lHeight == -1) lHeight = client.height();
    // Attached from here on: a Detach from the layout events below lets the
    // window, its DC and the work area go at once.
    s_.attached = true;
    bool canDrag = false;
    area->Attach(hWnd, lWidth, lHeight, 35, 35, true, canDrag);
    if (s_.workArea != area) return;  // detached, or attached elsewhere, meanwhile
    if (!area->state().attached) {
        Detach();  // the window ended during the work area's attach
        return;
    }
    LayoutArea();
}

// Gives back what the work space holds on the window but leaves the record's fields in place. Both
// callers, Detach and the destructor, replace the record straight afterwards, which keeps a
// released DC from being used again.
void qoWorkSpace::releaseWindow()
{
    relays_->stop();
    // A mouse action cut short leaves neither the capture nor a drag's pointer behind.
    releaseOurCapture();
    // Actions 4 and 5 are the two kinds of drag, the states in which savedPointer holds the
    // application's pointer from before the drag.
    if (s_.action == 4 || s_.action == 5) pw::window::setPointer(s_.savedPointer);
    // The connected lambda captures a bare this, and the work area may live on through references
    // held elsewhere, so the connection is cut explicitly. The cookie is not part of the record
    // and has to be zeroed by hand.
    if (s_.workArea && areaCookie_) s_.workArea->eventSource().disconnect(areaCookie_);
    areaCookie_ = 0;
    if (s_.attached) {
        if (s_.hDc) pw::gdi::releaseDC(windowId(s_.hWnd), static_cast<pw::gdi::Handle>(s_.hDc));
        if (s_.workArea) s_.workArea->Detach();
    }
}

void qoWorkSpace::Detach()
{
    pw::Ref<qoWorkSpace> keep(this);
    releaseWindow();
    s_ = Record{};
}

void qoWorkSpace::DestroyGraphics()
{
    // grPlus was created on gr's DC, so it goes first.
    s_.grPlus = nullptr;
    s_.gr = nullptr;
}

// --- Layout and output -------------------------------------------------------

LayoutContext qoWorkSpace::layoutContext(const pw::Ref<paintwell::cGDIGraphics>& gr,
                                         const pw::Ref<paintwell::cGraphics>& grPlus, int32_t ox, int32_t oy)
{
    LayoutContext ctx;
    ctx.ws = pw::Ref<IWorkSpace>(this);
    ctx.gr = gr;
    ctx.grPlus = grPlus;
    // The surface's pixel (0, 0) stands for this work-space point. With ox = 70 and oy = 35, a
    // layer at (100, 50) appears at (30, 15) on the surface.
    ctx.ox = ox;
    ctx.oy = oy;
    ctx.appearance = s_.lyFocusAppearance;
    ctx.udFocus = s_.useUDFocusRect;
    ctx.udColor = s_.udFocusRectColor;
    return ctx;
}

void qoWorkSpace::Layout(const pw::Variant& lLeft, const pw::Variant& lTop, const pw::Variant& lWidth,
                         const pw::Variant& lHeight)
{
    if (!s_.attached) return;
    // One missing argument is enough to ignore the others and lay out the whole visible area.
    if (lLeft.isMissing() || lTop.isMissing() || lWidth.isMissing() || lHeight.isMissing()) {
        LayoutArea();
        return;
    }
    const QRect part(lLeft.toLong(), lTop.toLong(), lWidth.toLong(), lHeight.toLong());
    LayoutArea(&part);
}

void qoWorkSpace::Relayout()
{
    if (s_.attached && s_.root) LayoutArea();
}

bool qoWorkSpace::ensureBackBuffer(bool partial)
{
    // Callers check the work area first; it is dereferenced here without a test.
    const int32_t w = s_.workArea->MinH(), h = s_.workArea->MinV();
    if (s_.gr && s_.gr->Width() == w && s_.gr->Height() == h) return true;
    paintwell::cGDIPlusGlobal factory;
    auto gr = factory.NewcGDIGraphicsFromSize2(w, h);
    // On failure the previous buffer and its size stay in the record, and the caller gives up its
    // layout.
    if (!gr || !gr->IsAvailable()) return false;
    // A partial layout draws only its rectangle: the rest keeps the old picture.
    if (s_.gr && partial) gr->DrawDc(s_.gr->Native(), 0, 0, w, h, 0, 0, -1);
    // The old GDI+ surface is released while the old buffer still exists, because it draws on that
    // buffer's DC.
    s_.grPlus = nullptr;
    s_.gr = gr;
    s_.grPlus = factory.NewcGraphicsFromHDC(gr->Native());
    // LayoutAndOutput sets the same two values, so a picture made there is rendered like the one
    // on the window; change them together.
    s_.grPlus->SetTextRenderingHint(5);
    s_.grPlus->SetSmoothingMode(4);
    return true;
}

void qoWorkSpace::LayoutArea(const QRect* part)
{
    // A request turned away here is not remembered. After switching CanLayOut back on, a new
    // layout has to be asked for.
    if (!s_.canLayOut || !s_.workArea || !s_.root) return;
    pw::Ref<qoWorkSpace> keep(this);  // a listener may drop the last reference
    // Later checks compare with this reference instead of testing for null, because a listener may
    // detach and attach again, which leaves a work area that is valid but different.
    const pw::Ref<qoWorkArea> area = s_.workArea;
    const int32_t L = area->LeftPos(), T = area->TopPos();
    const QRect visible(L, T, area->MinH(), area->MinV());
    if (visible.isEmpty()) return;
    QRect clip = visible;
    QRect out(0, 0, visible.width(), visible.height());
    if (part) {
        // clip is in work-space pixels and out is the same rectangle in window pixels. With L =
        // 70, T = 35 and a visible size of 400 x 300, a part of (60, 30, 50 x 50) gives clip (70,
        // 35, 40 x 45) and out (0, 0, 40 x 45).
        clip = overlap(*part, visible);
        if (clip.isEmpty()) return;
        out = clip.translated(-L, -T);
    }
    if (!ensureBackBuffer(part != nullptr)) return;
    // Local references keep the walk on one pair of surfaces, and make sure the clip is reset on
    // the pair it was set on, even if the record's buffer is dropped meanwhile.
    const pw::Ref<paintwell::cGDIGraphics> gr = s_.gr;
    const pw::Ref<paintwell::cGraphics> grPlus = s_.grPlus;
    if (part) {
        // The tree walk receives both surfaces, so both are clipped. Surfaces count in window
        // pixels, hence out, while the walk below takes clip.
        gr->SetClip(out.x(), out.y(), out.width(), out.height());
        grPlus->SetClipRectN(toRect(out), 0);
    }
    LayoutContext ctx = layoutContext(gr, grPlus, L, T);
    const pw::Ref<qoLayer> root = s_.root;
    // The files the walk loads (all of a page's at its first layout) decode
    // side by side while it goes.
    PictureLoadsAhead loads;
    root->CollectPictureLoads(loads, toRect(clip));
    pw::gfx::DecodeAheadBatch decoding;
    decodePicturesAhead(decoding, this, loads);
    decoding.start();
    root->LayoutDeeply(ctx, toRect(clip));
    if (part) {
        gr->ResetClip();
        grPlus->ResetClip();
    }
    // Raised after the tree is drawn and before the copy, with the clip already lifted, so what a
    // listener adds to the surfaces can still reach the window. With AutoPaint on, a partial
    // layout copies only its own rectangle, and additions outside it wait for a later copy.
    raise("BeforeLayout", {pw::Variant(pw::Ref<pw::Object>(gr)), pw::Variant(pw::Ref<pw::Object>(grPlus))});
    if (s_.workArea != area) return;  // a listener detached the work space
    output(out);
    raise("Layout");
    if (s_.workArea != area) return;
    // Players refresh what they keep of the area around them.
    const auto listed = s_.animationLayers;
    for (const auto& layer : listed) {
        if (!layer->IsIntersectWith3(toRect(clip))) continue;
        if (auto player = layer->AnimationPlayer()) {
            player->ResetBackGround();
            player->ResetForeGround();
        }
    }
}

void qoWorkSpace::output(const QRect& rect)
{
    if (!s_.gr || !s_.hDc) return;
    if (s_.autoPaint)
        pw::gdi::bitBlt(static_cast<pw::gdi::Handle>(s_.hDc), rect.x(), rect.y(), rect.width(), rect.height(),
                        static_cast<pw::gdi::Handle>(s_.gr->Native()), rect.x(), rect.y());
    else
        OutputAroundAnimations(static_cast<uint32_t>(s_.gr->Native()), rect);
}

void qoWorkSpace::OutputAroundAnimations(uint32_t sourceDc, const QRect& rect)
{
    if (!s_.workArea || !s_.hDc) return;
    const auto dc = static_cast<pw::gdi::Handle>(s_.hDc);
    const int32_t L = s_.workArea->LeftPos(), T = s_.workArea->TopPos();
    // The rectangle comes in window pixels and layers keep work-space ones, so the scroll position
    // is added for the test and taken off again when the region is built.
    const paintwell::RECT shifted = toRect(rect.translated(L, T));
    bool meets = false;
    for (const auto& layer : s_.animationLayers)
        if (layer->IsIntersectWith3(shifted)) {
            meets = true;
            break;
        }
    if (!meets) {
        pw::gdi::bitBlt(dc, rect.x(), rect.y(), rect.width(), rect.height(), sourceDc, rect.x(), rect.y());
        return;
    }
    // The whole visible area, clipped around every listed animation layer:
    // what its player drew stays, every other pixel is refreshed.
    const QRect whole(0, 0, s_.workArea->MinH(), s_.workArea->MinV());
    QRegion region(whole);
    for (const auto& layer : s_.animationLayers) region -= toQRect(layer->Rect()).translated(-L, -T);
    const auto clipRgn = pw::gdi::createRegion(region);
    pw::gdi::selectClipRgn(dc, clipRgn);
    pw::gdi::bitBlt(dc, 0, 0, whole.width(), whole.height(), sourceDc, 0, 0);
    // The window DC is kept for the whole attachment, so the clip has to come off; otherwise later
    // copies would stay confined to this region.
    pw::gdi::selectClipRgn(dc, 0);
    pw::gdi::deleteObject(clipRgn);
}

bool qoWorkSpace::inTree(const pw::Ref<qoLayer>& layer) const
{
    // Walked up by confirmed links only: a removed layer keeps a stale one.
    pw::Ref<qoLayer> at = layer;
    while (at && at != s_.root) at = at->IsHandle() ? at->Parent() : at->standingParent();
    // True for the root itself; false for a null layer, and when the walk runs out of parents
    // before meeting the root.
    return at && at == s_.root;
}

void qoWorkSpace::LayoutLayer(const pw::Ref<qoLayer>& layer)
{
    if (!layer || !s_.gr || !s_.workArea || !s_.canLayOut || !inTree(layer)) return;
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoWorkArea> area = s_.workArea;
    const int32_t L = area->LeftPos(), T = area->TopPos();
    const QRect inter = overlap(toQRect(layer->Rect()), QRect(L, T, area->MinH(), area->MinV()));
    if (inter.isEmpty()) return;
    // What lies beneath a layer that is not opaque has to be redrawn with it, so such a layer, or
    // one with an effect mode, goes through the whole tree within its rectangle. Otherwise drawing
    // the layer and its children over the old picture is enough.
    if (layer->BackStyle() != qoBackStyleOpaque || layer->EffectMode() != 0) {
        LayoutArea(&inter);
        return;
    }
    if (!ensureBackBuffer(true)) return;
    LayoutContext ctx = layoutContext(s_.gr, s_.grPlus, L, T);
    layer->LayoutDeeply(ctx, toRect(inter));
    if (s_.workArea != area) return;  // a layer's sinker detached the work space
    output(inter.translated(-L, -T));
    // This shorter path raises Layout without a BeforeLayout; only LayoutArea raises both.
    raise("Layout");
    if (s_.workArea != area) return;
    const auto listed = s_.animationLayers;
    // The count is forced into the list's range: -1 becomes 0, and 5 with three layers listed
    // becomes 3. The list is in drawing order, so these entries lie beneath the redrawn layer,
    // which is part of their foreground; their backgrounds need no refresh.
    const size_t n = std::min<size_t>(std::max(layer->AnimationLayersBefore(), 0), listed.size());
    for (size_t i = 0; i < n; ++i) {
        if (!listed[i]->IsIntersectWith3(toRect(inter))) continue;
        if (auto player = listed[i]->AnimationPlayer()) player->ResetForeGround();
    }
}

void qoWorkSpace::LayoutAndOutput(pw::Ref<paintwell::cGDIGraphics>& oOutGr, pw::Ref<paintwell::cGraphics>& oOutGrPlus)
{
    // Without a root both output references keep whatever the caller passed in. An attachment is
    // not needed, since the picture goes to fresh surfaces and not to the window.
    if (!s_.root) return;
    // The virtual area; before any work area, the root's extent.
    const int32_t w = s_.workArea ? s_.workArea->MaxH() : s_.root->Width();
    const int32_t h = s_.workArea ? s_.workArea->MaxV() : s_.root->Height();
    paintwell::cGDIPlusGlobal factory;
    oOutGr = factory.NewcGDIGraphicsFromSize2(w, h);
    oOutGrPlus = factory.NewcGraphicsFromHDC(oOutGr->Native());
    oOutGrPlus->SetTextRenderingHint(5);
    oOutGrPlus->SetSmoothingMode(4);
    LayoutContext ctx = layoutContext(oOutGr, oOutGrPlus, 0, 0);
    ctx.appearance = 0;  // no focus rectangles or handles
    const pw::Ref<qoLayer> root = s_.root;
    root->LayoutDeeply(ctx, {.Left = 0, .Top = 0, .Right = w, .Bottom = h});
}

void qoWorkSpace::RequestRedraw(bool bAll, const pw::Ref<qoLayer>& layer)
{
    // The bits add up. A layer request gives 1 and joins the list; a full request then makes 3 and
    // empties it, and further layer requests leave it at 3 with an empty list. Asking twice for
    // one layer lists it twice.
    s_.redrawFlags |= bAll ? 2 : 1;
    if (s_.redrawFlags == 1)
        s_.redrawList.push_back(layer);
    else
        s_.redrawList.clear();  // a full layout covers every layer
}

void qoWorkSpace::FlushRedraws()
{
    pw::Ref<qoWorkSpace> keep(this);
    // Flags and list are taken out before any drawing, so requests made by listeners during the
    // flush are kept for the next one and cannot disturb the loop. Flags of 2 or 3 lead to the
    // full layout.
    const int32_t flags = std::exchange(s_.redrawFlags, 0);
    const std::vector<pw::Ref<qoLayer>> pending = std::exchange(s_.redrawList, {});
    if (flags == 0) return;
    if (flags == 1)
        for (const auto& layer : pending) LayoutLayer(layer);
    else
        LayoutArea();
}

// --- Work-area events --------------------------------------------------------

void qoWorkSpace::onAreaEvent(const QString& event, pw::Args& args)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoWorkArea> area = s_.workArea;  // a listener that detaches ends the step
    if (event == "AfterAreaShift") {
        // The area has already moved at this point; BeforeAreaShift only precedes the redraw. It
        // gets a copy of the arguments, leaving the originals for AfterAreaShift.
        pw::Args same = args;
        raise("BeforeAreaShift", same);
        if (s_.workArea != area) return;
        if (s_.root) LayoutArea();
        if (s_.workArea == area) raise("AfterAreaShift", args);
    } else if (event == "AfterLayOut") {
        if (s_.root) LayoutArea();
    } else if (event == "AreaResize") {
        LayoutArea();
        // Raised after the layout, so listeners find the buffer already at the new size.
        if (s_.workArea == area) raise("Resize", args);
    } else if (event == "AreaResize2") {
        if (s_.root) s_.root->SetSize(args[2].toLong(), args[3].toLong());
    } else if (event == "BeforeEndScroll" || event == "EndScroll") {
        // The work area's own argument list is passed on, not a copy, so listeners work on the
        // arguments the work area raised.
        events_.raise(event, args);
    } else if (event == "StartDrag") {
        onStartDrag(args);
    } else if (event == "MouseDown") {
        onMouseDown(args[0].toLong(), args[1].toLong(), args[2].toLong(), args[3].toLong());
    } else if (event == "MouseMove") {
        onMouseMove(args[0].toLong(), args[1].toLong(), args[2].toLong(), args[3].toLong());
    } else if (event == "MouseUp") {
        onMouseUp(args[0].toLong(), args[1].toLong(), args[2].toLong(), args[3].toLong());
    } else if (event == "Paint") {
        raise("Paint");
        // Uncovered window parts are refilled from the buffer without a new layout. Everything is
        // tested after the event because a Paint listener may have detached the work space or
        // dropped the buffer; without AutoPaint nothing is copied here.
        if (s_.canLayOut && s_.autoPaint && s_.gr && s_.workArea && s_.hDc)
            pw::gdi::bitBlt(static_cast<pw::gdi::Handle>(s_.hDc), 0, 0, s_.workArea->MinH(), s_.workArea->MinV(),
                            static_cast<pw::gdi::Handle>(s_.gr->Native()), 0, 0);
    }
}

}  // namespace layerdeck
