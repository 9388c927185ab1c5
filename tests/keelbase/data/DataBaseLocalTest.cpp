// The database object, one suite on both engines: SQLite over a file made
// from the Shop schema, PostgreSQL over a database of the test's own in the
// private cluster.

#include "DataTestSupport.h"
#include "EngineTestSupport.h"
#include "MemoryBag.h"
#include "PgCluster.h"

#include "keelbase/data/database/Statements.h"
#include "keelbase/data/database/pDataBaseLocal.h"
#include "keelbase/data/query/ADOShape.h"
#include "keelbase/runtime/Util.h"
#include "platform/data/Recordset.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace keelbase;
using pw::Variant;

namespace {

// One engine's database with the Shop schema, and how to reach it.
class ShopDatabase {
public:
    // The fixture owns its shop through a pointer to this base, so the destructor must be virtual
    // for the temporary file or database to be cleaned up.
    virtual ~ShopDatabase() = default;
    // Gives a new, unopened database object on each call. Objects made by one shop reach the same
    // stored data, which is how a test can hold two entries, "one" and "two", over one database.
    virtual pw::Ref<pw::IDataBase> make(const QString& key) = 0;
    virtual const char* name() const = 0;
};

class SqliteShop : public ShopDatabase {
public:
    SqliteShop()
    {
        path_ = dir_.filePath("shop.db");
        enginetest::makeSqliteFile(path_);
    }
    pw::Ref<pw::IDataBase> make(const QString& key) override { return Lib().NewAccess(key, path_, {}); }
    const char* name() const override { return "SQLite"; }

private:
    // Removes the folder and the database file in it when the shop is destroyed, so the file lasts
    // exactly as long as the fixture's shop_.
    QTemporaryDir dir_;
    QString path_;
};

class PostgresShop : public ShopDatabase {
public:
    explicit PostgresShop(const pgtest::Cluster& cluster) : cluster_(cluster), db_(cluster) {}
    pw::Ref<pw::IDataBase> make(const QString& key) override
    {
        return Lib().NewSQLServer2000(key, cluster_.socket, db_.name(), cluster_.role, cluster_.password);
    }
    const char* name() const override { return "PostgreSQL"; }
    const pgtest::Cluster& cluster() const { return cluster_; }

private:
    // Kept as a copy because SetUp passes a local that is gone when it returns, while make() needs
    // the socket, role and password later.
    pgtest::Cluster cluster_;
    pgtest::Database db_;
};

// Runs each test body once per engine: the parameter is false for SQLite and true for PostgreSQL.
// Tests reach the engine through shop_ and should expect the same answers from both.
class DataBaseLocalTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            pgtest::Cluster cluster = pgtest::readCluster();
            PW_REQUIRE_CLUSTER(cluster);
            password_ = cluster.password;
            shop_ = std::make_unique<PostgresShop>(cluster);
        } else {
            shop_ = std::make_unique<SqliteShop>();
        }
    }
    // Wraps the text in an operation, executes it and hands the operation back. The bool from
    // Execute is dropped because success, error and rows can all be read from the operation's
    // Result().
    pw::Ref<DBOperation> run(const pw::Ref<pw::IDataBase>& db, const char* sql)
    {
        pw::Ref<DBOperation> op = Lib().NewDBOperation(Variant(QString::fromUtf8(sql)));
        db->Execute(op);
        return op;
    }
    // Counts the rows of the canary table, which starts with two, to show whether a statement that
    // should have been refused or undone had an effect. It goes through Execute like other
    // statements. Without a recordset it answers -1, which no real count can equal.
    int32_t canaryRows(const pw::Ref<pw::IDataBase>& db)
    {
        pw::Ref<DBOperation> op = run(db, "SELECT COUNT(*) AS n FROM canary");
        EXPECT_TRUE(op->Result()->Succeed()) << op->Result()->ErrorInfo()->Description().toStdString();
        auto rs = pw::refCast<pw::data::Recordset>(op->Result()->Value().toObject());
        return rs ? rs->value(0).toLong() : -1;
    }
    std::unique_ptr<ShopDatabase> shop_;
    // Stays empty on SQLite. Tests use that to skip the password checks, so a check on it must
    // first test for empty.
    QString password_;
};

}  // namespace

