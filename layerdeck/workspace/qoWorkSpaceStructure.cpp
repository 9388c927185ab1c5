// The structural commands: drawing order, grouping into a combination
// container and back, and deletion. Layers are moved and removed by
// identity (names need not be unique); names appear only in the events.

#include "layerdeck/workspace/qoWorkSpace.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/GuidText.h"

#include <algorithm>

namespace layerdeck {

namespace {

// Changes the layer tree for the current selection: reorders siblings, moves them into a
// combination container or back out, and deletes them. The commands start from the first selected
// layer and its parent in s_, or from a layer passed in, and rework the parent's child list before
// the layout step. Combining and cancelling mirror each other, both carrying the selection across
// the move. Handlers run in the middle of several commands, so state is read again after them.
paintwell::RECT unionOfLayers(const LayerList& layers)
{
    // The first layer seeds the union, so the list must not be empty; CombineSelected returns
    // before this when it has no members.
    paintwell::RECT u = layers.front()->Rect();
    for (const auto& layer : layers) {
        const paintwell::RECT r = layer->Rect();
        u = {.Left = std::min(u.Left, r.Left),
             .Top = std::min(u.Top, r.Top),
             .Right = std::max(u.Right, r.Right),
             .Bottom = std::max(u.Bottom, r.Bottom)};
    }
    return u;
}

}  // namespace

// Climbs from oLy until the parent is oAncestor and answers the layer just below it. With A
// holding B and B holding C, asking for C under A gives B, and B under A gives B itself; A under A
// gives none.
pw::Ref<qoLayer> qoWorkSpace::ChildOfAncestor(const pw::Ref<qoLayer>& oLy, const pw::Ref<qoLayer>& oAncestor)
{
    // Ends at the root: a layer outside oAncestor answers none.
    for (pw::Ref<qoLayer> at = oLy; at;) {
        pw::Ref<qoLayer> parent = at->standingParent();
        if (parent && parent == oAncestor) return at;
        at = parent;
    }
    return {};
}

// Moves the selected children to one end of their level as a block, each group keeping its present
// order. Nothing happens without a selection or when the whole level is selected, since then there
// is nothing to move past.
bool qoWorkSpace::BringSelectedTo(bool bBack, bool bLayout)
{
    // Event handlers may drop the last outside reference to the work space; this one keeps it
    // alive until the command returns.
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> first = s_.firstSelect, level = s_.firstSelectParent;
    if (!first || !level) return false;
    const pw::Ref<qoLayers> children = level->Children(), selectedList = children->SelectedLayers();
    if (selectedList->Count() == children->Count()) return false;
    const QString oldNames = children->GetNamesList(false, QStringLiteral(","));
    LayerList selected = selectedList->snapshot(), others;
    for (const auto& child : children->snapshot())
        if (selectedList->positionOf(child.get()) < 0) others.push_back(child);
    s_.sortKey = 2;
    auto byIndex = [this](const pw::Ref<qoLayer>& a, const pw::Ref<qoLayer>& b) {
        pw::Variant x(a), y(b);
        return Compare(x, y) < 0;
    };
    std::stable_sort(selected.begin(), selected.end(), byIndex);
    std::stable_sort(others.begin(), others.end(), byIndex);
    // Refused (and nothing reported) only when the selected list is stale.
    if (!children->Rearrange(selected, others, bBack)) return false;
    const QString newNames = children->GetNamesList(false, QStringLiteral(","));
    layoutStep(bLayout);
    pw::Args args{pw::Variant(bBack), pw::Variant(oldNames), pw::Variant(newNames)};
    raise("AfterBringTo", args);
    return true;
}

// Moves one layer lCount places, towards index 0 when bBack is set. A target outside the level is
// refused, not clamped: among 6 children, index 4 moved back by 3 lands on 1, while forward by 3
// would be 7, above 5, and answers false.
bool qoWorkSpace::ShiftLayerOrder(const pw::Ref<qoLayer>& oLy, int32_t lCount, bool bBack, bool bLayout)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> layer = oLy;
    const pw::Ref<qoLayer> parent = layer ? layer->standingParent() : nullptr;
    if (!parent) return false;
    const int32_t oldIndex = layer->Index();
    const int32_t newIndex = bBack ? oldIndex - lCount : oldIndex + lCount;
    if (newIndex < 0 || newIndex > parent->Children()->Count() - 1) return false;
    layer->ZOrder(newIndex);
    layoutStep(bLayout);
    pw::Args args{pw::Variant(layer), pw::Variant(oldIndex), pw::Variant(newIndex)};
    raise("AfterBringTo2", args);
    return true;
}

