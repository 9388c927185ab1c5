#include "platform/data/Engine.h"
#include "platform/data/SqlTokens.h"

namespace pw::data {

std::unique_ptr<Engine> makeSqliteEngine();
std::unique_ptr<Engine> makePostgresEngine();

namespace {
StatementResult refusedStatement(int32_t number, const QString& why)
{
    StatementResult r;
    r.errorNumber = number;
    r.errorText = why;
    return r;
}
}  // namespace

StatementResult Engine::run(const QString& sql)
{
    if (!isOpen()) return refusedStatement(kErrEngine, QStringLiteral("The connection is not open."));
    if (QString why = sessionRefusal(); !why.isEmpty()) return refusedStatement(kErrEngine, why);
    AdaptedStatement adapted = adaptStatement(sql, dialect());
    if (!adapted.error.isEmpty()) return refusedStatement(kErrSyntax, adapted.error);
    return runAdapted(adapted.sql);
}

StatementResult Engine::runReading(const QString& sql)
{
    if (!isOpen()) return refusedStatement(kErrEngine, QStringLiteral("The connection is not open."));
    if (QString why = sessionRefusal(); !why.isEmpty()) return refusedStatement(kErrEngine, why);
    AdaptedStatement adapted = adaptStatement(sql, dialect());
    if (!adapted.error.isEmpty()) return refusedStatement(kErrSyntax, adapted.error);
    return runAdaptedReading(adapted.sql);
}

QString notReadingText(const QString& why)
{
    return QStringLiteral("Only a statement that reads records runs here: %1").arg(why);
}

StatementResult Engine::runBound(const QString& sql, const std::vector<Variant>& values)
{
    if (!isOpen()) return refusedStatement(kErrEngine, QStringLiteral("The connection is not open."));
    if (QString why = sessionRefusal(); !why.isEmpty()) return refusedStatement(kErrEngine, why);
    AdaptedStatement adapted = adaptStatement(sql, dialect());
    if (!adapted.error.isEmpty()) return refusedStatement(kErrSyntax, adapted.error);
    // The placeholders outside texts, names and comments, numbered for the
    // server's own form.
    const sql::Spans spans =
        sql::scan(adapted.sql, dialect() == Dialect::PostgreSQL ? sql::Lexicon::PostgreSQL : sql::Lexicon::Client);
    QString numbered;
    size_t placeholders = 0;
    qsizetype from = 0;
    for (const sql::Span& t : spans.items) {
        if (t.kind != sql::TokenKind::Punct || t.text(adapted.sql) != u"?") continue;
        ++placeholders;
        if (dialect() != Dialect::PostgreSQL) continue;
        numbered += adapted.sql.sliced(from, t.start - from) + u'$' + QString::number(placeholders);
        from = t.end;
    }
    if (placeholders != values.size())
        return refusedStatement(kErrSyntax, QStringLiteral("The statement has %1 placeholders for %2 values.")
                                                .arg(placeholders)
                                                .arg(values.size()));
    if (dialect() == Dialect::PostgreSQL) adapted.sql = numbered + adapted.sql.sliced(from);
    return runAdapted(adapted.sql, values);
}

std::unique_ptr<Engine> makeEngine(EngineKind kind)
{
    switch (kind) {
        case EngineKind::SQLite: return makeSqliteEngine();
        case EngineKind::PostgreSQL: return makePostgresEngine();
    }
    return nullptr;
}

}  // namespace pw::data
