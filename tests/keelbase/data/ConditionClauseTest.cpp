#include "DataTestSupport.h"

#include "keelbase/core/modFuncs.h"
#include "keelbase/data/query/ConditionClause.h"

#include <gtest/gtest.h>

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
        {{{S::Item, "A = 1", 0, 0, 0}, {S::Rejected, "", 1, 0, 0}, {S::Item, "B = 2", 1, 0, 0}}, " A = 1 AND B = 2"},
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
