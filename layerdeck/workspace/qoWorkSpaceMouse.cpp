// The work space's mouse input: tracking the layer under the mouse, the
// layers' down states, click selection, drag-select and the new-layer
// rectangle. Feedback is composed on a copy of the back buffer; redraws a
// mouse event asks for are flushed once at its end. While a rectangle is
// drawn the work space holds the window layer's capture for its host; a lost
// capture ends the action as a release without movement, with no event.

#include "layerdeck/workspace/qoWorkSpace.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/WorkAreaEnums.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/WindowGeometry.h"
#include "platform/window/HostWindow.h"

namespace layerdeck {

namespace {

// Red sits in the lowest byte: 198 + 214 * 256 + 239 * 65536 = 15718086.
constexpr uint32_t kTrackFill = 15718086;   // RGB(198, 214, 239)
constexpr uint32_t kTrackFrame = 12937777;  // RGB(49, 106, 197)
// Out of 255, so the fill makes up about three quarters of the blended colour and the layers below
// stay visible through it.
constexpr uint8_t kTrackAlpha = 190;

// A handle stands for the layer it belongs to.
pw::Ref<qoLayer> bodyOf(const pw::Ref<qoLayer>& layer)
{
    // Null passes through as null, so a hit test's result can be handed in unchecked.
    return layer && layer->IsHandle() ? layer->Parent() : layer;
}

// Asked on the press and again on the release, so a layer that was repainted for its down state is
// repainted when that state ends. The layer must not be null.
bool redrawsOnDown(const pw::Ref<qoLayer>& layer)
{
    return layer->HasMacrosFor(qoMAWMouseDown) || layer->HasMacroType(qoLyMTActAsButton) ||
           layer->HasMacroType(qoLyMTActAsRadioButton);
}

// Unlike redrawsOnDown this leaves out the radio type: such a layer is repainted for tracking just
// when it has macros for it.
bool redrawsOnTrack(const pw::Ref<qoLayer>& layer)
{
    return layer->HasMacrosFor(qoMAWMouseTrack) || layer->HasMacroType(qoLyMTActAsButton);
}

// How many layers are selected beside (and including) the layer.
int32_t selectedAmongSiblings(const pw::Ref<qoLayer>& layer)
{
    // A null layer or one without a parent counts as 0. Callers compare with 1 to tell a single
    // selection, where a handle may resize, from a group.
    const pw::Ref<qoLayer> parent = layer ? layer->Parent() : nullptr;
    return parent ? parent->Children()->SelectedLayers()->Count() : 0;
}

}  // namespace

// --- Hit testing and pointers ------------------------------------------------

pw::Ref<qoLayer> qoWorkSpace::HitTestAt(int32_t X, int32_t Y, bool withHandles)
{
    if (!s_.root || !s_.workArea) return {};
    // Mouse positions come in client coordinates and layers lie in work-space ones. With LeftPos
    // 100, a mouse at X 30 tests x 130.
    const int32_t x = X + s_.workArea->LeftPos(), y = Y + s_.workArea->TopPos();
    pw::Variant noLimit(int32_t(-1));
    pw::Ref<qoLayer> hit = s_.root->HitTest(x, y, true, s_.lySelectionMode == 0, noLimit, int32_t(3));
    if (!hit) return {};
    if (!withHandles) hit = bodyOf(hit);
    // Selection modes 0 and 1 stop at the combination as a whole; the higher ones go on to look
    // for a layer inside it.
    if (!hit->IsCombinationContainer() || s_.lySelectionMode < 2) return hit;
    const bool children = s_.lySelectionMode == 2;
    // Mode 2 limits the search to two levels, other modes search without a limit.
    // selectInCombination uses the same values, so tracking and clicking find the same inner
    // layer; change both together.
    pw::Variant levels(int32_t(children ? 2 : -1));
    pw::Ref<qoLayer> inner = hit->HitTest(x, y, true, true, levels, int32_t(children ? 2 : 3));
    if (inner && !withHandles) inner = bodyOf(inner);
    // With nothing found inside, the combination itself remains the hit, so the result is not null
    // from here on.
    return inner && inner != hit ? inner : hit;
}

bool qoWorkSpace::CanAddLayerIn(const pw::Ref<qoLayer>& layer, int32_t l, int32_t t)
{
    // The root is accepted without the container test. The layer must not be null, which
    // PointerFor has checked.
    if (layer != s_.root && (layer->IsHandle() || !layer->IsContainer())) return false;
    pw::Ref<qoWorkSpace> keep(this);
    // The last argument is the host's refusal. It starts as false, so without a handler the layer
    // may be added; a handler that sets it to true forbids it.
    pw::Args args{pw::Variant(layer), pw::Variant(l), pw::Variant(t), pw::Variant(false)};
    raise("RequireAddLayer", args);
    return !args[3].toBool();
}

int32_t qoWorkSpace::PointerFor(const pw::Ref<qoLayer>& layer, int32_t X, int32_t Y)
{
    if (s_.state == qoWSStateSelect) {
        if (!layer) return qoMPDefault;
        // A handle shows its own pointer just when its layer is the single selected one among its
        // siblings, the same condition under which PressOnSelect tries a resize.
        if (layer->IsHandle()) return selectedAmongSiblings(layer->Parent()) == 1 ? layer->MousePointer() : qoMPDefault;
        return layer->MousePointer();
    }
    if (s_.state == qoWSStateNew) {
        if (!layer || !s_.workArea) return qoMPNoDrop;
        // A place inside the layer: its work-space left and top.
        const int32_t l = X + s_.workArea->LeftPos() - layer->left(1), t = Y + s_.workArea->TopPos() - layer->Top(1);
        // PressOnNew later reads this pointer as the permission to draw, so the crosshair must
        // stand for an allowed place and nothing else.
        return CanAddLayerIn(layer, l, t) ? qoMPCrosshair : qoMPNoDrop;
    }
    return qoMPDefault;
}

pw::Ref<qoLayer> qoWorkSpace::MouseLayer()
{
    if (!s_.attached) return {};
    // The layer found by tracking is preferred. Without one, the cursor's present position is
    // tested, and null comes back when the host window or the cursor position cannot be had.
    if (s_.mouseLayer) return s_.mouseLayer;
    const auto host = pw::window::HostWindow::find(static_cast<pw::window::Handle>(s_.hWnd));
    QPoint cursor;
    if (!host || !pw::windowGeometry::cursorPos(cursor)) return {};
    const QPoint p = host->screenToClient(cursor);
    return HitTestAt(p.x(), p.y(), false);
}

// The layer itself is tried first, then its ancestors. Null comes back for a null layer or when
// none of them can get focus, and the presses then leave the selection alone.
pw::Ref<qoLayer> qoWorkSpace::NearestFocusable(const pw::Ref<qoLayer>& oLy)
{
    // Up to the root, by the links that stand.
    for (pw::Ref<qoLayer> at = oLy; at; at = at->standingParent())
        if (at->CanGetFocus()) return at;
    return {};
}

// --- Tracking ------------------------------------------------------------------

bool qoWorkSpace::TrackMouse(int32_t Button, int32_t Shift, int32_t X, int32_t Y)
{
    // Event handlers run inside this method and may drop the last outside reference, so the work
    // space holds itself until the return.
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> root = s_.root;
    // Kept to notice a handler that detaches or attaches elsewhere: after events s_.workArea is
    // compared with it, and on a difference the rest is skipped.
    const pw::Ref<qoWorkArea> area = s_.workArea;
    if (!root || !area) return false;
    const pw::Ref<qoLayer> hit = HitTestAt(X, Y, true);
    if (hit) {
        const int32_t pointer = PointerFor(hit, X, Y);  // may ask the host
        if (s_.workArea != area) return false;
        area->LetMousePointer(pointer);
    }
    const pw::Ref<qoLayer> cur = bodyOf(hit);
    // While a button is held, moves go to the layer that was pressed, even when the mouse is over
    // another one.
    const pw::Ref<qoLayer> receiver = Button == 0 ? cur : s_.layerMouseDown;
    const pw::Ref<qoLayer> old = s_.mouseLayer;
    bool changed = false;
    if (cur == old) {
        // Off one of its handles onto the layer itself: the tooltip starts again.
        const pw::Ref<qoLayer> last = s_.lastHit;
        if (Button == 0 && cur && last && last->IsHandle() && last->Parent() == cur && !cur->TooltipText().isEmpty())
            armLyToolTip();
    } else {
        changed = true;
        if (old) {
            // Raised before s_.mouseLayer changes, so a handler that asks for MouseLayer still
            // gets the layer being left.
            raise("MouseLeave2", {pw::Variant(old)});
            if (const auto sinker = old->EventSinker()) sinker->MouseLeave(old);
            if (s_.workArea != area) return false;
        }
        // Redraws are only requested here, before the track states change below; the painting
        // waits for the caller's FlushRedraws, which then sees the new states.
        if (old && redrawsOnTrack(old)) RequestRedraw(false, old);
        s_.mouseLayer = cur;
        if (cur && redrawsOnTrack(cur)) RequestRedraw(false, cur);
        if (old) old->LetOnTrackState(false);
        if (cur) cur->LetOnTrackState(true);
        renewLyToolTip();  // the shown one closes; its settings stay
        // Enter events and the tooltip belong to a free mouse. With a button held, the tracked
        // layer and the track states change without them.
        if (cur && Button == 0) {
            if (!(hit && hit->IsHandle()) && !cur->TooltipText().isEmpty()) startToolTipTimer();
            raise("MouseEnter2", {pw::Variant(cur), pw::Variant(old)});
            if (const auto sinker = cur->EventSinker()) sinker->MouseEnter(cur, old);
            if (s_.workArea != area) return false;
        }
    }
    // Kept with the handle, not its layer, so the next call can recognise a move from a handle
    // onto the body.
    s_.lastHit = hit;
    // The sinker gets a position relative to the receiver: X 30 with LeftPos 100 and the layer's
    // left at 120 gives 10. The MouseMove event below carries the client position instead.
    if (receiver && s_.workArea)
        if (const auto sinker = receiver->EventSinker())
            sinker->MouseMove(receiver, int16_t(Button), int16_t(Shift), X + s_.workArea->LeftPos() - receiver->left(1),
                              Y + s_.workArea->TopPos() - receiver->Top(1));
    if (s_.workArea != area) return changed;
    raise("MouseMove", {pw::Variant(int16_t(Button)), pw::Variant(int16_t(Shift)), pw::Variant(X), pw::Variant(Y)});
    return changed;
}

void qoWorkSpace::LetState(int32_t value)
{
    // Without an attached window a new state is ignored, not remembered.
    if (value == s_.state || !s_.attached) return;
    pw::Ref<qoWorkSpace> keep(this);
    const auto host = pw::window::HostWindow::find(static_cast<pw::window::Handle>(s_.hWnd));
    QPoint cursor;
    if (host && pw::windowGeometry::cursorPos(cursor)) {
        const QPoint p = host->screenToClient(cursor);
        if (QRect(QPoint(0, 0), host->clientSize()).contains(p)) {
            // Tracked once more under the old state, as s_.state is set last. This brings the
            // layer under the mouse up to date before the meaning of a press changes.
            TrackMouse(0, 0, p.x(), p.y());
            FlushRedraws();
        }
    }
    // Tests the attachment again, because the handlers run by TrackMouse may have detached the
    // work space.
    if (s_.attached) s_.state = value;
}

// --- The work area's mouse events ----------------------------------------------

void qoWorkSpace::onStartDrag(pw::Args& args)
{
    // The arguments stand in the order button, shift, X, Y, with the position in client
    // coordinates.
    const int32_t button = args[0].toLong(), shift = args[1].toLong(), X = args[2].toLong(), Y = args[3].toLong();
    if (s_.state == qoWSStateSelect)
        PressOnSelect(button, shift, X, Y);
    else if (s_.state == qoWSStateNew)
        PressOnNew(button, X, Y);
}

void qoWorkSpace::onMouseDown(int32_t Button, int32_t Shift, int32_t X, int32_t Y)
{
    pw::Ref<qoWorkSpace> keep(this);
    // PressOnSelect may have set the layer already, and that choice is kept. Otherwise it is found
    // here, and a press that hits no layer ends without a MouseDown event.
    if (!s_.layerMouseDown) {
        s_.layerMouseDown = bodyOf(HitTestAt(X, Y, true));
        if (!s_.layerMouseDown) {
            FlushRedraws();
            return;
        }
    }
    const pw::Ref<qoLayer> layer = s_.layerMouseDown;
    const pw::Ref<qoWorkArea> area = s_.workArea;
    if (!area) return;
    layer->LetOnDownState(true);
    if (redrawsOnDown(layer)) RequestRedraw(false, layer);
    if (const auto sinker = layer->EventSinker())
        sinker->MouseDown(layer, int16_t(Button), int16_t(Shift), X + area->LeftPos() - layer->left(1),
                          Y + area->TopPos() - layer->Top(1));
    if (s_.workArea != area) return;
    raise("MouseDown", {pw::Variant(int16_t(Button)), pw::Variant(int16_t(Shift)), pw::Variant(X), pw::Variant(Y)});
    FlushRedraws();
}

void qoWorkSpace::onMouseMove(int32_t Button, int32_t Shift, int32_t X, int32_t Y)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoWorkArea> area = s_.workArea;
    // Tracking comes first: its result, whether the layer under the mouse changed, is handed to
    // DragMoveTo.
    const bool changed = TrackMouse(Button, Shift, X, Y);
    if (s_.workArea != area) return;
    // The action tells which gesture a held button 1 continues: 2 a rectangle, 3 a resize, 4 or 5
    // a move of layers. The tracking above has run in each case.
    if (Button == 1 && s_.action == 2) DragSelectMove(X, Y);
    if (Button == 1 && s_.action == 3) UserSizeMove(X, Y);
    if (Button == 1 && (s_.action == 4 || s_.action == 5)) DragMoveTo(X, Y, changed);
    if (s_.workArea != area) return;
    FlushRedraws();
}

