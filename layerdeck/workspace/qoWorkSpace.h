#pragma once
// The work space: the layered drawing surface a host puts on one of its
// windows. It owns the root layer "oRoot" and through it the layer tree,
// puts a work area (qoWorkArea, virtual mode, steps of 35) on the host
// window, draws the tree into a back buffer of the visible size (a DIB-mode
// cGDIGraphics with a cGraphics on its DC) and copies the buffer to the
// window through the window's DC.
//
// State: one record (Record) that Detach and destruction replace by the zero
// record; the creation defaults come back only with a fresh root, at
// construction and when Attach finds no root. A work space without a root
// ignores input and layout requests.
//
// Output: with AutoPaint the laid-out rectangle is copied straight; without
// it the copy leaves out the rectangles of the listed animation layers
// (their players draw there), clipping the window DC to a region.
//
// The work space raises its 52 events through its event source with the
// ids of eventTable(). A listener or a layer's sinker may release or detach
// it from any event, Attach's own layout included; a layer no longer in the
// tree is never drawn. Everything runs on the host window's thread.

#include "layerdeck/Api.h"
#include "layerdeck/layers/IWorkSpace.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/workspace/WorkSpaceRelays.h"
#include "layerdeck/workspace/qoToolTip.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "interfaces/ObjectProtocol.h"
#include "platform/Connectable.h"
#include "platform/Timer.h"

#include <QRect>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace layerdeck {

class LAYERDECK_API qoWorkSpace : public IWorkSpace, public pw::IConnectable, public pw::IComparer {
public:
    qoWorkSpace();
    ~qoWorkSpace() override;

    // One bitmap-cache entry: the file as given, the size-and-source key
    // ("lW,lH|lXSrc,lYSrc,lWSrc,lHSrc") and the image.
    struct CacheEntry {
        QString file;
        QString key;
        pw::Ref<paintwell::IImage> image;
    };

    // A dragged layer's picture (drawn once per drag), where it was at the
    // start (window pixels) and where it was last shown.
    struct DragGhost {
        pw::Ref<paintwell::cGDIGraphics> gr;
        pw::Ref<paintwell::cGraphics> grPlus;
        QRect start, shown;
    };

    // The state record. Its zero value is what Detach leaves.
    struct Record {
        bool attached = false;
        int32_t hWnd = 0;
        int32_t hDc = 0;
        pw::Ref<qoWorkArea> workArea;
        pw::Ref<qoLayer> root;
        pw::Ref<paintwell::cGDIGraphics> gr;
        pw::Ref<paintwell::cGraphics> grPlus;
        bool canLayOut = false;
        bool autoPaint = false;
        int32_t lyFocusAppearance = 0;
        bool useUDFocusRect = false;
        int32_t udFocusRectColor = 0;
        bool isLocked = false;
        int32_t state = 0;
        int32_t action = 0;
        bool multiSelect = false;
        int32_t lySelectionMode = 0;
        bool canDragDrop = false;
        bool drawDragFocusInside = false;
        bool raiseMouseEventAlways = false;
        bool raiseMouseEventWhileDrag = false;
        int32_t gridWidth = 0, gridHeight = 0;
        int32_t sortKey = 0;  // the comparer's key: 0 vertical centre, 1 horizontal, 2 Index
        // The drag-select or new-layer rectangle: the press (window pixels),
        // the rectangle, whether it is on screen, whether the capture is ours.
        QPoint pressPoint;
        paintwell::RECT trackRect{};
        bool feedbackDrawn = false;
        bool holdsCapture = false;
        // A resize by a handle: the layer, the handle's bit, the start and
        // outline rectangles (window pixels) and the rectangle (screen
        // pixels) the pointer is held in.
        pw::Ref<qoLayer> sizeLayer;
        int32_t sizeHandle = 0;
        paintwell::RECT sizeStart{}, sizeOutline{};
        QRect sizeBounds;
        // A drag of the selection: the press and the last step (window
        // pixels, after the step grid and the limits), the first-selected
        // layer's DragBehavior and MoveOrientation, the pointer limits
        // (window pixels; absent when the layer has none), the outlines
        // (screen pixels, selected-list order), what moved live, the ghosts
        // and the application pointer saved at the start.
        QPoint dragStart, dragLast, dragMovedLive;
        int32_t dragBehavior = 0, dragOrientation = 0;
        std::optional<int32_t> dragHMin, dragHMax, dragVMin, dragVMax;
        std::vector<paintwell::RECT> dragOutlines;
        std::vector<DragGhost> ghosts;
        bool ghostsBuilt = false;
        pw::Ref<paintwell::cGDIGraphics> ghostFrame;  // the copy each step composes on
        int32_t savedPointer = 0;
        // Selection and mouse references; the editing work fills them.
        pw::Ref<qoLayer> firstSelect, firstSelectParent, firstSelectedInCombination;
        pw::Ref<qoLayer> mouseLayer, layerMouseDown, lastHit, dragSelectContainer, newLayerContainer;
        // Pending redraws: 1 per layer asked, 2 for everything.
        int32_t redrawFlags = 0;
        std::vector<pw::Ref<qoLayer>> redrawList;
        std::vector<pw::Ref<qoLayer>> animationLayers;  // drawing order
        std::vector<CacheEntry> cache;
        // The layer tooltip and its one-shot timer (empty until first armed).
        pw::Ref<qoToolTip> lyToolTip;
        pw::Ref<pw::Timer> tmrToolTip;
    };
    const Record& record() const { return s_; }

