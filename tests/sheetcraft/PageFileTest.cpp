// The page-file reader and writer, over fixture pages and damaged files.

#include "PageFixtures.h"
#include "SheetcraftTestSupport.h"
#include "StorageTestSupport.h"

#include "keelbase/storage/Storage.h"
#include "keelbase/storage/StorageFormat.h"
#include "platform/Picture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using namespace sheetcraft;
using modCreator::PageFileProblem;
using pagefix::ScopedRoot;

// Gives each test its own temporary folder and a product root inside it. The helpers build and
// inspect packages through keelbase::Storage directly, not through the page reader and writer
// under test. So the writer's output is checked by other means, and the reader can be fed packages
// the writer would not produce, such as one without a "Page" item or one with a password.
class PageFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // A package holding the given items (key, bytes), as the writer lays them out.
    QString package(const QString& name, const std::vector<std::pair<QString, QByteArray>>& items,
                    const QString& password = {})
    {
        auto s = pw::makeRef<keelbase::Storage>();
        EXPECT_EQ(s->OpenIt(path(name)), keelbase::kOpenOk);
        for (const auto& [key, bytes] : items)
            EXPECT_TRUE(s->AddByteArray(key, pw::Variant::fromBytes(bytes), pw::Variant::missing(),
                                        pw::Variant::missing(), pw::Variant::missing(), pw::Variant(int32_t(1))));
        // The password has to be set before Flush, so that the file on disk is written with it;
        // the reader is later expected to be refused with open result 7.
        if (!password.isEmpty()) s->Letpassword(password);
        s->Flush();
        s->CloseIt();
        return path(name);
    }

    // An unopened package and an absent key both give empty bytes, so a caller can only draw
    // conclusions from a comparison with bytes that are not empty.
    QByteArray itemBytes(const QString& file, const QString& key)
    {
        auto s = pw::makeRef<keelbase::Storage>();
        if (s->OpenIt(file) != keelbase::kOpenOk) return {};
        pw::Variant index{key};
        const pw::Ref<keelbase::StorageItem> item = s->Items()->Item(index);
        const QByteArray bytes = item ? item->Bytes().toBytes() : QByteArray();
        s->CloseIt();
        return bytes;
    }

    // Walks the items by index, so the list also shows the order in which they are stored. A
    // package that does not open gives an empty list.
    QStringList keysOf(const QString& file)
    {
        auto s = pw::makeRef<keelbase::Storage>();
        QStringList keys;
        if (s->OpenIt(file) != keelbase::kOpenOk) return keys;
        for (int32_t i = 0; i < s->Items()->Count(); ++i) keys << s->Items()->fItemAt(i)->Key();
        s->CloseIt();
        return keys;
    }

    // Must stay declared before root_, whose initializer calls dir_. Members are destroyed in
    // reverse order, so root_ also ends while the folder still exists.
    QTemporaryDir dir_;
    ScopedRoot root_{dir_.filePath(QStringLiteral("root"))};
};

}  // namespace

