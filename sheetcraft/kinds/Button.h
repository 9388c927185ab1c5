#pragma once
// The button kind (code 16): a container of texts and pictures with a link.
// IsChildrenAggregated is not stored: every button read back is aggregated.

#include "sheetcraft/Api.h"
#include "sheetcraft/kinds/FramedKind.h"

namespace sheetcraft {

class SHEETCRAFT_API Button : public FramedKind, public KindEvents {
public:
    Button();
    ~Button() override;

    bool IsChildrenAggregated() { return isChildrenAggregated_; }
    void LetIsChildrenAggregated(bool value) { isChildrenAggregated_ = value; }
    // Takes r's flag and shares r's object base.
    void Rebirth(const pw::Ref<Button>& r);
    using FramedKind::Rebirth;

    // Hooks: in view mode the pressed-state 3-D border; after load, hit
    // testing stops at an aggregated button and a viewed one takes no
    // focus; the grid row "名称", which refuses a "|" (the record "0" joins
    // its fields with it).
    void DrawOnUI(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy, int32_t lEditMode) override;
    void AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy) override;
    void PlAfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                     const pw::Ref<pw::Object>& oPl) override;
    void PlPropertyValidate(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                            const pw::Ref<pw::Object>& property, const pw::Variant& oldValue,
                            const pw::Variant& newValue, bool& Cancel) override;
    void PlPropertyChanged(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                           const pw::Ref<pw::Object>& property) override;

    pw::Ref<IWSObject> Clone(bool bShallow = true) override;
    void Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts) override;
    // Only with another button; else 13.
    pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat) override;
    bool IsContainer() override { return true; }
    int32_t TypeAccept() override;

    QString ClassName() override;
    const pw::MemberTable* memberTable() const override;

private:
    bool isChildrenAggregated_ = true;
};

}  // namespace sheetcraft
