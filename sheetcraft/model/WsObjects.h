#pragma once
// The ordered list of page objects, indexed from 0. It holds references:
// it never copies, checks or de-duplicates what it is given.

#include "interfaces/Persistence.h"
#include "platform/Variant.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/IWSObject.h"

#include <cstdint>
#include <vector>

namespace sheetcraft {

class SHEETCRAFT_API WsObjects : public virtual pw::IStreamPersistence {
public:
    WsObjects();
    ~WsObjects() override;

    void Add(const pw::Ref<IWSObject>& oObj) { items_.push_back(oObj); }
    int32_t Count() { return static_cast<int32_t>(items_.size()); }
    // Nothing out of range; let and set replace and never append.
    pw::Ref<IWSObject> Item(int32_t lIndex);
    void SetItem(int32_t lIndex, const pw::Ref<IWSObject>& value);
    void Clear() { items_.clear(); }
    // A 16- or 32-bit position, or a GUID text (case ignored); -1 otherwise.
    int32_t IndexOf(const pw::Variant& Index);
    void Remove(const pw::Variant& Index);
    void Rebirth(const pw::Ref<WsObjects>& r);
    pw::Ref<WsObjects> Clone(bool bShallow);

    QString ClassName() override;
    // Items are read one by one; a missing item, or one that is not a page
    // object, fails the read (it raises 13).
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op) override;

    const pw::MemberTable* memberTable() const override;

private:
    std::vector<pw::Ref<IWSObject>> items_;
};

// The step every object read into a list passes: a text stored with the
// kind code of a button, group or hot area becomes that kind, taking the
// text's object base. Defined with the kinds (kinds/OldLayouts.cpp).
pw::Ref<IWSObject> convertOldLayout(const pw::Ref<IWSObject>& read);

}  // namespace sheetcraft
