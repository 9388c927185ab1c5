// Dragging the selection: the start with its checks and pointer limits, the
// steps (step grid, orientation, limits), the feedback (translucent ghosts
// over a copy of the back buffer, or the layers moved live), the drag-over
// pointer and the release with the drop and AfterDrag.
//
// Hosts may change anything from inside the events raised here. After each
// one the work space re-reads its state; a drag whose level has gone ends
// as a lost mouse does (live moves go back, AfterDrag 0, 0).

#include "layerdeck/workspace/qoWorkSpace.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/AlignGuides.h"
#include "layerdeck/workspace/WorkAreaEnums.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/Surface.h"
#include "platform/window/Cursors.h"
#include "platform/window/HostWindow.h"

#include <QPainter>

#include <cstdlib>

namespace layerdeck {

namespace {

constexpr uint32_t kGhostBack = 15718086;  // RGB(198, 214, 239), under each snapshot
constexpr uint32_t kGhostHole = 111111;    // RGB(7, 178, 1), what the ghosts blend over
constexpr uint8_t kGhostAlpha = 190;
const QColor kHoleColor(kGhostHole & 0xFF, (kGhostHole >> 8) & 0xFF, (kGhostHole >> 16) & 0xFF);
constexpr int32_t kNoDrop = qoMPNoDrop;

// One axis of a step: the step grid (cut toward zero), then the limits.
int32_t dragAxis(int32_t to, int32_t start, int32_t step, const std::optional<int32_t>& lo,
                 const std::optional<int32_t>& hi)
{
    int32_t at = step < 1 ? to : start + step * ((to - start) / step);
    if (lo && at < *lo) at = *lo;
    if (hi && at > *hi) at = *hi;
    return at;
}

bool movesOn(int32_t orientation, bool horizontal)
{
    return orientation == 3 || orientation == 15 || orientation == (horizontal ? 1 : 2);
}

paintwell::RECT shiftedRect(const paintwell::RECT& r, int32_t dx, int32_t dy)
{
    return {.Left = r.Left + dx, .Top = r.Top + dy, .Right = r.Right + dx, .Bottom = r.Bottom + dy};
}

}  // namespace

bool qoWorkSpace::IsDescendantOf(const pw::Ref<qoLayer>& oLy, const pw::Ref<qoLayer>& oAncestor)
{
    if (!oLy || !oAncestor) return false;
    // By the links that stand, so the walk ends at the root.
    for (pw::Ref<qoLayer> at = oLy->standingParent(); at; at = at->standingParent())
        if (at == oAncestor) return true;
    return false;
}

bool qoWorkSpace::insideSelection(const pw::Ref<qoLayer>& layer)
{
    const pw::Ref<qoLayer> parent = s_.firstSelectParent;
    if (!parent) return false;
    for (const auto& selected : parent->Children()->SelectedLayers()->snapshot())
        if (selected == layer || IsDescendantOf(layer, selected)) return true;
    return false;
}

bool qoWorkSpace::IsInvalidDropTarget()
{
    const pw::Ref<qoLayer> m = s_.mouseLayer;
    if (!m || !s_.firstSelect) return true;
    return m == s_.firstSelectParent || m->SelectedFlag() || insideSelection(m);
}

bool qoWorkSpace::dragBroken()
{
    const pw::Ref<qoLayer> first = s_.firstSelect;
    return !s_.workArea || !first || !s_.firstSelectParent || first->standingParent() != s_.firstSelectParent ||
           !inTree(first);
}

void qoWorkSpace::BeginDragMove(int32_t X, int32_t Y)
{
    const pw::Ref<qoLayer> f = s_.firstSelect;
    const pw::Ref<qoLayer> parent = s_.firstSelectParent;
    if (!f || !parent || s_.isLocked || !s_.workArea || s_.action != 0) return;
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoWorkArea> area = s_.workArea;
    bool dragOnly = false;
    for (const auto& layer : parent->Children()->SelectedLayers()->snapshot()) {
        const int32_t mode = layer->DragDropMode();
        if (mode == qoLyDDNone || mode > qoLyDDDragDrop) return;
        if (layer->IsLockPosition() || mode == qoLyDDDrag) {
            dragOnly = true;
            break;
        }
    }
    if (const auto sinker = f->EventSinker()) {
        bool cancel = false;
        sinker->BeforeDrag(f, cancel);
        if (cancel) return;
    }
    if (s_.workArea != area || s_.firstSelect != f || dragBroken()) return;
    pw::Args before{pw::Variant(int32_t(dragOnly ? 1 : 2)), pw::Variant(false)};
    raise("BeforeDrag", before);
    if (before[1].toBool() || s_.workArea != area || s_.firstSelect != f || dragBroken()) return;

    s_.action = dragOnly ? 5 : 4;
    s_.dragBehavior = f->DragBehavior();
    s_.dragOrientation = f->MoveOrientation();
    s_.dragStart = s_.dragLast = QPoint(X, Y);
    s_.dragMovedLive = QPoint();
    const paintwell::RECT P = parent->Rect(), F = f->Rect();
    auto limit = [&](int32_t flag, bool isMin, int32_t base) -> std::optional<int32_t> {
        const int32_t v = f->MoveLimit(flag, isMin);
        if (v == -1) return std::nullopt;
        return base + v;
    };
    s_.dragVMin = limit(2, true, P.Top + Y - F.Top);
    s_.dragVMax = limit(2, false, P.Top + Y - F.Bottom);
    s_.dragHMin = limit(1, true, P.Left + X - F.Left);
    s_.dragHMax = limit(1, false, P.Left + X - F.Right);
    const auto host = pw::window::HostWindow::find(static_cast<pw::window::Handle>(s_.hWnd));
    const QPoint origin = host ? host->clientOrigin() : QPoint();
    const int32_t dx = origin.x() - area->LeftPos(), dy = origin.y() - area->TopPos();
    s_.dragOutlines.clear();
    for (const auto& layer : parent->Children()->SelectedLayers()->snapshot())
        s_.dragOutlines.push_back(shiftedRect(layer->Rect(), dx, dy));
    s_.savedPointer = pw::window::pointer();
    // The rest of the gesture comes here even outside the window.
    pw::window::HostWindow::setCapture(static_cast<pw::window::Handle>(s_.hWnd));
    s_.holdsCapture = true;
    if (const auto sinker = f->EventSinker()) sinker->StartDrag(f);
    if (s_.workArea != area || s_.action == 0) return;
    if (dragBroken()) {
        finishDrag(false);
        return;
    }
    raise("StartDrag");
    if (s_.workArea == area && s_.action != 0 && dragBroken()) finishDrag(false);
}

void qoWorkSpace::DragMoveTo(int32_t X, int32_t Y, bool mouseLayerChanged)
{
    if (s_.action != 4 && s_.action != 5) return;
    pw::Ref<qoWorkSpace> keep(this);
    if (dragBroken()) {
        finishDrag(false);
        return;
    }
    const pw::Ref<qoWorkArea> area = s_.workArea;
    const pw::Ref<qoLayer> f = s_.firstSelect;
    const int32_t step = f->DragMoveStep();
    int32_t x = s_.dragStart.x(), y = s_.dragStart.y(), sx = 0, sy = 0;
    if (movesOn(s_.dragOrientation, true)) {
        x = dragAxis(X, s_.dragStart.x(), step, s_.dragHMin, s_.dragHMax);
        sx = x - s_.dragLast.x();
        s_.dragLast.setX(x);
    }
    if (movesOn(s_.dragOrientation, false)) {
        y = dragAxis(Y, s_.dragStart.y(), step, s_.dragVMin, s_.dragVMax);
        sy = y - s_.dragLast.y();
        s_.dragLast.setY(y);
    }
    const QPoint total(x - s_.dragStart.x(), y - s_.dragStart.y());
    if (sx == 0 && sy == 0) return;
    const LayerList selected = s_.firstSelectParent->Children()->SelectedLayers()->snapshot();
    if (s_.dragBehavior == qoLDBMoveAfterDrag) {
        DrawDragGhosts(total);
    } else if (s_.dragBehavior == qoLDBMoveWhileDrag) {
        for (auto& outline : s_.dragOutlines) outline = shiftedRect(outline, sx, sy);
        for (const auto& layer : selected) layer->OffsetRgn(sx, sy);
        s_.dragMovedLive += QPoint(sx, sy);
        requestFullRedraw();
    }
    if (s_.action == 0) return;  // a layout callback ended the drag
    s_.feedbackDrawn = true;
    // Where each outline has reached, in work-space pixels.
    const auto host = pw::window::HostWindow::find(static_cast<pw::window::Handle>(s_.hWnd));
    const QPoint origin = host ? host->clientOrigin() : QPoint();
    const QPoint ghostShift = s_.dragBehavior == qoLDBMoveAfterDrag ? total : QPoint();
    const std::vector<paintwell::RECT> outlines = s_.dragOutlines;
    for (size_t i = 0; i < selected.size() && i < outlines.size(); ++i) {
        const pw::Ref<qoLayer>& layer = selected[i];
        const auto sinker = layer->EventSinker();
        if (!sinker) continue;
        sinker->Draging(layer, outlines[i].Left - origin.x() + area->LeftPos() + ghostShift.x(),
                        outlines[i].Top - origin.y() + area->TopPos() + ghostShift.y());
        if (s_.workArea != area || s_.action == 0) return;
    }
    if (dragBroken()) {
        finishDrag(false);
        return;
    }
    raise("Draging", {pw::Variant(int32_t(s_.action == 5 ? 1 : 2))});
    if (s_.workArea != area || s_.action == 0) return;
    if (dragBroken()) {
        finishDrag(false);
        return;
    }
    if (!s_.canDragDrop || !mouseLayerChanged) return;
    const pw::Ref<qoLayer> m = s_.mouseLayer;
    if (!m || !s_.firstSelect || m == s_.firstSelectParent) return;
    if (insideSelection(m) && !m->SelectedFlag()) {
        pw::window::setPointer(kNoDrop);
        return;
    }
    if (!m->SelectedFlag()) {
        if (const auto sinker = m->EventSinker()) {
            bool cancel = false;
            sinker->DragOver(m, cancel);
            if (s_.workArea != area || s_.action == 0) return;
            if (cancel) {
                pw::window::setPointer(kNoDrop);
                return;
            }
        }
        pw::Args over{pw::Variant(m), pw::Variant(false)};
        raise("DragOver", over);
        if (s_.workArea != area || s_.action == 0) return;
        if (over[1].toBool()) {
            pw::window::setPointer(kNoDrop);
            return;
        }
        if (dragBroken()) {
            finishDrag(false);
            return;
        }
    }
    const int32_t pointer = PointerFor(m, X, Y);
    if (s_.workArea != area || s_.action == 0) return;
    pw::window::setPointer(pointer < 13 ? pointer : 0);
}

void qoWorkSpace::buildGhosts()
{
    s_.ghostsBuilt = true;
    s_.ghosts.clear();
    const pw::Ref<qoLayer> parent = s_.firstSelectParent;
    if (!parent || !s_.workArea) return;
    const int32_t L = s_.workArea->LeftPos(), T = s_.workArea->TopPos();
    paintwell::cGDIPlusGlobal factory;
    for (const auto& child : parent->Children()->snapshot()) {
        if (!child->SelectedFlag()) continue;
        const paintwell::RECT r = child->Rect();
        const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
        if (w < 1 || h < 1) continue;
        DragGhost ghost;
        ghost.gr = factory.NewcGDIGraphicsFromSize2(w, h);
        if (!ghost.gr || !ghost.gr->IsAvailable()) continue;
        const auto dc = static_cast<pw::gdi::Handle>(ghost.gr->Native());
        const auto brush = pw::gdi::createSolidBrush(kGhostBack);
        pw::gdi::fillRect(dc, 0, 0, w, h, brush);
        pw::gdi::deleteObject(brush);
        ghost.grPlus = factory.NewcGraphicsFromHDC(ghost.gr->Native());
        ghost.grPlus->SetTextRenderingHint(5);
        ghost.grPlus->SetSmoothingMode(4);
        LayoutContext ctx = layoutContext(ghost.gr, ghost.grPlus, r.Left, r.Top);
        ctx.appearance = 0;
        child->LayoutDeeply(ctx, r);
        // Done drawing: the picture is then read as it is, not copied at each step.
        ghost.grPlus = nullptr;
        ghost.start = QRect(r.Left - L, r.Top - T, w, h);
        ghost.shown = ghost.start;
        s_.ghosts.push_back(std::move(ghost));
    }
}

void qoWorkSpace::DrawDragGhosts(const QPoint& offset)
{
    if (!s_.gr || !s_.workArea || !s_.hDc) return;
    pw::Ref<qoWorkSpace> keep(this);
    if (!s_.ghostsBuilt) buildGhosts();  // may call layers' sinkers
    if (!s_.gr || !s_.workArea || !s_.firstSelectParent) return;
    const int32_t W = s_.workArea->MinH(), H = s_.workArea->MinV();
    // One copy for the whole drag, taking the back buffer again each step.
    if (!s_.ghostFrame || s_.ghostFrame->Width() != W || s_.ghostFrame->Height() != H) {
        s_.ghostFrame = paintwell::cGDIPlusGlobal().NewcGDIGraphicsFromSize2(W, H);
        if (!s_.ghostFrame || !s_.ghostFrame->IsAvailable()) {
            s_.ghostFrame = nullptr;
            return;
        }
    }
    const auto scratch = static_cast<pw::gdi::Handle>(s_.ghostFrame->Native());
    pw::gdi::bitBlt(scratch, 0, 0, W, H, static_cast<pw::gdi::Handle>(s_.gr->Native()), 0, 0);
    // Each ghost blends over the hole colour and over the ghosts under it;
    // what no ghost covers shows the page as it is.
    for (auto& ghost : s_.ghosts) ghost.shown = ghost.start.translated(offset);
    if (auto drawing = pw::gfx::Surface::draw(pw::gdi::dcSurface(scratch), this)) {
        drawing->save();
        drawing->setClipping(false);
        drawing->setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const auto& ghost : s_.ghosts) drawing->fillRect(ghost.shown, kHoleColor);
        drawing->restore();
    }
    // The blend rounds each channel to the nearest level at exactly 190 of
    // 255; a painter's opacity of 190 / 255 blends at 189.
    for (const auto& ghost : s_.ghosts) {
        const QRect& g = ghost.shown;
        pw::gdi::alphaBlend(scratch, g.x(), g.y(), g.width(), g.height(),
                            static_cast<pw::gdi::Handle>(ghost.gr->Native()), 0, 0, g.width(), g.height(), kGhostAlpha);
    }
    const pw::Ref<qoLayer> parent = s_.firstSelectParent;
    const LayerList children = parent->Children()->snapshot();
    const int32_t L = s_.workArea->LeftPos(), T = s_.workArea->TopPos();
    std::vector<paintwell::RECT> others;
    for (const auto& child : children)
        if (!child->SelectedFlag()) others.push_back(shiftedRect(child->Rect(), -L, -T));
    if (!others.empty()) {
        auto pixels = pw::gdi::dcSurface(scratch)->pixels();
        for (const auto& ghost : s_.ghosts) {
            const QRect& g = ghost.shown;
            const paintwell::RECT m{
                .Left = g.left(), .Top = g.top(), .Right = g.left() + g.width(), .Bottom = g.top() + g.height()};
            for (const auto& o : others)
                if (const int32_t flags = EdgeAlignFlags(m, o)) DrawAlignGuides(*pixels, m, o, flags);
        }
    }
    showComposed(static_cast<uint32_t>(scratch));
}

