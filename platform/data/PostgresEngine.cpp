// The PostgreSQL transport, for server connections, on libpq. Connection
// parameters go to libpq as separate keywords and values, never as one
// conninfo text made from values. Each statement goes through the extended
// protocol, which the server refuses for a text holding two commands, and
// its results are read by column type. Every statement runs under the
// engine's time limit (the server's statement_timeout).
//
// A reading statement (runReading) runs in a read-only transaction. One
// that a cursor can read (a SELECT, VALUES or TABLE, with or without WITH)
// is declared as one, which refuses data-modifying WITH clauses before
// anything runs, and is fetched as its record set moves; the transaction
// stays open until the rows are all read, the record set goes, or another
// statement comes (the cursor is then declared again and moved to where it
// stood when it next fetches). Any other statement that answers rows (SHOW,
// EXPLAIN) runs whole in the read-only transaction, where the server
// refuses a write.

#include "platform/data/Engine.h"
#include "platform/data/LibPq.h"
#include "platform/data/ValueReading.h"

#include "platform/Error.h"

#include <QDebug>

#include <algorithm>
#include <charconv>
#include <memory>

namespace pw::data {

namespace {

// Type identifiers of the server's built-in types.
enum PgType : Oid {
    PgBool = 16,
    PgBytea = 17,
    PgInt8 = 20,
    PgInt2 = 21,
    PgInt4 = 23,
    PgFloat4 = 700,
    PgFloat8 = 701,
    PgMoney = 790,
    PgDate = 1082,
    PgTimestamp = 1114,
    PgTimestampTz = 1184,
    PgNumeric = 1700,
};

int32_t fieldTypeOfPg(Oid type)
{
    switch (type) {
        case PgInt2: return ft::SmallInt;
        case PgInt4: return ft::Integer;
        case PgInt8: return ft::BigInt;
        case PgFloat4: return ft::Single;
        case PgFloat8: return ft::Double;
        case PgMoney: return ft::Currency;
        case PgNumeric: return ft::Numeric;
        case PgBool: return ft::Boolean;
        case PgDate:
        case PgTimestamp:
        case PgTimestampTz: return ft::Date;
        case PgBytea: return ft::LongVarBinary;
        default: return ft::VarWChar;
    }
}

// "\x00ff…", the server's hex form of bytes.
Variant bytesOfHex(const char* text, int length)
{
    if (length >= 2 && text[0] == '\\' && text[1] == 'x')
        return Variant::fromBytes(QByteArray::fromHex(QByteArray(text + 2, length - 2)));
    return Variant::fromBytes(QByteArray(text, length));
}

// The digits, sign and point of a money text ("$1,234.50", "-$3.00").
QString moneyDigits(const char* text, int length)
{
    QString out;
    for (int i = 0; i < length; ++i)
        if ((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == '-') out += QLatin1Char(text[i]);
    return out;
}

// A timestamp without its fraction of a second and its zone: the date form
// keeps seconds.
QString timestampText(const char* text, int length)
{
    int end = length;
    // "…HH:MM:SS[.ffffff][+hh[:mm]]": the seconds end 19 characters in for
    // years of four digits.
    for (int i = 10; i < length; ++i)
        if (text[i] == '.' || ((text[i] == '+' || text[i] == '-') && i > 10)) {
            end = i;
            break;
        }
    return QString::fromLatin1(text, end);
}

Variant valueOf(const char* text, int length, Oid type)
{
    // The server's text forms, read directly for the common kinds: every
    // value of every row passes here.
    switch (type) {
        case PgInt2:
        case PgInt4:
        case PgInt8: {
            int64_t v = 0;
            auto [end, ec] = std::from_chars(text, text + length, v);
            if (ec != std::errc() || end != text + length) break;
            if (type == PgInt8) return Decimal::fromInt64(v);
            if (type == PgInt2) return int16_t(v);
            return int32_t(v);
        }
        case PgFloat4:
        case PgFloat8: {
            double v = 0;
            auto [end, ec] = std::from_chars(text, text + length, v);
            if (ec != std::errc() || end != text + length) break;
            if (type == PgFloat4) return float(v);
            return v;
        }
        case PgBool: return length > 0 && text[0] == 't';
        case PgBytea: return bytesOfHex(text, length);
        case PgMoney: return valueForField(moneyDigits(text, length), ft::Currency);
        case PgTimestamp:
        case PgTimestampTz: return valueForField(timestampText(text, length), ft::Date);
        default: break;
    }
    return valueForField(QString::fromUtf8(text, length), fieldTypeOfPg(type));
}

// The server's state for a statement its statement_timeout cancelled.
constexpr const char* kCancelledState = "57014";

int32_t errorNumberOfState(const QByteArray& sqlState)
{
    if (sqlState == kCancelledState) return kErrLimitReached;
    if (sqlState.startsWith("23")) return kErrConstraint;
    if (sqlState == "42P01") return kErrNoSuchTable;
    if (sqlState == "42601" || sqlState == "42703" || sqlState.startsWith("42")) return kErrSyntax;
    return kErrEngine;
}

// The client library's calls; an engine makes them only once open() has
// loaded it.
const libpq::Functions& pq() { return libpq::loaded(); }

bool keepsStandardStrings(const PGconn* conn)
{
    return qstrcmp(pq().PQparameterStatus(conn, "standard_conforming_strings"), "on") == 0;
}

// In place of libpq's default, which prints the whole notice to standard
// error: its statement text and position quote the values the statement
// holds. Only the severity and the primary message are kept.
void warnOfServerNotice(void*, const PGresult* notice)
{
    qWarning().noquote() << QStringLiteral("PostgreSQL %1: %2")
                                .arg(QString::fromUtf8(pq().PQresultErrorField(notice, PG_DIAG_SEVERITY)),
                                     QString::fromUtf8(pq().PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY)));
}

struct ResultDeleter {
    void operator()(PGresult* r) const { pq().PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The fields of a result, or of a described statement.
std::vector<FieldInfo> fieldsOf(const PGresult* result)
{
    std::vector<FieldInfo> fields;
    for (int c = 0; c < pq().PQnfields(result); ++c) {
        FieldInfo f;
        f.name = QString::fromUtf8(pq().PQfname(result, c));
        f.type = fieldTypeOfPg(pq().PQftype(result, c));
        fields.push_back(std::move(f));
    }
    return fields;
}

// A result's rows, each value in its column's kind.
void appendRows(const PGresult* result, std::vector<std::vector<Variant>>& rows)
{
    const int columns = pq().PQnfields(result), count = pq().PQntuples(result);
    rows.reserve(rows.size() + size_t(count));
    for (int r = 0; r < count; ++r) {
        std::vector<Variant> row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(pq().PQgetisnull(result, r, c) ? Variant::null()
                                                         : valueOf(pq().PQgetvalue(result, r, c),
                                                                   pq().PQgetlength(result, r, c), pq().PQftype(result, c)));
        rows.push_back(std::move(row));
    }
}

// The statement_timeout for a deadline: whole milliseconds, at least one;
// 0 (none) for no deadline.
qint64 timeoutOf(const QDeadlineTimer& deadline)
{
    return deadline.isForever() ? 0 : std::max<qint64>(1, deadline.remainingTime());
}

constexpr const char* kCursorName = "pw_records";

class PostgresEngine final : public Engine {
public:
    ~PostgresEngine() override { close(); }
    Dialect dialect() const override { return Dialect::PostgreSQL; }
    bool isOpen() const override { return conn_ != nullptr; }

    bool open(const EngineConfig& config, QString* error) override
    {
        close();
        // "host", "host,port", a socket folder or "." for the local default.
        QByteArray host, port;
        const QString source = config.dataSource.trimmed();
        if (!source.isEmpty() && source != u".") {
            const qsizetype comma = source.startsWith(u'/') ? -1 : source.indexOf(u',');
            host = (comma < 0 ? source : source.left(comma)).trimmed().toUtf8();
            if (comma >= 0) port = source.mid(comma + 1).trimmed().toUtf8();
        }
        const QByteArray dbname = config.catalog.toUtf8(), user = config.user.toUtf8(),
                         password = config.password.toUtf8();
        std::vector<const char*> keys, values;
        auto add = [&](const char* key, const QByteArray& value) {
            if (value.isEmpty()) return;
            keys.push_back(key);
            values.push_back(value.constData());
        };
        add("host", host);
        add("port", port);
        add("dbname", dbname);
        add("user", user);  // empty: libpq's default user, never an implied "sa"
        add("password", password);
        // A time limit shortens the wait for the server too (libpq waits
        // at least 2 s).
        const qint64 limitMs = timeLimit().count();
        const QByteArray encoding("UTF8"), options("-c DateStyle=ISO,YMD -c standard_conforming_strings=on"),
            timeout(QByteArray::number(limitMs > 0 ? std::clamp<qint64>((limitMs + 999) / 1000, 2, 10) : 10)),
            application("pagewright");
        add("client_encoding", encoding);
        add("options", options);
        add("connect_timeout", timeout);
        add("application_name", application);
        keys.push_back(nullptr);
        values.push_back(nullptr);
        QString why;
        if (!libpq::load(&why)) {
            if (error) *error = QStringLiteral("The database server cannot be reached: %1").arg(why);
            return false;
        }
        PGconn* conn = pq().PQconnectdbParams(keys.data(), values.data(), 0);
        if (!conn)
            why = QStringLiteral("out of memory");
        else if (pq().PQstatus(conn) != CONNECTION_OK)
            why = QString::fromUtf8(pq().PQerrorMessage(conn)).trimmed();
        else if (!keepsStandardStrings(conn))
            why = QStringLiteral("the server does not keep standard conforming strings on");
        if (!why.isEmpty()) {
            if (conn) pq().PQfinish(conn);
            if (error) *error = QStringLiteral("The database server cannot be reached: %1").arg(why);
            return false;
        }
        pq().PQsetNoticeReceiver(conn, &warnOfServerNotice, nullptr);
        conn_ = conn;
        sessionTimeout_ = 0;  // the server's default
        return true;
    }

    void close() override
    {
        if (!conn_) return;
        reader_ = nullptr;
        cutOffCursors();
        // Ending the session rolls back whatever is not committed.
        pq().PQfinish(conn_);
        conn_ = nullptr;
    }

protected:
    // The server reports the setting whenever it changes, so a statement
    // that turned it off (set_config, a function) is seen before the next.
    QString sessionRefusal() const override
    {
        if (!conn_ || keepsStandardStrings(conn_)) return {};
        return QStringLiteral(
            "The session has standard conforming strings turned off, under which a backslash in a text could end "
            "it early; no statement runs until they are on again, as opening the connection anew makes them.");
    }

    StatementResult runAdapted(const QString& sql, const std::vector<Variant>& values) override
    {
        if (!conn_) return failed(kErrEngine, QStringLiteral("The connection is not open."));
        parkReader();
        if (StatementResult set = keepTimeout(); !set.succeeded) return set;
        const QByteArray text = sql.toUtf8();
        // Every value goes as text for the server to read in its column's
        // type, bytes in binary form; Null as no value.
        std::vector<QByteArray> held(values.size());
        std::vector<const char*> params(values.size());
        std::vector<int> lengths(values.size()), formats(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const Variant& v = values[i];
            if (v.isEmpty() || v.isNull()) continue;
            if (v.isByteArray()) {
                held[i] = v.toBytes();
                formats[i] = 1;
            } else if (v.type() == vt::Date) {
                held[i] = text::formatDate(v.toDate()).toUtf8();
            } else if (v.type() == vt::Boolean) {
                held[i] = v.toBool() ? "true" : "false";
            } else {
                held[i] = v.toString().toUtf8();
            }
            params[i] = held[i].constData();
            lengths[i] = int(held[i].size());
        }
        return outcomeOf(Result(pq().PQexecParams(conn_, text.constData(), int(values.size()), nullptr, params.data(),
                                                  lengths.data(), formats.data(), 0)));
    }

    // The server keeps the statement from writing: it runs in a read-only
    // transaction, rolled back after it, and only when the server describes
    // it as answering rows.
    StatementResult runAdaptedReading(const QString& sql) override
    {
        if (!conn_) return failed(kErrEngine, QStringLiteral("The connection is not open."));
        parkReader();
        // Inside an open transaction the read-only one would not begin.
        if (pq().PQtransactionStatus(conn_) != PQTRANS_IDLE)
            return failed(kErrEngine, notReadingText(QStringLiteral("a transaction is open on the connection.")));
        if (StatementResult set = keepTimeout(); !set.succeeded) return set;
        const StatementResult begun = exec("START TRANSACTION READ ONLY");
        if (!begun.succeeded) return begun;
        StatementResult out = readingStatement(sql.toUtf8());
        if (!reader_ && pq().PQtransactionStatus(conn_) != PQTRANS_IDLE) exec("ROLLBACK");
        return out;
    }

    void timeLimitChanged() override
    {
        if (conn_ && pq().PQtransactionStatus(conn_) == PQTRANS_IDLE) keepTimeout();
    }

private:
    // A cursor over a reading statement, declared in the read-only
    // transaction and fetched as the record set asks.
    class RowCursor final : public Cursor {
    public:
        RowCursor(PostgresEngine& engine, QByteArray text) : Cursor(engine), text_(std::move(text))
        {
            engine.reader_ = this;
        }
        ~RowCursor() override { park(); }
        bool atEnd() const override { return ended_; }
        void restart() override
        {
            park();
            given_ = 0;
            ended_ = false;
        }
        void cutOff() override
        {
            // The connection's end ends the transaction.
            Cursor::cutOff();
        }
        // Ends its transaction, keeping its place for the next fetch.
        void park()
        {
            auto* engine = static_cast<PostgresEngine*>(engine_);
            if (engine && engine->reader_ == this) {
                engine->reader_ = nullptr;
                engine->exec("ROLLBACK");
            }
        }

        qsizetype fetch(qsizetype count, const QDeadlineTimer& deadline, std::vector<std::vector<Variant>>* out) override
        {
            checkConnected();
            if (ended_ || count <= 0) return 0;
            auto& engine = static_cast<PostgresEngine&>(*engine_);
            if (deadline.hasExpired()) fail(failed(kErrLimitReached, timeLimitText(timeLimit())));
            const QByteArray timeout = "SET LOCAL statement_timeout = " + QByteArray::number(timeoutOf(deadline)) + "; ";
            if (engine.reader_ != this) {
                engine.parkReader();
                if (StatementResult begun = engine.exec("START TRANSACTION READ ONLY"); !begun.succeeded)
                    fail(begun);
                engine.reader_ = this;
                if (StatementResult declared = engine.exec(declaration(text_)); !declared.succeeded)
                    fail(declared);
                if (given_ > 0) {
                    const StatementResult moved = engine.outcomeOf(Result(pq().PQexec(
                        engine.conn_, timeout + "MOVE FORWARD " + QByteArray::number(given_) + " FROM " + kCursorName)));
                    if (!moved.succeeded) fail(moved);
                }
            }
            const QByteArray command = timeout + (out ? "FETCH FORWARD " : "MOVE FORWARD ") + QByteArray::number(count) +
                                       " FROM " + kCursorName;
            Result result(pq().PQexec(engine.conn_, command.constData()));
            const ExecStatusType status = result ? pq().PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) fail(engine.outcomeOf(std::move(result)));
            qsizetype given = 0;
            if (out) {
                given = pq().PQntuples(result.get());
                appendRows(result.get(), *out);
            } else {
                given = QByteArray(pq().PQcmdTuples(result.get())).toLongLong();
            }
            given_ += given;
            if (given < count) {
                ended_ = true;
                park();
            }
            return given;
        }

    private:
        // Ends the transaction (a failed statement has spoilt it) and raises.
        [[noreturn]] void fail(const StatementResult& failure)
        {
            park();
            raise(failure.errorNumber, kDataSource, failure.errorText);
        }
        QByteArray text_;
        qsizetype given_ = 0;
        bool ended_ = false;
    };

    static QByteArray declaration(const QByteArray& text)
    {
        return QByteArray("DECLARE ") + kCursorName + " NO SCROLL CURSOR FOR " + text;
    }

    // One statement of the engine's own, on the extended protocol.
    StatementResult exec(const QByteArray& text)
    {
        return outcomeOf(Result(pq().PQexecParams(conn_, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)));
    }

    // A statement of another kind ends a reading cursor's transaction first.
    void parkReader()
    {
        if (reader_) reader_->park();
    }

    // The session's statement_timeout made the time limit's, outside a
    // transaction (a setting made inside one would end with it).
    StatementResult keepTimeout()
    {
        StatementResult done;
        done.succeeded = true;
        const qint64 wanted = timeLimit().count();
        if (wanted == sessionTimeout_ || pq().PQtransactionStatus(conn_) != PQTRANS_IDLE) return done;
        StatementResult set = exec("SET statement_timeout = " + QByteArray::number(wanted));
        if (set.succeeded) sessionTimeout_ = wanted;
        return set;
    }

    static StatementResult failed(int32_t number, const QString& text)
    {
        StatementResult out;
        out.errorNumber = number;
        out.errorText = text;
        return out;
    }

    // The result as the engine answers it; sqlState, when given, takes a
    // failure's state.
    StatementResult outcomeOf(Result result, QByteArray* sqlState = nullptr)
    {
        StatementResult out;
        switch (result ? pq().PQresultStatus(result.get()) : PGRES_FATAL_ERROR) {
            case PGRES_TUPLES_OK: out.rows = rowsOf(result.get()); break;
            case PGRES_COMMAND_OK: out.affected = QByteArray(pq().PQcmdTuples(result.get())).toLongLong(); break;
            case PGRES_EMPTY_QUERY: return failed(kErrSyntax, QStringLiteral("There is no statement to run."));
            default: {
                const QByteArray state =
                    result ? QByteArray(pq().PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)) : QByteArray();
                if (sqlState) *sqlState = state;
                out.errorNumber = errorNumberOfState(state);
                out.errorText =
                    out.errorNumber == kErrLimitReached
                        ? timeLimitText(timeLimit())
                        : QString::fromUtf8(result ? pq().PQresultErrorMessage(result.get()) : pq().PQerrorMessage(conn_))
                              .trimmed();
                return out;
            }
        }
        out.succeeded = true;
        return out;
    }

