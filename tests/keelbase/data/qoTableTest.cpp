/*
 * Checks how a qoTable hangs on its qoTables list and, through that, on a library: which lookups
 * find it, which index it reports and what survives a write and read back. tablesOf builds the
 * filled lists, and withShop supplies a library where a ProgID is wanted. The link from table to
 * list does not keep the list alive, so a test must hold the list while it asks a table for its
 * parent or ProgID.
 */
#include "DataTestSupport.h"
#include "MemoryBag.h"

#include "keelbase/core/KeyValuePair.h"

#include <gtest/gtest.h>

using namespace keelbase;
using datatest::withShop;
using pw::Variant;
using testsupport::errorOf;

namespace {
// A null lib gives a list without a library. Tables are added in the order of names, so a name's
// place is its index; Orders gets the database name T_Orders.
pw::Ref<qoTables> tablesOf(const pw::Ref<pw::ILib>& lib, std::initializer_list<const char*> names)
{
    Lib core;
    pw::Ref<qoTables> list = core.NewqoTables(Variant(lib));
    for (const char* name : names) list->Add(core.NewqoTable(Variant(name), Variant(QStringLiteral("T_") + name)));
    return list;
}
}  // namespace

TEST(qoTable, ProgIDNeedsItsListAndLibrary)
{
    withShop([](const pw::Ref<shopdemo::ShopLib>& shop) {
        Lib lib;
        pw::Ref<qoTable> table = lib.NewqoTable(Variant("Orders"), Variant("T_Orders"));
        EXPECT_EQ(errorOf([&] { table->ProgID(); }), pw::err::kObjectNotSet);
        pw::Ref<qoTables> list = lib.NewqoTables(Variant(pw::Ref<pw::ILib>(shop)));
        EXPECT_EQ(list->Add(table), 0);
        // The second half is the table's Name, not its T_Orders in the database.
        EXPECT_EQ(table->ProgID(), "Shop.Orders");
        EXPECT_EQ(table->Parent().get(), list.get());
        EXPECT_EQ(list->Parent().get(), static_cast<pw::ILib*>(shop.get()));

        // A list without a library, and a table whose list has gone, raise 91.
        pw::Ref<qoTable> other = lib.NewqoTable(Variant("Lines"));
        lib.NewqoTables()->Add(other);
        EXPECT_EQ(errorOf([&] { other->ProgID(); }), pw::err::kObjectNotSet);
        list = nullptr;
        EXPECT_FALSE(table->Parent());
        EXPECT_EQ(errorOf([&] { table->ProgID(); }), pw::err::kObjectNotSet);
    });
}

TEST(qoTable, ListEdgeCases)
{
    Lib lib;
    pw::Ref<qoTables> list = tablesOf(nullptr, {"Orders", "ORDERS", "Lines"});
    for (int32_t i = 0; i < 3; ++i) {
        Variant at(i);
        EXPECT_EQ(list->Item(at)->Index(), i);
    }
    EXPECT_EQ(list->Add(nullptr), -1);
    EXPECT_EQ(list->Count(), 3);
    Variant lower("orders"), upper("ORDERS"), one(1), oneDouble(1.0), missingName("Nope");
    // Names compare without case and the first match wins: ORDERS finds entry 0, named Orders,
    // though entry 1 is spelled exactly so. An integer is a position, while the double 1.0 matches
    // nothing and gives null.
    EXPECT_EQ(list->IndexOf(lower), 0);
    EXPECT_EQ(list->Item(upper)->Name(), "Orders");
    EXPECT_EQ(list->Item(one)->Name(), "ORDERS");
    EXPECT_FALSE(list->Item(oneDouble));
    list->Remove(missingName);
    EXPECT_EQ(list->Count(), 3);
    // Valid positions are 0 to Count() - 1, here 0 to 2, so 3 and -1 both raise, whereas removing
    // an unknown name does nothing.
    EXPECT_EQ(errorOf([&] { list->RemoveAt(list->Count()); }), pw::err::kInvalidCall);
    EXPECT_EQ(errorOf([&] { list->RemoveAt(-1); }), pw::err::kInvalidCall);
    EXPECT_EQ(list->Count(), 3);

    // Setting the item of Orders to a table named Lines keeps the key Orders.
    pw::Ref<qoTables> keyed = tablesOf(nullptr, {"Orders"});
    pw::Ref<qoTable> lines = lib.NewqoTable(Variant("Lines"));
    Variant orders("Orders"), linesKey("Lines");
    keyed->LetItem(orders, lines);
    EXPECT_EQ(keyed->IndexOf(orders), 0);
    EXPECT_EQ(keyed->Item(orders).get(), lines.get());
    EXPECT_EQ(keyed->IndexOf(linesKey), -1);
    EXPECT_EQ(lines->Index(), 0);
    EXPECT_FALSE(lines->Parent());
}

