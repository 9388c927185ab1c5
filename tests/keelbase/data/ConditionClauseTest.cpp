#include "DataTestSupport.h"

#include "keelbase/core/modFuncs.h"
#include "keelbase/data/query/ConditionClause.h"
#include "keelbase/data/query/QueryStatics.h"

#include <gtest/gtest.h>

#include <functional>

using namespace keelbase;
using pw::Variant;

namespace {

Variant conditionListObject(const pw::Ref<pw::Object>& o) { return Variant(o); }

// A, B and C write "A = 1", "B = 2" and "C = 3" in both texts.
pw::Ref<Condition> conditionListLiteral(const char* text)
{
    auto condition = pw::makeRef<Condition>();
    condition->fInitEx(text);
    return condition;
}

struct ListStep {
    enum Kind { Item, Text, Rejected, EmptyIn } kind;
    const char* text;
    int32_t relation, parentheses, count;
};

}  // namespace

TEST(ConditionClause, WritesEntriesWithRelationsAndParentheses)
{
    using S = ListStep;
    const struct {
        std::vector<ListStep> steps;
        QString text;
    } cases[] = {
        {{{S::Item, "A = 1", 1, 0, 0}}, " AND A = 1"},
        {{{S::Item, "A = 1", 0, 0, 0}, {S::Item, "B = 2", 2, 0, 0}}, " A = 1 OR B = 2"},
        {{{S::Item, "A = 1", 0, 1, 0}, {S::Item, "B = 2", 2, 2, 0}, {S::Item, "C = 3", 1, 0, 0}},
         " (A = 1 OR B = 2) AND C = 3"},
        {{{S::Item, "A = 1", 0, 3, 0}}, " (A = 1)"},
        {{{S::Text, "", 1, 1, 1}, {S::Item, "A = 1", 0, 2, 0}}, " AND ( A = 1)"},
        {{{S::Text, "", 2, 1, 2}}, " OR ( ("},
        {{{S::Text, "", 1, 0, 0}}, " AND "},
        // A refused entry refuses the whole list: both texts empty (see
        // ARefusedEntryRefusesTheWholeList).
        {{{S::Item, "A = 1", 0, 0, 0}, {S::Rejected, "", 1, 0, 0}, {S::Item, "B = 2", 1, 0, 0}}, ""},
        {{{S::EmptyIn, "", 1, 0, 0}}, " AND "},
        // a text entry writes its own text too
        {{{S::Text, "x > 0", 1, 3, 1}}, " AND (x > 0)"},
        {{{S::Item, "A = 1", 0, 0, 0}, {S::Text, "B = 2", 2, 0, 1}}, " A = 1 OR B = 2"},
        {{}, ""},
    };
    Lib lib;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto list = pw::makeRef<ConditionClause>();
        for (const ListStep& step : c.steps) {
            pw::Ref<Condition> condition;
            switch (step.kind) {
                case S::Item: condition = conditionListLiteral(step.text); break;
                case S::Rejected: condition = lib.NewCondition("N", "N", 0, "abc", 1); break;
                case S::EmptyIn: {
                    condition = lib.NewCondition("N", "N", 6, Variant(pw::Array::sized(pw::vt::Variant, 0, 0)), 1);
                    break;
                }
                case S::Text:
                    EXPECT_TRUE(list->AppendString(step.relation, step.text, step.parentheses, step.count));
                    continue;
            }
            Variant item = conditionListObject(condition);
            EXPECT_TRUE(list->Append(item, step.relation, step.parentheses));
        }
        for (int32_t use : {1, 2}) {
            pw::Ref<Clause> clause = list->ToClause(use);
            EXPECT_EQ(clause->UseForRs(), c.text);
            EXPECT_EQ(clause->UseForDB(), c.text);
            EXPECT_EQ(clause->DefaultUseFor(), use);
            EXPECT_EQ(clause->ClauseType(), 0);
        }
    }
}

TEST(ConditionClause, AppendsCountsAndItems)
{
    Lib lib;
    auto list = lib.NewConditionClause();
    EXPECT_FALSE(list->AppendString(0, "x", 0, 0));
    EXPECT_TRUE(list->AppendString(2, "", 1, 2));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(list->Item(0)->IsNull());

    Variant text("x > 0"), number(5), nothing(pw::Ref<pw::Object>{});
    Variant other = conditionListObject(lib.NewConditionClause()), clause = conditionListObject(lib.NewClause(0));
    EXPECT_TRUE(list->Append(text));
    EXPECT_EQ(list->Count(), 1);
    EXPECT_TRUE(list->Item(0)->IsString());
    EXPECT_EQ(list->Item(0)->ToClause()->UseForDB(), "x > 0");
    for (Variant* refused : {&number, &nothing, &other, &clause}) EXPECT_FALSE(list->Append(*refused));
    EXPECT_EQ(list->Count(), 1);

    pw::Ref<Condition> a = conditionListLiteral("A = 1");
    Variant item = conditionListObject(a);
    EXPECT_TRUE(list->Append(item));
    EXPECT_EQ(list->Item(1), a);
    EXPECT_TRUE(list->Item(-1)->IsNull());
    EXPECT_TRUE(list->Item(2)->IsNull());
    EXPECT_TRUE(list->AppendEx("Name", "name", 0, "x", 4));
    EXPECT_EQ(list->Item(2)->FieldInDB(), "[name]");
    EXPECT_EQ(list->Count(), 3);

    // A clone shares the conditions appended before it, and later appends stay apart.
    auto clone = pw::refCast<ConditionClause>(list->Clone());
    EXPECT_TRUE(clone->AppendString(1, "z", 0, 1));
    EXPECT_TRUE(list->Append(item));
    EXPECT_EQ(clone->Item(1), a);
    EXPECT_EQ(clone->Count(), 3);
    EXPECT_EQ(list->Count(), 4);
}

