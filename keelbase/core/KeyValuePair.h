/*
 * Couples a key that has no setter with a value that can be replaced, so a list can swap an item
 * and keep its key.
 */
#pragma once
// The key-value pair that keyed lists keep their items in.

#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"

namespace keelbase {

struct KEELBASE_API KeyValuePairRecord {
    pw::Variant Key;
    pw::Variant Value;
};

class KEELBASE_API KeyValuePair : public ValueClass<KeyValuePair, KeyValuePairRecord> {
public:
    static constexpr const char16_t* kClassName = u"KeyValuePair";
    static const std::vector<Field<KeyValuePairRecord>>& fields();

    static pw::Ref<KeyValuePair> make(pw::Variant key, pw::Variant value);

    pw::Variant Key() const { return record_.Key; }
    pw::Variant Value() const { return record_.Value; }
    // Pairs are shared by reference: a change made through an enumerated pair also shows in the
    // list holding it.
    void LetValue(const pw::Variant& v) { record_.Value = v; }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
