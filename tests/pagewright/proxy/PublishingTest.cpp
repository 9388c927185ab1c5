// Publishing over the real proxy and client against a store on a loopback
// server: which store calls each kind of difference makes, the texts the
// run shows, its failures and a stop in the middle.

#include "StoreRig.h"

#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/StopWait.h"
#include "keelbase/runtime/WorkerHost.h"
#include "keelbase/storage/StoreText.h"
#include "pagewright/project/Publishing.h"
#include "pagewright/project/pFTPClient.h"

#include <gtest/gtest.h>

using namespace storetest;
using pagewright::pFTPClient;
using pagewright::project::FormatSize;
using pagewright::project::PublishControl;
using pagewright::project::Publisher;

namespace {

QString libraryPath()
{
    return QDir(keelbase::modCreateObj::libraryFolder()).filePath(QString::fromUtf16(keelbase::kFileStoreLibraryFile));
}

// Runs a Publisher against a private store and records what both ends see: shown holds the texts
// given to the control, calls the requests reaching the store. The users folder sits inside local,
// which leaves room beside it for files that must not be published.
struct PublishRig {
    StoreRig store;
    QTemporaryDir local;
    // The closing slash matters: tests append relative names straight onto this text.
    QString users = local.path() + QStringLiteral("/Users/");
    std::shared_ptr<PublishControl> control = std::make_shared<PublishControl>();
    std::vector<std::pair<QString, QString>> shown;
    QStringList calls;  // each store call with its first text argument
    std::function<void()> onWaitStep;

