#include "platform/data/Dialects.h"

#include "platform/Variant.h"
#include "platform/data/SqlTokens.h"
#include "platform/data/StatementCheck.h"

#include <utility>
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

    // Tokens the dialect reads as they stand are copied a run at a time;
    // the spans are contiguous, so a run is one slice of the text.
    QString range(size_t begin, size_t end) const
    {
        QString out;
        out.reserve(begin < end ? t_[end - 1].end - t_[begin].start + 16 : 0);
        size_t run = begin;
        auto flush = [&](size_t upTo) {
            if (run < upTo) out += sql_.sliced(t_[run].start, t_[upTo - 1].end - t_[run].start);
        };
        for (size_t i = begin; i < end;) {
            if (keyword(t_[i], u"SELECT")) {
                // A SELECT without TOP reads as it stands; the loop goes on
                // into it, so inner SELECTs are adapted in turn.
                const size_t selectEnd = endOfSelect(i, end);
                if (QString limited = selectWithTop(i, selectEnd); !limited.isNull()) {
                    flush(i);
                    out += limited;
                    run = i = selectEnd;
                    continue;
                }
            } else if (appendMapped(out, t_[i], [&] { flush(i); })) {
                run = i + 1;
            }
            ++i;
        }
        flush(end);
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

    // Appends the token as the dialect reads it, after what flush appends,
    // when it reads differently; most tokens go over as they stand.
    template <class Flush>
    bool appendMapped(QString& out, const Span& t, Flush&& flush) const
    {
        const QStringView text = t.text(sql_);
        switch (t.kind) {
            case TokenKind::DateLiteral:
                if (auto date = text::parseDate(text.sliced(1, text.size() - 2))) {
                    flush();
                    out += u'\'';
                    out += text::formatDate(*date);
                    out += u'\'';
                    return true;
                }
                return false;  // not a date: the engine reports it
            case TokenKind::BracketName:
                if (dialect_ != Dialect::PostgreSQL) return false;
                flush();
                out += u'"';
                out += sql::nameOf(text, t.kind).toLower().replace(u'"', QStringLiteral("\"\""));
                out += u'"';
                return true;
            case TokenKind::Word:
                if (dialect_ != Dialect::PostgreSQL || !keyword(t, u"LIKE")) return false;
                flush();
                out += u"ILIKE";
                return true;
            default: return false;
        }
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

    // A SELECT TOP n [PERCENT] as SELECT … LIMIT n, or a null text when the
    // SELECT has no TOP.
    QString selectWithTop(size_t begin, size_t end) const
    {
        size_t k = nextSignificant(begin + 1, end);
        if (k < end && (keyword(t_[k], u"DISTINCT") || keyword(t_[k], u"ALL"))) k = nextSignificant(k + 1, end);
        size_t count = k < end && keyword(t_[k], u"TOP") ? nextSignificant(k + 1, end) : end;
        if (count >= end || t_[count].kind != TokenKind::Number) return {};
        size_t afterCount = count + 1;
        size_t percent = nextSignificant(afterCount, end);
        bool isPercent = percent < end && keyword(t_[percent], u"PERCENT");
        size_t resume = isPercent ? percent + 1 : afterCount;
        if (resume < end && t_[resume].kind == TokenKind::Blank) ++resume;
        // The LIMIT goes after the last significant token, before trailing
        // comments, which could otherwise swallow it.
        size_t core = end;
        while (core > resume && !isSignificant(t_[core - 1])) --core;
        QString body = t_[begin].text(sql_).toString() + range(begin + 1, k) + range(resume, core);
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
    // Read as the engine will read it, so a text one statement to the check
    // is one statement to the engine.
    const sql::Spans spans =
        sql::scan(sqlText, dialect == Dialect::PostgreSQL ? sql::Lexicon::PostgreSQL : sql::Lexicon::Client);
    if (QString refusal = refusalOfScanned(sqlText, spans); !refusal.isEmpty()) return {{}, refusal};
    Adapter adapter(sqlText, spans.items, dialect);
    // Most statements need nothing rewritten: they pass as they are.
    if (!adapter.changesAnything()) return {sqlText, {}};
    // A rewrite never turns one statement into more: a text the rewrite
    // cannot place its LIMIT in (unclosed parentheses running past the
    // ";") is refused as the engine's own reading would refuse it.
    QString adapted = adapter.range(0, spans.items.size());
    const sql::Spans adaptedSpans =
        sql::scan(adapted, dialect == Dialect::PostgreSQL ? sql::Lexicon::PostgreSQL : sql::Lexicon::Client);
    if (QString refusal = refusalOfScanned(adapted, adaptedSpans); !refusal.isEmpty()) return {{}, refusal};
    return {std::move(adapted), {}};
}

}  // namespace pw::data
