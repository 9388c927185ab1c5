// Where a player finds its object's file, over the three provider modes and
// the three variants: packages written with the package library, fetches
// through a pool over the in-process file store.

#include "FakeFileStore.h"
#include "GuiApp.h"

#include "keelbase/core/ThreadState.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/SourceResolution.h"
#include "sheetcraft/model/modCreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheetcraft;
using SourceKind = SourceResolution::Variant;
using Outcome = SourceResolution::Outcome;

namespace {

// A data root of the test's own, so the private temporary folder is too.
class OwnRoot {
public:
    // Makes the Temporary folder inside a fresh directory, open to its owner only, and points the
    // current thread's main path there. Packaged items are then extracted into this folder and not
    // into one shared with other runs.
    OwnRoot()
    {
        QDir(root_.path()).mkdir(QStringLiteral("Temporary"));
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        keelbase::ThreadState::current().mainPath = root_.path();
    }
    // Puts the thread's former path back before root_ is destroyed and its directory removed.
    ~OwnRoot() { keelbase::ThreadState::current().mainPath = saved_; }
    QString folder() const { return root_.filePath(QStringLiteral("Temporary")); }
    QString path(const QString& name) const { return root_.filePath(name); }

private:
    QTemporaryDir root_;
    // Read while the members are initialised, before the constructor's body changes the path, so
    // it holds the former value.
    QString saved_ = keelbase::ThreadState::current().mainPath;
};

struct SourceFixture : ::testing::Test {
    testsupport::ScopedGuiApp app;
    fakestore::Installed fake;
    OwnRoot root;
    QTemporaryDir cache;
    // This path and the two below are built from root, which therefore has to be declared before
    // them.
    QString existing = root.path(QStringLiteral("movie.swf"));
    QString firstPackage = root.path(QStringLiteral("a.pgst"));
    QString secondPackage = root.path(QStringLiteral("b.pgst"));

    SourceFixture()
    {
        QFile file(existing);
        file.open(QIODevice::WriteOnly);
        file.write("movie");
        // Both packages have the same keys, but each content starts with the package's own word,
        // so a file's bytes tell which package it came from.
        writePackage(firstPackage, "first ");
        writePackage(secondPackage, "second ");
    }
    // Static, because a test without the fixture uses it too. A failed assertion leaves only this
    // helper, not the calling test.
    static void writePackage(const QString& path, const QByteArray& content)
    {
        const pw::Ref<IDataStorage> store = newQoStorage();
        ASSERT_TRUE(store->OpenIt(path));
        // One key that is a plain file name and two that contain path separators, which cannot be
        // used as file names unchanged.
        for (const QString key : {"{k}.pdf", "..\\..\\evil", "{a/b}"}) {
            pw::Variant bytes = pw::Variant::fromBytes(content + key.toUtf8());
            store->AddByteArray(key, bytes, qoStITypeFile);
        }
        store->Flush();
        store->CloseIt();
    }
    // Every provider gets the root path; loading a package or setting a pool then puts it into the
    // storage or the remote mode. The check uses EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    pw::Ref<DataProvider> provider(int32_t mode, const QString& package = {})
    {
        auto p = pw::makeRef<DataProvider>();
        p->LoadPath(root.path(QStringLiteral(".")));
        if (mode == qoDataPvStorage) EXPECT_TRUE(p->LoadStorage(package.isEmpty() ? firstPackage : package));
        if (mode == qoDataPvQoUrl) p->SetRemoteFileGetPool(pool());
        return p;
    }
    // Made on first use and kept, so the providers of one test share its workers, and a test can
    // ask the same pool for the cache path it expects.
    pw::Ref<RemoteFileGetPool> pool()
    {
        if (!pool_) pool_ = modCreator::NewRemoteFileGetPool(QString(), cache.path(), u"h"_qs, 1);
        return pool_;
    }
    // A file that cannot be opened reads as empty, so a missing file fails a comparison with real
    // content.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared last and so destroyed first, while the cache folder, the file store and the
    // application still exist.
    pw::Ref<RemoteFileGetPool> pool_;
};

const char* variantName(SourceKind v)
{
    return v == SourceKind::Document ? "document" : v == SourceKind::Flash ? "flash" : "animation";
}

}  // namespace

