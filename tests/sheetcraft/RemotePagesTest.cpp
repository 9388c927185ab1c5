// The readers of remote pages: a page fetched into the cache and read from
// there, every way a fetch gives no page, and the bounded wait.

#include "FakeFileStore.h"
#include "GuiApp.h"
#include "PageFixtures.h"
#include "TestFiles.h"

#include "keelbase/runtime/StopWait.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/RemoteNames.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sheetcraft;

namespace {

// The process-wide provider gets a private data root for the test.
class RemotePages : public ::testing::Test {
protected:
    // The old root is read before LoadPath replaces it, so the destructor can put it back. The
    // sample page is written to a directory that goes away when the constructor ends; only its
    // bytes are kept, both for the fake store to serve and for comparison with the cached copy.
    RemotePages()
    {
        previousRoot = uiStatic()->DataProvider()->DefaultPath();
        uiStatic()->DataProvider()->LoadPath(root.path());
        QTemporaryDir pages;
        const QString file = pages.path() + u"/p.pg"_qs;
        modCreator::writePageFile(file, pagefix::smallPage());
        pageBytes = testsupport::fileBytes(file);
        fake.store().put(u"docs\\首页.pg"_qs, pageBytes);
    }
    ~RemotePages() override
    {
        // The limit is set on modCreator itself, not on the fixture, so the 200 set by one test
        // would otherwise stay in force for the tests after it.
        modCreator::setFetchWaitLimitMs(0);
        // The root goes back while the temporary directory still exists, since members are
        // destroyed only after this body.
        uiStatic()->DataProvider()->LoadPath(previousRoot);
    }
    // Builds a provider apart from the process-wide one, with a pool of its own over the given
    // cache folder, so a test can inspect or cancel its workers alone.
    pw::Ref<DataProvider> urlProvider(const QString& cacheFolder)
    {
        auto provider = pw::makeRef<DataProvider>();
        provider->SetRemoteFileGetPool(modCreator::NewRemoteFileGetPool(QString(), cacheFolder, u"h"_qs, 1));
        return provider;
    }

    // Declared first, so the application is constructed before the other members and destroyed
    // after them.
    testsupport::ScopedGuiApp app;
    fakestore::Installed fake;
    QTemporaryDir root;
    QString previousRoot;
    QByteArray pageBytes;
};

}  // namespace

TEST_F(RemotePages, APageIsReadFromItsCopyInTheCache)
{
    const auto read = modCreator::readRemotePage(u"127.0.0.1"_qs, 22222, u"docs\\首页.pg"_qs);
    ASSERT_TRUE(read.page) << read.reason.toStdString();
    EXPECT_EQ(read.page->Url(), u"docs\\首页.pg"_qs);
    // The trailing slash matters: the same string is compared with the pool's CachePath below.
    const QString folder = root.path() + u"/Temporary/"_qs;
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: the cache folder is open to
    // its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The cache name is derived from host, port and path together, so the same three values as in
    // the read have to be given here.
    const QString copy = folder + remoteCacheName(u"127.0.0.1"_qs, 22222, u"docs\\首页.pg"_qs);
    EXPECT_EQ(testsupport::fileBytes(copy), pageBytes);
    const pw::Ref<DataProvider> provider = read.page->DataProvider();
    EXPECT_EQ(provider->Mode(), qoDataPvQoUrl);
    ASSERT_TRUE(provider->RemoteFileGetPool());
    EXPECT_EQ(provider->RemoteFileGetPool()->Host(), "127.0.0.1");
    EXPECT_EQ(provider->RemoteFileGetPool()->Port(), 22222);
    EXPECT_EQ(provider->RemoteFileGetPool()->CachePath(), folder);

    // The factory answers as the reader does.
    Global global;
    const pw::Ref<Page> page = global.NewPageFromQoUrl(u"127.0.0.1"_qs, 22222, u"docs\\首页.pg"_qs);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Caption(), "Small");
    EXPECT_FALSE(global.NewPageFromQoUrl(u"127.0.0.1"_qs, 22222, u"nothing.pg"_qs));
}

