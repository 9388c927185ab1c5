#pragma once
// A literal-aware SQL tokenizer: words, numbers, '…' texts (doubled quotes
// inside), "…" and […] names, #…# date literals, -- and /* */ comments,
// blanks and punctuation, each with its parenthesis depth. Joining the
// tokens' texts gives the input back. A text it cannot close (an open quote,
// bracket, date or comment) is reported, never guessed.

#include "platform/data/Api.h"

#include <QString>

#include <vector>

namespace pw::sql {

enum class TokenKind {
    Word,          // letters of any script, digits and "_", not starting with a digit
    Number,        // digits with "." and an exponent
    Text,          // '…', a doubled quote inside
    QuotedName,    // "…", a doubled quote inside
    BracketName,   // […], a doubled "]" inside
    DateLiteral,   // #…#
    LineComment,   // -- up to the line break
    BlockComment,  // /* … */
    Blank,         // a run of white space
    Punct,         // one character, or <=, >=, <>, !=
};

struct Token {
    TokenKind kind;
    QString text;
    // Parentheses open before the token; "(" and its ")" share a depth.
    int depth = 0;
    qsizetype start = 0;
};

struct Tokens {
    std::vector<Token> items;
    // False when a quote, bracket, date or comment is left open; its token
    // then runs to the end of the input.
    bool closed = true;
    QString error;
    // Parentheses still open at the end (negative: too many closed).
    int depthAtEnd = 0;
};

PW_DATA_API Tokens tokenize(const QString& sql);
PW_DATA_API QString joinTokens(const std::vector<Token>& tokens);

// True for a Word equal to the keyword, ignoring letter case.
PW_DATA_API bool isKeyword(const Token& token, QStringView keyword);

}  // namespace pw::sql
