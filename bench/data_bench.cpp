// The data layer beside the engines' own C interfaces, on both engines:
// 10,000 INSERTs and 10,000 UPDATEs by key with literal values, run as one
// batch inside a transaction through IDataBase.Execute, and a SELECT of
// 10,000 rows of seven columns walked through the record set reading every
// value. The peers run the same texts (prepared, stepped and finalised with
// sqlite3; PQexecParams with libpq) inside BEGIN/COMMIT and copy each
// column into a row of the same value kinds. PostgreSQL runs on a private
// cluster that tools/pgcluster.sh starts and stops.

#include "Paired.h"
#include "PrivateCluster.h"

#include "keelbase/core/Lib.h"
#include "keelbase/data/database/Statements.h"
#include "platform/data/Recordset.h"
#include "platform/data/Dialects.h"

#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using pw::Variant;
constexpr int kRows = 10000;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "data_bench: %s failed\n", what);
        std::abort();
    }
}

const char* kCreate =
    "CREATE TABLE bench (id INTEGER PRIMARY KEY, qty INTEGER, price DECIMAL(12, 2), name VARCHAR(40), "
    "d TIMESTAMP, flag BOOLEAN, x DOUBLE PRECISION)";

std::vector<QString> insertTexts()
{
    std::vector<QString> out;
    for (int i = 0; i < kRows; ++i)
        out.push_back(QStringLiteral("INSERT INTO bench VALUES (%1, %2, %3.25, 'name %1', #2008-1-%4 10:%5:00#, "
                                     "%6, %7.5)")
                          .arg(i)
                          .arg(i % 100)
                          .arg(i % 1000)
                          .arg(1 + i % 28)
                          .arg(10 + i % 50)
                          .arg(i % 2 ? QStringLiteral("True") : QStringLiteral("False"))
                          .arg(i));
    return out;
}

std::vector<QString> updateTexts()
{
    std::vector<QString> out;
    for (int i = 0; i < kRows; ++i)
        out.push_back(QStringLiteral("UPDATE bench SET qty = %1, name = 'renamed %2' WHERE id = %2").arg(i % 7).arg(i));
    return out;
}

// The texts in each engine's own dialect, for the peers.
std::vector<QByteArray> adapted(const std::vector<QString>& texts, pw::data::Dialect dialect)
{
    std::vector<QByteArray> out;
    for (const QString& t : texts) out.push_back(pw::data::adaptStatement(t, dialect).sql.toUtf8());
    return out;
}

const char* kSelect = "SELECT id, qty, price, name, d, flag, x FROM bench";

// ---- ours

pw::Ref<keelbase::DBOperations> batchOf(const std::vector<QString>& texts)
{
    keelbase::Lib lib;
    pw::Ref<keelbase::DBOperations> batch = lib.NewDBOperations();
    for (const QString& t : texts) batch->Add(lib.NewDBOperation(Variant(t)));
    return batch;
}

void runBatch(const pw::Ref<pw::IDataBase>& db, const pw::Ref<keelbase::DBOperations>& batch)
{
    check(db->BeginTrans(), "BeginTrans");
    check(db->Execute(batch), "Execute batch");
    db->CommitTrans();
}

int64_t walkOurs(const pw::Ref<pw::IDataBase>& db)
{
    pw::Ref<keelbase::DBOperation> op = keelbase::Lib().NewDBOperation(Variant(kSelect));
    check(db->Execute(op), "select");
    auto rs = pw::refCast<pw::data::Recordset>(op->Result()->Value().toObject());
    int64_t sum = 0;
    const int fields = int(rs->fieldInfos().size());
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext())
        for (int f = 0; f < fields; ++f) sum += rs->value(f).type();
    return sum;
}

// ---- SQLite directly

struct Lite {
    sqlite3* db = nullptr;
    explicit Lite(const QString& path)
    {
        check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK,
              "open");
    }
    ~Lite() { sqlite3_close(db); }
    void exec(const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
    void runAll(const std::vector<QByteArray>& texts)
    {
        exec("BEGIN");
        for (const QByteArray& t : texts) {
            sqlite3_stmt* st = nullptr;
            check(sqlite3_prepare_v2(db, t.constData(), int(t.size()), &st, nullptr) == SQLITE_OK, "prepare");
            check(sqlite3_step(st) == SQLITE_DONE, "step");
            sqlite3_finalize(st);
        }
        exec("COMMIT");
    }
    int64_t walk()
    {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr) == SQLITE_OK, "prepare select");
        std::vector<std::vector<Variant>> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<Variant> row;
            row.reserve(7);
            row.push_back(int32_t(sqlite3_column_int(st, 0)));
            row.push_back(int32_t(sqlite3_column_int(st, 1)));
            row.push_back(pw::Decimal::fromDouble(sqlite3_column_double(st, 2)));
            row.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)),
                                            sqlite3_column_bytes(st, 3)));
            row.push_back(*pw::text::parseDate(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(st, 4)), sqlite3_column_bytes(st, 4))));
            row.push_back(sqlite3_column_int(st, 5) != 0);
            row.push_back(sqlite3_column_double(st, 6));
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        int64_t sum = 0;
        for (const auto& row : rows)
            for (const Variant& v : row) sum += v.type();
        return sum;
    }
};

// ---- PostgreSQL directly

