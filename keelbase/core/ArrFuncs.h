#pragma once
// In-place operations on the lists the library keeps as a 0-based array of
// tagged values plus a separate element count (keyed lists, the registry,
// listener lists, hook tables). A never-sized array, or an Empty value, is an
// empty list; the last removal leaves the array never sized again.
//
// Bad positions answer False and change nothing. An array that does not match
// its count, or is not a 0-based one-dimensional array, raises 9.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"

namespace keelbase {

// The library-internal face.
class KEELBASE_API pArrFuncs : public virtual pw::Object {
public:
    bool MoveElementTo(pw::Variant& ar, int32_t lOldPos, int32_t lNewPos);
    bool SwitchElement(pw::Variant& ar, int32_t IndexA, int32_t IndexB);
    bool Remove(pw::Variant& ar, int32_t& lElmentCount, int32_t Index);
    bool RemoveRange(pw::Variant& ar, int32_t& lElmentCount, int32_t Index, int32_t Count);
    bool Add(pw::Variant& ar, int32_t& lElmentCount, pw::Variant& Value);
    // c: an array (its elements from lower to upper bound) or a pw::Collection.
    bool AddRange(pw::Variant& ar, int32_t& lElmentCount, pw::Variant& c);
    // Index must name an existing element; appending is Add's job.
    bool Insert(pw::Variant& ar, int32_t& lElmentCount, int32_t Index, pw::Variant& Value);
    // Unlike Insert, Index may be the end of the list.
    bool InsertRange(pw::Variant& ar, int32_t& lElmentCount, int32_t Index, pw::Variant& c);
    // The first element equal to vValue by the language's "=", or -1.
    int32_t IndexOf(pw::Variant& ar, pw::Variant& vValue);
    // 0 valid, 1 negative index, 2 negative count, 3 past the end; raises 6
    // when Index + Count leaves the 32-bit range.
    int32_t VerifyListRange(int32_t RangeSize, int32_t Index, int32_t Count);
};

// The public face, reached through Lib.ArrFuncs.
class KEELBASE_API ArrFuncsStatic : public StaticClass, public pArrFuncs {
public:
    ArrFuncsStatic() : StaticClass("ArrFuncs") {}
};

}  // namespace keelbase
