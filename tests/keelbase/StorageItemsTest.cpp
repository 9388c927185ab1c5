/*
 * Tests the item list of a package: wildcard matching, look-up by key or position, filtering,
 * removal, and how changes to an item reach its Storage. The fixture opens a new package and
 * stages items through it, while tests that need equal or case-differing keys build loose lists
 * instead. Much of it turns on ownership: the list returned by Items() removes for good and marks
 * the package changed, whereas filtered, cloned or reborn lists hold the same items without that
 * power. Several tests flush first, so that IsChanged starts out false.
 */
#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/storage/Storage.h"

#include "StorageTestSupport.h"

using namespace keelbase;
using V = pw::Variant;

namespace {

// Keeps the list's order, so comparing with an expected QStringList checks order as well as
// content. A list without matches must come out as an empty QStringList.
QStringList keysOf(StorageItems& list)
{
    QStringList out;
    for (const V& k : fromVariantArray(list.AllKeys())) out << k.toString();
    return out;
}

// A new package holding staged byte items under the given keys, with
// ItemData, Memo and Category to filter on.
class StorageItemsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(storage_->OpenIt(dir_.filePath(u"p.pgst"_qs)), kOpenOk); }
    // The bytes are the key's own UTF-8 text, so what an item reads back tells which item it is.
    pw::Ref<StorageItem> add(const QString& key, int32_t itemData = 0, const QString& memo = {},
                             const QString& category = {}, int32_t flags = 0)
    {
        return storage_->AddByteArray(key, V::fromBytes(key.toUtf8()), itemData, category, memo, flags);
    }
    StorageItems& list() { return *storage_->Items(); }

    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed first and lets go of the package before the
    // directory is removed.
    pw::Ref<Storage> storage_ = pw::makeRef<Storage>();
};

}  // namespace

TEST(Wildcard, MatchesWholeTextsCaseSensitively)
{
    // A # stands for one digit, a leading ! negates a set, and an empty set matches no character,
    // so "ab" fits "a[]b". A hyphen at the end of a set is literal, a reversed range matches
    // nothing, and an unclosed bracket makes the match fail. In "abcabd" against "*abd" the first
    // "ab" is a false start, so the star has to be retried further on.
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"Page", "Page", true},  {"page", "Page", false},  {"Page", "Pag", false},   {"Page", "*", true},
        {"", "*", true},         {"", "?", false},         {"Page", "P*", true},     {"MyPage", "P*", false},
        {"Pages", "P*e*", true}, {"Page", "P?ge", true},   {"Pge", "P?ge", false},   {"a1b", "a#b", true},
        {"axb", "a#b", false},   {"b", "[abc]", true},     {"d", "[abc]", false},    {"d", "[!abc]", true},
        {"a", "[!abc]", false},  {"m", "[a-z]", true},     {"M", "[a-z]", false},    {"5", "[0-4x]", false},
        {"x", "[0-4x]", true},   {"-", "[a-]", true},      {"*", "[*]", true},       {"a", "[*]", false},
        {"ab", "a[]b", true},    {"a", "[z-a]", false},    {"a[", "a[", false},      {"aXbXc", "*X*X*", true},
        {"aXb", "*X*X*", false}, {"中文页", "*文*", true}, {"abcabd", "*abd", true}, {"mississippi", "m*iss*ppi", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcardMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.match)
            << c.text << " like " << c.pattern;
}

TEST_F(StorageItemsTest, IndexOfTakesKeysAndIntegerPositionsOnly)
{
    add(u"Page"_qs);
    add(u"Img"_qs);
    // The type decides, not the value: 0.0, a zero date and an empty Variant could all convert to
    // position 0, yet they give -1. Integers of either width count as positions, and those out of
    // range also give -1.
    struct Case {
        V index;
        int32_t at;
    } cases[] = {
        {u"PAGE"_qs, 0}, {u"img"_qs, 1},    {u"Missing"_qs, -1},        {int32_t(1), 1},
        {int16_t(0), 0}, {int32_t(2), -1},  {int32_t(-1), -1},          {0.0, -1},
        {V(), -1},       {pw::Date{0}, -1}, {V(list().fItemAt(0)), -1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.index.type());
        EXPECT_EQ(list().IndexOf(c.index), c.at);
        // Item must agree with IndexOf and return null where that gives -1.
        EXPECT_EQ(list().Item(c.index), c.at < 0 ? pw::Ref<StorageItem>() : list().fItemAt(c.at));
    }
    EXPECT_TRUE(list().Contains(u"iMG"_qs));
    EXPECT_FALSE(list().Contains(u"Im"_qs));
    // Letter case beyond ASCII.
    add(u"Ärger"_qs);
    EXPECT_TRUE(list().Contains(u"äRGER"_qs));
}