TEST_F(SourceFixture, OneTableOverModesAndVariants)
{
    fake.store().put(u"r.pdf"_qs, "remote");
    const QString web = QStringLiteral("http://example.com/a.htm");
    const QString missing = root.path(QStringLiteral("no/such.pdf"));
    // An item whose key is a plain file name is extracted into the private folder under that name.
    const QString item = root.folder() + QStringLiteral("/{k}.pdf");
    struct Row {
        int32_t mode;
        QString source;
        Outcome document, flash, animation;
        QString path;  // for Show (and Flash's Remote)
    };
    // In file mode a web address or a missing path is passed on as it is, except to the Flash
    // variant, which needs a file that exists. In storage mode a source has to be an existing file
    // or a key of the package, otherwise the player is hidden. In remote mode a name starts a
    // fetch, and an empty source hides the player in every mode.
    const std::vector<Row> rows = {
        {qoDataPvFile, {}, Outcome::Hide, Outcome::Hide, Outcome::Hide, {}},
        {qoDataPvFile, web, Outcome::Show, Outcome::Hide, Outcome::Show, web},
        {qoDataPvFile, missing, Outcome::Show, Outcome::Hide, Outcome::Show, missing},
        {qoDataPvFile, existing, Outcome::Show, Outcome::Show, Outcome::Show, existing},
        {qoDataPvStorage, {}, Outcome::Hide, Outcome::Hide, Outcome::Hide, {}},
        {qoDataPvStorage, missing, Outcome::Hide, Outcome::Hide, Outcome::Hide, {}},
        {qoDataPvStorage, web, Outcome::Hide, Outcome::Hide, Outcome::Hide, {}},
        {qoDataPvStorage, existing, Outcome::Show, Outcome::Show, Outcome::Show, existing},
        {qoDataPvStorage, u"{k}.pdf"_qs, Outcome::Show, Outcome::Show, Outcome::Show, item},
        {qoDataPvStorage, u"{no item}"_qs, Outcome::Hide, Outcome::Hide, Outcome::Hide, {}},
        {qoDataPvStorage, u".."_qs, Outcome::Hide, Outcome::Hide, Outcome::Hide, {}},
        {qoDataPvQoUrl, {}, Outcome::Hide, Outcome::Hide, Outcome::Hide, {}},
        {qoDataPvQoUrl, u"r.pdf"_qs, Outcome::Fetching, Outcome::Fetching, Outcome::Fetching, u"r.pdf"_qs},
    };
    for (const Row& row : rows) {
        for (const SourceKind variant : {SourceKind::Document, SourceKind::Flash, SourceKind::Animation}) {
            SCOPED_TRACE(QStringLiteral("mode %1, %2, \"%3\"")
                             .arg(row.mode)
                             .arg(QLatin1String(variantName(variant)), row.source)
                             .toStdString());
            const Outcome expected = variant == SourceKind::Document ? row.document
                                     : variant == SourceKind::Flash  ? row.flash
                                                                  : row.animation;
            // A new resolution and a new provider for each combination, so no fetch or extracted
            // state held by them reaches the next one.
            SourceResolution resolution(variant);
            const pw::Ref<DataProvider> p = provider(row.mode);
            const SourceResolution::Answer answer = resolution.resolve(p.get(), row.source);
            EXPECT_EQ(int(answer.outcome), int(expected));
            if (expected == Outcome::Show) EXPECT_EQ(answer.path, row.path);
            // A resolution is busy exactly when its answer says so; an immediate answer leaves no
            // fetch behind.
            EXPECT_EQ(resolution.isFetching(), expected == Outcome::Fetching);
        }
    }
}

TEST_F(SourceFixture, AKeyIsExtractedOnceAndReusedWithinItsPackage)
{
    const pw::Ref<DataProvider> p = provider(qoDataPvStorage);
    // Two resolutions of different variants, so a file reused between them cannot depend on
    // something one of them remembers.
    SourceResolution first(SourceKind::Document), second(SourceKind::Flash);
    const QString written = first.resolve(p.get(), u"{k}.pdf"_qs).path;
    ASSERT_EQ(written, root.folder() + QStringLiteral("/{k}.pdf"));
    EXPECT_EQ(contentOf(written), QByteArray("first {k}.pdf"));
    const QDateTime stamp = QFileInfo(written).lastModified();
    // With the write permission gone, a replaced file would show in its permissions even if the
    // time stamp were too coarse to change.
    QFile::setPermissions(written, QFile::ReadOwner);  // a rewrite would have to replace it
    // A second player, and a later play of the first, reuse the file.
    EXPECT_EQ(second.resolve(p.get(), u"{k}.pdf"_qs).path, written);
    EXPECT_EQ(first.resolve(p.get(), u"{k}.pdf"_qs).path, written);
    EXPECT_EQ(QFileInfo(written).lastModified(), stamp);
    EXPECT_EQ(QFileInfo(written).permissions() & QFile::WriteOwner, QFile::Permissions());

    // The same key of another package gets its own file.
    const pw::Ref<DataProvider> other = provider(qoDataPvStorage, secondPackage);
    // The plain name is already taken by the first package's file, so the item has to land beside
    // it under another name, and the first file keeps its content.
    const QString beside = SourceResolution(SourceKind::Animation).resolve(other.get(), u"{k}.pdf"_qs).path;
    ASSERT_FALSE(beside.isEmpty());
    EXPECT_NE(beside, written);
    EXPECT_EQ(contentOf(beside), QByteArray("second {k}.pdf"));
    EXPECT_EQ(contentOf(written), QByteArray("first {k}.pdf"));
}

