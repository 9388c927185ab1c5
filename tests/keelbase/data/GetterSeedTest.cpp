// Select query trees over Shop's rows, one suite on both engines: the one
// command a tree sends, the holders it fills, the key pairs that relate,
// failures that run nothing, persistence, hostile seeds and class hosts that
// drop the tree while it calls them.

#include "ShopRowsSupport.h"

#include "keelbase/core/ErrInfo.h"
#include "keelbase/data/query/ADOShape.h"
#include "keelbase/data/query/Condition.h"
#include "keelbase/data/query/ConditionClause.h"
#include "keelbase/data/query/QueryStatics.h"
#include "keelbase/data/query/SelectList.h"
#include "keelbase/data/query/Sort.h"
#include "keelbase/data/results/Datas.h"
#include "keelbase/data/results/GetterSeed.h"
#include "platform/data/Engine.h"
#include "platform/data/ShapeCommand.h"

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Variant;

namespace {

// Property identifiers are single bits: the same number names one property for GetValue and,
// joined with |, makes a selection. Name alone is selection 2.
constexpr int32_t kName = 2;
// The five Orders bits add up to 31, the selection ordersHolder passes; kPrice | kOrderDate is 4 +
// 8 = 12.
constexpr int32_t kOrderId = 1, kCustId = 2, kPrice = 4, kOrderDate = 8, kNote = 16;

// Gathers what the tests need to build seeds on Shop's classes and to work out the SELECT text
// they expect. It must be built after the recording connection is put into the library, as
// inRecordedShop does.
struct Shop {
    pw::Ref<shopdemo::ShopLib> lib;
    pw::Ref<shopdemo::ShopClass> customer, orders;
    pw::Ref<qoTable> customerTable, ordersTable;

    explicit Shop(const pw::Ref<shopdemo::ShopLib>& shop)
        : lib(shop), customer(datatest::shopClass(shop, "Customer")), orders(datatest::shopClass(shop, "Orders"))
    {
        Variant c("Customer"), o("Orders");
        customerTable = shop->AllTables()->Item(c);
        ordersTable = shop->AllTables()->Item(o);
    }
    // Each class reads the table of its own name.
    pw::Ref<qoTable> tableOf(const pw::Ref<shopdemo::ShopClass>& cls) const
    {
        // The lookup goes by name at call time, so it also serves classes registered later, such
        // as Staff, provided a table of the same name is in AllTables. The hostile names test
        // relies on it finding the same table object that ordersTable holds.
        Variant name(cls->Name());
        return lib->AllTables()->Item(name);
    }
    Variant prop(const pw::Ref<shopdemo::ShopClass>& cls, const char* name) const
    {
        return Variant(cls->host()->Props()->Item(Variant(QString::fromUtf8(name)), qoPropsViaKey));
    }
    // Builds a seed for one class. A missing holder leaves the seed to make its own on GetIt; a
    // given one is filled in place. A selection of 0 asks for the full set of properties, as the
    // Staff query in the key test shows. The view name, sixth in the factory's list, is left
    // missing, and the class's table comes last.
    pw::Ref<GetterSeed> seed(const pw::Ref<shopdemo::ShopClass>& cls, const Variant& holder, int32_t props,
                             const Variant& condition = Variant::missing(),
                             const Variant& sort = Variant::missing()) const
    {
        return Lib().NewGetterSeed(Variant(pw::Ref<pw::IClass>(cls)), holder, Variant(props), condition, sort,
                                   Variant::missing(), Variant(pw::Ref<pw::Object>(tableOf(cls))));
    }
    // The SELECT text the class's host writes for a seed of these settings.
    QString select(const pw::Ref<shopdemo::ShopClass>& cls, int32_t props, Variant condition = Variant::missing(),
                   Variant sort = Variant::missing()) const
    {
        Variant top = Variant::missing();
        Variant index(tableOf(cls)->Index());
        // The expected text comes from the class host itself, so comparing it with a recorded
        // statement shows which settings the seed passed on, on either engine, and not that the
        // SQL wording is right. Selection, condition, sort and table must match the ones given to
        // seed().
        return cls->host()->GetSelectSQL(false, top, false, props, Variant::missing(), condition, Variant::missing(),
                                         sort, {}, index);
    }
};

Variant holderOf(const pw::Ref<pw::Object>& o) { return Variant(o); }

// A set that already has its key, its selection of 31 and its view name but no class and no rows.
// GetIt has to supply the last two and leave the others alone, which the one child test checks.
pw::Ref<Datas> ordersHolder() { return Lib().NewDatas(Variant(), Variant(), Variant("OrderID"), Variant(31), Variant("")); }

// Gives the word Nothing for a null holder or one that is not IData, so a failed read shows up as
// a text mismatch instead of a null dereference.
QString nameIn(const pw::Ref<pw::Object>& holder)
{
    auto data = pw::refCast<pw::IData>(holder);
    return data ? data->GetValue(kName).toString() : QStringLiteral("Nothing");
}

// Runs every test body against the rows of ShopRowsTest, once for each engine parameter. Tests get
// a connection that notes each statement's text in texts, which is how they can tell that nothing
// was sent.
class GetterSeedTest : public shoprows::ShopRowsTest {
protected:
    // Runs f with a recording connection on the Shop tables.
    void inRecordedShop(const std::function<void(Shop&, const pw::Ref<shoprows::RecordingDataBase>&)>& f)
    {
        inShop([&](const pw::Ref<shopdemo::ShopLib>& lib, const pw::Ref<pw::IDataBase>& db) {
            // The recorder wraps the real connection and is installed before Shop is built and
            // before f makes a seed, so the seeds' statements pass through it.
            auto recording = pw::makeRef<shoprows::RecordingDataBase>(db);
            shopdemo::useDatabase(lib, recording);
            Shop shop(lib);
            f(shop, recording);
        });
    }

