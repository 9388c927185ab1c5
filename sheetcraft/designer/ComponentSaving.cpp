// Saving the selected group as a component page.

#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/GuidText.h"
#include "platform/Error.h"
#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/model/pPropChanges.h"

#include <QFileInfo>

namespace sheetcraft {

namespace {

// Gives null for no layer, for a tag that is not an object and for an object of another type, so
// callers need a single test.
pw::Ref<IWSObject> savedComponentSource(const pw::Ref<layerdeck::qoLayer>& layer)
{
    const pw::Variant tag = layer ? layer->TagVariant() : pw::Variant();
    return tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
}

// The page takes a copy of every object of the group, at its place in the
// group; marking names each copy in its source, every change kept in sets.
void fillComponentPage(UI& ui, const pw::Ref<sheetcraft::Page>& page, const pw::Ref<layerdeck::qoLayer>& oLy,
                       bool bMark, int32_t& count, std::vector<pw::Ref<pPropChanges>>& changes)
{
    page->LetWidth(oLy->Width());
    page->LetHeight(oLy->Height());
    const pw::Ref<IWSObject> group = savedComponentSource(oLy);
    if (bMark) {
        // Old and new values are recorded before the group is changed below; recorded later, the
        // old values would already be the new ones.
        auto set = pw::makeRef<pPropChanges>();
        set->SetWsObj(group);
        const pw::Ref<sheetcraft::Url> url = modCreator::NewUrl(qoSrcFile, page->Url());
        modUnDoReDoFuncs::AddPropChange(set, QStringLiteral("Templete"), 0, pw::Variant(group->Templete()),
                                        pw::Variant(page->GUID()));
        modUnDoReDoFuncs::AddPropChange(set, QStringLiteral("Url"), 4, pw::Variant(group->Url()), pw::Variant(url));
        // An empty set is neither kept nor counted, so a group that already had these values adds
        // no undo step of its own.
        if (set->Count() > 0) {
            changes.push_back(set);
            ++count;
        }
        group->LetTemplete(page->GUID());
        group->SetUrl(modCreator::NewUrl(qoSrcFile, page->Url()));
    }
    // The walk runs over a snapshot, so it does not depend on the live child list staying
    // unchanged.
    for (const pw::Ref<layerdeck::qoLayer>& child : oLy->Children()->snapshot()) {
        pw::Ref<IWSObject> o = ui.ReadObjectTreeFromLayer(child, true);
        // The same count and list go into the cloning, so marks made on the objects below join
        // those of the group and can be taken back together.
        o = ui.CloneWsObjectTree(o, bMark, count, &changes);
        page->Children()->Add(o);
    }
}

void takeMarksBack(std::vector<pw::Ref<pPropChanges>>& changes)
{
    // Later sets are cancelled first, so a property changed twice ends at its earliest value. A
    // set whose object is gone is skipped.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (const pw::Ref<IWSObject> owner = (*it)->WsObj())
            modUnDoReDoFuncs::CancelPropChanges(pw::Ref<pw::Object>(owner), *it);
    changes.clear();
}

}  // namespace

// Builds a new page from the selected group, writes it to the file, and only then makes the group
// name that page and records the undo step.
void UI::ResolveSaveAsComponent(const QString& sFile, bool bMarkCopyAsTemplete)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    const pw::Ref<layerdeck::qoLayer> oLy = ws ? ws->FirstSelect() : nullptr;
    const pw::Ref<IWSObject> group = savedComponentSource(oLy);
    // The host offers this for a selected group only.
    if (!s_.page || oLy == s_.layer || !pw::refCast<Combination>(group) || sFile.isEmpty()) return;
    auto page = pw::makeRef<sheetcraft::Page>();
    // The page gets a GUID of its own and is named after the file without its last suffix:
    // "Logo.v2.pg" gives "Logo.v2".
    page->Init(pw::newGuidText(), QFileInfo(sFile).completeBaseName(), oLy->Width(), oLy->Height(), -1);
    // The Url must be set before the page is filled, because marking reads it from the page.
    page->LetUrl(sFile);
    int32_t count = 0;
    std::vector<pw::Ref<pPropChanges>> changes;
    // A failed write leaves the sources as they were.
    try {
        fillComponentPage(*this, page, oLy, bMarkCopyAsTemplete, count, changes);
        if (!WritePageFileOrTell(sFile, oLy, page)) {
            takeMarksBack(changes);
            return;
        }
    } catch (...) {
        takeMarksBack(changes);
        throw;
    }
    // This happens with or without marking, but only after the file is written, so the group does
    // not name a page that could not be saved.
    group->SetUrl(modCreator::NewUrl(qoSrcFile, sFile));
    group->LetTemplete(page->GUID());
    s_.page->LetIsChanged(true);
    if (recordsCommands() && count > 0) {
        const pw::Ref<layerdeck::qoLayer> level = ws->FirstSelectParent();
        // The names of the selected layers are stored as one comma-separated text, which the
        // command uses to select them again before it undoes or redoes.
        const QString selected =
            level ? level->Children()->SelectedLayers()->GetNamesList(true, QStringLiteral(",")) : QString();
        auto command = pw::makeRef<pRDPropChanges>();
        command->Init(pw::Ref<UI>(this), selected, count, changes);
        addCommand(command);
    }
    // Listeners are told last, when the group, the changed flag and the undo list are already up
    // to date.
    raiseEvent("NewFile", {sFile});
}

}  // namespace sheetcraft
