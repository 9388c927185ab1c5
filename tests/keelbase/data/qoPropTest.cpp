/*
 * Checks the property descriptor qoProp and its caption, from default values through membership in
 * a list to writing and reading back. A descriptor gets its index and its parent when it is added
 * to a qoProps list, and derives its ID from the index and its ProgID from the class of that list.
 * The links upwards do not keep the list or the class alive, so the ProgID becomes empty when
 * either has gone. Captions hold five texts, one of which is picked by the current language when
 * no slot is named.
 */
#include "DataTestSupport.h"
#include "MemoryBag.h"

#include <gtest/gtest.h>

using namespace keelbase;
using datatest::shopClass;
using datatest::withShop;
using pw::Variant;
using testsupport::errorOf;

TEST(qoProp, EdgeCasesOfDescriptors)
{
    withShop([](const pw::Ref<shopdemo::ShopLib>& shop) {
        Lib lib;
        pw::Ref<qoProp> prop = lib.NewqoProp("Name", Variant("UserName"));
        // Name and field only.
        EXPECT_EQ(prop->DataSource(), "UserName");
        EXPECT_EQ(prop->DataType(), 0);
        // 6 is what the Lib function fills in when no call type is given; a descriptor made by
        // name starts with 0.
        EXPECT_EQ(prop->CallType(), 6);
        EXPECT_FALSE(prop->NeedEncrypt());
        EXPECT_FALSE(prop->IsCombFlags());
        EXPECT_TRUE(prop->DefaultValue().isEmpty());
        EXPECT_EQ(prop->Index(), 0);
        // The ID is one bit shifted left by the index, so index 0 gives 1 even before the
        // descriptor is in a list.
        EXPECT_EQ(prop->ID(), 1);
        EXPECT_EQ(prop->ProgID(), "");
        ASSERT_TRUE(prop->Caption());
        // A caption object exists although none was given, but it holds no texts, so even slot 0
        // is out of range.
        EXPECT_EQ(errorOf([&] { prop->Caption()->Value(Variant(0)); }), pw::err::kSubscriptOutOfRange);
        EXPECT_TRUE(prop->Caption()->IsNull());
        EXPECT_FALSE(prop->IsNull());

        // Added third to a list of the class Shop.Customer.
        pw::Ref<qoProps> list = lib.NewqoProps(Variant(pw::Ref<pw::IClass>(shopClass(shop, "Customer"))));
        list->Add(lib.NewqoProp("ID", Variant("ID")));
        list->Add(lib.NewqoProp("Age", Variant("Age")));
        EXPECT_EQ(list->Add(prop), 2);
        EXPECT_EQ(prop->Index(), 2);
        // Index 2 gives 1 << 2 = 4. Adding is what moved the index from 0, so an ID read before
        // Add is no longer valid afterwards.
        EXPECT_EQ(prop->ID(), 4);
        // The ProgID is the class's own ProgID, a dot and the index, not the ID.
        EXPECT_EQ(prop->ProgID(), "Shop.Customer.2");
        EXPECT_EQ(prop->Parent().get(), list.get());

        // A clone shares its caption, index and list.
        auto withCaption = lib.NewqoProp("Title", Variant("Title"), Variant(lib.NewqoCaption(Variant("甲"))));
        list->Add(withCaption);
        pw::Ref<qoProp> clone = withCaption->cloned();
        // Written through the clone and read through the original: whoever wants a separate
        // caption must replace it in the clone.
        clone->Caption()->LetValue(Variant(0), "乙");
        EXPECT_EQ(withCaption->Caption()->Value(Variant(0)), "乙");
        EXPECT_EQ(clone->ProgID(), withCaption->ProgID());
        EXPECT_EQ(clone->ProgID(), "Shop.Customer.3");
    });
}

TEST(qoProp, IndexThirtyOneReadFromABagOverflowsOnID)
{
    auto bag = pw::makeRef<MemoryBag>();
    Variant index(31);
    bag->WriteProperty("Index", index);
    auto prop = pw::makeRef<qoProp>();
    pw::Ref<pw::IProperties> asProps = bag;
    prop->ReadProperties(asProps);
    EXPECT_EQ(prop->Index(), 31);
    // 1 << 31 does not fit a signed 32-bit number, so the ID raises an overflow. Reading the index
    // from the bag raises nothing; the error comes when the ID is asked for.
    EXPECT_EQ(errorOf([&] { prop->ID(); }), pw::err::kOverflow);
    // A bag without "Caption" gives five empty texts, which are usable.
    ASSERT_TRUE(prop->Caption());
    // Slot 4 is the last of the five.
    EXPECT_EQ(prop->Caption()->Value(Variant(4)), "");
    Variant errors(0);
    EXPECT_TRUE(prop->Caption()->Usable(errors));
    // Usable replaces the 0 passed in with an error collection, even though the answer is true.
    EXPECT_TRUE(Lib().IsErrInfos(errors));
}