    // Staff, a class of the test's own beside Shop's: a text key Login and
    // an object-valued property Boss, stored as the boss's login in the
    // column Boss_Login. Property identifiers relate it to itself both ways.
    pw::Ref<shopdemo::ShopClass> addStaff(Shop& shop, const pw::Ref<pw::IDataBase>& db)
    {
        // The table is made over a separate engine connection on the same configuration. That
        // keeps these statements out of the recorder's texts and does not open the recorded
        // connection, whose state the calling test examines.
        auto engine = pw::data::makeEngine(rows_->config().engine);
        QString error;
        EXPECT_TRUE(engine->open(rows_->config(), &error)) << error.toStdString();
        // Ann has no boss, bo and o'neil answer to ann, and cy answers to o'neil. The login with a
        // quote makes one relation depend on a key value that needs escaping in SQL text.
        for (const char* statement :
             {"CREATE TABLE t_staff (staffid INTEGER PRIMARY KEY, login VARCHAR(20) NOT NULL, boss_login VARCHAR(20))",
              "INSERT INTO t_staff VALUES (1, 'ann', NULL)", "INSERT INTO t_staff VALUES (2, 'bo', 'ann')",
              "INSERT INTO t_staff VALUES (3, 'o''neil', 'ann')", "INSERT INTO t_staff VALUES (4, 'cy', 'o''neil')"}) {
            auto r = engine->run(QString::fromUtf8(statement));
            EXPECT_TRUE(r.succeeded) << statement << ": " << r.errorText.toStdString();
        }
        engine->close();

        auto staff = pw::makeRef<shopdemo::ShopClass>(pw::Ref<pw::ILib>(shop.lib), QStringLiteral("Staff"),
                                                      QStringLiteral("T_Staff"));
        pw::Ref<qoProps> props = Lib().NewqoProps(Variant(pw::Ref<pw::IClass>(staff)));
        // The test's identifiers 1, 2 and 4 follow the order of these three Add calls: StaffID,
        // Login, Boss. Adding a property between them would shift the constants there.
        props->Add(Lib().NewqoProp(QStringLiteral("StaffID"), Variant("StaffID"), Variant::missing(),
                                   Variant::missing(), Variant(1)));
        props->Add(Lib().NewqoProp(QStringLiteral("Login"), Variant("Login"), Variant::missing(), Variant::missing(),
                                   Variant(0)));
        // The last argument is the data type: 0 marks Login as plain and 6 marks Boss as
        // object-valued. The key test depends on exactly this pair of types.
        props->Add(
            Lib().NewqoProp(QStringLiteral("Boss"), Variant(""), Variant::missing(), Variant::missing(), Variant(6)));
        staff->host()->props_ = props;
        // Both registrations are needed: the class list lets the library know Staff, and the
        // AllTables entry below is what tableOf finds by the class's name.
        shop.lib->shopClasses()->classes_.push_back(staff);
        pw::Ref<qoTable> table = Lib().NewqoTable(Variant("Staff"), Variant("T_Staff"));
        shop.lib->AllTables()->Add(table);
        // The caller passes the recorder, so statements on Staff are noted just like those on
        // Shop's own tables.
        table->SetDataBase(db);
        return staff;
    }
};

}  // namespace

