// A page's record sources on a SQLite file, through the data control: a
// source without end shows its first record and moves on in one window; a
// source that answers nothing within the time limit, and a move that needs
// more rows than the row limit, take the control's error path; every
// source that would change the file or the connection is refused before
// it runs, and another connection can still write the file; a page's
// controls open within one budget of time.

#include "DataControlTestSupport.h"
#include "EngineTestSupport.h"
#include "TestSupport.h"
#include "WidgetApp.h"

#include "platform/controls/DataControl.h"
#include "platform/data/Recordset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <vector>

using namespace pw::data;
using pw::controls::DataControl;
using datacontroltest::HeardErrors;
using datacontroltest::kEndless;
using datacontroltest::ScopedLimits;

namespace {

class PageRecordSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = dir.filePath("people.db");
        enginetest::makeSqliteFile(database, "CREATE TABLE people (id INTEGER, name TEXT);"
                                             "INSERT INTO people VALUES (1, 'Ann'), (2, 'Bo'), (3, 'Cy');");
        data = control(QStringLiteral("dat"));
        errors.emplace(*data);
    }
    pw::Ref<DataControl> control(const QString& name)
    {
        auto made = pw::makeRef<DataControl>(nullptr, name);
        made->LetDatabaseName(database);
        return made;
    }
    QString barText() const { return data->widget()->findChild<QLabel*>()->text(); }
    // Another connection writes the file at once, waiting for no lock.
    bool anotherConnectionWrites(const char* sql = "INSERT INTO people VALUES (9, 'Zed'); DELETE FROM people WHERE id = 9")
    {
        sqlite3* db = nullptr;
        bool wrote = sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                     SQLITE_OK;
        wrote = wrote && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return wrote;
    }
    // The journal mode as another connection finds it.
    QString journalMode()
    {
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        QString mode;
        if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return mode;
    }
    // The first column of what a reading source answers.
    QStringList read(const QString& source)
    {
        auto check = control(QStringLiteral("check"));
        HeardErrors heard(*check);
        check->LetRecordSource(source);
        check->Refresh();
        QStringList out;
        EXPECT_TRUE(check->Recordset()) << source.toStdString();
        EXPECT_TRUE(heard.numbers.isEmpty()) << source.toStdString();
        if (!check->Recordset()) return out;
        for (auto rows = check->Recordset(); !rows->IsEOF(); rows->MoveNext()) out << rows->value(0).toString();
        return out;
    }

    testsupport::ScopedWidgetApp app;
    QTemporaryDir dir;
    QString database;
    pw::Ref<DataControl> data;
    std::optional<HeardErrors> errors;
};

}  // namespace

TEST_F(PageRecordSources, AnEndlessSourceShowsItsFirstRecordAndMovesOnInOneWindow)
{
    data->LetRecordSource(kEndless);
    data->Refresh();
    ASSERT_TRUE(data->Recordset());
    pw::Ref<Recordset> rows = data->Recordset();
    EXPECT_EQ(rows->value(0).toLong(), 1);
    EXPECT_EQ(barText(), QStringLiteral("dat  1/?"));
    data->move(DataControl::Next);
    EXPECT_EQ(barText(), QStringLiteral("dat  2/?"));
    const qsizetype most = datacontroltest::mostHeldMovingOn(*rows, 2, 100000);
    EXPECT_GE(most, 1);
    EXPECT_LE(most, kWindowRows);
    EXPECT_TRUE(errors->numbers.isEmpty());
}

// SQLite sorts the endless rows before it gives the first: the statement is
// interrupted at the limit, and the program goes on at once.
TEST_F(PageRecordSources, ASourceWithNoRowWithinTheTimeLimitTakesTheErrorPath)
{
    pw::data::RecordSourceLimits limits;
    limits.timeLimit = std::chrono::milliseconds(300);
    ScopedLimits scoped(limits);
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    data->LetRecordSource(kEndless + QStringLiteral(" ORDER BY x DESC"));
    data->Refresh();
    EXPECT_FALSE(data->Recordset());
    EXPECT_EQ(errors->numbers, QList<int>{pw::controls::kDataErrLimit});
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    // Nothing of the statement holds the file.
    EXPECT_TRUE(anotherConnectionWrites());
    data->LetRecordSource(QStringLiteral("people"));
    data->Refresh();
    ASSERT_TRUE(data->Recordset());
    EXPECT_EQ(barText(), QStringLiteral("dat  1/3"));
}

TEST_F(PageRecordSources, MovingToTheLastOfAnEndlessSourceStopsAtTheRowLimit)
{
    pw::data::RecordSourceLimits limits;
    limits.rowLimit = 5000;
    ScopedLimits scoped(limits);
    data->LetRecordSource(kEndless);
    data->Refresh();
    ASSERT_TRUE(data->Recordset());
    data->move(DataControl::Next);
    data->move(DataControl::Last);
    EXPECT_EQ(errors->numbers, QList<int>{pw::controls::kDataErrLimit});
    EXPECT_EQ(data->Recordset()->value(0).toLong(), 2);  // where it was
    EXPECT_EQ(barText(), QStringLiteral("dat  2/?"));
    EXPECT_LE(data->Recordset()->rowsHeld(), kWindowRows);
    EXPECT_EQ(testsupport::errorOf([&] { data->Recordset()->RecordCount(); }), kErrLimitReached);
}

