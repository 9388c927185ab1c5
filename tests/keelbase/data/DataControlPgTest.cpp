// The data control over a PostgreSQL connection text: it reads the table,
// moves, and writes an edited field back with its values bound; an edit of
// rows alike writes nothing, and a source that would write changes
// nothing. A source without end shows its first record and moves on in one
// window; one that answers nothing within the time limit takes the error
// path and leaves the connection as it was.

#include "DataControlTestSupport.h"
#include "PgCluster.h"
#include "WidgetApp.h"

#include "platform/controls/DataControl.h"
#include "platform/data/ConnectionText.h"
#include "platform/data/Recordset.h"

#include <gtest/gtest.h>

#include <optional>

using namespace pw::data;
using datacontroltest::HeardErrors;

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

// A control named "dat" over a database of the test's own, its errors
// heard quietly.
class DataControlPg : public ::testing::Test {
protected:
    void SetUp() override
    {
        cluster = pgtest::readCluster();
        PW_REQUIRE_CLUSTER(cluster);
        db.emplace(cluster);
        engine = db->open();
        data = pw::makeRef<pw::controls::DataControl>(nullptr, QStringLiteral("dat"));
        errors.emplace(*data);
        data->LetDatabaseName(connectionOf(cluster, *db));
    }
    void insert(const QString& values)
    {
        const StatementResult r = engine->run(QStringLiteral("INSERT INTO t_customer VALUES ") + values);
        ASSERT_TRUE(r.succeeded) << r.errorText.toStdString();
    }

    testsupport::ScopedWidgetApp app;
    pgtest::Cluster cluster;
    std::optional<pgtest::Database> db;
    std::unique_ptr<Engine> engine;
    pw::Ref<pw::controls::DataControl> data;
    std::optional<HeardErrors> errors;
};