TEST(DataBaseLocal, ConnectionTextsAreWrittenAsStoredTextsAlwaysWere)
{
    Lib lib;
    // Reads the text from an object that was never opened, so the text has to be complete as soon
    // as the object is made.
    auto text = [](const pw::Ref<pw::IDataBase>& db) { return pw::refCast<pDataBaseLocal>(db)->ConnectionString(); };
    // Whole texts are compared, so key order and spacing are fixed too. An empty file password
    // still writes its key, with nothing after the "=".
    EXPECT_EQ(text(lib.NewAccess("a", "C:\\data\\shop.mdb", "")),
              "Provider=MSDataShape;Data Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\data\\shop.mdb;Persist Security "
              "Info=False;Jet OLEDB:Database Password=");
    // Blank arguments are filled in or left out: the empty server becomes ".", the empty user
    // becomes "sa", and no Password key is written.
    EXPECT_EQ(text(lib.NewSQLServer2000("s", "", "Shop", "", "")),
              "Provider=MSDataShape;Data Provider=SQLOLEDB.1;Persist Security Info=False;User ID = sa;Initial Catalog = "
              "Shop;Data Source = .");
    // With a password given, its key appears between the user and the catalog. The blanks around
    // "=" belong to the expected text.
    EXPECT_EQ(text(lib.NewSQLServer2000("s", "db1", "Shop", "clerk", "pw")),
              "Provider=MSDataShape;Data Provider=SQLOLEDB.1;Persist Security Info=False;User ID = clerk;Password = pw;"
              "Initial Catalog = Shop;Data Source = db1");
    // A value holding ";" is quoted and reads back whole: it adds no key.
    pw::Ref<pw::IDataBase> hostile = lib.NewSQLServer2000("s", "x;Data Source=evil", "Shop", "u", "p;w=\"q\"");
    auto parsed = pw::data::ConnectionText::parse(text(hostile));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->value("Data Source"), "x;Data Source=evil");
    EXPECT_EQ(parsed->value("Password"), "p;w=\"q\"");
    // Setters store, the text stays.
    hostile->LetServer("elsewhere");
    EXPECT_EQ(pw::data::ConnectionText::parse(text(hostile))->value("Data Source"), "x;Data Source=evil");
}

TEST(DataBaseLocal, OpeningFailuresOfFileDatabases)
{
    QTemporaryDir dir;
    QFile jet(dir.filePath("old.mdb"));
    ASSERT_TRUE(jet.open(QIODevice::WriteOnly));
    // The length 20 is passed because the literal holds NUL bytes: 4 bytes, the 15 characters of
    // the name and a closing NUL. Without a length, QByteArray would stop at the first byte.
    jet.write(QByteArray("\0\1\0\0Standard ACE DB\0", 20) + QByteArray(100, '\0'));
    jet.close();
    // Each reason is a fragment the open error must contain. The last two rows use the same file:
    // once a password is given, the complaint about passwords takes the place of the one about
    // converting.
    const struct {
        QString file, password;
        const char* reason;
    } cases[] = {
        {dir.filePath("missing.db"), {}, "does not exist"},
        {"file::memory:", {}, "full path"},
        {"file:x.db?mode=rwc", {}, "full path"},
        {dir.filePath("old.mdb"), {}, "converted"},
        {dir.filePath("old.mdb"), "secret", "passwords"},
    };
    for (const auto& c : cases) {
        pw::Ref<pw::IDataBase> db = Lib().NewAccess("f", c.file, c.password);
        EXPECT_FALSE(db->Open()) << c.file.toStdString();
        // A failed open leaves no connection object behind, unlike a close, after which the closed
        // connection stays.
        EXPECT_FALSE(db->Connection());
        QString why = pw::refCast<pDataBaseLocal>(db)->LastOpenError();
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << why.toStdString();
        pw::Ref<DBOperation> op = Lib().NewDBOperation(Variant("SELECT 1"));
        // Execute tries to open the database itself, fails the same way and reports it in the
        // operation's result instead of raising an error.
        EXPECT_FALSE(db->Execute(op));
        // The source names pDataBaseAccess although the object's class is pDataBaseLocal; callers
        // that compare sources depend on this spelling.
        EXPECT_EQ(op->Result()->ErrorInfo()->Source(), "Keelbase.pDataBaseAccess");
        EXPECT_FALSE(op->Result()->ErrorInfo()->Description().isEmpty());
        EXPECT_FALSE(op->Result()->ErrorInfo()->Description().contains("secret"));
    }
    // Opening must not create files. SQLite can make a missing database on open, so neither
    // missing.db in the folder nor x.db in the working directory may have appeared.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.mdb"});
    EXPECT_FALSE(QFile::exists("x.db"));
}

