#include "keelbase/http/NameValueCollection.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration registration{"Keelbase", "NameValueCollection",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<NameValueCollection>()); }};
}  // namespace

const std::vector<Field<NameValueRecord>>& NameValueCollection::fields()
{
    static const std::vector<Field<NameValueRecord>> list = keyedListFields<NameValueRecord>();
    return list;
}

int32_t NameValueCollection::positionOf(const QString& name)
{
    NameValueRecord& r = record_;
    // A request's few header fields are found faster by a scan than by
    // folding each name into an index.
    constexpr size_t kScanned = 16;
    if (r.Items.size() <= kScanned) {
        for (size_t i = 0; i < r.Items.size(); ++i)
            if (r.Items[i]->Key().toString().compare(name, Qt::CaseInsensitive) == 0) return int32_t(i);
        return -1;
    }
    if (r.indexed > r.Items.size()) {
        r.index.clear();
        r.indexed = 0;
    }
    // Entries appended since the last look-up join the index; the first of a name keeps its place.
    for (; r.indexed < r.Items.size(); ++r.indexed)
        r.index.try_emplace(r.Items[r.indexed]->Key().toString().toCaseFolded(), int32_t(r.indexed));
    const auto it = r.index.find(name.toCaseFolded());
    return it == r.index.end() ? -1 : it->second;
}

void NameValueCollection::RemoveAt(int32_t Index)
{
    if (Index < 0 || Index >= Count()) return;
    KeyedList::RemoveAt(Index);
    // Later positions moved: the next look-up indexes anew.
    record_.index.clear();
    record_.indexed = 0;
}

int32_t NameValueCollection::find(pw::Variant& Value)
{
    switch (Value.type()) {
        case pw::vt::Integer:
        case pw::vt::Long: return findByKind(Value);
        case pw::vt::String: return positionOf(Value.toString());
        default: return -1;
    }
}

int32_t NameValueCollection::IndexOf(const QString& sName) { return positionOf(sName); }

void NameValueCollection::Add(const QString& sName, const QString& sValue)
{
    int32_t at = IndexOf(sName);
    if (at < 0) {
        items().push_back(KeyValuePair::make(pw::Variant(sName), pw::Variant(sValue)));
        return;
    }
    KeyValuePair& entry = *items()[size_t(at)];
    // The joined text grows in place: the entry lets go of it first, so
    // many values of one name cost their length, not its square.
    QString joined = entry.Value().toString();
    entry.LetValue(pw::Variant());
    joined += u',';
    joined += sValue;
    entry.LetValue(pw::Variant(std::move(joined)));
}

void NameValueCollection::SetValue(const QString& sName, const QString& sValue)
{
    int32_t at = IndexOf(sName);
    if (at < 0)
        items().push_back(KeyValuePair::make(pw::Variant(sName), pw::Variant(sValue)));
    else
        items()[size_t(at)]->LetValue(pw::Variant(sValue));
}

QString NameValueCollection::Item(const pw::Variant& Index)
{
    pw::Variant at = Index;
    int32_t i = find(at);
    return i < 0 ? QString() : items()[size_t(i)]->Value().toString();
}

void NameValueCollection::LetItem(const pw::Variant& Index, const QString& value)
{
    pw::Variant at = Index;
    int32_t i = find(at);
    if (i >= 0) items()[size_t(i)]->LetValue(pw::Variant(value));
}

QString NameValueCollection::GetKey(int32_t Index)
{
    return Index >= 0 && Index < Count() ? items()[size_t(Index)]->Key().toString() : QString();
}

pw::Variant NameValueCollection::GetValues(const pw::Variant& Index)
{
    std::vector<pw::Variant> parts;
    const QString value = Item(Index);
    if (!value.isEmpty())
        for (const QString& part : value.split(u',')) parts.emplace_back(part);
    return toVariantArray(parts, pw::vt::String);
}

void NameValueCollection::Remove(const QString& sName)
{
    int32_t at = IndexOf(sName);
    if (at >= 0) RemoveAt(at);
}

pw::Ref<pw::IEnumerator> NameValueCollection::GetEnumerator()
{
    std::vector<pw::Variant> entries(items().begin(), items().end());
    auto e = pw::makeRef<pArrayEnumerator>();
    e->Init(std::move(entries), Count());
    return e;
}

const pw::MemberTable* NameValueCollection::memberTable() const
{
    using pw::bind::member;
    using C = NameValueCollection;
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(
        pw::MemberTable()
            .get("AllKeys", member(&C::AllKeys))
            .get("Keys", member(&C::Keys))
            .method("Add", member(static_cast<void (C::*)(const QString&, const QString&)>(&C::Add)))
            .method("Clear", member(static_cast<void (C::*)()>(&C::Clear)))
            .method("CopyTo", member(static_cast<void (C::*)(pw::Variant&, pw::Variant&)>(&C::CopyTo)))
            .get("Item", member(static_cast<QString (C::*)(const pw::Variant&)>(&C::Item)), pw::DISPID_VALUE)
            .let("Item", member(static_cast<void (C::*)(const pw::Variant&, const QString&)>(&C::LetItem)),
                 pw::DISPID_VALUE)
            .method("GetKey", member(&C::GetKey))
            .method("GetValues", member(&C::GetValues))
            .method("HasKeys", member(&C::HasKeys))
            .method("Remove", member(static_cast<void (C::*)(const QString&)>(&C::Remove)))
            .method("RemoveAt", member(static_cast<void (C::*)(int32_t)>(&C::RemoveAt)))
            .method("SetValue", member(&C::SetValue))
            .get("Count", member(static_cast<int32_t (C::*)()>(&C::Count)))
            .method("IndexOf", member(static_cast<int32_t (C::*)(const QString&)>(&C::IndexOf)))
            .method("Contains", member(static_cast<bool (C::*)(const QString&)>(&C::Contains)))
            .method("GetEnumerator", member(static_cast<pw::Ref<pw::IEnumerator> (C::*)()>(&C::GetEnumerator)))
            .method("NewEnum", member(static_cast<pw::Ref<pw::Object> (C::*)()>(&C::NewEnum)))));
    return &table;
}

}  // namespace keelbase
