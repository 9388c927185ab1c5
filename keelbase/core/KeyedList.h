#pragma once
// The one keyed-list implementation. A keyed list keeps its items in
// key-value pairs (the key taken when the item was added), 0-based; look-ups
// never raise, removals and insertions at a bad position do nothing.
//
//   struct MyListRecord : KeyedListRecord { ...own fields... };
//   class MyList : public KeyedList<MyList, MyItem, MyListRecord> {
//       static pw::Variant keyOf(MyItem& item);   // the pair key of an item
//   };

#include "keelbase/core/Api.h"
#include "keelbase/core/Enumerators.h"
#include "keelbase/core/KeyValuePair.h"
#include "keelbase/core/KeysCollection.h"

namespace keelbase {

struct KEELBASE_API KeyedListRecord {
    std::vector<pw::Ref<KeyValuePair>> Items;
    int32_t readCount = 0;  // the "Count" read back, deciding whether "Items" follows
};

template <class R>
Field<R> countField()
{
    return {u"Count"_qs, [](const R& r) { return pw::Variant(int32_t(r.Items.size())); },
            [](R& r, const pw::Variant& v) { r.readCount = v.toLong(); }, {}, {}};
}

// "Items": the whole pair array.
template <class R>
Field<R> itemsField()
{
    return {u"Items"_qs,
            [](const R& r) {
                std::vector<pw::Variant> pairs(r.Items.begin(), r.Items.end());
                return toVariantArray(pairs);
            },
            [](R& r, const pw::Variant& v) {
                std::vector<pw::Ref<KeyValuePair>> pairs;
                for (const pw::Variant& e : fromVariantArray(v)) {
                    auto pair = pw::refCast<KeyValuePair>(e.toObject());
                    if (!pair) pw::raise(pw::err::kTypeMismatch);
                    pairs.push_back(pair);
                }
                r.Items = std::move(pairs);
            },
            {}, {}};
}

// The persisted fields of a keyed list: "Count", then "Items" only when
// Count is not 0.
template <class R>
std::vector<Field<R>> keyedListFields()
{
    Field<R> items = itemsField<R>();
    items.writeIf = [](const R& r) { return !r.Items.empty(); };
    items.readIf = [](const R& r) { return r.readCount != 0; };
    return {countField<R>(), items};
}

template <class Derived, class ItemT, class Record = KeyedListRecord>
class KeyedList : public ValueClass<Derived, Record>,
                  public virtual pw::ICollection,
                  public virtual pw::IEnumerable,
                  public virtual pw::IList {
protected:
    using ValueClass<Derived, Record>::record_;
    std::vector<pw::Ref<KeyValuePair>>& items() { return record_.Items; }

public:
    // The pair keys in list order, as text; an empty list gives a never-sized array.
    pw::Variant AllKeys()
    {
        std::vector<pw::Variant> keys;
        for (const auto& pair : items()) keys.emplace_back(pair->Key().toString());
        return toVariantArray(keys, pw::vt::String);
    }
    pw::Ref<KeysCollection> Keys()
    {
        std::vector<pw::Variant> keys;
        for (const auto& pair : items()) keys.push_back(pair->Key());
        auto keysCollection = pw::makeRef<KeysCollection>();
        keysCollection->Init(std::move(keys), Count());
        return keysCollection;
    }

    // The new position, or -1 for Nothing.
    int32_t Add(const pw::Ref<ItemT>& o)
    {
        if (!o) return -1;
        items().push_back(KeyValuePair::make(Derived::keyOf(*o), pw::Variant(o)));
        return Count() - 1;
    }
    pw::Ref<ItemT> Item(pw::Variant& Index)
    {
        int32_t at = lookUp(Index);
        return at < 0 ? static_cast<Derived*>(this)->itemOnMiss() : itemAt(at);
    }
    // Replaces the item at a hit, keeping the pair's key; nothing on a miss.
    void LetItem(pw::Variant& Index, const pw::Ref<ItemT>& o)
    {
        int32_t at = lookUp(Index);
        if (at >= 0) items()[size_t(at)]->LetValue(pw::Variant(o));
    }
    void SetItem(pw::Variant& Index, const pw::Ref<ItemT>& o) { LetItem(Index, o); }
    bool Contains(pw::Variant& Value) { return lookUp(Value) != -1; }
    int32_t IndexOf(pw::Variant& Value) { return lookUp(Value); }
    int32_t Count() override { return static_cast<int32_t>(items().size()); }
    void Remove(pw::Variant& Value)
    {
        int32_t at = lookUp(Value);
        if (at >= 0) RemoveAt(at);
    }
    void RemoveAt(int32_t Index) override
    {
        if (Index >= 0 && Index < Count()) items().erase(items().begin() + Index);
    }
    void Clear() override { record_ = Record{}; }
    // Copies the pairs into DstArray from ArrayIndex on; nothing when
    // DstArray holds no elements. A missing ArrayIndex raises 13.
    void CopyTo(pw::Variant& DstArray, pw::Variant& ArrayIndex)
    {
        if (!DstArray.isArray() || DstArray.array().size() == 0) return;
        int32_t first = ArrayIndex.toLong();
        if (int64_t(first) + Count() - 1 > INT32_MAX) pw::raise(pw::err::kOverflow);
        DstArray.editArray([&](pw::Array& dst) {
            for (int32_t i = 0; i < Count(); ++i) dst.set(first + i, pw::Variant(items()[size_t(i)]));
        });
    }
    // Inserts before Index for 0 <= Index < Count; appending is Add's job.
    void Insert(int32_t Index, const pw::Ref<ItemT>& o)
    {
        if (!o || Index < 0 || Index >= Count()) return;
        items().insert(items().begin() + Index, KeyValuePair::make(Derived::keyOf(*o), pw::Variant(o)));
    }
    // An enumerator over the pairs. Missing arguments take 0 and Count and
    // are written back to the caller.
    pw::Ref<pw::IEnumerator> GetEnumerator(pw::Variant& lstartIndex, pw::Variant& lCount)
    {
        if (lstartIndex.isMissing()) lstartIndex = pw::Variant(0);
        if (lCount.isMissing()) lCount = pw::Variant(Count());
        std::vector<pw::Variant> pairs(items().begin(), items().end());
        auto e = pw::makeRef<pListEnumerator>();
        e->Init(Count(), std::move(pairs), lstartIndex.toLong(), lCount.toLong());
        return e;
    }
    pw::Ref<pw::IEnumerator> GetEnumerator() override
    {
        pw::Variant start = pw::Variant::missing(), count = pw::Variant::missing();
        return GetEnumerator(start, count);
    }
    pw::Ref<pw::Object> NewEnum() override { return GetEnumerator(); }

    // ICollection and IList
    void CopyTo(pw::Variant& Arr, int32_t Index) override
    {
        pw::Variant at(Index);
        CopyTo(Arr, at);
    }
    bool IsFixedSize() override { return false; }
    bool IsReadOnly() override { return false; }
    pw::Variant Item(int32_t Index) override
    {
        pw::Variant at(Index);
        return pw::Variant(Item(at));
    }
    void LetItem(int32_t Index, pw::Variant& RHS) override
    {
        if (auto item = itemIn(RHS)) {
            pw::Variant at(Index);
            LetItem(at, item);
        }
    }
    void SetItem(int32_t Index, pw::Variant& RHS) override { LetItem(Index, RHS); }
    int32_t Add(pw::Variant& Value) override { return Add(itemIn(Value)); }
    bool Contains(pw::Variant& Value, const pw::Ref<pw::IComparer>&) override { return Contains(Value); }
    int32_t IndexOf(pw::Variant& Value, const pw::Ref<pw::IComparer>&) override { return IndexOf(Value); }
    void Insert(int32_t Index, pw::Variant& Value) override { Insert(Index, itemIn(Value)); }
    void Remove(pw::Variant& Value, const pw::Ref<pw::IComparer>&) override { Remove(Value); }

    // What Item answers on a miss (Nothing unless the list says otherwise).
    pw::Ref<ItemT> itemOnMiss() { return {}; }

    // The default look-up: a 16- or 32-bit integer is a position, a text a
    // key (case-insensitive), an object of the item class is found by
    // identity; anything else misses.
    int32_t findByKind(const pw::Variant& Value)
    {
        switch (Value.type()) {
        case pw::vt::Integer:
        case pw::vt::Long: {
            int32_t at = Value.toLong();
            return at >= 0 && at < Count() ? at : -1;
        }
        case pw::vt::String:
            for (int32_t i = 0; i < Count(); ++i)
                if (items()[size_t(i)]->Key().toString().compare(Value.toString(), Qt::CaseInsensitive) == 0) return i;
            return -1;
        case pw::vt::Object: {
            auto item = pw::refCast<ItemT>(Value.toObject());
            if (!item) return -1;
            for (int32_t i = 0; i < Count(); ++i)
                if (itemAt(i).get() == item.get()) return i;
            return -1;
        }
        default: return -1;
        }
    }

protected:
    pw::Ref<ItemT> itemAt(int32_t at)
    {
        pw::Variant v = items()[size_t(at)]->Value();
        return v.isObject() ? pw::refCast<ItemT>(v.toObject()) : pw::Ref<ItemT>();
    }
    static pw::Ref<ItemT> itemIn(const pw::Variant& v) { return v.isObject() ? pw::refCast<ItemT>(v.toObject()) : nullptr; }
    int32_t lookUp(pw::Variant& Value) { return static_cast<Derived*>(this)->find(Value); }

public:
    // The look-up behind Item, Contains, IndexOf, Remove and the IList members.
    int32_t find(pw::Variant& Value) { return findByKind(Value); }
};

}  // namespace keelbase
