#include "platform/data/Engine.h"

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

std::unique_ptr<Engine> makeEngine(EngineKind kind)
{
    switch (kind) {
        case EngineKind::SQLite: return makeSqliteEngine();
        case EngineKind::PostgreSQL: return makePostgresEngine();
    }
    return nullptr;
}

}  // namespace pw::data