TEST(SourceResolution, AKeyCannotLeaveThePrivateFolder)
{
    testsupport::ScopedGuiApp app;
    OwnRoot root;
    const QString package = root.path(QStringLiteral("a.pgst"));
    SourceFixture::writePackage(package, "x ");
    auto p = pw::makeRef<DataProvider>();
    ASSERT_TRUE(p->LoadStorage(package));
    // The canonical form resolves symbolic links, which a temporary path may contain. The final
    // slash keeps a neighbouring folder whose name merely begins the same from matching.
    const QString folder = QFileInfo(root.folder()).canonicalFilePath() + u'/';
    for (const QString key : {"..\\..\\evil", "{a/b}"}) {
        SCOPED_TRACE(key.toStdString());
        const SourceResolution::Answer answer = SourceResolution(SourceKind::Document).resolve(p.get(), key);
        ASSERT_EQ(int(answer.outcome), int(Outcome::Show));
        EXPECT_TRUE(QFileInfo(answer.path).canonicalFilePath().startsWith(folder)) << answer.path.toStdString();
        // The file stands directly in the folder: the slash in the second key makes no subfolder.
        EXPECT_EQ(QFileInfo(answer.path).canonicalPath() + u'/', folder);
        EXPECT_EQ(SourceFixture::contentOf(answer.path), QByteArray("x ") + key.toUtf8());
    }
    // Seen from the Temporary folder, one step up would give evil in the root and two steps up
    // evil beside the root.
    EXPECT_FALSE(QFileInfo::exists(root.path(QStringLiteral("evil"))));
    EXPECT_FALSE(QFileInfo::exists(root.path(QStringLiteral("../evil"))));
}

TEST_F(SourceFixture, ARemoteFetchCompletesWithItsCopyOrNothing)
{
    fake.store().put(u"good.pdf"_qs, "pdf");
    // An answer consists of the path of the copy, an error number and an error text. This one
    // names a file that exists but also carries an error.
    fake.store().answers[u"failed.pdf"_qs] = {cache.filePath(QStringLiteral("x")), 7, u"failed"_qs};
    fake.store().answers[u"nopath.pdf"_qs] = {QString(), 0, QString()};
    // Reports success for a copy that was never written, so the outcome depends on the file really
    // being there.
    fake.store().answers[u"gone.pdf"_qs] = {cache.filePath(QStringLiteral("gone")), 0, QString()};
    {  // an error text fails even with a copy that exists
        QFile file(cache.filePath(QStringLiteral("x")));
        file.open(QIODevice::WriteOnly);
    }
    const pw::Ref<DataProvider> p = provider(qoDataPvQoUrl);
    for (const QString name : {"good.pdf", "failed.pdf", "nopath.pdf", "gone.pdf"}) {
        SCOPED_TRACE(name.toStdString());
        SourceResolution resolution(SourceKind::Document);
        std::vector<QString> heard;
        resolution.setCompletion([&](const QString& path) { heard.push_back(path); });
        ASSERT_EQ(int(resolution.resolve(p.get(), name).outcome), int(Outcome::Fetching));
        ASSERT_TRUE(fakestore::pumpUntil([&] { return !heard.empty(); }));
        // Events run on for a moment after the first completion, so that a second one would be
        // caught by the count below.
        fakestore::pumpFor(20);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_FALSE(resolution.isFetching());
        if (name == QLatin1String("good.pdf")) {
            EXPECT_EQ(heard[0], pool()->cacheFileOf(name));
            EXPECT_EQ(contentOf(heard[0]), QByteArray("pdf"));
        } else {
            // A failure is reported once too, with an empty path, so a waiting player always hears
            // the end of its fetch in these cases.
            EXPECT_TRUE(heard[0].isEmpty());
        }
    }
}

