// Runs the shopdemo command and pins its whole output.

#include "PgCluster.h"
#include "TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Returns the standard output only and hands the exit code back through status; what the command
// writes to its error output is not looked at.
QString runShopDemo(const QStringList& args, int& status, const QString& password = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set even when the password is empty, so that a value in the environment of the test run does
    // not reach the command.
    environment.insert(QStringLiteral("PW_SHOP_PASSWORD"), password);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PW_SHOPDEMO), args);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(process.waitForFinished(60000));
    status = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The part that needs no database. The where and order by lines use the column names of the
// database, the filter and sort lines those of the result: UserName in one is Name in the other,
// and the IN list becomes three comparisons joined by OR. A quote inside a text is doubled in
// both.
const char16_t kChineseOutput[] =
    u"Shop.Customer\n"
    u"  Shop.Customer.0\tID\tID\t1\t编号\n"
    u"  Shop.Customer.1\tName\tUserName\t0\t姓名\n"
    u"  Shop.Customer.2\tOrders\t\t6\t订单\n"
    u"  captions: 编号|姓名\n"
    u"  select: ID,UserName  As [Name]\n"
    u"  group by: ID,UserName\n"
    u"  select in view V: V_ID  As ID,V_UserName  As [Name]\n"
    u"  group by in view V: V_ID,V_UserName\n"
    u"Shop.Orders\n"
    u"  Shop.Orders.0\tOrderID\tOrderID\t1\t订单号\n"
    u"  Shop.Orders.1\tCustID\tCustID\t1\t客户\n"
    u"  Shop.Orders.2\tPrice\tPrice\t1\t金额\n"
    u"  Shop.Orders.3\tOrderDate\tOrderDate\t2\t日期\n"
    u"  Shop.Orders.4\tNote\tNote\t0\t备注\n"
    u"  captions: 订单号|客户|金额|日期|备注\n"
    u"  select: OrderID,CustID,Price,OrderDate,[Note]\n"
    u"  group by: OrderID,CustID,Price,OrderDate,[Note]\n"
    u"  select in view V: V_OrderID  As OrderID,V_CustID  As CustID,V_Price  As "
    u"Price,V_OrderDate  As OrderDate,V_Note  As [Note]\n"
    u"  group by in view V: V_OrderID,V_CustID,V_Price,V_OrderDate,V_Note\n"
    u"Tables\n"
    u"  Shop.Customer\tT_Customer\n"
    u"  Shop.Orders\tT_Orders\n"
    u"Query (category 0)\n"
    u"  where:  AND UserName = 'O''Brien' AND (ID IN (1,2,3)) AND (OrderDate >= #2008-1-1# AND OrderDate < "
    u"#2009-1-1#)\n"
    u"  filter:  AND Name = 'O''Brien' AND (ID = 1 OR ID = 2 OR ID = 3) AND (OrderDate >= #2008-1-1# AND OrderDate < "
    u"#2009-1-1#)\n"
    u"  order by: UserName ASC ,ID DESC \n"
    u"  sort: Name ASC ,ID DESC \n"
    u"  update T_Orders SET Price = 42.5 , [Note] = 'O''Brien''s order' , OrderDate = #2008-1-2# \n"
    u"  insert into T_Orders ( Price , [Note] , OrderDate ) VALUES ( 42.5 , 'O''Brien''s order' , #2008-1-2# )\n"
    u"  shape:\n"
    u" SHAPE {SELECT UserName  As [Name],ID FROM T_Customer} \n"
    u"      APPEND \n"
    u"      ({SELECT Price,OrderDate,CustID FROM T_Orders} \n"
    u"         RELATE ID TO CustID ) AS Orders\n";
