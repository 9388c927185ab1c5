// The work space's selection: one level of sibling layers, its first-selected
// layer and the inner selection of a selected combination container.
//
// Every procedure that raises an event or calls a sinker holds the work
// space for the call (a handler may drop the last reference) and reads the
// state again afterwards: a handler may change the tree or the selection,
// and a detach (no root any more) ends the procedure as a refusal would.

#include "layerdeck/workspace/qoWorkSpace.h"

#include "layerdeck/layers/qoLayers.h"

#include <exception>

namespace layerdeck {

namespace {

// The text before the first ":" of a name or a GetInfo text.
QString selectionNamePart(const QString& entry)
{
    // A text without a colon is taken whole: "Title" stays "Title", "Title:abc" gives "Title", and
    // ":abc" gives an empty name because the colon is at 0.
    const qsizetype colon = entry.indexOf(':');
    return colon < 0 ? entry : entry.left(colon);
}

// Whether the layer lies strictly inside the container, walking up to the root.
bool liesInsideContainer(const pw::Ref<qoLayer>& layer, const pw::Ref<qoLayer>& container)
{
    // The walk starts at the parent, so a layer does not lie inside itself. A null layer or null
    // container gives false.
    for (pw::Ref<qoLayer> at = layer ? layer->standingParent() : nullptr; at; at = at->standingParent())
        if (at == container) return true;
    return false;
}

}  // namespace

// --- Helpers -----------------------------------------------------------------

bool qoWorkSpace::selectionRefused(const char* event)
{
    // The caller holds the work space; the root tells whether it was detached.
    const pw::Ref<qoLayer> root = s_.root;
    // The handler receives one argument that starts as false and refuses by setting it to true. A
    // missing root, or one other than that held before the event, also counts as refusal, so after
    // a false result callers may use s_.root without a check.
    pw::Args args{pw::Variant(false)};
    raise(event, args);
    return args[0].toBool() || !s_.root || s_.root != root;
}

void qoWorkSpace::rebuildHandles(const pw::Ref<qoLayer>& layer)
{
    if (layer) layer->RebuildHandles(s_.isLocked, s_.lyFocusAppearance);
}

// Sets the flags and enters the layer in its parent's selected list, skipping the entry if it is
// already there. With first false an existing first-selected flag is left as it is. It does not
// touch s_.firstSelect; callers that pass true follow up with ChangeFocusLayer.
void qoWorkSpace::markSelected(const pw::Ref<qoLayer>& layer, bool first)
{
    layer->LetSelectedFlag(true);
    if (first) layer->LetFirstSelectedFlag(true);
    rebuildHandles(layer);
    if (const pw::Ref<qoLayer> parent = layer->Parent()) {
        const pw::Ref<qoLayers> list = parent->Children()->SelectedLayers();
        if (list->positionOf(layer.get()) < 0) list->AddItem(layer);
    }
}

void qoWorkSpace::requestFullRedraw()
{
    if (s_.root) RequestRedraw(true, nullptr);
}

void qoWorkSpace::layoutStep(bool bLayout)
{
    // Tested again here because the handlers run by the calling procedure may have detached the
    // work space.
    if (bLayout && s_.attached) LayoutArea();
}

// Unmarks the whole current level without raising a selection event or asking a handler. It
// returns how many layers stood in the list; a first-selected layer outside it is reset but not
// counted. s_.firstSelect and s_.firstSelectParent keep their values, so the caller must move the
// focus afterwards.
int32_t qoWorkSpace::resetLevel()
{
    int32_t n = 0;
    if (const pw::Ref<qoLayer> parent = s_.firstSelectParent) {
        const pw::Ref<qoLayers> list = parent->Children()->SelectedLayers();
        for (const auto& layer : list->snapshot()) {
            // The null parent keeps the layer from being taken out of the list one by one; the
            // list is cleared in one go after the loop.
            ResetLayerSelection(layer, nullptr);
            ++n;
        }
        list->Clear();
    }
    // A first-selected layer outside the level's list (moved away meanwhile).
    if (s_.firstSelect && s_.firstSelect->SelectedFlag()) ResetLayerSelection(s_.firstSelect, s_.firstSelect->Parent());
    return n;
}

// Takes the first-selected mark from the current layer, which stays selected and in its list.
// s_.firstSelect still names it afterwards, so the ChangeFocusLayer that follows can send it
// LostFocus.
void qoWorkSpace::demoteFirst()
{
    const pw::Ref<qoLayer> old = s_.firstSelect;
    if (!old) return;
    old->LetFirstSelectedFlag(false);
    if (s_.firstSelectedInCombination) ClearSelectionInCombination(s_.firstSelectedInCombination, old);
    rebuildHandles(old);
}

// Makes inner the one selected layer within the container, after unmarking the previous inner one.
// The inner layer may lie several levels down, yet it is entered in the list of the container's
// direct children. Other procedures rely on this when they take the front of that list as the
// inner selection.
void qoWorkSpace::setInnerSelection(const pw::Ref<qoLayer>& container, const pw::Ref<qoLayer>& inner)
{
    if (const pw::Ref<qoLayer> old = s_.firstSelectedInCombination) {
        old->Handles()->Clear();
        old->ParseSelectMark(0);
        s_.firstSelectedInCombination = nullptr;
    }
    container->Children()->SelectedLayers()->Clear();
    inner->ParseSelectMark(qoLMNormalSelect | qoLMNormalFirstSelect | qoLMNormalFirstSelectInCombination);
    rebuildHandles(inner);
    container->Children()->SelectedLayers()->AddItem(inner);
    s_.firstSelectedInCombination = inner;
}

// Applies the text to the layer and reports whether the layer is selected afterwards. ParseInfo
// may throw, in which case nothing after it runs.
bool qoWorkSpace::takeParsedSelection(const pw::Ref<qoLayer>& layer, const QString& info)
{
    layer->ParseInfo(info, int32_t(qoLIFAll));
    if (!layer->SelectedFlag()) {
        ResetLayerSelection(layer, nullptr);  // no stray first-selected or inner marks
        return false;
    }
    // Passing false keeps whatever first-selected flag the text has set; the caller reads that
    // flag and decides about the focus.
    markSelected(layer, false);
    return true;
}

paintwell::RECT qoWorkSpace::NormalizeRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Corners may come in either order: (30, 5, 10, 20) becomes Left 10, Top 5, Right 30, Bottom
    // 20.
    return {.Left = std::min(x1, x2), .Top = std::min(y1, y2), .Right = std::max(x1, x2), .Bottom = std::max(y1, y2)};
}

