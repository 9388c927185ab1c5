#pragma once
// One node of a work space's tree of windowless layers: a rectangle in
// work-space pixels with a name, a place among its siblings (Index), its
// children, its size handles, an optional own drawing surface, selection
// marks, locks, interaction settings, tooltip texts and free tags.
//
// Ownership: a layer holds its Children and Handles lists, and they hold
// their layers; the links to the parent (for a handle: its owner) and to the
// work space are weak, so a subtree lives while its parent's list holds it
// and Parent/WorkSpace answer Nothing once the target ended. The sinker,
// drawer, animation player and tag object are held strongly (a sinker that
// holds its own layer keeps both alive until ClearEventSinker). Releasing a
// layer releases what it holds and raises nothing.
//
// The tree never forms a cycle and a layer stands in one Children list at a
// time: every way into a Children list goes through one adoption routine
// (adopt), which refuses the new parent itself, its ancestors and handles,
// and takes the layer out of the list it stood in first.
//
// Booleans are bool here and Variant Booleans (-1/0) through the member
// table; optional published arguments are Variants that may hold the
// missing marker.

#include "layerdeck/Api.h"
#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/ILayerEventSinker.h"
#include "layerdeck/layers/IWorkSpace.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace layerdeck {

struct PictureLoadsAhead;

class qoLabel;
class qoLayers;
class qoLayer;

// One walk of LayoutDeeply: the target surfaces, the origin (the
// work-space point drawn at the surfaces' (0, 0)), the selection look, and
// the start and stop layers with the flags the walk sets.
struct LAYERDECK_API LayoutContext {
    pw::Ref<IWorkSpace> ws;
    pw::Ref<paintwell::cGDIGraphics> gr;
    pw::Ref<paintwell::cGraphics> grPlus;
    int32_t ox = 0, oy = 0;
    int32_t appearance = 0;  // for children whose LyFocusAppearance is -1
    bool udFocus = false;    // focus rectangles dotted in udColor
    int32_t udColor = 0;
    pw::Ref<qoLayer> startLayer;  // nothing before it is drawn
    bool started = false;
    pw::Ref<qoLayer> stopLayer;  // without a start layer: drawing ends there
    bool stopped = false;
    bool skipAnimation = false;
};

// A rectangle recorded drawing may target instead of the layer's own: in
// work-space pixels, or with absolute in the output surface's pixels.
struct ProjectRgn {
    paintwell::RECT rect;
    bool absolute = false;
};

class LAYERDECK_API qoLayer : public virtual pw::Object {
public:
    qoLayer() = default;
    ~qoLayer() override;

    // Tree links.
    pw::Ref<qoLayer> Parent() const { return parent_.lock(); }
    pw::Ref<IWorkSpace> WorkSpace() const { return workSpace_.lock(); }
    pw::Ref<qoLayers> Children();
    pw::Ref<qoLayers> Handles();

    // Creation. Positions of AppendChild are relative to this layer,
    // those of AppendChild3 work-space pixels.
    pw::Ref<qoLayer> AppendChild(const QString& sName, int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight,
                                 const pw::Variant& bHasDc = pw::Variant::missing());
    pw::Ref<qoLayer> AppendChild3(const QString& sName, int32_t lX, int32_t lY, int32_t lWidth, int32_t lHeight,
                                  const pw::Variant& bHasDc = pw::Variant::missing());
    pw::Ref<qoLayer> AppendSibling(const QString& sName, int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight,
                                   const pw::Variant& bHasDc = pw::Variant::missing());
    // Adopts oLy, moved so that it stands at (lLeft, lTop) relative to this
    // layer; Nothing, changing nothing, for what adopt refuses.
    pw::Ref<qoLayer> AppendChild2(const pw::Ref<qoLayer>& oLy, int32_t lLeft, int32_t lTop);
    pw::Ref<qoLayer> AppendSibling2(const pw::Ref<qoLayer>& oLy, int32_t lLeft, int32_t lTop);