void qoWorkSpace::onMouseUp(int32_t Button, int32_t Shift, int32_t X, int32_t Y)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoWorkArea> area = s_.workArea;
    if (!area) return;
    if (const pw::Ref<qoLayer> layer = s_.layerMouseDown) {
        // Cleared before the sinker hears of the release, so a handler finds the layer up again.
        layer->LetOnDownState(false);
        if (redrawsOnDown(layer)) RequestRedraw(false, layer);
        const pw::Ref<qoLayerMacro> after = layer->Macros(int32_t(qoMAWNormarl), false);
        // A radio layer flips on the release, not the press: 0 becomes 1, and any other state
        // becomes 0.
        if (after && after->HasType(qoLyMTActAsRadioButton)) after->SetRadioState(after->RadioState() ? 0 : 1);
        if (const auto sinker = layer->EventSinker())
            sinker->MouseUp(layer, int16_t(Button), int16_t(Shift), X + area->LeftPos() - layer->left(1),
                            Y + area->TopPos() - layer->Top(1));
        if (s_.workArea != area) return;
    }
    raise("MouseUp", {pw::Variant(int16_t(Button)), pw::Variant(int16_t(Shift)), pw::Variant(X), pw::Variant(Y)});
    if (s_.workArea != area) return;
    // Cleared after the events, so their handlers can still ask for LayerMouseDown, but before the
    // gesture is ended.
    s_.layerMouseDown = nullptr;
    if (s_.state == qoWSStateSelect) {
        if (Button == 1 && s_.action == 2) EndDragSelect();
        if (Button == 1 && s_.action == 3) EndUserSize();
        if (Button == 1 && (s_.action == 4 || s_.action == 5)) EndDragMove();
    } else if (s_.state == qoWSStateNew) {
        ReleaseOnNew();
    }
    if (s_.workArea == area) FlushRedraws();
}

