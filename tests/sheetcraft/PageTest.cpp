/*
 * Checks how pages store and restore themselves, how the data provider derives its folders and
 * switches modes, and how the library registers on a thread. The page tests read from and write to
 * a MemoryBag when single numbered records matter, and use roundTrip or serialized when the whole
 * page does. Registration belongs to the thread, so its test runs its steps on fresh threads where
 * nothing has been registered yet. The process-wide provider is shared by the tests, and some of
 * them make their own provider or UIStatic to be independent of it.
 */
#include "SheetcraftTestSupport.h"

#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include "keelbase/core/pLibs.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

using namespace sheetcraft;
using namespace sctest;

namespace {

// Reads a page from hand-written records. The page is first given another object as its image, so
// a background of the page's size found afterwards must come from the read.
pw::Ref<Page> readPage(const pw::Ref<MemoryBag>& b)
{
    auto page = pw::makeRef<Page>();
    page->SetImage(object());
    auto op = props(b);
    page->ReadProperties(op);
    return page;
}

// Counts its closings, so a test can tell a storage closed once from one left open or closed
// twice.
class ClosingStore : public IDataStorage {
public:
    void CloseIt() override { ++closed; }
    QString Path() override { return QStringLiteral("/p/book.pgst"); }
    int closed = 0;
};

}  // namespace

TEST(Page, ReadsItsRecordWithItsDefaults)
{
    // The fields are GUID, width, height, back colour and high quality, split by bars.
    auto full = readPage(bagOf({{"0", pw::Variant("{G}|1024|768|16777215|1")}}));
    EXPECT_EQ(full->GUID(), QStringLiteral("{G}"));
    EXPECT_EQ(full->Width(), 1024);
    EXPECT_EQ(full->Height(), 768);
    EXPECT_EQ(full->BackColor(), 16777215);
    EXPECT_TRUE(full->IsHighQuality());

    // With only three fields the colour falls back to 0 and high quality to true; as the next read
    // shows, it takes a written 0 to turn quality off.
    auto shortRecord = readPage(bagOf({{"0", pw::Variant("{G}|10|20")}}));
    EXPECT_EQ(shortRecord->BackColor(), 0);
    EXPECT_TRUE(shortRecord->IsHighQuality());
    EXPECT_EQ(readPage(bagOf({{"0", pw::Variant("{G}|10|20|5|0")}}))->IsHighQuality(), false);

    for (const auto& page : {full, shortRecord}) {
        EXPECT_EQ(page->Version(), QStringLiteral("1.0.0.0"));
        EXPECT_TRUE(page->CanEdit());
        EXPECT_TRUE(page->CanAutoPaint());
        // A page stored without a background picture gets one of its size.
        auto background = pw::refCast<Picture>(page->Image());
        ASSERT_TRUE(background);
        EXPECT_EQ(background->Width(), page->Width());
        EXPECT_EQ(background->Height(), page->Height());
        EXPECT_EQ(page->Caption(), QString());
    }
    EXPECT_EQ(pw::makeRef<Page>()->Version(), QStringLiteral("1.0.0.1"));
}

