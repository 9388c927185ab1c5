// The library's global object: names it creates, casts, the settings
// object, its registration and the private temporary folder.

#include "SheetcraftTestSupport.h"

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/UIStatic.h"

#include "keelbase/core/pLibs.h"
#include "keelbase/serial/SerialAllowList.h"
#include "platform/Dispatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace sheetcraft;
using testsupport::errorOf;

// The trailing check of o keeps an empty reference from ever counting as a T, so a true answer
// means there is an object and it casts to T.
template <class T>
bool isA(const pw::Ref<pw::Object>& o)
{
    return static_cast<bool>(pw::refCast<T>(o)) && o;
}

// The exact name of the class an object was made as.
QString classOf(const pw::Ref<pw::Object>& o)
{
    // Null gets the word the case tables use for no object, so one string comparison covers both a
    // made class and a refused name.
    if (!o) return QStringLiteral("Nothing");
    // The class name can be asked through either persistence interface, so both are tried. An
    // object with neither gives "?", which matches no row of the table, and the comparison then
    // fails instead of passing unnoticed.
    if (auto p = pw::refCast<pw::IStreamPersistence>(o)) return p->ClassName();
    if (auto p = pw::refCast<pw::IStreamPersistence2>(o)) return p->ClassName();
    return QStringLiteral("?");
}

}  // namespace