// --- Presses -------------------------------------------------------------------

void qoWorkSpace::PressOnSelect(int32_t Button, int32_t Shift, int32_t X, int32_t Y)
{
    // A press during a running gesture is ignored, so a second button cannot start another one.
    if (s_.action != 0 || !s_.root || !s_.workArea) return;
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoWorkArea> area = s_.workArea;
    const int32_t x = X + area->LeftPos(), y = Y + area->TopPos();
    pw::Variant noLimit(int32_t(-1));
    // Tests from the root and keeps the combination as the hit, where HitTestAt would go inside it
    // in modes 2 and 3. The combination is selected first, and selectInCombination then picks the
    // inner layer.
    const pw::Ref<qoLayer> h = s_.root->HitTest(x, y, true, s_.lySelectionMode == 0, noLimit, int32_t(3));
    if (!h) return;
    const pw::Ref<qoLayer> pressed = bodyOf(h);
    s_.layerMouseDown = pressed;
    const int32_t mode = pressed->DragDropMode();
    // These modes move a window instead of a layer: mode 3 the host window, mode 4 its top-level
    // window. Capture and the pressed layer are given up first, and the selection stays as it is.
    if (mode == 3 || mode == 4) {
        auto window = pw::window::HostWindow::find(static_cast<pw::window::Handle>(s_.hWnd));
        if (window && mode == 4) window = window->topLevel();
        if (!window) return;
        pw::window::HostWindow::releaseCapture();
        s_.layerMouseDown = nullptr;
        window->startMoveWithMouse();
        return;
    }
    pressed->LetOnDownState(true);
    // Shift is a bit mask: a value of 3 has bit 2 set and counts as ctrl, a value of 1 does not.
    const bool ctrl = Shift & 2;
    // Tested before ctrl, so on such a container button 1 starts a fresh selection with or without
    // the key.
    if (h->CanDragSelectOn() && Button == 1) {
        // A result of -1 ends the press before a rectangle is begun. A container that can get
        // focus must then be selected successfully; one that cannot still serves for drag-select.
        if (ClearSelectedLayers() == -1) return;
        if (h->CanGetFocus() && !AddLayerToSelection(h, true)) return;
        s_.dragSelectContainer = h;
        if (!s_.multiSelect || s_.workArea != area) return;
        BeginDragSelect(X, Y);
    } else if (ctrl && Button == 1) {
        if (pressed->SelectedFlag()) {
            UnselectLayerPassFirst(pressed);
            return;
        }
        const pw::Ref<qoLayer> target = NearestFocusable(pressed);
        if (!target) return;
        // A group grows only among siblings of the first selected layer. A press below another
        // parent clears the selection before the new layer is added, as does missing multi-select.
        if (s_.firstSelect && s_.firstSelect->Parent() == pressed->Parent()) {
            if (!s_.multiSelect) ClearSelectedLayers();
        } else if (s_.firstSelect) {
            ClearSelectedLayers();
        }
        AddLayerToSelection(target, true);
    } else if (Button == 2) {
        // Button 2 on a selected layer keeps the group and makes that layer the first; elsewhere
        // it selects the target alone.
        if (pressed->SelectedFlag()) {
            if (selectedAmongSiblings(pressed) > 1) SetFirstSelected(pressed);
        } else {
            const pw::Ref<qoLayer> target = NearestFocusable(pressed);
            if (!target) return;
            ClearSelectedLayers();
            AddLayerToSelection(target, true);
        }
    } else if (h->IsHandle()) {
        const int32_t n = selectedAmongSiblings(pressed);
        // BeginUserSize is tried for a single selection and may refuse, for example when the
        // layer's size is locked. Then, as with a group of 3, the handle moves the selection like
        // the layer's body.
        if (n != 1 || !BeginUserSize(h)) {
            if (n > 1 && !pressed->FirstSelectedFlag()) SetFirstSelected(pressed);
            if (s_.workArea == area) BeginDragMove(X, Y);
        }
    } else if (pressed->SelectedFlag()) {
        if (selectedAmongSiblings(pressed) > 1) SetFirstSelected(pressed);
        if (s_.workArea == area) BeginDragMove(X, Y);
    } else {
        const pw::Ref<qoLayer> target = NearestFocusable(pressed);
        if (!target) return;
        ClearSelectedLayers();
        AddLayerToSelection(target, true);
        if (s_.workArea == area) BeginDragMove(X, Y);
    }
    // Takes the work-space position, not the client one. The branches that return early do not get
    // here.
    if (s_.workArea == area) selectInCombination(x, y);
}

