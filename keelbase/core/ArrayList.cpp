/*
 * Keeps values in vectors and, for the keyed table, adds a multimap from key hash to position.
 * Every lookup by key runs through keyHash and then find, which settles the match with sameAs;
 * adding, reading and testing for a key all rest on that path. The table only ever appends, so a
 * position stored in the index stays right for as long as the table exists. Walking the table
 * builds separate entry objects and hands them to a pArrayEnumerator.
 */
#include "keelbase/core/ArrayList.h"

#include "keelbase/core/Enumerators.h"
#include "platform/Binding.h"

#include <QHash>

#include <cstring>

namespace keelbase {

using pw::Variant;

namespace {
QString source() { return QStringLiteral("Keelbase"); }
}  // namespace

// ---------------------------------------------------------------- ArrayList

Variant ArrayList::Item(int32_t Index) const
{
    if (Index < 0 || Index >= Count()) pw::raise(pw::err::kSubscriptOutOfRange, source());
    return items_[size_t(Index)];
}

void ArrayList::LetItem(int32_t Index, const Variant& Value)
{
    // The end of the list is refused too: assignment replaces an existing item and cannot grow the
    // list, which is left to Add.
    if (Index < 0 || Index >= Count()) pw::raise(pw::err::kSubscriptOutOfRange, source());
    items_[size_t(Index)] = Value;
}

int32_t ArrayList::Add(const Variant& Value)
{
    // Count narrows the vector's size to a signed 32-bit number, so the list stops at INT32_MAX
    // items; one more would make Count and the returned index wrong.
    if (items_.size() >= size_t(INT32_MAX)) pw::raise(pw::err::kOutOfMemory, source());
    items_.push_back(Value);
    return Count() - 1;
}

void ArrayList::Remove(const Variant& Value)
{
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (it->sameAs(Value)) {
            // Erasing invalidates the iterator, so the loop must end here. This is also what
            // limits the removal to the first match and leaves later duplicates in place.
            items_.erase(it);
            return;
        }
}

void ArrayList::RemoveRange(int32_t Index, int32_t Count)
{
    // The sum is taken in 64 bits: Index 2 with Count 2147483647 gives 2147483649 and is refused,
    // where a 32-bit sum would overflow. A Count of 0 passes even at Index = Count() and removes
    // nothing. The parameter hides the method of the same name, hence this->.
    if (Index < 0 || Count < 0 || int64_t(Index) + Count > this->Count())
        pw::raise(pw::err::kSubscriptOutOfRange, source());
    items_.erase(items_.begin() + Index, items_.begin() + Index + Count);
}

const pw::MemberTable* ArrayList::memberTable() const
{
    using pw::bind::member;
    // Built on the first call and shared by all instances. Let and set of Item both lead to
    // LetItem, so plain values and objects are stored the same way.
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Count", member(&ArrayList::Count))
                                                                 .get("Item", member(&ArrayList::Item))
                                                                 .let("Item", member(&ArrayList::LetItem))
                                                                 .set("Item", member(&ArrayList::LetItem))
                                                                 .method("Add", member(&ArrayList::Add))
                                                                 .method("Remove", member(&ArrayList::Remove))
                                                                 .method("RemoveRange", member(&ArrayList::RemoveRange))
                                                                 .method("Clear", member(&ArrayList::Clear)));
    return &table;
}

// ---------------------------------------------------------------- DictionaryEntry

const pw::MemberTable* DictionaryEntry::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Key", member(&DictionaryEntry::Key))
                                                                 .let("Key", member(&DictionaryEntry::LetKey))
                                                                 .set("Key", member(&DictionaryEntry::LetKey))
                                                                 .get("Value", member(&DictionaryEntry::Value))
                                                                 .let("Value", member(&DictionaryEntry::LetValue))
                                                                 .set("Value", member(&DictionaryEntry::LetValue)));
    return &table;
}

// ---------------------------------------------------------------- Hashtable

