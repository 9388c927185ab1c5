/*
 * Checks how objects are made by class name and how their members are reached by name, dispatch id
 * and ordinal. An object answers through its MemberTable, where the order of the building calls
 * settles ids, ordinals and which of two entries wins. Counter goes through the registry and real
 * bound methods, while Tabled wraps a table built inside a test, whose entries answer with a
 * number that tells which one was reached. Look-ups in a table answer null for what is not there;
 * invoke raises an error, which the tests compare by number.
 */
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pw;
using testsupport::errorOf;

namespace {
// Has a default property that can be read and set, a method with an optional argument and one that
// writes to its argument.
class Counter : public virtual Object {
public:
    int32_t Value() const { return value_; }
    void LetValue(int32_t v) { value_ = v; }
    // A times left out counts as 1. With value_ at 5, a step of 2 and times "3" give 5 + 2 * 3 =
    // 11. times is converted here and not during binding, so a bad value raises its error inside
    // the method, before value_ changes.
    int32_t Add(int32_t step, Variant times)
    {
        value_ += step * (times.isMissing() ? 1 : times.toLong());
        return value_;
    }
    void Swap(Variant& other)  // by reference: the caller's argument changes
    {
        // The old value is kept first, and other is converted before either side is written, so a
        // failed conversion leaves both as they were.
        Variant old(value_);
        value_ = other.toLong();
        other = old;
    }
    // The table is built on the first call and shared by all instances, so it may hold nothing
    // that belongs to one object.
    const MemberTable* memberTable() const override
    {
        // get and let under one name make one member. DISPID_VALUE makes it the default and uses
        // up no running number, so Add gets id 1 and Swap 2.
        static const MemberTable table = MemberTable()
                                             .get("Value", bind::member(&Counter::Value), DISPID_VALUE)
                                             .let("Value", bind::member(&Counter::LetValue))
                                             .method("Add", bind::member(&Counter::Add))
                                             .method("Swap", bind::member(&Counter::Swap));
        return &table;
    }

private:
    int32_t value_ = 0;
};

// Set up during static initialization, so the class can be created by name before the first test
// runs.
const ClassRegistration registration{"TestLib", "Counter", [] { return Ref<Object>(makeRef<Counter>()); }};

}  // namespace

TEST(ClassRegistry, CreatesAClassByNameWithoutRegardToCase)
{
    // Library and class may be given apart or joined by a dot. Both forms reach the same class,
    // and each call makes a new object.
    Ref<Object> a = ClassRegistry::create("testlib", "COUNTER");
    Ref<Object> b = ClassRegistry::create("TestLib.Counter");
    ASSERT_TRUE(refCast<Counter>(a));
    ASSERT_TRUE(refCast<Counter>(b));
    EXPECT_NE(a.get(), b.get());
    // The list holds the spelling used at registration, whatever case the library was asked in.
    EXPECT_TRUE(ClassRegistry::classesOf("TESTLIB").contains("Counter"));
}

TEST(ClassRegistry, UnknownNamesAndDisallowedClassesGiveNothing)
{
    EXPECT_FALSE(ClassRegistry::create("TestLib", "Nope"));
    EXPECT_FALSE(ClassRegistry::create("Counter"));  // no library part
    EXPECT_FALSE(ClassRegistry::create(""));
    // An allow list names classes in full as library and class. A registered class that is not on
    // it gives null, as an unknown one does, and its entries match in any case.
    ClassAllowList only{"OtherLib.Counter"};
    EXPECT_FALSE(ClassRegistry::create("TestLib", "Counter", &only));
    ClassAllowList allowed{"testlib.counter"};
    EXPECT_TRUE(ClassRegistry::create("TestLib", "Counter", &allowed));
}

TEST(Dispatch, CallsMembersByNameAndByDispatchId)
{
    Ref<Object> counter = ClassRegistry::create("TestLib.Counter");
    // The value carries on through the test: set to 5, then 5 + 2 * 3 = 11, then 12 and 13 by
    // steps of 1.
    invoke(counter, "value", kPropertyLet, {Variant(5)});
    EXPECT_EQ(invoke(counter, "VALUE", kPropertyGet).toLong(), 5);
    EXPECT_EQ(invoke(counter, "Add", kMethod, {Variant(2), Variant("3")}).toLong(), 11);
    EXPECT_EQ(invoke(counter, "Add", kMethod, {Variant(1)}).toLong(), 12);  // optional argument left out

    const MemberTable* table = counter->memberTable();
    Args none, one{Variant(1)};
    EXPECT_EQ(invoke(*counter, table->idOfName("add"), kMethod, one).toLong(), 13);
    EXPECT_EQ(invoke(*counter, DISPID_VALUE, kPropertyGet, none).toLong(), 13);
    EXPECT_EQ(defaultValue(counter).toLong(), 13);
    EXPECT_EQ(Variant(counter).toLong(), 13);  // conversions go through the default member
}

