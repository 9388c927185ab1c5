#pragma once
// The hot area kind (code 8): an invisible rectangle with a link. Its change
// set is its object base's own.

#include "sheetcraft/Api.h"
#include "sheetcraft/kinds/FramedKind.h"

namespace sheetcraft {

class SHEETCRAFT_API HotArea : public FramedKind {
public:
    HotArea();
    ~HotArea() override;

    // Shares r's object base.
    void Rebirth(const pw::Ref<HotArea>& r);
    using FramedKind::Rebirth;

    pw::Ref<IWSObject> Clone(bool bShallow = true) override;
    void Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts) override;
    // Only with another hot area; else 13.
    pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat) override;

    QString ClassName() override;
    const pw::MemberTable* memberTable() const override;
};

}  // namespace sheetcraft