void qoWorkSpace::selectInCombination(int32_t x, int32_t y)
{
    const pw::Ref<qoLayer> g = s_.firstSelect;
    if ((s_.lySelectionMode != 2 && s_.lySelectionMode != 3) || !g || !g->IsCombinationContainer()) return;
    pw::Ref<qoWorkSpace> keep(this);
    const bool children = s_.lySelectionMode == 2;
    pw::Variant levels(int32_t(children ? 2 : -1));
    // bodyOf turns a hit on an inner handle into its layer and lets null through.
    const pw::Ref<qoLayer> inner = bodyOf(g->HitTest(x, y, true, true, levels, int32_t(children ? 2 : 3)));
    const pw::Ref<qoLayers> list = g->Children()->SelectedLayers();
    pw::Args cancel{pw::Variant(false)};  // the answer is not read: this follows the click
    if (list->Count() == 0) {
        // With nothing selected inside, a click on the combination's own area changes nothing and
        // raises no events.
        if (!inner || inner == g) return;
        raise("BeforeSelChange", cancel);
    } else {
        const pw::Ref<qoLayer> s = list->items().front();
        if (inner == s) return;
        raise("BeforeSelChange", cancel);
        if (s_.firstSelect != g) return;  // a handler changed the selection
        // The former inner layer is deselected even when the click found none, so clicking the
        // combination's own area takes the selection out of it.
        ClearSelectionInCombination(s, g);
    }
    if (s_.firstSelect != g || !s_.root) return;
    // A layer is selected inside just when it lies below g; AfterSelChange follows in either case,
    // since the former one may have been cleared.
    if (inner && inner != g && ChildOfAncestor(inner, g)) {
        setInnerSelection(g, inner);
        requestFullRedraw();
    }
    raise("AfterSelChange");
}

