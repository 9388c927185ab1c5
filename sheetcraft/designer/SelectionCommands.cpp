// The selection commands: copy, cut, paste, delete and select all, on the
// selected layers of the first selection's level.

#include "sheetcraft/designer/InsertKinds.h"
#include "sheetcraft/designer/UI.h"

#include "keelbase/core/Paths.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"

#include <algorithm>
#include <limits>

namespace sheetcraft {

namespace {

// Turns selected layers back into objects and passes them to the clipboard, the undo list or both.
// collectSelectionOf serves copy, cut and delete: undo keeps the objects as read, while for copy
// and cut clip gets clones shifted to the origin. It has to run before the layers are deleted,
// because it reads the objects from them. Paste goes the other way: it clones the clipboard's
// objects, offsets them by the scroll position and builds layers in the target FindPasteTarget
// picks. Cut, delete and paste of objects add an undo command only when recordsCommands says so.
struct CollectedSelection {
    WsObjSet clip;  // copies with new GUIDs, moved to the origin (copy and cut)
    WsObjSet undo;  // the objects themselves, where they stand
};

// A copy of an automatic-file picture takes its image into memory and
// becomes a picture of its own: its source's file may be deleted or
// replaced at the next save, and the copy is written anew when pasted.
void takeAutoFilePicturesIntoMemory(const pw::Ref<IWSObject>& object)
{
    if (!object) return;
    if (const pw::Ref<Picture> picture = pw::refCast<Picture>(object);
        picture && picture->Url()->SourceType() == qoSrcAutoFile) {
        // Copied out first, because the Url is emptied below.
        const QString path = picture->Url()->value();
        // Stays null when the path is not a local file or the read gives nothing. The picture
        // still becomes a clipboard picture then, only without an image, and SetSource is told so
        // by its first argument.
        pw::Ref<pw::Picture> image;
        if (namesLocalFile(path))
            if (const std::optional<QByteArray> bytes = keelbase::paths::readRegularFile(path, pw::Picture::kMaxFileBytes))
                image = pw::Picture::load(*bytes);
        picture->SetImage(image);
        picture->Url()->SetValue(qoSrcClipboard, QString());
        picture->SetSource(bool(image), qoSrcClipboard, QString());
    }
    // Pictures nested in containers need the same treatment, hence the recursion.
    if (const pw::Ref<WsObjects> children = object->existingChildren())
        for (int32_t i = 0; i < children->Count(); ++i) takeAutoFilePicturesIntoMemory(children->Item(i));
}

// Returns false, with nothing collected or marked, when there is no first selection, when it is
// the page layer or has a positive TagLong, or when it has no parent. A delete neither clones nor
// shifts, so clip and undo then hold the same objects.
bool collectSelectionOf(UI& ui, int32_t op, CollectedSelection& out)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui.WorkSpaceObject();
    const pw::Ref<layerdeck::qoLayer> first = ws ? ws->FirstSelect() : nullptr;
    if (!first || first->TagLong() > 0 || first == ui.Layer()) return false;
    const pw::Ref<layerdeck::qoLayer> level = ws->FirstSelectParent();
    if (!level) return false;
    WsObjSet& c = out.clip;
    c.OpType = op;
    c.PageGUID = ui.Page() ? ui.Page()->GUID() : QString();
    for (const pw::Ref<layerdeck::qoLayer>& layer : level->Children()->SelectedLayers()->snapshot())
        if (const pw::Ref<IWSObject> o = ui.ReadObjectTreeFromLayer(layer, false)) c.WsObjs.push_back(o);
    // Taken before the cloning: the loop below replaces the entries of c only, so undo goes on
    // holding the objects themselves with their true positions.
    out.undo = c;
    const bool copies = op != qoWsObjSetDelete;
    if (copies)
        for (pw::Ref<IWSObject>& o : c.WsObjs) {
            int32_t sets = 0;
            o = ui.CloneWsObjectTree(o, false, sets);
            // Has to act on the clone, since it rewrites the Url and source that the undo objects
            // must keep.
            takeAutoFilePicturesIntoMemory(o);
        }
    if (op != qoWsObjSetCopy)
        for (const pw::Ref<IWSObject>& o : out.undo.WsObjs) ui.MarkObjectFilesForDeletion(o);
    // Objects at (40, 30) and (100, 20) give MinLeft 40 and MinTop 20 and move to (0, 10) and (60,
    // 0), so their places relative to each other stay. The empty check keeps the int32 maximum
    // from being left behind as the minimum.
    if (copies && !c.WsObjs.empty()) {
        c.MinLeft = c.MinTop = std::numeric_limits<int32_t>::max();
        for (const pw::Ref<IWSObject>& o : c.WsObjs) {
            c.MinLeft = std::min(c.MinLeft, o->Left());
            c.MinTop = std::min(c.MinTop, o->Top());
        }
        for (const pw::Ref<IWSObject>& o : c.WsObjs) {
            o->LetLeft(o->Left() - c.MinLeft);
            o->LetTop(o->Top() - c.MinTop);
        }
    }
    return true;
}

// Comma-separated names in the form the undo commands take, empty when nothing is selected. The
// workspace must not be null.
QString selectedAtLevel(const pw::Ref<layerdeck::qoWorkSpace>& ws)
{
    const pw::Ref<layerdeck::qoLayer> level = ws->FirstSelect() ? ws->FirstSelectParent() : nullptr;
    return level ? level->Children()->SelectedLayers()->GetNamesList(true, ",") : QString();
}

}  // namespace

