// Edits of what objects say: property changes from the grid and the host's
// dialogs (with the format copied to selected siblings), clearing the page
// background, links and page properties, each one undo command.

#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/qoLayers.h"
#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/IUIHost.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

namespace sheetcraft {

namespace {

pw::Ref<IWSObject> objectOfLayer(const pw::Ref<layerdeck::qoLayer>& layer)
{
    if (!layer) return {};
    const pw::Variant tag = layer->TagVariant();
    return tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
}

bool takesFormatCopy(IWSObject& o) { return o.GetType() == qoIWSText || o.GetType() == qoIWSPicture; }

}  // namespace

void UI::SetContent(const LayerRef& oParent, const LayerRef& oLyToSet, const pw::Ref<IWSObject>& oWsObj,
                    const pw::Variant& Newval, bool bChangeBrothers)
{
    const pw::Ref<IWSObject> edited = Newval.isObject() ? pw::refCast<IWSObject>(Newval.toObject()) : nullptr;
    ApplyObjectChanges(oParent, oLyToSet, oWsObj, edited, bChangeBrothers);
}

void UI::ApplyWsObjectChanges(const LayerRef& oLyParent, const LayerRef& oLy, const pw::Ref<IWSObject>& oWsObj,
                              const pw::Ref<IWSObject>& oWsObjEdited, bool bCopyFormat)
{
    ApplyObjectChanges(oLyParent, oLy, oWsObj, oWsObjEdited, bCopyFormat);
}

void UI::ApplyObjectChanges(const LayerRef& oParent, const LayerRef& oLyToSet, const pw::Ref<IWSObject>& oWsObj,
                            const pw::Ref<IWSObject>& Newval, bool bChangeBrothers)
{
    if (!oWsObj || !Newval) pw::raise(pw::err::kObjectNotSet, QStringLiteral("UI.ApplyObjectChanges"));
    const pw::Ref<UI> self(this);
    const pw::Ref<pPropChanges> set = oWsObj->CompareChanges(Newval, false);
    oWsObj->ApplyChanges(set);
    std::vector<pw::Ref<pPropChanges>> sets;
    std::vector<LayerRef> layers;
    if (set && set->Count() > 0) {
        sets.push_back(set);
        layers.push_back(oLyToSet);
    }
    if (bChangeBrothers && oParent && takesFormatCopy(*oWsObj)) {
        const LayerRef first = s_.workSpace ? s_.workSpace->FirstSelect() : nullptr;
        for (const LayerRef& layer : oParent->Children()->SelectedLayers()->snapshot()) {
            if (!layer || layer == first) continue;
            const pw::Ref<IWSObject> sibling = objectOfLayer(layer);
            if (!sibling || !takesFormatCopy(*sibling)) continue;
            const pw::Ref<pPropChanges> format = sibling->CompareChanges(Newval, true);
            sibling->ApplyChanges(format);
            if (format && format->Count() > 0) {
                sets.push_back(format);
                layers.push_back(layer);
            }
        }
    }
    if (sets.empty()) return;
    if (recordsCommands()) {
        auto command = pw::makeRef<pRDPropChanges>();
        command->Init(self, SelectionLevelInfo(), int32_t(sets.size()), sets);
        addCommand(command);
    }
    for (const LayerRef& layer : layers) RedrawLayers(layer);
    if (s_.workSpace) s_.workSpace->Layout();
}

void UI::ClearPageImage()
{
    const pw::Ref<Picture> pic = s_.layer ? pw::refCast<Picture>(objectOfLayer(s_.layer)) : nullptr;
    if (!pic || !pic->IsValid()) return;
    const pw::Ref<Picture> copy = pw::refCast<Picture>(pic->Clone(true));
    copy->SetImage({});
    copy->Url()->SetValue(qoSrcUnknown, QString());
    copy->LetIsChanged(true);
    ApplyObjectChanges(s_.layer->Parent(), s_.layer, pic, copy, false);
}

void UI::SetSuperLink(const LayerRef& oLy, const pw::Ref<sheetcraft::SuperLink>& oSuperLink)
{
    const pw::Ref<IWSObject> o = objectOfLayer(oLy);
    if (!o) return;
    if (recordsCommands()) {
        auto command = pw::makeRef<pRDChangeSuperLink>();
        command->Init(pw::Ref<UI>(this), oLy->GetInfo(3), o->SuperLink(), oSuperLink);
        addCommand(command);
    }
    o->SetSuperLink(oSuperLink);
    SetLinkTooltip(o, oLy);
}

void UI::SetSuperLink2(const LayerRef& oLy, int32_t lAction, const QString& sUrl)
{
    if (!objectOfLayer(oLy)) return;
    SetSuperLink(oLy, modCreator::NewSuperLink(lAction, sUrl));
}

void UI::SetPageProperty(const QString& sCaption, const QString& sMemo, int32_t lWidth, int32_t lHeight,
                         int32_t lBackColor)
{
    // The size changes only when the page layer is resized.
    if (sCaption.isEmpty() || lWidth == 0 || lHeight == 0 || !s_.page) return;
    std::vector<PropChange> changes;
    if (s_.page->Caption() != sCaption) {
        PropChange record{QStringLiteral("Caption"), {}, pw::Variant(s_.page->Caption()), 0};
        s_.page->LetCaption(sCaption);
        record.NewValue = pw::Variant(s_.page->Caption());
        changes.push_back(record);
        if (const pw::Ref<IUIHost> host = Host()) host->LetCaption(sCaption);
    }
    if (s_.page->Memo() != sMemo) {
        PropChange record{QStringLiteral("Memo"), {}, pw::Variant(s_.page->Memo()), 0};
        s_.page->LetMemo(sMemo);
        record.NewValue = pw::Variant(s_.page->Memo());
        changes.push_back(record);
    }
    const pw::Ref<IWSObject> background = s_.page->Image();
    if (background && background->BackColor() != lBackColor) {
        PropChange record{QStringLiteral("BackColor"), {}, pw::Variant(background->BackColor()), 0};
        background->LetBackColor(lBackColor);
        record.NewValue = pw::Variant(background->BackColor());
        changes.push_back(record);
        if (s_.workSpace && s_.layer) {
            RedrawLayers(s_.layer);
            s_.workSpace->Layout();
        }
    }
    if (!changes.empty() && recordsCommands()) {
        auto command = pw::makeRef<pRDPagePropChange>();
        command->Init(pw::Ref<UI>(this), s_.layer, int32_t(changes.size()), changes);
        addCommand(command);
    }
}

}  // namespace sheetcraft
