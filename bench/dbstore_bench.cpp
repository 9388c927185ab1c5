// The SQLite item store beside the same work done directly with prepared
// sqlite3 statements: 10,000 items (half texts of 200 characters, half
// 4 KiB byte arrays) written in one transaction, then each read once by key
// and once by Index.

#include "Paired.h"

#include "sheetcraft/model/EmptyDbStore.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/pDbStorage2.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdlib>
#include <vector>

namespace {

using pw::Variant;
using sheetcraft::pDbStorage2;

constexpr int kItems = 10000;

struct Workload {
    std::vector<QString> keys;
    std::vector<QString> texts;     // even items
    std::vector<QByteArray> bytes;  // odd items
    Workload()
    {
        for (int i = 0; i < kItems; ++i) {
            keys.push_back(QStringLiteral("item/%1").arg(i));
            if (i % 2 == 0)
                texts.push_back(QString(200, QChar(u'a' + i % 26)));
            else
                bytes.push_back(QByteArray(4096, char(i)));
        }
    }
};

const Workload& work()
{
    static const Workload w;
    return w;
}

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "dbstore_bench: %s failed\n", what);
        std::abort();
    }
}

// ---- ours

void writeOurs(const QString& path)
{
    QFile::remove(path);
    auto store = pw::makeRef<pDbStorage2>();
    check(store->OpenIt(path), "OpenIt");
    const Workload& w = work();
    for (int i = 0; i < kItems; ++i) {
        if (i % 2 == 0) {
            store->AddText(w.keys[i], w.texts[i / 2], sheetcraft::qoStITypeText);
        } else {
            Variant data = Variant::fromBytes(w.bytes[i / 2]);
            store->AddByteArray(w.keys[i], data, sheetcraft::qoStITypePng);
        }
    }
    store->Flush();
}

void readOurs(const QString& path)
{
    auto store = pw::makeRef<pDbStorage2>();
    check(store->OpenIt(path), "OpenIt");
    const Workload& w = work();
    for (int i = 0; i < kItems; ++i) {
        for (const Variant& index : {Variant(w.keys[i]), Variant(int32_t(i))}) {
            if (i % 2 == 0)
                check(store->GetItemText(index).size() == 200, "text read");
            else
                check(store->GetItemBytes(index).toBytes().size() == 4096, "bytes read");
        }
    }
}

// ---- direct

struct Db {
    sqlite3* db = nullptr;
    explicit Db(const QString& path)
    {
        check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK,
              "open");
    }
    ~Db() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK, sql);
        return st;
    }
};

void writeDirect(const QString& path)
{
    QFile::remove(path);
    QFile file(path);
    check(file.open(QIODevice::WriteOnly) && file.write(sheetcraft::emptyDbStore()) == 2048, "empty store");
    file.close();
    Db d(path);
    check(sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK, "BEGIN");
    // The look-up indexes the store gives a file it writes.
    for (const char* sql : {"CREATE INDEX [PgstIndex] ON Pgst([Index])", "CREATE INDEX [PgstKey] ON Pgst([Key])"})
        check(sqlite3_exec(d.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
    sqlite3_stmt* st = d.prepare(
        "INSERT INTO Pgst ([Index],[Key],[Type],[Category],[Memo],[IsCompressed],[Data],[TextData]) "
        "VALUES (?,?,?,'','',0,?,?)");
    const Workload& w = work();
    for (int i = 0; i < kItems; ++i) {
        const QString& key = w.keys[i];
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_text16(st, 2, key.utf16(), int(key.size() * 2), SQLITE_STATIC);
        if (i % 2 == 0) {
            const QString& text = w.texts[i / 2];
            sqlite3_bind_int(st, 3, sheetcraft::qoStITypeText);
            sqlite3_bind_text16(st, 5, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
        } else {
            const QByteArray& bytes = w.bytes[i / 2];
            sqlite3_bind_int(st, 3, sheetcraft::qoStITypePng);
            sqlite3_bind_blob(st, 4, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        }
        check(sqlite3_step(st) == SQLITE_DONE, "insert");
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "COMMIT");
}

void readDirect(const QString& path)
{
    Db d(path);
    sqlite3_stmt* byKey = d.prepare("SELECT [Type],[Data],[TextData] FROM Pgst WHERE [Key] = ?1");
    sqlite3_stmt* byIndex = d.prepare("SELECT [Type],[Data],[TextData] FROM Pgst WHERE [Index] = ?1");
    const Workload& w = work();
    for (int i = 0; i < kItems; ++i) {
        sqlite3_bind_text16(byKey, 1, w.keys[i].utf16(), int(w.keys[i].size() * 2), SQLITE_STATIC);
        sqlite3_bind_int(byIndex, 1, i);
        for (sqlite3_stmt* st : {byKey, byIndex}) {
            check(sqlite3_step(st) == SQLITE_ROW, "select");
            if (i % 2 == 0) {
                const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                                                       sqlite3_column_bytes(st, 2));
                check(text.size() == 200, "text read");
            } else {
                const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(st, 1)),
                                       sqlite3_column_bytes(st, 1));
                check(bytes.size() == 4096, "bytes read");
            }
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(byKey);
    sqlite3_finalize(byIndex);
}

QString folder()
{
    static QTemporaryDir dir;
    return dir.path();
}

void DbStore_AddAndFlush(benchmark::State& state)
{
    const QString ours = folder() + QStringLiteral("/ours.pgst2"), direct = folder() + QStringLiteral("/direct.pgst2");
    bench::runPaired(
        state, [&] { writeOurs(ours); }, [&] { writeDirect(direct); });
}
PAIRED_BENCHMARK(DbStore_AddAndFlush)->Iterations(2);

void DbStore_ReadByKeyAndByIndex(benchmark::State& state)
{
    const QString ours = folder() + QStringLiteral("/read-ours.pgst2"),
                  direct = folder() + QStringLiteral("/read-direct.pgst2");
    writeOurs(ours);
    writeDirect(direct);
    bench::runPaired(
        state, [&] { readOurs(ours); }, [&] { readDirect(direct); });
}
PAIRED_BENCHMARK(DbStore_ReadByKeyAndByIndex)->Iterations(1);

}  // namespace
