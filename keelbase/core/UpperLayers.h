#pragma once
// What the core layer's own classes need of the layers above it: the facade
// makes the thread's internal Lib, the serializers give the value classes
// their first-format stream pair and their XML pair, and the query layer
// tells its objects apart. Each of those layers fills its entries as the
// library loads, so the core neither includes nor links upward.

#include "keelbase/core/Api.h"
#include "interfaces/Library.h"

namespace keelbase {

struct KEELBASE_API UpperLayers {
    pw::Ref<pw::ILib> (*newInternalLib)() = nullptr;
    pw::Variant (*serializeToStream)(const pw::Ref<pw::Object>& self, const pw::Variant& sFile,
                                     const pw::Variant& bToStream) = nullptr;
    void (*deserializeFromStream)(const pw::Ref<pw::Object>& self, const pw::Variant& vFrom) = nullptr;
    QString (*serializeToXml)(const pw::Ref<pw::Object>& self) = nullptr;
    void (*deserializeFromXml)(const pw::Ref<pw::Object>& self, const QString& sXML) = nullptr;
    // The query layer's kind of a query object (modFuncs::QueryObjectKind).
    int32_t (*queryObjectKind)(const pw::Ref<pw::Object>& object) = nullptr;
};

KEELBASE_API UpperLayers& upperLayers();

}  // namespace keelbase
