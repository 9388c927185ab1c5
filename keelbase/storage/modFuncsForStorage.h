#pragma once
// Emptiness tests of arrays: the library's check before any array is measured.

#include "keelbase/core/Api.h"
#include "platform/Variant.h"

namespace keelbase::modFuncsForStorage {

// True when `array` has no dimension (never sized or erased) or holds no
// array at all. A sized array counts as not empty, even with no element.
KEELBASE_API bool IsArrayEmpty(const pw::Variant& array);
// The same test for a list of texts.
KEELBASE_API bool IsStringArrayEmpty(const pw::Variant& array);

}  // namespace keelbase::modFuncsForStorage