    // Geometry. lRelativeto: qoPosRtParent (default) or qoPosRtWorkSpace.
    int32_t left(const pw::Variant& lRelativeto = pw::Variant::missing()) const;
    void Letleft(const pw::Variant& lRelativeto, int32_t value);
    int32_t Top(const pw::Variant& lRelativeto = pw::Variant::missing()) const;
    void LetTop(const pw::Variant& lRelativeto, int32_t value);
    int32_t Width() const { return rect_.Right - rect_.Left; }
    void LetWidth(int32_t value);
    int32_t Height() const { return rect_.Bottom - rect_.Top; }
    void LetHeight(int32_t value);
    int32_t ClientWidth() const { return std::max(Width(), 0); }
    int32_t ClientHeight() const { return std::max(Height(), 0); }
    void SetSize(int32_t lWidth, int32_t lHeight);
    void OffsetRgn(int32_t lX, int32_t lY) { OffsetDeeply(lX, lY, 3); }
    void Move(int32_t lLeft, const pw::Variant& lTop = pw::Variant::missing(),
              const pw::Variant& lWidth = pw::Variant::missing(), const pw::Variant& lHeight = pw::Variant::missing());
    bool ZOrder(int32_t lPosition);
    int32_t Index() const { return index_; }
    void LetIndex(int32_t value) { ZOrder(value); }
    bool IsIntersectWith(const pw::Ref<qoLayer>& oLy) const;
    bool IsIntersectWith2(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight) const;
    bool IsIntersectWith3(const paintwell::RECT& tRgn) const;
    bool IsAreaVisible() const;
    bool EnsureVisible() const;

    // Own surface.
    bool HasDc() const { return hasDc_; }
    pw::Ref<paintwell::cGDIGraphics> Graphics() const { return graphics_; }
    pw::Ref<paintwell::cGraphics> GraphicsPlus() const { return graphicsPlus_; }

    // Plain properties.
    QString Name() const { return name_; }
    void LetName(const QString& value) { name_ = value; }
    bool Visible() const { return visible_; }
    void LetVisible(bool value) { visible_ = value; }
    int32_t BackStyle() const { return backStyle_; }
    void LetBackStyle(int32_t value) { backStyle_ = value; }
    bool IsContainer() const { return isContainer_; }
    void LetIsContainer(bool value);
    int32_t LyFocusAppearance() const { return focusAppearance_; }
    void LetLyFocusAppearance(int32_t value) { focusAppearance_ = value; }
    bool CannotDragBeyondTheMark() const { return cannotDragBeyondTheMark_; }
    void LetCannotDragBeyondTheMark(bool value) { cannotDragBeyondTheMark_ = value; }
    QString TooltipText() const { return tooltipText_; }
    void LetTooltipText(const QString& value) { tooltipText_ = value; }
    QString TooltipTitle() const { return tooltipTitle_; }
    void LetTooltipTitle(const QString& value) { tooltipTitle_ = value; }
    int32_t TooltipIcon() const { return tooltipIcon_; }
    void LetTooltipIcon(int32_t value) { tooltipIcon_ = value; }
    int32_t TooltipTransparentAlpha() const { return tooltipAlpha_; }
    void LetTooltipTransparentAlpha(int32_t value);

    // Tags.
    QString Tag() const { return tag_; }
    void LetTag(const QString& value) { tag_ = value; }
    pw::Variant TagVariant() const { return tagVariant_; }
    void LetTagVariant(const pw::Variant& value) { tagVariant_ = value; }
    void SetTagVariant(const pw::Variant& value) { tagVariant_ = value; }
    pw::Variant TagObject() const { return pw::Variant(tagObject_); }
    void LetTagObject(const pw::Variant& value) { tagObject_ = value.toObject(); }
    void SetTagObject(const pw::Variant& value) { LetTagObject(value); }
    int32_t TagLong() const { return tagLong_; }
    void LetTagLong(int32_t value) { tagLong_ = value; }

    // Sinker, drawer, animation.
    pw::Ref<ILayerEventSinker> EventSinker() const { return sinker_; }
    void SetEventSinker(const pw::Ref<ILayerEventSinker>& value) { sinker_ = value; }
    // Drops the sinker, and with bClearDeeply (default) every descendant's.
    void ClearEventSinker(const pw::Variant& bClearDeeply = pw::Variant::missing());
    pw::Ref<IDraw> Drawer() const { return drawer_; }
    void SetDrawer(const pw::Ref<IDraw>& value) { drawer_ = value; }
    bool IsAnimationLayer() const { return isAnimationLayer_; }
    void LetIsAnimationLayer(bool value) { isAnimationLayer_ = value; }
    pw::Ref<IAnimationPlayer> AnimationPlayer() const { return player_; }
    void SetAnimationPlayer(const pw::Ref<IAnimationPlayer>& value) { player_ = value; }
    int32_t EffectMode() const { return effectMode_; }
    void LetEffectMode(int32_t value) { effectMode_ = value; }

