// Result sets over Shop's rows, one suite on both engines: positions and
// keys, enumeration, filters and sorts, list values, clones and streams,
// hostile keys, and data objects that drop the set while it calls them.

#include "ShopRowsSupport.h"

#include "keelbase/data/query/Condition.h"
#include "keelbase/data/query/ConditionClause.h"
#include "keelbase/data/query/Sort.h"
#include "keelbase/data/results/DataStatics.h"
#include "keelbase/data/results/Datas.h"

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Variant;
using shoprows::queryRows;

namespace {

constexpr int32_t kCustomerId = 1, kCustomerName = 2, kOrderPrice = 4, kOrderNote = 16;

// Customers 1 Ann, 2 O'Brien, 3 Cy as the view V: V_ID, V_Name and a GUID
// column "{name}".
const char* const kCustomersInViewV =
    "SELECT id AS V_ID, username AS V_Name, '{' || username || '}' AS GUID FROM t_customer ORDER BY id";

QString nameOf(const pw::Ref<pw::IData>& data) { return data ? data->GetValue(kCustomerName).toString() : "Nothing"; }

pw::Ref<Datas> customersInViewV(const pw::Ref<shopdemo::ShopLib>& shop, const pw::Ref<pw::IDataBase>& db,
                                 const char* primaryKey = "Name")
{
    pw::Ref<pw::data::Recordset> rs = queryRows(db, kCustomersInViewV);
    return Lib().NewDatas(Variant(pw::Ref<pw::IClass>(datatest::shopClass(shop, "Customer"))), Variant(pw::Ref<pw::Object>(rs)),
                          Variant(QString::fromUtf8(primaryKey)), Variant(kCustomerId | kCustomerName), Variant("V"));
}

class DatasTest : public shoprows::ShopRowsTest {};

}  // namespace

TEST_P(DatasTest, ItemsByPositionKeyAndGuidReadNewObjects)
{
    inShop([](const pw::Ref<shopdemo::ShopLib>& shop, const pw::Ref<pw::IDataBase>& db) {
        pw::Ref<Datas> set = customersInViewV(shop, db);
        ASSERT_EQ(set->Count(), 3);
        EXPECT_EQ(set->fKeyField(), "V_Name");
        // A key is looked up in the view's key column, a quote in it is data.
        EXPECT_EQ(nameOf(set->Item(Variant("Cy"))), "Cy");
        EXPECT_EQ(nameOf(set->Item(Variant("O'Brien"))), "O'Brien");
        EXPECT_EQ(set->Item(Variant("O'Brien"))->GetValue(kCustomerId).toLong(), 2);
        EXPECT_EQ(set->fDataSource()->AbsolutePosition(), 2);
        // A key in braces looks in "GUID" whatever the view.
        EXPECT_EQ(nameOf(set->Item(Variant("{Ann}"))), "Ann");
        // Positions: 0 to Count - 1; past the end and other kinds find nothing.
        EXPECT_EQ(nameOf(set->Item(Variant(2))), "Cy");
        EXPECT_EQ(nameOf(set->Item(Variant(3))), "Nothing");
        EXPECT_EQ(nameOf(set->Item(Variant(-1))), "Nothing");
        EXPECT_EQ(nameOf(set->Item(Variant(1.0))), "Nothing");
        // A selection that is not an integer reads nothing.
        pw::Ref<pw::IData> unread = set->Item(Variant(0), Variant(2.5));
        ASSERT_TRUE(unread);
        EXPECT_TRUE(unread->GetValue(kCustomerName).isEmpty());
        EXPECT_EQ(set->Item(Variant(0), Variant(kCustomerId))->GetValue(kCustomerId).toLong(), 1);
        EXPECT_TRUE(set->Item(Variant(0), Variant(kCustomerId))->GetValue(kCustomerName).isEmpty());
        EXPECT_TRUE(set->Contains(Variant("Ann")));
        EXPECT_FALSE(set->Contains(Variant("Bob")));

        // Without a primary key only a GUID key finds a row, and Find with a
        // plain key answers false without moving.
        pw::Ref<Datas> keyless = customersInViewV(shop, db, "");
        EXPECT_EQ(nameOf(keyless->Item(Variant("Ann"))), "Nothing");
        EXPECT_EQ(nameOf(keyless->Item(Variant("{Cy}"))), "Cy");
        keyless->fDataSource()->MoveFirst();
        EXPECT_FALSE(keyless->Find(Variant("Cy")));
        EXPECT_EQ(keyless->fDataSource()->AbsolutePosition(), 1);
        // A complete criterion is the client's own text.
        EXPECT_TRUE(keyless->Find(Variant("V_Name = 'Cy'")));
        EXPECT_EQ(keyless->fDataSource()->AbsolutePosition(), 3);
        // A condition object finds by its record-set text, from the current
        // row on.
        set->fDataSource()->MoveFirst();
        pw::Ref<Condition> isAnn = Lib().NewCondition(Variant("V_Name"), Variant("V_Name"), 0, Variant("Ann"));
        EXPECT_TRUE(set->Find(Variant(pw::Ref<pw::Object>(isAnn))));
        EXPECT_EQ(set->fDataSource()->AbsolutePosition(), 1);
    });
}

