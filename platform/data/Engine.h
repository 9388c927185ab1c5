#pragma once
// One engine interface over the database engines: open, close, the
// transaction calls, and exactly one statement per run, answering a record
// set or the count of affected rows. Errors come back as a number and the
// engine's own text. An engine is a transport paired with a dialect: run
// takes the client's text and adapts it first. An engine and what it
// answers belong to the thread that opened it.

#include "platform/data/Api.h"
#include "platform/data/ConnectionText.h"
#include "platform/data/DataErrors.h"
#include "platform/data/Dialects.h"
#include "platform/data/Recordset.h"

#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pw::data {

// The error numbers database clients test for.
inline constexpr int32_t kErrConstraint = static_cast<int32_t>(0x80040E2Fu);
inline constexpr int32_t kErrSyntax = static_cast<int32_t>(0x80040E14u);  // also an unknown column
inline constexpr int32_t kErrNoSuchTable = static_cast<int32_t>(0x80040E37u);
inline constexpr int32_t kErrEngine = static_cast<int32_t>(0x80004005u);  // anything else

// What a page's record sources may cost (the data control's): every
// statement and every move of its record set stops at the time limit; what
// needs every row of a source (its count, its last record, a search, a
// filter, a sort) stops past the row limit; a page's data controls open
// within the page budget in all. The program sets them from its settings;
// they are read on the thread that shows pages.
struct PW_DATA_API RecordSourceLimits {
    std::chrono::milliseconds timeLimit{3000};
    qsizetype rowLimit = 1'000'000;
    std::chrono::milliseconds pageBudget{2000};
};
PW_DATA_API RecordSourceLimits recordSourceLimits();
PW_DATA_API void setRecordSourceLimits(const RecordSourceLimits& limits);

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
    // Every statement, the open's wait for a locked file or a server, and
    // every fetch of a reading statement's record set stop at this limit
    // (zero: none) with kErrLimitReached, leaving nothing of their work.
    void setTimeLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds timeLimit() const { return timeLimit_; }
    // The most rows a reading statement's record set reads for what needs
    // every row (zero: no limit).
    void setRowLimit(qsizetype rows) { rowLimit_ = rows; }
    // Adapts the text to the dialect and runs it; a text the adapter
    // refuses never reaches the transport.
    StatementResult run(const QString& sql);
    // The same with values bound to the text's "?" placeholders, never
    // spliced into it: Empty and Null bind as NULL, numbers and texts as
    // themselves, dates in the program's date form, byte arrays as bytes.
    // A count of values other than the placeholders' is refused.
    StatementResult runBound(const QString& sql, const std::vector<Variant>& values);
    // The same for a statement that may only read: one that answers no
    // records, or that the engine tells would write, is refused with
    // kErrEngine and a text that says so. Its record set reads the rows as
    // it moves (Recordset::fromSource), the first ones read before it is
    // answered; the statement stays with the engine until the record set
    // has read to its end or is gone, and closing the engine cuts it off.
    StatementResult runReading(const QString& sql);
    StatementResult begin() { return runAdapted(QStringLiteral("BEGIN")); }
    StatementResult commit() { return runAdapted(QStringLiteral("COMMIT")); }
    StatementResult rollback() { return runAdapted(QStringLiteral("ROLLBACK")); }

protected:
    // A reading statement's rows as its record set reads them. It leaves its
    // engine's list when it dies; the engine cuts it off when the
    // connection closes, and a fetch then raises.
    class Cursor : public RowSource {
    public:
        explicit Cursor(Engine& engine);
        ~Cursor() override;
        std::chrono::milliseconds timeLimit() const override;
        // The connection closes: let go of what is held of it.
        virtual void cutOff() { engine_ = nullptr; }

    protected:
        // Raises when the connection has closed.
        void checkConnected() const;
        Engine* engine_;
    };
    // For close(), before the connection goes.
    void cutOffCursors();
    // A statement starting now ends by this.
    QDeadlineTimer statementDeadline() const;
    qsizetype rowLimit() const { return rowLimit_; }
    // The answer of a reading statement: its record set over the cursor,
    // or what the first fetch raised.
    StatementResult cursorResult(std::vector<FieldInfo> fields, std::unique_ptr<Cursor> cursor) const;
    virtual void timeLimitChanged() {}
    std::vector<Cursor*> cursors_;

    // Runs one statement already in the engine's dialect, binding values
    // to its placeholders in order ("?" for SQLite, "$n" for PostgreSQL).
    virtual StatementResult runAdapted(const QString& sql, const std::vector<Variant>& values = {}) = 0;
    // Runs one statement already in the engine's dialect only when the
    // engine's own means show that it only reads (runReading).
    virtual StatementResult runAdaptedReading(const QString& sql) = 0;
    // Why the session cannot take a client's statement now; empty when it
    // can. Asked before every run; the transaction calls still go.
    virtual QString sessionRefusal() const { return {}; }

private:
    // Why the client's text cannot run now, or nothing with the text in
    // the engine's dialect in *adapted.
    std::optional<StatementResult> admit(const QString& sql, QString* adapted) const;
    std::chrono::milliseconds timeLimit_{0};
    qsizetype rowLimit_ = 0;
};

PW_DATA_API std::unique_ptr<Engine> makeEngine(EngineKind kind);

// The text of runReading's refusal, followed by why.
PW_DATA_API QString notReadingText(const QString& why);
// The text of a statement stopped at its time limit.
PW_DATA_API QString timeLimitText(std::chrono::milliseconds limit);

// The field a column of a declared type (SQLite's names; PostgreSQL's map to
// them) gives, and the value read into that field's kind.
PW_DATA_API int32_t fieldTypeOfDeclared(const QString& declaredType);

}  // namespace pw::data
