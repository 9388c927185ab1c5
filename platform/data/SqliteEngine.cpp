// The SQLite transport, for file database connections: the "Data Source"
// is the database file, opened by its absolute path, read-write, never
// created, never read as a URI. Defensive mode is on and extension loading
// stays off; triggers and views stay on, since a client's database may rely
// on them.

#include "platform/data/Engine.h"
#include "platform/data/LibSqlite.h"
#include "platform/data/SqlTokens.h"
#include "platform/data/ValueReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pw::data {

namespace {

const libsqlite::Functions& sq() { return libsqlite::loaded(); }

constexpr int kBusyTimeoutMs = 5000;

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
            sq().sqlite3_busy_timeout(db, kBusyTimeoutMs);
            // Reading the schema tells a database from any other file now,
            // not at the first statement.
            rc = sq().sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        }
        if (rc != SQLITE_OK) {
            QString why = QString::fromUtf8(db ? sq().sqlite3_errmsg(db) : sq().sqlite3_errstr(rc));
            sq().sqlite3_close_v2(db);
            return fail(QStringLiteral("The database file \"%1\" cannot be opened: %2.").arg(path, why));
        }
        db_ = db;
        return true;
    }

    void close() override
    {
        if (!db_) return;
        // Nothing committed is lost; what is not committed rolls back.
        sq().sqlite3_close_v2(db_);
        db_ = nullptr;
    }

protected:
    StatementResult runAdapted(const QString& sql, const std::vector<Variant>& values) override
    {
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

    // SQLite tells from the prepared statement whether it writes the
    // database; it runs only when it does not and answers columns.
    StatementResult runAdaptedReading(const QString& sql) override
    {
        sqlite3_stmt* statement = nullptr;
        if (StatementResult refused = prepareOne(sql, &statement); !statement) return refused;
        QString why;
        if (!sq().sqlite3_stmt_readonly(statement))
            why = QStringLiteral("this one could change the database.");
        else if (sq().sqlite3_column_count(statement) == 0)
            why = QStringLiteral("this one answers no records.");
        if (!why.isEmpty()) {
            sq().sqlite3_finalize(statement);
            return failure(kErrEngine, notReadingText(why));
        }
        StatementResult result = step(statement);
        sq().sqlite3_finalize(statement);
        return result;
    }

private:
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
        const QString message = QString::fromUtf8(sq().sqlite3_errmsg(db_));
        const int code = sq().sqlite3_extended_errcode(db_);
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
            std::vector<Variant> row;
            row.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c) row.push_back(fieldValue(statement, c, fields[size_t(c)].type));
            rows.push_back(std::move(row));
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
};

}  // namespace

std::unique_ptr<Engine> makeSqliteEngine() { return std::make_unique<SqliteEngine>(); }

}  // namespace pw::data