// What follows the metadata when a database is given, the same on both
// engines.
const char kDatabaseOutput[] =
    "Database\n"
    "  customers with their orders:\n"
    "    1\tAnn\n"
    "      101\t2008-03-01\t12.5\tpens\n"
    "      102\t2008-05-20\t3\tpads\n"
    "    2\tO'Brien\n"
    "      201\t2008-01-02\t42.5\tO'Brien's order\n"
    "      202\t2009-02-14\t7.25\t-\n"
    "    3\tCy\n"
    "      (no orders)\n"
    "  orders, filter \" AND Price >= 5\", sort \"Price DESC \":\n"
    "    201\t2008-01-02\t42.5\tO'Brien's order\n"
    "    101\t2008-03-01\t12.5\tpens\n"
    "    202\t2009-02-14\t7.25\t-\n"
    "  update: 2 rows\n"
    "Objects\n"
    "  customers with their orders, one query tree:\n"
    "    1\tAnn\n"
    "      101\t2008-03-01\t12.5\tchecked\n"
    "      102\t2008-05-20\t3\tchecked\n"
    "    2\tO'Brien\n"
    "      201\t2008-01-02\t42.5\tO'Brien's order\n"
    "      202\t2009-02-14\t7.25\t-\n"
    "    3\tCy\n"
    "      (no orders)\n"
    "  orders of 5 or more, dearest first, 3 objects:\n"
    "    201\t2008-01-02\t42.5\tO'Brien's order\n"
    "    101\t2008-03-01\t12.5\tchecked\n"
    "    202\t2009-02-14\t7.25\t-\n"
    "  distinct notes: checked|O'Brien's order\n";
}  // namespace

// Both engines are held to the same expected text, so a difference in how either one gives dates,
// decimals or Nulls fails here.
TEST(ShopDemo, PrintsTheShopDatabaseAlikeOnSQLiteAndPostgreSQL)
{
    testsupport::ScopedCoreApp app;
    // The update falls between the two listings of one run: order 101 shows "pens" under Database
    // and "checked" under Objects. A later run on the same data shows "checked" in both, which is
    // the text built next.
    const QString expected = QString::fromUtf16(kChineseOutput) + QString::fromUtf8(kDatabaseOutput);
    // After the first run's update, customer 1's orders carry its note.
    const QString updated = QString(expected).replace("\tpens\n", "\tchecked\n").replace("\tpads\n", "\tchecked\n");
    int status = -1;

    QTemporaryDir dir;
    const QString file = dir.filePath("shop.db");
    // A new file: the run creates the data, prints it and updates the two orders of customer 1.
    EXPECT_EQ(runShopDemo({"--file", file, "--create"}, status), expected);
    EXPECT_EQ(status, 0);
    // Without --create the file is kept, so the notes changed by the run before must show from the
    // start.
    EXPECT_EQ(runShopDemo({"--file", file}, status), updated);
    EXPECT_EQ(status, 0);
    // --create makes the file anew.
    EXPECT_EQ(runShopDemo({"--create", "--file", file}, status), expected);
    EXPECT_EQ(status, 0);
    // A database that is not there, and --create without one, print nothing
    // of a database.
    EXPECT_EQ(runShopDemo({"--file", dir.filePath("none.db")}, status), QString::fromUtf16(kChineseOutput));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(runShopDemo({"--create"}, status), "");
    EXPECT_EQ(status, 2);

    // The SQLite half stands above this, so it has been checked whatever the macro does when there
    // is no cluster.
    pgtest::Cluster cluster = pgtest::readCluster();
    PW_REQUIRE_CLUSTER(cluster);
    // The database starts empty, so the first run on it has to bring --create, as with the file.
    pgtest::Database db(cluster, pgtest::Database::Content::Empty);
    const QStringList server = {"--server", cluster.socket, "--catalog", db.name(), "--user", cluster.role};
    EXPECT_EQ(runShopDemo(server + QStringList{"--create"}, status, cluster.password), expected);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(runShopDemo(server, status, cluster.password), updated);
    EXPECT_EQ(status, 0);
    // The password comes only from the environment.
    runShopDemo(server, status, QStringLiteral("wrong"));
    EXPECT_EQ(status, 1);
}

