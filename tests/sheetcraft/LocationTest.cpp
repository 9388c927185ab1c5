/*
 * Checks page-object lists, Url values and SuperLink, both in memory and on their way through
 * property bags. Bags are filled by hand or by the objects themselves, so a test can look at the
 * stored form apart from the value it reads back to. The Url tests pair a write helper with a read
 * helper, and both pass a DataProvider whose mode and folders decide how a location is shortened
 * or resolved. The provider therefore has to be given its path or store before a Url is read or
 * written.
 */
#include "SheetcraftTestSupport.h"

#include "AllocationWatch.h"

#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/RemoteFileGet.h"

#include <gtest/gtest.h>
#include "keelbase/serial/SerialAllowList.h"

#include <QTemporaryDir>

using namespace sheetcraft;
using namespace sctest;

namespace {

pw::Ref<WsObjects> listOf(std::initializer_list<pw::Ref<WsObjectCore>> items)
{
    auto list = pw::makeRef<WsObjects>();
    for (const auto& o : items) list->Add(o);
    return list;
}

// Returns the text a Url writes under key "1", its location. The provider travels as a Variant
// argument, since the location may be shortened against its folders.
QString storedValue(const pw::Ref<Url>& u, const pw::Ref<DataProvider>& provider)
{
    auto b = bag();
    auto op = props(b);
    pw::Variant arg(provider);
    u->WriteProperties(op, arg);
    return textOf(b, "1");
}

// The reverse of storedValue: fills a bag with the source type under "0" and the location under
// "1", then reads a new Url from it. Because the bag is built by hand, a test can feed text that
// no write would produce.
pw::Ref<Url> readUrl(int32_t type, const QString& stored, const pw::Ref<DataProvider>& provider)
{
    auto b = bagOf({{"0", pw::Variant(type)}, {"1", pw::Variant(stored)}});
    auto op = props(b);
    auto u = pw::makeRef<Url>();
    pw::Variant arg(provider);
    u->ReadProperties(op, arg);
    return u;
}

// A package store that only knows where its file lies.
class PathOnlyStore : public IDataStorage {
public:
    explicit PathOnlyStore(QString path) : path_(std::move(path)) {}
    QString Path() override { return path_; }
    void CloseIt() override { ++closed; }
    int closed = 0;

private:
    QString path_;
};

}  // namespace

TEST(WsObjects, IndexOfTakesPositionsAndGuidsOnly)
{
    auto a = object(), b = object();
    auto list = listOf({a, b});
    // Both 16-bit and 32-bit integers count as positions, and a valid position is returned as it
    // is.
    EXPECT_EQ(list->IndexOf(pw::Variant(int16_t(1))), 1);
    EXPECT_EQ(list->IndexOf(pw::Variant(int32_t(0))), 0);
    EXPECT_EQ(list->IndexOf(pw::Variant(int32_t(2))), -1);
    EXPECT_EQ(list->IndexOf(pw::Variant(int32_t(-1))), -1);
    // GUIDs are compared without regard to case.
    EXPECT_EQ(list->IndexOf(pw::Variant(b->GUID().toLower())), 1);
    EXPECT_EQ(list->IndexOf(pw::Variant(QStringLiteral("{NONE}"))), -1);
    // A double is not taken as a position, even when it holds a whole number.
    EXPECT_EQ(list->IndexOf(pw::Variant(1.0)), -1);
    EXPECT_EQ(list->IndexOf(pw::Variant()), -1);
    EXPECT_EQ(list->IndexOf(pw::Variant::null()), -1);
    // The object is in the list, yet passing it finds nothing: there is no lookup by reference.
    EXPECT_EQ(list->IndexOf(pw::Variant(pw::Ref<WsObjectCore>(a))), -1);
}

TEST(WsObjects, ItemsOutOfRangeNeitherAnswerNorAppend)
{
    auto a = object(), b = object();
    auto list = listOf({a});
    EXPECT_FALSE(list->Item(1));
    EXPECT_FALSE(list->Item(-1));
    // Index 1 is one past the end of a list of one. Setting it is ignored rather than treated as
    // an append, so the count stays at 1.
    list->SetItem(1, b);
    EXPECT_EQ(list->Count(), 1);
    list->SetItem(0, b);
    EXPECT_TRUE(list->Item(0) == b);

    // Removing a GUID that is not in the list does nothing and raises no error.
    list->Remove(pw::Variant(QStringLiteral("{ABSENT}")));
    EXPECT_EQ(list->Count(), 1);
    list->Remove(pw::Variant(b->GUID()));
    EXPECT_EQ(list->Count(), 0);

    auto three = listOf({object(), a, object()});
    // Later items move down: with a at position 1, removing position 0 leaves a at 0 and two items
    // in all.
    three->Remove(pw::Variant(int32_t(0)));
    EXPECT_TRUE(three->Item(0) == a);
    EXPECT_EQ(three->Count(), 2);
}

