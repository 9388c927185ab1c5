#include "platform/data/SqlTokens.h"

#include "platform/Assert.h"

namespace pw::sql {

namespace {
bool startsWord(QChar c) { return c.isLetter() || c == u'_'; }
bool continuesWord(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The end of a quoted run that opened at `from` with `open` and closes with
// `close`, a doubled closer standing for itself; -1 when it never closes.
qsizetype endOfQuoted(QStringView s, qsizetype from, QChar close, bool doubling)
{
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

qsizetype endOfNumber(QStringView s, qsizetype i)
{
    while (i < s.size() && isAsciiDigit(s[i])) ++i;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && isAsciiDigit(s[i])) ++i;
    }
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

Spans scan(QStringView sql)
{
    Spans out;
    out.items.reserve(size_t(sql.size() / 4 + 8));  // about one token in four characters
    const QStringView s(sql);
    int depth = 0;
    qsizetype i = 0;
    auto push = [&](TokenKind kind, qsizetype end, int tokenDepth) {
        out.items.push_back(Span{kind, i, end, tokenDepth});
        i = end;
    };
    auto open = [&](TokenKind kind, const char* what) {
        out.closed = false;
        out.error = QStringLiteral("unclosed %1 at %2").arg(QLatin1String(what)).arg(i);
        push(kind, s.size(), depth);
    };
    while (i < s.size()) {
        const QChar c = s[i];
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        if (c.isSpace()) {
            qsizetype end = i;
            while (end < s.size() && s[end].isSpace()) ++end;
            push(TokenKind::Blank, end, depth);
        } else if (startsWord(c)) {
            qsizetype end = i;
            while (end < s.size() && continuesWord(s[end])) ++end;
            push(TokenKind::Word, end, depth);
        } else if (isAsciiDigit(c) || (c == u'.' && isAsciiDigit(next))) {
            push(TokenKind::Number, endOfNumber(s, c == u'.' ? i : i), depth);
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
            const qsizetype close = s.indexOf(u"*/", i + 2);
            if (close < 0) {
                open(TokenKind::BlockComment, "comment");
                break;
            }
            push(TokenKind::BlockComment, close + 2, depth);
        } else if (c == u'(') {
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

Tokens tokenize(const QString& sql)
{
    Spans spans = scan(sql);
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

bool isKeyword(const Token& token, QStringView keyword)
{
    return token.kind == TokenKind::Word && token.text.compare(keyword, Qt::CaseInsensitive) == 0;
}

QString nameOf(QStringView tokenText, TokenKind kind)
{
    PW_ASSERT(kind == TokenKind::BracketName || kind == TokenKind::QuotedName, "a quoted or bracketed name");
    QString name = tokenText.sliced(1, tokenText.size() - 2).toString();
    return kind == TokenKind::BracketName ? name.replace(QStringLiteral("]]"), QStringLiteral("]"))
                                          : name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

bool isKeyword(QStringView sql, const Span& span, QStringView keyword)
{
    return span.kind == TokenKind::Word && span.text(sql).compare(keyword, Qt::CaseInsensitive) == 0;
}

}  // namespace pw::sql