    PublishRig()
    {
        QDir().mkpath(users);
        control->show = [this](const QString& tip, const QString& count) { shown.push_back({tip, count}); };
        // The hook only records. It returns false, so the store still performs each call.
        store.setHook([this](const QString& name, pw::Args& args, pw::Variant&) {
            QString first;
            if (!args.empty()) {
                // The first argument is therefore the last element. An array of names is joined
                // with commas, as in "CreateDirectories(new1,new2)", and a value that is neither
                // text nor array leaves the brackets empty.
                const pw::Variant& a = args[args.size() - 1];  // dispatch order: last first
                first = a.isArray() ? keelbase::storeText::textsOf(a).join(u',') : a.isString() ? a.toString() : QString();
            }
            // The store serves on its own thread while the test reads the list, so both sides take
            // callsMutex.
            std::lock_guard lock(callsMutex);
            calls << name + u'(' + first + u')';
            return false;
        });
    }
    std::mutex callsMutex;
    // Copies and clears under one lock, so no call is lost or reported twice between two runs.
    QStringList takeCalls()
    {
        std::lock_guard lock(callsMutex);
        QStringList c = calls;
        calls.clear();
        return c;
    }
    pw::Ref<pFTPClient> newProxy()
    {
        auto proxy = pw::makeRef<pFTPClient>(libraryPath());
        // onWaitStep is looked up at each step, so a test may set it after the rig is built.
        proxy->setWaitStep([this](int32_t ms) {
            if (onWaitStep) onWaitStep();
            pw::makeRef<keelbase::StopWait>()->Wait(ms);
        });
        proxy->Start(users, users, QString(), store.port);
        return proxy;
    }
    // Each run gets a new proxy and Publisher but shares the control. It clears shown and leaves
    // calls alone, so a test that publishes twice calls takeCalls in between to see the second run
    // by itself.
    Publisher::RunEnd run(const QString& usersPath)
    {
        shown.clear();
        Publisher publisher(newProxy(), usersPath, control);
        return publisher.Run();
    }
    Publisher::RunEnd run() { return run(users); }
    QString lastTip() const { return shown.empty() ? QString() : shown.back().first; }
    QString remote(const QString& rel) const { return store.root + u'/' + rel; }
};

// The calls that change the store, in order (listings left out).
QStringList changes(const QStringList& calls)
{
    // The opening bracket is part of the prefix, so only the calls with exactly these two names
    // are dropped.
    QStringList out;
    for (const QString& c : calls)
        if (!c.startsWith(QStringLiteral("GetFiles(")) && !c.startsWith(QStringLiteral("GetDirectories("))) out << c;
    return out;
}

TEST(Publishing, EqualTreesOnlyListAndFinish)
{
    PublishRig r;
    writeFile(r.users + "a.pg", "a", 1700000000);
    writeFile(r.users + "sub/b.pg", "b", 1700000100);
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    EXPECT_EQ(readFile(r.remote("sub/b.pg")), "b");
    // The upload carries the local file time over to the store. Without that the second run would
    // find different times and upload again.
    EXPECT_EQ(secondsOf(r.remote("sub/b.pg")), 1700000100);
    r.takeCalls();

    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    // Each folder is asked for its files and then its folders, starting at the root, whose name is
    // empty.
    EXPECT_EQ(r.takeCalls(), (QStringList{"GetFiles()", "GetDirectories()", "GetFiles(sub)", "GetDirectories(sub)"}));
    EXPECT_EQ(r.lastTip(), "发布完毕！");
    EXPECT_FALSE(r.control->running);
}

TEST(Publishing, ChangedTimesUploadAgainInEitherDirection)
{
    PublishRig r;
    writeFile(r.users + "touched.pg", "t", 1700000000);
    writeFile(r.users + "older.pg", "o", 1700000000);
    writeFile(r.users + "same.pg", "s", 1700000000);
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    r.takeCalls();
    // Same content and a new time: the time alone is enough to cause the upload.
    writeFile(r.users + "touched.pg", "t", 1700009999);
    // Written straight into the store with a later time than the local file. The local copy must
    // still win, so times are compared for being different, not for being newer.
    writeFile(r.remote("older.pg"), "remote newer", 1800000000);
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    // One upload each for touched.pg and older.pg. The third file, same.pg, must not appear.
    const QStringList uploads = changes(r.takeCalls()).filter(QStringLiteral("UpLoadFile"));
    EXPECT_EQ(uploads.size(), 2) << uploads.join(u' ').toStdString();
    EXPECT_EQ(readFile(r.remote("older.pg")), "o");
    EXPECT_EQ(secondsOf(r.remote("older.pg")), 1700000000);
    EXPECT_EQ(secondsOf(r.remote("touched.pg")), 1700009999);
}

TEST(Publishing, EmptiedFoldersAreClearedInOneCall)
{
    PublishRig r;
    writeFile(r.users + "keep.pg", "k");
    writeFile(r.users + "box/one.pg", "1");
    writeFile(r.users + "box/two.pg", "2");
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    r.takeCalls();
    QFile::remove(r.users + "box/one.pg");
    QFile::remove(r.users + "box/two.pg");
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    // The whole list is compared, so there is no DeleteFiles beside the clearing, and the emptied
    // folder itself stays on the store.
    EXPECT_EQ(changes(r.takeCalls()), QStringList{"ClearDirectory(box)"});
    EXPECT_TRUE(QDir(r.remote("box")).isEmpty());

    // An empty users folder empties the whole remote root.
    QDir(r.users).removeRecursively();
    // removeRecursively takes the users folder away too, so it is made again to be empty rather
    // than absent.
    QDir().mkpath(r.users);
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    EXPECT_EQ(changes(r.takeCalls()), QStringList{"ClearDirectory()"});
    EXPECT_TRUE(QDir(r.store.root).isEmpty());
}

TEST(Publishing, NewFoldersAreMadeTogetherThenFilledWithoutListings)
{
    PublishRig r;
    writeFile(r.users + "new1/a.pg", "a");
    writeFile(r.users + "new1/deep/b.pg", "b");
    writeFile(r.users + "new2/c.pg", "c");
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    const QStringList calls = r.takeCalls();
    // Only the root is listed. A folder the run has just created needs no listing, since nothing
    // can be in it yet.
    EXPECT_EQ(calls.filter(QStringLiteral("GetFiles")), QStringList{"GetFiles()"});
    const QStringList made = changes(calls).filter(QStringLiteral("CreateDirectories"));
    // Sibling folders share one call, while new1\deep waits for a call of its own after its parent
    // exists. Remote paths use backslashes.
    EXPECT_EQ(made, (QStringList{"CreateDirectories(new1,new2)", "CreateDirectories(new1\\deep)"}));
    // Index 0 puts the creation ahead of the uploads that need the folders.
    EXPECT_EQ(changes(calls).indexOf("CreateDirectories(new1,new2)"), 0);
    EXPECT_EQ(readFile(r.remote("new1/deep/b.pg")), "b");
    EXPECT_EQ(readFile(r.remote("new2/c.pg")), "c");
}

TEST(Publishing, RemoteOnlyFoldersGoInOneCallAfterTheParentsUploads)
{
    PublishRig r;
    // Written directly into the store's root, so these folders exist on the remote side only.
    writeFile(r.remote("old1/x.pg"), "x");
    writeFile(r.remote("old2/y.pg"), "y");
    writeFile(r.users + "fresh.pg", "f");
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    const QStringList c = changes(r.takeCalls());
    // An assertion that stops the test, because c[0] and c[1] are read next.
    ASSERT_EQ(c.size(), 2) << c.join(u' ').toStdString();
    EXPECT_TRUE(c[0].startsWith(QStringLiteral("UpLoadFile")));
    EXPECT_EQ(c[1], "DeleteDirectories(old1,old2)");
    EXPECT_FALSE(QFileInfo::exists(r.remote("old1")));
}

// Names compare with their case: a remote "A.pg" is not the local "a.pg".
TEST(Publishing, NamesDifferingOnlyInCaseAreDifferentFiles)
{
    PublishRig r;
    // The store's root needs a file system that tells case apart, as "A.pg" must be gone while
    // "a.pg" is there.
    writeFile(r.remote("A.pg"), "remote");
    writeFile(r.remote("X/in.pg"), "x");
    writeFile(r.users + "a.pg", "local");
    writeFile(r.users + "x/in.pg", "lx");
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    const QStringList c = changes(r.takeCalls());
    // The surplus file is deleted before anything is uploaded or created.
    EXPECT_EQ(c.front(), "DeleteFiles(A.pg)");
    EXPECT_TRUE(c.contains("DeleteDirectories(X)")) << c.join(u' ').toStdString();
    EXPECT_TRUE(c.contains("CreateDirectories(x)")) << c.join(u' ').toStdString();
    EXPECT_EQ(readFile(r.remote("a.pg")), "local");
    EXPECT_FALSE(QFileInfo::exists(r.remote("A.pg")));
    EXPECT_EQ(readFile(r.remote("x/in.pg")), "lx");
}

TEST(Publishing, SymbolicLinksAreNeitherScannedNorPublished)
{
    PublishRig r;
    writeFile(r.users + "real.pg", "r");
    writeFile(r.local.path() + "/outside.txt", "secret");
    // "up" points to the folder that contains users, so following it would lead back into users
    // again and again. "leak.txt" points to a file outside the published tree.
    ASSERT_TRUE(QFile::link(r.local.path(), r.users + "up"));
    ASSERT_TRUE(QFile::link(r.local.path() + "/outside.txt", r.users + "leak.txt"));
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    EXPECT_EQ(r.lastTip(), "发布完毕！");
    EXPECT_EQ(QDir(r.store.root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"real.pg"});
}

TEST(Publishing, AListingFailureEndsTheScanWithItsText)
{
    PublishRig r;
    writeFile(r.users + "a.pg", "a");
    // GetFiles still succeeds, so the scan is already under way when the folder listing raises its
    // error.
    r.store.setHook([](const QString& name, pw::Args&, pw::Variant&) -> bool {
        if (name == u"GetDirectories") pw::raise(1512, QString(), QStringLiteral("远程服务器：坏了"));
        return false;
    });
    ASSERT_EQ(r.run(), Publisher::RunEnd::ScanFailed);
    ASSERT_FALSE(r.shown.empty());
    // The start, the heading of the error description and the end are checked separately, which
    // leaves the text between them open.
    EXPECT_TRUE(r.shown.back().first.startsWith(QStringLiteral("扫描出现故障，发布失败！\r\n更新未完成。\r\n本地路径：") +
                                                r.users))
        << r.shown.back().first.toStdString();
    EXPECT_TRUE(r.shown.back().first.contains(QStringLiteral("\r\n错误描述如下：")));
    EXPECT_TRUE(r.shown.back().first.endsWith(QStringLiteral("坏了")));
    EXPECT_EQ(r.shown.back().second, QString());
    EXPECT_TRUE(r.control->running);  // the window keeps its button disabled
    // The scan comes before any change to the store, so a failed scan has uploaded nothing.
    EXPECT_FALSE(QFileInfo::exists(r.remote("a.pg")));
}

TEST(Publishing, AnEmptyUsersPathFinishes)
{
    PublishRig r;
    // Ends as Applied with the closing text, yet without a single store call, not even a listing
    // of the root.
    ASSERT_EQ(r.run(QString()), Publisher::RunEnd::Applied);
    EXPECT_EQ(r.lastTip(), "发布完毕！");
    EXPECT_EQ(r.takeCalls(), QStringList{});
}

TEST(Publishing, EveryProgressText)
{
    // The first run puts same.pg, gone/g.pg and both/b.pg on the store. The edits after it then
    // give one of each difference: a changed, a new and a surplus file, a new, a surplus and an
    // emptied folder, and one folder left as it was.
    PublishRig r;
    writeFile(r.users + "same.pg", "s", 1700000000);
    writeFile(r.users + "gone/g.pg", "g");
    writeFile(r.users + "both/b.pg", "b");
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    writeFile(r.users + "same.pg", "s2", 1700000001);  // 2 bytes changed
    writeFile(r.users + "new.pg", QByteArray(1536, 'n'));
    writeFile(r.users + "made/m.pg", "m");
    writeFile(r.remote("surplus.pg"), "x");
    writeFile(r.remote("extra/e.pg"), "e");
    QFile::remove(r.users + "gone/g.pg");
    ASSERT_EQ(r.run(), Publisher::RunEnd::Applied);
    QStringList tips, counts;
    for (const auto& [tip, count] : r.shown) {
        tips << tip;
        counts << count;
    }
    const QString users = r.users;
    // The unchanged b.pg, and the files in the folders extra and gone, get no scanning line of
    // their own, while m.pg in the new folder made does. Files are dealt with before folders, and
    // within each the deletions come first.
    const QStringList expected{
        "扫描中！",
        "扫描中:same.pg...",
        "扫描中:surplus.pg...",
        "扫描中:new.pg...",
        "扫描中:both...",
        "扫描中:extra...",
        "扫描中:gone...",
        "扫描中:made...",
        "扫描中:made\\m.pg...",
        "发布中:批量删除文件 计1个文件...",
        "发布中:更新旧文件 " + users + "same.pg...",
        "发布中:提交新文件 " + users + "new.pg...",
        "发布中:批量删除目录 计1个目录...",
        "发布中:批量创建目录 计1个目录...",
        "发布中:清除目录gone...",
        "发布中:提交新文件 " + users + "made/m.pg...",
        "发布完毕！",  // the end of the root's children
        "发布完毕！",  // the children again, for the folders on both sides
        "发布完毕！",
    };
    EXPECT_EQ(tips, expected) << tips.join(u'\n').toStdString();
    // While scanning, the count is the running total of bytes to send: 2 for same.pg, 1538 with
    // new.pg, 1539 with m.pg. While publishing, it is what is left once the named file is done:
    // 1539 − 2 = 1537, then 1, then 0. Deleting, creating and clearing leave it as it is.
    EXPECT_EQ(counts[0], "");
    EXPECT_EQ(counts[1], "共        :2 字节");
    EXPECT_EQ(counts[3], "共        :1.5KB");  // 2 + 1536 bytes
    EXPECT_EQ(counts[8], "共        :1.5KB");
    EXPECT_EQ(counts[9], "剩     余:1.5KB");
    EXPECT_EQ(counts[10], "剩     余:1.5KB");  // 1537 bytes left
    EXPECT_EQ(counts[11], "剩     余:1 字节");
    EXPECT_EQ(counts[14], "剩     余:1 字节");
    EXPECT_EQ(counts[15], "剩     余:0 字节");
    EXPECT_EQ(counts[16], "");
}

TEST(Publishing, FormatSize)
{
    // A unit starts exactly at its own size, and megabytes are the largest. Two decimals are kept
    // and trailing zeros dropped: 1029 / 1024 = 1.0049 gives "1KB", 1039 / 1024 = 1.0146 gives
    // "1.01KB". The unit is chosen before rounding, so 1048575 reads "1024KB" and not "1MB".
    const struct {
        int64_t bytes;
        const char* text;
    } rows[] = {
        {0, "0 字节"},           {1023, "1023 字节"},     {1024, "1KB"},
        {1536, "1.5KB"},         {1048575, "1024KB"},     {1048576, "1MB"},
        {1024 + 5, "1KB"},       {1024 + 15, "1.01KB"},   {int64_t(5) << 30, "5120MB"},
        {1048576 * 3 / 2, "1.5MB"},
    };
    for (const auto& r : rows) EXPECT_EQ(FormatSize(r.bytes), QString::fromUtf8(r.text)) << r.bytes;
}

// Closing the window mid-upload: the node under way finishes, the run ends
// at its next stop point, and nothing reaches the gone window.
TEST(Publishing, ClosingDuringAnUploadEndsAtTheNextStopPoint)
{
    PublishRig r;
    writeFile(r.users + "a.pg", "a");
    writeFile(r.users + "b.pg", "b");
    writeFile(r.users + "later/c.pg", "c");
    bool closed = false;
    // Closes the window once, at the first wait step after the store has logged an upload. The
    // lock is needed because the store's thread may be adding to calls at that moment.
    r.onWaitStep = [&] {
        if (closed) return;
        std::lock_guard lock(r.callsMutex);
        if (!r.calls.filter(QStringLiteral("UpLoadFile")).isEmpty()) {
            closed = true;
            // Clearing running asks the run to stop, and emptying show takes away the callback
            // into the window.
            r.control->running = false;
            r.control->show = {};
        }
    };
    r.run();
    EXPECT_TRUE(closed);
    // An upload's text is shown after its call returns, so with show emptied during the first
    // upload none of these texts may be recorded.
    for (const auto& [tip, count] : r.shown) EXPECT_FALSE(tip.startsWith(QStringLiteral("发布中:提交新文件"))) << tip.toStdString();
    EXPECT_EQ(readFile(r.remote("b.pg")), "b");
    // The root's own step was completed, including the creation of "later". The stop came before
    // that folder was filled.
    EXPECT_TRUE(QFileInfo(r.remote("later")).isDir());
    EXPECT_FALSE(QFileInfo::exists(r.remote("later/c.pg")));
    EXPECT_TRUE(r.takeCalls().filter(QStringLiteral("c.pg")).isEmpty());
}

}  // namespace