TEST(WsObjects, ListsPersistTheirItemsInOrder)
{
    auto a = object(QStringLiteral("a")), b = object(QStringLiteral("b"));
    auto list = listOf({a, b});
    auto stored = written(list);
    // Key "0" holds the count and the items follow from "1", so two items give three names. A
    // reader has to know the count first.
    EXPECT_EQ(stored->names, QStringList({"0", "1", "2"}));
    EXPECT_EQ(stored->ReadProperty("0", {}).type(), pw::vt::Long);

    auto copy = roundTrip(list);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->Item(1)->GUID(), b->GUID());
    EXPECT_EQ(copy->Item(1)->Name(), QStringLiteral("b"));

    // A shallow clone shares the items but has a list of its own, so clearing it leaves the
    // original's two items in place.
    auto shallow = list->Clone(true);
    EXPECT_TRUE(shallow->Item(0) == a);
    shallow->Clear();
    EXPECT_EQ(list->Count(), 2);
}

TEST(WsObjects, StoredCountsSizeNothing)
{
    struct Case {
        pw::Variant count;
        bool reads;  // the list reads (empty) rather than failing
    };
    // The count comes from the file and may be anything. A huge count fails once the items are not
    // found, while zero or a negative one reads as an empty list.
    const Case cases[] = {
        {pw::Variant(int32_t(2000000000)), false},
        {pw::Variant(int32_t(INT32_MAX)), false},
        {pw::Variant(int32_t(-5)), true},
        {pw::Variant(int32_t(0)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count.toLong());
        // The list starts with one object, so a count of 0 afterwards shows that reading replaced
        // the old contents.
        auto list = listOf({object()});
        auto b = bagOf({{"0", c.count}});
        auto op = props(b);
        // Created after the list and the bag, so that their own setup is not measured.
        testsupport::AllocationWatch watch;
        bool failed = testsupport::errorOf([&] { list->ReadProperties(op); }) != 0;
        // The limit is 1 MiB. Reserving even one byte for each of 2,000,000,000 claimed items
        // would exceed it, so memory may not be set aside from the stored count.
        EXPECT_LT(watch.largest(), 1 << 20);
        EXPECT_EQ(failed, !c.reads);
        if (c.reads) {
            EXPECT_EQ(list->Count(), 0);
        }
    }

    // Through the serializer: a missing item, or one that is no page
    // object, fails the whole read.
    auto notAnObject = bagOf({{"0", pw::Variant(int32_t(1))}, {"1", pw::Variant(QStringLiteral("x"))}});
    // A Url is a real object but not a page object, so this covers the type check on objects,
    // where the bag before it holds plain text.
    auto notAPageObject = bagOf({{"0", pw::Variant(int32_t(1))}, {"1", pw::Variant(url(qoSrcFile, "a"))}});
    for (const auto& b : {notAnObject, notAPageObject}) {
        auto list = pw::makeRef<WsObjects>();
        auto op = props(b);
        EXPECT_EQ(testsupport::errorOf([&] { list->ReadProperties(op); }), pw::err::kTypeMismatch);
    }
}

TEST(WsObjects, AnItemTheReaderMayNotMakeFailsTheWholeRead)
{
    // Read as Nothing and dropped, the child would be missing from the page
    // the next save writes.
    auto holder = pw::makeRef<WsObjects>();
    holder->Add(object(QStringLiteral("child")));
    const QByteArray bytes = serialized(pw::Ref<pw::Object>(holder));
    // Proves the bytes are readable under the usual rules, so the refusal below can only come from
    // the narrower allow list.
    ASSERT_TRUE(deserialized<WsObjects>(bytes));
    // Names the list class but not the child's class, so the outer object may be made and its item
    // may not.
    keelbase::SerialAllowList withoutObjects{QStringLiteral("Sheetcraft.WsObjects")};
    pw::Variant none = pw::Variant::missing();
    EXPECT_FALSE(
        serializer()->Deserialize2(pw::Variant::fromBytes(bytes), none, pw::Variant::missing(), &withoutObjects));
}

TEST(Url, SourceTypesWithoutALocationHoldNoValue)
{
    auto u = url(qoSrcFile, QStringLiteral("a.jpg"));
    // The clipboard type has no location, so the text passed along with it is dropped.
    u->SetValue(qoSrcClipboard, QStringLiteral("x"));
    EXPECT_EQ(u->value(), QString());
    u->SetValue(qoSrcAutoFile, QStringLiteral("x"));
    // Moving between two types that both have a location keeps the text; moving on to the unknown
    // type clears it.
    u->LetSourceType(qoSrcFile);
    EXPECT_EQ(u->value(), QStringLiteral("x"));
    u->LetSourceType(qoSrcUnknown);
    EXPECT_EQ(u->value(), QString());
    // Setting the value directly does not look at the source type, so text can be held even under
    // the unknown type.
    u->Letvalue(QStringLiteral("kept"));
    EXPECT_EQ(u->value(), QStringLiteral("kept"));
    EXPECT_TRUE(url(qoSrcUnknown, {})->IsEmpty());
    // Emptiness does not follow from the text alone: a File source with no text still counts as
    // set.
    EXPECT_FALSE(url(qoSrcFile, {})->IsEmpty());

    // Locations are compared without regard to case, but the source types must match too.
    EXPECT_TRUE(url(qoSrcFile, QStringLiteral("A.JPG"))->Equals(url(qoSrcFile, QStringLiteral("a.jpg"))));
    EXPECT_FALSE(url(qoSrcFile, QStringLiteral("a.jpg"))->Equals(url(qoSrcAutoFile, QStringLiteral("a.jpg"))));
    EXPECT_FALSE(url(qoSrcFile, QStringLiteral("a.jpg"))->Equals(nullptr));
}

TEST(Url, FileModeStoresValuesRelativeToTheirFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QStringLiteral("/data");
    auto provider = pw::makeRef<DataProvider>();
    provider->LoadPath(root);
    const QString users = provider->UsersPath(), autos = provider->Autopath();
    struct Case {
        int32_t type;
        QString live;    // in memory
        QString stored;  // in the file
    };
    // Each row is run in both directions. For example, docs/a.jpg under the users folder is stored
    // as docs\a.jpg and reads back to the full path with forward slashes. Values outside the
    // folder that belongs to their type are stored whole.
    const Case cases[] = {
        {qoSrcFile, users + "docs/a.jpg", "docs\\a.jpg"},
        {qoSrcAutoFile, autos + "p.jpg", "p.jpg"},
        // only a leading folder is stripped; the rest keeps its text
        {qoSrcFile, users + "x" + users + "a.jpg", "x" + QString(users).replace(u'/', u'\\') + "a.jpg"},
        {qoSrcFile, "/mirror" + users + "a.jpg", "/mirror" + users + "a.jpg"},
        // a File value under the auto folder is not the auto folder's
        {qoSrcFile, autos + "p.jpg", autos + "p.jpg"},
        {qoSrcFile, "D:\\pics\\a.jpg", "D:\\pics\\a.jpg"},
        {qoSrcFile, "http://host/a.jpg", "http://host/a.jpg"},
        {qoSrcFile, "/srv/a.jpg", "/srv/a.jpg"},
        {qoSrcHttp, users + "a.jpg", users + "a.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.live));
        EXPECT_EQ(storedValue(url(c.type, c.live), provider), c.stored);
        EXPECT_EQ(readUrl(c.type, c.stored, provider)->value(), c.live);
    }

    // A relative value is written as it is and read into its folder.
    EXPECT_EQ(storedValue(url(qoSrcFile, "b.jpg"), provider), QStringLiteral("b.jpg"));
    // Backslashes in a stored relative value become forward slashes when it is joined to the users
    // folder.
    EXPECT_EQ(readUrl(qoSrcFile, "sub\\b.jpg", provider)->value(), users + "sub/b.jpg");
    EXPECT_EQ(readUrl(qoSrcAutoFile, "b.jpg", provider)->value(), autos + "b.jpg");
    // An Http source has no folder, so even a relative-looking value stays as it is.
    EXPECT_EQ(readUrl(qoSrcHttp, "b.jpg", provider)->value(), QStringLiteral("b.jpg"));
}

TEST(Url, RelativeValuesThatLeaveTheirFolderAreNeverResolved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto provider = pw::makeRef<DataProvider>();
    provider->LoadPath(dir.path());
    // The last value starts inside the folder but climbs two levels after descending one, so it
    // ends outside. Looking only at the start of the text would miss it.
    for (const QString stored : {"..\\..\\x", "../x", "a\\..\\..\\Auto\\p.jpg"}) {
        SCOPED_TRACE(qPrintable(stored));
        auto u = readUrl(qoSrcFile, stored, provider);
        EXPECT_EQ(u->value(), stored);
        // The unresolved text is also written back unchanged, so loading and saving a page does
        // not alter it.
        EXPECT_EQ(storedValue(u, provider), stored);
    }
}

TEST(Url, StorageModeKeepsItemKeysAndUsesThePackageFolder)
{
    auto provider = pw::makeRef<DataProvider>();
    auto store = pw::makeRef<PathOnlyStore>(QStringLiteral("/books/one/book.pgst"));
    provider->useOpenedStorage(store);
    ASSERT_EQ(provider->Mode(), qoDataPvStorage);
    // A whole number or a GUID in braces is the key of an item in the package, not a file name,
    // and must not be joined to a folder.
    EXPECT_EQ(readUrl(qoSrcFile, "7", provider)->value(), QStringLiteral("7"));
    EXPECT_EQ(readUrl(qoSrcFile, "{A1}", provider)->value(), QStringLiteral("{A1}"));
    EXPECT_EQ(readUrl(qoSrcFile, "img\\a.jpg", provider)->value(), QStringLiteral("/books/one/img/a.jpg"));
    // "7.5" is not a whole number, so it is taken as a file name and resolved beside the package,
    // in /books/one.
    EXPECT_EQ(readUrl(qoSrcFile, "7.5", provider)->value(), QStringLiteral("/books/one/7.5"));
    // Only File sources use the package's folder; an AutoFile value keeps its text, backslash
    // included.
    EXPECT_EQ(readUrl(qoSrcAutoFile, "img\\a.jpg", provider)->value(), QStringLiteral("img\\a.jpg"));
    EXPECT_EQ(readUrl(qoSrcFile, "..\\a.jpg", provider)->value(), QStringLiteral("..\\a.jpg"));
    // Absolute values are not made relative outside File mode.
    EXPECT_EQ(storedValue(url(qoSrcFile, "/books/one/img/a.jpg"), provider), QStringLiteral("/books/one/img/a.jpg"));

    // With no store open a package-relative value cannot be resolved: the
    // read fails rather than guess a folder.
    provider->useOpenedStorage(nullptr);
    EXPECT_EQ(testsupport::errorOf([&] { readUrl(qoSrcFile, "img\\a.jpg", provider); }), pw::err::kObjectNotSet);
    // An item key needs no folder, so it still reads when there is no store.
    EXPECT_EQ(readUrl(qoSrcFile, "7", provider)->value(), QStringLiteral("7"));

    auto urlMode = pw::makeRef<DataProvider>();
    urlMode->SetRemoteFileGetPool(nullptr);
    // In this mode there is no local folder to join, so the relative value stays as stored, with
    // no error.
    EXPECT_EQ(readUrl(qoSrcFile, "img\\a.jpg", urlMode)->value(), QStringLiteral("img\\a.jpg"));
}

TEST(SuperLink, DefaultsEqualityAndPersistence)
{
    auto fresh = pw::makeRef<SuperLink>();
    EXPECT_EQ(fresh->Url()->SourceType(), qoSrcFile);
    EXPECT_FALSE(fresh->IsEmpty());

    auto withoutUrl = pw::makeRef<SuperLink>();
    // The bag holds only the action. The link still gets a Url object, but of unknown type rather
    // than the File type a new link starts with.
    auto op = props(bagOf({{"0", pw::Variant(int32_t(qoSLAPrev))}}));
    withoutUrl->ReadProperties(op);
    EXPECT_EQ(withoutUrl->Action(), qoSLAPrev);
    EXPECT_EQ(withoutUrl->Url()->SourceType(), qoSrcUnknown);

    auto a = pw::makeRef<SuperLink>(), b = pw::makeRef<SuperLink>();
    // The two paths differ only in case, so the links count as equal; changing the action alone is
    // then enough to make them differ.
    a->Init(qoSLALaunchAFile, url(qoSrcFile, "P.pg"));
    b->Init(qoSLALaunchAFile, url(qoSrcFile, "p.pg"));
    EXPECT_TRUE(a->Equals(b));
    b->LetAction(qoSLAClose);
    EXPECT_FALSE(a->Equals(b));
    EXPECT_FALSE(a->Equals(nullptr));

    auto shallow = a->Clone(true);
    // A shallow clone shares the Url object itself, so a change made through one link shows in the
    // other. A deep clone has its own Url and is equal only by value.
    EXPECT_TRUE(shallow->Url() == a->Url());
    auto deep = a->Clone(false);
    ASSERT_TRUE(deep);
    EXPECT_FALSE(deep->Url() == a->Url());
    EXPECT_TRUE(deep->Equals(a));
}
