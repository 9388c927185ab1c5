#pragma once
// A literal-aware SQL tokenizer: words, numbers, '…' texts (doubled quotes
// inside), "…" and […] names, #…# date literals, -- and /* */ comments,
// blanks and punctuation, each with its parenthesis depth. Joining the
// tokens' texts gives the input back. A text it cannot close (an open quote,
// bracket, date or comment) is reported, never guessed.
//
// The PostgreSQL lexicon reads a client's text as that server will read it
// once the dialect adapter has rewritten its dates and bracketed names:
// E'…' texts (a backslash escapes the next character, and a line break
// between two parts continues the text), $$…$$ and $tag$…$tag$ texts,
// comments that nest, "$" inside words (which start with an ASCII letter,
// "_" or any character past ASCII), and "#" an operator wherever no date
// literal stands.

#include "platform/data/Api.h"

#include <QString>

#include <vector>

namespace pw::sql {

enum class TokenKind {
    Word,          // letters of any script, digits and "_", not starting with a digit
    Number,        // digits with "." and an exponent
    Text,          // '…', a doubled quote inside (PostgreSQL: also E'…' and $tag$…$tag$)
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

enum class Lexicon { Client, PostgreSQL };

// A token as a place in the text, for readers that only look.
struct Span {
    TokenKind kind;
    qsizetype start = 0;
    qsizetype end = 0;
    int depth = 0;
    QStringView text(QStringView sql) const { return sql.sliced(start, end - start); }
};

struct Spans {
    std::vector<Span> items;
    bool closed = true;
    QString error;
    int depthAtEnd = 0;
};

// The one scanner; tokenize copies each token's text out of the input.
PW_DATA_API Spans scan(QStringView sql, Lexicon lexicon = Lexicon::Client);
PW_DATA_API Tokens tokenize(const QString& sql, Lexicon lexicon = Lexicon::Client);
PW_DATA_API QString joinTokens(const std::vector<Token>& tokens);

// True for a Word equal to the keyword, ignoring letter case.
PW_DATA_API bool isKeyword(const Token& token, QStringView keyword);
PW_DATA_API bool isKeyword(QStringView sql, const Span& span, QStringView keyword);

// The name a BracketName ("[a]]b]") or QuotedName ("\"a\"\"b\"") token
// stands for, its closer undoubled.
PW_DATA_API QString nameOf(QStringView tokenText, TokenKind kind);

}  // namespace pw::sql
