#pragma once
// Helpers the wrapper classes share: GUID texts and the conversion of arrays
// of value objects into the records GDI+ takes beside a count.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "platform/Variant.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace paintwell::mGDIPlus {

// GDI+ start-up for the calling thread (cGDIPlusGlobal.GDIPlusInitialize):
// true at once when this thread already holds a token, else starts the
// layer and keeps its token; false when it does not start.
PAINTWELL_API bool StartGdiPlus();
// Ends this thread's start-up (GDIPlusTerminate); without one, nothing.
// Wrappers still alive are not disposed.
PAINTWELL_API void StopGdiPlus();

// A byte array's bytes; nullopt for anything else or an empty array (what
// the members taking file bytes or records refuse).
inline std::optional<QByteArray> BytesOf(const pw::Variant& v)
{
    if (!v.isByteArray() || v.array().size() == 0) return std::nullopt;
    return v.toBytes();
}

// The braced registry form, upper case: "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}".
PAINTWELL_API QString GUIDToText(const Clsid& guid);
// The GUID of a braced text in that form (either case); 16 zero bytes for
// anything else. cGDIPlusGlobal.GUIDFromString answers the same.
PAINTWELL_API Clsid GUIDFromText(const QString& text);
// The same GUID as the layer's QUuid and back.
PAINTWELL_API Clsid ClsidFromUuid(const QUuid& uuid);
PAINTWELL_API QUuid UuidFromClsid(const Clsid& guid);

// Element i of the result is the ToType record of object i. nullopt (the
// caller's status 2) for an array that is not sized, is empty, has more than
// one dimension, or holds an element that is not an object of the class.
PAINTWELL_API std::optional<std::vector<PointF>> PointFArrayToRecords(const pw::Array& objects);
PAINTWELL_API std::optional<std::vector<POINT>> PointArrayToRecords(const pw::Array& objects);
PAINTWELL_API std::optional<std::vector<RECTF>> RectFArrayToRecords(const pw::Array& objects);
PAINTWELL_API std::optional<std::vector<RECT>> RectArrayToRecords(const pw::Array& objects);

// A single to the nearest 32-bit integer, halves up, clamped to the range
// (NaN gives the lowest).
PAINTWELL_API int32_t RoundToLong(float value);

// The records of a 1-D array of records of type R, or nullopt (status 2)
// for an array that is not sized, is empty, has more than one dimension, or
// holds an element that is not an R.
template <class R>
std::optional<std::vector<R>> RecordArrayToRecords(const pw::Array& records)
{
    if (records.dims() != 1 || records.size() == 0) return std::nullopt;
    std::vector<R> out;
    out.reserve(static_cast<size_t>(records.size()));
    for (int64_t i = 0; i < records.size(); ++i) {
        const pw::Variant item = records.at(i);
        const auto carried = item.type() == pw::vt::Record ? item.record() : nullptr;
        if (!carried || carried->typeName != QStringView(R::kTypeName)) return std::nullopt;
        out.push_back(static_cast<const RecordValue<R>&>(*carried).value);
    }
    return out;
}

// Element i of the array (from its lower bound) becomes records[i].
template <class R>
void RecordsToRecordArray(const std::vector<R>& records, pw::Array& array)
{
    for (size_t i = 0; i < records.size(); ++i) array.setAt(static_cast<int64_t>(i), recordVariant(records[i]));
}

// How many elements from the lower bound a call may read: lCount (1 when
// left out) when it lies between 1 and the n elements there are, else
// nullopt (status 2), so that no call reads past an array.
PAINTWELL_API std::optional<size_t> CheckedCount(const pw::Variant& lCount, size_t n);

}  // namespace paintwell::mGDIPlus
