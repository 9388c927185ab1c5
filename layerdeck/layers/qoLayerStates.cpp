// qoLayer: hit testing, states, selection marks, locks, move limits and the
// info text.

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/Error.h"
#include "platform/Flags.h"

#include <QStringList>

namespace layerdeck {

// The right and bottom edges are outside: a rectangle from Left 10 to Right 20 holds x 10 to 19,
// so layers that touch share no point. One with no width or height holds none.
bool qoLayer::containsPoint(int32_t x, int32_t y) const
{
    return x >= rect_.Left && x < rect_.Right && y >= rect_.Top && y < rect_.Bottom;
}

namespace {
// The first of the layer's handles, last to first, that the point hits.
pw::Ref<qoLayer> hitHandle(const pw::Ref<qoLayers>& handles, int32_t x, int32_t y)
{
    if (!handles) return {};
    const LayerList& items = handles->items();
    // Later layers are drawn above earlier ones, so walking backwards finds the handle that is on
    // top.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // Each handle gets an unlimited counter of its own, so looking at handles uses up none of
        // the caller's levels.
        int32_t fresh = -1;
        if (auto hit = (*it)->HitTestInner(x, y, true, false, fresh, qoLSMInAllPosteritiesWhileInCombination))
            return hit;
    }
    return {};
}
}  // namespace

// The steps keep their published order; levels is one counter for the whole
// search and is never restored.
pw::Ref<qoLayer> qoLayer::HitTestInner(int32_t x, int32_t y, bool includeHandle, bool deep, int32_t& levels,
                                       int32_t selMode)
{
    // A layer dropped here takes its own handles and everything below it out of this search.
    if (!visible_ || hittestMode_ == qoLyHittestNone) return {};
    // Handles come before the test of the rectangle, since a handle may lie wholly or partly
    // outside its layer.
    if (includeHandle)
        if (auto hit = hitHandle(handles_, x, y)) return hit;
    if (!containsPoint(x, y)) return {};
    // These cases answer with the layer itself and never look at its children. A combination
    // container is taken as a whole unless the search goes deep.
    if (hittestMode_ == qoLyHittestMe || (!deep && combinationContainer_) || isHandle_) return pw::Ref<qoLayer>(this);
    const LayerList children = children_ ? children_->items() : LayerList();
    // The children's handles get a pass of their own before any child's body, so a handle of a
    // lower child wins over the body of a sibling drawn above it.
    if (includeHandle)
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (auto hit = hitHandle((*it)->handles_, x, y)) return hit;
    // The children still count as hit one by one, but a container among them is then taken as a
    // whole. With container A holding container B holding C, a deep search from A over C gives B.
    // Recursive calls pass the other mode, so this acts only on the layer where the search began.
    if (selMode == qoLSMInAllChildrenWhileInCombination && combinationContainer_) deep = false;
    bool testChildren = true;
    // -1 means no limit. A start value of 1 drops to 0 here and the layer answers without its
    // children; 2 drops to 1 and the children are tested.
    if (levels != -1) testChildren = --levels > 0;
    pw::Ref<qoLayer> found;
    if (testChildren)
        for (auto it = children.rbegin(); it != children.rend() && !found; ++it)
            found = (*it)->HitTestInner(x, y, includeHandle, deep, levels, qoLSMInAllPosteritiesWhileInCombination);
    if (found) return found;
    // In the children-only mode a point that misses every child hits nothing, so the caller goes
    // on to the layers beneath.
    return hittestMode_ == qoLyHittestChildren ? pw::Ref<qoLayer>() : pw::Ref<qoLayer>(this);
}

pw::Ref<qoLayer> qoLayer::HitTest(int32_t lXLogic, int32_t lYLogic, const pw::Variant& bIncludeHandle,
                                  const pw::Variant& bDeepInCombinationContainer, pw::Variant& lLevelsDeepIn,
                                  const pw::Variant& lLySelModeInCombination)
{
    // A missing argument becomes -1, no limit. A given one is also an answer: the count left after
    // the search is written back to it.
    int32_t levels = lLevelsDeepIn.isMissing() ? -1 : lLevelsDeepIn.toLong();
    const bool includeHandle = !bIncludeHandle.isMissing() && bIncludeHandle.toBool();
    const bool deep = !bDeepInCombinationContainer.isMissing() && bDeepInCombinationContainer.toBool();
    const int32_t selMode = lLySelModeInCombination.isMissing() ? int32_t(qoLSMInAllPosteritiesWhileInCombination)
                                                                : lLySelModeInCombination.toLong();
    pw::Ref<qoLayer> hit = HitTestInner(lXLogic, lYLogic, includeHandle, deep, levels, selMode);
    if (!lLevelsDeepIn.isMissing()) lLevelsDeepIn = levels;
    return hit;
}

// Also replaces the hit test mode, so a mode chosen by the caller must be set after this call.
void qoLayer::LetIsCombinationContainer(bool value)
{
    combinationContainer_ = value;
    hittestMode_ = value ? qoLyHittestChildren : qoLyHittestAll;
}

int32_t qoLayer::State() const
{
    return (onDown_ ? qoLyOnMouseDown : 0) | (onTrack_ ? qoLyOnTrack : 0) | (firstSelected_ ? qoLyOnFocus : 0);
}

// Writes no field here. The work space carries out the selection, so a layer outside any work
// space raises an error.
void qoLayer::LetSelected(bool value)
{
    pw::Ref<IWorkSpace> ws = WorkSpace();
    if (!ws) pw::raise(pw::err::kObjectNotSet);
    ws->SetLayerSelected(pw::Ref<qoLayer>(this), value);
}

