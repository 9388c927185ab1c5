/*
 * Tests look-ups by dotted text: library, class and property lead to a descriptor, library and
 * table to a table, library and class to a class. A property look-up goes from the registered
 * library through its Classes, the class's Host and that host's Props; a table look-up goes
 * through the library's Host to AllTables. The fakes below let a test leave out or spoil one step
 * of that path, or drop the objects while the look-up is still using them. Every test runs inside
 * withShop or onFreshThread, and the static class objects differ from thread to thread.
 */
#include "DataTestSupport.h"

#include "keelbase/core/pLibs.h"

#include <gtest/gtest.h>

using namespace keelbase;
using datatest::shopClass;
using datatest::withShop;
using pw::Variant;
using testsupport::errorOf;
using testsupport::onFreshThread;

namespace {
// A library that counts the reads of its name, registered first so that
// every look-up by name reads it.
class CountingLib : public virtual pw::ILib {
public:
    void Abount() override {}
    QString Name() override
    {
        // Counts before answering, so a test can tell from the number alone whether a look-up got
        // as far as comparing library names.
        ++reads;
        return QStringLiteral("Counting");
    }
    pw::Ref<pw::Object> NewInstance(const QString&) override { return {}; }
    pw::Ref<pw::Object> Convert(pw::Variant&, const QString&) override { return {}; }
    pw::Ref<pw::Object> NullInstance(const QString&) override { return {}; }
    pw::Ref<pw::Object> Host() override { return host; }
    pw::Ref<pw::Object> Classes() override { return classes; }

    int reads = 0;
    // Both are null until a test fills them. They are typed as plain Object so that a test can
    // also put in something of the wrong kind.
    pw::Ref<pw::Object> host;
    pw::Ref<pw::Object> classes;
};

class OneClassList : public virtual pw::IClasses {
public:
    // The comparison minds case, and any other name gives null. cls must be set before Item is
    // called, because its name is read without a check.
    pw::Ref<pw::IClass> Item(const QString& name) override { return name == cls->Name() ? cls : nullptr; }
    pw::Ref<pw::IClass> cls;
};

class BareHost : public virtual pw::IClassHost {
public:
    pw::Ref<qoProps> Props() override
    {
        // The hook may let go of the class that owns this host. Reading props afterwards then
        // relies on the caller still holding a reference to the host, which is what the test on
        // dropping libraries puts to the proof.
        if (onProps) onProps();
        return props;
    }
    // This and the next two members exist because the interface demands them; they answer with
    // empty values.
    pw::Ref<pw::Object> NewListValueSeed(int32_t, int32_t, const QString&) override { return {}; }
    QString GetSelectSQL(bool, Variant&, bool, int32_t, const Variant&, Variant&, const Variant&, Variant&,
                         const QString&, Variant&) override
    {
        return {};
    }
    Variant ReadDataFromRs(const pw::Ref<pw::IData>&, const pw::Ref<pw::Object>&, int32_t, const QString&, int32_t,
                           int32_t) override
    {
        return {};
    }
    pw::Ref<qoProps> props;
    // Runs on each call of Props when set; an empty function is skipped.
    std::function<void()> onProps;
};

// A library whose call-outs may unregister it and let go of everything it
// holds, so that only the look-up under way keeps anything alive.
class DroppingLib : public virtual pw::ILib, public virtual pw::ITablesHost {
public:
    void Abount() override {}
    QString Name() override { return QStringLiteral("Dropping"); }
    pw::Ref<pw::Object> NewInstance(const QString&) override { return {}; }
    pw::Ref<pw::Object> Convert(pw::Variant&, const QString&) override { return {}; }
    pw::Ref<pw::Object> NullInstance(const QString&) override { return {}; }
    // The library is its own tables host, which is how a table look-up gets from Host to AllTables
    // on the same object.
    pw::Ref<pw::Object> Host() override { return pw::Ref<pw::Object>(static_cast<pw::ILib*>(this)); }
    pw::Ref<pw::Object> Classes() override
    {
        // The reference is copied before the drop clears the member. Returning the member itself
        // would hand back null and end the look-up early.
        pw::Ref<pw::Object> answer = classes;
        if (dropInClasses) dropEverything();
        return answer;
    }
    pw::Ref<qoTables> AllTables() override
    {
        pw::Ref<qoTables> answer = tables;
        if (dropInClasses) dropEverything();
        return answer;
    }
    // Lets go of the class list, the tables and the registry's entry, in that order. The removal
    // comes last because the registry may hold the last lasting reference to this library; no
    // member is touched after it.
    void dropEverything()
    {
        // From within the class host, the class and its host go too.
        if (!dropInClasses)
            if (auto list = pw::refCast<OneClassList>(classes)) list->cls = nullptr;
        classes = nullptr;
        tables = nullptr;
        Lib().Libs()->Remove(Variant(QStringLiteral("Dropping")));
    }