TEST(qoTable, InsertAndRemoveKeepIndices)
{
    Lib lib;
    pw::Ref<qoTable> t = lib.NewqoTable(Variant("T"));
    pw::Ref<qoTables> empty = lib.NewqoTables();
    // Insert needs an existing entry at the position: 0 in an empty list and 2 in a list of two
    // are ignored without an error, so it cannot append.
    empty->Insert(0, t);
    EXPECT_EQ(empty->Count(), 0);
    pw::Ref<qoTables> two = tablesOf(nullptr, {"A", "B"});
    two->Insert(2, t);
    EXPECT_EQ(two->Count(), 2);
    two->Insert(0, t);
    Variant at0(0), at1(1);
    EXPECT_EQ(two->Item(at0).get(), t.get());
    // Index is stored in the table, not worked out from its place: A now stands at 1 yet still
    // reports the 0 that Add gave it. Removing A below likewise leaves B and C at 1 and 2.
    EXPECT_EQ(two->Item(at1)->Index(), 0);
    EXPECT_FALSE(t->Parent());

    pw::Ref<qoTables> three = tablesOf(nullptr, {"A", "B", "C"});
    three->Remove(at0);
    EXPECT_EQ(three->Item(at0)->Index(), 1);
    EXPECT_EQ(three->Item(at1)->Index(), 2);

    pw::Ref<pw::IEnumerator> e = three->GetEnumerator();
    QStringList seen;
    while (e->MoveNext()) {
        auto pair = pw::refCast<KeyValuePair>(e->Current().toObject());
        ASSERT_TRUE(pair);
        seen << pw::refCast<qoTable>(pair->Value().toObject())->Name();
    }
    EXPECT_EQ(seen, (QStringList{"B", "C"}));
}

TEST(qoTable, AListReadBackLinksItsTablesAndLibrary)
{
    withShop([](const pw::Ref<shopdemo::ShopLib>& shop) {
        pw::Ref<qoTables> list = tablesOf(shop, {"Customer", "Orders"});
        for (bool xml : {false, true}) {
            SCOPED_TRACE(xml ? "xml" : "stream");
            auto back = pw::makeRef<qoTables>();
            if (xml)
                back->Deserialize(list->Serialize());
            else
                back->DeserializeFromStream(list->SerializeToStream());
            ASSERT_EQ(back->Count(), 2);
            // Compared by address: the list read back points at the library already in use, not at
            // a copy.
            EXPECT_EQ(back->Parent().get(), static_cast<pw::ILib*>(shop.get()));
            Variant at(1);
            EXPECT_EQ(back->Item(at)->ProgID(), "Shop.Orders");
            EXPECT_EQ(back->Item(at)->NameInDB(), "T_Orders");
        }
        // An empty list writes no "Items"; one without a library no "ParentProgID".
        auto bag = pw::makeRef<MemoryBag>();
        pw::Ref<pw::IProperties> asProps = bag;
        Lib().NewqoTables()->WriteProperties(asProps);
        EXPECT_EQ(bag->names, QStringList{"Count"});
    });
}
