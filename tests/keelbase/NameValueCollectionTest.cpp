// The name-value collection of header fields, queries and forms.

#include "HttpSupport.h"
#include "MemoryBag.h"
#include "TestSupport.h"
#include "keelbase/core/KeyValuePair.h"
#include "keelbase/http/NameValueCollection.h"
#include "platform/Dispatch.h"

#include <functional>

#include <gtest/gtest.h>

using namespace keelbase;
using httptest::texts;
using pw::Ref;
using pw::Variant;

namespace {
// Fills the collection through Add, so a name given twice ends up as one entry with joined values.
Ref<NameValueCollection> collection(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    auto c = pw::makeRef<NameValueCollection>();
    for (const auto& [name, value] : pairs) c->Add(name, value);
    return c;
}

// Reads by position, so the text also shows the order of the entries.
QString describe(NameValueCollection& c)
{
    QStringList parts;
    for (int32_t i = 0; i < c.Count(); ++i) parts << c.GetKey(i) + u'=' + c.Item(Variant(i));
    return parts.join(u';');
}
}  // namespace

TEST(NameValueCollection, AddJoinsValuesOfOneNameKeepingTheFirstSpelling)
{
    auto c = collection({{"Accept", "a"}, {"accept", "b"}});
    EXPECT_EQ(describe(*c), "Accept=a,b");
    EXPECT_EQ(texts(c->GetValues(Variant("ACCEPT"))), (QStringList{"a", "b"}));

    // Adding an empty value still adds a comma: "a,b" becomes "a,b,", which splits into three
    // values with the last one empty.
    c->Add("ACCEPT", "");
    EXPECT_EQ(c->Item(Variant("accept")), "a,b,");
    EXPECT_EQ(texts(c->GetValues(Variant("Accept"))), (QStringList{"a", "b", ""}));

    // GetValues splits the joined text at commas and does not remember single calls, so one added
    // value "one,two" comes back as two.
    auto comma = collection({{"X", "one,two"}});
    EXPECT_EQ(texts(comma->GetValues(Variant("x"))), (QStringList{"one", "two"}));
}

TEST(NameValueCollection, SetValueReplacesOrAppends)
{
    auto c = collection({{"host", "a"}});
    // The value is replaced, but the entry keeps the spelling "host" it was first given.
    c->SetValue("Host", "b");
    EXPECT_EQ(describe(*c), "host=b");
    c->SetValue("Accept", "c");
    EXPECT_EQ(describe(*c), "host=b;Accept=c");
}

TEST(NameValueCollection, ItemByKindOfIndex)
{
    auto c = collection({{"a", "0"}, {"b", "1"}});
    // Integers of 16 or 32 bits are positions and texts are names. A Double, a Boolean or Empty
    // finds nothing, even where its number would be a valid position.
    struct Case {
        Variant index;
        QString value;
    } cases[] = {
        {Variant(int32_t(1)), "1"}, {Variant(int16_t(0)), "0"}, {Variant("B"), "1"}, {Variant(1.0), ""},
        {Variant(int32_t(2)), ""},  {Variant(int32_t(-1)), ""}, {Variant("zz"), ""}, {Variant(), ""},
        {Variant(true), ""},
    };
    for (const Case& k : cases) EXPECT_EQ(c->Item(k.index), k.value) << k.index.toString().toStdString();

    // Unlike SetValue, LetItem does not append: an unknown name, a position out of range or an
    // index of another kind leaves the collection as it was.
    c->LetItem(Variant("missing"), "x");
    c->LetItem(Variant(5), "x");
    c->LetItem(Variant(1.0), "x");
    EXPECT_EQ(describe(*c), "a=0;b=1");
    c->LetItem(Variant("A"), "x");
    c->LetItem(Variant(int32_t(1)), "y");
    EXPECT_EQ(describe(*c), "a=x;b=y");
}

TEST(NameValueCollection, PositionsOutOfRangeGiveNothing)
{
    auto c = collection({{"a", "1"}});
    EXPECT_EQ(c->GetKey(1), "");
    EXPECT_EQ(c->GetKey(-1), "");
    // With one entry only position 0 exists, so both calls are ignored and the count stays at 1.
    c->RemoveAt(1);
    c->RemoveAt(-1);
    EXPECT_EQ(c->Count(), 1);
    c->Remove("A");
    EXPECT_EQ(c->Count(), 0);
    EXPECT_FALSE(c->HasKeys());
}

