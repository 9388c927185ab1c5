#pragma once
// The read-only list of keys that a keyed list hands out from Keys.

#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"

namespace keelbase {

struct KEELBASE_API KeysCollectionRecord {
    std::vector<pw::Variant> Items;
    int32_t Count = 0;
};

class KEELBASE_API KeysCollection : public ValueClass<KeysCollection, KeysCollectionRecord>,
                       public virtual pw::ICollection,
                       public virtual pw::IEnumerable {
public:
    static constexpr const char16_t* kClassName = u"KeysCollection";
    static const std::vector<Field<KeysCollectionRecord>>& fields();

    // Library-internal: the keys (copied) and their number.
    void Init(std::vector<pw::Variant> Items, int32_t Count);

    QString Item(int32_t Index);
    int32_t Count() override { return record_.Count; }
    int32_t IndexOf(const QString& sKey);
    bool Contains(const QString& sKey) { return IndexOf(sKey) != -1; }
    pw::Ref<pw::IEnumerator> GetEnumerator() override;
    pw::Ref<pw::Object> NewEnum() override { return GetEnumerator(); }
    void CopyTo(pw::Variant& Arr, int32_t Index) override;

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