TEST_F(StorageItemsTest, KeyLookUpsFollowEveryChangeOfTheList)
{
    add(u"A"_qs);
    add(u"B"_qs);
    add(u"C"_qs);
    const auto at = [&](const QString& key) {
        V k(key);
        return list().IndexOf(k);
    };
    // Asking before the next add matters: whatever the list remembers from this look-up must not
    // hide D afterwards.
    EXPECT_EQ(at(u"b"_qs), 1);
    add(u"D"_qs);  // after a look-up
    EXPECT_EQ(at(u"d"_qs), 3);
    // The key differs from "D" only in case, so the add is refused with a null item.
    EXPECT_FALSE(storage_->AddText(u"d"_qs, u"t"_qs));
    // Removing position 0 moves the rest down: B from 1 to 0 and D from 3 to 1 less, 2.
    list().Remove(u"a"_qs);
    EXPECT_EQ(at(u"A"_qs), -1);
    EXPECT_EQ(at(u"B"_qs), 0);
    EXPECT_EQ(at(u"D"_qs), 2);
    // A removed key is free again, and the new item goes to the end: B, C, D, a puts it at 3.
    EXPECT_TRUE(storage_->AddText(u"a"_qs, u"t"_qs));
    EXPECT_EQ(at(u"A"_qs), 3);
    list().Clear();
    EXPECT_EQ(at(u"b"_qs), -1);
    add(u"B"_qs);
    EXPECT_EQ(at(u"b"_qs), 0);

    // A list of loose items may hold one key twice: the first answers, and
    // the second once the first is gone.
    auto loose = pw::makeRef<StorageItems>();
    for (const QString& key : {u"Page"_qs, u"x"_qs, u"PAGE"_qs}) {
        auto item = pw::makeRef<StorageItem>();
        item->fInit({}, key, qoStorageItemByteArray, 0, {}, {}, {}, {}, 0, {}, {});
        loose->fAdd(item);
    }
    V page(u"page"_qs);
    EXPECT_EQ(loose->IndexOf(page), 0);
    loose->RemoveAt(0);
    // With the first gone the list is x, PAGE, so the remaining match sits at 1.
    EXPECT_EQ(loose->IndexOf(page), 1);
    // Reborn from the package's list, it answers with that list's items.
    pw::Ref<StorageItems> own = storage_->Items();
    // Rebirth replaces the old content, so the loose keys must be forgotten and B found at 0.
    loose->Rebirth(own);
    EXPECT_EQ(loose->IndexOf(page), -1);
    V b(u"B"_qs);
    EXPECT_EQ(loose->IndexOf(b), 0);
}

