#pragma once
// The group kind (code 0x1000): a container of every kind. An edit of a
// group never yields a change: its change set is always empty.

#include "sheetcraft/Api.h"
#include "sheetcraft/kinds/FramedKind.h"

namespace sheetcraft {

class SHEETCRAFT_API Combination : public FramedKind {
public:
    Combination();
    ~Combination() override;

    // Shares r's object base.
    void Rebirth(const pw::Ref<Combination>& r);
    using FramedKind::Rebirth;

    // Hooks: its layer is a group container in every mode; the grid shows
    // the read-only row "模板地址" with the text of its Url value.
    void AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy) override;
    void PlAfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                     const pw::Ref<pw::Object>& oPl) override;

    pw::Ref<IWSObject> Clone(bool bShallow = true) override;
    void Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts) override;
    pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat) override;
    bool IsContainer() override { return true; }
    int32_t TypeAccept() override;

    QString ClassName() override;
    const pw::MemberTable* memberTable() const override;
};

}  // namespace sheetcraft
