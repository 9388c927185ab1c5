// The PostgreSQL transport, for server connections, on libpq. Connection
// parameters go to libpq as separate keywords and values, never as one
// conninfo text made from values. Each statement goes through the extended
// protocol, which the server refuses for a text holding two commands, and
// its results are read by column type.

#include "platform/data/Engine.h"
#include "platform/data/LibPq.h"
#include "platform/data/ValueReading.h"

#include <QDebug>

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

int32_t errorNumberOfState(const QByteArray& sqlState)
{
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
        const QByteArray encoding("UTF8"), options("-c DateStyle=ISO,YMD -c standard_conforming_strings=on"),
            timeout("10"), application("pagewright");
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
        return true;
    }

    void close() override
    {
        if (!conn_) return;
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
        // Inside an open transaction the read-only one would not begin.
        if (pq().PQtransactionStatus(conn_) != PQTRANS_IDLE)
            return failed(kErrEngine, notReadingText(QStringLiteral("a transaction is open on the connection.")));
        const StatementResult begun = runAdapted(QStringLiteral("START TRANSACTION READ ONLY"), {});
        if (!begun.succeeded) return begun;
        StatementResult out = readingStatement(sql.toUtf8());
        runAdapted(QStringLiteral("ROLLBACK"), {});
        return out;
    }

private:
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
                    QString::fromUtf8(result ? pq().PQresultErrorMessage(result.get()) : pq().PQerrorMessage(conn_))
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
        QByteArray state;
        StatementResult out =
            outcomeOf(Result(pq().PQexecPrepared(conn_, "", 0, nullptr, nullptr, nullptr, 0)), &state);
        // A write the read-only transaction stopped.
        if (state == "25006") return failed(kErrEngine, notReadingText(out.errorText));
        if (out.succeeded && !out.rows) return failed(kErrEngine, noRecords);
        return out;
    }

    static Ref<Recordset> rowsOf(PGresult* result)
    {
        const int columns = pq().PQnfields(result), count = pq().PQntuples(result);
        std::vector<FieldInfo> fields;
        for (int c = 0; c < columns; ++c) {
            FieldInfo f;
            f.name = QString::fromUtf8(pq().PQfname(result, c));
            f.type = fieldTypeOfPg(pq().PQftype(result, c));
            fields.push_back(std::move(f));
        }
        std::vector<std::vector<Variant>> rows(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r) {
            auto& row = rows[size_t(r)];
            row.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c)
                row.push_back(pq().PQgetisnull(result, r, c)
                                  ? Variant::null()
                                  : valueOf(pq().PQgetvalue(result, r, c), pq().PQgetlength(result, r, c),
                                            pq().PQftype(result, c)));
        }
        return Recordset::fromRows(std::move(fields), std::move(rows));
    }

    PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<Engine> makePostgresEngine() { return std::make_unique<PostgresEngine>(); }

}  // namespace pw::data