// --- Library-internal procedures ---------------------------------------------

void qoWorkSpace::ChangeFocusLayer(const pw::Ref<qoLayer>& oLy)
{
    pw::Ref<qoWorkSpace> keep(this);
    // The copies matter because the arguments are references and the sinker called next may change
    // what they refer to. LostFocus runs while s_.firstSelect still names the old layer, GotFocus
    // once it names the new one. This overload leaves s_.firstSelectParent alone, so it suits a
    // change within one level.
    const pw::Ref<qoLayer> layer = oLy, old = s_.firstSelect;
    if (old)
        if (const auto sinker = old->EventSinker()) sinker->LostFocus(old);
    if (!s_.root) return;  // detached by the sinker
    s_.firstSelect = layer;
    if (layer)
        if (const auto sinker = layer->EventSinker()) sinker->GotFocus(layer, old);
}

// Also moves the level. Both members are set before GotFocus, so the sinker sees a matching layer
// and parent. Passing two nulls ends the selection and still sends LostFocus to the old layer.
void qoWorkSpace::ChangeFocusLayer(const pw::Ref<qoLayer>& oLy, const pw::Ref<qoLayer>& oParent)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> layer = oLy, parent = oParent, old = s_.firstSelect;
    if (old)
        if (const auto sinker = old->EventSinker()) sinker->LostFocus(old);
    if (!s_.root) return;
    s_.firstSelect = layer;
    s_.firstSelectParent = parent;
    if (layer)
        if (const auto sinker = layer->EventSinker()) sinker->GotFocus(layer, old);
}