TEST(ConditionClause, ReadBackThroughBothSerializers)
{
    Lib lib;
    auto list = lib.NewConditionClause();
    EXPECT_TRUE(list->AppendString(1, "", 1, 1));
    EXPECT_TRUE(list->AppendEx("Name", "name", 0, "O'Brien", 4, false, 0, 2));
    EXPECT_TRUE(list->AppendString(2, "x > 0", 0, 1));
    EXPECT_TRUE(list->AppendEx("Id", "ID", 6, Variant(pw::Array::fromList({Variant(1), Variant(2)})), 1));
    const QString expected = list->ToClause()->UseForDB();
    EXPECT_EQ(expected, " AND ( [name] = 'O''Brien') OR x > 0 AND ID IN (1,2)");
    for (int via = 0; via < 2; ++via) {
        SCOPED_TRACE(via);
        auto read = pw::makeRef<ConditionClause>();
        if (via == 0)
            read->Deserialize(list->Serialize());
        else
            read->DeserializeFromStream(list->SerializeToStream(Variant::missing(), Variant(false)));
        EXPECT_EQ(read->Count(), 2);
        EXPECT_EQ(read->ToClause()->UseForDB(), expected);
        EXPECT_EQ(read->ToClause(1)->UseForRs(), list->ToClause(1)->UseForRs());
    }
    // An empty error list reads back as an ordinary empty list.
    auto error = pw::makeRef<ConditionClause>();
    error->fInitError();
    auto read = pw::makeRef<ConditionClause>();
    read->Deserialize(error->Serialize());
    Variant none = Variant::missing();
    EXPECT_TRUE(read->Usable(none));
}

TEST(ConditionClause, HostileValuesAndNamesThroughAppendEx)
{
    Lib lib;
    const struct {
        const char* field;
        Variant value;
        int32_t dataType;
        QString text;
    } cases[] = {
        {"A", "x'; DROP TABLE Orders; --", 4, " AND A = 'x''; DROP TABLE Orders; --'"},
        {"A", "1 OR 1=1", 1, ""},
        {"A", "2008-1-2# OR #1=1", 2, ""},
        {"A", "yes", 3, ""},
        {"x) OR (1=1", "1", 1, ""},
        {"a;b", "1", 1, ""},
    };
    for (const auto& c : cases) {
        auto list = lib.NewConditionClause();
        EXPECT_TRUE(list->AppendEx(c.field, c.field, 0, c.value, c.dataType));
        EXPECT_EQ(list->ToClause()->UseForDB(), c.text) << c.field;
    }
}

TEST(ConditionClause, ConditionAppendBringsTheListAlong)
{
    Lib lib;
    auto list = lib.NewConditionClause();
    Variant literal("a = 1");
    EXPECT_TRUE(list->Append(literal, 1));
    Variant listValue = conditionListObject(list);
    EXPECT_EQ(lib.NewConditionFrClause("A = 1")->Append(listValue)->ToClause()->UseForDB(), "A = 1 AND  AND a = 1");
    Variant kind = conditionListObject(list);
    EXPECT_EQ(modFuncs::QueryObjectKind(kind), 1);
    EXPECT_TRUE(lib.IsConditionClause(kind));
    EXPECT_EQ(lib.CConditionClause(kind), list);
    EXPECT_FALSE(lib.CConditionClause(Variant(pw::Ref<pw::Object>(lib.NewCondition()))));
    EXPECT_TRUE(pw::refCast<ConditionClause>(lib.NewInstance("keelbase.conditionclause")));
}

