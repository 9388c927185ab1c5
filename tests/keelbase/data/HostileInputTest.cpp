// Hostile values end to end, on both engines: every statement the query
// objects write from them either does what it says, storing the value as
// given, or fails with a clear error in the result. The canary table and
// the other rows never change.

#include "DataTestSupport.h"
#include "EngineTestSupport.h"
#include "PgCluster.h"

#include "keelbase/core/modFuncs.h"
#include "keelbase/data/database/Statements.h"
#include "keelbase/data/database/pDataBaseLocal.h"
#include "keelbase/data/query/Condition.h"
#include "keelbase/data/query/UpdateSeed.h"
#include "platform/data/Recordset.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>


#include <algorithm>

using namespace keelbase;
using pw::Variant;

namespace {

class HostileInputTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            cluster_ = pgtest::readCluster();
            PW_REQUIRE_CLUSTER(cluster_);
            pg_ = std::make_unique<pgtest::Database>(cluster_);
            db_ = Lib().NewSQLServer2000("shop", cluster_.socket, pg_->name(), cluster_.role, cluster_.password);
        } else {
            const QString path = dir_.filePath("shop.db");
            enginetest::makeSqliteFile(path);
            db_ = Lib().NewAccess("shop", path, {});
        }
        ASSERT_TRUE(run("INSERT INTO t_customer VALUES (1, 'Ann')")->Result()->Succeed());
        ASSERT_TRUE(run("INSERT INTO t_orders (orderid, custid, note) VALUES (1000, 1, 'bystander')")->Result()->Succeed());
    }

    pw::Ref<DBOperation> run(const QString& sql)
    {
        pw::Ref<DBOperation> op = Lib().NewDBOperation(Variant(sql));
        db_->Execute(op);
        return op;
    }
    pw::Ref<pw::data::Recordset> rows(const QString& sql)
    {
        pw::Ref<DBOperation> op = run(sql);
        EXPECT_TRUE(op->Result()->Succeed()) << sql.toStdString() << ": "
                                             << op->Result()->ErrorInfo()->Description().toStdString();
        return pw::refCast<pw::data::Recordset>(op->Result()->Value().toObject());
    }
    // The canary's rows and the bystander order, unchanged.
    void expectNothingElseChanged(const QString& what)
    {
        auto canary = rows("SELECT COUNT(*) FROM canary");
        ASSERT_TRUE(canary) << what.toStdString();
        EXPECT_EQ(canary->value(0).toString(), "2") << what.toStdString();
        auto bystander = rows("SELECT note FROM t_orders WHERE orderid = 1000");
        ASSERT_TRUE(bystander && !bystander->IsEOF()) << what.toStdString();
        EXPECT_EQ(bystander->value(0).toString(), "bystander") << what.toStdString();
    }

    QTemporaryDir dir_;
    pgtest::Cluster cluster_;
    std::unique_ptr<pgtest::Database> pg_;
    pw::Ref<pw::IDataBase> db_;
};

const char* const kHostileTexts[] = {
    "O'Brien",
    "'; DROP TABLE canary; --",
    "\\' OR 1=1 --",
    "x\" OR \"1\"=\"1",
    "[note]; DELETE FROM t_orders",
    "#2008-1-2#",
    "/* open comment",
    "-- line comment",
    "TOP 5 PERCENT",
    "a;b;c",
    "%_*?",
    "文字 ‘curly’",
};

}  // namespace