TEST(StorageItemsFilter, ByKeyPatterns)
{
    // A package cannot hold both Page and page: a list of loose items can.
    auto list = pw::makeRef<StorageItems>();
    for (const QString& key : {u"Page"_qs, u"MyPage"_qs, u"page"_qs, u"Pages"_qs, u"Img"_qs}) {
        auto item = pw::makeRef<StorageItem>();
        item->fInit({}, key, qoStorageItemByteArray, 0, {}, {}, {}, {}, 0, {}, {});
        list->fAdd(item);
    }
    // A filter without wildcards matches anywhere in the key, so "Pa" finds MyPage. With a
    // wildcard it must cover the whole key, so "P*" does not. Both forms respect letter case.
    struct Case {
        QString filter;
        QStringList keys;
    } cases[] = {
        {u"Pa"_qs, {u"Page"_qs, u"MyPage"_qs, u"Pages"_qs}},
        {u"P*"_qs, {u"Page"_qs, u"Pages"_qs}},
        {u"P*e"_qs, {u"Page"_qs, u"Pages"_qs}},
        {u"[Mp]*"_qs, {u"MyPage"_qs, u"page"_qs}},
        {u"?ages"_qs, {u"Pages"_qs}},
        {u"*mg"_qs, {u"Img"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        pw::Ref<StorageItems> filtered = list->Filter(c.filter, qoStorageViaKey);
        EXPECT_EQ(keysOf(*filtered), c.keys);
        EXPECT_TRUE(filtered->fGetState().IsFiltered);
        EXPECT_FALSE(filtered->Parent());
    }
}

TEST_F(StorageItemsTest, FilterByNumbersMetadataAndDates)
{
    add(u"Twelve"_qs, 12, u"note one"_qs, u"Alpha"_qs);
    add(u"Zero"_qs, 0, u"other"_qs, u"Beta"_qs, qoStorageFlagCompressed);
    add(u"Minus"_qs, -3, {}, {}, qoStorageFlagEnciphered);
    // Taken from a stored item instead of the clock, so the filter text has the same form as the
    // dates it is compared with.
    const QString day = pw::text::formatDate(list().fItemAt(0)->CreatedDate()).left(10);
    // For numbers the leading part of the text counts and blanks are skipped: "12abc" and " 1 2"
    // both give 12. &HC is hex 12 and &O14 is 1 * 8 + 4 = 12. Text without a number gives 0 and so
    // finds Zero, while 12.5 is not cut down to 12 and finds nothing.
    struct Case {
        QString filter;
        // Bits combine as alternatives: an item is kept if one of the chosen fields matches. With
        // no bit set, or with an empty filter, nothing is kept.
        int32_t via;
        QStringList keys;
    } cases[] = {
        {u"12"_qs, qoStorageViaItemData, {u"Twelve"_qs}},
        {u"12abc"_qs, qoStorageViaItemData, {u"Twelve"_qs}},
        {u" 1 2"_qs, qoStorageViaItemData, {u"Twelve"_qs}},
        {u"&HC"_qs, qoStorageViaItemData, {u"Twelve"_qs}},
        {u"&O14"_qs, qoStorageViaItemData, {u"Twelve"_qs}},
        {u"abc"_qs, qoStorageViaItemData, {u"Zero"_qs}},
        {u"-3"_qs, qoStorageViaItemData, {u"Minus"_qs}},
        {u"12.5"_qs, qoStorageViaItemData, {}},
        {u"2"_qs, qoStorageViaFlags, {u"Minus"_qs}},
        {u"Byte"_qs, qoStorageViaItemType, {u"Twelve"_qs, u"Zero"_qs, u"Minus"_qs}},
        {u"note"_qs, qoStorageViaMemo, {u"Twelve"_qs}},
        {u"B"_qs, qoStorageViaCategory, {u"Zero"_qs}},
        {u"Alpha"_qs, qoStorageViaMemo, {}},
        {u"e"_qs, qoStorageViaKey | qoStorageViaCategory, {u"Twelve"_qs, u"Zero"_qs}},
        {day, qoStorageViaCreatedDate, {u"Twelve"_qs, u"Zero"_qs, u"Minus"_qs}},
        {day, qoStorageViaLastModifiedDate, {u"Twelve"_qs, u"Zero"_qs, u"Minus"_qs}},
        {u"1899"_qs, qoStorageViaCreatedDate, {}},
        {u"Twelve"_qs, 0, {}},
        {QString(), 0xFF, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString() + " via " + std::to_string(c.via));
        EXPECT_EQ(keysOf(*list().Filter(c.filter, c.via)), c.keys);
    }
}

TEST_F(StorageItemsTest, OnlyThePackagesOwnListRemovesForGood)
{
    add(u"A"_qs);
    add(u"B"_qs);
    // Clears the changed state, so that a later IsChanged can be blamed on the removals.
    storage_->Flush();
    pw::Ref<StorageItem> a = list().fItemAt(0);
    pw::Ref<StorageItems> filtered = list().Filter(u"*"_qs, qoStorageViaKey);
    pw::Ref<StorageItems> clone = list().cloned();
    auto reborn = pw::makeRef<StorageItems>();
    pw::Ref<StorageItems> own = storage_->Items();
    reborn->Rebirth(own);
    EXPECT_EQ(clone->Parent(), storage_);
    EXPECT_EQ(reborn->Parent(), storage_);
    // These lists share the items but not the right to delete them. Emptying them must leave the
    // package unchanged, its own list at two items, and A's bytes readable.
    for (StorageItems* other : {filtered.get(), clone.get(), reborn.get()}) {
        other->RemoveAt(0);
        other->Clear();
        EXPECT_EQ(other->Count(), 0);
    }
    EXPECT_FALSE(storage_->IsChanged());
    EXPECT_EQ(list().Count(), 2);
    EXPECT_EQ(a->Bytes().toBytes(), QByteArray("A"));

    list().RemoveAt(0);
    EXPECT_TRUE(storage_->IsChanged());
    EXPECT_EQ(list().Count(), 1);
    // The reference keeps the item object alive, but its data is gone once the package's own list
    // has dropped it.
    EXPECT_FALSE(a->Bytes().array().isSized());
}

TEST_F(StorageItemsTest, ClearKeepsTheParentAndReportsAChange)
{
    add(u"A"_qs);
    storage_->Flush();
    EXPECT_FALSE(storage_->IsChanged());
    list().Clear();
    EXPECT_EQ(list().Count(), 0);
    EXPECT_EQ(list().Parent(), storage_);
    EXPECT_TRUE(storage_->IsChanged());
    const V keys = list().AllKeys();
    // With no keys the result is still an array, just unsized, so callers have to test isSized
    // before using its bounds.
    EXPECT_TRUE(keys.isArray());
    EXPECT_FALSE(keys.array().isSized());
}

TEST_F(StorageItemsTest, ClearedItemsNeverReadLaterBytes)
{
    // The reference outlives the item's place in the list. Bytes added later, before or after
    // reopening the package, must not turn up through it.
    pw::Ref<StorageItem> staged = add(u"Staged"_qs);
    list().Clear();
    storage_->Flush();
    add(u"Later"_qs);
    EXPECT_FALSE(staged->Bytes().array().isSized());
    storage_->CloseIt();
    ASSERT_EQ(storage_->OpenIt(dir_.filePath(u"p.pgst"_qs)), kOpenOk);
    add(u"Again"_qs);
    EXPECT_FALSE(staged->Bytes().array().isSized());
}

TEST_F(StorageItemsTest, RemovedItemIgnoresSettersAndReadsNothing)
{
    pw::Ref<StorageItem> a = add(u"A"_qs);
    list().Remove(u"a"_qs);
    // Setters on a removed item do nothing and raise no error; the getters fall back to an empty
    // text and 0.
    a->LetCategory(u"new"_qs);
    a->LetItemData(9);
    EXPECT_EQ(a->Category(), QString());
    EXPECT_EQ(a->ItemData(), 0);
    EXPECT_FALSE(a->Bytes().array().isSized());
    list().Remove(u"missing"_qs);  // nothing to do
    list().RemoveAt(5);
}

TEST_F(StorageItemsTest, SettersChangeOnlyOnADifferentValue)
{
    pw::Ref<StorageItem> a = add(u"A"_qs, 0, {}, u"Cat"_qs);
    storage_->Flush();
    a = list().fItemAt(0);
    // An old date is put in place of the real one, because two stamps made in quick succession
    // could be equal and hide a change. Writing the record back this way does not mark the item
    // changed.
    const pw::Date stamp{1.0};
    auto record = a->fGetRecord();
    record.LastModifiedDate = stamp;
    a->fSetRecord(record);

    a->LetCategory(u"Cat"_qs);
    EXPECT_FALSE(a->fGetIsChanged());
    EXPECT_EQ(a->LastModifiedDate(), stamp);
    // A difference in letter case is a different value here, unlike in key look-ups.
    a->LetCategory(u"CAT"_qs);
    EXPECT_TRUE(a->fGetIsChanged());
    EXPECT_NE(a->LastModifiedDate(), stamp);
    EXPECT_TRUE(storage_->IsChanged());
    // One byte over the 16-bit text limit, so each of these setters must raise an error. The
    // category checked afterwards still has its earlier value.
    for (auto set : {&StorageItem::LetCategory, &StorageItem::LetMemo, &StorageItem::LetSecretKey})
        EXPECT_EQ(testsupport::errorOf([&] { ((*a).*set)(QString(65536, u's')); }), pw::err::kInvalidCall);
    EXPECT_EQ(a->Category(), u"CAT"_qs);
}

TEST_F(StorageItemsTest, CopyToAndTheInertMembers)
{
    add(u"A"_qs);
    add(u"B"_qs);
    V target = pw::Array::sized(pw::vt::Variant, 0, 4);
    V at = int32_t(1);
    // Copying starts at the given index, so the two items land in slots 1 and 2. An unsized target
    // is left unsized without an error, but a missing index raises one.
    list().CopyTo(target, at);
    EXPECT_EQ(target.array().get(1).toObject(), pw::Ref<pw::Object>(list().fItemAt(0)));
    EXPECT_EQ(target.array().get(2).toObject(), pw::Ref<pw::Object>(list().fItemAt(1)));
    V never = pw::Array(pw::vt::Variant);
    list().CopyTo(never, at);
    EXPECT_FALSE(never.array().isSized());
    V missing = V::missing();
    EXPECT_EQ(testsupport::errorOf([&] { list().CopyTo(target, missing); }), pw::err::kTypeMismatch);

    // Insert has no effect: the count stays at 2.
    list().Insert(0, list().fItemAt(1));
    EXPECT_EQ(list().Count(), 2);
    EXPECT_FALSE(list().GetEnumerator());
    EXPECT_FALSE(list().NewEnum());
    EXPECT_EQ(list().ToString(), u"Keelbase.StorageItems"_qs);
    V self = V(storage_->Items());
    EXPECT_TRUE(list().Equals(self));
    // Equality means the same list object, so a clone with the same items is not equal.
    V clone = V(list().cloned());
    EXPECT_FALSE(list().Equals(clone));
}
