#pragma once
// The value-class protocol's rows of a member table. Only the .cpp of a
// value class, where its table is built, includes this.

#include "keelbase/core/ValueClass.h"
#include "platform/Binding.h"

namespace keelbase {

template <class Derived, class Record>
pw::MemberTable ValueClass<Derived, Record>::withProtocol(pw::MemberTable& own)
{
    // Bound to Derived: the objects are of that class, so calls skip the
    // cross-cast to this base.
    using pw::bind::member;
    using V = ValueClass;
    return own.method("ToString", member<Derived>(&V::ToString))
        .method("GetHashCode", member<Derived>(&V::GetHashCode))
        .method("Equals", member<Derived>(&V::Equals))
        .method("Rebirth", member<Derived>(&V::Rebirth))
        .method("Clone", member<Derived>(&V::Clone))
        .method("Serialize", member<Derived>(static_cast<QString (V::*)()>(&V::Serialize)))
        .method("Deserialize", member<Derived>(static_cast<void (V::*)(const QString&)>(&V::Deserialize)))
        .method("SerializeToStream", member<Derived>(&V::SerializeToStream))
        .method("DeserializeFromStream", member<Derived>(&V::DeserializeFromStream));
}

// The keyed-list protocol's rows over items of class Item, for a list L
// whose members are KeyedList's own: Item (the default member), Add, Count
// and the rest.
template <class L, class Item>
pw::MemberTable& withKeyedListRows(pw::MemberTable& own)
{
    using pw::bind::member;
    using R = pw::Ref<Item>;
    return own.get("AllKeys", member(&L::AllKeys))
        .get("Keys", member(&L::Keys))
        .method("Add", member(static_cast<int32_t (L::*)(const R&)>(&L::Add)))
        .get("Item", member(static_cast<R (L::*)(pw::Variant&)>(&L::Item)), pw::DISPID_VALUE)
        .let("Item", member(static_cast<void (L::*)(pw::Variant&, const R&)>(&L::LetItem)), pw::DISPID_VALUE)
        .set("Item", member(static_cast<void (L::*)(pw::Variant&, const R&)>(&L::SetItem)), pw::DISPID_VALUE)
        .method("Contains", member(static_cast<bool (L::*)(pw::Variant&)>(&L::Contains)))
        .method("IndexOf", member(static_cast<int32_t (L::*)(pw::Variant&)>(&L::IndexOf)))
        .get("Count", member(static_cast<int32_t (L::*)()>(&L::Count)))
        .method("Remove", member(static_cast<void (L::*)(pw::Variant&)>(&L::Remove)))
        .method("RemoveAt", member(static_cast<void (L::*)(int32_t)>(&L::RemoveAt)))
        .method("Clear", member(static_cast<void (L::*)()>(&L::Clear)))
        .method("CopyTo", member(static_cast<void (L::*)(pw::Variant&, pw::Variant&)>(&L::CopyTo)))
        .method("Insert", member(static_cast<void (L::*)(int32_t, const R&)>(&L::Insert)))
        .method("GetEnumerator",
                member(static_cast<pw::Ref<pw::IEnumerator> (L::*)(pw::Variant&, pw::Variant&)>(&L::GetEnumerator)))
        .method("NewEnum", member(static_cast<pw::Ref<pw::Object> (L::*)()>(&L::NewEnum)));
}

}  // namespace keelbase
