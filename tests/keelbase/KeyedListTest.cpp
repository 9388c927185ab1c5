/*
 * Exercises a list that keeps a key beside each item, through a small list of named items whose
 * keys are their names. One helper builds the usual a, b, c list and another reads an enumerator
 * back as a list of keys, so order and content are checked in one comparison. The tests go from
 * look-ups and replacement over enumerator windows, insertion, removal and copying to the general
 * list interface and storage in a property bag. The last one covers the collection of keys that a
 * list hands out.
 */
#include "MemoryBag.h"
#include "TestSupport.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/KeyedList.h"

using namespace keelbase;
using pw::Ref;
using pw::Variant;
using testsupport::errorOf;

namespace {
// A small keyed list of named items, keyed by Name.
struct Named : pw::Object {
    explicit Named(QString n = {}) : name(std::move(n)) {}
    QString name;
};

// The base takes this class as a template argument and gets the class name, the stored fields and
// the key of an item from its static members, without virtual calls.
class NamedList : public KeyedList<NamedList, Named> {
public:
    static constexpr const char16_t* kClassName = u"NamedList";
    static const std::vector<Field<KeyedListRecord>>& fields()
    {
        // Built once and kept, since callers receive a reference to it.
        static const std::vector<Field<KeyedListRecord>> list = keyedListFields<KeyedListRecord>();
        return list;
    }
    // Supplies the key when an item is added. A later change of the item does not reach the stored
    // key, as the replacement test shows.
    static Variant keyOf(Named& item) { return Variant(item.name); }
};

Ref<Named> named(const char* name) { return pw::makeRef<Named>(name); }

Ref<NamedList> abc()
{
    auto list = pw::makeRef<NamedList>();
    for (const char* n : {"a", "b", "c"}) list->Add(named(n));
    return list;
}

// Reads from where the enumerator stands and leaves it past the end, so a second walk needs a
// Reset. The enumerator yields key and value pairs, not the items themselves.
QStringList walk(const Ref<pw::IEnumerator>& e)
{
    QStringList keys;
    while (e->MoveNext()) keys << pw::refCast<KeyValuePair>(e->Current().toObject())->Key().toString();
    return keys;
}
}  // namespace

TEST(KeyedList, AddAndLookUps)
{
    auto list = pw::makeRef<NamedList>();
    // Add returns the position of the new item, or -1 when there is nothing to add.
    EXPECT_EQ(list->Add(nullptr), -1);
    EXPECT_EQ(list->Add(named("Alpha")), 0);
    auto twice = named("beta");
    EXPECT_EQ(list->Add(twice), 1);
    EXPECT_EQ(list->Add(twice), 2);  // duplicates are accepted; look-ups find the first

    // Text is looked up as a key without regard to case and whole number types as a position from
    // 0. A double is neither, so 1.0 misses although 1 hits. An object is looked up as an item,
    // and one held twice, at 1 and 2, gives 1.
    struct Case {
        Variant index;
        int32_t expected;
    } cases[] = {
        {Variant("ALPHA"), 0}, {Variant("Beta"), 1},   {Variant(int16_t(2)), 2}, {Variant(1), 1},
        {Variant(3), -1},      {Variant(-1), -1},      {Variant(1.0), -1},       {Variant(), -1},
        {Variant::null(), -1}, {Variant("zeta"), -1},  {Variant(twice), 1},
        {Variant(pw::makeRef<ErrInfo>()), -1},  // an object of another class
    };
    for (Case& c : cases) {
        EXPECT_EQ(list->IndexOf(c.index), c.expected) << c.index.type();
        EXPECT_EQ(list->Contains(c.index), c.expected != -1);
    }
    // The same misses through Item give a null reference and raise no error.
    Variant one(1.0), empty;
    EXPECT_FALSE(list->Item(one));
    EXPECT_FALSE(list->Item(empty));

    // An object of another class under the same key is no hit.
    auto stranger = pw::makeRef<ErrInfo>();
    Variant strangerValue(stranger);
    EXPECT_EQ(list->IndexOf(strangerValue), -1);
}