TEST_F(PageFileTest, WriterLaysOutTheContainer)
{
    const QString file = path(QStringLiteral("a.pg"));
    auto page = pagefix::smallPage();
    // A version the writer has to override: afterwards both the "Version" item and the page object
    // itself hold 1.0.0.1.
    page->LetVersion(QStringLiteral("9.9"));
    // The writer keeps thumbnail bytes as they are, whatever they hold.
    const QByteArray thumbnail("\xFF\xD8 any thumbnail bytes \x00\x01", 25);
    modCreator::writePageFile(file, page, thumbnail);
    EXPECT_EQ(keysOf(file), (QStringList{"Version", "GUID", "Img", "Page"}));
    EXPECT_EQ(page->Version(), QStringLiteral("1.0.0.1"));
    EXPECT_EQ(itemBytes(file, QStringLiteral("Version")), QByteArray("1.0.0.1"));
    // The GUID is stored as UTF-16 with the low byte first, unlike the version, which takes one
    // byte per character. {5A11-PAGE} has 11 characters, hence 22 bytes. The three-digit octal
    // escapes keep the digit that follows, as in \0005, from being read as part of the zero.
    EXPECT_EQ(itemBytes(file, QStringLiteral("GUID")),
              QByteArray("{\0005\000A\0001\0001\000-\000P\000A\000G\000E\000}\000", 22));
    EXPECT_EQ(itemBytes(file, QStringLiteral("Img")), thumbnail);
    EXPECT_EQ(itemBytes(file, QStringLiteral("Page")), pagefix::serialized(page));

    auto s = pw::makeRef<keelbase::Storage>();
    ASSERT_EQ(s->OpenIt(file), keelbase::kOpenOk);
    // The flags follow the key order checked above, so the single 0 belongs to "Img".
    const int32_t flags[] = {1, 1, 0, 1};
    for (int32_t i = 0; i < 4; ++i) {
        const keelbase::qoStorageRecordInfoType& r = s->Items()->fItemAt(i)->fGetRecord();
        EXPECT_EQ(r.Flags, flags[i]) << i;
        EXPECT_EQ(r.Category, QString());
        EXPECT_EQ(r.Memo, QString());
    }
    s->CloseIt();

    // Without a thumbnail there is no "Img".
    modCreator::writePageFile(file, page);
    EXPECT_EQ(keysOf(file), (QStringList{"Version", "GUID", "Page"}));
}

TEST_F(PageFileTest, WriterReplacesTheWholeFileOrNothing)
{
    // The old package has a key the writer does not use. If the writer only updated the items in
    // place, "Stale" would still be in the key list.
    const QString file = package(QStringLiteral("old.pg"), {{"Stale", "x"}, {"Page", "y"}});
    modCreator::writePageFile(file, pagefix::smallPage());
    EXPECT_EQ(keysOf(file), (QStringList{"Version", "GUID", "Page"}));
    // The listing would also show a temporary file left behind by the replacement.
    EXPECT_EQ(pkgtest::namesIn(dir_.path()), (QStringList{"old.pg"}));

    // A target that cannot be replaced (a folder) stays as it was, and nothing is left beside it.
    const QString folder = path(QStringLiteral("folder.pg"));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(testsupport::errorOf([&] { modCreator::writePageFile(folder, pagefix::smallPage()); }),
              pw::err::kPathFileAccess);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(pkgtest::namesIn(dir_.path()), (QStringList{"folder.pg", "old.pg"}));
    // A missing folder.
    EXPECT_EQ(testsupport::errorOf([&] { modCreator::writePageFile(path("none/x.pg"), pagefix::smallPage()); }),
              pw::err::kPathFileAccess);
    // An unchanged listing shows that the writer neither created the folder "none" nor left a
    // partial file in the existing one.
    EXPECT_EQ(pkgtest::namesIn(dir_.path()), (QStringList{"folder.pg", "old.pg"}));
}

TEST_F(PageFileTest, EveryKindRoundTripsWithEveryField)
{
    for (const pagefix::Fixture& f : pagefix::fixtures()) {
        SCOPED_TRACE(f.name);
        const QString file = path(QString::fromLatin1(f.name));
        const pw::Ref<Page> original = f.make();
        modCreator::writePageFile(file, original);
        const pw::Ref<Page> back = modCreator::ReadPageFile(file, false);
        ASSERT_TRUE(back);
        // Comparing the serialized bytes covers whatever the pages write, without naming the
        // fields. A field that is not serialized at all would go unnoticed here, so a few values
        // are also read one by one below.
        EXPECT_EQ(pagefix::serialized(back), pagefix::serialized(original));
        EXPECT_EQ(back->GUID(), original->GUID());
        EXPECT_EQ(back->Children()->Count(), original->Children()->Count());
        EXPECT_EQ(back->Url(), file);
    }
    // Spot checks that the comparison above sees the fields.
    const QString file = path(QStringLiteral("every.pg"));
    modCreator::writePageFile(file, pagefix::everyKindPage());
    const pw::Ref<Page> back = modCreator::ReadPageFile(file, false);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Caption(), QStringLiteral("每一种 \"kind\""));
    // refCast gives null for an object of another class, so the assertion after each cast checks
    // the kind and also stops the test before a null reference is used.
    const pw::Ref<Text> title = pw::refCast<Text>(back->Children()->Item(0));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->fontname(), QStringLiteral("宋体"));
    EXPECT_EQ(title->Size(), 10.5f);
    // The link comes back as a full path under the users folder.
    EXPECT_EQ(title->SuperLink()->Url()->value(), pagefix::usersPath() + QStringLiteral("doc/readme.txt"));
    const pw::Ref<Combination> outer = pw::refCast<Combination>(back->Children()->Item(3));
    ASSERT_TRUE(outer);
    // Goes down two levels, from the page to a combination and on to the combination inside it, so
    // that children of children are checked too.
    const pw::Ref<Combination> inner = pw::refCast<Combination>(outer->Children()->Item(0));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Templete(), QStringLiteral("{TEMPLATE}"));
    EXPECT_TRUE(pw::refCast<HotArea>(inner->Children()->Item(1)));
    const pw::Ref<Button> button = pw::refCast<Button>(back->Children()->Item(2));
    ASSERT_TRUE(button);
    EXPECT_TRUE(pw::refCast<Picture>(button->Children()->Item(1)));
}