pw::Ref<qoLayer> qoWorkSpace::CombineSelected(bool bLayout)
{
    if (!s_.attached || !s_.firstSelect || !s_.firstSelectParent) return {};
    pw::Ref<qoWorkSpace> keep(this);
    // Containers are not nested by this command: the one holding the selection answers.
    if (s_.firstSelectParent->IsCombinationContainer()) return s_.firstSelectParent;
    // Notice only: grouping cannot be refused.
    selectionRefused("BeforeSelChange");
    selectionRefused("BeforeFirstSelChange");
    // What the handlers left: attached, with a selection at a plain level.
    const pw::Ref<qoLayer> first = s_.firstSelect, level = s_.firstSelectParent;
    if (!s_.attached || !first || !level || level->IsCombinationContainer()) return {};
    const pw::Ref<qoLayers> selectedList = level->Children()->SelectedLayers();
    // Gathered by walking the children, not the selected list, so the members enter the container
    // in their child order whatever order they were selected in.
    LayerList members;
    for (const auto& child : level->Children()->snapshot())
        if (selectedList->positionOf(child.get()) >= 0) members.push_back(child);
    if (members.empty()) return {};
    const paintwell::RECT u = unionOfLayers(members);
    const pw::Ref<qoLayer> container =
        level->AppendChild3(pw::newGuidText(), u.Left, u.Top, u.Right - u.Left, u.Bottom - u.Top, false);
    container->LetCombinationContainerFlag(true);
    for (const auto& member : members) {
        member->Handles()->Clear();
        member->LetSelectedFlag(false);
        member->LetFirstSelectedFlag(false);
        container->adopt(member);  // out of the level's lists, which renumber
    }
    if (s_.firstSelectedInCombination) ClearSelectionInCombination(s_.firstSelectedInCombination, first);
    selectedList->Clear();
    container->SetInnerLock(2, 3);
    // Only a first layer that really moved becomes the selection inside the container.
    if (first->standingParent() == container) {
        first->ParseSelectMark(qoLMNormalSelect | qoLMNormalFirstSelect | qoLMNormalFirstSelectInCombination);
        rebuildHandles(first);
        container->Children()->SelectedLayers()->AddItem(first);
        s_.firstSelectedInCombination = first;
    }
    markSelected(container, true);
    ChangeFocusLayer(container);
    raise("AfterFirstSelChange");
    raise("AfterSelChange");
    requestFullRedraw();
    layoutStep(bLayout);
    return container;
}

