#pragma once
// The base of the library's value objects (points, sizes, rectangles,
// colours and their record helpers): plain objects with member tables, no
// GDI+ handle, no status, none of the shared object-protocol interfaces.

#include "paintwell/Api.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <cstdint>
#include <type_traits>

namespace paintwell {

class PAINTWELL_API ValueObject : public virtual pw::Object {
protected:
    ~ValueObject() override = default;
};

// The library's class registrations are under this name ("Paintwell.cPoint").
inline constexpr const char* kLibraryName = "Paintwell";

// Integer sums and differences wrap modulo 2^32, as the system's do.
inline int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline float wrapAdd(float a, float b) { return a + b; }
inline float wrapSub(float a, float b) { return a - b; }

// The larger and smaller of two edges. Ties go to the first; for singles an
// undecided comparison (a NaN) gives the second to largerOf and the first to
// smallerOf.
template <class T>
T largerOf(T a, T b)
{
    return a >= b ? a : b;
}
template <class T>
T smallerOf(T a, T b)
{
    return b < a ? b : a;
}

// An optional argument's value, or its default when the caller left it out.
template <class T>
T optionalArg(const pw::Variant& v, T missingValue)
{
    if (v.isMissing()) return missingValue;
    if constexpr (std::is_same_v<T, float>)
        return v.toSingle();
    else if constexpr (std::is_same_v<T, uint8_t>)
        return v.toByte();
    else
        return v.toLong();
}

}  // namespace paintwell
