/*
 * Supplies the group kind, which accepts every kind of child and adds no stored field to its
 * object base. Copying therefore comes down to sharing or cloning that base. AfterLoad marks the
 * layer as a group container, and PlAfterLoad adds a label row to the grid, so no hook for
 * validating or applying an edit is needed here.
 */
#include "sheetcraft/kinds/Combination.h"

#include "sheetcraft/kinds/HookArgs.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/KindRegistry.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjectMembers.h"
#include "sheetcraft/model/pPropChanges.h"

namespace sheetcraft {

namespace {
void describeCombination(IWSObject& object, KindFields& out) { out.text("template", object.Templete()); }

const KindRegistration combinationKind{{.name = "Combination",
                                        .make = makeKind<Combination>,
                                        .oldLayoutCode = qoIWCombination,
                                        .describe = describeCombination}};
}  // namespace

Combination::Combination() : FramedKind(qoIWCombination) {}

Combination::~Combination() = default;

int32_t Combination::TypeAccept() { return qoIWAll; }

void Combination::Rebirth(const pw::Ref<Combination>& r)
{
    // Shares the base instead of copying it, so both groups see later changes to it; a null r
    // leaves this group as it is.
    if (r) SetWsObject(r->WsObject());
}

pw::Ref<IWSObject> Combination::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<IWSObject>(*this);
    auto copy = pw::makeRef<Combination>();
    copy->takeBaseCopyOf(*this);
    return copy;
}

void Combination::Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts)
{
    // The result can be ignored, because a group has no field of its own left to copy once the
    // common parts are done.
    if (r) rebirthParts(r, lParts, bool(pw::refCast<Combination>(r)));
}

pw::Ref<pPropChanges> Combination::CompareChanges(const pw::Ref<IWSObject>&, bool)
{
    // The argument is never looked at, so an object of another kind raises no type mismatch here,
    // as it would for a button.
    auto set = pw::makeRef<pPropChanges>();
    set->SetWsObj(pw::Ref<IWSObject>(this));
    return set;
}

void Combination::AfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oLy)
{
    hooks::layer(oLy).LetIsCombinationContainer(true);
}

void Combination::PlAfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oPl)
{
    // The value is read once, when the row is made; a later change of the address does not reach
    // this row by itself.
    hooks::addRow(hooks::grid(oPl), QStringLiteral("模板地址"), qoPTLabel, QStringLiteral("模板的资源地址"),
                  hooks::kMiscCategory, Url()->value());
}

QString Combination::ClassName() { return QStringLiteral("Sheetcraft.Combination"); }

const pw::MemberTable* Combination::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable(iwsObjectMembers<Combination>());
    return &table;
}

}  // namespace sheetcraft
