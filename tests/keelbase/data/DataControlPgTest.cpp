// The data control over a PostgreSQL connection text: it reads the table,
// moves, and writes an edited field back with its values bound; an edit of
// rows alike writes nothing, and a source that would write never runs.

#include "PgCluster.h"
#include "WidgetApp.h"

#include "platform/controls/DataControl.h"
#include "platform/data/ConnectionText.h"
#include "platform/data/Recordset.h"

#include <gtest/gtest.h>

using namespace pw::data;

namespace {

QString connectionOf(const pgtest::Cluster& cluster, const pgtest::Database& db)
{
    return QStringList{ConnectionText::pair(QStringLiteral("Provider"), kServerProvider),
                       ConnectionText::pair(QStringLiteral("Data Source"), cluster.socket),
                       ConnectionText::pair(QStringLiteral("Initial Catalog"), db.name()),
                       ConnectionText::pair(QStringLiteral("User ID"), cluster.role),
                       ConnectionText::pair(QStringLiteral("Password"), cluster.password)}
        .join(u';');
}

// The control's Error numbers, each answered quietly (no message box).
struct HeardErrors {
    explicit HeardErrors(pw::controls::DataControl& data)
    {
        data.eventSource().connect([this](const QString& event, pw::Args& args) {
            if (event != QLatin1String("Error")) return;
            numbers.push_back(args[0].toInteger());
            args[1] = pw::Variant(int16_t(0));
        });
    }
    QList<int> numbers;
};

QStringList namesIn(Engine& engine)
{
    StatementResult stored = engine.run(QStringLiteral("SELECT username FROM t_customer ORDER BY id"));
    EXPECT_TRUE(stored.succeeded) << stored.errorText.toStdString();
    QStringList out;
    if (!stored.rows) return out;
    for (; !stored.rows->IsEOF(); stored.rows->MoveNext()) out << stored.rows->value(0).toString();
    return out;
}

}  // namespace

TEST(DataControlPg, MovesThroughTheTableAndWritesAnEditedFieldBack)
{
    pgtest::Cluster cluster = pgtest::readCluster();
    PW_REQUIRE_CLUSTER(cluster);
    pgtest::Database db(cluster);
    auto engine = db.open();
    for (const char* row : {"(1, 'Ann')", "(2, 'Bo')"})
        ASSERT_TRUE(engine->run(QStringLiteral("INSERT INTO t_customer VALUES %1").arg(QString::fromLatin1(row))).succeeded);
    testsupport::ScopedWidgetApp app;
    auto data = pw::makeRef<pw::controls::DataControl>(nullptr, QStringLiteral("dat"));
    data->LetDatabaseName(connectionOf(cluster, db));
    data->LetRecordSource(QStringLiteral("SELECT id, username FROM t_customer ORDER BY id"));
    data->Refresh();
    ASSERT_TRUE(data->Recordset());
    data->move(pw::controls::DataControl::Next);
    EXPECT_EQ(data->Recordset()->value(1).toString(), QStringLiteral("Bo"));
    data->Recordset()->setValue(1, pw::Variant(QStringLiteral("O'Brien")));
    data->UpdateRecord();
    StatementResult stored = engine->run(QStringLiteral("SELECT username FROM t_customer WHERE id = 2"));
    ASSERT_TRUE(stored.succeeded) << stored.errorText.toStdString();
    EXPECT_EQ(stored.rows->value(0).toString(), QStringLiteral("O'Brien"));
}