int32_t qoLayer::SelectMark() const
{
    return (selected_ ? qoLMNormalSelect : 0) | (firstSelected_ ? qoLMNormalFirstSelect : 0) |
           (firstSelectedInCombination_ ? qoLMNormalFirstSelectInCombination : 0);
}

// Reverse of SelectMark. A bit that is absent clears its field, and neither the work space nor a
// selected-layers list is told.
void qoLayer::ParseSelectMark(int32_t lMark)
{
    selected_ = lMark & qoLMNormalSelect;
    firstSelected_ = lMark & qoLMNormalFirstSelect;
    firstSelectedInCombination_ = lMark & qoLMNormalFirstSelectInCombination;
}

void qoLayer::LockAllInner(int32_t lFlags, const pw::Variant& lMode)
{
    SetInnerLock(lFlags, lMode.isMissing() ? int32_t(qoLLockAll) : lMode.toLong());
}

// Children are always called with qoLLockAll, whatever flags the first call had, and they take the
// same mode.
void qoLayer::SetInnerLock(int32_t flags, int32_t mode)
{
    if (flags & qoLLockCurrent) innerLock_ = mode;
    if (flags >= qoLLockPosterities && children_)
        for (const auto& child : children_->items()) child->SetInnerLock(qoLLockAll, mode);
}

// depth counts combination containers, not tree levels; -1 sets no limit. With depth 1 an outer
// container lowers it to 0 and passes it on; a container inside clears its own lock and stops, so
// its children keep theirs. Plain layers pass depth on unchanged.
void qoLayer::ClearInnerLock(int32_t flags, int32_t depth)
{
    if (flags & qoLLockCurrent) innerLock_ = qoLLockNone;
    if (flags < qoLLockPosterities) return;
    if (depth != -1 && combinationContainer_) {
        if (depth == 0) return;
        --depth;
    }
    if (children_)
        for (const auto& child : children_->items()) child->ClearInnerLock(qoLLockAll, depth);
}

int32_t qoLayer::MoveLimit(int32_t lFlag, bool bIsMin) const
{
    // Every bit asked for must have been set through LetMoveLimit, otherwise the answer is -1.
    if ((lFlag & moveLimitMask_) != lFlag) return -1;
    if (lFlag == qoOrientationNS) return bIsMin ? minY_ : maxY_;
    return bIsMin ? minX_ : maxX_;
}

void qoLayer::LetMoveLimit(int32_t lFlag, bool bIsMin, int32_t value)
{
    moveLimitMask_ |= lFlag;
    int32_t& slot = lFlag == qoOrientationNS ? (bIsMin ? minY_ : maxY_) : (bIsMin ? minX_ : maxX_);
    slot = value;
}

// Writes name:flags|mark|child. Parts not asked for stay empty but keep their separators, because
// ParseInfo insists on three parts. The child is the first selected one, and is named only while
// this layer is itself the first selected.
QString qoLayer::GetInfo(const pw::Variant& lFlags) const
{
    const int32_t flags = lFlags.isMissing() ? int32_t(qoLIFAll) : lFlags.toLong();
    QString mark, child;
    if (flags & qoLIFSelMark) mark = QString::number(SelectMark());
    if ((flags & qoLIFSelMarkInCombination) && firstSelected_ && children_) {
        pw::Ref<qoLayers> selected = children_->SelectedLayers();
        if (selected->Count() > 0) child = selected->items().front()->Name();
    }
    return name_ + ':' + QString::number(flags) + '|' + mark + '|' + child;
}

bool qoLayer::ParseInfo(const QString& sInfo, const pw::Variant& lFlagsForParse)
{
    const int32_t parseFlags = lFlagsForParse.isMissing() ? int32_t(qoLIFAll) : lFlagsForParse.toLong();
    const qsizetype colon = sInfo.indexOf(':');
    if (colon < 0) return false;
    const QString name = sInfo.left(colon);
    const QString rest = sInfo.mid(colon + 1);
    if (name.isEmpty() || rest.isEmpty()) return false;
    const QStringList parts = rest.split('|');
    if (parts.size() != 3) return false;

    // Everything read is checked first, so a refusal or an error changes nothing.
    bool readMark = false, readChild = false;
    // The flags in the text are read as bit positions, 0 for the mark and 1 for the child. A part
    // is used only if both these flags and the caller's ask for it.
    const pw::Array bits = pw::compriseBits(pw::Variant(parts[0]).toLong(), true);
    for (const pw::Variant& bit : bits.items()) {
        if (bit.toLong() == 0 && (parseFlags & qoLIFSelMark)) readMark = true;
        if (bit.toLong() == 1 && (parseFlags & qoLIFSelMarkInCombination)) readChild = !parts[2].isEmpty();
    }
    const int32_t mark = readMark ? pw::Variant(parts[1]).toLong() : 0;
    pw::Ref<IWorkSpace> ws;
    pw::Ref<qoLayer> child;
    if (readChild) {
        // The work space is fetched before anything changes, because the child's handles are
        // rebuilt from its lock state and focus appearance.
        ws = WorkSpace();
        if (!ws) return false;
        // A name that finds no layer is no refusal: the child step is skipped and the rest still
        // applies.
        child = Children()->FindLayer(parts[2]);
    }

    name_ = name;
    if (readMark) ParseSelectMark(mark);
    if (child) {
        child->ParseSelectMark(qoLMNormalSelect | qoLMNormalFirstSelect | qoLMNormalFirstSelectInCombination);
        child->RebuildHandles(ws->IsLocked(), ws->LyFocusAppearance());
        pw::Ref<qoLayers> selected = Children()->SelectedLayers();
        // Parsing the same text twice must not list the child twice.
        if (selected->positionOf(child.get()) < 0) selected->AddItem(child);
    }
    return true;
}

}  // namespace layerdeck