    // Plain properties.
    bool AutoPaint() const { return s_.autoPaint; }
    void LetAutoPaint(bool v) { s_.autoPaint = v; }
    bool CanLayOut() const { return s_.canLayOut; }
    void LetCanLayOut(bool v) { s_.canLayOut = v; }
    int32_t LyFocusAppearance() override { return s_.lyFocusAppearance; }
    void LetLyFocusAppearance(int32_t v) { s_.lyFocusAppearance = v; }
    bool UseUDFocusRect() const { return s_.useUDFocusRect; }
    void LetUseUDFocusRect(bool v) { s_.useUDFocusRect = v; }
    int32_t UDFocusRectColor() const { return s_.udFocusRectColor; }
    void LetUDFocusRectColor(int32_t v) { s_.udFocusRectColor = v; }
    bool MultiSelect() const { return s_.multiSelect; }
    void LetMultiSelect(bool v) { s_.multiSelect = v; }
    int32_t LySelectionMode() const { return s_.lySelectionMode; }
    void LetLySelectionMode(int32_t v) { s_.lySelectionMode = v; }
    bool CanDragDrop() const { return s_.canDragDrop; }
    void LetCanDragDrop(bool v) { s_.canDragDrop = v; }
    bool DrawDragFocusInside() const { return s_.drawDragFocusInside; }
    void LetDrawDragFocusInside(bool v) { s_.drawDragFocusInside = v; }
    bool RaiseMouseEventAlways() const { return s_.raiseMouseEventAlways; }
    void LetRaiseMouseEventAlways(bool v) { s_.raiseMouseEventAlways = v; }
    bool RaiseMouseEventWhileDrag() const { return s_.raiseMouseEventWhileDrag; }
    void LetRaiseMouseEventWhileDrag(bool v) { s_.raiseMouseEventWhileDrag = v; }
    int32_t State() const { return s_.state; }
    // qoWorkSpaceStateEnum. A change over the host window first runs a
    // tracking step under the old state; nothing while detached.
    void LetState(int32_t value);
    bool IsLocked() override { return s_.isLocked; }
    // A change with a first-selected layer lays the visible area out, when attached.
    void LetIsLocked(bool v);