void qoWorkSpace::finishDrag(bool apply)
{
    if (s_.action != 4 && s_.action != 5) return;
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoWorkArea> area = s_.workArea;
    const int32_t action = s_.action, behavior = s_.dragBehavior;
    const QPoint moved = s_.dragLast - s_.dragStart, live = s_.dragMovedLive;
    const bool drawn = std::exchange(s_.feedbackDrawn, false);
    const int32_t savedPointer = s_.savedPointer;
    const pw::Ref<qoLayer> parent = s_.firstSelectParent;
    const bool intact = !dragBroken();
    // Reset the drag record before anything is called out.
    s_.dragStart = s_.dragLast = s_.dragMovedLive = QPoint();
    s_.dragBehavior = s_.dragOrientation = 0;
    s_.dragHMin = s_.dragHMax = s_.dragVMin = s_.dragVMax = std::nullopt;
    s_.dragOutlines.clear();
    s_.ghosts.clear();
    s_.ghostsBuilt = false;
    s_.ghostFrame = nullptr;
    s_.savedPointer = 0;
    s_.action = 0;
    releaseOurCapture();
    int32_t ox = moved.x(), oy = moved.y();
    // What AfterDrag reports is what the page shows: a drag-only moves nothing.
    if (!apply || action == 5 || (std::abs(ox) < 5 && std::abs(oy) < 5)) ox = oy = 0;
    const LayerList selected = intact ? parent->Children()->SelectedLayers()->snapshot() : LayerList{};
    if (behavior == qoLDBMoveAfterDrag) {
        if (drawn && s_.gr && area) showComposed(static_cast<uint32_t>(s_.gr->Native()));
        if (action == 4 && (ox != 0 || oy != 0))
            for (const auto& layer : selected) layer->OffsetBy(ox, oy);
    } else if (behavior == qoLDBMoveWhileDrag) {
        // What was moved live goes back exactly unless it is kept.
        const bool keepMove = action == 4 && (ox != 0 || oy != 0);
        if (!keepMove && !live.isNull())
            for (const auto& layer : selected) layer->OffsetRgn(-live.x(), -live.y());
    }
    if (apply && intact && s_.canDragDrop && pw::window::pointer() != kNoDrop && !IsInvalidDropTarget()) {
        const pw::Ref<qoLayer> m = s_.mouseLayer;
        bool cancel = false;
        if (const auto sinker = m->EventSinker()) sinker->DragDrop(m, cancel);
        if (s_.workArea != area) return;
        if (!cancel) {
            pw::Args drop{pw::Variant(m), pw::Variant(false)};
            raise("DragDrop", drop);
            if (s_.workArea != area) return;
            cancel = drop[1].toBool();
        }
        // A handler may have changed the selection or the tree: drop only
        // what is still as it was, and only when no layer would end inside itself.
        if (!cancel && !dragBroken() && s_.firstSelectParent == parent && !IsInvalidDropTarget()) {
            const LayerList moving = parent->Children()->SelectedLayers()->snapshot();
            const pw::Ref<qoLayers> into = m->Children()->SelectedLayers();
            for (const auto& layer : moving)
                if (m->adopt(layer)) into->AddItem(layer);
            parent->Children()->SelectedLayers()->Clear();
            s_.firstSelectParent = m;
        }
    }
    if (const pw::Ref<qoLayer> first = s_.firstSelect) {
        if (const auto sinker = first->EventSinker()) sinker->AfterDrag(first, ox, oy);
        if (s_.workArea != area) return;
    }
    raise("AfterDrag", {pw::Variant(int32_t(action == 5 ? 1 : 2)), pw::Variant(ox), pw::Variant(oy)});
    if (s_.workArea != area) return;
    pw::window::setPointer(savedPointer);
    requestFullRedraw();
}

}  // namespace layerdeck