TEST(KeyedList, ReplacingAnItemKeepsItsKey)
{
    auto list = abc();
    Variant first(0);
    // The new item goes to position 0, but the key stored there stays "a": keys are not taken
    // again from the item, so "a" still finds position 0.
    list->LetItem(first, named("z"));
    EXPECT_EQ(list->Item(first)->name, "z");
    const pw::Array keys = list->AllKeys().array();
    EXPECT_EQ(keys.get(0).toString(), "a");
    Variant byOldKey("a");
    EXPECT_EQ(list->IndexOf(byOldKey), 0);
    Variant missing("nope");
    list->LetItem(missing, named("y"));  // a miss changes nothing
    EXPECT_EQ(list->Count(), 3);
}

TEST(KeyedList, EnumeratorWindows)
{
    auto list = abc();
    // A missing start means 0 and a missing count means the full count, not what is left after the
    // start. So start 1 alone asks for 1 + 3 = 4 of 3 items and yields nothing, while 1 and 2 give
    // b and c. A negative start is raised to 0.
    struct Case {
        Variant start, count;
        QStringList expected;
    } cases[] = {
        {Variant::missing(), Variant::missing(), {"a", "b", "c"}},
        {Variant(1), Variant::missing(), {}},  // the window reaches past the end
        {Variant(1), Variant(2), {"b", "c"}},
        {Variant(-5), Variant(3), {"a", "b", "c"}},
        {Variant(3), Variant(0), {}},
        {Variant(0), Variant(0), {}},
    };
    for (Case& c : cases) EXPECT_EQ(walk(list->GetEnumerator(c.start, c.count)), c.expected);

    // Missing arguments are written back to the caller.
    Variant start = Variant::missing(), count = Variant::missing();
    list->GetEnumerator(start, count);
    EXPECT_EQ(start.toLong(), 0);
    EXPECT_EQ(count.toLong(), 3);

    // 2 + INT32_MAX does not fit in 32 bits; the call must report an overflow and not wrap round
    // to a window that looks valid.
    Variant far(INT32_MAX);
    EXPECT_EQ(errorOf([&] { Variant s(2); list->GetEnumerator(s, far); }), pw::err::kOverflow);
}

