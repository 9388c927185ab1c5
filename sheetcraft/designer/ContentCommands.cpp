/*
 * Undo and redo for changes to a page and its objects. Each command is filled once by an Init
 * method, which copies what it needs into its record, and DoIt(true) then puts the old state back
 * while DoIt(false) applies the new one. Property, link and page commands do this work here and
 * select the layers concerned first. The delete, paste and add commands only carry data that the
 * designer reads back. The tables at the end open the text fields of the records to access by
 * name.
 */
#include "sheetcraft/designer/ContentCommands.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/Dispatch.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/designer/UndoCommandMembers.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/IUIHost.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"

#include <QFileInfo>

namespace sheetcraft {

namespace {

// The name part of a layer-list entry ("name" or "name:flags|mark|child").
QString contentEntryName(const QString& entry) { return entry.section(u':', 0, 0); }

}  // namespace

// The count is held between 0 and the number of sets given: with three sets, a count of 5 keeps
// three and a count of -2 keeps none. The sets themselves are shared, not copied.
void pRDPropChanges::Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelected, int32_t lCount,
                          const std::vector<pw::Ref<pPropChanges>>& aSets)
{
    InitSkeleton(oUI);
    rec_.LysSelected = sLysSelected;
    rec_.Sets.assign(aSets.begin(), aSets.begin() + std::min<size_t>(size_t(std::max(lCount, 0)), aSets.size()));
}

void pRDPropChanges::DoIt(bool bUnDo)
{
    if (ui_ && ui_->WorkSpaceObject()) reselect(rec_.LysSelected);
    if (bUnDo) {
        // Order matters when two sets touch one property. If the first changed 1 to 2 and the
        // second 2 to 3, cancelling from the back gives 2 and then 1; from the front it would end
        // at 2.
        for (auto it = rec_.Sets.rbegin(); it != rec_.Sets.rend(); ++it)
            if (*it && (*it)->WsObj()) (*it)->WsObj()->CancelApplyChanges(*it);
    } else {
        for (const pw::Ref<pPropChanges>& set : rec_.Sets)
            if (set && set->WsObj()) set->WsObj()->ApplyChanges(set);
    }
}

void pRDChangeSuperLink::Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLyInfo,
                              const pw::Ref<sheetcraft::SuperLink>& oOldLink,
                              const pw::Ref<sheetcraft::SuperLink>& oNewLink)
{
    InitSkeleton(oUI);
    rec_ = {sLyInfo, oOldLink, oNewLink};
}

// Finds the object again through its layer's name instead of holding it, so the link goes to
// whatever object that layer carries now.
void pRDChangeSuperLink::DoIt(bool bUnDo)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui_->WorkSpaceObject();
    if (!ws) return;
    // By name: the recorded marks may say the layer was not selected, and
    // a selection taken from them would then select nothing.
    ws->SelectLayer2(contentEntryName(rec_.LayerInfo), true);
    const pw::Ref<layerdeck::qoLayer> layer = ws->FirstSelect();
    // A layer that is gone leaves another selected, or none: no object of it
    // may take the link.
    if (!layer || layer->Name().compare(contentEntryName(rec_.LayerInfo), Qt::CaseInsensitive) != 0) return;
    const pw::Variant tag = layer->TagVariant();
    const pw::Ref<IWSObject> obj = tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
    if (!obj) return;
    obj->SetSuperLink(bUnDo ? rec_.OldLink : rec_.NewLink);
    // The tooltip is built from the object's current link, so it is refreshed after the link is
    // set.
    RefreshLinkTooltip(obj, layer);
}

