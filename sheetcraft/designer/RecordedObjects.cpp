// What the undo list runs for deleting, pasting and inserting: removing and
// re-creating the recorded objects' layers, and keeping the list of removed
// objects' files in step.

#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/Error.h"
#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/Url.h"

#include <QFileInfo>

namespace sheetcraft {

namespace {

// Two spellings of one file are one entry.
QString canonicalListedPath(const QString& path)
{
    if (path.isEmpty()) return path;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The files an object owns on disk, its children's after its own.
void collectOwnedFiles(const pw::Ref<IWSObject>& object, QStringList& files, const QString& autopath)
{
    if (!object) return;
    if (object->GetType() == qoIWSPicture) {
        if (const pw::Ref<Url> url = object->Url(); url && url->SourceType() == qoSrcAutoFile)
            files << url->value();
    } else if (const pw::Ref<PPT> show = pw::refCast<PPT>(object); show && show->ImageList()->Saved()) {
        // Both pictures of every slide, large before small.
        const pw::Ref<cImageList> list = show->ImageList();
        for (int32_t i = 0; i < list->Count(); ++i)
            for (const QString& name : {list->GetImage(i), list->GetSmallImage(i)})
                if (const QString path = slidePathIn(name, autopath); !path.isEmpty()) files << path;
    }
    if (const pw::Ref<WsObjects> children = object->existingChildren())
        for (int32_t i = 0; i < children->Count(); ++i) collectOwnedFiles(children->Item(i), files, autopath);
}

QString recordedAutopathOf(const pw::Ref<Page>& page)
{
    const pw::Ref<DataProvider> provider = page ? page->DataProvider() : nullptr;
    return provider ? provider->Autopath() : QString();
}

}  // namespace

void UI::UnDoReDoRecordedObjects(const pw::Ref<IUnDoReDo>& oCommand, bool bUnDo)
{
    const pw::Ref<UI> self(this);
    if (const pw::Ref<pRDDelete> removal = pw::refCast<pRDDelete>(oCommand)) {
        // A delete is undone by restoring, a paste by deleting.
        const bool restore = (removal->GetType() == qoURWsObjDeleteForEdit) == bUnDo;
        if (restore)
            RestoreRecordedObjects(removal);
        else
            DeleteRecordedObjects(removal);
        return;
    }
    if (const pw::Ref<pRDAdd> addition = pw::refCast<pRDAdd>(oCommand)) {
        if (bUnDo)
            UndoAdd(addition);
        else
            RedoAdd(addition);
        return;
    }
    pw::raise(pw::err::kInvalidCall, QStringLiteral("UI.UnDoReDo"),
              QStringLiteral("no designer routine for commands of type %1").arg(oCommand ? oCommand->GetType() : -1));
}

void UI::DeleteRecordedObjects(const pw::Ref<pRDDelete>& cmd)
{
    if (!s_.workSpace) return;
    const WsObjSet set = cmd->GetWsObjSet();
    for (const pw::Ref<IWSObject>& object : set.WsObjs) MarkObjectFilesForDeletion(object);
    const LayerRef parent = modUnDoReDoFuncs::FindLayerByName(s_.workSpace->Layer(), cmd->LyParent());
    s_.workSpace->SelectLys2(parent, cmd->LysSelected(), false);
    // With their children as the layers hold them now: a redo re-creates the
    // whole subtree from the object, and a child list read back at an
    // earlier save may name objects that are gone or stand elsewhere.
    if (const LayerRef level = s_.workSpace->FirstSelectParent())
        for (const LayerRef& layer : level->Children()->SelectedLayers()->snapshot())
            ReadObjectTreeFromLayer(layer, false);
    s_.workSpace->DeleteSelected(false);
    if (!cmd->LysSelectedFore().isEmpty()) s_.workSpace->SelectLys4(cmd->LysSelectedFore(), true);
}

void UI::RestoreRecordedObjects(const pw::Ref<pRDDelete>& cmd)
{
    if (!s_.workSpace) return;
    const WsObjSet set = cmd->GetWsObjSet();
    for (const pw::Ref<IWSObject>& object : set.WsObjs) UnmarkObjectFilesForDeletion(object);
    const LayerRef parent = modUnDoReDoFuncs::FindLayerByName(s_.workSpace->Layer(), cmd->LyParent());
    if (!parent) pw::raise(pw::err::kObjectNotSet, QStringLiteral("UI.RestoreRecordedObjects"));
    for (const pw::Ref<IWSObject>& object : set.WsObjs) AppendObjectLayers(parent, object);
    // A deletion taken back puts its layers back at their places, so the
    // page saves as it did before.
    if (!cmd->LysParentOrder().isEmpty()) parent->Children()->ReOrder(cmd->LysParentOrder());
    s_.workSpace->SelectLys2(parent, cmd->LysSelected(), false);
}

void UI::UndoAdd(const pw::Ref<pRDAdd>& cmd)
{
    if (!s_.workSpace) return;
    s_.workSpace->SelectLys4(cmd->LysSelectedAfter(), false);
    if (const LayerRef inserted = s_.workSpace->FirstSelect();
        inserted && inserted->Name().compare(cmd->LysSelectedAfter().section(u':', 0, 0), Qt::CaseInsensitive) == 0)
        ReadObjectTreeFromLayer(inserted, false);
    s_.workSpace->DeleteSelectedDirectly(false);
    if (!cmd->LysSelectedFore().isEmpty()) s_.workSpace->SelectLys4(cmd->LysSelectedFore(), false);
}

void UI::RedoAdd(const pw::Ref<pRDAdd>& cmd)
{
    if (!s_.workSpace) return;
    const LayerRef parent = modUnDoReDoFuncs::FindLayerByName(s_.workSpace->Layer(), cmd->LyParent());
    if (!parent) pw::raise(pw::err::kObjectNotSet, QStringLiteral("UI.RedoAdd"));
    for (const pw::Ref<IWSObject>& object : cmd->WsObjs()) AppendObjectLayers(parent, object);
    s_.workSpace->SelectLys4(cmd->LysSelectedAfter(), false);
}

UI::LayerRef UI::AppendObjectLayers(const LayerRef& parent, const pw::Ref<IWSObject>& object)
{
    if (!parent) pw::raise(pw::err::kObjectNotSet, QStringLiteral("UI.AppendObjectLayers"));
    if (!object) return {};
    const pw::Ref<pw::Object> self(this);
    const pw::Ref<IWsObjectEvents> hooks = object->Events();
    if (hooks) hooks->BeforeLoad(self, parent);
    const LayerRef layer =
        parent->AppendChild(object->GUID(), object->Left(), object->Top(), object->Width(), object->Height(), false);
    layer->SetTagVariant(pw::Variant(pw::Ref<pw::Object>(object)));
    SetLinkTooltip(object, layer);
    if (hooks) hooks->AfterLoad(self, layer);
    RedrawLayers(layer);
    if (const pw::Ref<WsObjects> children = object->existingChildren())
        for (int32_t i = 0; i < children->Count(); ++i) AppendObjectLayers(layer, children->Item(i));
    if (layer->IsCombinationContainer()) layer->LockAllInner(2, 3);
    return layer;
}

void UI::MarkObjectFilesForDeletion(const pw::Ref<IWSObject>& object)
{
    QStringList files;
    collectOwnedFiles(object, files, recordedAutopathOf(s_.page));
    const pw::Ref<keelbase::ArrayList> listed = DeletedObjectFiles();
    for (const QString& file : files) listed->Add(pw::Variant(canonicalListedPath(file)));
}

void UI::UnmarkObjectFilesForDeletion(const pw::Ref<IWSObject>& object)
{
    QStringList files;
    collectOwnedFiles(object, files, recordedAutopathOf(s_.page));
    const pw::Ref<keelbase::ArrayList> listed = DeletedObjectFiles();
    for (const QString& file : files) {
        const QString key = canonicalListedPath(file);
        for (int32_t i = 0; i < listed->Count(); ++i)
            if (canonicalListedPath(listed->Item(i).toString()) == key) {
                listed->RemoveRange(i, 1);
                break;
            }
    }
}

void UI::DetachObjectFiles(const pw::Ref<IWSObject>& object)
{
    if (!object) return;
    if (const pw::Ref<Picture> picture = pw::refCast<Picture>(object))
        if (picture->Url()->SourceType() == qoSrcAutoFile) {
            picture->Url()->SetValue(qoSrcClipboard, QString());
            picture->SetSource(false, qoSrcClipboard, QString());
        }
    // A pasted slide show writes its own pictures at the next save.
    if (const pw::Ref<PPT> show = pw::refCast<PPT>(object)) show->ImageList()->LetSaved(false);
    if (const pw::Ref<WsObjects> children = object->existingChildren())
        for (int32_t i = 0; i < children->Count(); ++i) DetachObjectFiles(children->Item(i));
}

}  // namespace sheetcraft
