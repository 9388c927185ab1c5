#include "DataTestSupport.h"

#include "keelbase/core/modFuncs.h"
#include "keelbase/data/query/Condition.h"
#include "keelbase/serial/PropBag.h"

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Variant;

namespace {

Variant conditionTestList(std::vector<Variant> items, int32_t lower = 0)
{
    pw::Array a = pw::Array::sized(pw::vt::Variant, lower, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) a.set(lower + static_cast<int32_t>(i), items[i]);
    return Variant(a);
}

// Sets the thread's database category for one test and puts it back.
class QueryCategory : public testing::Test {
protected:
    void TearDown() override { modFuncs::LetDatabaseCategory(0); }
    Lib lib;
};

struct WrittenClause {
    bool error;
    QString forDB, forRs;
};

WrittenClause writtenOf(const pw::Ref<Clause>& clause)
{
    Variant none = Variant::missing();
    return {clause->IsError(none), clause->UseForDB(), clause->UseForRs()};
}

}  // namespace

TEST_F(QueryCategory, ConditionTextsByCategory)
{
    const QString kError = "<error>";
    struct Case {
        const char* field;
        const char* fieldInDB;
        int32_t op;
        Variant value;
        int32_t dataType;
        const char* view;
        int32_t category;
        QString forDB, forRs;
    };
    const Variant ids = conditionTestList({1, 2, 3});
    const Case cases[] = {
        {"Name", "name", 0, "O'Brien", 4, "", 0, "[name] = 'O''Brien'", "Name = 'O''Brien'"},
        {"Name", "name", 0, "O'Brien", 4, "", 1, "[name] = 'O''Brien'", "Name = 'O''Brien'"},
        {"Name", "name", 0, "O'Brien", 4, "v", 0, "v_name = 'O''Brien'", "v_Name = 'O''Brien'"},
        {"Name", "name", 0, "O'Brien", 4, "v_", 0, "v_name = 'O''Brien'", "v_Name = 'O''Brien'"},
        {"Id", "ID", 6, ids, 1, "", 0, "ID IN (1,2,3)", "Id = 1 OR Id = 2 OR Id = 3"},
        {"Id", "ID", 7, ids, 1, "", 1, "ID NOT IN (1,2,3)", "Id <> 1 AND Id <> 2 AND Id <> 3"},
        {"Id", "ID", 8, ids, 1, "", 0, "ID NOT IN (1,2,3)", "Id <> 1 AND Id <> 2 AND Id <> 3"},
        {"Id", "ID", 6, 5, 1, "", 0, "ID = 5", "Id = 5"},
        {"Id", "ID", 7, 5, 1, "", 0, "ID <> 5", "Id <> 5"},
        {"Id", "ID", 6, conditionTestList({1, "x", 3}), 1, "", 0, kError, kError},
        {"Id", "ID", 0, ids, 1, "", 0, kError, kError},
        {"Id", "ID", 10, ids, 1, "", 0, kError, kError},
        {"Id", "ID", 6, conditionTestList({}), 1, "", 0, "", ""},
        {"D", "D", 1, "2008-1-2", 2, "", 0, "D > #2008-1-2#", "D > #2008-1-2#"},
        {"D", "D", 1, "2008-1-2", 2, "", 1, "D > '2008-1-2'", "D > #2008-1-2#"},
        {"D", "D", 0, "", 2, "", 0, "D =  NULL ", "D = "},
        {"D", "D", 0, "True", 3, "", 0, "D = True", "D = True"},
        {"D", "D", 0, "True", 3, "", 1, "D = 1", "D = 1"},
        {"D", "D", 0, "", 1, "", 1, "D = 0", "D = 0"},
        {"D", "D", 0, "abc", 1, "", 0, kError, kError},
        {"D", "D", 0, "abc", 5, "", 1, kError, kError},
        {"D", "D", 10, "a%", 0, "", 0, "D LIKE 'a%'", "D LIKE 'a%'"},
        {"D", "D", 5, 3, 1, "", 0, "D <= 3", "D <= 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " op " << c.op << " type " << c.dataType << " view " << c.view
                                        << " category " << c.category);
        modFuncs::LetDatabaseCategory(c.category);
        pw::Ref<Condition> condition = lib.NewCondition(c.field, c.fieldInDB, c.op, c.value, c.dataType, false, c.view);
        WrittenClause written = writtenOf(condition->ToClause(2));
        EXPECT_EQ(written.error, c.forDB == kError);
        EXPECT_EQ(written.forDB, c.forDB == kError ? QString() : c.forDB);
        EXPECT_EQ(written.forRs, c.forRs == kError ? QString() : c.forRs);
    }
}