// Removes handles, marks and inner selection from one layer. With a null parent the selected list
// is left to the caller. s_.firstSelect is not changed here, so a caller resetting that layer must
// set the focus itself.
void qoWorkSpace::ResetLayerSelection(const pw::Ref<qoLayer>& oLy, const pw::Ref<qoLayer>& oParent)
{
    const pw::Ref<qoLayer> layer = oLy, parent = oParent;
    if (!layer) return;
    if (layer->IsCombinationContainer()) {
        // The list of a combination container holds its inner selection, which has to go along
        // with the container's own.
        const pw::Ref<qoLayers> inner = layer->Children()->SelectedLayers();
        if (inner->Count() > 0) ClearSelectionInCombination(inner->items().front(), layer);
    }
    layer->Handles()->Clear();
    layer->ParseSelectMark(0);
    // By identity: names need not be unique. Index stays the place among the children.
    if (parent) parent->Children()->SelectedLayers()->removeLayerItem(layer.get());
}

void qoWorkSpace::ClearSelectionInCombination(const pw::Ref<qoLayer>& oInner, const pw::Ref<qoLayer>& oContainer)
{
    // demoteFirst passes s_.firstSelectedInCombination itself as the argument, and that member is
    // set to null below; the copy keeps the layer alive until the end.
    const pw::Ref<qoLayer> inner = oInner, container = oContainer;
    if (inner) {
        inner->Handles()->Clear();
        inner->ParseSelectMark(0);
    }
    if (container) container->Children()->SelectedLayers()->Clear();
    s_.firstSelectedInCombination = nullptr;
    requestFullRedraw();
}

// Returns the number of layers deselected, 0 if there was no first-selected layer, or -1 if a
// handler refused or the level has no selected list to clear. Callers that go on to select
// something stop at -1.
int32_t qoWorkSpace::ClearSelectedLayers()
{
    pw::Ref<qoWorkSpace> keep(this);
    if (!s_.firstSelect) return 0;
    if (!s_.firstSelectParent || s_.firstSelectParent->Children()->SelectedLayers()->Count() == 0) return -1;
    if (selectionRefused("BeforeSelChange") || selectionRefused("BeforeFirstSelChange")) return -1;
    if (!s_.firstSelect) return 0;  // a handler cleared it already
    // Must precede the focus change, since resetLevel finds the level through
    // s_.firstSelectParent, which ChangeFocusLayer sets to null.
    const int32_t n = resetLevel();
    ChangeFocusLayer(nullptr, nullptr);
    raise("AfterFirstSelChange");
    raise("AfterSelChange");
    requestFullRedraw();
    return n;
}

bool qoWorkSpace::AddLayerToSelection(const pw::Ref<qoLayer>& oLy, bool bMakeFirst)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> layer = oLy;
    if (!layer) return false;
    // Already in the wanted state: success without events. A layer that is selected but not first
    // goes on and is promoted.
    if (layer->SelectedFlag() && layer->FirstSelectedFlag() && bMakeFirst) return true;
    if (!layer->standingParent()) return false;
    if (selectionRefused("BeforeSelChange")) return false;
    if (bMakeFirst && selectionRefused("BeforeFirstSelChange")) return false;
    const pw::Ref<qoLayer> parent = layer->standingParent();  // read again after the handlers
    if (!parent) return false;
    if (bMakeFirst) {
        // The old first-selected layer stays in the selection as an ordinary member. Nothing here
        // checks that it shares the new layer's parent; SetLayerSelected compares the levels
        // before it calls.
        if (s_.firstSelect != layer) demoteFirst();
        markSelected(layer, true);
        ChangeFocusLayer(layer, parent);
        raise("AfterFirstSelChange");
    } else {
        markSelected(layer, false);
    }
    raise("AfterSelChange");
    requestFullRedraw();
    return true;
}

