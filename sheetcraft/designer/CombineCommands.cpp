/*
 * Groups and ungroups the designer's layers in two ways: a flag on a button that closes its parts
 * to hit testing, and a container layer made around selected siblings. The UI entry points check
 * the selection, make a command, run it once with DoIt(false) and record it if commands are being
 * recorded; a combine or its cancelling must also have taken effect. The first run of those two
 * notes the names, order and selection that later undo and redo runs rebuild from, so undo and
 * redo have to alternate.
 */
#include "sheetcraft/designer/CombineCommands.h"

#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/designer/UndoCommandMembers.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/pPropChanges.h"

namespace sheetcraft {

namespace {

using LayerPtr = pw::Ref<layerdeck::qoLayer>;

// The layer's rectangle (relative to its parent) and locks into its object.
void combineWriteBack(const pw::Ref<sheetcraft::UI>& ui, const LayerPtr& layer)
{
    if (!layer) return;
    const pw::Variant tag = layer->TagVariant();
    // Layers whose tag holds no page object have nothing to write into and are passed over.
    if (!tag.isObject() || !pw::refCast<IWSObject>(tag.toObject())) return;
    iwsObjectStatic()->ReadFromLy(pw::Ref<pw::Object>(ui), layer, false, false);
}

// A group layer the work space made shows its object as a loaded one does:
// its drawing (the frame in edit mode), pointer and tooltip.
void dressCombinedLayer(const pw::Ref<sheetcraft::UI>& ui, const LayerPtr& layer, const pw::Ref<IWSObject>& object)
{
    // The tag comes first: it is the link from layer to object that combineWriteBack and
    // combinedObjectOf follow.
    layer->SetTagVariant(pw::Variant(pw::Ref<pw::Object>(object)));
    ui->SetLinkTooltip(object, layer);
    ui->RedrawLayers(layer);
}

// Combining gives the children a new parent, and their rectangles are relative to it: a child at
// 110 under a group at 100 is now at 10. Layers deeper down keep their parent, so only one level
// is written.
void combineWriteBackWithChildren(const pw::Ref<sheetcraft::UI>& ui, const LayerPtr& layer)
{
    combineWriteBack(ui, layer);
    for (const LayerPtr& child : layer->Children()->snapshot()) combineWriteBack(ui, child);
}

// For the layers a dissolved group set free, which are selected at that point and whose rectangles
// are relative to the outer level again.
void combineWriteBackSelection(const pw::Ref<sheetcraft::UI>& ui, const pw::Ref<layerdeck::qoWorkSpace>& ws)
{
    if (const LayerPtr parent = ws->FirstSelectParent())
        for (const LayerPtr& layer : parent->Children()->SelectedLayers()->snapshot()) combineWriteBack(ui, layer);
}

// The names of the selected siblings, later handed to SelectLys4 to select them again; empty when
// nothing is selected.
QString selectedAtLevel(const pw::Ref<layerdeck::qoWorkSpace>& ws, bool bWithFullInfo)
{
    const LayerPtr parent = ws->FirstSelectParent();
    return parent ? parent->Children()->SelectedLayers()->GetNamesList(bWithFullInfo, QStringLiteral(",")) : QString();
}

// Names every layer of the level, selected or not, since ReOrder needs the whole sequence to put
// the level back.
QString orderAtLevel(const pw::Ref<layerdeck::qoWorkSpace>& ws)
{
    const LayerPtr parent = ws->FirstSelectParent();
    return parent ? parent->Children()->GetNamesList(false, QStringLiteral(",")) : QString();
}

pw::Ref<IWSObject> combinedObjectOf(const LayerPtr& layer)
{
    const pw::Variant tag = layer ? layer->TagVariant() : pw::Variant();
    return tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
}

}  // namespace

// --- Inner grouping ---------------------------------------------------------------

LayerPtr pRDAggregate::TargetLayer(const pw::Ref<sheetcraft::UI>& oUI)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = oUI ? oUI->WorkSpaceObject() : nullptr;
    if (!ws) return {};
    if (LayerPtr inner = ws->FirstSelectedInCombination()) return inner;
    return ws->FirstSelect();
}

void pRDAggregate::Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sTipText)
{
    InitSkeleton(oUI);
    rec_.TipText = sTipText;
    const pw::Ref<layerdeck::qoWorkSpace> ws = oUI->WorkSpaceObject();
    rec_.LysSelected = ws ? selectedAtLevel(ws, true) : QString();
    // The name is stored only for a selection inside a combination. When it stays empty, apply
    // takes the first-selected layer after reselecting.
    const LayerPtr inner = ws ? ws->FirstSelectedInCombination() : nullptr;
    rec_.LyInCombination = inner ? inner->Name() : QString();
}

void pRDAggregate::DoIt(bool bUnDo)
{
    // The tip text is also the direction, and undo reverses it: "内部组合" aggregates and its undo
    // splits, while "分拆内部组合" splits and its undo aggregates.
    const bool aggregate = rec_.TipText == QStringLiteral("内部组合");
    apply(bUnDo ? !aggregate : aggregate);
}