TEST(qoProp, LibNewqoPropDefaultsAndGivenValues)
{
    Lib lib;
    pw::Ref<qoProp> bare = lib.NewqoProp("X");
    EXPECT_EQ(bare->Name(), "X");
    EXPECT_EQ(bare->DataSource(), "");
    EXPECT_TRUE(bare->Caption() && bare->Caption()->IsNull());
    EXPECT_FALSE(bare->NeedEncrypt());
    EXPECT_EQ(bare->DataType(), 0);
    EXPECT_EQ(bare->CallType(), 6);
    // An explicit null caption is treated like a missing one: the descriptor gets a caption
    // without texts.
    pw::Ref<qoProp> nothingCaption = lib.NewqoProp("X", Variant("F"), Variant(nullptr));
    EXPECT_TRUE(nothingCaption->Caption() && nothingCaption->Caption()->IsNull());

    pw::Ref<qoCaption> caption = lib.NewqoCaption(Variant("a"));
    // The optional values are, in order: field, caption, encryption flag, data type, call type,
    // combined flags and default value. They are positional, so a swapped pair of numbers would go
    // unnoticed by the compiler.
    pw::Ref<qoProp> full = lib.NewqoProp("P", Variant("F"), Variant(caption), Variant(true), Variant(2), Variant(14),
                                         Variant(true), Variant(7));
    // The descriptor keeps the caption it was given, not a copy.
    EXPECT_EQ(full->Caption().get(), caption.get());
    EXPECT_TRUE(full->NeedEncrypt());
    EXPECT_EQ(full->DataType(), 2);
    EXPECT_EQ(full->CallType(), 14);
    EXPECT_TRUE(full->IsCombFlags());
    EXPECT_EQ(full->DefaultValue().toLong(), 7);
    // A descriptor made by name (as the readers make them) has call kinds 0.
    EXPECT_EQ(pw::refCast<qoProp>(lib.NewInstance("keelbase.qoprop"))->CallType(), 0);
}

TEST(qoProp, CaptionSlots)
{
    testsupport::onFreshThread([] {
        Lib lib;
        pw::Ref<qoCaption> caption = lib.NewqoCaption(Variant("A"), Variant("B"), Variant("C"));
        EXPECT_EQ(caption->Value(Variant(2)), "C");
        // Three texts were given, yet slot 3 can be read and is empty. Once there are texts, five
        // slots exist, and index 5 is the first one out of range.
        EXPECT_EQ(caption->Value(Variant(3)), "");
        EXPECT_EQ(caption->Value(), "A");
        // -1 means the same as no index: the slot of the current language, here 0.
        EXPECT_EQ(caption->Value(Variant(-1)), "A");
        EXPECT_EQ(errorOf([&] { caption->Value(Variant(5)); }), pw::err::kSubscriptOutOfRange);
        lib.Language()->LetLanguage(1);
        // The same call gave "A" before; with language 1 it reads slot 1.
        EXPECT_EQ(caption->Value(), "B");
        EXPECT_EQ(caption->ToString(), "Keelbase.qoCaption");
        EXPECT_FALSE(caption->IsNull());
    });
}