TEST_P(GetterSeedTest, ASeedWithoutChildrenRunsThePlainSelectAndMakesItsHolder)
{
    inRecordedShop([](Shop& shop, const pw::Ref<shoprows::RecordingDataBase>& db) {
        // Comparison 0 is equality, so this asks for ID = 2, the customer O'Brien. The quote in
        // that name is data read back, not part of the query.
        Variant second(Lib().NewConditionEx(shop.prop(shop.customer, "ID"), 0, Variant(2)));
        pw::Ref<GetterSeed> seed = shop.seed(shop.customer, Variant::missing(), 0, second);
        ASSERT_TRUE(seed->GetIt());
        // Comparing the whole list checks both the text and that exactly one statement was sent.
        EXPECT_EQ(db->texts, QStringList({shop.select(shop.customer, 0, second)}));
        EXPECT_FALSE(db->texts.value(0).contains("SHAPE"));
        EXPECT_EQ(nameIn(seed->Result()), "O'Brien");
        EXPECT_FALSE(seed->LastError());
        // Again: the same holder is read anew.
        pw::Ref<pw::Object> holder = seed->Result();
        EXPECT_TRUE(seed->GetIt());
        EXPECT_EQ(seed->Result().get(), holder.get());

        // No rows: false, and no holder is made.
        Variant none(Lib().NewConditionEx(shop.prop(shop.customer, "ID"), 0, Variant(99)));
        pw::Ref<GetterSeed> empty = shop.seed(shop.customer, Variant::missing(), 0, none);
        EXPECT_FALSE(empty->GetIt());
        EXPECT_FALSE(empty->Result());
        // An empty result is reported in two ways, by the false return and by LastError; no error
        // is raised to the caller.
        ASSERT_TRUE(empty->LastError());

        Variant errors;
        // IsError answers false after a good run but still hands back an ErrInfos object through
        // its argument, so a caller can use the list without a null check.
        EXPECT_FALSE(seed->IsError(errors));
        EXPECT_TRUE(pw::refCast<ErrInfos>(errors.toObject()));
    });
}

// "Note = 'pens' AND OrderID = <a value the literal check refuses>" must not
// become "Note = 'pens'": no statement runs at all.
TEST_P(GetterSeedTest, ARefusedConditionRunsNoStatementRatherThanAWiderOne)
{
    inRecordedShop([](Shop& shop, const pw::Ref<shoprows::RecordingDataBase>& db) {
        auto variantOf = [](const auto& o) { return Variant(pw::Ref<pw::Object>(o)); };
        Variant pens(Lib().NewConditionEx(shop.prop(shop.orders, "Note"), 0, Variant("pens")));
        // Building this condition does not fail even though the value is no number for OrderID.
        // The refusal has to survive until GetIt, through whichever way the condition is joined to
        // pens below.
        Variant refusedId(Lib().NewConditionEx(shop.prop(shop.orders, "OrderID"), 0, Variant("1 OR 1=1")));
        pw::Ref<ConditionClause> byAppendEx = Lib().NewConditionClause();
        byAppendEx->Append(pens);
        byAppendEx->AppendEx("OrderID", "OrderID", 0, Variant("x"), 1);
        pw::Ref<ConditionClause> byAppend = Lib().NewConditionClause();
        byAppend->Append(pens);
        byAppend->Append(refusedId);
        pw::Ref<ConditionClause> byInList = Lib().NewConditionClause();
        byInList->Append(pens);
        // Comparison 6 takes a list. The entry 101 is acceptable and the second is not, so one bad
        // entry must stop the statement instead of being left out of the list.
        byInList->AppendEx("OrderID", "OrderID", 6, Variant(pw::Array::fromList({Variant(101), Variant("1 OR 1=1")})), 1);
        pw::Ref<Condition> pensCondition = pw::refCast<Condition>(pens.toObject());
        const struct {
            const char* what;
            Variant condition;
        } cases[] = {
            {"AppendEx", variantOf(byAppendEx)},
            {"Append", variantOf(byAppend)},
            {"an IN list", variantOf(byInList)},
            {"Condition.Append", variantOf(pensCondition->Append(refusedId))},
            {"a date", Variant(Lib().NewConditionEx(shop.prop(shop.orders, "OrderDate"), 0, Variant("x")))},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Texts are cleared for each case so that a statement sent by one way of joining is
            // not blamed on the next.
            db->texts.clear();
            pw::Ref<GetterSeed> seed = shop.seed(shop.orders, Variant::missing(), 0, c.condition);
            EXPECT_FALSE(seed->GetIt());
            EXPECT_FALSE(seed->Result());
            EXPECT_EQ(db->texts, QStringList());
        }
        // The same list without the refused entry runs and finds the pens.
        pw::Ref<ConditionClause> good = Lib().NewConditionClause();
        good->Append(pens);
        pw::Ref<GetterSeed> seed = shop.seed(shop.orders, Variant::missing(), 0, variantOf(good));
        EXPECT_TRUE(seed->GetIt());
        EXPECT_EQ(db->texts.size(), 1);
    });
}

