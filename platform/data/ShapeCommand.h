#pragma once
// The data-shape command: a parent query whose rows gain, for each child
// query, a chapter field (named by the child's alias) holding the child rows
// related to that row.
//
//   command := SHAPE {query} [APPEND child {"," child}]
//   child   := "(" ({query} | "(" command ")") RELATE pair {"," pair} ")" AS alias
//   pair    := parent-column TO child-column
//
// Keywords in any letter case; names plain, [bracketed] or "quoted". Braces
// are matched on the SQL tokenizer, so a brace inside a literal, a quoted
// name or a comment is data. Each query is one statement of the client's
// own SQL and passes the one-statement check like every other text.

#include "platform/data/Api.h"
#include "platform/data/Engine.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace pw::data {

struct PW_DATA_API ShapeNode {
    QString query;
    // Parent column, child column; empty for the root.
    std::vector<std::pair<QString, QString>> relate;
    QString alias;
    std::vector<ShapeNode> children;
};

struct PW_DATA_API ShapeParse {
    bool ok = false;
    ShapeNode root;
    // Why the text is not a command, and at which character (from 0).
    QString error;
};

// True when the text's first word, past blanks and comments, is SHAPE.
PW_DATA_API bool isShapeCommand(const QString& text);
PW_DATA_API ShapeParse parseShapeCommand(const QString& text);

// Runs one statement and answers its result (an engine's run).
using StatementRunner = std::function<StatementResult(const QString& sql)>;

// Reads the command and checks every query before running any; then runs
// the parent query and each child query exactly once, relates the rows on
// the RELATE columns through a hash index (numbers by value, texts exactly,
// Null relating nothing) and answers the parent's rows with one chapter
// field per child. A text that does not read fails with kErrSyntax and a
// text saying where, having run nothing.
PW_DATA_API StatementResult runShapeCommand(const QString& text, const StatementRunner& run);

}  // namespace pw::data
