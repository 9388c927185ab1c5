#pragma once
// One engine interface over the database engines: open, close, the
// transaction calls, and exactly one statement per run, answering a record
// set or the count of affected rows. Errors come back as a number and the
// engine's own text. An engine is a transport paired with a dialect: run
// takes the client's text and adapts it first.

#include "platform/data/Api.h"
#include "platform/data/ConnectionText.h"
#include "platform/data/Dialects.h"
#include "platform/data/Recordset.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pw::data {

// The error numbers database clients test for.
inline constexpr int32_t kErrConstraint = static_cast<int32_t>(0x80040E2Fu);
inline constexpr int32_t kErrSyntax = static_cast<int32_t>(0x80040E14u);  // also an unknown column
inline constexpr int32_t kErrNoSuchTable = static_cast<int32_t>(0x80040E37u);
inline constexpr int32_t kErrEngine = static_cast<int32_t>(0x80004005u);  // anything else

struct PW_DATA_API StatementResult {
    bool succeeded = false;
    Ref<Recordset> rows;   // for a statement that answers rows
    int64_t affected = 0;  // rows an INSERT, UPDATE or DELETE changed
    int32_t errorNumber = 0;
    QString errorText;
};

class PW_DATA_API Engine {
public:
    virtual ~Engine() = default;
    virtual Dialect dialect() const = 0;
    // False, with the reason in error, when the database cannot be reached.
    virtual bool open(const EngineConfig& config, QString* error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Adapts the text to the dialect and runs it; a text the adapter
    // refuses never reaches the transport.
    StatementResult run(const QString& sql);
    // The same with values bound to the text's "?" placeholders, never
    // spliced into it: Empty and Null bind as NULL, numbers and texts as
    // themselves, dates in the program's date form, byte arrays as bytes.
    // A count of values other than the placeholders' is refused.
    StatementResult runBound(const QString& sql, const std::vector<Variant>& values);
    // The same for a statement that may only read: one that answers no
    // records, or that the engine tells would write, is refused before it
    // runs, with kErrEngine and a text that says so.
    StatementResult runReading(const QString& sql);
    StatementResult begin() { return runAdapted(QStringLiteral("BEGIN")); }
    StatementResult commit() { return runAdapted(QStringLiteral("COMMIT")); }
    StatementResult rollback() { return runAdapted(QStringLiteral("ROLLBACK")); }

protected:
    // Runs one statement already in the engine's dialect, binding values
    // to its placeholders in order ("?" for SQLite, "$n" for PostgreSQL).
    virtual StatementResult runAdapted(const QString& sql, const std::vector<Variant>& values = {}) = 0;
    // Runs one statement already in the engine's dialect only when the
    // engine's own means show that it only reads (runReading).
    virtual StatementResult runAdaptedReading(const QString& sql) = 0;
    // Why the session cannot take a client's statement now; empty when it
    // can. Asked before every run; the transaction calls still go.
    virtual QString sessionRefusal() const { return {}; }
};

PW_DATA_API std::unique_ptr<Engine> makeEngine(EngineKind kind);

// The text of runReading's refusal, followed by why.
PW_DATA_API QString notReadingText(const QString& why);

// The field a column of a declared type (SQLite's names; PostgreSQL's map to
// them) gives, and the value read into that field's kind.
PW_DATA_API int32_t fieldTypeOfDeclared(const QString& declaredType);

}  // namespace pw::data