TEST_P(GetterSeedTest, OneChildSendsOneShapeCommandAndFillsBothHolders)
{
    inRecordedShop([this](Shop& shop, const pw::Ref<shoprows::RecordingDataBase>& db) {
        // Sorting by ID puts Ann, customer 1, in the first row, and the root's holder takes that
        // row.
        Variant byId(Lib().NewSortEx(shop.prop(shop.customer, "ID"), 1));
        pw::Ref<GetterSeed> root = shop.seed(shop.customer, Variant::missing(), kName, Variant::missing(), byId);
        pw::Ref<Datas> orders = ordersHolder();
        // The child asks for 12, price and date, and the root only for the name, so neither
        // selection includes the column it is related by. The seeds must add ID and CustID
        // themselves.
        pw::Ref<GetterSeed> child = shop.seed(shop.orders, holderOf(orders), kPrice | kOrderDate);
        root->AppendChild(Variant("ID"), Variant("CustID"), child);
        ASSERT_TRUE(root->GetIt()) << (root->LastError() ? root->LastError()->Description().toStdString() : "");

        // The widened queries: the parent selects ID, the child CustID.
        QString parent = shop.select(shop.customer, kName, Variant::missing(), byId);
        QString sub = shop.select(shop.orders, kPrice | kOrderDate);
        // EnsureSelectColumn changes the text in place, so both queries must be widened before
        // they go into the expected shape.
        EnsureSelectColumn(parent, "ID");
        EnsureSelectColumn(sub, "CustID");
        EXPECT_TRUE(parent.contains("ID")) << parent.toStdString();
        pw::Ref<ADOShape> expected = Lib().NewADOShape(parent);
        // The alias is Rs and the child's position counted from zero, so the first child is Rs0;
        // the next test expects Rs1 and Rs2 for its later children.
        expected->AppendChild(sub, "ID", "CustID", "Rs0");
        ASSERT_EQ(db->texts.size(), 1);
        // The statement's text is the command, outer blanks aside.
        EXPECT_EQ(db->texts[0], expected->ToClause().trimmed());

        // Each component query runs once on the engine.
        auto engine = pw::data::makeEngine(rows_->config().engine);
        QString error;
        ASSERT_TRUE(engine->open(rows_->config(), &error)) << error.toStdString();
        QStringList ran;
        // The shape command is taken apart and each plain query goes to this callback. Collecting
        // them in ran shows that the parent runs first, then the child, with no query repeated for
        // each parent row.
        auto r = pw::data::runShapeCommand(db->texts[0], [&](const QString& one) {
            ran << one;
            return engine->run(one);
        });
        EXPECT_TRUE(r.succeeded);
        EXPECT_EQ(ran, QStringList({parent, sub}));

        // Ann, the first row, with her two orders; the set keeps its own key,
        // selection and view name and takes the class and the chapter.
        EXPECT_EQ(nameIn(root->Result()), "Ann");
        EXPECT_EQ(orders->fClass().get(), static_cast<pw::IClass*>(shop.orders.get()));
        EXPECT_EQ(orders->fPrimaryKey(), "OrderID");
        // The holder keeps 31 although the child seed asked for 12: the seed's selection shapes
        // the query, not the settings of a set that was passed in.
        EXPECT_EQ(orders->fProps(), 31);
        ASSERT_EQ(orders->Count(), 2);
        double total = 0;
        for (const Variant& order : pw::each(orders->GetEnumerator()))
            total += pw::refCast<pw::IData>(order.toObject())->GetValue(kPrice).toDouble();
        EXPECT_EQ(total, 15.5);
        EXPECT_EQ(child->Result().get(), static_cast<pw::Object*>(orders.get()));
    });
}