TEST_P(DatasTest, EnumerationClonesAndTheNullSet)
{
    inShop([](const pw::Ref<shopdemo::ShopLib>& shop, const pw::Ref<pw::IDataBase>& db) {
        pw::Ref<Datas> set = customersInViewV(shop, db);
        set->LetFilter(Variant("V_ID < 3"));
        QStringList names;
        for (const Variant& v : pw::each(set->GetEnumerator()))
            names << nameOf(pw::refCast<pw::IData>(v.toObject()));
        EXPECT_EQ(names, QStringList({"Ann", "O'Brien"}));
        set->LetFilter(Variant("V_ID > 3"));
        EXPECT_EQ(set->Count(), 0);
        int empty = 0;
        for (const Variant& v : pw::each(set->GetEnumerator())) empty += v.isObject() ? 1 : 0;
        EXPECT_EQ(empty, 0);
        set->LetFilter(Variant(0));

        // A clone moves the same cursor.
        auto clone = pw::refCast<Datas>(set->Clone());
        ASSERT_TRUE(clone);
        EXPECT_EQ(nameOf(clone->Item(Variant(2))), "Cy");
        EXPECT_EQ(set->fDataSource()->AbsolutePosition(), 3);
        EXPECT_EQ(clone->fDataSource().get(), set->fDataSource().get());

        pw::Ref<Datas> none = Lib().NewNullDatas();
        EXPECT_EQ(none->Count(), 0);
        EXPECT_FALSE(none->Contains(Variant(0)));
        EXPECT_FALSE(none->Item(Variant(0)));
        EXPECT_FALSE(none->Find(Variant("x = 1")));
        EXPECT_TRUE(none->Filter().isEmpty());
        EXPECT_FALSE(none->DataSource());
        EXPECT_FALSE(none->GetEnumerator()->MoveNext());
        EXPECT_TRUE(pw::refCast<Datas>(none->Clone())->fIsNull());
    });
}

TEST_P(DatasTest, FiltersBookmarksConditionsAndSorts)
{
    inShop([](const pw::Ref<shopdemo::ShopLib>& shop, const pw::Ref<pw::IDataBase>& db) {
        // An undated order: a null date's filter "OrderDate = " finds it.
        pw::Ref<DBOperation> insert =
            Lib().NewDBOperation(Variant("INSERT INTO t_orders VALUES (301, 3, 1.00, NULL, 'undated')"));
        ASSERT_TRUE(db->Execute(insert));
        pw::Ref<shopdemo::ShopClass> orders = datatest::shopClass(shop, "Orders");
        auto prop = [&](const char* name) {
            return Variant(orders->host()->Props()->Item(Variant(QString::fromUtf8(name)), qoPropsViaKey));
        };
        pw::Ref<pw::data::Recordset> rs =
            queryRows(db, "SELECT OrderID,CustID,Price,OrderDate,[Note] FROM T_Orders ORDER BY OrderID");
        pw::Ref<Datas> set = Lib().NewDatas(Variant(pw::Ref<pw::IClass>(orders)), Variant(pw::Ref<pw::Object>(rs)),
                                            Variant("OrderID"), Variant(31));
        ASSERT_EQ(set->Count(), 5);

        // Two bookmarks.
        std::vector<Variant> marks;
        rs->MoveFirst();
        marks.push_back(rs->Bookmark());
        rs->MoveLast();
        marks.push_back(rs->Bookmark());
        set->LetFilter(Variant(pw::Array::fromList(marks)));
        EXPECT_EQ(set->Count(), 2);
        set->LetFilter(Variant(0));
        EXPECT_EQ(set->Count(), 5);

        // A condition list's record-set text, its leading AND included.
        pw::Ref<ConditionClause> dear = Lib().NewConditionClause();
        Variant atLeast10(Lib().NewConditionEx(prop("Price"), 2, Variant(10)));
        dear->Append(atLeast10);
        set->LetFilter(Variant(pw::Ref<pw::Object>(dear)));
        EXPECT_EQ(set->Count(), 2);
        set->LetSort(Variant(pw::Ref<pw::Object>(Lib().NewSortEx(prop("Price"), 2))));
        EXPECT_EQ(set->Item(Variant(0))->GetValue(kOrderPrice).toDouble(), 42.5);
        // A sort the record set refuses leaves the order.
        set->LetSort(Variant("NoSuchColumn DESC"));
        EXPECT_EQ(set->Sort().toString(), "Price DESC ");

        // A date left empty is the null date.
        Variant undated(Lib().NewConditionEx(prop("OrderDate"), 0, Variant()));
        set->LetFilter(undated);
        EXPECT_EQ(set->Filter().toString(), "OrderDate = ");
        ASSERT_EQ(set->Count(), 1);
        EXPECT_EQ(set->Item(Variant(0))->GetValue(kOrderNote).toString(), "undated");

        // A filter that cannot be applied shows no rows, not all of them.
        set->LetFilter(Variant("Price = = 3"));
        EXPECT_EQ(set->Count(), 0);
        set->LetFilter(Variant(0));
        EXPECT_EQ(set->Count(), 5);
    });
}

