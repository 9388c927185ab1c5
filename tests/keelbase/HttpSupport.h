#pragma once
// Small helpers of the HTTP message tests.

#include "keelbase/core/ObjectDefaults.h"
#include "platform/Variant.h"

#include <QStringList>

namespace httptest {

// The texts of a text array, in order.
inline QStringList texts(const pw::Variant& array)
{
    QStringList out;
    for (const pw::Variant& v : keelbase::fromVariantArray(array)) out << v.toString();
    return out;
}

inline pw::Variant bytes(const QByteArray& b) { return pw::Variant::fromBytes(b); }

}  // namespace httptest