TEST_F(QueryCategory, ClauseUsesAndLiterals)
{
    pw::Ref<Condition> literal = lib.NewConditionFrClause("  a = 1 ");
    for (int32_t use : {0, 1, 2, 3}) {
        pw::Ref<Clause> clause = literal->ToClause(use);
        EXPECT_EQ(clause->UseForDB(), "a = 1");
        EXPECT_EQ(clause->UseForRs(), "a = 1");
        EXPECT_EQ(clause->DefaultUseFor(), use);
    }
    pw::Ref<Condition> named = lib.NewCondition("Name", "name", 0, "x", 4);
    EXPECT_EQ(named->ToClause(1)->ToString(), "Name = 'x'");
    EXPECT_EQ(named->ToClause(2)->ToString(), "[name] = 'x'");
    EXPECT_EQ(named->ToClause(0)->ToString(), "[name] = 'x'");
    EXPECT_EQ(named->ToClause(3)->ToString(), "[name] = 'x'");
    // The persistence names stay the default text whatever ToString says.
    EXPECT_EQ(named->ToClause(1)->ClassName(), "Keelbase.Clause");

    // The null instance and a condition with nothing set write " = ''".
    auto null = pw::makeRef<Condition>();
    null->fInitNull();
    EXPECT_EQ(null->ToClause()->UseForDB(), " = ''");
    Variant none = Variant::missing();
    EXPECT_FALSE(null->Usable(none));
    pw::Ref<Condition> bare = lib.NewCondition();
    EXPECT_EQ(bare->ToClause()->UseForRs(), " = ''");
    EXPECT_TRUE(bare->Usable(none));
    auto error = pw::makeRef<Condition>();
    error->fInitError();
    EXPECT_TRUE(error->IsNull());
    EXPECT_TRUE(error->IsError(none));
}