    // Chooses the moment of the drop: true means inside Classes and AllTables, false means from
    // the class host's Props. In the first case the class stays in its list, since the look-up has
    // yet to fetch it from there.
    bool dropInClasses = false;
    pw::Ref<pw::Object> classes;
    pw::Ref<qoTables> tables;
};

// A class whose host the test sets.
struct HostedClass : shopdemo::ShopClass {
    using ShopClass::ShopClass;
    // Replaces the shop class's host with whatever the test has set, which may be null or an
    // object that is no class host at all.
    pw::Ref<pw::Object> Host() override { return host; }
    pw::Ref<pw::Object> host;
};

// Registers a DroppingLib holding one class "Thing" with the descriptor
// "A" and one table "T"; the registry keeps the only reference to it. It
// drops everything in Classes and AllTables, or in its class host's Props.
pw::WeakRef<DroppingLib> registerDropping(bool dropInProps)
{
    Lib lib;
    auto dropping = pw::makeRef<DroppingLib>();
    dropping->dropInClasses = !dropInProps;
    auto cls = pw::makeRef<HostedClass>(pw::Ref<pw::ILib>(dropping), "Thing", "T_Thing");
    auto host = pw::makeRef<BareHost>();
    cls->host = host;
    // The descriptor added next is the only one in the list, so it stands at position 0 and
    // "Dropping.Thing.0" finds it.
    host->props = lib.NewqoProps(Variant(pw::Ref<pw::IClass>(cls)));
    host->props->Add(lib.NewqoProp("A", Variant("A")));
    if (dropInProps) {
        // A strong reference in the hook would close a ring from library to class list, class,
        // host and back to the library, and the registry would no longer hold the only reference.
        pw::WeakRef<DroppingLib> weak(dropping);
        host->onProps = [weak] {
            if (auto l = weak.lock()) l->dropEverything();
        };
    }
    auto classes = pw::makeRef<OneClassList>();
    classes->cls = cls;
    dropping->classes = classes;
    dropping->tables = lib.NewqoTables(Variant(pw::Ref<pw::ILib>(dropping)));
    dropping->tables->Add(lib.NewqoTable(Variant("T"), Variant("T_T")));
    lib.Libs()->Add(dropping);
    // The local reference ends with this function. The weak one lets the caller ask whether the
    // library has gone without keeping it alive.
    return pw::WeakRef<DroppingLib>(dropping);
}
}  // namespace