// The writer hands the package the page's contents as they are made, a
// long text encoded only as the package takes it: the item holds the
// serialized page, which reads back to the same page.
TEST_F(PageFileTest, ALongTextIsWrittenAsTheSerializedPage)
{
    const QString file = path(QStringLiteral("long.pg"));
    const pw::Ref<Page> page = pagefix::longTextPage();
    modCreator::writePageFile(file, page);
    const QByteArray stored = itemBytes(file, QStringLiteral("Page"));
    EXPECT_EQ(stored, pagefix::serialized(page));
    const pw::Ref<Page> back = modCreator::ReadPageFile(file, false);
    ASSERT_TRUE(back);
    EXPECT_EQ(pagefix::serialized(back), stored);
    const pw::Ref<Combination> group = pw::refCast<Combination>(back->Children()->Item(0));
    ASSERT_TRUE(group);
    const pw::Ref<Text> body = pw::refCast<Text>(group->Children()->Item(0));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->GetText(),
              pw::refCast<Text>(pw::refCast<Combination>(page->Children()->Item(0))->Children()->Item(0))->GetText());
    // Guards the fixture: with a short text the comparisons above would still pass but no longer
    // exercise the long-text path.
    EXPECT_GE(body->GetText().size(), 70000);
}

TEST_F(PageFileTest, TemplateGuidInAnyCaseBecomesFresh)
{
    // Only the full template GUID counts, compared without regard to case. A GUID differing in its
    // last digit (57 for 56), the same digits without braces and an empty GUID are all kept as
    // stored.
    const struct {
        const char* guid;
        bool replaced;
    } cases[] = {
        {"{37D2A9C6-CA37-4C26-8C3C-90B064C7ED56}", true}, {"{37d2a9c6-ca37-4c26-8c3c-90b064c7ed56}", true},
        {"{37D2a9C6-cA37-4c26-8C3C-90b064C7Ed56}", true}, {"{37D2A9C6-CA37-4C26-8C3C-90B064C7ED57}", false},
        {"37D2A9C6-CA37-4C26-8C3C-90B064C7ED56", false},  {"", false},
    };
    // Collects the replacement GUIDs. Three cases are replaced, so three distinct entries at the
    // end show that each read makes a new one and does not reuse a fixed substitute.
    QSet<QString> fresh;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guid);
        const QString file = path(QStringLiteral("t.pg"));
        modCreator::writePageFile(file, modCreator::NewPage(QString::fromLatin1(c.guid), {}, 10, 10, 0));
        const pw::Ref<Page> page = modCreator::ReadPageFile(file, false);
        ASSERT_TRUE(page);
        if (!c.replaced) {
            EXPECT_EQ(page->GUID(), QString::fromLatin1(c.guid));
            continue;
        }
        // Ignoring case matters here, because the template GUID merely respelled would otherwise
        // pass as a new one.
        EXPECT_NE(page->GUID().compare(QString::fromLatin1(c.guid), Qt::CaseInsensitive), 0);
        EXPECT_TRUE(QUuid::fromString(page->GUID()).isNull() == false);
        EXPECT_TRUE(page->GUID().startsWith(u'{') && page->GUID().endsWith(u'}'));
        fresh.insert(page->GUID());
    }
    EXPECT_EQ(fresh.size(), 3);
}