TEST_F(RemotePages, EveryWayAFetchGivesNoPageHasItsReason)
{
    QTemporaryDir cache;
    // This fetch succeeds and leaves a file; the failure comes only when the file is read as a
    // page.
    fake.store().put(u"garbage.pg"_qs, "not a page");
    // A fixed answer with number 0 whose path names a file that was not made, so the reader has to
    // notice that the copy is absent.
    fake.store().answers[u"nowhere.pg"_qs] = {cache.path() + u"/nothing-here"_qs, 0, {}};
    struct Row {
        const char* name;
        QString file;
        QString cacheFolder;
        int32_t number;
    };
    // Only the missing name yields a number other than 0. A caller therefore can't take 0 for
    // success and has to test the page itself.
    const Row rows[] = {
        {"an error", u"missing.pg"_qs, cache.path(), 1511},
        {"an empty path", u"docs\\首页.pg"_qs, cache.path() + u"/gone"_qs, 0},
        {"a path naming no file", u"nowhere.pg"_qs, cache.path(), 0},
        {"a file that is not a page", u"garbage.pg"_qs, cache.path(), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto read = modCreator::readRemotePage(urlProvider(row.cacheFolder), row.file);
        EXPECT_FALSE(read.page);
        EXPECT_EQ(read.number, row.number);
        EXPECT_FALSE(read.reason.isEmpty());
    }
}

TEST_F(RemotePages, TheWaitEndsAtTheLimitAndCancelsTheFetch)
{
    modCreator::setFetchWaitLimitMs(200);
    QTemporaryDir cache;
    // A blocked name keeps its call from ending by itself, so the wait can end only at the limit.
    fake.store().blocking.insert(u"docs\\首页.pg"_qs);
    const auto provider = urlProvider(cache.path());
    const auto read = modCreator::readRemotePage(provider, u"docs\\首页.pg"_qs);
    EXPECT_FALSE(read.page);
    EXPECT_EQ(read.number, 2013);
    // Its worker was cancelled: it returns to idle when the aborted call ends.
    const pw::Ref<RemoteFileGet> worker = provider->RemoteFileGetPool()->workers().front();
    auto wait = pw::makeRef<keelbase::StopWait>();
    // The number of waits is bounded, so a worker that stays busy fails the expectation below
    // instead of hanging the test.
    for (int i = 0; i < 2000 && worker->IsBusy(); ++i) wait->Wait(5);
    EXPECT_FALSE(worker->IsBusy());
    EXPECT_EQ(fake.store().running.load(), 0);
}

TEST_F(RemotePages, ACancelFromInsideTheWaitGivesNoPage)
{
    QTemporaryDir cache;
    // The fetch takes 300 ms and the timer fires after 50, so the cancel arrives while the reader
    // is still waiting.
    fake.store().delayMs[u"docs\\首页.pg"_qs] = 300;
    for (bool reuse : {false, true}) {
        SCOPED_TRACE(reuse);
        const auto provider = urlProvider(cache.path());
        const pw::Ref<RemoteFileGetPool> pool = provider->RemoteFileGetPool();
        // Declared outside the callback, which fills it by reference, because it is compared after
        // the read returns.
        pw::Ref<RemoteFileGet> other;
        // Runs inside the reader's wait, as a designer leaving its page does.
        QTimer::singleShot(50, [&] {
            pool->CancelAll();
            if (reuse) {
                // Another request takes the worker before the wait looks again.
                auto w = pool->workers().front();
                // The worker has to be idle before the new request can take it; the comparison
                // after the read confirms that it was the same one.
                for (int i = 0; i < 2000 && w->IsBusy(); ++i) pw::makeRef<keelbase::StopWait>()->Wait(5);
                // Without the delay the second fetch can finish quickly. It has the same worker
                // and the same file name, so neither tells the reader that its own fetch was
                // cancelled, and it must still give no page.
                fake.store().delayMs.erase(u"docs\\首页.pg"_qs);
                other = pool->GetFile(u"docs\\首页.pg"_qs);
            }
        });
        const auto read = modCreator::readRemotePage(provider, u"docs\\首页.pg"_qs);
        EXPECT_FALSE(read.page);
        if (reuse) {
            EXPECT_EQ(other.get(), pool->workers().front().get());
        }
        fake.store().delayMs[u"docs\\首页.pg"_qs] = 300;
    }
}

TEST_F(RemotePages, TheProviderReaderUsesItsProviderAndPool)
{
    EXPECT_FALSE(modCreator::NewPageFromDataProvider(pw::Variant(pw::Ref<pw::Object>()), u"docs\\首页.pg"_qs));
    auto fileMode = pw::makeRef<DataProvider>();
    EXPECT_FALSE(modCreator::NewPageFromDataProvider(pw::Variant(fileMode), u"docs\\首页.pg"_qs));
    // Both a null object and a provider without a pool are turned down before a call reaches the
    // store.
    EXPECT_EQ(fake.store().callCount(), 0);
    QTemporaryDir cache;
    const auto provider = urlProvider(cache.path());
    const pw::Ref<Page> page = modCreator::NewPageFromDataProvider(pw::Variant(provider), u"docs\\首页.pg"_qs);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->DataProvider() == provider);
    EXPECT_EQ(page->Url(), u"docs\\首页.pg"_qs);
}
