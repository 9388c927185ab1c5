#pragma once
// Flag values: 32-bit integers whose bits are independent flags. Tests,
// adds and removes flags and splits a value into its single flags. Holds no
// state; one instance per thread, handed out by Lib.FlagsOperator.
//
// A flag list is a 1-D array of tagged values read from index 0 to its upper
// bound; a list that is not an array raises 13, one with a lower bound above
// 0 raises 9, one with an upper bound above 32767 raises 6. A never-sized
// list counts as empty.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"

namespace keelbase {

class KEELBASE_API FlagsOperatorStatic : public StaticClass {
public:
    FlagsOperatorStatic() : StaticClass("FlagsOperator") {}

    // Only Integer and Long elements count in these four; others are skipped.
    bool IsComprise(int32_t E_num, pw::Variant& Pms);
    bool IsAnyOneComprise(int32_t E_num, pw::Variant& Pms);
    int32_t Dispart(int32_t& E_num, pw::Variant& Pms);
    int32_t CallIn(int32_t& E_num, pw::Variant& Pms);

    // The set bits, lowest first: as Doubles, or as names taken from an array
    // or a comma-separated text. 0 gives [Empty]; a negative value a
    // never-sized array.
    pw::Array Comprise(int32_t E_num, pw::Variant AliasNames = pw::Variant::missing());
    // The set bits as Longs: flag values, or bit numbers when bReturnIndex is
    // true. 0 or less gives a never-sized array.
    pw::Array CompriseEx(int32_t E_num, pw::Variant bReturnIndex = pw::Variant::missing());
    // Keeps only the single flags that Without lists (compared by value).
    // A negative E_num raises 9.
    int32_t DispartWithout(int32_t& E_num, pw::Variant& Without);
};

}  // namespace keelbase