TEST_P(DataBaseLocalTest, RunsOperationsAndReportsInTheirResults)
{
    pw::Ref<pw::IDataBase> db = shop_->make("shop");
    // Making the object connects nothing; the connection exists from Open onwards.
    EXPECT_FALSE(db->Connection());
    ASSERT_TRUE(db->Open()) << pw::refCast<pDataBaseLocal>(db)->LastOpenError().toStdString();
    EXPECT_TRUE(db->IsActivate());

    // A statement that is not recognised is refused and touches nothing.
    pw::Ref<DBOperation> refused = Lib().NewDBOperation(Variant("exec something"));
    // Held to compare identity later: a refusal must leave this very record in place and still in
    // its null state, so the caller learns of it from Succeed() alone.
    pw::Ref<ErrInfo> before = refused->Result()->ErrorInfo();
    refused->Result()->LetValue(Variant("kept"));
    EXPECT_FALSE(db->Execute(refused));
    EXPECT_FALSE(refused->Result()->Succeed());
    // A refused operation keeps the value it had before. A recognised SELECT that fails, tested
    // further down, ends with Nothing instead.
    EXPECT_EQ(refused->Result()->Value().toString(), "kept");
    EXPECT_EQ(refused->Result()->ErrorInfo().get(), before.get());
    EXPECT_TRUE(before->isNullInstance());

    pw::Ref<DBOperation> insert = run(db, "INSERT INTO t_customer VALUES (1, 'Ann')");
    ASSERT_TRUE(insert->Result()->Succeed()) << insert->Result()->ErrorInfo()->Description().toStdString();
    EXPECT_EQ(insert->Result()->RecordsAffected(), 1);
    // Kept across the second run, so that a caller holding the record sees the new error without
    // asking for it again.
    pw::Ref<ErrInfo> errorRecord = insert->Result()->ErrorInfo();
    // Running one operation twice is allowed. The second run inserts id 1 again and fails on the
    // key, and its outcome replaces the first one in the same result.
    EXPECT_FALSE(db->Execute(insert));  // the same key again
    EXPECT_FALSE(insert->Result()->Succeed());
    EXPECT_EQ(insert->Result()->ErrorInfo().get(), errorRecord.get());  // refilled in place
    EXPECT_EQ(errorRecord->Number(), pw::data::kErrConstraint);
    EXPECT_EQ(errorRecord->Source(), "Keelbase.pDataBaseAccess");

    pw::Ref<DBOperation> update = Lib().NewDBOperation(Variant("UPDATE t_customer SET username = 'x' WHERE id > 100"));
    update->Result()->LetValue(Variant("untouched"));
    // Matching no rows is a success with a count of 0. A statement that returns no rows leaves the
    // result's value alone.
    EXPECT_TRUE(db->Execute(update));
    EXPECT_EQ(update->Result()->RecordsAffected(), 0);
    EXPECT_EQ(update->Result()->Value().toString(), "untouched");

    pw::Ref<DBOperation> select = run(db, "SELECT id, username FROM t_customer");
    ASSERT_TRUE(select->Result()->Succeed());
    auto rs = pw::refCast<pw::data::Recordset>(select->Result()->Value().toObject());
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(1).toString(), "Ann");
    pw::Ref<DBOperation> badSelect = run(db, "SELECT * FROM nowhere");
    EXPECT_FALSE(badSelect->Result()->Succeed());
    // A failed SELECT clears the value to Nothing, so rows from an earlier run cannot be mistaken
    // for its answer.
    EXPECT_TRUE(badSelect->Result()->Value().isNothing());
    EXPECT_EQ(badSelect->Result()->ErrorInfo()->Number(), pw::data::kErrNoSuchTable);

    // A batch stops at its first failure; what ran before stays.
    pw::Ref<DBOperations> batch = Lib().NewDBOperations();
    // Bob goes in, the second insert repeats key 2 and fails, and Cy is not reached. With Ann from
    // before, the count is 2; a batch undone as a whole would leave 1.
    batch->Add(Lib().NewDBOperation(Variant("INSERT INTO t_customer VALUES (2, 'Bob')")));
    batch->Add(Lib().NewDBOperation(Variant("INSERT INTO t_customer VALUES (2, 'Bob again')")));
    batch->Add(Lib().NewDBOperation(Variant("INSERT INTO t_customer VALUES (3, 'Cy')")));
    EXPECT_FALSE(db->Execute(batch));
    pw::Ref<DBOperation> count = run(db, "SELECT COUNT(*) FROM t_customer");
    EXPECT_EQ(pw::refCast<pw::data::Recordset>(count->Result()->Value().toObject())->value(0).toString(), "2");
    // A null operation fails without a crash, while an empty batch succeeds because nothing in it
    // failed.
    EXPECT_FALSE(db->Execute(nullptr));
    EXPECT_TRUE(db->Execute(Lib().NewDBOperations()));

    // One statement per run, whatever the text hides.
    EXPECT_FALSE(run(db, "SELECT 1; DROP TABLE canary")->Result()->Succeed());
    // Both canary rows are still there, so the text was refused before its second statement could
    // drop the table.
    EXPECT_EQ(canaryRows(db), 2);
}

