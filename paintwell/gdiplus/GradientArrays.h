#pragma once
// The arrays the gradient brushes exchange: singles and ARGB Longs read
// from their lower bounds beside a count, colours as cColor objects, and
// the 0-based arrays handed back. Only the .cpp files of the library
// include this.

#include "paintwell/gdiplus/PointArrays.h"
#include "paintwell/gdiplus/cColor.h"
#include "platform/Variant.h"

#include <optional>
#include <span>
#include <vector>

namespace paintwell::gradientarrays {

// The first count Longs of a 1-D array as ARGB values, or nullopt (2).
inline std::optional<std::vector<uint32_t>> argbsOf(const pw::Variant& v, int32_t count)
{
    if (!v.isArray()) return std::nullopt;
    const pw::Array& a = v.array();
    if (a.dims() != 1 || a.size() == 0) return std::nullopt;
    const auto n = mGDIPlus::CheckedCount(pw::Variant(count), size_t(a.size()));
    if (!n) return std::nullopt;
    std::vector<uint32_t> out;
    for (size_t i = 0; i < *n; ++i) out.push_back(uint32_t(a.at(int64_t(i)).toLong()));
    return out;
}

// The ARGB values of every cColor of a 1-D array, or nullopt (2) for an
// empty array or a missing or foreign element.
inline std::optional<std::vector<uint32_t>> colourObjectsOf(const pw::Variant& v)
{
    if (!v.isArray()) return std::nullopt;
    const pw::Array& a = v.array();
    if (a.dims() != 1 || a.size() == 0) return std::nullopt;
    std::vector<uint32_t> out;
    for (int64_t i = 0; i < a.size(); ++i) {
        const pw::Variant item = a.at(i);
        const auto colour = item.type() == pw::vt::Object ? pw::refCast<cColor>(item.toObject()) : nullptr;
        if (!colour) return std::nullopt;
        out.push_back(uint32_t(colour->GetValue()));
    }
    return out;
}

inline pw::Variant singlesArray(std::span<const float> values)
{
    pw::Array out = pw::Array::sized(pw::vt::Single, 0, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) out.setAt(int64_t(i), pw::Variant(values[i]));
    return pw::Variant(std::move(out));
}

inline pw::Variant longsArray(std::span<const uint32_t> values)
{
    pw::Array out = pw::Array::sized(pw::vt::Long, 0, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) out.setAt(int64_t(i), pw::Variant(int32_t(values[i])));
    return pw::Variant(std::move(out));
}

inline pw::Variant colourObjectsArray(std::span<const uint32_t> values)
{
    pw::Array out = pw::Array::sized(pw::vt::Object, 0, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        auto c = pw::makeRef<cColor>();
        c->SetValue(int32_t(values[i]));
        out.setAt(int64_t(i), pw::Variant(c));
    }
    return pw::Variant(std::move(out));
}

}  // namespace paintwell::gradientarrays
