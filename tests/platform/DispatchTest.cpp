#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pw;
using testsupport::errorOf;

namespace {
class Counter : public virtual Object {
public:
    int32_t Value() const { return value_; }
    void LetValue(int32_t v) { value_ = v; }
    int32_t Add(int32_t step, Variant times)
    {
        value_ += step * (times.isMissing() ? 1 : times.toLong());
        return value_;
    }
    void Swap(Variant& other)  // by reference: the caller's argument changes
    {
        Variant old(value_);
        value_ = other.toLong();
        other = old;
    }
    const MemberTable* memberTable() const override
    {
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

const ClassRegistration registration{"TestLib", "Counter", [] { return Ref<Object>(makeRef<Counter>()); }};

}  // namespace

TEST(ClassRegistry, CreatesAClassByNameWithoutRegardToCase)
{
    Ref<Object> a = ClassRegistry::create("testlib", "COUNTER");
    Ref<Object> b = ClassRegistry::create("TestLib.Counter");
    ASSERT_TRUE(refCast<Counter>(a));
    ASSERT_TRUE(refCast<Counter>(b));
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(ClassRegistry::classesOf("TESTLIB").contains("Counter"));
}

TEST(ClassRegistry, UnknownNamesAndDisallowedClassesGiveNothing)
{
    EXPECT_FALSE(ClassRegistry::create("TestLib", "Nope"));
    EXPECT_FALSE(ClassRegistry::create("Counter"));  // no library part
    EXPECT_FALSE(ClassRegistry::create(""));
    ClassAllowList only{"OtherLib.Counter"};
    EXPECT_FALSE(ClassRegistry::create("TestLib", "Counter", &only));
    ClassAllowList allowed{"testlib.counter"};
    EXPECT_TRUE(ClassRegistry::create("TestLib", "Counter", &allowed));
}

TEST(Dispatch, CallsMembersByNameAndByDispatchId)
{
    Ref<Object> counter = ClassRegistry::create("TestLib.Counter");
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
    Args args{Variant(9)};
    invoke(*counter, "Swap", kMethod, args);
    EXPECT_EQ(args[0].toLong(), 0);
    EXPECT_EQ(invoke(counter, "Value", kPropertyGet).toLong(), 9);
}

TEST(Dispatch, UnknownMembersAndWrongUseRaiseTheirErrors)
{
    Ref<Object> counter = ClassRegistry::create("TestLib.Counter");
    EXPECT_EQ(errorOf([&] { invoke(counter, "Nope", kMethod); }), err::kMemberNotFound);
    EXPECT_EQ(errorOf([&] { invoke(counter, "Add", kPropertyLet, {Variant(1)}); }), err::kMemberNotFound);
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
    EXPECT_EQ(kindOf({Variant("x")}), std::make_pair(true, err::kTypeMismatch));
    EXPECT_EQ(kindOf({Variant(1), Variant("y")}), std::make_pair(false, err::kTypeMismatch));  // raised inside Add
}