// The texts for other options are made from the Chinese one by replacement, so whatever is not
// replaced is required to stay the same.
TEST(ShopDemo, PrintsTheMetadataInTheLanguageGiven)
{
    testsupport::ScopedCoreApp app;
    int status = -1;
    const QString chinese = QString::fromUtf16(kChineseOutput);
    // No option at all must print the same as --lang 0, which is checked next.
    EXPECT_EQ(runShopDemo({}, status), chinese);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(runShopDemo({"--lang", "0"}, status), chinese);
    EXPECT_EQ(status, 0);

    QString english = chinese;
    // Captions at a line's end are matched with the tab before and the line break after, so 订单
    // does not match inside 订单号. The captions lines have no tabs around their words and need the
    // two joined entries.
    const std::pair<const char16_t*, const char16_t*> captions[] = {
        {u"\t编号\n", u"\tID\n"},      {u"\t姓名\n", u"\tName\n"},
        {u"\t订单\n", u"\tOrders\n"},  {u"编号|姓名", u"ID|Name"},
        {u"\t订单号\n", u"\tOrder\n"}, {u"\t客户\n", u"\tCustomer\n"},
        {u"\t金额\n", u"\tPrice\n"},   {u"\t日期\n", u"\tDate\n"},
        {u"\t备注\n", u"\tNote\n"},    {u"订单号|客户|金额|日期|备注", u"Order|Customer|Price|Date|Note"},
    };
    for (const auto& [from, to] : captions) english.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    EXPECT_EQ(runShopDemo({"--lang", "2"}, status), english);
    EXPECT_EQ(status, 0);

    // Under SQL Server only the database texts of dates change.
    QString sqlServer = chinese;
    // The filter line keeps its # dates, so the patterns take in enough of the where, update and
    // insert lines to leave it alone. Replacing every # would change it as well.
    sqlServer.replace("Query (category 0)", "Query (category 1)")
        .replace(
            "where:  AND UserName = 'O''Brien' AND (ID IN (1,2,3)) AND (OrderDate >= #2008-1-1# AND OrderDate < "
            "#2009-1-1#)",
            "where:  AND UserName = 'O''Brien' AND (ID IN (1,2,3)) AND (OrderDate >= '2008-1-1' AND OrderDate < "
            "'2009-1-1')")
        .replace("OrderDate = #2008-1-2# ", "OrderDate = '2008-1-2' ")
        .replace("'O''Brien''s order' , #2008-1-2# )", "'O''Brien''s order' , '2008-1-2' )");
    EXPECT_EQ(runShopDemo({"--category", "1"}, status), sqlServer);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(runShopDemo({"--category", "0", "--lang", "0"}, status), chinese);
    // Category 2 is refused as a wrong use of the options: no output, not even the metadata, and
    // exit code 2.
    EXPECT_EQ(runShopDemo({"--category", "2"}, status), "");
    EXPECT_EQ(status, 2);

    // A language outside 0..4 is refused.
    EXPECT_EQ(runShopDemo({"--lang", "5"}, status), "");
    EXPECT_EQ(status, 2);
}

// The order form: the first order written into a form of the control layer
// and read back after a new note and another customer were chosen.
TEST(ShopDemo, TheOrderFormWritesReadsAndUpdatesTheFirstOrder)
{
    testsupport::ScopedCoreApp app;
    QTemporaryDir dir;
    const QString file = dir.filePath("shop.db"), picture = dir.filePath("form.png");
    int status = -1;
    // One run creates the shop, makes its usual update and then works on the form, which is why
    // the order below starts with the note "checked" and not "pens".
    const QString output = runShopDemo({"--file", file, "--create", "--form", picture}, status);
    EXPECT_EQ(status, 0);
    const qsizetype form = output.indexOf("Form\n");
    // Without this stop, a missing form part would give -1 as the place to cut from, and the
    // comparison below would be made with the wrong text.
    ASSERT_GE(form, 0) << output.toStdString();
    // Only the customer and the note may differ between the two order lines: 1 becomes 2 and
    // "checked" becomes the new note, while date and price must come through the form unchanged.
    EXPECT_EQ(output.mid(form),
              "Form\n"
              "  order before: 101\t1\t2008-03-01\t12.5\tchecked\n"
              "  customer chosen by key 1: Ann\n"
              "  fields: OrderID=101 Price=12.5 OrderDate=2008-03-01 Note=checked\n"
              "  chose customer by key 2: O'Brien\n"
              "  order after: 101\t2\t2008-03-01\t12.5\tchanged on the form\n");
    QImage shot(picture);
    // An image that could not be loaded has size 0 by 0, so this also fails when the picture was
    // not written.
    EXPECT_EQ(shot.size(), QSize(360, 200));

    // The database holds the change: the next run starts from it.
    const QString again = runShopDemo({"--file", file, "--form", picture}, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(again.contains("  order before: 101\t2\t2008-03-01\t12.5\tchanged on the form\n"
                               "  customer chosen by key 2: O'Brien\n"))
        << again.toStdString();
    // The customer chosen moves on with the stored one: key 2 was chosen when the order belonged
    // to 1, and now that it belongs to 2 the choice is key 3.
    EXPECT_TRUE(again.contains("  chose customer by key 3: Cy\n"));
    // --form needs a database.
    EXPECT_EQ(runShopDemo({"--form", picture}, status), "");
    EXPECT_EQ(status, 2);
}
