// Runs the shopdemo command and pins its whole output.

#include "TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {
QString runShopDemo(const QStringList& args, int& status)
{
    QProcess process;
    process.start(QStringLiteral(PW_SHOPDEMO), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    status = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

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
    u"  Shop.Orders\tT_Orders\n";
}  // namespace

TEST(ShopDemo, PrintsTheMetadataInTheLanguageGiven)
{
    testsupport::ScopedCoreApp app;
    int status = -1;
    const QString chinese = QString::fromUtf16(kChineseOutput);
    EXPECT_EQ(runShopDemo({}, status), chinese);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(runShopDemo({"--lang", "0"}, status), chinese);
    EXPECT_EQ(status, 0);

    QString english = chinese;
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

    // A language outside 0..4 is refused.
    EXPECT_EQ(runShopDemo({"--lang", "5"}, status), "");
    EXPECT_EQ(status, 2);
}