// Collects the lines for resource and link first and decides by the result: any text gives the
// hand pointer and a tooltip, no text removes both.
void pRDChangeSuperLink::RefreshLinkTooltip(const pw::Ref<IWSObject>& obj, const pw::Ref<layerdeck::qoLayer>& oLy)
{
    if (!obj || !oLy) return;
    QString text;
    const auto line = [&](const QString& s) { text += s + QStringLiteral("\r\n"); };
    // A picture gets its resource line even with an empty address, so it shows the hand pointer
    // and a tooltip without having a link.
    if (obj->GetType() == qoIWSPicture) {
        const pw::Ref<Url> url = obj->Url();
        line(QStringLiteral("资源地址:") + (url ? url->value() : QString()));
    }
    const pw::Ref<SuperLink> link = obj->SuperLink();
    // An object without a link is treated like one whose action is qoSLANone and adds no line.
    switch (link ? link->Action() : qoSLANone) {
        case qoSLAClose:
            line(uiStatic()->IsTansyVersion() ? QStringLiteral("关闭Folioscope") : QStringLiteral("关闭Pagewright"));
            break;
        case qoSLAPrev: line(QStringLiteral("回上一页")); break;
        case qoSLALaunchAFile: {
            const QString address = link->Url() ? link->Url()->value() : QString();
            // The suffix is compared without letter case, so "A.PG" also gets the hint for opening
            // a page in a new window.
            const QString hint = address.endsWith(QStringLiteral(".pg"), Qt::CaseInsensitive)
                                     ? QStringLiteral("提示：按住 Shift 并单击鼠标，以在新窗口中编辑所链接接的页面")
                                     : QStringLiteral("提示：按住 Shift 并单击鼠标，打开该文档编辑或预览");
            line(hint + QStringLiteral("\r\n地址：") + address);
            // The file test runs only for an address that names a local file; any other address
            // gets the warning without it.
            if (!namesLocalFile(address) || !QFileInfo(address).isFile())
                line(QStringLiteral("警告：链接的文件可能不存在！"));
            break;
        }
        default: break;
    }
    if (text.isEmpty()) {
        // Pointer, title and text are all reset, because an earlier link may have left them set on
        // this layer.
        oLy->LetMousePointer(layerdeck::qoMPDefault);
        oLy->LetTooltipTitle({});
        oLy->LetTooltipText({});
    } else {
        oLy->LetMousePointer(layerdeck::qoMPHand);
        oLy->LetTooltipTitle(QStringLiteral("资源及超级链接概况"));
        oLy->LetTooltipText(text);
    }
}

// Sets the designer and the positions directly instead of through InitSkeleton. Both positions are
// -1, the same value LeftPos and TopPos report. The count is limited as in pRDPropChanges.
void pRDPagePropChange::Init(const pw::Ref<sheetcraft::UI>& oUI, const pw::Ref<layerdeck::qoLayer>& oPageLayer,
                             int32_t lCount, const std::vector<PropChange>& aChanges)
{
    ui_ = oUI;
    leftPos_ = topPos_ = -1;
    rec_.PageLayer = oPageLayer;
    rec_.Changes.assign(aChanges.begin(),
                        aChanges.begin() + std::min<size_t>(size_t(std::max(lCount, 0)), aChanges.size()));
}

// Writes the recorded values back by property name. Each record holds a full old and new value, so
// one pass in list order serves both directions.
void pRDPagePropChange::DoIt(bool bUnDo)
{
    if (const pw::Ref<layerdeck::qoWorkSpace> ws = ui_->WorkSpaceObject()) ws->SelectLayer(rec_.PageLayer, false);
    const pw::Ref<sheetcraft::Page> page = ui_->Page();
    if (!page) return;
    bool caption = false;
    for (const PropChange& record : rec_.Changes) {
        const bool backColor = record.PropName.compare(QStringLiteral("BackColor"), Qt::CaseInsensitive) == 0;
        // The background colour belongs to the page's image, the other properties to the page
        // itself. A page without an image skips that record and goes on with the next.
        const pw::Ref<pw::Object> target = backColor ? pw::Ref<pw::Object>(page->Image()) : pw::Ref<pw::Object>(page);
        if (!target) continue;
        pw::Args args{bUnDo ? record.OldValue : record.NewValue};
        pw::invoke(*target, record.PropName, pw::kPropertyLet, args);
        caption = caption || record.PropName.compare(QStringLiteral("Caption"), Qt::CaseInsensitive) == 0;
    }
    // The host is told once, after the whole list, and gets the caption the page now has. A change
    // of Memo or BackColor alone does not reach it.
    if (caption)
        if (const pw::Ref<IUIHost> host = ui_->Host()) host->LetCaption(page->Caption());
}

void pRDDelete::InitDelete(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLyParent, const QString& sLysSelected,
                           const WsObjSet& oSet, const QString& sLysParentOrder)
{
    InitSkeleton(oUI);
    // The values follow the field order of DeleteRecord. The first four are all strings, so two of
    // them swapped would still compile. A delete has no earlier selection to store, hence the
    // empty first field.
    rec_ = {QString(), sLyParent, sLysSelected, sLysParentOrder, oSet, qoURWsObjDeleteForEdit};
}