    // Hit testing. lLevelsDeepIn is the caller's counter, decreased by the
    // search (-1, the default, sets no limit).
    pw::Ref<qoLayer> HitTest(int32_t lXLogic, int32_t lYLogic, const pw::Variant& bIncludeHandle,
                             const pw::Variant& bDeepInCombinationContainer, pw::Variant& lLevelsDeepIn,
                             const pw::Variant& lLySelModeInCombination);
    int32_t HittestMode() const { return hittestMode_; }
    void LetHittestMode(int32_t value) { hittestMode_ = value; }
    bool CanHittestMe() const { return hittestMode_ & 1; }
    void LetCanHittestMe(bool value) { setBit(hittestMode_, 1, value); }
    bool CanHittestChildren() const { return hittestMode_ & 2; }
    void LetCanHittestChildren(bool value) { setBit(hittestMode_, 2, value); }
    bool IsCombinationContainer() const { return combinationContainer_; }
    void LetIsCombinationContainer(bool value);

    // States and marks.
    int32_t State() const;
    bool OnTrack() const { return onTrack_; }
    void LetOnTrack(bool value) { onTrack_ = value; }
    bool OnDown() const { return onDown_; }
    void LetOnDown(bool value) { onDown_ = value; }
    bool IsOnTrack() const { return onTrack_; }
    bool IsOnDown() const { return onDown_; }
    bool Selected() const { return selected_; }
    // Asks the work space to select or deselect this layer; 91 without one.
    void LetSelected(bool value);
    bool FirstSelected() const { return firstSelected_; }
    int32_t SelectMark() const;
    void LetSelectMark(int32_t value) { ParseSelectMark(value); }
    void ParseSelectMark(int32_t lMark);

    // Locks.
    int32_t LockMode() const { return lockMode_; }
    void LetLockMode(int32_t value) { lockMode_ = value; }
    void LockSize() { lockMode_ |= qoLLockSize; }
    void CancelLockSize() { lockMode_ &= ~qoLLockSize; }
    void LockPosition() { lockMode_ |= qoLLockPosition; }
    void CancelLockPosition() { lockMode_ &= ~qoLLockPosition; }
    void LockAll() { lockMode_ = qoLLockAll; }
    bool fIsLockSize() const { return lockMode_ & qoLLockSize; }
    void LetfIsLockSize(bool value) { setBit(lockMode_, qoLLockSize, value); }
    bool fIsLockPosition() const { return lockMode_ & qoLLockPosition; }
    void LetfIsLockPosition(bool value) { setBit(lockMode_, qoLLockPosition, value); }
    bool IsLockSize() const { return (lockMode_ | innerLock_) & qoLLockSize; }
    void LetIsLockSize(bool value) { LetfIsLockSize(value); }
    bool IsLockPosition() const { return (lockMode_ | innerLock_) & qoLLockPosition; }
    void LetIsLockPosition(bool value) { LetfIsLockPosition(value); }
    bool IsLockAll() const { return lockMode_ == qoLLockAll || innerLock_ == qoLLockAll; }
    void LetIsLockAll(bool value) { lockMode_ = value ? qoLLockAll : qoLLockNone; }
    void LockAllInner(int32_t lFlags, const pw::Variant& lMode = pw::Variant::missing());
    void CancelLockAllInner(int32_t lFlags) { ClearInnerLock(lFlags, -1); }

    // Move limits and drag settings, read by the work space.
    int32_t MoveLimit(int32_t lFlag, bool bIsMin) const;
    void LetMoveLimit(int32_t lFlag, bool bIsMin, int32_t value);
    int32_t MoveOrientation() const { return moveOrientation_; }
    void LetMoveOrientation(int32_t value) { moveOrientation_ = value; }
    int32_t DragDropMode() const { return dragDropMode_; }
    void LetDragDropMode(int32_t value) { dragDropMode_ = value; }
    int32_t DragBehavior() const { return dragBehavior_; }
    void LetDragBehavior(int32_t value) { dragBehavior_ = value; }
    int32_t DragMoveStep() const { return dragMoveStep_; }
    void LetDragMoveStep(int32_t value) { dragMoveStep_ = value; }
    int32_t MousePointer() const { return mousePointer_; }
    void LetMousePointer(int32_t value) { mousePointer_ = value; }
    bool CanGetFocus() const { return canGetFocus_; }
    void LetCanGetFocus(bool value) { canGetFocus_ = value; }
    bool CanDragSelectOn() const { return canDragSelectOn_; }
    void LetCanDragSelectOn(bool value) { canDragSelectOn_ = value; }

