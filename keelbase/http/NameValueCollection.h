#pragma once
// The ordered text map of header fields, query strings and form values: one
// entry (a KeyValuePair with a text Key and Value) per name, names matched
// without regard to case. Add joins a second value of a name to the first
// with ","; SetValue replaces it. Clone and Rebirth share the entries.

#include "keelbase/core/Api.h"
#include "keelbase/core/KeyedList.h"

#include <unordered_map>

namespace keelbase {

struct KEELBASE_API NameValueRecord : KeyedListRecord {
    // Case-folded name → first position, for the entries before `indexed`,
    // so a look-up and an Add cost the same whatever the count. Copied with
    // the entries; dropped when an entry goes, rebuilt on the next look-up.
    std::unordered_map<QString, int32_t> index;
    size_t indexed = 0;
};

class KEELBASE_API NameValueCollection : public KeyedList<NameValueCollection, pw::Object, NameValueRecord> {
public:
    static constexpr const char16_t* kClassName = u"NameValueCollection";
    static const std::vector<Field<NameValueRecord>>& fields();
    // Entries are made from a name and a value, never from an item; the
    // keyed list's item paths (Add and Insert of an object) are closed.
    static pw::Variant keyOf(pw::Object&) { return {}; }

    void Add(const QString& sName, const QString& sValue);
    void SetValue(const QString& sName, const QString& sValue);
    // A 16- or 32-bit integer is a position, a text a name; any other kind,
    // a bad position or a missing name gives empty text (and the let does nothing).
    QString Item(const pw::Variant& Index);
    void LetItem(const pw::Variant& Index, const QString& value);
    QString GetKey(int32_t Index);
    // The value split at every ","; no elements for a miss or an empty value.
    pw::Variant GetValues(const pw::Variant& Index);
    bool HasKeys() { return Count() > 0; }
    void Remove(const QString& sName);
    int32_t IndexOf(const QString& sName);
    bool Contains(const QString& sKey) { return IndexOf(sKey) != -1; }
    // An enumerator over the entries as they are at this call.
    pw::Ref<pw::IEnumerator> GetEnumerator() override;
    pw::Ref<pw::Object> NewEnum() override { return GetEnumerator(); }
    using KeyedList::CopyTo;
    using KeyedList::Count;
    void RemoveAt(int32_t Index) override;

    // The entries, in order, for the header writers.
    const std::vector<pw::Ref<KeyValuePair>>& entries() const { return record_.Items; }

    // IList: positions only; Add answers -1 and Insert does nothing, since an
    // entry needs a name.
    pw::Variant Item(int32_t Index) override { return pw::Variant(Item(pw::Variant(Index))); }
    void LetItem(int32_t Index, pw::Variant& RHS) override { LetItem(pw::Variant(Index), RHS.toString()); }
    void SetItem(int32_t Index, pw::Variant& RHS) override { LetItem(Index, RHS); }
    int32_t Add(pw::Variant&) override { return -1; }
    void Insert(int32_t, pw::Variant&) override {}
    bool Contains(pw::Variant& Value, const pw::Ref<pw::IComparer>&) override { return Contains(Value.toString()); }
    int32_t IndexOf(pw::Variant& Value, const pw::Ref<pw::IComparer>&) override { return IndexOf(Value.toString()); }
    void Remove(pw::Variant& Value, const pw::Ref<pw::IComparer>&) override { Remove(Value.toString()); }

    // The keyed-list look-up: positions and names only.
    int32_t find(pw::Variant& Value);

private:
    // The first entry of the name, without regard to case; -1 for none.
    int32_t positionOf(const QString& name);

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
