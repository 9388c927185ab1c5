/*
 * Takes an object through one round of format editing without touching it until the end.
 * editObjectFormat finds the layer that shows the object, selects it, lets the dialog edit a
 * clone, and applyFormatClone compares the two and passes the clone to SetContent only when they
 * differ. The dialog reports no result of its own, so that comparison alone decides whether
 * anything happened.
 */
#include "pagewright/shell/FormatChange.h"

#include "pagewright/shell/frmTextFormat.h"

#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"

namespace pagewright::shell {

namespace {

// The layer that shows the object (its tag holds it); nothing when none does.
pw::Ref<layerdeck::qoLayer> layerShowingFormatObject(const pw::Ref<layerdeck::qoLayer>& from,
                                                     const pw::Ref<sheetcraft::IWSObject>& object)
{
    // Depth first, a layer before its children, so the first match in drawing-tree order wins.
    if (!from) return {};
    const pw::Variant tag = from->TagVariant();
    if (tag.isObject() && pw::refCast<sheetcraft::IWSObject>(tag.toObject()) == object) return from;
    const auto children = from->Children();
    for (int32_t i = 0; children && i < children->Count(); ++i)
        if (auto found = layerShowingFormatObject(children->Item(pw::Variant(i)), object)) return found;
    return {};
}

}  // namespace

bool formatChangesEmpty(const pw::Ref<sheetcraft::pPropChanges>& set)
{
    if (!set) return true;
    for (int32_t i = 0; i < set->Count(); ++i) {
        const sheetcraft::PropChange change = set->Item(i);
        // Only an entry of kind 4 whose value casts to another change set is looked into; any
        // other entry counts as a change. A set holding just one empty nested set is therefore
        // empty.
        const auto nested = change.Kind == 4 && change.NewValue.isObject()
                                ? pw::refCast<sheetcraft::pPropChanges>(change.NewValue.toObject())
                                : pw::Ref<sheetcraft::pPropChanges>();
        if (!nested || !formatChangesEmpty(nested)) return false;
    }
    return true;
}

void showFormatDialog(const pw::Ref<sheetcraft::IWSObject>& clone, QWidget* parent)
{
    frmTextFormat dialog(parent);
    dialog.InitTextFormat(clone);
    dialog.ShowModal();
}

bool editObjectFormat(const pw::Ref<sheetcraft::UI>& oUI, const pw::Ref<sheetcraft::IWSObject>& oWsObj, QWidget* parent)
{
    if (!oUI || !oWsObj) return false;
    const auto ws = oUI->WorkSpaceObject();
    const auto layer = ws ? layerShowingFormatObject(ws->Layer(), oWsObj) : pw::Ref<layerdeck::qoLayer>();
    if (!layer) return false;
    // The editor works on the selection, as the double click that opens it
    // leaves it; the property command re-selects it for undo and redo.
    if (!layer->Selected()) ws->SelectLayer(layer, false);
    // Cloned before the dialog opens, so the original stays as the base for the comparison.
    const auto clone = oWsObj->Clone(true);
    showFormatDialog(clone, parent);
    return applyFormatClone(oUI, layer, oWsObj, clone);
}

bool applyFormatClone(const pw::Ref<sheetcraft::IUIPrivate>& oUI, const pw::Ref<layerdeck::qoLayer>& oLy,
                      const pw::Ref<sheetcraft::IWSObject>& oWsObj, const pw::Ref<sheetcraft::IWSObject>& clone)
{
    if (!oUI || !oLy || !oWsObj || !clone) return false;
    // Must run before SetContent, while the original still has its old values.
    if (formatChangesEmpty(oWsObj->CompareChanges(clone, false))) return false;
    oUI->SetContent(oLy->Parent(), oLy, oWsObj, pw::Variant(clone), true);
    return true;
}

}  // namespace pagewright::shell