TEST_F(PageFileTest, UrlIsThePathAsPassedAndTheProviderIsADataProvider)
{
    modCreator::writePageFile(path(QStringLiteral("u.pg")), pagefix::smallPage());
    // Names the same file as u.pg but with a doubled slash and a "." step, so a reader that
    // cleaned the path before storing it in Url would be caught.
    const QString spelled = dir_.path() + QStringLiteral("//./u.pg");
    const pw::Ref<Page> page = modCreator::ReadPageFile(spelled, false);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Url(), spelled);
    EXPECT_TRUE(page->DataProvider() == uiStatic()->DataProvider());
    EXPECT_TRUE(page->DataProvider() == pw::makeRef<Global>()->UI()->DataProvider());

    // A provider of its own is kept; anything else gives the process-wide one.
    auto own = pw::makeRef<DataProvider>();
    own->LoadPath(path(QStringLiteral("other")));
    const pw::Ref<Page> withOwn = modCreator::ReadPageFile(spelled, false, pw::Variant(own));
    ASSERT_TRUE(withOwn);
    EXPECT_TRUE(withOwn->DataProvider() == own);
    // The provider's folders resolve the stored paths.
    const pw::Ref<Picture> photo = pw::refCast<Picture>(withOwn->Children()->Item(1));
    ASSERT_TRUE(photo);
    // The same file read with another provider gives a path under that provider's users folder, so
    // the folder comes from the provider passed in and not from the file.
    EXPECT_EQ(photo->Url()->value(), own->UsersPath() + QStringLiteral("img/a.png"));
    // An object of another class, a number, a null reference and an omitted argument. None of them
    // raises an error; each falls back to the shared provider.
    for (const pw::Variant& notAProvider : {pw::Variant(pw::makeRef<Page>()), pw::Variant(int32_t(3)),
                                            pw::Variant(pw::Ref<pw::Object>()), pw::Variant::missing()}) {
        const pw::Ref<Page> other = modCreator::ReadPageFile(spelled, false, notAProvider);
        ASSERT_TRUE(other);
        EXPECT_TRUE(other->DataProvider() == uiStatic()->DataProvider());
    }
}

TEST_F(PageFileTest, SmallImageOnlyWhenAskedAndPresent)
{
    const QString withJpeg = path(QStringLiteral("jpeg.pg"));
    modCreator::writePageFile(withJpeg, pagefix::smallPage(), pagefix::jpegBytes(40, 30));
    const QString withEmpty = path(QStringLiteral("empty.pg"));
    // An empty array still writes an "Img" item, while leaving the argument out writes none. The
    // last two checks of this test depend on that difference.
    modCreator::writePageFile(withEmpty, pagefix::smallPage(), QByteArray());
    const QString without = path(QStringLiteral("none.pg"));
    modCreator::writePageFile(without, pagefix::smallPage());
    const QString withJunk = path(QStringLiteral("junk.pg"));
    modCreator::writePageFile(withJunk, pagefix::smallPage(), QByteArray("not a picture"));

    const modCreator::PageFileRead jpeg = modCreator::readPageFile(withJpeg, true);
    ASSERT_TRUE(jpeg.page);
    const pw::Ref<pw::Picture> small = pw::refCast<pw::Picture>(jpeg.page->SmallImage());
    ASSERT_TRUE(small);
    EXPECT_EQ(small->image().size(), QSize(40, 30));
    // The raw bytes are returned beside the decoded picture, exactly as stored.
    EXPECT_EQ(jpeg.thumbnail, pagefix::jpegBytes(40, 30));

    const modCreator::PageFileRead notAsked = modCreator::readPageFile(withJpeg, false);
    ASSERT_TRUE(notAsked.page);
    EXPECT_FALSE(notAsked.page->SmallImage());
    EXPECT_FALSE(notAsked.thumbnail);

    for (const QString& file : {withEmpty, without, withJunk}) {
        SCOPED_TRACE(file.toStdString());
        const modCreator::PageFileRead read = modCreator::readPageFile(file, true);
        ASSERT_TRUE(read.page);
        EXPECT_FALSE(read.page->SmallImage());
        // A thumbnail that is empty, absent or undecodable costs only the small image; the page is
        // still read and no problem is reported.
        EXPECT_EQ(read.problem, PageFileProblem::None);
    }
    // SmallImage is null in both cases, so only the thumbnail value tells them apart: an empty
    // item gives a value holding no bytes, an absent item gives no value.
    EXPECT_EQ(modCreator::readPageFile(withEmpty, true).thumbnail, QByteArray());
    EXPECT_FALSE(modCreator::readPageFile(without, true).thumbnail);
}