    // Info text: "name:flags|mark|selected child".
    QString GetInfo(const pw::Variant& lFlags = pw::Variant::missing()) const;
    // Checks everything it will read before it changes anything: after a
    // False answer or an error (13 for a number part that is no number) the
    // layer is as it was.
    bool ParseInfo(const QString& sInfo, const pw::Variant& lFlagsForParse = pw::Variant::missing());

    // Size handles.
    bool IsHandle() const { return isHandle_; }
    int32_t HandlesFlags() const { return handlesFlags_; }
    void LetHandlesFlags(int32_t value) { handlesFlags_ = value; }
    int32_t SizeOrientation() const { return sizeOrientation_; }
    void LetSizeOrientation(int32_t value) { sizeOrientation_ = value; }
    void AssembleHandles(const pw::Variant& bLayout = pw::Variant::missing());

    // Recorded drawing (qoMacroActionWhenEnum lWhen: 1, 2, 4 or 8; else 94).
    pw::Ref<qoLayerMacro> Macros(const pw::Variant& lWhen = pw::Variant::missing(),
                                 const pw::Variant& bBeforLayout = pw::Variant::missing());
    void ClearMacros();
    void ClearMacros2(const pw::Variant& bDeeply = pw::Variant::missing());
    bool HasMacrosFor(int32_t state) const;
    bool HasMacroType(int32_t type) const;
    // qoLyStateEnum bits during which the normal lists are not drawn.
    void DisableNormalDraw(int32_t lWhile) { normalDrawMask_ |= lWhile; }
    void EnableNormalDraw(int32_t lWhile);
    int32_t AddProjectRgn(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight,
                          const pw::Variant& bIsAbsolute = pw::Variant::missing());
    bool HasPriorityToLayout() const { return priority_; }
    void LetHasPriorityToLayout(bool value) { priority_ = value; }

