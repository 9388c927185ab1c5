// The SQLite transport, for file database connections: the "Data Source"
// is the database file, opened by its absolute path, read-write, never
// created, never read as a URI. Defensive mode is on and extension loading
// stays off; triggers and views stay on, since a client's database may rely
// on them.
//
// A reading statement (runReading) is held to reading by an authorizer
// that refuses, while it is prepared and while it runs, everything but
// reading: writes, ATTACH and DETACH, transactions and savepoints, and every
// pragma but those that read a setting or describe the schema (the table
// beside the authorizer). Every statement stops at the engine's time limit
// through a progress handler, and waits for a locked file no longer.

#include "platform/data/Engine.h"
#include "platform/data/LibSqlite.h"
#include "platform/data/SqlTokens.h"
#include "platform/data/ValueReading.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace pw::data {

namespace {

const libsqlite::Functions& sq() { return libsqlite::loaded(); }

constexpr int kBusyTimeoutMs = 5000;
// Virtual machine steps between two looks at the clock.
constexpr int kProgressSteps = 1000;

// The pragmas a reading statement may run: each reads a setting or
// describes the schema. Without a value none changes anything; those
// marked describe the thing their value names.
struct ReadingPragma {
    const char* name;
    bool takesName;
};
constexpr ReadingPragma kReadingPragmas[] = {
    {"analysis_limit", false},   {"application_id", false},   {"auto_vacuum", false},
    {"automatic_index", false},  {"busy_timeout", false},     {"cache_size", false},
    {"cache_spill", false},      {"cell_size_check", false},  {"checkpoint_fullfsync", false},
    {"collation_list", false},   {"compile_options", false},  {"data_version", false},
    {"database_list", false},    {"defer_foreign_keys", false}, {"encoding", false},
    {"foreign_key_check", true}, {"foreign_key_list", true},  {"foreign_keys", false},
    {"freelist_count", false},   {"fullfsync", false},        {"function_list", false},
    {"hard_heap_limit", false},  {"ignore_check_constraints", false}, {"index_info", true},
    {"index_list", true},        {"index_xinfo", true},       {"integrity_check", true},
    {"journal_size_limit", false}, {"legacy_alter_table", false},
    {"locking_mode", false},     {"max_page_count", false},   {"mmap_size", false},
    {"module_list", false},      {"page_count", false},       {"page_size", false},
    {"pragma_list", false},      {"query_only", false},       {"quick_check", true},
    {"read_uncommitted", false}, {"recursive_triggers", false}, {"reverse_unordered_selects", false},
    {"schema_version", false},   {"secure_delete", false},    {"soft_heap_limit", false},
    {"synchronous", false},      {"table_info", true},        {"table_list", true},
    {"table_xinfo", true},       {"temp_store", false},       {"threads", false},
    {"trusted_schema", false},   {"user_version", false},     {"wal_autocheckpoint", false},
};

bool readsOnly(const char* pragma, const char* value)
{
    for (const ReadingPragma& p : kReadingPragmas)
        if (pragma && qstricmp(pragma, p.name) == 0) return !value || p.takesName;
    return false;
}

StatementResult failure(int32_t number, const QString& text)
{
    StatementResult r;
    r.errorNumber = number;
    r.errorText = text;
    return r;
}

int32_t errorNumberOf(int code, const QString& message)
{
    if ((code & 0xFF) == SQLITE_CONSTRAINT) return kErrConstraint;
    if ((code & 0xFF) == SQLITE_INTERRUPT) return kErrLimitReached;
    if (message.startsWith(u"no such table")) return kErrNoSuchTable;
    if (message.startsWith(u"no such column") || message.contains(u"syntax error") ||
        message.startsWith(u"incomplete input"))
        return kErrSyntax;
    return kErrEngine;
}

QString storedText(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sq().sqlite3_column_text(statement, column)),
                             sq().sqlite3_column_bytes(statement, column));
}