TEST_P(GetterSeedTest, ThreeChildrenFillThreeHoldersAndAnEmptyChapterKeepsItsHolder)
{
    inRecordedShop([](Shop& shop, const pw::Ref<shoprows::RecordingDataBase>& db) {
        Variant ann(Lib().NewConditionEx(shop.prop(shop.customer, "ID"), 0, Variant(1)));
        pw::Ref<GetterSeed> root = shop.seed(shop.customer, Variant::missing(), 0, ann);
        // Comparisons 2 and 4 split Ann's two orders at a price of 10, one on either side. The
        // third child has no condition and gets both, hence the counts 1, 1 and 2.
        Variant dear(Lib().NewConditionEx(shop.prop(shop.orders, "Price"), 2, Variant(10)));
        Variant cheap(Lib().NewConditionEx(shop.prop(shop.orders, "Price"), 4, Variant(10)));
        std::vector<pw::Ref<Datas>> holders;
        for (const Variant& condition : {dear, cheap, Variant::missing()}) {
            holders.push_back(ordersHolder());
            // All three children use the same key pair and class and differ only in condition and
            // holder, so a mix-up between chapters would show in the counts.
            root->AppendChild(Variant("ID"), Variant("CustID"), shop.seed(shop.orders, holderOf(holders.back()), 0, condition));
        }
        ASSERT_TRUE(root->GetIt());
        ASSERT_EQ(db->texts.size(), 1);
        for (const char* alias : {"AS Rs0", "AS Rs1", "AS Rs2"}) EXPECT_TRUE(db->texts[0].contains(alias)) << alias;
        EXPECT_EQ(holders[0]->Count(), 1);
        EXPECT_EQ(holders[1]->Count(), 1);
        EXPECT_EQ(holders[2]->Count(), 2);

        // Cy has no orders: the tree still answers true, the holder stays blank.
        Variant cy(Lib().NewConditionEx(shop.prop(shop.customer, "ID"), 0, Variant(3)));
        pw::Ref<GetterSeed> lonely = shop.seed(shop.customer, Variant::missing(), 0, cy);
        pw::Ref<Datas> none = ordersHolder();
        lonely->AppendChild(Variant("ID"), Variant("CustID"), shop.seed(shop.orders, holderOf(none), 0));
        EXPECT_TRUE(lonely->GetIt());
        EXPECT_EQ(nameIn(lonely->Result()), "Cy");
        // Without a matching order the set is not given a data source, so callers must expect a
        // blank holder even though GetIt returned true.
        EXPECT_FALSE(none->fDataSource());
    });
}