TEST_F(PageFileTest, BadFilesGiveNothingAndTheirReason)
{
    const QByteArray pageBytes = pagefix::serialized(pagefix::smallPage());
    const QByteArray textBytes =
        pagefix::serialized(pagefix::text(QStringLiteral("t"), QStringLiteral("x"), 0, 0, 1, 1));
    // A page naming a class outside the allow-list: the same bytes with one
    // stored class name changed, its length kept.
    QByteArray foreign = pageBytes;
    const QByteArray from = QStringLiteral("Sheetcraft.HotArea").toUtf8();
    // 18 characters of two bytes each make 36. Both spellings are prepared because the name may be
    // stored wide or as UTF-8; whichever the bytes contain is replaced.
    const QByteArray fromWide =
        QByteArray(reinterpret_cast<const char*>(QStringLiteral("Sheetcraft.HotArea").utf16()), 36);
    const QByteArray toWide =
        QByteArray(reinterpret_cast<const char*>(QStringLiteral("Sheetcraft.HotAreb").utf16()), 36);
    const QByteArray to = QStringLiteral("Sheetcraft.HotAreb").toUtf8();
    if (foreign.contains(fromWide))
        foreign.replace(fromWide, toWide);
    else
        foreign.replace(from, to);
    // Stops the test if neither spelling was found, since the "foreign class" case would then be
    // an ordinary valid page.
    ASSERT_NE(foreign, pageBytes);

    // Builds a package whose directory is empty and whose version is the given one, so the open
    // result can be traced to the version alone.
    auto versioned = [&](const QString& name, const QByteArray& version) {
        pkgtest::Package p;
        p.directory = pkgtest::directory({});
        p.version = version;
        return pkgtest::writeFile(path(name), pkgtest::build(p));
    };
    pkgtest::Package cut;
    // Leaves the directory with only the first two bytes of an encoded text and one letter, so it
    // ends too early and the package is refused with result 6.
    cut.directory = pkgtest::Out().text("pw").b.left(2) + QByteArray("p");
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("folder.pg"))));

    // The cases follow the reader's stages: the path, the package, the "Page" item, the property
    // bag in it, and at last the class of the root object.
    const struct Case {
        const char* what;
        QString file;
        PageFileProblem problem;
        int32_t openResult;
    } cases[] = {
        {"missing", path(QStringLiteral("missing.pg")), PageFileProblem::NotAFile, 0},
        {"folder", path(QStringLiteral("folder.pg")), PageFileProblem::NotAFile, 0},
        {"empty path", QString(), PageFileProblem::NotAFile, 0},
        {"older version", versioned(QStringLiteral("old.pg"), "05"), PageFileProblem::PackageRefused, 2},
        {"newer version", versioned(QStringLiteral("new.pg"), "07"), PageFileProblem::PackageRefused, 3},
        {"not a package", pkgtest::writeFile(path(QStringLiteral("text.pg")), "just some text, long enough to be read"),
         PageFileProblem::PackageRefused, 4},
        {"cut directory", pkgtest::writeFile(path(QStringLiteral("cut.pg")), pkgtest::build(cut)),
         PageFileProblem::PackageRefused, 6},
        {"password", package(QStringLiteral("secret.pg"), {{"Page", pageBytes}}, QStringLiteral("pw")),
         PageFileProblem::PackageRefused, 7},
        {"no Page", package(QStringLiteral("nopage.pg"), {{"Version", "1.0.0.1"}}), PageFileProblem::NoPageItem, 0},
        {"empty Page", package(QStringLiteral("emptypage.pg"), {{"Page", {}}}), PageFileProblem::NotAPropertyBag, 0},
        {"not a bag", package(QStringLiteral("junk.pg"), {{"Page", "not a property bag at all"}}),
         PageFileProblem::NotAPropertyBag, 0},
        {"cut bag", package(QStringLiteral("cutbag.pg"), {{"Page", pageBytes.left(pageBytes.size() / 2)}}),
         PageFileProblem::NotAPropertyBag, 0},
        {"Text root", package(QStringLiteral("text-root.pg"), {{"Page", textBytes}}), PageFileProblem::NotAPage, 0},
        {"foreign class", package(QStringLiteral("foreign.pg"), {{"Page", foreign}}), PageFileProblem::NotAPropertyBag,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = pkgtest::readAll(c.file);
        const modCreator::PageFileRead read = modCreator::readPageFile(c.file, true);
        EXPECT_FALSE(read.page);
        EXPECT_EQ(read.problem, c.problem);
        // openResult has a meaning only when the package itself was refused; the 0 in the other
        // rows is a filler and is not compared.
        if (c.problem == PageFileProblem::PackageRefused) {
            EXPECT_EQ(read.openResult, c.openResult);
        }
        // The two shorter entry points must also answer with null, not with an error.
        EXPECT_FALSE(modCreator::ReadPageFile(c.file, false));
        EXPECT_FALSE(pw::makeRef<Global>()->NewPageFromFile(c.file, true));
        // Reading changes no file and makes none.
        EXPECT_EQ(pkgtest::readAll(c.file), before);
    }
    // Storage::OpenIt accepts a path that has no file yet, as package() relies on, so a read of a
    // missing path must be shown not to have created one.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("missing.pg"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("folder.pg"))).isDir());
}