TEST(qoProp, WrittenAndReadBack)
{
    Lib lib;
    pw::Ref<qoProps> list = lib.NewqoProps();
    // An object as default value shows that both formats carry more than plain values.
    auto payload = lib.NewErrInfo();
    pw::Ref<qoProp> prop = lib.NewqoProp("Price", Variant("T_Price"),
                                         Variant(lib.NewqoCaption(Variant("价"), Variant(), Variant("Price"))),
                                         Variant(true), Variant(1), Variant(2), Variant(true), Variant(payload));
    prop->LetDataSourceType(3);
    // Added first so that the descriptor under test gets index 1; an index of 0 after reading
    // could not be told from the default.
    list->Add(lib.NewqoProp("ID"));
    list->Add(prop);
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "xml" : "stream");
        auto back = pw::makeRef<qoProp>();
        if (xml)
            back->Deserialize(prop->Serialize());
        else
            back->DeserializeFromStream(prop->SerializeToStream());
        EXPECT_EQ(back->Index(), 1);
        EXPECT_EQ(back->Name(), "Price");
        EXPECT_EQ(back->DataSource(), "T_Price");
        EXPECT_EQ(back->Caption()->Value(Variant(2)), "Price");
        EXPECT_EQ(back->DataSourceType(), 3);
        EXPECT_TRUE(back->NeedEncrypt());
        EXPECT_EQ(back->DataType(), 1);
        EXPECT_EQ(back->CallType(), 2);
        EXPECT_TRUE(back->IsCombFlags());
        EXPECT_TRUE(lib.IsErrInfo(back->DefaultValue()));
        // The parent is not among the written members, so a descriptor read on its own has none.
        // Its index comes back, but without a list there is no ProgID.
        EXPECT_FALSE(back->Parent());
        EXPECT_EQ(back->ProgID(), "");
    }

    // The written members, in their order; no parent link.
    auto bag = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> asProps = bag;
    prop->WriteProperties(asProps);
    EXPECT_EQ(bag->names, (QStringList{"Index", "Name", "DataSource", "Caption", "DataSourceType", "NeedEncrypt",
                                       "DataType", "CallType", "IsCombFlags", "DefaultValue"}));

    // A caption without texts writes nothing and reads back null.
    auto captionBag = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> captionProps = captionBag;
    pw::makeRef<qoCaption>()->WriteProperties(captionProps);
    EXPECT_TRUE(captionBag->names.isEmpty());
    // Starts with a text, so that the null state below can only come from the reading.
    pw::Ref<qoCaption> read = lib.NewqoCaption(Variant("x"));
    read->ReadProperties(captionProps);
    EXPECT_TRUE(read->IsNull());
    Variant errors(0);
    EXPECT_FALSE(read->Usable(errors));

    // A "Caption" that is no caption leaves the descriptor without one.
    auto odd = pw::makeRef<MemoryBag>();
    Variant notACaption(7);
    odd->WriteProperty("Caption", notACaption);
    pw::Ref<pw::IProperties> oddProps = odd;
    auto noCaption = pw::makeRef<qoProp>();
    noCaption->ReadProperties(oddProps);
    EXPECT_FALSE(noCaption->Caption());
}

TEST(qoProp, ADescriptorWhoseListHasGoneHasNoParentAndNoProgID)
{
    withShop([](const pw::Ref<shopdemo::ShopLib>& shop) {
        Lib lib;
        // Declared outside the block so that it outlives its list.
        pw::Ref<qoProp> prop = lib.NewqoProp("ID", Variant("ID"));
        {
            pw::Ref<qoProps> list = lib.NewqoProps(Variant(pw::Ref<pw::IClass>(shopClass(shop, "Orders"))));
            list->Add(prop);
            EXPECT_EQ(prop->ProgID(), "Shop.Orders.0");
        }
        // The list was destroyed at the end of the block although it contained this descriptor, so
        // the link to the parent does not own it.
        EXPECT_FALSE(prop->Parent());
        EXPECT_EQ(prop->ProgID(), "");

        // A list whose class has gone gives no ProgID either.
        pw::Ref<qoProp> orphan = lib.NewqoProp("ID", Variant("ID"));
        pw::Ref<qoProps> list;
        {
            // The block holds the owning reference to the class; the list created from it doesn't
            // keep the class alive.
            auto cls = pw::makeRef<shopdemo::ShopClass>(pw::Ref<pw::ILib>(shop), "Gone", "T_Gone");
            list = lib.NewqoProps(Variant(pw::Ref<pw::IClass>(cls)));
            list->Add(orphan);
            EXPECT_EQ(orphan->ProgID(), "Shop.Gone.0");
        }
        // The list still exists here and still holds the descriptor; what is missing is the class,
        // from which the first part of the ProgID would come.
        EXPECT_FALSE(list->Parent());
        EXPECT_EQ(orphan->ProgID(), "");
        // and the list writes no "ParentProgID".
        auto bag = pw::makeRef<MemoryBag>();
        pw::Ref<pw::IProperties> asProps = bag;
        list->WriteProperties(asProps);
        EXPECT_FALSE(bag->names.contains("ParentProgID"));
        EXPECT_EQ(bag->names.first(), "Count");
    });
}