TEST(Lookup, PropertyProgIDsOverShop)
{
    withShop([](const pw::Ref<shopdemo::ShopLib>& shop) {
        Lib lib;
        pw::Ref<qoPropStatic> props = lib.qoProp();
        pw::Ref<qoProps> orders = shopClass(shop, "Orders")->host()->Props();
        // A last part that reads as a number is a position from 0, and a sign or blanks around it
        // are accepted: "+0" gives OrderID and "  3 " gives OrderDate. Anything else is a name
        // compared without regard to case. An unknown library, class or property, an empty class
        // name and position 5 give Nothing.
        const struct {
            const char* progId;
            const char* expected;  // the descriptor's name, or nullptr for Nothing
        } cases[] = {
            {"Shop.Orders.2", "Price"},        {"Shop.Orders.price", "Price"}, {"shop.orders.PRICE", "Price"},
            {"Shop.Customer.1", "Name"},       {"Shop.Customer.Name", "Name"}, {"Shop.Orders.+0", "OrderID"},
            {"Shop.Orders.5", nullptr},        {"Shop.Orders.-1", "CustID"},   {"Shop..Price", nullptr},
            {"Shop.Nope.Price", nullptr},      {"Nope.Orders.Price", nullptr}, {"Shop.Orders.Nope", nullptr},
            {"Shop.Orders.  3 ", "OrderDate"},
        };
        for (const auto& c : cases) {
            pw::Ref<qoProp> found = props->GetProp(c.progId);
            // Null on either side becomes the word "Nothing", so hits and misses go through the
            // same comparison and a failure prints readable text.
            EXPECT_EQ(found ? found->Name() : QString("Nothing"), c.expected ? c.expected : "Nothing") << c.progId;
        }
        // The ProgID of Index 3 gives that descriptor, and after the first is
        // removed, the one of Index 4 that now stands at position 3.
        pw::Ref<qoProp> third = orders->Item(Variant(3), qoPropsViaPosition);
        // Compares addresses: the look-up has to return the descriptor held in the list, not an
        // equal copy.
        EXPECT_EQ(props->GetProp(third->ProgID()).get(), third.get());
        // Changes the live list. The descriptors behind the removed one move up a position but
        // keep their Index, so position 3 now holds the one with Index 4.
        orders->RemoveAt(0);
        EXPECT_EQ(props->GetProp("Shop.Orders.3")->Index(), 4);

        // The number is beyond the 32-bit limit of 2147483647. That raises an overflow, whereas a
        // position merely past the end, such as 5, gives Nothing.
        EXPECT_EQ(errorOf([&] { props->GetProp("Shop.Orders.99999999999"); }), pw::err::kOverflow);
        // The library named here is registered, so unlike "Nope" it is found, and the error comes
        // from a later step of the path.
        EXPECT_EQ(errorOf([&] { props->GetProp("Keelbase.a.b"); }), pw::err::kObjectNotSet);
    });
}

TEST(Lookup, TableProgIDsOverShop)
{
    withShop([](const pw::Ref<shopdemo::ShopLib>& shop) {
        Lib lib;
        pw::Ref<qoTableStatic> tables = lib.qoTable();
        // Repeated calls on one thread return the same static object.
        EXPECT_EQ(tables.get(), lib.qoTable().get());
        // Table positions count from 0 as well: "Shop.0" is Customer and "Shop.1" is Orders, while
        // 7 is past the end and gives Nothing.
        const struct {
            const char* progId;
            const char* expected;
        } cases[] = {
            {"shop.Orders", "Orders"}, {"Shop.ORDERS", "Orders"}, {"Shop.1", "Orders"},     {"Shop.0", "Customer"},
            {"Shop.7", nullptr},       {"Shop.Nope", nullptr},    {"Nope.Orders", nullptr},
        };
        for (const auto& c : cases) {
            pw::Ref<qoTable> found = tables->GetTable(c.progId);
            EXPECT_EQ(found ? found->Name() : QString("Nothing"), c.expected ? c.expected : "Nothing") << c.progId;
        }
        EXPECT_EQ(tables->GetTable("Shop.Orders")->ProgID(), "Shop.Orders");
        EXPECT_EQ(errorOf([&] { tables->GetTable("Shop.99999999999"); }), pw::err::kOverflow);
        // The same library raises another error here than for a property: member not found, the
        // number that the fakes further down produce with a host that has no tables.
        EXPECT_EQ(errorOf([&] { tables->GetTable("Keelbase.x"); }), pw::err::kMemberNotFound);
    });
}

