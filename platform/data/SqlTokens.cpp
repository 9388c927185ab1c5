/*
 * Cuts an SQL text into adjoining spans in one forward pass and offers them as places in the text
 * or as copied tokens. scan looks at the character at i, picks a branch, finds where that token
 * stops, often through a helper, and push records it and moves i there. The order of the branches
 * decides between readings that start alike. Helpers for quoted runs and comments answer -1 when
 * the closer is absent, which scan turns into a last token reaching to the end and closed set to
 * false.
 */
#include "platform/data/SqlTokens.h"

#include "platform/Assert.h"
#include "platform/Variant.h"

namespace pw::sql {

namespace {
bool startsWord(QChar c) { return c.isLetter() || c == u'_'; }
bool continuesWord(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
// Narrower than QChar::isDigit, which takes the digits of other scripts as well.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The end of a quoted run that opened at `from` with `open` and closes with
// `close`, a doubled closer standing for itself; -1 when it never closes.
qsizetype endOfQuoted(QStringView s, qsizetype from, QChar close, bool doubling)
{
    // In 'it''s' the quote at 3 is followed by another, so both are skipped; the one at 6 closes
    // and the result is 7, one past the closer. Without doubling the first closer ends the run.
    for (qsizetype i = from + 1; i < s.size(); ++i) {
        if (s[i] != close) continue;
        if (doubling && i + 1 < s.size() && s[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// The server's words: ASCII letters, "_" and anything past ASCII, then
// digits and "$" too.
bool startsServerWord(QChar c)
{
    // Both halves of a surrogate pair are past 0x80, so a character outside the basic plane stays
    // within one word.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() >= 0x80;
}
bool continuesServerWord(QChar c) { return startsServerWord(c) || isAsciiDigit(c) || c == u'$'; }

// The server's white space, which alone may join the parts of a text.
bool isServerSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Where the next part of an E'…' text opens when the gap from `from` holds
// only white space and -- comments with a line break among them; else -1.
qsizetype continuedTextAt(QStringView s, qsizetype from)
{
    // Two texts on one line, as in 'a' 'b', stay separate. The comment loop below stops in front
    // of its line break, so the white-space branch gets to see that break and count it.
    bool lineBreak = false;
    for (qsizetype i = from; i < s.size();) {
        if (s[i] == u'\'') return lineBreak ? i : -1;
        if (isServerSpace(s[i])) {
            lineBreak = lineBreak || s[i] == u'\n' || s[i] == u'\r';
            ++i;
        } else if (s[i] == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
            while (i < s.size() && s[i] != u'\n' && s[i] != u'\r') ++i;
        } else {
            return -1;
        }
    }
    return -1;
}

// The end of an E'…' text whose quote is at `from`, its continued parts
// included; -1 when it never closes.
qsizetype endOfEscapedText(QStringView s, qsizetype from)
{
    for (qsizetype i = from + 1; i < s.size(); ++i) {
        // Steps over the escaped character whatever it is, so a quote behind a backslash does not
        // close the text.
        if (s[i] == u'\\') {
            ++i;
        } else if (s[i] == u'\'') {
            if (i + 1 < s.size() && s[i + 1] == u'\'') {
                ++i;
                continue;
            }
            const qsizetype next = continuedTextAt(s, i + 1);
            if (next < 0) return i + 1;
            // This is the quote that opens the next part; the loop's own step then moves past it.
            i = next;
        }
    }
    return -1;
}

// The length of a $$ or $tag$ opener at i, or 0 when none stands there.
qsizetype dollarOpenerAt(QStringView s, qsizetype i)
{
    // $$ gives 2, $tag$ gives 5, and $1 gives 0 because a tag does not start with a digit. "$" is
    // left out of the tag's characters, since it ends the opener.
    qsizetype j = i + 1;
    if (j < s.size() && startsServerWord(s[j]))
        while (j < s.size() && (startsServerWord(s[j]) || isAsciiDigit(s[j]))) ++j;
    return j < s.size() && s[j] == u'$' ? j + 1 - i : 0;
}

// The end of a comment opened at i, nested ones inside when `nesting`.
qsizetype endOfBlockComment(QStringView s, qsizetype i, bool nesting)
{
    int depth = 0;
    while (i + 1 < s.size()) {
        if (s[i] == u'/' && s[i + 1] == u'*' && (nesting || depth == 0)) {
            ++depth;
            i += 2;
        } else if (s[i] == u'*' && s[i + 1] == u'/') {
            i += 2;
            if (--depth == 0) return i;
        } else {
            ++i;
        }
    }
    return -1;
}

qsizetype endOfNumber(QStringView s, qsizetype i)
{
    while (i < s.size() && isAsciiDigit(s[i])) ++i;
    // The point is taken even with no digit behind it, so "12." is one number.
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && isAsciiDigit(s[i])) ++i;
    }
    // An exponent needs a digit to count: 1.5e-3 is one number, while in 1e the number ends after
    // the 1 and the e starts a word.
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype e = i + 1;
        if (e < s.size() && (s[e] == u'+' || s[e] == u'-')) ++e;
        if (e < s.size() && isAsciiDigit(s[e])) {
            while (e < s.size() && isAsciiDigit(s[e])) ++e;
            i = e;
        }
    }
    return i;
}
}  // namespace

Spans scan(QStringView sql, Lexicon lexicon)
{
    Spans out;
    out.items.reserve(size_t(sql.size() / 4 + 8));  // about one token in four characters
    const QStringView s(sql);
    const bool server = lexicon == Lexicon::PostgreSQL;
    int depth = 0;
    qsizetype i = 0;
    // Records the token from i up to end and moves i there. Since a token starts where the last
    // one ended, no character is lost, and joinTokens depends on that.
    auto push = [&](TokenKind kind, qsizetype end, int tokenDepth) {
        out.items.push_back(Span{kind, i, end, tokenDepth});
        i = end;
    };
    // The message must be built before push, which moves i from the opener to the end of the
    // input.
    auto open = [&](TokenKind kind, const char* what) {
        out.closed = false;
        out.error = QStringLiteral("unclosed %1 at %2").arg(QLatin1String(what)).arg(i);
        push(kind, s.size(), depth);
    };
    // E'…': the word just read is a lone E right before the quote.
    auto afterEscapePrefix = [&] {
        if (out.items.empty()) return false;
        const Span& last = out.items.back();
        // The E is already out as a Word, so E'a' becomes two tokens, E and the text. Comparing
        // last.end with i rules out a blank between them, and the length rules out longer words
        // that end in e.
        return last.kind == TokenKind::Word && last.end == i && last.end - last.start == 1 &&
               (s[last.start] == u'E' || s[last.start] == u'e');
    };
    while (i < s.size()) {
        const QChar c = s[i];
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        // Tested ahead of words because the lexicons differ here: a no-break space is blank to the
        // client lexicon, but for the server it is a character past ASCII and so part of a word.
        if (server ? isServerSpace(c) : c.isSpace()) {
            qsizetype end = i;
            while (end < s.size() && (server ? isServerSpace(s[end]) : s[end].isSpace())) ++end;
            push(TokenKind::Blank, end, depth);
        } else if (server ? startsServerWord(c) : startsWord(c)) {
            qsizetype end = i;
            while (end < s.size() && (server ? continuesServerWord(s[end]) : continuesWord(s[end]))) ++end;
            push(TokenKind::Word, end, depth);
        } else if (isAsciiDigit(c) || (c == u'.' && isAsciiDigit(next))) {
            // A leading point counts only before a digit: .5 is a number, while the point in a.b
            // is punctuation.
            push(TokenKind::Number, endOfNumber(s, i), depth);
        } else if (server && c == u'\'' && afterEscapePrefix()) {
            const qsizetype end = endOfEscapedText(s, i);
            if (end < 0) {
                open(TokenKind::Text, "escaped text");
                break;
            }
            push(TokenKind::Text, end, depth);
        } else if (server && c == u'$' && dollarOpenerAt(s, i) > 0) {
            // The closer is the same run of characters, letter case included, and nothing inside
            // escapes it. A "$" within a word does not get here, because the word branch has
            // already taken it.
            const QStringView opener = s.sliced(i, dollarOpenerAt(s, i));
            const qsizetype close = s.indexOf(opener, i + opener.size());
            if (close < 0) {
                open(TokenKind::Text, "dollar-quoted text");
                break;
            }
            push(TokenKind::Text, close + opener.size(), depth);
        } else if (server && c == u'#' &&
                   [&] {
                       // "#" is the server's operator unless a date stands
                       // between it and the next one.
                       const qsizetype end = endOfQuoted(s, i, u'#', false);
                       // The slice drops both signs: for #2020-01-01# at 0, end is 12 and the ten
                       // characters between them go to parseDate. When they are a date, this
                       // condition is false and the next branch reads the literal.
                       return end < 0 || !text::parseDate(s.sliced(i + 1, end - i - 2));
                   }()) {
            push(TokenKind::Punct, i + 1, depth);
        } else if (c == u'\'' || c == u'"' || c == u'[' || c == u'#') {
            const TokenKind kind = c == u'\''  ? TokenKind::Text
                                   : c == u'"' ? TokenKind::QuotedName
                                   : c == u'[' ? TokenKind::BracketName
                                               : TokenKind::DateLiteral;
            const QChar close = c == u'[' ? QChar(u']') : c;
            const qsizetype end = endOfQuoted(s, i, close, c != u'#');
            if (end < 0) {
                open(kind, c == u'\''  ? "text"
                           : c == u'"' ? "quoted name"
                           : c == u'[' ? "bracketed name"
                                       : "date literal");
                break;
            }
            push(kind, end, depth);
        } else if (c == u'-' && next == u'-') {
            qsizetype end = i;
            while (end < s.size() && s[end] != u'\n' && s[end] != u'\r') ++end;
            push(TokenKind::LineComment, end, depth);
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = endOfBlockComment(s, i, server);
            if (end < 0) {
                open(TokenKind::BlockComment, "comment");
                break;
            }
            push(TokenKind::BlockComment, end, depth);
        } else if (c == u'(') {
            // "(" is recorded before the depth goes up and ")" after it goes down, so the tokens
            // of (a) have the depths 0, 1 and 0. A ")" without an opener takes the depth below
            // zero.
            push(TokenKind::Punct, i + 1, depth++);
        } else if (c == u')') {
            push(TokenKind::Punct, i + 1, --depth);
        } else {
            const bool pair = (c == u'<' && (next == u'=' || next == u'>')) || (c == u'>' && next == u'=') ||
                              (c == u'!' && next == u'=');
            push(TokenKind::Punct, i + (pair ? 2 : 1), depth);
        }
    }
    out.depthAtEnd = depth;
    return out;
}

Tokens tokenize(const QString& sql, Lexicon lexicon)
{
    Spans spans = scan(sql, lexicon);
    Tokens out;
    out.items.reserve(spans.items.size());
    for (const Span& span : spans.items)
        out.items.push_back(Token{span.kind, sql.mid(span.start, span.end - span.start), span.depth, span.start});
    out.closed = spans.closed;
    out.error = std::move(spans.error);
    out.depthAtEnd = spans.depthAtEnd;
    return out;
}

QString joinTokens(const std::vector<Token>& tokens)
{
    QString text;
    for (const Token& t : tokens) text += t.text;
    return text;
}

// A bracketed or quoted name is of another kind, so [shape] does not count as the keyword.
bool isKeyword(const Token& token, QStringView keyword)
{
    return token.kind == TokenKind::Word && token.text.compare(keyword, Qt::CaseInsensitive) == 0;
}

QString nameOf(QStringView tokenText, TokenKind kind)
{
    // The token must have both its delimiters, as one is cut from each end. A token left open
    // lacks the closer, so a caller tests closed first, as parseShapeCommand does.
    PW_ASSERT(kind == TokenKind::BracketName || kind == TokenKind::QuotedName, "a quoted or bracketed name");
    QString name = tokenText.sliced(1, tokenText.size() - 2).toString();
    return kind == TokenKind::BracketName ? name.replace(QStringLiteral("]]"), QStringLiteral("]"))
                                          : name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

// The span holds places only, so sql must be the text it was scanned from.
bool isKeyword(QStringView sql, const Span& span, QStringView keyword)
{
    return span.kind == TokenKind::Word && span.text(sql).compare(keyword, Qt::CaseInsensitive) == 0;
}

}  // namespace pw::sql