TEST(KeyedList, EnumeratorsKeepTheirOwnCopyAndRestart)
{
    auto list = abc();
    auto e = list->GetEnumerator();
    // The enumerator was made before this, so it still walks the three items although the list is
    // now empty.
    list->Clear();
    EXPECT_EQ(walk(e), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(e->Current().isEmpty());  // past the end
    e->Reset();
    EXPECT_EQ(walk(e), QStringList({"a", "b", "c"}));
    // The clone is made from an enumerator that is already past its end, so it is reset before it
    // is walked.
    auto copy = pw::refCast<pw::IEnumerator>(pw::refCast<pw::ICloneable>(e)->Clone());
    copy->Reset();
    EXPECT_EQ(walk(copy), QStringList({"a", "b", "c"}));
}

TEST(KeyedList, InsertRemoveAndClear)
{
    auto list = pw::makeRef<NamedList>();
    list->Insert(0, named("x"));  // an empty list takes no insertion
    EXPECT_EQ(list->Count(), 0);
    list = abc();
    list->Insert(3, named("x"));  // Insert never appends
    list->Insert(-1, named("x"));
    list->Insert(1, nullptr);
    EXPECT_EQ(list->Count(), 3);
    // The item takes position 1 and the ones behind it move up by one.
    list->Insert(1, named("x"));
    EXPECT_EQ(walk(list->GetEnumerator()), QStringList({"a", "x", "b", "c"}));
    // Positions outside the list, here -1 and 4 with four items, are ignored without an error.
    list->RemoveAt(-1);
    list->RemoveAt(4);
    // Removal by key ignores case: a, x, b, c becomes a, x, c, and removing position 0 then leaves
    // x, c.
    Variant byKey("B");
    list->Remove(byKey);
    list->RemoveAt(0);
    EXPECT_EQ(walk(list->GetEnumerator()), QStringList({"x", "c"}));
    list->RemoveAt(0);
    list->RemoveAt(0);
    // The keys of an emptied list come as an array without bounds, so callers must ask isSized
    // before they use it.
    EXPECT_FALSE(list->AllKeys().array().isSized());
}

TEST(KeyedList, CopyToChecksItsWindow)
{
    auto list = abc();
    // The target has room for exactly three items from 0. A start of INT32_MAX - 1 plus three
    // items passes the 32-bit limit, and unlike in GetEnumerator a missing start is an error.
    Variant target(pw::Array::sized(pw::vt::Variant, 0, 3)), missing = Variant::missing(), far(INT32_MAX - 1);
    EXPECT_EQ(errorOf([&] { list->CopyTo(target, missing); }), pw::err::kTypeMismatch);
    EXPECT_EQ(errorOf([&] { list->CopyTo(target, far); }), pw::err::kOverflow);
    Variant zero(0);
    list->CopyTo(target, zero);
    // What is copied are key and value pairs, so the target does not hold the items directly.
    EXPECT_EQ(pw::refCast<KeyValuePair>(target.array().get(2).toObject())->Key().toString(), "c");
}

TEST(KeyedList, IListActsOnlyOnItemsOfItsClass)
{
    auto list = abc();
    // Through this interface items arrive as Variants, so their class can be checked only at run
    // time. One of another class or null is turned down with -1 or ignored, and no error is
    // raised.
    Ref<pw::IList> asList = list;
    Variant stranger(pw::makeRef<ErrInfo>()), item(named("d")), nothing(nullptr);
    EXPECT_EQ(asList->Add(stranger), -1);
    EXPECT_EQ(asList->Add(nothing), -1);
    EXPECT_EQ(asList->Add(item), 3);
    asList->Insert(0, stranger);
    EXPECT_EQ(asList->Count(), 4);
    // The same object now stands at 0 and 3, which the list allows.
    asList->SetItem(0, item);
    EXPECT_EQ(pw::refCast<Named>(asList->Item(0).toObject())->name, "d");
    Variant key("b");
    EXPECT_EQ(asList->IndexOf(key, nullptr), 1);
    EXPECT_FALSE(asList->IsFixedSize());
}

TEST(KeyedList, PersistenceWritesItemsOnlyWhenThereAreAny)
{
    MemoryBag emptyBag;
    pw::makeRef<NamedList>()->WriteProperties(emptyBag);
    EXPECT_EQ(emptyBag.names, QStringList({"Count"}));

    MemoryBag bag;
    abc()->WriteProperties(bag);
    EXPECT_EQ(bag.names, QStringList({"Count", "Items"}));
    auto back = pw::makeRef<NamedList>();
    back->ReadProperties(bag);
    EXPECT_EQ(walk(back->GetEnumerator()), QStringList({"a", "b", "c"}));

    // "Items" is not read when "Count" says there are none.
    MemoryBag zero;
    // Entry 1 of the full bag is "Items", so this bag holds three items while its count says 0.
    // The count decides, and reading also empties the three items that were there before.
    zero.entries = {{"Count", Variant(0)}, bag.entries[1]};
    back->ReadProperties(zero);
    EXPECT_EQ(back->Count(), 0);
}

TEST(KeysCollection, LookUpsAndPersistence)
{
    auto keys = abc()->Keys();
    EXPECT_EQ(keys->Count(), 3);
    EXPECT_EQ(keys->Item(0), "a");
    // A position outside the collection gives an empty text, which cannot be told from an empty
    // key; Count tells them apart.
    EXPECT_EQ(keys->Item(-1), "");
    EXPECT_EQ(keys->Item(3), "");
    EXPECT_EQ(keys->IndexOf("C"), 2);
    EXPECT_FALSE(keys->Contains("d"));
    EXPECT_EQ(keys->ToString(), "Keelbase.KeysCollection");

    MemoryBag bag;
    pw::makeRef<NamedList>()->Keys()->WriteProperties(bag);
    EXPECT_EQ(bag.names, QStringList({"Count"}));
    auto back = pw::makeRef<KeysCollection>();
    back->ReadProperties(bag);
    EXPECT_EQ(back->Count(), 0);

    MemoryBag full;
    keys->WriteProperties(full);
    // Read into the collection that was just loaded as empty, so the count has to follow the new
    // bag.
    back->ReadProperties(full);
    EXPECT_EQ(back->Item(1), "b");

    // The keys of an ErrInfos are numbers: text from Item, numbers from the enumerator.
    auto errors = pw::makeRef<ErrInfos>();
    errors->Append("", Variant(404));
    auto numbers = errors->Keys();
    EXPECT_EQ(numbers->Item(0), "404");
    auto e = numbers->GetEnumerator();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Current().type(), pw::vt::Long);
}