void qoWorkSpace::PressOnNew(int32_t Button, int32_t X, int32_t Y)
{
    if (s_.action != 0 || Button != 1 || !s_.workArea) return;
    // TrackMouse set this pointer after the host was asked, so the question is not repeated on the
    // press.
    if (s_.workArea->MousePointer() != qoMPCrosshair) return;
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoWorkArea> area = s_.workArea;
    ClearSelectedLayers();
    if (s_.workArea == area) BeginDragSelect(X, Y);
}

// --- Drag-select and the new-layer rectangle -----------------------------------

void qoWorkSpace::BeginDragSelect(int32_t X, int32_t Y)
{
    // Kept in client coordinates, like the rectangle built from it; the work area's offset is
    // added when the gesture ends.
    s_.pressPoint = QPoint(X, Y);
    s_.action = 2;
    // The container is fixed at the press, so drawing across other layers does not change where
    // the new one goes. TrackMouse stores no handle in mouseLayer.
    if (s_.state == qoWSStateNew) s_.newLayerContainer = s_.mouseLayer;
    // The rest of the gesture comes here even outside the window.
    pw::window::HostWindow::setCapture(static_cast<pw::window::Handle>(s_.hWnd));
    s_.holdsCapture = true;
}

void qoWorkSpace::DragSelectMove(int32_t X, int32_t Y)
{
    // Built anew from the press point on each move, so the rectangle can shrink or turn to the
    // other side.
    s_.trackRect = NormalizeRect(s_.pressPoint.x(), s_.pressPoint.y(), X, Y);
    DrawTrackRect(s_.trackRect);
    // Tells a drag from a plain click when the button is released, and tells that there is
    // something to wipe off.
    s_.feedbackDrawn = true;
}

// Brings a whole composed picture to the window. The source must cover MinH by MinV pixels, and
// the callers make sure that a work area exists. Without AutoPaint the output goes through
// OutputAroundAnimations instead of one plain copy.
void qoWorkSpace::showComposed(uint32_t sourceDc)
{
    const QRect whole(0, 0, s_.workArea->MinH(), s_.workArea->MinV());
    if (s_.autoPaint)
        pw::gdi::bitBlt(static_cast<pw::gdi::Handle>(s_.hDc), 0, 0, whole.width(), whole.height(), sourceDc, 0, 0);
    else
        OutputAroundAnimations(sourceDc, whole);
}