TEST(NameValueCollection, EmptyCollectionGivesEmptyArrays)
{
    auto c = pw::makeRef<NameValueCollection>();
    EXPECT_TRUE(texts(c->AllKeys()).isEmpty());
    EXPECT_TRUE(texts(c->GetValues(Variant("x"))).isEmpty());
    EXPECT_EQ(c->Keys()->Count(), 0);
    auto named = collection({{"b", ""}, {"a", "1"}});
    // The names come in the order they were added, not sorted.
    EXPECT_EQ(texts(named->AllKeys()), (QStringList{"b", "a"}));
    // An entry whose whole value is empty gives no values at all, although an empty piece after a
    // comma does count as one.
    EXPECT_TRUE(texts(named->GetValues(Variant("b"))).isEmpty());
    EXPECT_EQ(named->IndexOf("A"), 1);
    EXPECT_TRUE(named->Contains("B"));
    EXPECT_EQ(named->IndexOf("c"), -1);
}

TEST(NameValueCollection, ListFaceAddsNothing)
{
    auto c = collection({{"a", "1"}});
    // Through the list interface Add takes a value without a name. As an entry needs a name, Add
    // answers -1 and Insert does nothing, while reading, replacing and removing still work.
    pw::IList& list = *c;
    Variant value("v");
    EXPECT_EQ(list.Add(value), -1);
    list.Insert(0, value);
    EXPECT_EQ(c->Count(), 1);
    EXPECT_EQ(list.Item(0).toString(), "1");
    Variant two(int32_t(2));
    // The number is stored as the text "2", and the name of the entry stays.
    list.LetItem(0, two);
    EXPECT_EQ(c->Item(Variant("a")), "2");
    Variant name("A");
    EXPECT_EQ(list.IndexOf(name, nullptr), 0);
    // Here the argument is a name, matched without regard to case, and not a value to look for.
    list.Remove(name, nullptr);
    EXPECT_EQ(c->Count(), 0);
}

TEST(NameValueCollection, EnumerationYieldsEntriesAsTheyWereAtTheCall)
{
    auto c = collection({{"a", "1"}, {"b", "2"}});
    auto e = c->GetEnumerator();
    // Added after the enumerator was taken, so it must not turn up in what the loop sees.
    c->Add("c", "3");
    QStringList seen;
    while (e->MoveNext()) {
        auto entry = pw::refCast<KeyValuePair>(e->Current().toObject());
        // Stops the test if the current item is not a KeyValuePair, because the next line reads
        // through the pointer.
        ASSERT_TRUE(entry);
        seen << entry->Key().toString() + u'=' + entry->Value().toString();
    }
    EXPECT_EQ(seen, (QStringList{"a=1", "b=2"}));
}

TEST(NameValueCollection, CloneSharesEntries)
{
    auto source = collection({{"a", "1"}});
    auto clone = source->cloned();
    // Changes the value inside an entry that both collections hold, so the source sees it.
    clone->SetValue("A", "changed");
    EXPECT_EQ(source->Item(Variant("a")), "changed");
    // Adds an entry to the clone's own list, so the source keeps its count of 1.
    clone->Add("b", "2");
    EXPECT_EQ(source->Count(), 1);
    auto reborn = pw::makeRef<NameValueCollection>();
    reborn->Rebirth(source);
    // Rebirth took over the source's entries themselves, so joining "more" to the existing name
    // changes the source as well.
    reborn->Add("a", "more");
    EXPECT_EQ(source->Item(Variant("a")), "changed,more");
    // A null source is ignored: the collection keeps its one entry and is not emptied.
    reborn->Rebirth(nullptr);
    EXPECT_EQ(reborn->Count(), 1);
}