void pRDAggregate::apply(bool bAggregate)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui_->WorkSpaceObject();
    if (!ws) return;
    // Has to come before FirstSelect, which would otherwise answer with whatever the user has
    // selected since.
    reselect(rec_.LysSelected);
    const LayerPtr layer = rec_.LyInCombination.isEmpty() ? ws->FirstSelect()
                                                          : modUnDoReDoFuncs::FindLayerByName(ws->Layer(), rec_.LyInCombination);
    const pw::Ref<Button> button = pw::refCast<Button>(combinedObjectOf(layer));
    // Also covers a layer that was not found: a null layer gives a null object, so layer is not
    // null below.
    if (!button) return;
    button->LetIsChildrenAggregated(bAggregate);
    // The two settings are opposites: while the button is aggregated, its parts can't be hit on
    // their own.
    layer->LetCanHittestChildren(!bAggregate);
}

// --- Combining ------------------------------------------------------------------------

void pRDCombine::Init(const pw::Ref<sheetcraft::UI>& oUI) { InitSkeleton(oUI); }

// An empty LysOrder marks the first run, which notes the level and makes the group's object; a
// redo selects the same layers again and reuses that object.
void pRDCombine::DoIt(bool bUnDo)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui_->WorkSpaceObject();
    if (!ws) return;
    if (bUnDo) {
        if (!rec_.Ly) return;
        // Fetched before the group is dissolved, while the container is still in the tree and
        // knows its parent.
        const LayerPtr parent = rec_.Ly->Parent();
        ws->SelectLayer(rec_.Ly, false);
        ws->CancelCombineForSelected(false);
        ws->SelectLys4(rec_.LysSelected, false);
        // Dissolving need not leave the layers where they were, so the level is put back in the
        // order noted before combining.
        if (parent) parent->Children()->ReOrder(rec_.LysOrder);
        // Combined() now answers false and a repeated undo stops at the check above. WsObj stays
        // for the redo.
        rec_.Ly = nullptr;
        combineWriteBackSelection(ui_, ws);
        return;
    }
    if (rec_.LysOrder.isEmpty()) {
        // Order and selection are read before CombineSelected, which changes both.
        rec_.LysOrder = orderAtLevel(ws);
        rec_.LysSelected = selectedAtLevel(ws, true);
        rec_.Ly = ws->CombineSelected(true);
        if (!rec_.Ly) {
            // Nothing was combined, so the next run must count as a first run again.
            rec_.LysOrder.clear();
            return;
        }
        auto group = pw::makeRef<Combination>();
        // The layer's name serves as the object's GUID, which is how a redo can restore the name.
        group->LetGUID(rec_.Ly->Name());
        rec_.WsObj = group;
    } else {
        ws->SelectLys4(rec_.LysSelected, false);
        rec_.Ly = ws->CombineSelected(true);
        if (!rec_.Ly) return;
        // A redo makes a new layer; giving it the old name keeps names noted in other commands
        // pointing at this group.
        rec_.Ly->LetName(rec_.WsObj->GUID());
    }
    dressCombinedLayer(ui_, rec_.Ly, rec_.WsObj);
    combineWriteBackWithChildren(ui_, rec_.Ly);
}

void pRDCancelCombine::Init(const pw::Ref<sheetcraft::UI>& oUI) { InitSkeleton(oUI); }

// Here undo is the side that combines. The container it builds is a new layer, so the command
// remembers the old one by name and keeps its object.
void pRDCancelCombine::DoIt(bool bUnDo)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui_->WorkSpaceObject();
    if (!ws) return;
    if (bUnDo) {
        ws->SelectLys4(rec_.LysSelected, false);
        const LayerPtr c = ws->CombineSelected(false);
        if (!c) return;
        // Must precede ReOrder, because the noted order contains the container's old name. With
        // "A,G,B" noted, the new container has to be called G before it can take the middle place.
        c->LetName(rec_.LyName);
        if (const LayerPtr parent = ws->FirstSelectParent()) parent->Children()->ReOrder(rec_.LysOrder);
        dressCombinedLayer(ui_, c, rec_.WsObj);
        combineWriteBackWithChildren(ui_, c);
        return;
    }
    if (rec_.LysOrder.isEmpty()) {
        const LayerPtr container = ws->FirstSelect();
        if (!container) return;
        rec_.LysOrder = orderAtLevel(ws);
        rec_.LyName = container->Name();
        rec_.WsObj = combinedObjectOf(container);
        ws->CancelCombineForSelected(false);
        // If the container is still the first selection, the cancelling did nothing. LysSelected
        // is then still empty, so Dissolved() is false and the command isn't recorded.
        if (ws->FirstSelect() == container) {  // nothing was dissolved
            rec_.LysOrder.clear();
            return;
        }
        // Read after dissolving, when the freed children are the selection; these are the layers
        // an undo combines again.
        rec_.LysSelected = selectedAtLevel(ws, true);
    } else {
        // The undo made a different layer object, so a redo finds the container by name.
        ws->SelectLayer2(rec_.LyName, false);
        ws->CancelCombineForSelected(false);
    }
    combineWriteBackSelection(ui_, ws);
}

