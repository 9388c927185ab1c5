// Object trees read back from a layer subtree, and copies of whole trees
// in which every object has a new identity.

#include "sheetcraft/designer/UI.h"

#include "keelbase/storage/modSysFuncs.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Url.h"

namespace sheetcraft {

namespace {

constexpr int32_t kInstanceTagLocks = qoWOLockSize | qoWOLockPosition | qoWOLockStyle;

// A combination that names a component and is itself a marked instance:
// its content stays as the component gave it.
bool isNestedInstance(IWSObject& o)
{
    const pw::Ref<Url> url = o.GetType() == qoIWCombination ? o.Url() : nullptr;
    return url && !url->value().isEmpty() && !o.Templete().isEmpty();
}

}  // namespace

pw::Ref<IWSObject> UI::ReadObjectTreeFromLayer(const pw::Ref<layerdeck::qoLayer>& oLy, bool bSaveIt)
{
    return iwsObjectStatic()->ReadFromLy(pw::Ref<pw::Object>(this), oLy, bSaveIt, true);
}

pw::Ref<IWSObject> UI::CloneWsObjectTree(const pw::Ref<IWSObject>& o, bool bMarkTemplate, int32_t& lSetCount,
                                         std::vector<pw::Ref<pPropChanges>>* vSets)
{
    // The shallow copy's list is its own but holds the source's children;
    // each entry is replaced by its own copy, so the source's lists stay.
    const pw::Ref<IWSObject> c = o->Clone(true);
    c->LetGUID(keelbase::modSysFuncs::NewGuidString());
    if (bMarkTemplate) {
        if (vSets) {
            auto set = pw::makeRef<pPropChanges>();
            set->SetWsObj(o);
            modUnDoReDoFuncs::AddPropChange(set, QStringLiteral("Templete"), 0, pw::Variant(o->Templete()),
                                            pw::Variant(c->GUID()));
            if (set->Count() > 0) {
                vSets->push_back(set);
                ++lSetCount;
            }
        }
        o->LetTemplete(c->GUID());
        c->LetTagLockMode(kInstanceTagLocks);
        c->LetLockMode(qoWOLockNone);
    }
    const bool markChildren = bMarkTemplate && !isNestedInstance(*o);
    if (const pw::Ref<WsObjects> children = c->existingChildren())
        for (int32_t i = 0; i < children->Count(); ++i)
            if (const pw::Ref<IWSObject> entry = children->Item(i))
                children->SetItem(i, CloneWsObjectTree(entry, markChildren, lSetCount, vSets));
    return c;
}

}  // namespace sheetcraft
