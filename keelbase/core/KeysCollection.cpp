/*
 * Holds a list of keys as variants beside a separate count, and lets callers read it by position,
 * search it, walk it or copy it out. Init sets both parts; Item, IndexOf and CopyTo then stay
 * within the shorter of the two, so a count that disagrees with the vector does not lead them past
 * its end. The class is registered by name, and memberTable() exposes its members to calls by
 * name.
 */
#include "keelbase/core/KeysCollection.h"

#include "keelbase/core/Enumerators.h"
#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <algorithm>

namespace keelbase {

namespace {
const pw::ClassRegistration registration{"Keelbase", "KeysCollection",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<KeysCollection>()); }};
}

const std::vector<Field<KeysCollectionRecord>>& KeysCollection::fields()
{
    using R = KeysCollectionRecord;
    // Both tests given for Items look at Count and not at the vector, so a record with Count 0 is
    // taken to have no keys even if Items is filled.
    static const auto hasKeys = [](const R& r) { return r.Count != 0; };
    static const std::vector<Field<R>> list{
        field(u"Count"_qs, &R::Count),
        {u"Items"_qs, [](const R& r) { return toVariantArray(r.Items); },
         [](R& r, const pw::Variant& v) { r.Items = fromVariantArray(v); }, hasKeys, hasKeys},
    };
    return list;
}

void KeysCollection::Init(std::vector<pw::Variant> Items, int32_t Count)
{
    record_.Items = std::move(Items);
    record_.Count = Count;
}

QString KeysCollection::Item(int32_t Index)
{
    // Positions start at 0. With Count 3 and two stored items, Item(1) gives the second key and
    // Item(2) an empty string.
    if (Index < 0 || Index >= record_.Count || size_t(Index) >= record_.Items.size()) return {};
    return record_.Items[size_t(Index)].toString();
}

int32_t KeysCollection::IndexOf(const QString& sKey)
{
    for (int32_t i = 0; i < record_.Count && size_t(i) < record_.Items.size(); ++i)
        if (record_.Items[size_t(i)].toString().compare(sKey, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

pw::Ref<pw::IEnumerator> KeysCollection::GetEnumerator()
{
    auto e = pw::makeRef<pArrayEnumerator>();
    e->Init(record_.Items, record_.Count);
    return e;
}

void KeysCollection::CopyTo(pw::Variant& Arr, int32_t Index)
{
    const auto count = std::min<int64_t>(record_.Count, int64_t(record_.Items.size()));
    if (count <= 0) return;  // nothing to copy: Arr is not looked at
    Arr.editArray([&](pw::Array& dst) {
        for (int32_t i = 0; i < count; ++i) {
            // Added in 64 bits so the sum cannot wrap: Index 2147483647 with i = 1 gives
            // 2147483648, which raises overflow.
            int64_t at = int64_t(Index) + i;
            if (at > INT32_MAX) pw::raise(pw::err::kOverflow);
            dst.set(static_cast<int32_t>(at), record_.Items[size_t(i)]);
        }
    });
}

const pw::MemberTable* KeysCollection::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable(
        withProtocol(pw::MemberTable()
                         .get("Item", pw::bind::member(&KeysCollection::Item), pw::DISPID_VALUE)
                         .get("Count", pw::bind::member(&KeysCollection::Count))
                         .method("IndexOf", pw::bind::member(&KeysCollection::IndexOf))
                         .method("Contains", pw::bind::member(&KeysCollection::Contains))
                         .method("GetEnumerator", pw::bind::member(&KeysCollection::GetEnumerator))
                         .method("NewEnum", pw::bind::member(&KeysCollection::NewEnum), pw::DISPID_NEWENUM)));
    return &table;
}

}  // namespace keelbase