// Each row is asked twice, once through NewInstance and once through MakerOf, and both must agree
// with the table. The rows pin the matching rules: a kind is found bare or under either prefix and
// always reports its Sheetcraft name, so "Sheetwork.Text" gives "Sheetcraft.Text". Letter case and
// blanks count, so "text" and "Sheetcraft.Text " give nothing. IWSObject is the exception, with no
// Sheetwork spelling.
TEST(Global, NewInstanceTakesExactlyTheNamesOfItsTable)
{
    auto global = pw::makeRef<Global>();
    struct Case {
        const char* name;
        const char* made;  // the class made, "Nothing" for none
    } cases[] = {
        {"Text", "Sheetcraft.Text"},
        {"Sheetcraft.Text", "Sheetcraft.Text"},
        {"Sheetwork.Text", "Sheetcraft.Text"},
        {"Sheetwork.Button", "Sheetcraft.Button"},
        {"Combination", "Sheetcraft.Combination"},
        {"Sheetcraft.HotArea", "Sheetcraft.HotArea"},
        {"Sheetwork.Picture", "Sheetcraft.Picture"},
        {"Page", "Sheetcraft.Page"},
        {"Sheetwork.Url", "Sheetcraft.Url"},
        {"SuperLink", "Sheetcraft.SuperLink"},
        {"Sheetcraft.WsObjects", "Sheetcraft.WsObjects"},
        {"IWSObject", "Sheetcraft.IWSObject"},
        {"Sheetcraft.IWSObject", "Sheetcraft.IWSObject"},
        {"text", "Nothing"},
        {"", "Nothing"},
        {"Sheetwork.IWSObject", "Nothing"},
        {"Sheetcraft.Nope", "Nothing"},
        {"SHEETCRAFT.Text", "Nothing"},
        {"Sheetcraft.Text ", "Nothing"},
        {"Keelbase.Text", "Nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classOf(global->NewInstance(QString::fromLatin1(c.name))), QString::fromLatin1(c.made));
        // The page reader makes through the maker: the same names, the same classes.
        const keelbase::modSerializeFuncs::ClassMaker make = global->MakerOf(QString::fromLatin1(c.name));
        // An unknown name may come back as an empty maker, which must not be called. It is turned
        // into a null reference here, and classOf then reports "Nothing" as it does for
        // NewInstance.
        EXPECT_EQ(classOf(make ? make() : nullptr), QString::fromLatin1(c.made));
    }
    // A bare object, not a kind.
    const pw::Ref<pw::Object> bare = global->NewInstance(QStringLiteral("IWSObject"));
    EXPECT_TRUE(isA<WsObjectCore>(bare));
    EXPECT_FALSE(isA<Text>(bare));
    // NullInstance gives an empty reference even for a name that NewInstance can make.
    EXPECT_FALSE(global->NullInstance(QStringLiteral("Text")));
}

// Compares the page allow list with the factory by trying four spellings of each class. A bare
// "Text" must be refused although NewInstance makes it, "Sheetwork.Text" must be allowed, and
// "Other.Text" must be refused by both.
TEST(Global, AllowListHoldsExactlyThePrefixedNamesNewInstanceTakes)
{
    auto global = pw::makeRef<Global>();
    const char* classes[] = {"Text", "Button", "Combination", "HotArea",   "Picture",
                             "Page", "Url",    "SuperLink",   "WsObjects", "IWSObject"};
    for (const char* c : classes) {
        const QString name = QString::fromLatin1(c);
        for (const QString& spelled : {name, "Sheetcraft." + name, "Sheetwork." + name, "Other." + name}) {
            SCOPED_TRACE(qPrintable(spelled));
            const bool prefixed = spelled.contains(u'.');
            // The expected answer is taken from NewInstance itself rather than from a second
            // table, so a prefixed name accepted on one side and not on the other fails here.
            EXPECT_EQ(pageAllowList().allowsClass(spelled), prefixed && bool(global->NewInstance(spelled)));
        }
    }
    // Written out as a fixed answer because the loop only asks for agreement: if both sides began
    // to accept this name, the loop would still pass.
    EXPECT_FALSE(pageAllowList().allowsClass(QStringLiteral("Sheetwork.IWSObject")));
}

// Covers the results a cast can have: the same object back, null for null, kTypeMismatch for the
// wrong class or a value that is no object, and from Convert also kMemberNotFound for a name it
// does not know.
TEST(Global, CastsAndConvertByName)
{
    auto global = pw::makeRef<Global>();
    auto picture = pw::makeRef<Picture>();
    auto page = pw::makeRef<Page>();
    pw::Variant pictureValue{picture};
    pw::Variant pageValue{page};

    EXPECT_TRUE(global->Convert(pictureValue, QStringLiteral("Sheetwork.Picture")) == global->CPicture(pictureValue));
    // Pointers are compared because a cast must hand back the very object it was given, not a
    // copy.
    EXPECT_TRUE(global->Convert(pictureValue, QStringLiteral("Sheetwork.Picture")).get() == picture.get());
    EXPECT_TRUE(global->Convert(pageValue, QStringLiteral("Page")).get() == global->CPage(pageValue).get());
    EXPECT_TRUE(global->Convert(pictureValue, QStringLiteral("Sheetcraft.IWSObject")));
    // An unknown name and a known name of the wrong class are told apart by their error numbers,
    // so callers can distinguish a bad name from a bad object.
    EXPECT_EQ(errorOf([&] { global->Convert(pictureValue, QStringLiteral("Sheetcraft.Nope")); }),
              pw::err::kMemberNotFound);
    EXPECT_EQ(errorOf([&] { global->Convert(pictureValue, QStringLiteral("Sheetcraft.Page")); }),
              pw::err::kTypeMismatch);

    // An object variant that holds nothing casts to an empty reference without an error, while the
    // integer 3 below is no object at all and is refused.
    pw::Variant nothing{pw::Ref<pw::Object>()};
    EXPECT_FALSE(global->CText(nothing));
    EXPECT_EQ(errorOf([&] { global->CText(pictureValue); }), pw::err::kTypeMismatch);
    EXPECT_EQ(errorOf([&] { global->CText(pw::Variant(int32_t(3))); }), pw::err::kTypeMismatch);

    // Each cast takes its own class and refuses the others.
    struct Cast {
        // The name without its leading C: the loop adds that, so "HotArea" calls CHotArea.
        const char* name;
        pw::Ref<pw::Object> made;
    } casts[] = {
        {"HotArea", pw::makeRef<HotArea>()},         {"Button", pw::makeRef<Button>()},
        {"Combination", pw::makeRef<Combination>()}, {"Text", pw::makeRef<Text>()},
        {"Picture", pw::makeRef<Picture>()},         {"Page", pw::makeRef<Page>()},
        {"WsObjects", pw::makeRef<WsObjects>()},     {"Url", pw::makeRef<Url>()},
        {"SuperLink", pw::makeRef<SuperLink>()},     {"IWSObject", pw::makeRef<WsObjectCore>()},
    };
    // Ten casts are tried on ten objects, 100 calls in all, so a cast that is too generous shows
    // up as well as one that is too strict.
    for (const Cast& to : casts)
        for (const Cast& from : casts) {
            SCOPED_TRACE(std::string(to.name) + " of " + from.name);
            pw::Variant value{from.made};
            // Late-bound, as a script reaches it.
            pw::Args args{value};
            // Kept as a lambda so that the call can run either plainly or inside errorOf, which
            // has to be the one to start it in order to see the error.
            const auto call = [&] { return pw::invoke(*global, QStringLiteral("C") + to.name, pw::kMethod, args); };
            // A cast should succeed for its own class, and CIWSObject also for whatever implements
            // that interface. So Text passed to CIWSObject depends on the refCast, while Text
            // passed to CPage must fail.
            const bool same = std::string(to.name) == from.name ||
                              (std::string(to.name) == "IWSObject" && pw::refCast<IWSObject>(from.made));
            if (same)
                EXPECT_TRUE(call().toObject().get() == from.made.get());
            else
                EXPECT_EQ(errorOf([&] { call(); }), pw::err::kTypeMismatch);
        }
}

// Checks that each constructor argument ends up in the right property, using different values so
// that a swapped pair would show.
TEST(Global, ConstructorsSettingsAndDescriptor)
{
    auto global = pw::makeRef<Global>();
    // The plain string becomes a Url object inside the link, with qoSrcFile as its source type.
    // NewUrl below takes the source type from the caller instead.
    const pw::Ref<SuperLink> link = global->NewSuperLink(2, QStringLiteral("a.pg"));
    EXPECT_EQ(link->Action(), 2);
    EXPECT_EQ(link->Url()->SourceType(), qoSrcFile);
    EXPECT_EQ(link->Url()->value(), QStringLiteral("a.pg"));
    const pw::Ref<Url> url = global->NewUrl(qoSrcHttp, QStringLiteral("http://x/y"));
    EXPECT_EQ(url->SourceType(), qoSrcHttp);
    EXPECT_EQ(url->value(), QStringLiteral("http://x/y"));

    const pw::Ref<Page> page = global->NewPage(QStringLiteral("{G}"), QStringLiteral("c"), 640, 480, 0x123456);
    EXPECT_EQ(page->GUID(), QStringLiteral("{G}"));
    EXPECT_EQ(page->Caption(), QStringLiteral("c"));
    EXPECT_EQ(page->Width(), 640);
    EXPECT_EQ(page->Height(), 480);
    EXPECT_EQ(page->BackColor(), 0x123456);
    // The image is asserted, not just expected, because the next two lines use it. It must already
    // have the page's size, here 640 by 480.
    ASSERT_TRUE(page->Image());
    EXPECT_EQ(page->Image()->Width(), 640);
    EXPECT_EQ(page->Image()->Height(), 480);

    // The settings object is shared: repeated calls, and calls on another Global, must give the
    // same one, or a setting changed through one would be missed through the other.
    EXPECT_TRUE(global->UI() == global->UI());
    EXPECT_TRUE(global->UI() == pw::makeRef<Global>()->UI());
    EXPECT_EQ(global->Name(), QStringLiteral("Sheetcraft"));
    // Seen as a library descriptor, the object is its own host and has no class list.
    pw::Ref<pw::ILib> lib = global;
    EXPECT_EQ(lib->Name(), QStringLiteral("Sheetcraft"));
    EXPECT_TRUE(lib->Host().get() == global.get());
    EXPECT_FALSE(lib->Classes());
    pw::Args none;
    EXPECT_EQ(pw::invoke(*global, QStringLiteral("Name"), pw::kPropertyGet, none).toString(),
              QStringLiteral("Sheetcraft"));
}

// Making objects registers the library in the thread's list once, however many Global objects are
// created.
TEST(Global, OneRegistrationPerThreadWhateverMakesTheFirstObject)
{
    // The list belongs to a thread, and an earlier test may already have registered the library on
    // the main one. Only a fresh thread lets the check for index -1 hold.
    testsupport::onFreshThread([] {
        auto libs = keelbase::threadLibs();
        const int32_t before = libs->Count();
        ASSERT_EQ(libs->IndexOf(pw::Variant(QStringLiteral("Sheetcraft"))), -1);
        auto first = pw::makeRef<Global>();
        EXPECT_TRUE(first->NewInstance(QStringLiteral("Text")));
        auto second = pw::makeRef<Global>();
        EXPECT_TRUE(second->NewInstance(QStringLiteral("Page")));
        // Two globals and two made objects must add one entry between them, so a count of 0 before
        // becomes 1, not 2.
        EXPECT_EQ(libs->Count(), before + 1);
        const pw::Ref<pw::ILib> entry = libs->Item(pw::Variant(QStringLiteral("Sheetcraft")));
        ASSERT_TRUE(entry);
        // The entry is a descriptor of its own, not one the caller made.
        EXPECT_TRUE(pw::refCast<Global>(entry));
        // The cast brings first to its ILib base, the type the entry points to, so that like
        // pointers are compared.
        EXPECT_FALSE(entry.get() == static_cast<pw::ILib*>(first.get()));
    });
}

namespace {

// Sets TMPDIR for one block and puts the former state back at its end. The environment belongs to
// the whole process, so nothing else should depend on TMPDIR while one of these is alive.
class ScopedTmpDir {
public:
    // The old value has to be read in the initialisers, before the body overwrites it.
    explicit ScopedTmpDir(const QByteArray& value) : old_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", value);
    }
    ~ScopedTmpDir()
    {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing. This
        // flag keeps the two apart, so an unset variable is removed again rather than left behind
        // empty.
        if (had_)
            qputenv("TMPDIR", old_);
        else
            qunsetenv("TMPDIR");
    }

private:
    QByteArray old_;
    bool had_;
};

}  // namespace