TEST(Page, WritesItsNumberedRecordsAndReadsThemBack)
{
    auto page = pw::makeRef<Page>();
    page->Init(QStringLiteral("{P}"), QStringLiteral("Cover"), 800, 600, 255);
    page->LetMemo(QStringLiteral("memo"));
    page->LetPassWord(QStringLiteral("secret"));
    page->LetCanEdit(false);
    page->LetIsHighQuality(false);
    page->Children()->Add(object(QStringLiteral("a")));
    auto b = written(page);
    // The names must come in this order as well as be complete, as the lists are compared whole.
    EXPECT_EQ(b->names, QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8"}));
    // The closing 0 is the high-quality flag switched off above; the caption is not part of this
    // record.
    EXPECT_EQ(textOf(b, "0"), QStringLiteral("{P}|800|600|255|0"));

    auto copy = roundTrip(page);
    ASSERT_TRUE(copy);
    EXPECT_EQ(textOf(written(copy), "0"), textOf(b, "0"));
    EXPECT_EQ(copy->Caption(), QStringLiteral("Cover"));
    EXPECT_EQ(copy->Memo(), QStringLiteral("memo"));
    EXPECT_EQ(copy->PassWord(), QStringLiteral("secret"));
    EXPECT_EQ(copy->Version(), QStringLiteral("1.0.0.1"));
    EXPECT_FALSE(copy->CanEdit());
    ASSERT_EQ(copy->Children()->Count(), 1);
    EXPECT_EQ(copy->Children()->Item(0)->Name(), QStringLiteral("a"));
    // The provider is not stored with the page; a page that is read takes the process-wide one.
    EXPECT_TRUE(copy->DataProvider() == uiStatic()->DataProvider());

    // A bar in the GUID would shift the fields that follow: "{P}|1|800|600|255|0" would read back
    // with width 1 and height 800. The setter refuses it and the old GUID stays.
    EXPECT_EQ(testsupport::errorOf([&] { page->LetGUID(QStringLiteral("{P}|1")); }), pw::err::kInvalidCall);
    EXPECT_EQ(page->GUID(), QStringLiteral("{P}"));
}

TEST(Page, BackgroundPictures)
{
    auto page = pw::makeRef<Page>();
    page->Init(QStringLiteral("{P}"), {}, 800, 600, 0);
    auto background = pw::refCast<Picture>(page->Image());
    ASSERT_TRUE(background);
    EXPECT_EQ(background->Left() + background->Top(), 0);
    EXPECT_EQ(background->Width(), 800);
    EXPECT_EQ(background->Height(), 600);

    background->LetName(QStringLiteral("back"));
    background->LetClearMask(false);
    background->SetUrl(url(qoSrcFile, "/pics/back.jpg"));
    auto copy = roundTrip(page);
    ASSERT_TRUE(copy);
    auto read = pw::refCast<Picture>(copy->Image());
    ASSERT_TRUE(read);
    // The location is left out of this comparison of texts and is checked below through the Url's
    // value.
    for (const char* record : {"0", "3", "4", "5", "6"})
        EXPECT_EQ(textOf(writtenWith(read), record), textOf(writtenWith(background), record));
    EXPECT_EQ(read->Url()->value(), QStringLiteral("/pics/back.jpg"));

    // The designer draws every page on its background: a page stored
    // without one, or with an empty one, gets one of its size.
    for (const pw::Variant& stored : {pw::Variant::missing(), pw::Variant(nullptr)}) {
        // Record 3 holds the background. It is removed first; the missing variant then leaves it
        // absent, and the null one writes it back as an explicit null.
        auto b = written(page);
        b->entries.removeIf([](const auto& entry) { return entry.first == QStringLiteral("3"); });
        pw::Variant v = stored;
        if (!stored.isMissing()) b->WriteProperty(QStringLiteral("3"), v);
        // This page is not initialised, so the 800 by 600 of its background can only come from the
        // size in record 0.
        auto other = pw::makeRef<Page>();
        auto op = props(b);
        other->ReadProperties(op);
        auto made = pw::refCast<Picture>(other->Image());
        ASSERT_TRUE(made);
        EXPECT_FALSE(made == background);
        EXPECT_EQ(made->Width(), 800);
        EXPECT_EQ(made->Height(), 600);
    }
}

// The designer fills the page with its background's back colour: a new
// page's background takes the colour the page is made with.
TEST(Page, ANewPagesBackgroundTakesItsBackColour)
{
    // Zero is included because it is also the fallback colour, and must be passed on like the
    // others.
    for (const int32_t colour : {0xFFFFFF, 0x0000FF, 0}) {
        const pw::Ref<Page> page = modCreator::NewPage(QStringLiteral("{P}"), {}, 800, 600, colour);
        EXPECT_EQ(page->BackColor(), colour);
        ASSERT_TRUE(page->Image());
        EXPECT_EQ(page->Image()->BackColor(), colour);
    }
}

TEST(Page, ClonesShareOrCopyAndDeepClonesUseThePageProvider)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A provider with its own root, different from the process-wide one, shows which of the two
    // each kind of clone uses.
    auto provider = pw::makeRef<DataProvider>();
    provider->LoadPath(dir.path());
    auto page = pw::makeRef<Page>();
    page->Init(QStringLiteral("{P}"), {}, 10, 10, 0);
    page->SetDataProvider(provider);
    auto picture = object();
    picture->SetUrl(url(qoSrcFile, provider->UsersPath() + "docs/a.jpg"));
    page->Children()->Add(picture);

    auto shallow = page->Clone(true);
    EXPECT_TRUE(shallow->Children() == page->Children());
    EXPECT_TRUE(shallow->DataProvider() == provider);
    // The shallow clone shares the child list itself, so an object added through it appears in the
    // page too. It is removed again below, since the deep clone is expected to have one child.
    shallow->Children()->Add(object());
    EXPECT_EQ(page->Children()->Count(), 2);
    page->Children()->Remove(pw::Variant(int32_t(1)));

    // With the provider at hand, a path under its users folder is stored as the rest only, with
    // backslashes: docs/a.jpg becomes docs\a.jpg and the temporary folder appears nowhere in the
    // bytes.
    const QByteArray bytes = serialized(page, pw::Variant(provider));
    EXPECT_TRUE(bytes.contains("docs\\a.jpg"));
    EXPECT_FALSE(bytes.contains(dir.path().toUtf8()));
    auto deep = page->Clone(false);
    ASSERT_TRUE(deep);
    EXPECT_FALSE(deep->Children() == page->Children());
    ASSERT_EQ(deep->Children()->Count(), 1);
    // The relative path is completed with the original page's provider, although the copy itself
    // ends up with the process-wide one.
    EXPECT_EQ(deep->Children()->Item(0)->Url()->value(), provider->UsersPath() + "docs/a.jpg");
    EXPECT_TRUE(deep->DataProvider() == uiStatic()->DataProvider());

    auto reborn = pw::makeRef<Page>();
    reborn->Rebirth(page);
    // Rebirth takes over the same child list, as a shallow clone does, so changes to it are seen
    // by both pages.
    EXPECT_TRUE(reborn->Children() == page->Children());
    EXPECT_EQ(reborn->GUID(), QStringLiteral("{P}"));
}