TEST_P(HostileInputTest, TextsAreStoredAsGivenThroughUpdatesInsertsAndConditions)
{
    int32_t id = 1;
    for (const char* raw : kHostileTexts) {
        const QString value = QString::fromUtf8(raw);
        ++id;
        pw::Ref<UpdateSeed> insert = Lib().NewUpdateSeed();
        ASSERT_TRUE(insert->Append("orderid", modFuncs::kCategoryNumber, Variant(QString::number(id))));
        ASSERT_TRUE(insert->Append("custid", modFuncs::kCategoryNumber, Variant("1")));
        ASSERT_TRUE(insert->Append("note", modFuncs::kCategoryText, Variant(value)));
        pw::Ref<DBOperation> inserted = run("INSERT INTO t_orders" + insert->ToInsertClause());
        ASSERT_TRUE(inserted->Result()->Succeed()) << raw << ": " << inserted->Result()->ErrorInfo()->Description().toStdString();
        expectNothingElseChanged(value);

        // Found by a condition on the value, and only that row.
        pw::Ref<Condition> same = Lib().NewCondition(Variant("note"), Variant("note"), pw::qoEqual, Variant(value),
                                                     modFuncs::kCategoryText);
        auto found = rows("SELECT orderid, note FROM t_orders WHERE " + same->ToClause(pw::qoUseForDB)->ToString());
        ASSERT_TRUE(found) << raw;
        ASSERT_EQ(found->RecordCount(), 1) << raw;
        EXPECT_EQ(found->value(0).toString(), QString::number(id)) << raw;
        EXPECT_EQ(found->value(1).toString(), value) << raw;

        // Updated to the value reversed, read back equal.
        QString reversed = value;
        std::reverse(reversed.begin(), reversed.end());
        pw::Ref<UpdateSeed> update = Lib().NewUpdateSeed();
        ASSERT_TRUE(update->Append("note", modFuncs::kCategoryText, Variant(reversed)));
        pw::Ref<DBOperation> updated =
            run("UPDATE t_orders" + update->ToUpdataClause() + QStringLiteral("WHERE orderid = %1").arg(id));
        ASSERT_TRUE(updated->Result()->Succeed()) << raw;
        EXPECT_EQ(updated->Result()->RecordsAffected(), 1) << raw;
        auto back = rows(QStringLiteral("SELECT note FROM t_orders WHERE orderid = %1").arg(id));
        EXPECT_EQ(back->value(0).toString(), reversed) << raw;
        expectNothingElseChanged(reversed);
    }
}

