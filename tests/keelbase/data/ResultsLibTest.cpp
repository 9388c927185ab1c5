// Lib's rows of the result sets and the query trees, and the listing of
// every Lib row the data layer owns.

#include "DataTestSupport.h"

#include "keelbase/data/results/DataStatics.h"
#include "keelbase/data/results/Datas.h"
#include "keelbase/data/results/GetterSeed.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Variant;
using testsupport::onFreshThread;

// Every object made here is run through every row, so a cast or test that also accepts a
// neighbouring class fails just as one that refuses its own does.
TEST(ResultsLib, ConstructorsCastsAndTestsAsOneTable)
{
    datatest::withShop([](const pw::Ref<shopdemo::ShopLib>& shop) {
        Lib lib;
        pw::Ref<shopdemo::ShopClass> customer = datatest::shopClass(shop, "Customer");
        const Variant cls{pw::Ref<pw::IClass>(customer)};
        // The key "ID" and the view name "V" go in apart and come back joined as "V_ID" in the
        // fKeyField check below.
        pw::Ref<pw::Object> datas = lib.NewDatas(cls, Variant(), Variant("ID"), Variant(3), Variant("V"));
        pw::Ref<pw::Object> nullDatas = lib.NewNullDatas();
        pw::Ref<pw::Object> data = customer->NewInstance();
        Variant customerName("Customer");
        pw::Ref<qoTable> customerTable = shop->AllTables()->Item(customerName);
        const Variant table{pw::Ref<pw::Object>(customerTable)};
        // Arguments go by position: Variant::missing() holds the place of each one left out, so
        // that the table lands in the seventh.
        pw::Ref<pw::Object> seed = lib.NewGetterSeed(cls, Variant::missing(), Variant(2), Variant::missing(),
                                                     Variant::missing(), Variant::missing(), table);
        pw::Ref<pw::Object> seeds = lib.NewGetterSeeds();
        // The rows hold raw pointers and lambdas that capture by reference, so lib and the Refs
        // above must outlive the table.
        const struct {
            const char* name;
            // The objects this row must accept. "Datas" has two, because the null set is a Datas
            // as much as the filled one.
            std::vector<pw::Object*> own;
            std::function<pw::Object*(const Variant&)> cast;
            std::function<bool(const Variant&)> test;
        } cases[] = {
            {"Datas", {datas.get(), nullDatas.get()}, [&](const Variant& v) { return static_cast<pw::Object*>(lib.CDatas(v).get()); },
             [&](const Variant& v) { return lib.IsDatas(v); }},
            {"Data", {data.get()}, [&](const Variant& v) { return static_cast<pw::Object*>(lib.CData(v).get()); },
             [&](const Variant& v) { return lib.IsData(v); }},
            {"GetterSeed", {seed.get()},
             [&](const Variant& v) { return static_cast<pw::Object*>(lib.CGetterSeed(v).get()); },
             [&](const Variant& v) { return lib.IsGetterSeed(v); }},
            {"GetterSeeds", {seeds.get()},
             [&](const Variant& v) { return static_cast<pw::Object*>(lib.CGetterSeeds(v).get()); },
             [&](const Variant& v) { return lib.IsGetterSeeds(v); }},
        };
        // An object added above needs an entry here as well as in the own list of its row, or it
        // is never tried against the other classes.
        const std::vector<pw::Ref<pw::Object>> all{datas, nullDatas, data, seed, seeds};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            for (const auto& other : all) {
                // Membership goes by address. For the row "Data", the object data is its own and
                // must come back from the cast as the same pointer, while datas must give a null
                // pointer and no error.
                const bool own = std::find(c.own.begin(), c.own.end(), other.get()) != c.own.end();
                EXPECT_EQ(c.test(Variant(other)), own);
                EXPECT_EQ(c.cast(Variant(other)), own ? other.get() : nullptr);
            }
            // Values that hold no object of these classes: an empty value, a number, a text, a
            // null pointer and a left-out argument. The test has to answer false and the cast has
            // to come back empty for each.
            for (const Variant& v : {Variant(), Variant(5), Variant("x"), Variant(nullptr), Variant::missing()}) {
                EXPECT_FALSE(c.test(v));
                EXPECT_FALSE(c.cast(v));
            }
        }
        // The constructors hand their arguments on.
        auto set = pw::refCast<Datas>(datas);
        EXPECT_EQ(set->fKeyField(), "V_ID");
        EXPECT_EQ(set->fClass().get(), static_cast<pw::IClass*>(customer.get()));
        // fIsNull is what tells the two kinds of set apart, since IsDatas accepts both.
        EXPECT_TRUE(pw::refCast<Datas>(nullDatas)->fIsNull());
        EXPECT_EQ(pw::refCast<GetterSeed>(seed)->fClass().get(), static_cast<pw::IClass*>(customer.get()));
        // The table went in as an object and is read back as its index.
        EXPECT_EQ(pw::refCast<GetterSeed>(seed)->fTableIndex(), customerTable->Index());
        // The key column: the view name, "_" unless it ends in one, the key.
        EXPECT_EQ(Lib().NewDatas(cls, Variant(), Variant("ID"))->fKeyField(), "ID");
        // "Ord_" already ends in "_", so the result is "Ord_ID" and not "Ord__ID". The view name
        // is the fifth argument, so a fourth has to be written out to reach it.
        EXPECT_EQ(Lib().NewDatas(cls, Variant(), Variant("ID"), Variant(0), Variant("Ord_"))->fKeyField(), "Ord_ID");
        // DatasStatic: the cast and the class answers.
        Variant asValue(datas), text("x");
        EXPECT_EQ(lib.Datas()->Convert(asValue).get(), datas.get());
        // A text is no Datas, and Convert answers with an empty reference, as lib.CDatas does
        // above.
        EXPECT_FALSE(lib.Datas()->Convert(text));
        EXPECT_TRUE(lib.Datas()->IsTypeOf(asValue));
        EXPECT_EQ(lib.Datas()->Name(), "Datas");
        EXPECT_EQ(lib.Datas()->ToString(), "Keelbase.Datas");
        EXPECT_TRUE(lib.Datas()->WithInstanceMember());
        EXPECT_FALSE(lib.Datas()->Host());
        // NewInstance and NullInstance both give a Datas; the first must be an ordinary set and
        // the second a null one.
        EXPECT_FALSE(pw::refCast<Datas>(lib.Datas()->NewInstance())->fIsNull());
        EXPECT_TRUE(pw::refCast<Datas>(lib.Datas()->NullInstance())->fIsNull());
        EXPECT_FALSE(lib.Datas()->NewInstances());
    });
}