TEST(DataProvider, DerivesItsFoldersFromTheRoot)
{
    // A root with and without a trailing slash gives the same folders, but DefaultPath returns the
    // text as it was given.
    auto a = pw::makeRef<DataProvider>(), b = pw::makeRef<DataProvider>();
    a->LoadPath(QStringLiteral("/srv/data"));
    b->LoadPath(QStringLiteral("/srv/data/"));
    EXPECT_EQ(a->UsersPath(), QStringLiteral("/srv/data/Users/"));
    EXPECT_EQ(b->UsersPath(), a->UsersPath());
    EXPECT_EQ(a->Autopath(), QStringLiteral("/srv/data/Auto/"));
    EXPECT_EQ(a->Path(), QStringLiteral("/srv/data/Auto/App.qo"));
    EXPECT_EQ(a->DefaultPath(), QStringLiteral("/srv/data"));
    EXPECT_EQ(b->DefaultPath(), QStringLiteral("/srv/data/"));

    // An empty root empties the derived paths as well; they do not turn into folders at the top of
    // the file system, such as /Users/.
    a->LoadPath(QString());
    EXPECT_EQ(a->Autopath(), QString());
    EXPECT_EQ(a->UsersPath(), QString());
    EXPECT_EQ(a->Path(), QString());
}

TEST(DataProvider, ModesFollowEachOther)
{
    auto provider = pw::makeRef<DataProvider>();
    EXPECT_EQ(provider->Mode(), qoDataPvFile);
    auto pool = sheetcraft::modCreator::NewRemoteFileGetPool(QString(), QString(), QString(), 0);
    // Setting a pool switches the mode by itself. Loading a path switches it back to files but
    // keeps the pool.
    provider->SetRemoteFileGetPool(pool);
    EXPECT_EQ(provider->Mode(), qoDataPvQoUrl);
    provider->LoadPath(QStringLiteral("/d"));
    EXPECT_EQ(provider->Mode(), qoDataPvFile);
    EXPECT_TRUE(provider->RemoteFileGetPool() == pool);

    auto first = pw::makeRef<ClosingStore>(), second = pw::makeRef<ClosingStore>();
    provider->useOpenedStorage(first);
    EXPECT_EQ(provider->Mode(), qoDataPvStorage);
    // Taking a new storage closes the one before it, and loading a path closes the current one and
    // lets it go, so the provider holds at most one open.
    provider->useOpenedStorage(second);
    EXPECT_EQ(first->closed, 1);
    EXPECT_TRUE(provider->Storage() == second);
    provider->LoadPath(QStringLiteral("/d"));
    EXPECT_EQ(second->closed, 1);
    EXPECT_FALSE(provider->Storage());
    EXPECT_EQ(provider->Mode(), qoDataPvFile);
}

