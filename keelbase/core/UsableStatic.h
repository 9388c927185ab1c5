#pragma once
// Tests whether a tagged value holds a usable object, the null instance of
// its class, or an object in error.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"

namespace keelbase {

class KEELBASE_API UsableStatic : public StaticClass {
public:
    UsableStatic() : StaticClass("Usable") {}

    // False for anything but an object; true for an object without IUsable.
    bool Usable(const pw::Variant& IUsable, const pw::Variant& ErrInfos = pw::Variant::missing());
    bool IsNull(const pw::Variant& IUsable);
    bool IsError(const pw::Variant& IUsable, const pw::Variant& ErrInfos = pw::Variant::missing());
    bool IsNothing(const pw::Ref<pw::Object>& Obj) { return !Obj; }
    // True when the value holds an object reference that is not Nothing.
    bool IsEffectiveObject(const pw::Variant& o) { return o.isObject() && !o.isNothing(); }
};

}  // namespace keelbase