// Lower-case names must find their class, and the mixed-case "Keelbase.GetterSeed" must find the
// same one as "keelbase.getterseed", so the lookup may not depend on letter case.
TEST(ResultsLib, NewInstanceMakesEachClassByName)
{
    Lib lib;
    EXPECT_TRUE(lib.IsDatas(Variant(lib.NewInstance("keelbase.datas"))));
    EXPECT_TRUE(lib.IsGetterSeed(Variant(lib.NewInstance("keelbase.getterseed"))));
    EXPECT_TRUE(lib.IsGetterSeeds(Variant(lib.NewInstance("keelbase.getterseeds"))));
    // A seed made by name alone already answers Children() with a GetterSeeds collection, with
    // nothing set on it first.
    EXPECT_TRUE(lib.IsGetterSeeds(Variant(pw::refCast<GetterSeed>(lib.NewInstance("Keelbase.GetterSeed"))->Children())));
    // The static object is reached through lib.Datas(); asking for its class by name gives an
    // empty reference.
    EXPECT_FALSE(lib.NewInstance("keelbase.datasstatic"));
}

// Two Lib objects on one thread must hand out the same accessor objects, and a Lib on another
// thread must hand out different ones.
TEST(ResultsLib, AccessorsAreOnePerThread)
{
    onFreshThread([] {
        Lib lib, other;
        EXPECT_EQ(lib.Datas().get(), other.Datas().get());
        EXPECT_EQ(lib.data().get(), other.data().get());
        EXPECT_EQ(lib.Recordset().get(), other.Recordset().get());
        // These pointers are only compared, never followed, because the thread they come from may
        // have ended by then.
        pw::Object *datasThere = nullptr, *dataThere = nullptr, *recordsetThere = nullptr;
        // The inner thread starts after the outer one has fetched its accessors. It must have
        // finished when onFreshThread returns, as the three pointers it writes are read straight
        // afterwards.
        onFreshThread([&] {
            Lib there;
            datasThere = there.Datas().get();
            dataThere = there.data().get();
            recordsetThere = there.Recordset().get();
        });
        EXPECT_NE(datasThere, lib.Datas().get());
        EXPECT_NE(dataThere, lib.data().get());
        EXPECT_NE(recordsetThere, lib.Recordset().get());
    });
}