TEST_F(DataControlPg, MovesThroughTheTableAndWritesAnEditedFieldBack)
{
    insert(QStringLiteral("(1, 'Ann'), (2, 'Bo')"));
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
TEST_F(DataControlPg, AnEditOfRowsAlikeWritesNothingAndRaisesTheConflict)
{
    insert(QStringLiteral("(1, 'Ann'), (2, 'Ann'), (3, 'Bo')"));
    data->LetRecordSource(QStringLiteral("SELECT username FROM t_customer ORDER BY id"));
    data->Refresh();
    ASSERT_TRUE(data->Recordset());
    data->Recordset()->setValue(0, pw::Variant(QStringLiteral("Zed")));
    data->UpdateRecord();
    EXPECT_EQ(errors->numbers, QList<int>{pw::controls::kDataErrConflict});
    EXPECT_EQ(namesIn(*engine), (QStringList{"Ann", "Ann", "Bo"}));
    // The session is left out of any transaction: with the edit taken
    // back, a later edit of a row alone is written.
    data->Recordset()->setValue(0, pw::Variant(QStringLiteral("Ann")));
    data->move(pw::controls::DataControl::Last);
    data->Recordset()->setValue(0, pw::Variant(QStringLiteral("Cy")));
    data->UpdateRecord();
    EXPECT_EQ(errors->numbers, QList<int>{pw::controls::kDataErrConflict});
    EXPECT_EQ(namesIn(*engine), (QStringList{"Ann", "Ann", "Cy"}));
}

// A source that would write, or answers no records, is refused and changes
// nothing: one the server describes as answering no records before it runs,
// a data-modifying WITH by the cursor's declaration before it runs, any
// other write by the read-only transaction it runs in.
TEST_F(DataControlPg, ASourceThatWouldWriteIsRefusedAndChangesNothing)
{
    insert(QStringLiteral("(1, 'Ann'), (2, 'Bo')"));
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
        errors->numbers.clear();
        data->LetRecordSource(QString::fromLatin1(source));
        data->Refresh();
        EXPECT_FALSE(data->Recordset());
        EXPECT_EQ(errors->numbers, QList<int>{pw::controls::kDataErrStatement});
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

TEST_F(DataControlPg, AnEndlessSourceShowsItsFirstRecordAndMovesOnInOneWindow)
{
    data->LetRecordSource(datacontroltest::kEndless);
    data->Refresh();
    ASSERT_TRUE(data->Recordset());
    pw::Ref<Recordset> rows = data->Recordset();
    EXPECT_EQ(rows->value(0).toLong(), 1);
    EXPECT_EQ(rows->knownRecordCount(), -1);
    const qsizetype most = datacontroltest::mostHeldMovingOn(*rows, 1, 100000);
    EXPECT_GE(most, 1);
    EXPECT_LE(most, kWindowRows);
    EXPECT_TRUE(errors->numbers.isEmpty());
}

// The statement is cancelled at the limit: the control takes its error
// path, and the connection is left out of any transaction, ready for the
// next source and for a write.
TEST_F(DataControlPg, ASourceWithNoRowWithinTheTimeLimitTakesTheErrorPath)
{
    insert(QStringLiteral("(1, 'Ann'), (2, 'Bo')"));
    RecordSourceLimits limits;
    limits.timeLimit = std::chrono::milliseconds(300);
    datacontroltest::ScopedLimits scoped(limits);
    for (const QString& source : {QStringLiteral("SELECT pg_sleep(60)"), datacontroltest::kEndless + " ORDER BY x DESC"}) {
        SCOPED_TRACE(source.toStdString());
        errors->numbers.clear();
        data->LetRecordSource(source);
        data->Refresh();
        EXPECT_FALSE(data->Recordset());
        EXPECT_EQ(errors->numbers, QList<int>{pw::controls::kDataErrLimit});
        data->LetRecordSource(QStringLiteral("SELECT * FROM t_customer WHERE id = 1"));
        data->Refresh();
        ASSERT_TRUE(data->Recordset());
        data->Recordset()->setValue(1, pw::Variant(QStringLiteral("Zed")));
        data->UpdateRecord();
        EXPECT_EQ(namesIn(*engine), (QStringList{"Zed", "Bo"}));
        data->Recordset()->setValue(1, pw::Variant(QStringLiteral("Ann")));
        data->UpdateRecord();
    }
    EXPECT_EQ(errors->numbers, QList<int>{pw::controls::kDataErrLimit});
}

// A write while rows remain ends the cursor's read-only transaction; the
// records read on from where they stood.
TEST_F(DataControlPg, AnEditWhileRowsRemainIsWrittenAndTheRecordsReadOn)
{
    ASSERT_TRUE(engine->run(QStringLiteral("INSERT INTO t_customer SELECT n, 'c' || n FROM generate_series(1, 3000) n"))
                    .succeeded);
    data->LetRecordSource(QStringLiteral("SELECT id, username FROM t_customer ORDER BY id"));
    data->Refresh();
    ASSERT_TRUE(data->Recordset());
    pw::Ref<Recordset> rows = data->Recordset();
    rows->Move(599);
    data->move(pw::controls::DataControl::Cancel);  // lands there, as read
    EXPECT_EQ(rows->value(1).toString(), QStringLiteral("c600"));
    rows->setValue(1, pw::Variant(QStringLiteral("edited")));
    data->UpdateRecord();
    const StatementResult stored = engine->run(QStringLiteral("SELECT username FROM t_customer WHERE id = 600"));
    ASSERT_TRUE(stored.succeeded) << stored.errorText.toStdString();
    EXPECT_EQ(stored.rows->value(0).toString(), QStringLiteral("edited"));
    for (int id = 601; id <= 1600; ++id) {
        data->move(pw::controls::DataControl::Next);
        ASSERT_EQ(rows->value(0).toLong(), id);
    }
    data->move(pw::controls::DataControl::Last);
    EXPECT_EQ(rows->value(0).toLong(), 3000);
    EXPECT_EQ(rows->RecordCount(), 3000);
    EXPECT_TRUE(errors->numbers.isEmpty());
}
