// A select query tree beside the engines' own C interfaces, on both
// engines: 1,000 customers with ten orders each read through one GetIt
// (one SHAPE command of the Shop classes), then every customer's chapter
// walked reading every field of every order. The peers run the same two
// SELECT texts (sqlite3 prepared statements; libpq), copy their columns
// into rows of the same value kinds, relate the orders to the customers by
// a hash map on the key and walk them the same way. PostgreSQL runs on a
// private cluster that tools/pgcluster.sh starts and stops.

#include "Paired.h"
#include "PrivateCluster.h"

#include "Shop.h"

#include "keelbase/core/Lib.h"
#include "keelbase/data/database/Statements.h"
#include "keelbase/data/query/SelectList.h"
#include "keelbase/data/results/Datas.h"
#include "keelbase/data/results/GetterSeed.h"
#include "platform/data/Dialects.h"
#include "platform/data/Recordset.h"

#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

using pw::Variant;
constexpr int kCustomers = 1000, kOrdersEach = 10;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "querytree_bench: %s failed\n", what);
        std::abort();
    }
}

std::vector<QString> shopTexts()
{
    std::vector<QString> out{
        QStringLiteral("CREATE TABLE t_customer (id INTEGER PRIMARY KEY, username VARCHAR(50) NOT NULL)"),
        QStringLiteral("CREATE TABLE t_orders (orderid INTEGER PRIMARY KEY, custid INTEGER NOT NULL, price "
                       "DECIMAL(12, 2), orderdate TIMESTAMP, note VARCHAR(200))")};
    for (int c = 1; c <= kCustomers; ++c) {
        out.push_back(QStringLiteral("INSERT INTO t_customer VALUES (%1, 'customer %1')").arg(c));
        for (int o = 0; o < kOrdersEach; ++o)
            out.push_back(QStringLiteral("INSERT INTO t_orders VALUES (%1, %2, %3.25, #2008-%4-%5#, 'note %1')")
                              .arg(c * 100 + o)
                              .arg(c)
                              .arg(o * 3)
                              .arg(1 + o)
                              .arg(1 + c % 28));
    }
    return out;
}

// The tree: customers (a result set) with their orders under "Rs0".
struct Tree {
    pw::Ref<shopdemo::ShopLib> shop;
    pw::Ref<keelbase::Datas> customers;
    pw::Ref<keelbase::GetterSeed> root;
    QString parentText, childText;

    explicit Tree(const pw::Ref<pw::IDataBase>& db)
    {
        keelbase::Lib lib;
        shop = shopdemo::makeShop();
        shopdemo::useDatabase(shop, db);
        pw::Ref<shopdemo::ShopClass> customer = shop->shopClasses()->classes_[0], orders = shop->shopClasses()->classes_[1];
        Variant c("Customer"), o("Orders");
        customers = lib.NewDatas(Variant(pw::Ref<pw::IClass>(customer)), Variant(), Variant("ID"));
        const Variant none = Variant::missing();
        root = lib.NewGetterSeed(Variant(pw::Ref<pw::IClass>(customer)), Variant(pw::Ref<pw::Object>(customers)),
                                 Variant(0), none, none, none, Variant(pw::Ref<pw::Object>(shop->AllTables()->Item(c))));
        root->AppendChild(Variant("ID"), Variant("CustID"),
                          lib.NewGetterSeed(Variant(pw::Ref<pw::IClass>(orders)), none, Variant(0), none, none, none,
                                            Variant(pw::Ref<pw::Object>(shop->AllTables()->Item(o)))));
        // The peers' two texts: what the hosts write, widened by the keys.
        Variant top = none, condition = none, sort = none, customerIndex(shop->AllTables()->Item(c)->Index()),
                ordersIndex(shop->AllTables()->Item(o)->Index());
        parentText = customer->host()->GetSelectSQL(false, top, false, 0, none, condition, none, sort, {}, customerIndex);
        childText = orders->host()->GetSelectSQL(false, top, false, 0, none, condition, none, sort, {}, ordersIndex);
        keelbase::EnsureSelectColumn(parentText, "ID");
        keelbase::EnsureSelectColumn(childText, "CustID");
    }

    int64_t getAndWalk()
    {
        check(root->GetIt(), "GetIt");
        pw::Ref<pw::data::Recordset> rs = customers->fDataSource();
        const int chapterField = rs->fieldIndex(QStringLiteral("Rs0"));
        int64_t sum = 0;
        for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
            auto chapter = pw::refCast<pw::data::Recordset>(rs->value(chapterField).toObject());
            const int fields = int(chapter->fieldInfos().size());
            for (chapter->MoveFirst(); !chapter->IsEOF(); chapter->MoveNext())
                for (int f = 0; f < fields; ++f) sum += chapter->valueRef(f).type();
        }
        return sum;
    }
};