TEST(SourceResolution, AnotherRequestsCompletionIsIgnored)
{
    testsupport::ScopedGuiApp app;
    fakestore::Installed fake;
    QTemporaryDir cache;
    fake.store().put(u"a.pdf"_qs, "a");
    fake.store().put(u"b.pdf"_qs, "b");
    const pw::Ref<RemoteFileGetPool> pool = modCreator::NewRemoteFileGetPool(QString(), cache.path(), u"h"_qs, 1);
    auto p = pw::makeRef<DataProvider>();
    p->SetRemoteFileGetPool(pool);
    // Both stay alive to the end, so the first could still hear the worker when it finishes the
    // second's file.
    SourceResolution first(SourceKind::Document), second(SourceKind::Document);
    std::vector<QString> firstHeard, secondHeard;
    first.setCompletion([&](const QString& path) { firstHeard.push_back(path); });
    second.setCompletion([&](const QString& path) { secondHeard.push_back(path); });
    first.resolve(p.get(), u"a.pdf"_qs);
    ASSERT_TRUE(fakestore::pumpUntil([&] { return !firstHeard.empty(); }));
    // Gives the worker time to become idle. If it were still busy, the second request might not
    // land on it, and the test would miss its point.
    fakestore::pumpFor(20);
    // The idle worker the first fetch ran on serves the next request.
    ASSERT_EQ(pool->Count(), 1);
    ASSERT_FALSE(pool->workers()[0]->IsBusy());
    second.resolve(p.get(), u"b.pdf"_qs);
    ASSERT_TRUE(fakestore::pumpUntil([&] { return !secondHeard.empty(); }));
    EXPECT_EQ(pool->Count(), 1);
    fakestore::pumpFor(20);
    // The first has still heard only its own file, although the same worker has completed another
    // since.
    ASSERT_EQ(firstHeard.size(), 1u);
    EXPECT_EQ(firstHeard[0], pool->cacheFileOf(u"a.pdf"_qs));
    ASSERT_EQ(secondHeard.size(), 1u);
    EXPECT_EQ(secondHeard[0], pool->cacheFileOf(u"b.pdf"_qs));
}

TEST_F(SourceFixture, TwoPlayersOnOneRemoteFileShareOneFetchAndBothStart)
{
    fake.store().put(u"shared.pdf"_qs, "s");
    // The delay keeps the first fetch running while the second player asks for the same file.
    fake.store().delayMs[u"shared.pdf"_qs] = 50;
    const pw::Ref<DataProvider> p = provider(qoDataPvQoUrl);
    SourceResolution first(SourceKind::Document), second(SourceKind::Animation);
    QString firstPath, secondPath;
    first.setCompletion([&](const QString& path) { firstPath = path; });
    second.setCompletion([&](const QString& path) { secondPath = path; });
    first.resolve(p.get(), u"shared.pdf"_qs);
    second.resolve(p.get(), u"shared.pdf"_qs);
    ASSERT_TRUE(fakestore::pumpUntil([&] { return !firstPath.isEmpty() && !secondPath.isEmpty(); }));
    EXPECT_EQ(firstPath, secondPath);
    // One call to the store served both, so the second request joined the running fetch instead of
    // starting its own or waiting for the cached copy.
    EXPECT_EQ(fake.store().callCount(), 1);
}

TEST_F(SourceFixture, ACancelledOrReplacedFetchNeverCompletes)
{
    fake.store().put(u"slow.pdf"_qs, "s");
    fake.store().put(u"next.pdf"_qs, "n");
    fake.store().delayMs[u"slow.pdf"_qs] = 50;
    const pw::Ref<DataProvider> p = provider(qoDataPvQoUrl);
    std::vector<QString> heard;
    {
        // Destroyed at the end of this block with its fetch still under way. Its callback writes
        // to heard, so a late completion would show up there.
        SourceResolution gone(SourceKind::Document);
        gone.setCompletion([&](const QString& path) { heard.push_back(path); });
        gone.resolve(p.get(), u"slow.pdf"_qs);
    }
    SourceResolution replaced(SourceKind::Document);
    replaced.setCompletion([&](const QString& path) { heard.push_back(path); });
    replaced.resolve(p.get(), u"slow.pdf"_qs);
    // A new request on the same resolution takes the place of the running one; only the later file
    // may be reported.
    replaced.resolve(p.get(), u"next.pdf"_qs);
    ASSERT_TRUE(fakestore::pumpUntil([&] { return !heard.empty(); }));
    // Longer than the 50 ms delay of the slow file, so its completion would have arrived by now if
    // it were still wanted.
    fakestore::pumpFor(120);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], pool()->cacheFileOf(u"next.pdf"_qs));
}