// Every Lib row of the metadata, query, database, result and form-binding
// classes, by name.
TEST(ResultsLib, EveryDataRowIsThere)
{
    // Each name stands for two rows, the cast with "C" in front and the test with "Is": "Datas"
    // asks for "CDatas" and "IsDatas".
    const char* const castAndTestNames[] = {
        "ADOShape",  "ADOShapes",       "AggregateSeed", "Clause",       "Condition",    "ConditionClause",
        "DataBase",  "DataBases",       "Datas",         "Data",         "DBOperateResult", "DBOperation",
        "DBOperations", "qoCaption",    "qoProp",        "qoProps",      "qoTable",      "qoTables",
        "GetterSeed", "GetterSeeds",    "ListValueSeed", "Sort",         "SortClause",   "SQL",
        "UpdateSeed", "qoComboBox",   "qoControl",     "qoControls",   "qoForm",       "QoList"};
    // Constructors and accessors are looked up exactly as spelled here, with no prefix added.
    const char* const constructors[] = {
        "NewADOShape",   "NewAggregateSeed", "NewClause",      "NewCondition",     "NewConditionFrClause",
        "NewConditionEx", "NewConditionClause", "NewDatas",     "NewNullDatas",     "NewDBOperateResult",
        "NewDBOperation", "NewDBOperations",  "NewqoCaption",   "NewqoProp",        "NewqoProps",
        "NewqoTable",    "NewqoTables",      "NewGetterSeed",  "NewGetterSeeds",   "NewListValueSeed",
        "NewAccess",     "NewSQLServer2000", "NewSort",        "NewSortFrClause",  "NewSortEx",
        "NewSortClause", "NewSQL",           "NewUpdateSeed",  "NewqoComboBox",    "NewqoComboBoxEx",
        "NewqoList",     "NewqoListEx",      "NewqoControl",   "NewqoForm"};
    const char* const accessors[] = {"Condition", "DataBase", "Datas", "data", "qoProp", "qoTable", "Recordset", "Sort"};
    Lib lib;
    const pw::MemberTable& table = *lib.memberTable();
    // Names not found are gathered and compared once at the end, so a single run covers all three
    // lists. The check goes one way: a row in the table that no list names passes unnoticed, so a
    // new row has to be added here by hand.
    QStringList missing;
    for (const char* name : castAndTestNames)
        for (const QString& prefix : {QStringLiteral("C"), QStringLiteral("Is")})
            if (!table.find(prefix + QString::fromUtf8(name))) missing << prefix + QString::fromUtf8(name);
    for (const char* name : constructors)
        if (!table.find(QString::fromUtf8(name))) missing << QString::fromUtf8(name);
    for (const char* name : accessors)
        if (!table.find(QString::fromUtf8(name))) missing << QString::fromUtf8(name);
    EXPECT_EQ(missing, QStringList());
}