// Dissolves the selected container: its members go back to the level and become the selection
// there. It acts only when the container is the sole selected layer; fits is asked again after the
// notices because handlers may have changed that.
void qoWorkSpace::CancelCombineForSelected(bool bLayout)
{
    auto fits = [this] {
        return s_.attached && s_.firstSelect && s_.firstSelectParent && s_.firstSelect->IsCombinationContainer() &&
               s_.firstSelectParent->Children()->SelectedLayers()->Count() <= 1;
    };
    if (!fits()) return;
    pw::Ref<qoWorkSpace> keep(this);
    selectionRefused("BeforeSelChange");
    selectionRefused("BeforeFirstSelChange");
    if (!fits()) return;
    const pw::Ref<qoLayer> container = s_.firstSelect, level = s_.firstSelectParent;
    container->ClearInnerLock(2, 1);
    // focus becomes the first selected member, keepInner a selection lying deeper. If the
    // container holds A and B, and A holds X, then a selected B gives focus B, while a selected X
    // gives focus A and keepInner X.
    pw::Ref<qoLayer> focus, keepInner;
    const pw::Ref<qoLayers> innerList = container->Children()->SelectedLayers();
    if (innerList->Count() > 0) {
        const pw::Ref<qoLayer> inner = innerList->items().front();
        if (inner->standingParent() == container) {
            focus = inner;
        } else {
            keepInner = inner;
            focus = ChildOfAncestor(inner, container);
        }
    }
    ResetLayerSelection(container, level);
    level->Children()->removeLayer(container.get());
    const LayerList members = container->Children()->snapshot();
    const pw::Ref<qoLayers> levelSelected = level->Children()->SelectedLayers();
    for (size_t i = 0; i < members.size(); ++i) {
        const pw::Ref<qoLayer>& member = members[i];
        if (!focus && i == 0) focus = member;
        member->LetSelectedFlag(true);
        member->LetFirstSelectedFlag(member == focus);
        member->LetFirstSelectedInCombinationFlag(false);
        rebuildHandles(member);
        level->adopt(member);
        levelSelected->AddItem(member);
    }
    // The deeper inner selection stays only where an inner selection may stand.
    if (keepInner && focus && focus->IsCombinationContainer()) {
        keepInner->ParseSelectMark(qoLMNormalSelect | qoLMNormalFirstSelect | qoLMNormalFirstSelectInCombination);
        rebuildHandles(keepInner);
        focus->Children()->SelectedLayers()->AddItem(keepInner);
        s_.firstSelectedInCombination = keepInner;
    }
    // The loop falls back to the first member, so focus is still none here only if the container
    // had no members.
    if (focus)
        ChangeFocusLayer(focus);
    else
        ChangeFocusLayer(nullptr, nullptr);
    raise("AfterFirstSelChange");
    raise("AfterSelChange");
    requestFullRedraw();
    layoutStep(bLayout);
}

// Lists the selected layers before clearing the selection, as the list is needed for the removal
// afterwards. An answer of -1 from ClearSelectedLayers stops it with nothing removed.
bool qoWorkSpace::removeSelectedLayers()
{
    const pw::Ref<qoLayer> level = s_.firstSelectParent;
    if (!s_.firstSelect || !level) return false;
    const LayerList noted = level->Children()->SelectedLayers()->snapshot();
    if (ClearSelectedLayers() == -1) return false;
    for (const auto& layer : noted) level->Children()->removeLayer(layer.get());
    return true;
}

// Deletes, then selects a successor: the first remaining sibling, or the parent if the level is
// now empty. Deleting A from A, B, C selects B; deleting all three selects their parent, unless
// that is the root, in which case nothing is selected.
void qoWorkSpace::DeleteSelected(bool bLayout)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> level = s_.firstSelectParent;
    if (!removeSelectedLayers()) return;
    const pw::Ref<qoLayers> rest = level->Children();
    const pw::Ref<qoLayer> next = rest->Count() > 0 ? rest->Item(0) : level;
    // A refusal by a handler stops only the new selection; the layers are already gone, so the
    // layout step still runs.
    if (next == s_.root || !s_.root || selectionRefused("BeforeSelChange") ||
        selectionRefused("BeforeFirstSelChange")) {
        layoutStep(bLayout);
        return;
    }
    const pw::Ref<qoLayer> parent = next->standingParent();
    if (!parent) {  // a handler took it out of the tree
        layoutStep(bLayout);
        return;
    }
    if (s_.firstSelect) resetLevel();  // a handler selected meanwhile
    markSelected(next, true);
    ChangeFocusLayer(next, parent);
    raise("AfterFirstSelChange");
    raise("AfterSelChange");
    layoutStep(bLayout);
}

void qoWorkSpace::DeleteSelectedDirectly(bool bLayout)
{
    pw::Ref<qoWorkSpace> keep(this);
    if (removeSelectedLayers()) layoutStep(bLayout);
}

}  // namespace layerdeck