// A file can tie the objects into a cycle (the model refuses to make one,
// so the test ties it behind the lists' back); such a page is refused, and
// (the leak check watches) nothing is kept alive.
TEST_F(PageFileTest, ObjectsThatAreNotATreeAreRefused)
{
    const std::function<void(Page&)> damages[] = {
        [](Page& page) {
            // The group's new list repeats the page's entries, the group among them, so the group
            // becomes its own child: a cycle through one object.
            auto group = pw::makeRef<Combination>();
            page.Children()->Add(group);
            group->WsObject()->SetChildren(page.Children()->Clone(true));
        },
        [](Page& page) {
            // Here the cycle takes two steps: outer holds inner, and inner's list holds outer
            // again.
            auto outer = pw::makeRef<Combination>();
            auto inner = pw::makeRef<Combination>();
            outer->Children()->Add(inner);
            page.Children()->Add(outer);
            inner->WsObject()->SetChildren(page.Children()->Clone(true));
        },
        [](Page& page) {
            // Without Clone the group shares the page's own list object, so one list belongs to
            // two owners and contains one of them.
            auto group = pw::makeRef<Combination>();
            page.Children()->Add(group);
            group->WsObject()->SetChildren(page.Children());
        },
    };
    for (size_t i = 0; i < std::size(damages); ++i) {
        SCOPED_TRACE(i);
        const QString file = path(QStringLiteral("cycle.pg"));
        {
            // The page lives only inside this block, so the test's own objects are gone before the
            // file is read.
            auto page = pagefix::smallPage();
            damages[i](*page);
            modCreator::writePageFile(file, page);
            // Break what the test made, so only the reader's objects remain.
            std::function<void(const pw::Ref<WsObjects>&)> clear = [&](const pw::Ref<WsObjects>& list) {
                // The items are copied out first, because Clear drops them from the list. Clearing
                // before descending is also what ends the recursion: on coming round the cycle,
                // the list is found empty and has nothing more to visit. Without this step the
                // objects would keep each other alive.
                std::vector<pw::Ref<IWSObject>> items;
                for (int32_t n = 0; n < list->Count(); ++n) items.push_back(list->Item(n));
                list->Clear();
                for (const auto& item : items) clear(item->Children());
            };
            clear(page->Children());
        }
        const modCreator::PageFileRead read = modCreator::readPageFile(file, false);
        EXPECT_FALSE(read.page);
        EXPECT_EQ(read.problem, PageFileProblem::NotAPropertyBag);
    }
}