// Three values of TMPDIR are tried in one process, and each result must follow the value in force
// at the time of the call. A folder path remembered from the first block would make the later ones
// fail.
TEST(TempFolder, PrivateToTheUserAndEmptyWhenItCannotBeMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // Environment values are bytes, so the path is encoded the way Qt encodes file names.
        ScopedTmpDir tmp(QFile::encodeName(dir.path()));
        const QString folder = modMain::GetTempFolder();
        ASSERT_FALSE(folder.isEmpty());
        // The closing slash is part of the result, so a file name can be appended to it directly.
        EXPECT_TRUE(folder.endsWith(u'/'));
        EXPECT_TRUE(folder.startsWith(dir.path() + u'/'));
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask drops the file type bits and leaves the permissions: 0700 gives the owner full
        // access and everyone else none.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, ::getuid());
        // A second call finds the folder already there and must accept it, not refuse it or choose
        // another name.
        EXPECT_EQ(modMain::GetTempFolder(), folder);
        // Loosened rights are taken back.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        EXPECT_EQ(modMain::GetTempFolder(), folder);
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    {
        // A link in its place is not taken for the folder.
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkdir(target));
        const QString linked = dir.filePath(QStringLiteral("linked"));
        ASSERT_TRUE(QDir().mkdir(linked));
        // The link has to carry the name GetTempFolder uses under TMPDIR, for user 1000
        // "pagewright-1000", or it would not be in the way. Its target is a real directory, so the
        // refusal must come from its being a link.
        ASSERT_TRUE(QFile::link(target, QDir(linked).filePath(QStringLiteral("pagewright-%1").arg(::getuid()))));
        ScopedTmpDir tmp(QFile::encodeName(linked));
        EXPECT_EQ(modMain::GetTempFolder(), QString());
    }
    {
        // No folder can be made under a file.
        const QString file = dir.filePath(QStringLiteral("plain"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ScopedTmpDir tmp(QFile::encodeName(file));
        // Failure is reported as an empty string, so callers have to test for that before they
        // append a file name.
        EXPECT_EQ(modMain::GetTempFolder(), QString());
    }
}

// Calls members by name through the dispatch layer, where arguments and results travel as
// variants, to check that identity, errors and optional arguments survive that route.
TEST(Global, LateBoundCallersReachItsMembers)
{
    auto global = pw::makeRef<Global>();
    auto text = pw::makeRef<Text>();
    const pw::Variant cast = pw::invoke(pw::Ref<pw::Object>(global), QStringLiteral("Convert"), pw::kMethod,
                                        {pw::Variant(text), QStringLiteral("Sheetwork.Text")});
    EXPECT_TRUE(cast.toObject().get() == text.get());
    EXPECT_EQ(errorOf([&] {
                  pw::invoke(pw::Ref<pw::Object>(global), QStringLiteral("Convert"), pw::kMethod,
                             {pw::Variant(text), QStringLiteral("Nope")});
              }),
              pw::err::kMemberNotFound);
    const pw::Variant made =
        pw::invoke(pw::Ref<pw::Object>(global), QStringLiteral("NewInstance"), pw::kMethod, {QStringLiteral("Url")});
    EXPECT_TRUE(pw::refCast<Url>(made.toObject()));
    // The provider is optional.
    const pw::Variant none = pw::invoke(pw::Ref<pw::Object>(global), QStringLiteral("NewPageFromFile"), pw::kMethod,
                                        {QStringLiteral("/no/such/page.pg"), pw::Variant(false)});
    // A page file that does not exist gives Nothing rather than an error.
    EXPECT_TRUE(none.isNothing());
    const pw::Variant ui = pw::invoke(pw::Ref<pw::Object>(global), QStringLiteral("UI"), pw::kMethod);
    EXPECT_TRUE(ui.toObject().get() == uiStatic().get());
}

// Checks both store constructors by name and then tells the two kinds of store apart by the first
// bytes of the files they write.
TEST(Global, StoreConstructorsGiveNewUnopenedStoresOfTheirKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto global = pw::makeRef<Global>();
    // Late-bound, as the packer reaches them; each call makes a new store.
    auto make = [&](const char* member) {
        const pw::Variant made = pw::invoke(pw::Ref<pw::Object>(global), QString::fromLatin1(member), pw::kMethod);
        return pw::refCast<IDataStorage>(made.toObject());
    };
    const pw::Ref<IDataStorage> package = make("NewQoDataStorage");
    const pw::Ref<IDataStorage> db = make("NewDbStorage");
    ASSERT_TRUE(package && db);
    EXPECT_FALSE(package.get() == make("NewQoDataStorage").get());
    // The path stays empty until OpenIt names a file, which shows that the constructor opened
    // nothing.
    EXPECT_TRUE(package->Path().isEmpty());
    EXPECT_TRUE(db->Path().isEmpty());

    // Opening a missing path makes the store's own kind of file.
    const QString packagePath = dir.filePath(QStringLiteral("a.bin"));
    const QString dbPath = dir.filePath(QStringLiteral("b.bin"));
    ASSERT_TRUE(package->OpenIt(packagePath));
    ASSERT_TRUE(db->OpenIt(dbPath));
    // Both kinds are driven through the one interface in the same order: add, flush, read back,
    // close. Closing comes before the files themselves are examined below.
    for (const pw::Ref<IDataStorage>& store : {package, db}) {
        store->AddText(QStringLiteral("k"), QStringLiteral("v"), qoStITypeText);
        store->Flush();
        EXPECT_EQ(store->GetItemText(QStringLiteral("k")), QStringLiteral("v"));
        store->CloseIt();
    }
    // A file that cannot be opened gives an empty array, which the comparisons below then treat as
    // a failure.
    auto head = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
    };
    // The length is given because the zero byte belongs to the SQLite header: 15 characters and
    // the zero make 16 bytes. Without it the array would end at the zero and hold 15.
    EXPECT_EQ(head(dbPath), QByteArray("SQLite format 3\0", 16));
    const QByteArray packageHead = head(packagePath);
    // Checked first because an empty head would also differ from the SQLite header and let the
    // next line pass for no reason.
    EXPECT_FALSE(packageHead.isEmpty());
    EXPECT_NE(packageHead, QByteArray("SQLite format 3\0", 16));
}