TEST_P(DataBaseLocalTest, ShapeCommandsRelateRowsIntoChaptersAndMalformedOnesRunNothing)
{
    pw::Ref<pw::IDataBase> db = shop_->make("shop");
    for (const char* sql : {"INSERT INTO t_customer VALUES (1, 'Ann')", "INSERT INTO t_customer VALUES (2, 'Bob')",
                            "INSERT INTO t_customer VALUES (3, 'Cy')",
                            "INSERT INTO t_orders VALUES (101, 1, 2.50, NULL, 'pens')",
                            "INSERT INTO t_orders VALUES (102, 1, 1.00, NULL, 'pads')",
                            "INSERT INTO t_orders VALUES (201, 2, 3.00, NULL, 'it''s {x}')"}) {
        pw::Ref<DBOperation> op = run(db, sql);
        ASSERT_TRUE(op->Result()->Succeed()) << op->Result()->ErrorInfo()->Description().toStdString();
    }
    // Integer keys relate to integer and to decimal columns by value; braces
    // inside a literal are data.
    pw::Ref<DBOperation> shape = run(db,
                                     "shape {SELECT id, username FROM t_customer ORDER BY id}\r\n  APPEND "
                                     "({SELECT orderid, custid FROM t_orders ORDER BY orderid} RELATE id TO custid) AS "
                                     "Orders,\r\n ({SELECT orderid, price FROM t_orders WHERE note <> '}{' ORDER BY "
                                     "orderid} Relate id To price) As ByPrice");
    ASSERT_TRUE(shape->Result()->Succeed()) << shape->Result()->ErrorInfo()->Description().toStdString();
    auto rs = pw::refCast<pw::data::Recordset>(shape->Result()->Value().toObject());
    ASSERT_TRUE(rs);
    // The parent's own columns come first, then one chapter column for each APPEND in the order
    // written: id, username, Orders, ByPrice.
    ASSERT_EQ(rs->fieldInfos().size(), 4u);
    EXPECT_EQ(rs->fieldInfos()[2].type, pw::data::ft::Chapter);
    // Reads the chapter of the row rs stands on. The lambda holds rs by reference, so its answer
    // changes with each MoveNext. The ids come in the order set by the child query's ORDER BY.
    auto orderIds = [&](const char* alias) {
        QStringList ids;
        auto chapter = pw::refCast<pw::data::Recordset>(rs->value(rs->fieldIndex(alias)).toObject());
        for (const auto& row : chapter->rowsInView()) ids << row[0].toString();
        return ids.join(",");
    };
    // Ann has id 1, so her orders are 101 and 102, and the price 1.00 matches order 102. Bob's id
    // 2 owns order 201 but equals no price, 2.50 included. Cy's id 3 has no orders, yet matches
    // the price 3.00 of order 201. A row without a match gets an empty chapter, not Nothing.
    const struct {
        const char *name, *orders, *byPrice;
    } expected[] = {{"Ann", "101,102", "102"}, {"Bob", "201", ""}, {"Cy", "", "201"}};
    rs->MoveFirst();
    for (const auto& e : expected) {
        ASSERT_FALSE(rs->IsEOF());
        EXPECT_EQ(rs->value(1).toString(), e.name);
        EXPECT_EQ(orderIds("Orders"), e.orders) << e.name;
        EXPECT_EQ(orderIds("ByPrice"), e.byPrice) << e.name;
        rs->MoveNext();
    }

    // The text the shape tree writes runs as it stands.
    pw::Ref<ADOShape> tree = Lib().NewADOShape("SELECT UserName  As [Name],ID FROM T_Customer ORDER BY ID");
    // The arguments after the query are the parent column, the child column and the alias, which
    // becomes the chapter's field name. The mixed case of the names must not matter to either
    // engine.
    ASSERT_TRUE(tree->AppendChild("SELECT Price,OrderDate,CustID FROM T_Orders ORDER BY Price", "ID", "CustID", "Orders"));
    pw::Ref<DBOperation> written = Lib().NewDBOperation(Variant(tree->ToClause()));
    ASSERT_TRUE(db->Execute(written)) << written->Result()->ErrorInfo()->Description().toStdString();
    rs = pw::refCast<pw::data::Recordset>(written->Result()->Value().toObject());
    ASSERT_TRUE(rs);
    QStringList prices;
    // Fields are found by name here, so the test also covers the bracketed alias Name and the
    // appended alias Orders.
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
        QStringList one;
        auto chapter = pw::refCast<pw::data::Recordset>(rs->value(rs->fieldIndex("Orders")).toObject());
        for (const auto& row : chapter->rowsInView()) one << row[0].toString();
        prices << rs->value(rs->fieldIndex("Name")).toString() + ":" + one.join(",");
    }
    // Ann's prices were inserted as 2.50 and then 1.00; the child's ORDER BY turns them round.
    // Both engines must give the same text for a decimal, without trailing zeros.
    EXPECT_EQ(prices.join(" "), "Ann:1,2.5 Bob:3 Cy:");

    // Two levels: each order carries its buyer.
    pw::Ref<ADOShape> deep = Lib().NewADOShape("SELECT id, username FROM t_customer ORDER BY id");
    // AppendChild answers the new child node, not the parent. Appending to that node is what makes
    // the second level; a second call on deep would add a sibling of Orders.
    pw::Ref<ADOShape> ordersNode =
        deep->AppendChild("SELECT orderid, custid FROM t_orders ORDER BY orderid", "id", "custid", "Orders");
    ASSERT_TRUE(ordersNode);
    // The relation reads from the node it is added to: custid is a column of the orders query, and
    // who is the alias its child query gives to id.
    ASSERT_TRUE(ordersNode->AppendChild("SELECT id AS who, username FROM t_customer", "custid", "who", "Buyer"));
    pw::Ref<DBOperation> twoLevels = Lib().NewDBOperation(Variant(deep->ToClause()));
    ASSERT_TRUE(db->Execute(twoLevels)) << twoLevels->Result()->ErrorInfo()->Description().toStdString();
    rs = pw::refCast<pw::data::Recordset>(twoLevels->Result()->Value().toObject());
    ASSERT_TRUE(rs);
    QStringList buyers;
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
        QStringList one;
        auto orders = pw::refCast<pw::data::Recordset>(rs->value(rs->fieldIndex("Orders")).toObject());
        // A chapter is a recordset with its own cursor. Buyer is read from the row this cursor
        // stands on, so it has to be fetched again after each move.
        for (orders->MoveFirst(); !orders->IsEOF(); orders->MoveNext()) {
            auto buyer = pw::refCast<pw::data::Recordset>(orders->value(orders->fieldIndex("Buyer")).toObject());
            // Column 1 is the buyer's username. A "?" marks a chapter with any number of rows
            // other than one, which makes a wrong relation visible in the joined text.
            one << orders->value(0).toString() + ">" + (buyer->RecordCount() == 1 ? buyer->value(1).toString() : "?");
        }
        buyers << rs->value(1).toString() + ":" + one.join(",");
    }
    // Order 101 has custid 1, which meets who = 1 and gives "101>Ann". Cy has no orders, so
    // nothing follows the colon.
    EXPECT_EQ(buyers.join(" "), "Ann:101>Ann,102>Ann Bob:201>Bob Cy:");

    // A malformed command fails with its number and where, and runs none of
    // its queries.
    for (const char* text : {"SHAPE {DELETE FROM canary} APPEND ({SELECT 1 AS a} RELATE a TO ) AS x",
                             "SHAPE {DELETE FROM canary} APPEND ({SELECT 1 AS a; DELETE FROM canary} RELATE a TO a) AS x",
                             "SHAPE {DELETE FROM canary} APPEND ({SELECT 1 AS a} RELATE a TO a) AS x; DELETE FROM canary"}) {
        // In turn the texts lack the child column after TO, hide a second statement inside a child
        // query, and carry one after the command. The parent query in each would empty the canary,
        // so the whole command must be checked before its first query runs.
        pw::Ref<DBOperation> bad = run(db, text);
        EXPECT_FALSE(bad->Result()->Succeed()) << text;
        EXPECT_TRUE(bad->Result()->Value().isNothing());
        EXPECT_EQ(bad->Result()->ErrorInfo()->Number(), pw::data::kErrSyntax) << text;
        EXPECT_TRUE(bad->Result()->ErrorInfo()->Description().contains("SHAPE")) << text;
    }
    // Counted once after the three commands: a single DELETE that got through would leave 0.
    EXPECT_EQ(canaryRows(db), 2);
}