namespace {
// Agrees with Variant::sameAs: equal keys hash alike.
size_t keyHash(const Variant& key)
{
    // The kind seeds the hash, because sameAs also tells kinds apart: a Long 1 and a Double 1 are
    // different keys. A hash only narrows the search, so a collision costs time but never gives a
    // wrong match.
    const size_t kind = key.type();
    switch (key.type()) {
        case pw::vt::String: return qHash(key.toString(), kind);
        case pw::vt::Object:
        // Objects hash by address, in line with their comparison by identity; changing an object's
        // content does not lose its entry.
        case pw::vt::Unknown: return qHash(static_cast<const void*>(key.toObject().get()), kind);
        case pw::vt::Single:
        case pw::vt::Double:
        case pw::vt::Date: {
            const double d = key.type() == pw::vt::Date ? key.toDate().days : key.toDouble();
            return qHash(d, kind);
        }
        case pw::vt::Decimal: return qHash(key.toDecimal().toString(), kind);
        case pw::vt::Currency: return qHash(key.toCurrency().scaled, kind);
        case pw::vt::Error: return qHash(key.errorCode().scode, kind);
        case pw::vt::Boolean:
        case pw::vt::Byte:
        case pw::vt::Integer:
        case pw::vt::Long: return qHash(key.toLong(), kind);
        // Kinds without a case of their own share one hash per kind. Their keys are still told
        // apart by sameAs in find, only by a linear search among them.
        default: return kind;
    }
}
}  // namespace

// Answers the position in entries_, or -1. The 64-bit signed result leaves room for the -1 beside
// every position.
int64_t Hashtable::find(const Variant& key) const
{
    auto [first, last] = index_.equal_range(keyHash(key));
    for (auto it = first; it != last; ++it)
        if (entries_[it->second].first.sameAs(key)) return int64_t(it->second);
    return -1;
}

void Hashtable::Add(const Variant& Key, const Variant& Value)
{
    // All refusals come before the first change, so a rejected key leaves both the entries and the
    // index untouched.
    if (Key.isArray() || Key.isEmpty() || Key.isNull() || Key.isNothing() || Key.type() == pw::vt::Record)
        pw::raise(pw::err::kInvalidCall, source(), QStringLiteral("Key cannot be null."));
    if (find(Key) >= 0) pw::raise(pw::err::kInvalidCall, source(), QStringLiteral("Item has already been added."));
    if (entries_.size() >= size_t(INT32_MAX)) pw::raise(pw::err::kOutOfMemory, source());
    // The size before the append is the position the new entry will take: with three entries
    // present the index gets 3, and the pair then lands at entries_[3].
    index_.emplace(keyHash(Key), entries_.size());
    entries_.emplace_back(Key, Value);
}

Variant Hashtable::Item(const Variant& Key) const
{
    const int64_t at = find(Key);
    // A key stored with the value Empty reads the same as an absent key; ContainsKey tells the two
    // apart.
    return at < 0 ? Variant() : entries_[size_t(at)].second;
}

pw::Ref<pw::IEnumerator> Hashtable::GetEnumerator() const
{
    std::vector<Variant> items;
    items.reserve(entries_.size());
    for (const auto& [key, value] : entries_) {
        // Each pair gets a new entry object, so assigning to its Key or Value does not reach the
        // table, and later additions do not show up in this walk.
        auto entry = pw::makeRef<DictionaryEntry>();
        entry->LetKey(key);
        entry->LetValue(value);
        items.emplace_back(entry);
    }
    auto e = pw::makeRef<pArrayEnumerator>();
    // The count must be read before the vector is moved into Init, as nothing may be assumed about
    // its size afterwards.
    const auto count = int32_t(items.size());
    e->Init(std::move(items), count);
    return e;
}

const pw::MemberTable* Hashtable::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("Count", member(&Hashtable::Count))
                               .method("Add", member(&Hashtable::Add))
                               .method("ContainsKey", member(&Hashtable::ContainsKey))
                               .get("Item", member(&Hashtable::Item))
                               .method("GetEnumerator", member(&Hashtable::GetEnumerator)));
    return &table;
}

}  // namespace keelbase