// When nothing can be collected, the clipboard keeps what it had.
void UI::Copy()
{
    CollectedSelection collected;
    if (collectSelectionOf(*this, qoWsObjSetCopy, collected)) uiStatic()->ClipBoard()->SetObjects(collected.clip);
}

void UI::Cut() { deleteOrCutSelection(true); }

void UI::Delete() { deleteOrCutSelection(false); }

void UI::deleteOrCutSelection(bool bCut)
{
    if (!s_.workSpace) return;
    const pw::Ref<UI> self(this);
    // Delete on the selected page layer removes the page's image. Cut has no such case:
    // collectSelectionOf refuses the page layer and nothing happens.
    if (!bCut && s_.workSpace->FirstSelect() && s_.workSpace->FirstSelect() == s_.layer) {
        ClearPageImage();
        return;
    }
    CollectedSelection collected;
    if (!collectSelectionOf(*this, bCut ? qoWsObjSetCut : qoWsObjSetDelete, collected)) return;
    if (bCut) uiStatic()->ClipBoard()->SetObjects(collected.clip);
    const LayerRef level = s_.workSpace->FirstSelectParent();
    // Names and order are read before DeleteSelected, for afterwards the level no longer lists the
    // layers that undo has to put back in place.
    const QString levelName = level->Name();
    const QString deleted = level->Children()->SelectedLayers()->GetNamesList(true, ",");
    const QString order = level->Children()->GetNamesList(false, ",");
    s_.workSpace->DeleteSelected(true);
    if (recordsCommands()) {
        auto command = pw::makeRef<pRDDelete>();
        command->InitDelete(self, levelName, deleted, collected.undo, order);
        addCommand(command);
    }
}

void UI::Paste()
{
    if (!s_.workSpace || !s_.layer) return;
    const pw::Ref<UI> self(this);
    const pw::Ref<Clipboard> clipboard = uiStatic()->ClipBoard();
    // The change notice may not have reached a program in the background.
    if (clipboard->IsHooked()) clipboard->CheckSysClipboard();
    // The system clipboard counts only while the designer's own is empty, and text wins over an
    // image when both are there.
    if (clipboard->IsEmpty()) {
        if (!clipboard->IsSysClipText() && !clipboard->IsSysClipImage()) return;
        const bool text = clipboard->IsSysClipText();
        const LayerRef target = FindPasteTarget(text ? qoIWSText : qoIWSPicture);
        const QPoint at = defaultPlaceIn(*this, target);
        InsertWsObject(target, at.x(), at.y(), text ? 2 : 3, qoWOFromAppClipboard, {}, {}, 0);
        return;
    }
    WsObjSet pasted = clipboard->GetObjects();
    // Cloned once more for each paste, so pasting twice gives separate objects and the clipboard's
    // own are not moved by the offsets below.
    for (pw::Ref<IWSObject>& o : pasted.WsObjs) {
        int32_t sets = 0;
        o = CloneWsObjectTree(o, false, sets);
    }
    pasted.PageGUID = s_.page ? s_.page->GUID() : QString();
    const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace->WorkArea();
    int32_t kinds = 0;
    for (const pw::Ref<IWSObject>& o : pasted.WsObjs) {
        DetachObjectFiles(o);
        // With the view scrolled to (200, 50), an object stored at (60, 0) lands at (260, 50): the
        // group appears at the corner of the visible part.
        o->LetLeft(o->Left() + (area ? area->LeftPos() : 0));
        o->LetTop(o->Top() + (area ? area->TopPos() : 0));
        // The bits of all pasted objects are joined, so a single kind the container does not
        // accept sends the whole group to the page layer.
        kinds |= o->GetType();
    }
    const LayerRef target = FindPasteTarget(kinds);
    QStringList names;
    for (const pw::Ref<IWSObject>& o : pasted.WsObjs) {
        AppendObjectLayers(target, o);
        names << o->GUID();
    }
    // Read before SelectLys replaces the selection, so that the command knows both the old and the
    // new one.
    const QString before = selectedAtLevel(s_.workSpace);
    s_.workSpace->SelectLys(target, int32_t(names.size()), names, true);
    if (recordsCommands()) {
        auto command = pw::makeRef<pRDDelete>();
        command->InitPaste(self, before, target->Name(), selectedAtLevel(s_.workSpace), pasted);
        addCommand(command);
    }
}

// Gives the first selected layer only if it is visible, is no combination container, and carries a
// container object that accepts each kind in lKindBits. Otherwise the page layer is the target.
UI::LayerRef UI::FindPasteTarget(int32_t lKindBits)
{
    const LayerRef first = s_.workSpace ? s_.workSpace->FirstSelect() : nullptr;
    if (!first || first == s_.layer) return s_.layer;
    if (first->IsCombinationContainer() || !first->IsAreaVisible()) return s_.layer;
    const pw::Variant tag = first->TagVariant();
    const pw::Ref<IWSObject> object = tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
    if (!object || !object->IsContainer()) return s_.layer;
    return AcceptsEveryKindBit(object->TypeAccept(), lKindBits) ? first : s_.layer;
}

// With nothing or the page layer selected, takes the page layer's children; otherwise those on the
// first selection's level. A first selection with a nonzero TagLong leaves the selection as it is.
void UI::SelectAll()
{
    if (!s_.workSpace || !s_.layer) return;
    const LayerRef first = s_.workSpace->FirstSelect();
    if (!first || first == s_.layer) {
        s_.workSpace->SelectAll(s_.layer, true);
        return;
    }
    if (first->TagLong() != 0) return;
    s_.workSpace->SelectAll(s_.workSpace->FirstSelectParent(), true);
}

}  // namespace sheetcraft
