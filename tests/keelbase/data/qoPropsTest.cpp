/*
 * Checks the descriptor list qoProps: how selections are turned into column, group-by and caption
 * lists, how entries are found, and how built lists are remembered. A selection is a sum of
 * descriptor IDs, where position i has the ID 1 << i; 0 selects everything and a negative number
 * excludes. A built list is remembered by kind, selection, view, language, splitter and format
 * flag, and changing the entries drops the remembered lists. They are also written out with the
 * descriptors and checked on reading, because a stored text is returned without being rebuilt.
 */
#include "DataTestSupport.h"
#include "MemoryBag.h"

#include "keelbase/core/KeyValuePair.h"
#include "keelbase/core/ObjectDefaults.h"

#include <gtest/gtest.h>

#include <climits>

using namespace keelbase;
using datatest::shopClass;
using datatest::withShop;
using pw::Variant;
using testsupport::errorOf;

namespace {
// The Part's list: ID (field ID), Name (field UserName), Orders (data type 6).
pw::Ref<qoProps> threeProps(const pw::Variant& parent = pw::Variant::missing())
{
    // Positions 0, 1 and 2 give the descriptors the IDs 1, 2 and 4, on which the selections in the
    // tests rely.
    Lib lib;
    pw::Ref<qoProps> list = lib.NewqoProps(parent);
    list->Add(
        lib.NewqoProp("ID", Variant("ID"), Variant(lib.NewqoCaption(Variant("编号"), Variant(), Variant("No.")))));
    list->Add(lib.NewqoProp("Name", Variant("UserName"),
                            Variant(lib.NewqoCaption(Variant("姓名"), Variant(), Variant("Name")))));
    // Has no field, and data type 6 keeps it out of the column and caption lists even when it is
    // selected.
    list->Add(lib.NewqoProp("Orders", Variant(), Variant(lib.NewqoCaption(Variant("订单"))), Variant(), Variant(6)));
    return list;
}

// Field and name are the same here, so the select lists come out without an " As " part.
pw::Ref<qoProps> namedProps(std::initializer_list<const char*> names)
{
    Lib lib;
    pw::Ref<qoProps> list = lib.NewqoProps();
    for (const char* name : names) list->Add(lib.NewqoProp(name, Variant(name)));
    return list;
}

// Returns a reference into the bag, so that a test can overwrite a stored entry before it is read.
Variant& entryOf(MemoryBag& bag, const char* name)
{
    for (auto& [n, v] : bag.entries)
        if (n == QString::fromUtf8(name)) return v;
    // ADD_FAILURE does not leave the function, so a reference must still be returned. A static
    // object stays valid after the return.
    static Variant none;
    ADD_FAILURE() << "no entry " << name;
    return none;
}

Variant texts(std::initializer_list<const char16_t*> items)
{
    std::vector<Variant> values;
    for (const char16_t* t : items) values.emplace_back(QString::fromUtf16(t));
    // The array gets the element type String, like the stored lists it replaces.
    return toVariantArray(values, pw::vt::String);
}
}  // namespace

TEST(qoProps, ColumnAndCaptionListsOfThePartsExample)
{
    testsupport::onFreshThread([] {
        pw::Ref<qoProps> list = threeProps();
        // Selection -2 takes 7 without bit 2, which leaves ID and Orders; Orders has no column, so
        // "ID" remains. Selection 4 is Orders alone and gives an empty text. The view "V" gets an
        // underscore, while "V_" already has one.
        const struct {
            bool select;
            int32_t lProps;
            const char* view;
            const char* expected;
        } cases[] = {
            {true, 0, "", "ID,UserName  As [Name]"}, {true, 2, "V", "V_UserName  As [Name]"}, {true, -2, "", "ID"},
            {false, 0, "V_", "V_ID,V_UserName"},     {false, 3, "", "ID,UserName"},           {true, 4, "", ""},
        };
        for (const auto& c : cases) {
            Variant lProps(c.lProps), view(QString::fromUtf8(c.view));
            EXPECT_EQ(c.select ? list->GetSelList(lProps, view) : list->GetGroupbyList(lProps, view), c.expected)
                << c.lProps << " " << c.view;
        }
        // The empty answer for Orders alone is remembered, as every other.
        EXPECT_EQ(list->mCount(), 6);
        // With the flag set, each caption gets a "^" in front. Orders has a caption text but does
        // not appear.
        EXPECT_EQ(list->GetCaptionList(Variant(0), Variant(true)), "^编号|^姓名");
        // Language 2 takes the third text of each caption, whatever the current language is.
        EXPECT_EQ(list->GetCaptionList(Variant(0), Variant(false), Variant(";"), Variant(2)), "No.;Name");
    });
}