void qoWorkSpace::DrawTrackRect(const paintwell::RECT& R)
{
    if (!s_.gr || !s_.workArea || !s_.hDc) return;
    const int32_t w = R.Right - R.Left, h = R.Bottom - R.Top;
    const int32_t W = s_.workArea->MinH(), H = s_.workArea->MinV();
    const auto back = static_cast<pw::gdi::Handle>(s_.gr->Native());
    // A scratch copy of the back buffer takes the rectangle.
    const auto scratchBits = pw::gdi::createDIBSection(W, H);
    const auto scratch = pw::gdi::createCompatibleDC();
    // The previous bitmap is kept because GDI cannot delete one that is still selected: it is put
    // back below before the context and the scratch bitmap are deleted.
    const auto oldScratch = pw::gdi::selectObject(scratch, scratchBits);
    // Starts from the back buffer on each call, so the last rectangle leaves no trace. The buffer
    // itself stays unmarked, and showing it again is enough to remove the feedback.
    pw::gdi::bitBlt(scratch, 0, 0, W, H, back, 0, 0);
    // A flat or reversed rectangle gets no fill, but its frame is still drawn below.
    if (w > 0 && h > 0) {
        const auto fillBits = pw::gdi::createDIBSection(w, h);
        const auto fill = pw::gdi::createCompatibleDC();
        const auto oldFill = pw::gdi::selectObject(fill, fillBits);
        const auto brush = pw::gdi::createSolidBrush(kTrackFill);
        pw::gdi::fillRect(fill, 0, 0, w, h, brush);
        pw::gdi::deleteObject(brush);
        pw::gdi::alphaBlend(scratch, R.Left, R.Top, w, h, fill, 0, 0, w, h, kTrackAlpha);
        pw::gdi::selectObject(fill, oldFill);
        pw::gdi::deleteDC(fill);
        pw::gdi::deleteObject(fillBits);
    }
    const auto frame = pw::gdi::createSolidBrush(kTrackFrame);
    // The frame lies one pixel outside the fill: for Left 20 and Right 50 it is drawn from 19 to
    // 51.
    pw::gdi::frameRect(scratch, R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1, frame);
    pw::gdi::deleteObject(frame);
    showComposed(static_cast<uint32_t>(scratch));
    pw::gdi::selectObject(scratch, oldScratch);
    pw::gdi::deleteDC(scratch);
    pw::gdi::deleteObject(scratchBits);
}

void qoWorkSpace::releaseOurCapture()
{
    // The flag goes down before the release, so a capture-lost notice caused by it finds nothing
    // held and onCaptureLost returns at once.
    if (std::exchange(s_.holdsCapture, false)) pw::window::HostWindow::releaseCapture();
}

// Wipes the gesture's fields as well as its capture, so callers copy what they still need before
// calling it.
void qoWorkSpace::endRectangle()
{
    s_.dragSelectContainer = nullptr;
    s_.newLayerContainer = nullptr;
    s_.pressPoint = QPoint();
    s_.trackRect = {};
    s_.feedbackDrawn = false;
    s_.action = 0;
    releaseOurCapture();
}

void qoWorkSpace::EndDragSelect()
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> container = s_.dragSelectContainer;
    const bool drawn = s_.feedbackDrawn;
    paintwell::RECT r = s_.trackRect;
    const pw::Ref<qoWorkArea> area = s_.workArea;
    endRectangle();
    // A press without movement drew nothing, so there is nothing to restore and no AfterDragSelect
    // event.
    if (!drawn || !area || !s_.gr) return;
    showComposed(static_cast<uint32_t>(s_.gr->Native()));
    r = {.Left = r.Left + area->LeftPos(),
         .Top = r.Top + area->TopPos(),
         .Right = r.Right + area->LeftPos(),
         .Bottom = r.Bottom + area->TopPos()};
    if (container) {
        std::vector<int32_t> indices;
        const LayerList children = container->Children()->snapshot();
        for (size_t i = 0; i < children.size(); ++i) {
            // The comparisons below are strict, so merely touching does not count: a child from 10
            // to 20 is not met by a rectangle whose left is 20.
            const paintwell::RECT c = children[i]->Rect();
            // Visibility is not tested: what can get focus is picked.
            const bool meets = c.Left < r.Right && r.Left < c.Right && c.Top < r.Bottom && r.Top < c.Bottom;
            if (meets && children[i]->CanGetFocus()) indices.push_back(int32_t(i));
        }
        // The container may have been selected by the press. It has to leave the selection before
        // its children enter it, and when that fails they stay unselected.
        if (!indices.empty() && UnselectLayer(container)) SelectChildrenByIndex(container, indices);
        if (s_.workArea != area) return;
    }
    // Reports left, top, width and height in work-space coordinates, also when no child was met.
    raise("AfterDragSelect", {pw::Variant(r.Left), pw::Variant(r.Top), pw::Variant(r.Right - r.Left),
                              pw::Variant(r.Bottom - r.Top)});
}