TEST(Lookup, MalformedTextsNeverReachTheRegistry)
{
    onFreshThread([] {
        Lib lib;
        auto counting = pw::makeRef<CountingLib>();
        // With every other library gone, the counting one is the only one left to ask, so any
        // look-up by name has to read its name.
        lib.Libs()->RemoveAll();
        lib.Libs()->Add(counting);
        // A property text needs exactly three parts and a table text exactly two. "a.b" is
        // therefore malformed here, though its form would do for a table.
        for (const char* text : {"", "a.b", "a.b.c.d", "Shop"}) EXPECT_FALSE(lib.qoProp()->GetProp(text)) << text;
        for (const char* text : {"", "a", "a.b.c"}) EXPECT_FALSE(lib.qoTable()->GetTable(text)) << text;
        // Also relies on Add not reading the name; otherwise the count would already be above 0.
        EXPECT_EQ(counting->reads, 0);
        // The counter-check: a well-formed text with an unknown library also gives Nothing, but it
        // does read the name. Without it, a counter that never moved would pass the test.
        EXPECT_FALSE(lib.qoProp()->GetProp("x.y.z"));
        EXPECT_GT(counting->reads, 0);
    });
}

TEST(Lookup, WhatALibraryLacksRaises)
{
    onFreshThread([] {
        Lib lib;
        auto counting = pw::makeRef<CountingLib>();
        lib.Libs()->Add(counting);
        // No class list, no tables host.
        EXPECT_EQ(errorOf([&] { lib.qoProp()->GetProp("Counting.A.0"); }), pw::err::kObjectNotSet);
        EXPECT_EQ(errorOf([&] { lib.qoTable()->GetTable("Counting.T"); }), pw::err::kObjectNotSet);
        // Now both steps are filled with objects of the wrong kind: a library that hosts no tables
        // and an error object that is no class list. The error changes from object not set to
        // member not found.
        counting->host = pw::makeRef<CountingLib>();
        counting->classes = lib.NewErrInfo();
        EXPECT_EQ(errorOf([&] { lib.qoProp()->GetProp("Counting.A.0"); }), pw::err::kMemberNotFound);
        EXPECT_EQ(errorOf([&] { lib.qoTable()->GetTable("Counting.T"); }), pw::err::kMemberNotFound);

        // A class without a host, and a host without a property list.
        auto classes = pw::makeRef<OneClassList>();
        // The class list is sound from here on, and only the host varies. The list holds this same
        // object, so each later change of cls->host is seen by the next look-up.
        auto cls = pw::makeRef<HostedClass>(pw::Ref<pw::ILib>(counting), "A", "T_A");
        classes->cls = cls;
        counting->classes = classes;
        EXPECT_EQ(errorOf([&] { lib.qoProp()->GetProp("Counting.A.0"); }), pw::err::kObjectNotSet);
        // This host has the right kind, but its props are still null, so the path breaks one step
        // later with the same error number as a missing host.
        cls->host = pw::makeRef<BareHost>();
        EXPECT_EQ(errorOf([&] { lib.qoProp()->GetProp("Counting.A.0"); }), pw::err::kObjectNotSet);
        // An object that is no class host gives member not found, as the wrong kinds did above.
        cls->host = lib.NewErrInfo();
        EXPECT_EQ(errorOf([&] { lib.qoProp()->GetProp("Counting.A.0"); }), pw::err::kMemberNotFound);
    });
}