// Two customers of one name, read by name only: the edit matches both, so
// neither changes and the conflict is raised.
TEST(DataControlPg, AnEditOfRowsAlikeWritesNothingAndRaisesTheConflict)
{
    pgtest::Cluster cluster = pgtest::readCluster();
    PW_REQUIRE_CLUSTER(cluster);
    pgtest::Database db(cluster);
    auto engine = db.open();
    ASSERT_TRUE(engine->run(QStringLiteral("INSERT INTO t_customer VALUES (1, 'Ann'), (2, 'Ann'), (3, 'Bo')")).succeeded);
    testsupport::ScopedWidgetApp app;
    auto data = pw::makeRef<pw::controls::DataControl>(nullptr, QStringLiteral("dat"));
    HeardErrors errors(*data);
    data->LetDatabaseName(connectionOf(cluster, db));
    data->LetRecordSource(QStringLiteral("SELECT username FROM t_customer ORDER BY id"));
    data->Refresh();
    ASSERT_TRUE(data->Recordset());
    data->Recordset()->setValue(0, pw::Variant(QStringLiteral("Zed")));
    data->UpdateRecord();
    EXPECT_EQ(errors.numbers, QList<int>{pw::controls::kDataErrConflict});
    EXPECT_EQ(namesIn(*engine), (QStringList{"Ann", "Ann", "Bo"}));
    // The session is left out of any transaction: with the edit taken
    // back, a later edit of a row alone is written.
    data->Recordset()->setValue(0, pw::Variant(QStringLiteral("Ann")));
    data->move(pw::controls::DataControl::Last);
    data->Recordset()->setValue(0, pw::Variant(QStringLiteral("Cy")));
    data->UpdateRecord();
    EXPECT_EQ(errors.numbers, QList<int>{pw::controls::kDataErrConflict});
    EXPECT_EQ(namesIn(*engine), (QStringList{"Ann", "Ann", "Cy"}));
}

// A source that would write, or answers no records, is refused before it
// runs: the server is asked in a read-only transaction, after it described
// the statement.
TEST(DataControlPg, ASourceThatWouldWriteIsRefusedUnrun)
{
    pgtest::Cluster cluster = pgtest::readCluster();
    PW_REQUIRE_CLUSTER(cluster);
    pgtest::Database db(cluster);
    auto engine = db.open();
    ASSERT_TRUE(engine->run(QStringLiteral("INSERT INTO t_customer VALUES (1, 'Ann'), (2, 'Bo')")).succeeded);
    testsupport::ScopedWidgetApp app;
    auto data = pw::makeRef<pw::controls::DataControl>(nullptr, QStringLiteral("dat"));
    HeardErrors errors(*data);
    data->LetDatabaseName(connectionOf(cluster, db));
    for (const char* source : {
             "DELETE FROM t_customer",
             "UPDATE t_customer SET username = 'X' RETURNING id",
             "INSERT INTO t_customer VALUES (9, 'X') RETURNING id",
             "WITH gone AS (DELETE FROM t_customer RETURNING id) SELECT * FROM gone",
             "CREATE TABLE copied AS SELECT * FROM t_customer",
             "SELECT * INTO copied FROM t_customer",
             "DROP TABLE t_orders",
             "COPY (SELECT 1) TO STDOUT",
             "EXPLAIN ANALYZE DELETE FROM t_customer",
             "SET TRANSACTION READ WRITE",
         }) {
        SCOPED_TRACE(source);
        errors.numbers.clear();
        data->LetRecordSource(QString::fromLatin1(source));
        data->Refresh();
        EXPECT_FALSE(data->Recordset());
        EXPECT_EQ(errors.numbers, QList<int>{pw::controls::kDataErrStatement});
        EXPECT_EQ(namesIn(*engine), (QStringList{"Ann", "Bo"}));
        const StatementResult tables = engine->run(QStringLiteral(
            "SELECT count(*) FROM information_schema.tables WHERE table_name IN ('copied', 't_orders')"));
        ASSERT_TRUE(tables.succeeded) << tables.errorText.toStdString();
        EXPECT_EQ(tables.rows->value(0).toLong(), 1);
    }
    // Reading sources still read, and leave no transaction open.
    for (const char* source : {"t_customer", "SELECT username FROM t_customer WHERE id > 1", "VALUES (1), (2)",
                               "SHOW DateStyle", "TABLE t_customer"}) {
        SCOPED_TRACE(source);
        data->LetRecordSource(QString::fromLatin1(source));
        data->Refresh();
        EXPECT_TRUE(data->Recordset());
    }
    data->LetRecordSource(QStringLiteral("t_customer"));
    data->Refresh();
    ASSERT_TRUE(data->Recordset());
    data->Recordset()->setValue(1, pw::Variant(QStringLiteral("Zed")));
    data->UpdateRecord();
    EXPECT_EQ(namesIn(*engine), (QStringList{"Zed", "Bo"}));
}