void pRDDelete::InitPaste(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelectedFore, const QString& sLyParent,
                          const QString& sLysSelected, const WsObjSet& oSet)
{
    InitSkeleton(oUI);
    // Shares the record with deletion; the command type tells them apart and is what GetType
    // returns. The parent's order stays empty, as it is kept for delete and cut only.
    rec_ = {sLysSelectedFore, sLyParent, sLysSelected, QString(), oSet, qoURWsObjAddForPaste};
}

QString pRDDelete::TipWord()
{
    // For a deletion the set's OpType chooses between the words for cut and delete, while a paste
    // has its word whatever the OpType. Any other pair gives an empty text.
    if (rec_.CommandType == qoURWsObjDeleteForEdit && rec_.Set.OpType == qoWsObjSetCut) return QStringLiteral("剪切");
    if (rec_.CommandType == qoURWsObjDeleteForEdit && rec_.Set.OpType == qoWsObjSetDelete)
        return QStringLiteral("删除");
    if (rec_.CommandType == qoURWsObjAddForPaste) return QStringLiteral("粘贴");
    return {};
}

void pRDAdd::InitOne(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelectedFore,
                     const QString& sLysSelectedAfter, const QString& sLyParent, const pw::Ref<IWSObject>& oWsObj)
{
    InitSkeleton(oUI);
    // The object goes into a list of one, so Count gives 1 and readers of WsObjs need no special
    // case for a single object.
    rec_ = {sLysSelectedFore, sLysSelectedAfter, sLyParent, {oWsObj}};
}

// --- Members by name ---------------------------------------------------------------
// The text fields read and write by name; sets, links, layers and objects
// are reached through GetRecord and SetRecord.

const pw::MemberTable* pRDPropChanges::commandTable()
{
    // The table is built on the first call and kept, so each later call returns the same pointer.
    // The members shared by the undo commands go in first, then this record's own field.
    static const pw::MemberTable& table = pw::permanentTable([] {
        pw::MemberTable t = undoCommandMembers<pRDPropChanges>();
        addRecordField<pRDPropChanges>(t, "LysSelected", &PropChangesRecord::LysSelected);
        return t;
    }());
    return &table;
}

const pw::MemberTable* pRDChangeSuperLink::commandTable()
{
    static const pw::MemberTable& table = pw::permanentTable([] {
        pw::MemberTable t = undoCommandMembers<pRDChangeSuperLink>();
        addRecordField<pRDChangeSuperLink>(t, "LayerInfo", &ChangeSuperLinkRecord::LayerInfo);
        return t;
    }());
    return &table;
}

const pw::MemberTable* pRDPagePropChange::commandTable()
{
    // Layer and change list are not text, so this command offers the shared members only.
    static const pw::MemberTable& table = pw::permanentTable(undoCommandMembers<pRDPagePropChange>());
    return &table;
}

const pw::MemberTable* pRDDelete::commandTable()
{
    static const pw::MemberTable& table = pw::permanentTable([] {
        using R = DeleteRecord;
        pw::MemberTable t = undoCommandMembers<pRDDelete>();
        // Each name is tied to its field by hand, so a new text field in DeleteRecord can be
        // reached by name only after a line is added here. Set and CommandType are left out.
        addRecordField<pRDDelete>(t, "LysSelectedFore", &R::LysSelectedFore);
        addRecordField<pRDDelete>(t, "LyParent", &R::LyParent);
        addRecordField<pRDDelete>(t, "LysSelected", &R::LysSelected);
        addRecordField<pRDDelete>(t, "LysParentOrder", &R::LysParentOrder);
        return t;
    }());
    return &table;
}

const pw::MemberTable* pRDAdd::commandTable()
{
    static const pw::MemberTable& table = pw::permanentTable([] {
        using R = AddRecord;
        pw::MemberTable t = undoCommandMembers<pRDAdd>();
        // The object list is not among these names; code reaches it through WsObjs or the whole
        // record.
        addRecordField<pRDAdd>(t, "LysSelectedFore", &R::LysSelectedFore);
        addRecordField<pRDAdd>(t, "LysSelectedAfter", &R::LysSelectedAfter);
        addRecordField<pRDAdd>(t, "LyParent", &R::LyParent);
        return t;
    }());
    return &table;
}

}  // namespace sheetcraft
