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

}  // namespace keelbase