    // Read-only references.
    int32_t Action() const { return s_.action; }
    pw::Ref<qoWorkArea> WorkArea() const { return s_.workArea; }
    pw::Ref<qoLayer> Layer() const { return s_.root; }
    int32_t hWnd() const { return s_.hWnd; }
    int32_t hDc() const { return s_.hDc; }
    pw::Ref<paintwell::cGDIGraphics> Graphics() const { return s_.gr; }
    pw::Ref<qoLayer> FirstSelect() const { return s_.firstSelect; }
    pw::Ref<qoLayer> FirstSelectParent() const { return s_.firstSelectParent; }
    pw::Ref<qoLayer> FirstSelectedInCombination() const { return s_.firstSelectedInCombination; }
    pw::Ref<qoLayer> LayerMouseDown() const { return s_.layerMouseDown; }
    // The tracked layer under the mouse; without one, the layer under the
    // cursor now (never a handle); none while detached.
    pw::Ref<qoLayer> MouseLayer();
    // The back buffer's whole content as a picture; none without one.
    pw::Ref<pw::Picture> Picture() const;

    // Attaching (lWidth, lHeight: the virtual size, -1 the client's).
    void Attach(int32_t hWnd, int32_t lWidth = -1, int32_t lHeight = -1);
    void Detach();
    void DestroyGraphics();

    // Layout and output. Layout takes a rectangle only when all four are given.
    void Layout(const pw::Variant& lLeft = pw::Variant::missing(), const pw::Variant& lTop = pw::Variant::missing(),
                const pw::Variant& lWidth = pw::Variant::missing(),
                const pw::Variant& lHeight = pw::Variant::missing());
    void Layout2(const pw::Ref<qoLayer>& oLyCaused) override { LayoutLayer(oLyCaused); }
    void Relayout() override;
    // New surfaces of MaxH × MaxV holding the whole tree with no selection marks.
    void LayoutAndOutput(pw::Ref<paintwell::cGDIGraphics>& oOutGr, pw::Ref<paintwell::cGraphics>& oOutGrPlus);

    // Pending redraws of input handlers, flushed once at their end.
    void RequestRedraw(bool bAll, const pw::Ref<qoLayer>& layer);
    void FlushRedraws();

    // Animation layers and overlap flags.
    void RecalLysAnimation();
    void RecalEffectMode(bool bRecalForAnimation);
    bool LayoutBkgForAnimationLayer(const pw::Ref<qoLayer>& oLyAnimation, const pw::Ref<paintwell::cGDIGraphics>& oGr,
                                    const pw::Ref<paintwell::cGraphics>& oGrPlus);
    bool LayoutForeForAnimationLayer(const pw::Ref<qoLayer>& oLyAnimation, const pw::Ref<paintwell::cGDIGraphics>& oGr,
                                     const pw::Ref<paintwell::cGraphics>& oGrPlus);

    // The bitmap cache.
    pw::Ref<paintwell::IImage> CacheBitmap(const QString& sFile);
    bool HoldsCachedFile(const QString& sFile) override;
    pw::Ref<paintwell::IImage> CacheBitmap2(const QString& sFile, int32_t lW, int32_t lH, int32_t lXSrc, int32_t lYSrc,
                                            int32_t lWSrc, int32_t lHSrc) override;
    void DestroyCacheBitmaps() { s_.cache.clear(); }
    static bool IsSourceRectGiven(int32_t x, int32_t y, int32_t w, int32_t h);
    static bool IsSizeDifferent(int32_t w1, int32_t h1, int32_t w2, int32_t h2) { return w1 != w2 || h1 != h2; }
    static bool IsSizeGiven(int32_t w, int32_t h) { return w != -1 || h != -1; }

    // Layer tooltips. LyToolTip is made whenever it is read while empty.
    pw::Ref<qoToolTip> LyToolTip();
    // A new tooltip, and the timer enabled again when there is one.
    void ShowLyToolTip();
    // Drops the tooltip (its window closes); an armed timer still fires.
    void CloseLyToolTip() { s_.lyToolTip = nullptr; }
    // Library-internal, for mouse tracking: a new tooltip that keeps the
    // current one's settings, and a new timer of 1 ms whose first tick shows
    // the mouse layer's tooltip.
    void armLyToolTip();

