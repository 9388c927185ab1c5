/*
 * Exercises the Lib factory and the objects it hands out. A made object has to pass the type test
 * and the cast of its own class and be turned down by those of the other classes listed, and the
 * same factory is then driven by class name and by member name through pw::invoke. The accessors
 * qoProp, qoTable and DataBase hold state per thread, not per Lib, so the tests that touch them
 * run their bodies through onFreshThread.
 */
#include "DataTestSupport.h"

#include <gtest/gtest.h>

using namespace keelbase;
using datatest::dataBase;
using pw::Variant;
using testsupport::onFreshThread;

TEST(LibData, ConstructorsCastsAndTests)
{
    Lib lib;
    // Held as plain pw::Object so that objects of different classes fit one vector and can be
    // compared by address.
    pw::Ref<pw::Object> caption = lib.NewqoCaption(), prop = lib.NewqoProp("P"), props = lib.NewqoProps(),
                        table = lib.NewqoTable(), tables = lib.NewqoTables(), dataBases = pw::makeRef<DataBases>(),
                        db = dataBase("d");
    // One row per class: an object of it, its cast and its test. The cast lambdas widen their
    // typed result to pw::Object, which lets one function type serve every row.
    const struct {
        const char* name;
        pw::Ref<pw::Object> own;
        std::function<pw::Ref<pw::Object>(const Variant&)> cast;
        std::function<bool(const Variant&)> test;
    } cases[] = {
        {"qoCaption", caption, [&](const Variant& v) { return pw::Ref<pw::Object>(lib.CqoCaption(v)); },
         [&](const Variant& v) { return lib.IsqoCaption(v); }},
        {"qoProp", prop, [&](const Variant& v) { return pw::Ref<pw::Object>(lib.CqoProp(v)); },
         [&](const Variant& v) { return lib.IsqoProp(v); }},
        {"qoProps", props, [&](const Variant& v) { return pw::Ref<pw::Object>(lib.CqoProps(v)); },
         [&](const Variant& v) { return lib.IsqoProps(v); }},
        {"qoTable", table, [&](const Variant& v) { return pw::Ref<pw::Object>(lib.CqoTable(v)); },
         [&](const Variant& v) { return lib.IsqoTable(v); }},
        {"qoTables", tables, [&](const Variant& v) { return pw::Ref<pw::Object>(lib.CqoTables(v)); },
         [&](const Variant& v) { return lib.IsqoTables(v); }},
        {"DataBases", dataBases, [&](const Variant& v) { return pw::Ref<pw::Object>(lib.CDataBases(v)); },
         [&](const Variant& v) { return lib.IsDataBases(v); }},
        {"DataBase", db, [&](const Variant& v) { return pw::Ref<pw::Object>(lib.CDataBase(v)); },
         [&](const Variant& v) { return lib.IsDataBase(v); }},
    };
    // Must list the same objects as the rows above. A row whose object is left out here would only
    // be checked for refusals, never for accepting its own.
    const std::vector<pw::Ref<pw::Object>> all{caption, prop, props, table, tables, dataBases, db};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& other : all) {
            Variant v(other);
            const bool same = other.get() == c.own.get();
            EXPECT_EQ(c.test(v), same);
            // A cast hands back the very object it was given, not a copy, and an empty reference
            // for another class. With seven objects and seven rows, 7 of the 49 pairs match.
            EXPECT_EQ(c.cast(v).get(), same ? c.own.get() : nullptr);
        }
        // Values that hold no object at all get a plain false and an empty reference.
        for (const Variant& v : {Variant(), Variant(5), Variant("x"), Variant(nullptr), Variant::missing()}) {
            EXPECT_FALSE(c.test(v));
            EXPECT_FALSE(c.cast(v));
        }
    }
    // The constructors' own answers.
    EXPECT_EQ(lib.NewqoTable(Variant("Orders"), Variant("T_Orders"))->NameInDB(), "T_Orders");
    EXPECT_FALSE(lib.NewqoTable()->Parent());
    EXPECT_EQ(lib.NewqoProps()->PrimaryKey(), -1);
    // An argument of the wrong kind, here a number and below a text, is not taken as a parent.
    EXPECT_FALSE(lib.NewqoProps(Variant(5))->Parent());
    EXPECT_FALSE(lib.NewqoTables(Variant("x"))->Parent());
    // Index 4 lies past the two texts given, and the answer is an empty text.
    EXPECT_EQ(lib.NewqoCaption(Variant("a"), Variant("b"))->Value(Variant(4)), "");
}

TEST(LibData, NewInstanceMakesEachClassByItsLowerCaseName)
{
    Lib lib;
    // The last row repeats qoProps in mixed case: the name is matched whatever its case.
    const struct {
        const char* name;
        std::function<bool(const Variant&)> test;
    } cases[] = {
        {"keelbase.qocaption", [&](const Variant& v) { return lib.IsqoCaption(v); }},
        {"keelbase.qoprop", [&](const Variant& v) { return lib.IsqoProp(v); }},
        {"keelbase.qoprops", [&](const Variant& v) { return lib.IsqoProps(v); }},
        {"keelbase.qotable", [&](const Variant& v) { return lib.IsqoTable(v); }},
        {"keelbase.qotables", [&](const Variant& v) { return lib.IsqoTables(v); }},
        {"keelbase.databases", [&](const Variant& v) { return lib.IsDataBases(v); }},
        {"Keelbase.qoProps", [&](const Variant& v) { return lib.IsqoProps(v); }},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.test(Variant(lib.NewInstance(c.name)))) << c.name;
    // A name that NewInstance does not make gives an empty reference.
    EXPECT_FALSE(lib.NewInstance("keelbase.qopropstatic"));
    // The made caption is blank: no texts.
    EXPECT_TRUE(pw::refCast<qoCaption>(lib.NewInstance("keelbase.qocaption"))->IsNull());
}