TEST_P(DataBaseLocalTest, TransactionsCloseAndClones)
{
    pw::Ref<pw::IDataBase> db = shop_->make("shop");
    // The database has not been opened yet; BeginTrans opens it on demand.
    EXPECT_TRUE(db->BeginTrans());
    // Transactions do not nest: while one is open, a further BeginTrans answers false and leaves
    // the first as it was.
    EXPECT_FALSE(db->BeginTrans());
    pw::Ref<pw::IDataBase> clone = pw::refCast<pw::IDataBase>(pw::refCast<pDataBaseLocal>(db)->Clone());
    EXPECT_FALSE(clone->BeginTrans());  // the clone shares the transaction
    run(db, "DELETE FROM canary");
    // The delete is not committed yet, but the clone already sees an empty table because it works
    // inside the same transaction.
    EXPECT_EQ(canaryRows(clone), 0);
    db->RollbackTrans();
    // The rollback brings both rows back, including the view of a database object that has a
    // clone.
    EXPECT_EQ(canaryRows(db), 2);
    db->CommitTrans();  // none open: nothing

    // Closing with a transaction open rolls it back and clears the flag.
    EXPECT_TRUE(db->BeginTrans());
    run(db, "DELETE FROM canary");
    db->Close();
    EXPECT_FALSE(db->IsActivate());
    EXPECT_TRUE(db->Connection());  // the closed connection stays
    // Closing twice raises an error, unlike CommitTrans with no transaction open, which does
    // nothing. Callers have to check IsActivate first if they are unsure.
    EXPECT_EQ(testsupport::errorOf([&] { db->Close(); }), 3704);
    // This shows that Close reset the transaction flag: had it stayed set, BeginTrans would answer
    // false, as it did for the second call above. The two rows counted next show that the delete
    // was rolled back.
    EXPECT_TRUE(db->BeginTrans());  // reopens on demand
    EXPECT_EQ(canaryRows(db), 2);
    db->CommitTrans();
}