// Deselects one layer and, if it was the first-selected one, hands that role to another layer of
// the list. With honourCancel false the Before events are still raised, but a handler's refusal is
// ignored.
bool qoWorkSpace::unselect(const pw::Ref<qoLayer>& oLy, bool honourCancel)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> layer = oLy;
    if (!layer || !layer->SelectedFlag()) return true;
    const pw::Ref<qoLayer> root = s_.root;
    // selectionRefused returns true for a refusal and for a detach alike. Comparing the root tells
    // them apart, so a changed root ends the call even when refusals are ignored.
    if (selectionRefused("BeforeSelChange") && (honourCancel || s_.root != root)) return false;
    if (layer->FirstSelectedFlag() && selectionRefused("BeforeFirstSelChange") && (honourCancel || s_.root != root))
        return false;
    if (!s_.root) return false;
    if (!layer->SelectedFlag()) return true;  // a handler deselected it
    // The list its selection stands in, even when the layer left the tree.
    const pw::Ref<qoLayer> parent = layer->Parent();
    if (!parent) return false;
    const bool wasFirst = layer->FirstSelectedFlag();
    pw::Ref<qoLayer> successor;
    const pw::Ref<qoLayers> list = parent->Children()->SelectedLayers();
    if (wasFirst && list->Count() > 1) {
        // The successor is the next layer in the list, wrapping at the end: with A, B, C selected
        // and C first, k is 2 and (2 + 1) % 3 gives 0, so A follows. It has to be picked before
        // ResetLayerSelection removes the layer from the list.
        const int32_t k = list->positionOf(layer.get());
        successor = list->items()[size_t((k + 1) % list->Count())];
    }
    ResetLayerSelection(layer, parent);
    if (wasFirst) {
        if (successor) {
            successor->LetFirstSelectedFlag(true);
            rebuildHandles(successor);
            ChangeFocusLayer(successor, parent);
        } else if (honourCancel) {
            ChangeFocusLayer(nullptr, nullptr);
        } else {
            s_.firstSelect = nullptr;  // no LostFocus here
            s_.firstSelectParent = nullptr;
        }
        raise("AfterFirstSelChange");
    }
    raise("AfterSelChange");
    requestFullRedraw();
    return true;
}

bool qoWorkSpace::UnselectLayerPassFirst(const pw::Ref<qoLayer>& oLy) { return unselect(oLy, true); }

bool qoWorkSpace::UnselectLayer(const pw::Ref<qoLayer>& oLy) { return unselect(oLy, false); }

// Moves the first-selected mark to a layer that is already selected. Membership of the selection
// does not change, so just the FirstSel events are raised. False also covers a layer that is
// already first.
bool qoWorkSpace::SetFirstSelected(const pw::Ref<qoLayer>& oLy)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> layer = oLy;
    if (!layer || !layer->SelectedFlag() || layer->FirstSelectedFlag()) return false;
    if (selectionRefused("BeforeFirstSelChange")) return false;
    // The handler may have deselected or promoted the layer, so both conditions are tested again.
    if (!layer->SelectedFlag() || layer->FirstSelectedFlag()) return false;
    // demoteFirst works on s_.firstSelect and so must run before ChangeFocusLayer replaces it.
    demoteFirst();
    layer->LetFirstSelectedFlag(true);
    rebuildHandles(layer);
    ChangeFocusLayer(layer);
    raise("AfterFirstSelChange");
    requestFullRedraw();
    return true;
}

// Adds children to the selection without clearing what is selected already. The first index that
// yields a child becomes first-selected: for {9, 2, 4} with no child at 9, child 2 is first and
// child 4 is an ordinary member.
bool qoWorkSpace::SelectChildrenByIndex(const pw::Ref<qoLayer>& oParent, const std::vector<int32_t>& lIndices)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> parent = oParent;
    if (!parent) return false;
    if (selectionRefused("BeforeSelChange") || selectionRefused("BeforeFirstSelChange")) return false;
    bool firstSet = false;
    for (const int32_t at : lIndices) {
        const pw::Ref<qoLayer> child = parent->Children()->Item(at);
        if (!child) continue;
        if (!firstSet && s_.firstSelect && s_.firstSelect != child) demoteFirst();
        markSelected(child, !firstSet);
        requestFullRedraw();
        if (!firstSet) {
            firstSet = true;
            ChangeFocusLayer(child, parent);
            raise("AfterFirstSelChange");
            if (!s_.root) return false;
        }
    }
    raise("AfterSelChange");
    return true;
}

// Replaces the selection with the children of the parent, the first child becoming first-selected.
// A null parent or one without children just clears the old selection.
bool qoWorkSpace::SelectAllChildren(const pw::Ref<qoLayer>& oParent)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> parent = oParent;
    bool changed = false;
    if (s_.firstSelect) {
        if (selectionRefused("BeforeSelChange") || selectionRefused("BeforeFirstSelChange")) return false;
        resetLevel();
        ChangeFocusLayer(nullptr, nullptr);
        changed = true;
    }
    if (parent && s_.root) {
        // A snapshot, because the sinker and the handler run for the first child may add or remove
        // children during the loop.
        const LayerList children = parent->Children()->snapshot();
        for (size_t i = 0; i < children.size(); ++i) {
            // Every child, whatever its CanGetFocus or visibility.
            markSelected(children[i], i == 0);
            if (i == 0) {
                ChangeFocusLayer(children[i], parent);
                raise("AfterFirstSelChange");
                if (!s_.root) return false;
            }
            changed = true;
        }
    }
    // With no old selection and no child to select, no After event is raised.
    if (changed) {
        raise("AfterFirstSelChange");
        raise("AfterSelChange");
        requestFullRedraw();
    }
    return true;
}