// --- The designer's entry points ----------------------------------------------

namespace {

// Levels of layers from this one down, itself included.
int combineHeight(const LayerPtr& layer)
{
    // A layer without children counts 1, a group of such layers 2, and a group holding that group
    // 3.
    int levels = 1;
    for (const LayerPtr& child : layer->Children()->snapshot()) levels = std::max(levels, 1 + combineHeight(child));
    return levels;
}

}  // namespace

void UI::ResolveAggregate()
{
    // DoIt changes nothing for a layer without a button but can't report it, so the test comes
    // first and keeps an empty step out of the undo list.
    if (!pw::refCast<Button>(combinedObjectOf(pRDAggregate::TargetLayer(pw::Ref<UI>(this))))) return;
    auto command = pw::makeRef<pRDAggregate>();
    command->Init(pw::Ref<UI>(this), QStringLiteral("内部组合"));
    command->DoIt(false);
    if (recordsCommands()) addCommand(command);
}

void UI::ResolveCancelAggregate()
{
    if (!pw::refCast<Button>(combinedObjectOf(pRDAggregate::TargetLayer(pw::Ref<UI>(this))))) return;
    auto command = pw::makeRef<pRDAggregate>();
    command->Init(pw::Ref<UI>(this), QStringLiteral("分拆内部组合"));
    command->DoIt(false);
    if (recordsCommands()) addCommand(command);
}

void UI::ResolveCombinate()
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    if (!ws || !s_.layer || !ws->FirstSelect()) return;
    const LayerPtr level = ws->FirstSelectParent();
    // Only objects of the page, and never inside a group: the work space
    // would hand back that group itself.
    if (!level || level->IsCombinationContainer()) return;
    // The depth at which the new group will stand: 1 directly on the page layer, one more for each
    // parent between.
    int levelOfSelection = 1;
    for (LayerPtr l = level; l != s_.layer; l = l->Parent()) {
        if (!l) return;  // the page layer itself is selected
        ++levelOfSelection;
    }
    // The new group pushes everything it takes one level deeper.
    int height = 0;
    for (const LayerPtr& layer : level->Children()->SelectedLayers()->snapshot())
        height = std::max(height, combineHeight(layer));
    // Height 0 means no layer is selected. Otherwise the sum is the deepest level after combining:
    // a group of plain layers (height 2) combined on the page (level 1) reaches level 3.
    if (height == 0 || levelOfSelection + height > kMaxNesting) return;
    auto command = pw::makeRef<pRDCombine>();
    command->Init(pw::Ref<UI>(this));
    command->DoIt(false);
    if (command->Combined() && recordsCommands()) addCommand(command);
}

void UI::ResolveCancelCombinate()
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    if (!ws) return;
    const LayerPtr first = ws->FirstSelect(), level = ws->FirstSelectParent();
    // Exactly one container may be selected, since the command notes a single name and object.
    if (!first || !level || !first->IsCombinationContainer() || level->Children()->SelectedLayers()->Count() != 1)
        return;
    auto command = pw::makeRef<pRDCancelCombine>();
    command->Init(pw::Ref<UI>(this));
    command->DoIt(false);
    if (command->Dissolved() && recordsCommands()) addCommand(command);
}

// --- Members by name ---------------------------------------------------------------
// The text fields read and write by name; layers and objects are reached
// through GetRecord and SetRecord.

const pw::MemberTable* pRDAggregate::commandTable()
{
    // Built once, on first use, and shared by all commands of the class; the common command
    // members go in before the record's own fields.
    static const pw::MemberTable& table = pw::permanentTable([] {
        using R = AggregateRecord;
        pw::MemberTable t = undoCommandMembers<pRDAggregate>();
        addRecordField<pRDAggregate>(t, "TipText", &R::TipText);
        addRecordField<pRDAggregate>(t, "LysSelected", &R::LysSelected);
        addRecordField<pRDAggregate>(t, "LyInCombination", &R::LyInCombination);
        return t;
    }());
    return &table;
}

const pw::MemberTable* pRDCombine::commandTable()
{
    static const pw::MemberTable& table = pw::permanentTable([] {
        using R = CombineRecord;
        pw::MemberTable t = undoCommandMembers<pRDCombine>();
        addRecordField<pRDCombine>(t, "LysOrder", &R::LysOrder);
        addRecordField<pRDCombine>(t, "LysSelected", &R::LysSelected);
        return t;
    }());
    return &table;
}

const pw::MemberTable* pRDCancelCombine::commandTable()
{
    static const pw::MemberTable& table = pw::permanentTable([] {
        using R = CancelCombineRecord;
        pw::MemberTable t = undoCommandMembers<pRDCancelCombine>();
        addRecordField<pRDCancelCombine>(t, "LysOrder", &R::LysOrder);
        addRecordField<pRDCancelCombine>(t, "LysSelected", &R::LysSelected);
        addRecordField<pRDCancelCombine>(t, "LyName", &R::LyName);
        return t;
    }());
    return &table;
}

}  // namespace sheetcraft
