/*
 * Supplies the hot area kind, which keeps all its data in the object base and adds no field or
 * hook. Copying and comparison are therefore passed on to that base, after a check of the other
 * object's kind where it matters.
 */
#include "sheetcraft/kinds/HotArea.h"

#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/KindRegistry.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/WsObjectMembers.h"
#include "sheetcraft/model/pPropChanges.h"

namespace sheetcraft {

namespace {
const KindRegistration hotAreaKind{{.name = "HotArea", .make = makeKind<HotArea>, .oldLayoutCode = qoIWSHotArea}};
}  // namespace

HotArea::HotArea() : FramedKind(qoIWSHotArea) {}

HotArea::~HotArea() = default;

void HotArea::Rebirth(const pw::Ref<HotArea>& r)
{
    // The base is shared, not copied: a change made through one hot area is seen by the other.
    if (r) SetWsObject(r->WsObject());
}

pw::Ref<IWSObject> HotArea::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<IWSObject>(*this);
    auto copy = pw::makeRef<HotArea>();
    // The copy gets a base of its own, so editing it leaves this hot area alone.
    copy->takeBaseCopyOf(*this);
    return copy;
}

void HotArea::Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts)
{
    if (r) rebirthParts(r, lParts, bool(pw::refCast<HotArea>(r)));
}

pw::Ref<pPropChanges> HotArea::CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat)
{
    auto other = pw::refCast<HotArea>(oWsObj);
    if (!other) pw::raise(pw::err::kTypeMismatch, QStringLiteral("HotArea.CompareChanges"));
    // With no field of its own to add, the base's set is returned as it is, where a button builds
    // a new set around it.
    return WsObject()->CompareChanges(other->WsObject(), bOnlyFormat);
}

QString HotArea::ClassName() { return QStringLiteral("Sheetcraft.HotArea"); }

const pw::MemberTable* HotArea::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable(iwsObjectMembers<HotArea>());
    return &table;
}

}  // namespace sheetcraft