// A condition that cannot be written filters on nothing and finds nothing:
// its empty text would show every row and match the current one.
TEST_P(DatasTest, ARefusedConditionShowsAndFindsNoRow)
{
    inShop([](const pw::Ref<shopdemo::ShopLib>& shop, const pw::Ref<pw::IDataBase>& db) {
        pw::Ref<Datas> set = customersInViewV(shop, db);
        auto variantOf = [](const auto& o) { return Variant(pw::Ref<pw::Object>(o)); };
        pw::Ref<Condition> refused = Lib().NewCondition(Variant("V_ID"), Variant("V_ID"), 0, Variant("1 OR 1=1"), 1);
        Variant refusedValue = variantOf(refused);
        pw::Ref<ConditionClause> list = Lib().NewConditionClause();
        list->AppendEx("V_Name", "V_Name", 0, "Ann", 4);
        list->AppendEx("V_ID", "V_ID", 0, "x", 1);
        const struct {
            const char* what;
            Variant condition;
        } cases[] = {
            {"a condition", refusedValue},
            {"a list", variantOf(list)},
            {"a join", variantOf(Lib().NewConditionFrClause("V_Name = 'Ann'")->Append(refusedValue))},
            {"a date", variantOf(Lib().NewCondition(Variant("V_ID"), Variant("V_ID"), 0, Variant("0001-01-01"), 2))},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            set->LetFilter(c.condition);
            EXPECT_EQ(set->Count(), 0);
            set->LetFilter(Variant(0));
            ASSERT_EQ(set->Count(), 3);
            set->fDataSource()->MoveFirst();
            EXPECT_FALSE(set->Find(c.condition));
            set->fDataSource()->MoveFirst();
            EXPECT_FALSE(Lib().Recordset()->Find(Variant(set->DataSource()), c.condition));
        }
    });
}

TEST_P(DatasTest, ListValueReadsOneSelectedPropertyThroughTheHost)
{
    inShop([](const pw::Ref<shopdemo::ShopLib>& shop, const pw::Ref<pw::IDataBase>& db) {
        pw::Ref<Datas> set = customersInViewV(shop, db);
        set->fDataSource()->MoveLast();
        // Outside the selection: an empty array, the cursor untouched.
        Variant outside = set->ListValue(4, 0);
        ASSERT_TRUE(outside.isArray());
        EXPECT_EQ(outside.array().size(), 0);
        EXPECT_EQ(set->fDataSource()->AbsolutePosition(), 3);
        Variant names = set->ListValue(kCustomerName, 0);
        ASSERT_TRUE(names.isArray());
        QStringList got;
        for (const Variant& v : names.array().items()) got << v.toString();
        EXPECT_EQ(got, QStringList({"Ann", "O'Brien", "Cy"}));
        Variant padded = set->ListValue(kCustomerName, 0, 2, 2, Variant("'"), Variant("'"));
        got.clear();
        for (const Variant& v : padded.array().items()) got << v.toString();
        EXPECT_EQ(got, QStringList({"'O'Brien'", "'Cy'"}));
    });
}

