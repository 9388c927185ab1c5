/*
 * Registers the pair class with a factory, names its two persisted fields and builds filled pairs
 * for the keyed lists.
 */
#include "keelbase/core/KeyValuePair.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
// Not referred to again: constructing it during static initialisation is its whole use. The
// factory yields a pair with default Key and Value, unlike make().
const pw::ClassRegistration registration{"Keelbase", "KeyValuePair",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<KeyValuePair>()); }};
}

const std::vector<Field<KeyValuePairRecord>>& KeyValuePair::fields()
{
    static const std::vector<Field<KeyValuePairRecord>> list{field(u"Key"_qs, &KeyValuePairRecord::Key),
                                                             field(u"Value"_qs, &KeyValuePairRecord::Value)};
    return list;
}

pw::Ref<KeyValuePair> KeyValuePair::make(pw::Variant key, pw::Variant value)
{
    pw::Ref<KeyValuePair> pair = pw::makeRef<KeyValuePair>();
    // Writes the record directly because the key has no setter. Both parameters are by-value
    // copies, so they can be moved from.
    pair->record_ = {std::move(key), std::move(value)};
    return pair;
}

const pw::MemberTable* KeyValuePair::memberTable() const
{
    // Key is bound for reading only; let and set of Value share LetValue().
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Key", pw::bind::member(&KeyValuePair::Key))
                                            .get("Value", pw::bind::member(&KeyValuePair::Value))
                                            .let("Value", pw::bind::member(&KeyValuePair::LetValue))
                                            .set("Value", pw::bind::member(&KeyValuePair::LetValue))));
    return &table;
}

}  // namespace keelbase