// The value of a column as SQLite stores it.
Variant storedValue(sqlite3_stmt* statement, int column)
{
    switch (sq().sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return wholeNumber(sq().sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT: return sq().sqlite3_column_double(statement, column);
        case SQLITE_TEXT: return storedText(statement, column);
        case SQLITE_BLOB: {
            const void* blob = sq().sqlite3_column_blob(statement, column);
            return Variant::fromBytes(
                QByteArray(static_cast<const char*>(blob), sq().sqlite3_column_bytes(statement, column)));
        }
        default: return Variant::null();
    }
}

// The column's value in its field's kind: what valueForField makes of the
// stored value, with the common pairs of field and stored kind read
// straight from the statement (every value of a result passes here).
Variant fieldValue(sqlite3_stmt* statement, int column, int32_t fieldType)
{
    const int stored = sq().sqlite3_column_type(statement, column);
    switch (fieldType) {
        case ft::Integer:
            if (stored == SQLITE_INTEGER) {
                const sqlite3_int64 v = sq().sqlite3_column_int64(statement, column);
                if (v >= INT32_MIN && v <= INT32_MAX) return int32_t(v);
            }
            break;
        case ft::BigInt:
        case ft::Numeric:
        case ft::Decimal:
            if (stored == SQLITE_INTEGER) return Decimal::fromInt64(sq().sqlite3_column_int64(statement, column));
            if (stored == SQLITE_FLOAT) {
                const double v = sq().sqlite3_column_double(statement, column);
                try {
                    return Decimal::fromDouble(v);
                } catch (const Error&) {
                    return v;  // out of the kind's range: as stored
                }
            }
            break;
        case ft::Date:
            if (stored == SQLITE_TEXT) {
                QString text = storedText(statement, column);
                if (auto date = text::parseDate(text)) return *date;
                return text;
            }
            break;
        case ft::VarWChar:
            if (stored == SQLITE_TEXT) return storedText(statement, column);
            break;
        default: break;
    }
    return valueForField(storedValue(statement, column), fieldType);
}

// The statement's current row in its fields' kinds.
std::vector<Variant> rowOf(sqlite3_stmt* statement, const std::vector<FieldInfo>& fields)
{
    std::vector<Variant> row;
    row.reserve(fields.size());
    for (size_t c = 0; c < fields.size(); ++c) row.push_back(fieldValue(statement, int(c), fields[c].type));
    return row;
}

// A column without a declared type (an expression) takes its field from
// the first row's value.
int32_t fieldTypeOfStored(const Variant& v)
{
    switch (v.type()) {
        case vt::Long:
        case vt::Decimal: return ft::Integer;
        case vt::Double: return ft::Double;
        default: return v.isByteArray() ? ft::LongVarBinary : ft::VarWChar;
    }
}

class SqliteEngine final : public Engine {
public:
    ~SqliteEngine() override { close(); }
    Dialect dialect() const override { return Dialect::SQLite; }
    bool isOpen() const override { return db_ != nullptr; }

    bool open(const EngineConfig& config, QString* error) override
    {
        close();
        auto fail = [&](const QString& why) {
            if (error) *error = why;
            return false;
        };
        if (!config.filePassword.isEmpty())
            return fail(QStringLiteral("Database passwords of Access files are not supported: the database file "
                                       "cannot be protected by one here."));
        const QString path = config.dataSource;
        if (path.isEmpty() || !path.startsWith(u'/'))
            return fail(QStringLiteral("The database file must be given by its full path: \"%1\".").arg(path));
        QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            return fail(QStringLiteral("The database file \"%1\" does not exist.").arg(path));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray head = file.read(4 + 15);
            if (head.mid(4) == "Standard Jet DB" || head.mid(4) == "Standard ACE DB")
                return fail(QStringLiteral("\"%1\" is an Access database file; it must be converted to SQLite first.")
                                .arg(path));
        }
        QString unloaded;
        if (!libsqlite::load(&unloaded))
            return fail(QStringLiteral("The database file \"%1\" cannot be opened: %2.").arg(path, unloaded));
        sqlite3* db = nullptr;
        int rc = sq().sqlite3_open_v2(QFile::encodeName(QDir::cleanPath(path)).constData(), &db,
                                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sq().sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
            sq().sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
            sq().sqlite3_set_authorizer(db, &SqliteEngine::authorize, this);
            sq().sqlite3_progress_handler(db, kProgressSteps, &SqliteEngine::pastDeadline, this);
            arm(db, statementDeadline(), false);
            // Reading the schema tells a database from any other file now,
            // not at the first statement.
            rc = sq().sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        }
        if (rc != SQLITE_OK) {
            QString why = (rc & 0xFF) == SQLITE_INTERRUPT
                              ? timeLimitText(timeLimit())
                              : QString::fromUtf8(db ? sq().sqlite3_errmsg(db) : sq().sqlite3_errstr(rc));
            sq().sqlite3_close_v2(db);
            return fail(QStringLiteral("The database file \"%1\" cannot be opened: %2.").arg(path, why));
        }
        db_ = db;
        return true;
    }

    void close() override
    {
        if (!db_) return;
        cutOffCursors();
        // Nothing committed is lost; what is not committed rolls back.
        sq().sqlite3_close_v2(db_);
        db_ = nullptr;
    }

protected:
    StatementResult runAdapted(const QString& sql, const std::vector<Variant>& values) override
    {
        arm(db_, statementDeadline(), false);
        sqlite3_stmt* statement = nullptr;
        if (StatementResult refused = prepareOne(sql, &statement); !statement) return refused;
        int rc;
        for (size_t i = 0; i < values.size(); ++i)
            if ((rc = bind(statement, int(i) + 1, values[i])) != SQLITE_OK) {
                sq().sqlite3_finalize(statement);
                return engineFailure(rc);
            }
        StatementResult result = step(statement);
        sq().sqlite3_finalize(statement);
        return result;
    }

    // The authorizer refuses all but reading while it is prepared, and
    // SQLite tells from the prepared statement whether it writes the
    // database; it runs only when it does not and answers columns. Its rows
    // are read as its record set moves.
    StatementResult runAdaptedReading(const QString& sql) override
    {
        arm(db_, statementDeadline(), true);
        refusedAction_ = false;
        sqlite3_stmt* statement = nullptr;
        if (StatementResult refused = prepareOne(sql, &statement); !statement)
            return refusedAction_ ? failure(kErrEngine, notReadingText(QStringLiteral(
                                                            "this one could change the database or its connection.")))
                                  : refused;
        QString why;
        if (!sq().sqlite3_stmt_readonly(statement))
            why = QStringLiteral("this one could change the database.");
        else if (sq().sqlite3_column_count(statement) == 0)
            why = QStringLiteral("this one answers no records.");
        if (!why.isEmpty()) {
            sq().sqlite3_finalize(statement);
            return failure(kErrEngine, notReadingText(why));
        }
        // The first row gives the fields of columns without a declared type.
        const int rc = sq().sqlite3_step(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            StatementResult failed = engineFailure(rc);
            sq().sqlite3_finalize(statement);
            return failed;
        }
        std::vector<FieldInfo> fields = fieldsOf(statement, rc == SQLITE_ROW);
        auto cursor = std::make_unique<StatementCursor>(*this, statement, fields, rc == SQLITE_ROW);
        return cursorResult(std::move(fields), std::move(cursor));
    }

    void timeLimitChanged() override
    {
        if (db_) arm(db_, statementDeadline(), false);
    }

private:
    // A reading statement's rows, stepped as its record set asks for them.
    class StatementCursor final : public Cursor {
    public:
        StatementCursor(SqliteEngine& engine, sqlite3_stmt* statement, std::vector<FieldInfo> fields, bool onFirstRow)
            : Cursor(engine), statement_(statement), fields_(std::move(fields)), pending_(onFirstRow),
              ended_(!onFirstRow)
        {
            if (ended_) sq().sqlite3_reset(statement_);
        }
        ~StatementCursor() override { release(); }
        void cutOff() override
        {
            release();
            Cursor::cutOff();
        }
        bool atEnd() const override { return ended_; }
        void restart() override
        {
            if (statement_) sq().sqlite3_reset(statement_);
            given_ = 0;
            pending_ = broken_ = false;
            ended_ = false;
        }

        qsizetype fetch(qsizetype count, const QDeadlineTimer& deadline, std::vector<std::vector<Variant>>* out) override
        {
            checkConnected();
            auto& engine = static_cast<SqliteEngine&>(*engine_);
            engine.arm(engine.db_, deadline, true);
            // Stopped part-way before: step again to where it stood.
            if (broken_) {
                sq().sqlite3_reset(statement_);
                for (qsizetype i = 0; i < given_; ++i)
                    if (const int rc = sq().sqlite3_step(statement_); rc != SQLITE_ROW) fail(engine, rc, 0);
                broken_ = false;
            }
            qsizetype given = 0;
            while (given < count && !ended_) {
                if (!pending_) {
                    const int rc = sq().sqlite3_step(statement_);
                    if (rc == SQLITE_DONE) {
                        // Reset at once: the file's read lock goes with it.
                        ended_ = true;
                        sq().sqlite3_reset(statement_);
                        break;
                    }
                    if (rc != SQLITE_ROW) {
                        // Rows came before the deadline: they are answered.
                        if ((rc & 0xFF) == SQLITE_INTERRUPT && given > 0) {
                            broken_ = true;
                            sq().sqlite3_reset(statement_);
                            break;
                        }
                        fail(engine, rc, given);
                    }
                }
                pending_ = false;
                if (out) out->push_back(rowOf(statement_, fields_));
                ++given;
                ++given_;
            }
            return given;
        }

    private:
        // Raises the failure; the rows of this fetch count as not given.
        [[noreturn]] void fail(SqliteEngine& engine, int rc, qsizetype given)
        {
            const StatementResult failed = engine.engineFailure(rc);
            broken_ = true;
            given_ -= given;
            sq().sqlite3_reset(statement_);
            raise(failed.errorNumber, kDataSource, failed.errorText);
        }
        void release()
        {
            if (statement_) sq().sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
        sqlite3_stmt* statement_;
        std::vector<FieldInfo> fields_;
        qsizetype given_ = 0;
        bool pending_;  // the first row, stepped while opening, not yet given
        bool ended_;
        bool broken_ = false;  // stopped by a failure: reset, given_ rows to step again
    };

    // Sets what the handlers hold a statement starting now to: its deadline,
    // also for waiting on a locked file, and whether it may only read.
    void arm(sqlite3* db, const QDeadlineTimer& deadline, bool reading)
    {
        deadline_ = deadline;
        reading_ = reading;
        const qint64 left = deadline.isForever() ? kBusyTimeoutMs : deadline.remainingTime();
        sq().sqlite3_busy_timeout(db, int(std::clamp<qint64>(left, 0, kBusyTimeoutMs)));
    }

    static int pastDeadline(void* self) { return static_cast<SqliteEngine*>(self)->deadline_.hasExpired() ? 1 : 0; }

    static int authorize(void* self, int action, const char* first, const char* second, const char*, const char*)
    {
        auto* engine = static_cast<SqliteEngine*>(self);
        if (!engine->reading_) return SQLITE_OK;
        switch (action) {
            case SQLITE_SELECT:
            case SQLITE_READ:
            case SQLITE_FUNCTION:
            case SQLITE_RECURSIVE: return SQLITE_OK;
            case SQLITE_PRAGMA:
                if (readsOnly(first, second)) return SQLITE_OK;
                break;
            case SQLITE_UPDATE:
                // How SQLite checks a table-valued function (json_each,
                // pragma_table_info) against the schema table when first
                // used; defensive mode keeps that table from any write.
                if (first && qstricmp(first, "sqlite_master") == 0) return SQLITE_OK;
                break;
            default: break;
        }
        engine->refusedAction_ = true;
        return SQLITE_DENY;
    }

    // Prepares the text's one statement into *statement; null, with the
    // failure answered, when it cannot be prepared or holds more than one.
    StatementResult prepareOne(const QString& sql, sqlite3_stmt** out)
    {
        *out = nullptr;
        if (!db_) return failure(kErrEngine, QStringLiteral("The connection is not open."));
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        const int rc = sq().sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &statement, &tail);
        if (rc != SQLITE_OK) return engineFailure(rc);
        if (!statement) return failure(kErrSyntax, QStringLiteral("There is no statement to run."));
        // What follows the first statement must be blanks and comments only.
        const char* const textEnd = text.constData() + text.size();
        while (tail < textEnd && (*tail == ' ' || *tail == '\t' || *tail == '\r' || *tail == '\n')) ++tail;
        const QString rest = QString::fromUtf8(tail, textEnd - tail);
        for (const sql::Span& t : sql::scan(rest).items)
            if (t.kind != sql::TokenKind::Blank && t.kind != sql::TokenKind::LineComment &&
                t.kind != sql::TokenKind::BlockComment) {
                sq().sqlite3_finalize(statement);
                return failure(kErrSyntax, QStringLiteral("Only one statement runs at a time."));
            }
        *out = statement;
        return {};
    }

    static int bind(sqlite3_stmt* statement, int at, const Variant& value)
    {
        switch (value.type()) {
            case vt::Empty:
            case vt::Null: return sq().sqlite3_bind_null(statement, at);
            case vt::Boolean: return sq().sqlite3_bind_int(statement, at, value.toBool() ? 1 : 0);
            case vt::Byte:
            case vt::Integer:
            case vt::Long: return sq().sqlite3_bind_int64(statement, at, value.toLong());
            case vt::Single:
            case vt::Double:
            case vt::Currency:
            case vt::Decimal: return sq().sqlite3_bind_double(statement, at, value.toDouble());
            case vt::Date: {
                const QByteArray text = text::formatDate(value.toDate()).toUtf8();
                return sq().sqlite3_bind_text(statement, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            default: break;
        }
        if (value.isByteArray()) {
            const QByteArray bytes = value.toBytes();
            return sq().sqlite3_bind_blob(statement, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        const QByteArray text = value.toString().toUtf8();
        return sq().sqlite3_bind_text(statement, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }

    StatementResult engineFailure(int rc)
    {
        const int code = sq().sqlite3_extended_errcode(db_);
        if (((code ? code : rc) & 0xFF) == SQLITE_INTERRUPT) return failure(kErrLimitReached, timeLimitText(timeLimit()));
        const QString message = QString::fromUtf8(sq().sqlite3_errmsg(db_));
        return failure(errorNumberOf(code ? code : rc, message), message);
    }

    StatementResult step(sqlite3_stmt* statement)
    {
        const int columns = sq().sqlite3_column_count(statement);
        std::vector<FieldInfo> fields;
        std::vector<std::vector<Variant>> rows;
        int rc;
        while ((rc = sq().sqlite3_step(statement)) == SQLITE_ROW) {
            if (fields.empty()) fields = fieldsOf(statement, true);
            rows.push_back(rowOf(statement, fields));
        }
        if (rc != SQLITE_DONE) return engineFailure(rc);
        StatementResult result;
        result.succeeded = true;
        if (columns > 0) {
            if (fields.empty()) fields = fieldsOf(statement, false);
            result.rows = Recordset::fromRows(std::move(fields), std::move(rows));
        } else {
            result.affected = sq().sqlite3_changes64(db_);
        }
        return result;
    }

    // onFirstRow: the statement stands on its first row.
    static std::vector<FieldInfo> fieldsOf(sqlite3_stmt* statement, bool onFirstRow)
    {
        std::vector<FieldInfo> fields;
        const int columns = sq().sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            FieldInfo f;
            f.name = QString::fromUtf8(sq().sqlite3_column_name(statement, c));
            const char* declared = sq().sqlite3_column_decltype(statement, c);
            if (declared)
                f.type = fieldTypeOfDeclared(QString::fromUtf8(declared));
            else
                f.type = onFirstRow ? fieldTypeOfStored(storedValue(statement, c)) : ft::VarWChar;
            fields.push_back(std::move(f));
        }
        return fields;
    }

    sqlite3* db_ = nullptr;
    QDeadlineTimer deadline_{QDeadlineTimer::Forever};
    bool reading_ = false;         // the authorizer refuses all but reading
    bool refusedAction_ = false;   // it refused something since it was last cleared
};

}  // namespace

std::unique_ptr<Engine> makeSqliteEngine() { return std::make_unique<SqliteEngine>(); }

}  // namespace pw::data