TEST_P(HostileInputTest, NumbersDatesBooleansAndNulsAreCheckedOrFailClearly)
{
    // Values the seeds refuse write no statement at all.
    const struct {
        int32_t category;
        const char* value;
    } refused[] = {
        {modFuncs::kCategoryNumber, "1; DROP TABLE canary"},
        {modFuncs::kCategoryNumber, "0, note = 'x'"},
        {modFuncs::kCategoryNumber, "1 OR 1=1"},
        {modFuncs::kCategoryDate, "2008-1-2'; DROP TABLE canary; --"},
        {modFuncs::kCategoryDate, "2008-13-45"},
        // Years before 100: no date form writes them back (SQLite stored
        // "0001-01-01" as the text '-693593').
        {modFuncs::kCategoryDate, "0001-01-01"},
        {modFuncs::kCategoryDate, "0099-12-31 23:59:59"},
        {modFuncs::kCategoryBoolean, "1; DROP TABLE canary"},
        {modFuncs::kCategoryBoolean, "maybe"},
    };
    for (const auto& r : refused) {
        pw::Ref<UpdateSeed> seed = Lib().NewUpdateSeed();
        EXPECT_FALSE(seed->Append("price", r.category, Variant(QString::fromUtf8(r.value)))) << r.value;
    }

    // Values the seeds take either store exactly or fail in the result.
    const struct {
        const char* column;
        int32_t category;
        const char* value;
        const char* readBack;  // nullptr: the engine may refuse it
    } taken[] = {
        {"price", modFuncs::kCategoryNumber, "12.25", "12.25"},
        {"price", modFuncs::kCategoryNumber, "-0", "0"},
        {"price", modFuncs::kCategoryNumber, "1e3", "1000"},
        {"price", modFuncs::kCategoryNumber, "&H10", "16"},
        {"custid", modFuncs::kCategoryNumber, "123456789012345678", nullptr},
        {"orderdate", modFuncs::kCategoryDate, "2008-1-2 3:04:05", "2008-01-02 03:04:05"},
        {"orderdate", modFuncs::kCategoryDate, "2008/12/31", "2008-12-31"},
        {"orderdate", modFuncs::kCategoryDate, "0100-01-01", "0100-01-01"},
    };
    int32_t id = 500;
    for (const auto& t : taken) {
        ++id;
        pw::Ref<UpdateSeed> seed = Lib().NewUpdateSeed();
        ASSERT_TRUE(seed->Append("orderid", modFuncs::kCategoryNumber, Variant(QString::number(id))));
        if (QByteArray(t.column) != "custid") ASSERT_TRUE(seed->Append("custid", modFuncs::kCategoryNumber, Variant("1")));
        ASSERT_TRUE(seed->Append(QString::fromUtf8(t.column), t.category, Variant(QString::fromUtf8(t.value)))) << t.value;
        pw::Ref<DBOperation> op = run("INSERT INTO t_orders" + seed->ToInsertClause());
        if (t.readBack) {
            ASSERT_TRUE(op->Result()->Succeed()) << t.value << ": " << op->Result()->ErrorInfo()->Description().toStdString();
            auto back = rows(QStringLiteral("SELECT %1 FROM t_orders WHERE orderid = %2").arg(QString::fromUtf8(t.column)).arg(id));
            Variant v = back->value(0);
            if (t.category == modFuncs::kCategoryNumber)
                EXPECT_EQ(v.toDouble(), QString::fromUtf8(t.readBack).toDouble()) << t.value;
            else
                EXPECT_EQ(v.toString(), QString::fromUtf8(t.readBack)) << t.value;
        } else if (!op->Result()->Succeed()) {
            EXPECT_FALSE(op->Result()->ErrorInfo()->Description().isEmpty()) << t.value;
        }
        expectNothingElseChanged(QString::fromUtf8(t.value));
    }

    // A NUL inside a text is a clear error, never a cut statement.
    pw::Ref<UpdateSeed> withNul = Lib().NewUpdateSeed();
    ASSERT_TRUE(withNul->Append("note", modFuncs::kCategoryText, Variant(QStringLiteral("a") + QChar(0) + "' WHERE 1=1 --")));
    pw::Ref<DBOperation> nul = run("UPDATE t_orders" + withNul->ToUpdataClause() + "WHERE orderid = 1000");
    EXPECT_FALSE(nul->Result()->Succeed());
    EXPECT_TRUE(nul->Result()->ErrorInfo()->Description().contains("NUL"));
    expectNothingElseChanged("NUL");

    // Two statements in one text never run.
    pw::Ref<DBOperation> two = run("SELECT 1; DROP TABLE canary");
    EXPECT_FALSE(two->Result()->Succeed());
    expectNothingElseChanged("two statements");

    // A date literal of the client's own text before the year 100 is no
    // date on either engine: the statement fails and stores nothing.
    pw::Ref<DBOperation> early = run("INSERT INTO t_orders (orderid, custid, orderdate) VALUES (9, 1, #0001-01-01#)");
    EXPECT_FALSE(early->Result()->Succeed());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM t_orders WHERE orderid = 9")->value(0).toString(), "0");
    expectNothingElseChanged("year 1");
}

// Texts that the server reads as two statements through its own quoting
// (E'…' texts, dollar quotes, "#" as an operator, nested comments) never
// run; on PostgreSQL the one-statement check refuses them itself, with its
// own text.
TEST_P(HostileInputTest, StackedStatementsInTheServersOwnQuotingNeverRun)
{
    for (const char* sql : {"SELECT E'\\''; DROP TABLE canary; --'", "SELECT E'a'\n'\\''; DELETE FROM t_orders; --'",
                            "SELECT $$'$$; DROP TABLE canary; --'", "SELECT $x$'$x$; DROP TABLE canary; --'",
                            "SELECT 1 # 2; DROP TABLE canary; SELECT 3 # 4",
                            "SELECT 1 /* /* */ 'x */; DROP TABLE canary; --'"}) {
        SCOPED_TRACE(sql);
        pw::Ref<DBOperation> op = run(QString::fromUtf8(sql));
        if (GetParam()) {
            EXPECT_FALSE(op->Result()->Succeed());
            EXPECT_TRUE(op->Result()->ErrorInfo()->Description().startsWith("Only one statement runs at a time"))
                << op->Result()->ErrorInfo()->Description().toStdString();
        }
        expectNothingElseChanged(QString::fromUtf8(sql));
    }
}

