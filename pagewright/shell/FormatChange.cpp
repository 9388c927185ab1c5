#include "pagewright/shell/FormatChange.h"

#include "pagewright/shell/frmTextFormat.h"

#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"

#include <functional>

namespace pagewright::shell {

namespace {

// The layer that shows the object (its tag holds it); nothing when none does.
pw::Ref<layerdeck::qoLayer> layerShowingObject(const pw::Ref<layerdeck::qoLayer>& from,
                                               const pw::Ref<sheetcraft::IWSObject>& object)
{
    if (!from) return {};
    const pw::Variant tag = from->TagVariant();
    if (tag.isObject() && pw::refCast<sheetcraft::IWSObject>(tag.toObject()) == object) return from;
    const auto children = from->Children();
    for (int32_t i = 0; children && i < children->Count(); ++i)
        if (auto found = layerShowingObject(children->Item(pw::Variant(i)), object)) return found;
    return {};
}

}  // namespace

bool formatChangesEmpty(const pw::Ref<sheetcraft::pPropChanges>& set)
{
    if (!set) return true;
    for (int32_t i = 0; i < set->Count(); ++i) {
        const sheetcraft::PropChange change = set->Item(i);
        const auto nested = change.Kind == 4 && change.NewValue.isObject()
                                ? pw::refCast<sheetcraft::pPropChanges>(change.NewValue.toObject())
                                : pw::Ref<sheetcraft::pPropChanges>();
        if (!nested || !formatChangesEmpty(nested)) return false;
    }
    return true;
}

bool pRDFormatChange::Apply(const pw::Ref<sheetcraft::UI>& oUI, const pw::Ref<sheetcraft::IWSObject>& oWsObj,
                            const pw::Ref<sheetcraft::IWSObject>& oEdited)
{
    if (!oUI || !oWsObj || !oEdited) return false;
    auto changes = oWsObj->CompareChanges(oEdited, false);
    if (formatChangesEmpty(changes)) return false;
    auto command = pw::makeRef<pRDFormatChange>();
    command->InitSkeleton(oUI);
    command->object_ = oWsObj;
    command->changes_ = changes;
    oWsObj->ApplyChanges(changes);
    command->redrawObject();
    if (const auto list = oUI->UnDoReDoList()) list->Add(command);
    return true;
}

void pRDFormatChange::DoIt(bool bUnDo)
{
    if (bUnDo)
        object_->CancelApplyChanges(changes_);
    else
        object_->ApplyChanges(changes_);
    redrawObject();
}

void pRDFormatChange::redrawObject()
{
    const auto ws = ui_ ? ui_->WorkSpaceObject() : pw::Ref<layerdeck::qoWorkSpace>();
    if (!ws) return;
    if (const auto layer = layerShowingObject(ws->Layer(), object_)) {
        ui_->RedrawLayer(layer);
        ws->Layout();
    }
}

bool editObjectFormat(const pw::Ref<sheetcraft::UI>& oUI, const pw::Ref<sheetcraft::IWSObject>& oWsObj, QWidget* parent)
{
    const auto clone = oWsObj->Clone(true);
    {
        frmTextFormat dialog(parent);
        dialog.InitTextFormat(clone);
        dialog.ShowModal();
    }
    return pRDFormatChange::Apply(oUI, oWsObj, clone);
}

}  // namespace pagewright::shell