// Refused while prepared, before anything runs: writes, ATTACH and DETACH,
// transactions, and pragmas that set something or act on the file. After
// each, another connection writes the file and the settings are as they
// were.
TEST_F(PageRecordSources, EachStateChangingSourceIsRefusedAndTheFileStaysWritable)
{
    const QString attached = dir.filePath("other.db");
    const QString sources[] = {
        QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"),
        QStringLiteral("PRAGMA max_page_count = 1"),
        QStringLiteral("PRAGMA journal_mode = WAL"),
        QStringLiteral("PRAGMA user_version = 7"),
        QStringLiteral("PRAGMA hard_heap_limit = 1000"),
        QStringLiteral("PRAGMA optimize"),
        QStringLiteral("PRAGMA wal_checkpoint"),
        QStringLiteral("PRAGMA shrink_memory"),
        QStringLiteral("ATTACH DATABASE '%1' AS other").arg(attached),
        QStringLiteral("DETACH DATABASE main"),
        QStringLiteral("DELETE FROM people RETURNING id"),
        QStringLiteral("BEGIN EXCLUSIVE"),
        QStringLiteral("SELECT * FROM people WHERE id IN (SELECT id FROM people) LIMIT (SELECT 1)"),
    };
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        errors->numbers.clear();
        data->LetRecordSource(source);
        data->Refresh();
        const bool reads = source.startsWith(u"SELECT");
        EXPECT_EQ(bool(data->Recordset()), reads);
        if (reads)
            EXPECT_TRUE(errors->numbers.isEmpty());
        else
            EXPECT_EQ(errors->numbers, QList<int>{pw::controls::kDataErrStatement});
        EXPECT_TRUE(anotherConnectionWrites());
        EXPECT_EQ(read(QStringLiteral("PRAGMA locking_mode")), QStringList{"normal"});
        EXPECT_EQ(journalMode(), QStringLiteral("delete"));
        EXPECT_EQ(read(QStringLiteral("PRAGMA user_version")), QStringList{"0"});
        EXPECT_EQ(read(QStringLiteral("SELECT name FROM people ORDER BY id")), (QStringList{"Ann", "Bo", "Cy"}));
    }
    EXPECT_FALSE(QFileInfo::exists(attached));
    // Pragmas and table-valued functions that read still read.
    EXPECT_EQ(read(QStringLiteral("PRAGMA max_page_count")).size(), 1);
    EXPECT_EQ(read(QStringLiteral("SELECT name FROM pragma_table_info('people')")), (QStringList{"id", "name"}));
    EXPECT_EQ(read(QStringLiteral("SELECT value FROM json_each('[4, 5]')")), (QStringList{"4", "5"}));
    EXPECT_EQ(read(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    // A table-valued pragma that sets something is refused as it runs.
    errors->numbers.clear();
    data->LetRecordSource(QStringLiteral("SELECT * FROM pragma_journal_mode('wal')"));
    data->Refresh();
    EXPECT_FALSE(data->Recordset());
    EXPECT_EQ(errors->numbers, QList<int>{pw::controls::kDataErrStatement});
    EXPECT_EQ(journalMode(), QStringLiteral("delete"));
}

// Three controls of a page, each of whose sources would take its whole
// time limit of 10 s: the first is stopped when the page's budget ends,
// and the later ones are refused unrun.
TEST_F(PageRecordSources, APagesControlsOpenWithinItsBudget)
{
    pw::data::RecordSourceLimits limits;
    limits.timeLimit = std::chrono::seconds(10);
    limits.pageBudget = std::chrono::milliseconds(300);
    ScopedLimits scoped(limits);
    std::vector<pw::Ref<DataControl>> controls;
    std::vector<std::unique_ptr<HeardErrors>> heard;
    for (int i = 0; i < 3; ++i) {
        controls.push_back(control(QStringLiteral("dat%1").arg(i)));
        heard.push_back(std::make_unique<HeardErrors>(*controls.back()));
        controls.back()->LetRecordSource(kEndless + QStringLiteral(" ORDER BY x DESC"));
    }
    QElapsedTimer clock;
    clock.start();
    const QDeadlineTimer budget(limits.pageBudget);
    for (const pw::Ref<DataControl>& c : controls) c->openWithin(budget);
    // Well under one control's time limit, let alone the three's.
    EXPECT_LT(clock.elapsed(), limits.timeLimit.count());
    for (size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(controls[i]->Recordset());
        EXPECT_EQ(heard[i]->numbers, QList<int>{pw::controls::kDataErrLimit});
    }
    // Opened again outside the page's showing, a control has its own limit.
    controls[0]->LetRecordSource(QStringLiteral("people"));
    controls[0]->Refresh();
    EXPECT_TRUE(controls[0]->Recordset());
}