// A framed kind whose base record is a text where the object base belongs.
template <class Kind>
class DamagedBase : public Kind {
public:
    // Writes just the wrong base and the version. The kind's other records are left out, and since
    // absent records are not reported, exactly one damage entry is expected.
    void WriteProperties(pw::Ref<pw::IProperties>& op) override
    {
        op->WriteProperty(QStringLiteral("0"), pw::Variant(QStringLiteral("not a base")));
        op->WriteProperty(QStringLiteral("Version"), pw::Variant(int16_t(1)));
    }
};

// Such a base is reported under the kind's name without the library's
// prefix, and the kind reads with its new base.
TEST_F(PageFileTest, DamagedBasesOfFramedKindsAreReportedUnderTheKindsName)
{
    const std::pair<QString, pw::Ref<IWSObject>> kinds[] = {
        {QStringLiteral("Button"), pw::makeRef<DamagedBase<Button>>()},
        {QStringLiteral("Combination"), pw::makeRef<DamagedBase<Combination>>()},
        {QStringLiteral("HotArea"), pw::makeRef<DamagedBase<HotArea>>()},
    };
    for (const auto& [name, kind] : kinds) {
        SCOPED_TRACE(name.toStdString());
        auto page = pagefix::smallPage();
        page->Children()->Add(kind);
        const QString file = path(QStringLiteral("damaged-base.pg"));
        modCreator::writePageFile(file, page);
        const modCreator::PageFileRead read = modCreator::readPageFile(file, false);
        ASSERT_TRUE(read.page);
        ASSERT_EQ(read.damage.size(), 1u);
        EXPECT_EQ(read.damage[0].objectClass, name);
        EXPECT_EQ(read.damage[0].record, QStringLiteral("0"));
        // The damaged object was added after the small page's own children, so it is the last one.
        const pw::Ref<IWSObject> object = read.page->Children()->Item(read.page->Children()->Count() - 1);
        EXPECT_EQ(object->GetType(), kind->GetType());
        // The width comes from the newly made base, as the file held none that could be read.
        EXPECT_EQ(object->BorderWidth(), 1);
    }
}

// A text whose format record holds the size as the given text, as files
// written before sizes were checked could hold it.
class TextWithStoredSize : public Text {
public:
    explicit TextWithStoredSize(QString size) : size_(std::move(size)) {}
    // Writes the records itself, bypassing the setters, so sizes that could not be set still reach
    // the reader. For "12" the format record becomes 0|Times|12|1|0|0|0|0: the font name is the
    // second field, the size the third and the style the fourth.
    void WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant&) override
    {
        op->WriteProperty(QStringLiteral("0"), pw::Variant(WsObject()));
        op->WriteProperty(QStringLiteral("1"), pw::Variant(GetText()));
        op->WriteProperty(QStringLiteral("2"), pw::Variant(QStringLiteral("0|Times|%1|1|0|0|0|0").arg(size_)));
        op->WriteProperty(QStringLiteral("Version"), pw::Variant(int16_t(1)));
    }

private:
    // Kept as text so that spellings such as "nan", "1e300" or "abc" reach the record unchanged.
    QString size_;
};