TEST(Dispatch, ByReferenceArgumentsReachTheCaller)
{
    Ref<Object> counter = ClassRegistry::create("TestLib.Counter");
    // A list of the test's own, because the value Swap writes back has to be read after the call.
    Args args{Variant(9)};
    invoke(*counter, "Swap", kMethod, args);
    EXPECT_EQ(args[0].toLong(), 0);
    EXPECT_EQ(invoke(counter, "Value", kPropertyGet).toLong(), 9);
}

TEST(Dispatch, UnknownMembersAndWrongUseRaiseTheirErrors)
{
    Ref<Object> counter = ClassRegistry::create("TestLib.Counter");
    EXPECT_EQ(errorOf([&] { invoke(counter, "Nope", kMethod); }), err::kMemberNotFound);
    // Add exists but has no setter, which counts as an unknown member and not as a wrong argument.
    EXPECT_EQ(errorOf([&] { invoke(counter, "Add", kPropertyLet, {Variant(1)}); }), err::kMemberNotFound);
    // Add takes one or two arguments. None is too few, and in the next check three are too many,
    // since an empty Variant still counts as one passed.
    EXPECT_EQ(errorOf([&] { invoke(counter, "Add", kMethod, {}); }), err::kWrongArgumentCount);
    EXPECT_EQ(errorOf([&] { invoke(counter, "Add", kMethod, {Variant(1), Variant(), Variant()}); }),
              err::kWrongArgumentCount);
    EXPECT_EQ(errorOf([&] { invoke(counter, "Add", kMethod, {Variant("x")}); }), err::kTypeMismatch);
    EXPECT_EQ(errorOf([&] { invoke(Ref<Object>(), "Value", kPropertyGet); }), err::kObjectNotSet);
    Args none;
    EXPECT_EQ(errorOf([&] { invoke(*counter, 12345, kMethod, none); }), err::kMemberNotFound);
}

namespace {
// Public methods A and B, a property, and a routine kept to the class.
class Rowed : public virtual Object {
public:
    QString A() { return "A"; }
    QString B() { return "B"; }
    QString Hidden() { return "Hidden"; }
    const MemberTable* memberTable() const override
    {
        // The row counts back from the last method added: Hidden is 1, B is 2 and A is 3. Name is
        // a property and takes no place, though it is bound to the same function as A.
        static const MemberTable table = MemberTable()
                                             .method("A", bind::member(&Rowed::A))
                                             .get("Name", bind::member(&Rowed::A))
                                             .method("B", bind::member(&Rowed::B))
                                             .ordinalOnly("Hidden", bind::member(&Rowed::Hidden));
        return &table;
    }
};
}  // namespace

TEST(Dispatch, OrdinalsCountMethodsFromTheEnd)
{
    Rowed rowed;
    const MemberTable& table = *rowed.memberTable();
    ASSERT_EQ(table.ordinalCount(), 3);
    const struct {
        int32_t ordinal;
        const char* name;  // nullptr: outside the row
    } cases[] = {{1, "Hidden"}, {2, "B"}, {3, "A"}, {0, nullptr}, {-1, nullptr}, {4, nullptr}};
    for (const auto& c : cases) {
        const OrdinalMethod* m = table.byOrdinal(c.ordinal);
        if (!c.name) {
            EXPECT_EQ(m, nullptr) << c.ordinal;
            continue;
        }
        ASSERT_NE(m, nullptr) << c.ordinal;
        Args none;
        EXPECT_EQ(m->call(rowed, none).toString(), QString(c.name));
    }
    // A routine in the row only is never reached by name.
    EXPECT_EQ(table.find("Hidden"), nullptr);
    Args none;
    EXPECT_EQ(errorOf([&] { invoke(rowed, "Hidden", kMethod, none); }), err::kMemberNotFound);
}

TEST(Dispatch, ArgumentFaultsAreToldFromTheMembersOwnErrors)
{
    Ref<Object> counter = ClassRegistry::create("TestLib.Counter");
    // Gives whether the fault was an ArgumentError, together with its number, or false and 0 when
    // the call succeeds. The arguments come by value, so that invoke gets a list it may write to.
    auto kindOf = [&](Args args) {
        try {
            invoke(*counter, "Add", kMethod, args);
        } catch (const ArgumentError& e) {
            return std::make_pair(true, e.number());
        } catch (const Error& e) {
            return std::make_pair(false, e.number());
        }
        return std::make_pair(false, 0);
    };
    EXPECT_EQ(kindOf({}), std::make_pair(true, err::kWrongArgumentCount));
    // The first argument must become an int32_t before Add is entered, so "x" fails in the
    // binding. The second stays a Variant, so "y" in the next check gets in and fails there: the
    // same number, but no ArgumentError.
    EXPECT_EQ(kindOf({Variant("x")}), std::make_pair(true, err::kTypeMismatch));
    EXPECT_EQ(kindOf({Variant(1), Variant("y")}), std::make_pair(false, err::kTypeMismatch));  // raised inside Add
}