TEST_P(DataBaseLocalTest, AnotherThreadFailsInTheResultAndTheOwnerGoesOn)
{
    pw::Ref<pw::IDataBase> db = shop_->make("shop");
    ASSERT_TRUE(db->Open());
    pw::Ref<DBOperation> op = Lib().NewDBOperation(Variant("DELETE FROM canary"));
    // Starts as true so that the false checked below must come from Execute.
    bool answered = true;
    // The connection was opened on the test's thread, and use from another one must be refused.
    // The refusal has to arrive in the result, because an exception leaving a std::thread function
    // ends the program. The join comes before answered and op are read.
    std::thread([&] { answered = db->Execute(op); }).join();
    EXPECT_FALSE(answered);
    EXPECT_EQ(op->Result()->ErrorInfo()->Number(), pw::err::kInvalidCall);
    // The refused delete changed nothing, and the owning thread can still use its connection.
    EXPECT_EQ(canaryRows(db), 2);
}

TEST_P(DataBaseLocalTest, SecretsAreNeverStoredAndARestoredDatabaseConnectsOnceGivenItsPassword)
{
    pw::Ref<pw::IDataBase> db = shop_->make("shop");
    auto bag = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> asProps = bag;
    pw::refCast<pDataBaseLocal>(db)->WriteProperties(asProps);
    // Names and order are both compared, so adding, renaming or moving a stored property fails
    // here.
    EXPECT_EQ(bag->names, (QStringList{"Key", "File", "Server", "DataBase", "User", "Pwd", "CnString", "Category"}));
    // The guard matters beyond speed: contains() with an empty string is true for every text, so
    // on SQLite the check below would fail for each entry.
    if (!password_.isEmpty()) {
        for (const auto& [name, value] : bag->entries)
            EXPECT_FALSE(value.toString().contains(password_)) << name.toStdString();
        // The key stays in the stored text with its value emptied, so the rest of the text keeps
        // its form.
        EXPECT_TRUE(bag->ReadProperty("CnString", Variant()).toString().contains("Password = ;"));
    }
    // Covers both stored forms, first the stream and then the XML, with the same expectations.
    for (bool xml : {false, true}) {
        auto back = pw::makeRef<pDataBaseLocal>();
        if (xml)
            back->Deserialize(pw::refCast<pDataBaseLocal>(db)->Serialize());
        else
            back->DeserializeFromStream(pw::refCast<pDataBaseLocal>(db)->SerializeToStream());
        EXPECT_EQ(back->Key(), "shop");
        EXPECT_FALSE(back->Connection());
        if (!password_.isEmpty()) {
            // The stored form holds no password, so the cluster turns the restored object away
            // until one is given. The failed attempt must not stop the later Open from working.
            EXPECT_FALSE(back->Open());
            EXPECT_FALSE(back->LastOpenError().contains(password_));
            back->LetPassWord(password_);
        }
        ASSERT_TRUE(back->Open()) << back->LastOpenError().toStdString();
        EXPECT_EQ(canaryRows(back), 2);
        Variant view(back->Connection());
        // On SQLite the password is empty and would be found in any text, so a character that the
        // connection string does not hold is searched for instead.
        EXPECT_FALSE(pw::invoke(view.toObject(), "ConnectionString", pw::kPropertyGet).toString().contains(password_.isEmpty() ? "\x01" : password_));
        // An open connection reports State 1, as in ADO.
        EXPECT_EQ(pw::invoke(view.toObject(), "State", pw::kPropertyGet).toLong(), 1);
    }
    // A bag written with the secrets, as older versions did, still reads and opens.
    if (!password_.isEmpty()) {
        // Copies the new bag entry by entry and puts the password back in the two places where it
        // was emptied, Pwd and CnString.
        auto old = pw::makeRef<MemoryBag>();
        for (const auto& [name, value] : bag->entries) {
            Variant v = value;
            if (name == "Pwd") v = Variant(password_);
            if (name == "CnString") v = Variant(pw::refCast<pDataBaseLocal>(db)->ConnectionString());
            old->WriteProperty(name, v);
        }
        auto back = pw::makeRef<pDataBaseLocal>();
        pw::Ref<pw::IProperties> oldProps = old;
        back->ReadProperties(oldProps);
        // No LetPassWord call comes first: what the bag holds must be enough to connect.
        EXPECT_TRUE(back->Open()) << back->LastOpenError().toStdString();
    }
}

