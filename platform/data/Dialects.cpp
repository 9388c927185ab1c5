#include "platform/data/Dialects.h"

#include "platform/Variant.h"
#include "platform/data/SqlTokens.h"
#include "platform/data/StatementCheck.h"

#include <vector>

namespace pw::data {

namespace {

using sql::Token;
using sql::TokenKind;

bool isSignificant(const Token& t)
{
    return t.kind != TokenKind::Blank && t.kind != TokenKind::LineComment && t.kind != TokenKind::BlockComment;
}

// The next significant token at or after i, or end.
size_t nextSignificant(const std::vector<Token>& t, size_t i, size_t end)
{
    while (i < end && !isSignificant(t[i])) ++i;
    return i;
}

QString mapped(const Token& t, Dialect dialect)
{
    switch (t.kind) {
        case TokenKind::DateLiteral:
            if (auto date = text::parseDate(t.text.mid(1, t.text.size() - 2).trimmed()))
                return u'\'' + text::formatDate(*date) + u'\'';
            return t.text;  // not a date: the engine reports it
        case TokenKind::BracketName:
            if (dialect == Dialect::PostgreSQL) {
                QString name = t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]"));
                return u'"' + name.toLower().replace(u'"', QStringLiteral("\"\"")) + u'"';
            }
            return t.text;
        case TokenKind::Word:
            if (dialect == Dialect::PostgreSQL && sql::isKeyword(t, u"LIKE")) return QStringLiteral("ILIKE");
            return t.text;
        default: return t.text;
    }
}

class Adapter {
public:
    Adapter(const std::vector<Token>& tokens, Dialect dialect) : t_(tokens), dialect_(dialect) {}

    QString range(size_t begin, size_t end) const
    {
        QString out;
        for (size_t i = begin; i < end;) {
            if (sql::isKeyword(t_[i], u"SELECT")) {
                size_t selectEnd = endOfSelect(i, end);
                out += select(i, selectEnd);
                i = selectEnd;
            } else {
                out += mapped(t_[i++], dialect_);
            }
        }
        return out;
    }

private:
    // A SELECT runs to the ")" that closes its parentheses, a ";", a set
    // operator at its own depth, or the end.
    size_t endOfSelect(size_t select, size_t end) const
    {
        const int depth = t_[select].depth;
        for (size_t j = select + 1; j < end; ++j) {
            const Token& tok = t_[j];
            if (tok.depth < depth) return j;
            if (tok.depth == depth && ((tok.kind == TokenKind::Punct && tok.text == u";") ||
                                       sql::isKeyword(tok, u"UNION") || sql::isKeyword(tok, u"EXCEPT") ||
                                       sql::isKeyword(tok, u"INTERSECT")))
                return j;
        }
        return end;
    }

    QString select(size_t begin, size_t end) const
    {
        size_t k = nextSignificant(t_, begin + 1, end);
        if (k < end && (sql::isKeyword(t_[k], u"DISTINCT") || sql::isKeyword(t_[k], u"ALL")))
            k = nextSignificant(t_, k + 1, end);
        size_t count = k < end && sql::isKeyword(t_[k], u"TOP") ? nextSignificant(t_, k + 1, end) : end;
        if (count >= end || t_[count].kind != TokenKind::Number) {
            // No TOP: the SELECT's own tokens, inner SELECTs adapted in turn.
            return mapped(t_[begin], dialect_) + range(begin + 1, end);
        }
        size_t afterCount = count + 1;
        size_t percent = nextSignificant(t_, afterCount, end);
        bool isPercent = percent < end && sql::isKeyword(t_[percent], u"PERCENT");
        size_t resume = isPercent ? percent + 1 : afterCount;
        if (resume < end && t_[resume].kind == TokenKind::Blank) ++resume;
        // The LIMIT goes after the last significant token, before trailing
        // comments, which could otherwise swallow it.
        size_t core = end;
        while (core > resume && !isSignificant(t_[core - 1])) --core;
        QString body = mapped(t_[begin], dialect_) + range(begin + 1, k) + range(resume, core);
        QString limit = isPercent ? percentLimit(body, t_[count].text) : t_[count].text;
        return body + QStringLiteral(" LIMIT ") + limit + range(core, end);
    }

    // The rounded-up share of the rows the SELECT gives.
    QString percentLimit(const QString& body, const QString& percent) const
    {
        const QString share = QStringLiteral("COUNT(*) * %1 / 100.0").arg(percent);
        if (dialect_ == Dialect::PostgreSQL)
            return QStringLiteral("(SELECT CAST(CEIL(%1) AS BIGINT) FROM (%2) AS pw_top)").arg(share, body);
        return QStringLiteral("(SELECT CASE WHEN s = CAST(s AS INTEGER) THEN CAST(s AS INTEGER) ELSE CAST(s AS INTEGER) + 1 "
                              "END FROM (SELECT %1 AS s FROM (%2) AS pw_top))")
            .arg(share, body);
    }

    const std::vector<Token>& t_;
    Dialect dialect_;
};

}  // namespace

AdaptedStatement adaptStatement(const QString& sqlText, Dialect dialect)
{
    if (QString refusal = refusalOfStatement(sqlText); !refusal.isEmpty()) return {{}, refusal};
    sql::Tokens tokens = sql::tokenize(sqlText);
    return {Adapter(tokens.items, dialect).range(0, tokens.items.size()), {}};
}

}  // namespace pw::data