struct Pq {
    PGconn* conn = nullptr;
    Pq() : conn(bench::privateCluster().connect()) {}
    ~Pq() { PQfinish(conn); }
    void exec(const char* sql)
    {
        PGresult* r = PQexecParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        PQclear(r);
        check(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK, sql);
    }
    void runAll(const std::vector<QByteArray>& texts)
    {
        exec("BEGIN");
        for (const QByteArray& t : texts) exec(t.constData());
        exec("COMMIT");
    }
    int64_t walk()
    {
        PGresult* r = PQexecParams(conn, kSelect, 0, nullptr, nullptr, nullptr, nullptr, 0);
        check(PQresultStatus(r) == PGRES_TUPLES_OK, "select");
        std::vector<std::vector<Variant>> rows;
        const int count = PQntuples(r);
        for (int i = 0; i < count; ++i) {
            auto text = [&](int c) { return QString::fromUtf8(PQgetvalue(r, i, c), PQgetlength(r, i, c)); };
            std::vector<Variant> row;
            row.reserve(7);
            row.push_back(int32_t(std::atoi(PQgetvalue(r, i, 0))));
            row.push_back(int32_t(std::atoi(PQgetvalue(r, i, 1))));
            row.push_back(*pw::Decimal::fromText(text(2)));
            row.push_back(text(3));
            row.push_back(*pw::text::parseDate(text(4)));
            row.push_back(PQgetvalue(r, i, 5)[0] == 't');
            row.push_back(std::atof(PQgetvalue(r, i, 6)));
            rows.push_back(std::move(row));
        }
        PQclear(r);
        int64_t sum = 0;
        for (const auto& row : rows)
            for (const Variant& v : row) sum += v.type();
        return sum;
    }
};

pw::Ref<pw::IDataBase> ourPostgres()
{
    return keelbase::Lib().NewSQLServer2000("bench", bench::privateCluster().socket, "postgres",
                                            bench::privateCluster().role, bench::privateCluster().password);
}

QString folder()
{
    static QTemporaryDir dir;
    return dir.path();
}

// A fresh SQLite file with the table, optionally filled.
QString freshLite(const char* name, bool filled)
{
    const QString path = folder() + u'/' + QString::fromUtf8(name);
    QFile::remove(path);
    Lite lite(path);
    lite.exec(kCreate);
    if (filled) lite.runAll(adapted(insertTexts(), pw::data::Dialect::SQLite));
    return path;
}

void freshPostgres(bool filled)
{
    Pq pq;
    pq.exec("DROP TABLE IF EXISTS bench");
    pq.exec(kCreate);
    if (filled) pq.runAll(adapted(insertTexts(), pw::data::Dialect::PostgreSQL));
}

void Data_SQLite_InsertBatch(benchmark::State& state)
{
    const auto texts = insertTexts();
    const auto peerTexts = adapted(texts, pw::data::Dialect::SQLite);
    const auto batch = batchOf(texts);
    bench::runPaired(
        state,
        [&] {
            const QString path = freshLite("ours.db", false);
            runBatch(keelbase::Lib().NewAccess("bench", path, {}), batch);
        },
        [&] {
            const QString path = freshLite("peer.db", false);
            Lite(path).runAll(peerTexts);
        });
}
PAIRED_BENCHMARK(Data_SQLite_InsertBatch)->Iterations(4);

void Data_SQLite_UpdateBatch(benchmark::State& state)
{
    const auto texts = updateTexts();
    const auto peerTexts = adapted(texts, pw::data::Dialect::SQLite);
    const auto batch = batchOf(texts);
    const QString ours = freshLite("ours-u.db", true), peer = freshLite("peer-u.db", true);
    auto db = keelbase::Lib().NewAccess("bench", ours, {});
    bench::runPaired(
        state, [&] { runBatch(db, batch); }, [&] { Lite(peer).runAll(peerTexts); });
}
PAIRED_BENCHMARK(Data_SQLite_UpdateBatch)->Iterations(4);

void Data_SQLite_SelectWalk(benchmark::State& state)
{
    const QString path = freshLite("select.db", true);
    auto db = keelbase::Lib().NewAccess("bench", path, {});
    Lite peer(path);
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(walkOurs(db)); }, [&] { benchmark::DoNotOptimize(peer.walk()); });
}
PAIRED_BENCHMARK(Data_SQLite_SelectWalk)->Iterations(6);

void Data_Postgres_InsertBatch(benchmark::State& state)
{
    const auto texts = insertTexts();
    const auto peerTexts = adapted(texts, pw::data::Dialect::PostgreSQL);
    const auto batch = batchOf(texts);
    auto db = ourPostgres();
    Pq peer;
    bench::runPaired(
        state,
        [&] {
            freshPostgres(false);
            runBatch(db, batch);
        },
        [&] {
            freshPostgres(false);
            peer.runAll(peerTexts);
        });
}
PAIRED_BENCHMARK(Data_Postgres_InsertBatch)->Iterations(4);

void Data_Postgres_UpdateBatch(benchmark::State& state)
{
    const auto texts = updateTexts();
    const auto peerTexts = adapted(texts, pw::data::Dialect::PostgreSQL);
    const auto batch = batchOf(texts);
    freshPostgres(true);
    auto db = ourPostgres();
    Pq peer;
    bench::runPaired(
        state, [&] { runBatch(db, batch); }, [&] { peer.runAll(peerTexts); });
}
PAIRED_BENCHMARK(Data_Postgres_UpdateBatch)->Iterations(4);

void Data_Postgres_SelectWalk(benchmark::State& state)
{
    freshPostgres(true);
    auto db = ourPostgres();
    Pq peer;
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(walkOurs(db)); }, [&] { benchmark::DoNotOptimize(peer.walk()); });
}
PAIRED_BENCHMARK(Data_Postgres_SelectWalk)->Iterations(6);

}  // namespace
