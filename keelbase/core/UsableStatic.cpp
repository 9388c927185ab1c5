#include "keelbase/core/UsableStatic.h"

namespace keelbase {

namespace {
pw::Ref<pw::IUsable> usableIn(const pw::Variant& v)
{
    return v.isObject() ? pw::refCast<pw::IUsable>(v.toObject()) : nullptr;
}
}  // namespace

// The caller's ErrInfos reaches the object as a copy, so the empty list an
// object hands back is dropped.
bool UsableStatic::Usable(const pw::Variant& IUsable, const pw::Variant& ErrInfos)
{
    if (!IsEffectiveObject(IUsable)) return false;
    auto usable = usableIn(IUsable);
    if (!usable) return true;
    pw::Variant copy = ErrInfos;
    return usable->Usable(copy);
}

bool UsableStatic::IsNull(const pw::Variant& IUsable)
{
    auto usable = usableIn(IUsable);
    return usable && usable->IsNull();
}

bool UsableStatic::IsError(const pw::Variant& IUsable, const pw::Variant& ErrInfos)
{
    auto usable = usableIn(IUsable);
    if (!usable) return false;
    pw::Variant copy = ErrInfos;
    return usable->IsError(copy);
}

}  // namespace keelbase