    // The selection (qoWorkSpaceSelection.cpp): sibling layers of one level
    // (FirstSelectParent), one of them first-selected (FirstSelect), and
    // inside a selected combination container one inner layer
    // (FirstSelectedInCombination). Changes raise BeforeSelChange and
    // BeforeFirstSelChange (by-reference cancel), then AfterFirstSelChange
    // and AfterSelChange. The public methods do nothing while detached;
    // bLayout lays the visible area out at their end.
    void SelectAll(const pw::Ref<qoLayer>& oParent, bool bLayout);
    void ClearSelection(bool bLayout);
    // Entries are names, or GetInfo texts when the first entry holds ":";
    // an entry that finds no child is skipped.
    void SelectLys(const pw::Ref<qoLayer>& oLyParent, int32_t lCount, const QStringList& sLys, bool bLayout);
    void SelectLys2(const pw::Ref<qoLayer>& oLyParent, const QString& sLys, bool bLayout);
    void SelectLys3(int32_t lCount, const QStringList& sLys, bool bLayout);
    void SelectLys4(const QString& sLys, bool bLayout);
    void SelectLayer(const pw::Ref<qoLayer>& oLy, bool bLayout);
    void SelectLayer2(const QString& sName, bool bLayout);
    void SelectLayerWithLyInCombination(const pw::Ref<qoLayer>& oLy, const pw::Ref<qoLayer>& oLyInCombination,
                                        bool bLayout);

    // Library-internal selection steps, for mouse input and the edit commands.
    // -1 refused, 0 nothing was selected, else the number deselected.
    int32_t ClearSelectedLayers();
    bool AddLayerToSelection(const pw::Ref<qoLayer>& oLy, bool bMakeFirst);
    bool UnselectLayerPassFirst(const pw::Ref<qoLayer>& oLy);
    // Cannot be refused.
    bool UnselectLayer(const pw::Ref<qoLayer>& oLy);
    bool SetFirstSelected(const pw::Ref<qoLayer>& oLy);
    // Adds the children at the positions, the first one first-selected.
    bool SelectChildrenByIndex(const pw::Ref<qoLayer>& oParent, const std::vector<int32_t>& lIndices);
    bool SelectAllChildren(const pw::Ref<qoLayer>& oParent);
    // Marks and handles only, no events; out of oParent's selected list when given.
    void ResetLayerSelection(const pw::Ref<qoLayer>& oLy, const pw::Ref<qoLayer>& oParent);
    void ClearSelectionInCombination(const pw::Ref<qoLayer>& oInner, const pw::Ref<qoLayer>& oContainer);
    // LostFocus to the old first-selected layer's sinker, GotFocus to the
    // new one's; the first form keeps FirstSelectParent.
    void ChangeFocusLayer(const pw::Ref<qoLayer>& oLy);
    void ChangeFocusLayer(const pw::Ref<qoLayer>& oLy, const pw::Ref<qoLayer>& oParent);
    static paintwell::RECT NormalizeRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    // Arranging (qoWorkSpaceArrange.cpp). Each command works on the
    // selected list in its order, moves or resizes layers whatever their
    // locks and MoveOrientation, lays out when bLayout and something
    // changed, then raises AfterAlign or AfterAdjustSameSize with exactly
    // the changed layers (0-based arrays of lCount elements, in the order
    // they changed) and returns their count; 0 without a selection.
    int32_t AlignToLeft(bool bLayout) { return AlignSelected(0, bLayout); }
    int32_t AlignToHCenter(bool bLayout) { return AlignSelected(1, bLayout); }
    int32_t AlignToRight(bool bLayout) { return AlignSelected(2, bLayout); }
    int32_t AlignToTop(bool bLayout) { return AlignSelected(3, bLayout); }
    int32_t AlignToVCenter(bool bLayout) { return AlignSelected(4, bLayout); }
    int32_t AlignToBottom(bool bLayout) { return AlignSelected(5, bLayout); }
    // Positions relative to the parent cut toward zero to the grid; a layer
    // with either remainder 0 stays.
    int32_t AlignToGrid(bool bLayout);
    // Every selected layer's centre onto its parent's (bV: vertical).
    int32_t AdjustCenter(bool bV, bool bLayout);
    // Centres spaced by (hi − lo − 1) / (n − 1) from the lowest, n > 2.
    int32_t AdjustCenterSpace(bool bV, bool bLayout);
    int32_t AdjustSameSizeH(bool bLayout) { return adjustSameSize(true, false, bLayout); }
    int32_t AdjustSameSizeV(bool bLayout) { return adjustSameSize(false, true, bLayout); }
    int32_t AdjustSameSizeHV(bool bLayout) { return adjustSameSize(true, true, bLayout); }
    // Compares two layers by SortKey.
    int32_t Compare(pw::Variant& x, pw::Variant& y) override;
    int32_t SortKey() const { return s_.sortKey; }
    void LetSortKey(int32_t v) { s_.sortKey = v; }
    // Library-internal: kinds 0 left, 1 horizontal centre, 2 right, 3 top,
    // 4 vertical centre, 5 bottom, against the first-selected layer.
    int32_t AlignSelected(int32_t kind, bool bLayout);
    // The whole-pixel centre: pos + size / 2, odd sizes rounded up.
    static int32_t LayerCentre(const pw::Ref<qoLayer>& oLy, bool bV);

