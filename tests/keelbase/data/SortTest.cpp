#include "DataTestSupport.h"

#include "keelbase/core/modFuncs.h"
#include "keelbase/data/query/Sort.h"
#include "keelbase/serial/PropBag.h"

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Variant;

namespace {
Variant sortTestObject(const pw::Ref<pw::Object>& o) { return Variant(o); }
}  // namespace

TEST(SortKeys, TextsOfKeys)
{
    Lib lib;
    const struct {
        const char* field;
        const char* fieldInDB;
        int32_t type;
        const char* view;
        const char* forDB;
        const char* forRs;
    } cases[] = {
        {"Name", "name", 1, "", "[name] ASC ", "Name ASC "},
        {"Name", "name", 1, "V", "V_name ASC ", "V_Name ASC "},
        {"Name", "name", 1, "V_", "V_name ASC ", "V_Name ASC "},
        {"Name", "name", 2, "", "[name] DESC ", "Name DESC "},
        {"Name", "name", 0, "", "[name] DESC ", "Name DESC "},
        {"Name", "name", 7, "", "[name] DESC ", "Name DESC "},
        {"", "", 1, "", " ASC ", " ASC "},
        {"用户名", "t.ID", 1, "", "t.ID ASC ", "用户名 ASC "},
    };
    for (const auto& c : cases) {
        pw::Ref<Clause> clause = lib.NewSort(c.field, c.fieldInDB, c.type, c.view)->ToClause(1);
        EXPECT_EQ(clause->UseForDB(), QString::fromUtf8(c.forDB)) << c.field << c.view << c.type;
        EXPECT_EQ(clause->UseForRs(), QString::fromUtf8(c.forRs)) << c.field << c.view << c.type;
        EXPECT_EQ(clause->ClauseType(), 1);
        EXPECT_EQ(clause->ToString(), QString::fromUtf8(c.forRs));
    }
    pw::Ref<Clause> literal = lib.NewSortFrClause("  a DESC, b ")->ToClause();
    EXPECT_EQ(literal->UseForDB(), "a DESC, b");
    EXPECT_EQ(literal->UseForRs(), "a DESC, b");
    Variant none = Variant::missing();
    EXPECT_TRUE(lib.NewSort()->IsNull());
    EXPECT_TRUE(lib.NewSortFrClause(" ")->IsNull());
    EXPECT_FALSE(lib.NewSort("a")->IsNull());
    EXPECT_EQ(lib.NewSort()->SortType(), 0);
    auto error = pw::makeRef<Sort>();
    error->fInitError();
    EXPECT_TRUE(error->ToClause()->IsNull());
    EXPECT_FALSE(error->ToClause()->IsError(none));
}

TEST(SortKeys, AppendMakesLiterals)
{
    Lib lib;
    pw::Ref<Sort> key = lib.NewSort("Name", "name");
    auto null = pw::makeRef<Sort>();
    null->fInitNull();
    Variant nullValue = sortTestObject(null), nothing(pw::Ref<pw::Object>{}), empty(""), other("b DESC ");
    for (Variant* v : {&nullValue, &nothing, &empty}) {
        pw::Ref<Sort> joined = key->Append(*v);
        EXPECT_TRUE(joined->IsString());
        EXPECT_EQ(joined->ToClause()->UseForDB(), "[name] ASC");
    }
    EXPECT_EQ(key->Append(other)->ToClause()->UseForDB(), "[name] ASC , b DESC");
    EXPECT_EQ(null->Append(other)->ToClause()->UseForDB(), "b DESC");
    Variant field = sortTestObject(lib.NewSort("Age", "Age", 2));
    EXPECT_EQ(key->Append(field, 1)->ToClause()->UseForDB(), "[name] ASC , Age DESC");
}

TEST(SortKeys, ListsJoinUsableKeysByComma)
{
    Lib lib;
    pw::Ref<SortClause> list = lib.NewSortClause();
    pw::Ref<Clause> empty = list->ToClause();
    EXPECT_FALSE(empty->IsNull());
    EXPECT_EQ(empty->UseForDB(), "");
    EXPECT_EQ(empty->ClauseType(), 1);

    EXPECT_TRUE(list->AppendEx("Name", "name", 1));
    auto null = pw::makeRef<Sort>();
    null->fInitNull();
    Variant nullValue = sortTestObject(null);
    EXPECT_TRUE(list->Append(nullValue));
    EXPECT_TRUE(list->AppendEx("Age", "Age", 2));
    EXPECT_EQ(list->ToClause()->UseForDB(), "[name] ASC ,Age DESC ");
    EXPECT_EQ(list->ToClause(1)->UseForRs(), "Name ASC ,Age DESC ");
    EXPECT_EQ(list->ToClause(1)->ToString(), "Name ASC ,Age DESC ");
    EXPECT_EQ(list->Count(), 3);

    Variant five(5), nothing(pw::Ref<pw::Object>{}), another = sortTestObject(lib.NewSortClause());
    for (Variant* v : {&five, &nothing, &another}) EXPECT_FALSE(list->Append(*v));
    EXPECT_EQ(list->Count(), 3);
    EXPECT_TRUE(list->Item(-1)->IsNull());
    EXPECT_TRUE(list->Item(3)->IsNull());
    EXPECT_EQ(list->Item(1), null);

    auto clone = pw::refCast<SortClause>(list->Clone());
    EXPECT_EQ(clone->Item(0), list->Item(0));
    Variant text(" c ");
    EXPECT_TRUE(list->Append(text));
    EXPECT_EQ(list->ToClause()->UseForDB(), "[name] ASC ,Age DESC ,c");
    EXPECT_EQ(clone->Count(), 3);
}

