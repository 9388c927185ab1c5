#pragma once
// The select list of a plain SELECT statement, read on the SQL tokenizer so
// that keywords count only where they stand: DISTINCT or ALL and TOP n
// [PERCENT] directly after SELECT, and the list ending at the first FROM
// outside parentheses. The select query tree widens its seeds' lists with
// the key columns that relate them.

#include "keelbase/core/Api.h"

#include <QString>

namespace keelbase {

// Start (counted from 1) and length of the list up to the blank before its
// FROM, the list trimmed, or false with the error text.
KEELBASE_API bool ParseSelectList(const QString& sSQL, int32_t& lStart, int32_t& lLength, QString& sList,
                                  QString& sError);

// Adds the field (bracketed when reserved) in front of the FROM unless an
// entry of the list already names it; a statement it cannot parse, or a
// name the check refuses, stays unchanged.
KEELBASE_API void EnsureSelectColumn(QString& sSQL, const QString& sField);

}  // namespace keelbase