TEST_P(GetterSeedTest, PropertyIdentifierKeysRelateByTheirDataTypes)
{
    inRecordedShop([this](Shop& shop, const pw::Ref<shoprows::RecordingDataBase>& db) {
        // Two plain properties do not relate: false before anything runs,
        // and the connection is never even opened.
        ASSERT_FALSE(db->IsActivate());
        pw::Ref<GetterSeed> plain = shop.seed(shop.customer, Variant::missing(), 0);
        // Keys given as numbers are property identifiers, 2 for Name and 16 for Note, unlike the
        // column names used as text elsewhere. They go through a check of data types before a
        // query is made.
        plain->AppendChild(Variant(kName), Variant(kNote), shop.seed(shop.orders, Variant::missing(), 0));
        EXPECT_FALSE(plain->GetIt());
        EXPECT_TRUE(db->texts.isEmpty());
        EXPECT_FALSE(db->IsActivate());
        EXPECT_FALSE(plain->Result());
        ASSERT_TRUE(plain->LastError());

        // Staff is added only after the checks above, which need a connection that is not yet
        // active.
        const pw::Ref<shopdemo::ShopClass> staff = addStaff(shop, db);
        const int32_t kStaffId = 1, kLogin = 2, kBoss = 4;
        // The condition on StaffID narrows the root to one person, so the related holder can be
        // compared with that person's boss or reports alone.
        auto staffWith = [&](int32_t id, const Variant& holder) {
            Variant one(Lib().NewConditionEx(shop.prop(staff, "StaffID"), 0, Variant(id)));
            return shop.seed(staff, holder, 0, one);
        };
        auto login = [](const Variant& data) {
            auto d = pw::refCast<pw::IData>(data.toObject());
            return d ? d->GetValue(kLogin).toString() : QStringLiteral("Nothing");
        };

        // Plain parent property (0), object-valued child property (6): a
        // boss with the staff whose Boss she is.
        for (const auto& [boss, reports] :
             std::vector<std::pair<int32_t, QStringList>>{{1, {"bo", "o'neil"}}, {3, {"cy"}}}) {
            db->texts.clear();
            pw::Ref<Datas> holder = Lib().NewDatas(Variant(), Variant(), Variant("StaffID"), Variant(0), Variant(""));
            pw::Ref<GetterSeed> root = staffWith(boss, Variant::missing());
            // Login is identifier 2 on the parent and Boss identifier 4 on the child. The
            // object-valued side is turned into its stored column, so the command relates Login to
            // Boss_Login.
            root->AppendChild(Variant(kLogin), Variant(kBoss),
                              shop.seed(staff, Variant(pw::Ref<pw::Object>(holder)), 0));
            ASSERT_TRUE(root->GetIt()) << (root->LastError() ? root->LastError()->Description().toStdString() : "");
            ASSERT_EQ(db->texts.size(), 1);
            EXPECT_TRUE(db->texts[0].contains("RELATE Login TO Boss_Login")) << db->texts[0].toStdString();
            // The child query has no condition and reads the whole of T_Staff; picking the reports
            // is left to the relation. With boss 1 that leaves bo and o'neil out of four rows.
            EXPECT_TRUE(db->texts[0].contains("{SELECT StaffID,Login,Boss_Login FROM T_Staff}"))
                << db->texts[0].toStdString();
            QStringList seen;
            for (const Variant& one : pw::each(holder->GetEnumerator())) seen << login(one);
            // The child has no sort, so the engine may return the rows in any order; sorting the
            // logins makes the comparison stable.
            seen.sort();
            EXPECT_EQ(seen, reports) << boss;
        }

        // Object-valued parent property (6), plain child property (0): one of
        // the staff with their boss; no boss relates nothing.
        for (const auto& [who, boss] :
             std::vector<std::pair<int32_t, QString>>{{4, "o'neil"}, {2, "ann"}, {1, "Nothing"}}) {
            db->texts.clear();
            pw::Ref<GetterSeed> root = staffWith(who, Variant::missing());
            // Selection 1 | 2 is 3, so the boss is read without Boss. No holder is given, so the
            // seed makes one only when a boss is found, and login then reads Nothing for ann.
            pw::Ref<GetterSeed> up = shop.seed(staff, Variant::missing(), kStaffId | kLogin);
            root->AppendChild(Variant(kBoss), Variant(kLogin), up);
            ASSERT_TRUE(root->GetIt()) << (root->LastError() ? root->LastError()->Description().toStdString() : "");
            ASSERT_EQ(db->texts.size(), 1);
            EXPECT_TRUE(db->texts[0].contains("RELATE Boss_Login TO Login")) << db->texts[0].toStdString();
            // The root must be found in all three rounds: 4 is cy with boss o'neil, 2 is bo with
            // boss ann, and 1 is ann, whose empty Boss_Login matches no one yet still leaves GetIt
            // true.
            EXPECT_EQ(login(Variant(root->Result())), who == 4 ? "cy" : who == 2 ? "bo" : "ann");
            EXPECT_EQ(login(Variant(up->Result())), boss) << who;
        }
        EXPECT_TRUE(db->IsActivate());
        (void)kCustId;
        (void)kOrderDate;
    });
}

TEST_P(GetterSeedTest, CyclesAndMissingDatabasesRunNothing)
{
    inRecordedShop([](Shop& shop, const pw::Ref<shoprows::RecordingDataBase>& db) {
        pw::Ref<GetterSeed> a = shop.seed(shop.customer, Variant::missing(), 0);
        pw::Ref<GetterSeed> b = shop.seed(shop.orders, Variant::missing(), 0);
        a->AppendChild(Variant("ID"), Variant("CustID"), b);
        // This closes the loop: a has b as child and b has a. GetIt must detect it from either end
        // and return false instead of descending without end.
        b->AppendChild(Variant("CustID"), Variant("ID"), a);
        EXPECT_FALSE(a->GetIt());
        EXPECT_FALSE(b->GetIt());
        ASSERT_TRUE(a->LastError());
        // Taking a out of b's children breaks the loop, which has to happen before b can serve as
        // a child again below.
        b->Children()->Clear();
        // One seed under two parents is no cycle.
        pw::Ref<GetterSeed> twice = shop.seed(shop.customer, Variant::missing(), 0);
        twice->AppendChild(Variant("ID"), Variant("CustID"), b);
        twice->AppendChild(Variant("ID"), Variant("CustID"), b);
        EXPECT_TRUE(twice->GetIt());
        // A count of one covers the whole test so far: the two cyclic attempts sent nothing, and
        // the root with b listed twice sent a single command.
        EXPECT_EQ(db->texts.size(), 1);

        shopdemo::useDatabase(shop.lib, nullptr);
        pw::Ref<GetterSeed> nowhere = shop.seed(shop.customer, Variant::missing(), 0);
        // A missing database is raised as an error, unlike the cycle above, which only makes GetIt
        // return false. Here the seed can still be built because its table is passed.
        EXPECT_EQ(testsupport::errorOf([&] { nowhere->GetIt(); }), pw::err::kObjectNotSet);
        EXPECT_EQ(testsupport::errorOf([&] {
                      // With neither a table nor a database to fall back on, the factory itself
                      // raises the error, before there is a seed to call.
                      Lib().NewGetterSeed(Variant(pw::Ref<pw::IClass>(shop.customer)), Variant::missing(), Variant(0));
                  }),
                  pw::err::kObjectNotSet);
    });
}