    // Structure (qoWorkSpaceStructure.cpp). The selected layers to the
    // bottom or top of their level (False when nothing or everything is
    // selected), raising AfterBringTo with the level's names before and after.
    bool BringToBack(bool bLayout) { return BringSelectedTo(true, bLayout); }
    bool BringToFront(bool bLayout) { return BringSelectedTo(false, bLayout); }
    // One layer lCount places down or up, raising AfterBringTo2; False out of range.
    bool BringToBack2(const pw::Ref<qoLayer>& oLy, int32_t lCount, bool bLayout)
    {
        return ShiftLayerOrder(oLy, lCount, true, bLayout);
    }
    bool BringToFront2(const pw::Ref<qoLayer>& oLy, int32_t lCount, bool bLayout)
    {
        return ShiftLayerOrder(oLy, lCount, false, bLayout);
    }
    // Groups the selected layers into a new combination container named by
    // a new GUID text, on top of the level; inside a container, that
    // container unchanged. Grouping and ungrouping cannot be refused.
    pw::Ref<qoLayer> CombineSelected(bool bLayout);
    // Dissolves the one selected container; its members end selected on top.
    void CancelCombineForSelected(bool bLayout);
    // Removes the selected layers and selects the level's bottom child (or
    // the level when it has none left, unless it is the root).
    void DeleteSelected(bool bLayout);
    void DeleteSelectedDirectly(bool bLayout);
    // Library-internal.
    bool BringSelectedTo(bool bBack, bool bLayout);
    bool ShiftLayerOrder(const pw::Ref<qoLayer>& oLy, int32_t lCount, bool bBack, bool bLayout);
    // The child of oAncestor that holds oLy; none when oLy is not inside it.
    static pw::Ref<qoLayer> ChildOfAncestor(const pw::Ref<qoLayer>& oLy, const pw::Ref<qoLayer>& oAncestor);