namespace {
// An object that answers to a table made by the test.
class Tabled : public virtual Object {
public:
    // Keeps a reference and no copy, so the table must outlive the object. The tests declare the
    // table first.
    explicit Tabled(const MemberTable& table) : table_(table) {}
    const MemberTable* memberTable() const override { return &table_; }

private:
    const MemberTable& table_;
};

// Ignores the object and the arguments, so the number returned shows which entry was called.
MemberCall answering(int32_t tag)
{
    return [tag](Object&, Args&) { return Variant(tag); };
}

int32_t answerOf(Object& target, const QString& name)
{
    Args none;
    return invoke(target, name, kMethod, none).toLong();
}
}  // namespace

TEST(Dispatch, LargeTablesReachEveryMemberByNameInAnyCaseAndById)
{
    // Enough members to outgrow the look-ups several times while building.
    constexpr int32_t kCount = 300;
    MemberTable table;
    for (int32_t i = 0; i < kCount; ++i) table.method(QStringLiteral("Member%1").arg(i), answering(i));
    Tabled target(table);
    for (int32_t i = 0; i < kCount; ++i) {
        const QString name = QStringLiteral("Member%1").arg(i);
        EXPECT_EQ(answerOf(target, name.toUpper()), i);
        EXPECT_EQ(answerOf(target, name.toLower()), i);
        Args none;
        EXPECT_EQ(invoke(target, table.idOfName(name), kMethod, none).toLong(), i);
        // Compares addresses: the look-up by id and the one by name must end at one entry. Member0
        // has id 1 and Member299 has id 300.
        EXPECT_EQ(table.find(i + 1), table.find(name));  // ids count from 1 in order
    }
    // Near misses: a bare prefix, one past the last member, a number with a leading zero, and
    // nothing at all.
    for (const char* name : {"Member", "Member300", "Member01", ""}) EXPECT_EQ(table.find(name), nullptr) << name;
    EXPECT_EQ(table.find(kCount + 1), nullptr);
    // No member was given the default id, and running ids do not start there.
    EXPECT_EQ(table.find(DISPID_VALUE), nullptr);
}

TEST(Dispatch, NamesMatchWithoutRegardToCaseBeyondAscii)
{
    MemberTable table;
    const char* names[] = {"Größe", "Αριθμός", "Имя", "\U00010400\U00010401x", "Kelvin", "Size",
                           // one hash under the present folding
                           "Glbvs", "Yacxa"};
    // The last two names share a hash, so finding both shows that a look-up compares names and
    // does not stop at the hash.
    for (int32_t i = 0; i < int32_t(std::size(names)); ++i) table.method(names[i], answering(i));
    const struct {
        const char* query;
        const char* found;  // nullptr: no member
    } cases[] = {
        {"GRÖßE", "Größe"},
        {"ΑΡΙΘΜΌΣ", "Αριθμός"},  // final and capital sigma fold alike
        {"имЯ", "Имя"},
        {"\U00010428\U00010429X", "\U00010400\U00010401x"},  // letters beyond the 16-bit range
        {"\u212Aelvin", "Kelvin"},                           // the Kelvin sign folds to k
        {"\u017Fize", "Size"},                               // and the long s to s
        {"YACXA", "Yacxa"},
        {"glbvs", "Glbvs"},
        {"GROSSE", nullptr},
        {"\U00010401\U00010401x", nullptr},
    };
    // Folding goes letter by letter, so the sharp s does not match "SS". The last query differs
    // from its nearest name in the first letter alone, which lies beyond 16 bits.
    for (const auto& c : cases) {
        const Member* m = table.find(c.query);
        if (!c.found) {
            EXPECT_EQ(m, nullptr) << c.query;
            continue;
        }
        ASSERT_NE(m, nullptr) << c.query;
        // The member keeps the spelling it was added with, not that of the query.
        EXPECT_EQ(m->name, QString(c.found));
    }
}

