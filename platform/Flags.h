#pragma once
// Bit-set helpers shared by the libraries.

#include "platform/Variant.h"

#include <cstdint>
#include <vector>

namespace pw {

// The set bits of a 32-bit set from the lowest up, as 32-bit integers: their
// 0-based bit numbers (asIndex) or their values. 0 and negative sets give an
// array with no elements. Raises nothing.
inline Array compriseBits(int32_t bits, bool asIndex)
{
    if (bits <= 0) return Array(vt::Long);
    std::vector<Variant> parts;
    for (int32_t bit = 0; bit < 31; ++bit)
        if (bits & (int32_t(1) << bit)) parts.emplace_back(asIndex ? bit : int32_t(1) << bit);
    return Array::fromList(parts, vt::Long);
}

}  // namespace pw