    // Mouse input (qoWorkSpaceMouse.cpp), library-internal. X and Y are
    // window pixels. The layer under the point, deep as LySelectionMode
    // says; a handle stands for its layer unless withHandles.
    pw::Ref<qoLayer> HitTestAt(int32_t X, int32_t Y, bool withHandles);
    // The work area's pointer for the layer under the mouse (qoMousePointerEnum).
    int32_t PointerFor(const pw::Ref<qoLayer>& layer, int32_t X, int32_t Y);
    // Containers and the root, unless a RequireAddLayer handler refuses;
    // l and t are inside the layer.
    bool CanAddLayerIn(const pw::Ref<qoLayer>& layer, int32_t l, int32_t t);
    // One tracking step; true when the mouse layer changed.
    bool TrackMouse(int32_t Button, int32_t Shift, int32_t X, int32_t Y);
    void PressOnSelect(int32_t Button, int32_t Shift, int32_t X, int32_t Y);
    void PressOnNew(int32_t Button, int32_t X, int32_t Y);
    void BeginDragSelect(int32_t X, int32_t Y);
    void DragSelectMove(int32_t X, int32_t Y);
    // The rectangle (window pixels) over a copy of the back buffer, shown.
    void DrawTrackRect(const paintwell::RECT& R);
    void EndDragSelect();
    void ReleaseOnNew();
    // A resize by the handle of the only selected layer of its level: false
    // when the work space, the layer or the handle's orientation refuses.
    bool BeginUserSize(const pw::Ref<qoLayer>& handle);
    // The outline follows the pointer, its dragged edge at least 10 pixels
    // from the opposite one.
    void UserSizeMove(int32_t X, int32_t Y);
    // Applies the outline and raises AfterUserSize (six zeros when nothing changed).
    void EndUserSize() { finishUserSize(true); }
    // A drag of the selected layers of the first-selected layer's level:
    // Action 4 (drag-drop) or 5 (drag-only, when a position lock or
    // DragDropMode 1 comes first in the selected list); nothing when a
    // layer with DragDropMode 0 or above 2 comes first, or BeforeDrag cancels.
    void BeginDragMove(int32_t X, int32_t Y);
    // One step with the left button held; mouseLayerChanged comes from the
    // tracking step of the same move.
    void DragMoveTo(int32_t X, int32_t Y, bool mouseLayerChanged);
    // The ghosts at their start plus the offset, over a copy of the back buffer.
    void DrawDragGhosts(const QPoint& offset);
    // The release: applies (or, live, takes back) the move, drops into the
    // mouse layer when allowed and raises AfterDrag. Offsets under 5 pixels
    // on both axes count as no move.
    void EndDragMove() { finishDrag(true); }
    // Whether oAncestor lies above oLy (oLy itself not counted); the walk ends at the root.
    static bool IsDescendantOf(const pw::Ref<qoLayer>& oLy, const pw::Ref<qoLayer>& oAncestor);
    // No drop into the mouse layer: none, the level's parent, a selected
    // layer or a layer inside one.
    bool IsInvalidDropTarget();
    // The layer itself or its nearest ancestor that can get focus; none.
    static pw::Ref<qoLayer> NearestFocusable(const pw::Ref<qoLayer>& oLy);

    // The layers' side of the work space.
    void SetLayerSelected(const pw::Ref<qoLayer>& oLy, bool bSelected) override;
    std::optional<VisibleArea> Visible() override;
    bool EnsureVisibleRgn(const paintwell::RECT& rect) override;

    // Library-internal: the layer under the mouse, set by mouse tracking.
    void SetMouseLayer(const pw::Ref<qoLayer>& layer) { s_.mouseLayer = layer; }