// A stored size no surface can show reads as the default size, told as
// damage; every size that could be set reads as it was, untold.
TEST_F(PageFileTest, TextSizesPastAnySenseReadAsTheDefaultAndAreReported)
{
    const QString file = path(QStringLiteral("sizes.pg"));
    // Covers zero, negative, huge, infinite and non-numeric sizes. 32768 is one past the largest
    // size accepted below, and 1e-50 is too small for a float, where it becomes 0.
    for (const char* stored : {"0", "-12", "1000000015047466219876688855040", "1e30", "1e300", "inf", "-inf", "nan",
                               "32768", "abc", "-3.25", "1e-50"}) {
        SCOPED_TRACE(stored);
        auto page = pagefix::smallPage();
        page->Children()->Add(pw::makeRef<TextWithStoredSize>(QString::fromLatin1(stored)));
        modCreator::writePageFile(file, page);
        const modCreator::PageFileRead read = modCreator::readPageFile(file, false);
        ASSERT_TRUE(read.page);
        ASSERT_EQ(read.damage.size(), 1u);
        EXPECT_EQ(read.damage[0].objectClass, QStringLiteral("Text"));
        EXPECT_EQ(read.damage[0].record, QStringLiteral("2"));
        // The reason quotes the stored text, so the report shows what was in the file and not the
        // default that replaced it.
        EXPECT_TRUE(read.damage[0].reason.contains(QLatin1String(stored))) << read.damage[0].reason.toStdString();
        auto t = pw::refCast<Text>(read.page->Children()->Item(read.page->Children()->Count() - 1));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Size(), 12.f);
        // Only the size falls back. The font name and style from the same record survive, so the
        // record is not discarded as a whole.
        EXPECT_EQ(t->fontname(), QStringLiteral("Times"));
        EXPECT_EQ(t->style(), 1);
    }
    for (const char* stored : {"12", "10.5", "0.1", "32767"}) {
        SCOPED_TRACE(stored);
        auto page = pagefix::smallPage();
        page->Children()->Add(pw::makeRef<TextWithStoredSize>(QString::fromLatin1(stored)));
        modCreator::writePageFile(file, page);
        const modCreator::PageFileRead read = modCreator::readPageFile(file, false);
        ASSERT_TRUE(read.page);
        EXPECT_TRUE(read.damage.empty());
        auto t = pw::refCast<Text>(read.page->Children()->Item(read.page->Children()->Count() - 1));
        ASSERT_TRUE(t);
        // Both sides go through float, so 0.1, which has no exact binary form, still compares
        // equal.
        EXPECT_EQ(t->Size(), QString::fromLatin1(stored).toFloat());
    }
}

// A record that is present but cannot be read is reported beside the page,
// which reads with that record's default; missing records are no damage.
TEST_F(PageFileTest, DamagedRecordsAreReportedBesideThePage)
{
    const QString damaged = path(QStringLiteral("damaged.pg"));
    modCreator::writePageFile(damaged, pagefix::damagedPage());
    const modCreator::PageFileRead read = modCreator::readPageFile(damaged, false);
    ASSERT_TRUE(read.page);
    ASSERT_EQ(read.damage.size(), 3u);
    for (size_t i = 0; i < read.damage.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.damage[i].objectClass, QStringLiteral("IWSObject"));
        EXPECT_EQ(read.damage[i].guid, QStringLiteral("{D-1}"));
        // The entries come in record order: index 0 reports record "1" and index 2 record "3".
        EXPECT_EQ(read.damage[i].record, QString::number(i + 1));
        EXPECT_FALSE(read.damage[i].reason.isEmpty());
    }
    const pw::Ref<IWSObject> object = read.page->Children()->Item(read.page->Children()->Count() - 1);
    // The GUID still reads although three other records of the object are damaged, and it is what
    // lets the report name the object.
    EXPECT_EQ(object->GUID(), QStringLiteral("{D-1}"));
    EXPECT_TRUE(object->Url()->IsEmpty());
    EXPECT_EQ(object->Children()->Count(), 0);

    // Whole pages, and a page stored without a background, report nothing.
    auto bare = pagefix::smallPage();
    bare->SetImage(nullptr);
    const QString noBackground = path(QStringLiteral("bare.pg"));
    modCreator::writePageFile(noBackground, bare);
    // The list joins the fixture files with the page that has no background, so one loop covers
    // them all.
    const QStringList whole = pagefix::writeFixtures(dir_.path()) << noBackground;
    for (const QString& file : whole) {
        const modCreator::PageFileRead read = modCreator::readPageFile(file, false);
        ASSERT_TRUE(read.page);
        EXPECT_TRUE(read.damage.empty()) << file.toStdString();
    }
}