// The peers' rows, related and walked alike.
using Row = std::vector<Variant>;
int64_t relateAndWalk(const std::vector<Row>& customers, const std::vector<Row>& orders, int custIdColumn)
{
    std::unordered_map<int32_t, std::vector<const Row*>> byCustomer;
    for (const Row& order : orders) byCustomer[order[size_t(custIdColumn)].toLong()].push_back(&order);
    int64_t sum = 0;
    for (const Row& customer : customers) {
        auto found = byCustomer.find(customer[0].toLong());
        if (found == byCustomer.end()) continue;
        for (const Row* order : found->second)
            for (const Variant& v : *order) sum += v.type();
    }
    return sum;
}

QByteArray adapted(const QString& text, pw::data::Dialect dialect)
{
    return pw::data::adaptStatement(text, dialect).sql.toUtf8();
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
    void exec(const QByteArray& sql) { check(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
    QString text(sqlite3_stmt* st, int c)
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    }
    std::vector<Row> customers(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK, "prepare");
        std::vector<Row> rows;
        while (sqlite3_step(st) == SQLITE_ROW) rows.push_back({int32_t(sqlite3_column_int(st, 0)), text(st, 1)});
        sqlite3_finalize(st);
        return rows;
    }
    std::vector<Row> orders(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK, "prepare");
        std::vector<Row> rows;
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back({int32_t(sqlite3_column_int(st, 0)), int32_t(sqlite3_column_int(st, 1)),
                            pw::Decimal::fromDouble(sqlite3_column_double(st, 2)), *pw::text::parseDate(text(st, 3)),
                            text(st, 4)});
        sqlite3_finalize(st);
        return rows;
    }
};

// ---- PostgreSQL directly

struct Pq {
    PGconn* conn = nullptr;
    Pq() : conn(bench::privateCluster().connect()) {}
    ~Pq() { PQfinish(conn); }
    PGresult* query(const QByteArray& sql)
    {
        PGresult* r = PQexecParams(conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        check(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK, sql.constData());
        return r;
    }
    void exec(const QByteArray& sql) { PQclear(query(sql)); }
    std::vector<Row> customers(const QByteArray& sql)
    {
        PGresult* r = query(sql);
        std::vector<Row> rows;
        for (int i = 0, n = PQntuples(r); i < n; ++i)
            rows.push_back({int32_t(std::atoi(PQgetvalue(r, i, 0))),
                            QString::fromUtf8(PQgetvalue(r, i, 1), PQgetlength(r, i, 1))});
        PQclear(r);
        return rows;
    }
    std::vector<Row> orders(const QByteArray& sql)
    {
        PGresult* r = query(sql);
        std::vector<Row> rows;
        for (int i = 0, n = PQntuples(r); i < n; ++i) {
            auto text = [&](int c) { return QString::fromUtf8(PQgetvalue(r, i, c), PQgetlength(r, i, c)); };
            rows.push_back({int32_t(std::atoi(PQgetvalue(r, i, 0))), int32_t(std::atoi(PQgetvalue(r, i, 1))),
                            *pw::Decimal::fromText(text(2)), *pw::text::parseDate(text(3)), text(4)});
        }
        PQclear(r);
        return rows;
    }
};

void QueryTree_SQLite(benchmark::State& state)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("shop.db");
    QFile::remove(path);
    Lite peer(path);
    peer.exec("BEGIN");
    for (const QString& t : shopTexts()) peer.exec(adapted(t, pw::data::Dialect::SQLite));
    peer.exec("COMMIT");
    Tree tree(keelbase::Lib().NewAccess("bench", path, {}));
    const QByteArray parent = adapted(tree.parentText, pw::data::Dialect::SQLite),
                     child = adapted(tree.childText, pw::data::Dialect::SQLite);
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(tree.getAndWalk()); },
        [&] { benchmark::DoNotOptimize(relateAndWalk(peer.customers(parent), peer.orders(child), 1)); });
}
PAIRED_BENCHMARK(QueryTree_SQLite)->Iterations(10);

void QueryTree_Postgres(benchmark::State& state)
{
    Pq peer;
    peer.exec("DROP TABLE IF EXISTS t_orders");
    peer.exec("DROP TABLE IF EXISTS t_customer");
    peer.exec("BEGIN");
    for (const QString& t : shopTexts()) peer.exec(adapted(t, pw::data::Dialect::PostgreSQL));
    peer.exec("COMMIT");
    Tree tree(keelbase::Lib().NewSQLServer2000("bench", bench::privateCluster().socket, "postgres", bench::privateCluster().role,
                                               bench::privateCluster().password));
    const QByteArray parent = adapted(tree.parentText, pw::data::Dialect::PostgreSQL),
                     child = adapted(tree.childText, pw::data::Dialect::PostgreSQL);
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(tree.getAndWalk()); },
        [&] { benchmark::DoNotOptimize(relateAndWalk(peer.customers(parent), peer.orders(child), 1)); });
}
PAIRED_BENCHMARK(QueryTree_Postgres)->Iterations(10);

}  // namespace
