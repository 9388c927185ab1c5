#include "platform/data/Dialects.h"

#include "platform/Variant.h"
#include "platform/data/SqlTokens.h"
#include "platform/data/StatementCheck.h"

#include <vector>

namespace pw::data {

namespace {

using sql::Span;
using sql::TokenKind;

bool isSignificant(const Span& t)
{
    return t.kind != TokenKind::Blank && t.kind != TokenKind::LineComment && t.kind != TokenKind::BlockComment;
}

class Adapter {
public:
    Adapter(QStringView sql, const std::vector<Span>& spans, Dialect dialect) : sql_(sql), t_(spans), dialect_(dialect) {}

    // True when some token reads differently in the dialect.
    bool changesAnything() const
    {
        for (const Span& t : t_) {
            if (t.kind == TokenKind::DateLiteral || (t.kind == TokenKind::BracketName && dialect_ == Dialect::PostgreSQL))
                return true;
            if (t.kind == TokenKind::Word && (keyword(t, u"TOP") || (dialect_ == Dialect::PostgreSQL && keyword(t, u"LIKE"))))
                return true;
        }
        return false;
    }

    QString range(size_t begin, size_t end) const
    {
        QString out;
        out.reserve(begin < end ? t_[end - 1].end - t_[begin].start + 16 : 0);
        for (size_t i = begin; i < end;) {
            if (keyword(t_[i], u"SELECT")) {
                size_t selectEnd = endOfSelect(i, end);
                out += select(i, selectEnd);
                i = selectEnd;
            } else {
                appendMapped(out, t_[i++]);
            }
        }
        return out;
    }

private:
    bool keyword(const Span& t, QStringView word) const { return sql::isKeyword(sql_, t, word); }

    // The next significant token at or after i, or end.
    size_t nextSignificant(size_t i, size_t end) const
    {
        while (i < end && !isSignificant(t_[i])) ++i;
        return i;
    }

    // The token as the dialect reads it; most go over as they stand.
    void appendMapped(QString& out, const Span& t) const
    {
        const QStringView text = t.text(sql_);
        switch (t.kind) {
            case TokenKind::DateLiteral:
                if (auto date = text::parseDate(text.sliced(1, text.size() - 2))) {
                    out += u'\'';
                    out += text::formatDate(*date);
                    out += u'\'';
                    return;
                }
                break;  // not a date: the engine reports it
            case TokenKind::BracketName:
                if (dialect_ == Dialect::PostgreSQL) {
                    QString name = sql::nameOf(text, t.kind);
                    out += u'"';
                    out += name.toLower().replace(u'"', QStringLiteral("\"\""));
                    out += u'"';
                    return;
                }
                break;
            case TokenKind::Word:
                if (dialect_ == Dialect::PostgreSQL && keyword(t, u"LIKE")) {
                    out += u"ILIKE";
                    return;
                }
                break;
            default: break;
        }
        out += text;
    }
    QString mapped(const Span& t) const
    {
        QString out;
        appendMapped(out, t);
        return out;
    }

    // A SELECT runs to the ")" that closes its parentheses, a ";", a set
    // operator at its own depth, or the end.
    size_t endOfSelect(size_t select, size_t end) const
    {
        const int depth = t_[select].depth;
        for (size_t j = select + 1; j < end; ++j) {
            const Span& tok = t_[j];
            if (tok.depth < depth) return j;
            if (tok.depth == depth && ((tok.kind == TokenKind::Punct && tok.text(sql_) == u";") ||
                                       keyword(tok, u"UNION") || keyword(tok, u"EXCEPT") || keyword(tok, u"INTERSECT")))
                return j;
        }
        return end;
    }

    QString select(size_t begin, size_t end) const
    {
        size_t k = nextSignificant(begin + 1, end);
        if (k < end && (keyword(t_[k], u"DISTINCT") || keyword(t_[k], u"ALL"))) k = nextSignificant(k + 1, end);
        size_t count = k < end && keyword(t_[k], u"TOP") ? nextSignificant(k + 1, end) : end;
        if (count >= end || t_[count].kind != TokenKind::Number) {
            // No TOP: the SELECT's own tokens, inner SELECTs adapted in turn.
            return mapped(t_[begin]) + range(begin + 1, end);
        }
        size_t afterCount = count + 1;
        size_t percent = nextSignificant(afterCount, end);
        bool isPercent = percent < end && keyword(t_[percent], u"PERCENT");
        size_t resume = isPercent ? percent + 1 : afterCount;
        if (resume < end && t_[resume].kind == TokenKind::Blank) ++resume;
        // The LIMIT goes after the last significant token, before trailing
        // comments, which could otherwise swallow it.
        size_t core = end;
        while (core > resume && !isSignificant(t_[core - 1])) --core;
        QString body = mapped(t_[begin]) + range(begin + 1, k) + range(resume, core);
        const QString n = t_[count].text(sql_).toString();
        QString limit = isPercent ? percentLimit(body, n) : n;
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

    QStringView sql_;
    const std::vector<Span>& t_;
    Dialect dialect_;
};

}  // namespace

AdaptedStatement adaptStatement(const QString& sqlText, Dialect dialect)
{
    const sql::Spans spans = sql::scan(sqlText);
    if (QString refusal = refusalOfScanned(sqlText, spans); !refusal.isEmpty()) return {{}, refusal};
    Adapter adapter(sqlText, spans.items, dialect);
    // Most statements need nothing rewritten: they pass as they are.
    if (!adapter.changesAnything()) return {sqlText, {}};
    return {adapter.range(0, spans.items.size()), {}};
}

}  // namespace pw::data
