#pragma once
// Dialect adapters: the statement texts clients write (the file database's
// forms: #date# literals, [names], TOP n [PERCENT]) rewritten for the engine
// that runs them. They work on the SQL tokenizer, so nothing inside a
// literal, a quoted name or a comment ever changes.
//
//   both engines   #y-M-d[ h:m[:s]]#  ->  'yyyy-MM-dd[ HH:mm:ss]', the form in
//                                         which the program keeps dates, so
//                                         equality and order hold
//                  TOP n              ->  LIMIT n at the end of its SELECT
//                  TOP n PERCENT      ->  LIMIT of the rounded-up share of
//                                         that SELECT's row count
//   SQLite         [name]             kept
//   PostgreSQL     [name]             ->  "name" in lower case, a " doubled
//                  LIKE               ->  ILIKE (texts match without regard
//                                         to case, as on the file database)
//
// A text holding more than one statement, or one the tokenizer cannot
// close, is refused before anything is rewritten. For PostgreSQL the text is
// read with the server's own forms too (E'…' texts, dollar quoting, "#" as
// an operator; see SqlTokens.h), so the check counts statements as the
// server would.

#include "platform/data/Api.h"

#include <QString>

namespace pw::data {

enum class Dialect { SQLite, PostgreSQL };

struct AdaptedStatement {
    QString sql;
    QString error;  // empty when the statement may run
};

PW_DATA_API AdaptedStatement adaptStatement(const QString& sql, Dialect dialect);

}  // namespace pw::data
