// The designer's side of the undo list: undo and redo, what the list asks
// of a designer, and dropping a designer's commands when its page goes.

#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "keelbase/storage/modSysFuncs.h"
#include "platform/Error.h"
#include "sheetcraft/model/Page.h"

#include <QHash>
#include "sheetcraft/model/UIStatic.h"

namespace sheetcraft {

void UI::UnDo()
{
    if (const pw::Ref<sheetcraft::UnDoReDoList> list = s_.unDoReDoList) list->DoIt(true);
}

void UI::ReDo()
{
    if (const pw::Ref<sheetcraft::UnDoReDoList> list = s_.unDoReDoList) list->DoIt(false);
}

void UI::UnDoReDoScrollTo(int32_t lLeft, int32_t lTop)
{
    if (!s_.workSpace) return;
    // Already there: nothing to scroll, and no scroll events to raise.
    if (const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace->WorkArea();
        area && (area->LeftPos() != lLeft || area->TopPos() != lTop))
        area->LetPos(lLeft, lTop);
}

void UI::UnDoReDoRedraw()
{
    if (!s_.workSpace || !s_.layer) return;
    RedrawLayers({});
    s_.workSpace->Layout();
}

bool UI::recordsCommands() { return s_.unDoReDoList && s_.editMode != qoView; }

void UI::addCommand(const pw::Ref<IUnDoReDo>& command) { s_.unDoReDoList->Add(command); }

void UI::dropRecordedCommands()
{
    // By identity, not page key: a command of this designer would act on
    // whatever page it shows next, and one of a torn-down designer on none.
    selectionLevelInfo_.reset();
    if (const pw::Ref<sheetcraft::UnDoReDoList> list = s_.unDoReDoList) list->RemoveForDesigner(this);
}

std::vector<pw::Ref<layerdeck::qoLayer>> UI::SelectionLevel() const
{
    std::vector<pw::Ref<layerdeck::qoLayer>> level;
    const pw::Ref<layerdeck::qoLayer> parent = s_.workSpace ? s_.workSpace->FirstSelectParent() : nullptr;
    if (!parent) return level;
    for (const pw::Ref<layerdeck::qoLayer>& layer : parent->Children()->SelectedLayers()->snapshot())
        if (layer) level.push_back(layer);
    return level;
}

QString UI::SelectionLevelInfo()
{
    if (!selectionLevelInfo_) {
        const pw::Ref<layerdeck::qoLayer> parent = s_.workSpace ? s_.workSpace->FirstSelectParent() : nullptr;
        selectionLevelInfo_ = parent ? parent->Children()->SelectedLayers()->GetNamesList(true, ",") : QString();
    }
    return *selectionLevelInfo_;
}

void UI::WriteBackLayer(const pw::Ref<layerdeck::qoLayer>& oLy)
{
    if (!oLy) return;
    const pw::Variant tag = oLy->TagVariant();
    const pw::Ref<IWSObject> object = tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
    if (!object) return;
    // The page layer's place in the work space depends on the mode (the
    // design margin, centring in view mode) and is no place on the page:
    // its background takes only the size, so undo gives back the same file.
    if (oLy == s_.layer) {
        object->SetRect(object->Left(), object->Top(), oLy->Width(), oLy->Height());
        return;
    }
    object->SetRect(oLy->left(layerdeck::qoPosRtParent), oLy->Top(layerdeck::qoPosRtParent), oLy->Width(),
                    oLy->Height());
}

namespace {

void renewRepeatedGuids(const pw::Ref<WsObjects>& list, QHash<QString, const IWSObject*>& owners)
{
    if (!list) return;
    for (int32_t i = 0; i < list->Count(); ++i) {
        const pw::Ref<IWSObject> o = list->Item(i);
        if (!o) continue;
        // Layer names compare without regard to case.
        const QString key = o->GUID().toLower();
        const auto found = owners.constFind(key);
        if (found == owners.constEnd())
            owners.insert(key, o.get());
        else if (found.value() != o.get()) {
            o->LetGUID(keelbase::modSysFuncs::NewGuidString());
            owners.insert(o->GUID().toLower(), o.get());
        }
        renewRepeatedGuids(o->existingChildren(), owners);
    }
}

}  // namespace

void UI::giveRepeatedGuidsNewOnes()
{
    if (!s_.page) return;
    QHash<QString, const IWSObject*> owners;
    renewRepeatedGuids(s_.page->Children(), owners);
}

}  // namespace sheetcraft