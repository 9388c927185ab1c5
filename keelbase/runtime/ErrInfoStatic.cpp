/*
 * Serves error records through a static access point: one cast doubles as the type test, and one
 * shared record is kept in lastErr_.
 */
#include "keelbase/runtime/ErrInfoStatic.h"

#include "platform/Binding.h"

namespace keelbase {

ErrInfoStatic::ErrInfoStatic() : StaticClass("ErrInfo"), lastErr_(pw::makeRef<ErrInfo>()) {}

pw::Ref<pw::Object> ErrInfoStatic::Convert(pw::Variant& v)
{
    // A value that isn't an object gives null without a cast, which IsTypeOf reads as false.
    return v.isObject() ? pw::Ref<pw::Object>(pw::refCast<ErrInfo>(v.toObject())) : nullptr;
}

pw::Ref<ErrInfo> ErrInfoStatic::LastErr()
{
    // Later calls return this same record, so callers share what is written to it.
    if (!lastErr_) lastErr_ = pw::makeRef<ErrInfo>();
    return lastErr_;
}

pw::Ref<pw::Object> ErrInfoStatic::NewInstance() { return pw::makeRef<ErrInfo>(); }

// A fresh record, not null and separate from lastErr_.
pw::Ref<pw::Object> ErrInfoStatic::NullInstance() { return pw::makeRef<ErrInfo>(); }

bool ErrInfoStatic::IsTypeOf(pw::Variant& o) { return static_cast<bool>(Convert(o)); }

const pw::MemberTable* ErrInfoStatic::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("Convert", member(&ErrInfoStatic::Convert))
                                                                 .get("LastErr", member(&ErrInfoStatic::LastErr)));
    return &table;
}

}  // namespace keelbase