TEST_F(QueryCategory, RaisesForNegativeOperatorAndWideArrays)
{
    auto raised = [](const pw::Ref<Condition>& c) {
        try {
            c->ToClause();
        } catch (const pw::Error& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(raised(lib.NewCondition("A", "A", -1, "1", 1)), 94);
    auto wide = [](int32_t lower, int32_t count) {
        pw::Array a = pw::Array::sized(pw::vt::Variant, lower, count);
        for (int32_t i = 0; i < count; ++i) a.set(lower + i, Variant(1));
        return Variant(a);
    };
    EXPECT_EQ(raised(lib.NewCondition("A", "A", 6, wide(32767, 1), 1)), 6);       // upper bound 32767
    EXPECT_EQ(raised(lib.NewCondition("A", "A", 6, wide(-32769, 1), 1)), 6);      // lower bound below -32768
    EXPECT_EQ(raised(lib.NewCondition("A", "A", 6, wide(-20000, 32768), 1)), 6);  // more than 32767 elements
    EXPECT_EQ(raised(lib.NewCondition("A", "A", 6, wide(32760, 6), 1)), 0);
}

TEST_F(QueryCategory, AppendJoinsTheDatabaseTexts)
{
    pw::Ref<Condition> own = lib.NewConditionFrClause("A = 1");
    Variant other("b = 2");
    EXPECT_EQ(own->Append(other, 2, 1)->ToClause()->UseForDB(), "A = 1 AND b = 2");
    EXPECT_EQ(own->Append(other, 2, 2)->ToClause()->UseForDB(), "A = 1 OR b = 2");
    EXPECT_EQ(own->Append(other, 2, 0)->ToClause()->UseForDB(), "A = 1 OR b = 2");
    EXPECT_EQ(lib.NewConditionFrClause("")->Append(other)->ToClause()->UseForDB(), "b = 2");
    Variant number(5), nothing(pw::Ref<pw::Object>{});
    EXPECT_EQ(own->Append(number)->ToClause()->UseForDB(), "A = 1");
    EXPECT_EQ(own->Append(nothing)->ToClause()->UseForDB(), "A = 1");
    Variant field(pw::Ref<pw::Object>(lib.NewCondition("Name", "name", 0, "x", 4)));
    EXPECT_EQ(own->Append(field, 1)->ToClause()->UseForDB(), "A = 1 AND Name = 'x'");
    EXPECT_TRUE(own->Append(field)->IsString());
}

TEST_F(QueryCategory, ConditionReadBackKeepsEveryField)
{
    pw::Ref<Condition> written = lib.NewCondition("Id", "ID", 6, conditionTestList({1, 2}), 1, true, "v");
    written->fInitError();
    for (int via = 0; via < 2; ++via) {
        auto read = pw::makeRef<Condition>();
        if (via == 0)
            read->Deserialize(written->Serialize());
        else
            read->DeserializeFromStream(written->SerializeToStream(Variant::missing(), Variant(false)));
        SCOPED_TRACE(via);
        EXPECT_EQ(read->Field(), "Id");
        EXPECT_EQ(read->FieldInDB(), "ID");
        EXPECT_EQ(read->Operator(), 6);
        EXPECT_EQ(read->DataType(), 1);
        EXPECT_TRUE(read->NeedEncrypt());
        EXPECT_EQ(read->ViewName(), "v");
        EXPECT_TRUE(read->IsNull());
        Variant none = Variant::missing();
        EXPECT_TRUE(read->IsError(none));
        // The error mark makes it the error clause; its fields came back
        // whole and write the list without the mark.
        EXPECT_TRUE(read->ToClause()->IsError(none));
        auto unmarked = pw::makeRef<Condition>();
        unmarked->fInit(read->Field(), read->FieldInDB(), read->Operator(), read->Value(), read->DataType(),
                        read->NeedEncrypt(), read->ViewName());
        EXPECT_EQ(unmarked->ToClause()->UseForDB(), "v_ID IN (1,2)");
    }
    // A bag without "Operator" reads 0.
    auto bag = pw::makeRef<PropBag>();
    Variant fieldName("A");
    bag->WriteProperty("Field", fieldName);
    auto read = pw::makeRef<Condition>();
    pw::Ref<pw::IProperties> props = bag;
    read->ReadProperties(props);
    EXPECT_EQ(read->Field(), "A");
    EXPECT_EQ(read->Operator(), 0);
}

TEST_F(QueryCategory, HostileConditionInputIsRefusedOrQuoted)
{
    struct Case {
        Variant value;
        int32_t dataType;
        int32_t category;
        QString forDB;  // empty: refused with the error clause
    };
    const Case cases[] = {
        {"O'Brien", 4, 0, "A = 'O''Brien'"},
        {"' OR '1'='1", 4, 0, "A = ''' OR ''1''=''1'"},
        {"x'; DROP TABLE Orders; --", 4, 1, "A = 'x''; DROP TABLE Orders; --'"},
        {"\\' OR 1=1 --", 4, 0, "A = '\\'' OR 1=1 --'"},
        {"1 OR 1=1", 1, 0, ""},
        {"1,000", 1, 0, ""},
        {"123456789012345678", 1, 0, "A = 123456789012345678"},
        {"&H10", 1, 1, "A = 16"},
        {"2008-1-2", 2, 0, "A = #2008-1-2#"},
        {"2008-01-02 10:30", 2, 1, "A = '2008-01-02 10:30'"},
        {"1/2/2008", 2, 0, ""},
        {"2008-1-2# OR #1=1", 2, 0, ""},
        {"yes", 3, 0, ""},
        {"1 OR 1=1", 3, 1, ""},
        {conditionTestList({"O'Brien", "' OR '1'='1"}), 4, 0, "A IN ('O''Brien',''' OR ''1''=''1')"},
        {conditionTestList({1, "1 OR 1=1"}), 1, 0, ""},
        {conditionTestList({"2008-1-2", "1/2/2008"}), 2, 0, ""},
        {conditionTestList({"True", "yes"}), 3, 0, ""},
        // no engine: dates and Booleans have no literal
        {"2008-1-2", 2, 2, ""},
        {"True", 3, 2, ""},
        {"x", 4, 2, "A = 'x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.value.isArray() ? "array" : c.value.toString().toStdString()) << " type "
                                        << c.dataType << " category " << c.category);
        modFuncs::LetDatabaseCategory(c.category);
        int32_t op = c.value.isArray() ? 6 : 0;
        WrittenClause written = writtenOf(lib.NewCondition("A", "A", op, c.value, c.dataType)->ToClause());
        EXPECT_EQ(written.error, c.forDB.isEmpty());
        EXPECT_EQ(written.forDB, c.forDB);
    }
}

TEST_F(QueryCategory, HostileNamesGiveTheErrorClause)
{
    const char* hostile[] = {"a b", "a;b", "x) OR (1=1", "1a", "[a]b]", "[a\"b]", "a\nb"};
    for (const char* name : hostile) {
        SCOPED_TRACE(name);
        for (int at = 0; at < 3; ++at) {
            const char* field = at == 0 ? name : "A";
            const char* fieldInDB = at == 1 ? name : "A";
            const char* view = at == 2 ? name : "";
            WrittenClause written = writtenOf(lib.NewCondition(field, fieldInDB, 0, "1", 1, false, view)->ToClause());
            EXPECT_TRUE(written.error) << at;
            EXPECT_EQ(written.forDB, "");
        }
    }
    const std::pair<const char*, const char*> accepted[] = {{"Name", "[Name] = 1"},
                                                            {"[name]", "[name] = 1"},
                                                            {"用户名", "用户名 = 1"},
                                                            {"t.ID", "t.ID = 1"},
                                                            {" Age ", " Age  = 1"}};
    for (const auto& [name, text] : accepted) {
        WrittenClause written = writtenOf(lib.NewCondition(name, name, 0, "1", 1)->ToClause());
        EXPECT_FALSE(written.error) << name;
        EXPECT_EQ(written.forDB, QString::fromUtf8(text)) << name;
    }
}

TEST_F(QueryCategory, WorkerThreadKeepsItsOwnCategory)
{
    modFuncs::LetDatabaseCategory(1);
    QString onWorker;
    testsupport::onFreshThread([&] {
        Lib workerLib;
        onWorker = workerLib.NewCondition("D", "D", 0, "True", 3)->ToClause()->UseForDB();
    });
    EXPECT_EQ(onWorker, "D = True");
    EXPECT_EQ(lib.NewCondition("D", "D", 0, "True", 3)->ToClause()->UseForDB(), "D = 1");
}

TEST(QueryLib, ConditionAndClauseThroughLib)
{
    Lib lib;
    pw::Ref<pw::Object> condition = lib.NewCondition(), clause = lib.NewClause(1);
    EXPECT_TRUE(lib.IsCondition(Variant(condition)));
    EXPECT_FALSE(lib.IsCondition(Variant(clause)));
    EXPECT_FALSE(lib.IsCondition(Variant(pw::Ref<pw::Object>{})));
    EXPECT_FALSE(lib.IsCondition(Variant(3)));
    EXPECT_EQ(lib.CCondition(Variant(condition)), condition);
    EXPECT_FALSE(lib.CCondition(Variant(clause)));
    EXPECT_TRUE(lib.IsClause(Variant(clause)));
    EXPECT_EQ(lib.CClause(Variant(clause)), clause);
    EXPECT_FALSE(lib.CClause(Variant(condition)));

    pw::Ref<Clause> made = lib.NewClause(1, 2, "r", "d");
    EXPECT_EQ(made->ClauseType(), 1);
    EXPECT_EQ(made->ToString(), "d");
    EXPECT_EQ(lib.NewClause(0)->DefaultUseFor(), 2);
    EXPECT_EQ(pw::makeRef<Clause>()->DefaultUseFor(), 1);

    EXPECT_TRUE(pw::refCast<Condition>(lib.NewInstance("keelbase.condition")));
    EXPECT_TRUE(pw::refCast<Clause>(lib.NewInstance("keelbase.clause")));

    Variant conditionValue(condition), clauseValue(clause), text("x"), nothing(pw::Ref<pw::Object>{});
    EXPECT_EQ(modFuncs::QueryObjectKind(conditionValue), 0);
    EXPECT_EQ(modFuncs::QueryObjectKind(clauseValue), 4);
    EXPECT_EQ(modFuncs::QueryObjectKind(text), -1);
    EXPECT_EQ(modFuncs::QueryObjectKind(nothing), -1);
    Variant other(pw::Ref<pw::Object>(lib.NewqoCaption()));
    EXPECT_EQ(modFuncs::QueryObjectKind(other), -1);
}

TEST(QueryLib, ConditionFromAShopDescriptor)
{
    datatest::withShop([](const pw::Ref<shopdemo::ShopLib>&) {
        Lib lib;
        auto good = pw::makeRef<qoProp>();
        good->fInit("Name", "CustName", pw::makeRef<qoCaption>(), false, 4, 0, false, Variant::missing());
        EXPECT_EQ(lib.NewConditionEx(Variant(pw::Ref<pw::Object>(good)), 0, "O'Brien")->ToClause()->UseForDB(),
                  "CustName = 'O''Brien'");
        auto hostile = pw::makeRef<qoProp>();
        hostile->fInit("x) OR (1=1", "a;b", pw::makeRef<qoCaption>(), false, 4, 0, false, Variant::missing());
        pw::Ref<Clause> clause = lib.NewConditionEx(Variant(pw::Ref<pw::Object>(hostile)), 0, "v")->ToClause();
        Variant none = Variant::missing();
        EXPECT_TRUE(clause->IsError(none));
        EXPECT_EQ(clause->UseForDB(), "");
    });
}