TEST_P(DataBaseLocalTest, TheRegistryRoundTripsAndExecutesByTextSqlOrNothing)
{
    Lib lib;
    pw::Ref<DataBases> registry = lib.DataBase()->DataBases();
    // The registry comes from the library object instead of being made here, so it is emptied
    // before use and again at the end.
    registry->Clear();
    registry->Add(shop_->make("one"));
    registry->Add(shop_->make("two"));
    for (bool xml : {false, true}) {
        auto back = pw::makeRef<DataBases>();
        if (xml)
            back->Deserialize(registry->Serialize());
        else
            back->DeserializeFromStream(registry->SerializeToStream());
        ASSERT_EQ(back->Count(), 2) << xml;
        // The entry was added as "two", so lookups by key ignore case, also after a round trip.
        Variant key("TWO");
        pw::Ref<pw::IDataBase> two = back->Item(key);
        ASSERT_TRUE(two) << xml;
        EXPECT_EQ(two->Key(), "two");
        // The restored text must equal the original with the values of the two password keys
        // emptied and nothing else changed, including blanks and key order.
        EXPECT_EQ(pw::refCast<pDataBaseLocal>(two)->ConnectionString(),
                  pw::data::ConnectionText::parse(pw::refCast<pDataBaseLocal>(registry->Item(key))->ConnectionString())
                      ->withEmptied(pw::refCast<pDataBaseLocal>(registry->Item(key))->ConnectionString(),
                                    {u"Password", u"Jet OLEDB:Database Password"}));
    }
    Variant key("one");
    pw::Ref<pw::IDataBase> one = registry->Item(key);
    // A null database still yields an operation, with a failed result, so the caller can read
    // Result() without a null check.
    EXPECT_FALSE(lib.DataBase()->Execute(nullptr, Variant("select 1"))->Result()->Succeed());
    EXPECT_TRUE(lib.DataBase()->Execute(one, Variant("select 1"))->Result()->Succeed());
    // An SQL object is accepted as well as plain text.
    EXPECT_TRUE(lib.DataBase()->Execute(one, Variant(lib.NewSQL("select 2")))->Result()->Succeed());
    // A number is neither text nor an SQL object. The operation comes back failed, with a
    // statement of unknown type that can still be asked for through GetSQL().
    pw::Ref<DBOperation> number = lib.DataBase()->Execute(one, Variant(int32_t(3)));
    EXPECT_FALSE(number->Result()->Succeed());
    EXPECT_EQ(number->GetSQL()->SQLType(), qoSqlUnknown);
    registry->Clear();
}

