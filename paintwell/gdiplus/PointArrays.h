#pragma once
// Arrays handed to the layer: 1-D arrays of singles, of cPoint/cPointF/
// cRect/cRectF objects or of their records, with any lower bound;
// lCount (1 when left out) must lie between 1 and the elements there are.
// Only the .cpp files of the library include this.

#include "paintwell/gdiplus/NativeWrapper.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/graphics/GdipTypes.h"

#include <span>
#include <type_traits>
#include <vector>

namespace paintwell::pointarrays {

namespace gdip = pw::gdip;

inline gdip::PointF toF(const PointF& p) { return {p.X, p.Y}; }
inline gdip::PointF toF(const POINT& p) { return {float(p.X), float(p.Y)}; }
inline void fromF(const gdip::PointF& p, PointF& r) { r = {p.X, p.Y}; }
// Integer results round to the nearest, halves up.
inline void fromF(const gdip::PointF& p, POINT& r) { r = {mGDIPlus::RoundToLong(p.X), mGDIPlus::RoundToLong(p.Y)}; }

inline gdip::RectF toF(const RECTF& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }
inline gdip::RectF toF(const RECT& r) { return {float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)}; }

// The records of an array of Rec records (IsRecordArray) or of the objects
// whose ToType is a Rec; nullopt (status 2) for anything else.
template <class Rec, bool IsRecordArray>
std::optional<std::vector<Rec>> recordsOf(const pw::Variant& array)
{
    if (!array.isArray()) return std::nullopt;
    if constexpr (IsRecordArray)
        return mGDIPlus::RecordArrayToRecords<Rec>(array.array());
    else if constexpr (std::is_same_v<Rec, PointF>)
        return mGDIPlus::PointFArrayToRecords(array.array());
    else if constexpr (std::is_same_v<Rec, POINT>)
        return mGDIPlus::PointArrayToRecords(array.array());
    else if constexpr (std::is_same_v<Rec, RECTF>)
        return mGDIPlus::RectFArrayToRecords(array.array());
    else
        return mGDIPlus::RectArrayToRecords(array.array());
}

// The first lCount elements of the array in the layer's single form
// (rectangles in origin-size form), or nullopt (status 2).
template <class Rec, bool IsRecordArray>
auto layerItemsOf(const pw::Variant& array, int32_t lCount)
    -> std::optional<std::vector<decltype(toF(std::declval<Rec>()))>>
{
    const auto records = recordsOf<Rec, IsRecordArray>(array);
    if (!records) return std::nullopt;
    const auto count = mGDIPlus::CheckedCount(pw::Variant(lCount), records->size());
    if (!count) return std::nullopt;
    std::vector<decltype(toF(std::declval<Rec>()))> out;
    for (size_t i = 0; i < *count; ++i) out.push_back(toF((*records)[i]));
    return out;
}

// The singles of a 1-D array from its lower bound, count of them (all when
// the count is missing); nullopt when it is no such array or the count
// does not lie within it.
inline std::optional<std::vector<float>> singlesOf(const pw::Variant& v, const pw::Variant& count)
{
    if (!v.isArray()) return std::nullopt;
    const pw::Array& a = v.array();
    if (a.dims() != 1 || a.size() == 0) return std::nullopt;
    const auto n =
        count.isMissing() ? std::optional<size_t>(size_t(a.size())) : mGDIPlus::CheckedCount(count, size_t(a.size()));
    if (!n) return std::nullopt;
    std::vector<float> out;
    for (size_t i = 0; i < *n; ++i) out.push_back(a.at(int64_t(i)).toSingle());
    return out;
}

template <class Obj>
void setObjects(const pw::Array& objects, const std::vector<decltype(std::declval<Obj>().ToType())>& records)
{
    for (size_t i = 0; i < records.size(); ++i)
        pw::refCast<Obj>(objects.at(static_cast<int64_t>(i)).toObject())->CreateFromType(records[i]);
}

// Transforms the first count points of the array in place (transform
// answers the layer's status); the form tells objects from records and
// singles from integers. Every object of an object array is rewritten.
template <class Obj, class Rec, bool IsRecordArray, class Transform>
int32_t transformArray(pw::Variant& pts, const pw::Variant& lCount, Transform&& transform)
{
    std::optional<std::vector<Rec>> records = recordsOf<Rec, IsRecordArray>(pts);
    if (!records) return qoInvalidParameter;
    const auto count = mGDIPlus::CheckedCount(lCount, records->size());
    if (!count) return qoInvalidParameter;

    std::vector<gdip::PointF> points(*count);
    for (size_t i = 0; i < *count; ++i) points[i] = toF((*records)[i]);
    const auto status = transform(std::span<gdip::PointF>(points));
    if (status != gdip::Status::Ok) return static_cast<int32_t>(status);
    for (size_t i = 0; i < *count; ++i) fromF(points[i], (*records)[i]);
    if constexpr (IsRecordArray)
        pts.editArray([&](pw::Array& a) { mGDIPlus::RecordsToRecordArray(*records, a); });
    else
        setObjects<Obj>(pts.array(), *records);
    return qoOk;
}

}  // namespace paintwell::pointarrays