TEST_P(GetterSeedTest, PersistenceFindsTheClassAndTheRegisteredDatabaseAgain)
{
    inRecordedShop([](Shop& shop, const pw::Ref<shoprows::RecordingDataBase>& db) {
        // Registration must come before the stream is read, because the restored seed gets its
        // connection by looking among the registered databases.
        Lib().DataBase()->DataBases()->Add(pw::Ref<pw::IDataBase>(db));
        pw::Ref<GetterSeed> root = shop.seed(shop.customer, Variant::missing(), kName);
        root->LetName("customers");
        root->AppendChild(Variant("ID"), Variant("CustID"), shop.seed(shop.orders, holderOf(ordersHolder()), 0));
        auto back = pw::refCast<GetterSeed>(Lib().NewInstance("keelbase.getterseed"));
        ASSERT_TRUE(back);
        back->DeserializeFromStream(root->SerializeToStream());
        EXPECT_EQ(back->Name(), "customers");
        EXPECT_EQ(back->fClass().get(), static_cast<pw::IClass*>(shop.customer.get()));
        // The same recorder object must come back, not merely an equal connection, so the restored
        // tree's statements are still noted.
        EXPECT_EQ(back->fDataBase().get(), static_cast<pw::IDataBase*>(db.get()));
        ASSERT_EQ(back->Children()->Count(), 1);
        pw::Ref<GetterSeed> child = back->Children()->fChild(0);
        EXPECT_EQ(child->fClass().get(), static_cast<pw::IClass*>(shop.orders.get()));
        // The child's side of the key pair travels with the child seed, so it has to be stored
        // along with the tree for the relation to work again.
        EXPECT_EQ(child->fKey().toString(), "CustID");
        EXPECT_TRUE(back->GetIt());
        EXPECT_EQ(nameIn(back->Result()), "Ann");

        // A stored seed whose database is not registered here has none.
        Variant at(0);
        // Index 0 is the recorder only because it is the sole entry added here; a database
        // registered ahead of it would make this remove the wrong one.
        Lib().DataBase()->DataBases()->Remove(at);
        auto stranger = pw::refCast<GetterSeed>(Lib().NewInstance("keelbase.getterseed"));
        stranger->DeserializeFromStream(root->SerializeToStream());
        // Reading the stream succeeds without the database; the gap shows only when GetIt is
        // called and raises kObjectNotSet.
        EXPECT_FALSE(stranger->fDataBase());
        EXPECT_EQ(testsupport::errorOf([&] { stranger->GetIt(); }), pw::err::kObjectNotSet);
    });
}