    // Drawing on the own surface (nothing without one); (0, 0) is the
    // layer's top left. Draw calls the drawer, then the sinker, then Draw of
    // every child.
    void Draw();
    void DrawLabel(const pw::Ref<qoLabel>& oLb);
    void DrawPicture(const pw::Ref<pw::Picture>& oPic, const pw::Variant& X = pw::Variant::missing(),
                     const pw::Variant& Y = pw::Variant::missing(), const pw::Variant& lW = pw::Variant::missing(),
                     const pw::Variant& lH = pw::Variant::missing(),
                     const pw::Variant& bShadow = pw::Variant::missing(),
                     const pw::Variant& lShadowColor = pw::Variant::missing(),
                     const pw::Variant& lMaskColor = pw::Variant::missing());
    void DrawPicture2(const pw::Ref<pw::Picture>& oPic, int32_t X, int32_t Y, int32_t lW, int32_t lH, int32_t xSrc,
                      int32_t ySrc, const pw::Variant& clrMask = pw::Variant::missing());
    void DrawBackGround(const pw::Variant& X = pw::Variant::missing(), const pw::Variant& Y = pw::Variant::missing(),
                        const pw::Variant& lWidth = pw::Variant::missing(),
                        const pw::Variant& lHeight = pw::Variant::missing(),
                        const pw::Variant& lBackColor = pw::Variant::missing());
    void DrawGradientBackGround(
        const pw::Variant& X = pw::Variant::missing(), const pw::Variant& Y = pw::Variant::missing(),
        const pw::Variant& lWidth = pw::Variant::missing(), const pw::Variant& lHeight = pw::Variant::missing(),
        const pw::Variant& colorStart = pw::Variant::missing(), const pw::Variant& colorEnd = pw::Variant::missing(),
        const pw::Variant& Horizontal = pw::Variant::missing(), const pw::Variant& bLeft2Right = pw::Variant::missing(),
        const pw::Variant& lRepeatTimes = pw::Variant::missing());
    void DrawLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                  const pw::Variant& lBorderLine = pw::Variant::missing(),
                  const pw::Variant& lWidth = pw::Variant::missing(),
                  const pw::Variant& lColor = pw::Variant::missing());

    // Library-internal.
    int32_t MacroStateMask() const { return macroStateMask_; }
    int32_t NormalDrawMask() const { return normalDrawMask_; }
    const std::vector<ProjectRgn>& ProjectRgns() const { return projectRgns_; }
    // Draws this layer's subtree in drawing order (see qoLayerDrawing.cpp).
    void LayoutDeeply(LayoutContext& ctx, const paintwell::RECT& clip);
    // The lists a layout replays: the state's (0: none) and whether the normal ones.
    std::pair<int32_t, bool> listsDrawn() const;
    // What the pictures of the subtree within the clip that were never
    // drawn will load when it is, in drawing order.
    void CollectPictureLoads(PictureLoadsAhead& loads, const paintwell::RECT& clip) const;
    // New surfaces of the layer's size holding its subtree, its top left at (0, 0).
    void LayoutAndOutput(pw::Ref<paintwell::cGDIGraphics>& oOutGr, pw::Ref<paintwell::cGraphics>& oOutGrPlus);
    // The same for the part of the layer within part (in its own
    // coordinates): new surfaces of the part's size, its top left at (0, 0),
    // what lies outside the layer left black.
    void LayoutPartAndOutput(const paintwell::RECT& part, pw::Ref<paintwell::cGDIGraphics>& oOutGr,
                             pw::Ref<paintwell::cGraphics>& oOutGrPlus);
    // Replays one list; records that fail draw nothing and the rest go on.
    void ReplayMacros(const pw::Ref<IWorkSpace>& ws, qoLayerMacro& list, paintwell::cGDIGraphics& gr,
                      paintwell::cGraphics& grPlus, int32_t ox, int32_t oy, const paintwell::RECT& clip);
    // -1 is the layer's extent, another negative v its extent + v.
    int32_t ResolveLayerSize(int32_t value, bool width) const;
    void Init(const QString& name, int32_t x, int32_t y, int32_t width, int32_t height, bool isHandle, bool hasDc);
    paintwell::RECT Rect() const { return rect_; }
    void LetRect(const paintwell::RECT& value);
    void SetParentPtr(const pw::Ref<qoLayer>& parent) { parent_ = parent; }
    void SetWorkSpacePtr(const pw::Ref<IWorkSpace>& workSpace) { workSpace_ = workSpace; }
    void IndexValue(int32_t value) { index_ = value; }
    void OffsetDeeply(int32_t dx, int32_t dy, int32_t flags);
    void OffsetBy(int32_t dx, int32_t dy);
    void CreateSurface(int32_t width, int32_t height, bool hasDc);
    void RecreateSurface(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight);
    // The one way into a Children list; see the class comment. The layer
    // keeps its rectangle and work-space link; Nothing when refused.
    pw::Ref<qoLayer> adopt(const pw::Ref<qoLayer>& layer);
    // The parent whose Children list holds this layer (by identity), or Nothing.
    pw::Ref<qoLayer> standingParent() const;
    bool containsPoint(int32_t x, int32_t y) const;
    pw::Ref<qoLayer> HitTestInner(int32_t x, int32_t y, bool includeHandle, bool deep, int32_t& levels,
                                  int32_t selMode);
    bool SelectedFlag() const { return selected_; }
    void LetSelectedFlag(bool value) { selected_ = value; }
    bool FirstSelectedFlag() const { return firstSelected_; }
    void LetFirstSelectedFlag(bool value) { firstSelected_ = value; }
    bool FirstSelectedInCombinationFlag() const { return firstSelectedInCombination_; }
    void LetFirstSelectedInCombinationFlag(bool value) { firstSelectedInCombination_ = value; }
    bool CombinationContainerFlag() const { return IsCombinationContainer(); }
    void LetCombinationContainerFlag(bool value) { LetIsCombinationContainer(value); }
    bool OnTrackState() const { return onTrack_; }
    void LetOnTrackState(bool value) { onTrack_ = value; }
    bool OnDownState() const { return onDown_; }
    void LetOnDownState(bool value) { onDown_ = value; }
    bool HandleFlag() const { return isHandle_; }
    int32_t HandleMark() const { return handleMark_; }
    int32_t InnerLockMode() const { return innerLock_; }
    void LetInnerLockMode(int32_t value) { innerLock_ = value; }
    bool fIsInnerLockSize() const { return innerLock_ & qoLLockSize; }
    void LetfIsInnerLockSize(bool value) { setBit(innerLock_, qoLLockSize, value); }
    bool fIsInnerLockPosition() const { return innerLock_ & qoLLockPosition; }
    void LetfIsInnerLockPosition(bool value) { setBit(innerLock_, qoLLockPosition, value); }
    bool IsInnerLockAll() const { return innerLock_ == qoLLockAll; }
    void LetIsInnerLockAll(bool value) { innerLock_ = value ? qoLLockAll : qoLLockNone; }
    void SetInnerLock(int32_t flags, int32_t mode);
    void ClearInnerLock(int32_t flags, int32_t depth);
    void RebuildHandles(bool locked, int32_t appearance);
    void AddHandle(bool locked, const QString& name, int32_t x, int32_t y, int32_t cursor);
    void PaintHandle(const pw::Ref<IWorkSpace>& ws, paintwell::cGDIGraphics& gr, paintwell::cGraphics& grPlus,
                     int32_t ox, int32_t oy, const paintwell::RECT& clip) const;
    int32_t AnimationLayersBefore() const { return animationLayersBefore_; }
    void LetAnimationLayersBefore(int32_t value) { animationLayersBefore_ = value; }

    const pw::MemberTable* memberTable() const override;