TEST(qoProps, AddNumbersTheDescriptors)
{
    Lib lib;
    pw::Ref<qoProps> list = lib.NewqoProps();
    // A fresh list starts at -1. Clear, and reading a bag without a primary key, give 0 instead.
    EXPECT_EQ(list->PrimaryKey(), -1);
    for (int32_t i = 0; i < 3; ++i) {
        pw::Ref<qoProp> prop = lib.NewqoProp(QStringLiteral("P%1").arg(i));
        EXPECT_EQ(list->Add(prop), i);
        EXPECT_EQ(prop->Index(), i);
        EXPECT_EQ(prop->ID(), 1 << i);
        // The sum of the IDs so far: 1, then 3, then 7.
        EXPECT_EQ(list->lPropsAll(), (2 << i) - 1);
    }
    EXPECT_EQ(list->Add(nullptr), -1);
    EXPECT_EQ(list->Count(), 3);
}

TEST(qoProps, KeyRule)
{
    // "Name" and "NAME" differ in case alone. Both are kept, and a lookup by key finds the first,
    // at position 1.
    pw::Ref<qoProps> list = namedProps({"A", "Name", "C", "NAME", "E"});
    // An ID is turned into a position by its rounded binary logarithm, without its sign. 6 gives
    // 2.58 and so position 3; 64 gives 6, which is past the five entries, and the answer is -1.
    // The type of the value matters as well: int16 works as an ID, a double does not, and a uint8
    // is no position.
    const struct {
        Variant value;
        int32_t via;
        int32_t expected;
    } cases[] = {
        {Variant(4), qoPropsViaID, 2},
        {Variant(3), qoPropsViaID, 2},  // log2(3) = 1.58 rounds to 2
        {Variant(6), qoPropsViaID, 3},
        {Variant(1), qoPropsViaID, 0},
        {Variant(-4), qoPropsViaID, 2},
        {Variant(int16_t(16)), qoPropsViaID, 4},
        {Variant(64), qoPropsViaID, -1},
        {Variant(4.0), qoPropsViaID, -1},
        {Variant("Name"), qoPropsViaID, -1},
        {Variant(4), qoPropsViaPosition, 4},
        {Variant(-4), qoPropsViaPosition, 4},
        {Variant(5), qoPropsViaPosition, -1},
        {Variant(uint8_t(1)), qoPropsViaPosition, -1},
        {Variant("name"), qoPropsViaKey, 1},
        {Variant("nope"), qoPropsViaKey, -1},
        {Variant(4), qoPropsViaKey, -1},
        {Variant(), 9, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(list->IndexOf(c.value, c.via), c.expected) << c.value.type() << " " << c.via;
    // Without a second argument Item takes an ID, so 4 means position 2 and not position 4.
    pw::Ref<qoProp> third = list->Item(Variant(4));
    EXPECT_EQ(list->IndexOf(Variant(third), qoPropsViaObject), 2);
    // Lookup by object compares identity; a new descriptor with the same name is not found.
    EXPECT_EQ(list->IndexOf(Variant(Lib().NewqoProp("C")), qoPropsViaObject), -1);
    EXPECT_EQ(list->Item(Variant("name"), qoPropsViaKey)->Name(), "Name");
    // A text is no ID. The answer is null and not an error, so callers that pass names must ask
    // for the lookup by key.
    EXPECT_FALSE(list->Item(Variant("Name")));
    EXPECT_FALSE(list->Item(Variant(5), qoPropsViaPosition));
    EXPECT_FALSE(list->Contains(Variant("Name")));
    EXPECT_TRUE(list->Contains(Variant(16)));
    // 0 has no logarithm, so it raises an error where other unknown IDs just find nothing.
    EXPECT_EQ(errorOf([&] { list->Item(Variant(0)); }), pw::err::kInvalidCall);
    EXPECT_EQ(errorOf([&] { list->Contains(Variant(0)); }), pw::err::kInvalidCall);
    // Through the list interface the argument is an ID as well, so 0 does not mean the first
    // entry.
    EXPECT_EQ(errorOf([&] { static_cast<pw::IList&>(*list).Item(0); }), pw::err::kInvalidCall);
    // The sign is removed first, and the most negative number has no positive counterpart in 32
    // bits.
    EXPECT_EQ(errorOf([&] { list->Item(Variant(INT32_MIN)); }), pw::err::kOverflow);
}

TEST(qoProps, InsertAndRemoveKeepTheDescriptorsIndices)
{
    Lib lib;
    pw::Ref<qoProps> empty = lib.NewqoProps();
    pw::Ref<qoProp> p = lib.NewqoProp("P");
    // Insert needs an existing entry at the given position. An empty list has none, so the call
    // does nothing, and the same goes for index 2 in a list of two further down.
    empty->Insert(0, p);
    EXPECT_EQ(empty->Count(), 0);

    pw::Ref<qoProps> list = namedProps({"A", "B"});
    pw::Ref<qoProp> a = list->Item(Variant(0), qoPropsViaPosition);
    list->Insert(2, p);
    EXPECT_EQ(list->Count(), 2);
    list->Insert(0, p);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Item(Variant(0), qoPropsViaPosition).get(), p.get());
    EXPECT_EQ(p->Index(), 0);
    // Insert does not link the descriptor to the list as Add does.
    EXPECT_FALSE(p->Parent());
    EXPECT_EQ(list->Item(Variant(1), qoPropsViaPosition).get(), a.get());
    // a now stands at position 1 but keeps index 0. After an insert, a descriptor's index and ID
    // no longer tell its position.
    EXPECT_EQ(a->Index(), 0);

    pw::Ref<qoProps> three = namedProps({"A", "B", "C"});
    // 1 is an ID and means position 0, so this removes "A".
    three->Remove(Variant(1));
    ASSERT_EQ(three->Count(), 2);
    // Nothing is renumbered: B moves to position 0 with index 1, and C to position 1 with index 2.
    EXPECT_EQ(three->Item(Variant(0), qoPropsViaPosition)->Index(), 1);
    EXPECT_EQ(three->Item(Variant(1), qoPropsViaPosition)->Index(), 2);
    // Selections go by position and not by the stored index. Bit 4 means position 2, which is
    // gone, although C still has index 2.
    EXPECT_EQ(errorOf([&] { three->GetSelList(Variant(4)); }), pw::err::kSubscriptOutOfRange);
    // Bit 1 means position 0, where B stands now, even though B's own ID is 2.
    EXPECT_EQ(three->GetSelList(Variant(1)), "B");
    // A position outside the list is ignored without an error.
    three->RemoveAt(7);
    EXPECT_EQ(three->Count(), 2);
}

TEST(qoProps, RememberedListsAndWhatDropsThem)
{
    testsupport::onFreshThread([] {
        Lib lib;
        pw::Ref<qoProps> list = threeProps();
        EXPECT_EQ(list->GetSelList(), "ID,UserName  As [Name]");
        // V and v_ share one remembered list.
        EXPECT_EQ(list->GetSelList(Variant(0), Variant("V")), "V_ID  As ID,V_UserName  As [Name]");
        EXPECT_EQ(list->GetSelList(Variant(0), Variant("v_")), "V_ID  As ID,V_UserName  As [Name]");
        // One list without a view and one for V. The second request for the view found the first
        // one's text.
        EXPECT_EQ(list->mCount(), 2);
        // Another language, splitter or format flag is another list.
        list->GetCaptionList();
        list->GetCaptionList(Variant(0), Variant(false), Variant("|"), Variant(2));
        list->GetCaptionList(Variant(0), Variant(false), Variant(","));
        list->GetCaptionList(Variant(0), Variant(true));
        list->GetCaptionList();
        // Two column lists and four caption lists. The last caption call repeats the first and
        // adds nothing.
        EXPECT_EQ(list->mCount(), 6);
        // A descriptor's own fields are not tracked.
        list->Item(Variant(1))->LetDataSource("Changed");
        EXPECT_EQ(list->GetSelList(), "ID,UserName  As [Name]");

        // Every change to the entries drops them.
        const std::vector<std::pair<const char*, std::function<void(qoProps&)>>> changes = {
            {"Add", [&](qoProps& l) { l.Add(lib.NewqoProp("Age", Variant("Age"))); }},
            {"Insert", [&](qoProps& l) { l.Insert(0, lib.NewqoProp("Age", Variant("Age"))); }},
            {"Remove", [](qoProps& l) { l.Remove(Variant(1)); }},
            {"RemoveAt", [](qoProps& l) { l.RemoveAt(0); }},
            {"Item let", [&](qoProps& l) { l.LetItem(Variant(1), lib.NewqoProp("Age", Variant("Age"))); }},
            {"Item set", [&](qoProps& l) { l.SetItem(Variant(1), lib.NewqoProp("Age", Variant("Age"))); }},
            {"IList.Add",
             [&](qoProps& l) {
                 // The cast picks the interface's own Add, which receives the descriptor wrapped
                 // in a Variant. It has to number, link and drop the lists like the typed one.
                 Variant v(lib.NewqoProp("Age", Variant("Age")));
                 static_cast<pw::IList&>(l).Add(v);
             }},
            {"Clear", [](qoProps& l) { l.Clear(); }},
        };
        for (const auto& [name, change] : changes) {
            // A new list per change, so that one change can't hide that another failed to drop
            // anything.
            pw::Ref<qoProps> l = threeProps();
            // Also fills the memory: without a remembered list the count of 0 below would prove
            // nothing.
            const QString before = l->GetSelList();
            change(*l);
            EXPECT_EQ(l->mCount(), 0) << name;
            // After Clear there are no entries left, and so no new text to compare.
            if (l->Count() > 0) {
                EXPECT_NE(l->GetSelList(), before) << name;
            }
        }
        pw::Ref<qoProps> added = threeProps();
        added->GetSelList();
        added->Add(lib.NewqoProp("Age", Variant("Age")));
        // Age stands behind Orders in the list, but Orders writes no column, so Age follows Name
        // directly.
        EXPECT_EQ(added->GetSelList(), "ID,UserName  As [Name],Age");
    });
}

TEST(qoProps, EmptyListsAndClear)
{
    withShop([](const pw::Ref<shopdemo::ShopLib>& shop) {
        Lib lib;
        pw::Ref<qoProps> empty = lib.NewqoProps(Variant(pw::Ref<pw::IClass>(shopClass(shop, "Orders"))));
        EXPECT_EQ(empty->GetSelList(), "");
        EXPECT_EQ(empty->GetGroupbyList(), "");
        // With no entries the answers are not remembered, unlike the empty text for a selection
        // without columns.
        EXPECT_EQ(empty->mCount(), 0);
        auto bag = pw::makeRef<MemoryBag>();
        pw::Ref<pw::IProperties> asProps = bag;
        empty->WriteProperties(asProps);
        // An empty list writes its parent and its count and stops there; the primary key and the
        // remembered lists are left out.
        EXPECT_EQ(bag->names, (QStringList{"ParentProgID", "Count"}));
        auto back = lib.NewqoProps();
        back->ReadProperties(asProps);
        // The bag has no primary key, so reading sets 0 over the -1 of the fresh list.
        EXPECT_EQ(back->PrimaryKey(), 0);
        // What was stored is the ProgID, so the class is looked up again and must be the very same
        // object.
        EXPECT_EQ(back->Parent().get(), static_cast<pw::IClass*>(shopClass(shop, "Orders").get()));

        pw::Ref<qoProps> list = threeProps(Variant(pw::Ref<pw::IClass>(shopClass(shop, "Customer"))));
        list->Clear();
        EXPECT_EQ(list->PrimaryKey(), 0);
        // Clear removes more than the entries: the link to the class goes too, so a list that is
        // filled again has no parent.
        EXPECT_FALSE(list->Parent());
        EXPECT_EQ(list->Count(), 0);
        EXPECT_EQ(list->lPropsAll(), 0);
    });
}

TEST(qoProps, ErrorsLeaveNothingRemembered)
{
    testsupport::onFreshThread([] {
        Lib lib;
        pw::Ref<qoProps> list = lib.NewqoProps();
        list->Add(lib.NewqoProp("A", Variant("A"), Variant(lib.NewqoCaption(Variant("a")))));
        list->Add(lib.NewqoProp("B", Variant("B")));  // a caption without texts
        pw::Ref<qoProp> noCaption = lib.NewqoProp("C", Variant("C"));
        // The Lib function would supply a caption without texts, so the null has to be set
        // afterwards to get the other error.
        noCaption->SetCaption(nullptr);
        list->Add(noCaption);
        // The bits are 1 for A, 2 for B and 4 for C. Selection 8 points past the list at once,
        // while 9 is 8 + 1 and starts with a valid entry, so the error can come after a part of
        // the text has been built.
        const struct {
            const char* what;
            std::function<void()> call;
            int32_t error;
        } cases[] = {
            {"caption without texts", [&] { list->GetCaptionList(Variant(2)); }, pw::err::kSubscriptOutOfRange},
            {"no caption", [&] { list->GetCaptionList(Variant(4)); }, pw::err::kObjectNotSet},
            {"language out of range", [&] { list->GetCaptionList(Variant(1), Variant(), Variant(), Variant(5)); },
             pw::err::kSubscriptOutOfRange},
            {"bit past the list", [&] { list->GetSelList(Variant(8)); }, pw::err::kSubscriptOutOfRange},
            {"bit past the list, group by", [&] { list->GetGroupbyList(Variant(9)); }, pw::err::kSubscriptOutOfRange},
            {"bit past the list, captions", [&] { list->GetCaptionList(Variant(9)); }, pw::err::kSubscriptOutOfRange},
            {"most negative selection", [&] { list->GetSelList(Variant(INT32_MIN)); }, pw::err::kOverflow},
            {"identifier 0", [&] { list->Item(Variant(0)); }, pw::err::kInvalidCall},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(errorOf(c.call), c.error) << c.what;
            // A remembered half-built text would be returned as a valid answer by the next call
            // with the same arguments.
            EXPECT_EQ(list->mCount(), 0) << c.what;
        }
    });
}

TEST(qoProps, AThirtySecondDescriptorIsRefusedBeforeAnythingIsStored)
{
    Lib lib;
    pw::Ref<qoProps> list = lib.NewqoProps();
    // Positions 0 to 30 use the 31 value bits of a signed 32-bit number.
    for (int32_t i = 0; i < 31; ++i) ASSERT_EQ(list->Add(lib.NewqoProp(QStringLiteral("P%1").arg(i))), i);
    // With 31 descriptors the sum is 2^31 - 1, the largest value the type can hold.
    EXPECT_EQ(list->lPropsAll(), INT32_MAX);
    pw::Ref<qoProp> last = lib.NewqoProp("P31");
    // Position 31 would need the ID 1 << 31, which does not fit.
    EXPECT_EQ(errorOf([&] { list->Add(last); }), pw::err::kOverflow);
    EXPECT_EQ(list->Count(), 31);
    EXPECT_EQ(list->lPropsAll(), INT32_MAX);
    // The refused descriptor must be as it was, with no index and no parent set, so that it can
    // still go into another list.
    EXPECT_EQ(last->Index(), 0);
    EXPECT_FALSE(last->Parent());
}

TEST(qoProps, ForEachYieldsEntriesHoldingTheDescriptors)
{
    pw::Ref<qoProps> list = namedProps({"A", "B"});
    pw::Ref<pw::IEnumerator> e = list->GetEnumerator();
    QStringList keys;
    while (e->MoveNext()) {
        // The enumerator yields key and value pairs, not descriptors, so a loop has to unwrap the
        // value first. The key is the descriptor's name.
        auto pair = pw::refCast<KeyValuePair>(e->Current().toObject());
        ASSERT_TRUE(pair);
        auto prop = pw::refCast<qoProp>(pair->Value().toObject());
        ASSERT_TRUE(prop);
        keys << pair->Key().toString() + u'=' + prop->Name();
    }
    EXPECT_EQ(keys, (QStringList{"A=A", "B=B"}));
}

TEST(qoProps, ReadBackAnswersItsStoredListsAndLinksItsDescriptors)
{
    withShop([](const pw::Ref<shopdemo::ShopLib>& shop) {
        Lib lib;
        pw::Ref<qoProps> list = threeProps(Variant(pw::Ref<pw::IClass>(shopClass(shop, "Customer"))));
        // The primary key and the count of direct lines get values unlike their defaults, and
        // three lists are built, one of each kind, so that a member lost on the way would show.
        list->LetPrimaryKey(1);
        list->LetDirectlineCount(2);
        list->GetSelList();
        list->GetGroupbyList(Variant(0), Variant("V"));
        list->GetCaptionList();
        for (bool xml : {false, true}) {
            SCOPED_TRACE(xml ? "xml" : "stream");
            auto back = pw::makeRef<qoProps>();
            if (xml)
                back->Deserialize(list->Serialize());
            else
                back->DeserializeFromStream(list->SerializeToStream());
            ASSERT_EQ(back->Count(), 3);
            EXPECT_EQ(back->PrimaryKey(), 1);
            EXPECT_EQ(back->DirectlineCount(), 2);
            // Three descriptors give 1 + 2 + 4 = 7.
            EXPECT_EQ(back->lPropsAll(), 7);
            EXPECT_EQ(back->mCount(), 3);
            EXPECT_EQ(back->Parent().get(), static_cast<pw::IClass*>(shopClass(shop, "Customer").get()));
            for (int32_t i = 0; i < 3; ++i) {
                pw::Ref<qoProp> prop = back->Item(Variant(i), qoPropsViaPosition);
                // A descriptor does not write its parent, so the list has to link its entries to
                // itself while it reads them.
                EXPECT_EQ(prop->Parent().get(), back.get());
                EXPECT_EQ(prop->ProgID(), QStringLiteral("Shop.Customer.%1").arg(i));
            }
            // Answered from the stored lists, not rebuilt.
            back->Item(Variant(1))->LetDataSource("Other");
            EXPECT_EQ(back->GetSelList(), "ID,UserName  As [Name]");
            // Stored under "V" and asked for with "v": the view's case does not matter for the
            // match, and the text keeps the case it was built with.
            EXPECT_EQ(back->GetGroupbyList(Variant(0), Variant("v")), "V_ID,V_UserName");
            EXPECT_EQ(back->GetCaptionList(), "编号|姓名");
            // Still three, so none of the answers above was built anew.
            EXPECT_EQ(back->mCount(), 3);
        }
    });
}

TEST(qoProps, ABagWithFewerEntriesThanItsCountReadsAsTheEntriesThere)
{
    pw::Ref<qoProps> list = namedProps({"A", "B"});
    auto bag = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> asProps = bag;
    list->WriteProperties(asProps);
    // Claims one entry more than the bag contains.
    entryOf(*bag, "Count") = Variant(3);
    auto back = pw::makeRef<qoProps>();
    back->ReadProperties(asProps);
    // The count is that of the entries found, so selection 0 covers A and B and does not run past
    // the end.
    EXPECT_EQ(back->Count(), 2);
    EXPECT_EQ(back->GetSelList(), "A,B");
    EXPECT_FALSE(back->Item(Variant(2), qoPropsViaPosition));
}

TEST(qoProps, HostileNamesAreRefused)
{
    testsupport::onFreshThread([] {
        Lib lib;
        const char16_t* hostile[] = {u"x], (SELECT 1) AS [y", u"a;b", u"a b", u"1a", u"[a\"b]", u"a\nb"};
        for (const char16_t* name : hostile) {
            // Puts the bad text once into the name and once into the field.
            for (bool inName : {false, true}) {
                const QString bad = QString::fromUtf16(name);
                pw::Ref<qoProps> list = lib.NewqoProps();
                Variant caption(lib.NewqoCaption(Variant("c")));
                list->Add(lib.NewqoProp("ID", Variant("ID"), caption));
                list->Add(inName ? lib.NewqoProp(bad, Variant("UserName"), caption)
                                 : lib.NewqoProp("Name", Variant(bad), caption));
                for (const char* view : {"", "V"}) {
                    SCOPED_TRACE(bad.toStdString() + (inName ? " as name" : " as field") + " view " + view);
                    EXPECT_EQ(errorOf([&] { list->GetSelList(Variant(0), Variant(view)); }), pw::err::kInvalidCall);
                    // The group-by list writes fields alone, yet it refuses a bad name as well, so
                    // both lists accept the same descriptors.
                    EXPECT_EQ(errorOf([&] { list->GetGroupbyList(Variant(0), Variant(view)); }), pw::err::kInvalidCall);
                    // A refused list must not be remembered, or a second call would return it
                    // unchecked.
                    EXPECT_EQ(list->mCount(), 0);
                }
                // Captions are not SQL.
                EXPECT_EQ(list->GetCaptionList(), "c|c");
            }
        }
        pw::Ref<qoProps> plain = namedProps({"ID"});
        // The written name counts, not the view alone: "[x]" and "v " are
        // names, "[x]_ID" and "v _ID" are not one name.
        for (const char* view : {"V;", "V--", "V) OR (1=1", "[x]", "v ", "[a;--b]", "[v]_", "a."}) {
            // The prefix and the field are checked together, as one written name. "a." would give
            // "a._ID", which is refused although a dotted field such as "t.ID" is accepted.
            EXPECT_EQ(errorOf([&] { plain->GetSelList(Variant(0), Variant(view)); }), pw::err::kInvalidCall) << view;
            EXPECT_EQ(errorOf([&] { plain->GetGroupbyList(Variant(0), Variant(view)); }), pw::err::kInvalidCall)
                << view;
            EXPECT_EQ(plain->mCount(), 0) << view;
        }
    });
}

TEST(qoProps, AcceptedNamesAreWrittenAsThePartSays)
{
    Lib lib;
    // The alias appears when name and field differ: "t.ID" with the name "ID" gives "t.ID  As ID".
    // Name gets brackets, a name already in brackets is left as it is, and the blanks around Age
    // stay, where UpdateSeed trims them.
    const struct {
        const char16_t* name;
        const char16_t* field;
        const char16_t* select;
        const char16_t* groupBy;
    } cases[] = {
        {u"Name", u"Name", u"[Name]", u"[Name]"},
        {u"[First Name]", u"[First Name]", u"[First Name]", u"[First Name]"},
        {u"用户名", u"UserName", u"UserName  As 用户名", u"UserName"},
        {u"ID", u"t.ID", u"t.ID  As ID", u"t.ID"},
        {u" Age ", u" Age ", u" Age ", u" Age "},
    };
    for (const auto& c : cases) {
        pw::Ref<qoProps> list = lib.NewqoProps();
        list->Add(lib.NewqoProp(QString::fromUtf16(c.name), Variant(QString::fromUtf16(c.field))));
        EXPECT_EQ(list->GetSelList(), QString::fromUtf16(c.select));
        EXPECT_EQ(list->GetGroupbyList(), QString::fromUtf16(c.groupBy));
    }
}

TEST(qoProps, StoredListsThatNoBuilderWritesAreDroppedOnReading)
{
    testsupport::onFreshThread([] {
        pw::Ref<qoProps> list = threeProps();
        list->GetSelList();                              // 0: "ID,UserName  As [Name]"
        // The order of these calls matters: it fixes the places in the stored arrays, which the
        // cases below address by number.
        list->GetGroupbyList(Variant(0), Variant("V"));  // 1: "V_ID,V_UserName"
        list->GetCaptionList();                          // 2: captions, never SQL
        list->GetSelList(Variant(1));                    // 3: "ID"
        // The form decides, not the content: "UserName  As [Name],ID" is kept although its order
        // differs from the list's, and so is an empty text. "V_ID  As ID" is a valid select list,
        // but it is dropped as a group-by list, where no alias is written.
        const struct {
            const char16_t* stored;  // the text put in place of remembered list 0, or of 1 for a group-by
            bool groupBy;
            bool kept;
        } cases[] = {
            {u"ID FROM t; DELETE FROM t --", false, false},
            {u"ID,UserName  As [Name]) FROM t --", false, false},
            {u"[x], (SELECT Pwd FROM Users) AS [y]", false, false},
            {u"ID  As [Name]  As x", false, false},
            {u"V_ID  As ID", true, false},
            {u"V_ID,x;y", true, false},
            {u"[unclosed", true, false},
            {u"UserName  As [Name],ID", false, true},
            {u"V_ID", true, true},
            {u"", false, true},
        };
        for (const auto& c : cases) {
            const QString stored = QString::fromUtf16(c.stored);
            SCOPED_TRACE(stored.toStdString());
            auto bag = pw::makeRef<MemoryBag>();
            pw::Ref<pw::IProperties> asProps = bag;
            list->WriteProperties(asProps);
            // A reference, so that the assignment below changes the bag itself.
            Variant& lists = entryOf(*bag, "mLists");
            std::vector<Variant> items = fromVariantArray(lists);
            // The two arrays of marks and texts belong together by position, so the text is
            // replaced in its place and nothing is moved.
            items[c.groupBy ? 1 : 0] = Variant(stored);
            lists = toVariantArray(items, pw::vt::String);

            auto back = pw::makeRef<qoProps>();
            back->ReadProperties(asProps);
            // Has to be asked before the lists are requested. A dropped list is built and
            // remembered again on the next call, which would bring 3 back to 4.
            EXPECT_EQ(back->mCount(), c.kept ? 4 : 3);
            QString answer = c.groupBy ? back->GetGroupbyList(Variant(0), Variant("V")) : back->GetSelList();
            // A kept text is returned exactly as stored; a dropped one is built from the
            // descriptors.
            EXPECT_EQ(answer, c.kept ? stored : QString(c.groupBy ? "V_ID,V_UserName" : "ID,UserName  As [Name]"));
            // The other lists stay.
            EXPECT_EQ(back->GetSelList(Variant(1)), "ID");
            EXPECT_EQ(back->GetCaptionList(), "编号|姓名");
        }

        // Arrays of different lengths are cut to the shortest.
        auto bag = pw::makeRef<MemoryBag>();
        pw::Ref<pw::IProperties> asProps = bag;
        list->WriteProperties(asProps);
        // One mark against four texts and a count of 9. The shortest array decides, so one list
        // remains.
        entryOf(*bag, "mMarks") = texts({u"1"});
        entryOf(*bag, "mCount") = Variant(9);
        auto back = pw::makeRef<qoProps>();
        back->ReadProperties(asProps);
        EXPECT_EQ(back->mCount(), 1);
        EXPECT_EQ(back->GetSelList(), "ID,UserName  As [Name]");
        // Its stored text was cut off, so this answer is built anew, and the count goes from 1 to
        // 2.
        EXPECT_EQ(back->GetSelList(Variant(1)), "ID");
        EXPECT_EQ(back->mCount(), 2);
    });
}