// A value, name or entry that cannot be written never drops out of a list
// or a join: leaving it out would select more than was asked
// ("Note = 'bystander'" alone for "Note = 'bystander' AND ID = <refused>").
// The list or join is the error clause instead, which no caller runs.
TEST(ConditionClause, ARefusedEntryRefusesTheWholeList)
{
    Lib lib;
    auto refusedNumber = [&] { return lib.NewCondition("ID", "ID", 0, "1 OR 1=1", 1); };
    auto variantOf = [](const auto& o) { return Variant(pw::Ref<pw::Object>(o)); };
    const struct {
        const char* what;
        std::function<void(const pw::Ref<ConditionClause>&)> add;
    } cases[] = {
        {"AppendEx of a number", [&](auto& list) { list->AppendEx("ID", "ID", 0, "1 OR 1=1", 1); }},
        {"AppendEx of a date", [&](auto& list) { list->AppendEx("D", "D", 0, "x", 2); }},
        {"AppendEx of a Boolean", [&](auto& list) { list->AppendEx("B", "B", 0, "maybe", 3); }},
        {"AppendEx of a year before 100", [&](auto& list) { list->AppendEx("D", "D", 0, "0001-01-01", 2); }},
        {"AppendEx of a hostile field", [&](auto& list) { list->AppendEx("x) OR (1=1", "x) OR (1=1", 0, "1", 1); }},
        {"Append of a refused condition",
         [&](auto& list) {
             Variant item = variantOf(refusedNumber());
             list->Append(item, 1, 3);
         }},
        {"an IN list with one refused element",
         [&](auto& list) {
             list->AppendEx("ID", "ID", 6, Variant(pw::Array::fromList({Variant(1), Variant("1 OR 1=1")})), 1);
         }},
        {"Append of a join with a refused side",
         [&](auto& list) {
             Variant refused = variantOf(refusedNumber());
             Variant item = variantOf(lib.NewConditionFrClause("A = 1")->Append(refused));
             list->Append(item);
         }},
        {"Append of the error instance",
         [&](auto& list) {
             Variant item = variantOf(lib.Condition()->ErrorInstance());
             list->Append(item);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = lib.NewConditionClause();
        EXPECT_TRUE(list->AppendEx("Note", "Note", 0, "bystander", 4));
        c.add(list);
        for (int32_t use : {1, 2}) {
            pw::Ref<Clause> clause = list->ToClause(use);
            Variant none = Variant::missing();
            EXPECT_TRUE(clause->IsError(none));
            EXPECT_EQ(clause->UseForRs(), "");
            EXPECT_EQ(clause->UseForDB(), "");
            EXPECT_EQ(clause->DefaultUseFor(), use);
        }
        // Whatever the list is handed to sees it refused.
        Variant asValue = variantOf(list);
        Variant none = Variant::missing();
        EXPECT_TRUE(lib.Condition()->ToClause(asValue, 1)->IsError(none));
        EXPECT_EQ(lib.NewConditionFrClause("A = 1")->Append(asValue)->ToClause()->UseForDB(), "");
    }

    // A list made from a refused condition, and the error list a refused
    // conversion answers, are refused too.
    Variant refused = variantOf(refusedNumber()), number(5);
    for (const pw::Ref<ConditionClause>& list :
         {lib.Condition()->CConditionClause(refused), lib.Condition()->CConditionClause(number)}) {
        Variant none = Variant::missing();
        EXPECT_TRUE(list->ToClause()->IsError(none));
    }
    // An empty list and an empty IN list restrict nothing, and are no error.
    auto empty = lib.NewConditionClause();
    EXPECT_TRUE(empty->AppendEx("ID", "ID", 6, Variant(pw::Array::sized(pw::vt::Variant, 0, 0)), 1));
    Variant none = Variant::missing();
    EXPECT_FALSE(empty->ToClause()->IsError(none));
}

TEST(Condition, AppendOfARefusedSideIsRefused)
{
    Lib lib;
    auto variantOf = [](const auto& o) { return Variant(pw::Ref<pw::Object>(o)); };
    pw::Ref<Condition> good = lib.NewConditionFrClause("A = 1");
    pw::Ref<Condition> refused = lib.NewCondition("ID", "ID", 0, "1 OR 1=1", 1);
    auto refusedList = lib.NewConditionClause();
    refusedList->AppendEx("D", "D", 0, "x", 2);
    const struct {
        const char* what;
        pw::Ref<Condition> own;
        Variant other;
        const char* text;  // nullptr: refused
    } cases[] = {
        {"a refused other", good, variantOf(refused), nullptr},
        {"a refused own", refused, Variant("b = 2"), nullptr},
        {"a refused list", good, variantOf(refusedList), nullptr},
        {"the error instance", good, variantOf(lib.Condition()->ErrorInstance()), nullptr},
        {"a text", good, Variant("b = 2"), "A = 1 AND b = 2"},
        // Values that are no condition at all still leave the own text.
        {"a number", good, Variant(5), "A = 1"},
        {"nothing", good, Variant(pw::Ref<pw::Object>()), "A = 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Variant other = c.other;
        pw::Ref<Condition> joined = c.own->Append(other);
        pw::Ref<Clause> clause = joined->ToClause();
        Variant none = Variant::missing();
        EXPECT_EQ(clause->IsError(none), c.text == nullptr);
        EXPECT_EQ(clause->UseForDB(), QString::fromUtf8(c.text ? c.text : ""));
        EXPECT_EQ(joined->IsError(none), c.text == nullptr);
    }
}