void qoWorkSpace::SetLayerSelected(const pw::Ref<qoLayer>& oLy, bool bSelected)
{
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> layer = oLy;
    // Asking for the state the layer already has does nothing and raises nothing.
    if (!layer || !s_.root || bSelected == layer->SelectedFlag()) return;
    if (!bSelected) {
        UnselectLayerPassFirst(layer);
        return;
    }
    // CanGetFocus limits selecting only; a layer that cannot get the focus can still be deselected
    // above.
    if (!layer->CanGetFocus()) return;
    if (!s_.firstSelect) {
        AddLayerToSelection(layer, true);
        return;
    }
    // In multi-select mode a sibling joins the selection and the first-selected layer stays as it
    // is.
    if (s_.multiSelect) {
        if (layer->standingParent() == s_.firstSelectParent) {
            AddLayerToSelection(layer, false);
            return;
        }
        // Another level: the selection moves there, it never spans two.
        if (ClearSelectedLayers() == -1) return;
        // A handler run while the old level was cleared may have selected this layer already.
        if (!layer->SelectedFlag()) AddLayerToSelection(layer, true);
        return;
    }
    // Replace.
    if (selectionRefused("BeforeSelChange") || selectionRefused("BeforeFirstSelChange")) return;
    const pw::Ref<qoLayer> parent = layer->standingParent();
    if (!parent) return;
    // On the same level just the first-selected layer is replaced, and other selected siblings
    // stay selected.
    if (parent != s_.firstSelectParent)
        resetLevel();  // the whole old level goes, not only its first-selected layer
    else
        ResetLayerSelection(s_.firstSelect, s_.firstSelectParent);
    markSelected(layer, true);
    ChangeFocusLayer(layer, parent);
    raise("AfterFirstSelChange");
    raise("AfterSelChange");
}

// --- Public methods ----------------------------------------------------------

void qoWorkSpace::SelectAll(const pw::Ref<qoLayer>& oParent, bool bLayout)
{
    if (!s_.attached) return;
    pw::Ref<qoWorkSpace> keep(this);
    pw::Ref<qoLayer> parent = oParent;
    // Without a parent the current level is completed; if nothing is selected, the root's children
    // are taken.
    if (!parent) parent = s_.firstSelect ? s_.firstSelectParent : s_.root;
    SelectAllChildren(parent);
    layoutStep(bLayout);
}

void qoWorkSpace::ClearSelection(bool bLayout)
{
    if (!s_.attached) return;
    pw::Ref<qoWorkSpace> keep(this);
    ClearSelectedLayers();
    layoutStep(bLayout);
}

void qoWorkSpace::SelectLayer(const pw::Ref<qoLayer>& oLy, bool bLayout)
{
    if (!s_.attached) return;
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> layer = oLy;
    // A layer that is already first-selected ends the call at once: other selected siblings stay
    // and no layout is done.
    if (!layer || (layer->SelectedFlag() && layer->FirstSelectedFlag())) return;
    if (!layer->standingParent()) return;
    if (ClearSelectedLayers() == -1) return;
    // When there was an old selection, the Before events now come a second time, for the new one.
    // A refusal here leaves the work space with the old selection already cleared.
    if (selectionRefused("BeforeSelChange") || selectionRefused("BeforeFirstSelChange")) return;
    const pw::Ref<qoLayer> parent = layer->standingParent();
    if (!parent) return;
    if (s_.firstSelect) resetLevel();  // a handler selected meanwhile
    markSelected(layer, true);
    ChangeFocusLayer(layer, parent);
    raise("AfterFirstSelChange");
    raise("AfterSelChange");
    layoutStep(bLayout);
}

