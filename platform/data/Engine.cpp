#include "platform/data/Engine.h"

namespace pw::data {

std::unique_ptr<Engine> makeSqliteEngine();
std::unique_ptr<Engine> makePostgresEngine();

StatementResult Engine::run(const QString& sql)
{
    if (!isOpen()) {
        StatementResult r;
        r.errorNumber = kErrEngine;
        r.errorText = QStringLiteral("The connection is not open.");
        return r;
    }
    if (QString why = sessionRefusal(); !why.isEmpty()) {
        StatementResult r;
        r.errorNumber = kErrEngine;
        r.errorText = why;
        return r;
    }
    AdaptedStatement adapted = adaptStatement(sql, dialect());
    if (!adapted.error.isEmpty()) {
        StatementResult r;
        r.errorNumber = kErrSyntax;
        r.errorText = adapted.error;
        return r;
    }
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
