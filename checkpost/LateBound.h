#pragma once
// Reading the arguments of late-bound calls for the library's member
// tables: an argument that is not there, or marked missing, takes its
// default, as an optional parameter does.

#include "platform/Dispatch.h"
#include "platform/Error.h"

namespace checkpost::latebound {

inline bool given(const pw::Args& a, size_t i) { return a.size() > i && !a[i].isMissing(); }
inline void need(const pw::Args& a, size_t n)
{
    if (a.size() < n) pw::raise(pw::err::kWrongArgumentCount);
}
inline QString textAt(const pw::Args& a, size_t i) { return given(a, i) ? a[i].toString() : QString(); }
inline int32_t longAt(const pw::Args& a, size_t i, int32_t otherwise = 0)
{
    return given(a, i) ? a[i].toLong() : otherwise;
}
inline int16_t shortAt(const pw::Args& a, size_t i) { return given(a, i) ? a[i].toInteger() : int16_t(0); }
inline bool boolAt(const pw::Args& a, size_t i) { return given(a, i) && a[i].toBool(); }
inline pw::Variant variantAt(const pw::Args& a, size_t i) { return given(a, i) ? a[i] : pw::Variant::missing(); }

}  // namespace checkpost::latebound