// Replaces the selection with the named direct children of one parent. Entries are either plain
// names or texts with a name before the colon, whose content also sets the layer's flags.
void qoWorkSpace::SelectLys(const pw::Ref<qoLayer>& oLyParent, int32_t lCount, const QStringList& sLys, bool bLayout)
{
    if (!s_.attached) return;
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> parent = oLyParent;
    if (!parent) return;
    if (ClearSelectedLayers() == -1) return;
    // The count is held to the entries present: 5 with three entries gives 3, and a negative count
    // gives 0. With 0 the old selection has been cleared and just the layout step remains.
    const int32_t n = std::clamp<int32_t>(lCount, 0, int32_t(sLys.size()));
    if (n > 0) {
        if (selectionRefused("BeforeSelChange") || selectionRefused("BeforeFirstSelChange")) return;
        if (s_.firstSelect) resetLevel();
        // The first entry decides for the whole list. In "A:x", "B" the colon is at 1, so B is
        // handled as a text too; a leading colon, at 0, does not switch the mode on.
        const bool textMode = sLys[0].indexOf(':') > 0;
        const pw::Ref<qoLayers> children = parent->Children();
        pw::Ref<qoLayer> first, last;
        std::exception_ptr failure;
        for (int32_t i = 0; i < n && !failure; ++i) {
            const QString& entry = sLys[i];
            const pw::Ref<qoLayer> layer = children->Item(textMode ? selectionNamePart(entry) : entry);
            if (!layer) continue;
            // Remembered even if the layer's text leaves it unselected, as the fallback below uses
            // the last layer found.
            last = layer;
            if (!textMode) {
                // Among plain names the first one found becomes first-selected; names without a
                // match have been skipped.
                markSelected(layer, !first);
            } else {
                try {
                    if (!takeParsedSelection(layer, entry)) continue;
                } catch (...) {
                    failure = std::current_exception();  // finish a whole selection, then report
                    break;
                }
                if (layer->FirstSelectedInCombinationFlag()) s_.firstSelectedInCombination = layer;
                if (!layer->FirstSelectedFlag()) continue;
                if (first) {
                    // One first-selected layer: a later mark is dropped.
                    const pw::Ref<qoLayers> inner = layer->Children()->SelectedLayers();
                    if (inner->Count() > 0) ClearSelectionInCombination(inner->items().front(), layer);
                    layer->LetFirstSelectedFlag(false);
                    rebuildHandles(layer);
                    continue;
                }
                const pw::Ref<qoLayers> inner = layer->Children()->SelectedLayers();
                // Takes over the inner selection the container's list holds after parsing, so that
                // a later demoteFirst can clear it.
                if (inner->Count() > 0) s_.firstSelectedInCombination = inner->items().front();
            }
            // The focus moves once, for the first-selected layer; later plain names have been
            // marked above and need nothing more.
            if (first) continue;
            first = layer;
            ChangeFocusLayer(layer, parent);
            raise("AfterFirstSelChange");
            if (!s_.root) return;
        }
        // No entry was marked as first, so the last layer found takes that role. s_.firstSelect
        // must be set, since ClearSelectedLayers treats a null one as no selection.
        if (!first && last) {
            markSelected(last, true);
            ChangeFocusLayer(last, parent);
            raise("AfterFirstSelChange");
        }
        raise("AfterSelChange");
        // Thrown after the events, so handlers learn of the part that was selected; the layout
        // step is skipped.
        if (failure) std::rethrow_exception(failure);
    }
    layoutStep(bLayout);
}

void qoWorkSpace::SelectLys2(const pw::Ref<qoLayer>& oLyParent, const QString& sLys, bool bLayout)
{
    // An empty text returns before SelectLys, so it does not clear the selection as a count of 0
    // would there.
    if (sLys.isEmpty()) return;
    const QStringList parts = sLys.split(',');
    SelectLys(oLyParent, int32_t(parts.size()), parts, bLayout);
}

void qoWorkSpace::SelectLys3(int32_t lCount, const QStringList& sLys, bool bLayout)
{
    if (!s_.attached || lCount <= 0 || sLys.isEmpty() || !s_.root) return;
    // The first name is searched from the root and fixes the level. The rest are then looked up
    // among that layer's siblings, so names from other levels are skipped.
    const pw::Ref<qoLayer> layer = s_.root->Children()->FindLayer(selectionNamePart(sLys[0]));
    if (!layer) return;
    if (const pw::Ref<qoLayer> parent = layer->standingParent()) SelectLys(parent, lCount, sLys, bLayout);
}