TEST_P(GetterSeedTest, HostileSeedsFindOnlyWhatTheyAskForOrRunNothing)
{
    inRecordedShop([](Shop& shop, const pw::Ref<shoprows::RecordingDataBase>& db) {
        const int32_t canary = shoprows::canaryRows(db);
        // Counting the canary rows goes through the same connection, so its statement is cleared
        // before the seeds are measured.
        db->texts.clear();
        // Hostile values are literals: they find nothing.
        for (const char* value : {"k'", "' OR '1'='1", "{x' OR 'a'='a}", "x'; DELETE FROM canary; --"}) {
            Variant asked(Lib().NewConditionEx(shop.prop(shop.customer, "Name"), 0, Variant(QString::fromUtf8(value))));
            pw::Ref<GetterSeed> seed = shop.seed(shop.customer, Variant::missing(), 0, asked);
            EXPECT_FALSE(seed->GetIt()) << value;
        }
        // All four statements did run: the values were sent as quoted literals and matched no
        // customer. False here means no rows, whereas below it means that no text was made.
        EXPECT_EQ(db->texts.size(), 4);
        db->texts.clear();
        // Hostile names make no text at all.
        Variant badField(Lib().NewCondition(Variant("Name] OR 1=1 --"), Variant("UserName OR 1=1"), 0, Variant("x")));
        Variant badSort(Lib().NewSort(Variant("ID; DROP TABLE canary"), Variant("ID; DROP TABLE canary")));
        EXPECT_FALSE(shop.seed(shop.customer, Variant::missing(), 0, badField)->GetIt());
        EXPECT_FALSE(shop.seed(shop.customer, Variant::missing(), 0, Variant::missing(), badSort)->GetIt());
        pw::Ref<GetterSeed> keyed = shop.seed(shop.customer, Variant::missing(), 0);
        // The parent key is given as text and would be written into the RELATE part, so it has to
        // pass the same check of names as fields and sorts.
        keyed->AppendChild(Variant("ID; DELETE FROM canary"), Variant("CustID"), shop.seed(shop.orders, Variant::missing(), 0));
        EXPECT_FALSE(keyed->GetIt());
        for (const char* view : {"V; DROP TABLE canary", "V_ID FROM canary --", "[V]]"}) {
            pw::Ref<GetterSeed> viewed =
                Lib().NewGetterSeed(Variant(pw::Ref<pw::IClass>(shop.customer)), Variant::missing(), Variant(0),
                                    Variant::missing(), Variant::missing(), Variant(QString::fromUtf8(view)),
                                    Variant(pw::Ref<pw::Object>(shop.customerTable)));
            EXPECT_FALSE(viewed->GetIt()) << view;
        }
        for (const char* table : {"Orders; DELETE FROM Orders", "Orders]--", "T_Orders WHERE 1=1 --"}) {
            // The change reaches the seed because tableOf finds this same table; the seed is built
            // after each new name is set.
            shop.ordersTable->LetNameInDB(QString::fromUtf8(table));
            EXPECT_FALSE(shop.seed(shop.orders, Variant::missing(), 0)->GetIt()) << table;
        }
        // The real name goes back onto the shared table so that nothing later in the shop reads
        // from the last bad one.
        shop.ordersTable->LetNameInDB("T_Orders");
        // This check must precede the canary count below, which sends a statement of its own
        // through the recorder.
        EXPECT_TRUE(db->texts.isEmpty()) << db->texts.join("\n").toStdString();
        EXPECT_EQ(shoprows::canaryRows(db), canary);
    });
}

TEST_P(GetterSeedTest, HostsThatDropTheTreeLetTheCallFinish)
{
    inRecordedShop([](Shop& shop, const pw::Ref<shoprows::RecordingDataBase>&) {
        // Each round releases the tree at a different point: 0 while the SELECT is written, 1 when
        // the host reads data, 2 when the class reads from the recordset.
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            pw::Ref<GetterSeed> root = shop.seed(shop.customer, Variant::missing(), 0);
            pw::Ref<Datas> orders = ordersHolder();
            root->AppendChild(Variant("ID"), Variant("CustID"), shop.seed(shop.orders, holderOf(orders), 0));
            GetterSeed* raw = root.get();
            // Clearing root gives up the test's own reference while GetIt is still on the stack.
            // The call must hold the seed itself until it returns, and raw must not be used after
            // that.
            auto drop = [&] { root = nullptr; };
            if (row == 0) shop.customer->host()->onSelect_ = drop;
            if (row == 1) shop.customer->host()->onReadData_ = drop;
            if (row == 2) shop.customer->onReadFromRs_ = drop;
            EXPECT_TRUE(raw->GetIt());
            // An empty root proves that the hook really fired; without this, a hook that was not
            // reached would let the round pass unnoticed.
            EXPECT_FALSE(root);
            // The set is held by the test, so it outlives the tree. Its two orders show that the
            // child was still filled in although the root had been let go midway.
            EXPECT_EQ(orders->Count(), 2);
            // The hooks refer to root, a local of this round, so they must be removed before the
            // round ends or a later call would write to a dead variable.
            shop.customer->host()->onSelect_ = nullptr;
            shop.customer->host()->onReadData_ = nullptr;
            shop.customer->onReadFromRs_ = nullptr;
        }
    });
}

// The bool parameter chooses the engine, so each test above is listed twice, with engineName
// giving the suffix.
INSTANTIATE_TEST_SUITE_P(Engines, GetterSeedTest, ::testing::Values(false, true), shoprows::engineName);