TEST(SortKeys, HostileNamesAreSkipped)
{
    Lib lib;
    const char* hostile[] = {"a b", "a;b", "x) OR (1=1", "1a", "[a]b]", "[a\"b]", "a\nb"};
    for (const char* name : hostile) {
        SCOPED_TRACE(name);
        for (int at = 0; at < 3; ++at) {
            pw::Ref<Sort> key = lib.NewSort(at == 0 ? name : "A", at == 1 ? name : "A", 1, at == 2 ? name : "");
            pw::Ref<Clause> clause = key->ToClause();
            Variant none = Variant::missing();
            EXPECT_TRUE(clause->IsError(none)) << at;
            EXPECT_EQ(clause->ClauseType(), 1);
            EXPECT_EQ(clause->UseForDB(), "");
            // Between two good keys it leaves no trace.
            pw::Ref<SortClause> list = lib.NewSortClause();
            EXPECT_TRUE(list->AppendEx("A", "A", 1));
            Variant bad = sortTestObject(key);
            EXPECT_TRUE(list->Append(bad));
            EXPECT_TRUE(list->AppendEx("B", "B", 2));
            EXPECT_EQ(list->ToClause()->UseForDB(), "A ASC ,B DESC ");
        }
        pw::Ref<SortClause> list = lib.NewSortClause();
        EXPECT_TRUE(list->AppendEx(name, name, 1));
        EXPECT_EQ(list->ToClause()->UseForDB(), "");
    }
    datatest::withShop([](const pw::Ref<shopdemo::ShopLib>&) {
        Lib shopLib;
        auto prop = pw::makeRef<qoProp>();
        prop->fInit("x) OR (1=1", "a;b", pw::makeRef<qoCaption>(), false, 4, 0, false, Variant::missing());
        Variant none = Variant::missing();
        EXPECT_TRUE(shopLib.NewSortEx(sortTestObject(prop), 1)->ToClause()->IsError(none));
        auto good = pw::makeRef<qoProp>();
        good->fInit("Name", "CustName", pw::makeRef<qoCaption>(), false, 4, 0, false, Variant::missing());
        EXPECT_EQ(shopLib.NewSortEx(sortTestObject(good), 2, "v")->ToClause()->UseForDB(), "v_CustName DESC ");
    });
}

TEST(SortKeys, ReadBackAndThroughLib)
{
    Lib lib;
    pw::Ref<SortClause> list = lib.NewSortClause();
    pw::Ref<Sort> shared = lib.NewSort("Name", "name", 2, "v");
    Variant sharedValue = sortTestObject(shared);
    EXPECT_TRUE(list->Append(sharedValue));
    EXPECT_TRUE(list->Append(sharedValue));
    Variant text("x");
    EXPECT_TRUE(list->Append(text));
    for (int via = 0; via < 2; ++via) {
        SCOPED_TRACE(via);
        auto read = pw::makeRef<SortClause>();
        if (via == 0)
            read->Deserialize(list->Serialize());
        else
            read->DeserializeFromStream(list->SerializeToStream(Variant::missing(), Variant(false)));
        EXPECT_EQ(read->Count(), 3);
        EXPECT_EQ(read->ToClause()->UseForDB(), "v_name DESC ,v_name DESC ,x");
        EXPECT_EQ(read->Item(0)->SortType(), 2);
    }
    auto bag = pw::makeRef<PropBag>();
    Variant field("A");
    bag->WriteProperty("Field", field);
    auto read = pw::makeRef<Sort>();
    pw::Ref<pw::IProperties> props = bag;
    read->ReadProperties(props);
    EXPECT_EQ(read->SortType(), 1);

    Variant keyValue = sortTestObject(shared), listValue = sortTestObject(list);
    EXPECT_TRUE(lib.IsSort(keyValue));
    EXPECT_FALSE(lib.IsSort(listValue));
    EXPECT_EQ(lib.CSortClause(listValue), list);
    EXPECT_FALSE(lib.CSortClause(keyValue));
    EXPECT_EQ(modFuncs::QueryObjectKind(keyValue), 2);
    EXPECT_EQ(modFuncs::QueryObjectKind(listValue), 3);
    EXPECT_TRUE(pw::refCast<Sort>(lib.NewInstance("keelbase.sort")));
    EXPECT_TRUE(pw::refCast<SortClause>(lib.NewInstance("keelbase.sortclause")));
}
