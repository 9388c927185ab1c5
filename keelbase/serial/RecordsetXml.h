#pragma once
// The record set's XML form, which the XML serializer carries in the "sXML"
// item of its "msrs" element. Written and read here, on the serializer's
// side, through the record set's own members: the record-set layer lies
// below the XML document module. docs/ARCHITECTURE.md shows the form.

#include "keelbase/core/Api.h"
#include "platform/data/Recordset.h"

#include <QString>

namespace keelbase {

// The view's rows with the fields, chapters included.
KEELBASE_API QString recordsetToXml(const pw::data::Recordset& rs);
// Raises 3709 for a text that is not the form.
KEELBASE_API pw::Ref<pw::data::Recordset> recordsetFromXml(const QString& text);

}  // namespace keelbase
