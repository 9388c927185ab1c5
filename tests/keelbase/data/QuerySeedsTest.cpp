#include "DataTestSupport.h"

#include "keelbase/core/modFuncs.h"
#include "keelbase/data/query/QuerySeeds.h"

#include <gtest/gtest.h>

using namespace keelbase;
using datatest::shopClass;
using datatest::withShop;
using pw::Variant;

namespace {
Variant seedsTestObject(const pw::Ref<pw::Object>& o) { return Variant(o); }

pw::Ref<qoProp> seedsTestProp(int32_t dataType, const Variant& defaultValue = Variant::missing())
{
    auto prop = pw::makeRef<qoProp>();
    prop->fInit("P", "P", pw::makeRef<qoCaption>(), false, dataType, 0, false, defaultValue);
    return prop;
}
}  // namespace

TEST(QuerySeeds, AggregateDefaultsByDataType)
{
    Lib lib;
    const struct {
        int32_t dataType;
        Variant given;
        Variant expected;
    } cases[] = {
        {4, Variant::missing(), Variant(QString())},
        {0, Variant(), Variant(QString())},
        {3, Variant::missing(), Variant(false)},
        {2, Variant::missing(), Variant(pw::Date{0.0})},
        {1, Variant::missing(), Variant(int16_t(0))},
        {7, Variant::missing(), Variant()},
        {4, Variant(5), Variant(5)},
    };
    for (const auto& c : cases) {
        pw::Ref<AggregateSeed> seed = lib.NewAggregateSeed(seedsTestObject(seedsTestProp(c.dataType)), 2, c.given);
        EXPECT_EQ(seed->DefaultValue().type(), c.expected.type()) << c.dataType;
        EXPECT_TRUE(modFuncs::valuesEqual(seed->DefaultValue(), c.expected) || c.expected.isEmpty()) << c.dataType;
        EXPECT_EQ(seed->Result().type(), c.expected.type()) << c.dataType;
    }
    pw::Ref<AggregateSeed> own = lib.NewAggregateSeed(seedsTestObject(seedsTestProp(4, Variant("d"))));
    EXPECT_EQ(own->DefaultValue().toString(), "d");
    EXPECT_EQ(own->Setting(), 2);
    own->LetResult(Variant(10));
    EXPECT_EQ(own->DefaultValue().toString(), "d");
    auto clone = pw::refCast<AggregateSeed>(own->Clone());
    EXPECT_EQ(clone->Result().toLong(), 10);
    EXPECT_EQ(clone->Prop(), own->Prop());
    try {
        lib.NewAggregateSeed(Variant(pw::Ref<pw::Object>{}));
        ADD_FAILURE() << "no error";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 91);
    }
    EXPECT_EQ(lib.NewAggregateSeed(Variant(pw::Ref<pw::Object>{}), 3, Variant(1))->Setting(), 3);
}

TEST(QuerySeeds, ListValueSeedsAndLib)
{
    Lib lib;
    pw::Ref<ListValueSeed> bare = lib.NewListValueSeed(Variant(pw::Ref<pw::Object>{}));
    Variant none = Variant::missing();
    EXPECT_TRUE(bare->IsNull());
    EXPECT_FALSE(bare->Usable(none));
    EXPECT_EQ(bare->Setting(), 0);
    EXPECT_FALSE(bare->Serialize().contains("PropProgID"));
    pw::Ref<ListValueSeed> seed = lib.NewListValueSeed(seedsTestObject(seedsTestProp(1)), 3, "v");
    EXPECT_TRUE(seed->Usable(none));
    EXPECT_EQ(seed->ViewName(), "v");

    Variant aggregate = seedsTestObject(lib.NewAggregateSeed(seedsTestObject(seedsTestProp(1))));
    Variant list = seedsTestObject(seed);
    EXPECT_TRUE(lib.IsAggregateSeed(aggregate));
    EXPECT_FALSE(lib.IsAggregateSeed(list));
    EXPECT_TRUE(lib.IsListValueSeed(list));
    EXPECT_FALSE(lib.CListValueSeed(aggregate));
    EXPECT_EQ(lib.CListValueSeed(list), seed);
    EXPECT_FALSE(lib.IsListValueSeed(Variant(pw::Ref<pw::Object>{})));
    EXPECT_TRUE(pw::refCast<AggregateSeed>(lib.NewInstance("keelbase.aggregateseed")));
    EXPECT_TRUE(pw::refCast<ListValueSeed>(lib.NewInstance("keelbase.listvalueseed")));
}

TEST(QuerySeeds, ReadBackResolvesThePropertyByProgID)
{
    withShop([](const pw::Ref<shopdemo::ShopLib>& shop) {
        Lib lib;
        pw::Ref<qoProps> orders = shopClass(shop, "Orders")->host()->Props();
        pw::Ref<qoProp> price = orders->Item(Variant(2), qoPropsViaPosition);
        pw::Ref<AggregateSeed> aggregate = lib.NewAggregateSeed(seedsTestObject(price), 4, Variant::missing(), "v");
        pw::Ref<ListValueSeed> values = lib.NewListValueSeed(seedsTestObject(price), 2);
        values->LetResult(Variant(pw::Array::fromList({Variant(1), Variant("a")})));
        for (int via = 0; via < 2; ++via) {
            SCOPED_TRACE(via);
            auto readAggregate = pw::makeRef<AggregateSeed>();
            auto readValues = pw::makeRef<ListValueSeed>();
            if (via == 0) {
                readAggregate->Deserialize(aggregate->Serialize());
                readValues->Deserialize(values->Serialize());
            } else {
                readAggregate->DeserializeFromStream(aggregate->SerializeToStream(Variant::missing(), Variant(false)));
                readValues->DeserializeFromStream(values->SerializeToStream(Variant::missing(), Variant(false)));
            }
            EXPECT_EQ(readAggregate->Prop(), price);
            EXPECT_EQ(readAggregate->Setting(), 4);
            EXPECT_EQ(readAggregate->ViewName(), "v");
            EXPECT_EQ(readValues->Prop(), price);
            EXPECT_EQ(readValues->Result().array().size(), 2);
        }
        // An unknown ProgID leaves the item without a descriptor.
        QString stored = aggregate->Serialize();
        stored.replace(price->ProgID(), "Shop.Nope.Price");
        auto unknown = pw::makeRef<AggregateSeed>();
        unknown->Deserialize(stored);
        EXPECT_FALSE(unknown->Prop());
        EXPECT_EQ(unknown->Setting(), 4);
    });
}