TEST_P(DatasTest, AStreamRoundTripKeepsClassRowsAndSettings)
{
    inShop([](const pw::Ref<shopdemo::ShopLib>& shop, const pw::Ref<pw::IDataBase>& db) {
        pw::Ref<Datas> set = customersInViewV(shop, db);
        set->fInit(set->fClass(), set->DataSource(), "Name", 3, "V", true);
        Variant bytes = set->SerializeToStream();
        ASSERT_TRUE(bytes.isArray());
        auto back = pw::refCast<Datas>(Lib().NewInstance("keelbase.datas"));
        ASSERT_TRUE(back);
        back->DeserializeFromStream(bytes);
        EXPECT_EQ(back->fClass().get(), set->fClass().get());
        EXPECT_EQ(back->fPrimaryKey(), "Name");
        EXPECT_EQ(back->fProps(), 3);
        EXPECT_EQ(back->fViewName(), "V");
        EXPECT_TRUE(back->fIsOnFly());
        ASSERT_TRUE(back->fDataSource());
        EXPECT_EQ(back->Count(), 3);
        EXPECT_EQ(nameOf(back->Item(Variant("O'Brien"))), "O'Brien");

        pw::Ref<Datas> none = Lib().NewNullDatas();
        auto nullBack = pw::refCast<Datas>(Lib().NewInstance("keelbase.datas"));
        nullBack->DeserializeFromStream(none->SerializeToStream());
        EXPECT_TRUE(nullBack->fIsNull());
    });
}

TEST_P(DatasTest, HostileKeysFindOnlyWhatTheyAskFor)
{
    inShop([](const pw::Ref<shopdemo::ShopLib>& shop, const pw::Ref<pw::IDataBase>& db) {
        const int32_t canary = shoprows::canaryRows(db);
        pw::Ref<Datas> set = customersInViewV(shop, db);
        pw::Ref<shopdemo::ShopClass> customer = datatest::shopClass(shop, "Customer");
        Variant nameProp(customer->host()->Props()->Item(Variant("Name"), qoPropsViaKey));
        for (const char* key : {"k'", "' OR '1'='1", "{x' OR 'a'='a}", "Ann' OR V_Name <> '"}) {
            SCOPED_TRACE(key);
            EXPECT_FALSE(set->Item(Variant(QString::fromUtf8(key))));
            EXPECT_FALSE(set->Contains(Variant(QString::fromUtf8(key))));
            pw::Ref<Condition> asked =
                Lib().NewCondition(Variant("V_Name"), Variant("V_Name"), 0, Variant(QString::fromUtf8(key)));
            EXPECT_FALSE(set->Find(Variant(pw::Ref<pw::Object>(asked))));
        }
        // A key column that fails the name check is no key column.
        for (const char* column : {"Name] = 'x' OR [Name", "Name = 'Ann' OR 1", "Na;me"}) {
            pw::Ref<Datas> bad = customersInViewV(shop, db, column);
            EXPECT_EQ(bad->fKeyField(), "") << column;
            EXPECT_FALSE(bad->Item(Variant("Ann"))) << column;
            EXPECT_FALSE(bad->Find(Variant("Ann"))) << column;
        }
        pw::Ref<Datas> badView = Lib().NewDatas(Variant(pw::Ref<pw::IClass>(customer)), Variant(set->DataSource()),
                                                Variant("Name"), Variant(3), Variant("V_Name = 'Ann' OR V"));
        EXPECT_FALSE(badView->Item(Variant("x")));
        EXPECT_EQ(shoprows::canaryRows(db), canary);
    });
}

TEST_P(DatasTest, DataObjectsThatDropTheSetLetTheCallFinish)
{
    inShop([](const pw::Ref<shopdemo::ShopLib>& shop, const pw::Ref<pw::IDataBase>& db) {
        pw::Ref<shopdemo::ShopClass> customer = datatest::shopClass(shop, "Customer");
        // Item: the object drops the last reference to the set and its
        // record set.
        {
            pw::Ref<Datas> set = customersInViewV(shop, db);
            Datas* raw = set.get();
            customer->onReadFromRs_ = [&] { set = nullptr; };
            EXPECT_EQ(nameOf(raw->Item(Variant("Cy"))), "Cy");
            EXPECT_FALSE(set);
        }
        // Enumeration: the object drops the enumerator and the set.
        {
            pw::Ref<Datas> set = customersInViewV(shop, db);
            pw::Ref<pw::IEnumerator> walk = set->GetEnumerator();
            pw::IEnumerator* raw = walk.get();
            customer->onReadFromRs_ = [&] {
                set = nullptr;
                walk = nullptr;
            };
            ASSERT_TRUE(raw->MoveNext());
            EXPECT_EQ(nameOf(pw::refCast<pw::IData>(raw->Current().toObject())), "Ann");
        }
        customer->onReadFromRs_ = nullptr;
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, DatasTest, ::testing::Values(false, true), shoprows::engineName);
