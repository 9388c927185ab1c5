#pragma once
// The default object answers of the library's classes: identity equality, an
// identity hash and the text form "Keelbase." and the class name.

#include "keelbase/core/Api.h"
#include "keelbase/core/ThreadState.h"

namespace keelbase {

inline bool identityEquals(const pw::Object* self, const pw::Variant& value)
{
    return value.isObject() && value.toObject().get() == self;
}

inline int32_t identityHash(const pw::Object* self)
{
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(self));
}

inline QString libraryText(const char16_t* className)
{
    return QString::fromUtf16(kLibraryTitle) + u'.' + QString::fromUtf16(className);
}

// Variant arrays <-> element lists. An empty list becomes a never-sized array.
KEELBASE_API pw::Variant toVariantArray(const std::vector<pw::Variant>& items, uint16_t elementType = pw::vt::Variant);
// The elements of a 1-D array in order; anything else raises 13.
KEELBASE_API std::vector<pw::Variant> fromVariantArray(const pw::Variant& array);

}  // namespace keelbase