TEST(LibData, AccessorsAreOnePerThread)
{
    onFreshThread([] {
        Lib lib, other;
        // Two separate Lib objects on one thread share the same accessor objects.
        EXPECT_EQ(lib.qoProp().get(), other.qoProp().get());
        EXPECT_EQ(lib.qoTable().get(), other.qoTable().get());
        EXPECT_EQ(lib.DataBase().get(), other.DataBase().get());
        // These references keep the outer thread's objects alive while the inner thread makes its
        // own, so an address cannot be reused and make two different objects look equal.
        pw::Ref<pw::Object> prop = lib.qoProp(), table = lib.qoTable(), db = lib.DataBase();
        // Raw addresses, only compared and never followed, since the inner thread's objects may be
        // gone once it ends.
        pw::Object *propThere = nullptr, *tableThere = nullptr, *dbThere = nullptr;
        onFreshThread([&] {
            Lib there;
            propThere = there.qoProp().get();
            tableThere = there.qoTable().get();
            dbThere = there.DataBase().get();
        });
        EXPECT_NE(propThere, prop.get());
        EXPECT_NE(tableThere, table.get());
        EXPECT_NE(dbThere, db.get());
    });
}

TEST(LibData, TheMembersAreReachedByName)
{
    // The accessors used at the end belong to the thread, so a new one keeps out whatever other
    // tests left in them.
    onFreshThread([] {
        auto lib = pw::makeRef<Lib>();
        pw::Ref<pw::Object> asObject = lib;
        Variant prop = pw::invoke(asObject, "NewqoProp", pw::kMethod, {Variant("ID"), Variant("ID")});
        ASSERT_TRUE(lib->IsqoProp(prop));
        EXPECT_EQ(pw::invoke(prop.toObject(), "CallType", pw::kPropertyGet).toLong(), 6);
        Variant props = pw::invoke(asObject, "NewqoProps", pw::kMethod);
        // Add answers 0 for the first prop, while Item below reaches that same prop as number 1.
        EXPECT_EQ(pw::invoke(props.toObject(), "Add", pw::kMethod, {prop}).toLong(), 0);
        EXPECT_EQ(pw::invoke(props.toObject(), "GetSelList", pw::kMethod).toString(), "ID");
        // The key "id" finds the prop added as "ID", so case does not matter here.
        EXPECT_TRUE(lib->IsqoProp(pw::invoke(props.toObject(), "Item", pw::kPropertyGet, {Variant("id"), Variant(2)})));
        Variant other = pw::invoke(asObject, "NewqoProp", pw::kMethod, {Variant("Other")});
        // For a property write the index arguments come first and the new value last.
        pw::invoke(props.toObject(), "Item", pw::kPropertyLet, {Variant("ID"), Variant(2), other});
        EXPECT_EQ(pw::invoke(props.toObject(), "Item", pw::kPropertyGet, {Variant(1)}).toObject().get(),
                  other.toObject().get());
        // Put back by position, because the slot now holds the prop made as "Other" and "ID" need
        // not find it. Both the Let and the Set form store an object.
        pw::invoke(props.toObject(), "Item", pw::kPropertySet, {Variant(1), prop});
        EXPECT_EQ(pw::invoke(props.toObject(), "Item", pw::kPropertyGet, {Variant(1)}).toObject().get(),
                  prop.toObject().get());
        EXPECT_TRUE(pw::invoke(props.toObject(), "Usable", pw::kMethod).toBool());
        Variant caption = pw::invoke(asObject, "NewqoCaption", pw::kMethod, {Variant("a"), Variant("b")});
        pw::invoke(caption.toObject(), "Value", pw::kPropertyLet, {Variant("c")});
        // With an index the write goes to that slot alone: the value without an index still reads
        // "c" afterwards, and index 1 reads "d".
        pw::invoke(caption.toObject(), "Value", pw::kPropertyLet, {Variant(1), Variant("d")});
        EXPECT_EQ(pw::invoke(caption.toObject(), "Value", pw::kPropertyGet).toString(), "c");
        EXPECT_EQ(pw::invoke(caption.toObject(), "Value", pw::kPropertyGet, {Variant(1)}).toString(), "d");
        Variant database = pw::invoke(asObject, "DataBase", pw::kPropertyGet);
        EXPECT_TRUE(lib->IsDataBases(pw::invoke(database.toObject(), "DataBases", pw::kPropertyGet)));
        Variant lookup = pw::invoke(asObject, "qoProp", pw::kPropertyGet);
        // A three-part name that matches nothing comes back as a value with an empty object.
        EXPECT_FALSE(pw::invoke(lookup.toObject(), "GetProp", pw::kMethod, {Variant("a.b.c")}).toObject());
    });
}
