#pragma once
// The ordered list, hash table and dictionary entry of the class library,
// as the XML serializer and the list users of the library need them.

#include "interfaces/ObjectProtocol.h"
#include "keelbase/core/Api.h"

#include <unordered_map>
#include <vector>

namespace keelbase {

// An ordered list of values, indexed from 0.
class KEELBASE_API ArrayList : public virtual pw::Object {
public:
    int32_t Count() const { return int32_t(items_.size()); }
    // Raises 9 for an index outside 0 to Count - 1.
    pw::Variant Item(int32_t Index) const;
    void LetItem(int32_t Index, const pw::Variant& Value);
    // Appends the value (objects by reference); answers its index.
    int32_t Add(const pw::Variant& Value);
    // Removes the first item that is this very value (same kind and value;
    // objects by identity); nothing when there is none.
    void Remove(const pw::Variant& Value);
    // Removes Count items from Index; 9 when the range leaves the list.
    void RemoveRange(int32_t Index, int32_t Count);
    void Clear() { items_.clear(); }

    const pw::MemberTable* memberTable() const override;

private:
    std::vector<pw::Variant> items_;
};

// A key and its value.
class KEELBASE_API DictionaryEntry : public virtual pw::Object {
public:
    pw::Variant Key() const { return key_; }
    void LetKey(const pw::Variant& v) { key_ = v; }
    pw::Variant Value() const { return value_; }
    void LetValue(const pw::Variant& v) { value_ = v; }

    const pw::MemberTable* memberTable() const override;

private:
    pw::Variant key_, value_;
};

// Keys with values, kept in the order they were added so that what walks
// it (and so what is written of it) is always the same. Keys are equal
// when kind and value are: texts compare with letter case, objects by
// identity.
class KEELBASE_API Hashtable : public virtual pw::Object {
public:
    int32_t Count() const { return int32_t(entries_.size()); }
    // Raises 5 for a key already present, an array, Empty, Null or Nothing.
    void Add(const pw::Variant& Key, const pw::Variant& Value);
    bool ContainsKey(const pw::Variant& Key) const { return find(Key) >= 0; }
    // The value of the key; Empty when there is none.
    pw::Variant Item(const pw::Variant& Key) const;
    // DictionaryEntry objects, in the order of adding.
    pw::Ref<pw::IEnumerator> GetEnumerator() const;

    const pw::MemberTable* memberTable() const override;

private:
    int64_t find(const pw::Variant& key) const;

    std::vector<std::pair<pw::Variant, pw::Variant>> entries_;
    std::unordered_multimap<size_t, size_t> index_;  // key hash to position
};

}  // namespace keelbase
