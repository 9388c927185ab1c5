#include "platform/data/Engine.h"

#include "platform/Error.h"
#include "platform/data/SqlTokens.h"

#include <utility>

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

RecordSourceLimits& storedLimits()
{
    static RecordSourceLimits limits;
    return limits;
}
}  // namespace

RecordSourceLimits recordSourceLimits() { return storedLimits(); }

void setRecordSourceLimits(const RecordSourceLimits& limits) { storedLimits() = limits; }

void Engine::setTimeLimit(std::chrono::milliseconds limit)
{
    if (limit == timeLimit_) return;
    timeLimit_ = limit;
    timeLimitChanged();
}

QDeadlineTimer Engine::statementDeadline() const
{
    return timeLimit_.count() > 0 ? QDeadlineTimer(timeLimit_) : QDeadlineTimer(QDeadlineTimer::Forever);
}

Engine::Cursor::Cursor(Engine& engine) : engine_(&engine) { engine.cursors_.push_back(this); }

Engine::Cursor::~Cursor()
{
    if (engine_) std::erase(engine_->cursors_, this);
}

std::chrono::milliseconds Engine::Cursor::timeLimit() const
{
    return engine_ ? engine_->timeLimit() : std::chrono::milliseconds(0);
}

void Engine::Cursor::checkConnected() const
{
    if (!engine_)
        raise(kErrObjectClosed, kDataSource,
              QStringLiteral("The connection this record set reads from is closed: only the rows it holds remain."));
}

void Engine::cutOffCursors()
{
    for (Cursor* cursor : std::exchange(cursors_, {})) cursor->cutOff();
}

StatementResult Engine::cursorResult(std::vector<FieldInfo> fields, std::unique_ptr<Cursor> cursor) const
{
    StatementResult out;
    try {
        out.rows = Recordset::fromSource(std::move(fields), std::move(cursor), rowLimit_);
    } catch (const Error& e) {
        out.errorNumber = e.number();
        out.errorText = e.description();
        return out;
    }
    out.succeeded = true;
    return out;
}

std::optional<StatementResult> Engine::admit(const QString& sql, QString* adapted) const
{
    if (!isOpen()) return refusedStatement(kErrEngine, QStringLiteral("The connection is not open."));
    if (QString why = sessionRefusal(); !why.isEmpty()) return refusedStatement(kErrEngine, why);
    AdaptedStatement a = adaptStatement(sql, dialect());
    if (!a.error.isEmpty()) return refusedStatement(kErrSyntax, a.error);
    *adapted = std::move(a.sql);
    return std::nullopt;
}

StatementResult Engine::run(const QString& sql)
{
    QString adapted;
    if (auto refused = admit(sql, &adapted)) return *refused;
    return runAdapted(adapted);
}

StatementResult Engine::runReading(const QString& sql)
{
    QString adapted;
    if (auto refused = admit(sql, &adapted)) return *refused;
    return runAdaptedReading(adapted);
}

QString notReadingText(const QString& why)
{
    return QStringLiteral("Only a statement that reads records runs here: %1").arg(why);
}

QString timeLimitText(std::chrono::milliseconds limit)
{
    return QStringLiteral("The statement ran past its time limit of %1 ms and was stopped; nothing of it remains.")
        .arg(limit.count());
}

StatementResult Engine::runBound(const QString& sql, const std::vector<Variant>& values)
{
    AdaptedStatement adapted;
    if (auto refused = admit(sql, &adapted.sql)) return *refused;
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