INSTANTIATE_TEST_SUITE_P(Engines, DataBaseLocalTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

TEST(DataBaseLocal, AServerNobodyListensOnFailsToOpenAndFailsItsOperations)
{
    pgtest::Cluster cluster = pgtest::readCluster();
    PW_REQUIRE_CLUSTER(cluster);
    // The folder exists but holds no server socket, so the failure comes from connecting and not
    // from a missing path.
    QTemporaryDir nobody;
    pw::Ref<pw::IDataBase> db = Lib().NewSQLServer2000("gone", nobody.path(), "shop", cluster.role, cluster.password);
    EXPECT_FALSE(db->Open());
    EXPECT_FALSE(db->Connection());
    pw::Ref<DBOperation> op = Lib().NewDBOperation(Variant("SELECT 1"));
    EXPECT_FALSE(db->Execute(op));
    EXPECT_EQ(op->Result()->ErrorInfo()->Number(), pw::data::kErrEngine);
    // The message should help to find the fault, so it names the folder tried, but it must not
    // repeat the password that was passed along with it.
    EXPECT_TRUE(op->Result()->ErrorInfo()->Description().contains(nobody.path()))
        << op->Result()->ErrorInfo()->Description().toStdString();
    EXPECT_FALSE(op->Result()->ErrorInfo()->Description().contains(cluster.password));
}

TEST(DataBaseLocal, LibMakesCastsAndTestsEachClass)
{
    Lib lib;
    // The order matches names below, and index 4 is the database; both loops and the skip rely on
    // that.
    const pw::Ref<pw::Object> made[] = {lib.NewSQL("select 1"), lib.NewDBOperation(Variant("select 1")),
                                        lib.NewDBOperations(), lib.NewDBOperateResult(),
                                        lib.NewAccess("k", "/nowhere.db", {})};
    const char* names[] = {"SQL", "DBOperation", "DBOperations", "DBOperateResult", "pDataBaseLocal"};
    pw::Ref<pw::Object> asObject = pw::Ref<pw::Object>(pw::makeRef<Lib>());
    for (size_t i = 0; i < std::size(made); ++i) {
        for (size_t j = 0; j < std::size(made); ++j) {
            // The inner index alone is skipped. The database still runs as an outer value, where
            // the tests and casts for the other four classes must turn it down.
            if (j == 4) continue;  // the database has no cast or test of its own name
            Variant v(made[i]);
            const QString cls = QString::fromUtf8(names[j]);
            const bool same = i == j;
            // Calls go by name through invoke, so the member table is tested along with the
            // functions. For i = 0 and j = 1, IsDBOperation on an SQL object must be false and
            // CDBOperation must give Nothing.
            EXPECT_EQ(pw::invoke(asObject, "Is" + cls, pw::kMethod, {v}).toBool(), same) << names[i] << " Is" << names[j];
            EXPECT_EQ(!pw::invoke(asObject, "C" + cls, pw::kMethod, {v}).isNothing(), same) << names[i] << " C" << names[j];
        }
        // Each is made by name, as the serialisers make them.
        pw::Ref<pw::Object> byName = lib.NewInstance(QStringLiteral("Keelbase.") + QString::fromUtf8(names[i]));
        ASSERT_TRUE(byName) << names[i];
        // typeid gives the dynamic type when applied to a reference to a polymorphic object.
        // Applied to the Ref handles, it would compare equal whatever they held.
        const pw::Object &read = *byName, &original = *made[i];
        EXPECT_EQ(typeid(read), typeid(original)) << names[i];
    }
    EXPECT_TRUE(lib.IsDataBase(Variant(made[4])));
    EXPECT_EQ(pw::invoke(asObject, "NewSQLServer2000", pw::kMethod,
                         {Variant("k"), Variant("."), Variant("Shop"), Variant(""), Variant("")})
                  .toObject()
                  ->memberTable()
                  ->find(QStringLiteral("Execute")) != nullptr,
              true);
    // One Util per thread.
    keelbase::Util* here = lib.Util().get();
    // A second Lib on the same thread must give the same Util, so it belongs to the thread and not
    // to the Lib object. The pointers are compared, not followed.
    EXPECT_EQ(here, Lib().Util().get());
    keelbase::Util* there = nullptr;
    testsupport::onFreshThread([&] { there = Lib().Util().get(); });
    EXPECT_NE(here, there);
}

TEST(DataBaseLocal, AClusterLeftByAKilledRunIsGoneAfterTheNextStart)
{
    pgtest::Cluster cluster = pgtest::readCluster();
    PW_REQUIRE_CLUSTER(cluster);
    QTemporaryDir dir;
    // A state file of the test's own, so starting and stopping here leaves alone the cluster that
    // the other tests read.
    const QString state = dir.filePath("left.state");
    const QString script = QStringLiteral(PW_SOURCE_DIR "/tools/pgcluster.sh");
    auto start = [&] { return QProcess::execute("bash", {script, "start", state}); };
    // Finds the cluster's folder in the state file; mid(7) cuts off the seven characters of
    // "folder=". A missing file or line gives an empty string.
    auto folderIn = [&] {
        QFile f(state);
        if (!f.open(QIODevice::ReadOnly)) return QString();
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("folder=")) return QString::fromUtf8(line.mid(7));
        return QString();
    };
    ASSERT_EQ(start(), 0);
    const QString first = folderIn();
    // PostgreSQL writes postmaster.pid into its data folder at startup, so the file shows that the
    // server really started there.
    ASSERT_TRUE(QFileInfo::exists(first + "/data/postmaster.pid"));
    // As if the run had been killed: the state stays, the server runs on.
    ASSERT_EQ(start(), 0);
    // The second start must read the old state before replacing it, since that file is what leads
    // it to the folder left behind. It then has to remove that folder and write a new one into the
    // state.
    const QString second = folderIn();
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFileInfo::exists(first));
    // A regular stop takes away both the folder and the state file, so the next start finds
    // nothing to clear up.
    EXPECT_EQ(QProcess::execute("bash", {script, "stop", state}), 0);
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_FALSE(QFileInfo::exists(state));
}
