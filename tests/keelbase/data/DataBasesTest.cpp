#include "DataTestSupport.h"
#include "MemoryBag.h"

#include "keelbase/core/KeyValuePair.h"
#include "keelbase/core/modFuncs.h"

#include <gtest/gtest.h>

using namespace keelbase;
using datatest::dataBase;
using pw::Variant;
using testsupport::onFreshThread;

TEST(DataBases, ANewThreadHasCategoryZeroAndARegistryOfItsOwn)
{
    onFreshThread([] {
        Lib lib;
        EXPECT_EQ(lib.DataBase()->Category(), 0);
        pw::Ref<DataBases> registry = lib.DataBase()->DataBases();
        EXPECT_EQ(registry.get(), lib.DataBase()->DataBases().get());
        EXPECT_EQ(registry->Count(), 0);
        registry->Add(dataBase("Main"));
        lib.DataBase()->LetCategory(1);

        DataBases* other = nullptr;
        int32_t otherCategory = -1, otherCount = -1;
        onFreshThread([&] {
            Lib there;
            other = there.DataBase()->DataBases().get();
            otherCategory = there.DataBase()->Category();
            otherCount = there.DataBase()->DataBases()->Count();
        });
        EXPECT_NE(other, registry.get());
        EXPECT_EQ(otherCategory, 0);
        EXPECT_EQ(otherCount, 0);
        EXPECT_EQ(Lib().DataBase()->DataBases()->Count(), 1);
    });
}

TEST(DataBases, CategoryIsTheOneTheLiteralsFollow)
{
    onFreshThread([] {
        Lib lib;
        QString literal, filter;
        lib.DataBase()->LetCategory(1);
        EXPECT_EQ(modFuncs::DatabaseCategory(), 1);
        modFuncs::FormatSqlLiteral(Variant("2008-01-02"), 2, false, true, literal, filter);
        EXPECT_EQ(literal, "'2008-01-02'");
        modFuncs::FormatSqlLiteral(Variant(true), 3, false, true, literal, filter);
        EXPECT_EQ(literal, "1");
        lib.DataBase()->LetCategory(0);
        modFuncs::FormatSqlLiteral(Variant("2008-01-02"), 2, false, true, literal, filter);
        EXPECT_EQ(literal, "#2008-01-02#");
        modFuncs::FormatSqlLiteral(Variant(true), 3, false, true, literal, filter);
        EXPECT_EQ(literal, "True");
        modFuncs::LetDatabaseCategory(1);
        EXPECT_EQ(lib.DataBase()->Category(), 1);
    });
}

TEST(DataBases, StaticClassAnswers)
{
    onFreshThread([] {
        Lib lib;
        pw::Ref<DataBaseStatic> s = lib.DataBase();
        EXPECT_EQ(s.get(), lib.DataBase().get());
        EXPECT_EQ(s->Name(), "IDataBase");
        EXPECT_EQ(s->ToString(), "Keelbase.IDataBase");
        EXPECT_EQ(s->Parent()->Name(), "Keelbase");
        EXPECT_FALSE(s->Host());
        EXPECT_FALSE(s->WithInstanceMember());
        EXPECT_FALSE(s->NewInstance());
        EXPECT_FALSE(s->NullInstance());
        EXPECT_FALSE(s->NewInstances());
        EXPECT_FALSE(s->NullInstances());
        Variant db(dataBase("a")), five(5), nothing(nullptr), other(lib.NewErrInfo());
        EXPECT_TRUE(s->IsTypeOf(db));
        EXPECT_TRUE(s->Convert(static_cast<const Variant&>(db)));
        for (Variant* v : {&five, &nothing, &other}) {
            EXPECT_FALSE(s->IsTypeOf(*v));
            EXPECT_FALSE(s->Convert(*v));
        }
    });
}

TEST(DataBases, LookUps)
{
    auto list = pw::makeRef<DataBases>();
    pw::Ref<pw::IDataBase> first = dataBase("MAIN"), second = dataBase("Main"), third = dataBase("b");
    EXPECT_EQ(list->Add(nullptr), -1);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->Add(first), 0);
    EXPECT_EQ(list->Add(second), 1);
    struct Case {
        Variant value;
        int32_t expected;
    } cases[] = {
        {Variant("main"), 0},  // the first of two under one key, letter case ignored
        {Variant(1), 1},      {Variant(int16_t(1)), 1},  {Variant(2), -1},      {Variant(-1), -1},
        {Variant(1.0), -1},   {Variant(uint8_t(0)), -1}, {Variant("nope"), -1}, {Variant(second), 1},
        {Variant(third), -1}, {Variant(), -1},
    };
    for (Case& c : cases) EXPECT_EQ(list->IndexOf(c.value), c.expected) << c.value.type();
    Variant key("Main");
    EXPECT_EQ(list->Item(key).get(), first.get());
}

