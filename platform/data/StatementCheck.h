#pragma once
// The one-statement rule: an engine runs exactly one statement per call.
// A text with anything but blanks or comments after a ";" outside literals,
// quoted names and comments, or a text the tokenizer cannot close, is
// refused before it reaches an engine, and so is a text holding a NUL.

#include "platform/data/Api.h"

#include <QString>

namespace pw::sql {
struct Spans;
}

namespace pw::data {

// An empty text when the statement may run; else why not.
PW_DATA_API QString refusalOfStatement(const QString& sql);
// The same on a text already scanned.
PW_DATA_API QString refusalOfScanned(QStringView sql, const sql::Spans& spans);

}  // namespace pw::data