void qoWorkSpace::ReleaseOnNew()
{
    // Called for the release of whatever button, so the action decides whether a rectangle was
    // begun at all.
    if (s_.action != 2) return;
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> container = s_.newLayerContainer;
    const bool drawn = s_.feedbackDrawn;
    paintwell::RECT r = s_.trackRect;
    const QPoint press = s_.pressPoint;
    const pw::Ref<qoWorkArea> area = s_.workArea;
    endRectangle();
    if (!area) return;
    pw::Args args;
    if (drawn) {
        if (s_.gr) showComposed(static_cast<uint32_t>(s_.gr->Native()));
        const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
        // Both sides must exceed 6 pixels: 7 by 6 is dropped without an event, 7 by 7 goes on.
        if (w <= 6 || h <= 6) return;
        // From client to container coordinates: Left 30 with LeftPos 100 and the container's left
        // at 120 gives 10.
        const int32_t left = r.Left + area->LeftPos() - (container ? container->left(1) : 0);
        const int32_t top = r.Top + area->TopPos() - (container ? container->Top(1) : 0);
        args = {pw::Variant(container), pw::Variant(left), pw::Variant(top), pw::Variant(w), pw::Variant(h),
                pw::Variant(nullptr)};
    } else {
        // A click without a drag asks for a layer of 20 by 20 at the press point.
        args = {pw::Variant(container), pw::Variant(press.x()), pw::Variant(press.y()), pw::Variant(int32_t(20)),
                pw::Variant(int32_t(20)), pw::Variant(nullptr)};
    }
    raise("AddLayer", args);
    if (s_.workArea != area) return;
    // The handler hands its new layer back through the last argument; when that stays null,
    // nothing is selected.
    const pw::Ref<qoLayer> added = pw::refCast<qoLayer>(args[5].toObject());
    if (added && added->CanGetFocus()) AddLayerToSelection(added, true);
}

void qoWorkSpace::onCaptureLost()
{
    // A notice counts only while the work space believes it holds the capture and the window
    // really has lost it.
    if (!s_.holdsCapture || pw::window::HostWindow::getCapture() == static_cast<pw::window::Handle>(s_.hWnd)) return;
    // Cleared before the finishing calls, so that releaseOurCapture does not take the capture from
    // its new owner.
    s_.holdsCapture = false;  // the window layer has let it go already
    if (s_.action >= 3) {
        pw::Ref<qoWorkSpace> keep(this);
        // As a release where the press was.
        if (s_.action == 3)
            finishUserSize(false);
        else
            finishDrag(false);
        FlushRedraws();
        return;
    }
    // Read before endRectangle resets it; the back buffer is shown again only when a rectangle was
    // on the screen.
    const bool drawn = s_.feedbackDrawn;
    endRectangle();
    if (drawn && s_.gr && s_.workArea) showComposed(static_cast<uint32_t>(s_.gr->Native()));
}

// --- Resizing by a handle --------------------------------------------------------

bool qoWorkSpace::BeginUserSize(const pw::Ref<qoLayer>& handle)
{
    if (s_.isLocked || !handle || !s_.workArea) return false;
    const pw::Ref<qoLayer> layer = handle->Parent();
    bool isNumber = false;
    // A handle's name is the number of its orientation bit: the text 4 would mean bit 4. A name
    // that is no number refuses the resize.
    const int32_t bit = handle->Name().toInt(&isNumber);
    // The refusals stand before the first change of state, so after false the press can go on as a
    // move.
    if (!layer || !isNumber || !(layer->SizeOrientation() & bit) || layer->IsLockSize()) return false;
    CloseLyToolTip();
    s_.action = 3;
    s_.sizeHandle = bit;
    s_.sizeLayer = layer;
    const int32_t L = s_.workArea->LeftPos(), T = s_.workArea->TopPos();
    const paintwell::RECT r = layer->Rect();
    s_.sizeStart = {.Left = r.Left - L, .Top = r.Top - T, .Right = r.Right - L, .Bottom = r.Bottom - T};
    s_.sizeOutline = s_.sizeStart;
    // The dragged edge keeps 10 pixels from the opposite one, within the screen.
    QSize screen;
    // Without a screen size the limits are as good as absent; half the maximum leaves room for the
    // window's origin in the later arithmetic.
    if (!pw::windowGeometry::screenSize(screen)) screen = QSize(INT32_MAX / 2, INT32_MAX / 2);
    const auto host = pw::window::HostWindow::find(static_cast<pw::window::Handle>(s_.hWnd));
    const QPoint origin = host ? host->clientOrigin() : QPoint();
    int32_t left = 0, top = 0, right = screen.width(), bottom = screen.height();
    if (bit & (qoLHdLeft | qoLHdLeftTop | qoLHdLeftBottom)) right = origin.x() + s_.sizeStart.Right - 10;
    // In screen coordinates: with the origin at 200 and Left at 50 this gives 260, so the right
    // edge cannot go below client X 60, a width of 10.
    if (bit & (qoLHdRight | qoLHdRightTop | qoLHdRightBottom)) left = origin.x() + s_.sizeStart.Left + 10;
    if (bit & (qoLHdTop | qoLHdLeftTop | qoLHdRightTop)) bottom = origin.y() + s_.sizeStart.Bottom - 10;
    if (bit & (qoLHdBottom | qoLHdLeftBottom | qoLHdRightBottom)) top = origin.y() + s_.sizeStart.Top + 10;
    // QRect's corners are inclusive, hence the last column and row are one less than the limits.
    s_.sizeBounds = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // Removed so that they do not show in the picture under the outline; finishUserSize builds
    // them again.
    layer->Handles()->Clear();
    requestFullRedraw();
    pw::window::HostWindow::setCapture(static_cast<pw::window::Handle>(s_.hWnd));
    s_.holdsCapture = true;
    return true;
}