void qoWorkSpace::SelectLys4(const QString& sLys, bool bLayout)
{
    if (!s_.attached || !s_.root) return;
    // The first entry up to the comma, then its name: "A:x,B:y" gives "A:x" and then "A". An
    // unknown first name ends the call with the old selection untouched.
    const QString name = selectionNamePart(sLys.section(',', 0, 0));
    const pw::Ref<qoLayer> layer = s_.root->Children()->FindLayer(name);
    if (!layer) return;
    const pw::Ref<qoLayer> parent = layer->standingParent();
    if (!parent) return;
    const QStringList parts = sLys.split(',');
    SelectLys(parent, int32_t(parts.size()), parts, bLayout);
}

// Selects one layer found by name from the root. The old selection is cleared before the lookup,
// so an unknown name leaves nothing selected by this call.
void qoWorkSpace::SelectLayer2(const QString& sName, bool bLayout)
{
    if (!s_.attached) return;
    pw::Ref<qoWorkSpace> keep(this);
    if (ClearSelectedLayers() == -1) return;
    if (selectionRefused("BeforeSelChange") || selectionRefused("BeforeFirstSelChange")) return;
    if (s_.firstSelect) resetLevel();
    const pw::Ref<qoLayer> layer = s_.root->Children()->FindLayer(selectionNamePart(sName));
    const pw::Ref<qoLayer> parent = layer ? layer->standingParent() : nullptr;
    if (!parent) return;
    bool focus = true;
    if (sName.contains(':')) {
        // If the text leaves the layer unselected, focus becomes false: no layer gets the focus
        // and just AfterSelChange is raised.
        focus = takeParsedSelection(layer, sName);  // an error leaves the layer as it was
        if (focus && layer->FirstSelectedInCombinationFlag()) s_.firstSelectedInCombination = layer;
        if (focus && layer->FirstSelectedFlag()) {
            const pw::Ref<qoLayers> inner = layer->Children()->SelectedLayers();
            if (inner->Count() > 0) s_.firstSelectedInCombination = inner->items().front();
        }
    }
    if (focus) {
        markSelected(layer, true);  // a selected layer is always the first-selected one here
        ChangeFocusLayer(layer, parent);
        raise("AfterFirstSelChange");
    }
    raise("AfterSelChange");
    layoutStep(bLayout);
}

void qoWorkSpace::SelectLayerWithLyInCombination(const pw::Ref<qoLayer>& oLy, const pw::Ref<qoLayer>& oLyInCombination,
                                                 bool bLayout)
{
    if (!s_.attached) return;
    pw::Ref<qoWorkSpace> keep(this);
    const pw::Ref<qoLayer> layer = oLy, inner = oLyInCombination;
    if (!layer) return;
    // An inner layer that is null, or not inside a combination container, is ignored, and the
    // outer layer is selected alone.
    const bool innerFits = inner && layer->IsCombinationContainer() && liesInsideContainer(inner, layer);
    if (layer->SelectedFlag() && layer->FirstSelectedFlag()) {
        // The container keeps its place as first-selected and just the inner layer changes, hence
        // the single Before event. An inner layer already marked needs no work.
        if (!innerFits || inner->FirstSelectedInCombinationFlag()) return;
        if (selectionRefused("BeforeSelChange")) return;
        setInnerSelection(layer, inner);
    } else {
        if (!layer->standingParent()) return;
        if (ClearSelectedLayers() == -1) return;
        if (selectionRefused("BeforeSelChange") || selectionRefused("BeforeFirstSelChange")) return;
        const pw::Ref<qoLayer> parent = layer->standingParent();
        if (!parent) return;
        if (s_.firstSelect) resetLevel();
        markSelected(layer, true);
        // Set before the focus moves, so the GotFocus sinker already finds the inner selection in
        // place. It must also follow resetLevel, which could clear it again.
        if (innerFits) setInnerSelection(layer, inner);
        ChangeFocusLayer(layer, parent);
        raise("AfterFirstSelChange");
        raise("AfterSelChange");
    }
    layoutStep(bLayout);
}

}  // namespace layerdeck