TEST(DataBases, InsertReplaceAndEnumerate)
{
    auto list = pw::makeRef<DataBases>();
    pw::Ref<pw::IDataBase> a = dataBase("a"), b = dataBase("b"), c = dataBase("c");
    list->Insert(0, c);
    EXPECT_EQ(list->Count(), 0);
    list->Add(a);
    list->Add(b);
    list->Insert(2, c);
    EXPECT_EQ(list->Count(), 2);
    list->Insert(1, c);
    EXPECT_EQ(list->Count(), 3);
    Variant at1(1);
    EXPECT_EQ(list->Item(at1).get(), c.get());

    // Replacing keeps the key.
    Variant keyA("a"), keyB("b"), keyC("c");
    list->LetItem(keyA, b);
    EXPECT_EQ(list->IndexOf(keyA), 0);
    EXPECT_EQ(list->Item(keyA).get(), b.get());
    EXPECT_EQ(list->IndexOf(keyB), 2);

    list->Remove(keyC);
    EXPECT_EQ(list->Count(), 2);
    list->RemoveAt(5);
    EXPECT_EQ(list->Count(), 2);

    pw::Ref<pw::IEnumerator> e = list->GetEnumerator();
    std::vector<pw::IDataBase*> seen;
    while (e->MoveNext()) {
        auto pair = pw::refCast<KeyValuePair>(e->Current().toObject());
        ASSERT_TRUE(pair);
        seen.push_back(pw::refCast<pw::IDataBase>(pair->Value().toObject()).get());
    }
    EXPECT_EQ(seen, (std::vector<pw::IDataBase*>{b.get(), b.get()}));

    // IList accepts connections only.
    Variant notADataBase(pw::makeRef<KeyValuePair>());
    EXPECT_EQ(static_cast<pw::IList&>(*list).Add(notADataBase), -1);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
}

TEST(DataBases, AnEmptyListWritesOnlyCountAndReadsBackEmpty)
{
    auto list = pw::makeRef<DataBases>();
    auto bag = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> asProps = bag;
    list->WriteProperties(asProps);
    EXPECT_EQ(bag->names, QStringList{"Count"});

    for (bool xml : {false, true}) {
        auto back = pw::makeRef<DataBases>();
        back->Add(dataBase("x"));
        if (xml)
            back->Deserialize(list->Serialize());
        else
            back->DeserializeFromStream(list->SerializeToStream());
        EXPECT_EQ(back->Count(), 0) << xml;
    }
}

TEST(DataBases, ATableFindsItsDataBaseInTheReadingThreadsRegistry)
{
    onFreshThread([] {
        Lib lib;
        pw::Ref<pw::IDataBase> shopDb = dataBase("ShopDb");
        lib.DataBase()->DataBases()->Add(shopDb);
        pw::Ref<qoTable> table = lib.NewqoTable(Variant("Orders"), Variant("T_Orders"));
        table->LetDataBase(shopDb);
        auto bag = pw::makeRef<MemoryBag>();
        pw::Ref<pw::IProperties> asProps = bag;
        table->WriteProperties(asProps);
        EXPECT_EQ(bag->ReadProperty("DataBase", Variant()).toString(), "ShopDb");

        auto back = pw::makeRef<qoTable>();
        back->DeserializeFromStream(table->SerializeToStream());
        EXPECT_EQ(back->DataBase().get(), shopDb.get());
        EXPECT_EQ(back->Name(), "Orders");
        EXPECT_EQ(back->NameInDB(), "T_Orders");

        // On a thread where the key is not registered the table gets none.
        Variant bytes = table->SerializeToStream();
        bool hasDataBase = true;
        onFreshThread([&] {
            auto there = pw::makeRef<qoTable>();
            there->DeserializeFromStream(bytes);
            hasDataBase = static_cast<bool>(there->DataBase());
        });
        EXPECT_FALSE(hasDataBase);

        // A table without a database writes no "DataBase".
        auto plain = pw::makeRef<MemoryBag>();
        pw::Ref<pw::IProperties> plainProps = plain;
        lib.NewqoTable(Variant("Customer"), Variant("T_Customer"))->WriteProperties(plainProps);
        EXPECT_EQ(plain->names, (QStringList{"Index", "Name", "NameInDB"}));
    });
}