void qoWorkSpace::UserSizeMove(int32_t X, int32_t Y)
{
    const auto host = pw::window::HostWindow::find(static_cast<pw::window::Handle>(s_.hWnd));
    // An invalid rectangle would hand std::clamp a lower bound above the upper one, which is
    // undefined, so the limits are then left out.
    if (host && s_.sizeBounds.isValid()) {
        // Held in the record's rectangle, as a confined cursor would be.
        const QPoint origin = host->clientOrigin();
        X = std::clamp(X, s_.sizeBounds.left() - origin.x(), s_.sizeBounds.right() - origin.x());
        Y = std::clamp(Y, s_.sizeBounds.top() - origin.y(), s_.sizeBounds.bottom() - origin.y());
    }
    // Starts from the original rectangle, so edges that the handle does not move keep their place.
    // A corner handle passes two of the tests below: left-top sets both Left and Top.
    paintwell::RECT o = s_.sizeStart;
    const int32_t bit = s_.sizeHandle;
    if (bit & (qoLHdLeft | qoLHdLeftTop | qoLHdLeftBottom)) o.Left = X;
    if (bit & (qoLHdRight | qoLHdRightTop | qoLHdRightBottom)) o.Right = X;
    if (bit & (qoLHdTop | qoLHdLeftTop | qoLHdRightTop)) o.Top = Y;
    if (bit & (qoLHdBottom | qoLHdLeftBottom | qoLHdRightBottom)) o.Bottom = Y;
    s_.sizeOutline = o;
    DrawTrackRect(o);
    s_.feedbackDrawn = true;
}

void qoWorkSpace::finishUserSize(bool apply)
{
    pw::Ref<qoWorkSpace> keep(this);
    // The record is copied and reset before the event at the end, so a handler finds no resize in
    // progress.
    const pw::Ref<qoLayer> layer = s_.sizeLayer;
    const paintwell::RECT start = s_.sizeStart, outline = s_.sizeOutline;
    const int32_t bit = s_.sizeHandle;
    const bool drawn = std::exchange(s_.feedbackDrawn, false);
    s_.sizeLayer = nullptr;
    s_.sizeHandle = 0;
    s_.sizeStart = s_.sizeOutline = {};
    s_.sizeBounds = QRect();
    s_.action = 0;
    releaseOurCapture();
    // These stay 0 when nothing is applied, and the event then reports zeros.
    int32_t oldW = 0, oldH = 0, newW = 0, newH = 0, ox = 0, oy = 0;
    if (drawn && s_.gr && s_.workArea) {
        showComposed(static_cast<uint32_t>(s_.gr->Native()));
        if (apply && layer && !(outline == start)) {
            const paintwell::RECT r = layer->Rect();
            oldW = r.Right - r.Left;
            oldH = r.Bottom - r.Top;
            newW = outline.Right - outline.Left;
            newH = outline.Bottom - outline.Top;
            // Just these handles can move the left or top edge. Dragging the left edge from 50 to
            // 30 gives ox -20 and oy 0; for the others both stay 0.
            if (bit & (qoLHdLeft | qoLHdTop | qoLHdLeftTop | qoLHdLeftBottom | qoLHdRightTop)) {
                ox = outline.Left - start.Left;
                oy = outline.Top - start.Top;
                layer->OffsetDeeply(ox, oy, 3);
            }
            const int32_t L = s_.workArea->LeftPos(), T = s_.workArea->TopPos();
            // Set after the offset, so the layer ends exactly on the outline, turned back into
            // work-space coordinates.
            layer->LetRect({.Left = outline.Left + L,
                            .Top = outline.Top + T,
                            .Right = outline.Right + L,
                            .Bottom = outline.Bottom + T});
        }
    }
    // Done also when no size was applied, because BeginUserSize has cleared the handles.
    if (layer) {
        rebuildHandles(layer);
        layer->Draw();
    }
    requestFullRedraw();
    // Raised at the end of each resize, changed or not. The layer passed is the first selected one
    // as it stands now, not the copied record.
    raise("AfterUserSize", {pw::Variant(s_.firstSelect), pw::Variant(oldW), pw::Variant(oldH), pw::Variant(newW),
                            pw::Variant(newH), pw::Variant(ox), pw::Variant(oy)});
}

}  // namespace layerdeck