    pw::EventSource& eventSource() override { return events_; }
    const pw::MemberTable* memberTable() const override;
    // The 52 events with their dispatch ids.
    static const pw::MemberTable& eventTable();

private:
    class RelayFace;
    void applyCreationDefaults();
    // A walk onto the surfaces with this work space's selection look, the
    // surfaces' (0, 0) at the work-space point (ox, oy).
    LayoutContext layoutContext(const pw::Ref<paintwell::cGDIGraphics>& gr, const pw::Ref<paintwell::cGraphics>& grPlus,
                                int32_t ox, int32_t oy);
    // The whole visible area (no rectangle) or a part of it, in work-space pixels.
    void LayoutArea(const QRect* part = nullptr);
    // Draws nothing for a layer no longer in the tree.
    void LayoutLayer(const pw::Ref<qoLayer>& layer);
    bool inTree(const pw::Ref<qoLayer>& layer) const;
    // Copies the rectangle (window pixels) of the source DC to the window,
    // leaving the listed animation layers' rectangles alone.
    void OutputAroundAnimations(uint32_t sourceDc, const QRect& rect);
    void output(const QRect& rect);
    bool ensureBackBuffer(bool partial);
    void onAreaEvent(const QString& event, pw::Args& args);
    void onStartDrag(pw::Args& args);
    void onMouseDown(int32_t Button, int32_t Shift, int32_t X, int32_t Y);
    void onMouseMove(int32_t Button, int32_t Shift, int32_t X, int32_t Y);
    void onMouseUp(int32_t Button, int32_t Shift, int32_t X, int32_t Y);
    // The host lost the mouse: a running rectangle ends without an event.
    void onCaptureLost();
    // The inner selection a click makes inside the first-selected container.
    void selectInCombination(int32_t x, int32_t y);
    // Shows a composed picture of the visible size (a DC) on the window.
    void showComposed(uint32_t sourceDc);
    void endRectangle();
    void finishUserSize(bool apply);
    // Ends a drag; without apply as a release where it started (live moves go back).
    void finishDrag(bool apply);
    // The drag's level is gone or changed under it.
    bool dragBroken();
    // Whether the mouse layer lies inside (or is) a selected layer of the level.
    bool insideSelection(const pw::Ref<qoLayer>& layer);
    void buildGhosts();
    void releaseOurCapture();
    void renewLyToolTip();
    void startToolTipTimer();
    void raise(const char* event, pw::Args& args);
    void raise(const char* event, pw::Args&& args = {}) { raise(event, args); }
    bool layoutForAnimation(const pw::Ref<qoLayer>& layer, const pw::Ref<paintwell::cGDIGraphics>& gr,
                            const pw::Ref<paintwell::cGraphics>& grPlus, bool background);
    pw::Ref<paintwell::IImage> LoadCachedBitmap(const QString& sFile);
    void releaseWindow();
    // The tooltip timer's tick: one shot, then the mouse layer's tooltip.
    void onToolTipTimer();
    // Selection helpers: a Before event answered (true when cancelled or
    // when the handler took the tree away); the selected mark, the handles
    // and a place in the parent's selected list.
    bool selectionRefused(const char* event);
    void markSelected(const pw::Ref<qoLayer>& layer, bool first);
    void rebuildHandles(const pw::Ref<qoLayer>& layer);
    // Resets every selected layer of the level; their count.
    int32_t resetLevel();
    // The first-selected layer loses its mark and its inner selection.
    void demoteFirst();
    // The container's inner selection becomes the layer.
    void setInnerSelection(const pw::Ref<qoLayer>& container, const pw::Ref<qoLayer>& inner);
    bool unselect(const pw::Ref<qoLayer>& layer, bool honourCancel);
    // Reads a GetInfo text's marks into the layer; true when it is selected
    // then (handles rebuilt, in its parent's list), else its marks are cleared.
    bool takeParsedSelection(const pw::Ref<qoLayer>& layer, const QString& info);
    void requestFullRedraw();
    int32_t adjustSameSize(bool width, bool height, bool bLayout);
    // Clears the selection and removes the layers it held; false when refused.
    bool removeSelectedLayers();
    // Lays out when asked and raises AfterAlign; the count.
    int32_t reportAlign(const std::vector<pw::Variant>& names, const std::vector<pw::Variant>& xs,
                        const std::vector<pw::Variant>& ys, bool bLayout);
    void layoutStep(bool bLayout);

    Record s_;
    pw::EventSource events_;
    std::unique_ptr<RelayFace> face_;
    std::unique_ptr<WorkSpaceRelays> relays_;
    int areaCookie_ = 0;
};

}  // namespace layerdeck