TEST(UIStatic, OneInstanceWithItsInitialValues)
{
    // A separate instance is used because other tests may already have changed the shared one's
    // root.
    auto ui = pw::makeRef<UIStatic>();
    EXPECT_EQ(ui->PgFileDefaultOpenMode(), qoPFDOpenView);
    EXPECT_TRUE(ui->IsTansyVersion());
    EXPECT_EQ(ui->Mode(), qoUINormal);
    EXPECT_FALSE(ui->IsHighQuality());
    EXPECT_FALSE(ui->IsInDebugMode());
    ASSERT_TRUE(ui->DataProvider());
    EXPECT_EQ(ui->DataProvider()->Mode(), qoDataPvFile);
    EXPECT_EQ(ui->DataProvider()->DefaultPath(), QString());
    EXPECT_TRUE(uiStatic() == uiStatic());
    EXPECT_TRUE(uiStatic()->DataProvider() == uiStatic()->DataProvider());
    EXPECT_TRUE(pw::makeRef<Page>()->DataProvider() == uiStatic()->DataProvider());
}

TEST(Library, RegistersOnEachThreadAndReadsPagesOnlyWithItsAllowList)
{
    // The page is made and serialised on the test's own thread; only the plain bytes are handed to
    // the fresh one.
    const QByteArray bytes = [] {
        auto page = pw::makeRef<Page>();
        page->Init(QStringLiteral("{P}"), QStringLiteral("c"), 1, 2, 3);
        return serialized(page);
    }();
    ASSERT_FALSE(bytes.isEmpty());
    testsupport::onFreshThread([&] {
        EXPECT_EQ(keelbase::threadLibs()->IndexOf(pw::Variant(QStringLiteral("Sheetcraft"))), -1);
        modMain::RegisterLibrary();
        // The repeated call must not add a second entry, which the count of 2 below confirms. The
        // lookup by name ignores case.
        modMain::RegisterLibrary();
        auto libs = keelbase::threadLibs();
        const int32_t at = libs->IndexOf(pw::Variant(QStringLiteral("sheetcraft")));
        ASSERT_GE(at, 0);
        EXPECT_EQ(libs->Count(), 2);
        pw::Variant none = pw::Variant::missing();
        // The last argument, the allow list, is null, so the same bytes that deserialized turns
        // into a page give nothing here.
        EXPECT_FALSE(serializer()->Deserialize2(pw::Variant::fromBytes(bytes), none, pw::Variant::missing(), nullptr));
        auto page = deserialized<Page>(bytes);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->GUID(), QStringLiteral("{P}"));
    });
    testsupport::onFreshThread([&] {
        // The first object made registers the library.
        object();
        EXPECT_GE(keelbase::threadLibs()->IndexOf(pw::Variant(QStringLiteral("Sheetcraft"))), 0);
    });

    testsupport::onFreshThread([] {
        // A state let go and made anew on the same thread registers again.
        object();
        // After the teardown the next use makes a new state without the library, so registration
        // has to follow the state and not a flag that outlives it.
        keelbase::ThreadState::current().teardown();
        EXPECT_EQ(keelbase::threadLibs()->IndexOf(pw::Variant(QStringLiteral("Sheetcraft"))), -1);
        object();
        EXPECT_GE(keelbase::threadLibs()->IndexOf(pw::Variant(QStringLiteral("Sheetcraft"))), 0);
    });

    Global global;
    // A class can be asked for by its bare name or with a prefix, and IWSObject gives the concrete
    // WsObjectCore.
    const pw::Ref<pw::Object> made[] = {global.NewInstance("Url"), global.NewInstance("Sheetcraft.SuperLink"),
                                        global.NewInstance("Sheetwork.WsObjects"),
                                        global.NewInstance("Sheetcraft.Page"), global.NewInstance("IWSObject")};
    EXPECT_TRUE(pw::refCast<Url>(made[0]));
    EXPECT_TRUE(pw::refCast<SuperLink>(made[1]));
    EXPECT_TRUE(pw::refCast<WsObjects>(made[2]));
    EXPECT_TRUE(pw::refCast<Page>(made[3]));
    EXPECT_TRUE(pw::refCast<WsObjectCore>(made[4]));
    // Refused are a name in the wrong case, IWSObject under the Sheetwork prefix, another
    // library's prefix, a prefix with no class, and an empty name.
    for (const char* name : {"url", "Sheetwork.IWSObject", "Keelbase.Url", "Sheetcraft.", ""})
        EXPECT_FALSE(global.NewInstance(QString::fromLatin1(name))) << name;
    // The allow list is stricter than NewInstance: it knows the class by its full name only.
    EXPECT_TRUE(pageAllowList().allowsClass(QStringLiteral("Sheetcraft.IWSObject")));
    EXPECT_FALSE(pageAllowList().allowsClass(QStringLiteral("IWSObject")));
}