TEST(Dispatch, AccessorsOfOneNameInAnyCaseShareAMemberAndItsId)
{
    MemberTable table;
    table.method("Run", answering(1))
        .get("Size", answering(2))
        .method("Stop", answering(3))
        .method("RUN", answering(4))  // replaces Run's method
        .let("size", answering(5));
    // Five calls make three members: "RUN" falls on Run and "size" on Size, so neither uses up an
    // id and Stop still gets 3.
    ASSERT_EQ(table.members().size(), 3u);
    const Member* run = table.find("run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->name, QString("Run"));  // the first spelling stays
    EXPECT_EQ(run->dispId, 1);
    EXPECT_EQ(table.idOfName("SIZE"), 2);
    EXPECT_EQ(table.idOfName("stop"), 3);

    Tabled target(table);
    Args none, value{Variant(0)};
    EXPECT_EQ(answerOf(target, "Run"), 4);
    EXPECT_EQ(invoke(target, 1, kMethod, none).toLong(), 4);
    EXPECT_EQ(invoke(target, "SIZE", kPropertyLet, value).toLong(), 5);
    // The setter added later left the getter in place: kind and id together choose which one runs.
    EXPECT_EQ(invoke(target, 2, kPropertyGet, none).toLong(), 2);
    // The ordinal row keeps one place for Run, now with the replacement.
    ASSERT_EQ(table.ordinalCount(), 2);
    // Counted from the end, Stop is 1 and Run is 2. A replacement added as a new entry would have
    // made the row three long.
    EXPECT_EQ(table.byOrdinal(2)->call(target, none).toLong(), 4);
}

TEST(Dispatch, DispatchIdsAreGivenOrTakenInOrder)
{
    MemberTable table;
    // A member without an id takes the next free number from 1. First gets 1 and Second 2; Third
    // would get 3, but Fixed holds it, so it gets 4. The ids given outright to Item and NewEnum do
    // not move the count.
    table.get("Item", answering(1), DISPID_VALUE)
        .method("NewEnum", answering(2), DISPID_NEWENUM)
        .method("First", answering(3))
        .method("Fixed", answering(4), 3)
        .method("Second", answering(5))
        .method("Third", answering(6))  // 3 is taken
        .method("Far", answering(7), 0x60020000)
        .method("Twin", answering(8), 3);  // the first holder of an id keeps it
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {{"Item", DISPID_VALUE}, {"NewEnum", DISPID_NEWENUM}, {"First", 1}, {"Fixed", 3}, {"Second", 2},
                 {"Third", 4},           {"Far", 0x60020000},         {"Twin", 3}};
    for (const auto& c : cases) EXPECT_EQ(table.idOfName(c.name), c.id) << c.name;
    for (const auto& c : cases) {
        // Twin reports id 3 when asked by name, but a look-up of 3 finds Fixed, which had it
        // first.
        if (QString(c.name) == "Twin") continue;
        const Member* m = table.find(c.id);
        ASSERT_NE(m, nullptr) << c.id;
        EXPECT_EQ(m->name, QString(c.name));
    }
    // The next running number belongs to nobody until another member is added.
    EXPECT_EQ(table.find(5), nullptr);
    EXPECT_EQ(table.find(DISPID_UNKNOWN), nullptr);
}

namespace {
// A base whose member a subclass publishes, and a base that moves the
// subclass's parts about.
class Named : public virtual Object {
public:
    QString Name() const { return name_; }

private:
    QString name_ = "named";
};
class Publisher : public Named {
public:
    const MemberTable* memberTable() const override
    {
        // The class is named outright because &Named::Name is a pointer to a member of Named, from
        // which Publisher could not be deduced.
        static const MemberTable table = MemberTable().get("Name", bind::member<Publisher>(&Named::Name));
        return &table;
    }
};
// Carries data so that, as the first base, it takes up room ahead of the class that owns the
// table.
class Tagged : public virtual Object {
public:
    int32_t tag_ = 7;
};
// Object is a virtual base, so there is one Object here, and getting from it to the Publisher part
// takes a run-time cast. A call that assumed a fixed distance would land in the wrong part.
class TaggedPublisher : public Tagged, public Publisher {};
class TaggedCounter : public Tagged, public Counter {};
}  // namespace

TEST(Dispatch, MembersReachObjectsOfTheTablesClassAndOfItsSubclasses)
{
    Ref<Object> publisher(makeRef<Publisher>());
    Ref<Object> taggedPublisher(makeRef<TaggedPublisher>());
    Ref<Object> counter(makeRef<Counter>());
    Ref<Object> taggedCounter(makeRef<TaggedCounter>());
    for (const Ref<Object>& o : {publisher, taggedPublisher})
        EXPECT_EQ(invoke(o, "Name", kPropertyGet).toString(), QString("named"));
    // Setting 5 and adding 2 gives 7 for both, so writes and reads reach the same value_ in the
    // plain object and in the subclass.
    for (const Ref<Object>& o : {counter, taggedCounter}) {
        invoke(o, "Value", kPropertyLet, {Variant(5)});
        EXPECT_EQ(invoke(o, "Add", kMethod, {Variant(2)}).toLong(), 7);
    }
}
