#pragma once
// The Shop tables with their rows on either engine, for the suites that read
// result sets and query trees: a SQLite file, or a database of the test's own
// in the private cluster. Each test runs on a fresh thread with Shop
// registered and its tables on that database.

#include "DataTestSupport.h"
#include "EngineTestSupport.h"
#include "PgCluster.h"

#include "keelbase/data/database/Statements.h"
#include "platform/data/Recordset.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace shoprows {

inline QByteArray shopRowsSql()
{
    QFile rows(QStringLiteral(PW_SOURCE_DIR "/tools/shopdemo/shop-rows.sql"));
    EXPECT_TRUE(rows.open(QIODevice::ReadOnly));
    return rows.readAll();
}

class RowsDatabase {
public:
    virtual ~RowsDatabase() = default;
    virtual pw::Ref<pw::IDataBase> make(const QString& key) = 0;
    // The engine's own connection to the same database.
    virtual pw::data::EngineConfig config() const = 0;
};

class SqliteRows : public RowsDatabase {
public:
    SqliteRows()
    {
        QFile schema(QStringLiteral(PW_SHOP_SCHEMA));
        EXPECT_TRUE(schema.open(QIODevice::ReadOnly));
        path_ = dir_.filePath("shop.db");
        enginetest::makeSqliteFile(path_, schema.readAll() + shopRowsSql());
    }
    pw::Ref<pw::IDataBase> make(const QString& key) override { return keelbase::Lib().NewAccess(key, path_, {}); }
    pw::data::EngineConfig config() const override
    {
        pw::data::EngineConfig c;
        c.engine = pw::data::EngineKind::SQLite;
        c.dataSource = path_;
        return c;
    }

private:
    QTemporaryDir dir_;
    QString path_;
};

class PostgresRows : public RowsDatabase {
public:
    explicit PostgresRows(const pgtest::Cluster& cluster) : cluster_(cluster), db_(cluster)
    {
        auto engine = db_.open();
        for (const QByteArray& statement : shopRowsSql().split(';')) {
            const QString text = QString::fromUtf8(statement).trimmed();
            if (text.isEmpty() || (text.startsWith(u"--") && !text.contains(u"INSERT"))) continue;
            auto r = engine->run(text);
            EXPECT_TRUE(r.succeeded) << r.errorText.toStdString();
        }
    }
    pw::Ref<pw::IDataBase> make(const QString& key) override
    {
        return keelbase::Lib().NewSQLServer2000(key, cluster_.socket, db_.name(), cluster_.role, cluster_.password);
    }
    pw::data::EngineConfig config() const override { return db_.config(); }

private:
    pgtest::Cluster cluster_;
    pgtest::Database db_;
};

// A database that hands every operation on and keeps each statement's text.
class RecordingDataBase : public virtual pw::IDataBase {
public:
    explicit RecordingDataBase(pw::Ref<pw::IDataBase> inner) : inner_(std::move(inner)) {}
    QStringList texts;
    QString Key() override { return inner_->Key(); }
    QString Server() override { return inner_->Server(); }
    void LetServer(const QString& v) override { inner_->LetServer(v); }
    QString File() override { return inner_->File(); }
    void LetFile(const QString& v) override { inner_->LetFile(v); }
    QString DataBase() override { return inner_->DataBase(); }
    void LetDataBase(const QString& v) override { inner_->LetDataBase(v); }
    QString User() override { return inner_->User(); }
    void LetUser(const QString& v) override { inner_->LetUser(v); }
    QString PassWord() override { return inner_->PassWord(); }
    void LetPassWord(const QString& v) override { inner_->LetPassWord(v); }
    int32_t Category() override { return inner_->Category(); }
    int32_t Mode() override { return inner_->Mode(); }
    pw::Ref<pw::Object> Connection() override { return inner_->Connection(); }
    bool TestIt() override { return inner_->TestIt(); }
    bool Open() override { return inner_->Open(); }
    void Close() override { inner_->Close(); }
    bool IsActivate() override { return inner_->IsActivate(); }
    bool BeginTrans() override { return inner_->BeginTrans(); }
    void CommitTrans() override { inner_->CommitTrans(); }
    void RollbackTrans() override { inner_->RollbackTrans(); }
    bool Execute(const pw::Ref<pw::Object>& op) override
    {
        if (auto one = pw::refCast<keelbase::DBOperation>(op); one && one->GetSQL()) texts << one->GetSQL()->Text();
        return inner_->Execute(op);
    }

private:
    pw::Ref<pw::IDataBase> inner_;
};

// The rows of one statement, or Nothing when it fails.
inline pw::Ref<pw::data::Recordset> queryRows(const pw::Ref<pw::IDataBase>& db, const QString& sql)
{
    pw::Ref<keelbase::DBOperation> op = keelbase::Lib().NewDBOperation(pw::Variant(sql));
    const bool ran = db->Execute(op);
    EXPECT_TRUE(ran) << sql.toStdString() << ": " << op->Result()->ErrorInfo()->Description().toStdString();
    if (!ran) return {};
    return pw::refCast<pw::data::Recordset>(op->Result()->Value().toObject());
}

inline int32_t canaryRows(const pw::Ref<pw::IDataBase>& db)
{
    pw::Ref<pw::data::Recordset> rs = queryRows(db, QStringLiteral("SELECT COUNT(*) AS n FROM canary"));
    return rs ? rs->value(0).toLong() : -1;
}

// The suites' fixture: false runs on SQLite, true on PostgreSQL.
class ShopRowsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            pgtest::Cluster cluster = pgtest::readCluster();
            PW_REQUIRE_CLUSTER(cluster);
            rows_ = std::make_unique<PostgresRows>(cluster);
        } else {
            rows_ = std::make_unique<SqliteRows>();
        }
    }
    // Runs f on a fresh thread with Shop registered and its tables on a
    // connection to this test's database.
    void inShop(const std::function<void(const pw::Ref<shopdemo::ShopLib>&, const pw::Ref<pw::IDataBase>&)>& f)
    {
        datatest::withShop([&](const pw::Ref<shopdemo::ShopLib>& shop) {
            pw::Ref<pw::IDataBase> db = rows_->make(QStringLiteral("shop"));
            shopdemo::useDatabase(shop, db);
            try {
                f(shop, db);
            } catch (const pw::Error& e) {
                ADD_FAILURE() << "raised " << e.number() << ": " << e.description().toStdString();
            }
        });
    }
    std::unique_ptr<RowsDatabase> rows_;
};

inline std::string engineName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "PostgreSQL" : "SQLite";
}

}  // namespace shoprows