TEST(Lookup, StaticClassAnswers)
{
    onFreshThread([] {
        Lib lib;
        pw::Ref<qoPropStatic> props = lib.qoProp();
        pw::Ref<qoTableStatic> tables = lib.qoTable();
        EXPECT_EQ(props.get(), lib.qoProp().get());
        EXPECT_EQ(props->Name(), "qoProp");
        EXPECT_EQ(tables->Name(), "qoTable");
        EXPECT_EQ(props->ToString(), "Keelbase.qoProp");
        EXPECT_EQ(tables->ToString(), "Keelbase.qoTable");
        EXPECT_EQ(props->Parent()->Name(), "Keelbase");
        EXPECT_FALSE(props->Host());
        EXPECT_TRUE(props->WithInstanceMember());
        EXPECT_TRUE(tables->WithInstanceMember());
        EXPECT_FALSE(props->NewInstances());
        EXPECT_FALSE(props->NullInstances());
        // Despite its name, the null instance is an ordinary blank descriptor: it does not report
        // itself as null, its name is empty, and NewInstance gives a different object.
        auto blank = pw::refCast<qoProp>(props->NullInstance());
        ASSERT_TRUE(blank);
        EXPECT_FALSE(blank->IsNull());
        EXPECT_EQ(blank->Name(), "");
        EXPECT_NE(blank.get(), pw::refCast<qoProp>(props->NewInstance()).get());
        EXPECT_TRUE(pw::refCast<qoTable>(tables->NullInstance()));
        EXPECT_TRUE(pw::refCast<qoTable>(tables->NewInstance()));

        // One value of each sort: a number, an empty object reference, a table and a descriptor.
        // Each static class must turn down the first three kinds that are not its own, the other's
        // object included.
        Variant five(5), nothing(nullptr), table(lib.NewqoTable()), prop(lib.NewqoProp("x"));
        for (Variant* v : {&five, &nothing, &table}) {
            EXPECT_FALSE(props->IsTypeOf(*v));
            EXPECT_FALSE(props->Convert(*v));
        }
        for (Variant* v : {&five, &nothing, &prop}) {
            EXPECT_FALSE(tables->IsTypeOf(*v));
            EXPECT_FALSE(tables->Convert(*v));
        }
        // These come after the failed conversions on purpose: a Convert that answers null must
        // leave the Variant's content as it was.
        EXPECT_TRUE(props->IsTypeOf(prop));
        EXPECT_TRUE(tables->IsTypeOf(table));

        // Held outside the inner thread, so the object made there is still alive at the comparison
        // and its address cannot have been used again.
        pw::Ref<qoPropStatic> elsewhere;
        onFreshThread([&] { elsewhere = Lib().qoProp(); });
        EXPECT_NE(elsewhere.get(), props.get());
    });
}

TEST(Lookup, GetClassReachesShopsClassesThroughIClasses)
{
    withShop([](const pw::Ref<shopdemo::ShopLib>& shop) {
        Lib lib;
        // The expected pointer is cast to IClass first, since the address of that base can differ
        // from the address of the whole shop class.
        EXPECT_EQ(lib.Class()->GetClass("Shop.Customer").get(),
                  static_cast<pw::IClass*>(shopClass(shop, "Customer").get()));
        EXPECT_EQ(lib.Class()->GetClass("shop.orders").get(),
                  static_cast<pw::IClass*>(shopClass(shop, "Orders").get()));
        EXPECT_FALSE(lib.Class()->GetClass("Shop.Nope"));
    });
}

TEST(Lookup, ALibraryThatDropsItselfDuringTheCallStaysAliveForIt)
{
    // The first pass drops inside Classes and AllTables, the second inside the host's Props.
    for (bool inProps : {false, true}) {
        SCOPED_TRACE(inProps ? "in the host's Props" : "in Classes and AllTables");
        onFreshThread([inProps] {
            Lib lib;
            pw::WeakRef<DroppingLib> weak = registerDropping(inProps);
            pw::Ref<qoProp> prop = lib.qoProp()->GetProp("Dropping.Thing.0");
            ASSERT_TRUE(prop);
            EXPECT_EQ(prop->Name(), "A");
            // Whatever references the look-up held must end with the call. One left behind would
            // keep the library alive and fail here.
            EXPECT_TRUE(weak.expired());
            EXPECT_EQ(lib.Libs()->IndexOf(Variant("Dropping")), -1);
            // Its class has gone too, so the descriptor has no ProgID now.
            EXPECT_EQ(prop->ProgID(), "");

            // The first look-up took the library off the registry, so a new one can be registered
            // under the same name.
            weak = registerDropping(inProps);
            pw::Ref<qoTable> table = lib.qoTable()->GetTable("Dropping.T");
            ASSERT_TRUE(table);
            EXPECT_EQ(table->Name(), "T");
            // A table look-up never calls the class host's Props, so in the second pass nothing is
            // dropped and there is nothing to check.
            if (!inProps) {
                EXPECT_TRUE(weak.expired());
                // The table outlives the list it came from. Its Parent is then null and ProgID
                // raises, whereas the descriptor above answered with an empty text.
                EXPECT_FALSE(table->Parent());
                EXPECT_EQ(errorOf([&] { table->ProgID(); }), pw::err::kObjectNotSet);
            }
        });
    }
}
