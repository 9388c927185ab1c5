/*
 * Tests a Variant for a dimensioned array; isArray comes first, so array() is reached only for
 * arrays.
 */
#include "keelbase/storage/modFuncsForStorage.h"

namespace keelbase::modFuncsForStorage {

bool IsArrayEmpty(const pw::Variant& array) { return !array.isArray() || !array.array().isSized(); }

bool IsStringArrayEmpty(const pw::Variant& array) { return IsArrayEmpty(array); }

}  // namespace keelbase::modFuncsForStorage
