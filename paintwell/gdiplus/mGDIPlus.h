#pragma once
// Helpers the wrapper classes share: GUID texts and the conversion of arrays
// of value objects into the records GDI+ takes beside a count.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "platform/Variant.h"

#include <QString>

#include <optional>
#include <vector>

namespace paintwell::mGDIPlus {

// The braced registry form, upper case: "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}".
PAINTWELL_API QString GUIDToText(const Clsid& guid);
// The GUID of a braced text in that form (either case); 16 zero bytes for
// anything else. cGDIPlusGlobal.GUIDFromString answers the same.
PAINTWELL_API Clsid GUIDFromText(const QString& text);

// Element i of the result is the ToType record of object i. nullopt (the
// caller's status 2) for an array that is not sized, is empty, has more than
// one dimension, or holds an element that is not an object of the class.
PAINTWELL_API std::optional<std::vector<PointF>> PointFArrayToRecords(const pw::Array& objects);
PAINTWELL_API std::optional<std::vector<POINT>> PointArrayToRecords(const pw::Array& objects);
PAINTWELL_API std::optional<std::vector<RECTF>> RectFArrayToRecords(const pw::Array& objects);
PAINTWELL_API std::optional<std::vector<RECT>> RectArrayToRecords(const pw::Array& objects);

}  // namespace paintwell::mGDIPlus
