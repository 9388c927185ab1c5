#pragma once
// The materialiser's rules, shared by the engines: which field a column's
// type gives, and the value of that field's kind read from what the engine
// stored. Library-internal.
//
//   column            declared type (SQLite)            field  value
//   16-bit integer    SMALLINT                              2  Integer
//   32-bit integer    INT, INTEGER                          3  Long (past 32 bits: Decimal)
//   64-bit integer    BIGINT                               20  Decimal
//   floating point    REAL, FLOAT, DOUBLE                 4, 5  Single, Double
//   money             MONEY, CURRENCY                       6  Currency
//   exact decimal     DECIMAL, NUMERIC                    131  Decimal
//   Boolean           BOOLEAN, BIT                         11  Boolean
//   date and time     DATE, DATETIME, TIMESTAMP             7  Date (a text that is not one: String)
//   bytes             BLOB                                205  byte array
//   text              anything else                       202  String
//
// SQL NULL is Null whatever the field.

#include "platform/Variant.h"

#include <cstdint>

namespace pw::data {

// Long when it fits in 32 bits, else Decimal.
Variant wholeNumber(int64_t value);
// The stored value (Long, Decimal, Double, String, bytes or Null) in the
// kind of a field of the given type; a value that does not read as one
// stays as it was stored.
Variant valueForField(Variant stored, int32_t fieldType);

}  // namespace pw::data