    // The unnamed statement, prepared and described before it runs.
    StatementResult readingStatement(const QByteArray& text)
    {
        const QString noRecords = notReadingText(QStringLiteral("this one answers no records."));
        StatementResult prepared = outcomeOf(Result(pq().PQprepare(conn_, "", text.constData(), 0, nullptr)));
        if (!prepared.succeeded) return prepared;
        Result described(pq().PQdescribePrepared(conn_, ""));
        if (!described || pq().PQresultStatus(described.get()) != PGRES_COMMAND_OK)
            return outcomeOf(std::move(described));
        if (pq().PQnfields(described.get()) == 0) return failed(kErrEngine, noRecords);
        // A statement a cursor can read is read as one; the savepoint takes
        // back a declaration the server will not make of any other.
        if (const StatementResult saved = exec("SAVEPOINT pw_declare"); !saved.succeeded) return saved;
        QByteArray state;
        const StatementResult declared = outcomeOf(
            Result(pq().PQexecParams(conn_, declaration(text).constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)),
            &state);
        if (declared.succeeded)
            return cursorResult(fieldsOf(described.get()), std::make_unique<RowCursor>(*this, text));
        // A data-modifying WITH, or a locking clause, in a read-only transaction.
        if (state == "0A000" || state == "25006") return failed(kErrEngine, notReadingText(declared.errorText));
        if (state != "42601") return declared;
        if (const StatementResult back = exec("ROLLBACK TO SAVEPOINT pw_declare"); !back.succeeded) return back;
        // Run from its text: the engine's own statements took the unnamed slot.
        state.clear();
        StatementResult out = outcomeOf(
            Result(pq().PQexecParams(conn_, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)), &state);
        // A write the read-only transaction stopped.
        if (state == "25006") return failed(kErrEngine, notReadingText(out.errorText));
        if (out.succeeded && !out.rows) return failed(kErrEngine, noRecords);
        return out;
    }

    static Ref<Recordset> rowsOf(PGresult* result)
    {
        std::vector<std::vector<Variant>> rows;
        appendRows(result, rows);
        return Recordset::fromRows(fieldsOf(result), std::move(rows));
    }

    PGconn* conn_ = nullptr;
    RowCursor* reader_ = nullptr;  // the cursor whose transaction is open
    qint64 sessionTimeout_ = 0;    // the session's statement_timeout, in ms
};

}  // namespace

std::unique_ptr<Engine> makePostgresEngine() { return std::make_unique<PostgresEngine>(); }

}  // namespace pw::data
