#include "DataTestSupport.h"

#include "keelbase/data/query/QueryStatics.h"

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Variant;

namespace {
Variant staticsTestObject(const pw::Ref<pw::Object>& o) { return Variant(o); }

struct Marks {
    bool isNull, isError;
};

Marks marksOf(const pw::Ref<pw::Object>& o)
{
    auto usable = pw::refCast<pw::IUsable>(o);
    Variant none = Variant::missing();
    return {usable->IsNull(), usable->IsError(none)};
}
}  // namespace

TEST(QueryStatics, Conversions)
{
    Lib lib;
    pw::Ref<ConditionStatic> conditions = lib.Condition();
    pw::Ref<SortStatic> sorts = lib.Sort();
    EXPECT_EQ(conditions, lib.Condition());

    pw::Ref<Condition> literal = conditions->Convert(Variant("a = 1"));
    EXPECT_EQ(literal->ToClause()->UseForDB(), "a = 1");
    pw::Ref<Condition> own = lib.NewCondition("A", "A", 0, "1", 1);
    EXPECT_EQ(conditions->Convert(staticsTestObject(own)), own);

    const struct {
        Variant value;
        bool isNull, isError;
    } cases[] = {
        {staticsTestObject(lib.NewConditionClause()), true, true},
        {Variant(5), true, true},
        {Variant(pw::Date{39449.0}), true, true},
        {Variant(pw::Ref<pw::Object>{}), true, false},
        {Variant::missing(), true, false},
        {Variant(), true, false},
    };
    for (const auto& c : cases) {
        pw::Ref<Condition> converted = conditions->Convert(c.value);
        ASSERT_TRUE(converted);
        Marks m = marksOf(converted);
        EXPECT_EQ(m.isNull, c.isNull);
        EXPECT_EQ(m.isError, c.isError);
    }

    pw::Ref<ConditionClause> fromText = conditions->CConditionClause(Variant("a = 1"));
    EXPECT_EQ(fromText->Count(), 1);
    EXPECT_EQ(fromText->ToClause()->UseForDB(), " AND a = 1");
    EXPECT_EQ(conditions->CConditionClause(staticsTestObject(own))->Item(0), own);
    pw::Ref<ConditionClause> list = lib.NewConditionClause();
    EXPECT_EQ(conditions->CConditionClause(staticsTestObject(list)), list);
    Marks sortInList = marksOf(conditions->CConditionClause(staticsTestObject(lib.NewSort("a"))));
    EXPECT_TRUE(sortInList.isNull && sortInList.isError);

    EXPECT_TRUE(marksOf(sorts->Convert(staticsTestObject(own))).isError);
    // A sort list has no null or error state: an empty list instead.
    for (Variant v : {Variant(5), Variant(pw::Ref<pw::Object>{}), Variant::missing()}) {
        pw::Ref<SortClause> converted = sorts->CSortClause(v);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->Count(), 0);
    }
    pw::Ref<Sort> key = lib.NewSort("a");
    EXPECT_EQ(sorts->CSortClause(staticsTestObject(key))->Item(0), key);
}

TEST(QueryStatics, ClausesTestsAndClassAnswers)
{
    Lib lib;
    pw::Ref<ConditionStatic> conditions = lib.Condition();
    pw::Ref<SortStatic> sorts = lib.Sort();
    EXPECT_EQ(conditions->ToString(Variant("x > 1"), 1), "x > 1");
    EXPECT_EQ(conditions->ToString(Variant("x > 1"), 2), "x > 1");
    EXPECT_EQ(conditions->ToString(Variant(5)), "");
    for (int family = 0; family < 2; ++family) {
        pw::Ref<Clause> clause = family == 0 ? conditions->ToClause(Variant(5)) : sorts->ToClause(Variant(5));
        EXPECT_EQ(clause->ClauseType(), family);
        Marks m = marksOf(clause);
        EXPECT_TRUE(m.isNull && m.isError);
        EXPECT_EQ(clause->UseForDB(), "");
    }
    Variant key = staticsTestObject(lib.NewSort("a"));
    EXPECT_TRUE(marksOf(conditions->ToClause(key)).isError);
    pw::Ref<SortClause> sortList = lib.NewSortClause();
    EXPECT_TRUE(sortList->AppendEx("a", "a", 2));
    EXPECT_EQ(sorts->ToClause(staticsTestObject(sortList))->UseForDB(), "a DESC ");

    auto null = pw::refCast<Condition>(conditions->NullInstance());
    const struct {
        Variant value;
        bool usable;
    } usable[] = {
        {Variant(""), true},
        {Variant(5), false},
        {Variant(pw::Ref<pw::Object>{}), false},
        {key, false},
        {staticsTestObject(null), false},
        {staticsTestObject(conditions->ErrorInstance()), false},
        {staticsTestObject(lib.NewCondition("A", "A")), true},
        {staticsTestObject(lib.NewConditionClause()), true},
    };
    for (size_t i = 0; i < std::size(usable); ++i)
        EXPECT_EQ(conditions->Usable(usable[i].value), usable[i].usable) << i;
    Variant list = staticsTestObject(lib.NewConditionClause());
    EXPECT_FALSE(conditions->IsCondition(list));
    EXPECT_TRUE(conditions->IsConditionClause(list));
    EXPECT_FALSE(conditions->IsCondition(Variant("a")));
    EXPECT_FALSE(conditions->IsConditionClause(Variant("a")));
    EXPECT_TRUE(sorts->IsSort(key));
    EXPECT_FALSE(sorts->IsSortClause(key));

    EXPECT_EQ(conditions->Name(), "Condition");
    EXPECT_EQ(sorts->Name(), "Sort");
    EXPECT_EQ(conditions->StaticClass::ToString(), "Keelbase.Condition");
    EXPECT_EQ(sorts->StaticClass::ToString(), "Keelbase.Sort");
    EXPECT_TRUE(conditions->WithInstanceMember());
    EXPECT_FALSE(conditions->Host());
    EXPECT_FALSE(conditions->NewInstances());
    EXPECT_TRUE(conditions->Parent());
    Marks nullMarks = marksOf(null);
    EXPECT_TRUE(nullMarks.isNull);
    EXPECT_FALSE(nullMarks.isError);
    Variant nothing(pw::Ref<pw::Object>{});
    EXPECT_FALSE(conditions->IsTypeOf(nothing));
    EXPECT_TRUE(marksOf(sorts->NullInstance()).isNull);
    EXPECT_TRUE(pw::refCast<Sort>(sorts->NewInstance()));
}