// A statement may turn standard conforming strings off for the session
// (set_config; the SET form never runs). From then on "\'" would end a
// literal early: the condition below would select every row and the update
// change every row. No statement runs on such a session until it is opened
// anew; SQLite has no such setting and stores the values as given.
TEST_P(HostileInputTest, StandardStringsTurnedOffFromInsideRunNothing)
{
    ASSERT_TRUE(run("INSERT INTO t_orders (orderid, custid, note) VALUES (2, 1, 'other')")->Result()->Succeed());
    pw::Ref<DBOperation> off = run("SELECT set_config('standard_conforming_strings', 'off', false)");
    EXPECT_EQ(off->Result()->Succeed(), GetParam());

    pw::Ref<Condition> anyRow = Lib().NewCondition(Variant("note"), Variant("note"), pw::qoEqual,
                                                   Variant(QStringLiteral("\\' OR 1=1 --")), modFuncs::kCategoryText);
    pw::Ref<DBOperation> found = run("SELECT orderid FROM t_orders WHERE " + anyRow->ToClause(pw::qoUseForDB)->ToString());
    if (found->Result()->Succeed())
        EXPECT_EQ(pw::refCast<pw::data::Recordset>(found->Result()->Value().toObject())->RecordCount(), 0);

    const QString everyRow = QStringLiteral("\\' WHERE 1=1 --");
    pw::Ref<UpdateSeed> update = Lib().NewUpdateSeed();
    ASSERT_TRUE(update->Append("note", modFuncs::kCategoryText, Variant(everyRow)));
    const QString updateSql = "UPDATE t_orders" + update->ToUpdataClause() + "WHERE orderid = 2";
    pw::Ref<DBOperation> updated = run(updateSql);
    if (GetParam()) {
        EXPECT_FALSE(found->Result()->Succeed());
        EXPECT_FALSE(updated->Result()->Succeed());
        EXPECT_TRUE(updated->Result()->ErrorInfo()->Description().contains("standard conforming strings"))
            << updated->Result()->ErrorInfo()->Description().toStdString();
        // Opened anew, the session has them on again and the value is data.
        ASSERT_TRUE(db_->Open());
        expectNothingElseChanged("strings off");
        updated = run(updateSql);
    }
    ASSERT_TRUE(updated->Result()->Succeed()) << updated->Result()->ErrorInfo()->Description().toStdString();
    EXPECT_EQ(updated->Result()->RecordsAffected(), 1);
    EXPECT_EQ(rows("SELECT note FROM t_orders WHERE orderid = 2")->value(0).toString(), everyRow);
    expectNothingElseChanged("strings on again");
}

TEST_P(HostileInputTest, ConnectionValuesCannotRedirectTheConnection)
{
    Lib lib;
    const QString evil = QStringLiteral(";Data Source=/tmp/evil.db;Provider=SQLOLEDB.1");
    std::vector<pw::Ref<pw::IDataBase>> hostile;
    if (GetParam()) {
        hostile.push_back(lib.NewSQLServer2000("a", cluster_.socket, pg_->name() + evil, cluster_.role, cluster_.password));
        hostile.push_back(lib.NewSQLServer2000("b", cluster_.socket, pg_->name(), cluster_.role + evil, cluster_.password));
        hostile.push_back(lib.NewSQLServer2000("c", cluster_.socket, pg_->name(), cluster_.role, cluster_.password + evil));
    } else {
        hostile.push_back(lib.NewAccess("d", dir_.filePath("shop.db") + evil, {}));
        hostile.push_back(lib.NewAccess("e", dir_.filePath("shop.db"), evil));
    }
    for (const auto& db : hostile) {
        auto local = pw::refCast<pDataBaseLocal>(db);
        auto parsed = pw::data::ConnectionText::parse(local->ConnectionString());
        ASSERT_TRUE(parsed) << db->Key().toStdString();
        EXPECT_FALSE(parsed->value("Data Source").startsWith("/tmp/evil")) << db->Key().toStdString();
        EXPECT_NE(parsed->value("Provider"), "SQLOLEDB.1");
        // Each opens the file or server it names, with the value whole, and so fails.
        EXPECT_FALSE(db->Open()) << db->Key().toStdString();
        EXPECT_FALSE(local->LastOpenError().contains(cluster_.password.isEmpty() ? QStringLiteral("\x01") : cluster_.password));
    }
    EXPECT_FALSE(QFile::exists("/tmp/evil.db"));
    expectNothingElseChanged("connection texts");
}

INSTANTIATE_TEST_SUITE_P(Engines, HostileInputTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });
