#pragma once
// Arrays of points handed to the layer's point transforms: 1-D arrays of
// cPoint/cPointF objects or of POINT/PointF records with any lower bound;
// lCount (1 when left out) must lie between 1 and the elements there are.
// Only the .cpp files of the library include this.

#include "paintwell/gdiplus/NativeWrapper.h"
#include "paintwell/gdiplus/cPoint.h"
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
    if (!pts.isArray()) return qoInvalidParameter;
    std::optional<std::vector<Rec>> records;
    if constexpr (IsRecordArray)
        records = mGDIPlus::RecordArrayToRecords<Rec>(pts.array());
    else if constexpr (std::is_same_v<Rec, PointF>)
        records = mGDIPlus::PointFArrayToRecords(pts.array());
    else
        records = mGDIPlus::PointArrayToRecords(pts.array());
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