private:
    static void setBit(int32_t& bits, int32_t bit, bool on) { bits = on ? (bits | bit) : (bits & ~bit); }
    pw::Ref<qoLayer> makeChild(const QString& name, int32_t x, int32_t y, int32_t width, int32_t height,
                               const pw::Variant& hasDc);
    bool canAdopt(const qoLayer& layer) const;
    int32_t relativeLeft(int32_t relativeTo) const;
    int32_t relativeTop(int32_t relativeTo) const;

    QString name_;
    int32_t index_ = 0;
    pw::WeakRef<qoLayer> parent_;
    pw::WeakRef<IWorkSpace> workSpace_;
    pw::Ref<qoLayers> children_;
    pw::Ref<qoLayers> handles_;
    paintwell::RECT rect_;
    bool hasDc_ = false;
    pw::Ref<paintwell::cGDIGraphics> graphics_;
    pw::Ref<paintwell::cGraphics> graphicsPlus_;
    pw::Ref<ILayerEventSinker> sinker_;
    pw::Ref<IDraw> drawer_;
    bool visible_ = true;
    int32_t backStyle_ = qoBackStyleOpaque;
    int32_t focusAppearance_ = -1;
    int32_t hittestMode_ = qoLyHittestAll;
    bool combinationContainer_ = false;
    bool isContainer_ = true;
    bool selected_ = false;
    bool firstSelected_ = false;
    bool firstSelectedInCombination_ = false;
    bool onTrack_ = false;
    bool onDown_ = false;
    int32_t lockMode_ = qoLLockNone;
    int32_t innerLock_ = qoLLockNone;
    int32_t moveOrientation_ = qoOrientationBoth;
    int32_t minX_ = -1, maxX_ = -1, minY_ = -1, maxY_ = -1;
    int32_t moveLimitMask_ = 0;
    int32_t dragDropMode_ = qoLyDDDragDrop;
    int32_t dragBehavior_ = qoLDBMoveAfterDrag;
    int32_t dragMoveStep_ = -1;
    bool cannotDragBeyondTheMark_ = false;
    int32_t mousePointer_ = qoMPDefault;
    bool canGetFocus_ = true;
    bool canDragSelectOn_ = false;
    int32_t handlesFlags_ = qoLHdBoth;
    int32_t sizeOrientation_ = qoLSizeBoth;
    bool isHandle_ = false;
    int32_t handleMark_ = 0;
    bool isAnimationLayer_ = false;
    pw::Ref<IAnimationPlayer> player_;
    int32_t animationLayersBefore_ = 0;
    int32_t effectMode_ = qoLEMNone;
    QString tooltipText_;
    QString tooltipTitle_;
    int32_t tooltipIcon_ = qoIconInfo;
    int32_t tooltipAlpha_ = 100;
    QString tag_;
    pw::Variant tagVariant_;
    pw::Ref<pw::Object> tagObject_;
    int32_t tagLong_ = 0;
    // Recorded lists by state (1, 2, 4, 8), after then before.
    std::array<pw::Ref<qoLayerMacro>, 8> macros_;
    int32_t macroStateMask_ = 0;
    int32_t normalDrawMask_ = 0;
    std::vector<ProjectRgn> projectRgns_;
    bool priority_ = false;
};

}  // namespace layerdeck