// Names are found through an index; after every kind of change each name
// must still give the position a scan from the front gives.
TEST(NameValueCollection, LookUpsStayExactThroughEveryChange)
{
    // The yardstick for every check: it uses only Count and GetKey, compares without regard to
    // case and returns the first match or -1.
    const auto scanned = [](NameValueCollection& c, const QString& name) {
        for (int32_t i = 0; i < c.Count(); ++i)
            if (c.GetKey(i).compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    auto c = pw::makeRef<NameValueCollection>();
    // Only 200 names for 300 calls: Name0 to Name99 are added twice, so Name0 holds "0,200" and
    // the collection has 200 entries.
    for (int i = 0; i < 300; ++i) c->Add(u"Name"_qs + QString::number(i % 200), QString::number(i));
    // Includes names that are absent at first, such as name200 and x, so that misses are checked
    // as well. The last two are the title case and lower case forms of a letter that a later step
    // adds in upper case.
    const QStringList names{u"name0"_qs, u"NAME150"_qs, u"Name199"_qs, u"name200"_qs, u"x"_qs, u"ǅ"_qs, u"ǆ"_qs};
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    auto other = pw::makeRef<NameValueCollection>();
    // The steps build on each other and must run in this order. They capture c by reference, so
    // after a step puts another collection into c, the later ones work on that one.
    const std::vector<Step> steps{
        {"added", [] {}},
        {"removed at 0", [&] { c->RemoveAt(0); }},
        {"removed by name", [&] { c->Remove(u"NAME150"_qs); }},
        {"removed through the list face",
         [&] {
             Variant name(u"name10"_qs);
             c->Remove(name, nullptr);
         }},
        {"appended after removals", [&] { c->Add(u"name0"_qs, u"back"_qs); }},
        {"set", [&] { c->SetValue(u"Ǆ"_qs, u"dz"_qs); }},
        {"read back",
         [&] {
             auto back = pw::makeRef<NameValueCollection>();
             back->DeserializeFromStream(c->SerializeToStream());
             c = back;
         }},
        {"reborn",
         [&] {
             // The entry x is added before Rebirth, so a position left over from the earlier
             // content would show up as a wrong answer for x.
             other->Add(u"x"_qs, u"1"_qs);
             other->Rebirth(c);
             c = other;
         }},
        {"cleared and refilled",
         [&] {
             c->Clear();
             c->Add(u"x"_qs, u"2"_qs);
             c->Add(u"Name199"_qs, u"3"_qs);
         }},
    };
    for (const Step& step : steps) {
        step.change();
        for (const QString& name : names) {
            EXPECT_EQ(c->IndexOf(name), scanned(*c, name)) << step.what << " " << name.toStdString();
            EXPECT_EQ(c->Contains(name), scanned(*c, name) >= 0) << step.what << " " << name.toStdString();
        }
    }
    // After Clear only the two names of the last step are left.
    EXPECT_EQ(c->Count(), 2);
}

// Many values of one name join in order, each once.
TEST(NameValueCollection, ManyValuesOfOneNameJoinInOrder)
{
    // The spelling alternates, starting with "V" for 0, so each later value must find the same
    // entry without regard to case. The result is one entry reading "0,1,2" and so on up to 4999.
    auto c = pw::makeRef<NameValueCollection>();
    QStringList expected;
    for (int i = 0; i < 5000; ++i) {
        c->Add(i % 2 ? u"v"_qs : u"V"_qs, QString::number(i));
        expected << QString::number(i);
    }
    EXPECT_EQ(c->Count(), 1);
    EXPECT_EQ(c->Item(Variant(u"v"_qs)), expected.join(u','));
}

TEST(NameValueCollection, PersistenceOfCountAndItems)
{
    auto original = collection({{"Host", "h"}, {"Accept", "a,b"}});
    auto back = pw::makeRef<NameValueCollection>();
    back->DeserializeFromStream(original->SerializeToStream());
    EXPECT_EQ(describe(*back), describe(*original));

    auto fromXml = pw::makeRef<NameValueCollection>();
    fromXml->Deserialize(original->Serialize());
    EXPECT_EQ(describe(*fromXml), describe(*original));

    // "Count" 0: the stored "Items" is not read.
    auto bag = pw::makeRef<MemoryBag>();
    bag->entries = {{"Count", Variant(int32_t(0))}, {"Items", Variant()}};
    Ref<pw::IProperties> props = bag;
    auto zero = collection({{"x", "y"}});
    // The collection starts with one entry, so the count of 0 afterwards shows that reading
    // replaces the old content.
    pw::Ref<pw::IStreamPersistence>(zero)->ReadProperties(props);
    EXPECT_EQ(zero->Count(), 0);
}

TEST(NameValueCollection, LateBoundMembers)
{
    // Calls the members by name at run time, as a script would: Item as a property with an
    // argument, Add as a method and Count as a property without arguments.
    auto c = collection({{"a", "1"}});
    Ref<pw::Object> o = c;
    pw::Args args{Variant("A")};
    EXPECT_EQ(pw::invoke(o, "Item", pw::kPropertyGet, args).toString(), "1");
    pw::Args add{Variant("b"), Variant("2")};
    pw::invoke(o, "Add", pw::kMethod, add);
    EXPECT_EQ(pw::invoke(o, "Count", pw::kPropertyGet).toLong(), 2);
}
