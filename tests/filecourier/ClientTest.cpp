// The client against a store served on a loopback server of its own thread:
// the cache rule, downloads that never corrupt the cache, the cache bound,
// uploads from the user folder only, and aborts.

#include "StoreRig.h"

#include "filecourier/ChunkFormat.h"
#include "filecourier/FTPClient.h"
#include "keelbase/client/RemoteCallClient.h"
#include "keelbase/storage/CacheName.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace storetest;
using filecourier::FTPClient;

namespace {

// A running store and a started client with an empty cache folder. Members are destroyed in
// reverse order, so the client goes before the folder and the server it uses.
struct ClientRig {
    StoreRig store;
    QTemporaryDir cacheDir;
    QString cache = cacheDir.path();
    pw::Ref<FTPClient> client = pw::makeRef<FTPClient>();

    // The port is already set here: StoreRig's constructor waits until its server thread has
    // finished setup.
    ClientRig() { client->Start(cache, QString(), QString(), store.port); }
    // The port is part of what decides a copy's path, so the same name served on another port has
    // another copy.
    QString cachePath(const QString& name) const { return keelbase::cacheName::pathIn(cache, "", store.port, name); }
    // Every file of the cache folder, hidden ones too.
    QStringList cacheFiles() const
    {
        return QDir(cache).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// Set by a stalling hook once the call it holds has reached the store.
std::shared_ptr<std::atomic<bool>> entered = std::make_shared<std::atomic<bool>>(false);

// Aborts the client's call from another thread once the store holds it.
std::thread abortLater(FTPClient& client, int)
{
    // The handle is fetched on the calling thread; the new thread uses only the handle and the
    // flag, never the client.
    std::shared_ptr<keelbase::RemoteCallAbort> handle = keelbase::RemoteCallClient::handleOfIdentity(client.PtrCn());
    auto flag = entered;
    return std::thread([handle, flag] {
        // Waits at most about 10 seconds (2000 turns of 5 ms), then aborts anyway, so a call that
        // never arrives cannot hang the join.
        for (int i = 0; i < 2000 && !flag->load(); ++i) QThread::msleep(5);
        QThread::msleep(50);
        if (handle) handle->Abort();
    });
}

// A hook that holds the store's thread on one member (the call then stalls).
RecordingStore::Hook stallOn(const QString& member, int ms, int chunk = -1)
{
    // Clears the shared flag, so call this before abortLater; a flag left true by an earlier stall
    // would let the abort fire too soon.
    entered->store(false);
    auto flag = entered;
    return [member, ms, chunk, flag](const QString& name, pw::Args& args, pw::Variant&) {
        // With the default chunk of -1 every call of the member stalls, and the second argument is
        // not looked at, since other members may not have one.
        if (name == member && (chunk < 0 || args.at(1).toLong() == chunk)) {
            flag->store(true);
            QThread::msleep(ms);
        }
        // Not answered here: after the stall the call still goes on to the store.
        return false;
    };
}

}  // namespace

TEST(Client, CacheRule)
{
    enum class Store { SameTime, NotListening, Deleted, Refuses70, OtherTime, AbortedQuery };
    for (Store row : {Store::SameTime, Store::NotListening, Store::Deleted, Store::Refuses70, Store::OtherTime,
                      Store::AbortedQuery}) {
        SCOPED_TRACE(int(row));
        ClientRig rig;
        const QString name = QStringLiteral("x\\page.pg");
        writeFile(rig.store.root + QStringLiteral("/x/page.pg"), "remote bytes", 1700000000);
        const QString copy = rig.cachePath(name);
        // The two files differ in their bytes even where their times agree, so the content found
        // afterwards tells whether a download took place.
        writeFile(copy, "cached bytes", row == Store::OtherTime ? 1600000000 : 1700000000);
        pw::Ref<FTPClient> client = rig.client;
        if (row == Store::NotListening) {
            // Listening on port 0 gets a free port from the system; once the probe is closed,
            // connections to it find no listener.
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            const int32_t port = probe.serverPort();
            probe.close();
            QTemporaryDir other;
            client = pw::makeRef<FTPClient>();
            client->Start(rig.cache, QString(), QString(), port);
            writeFile(keelbase::cacheName::pathIn(rig.cache, "", port, name), "offline copy", 1700000000);
            EXPECT_EQ(client->GetFile(name), keelbase::cacheName::pathIn(rig.cache, "", port, name));
            // The folder now holds two copies, one for each port, so the one-file check at the end
            // would not fit this row.
            continue;
        }
        if (row == Store::Deleted) QFile::remove(rig.store.root + QStringLiteral("/x/page.pg"));
        if (row == Store::Refuses70)
            rig.store.setHook([](const QString&, pw::Args&, pw::Variant&) -> bool {
                pw::raise(70, QStringLiteral("Host"), QStringLiteral("远程服务器：未登录或登录已过期"));
            });
        // The stall of 3000 ms far outlasts the abort, which comes about 50 ms after the call
        // reaches the store.
        if (row == Store::AbortedQuery) rig.store.setHook(stallOn(QStringLiteral("GetFileLastWriteTime"), 3000));

        std::thread aborter;
        if (row == Store::AbortedQuery) aborter = abortLater(*client, 200);
        // The path is compared only if GetFile returns. In the rows that raise, r carries the
        // error; a number of 0 means none was raised.
        const Raised r = raisedBy([&] { EXPECT_EQ(client->GetFile(name), copy); });
        // Joined before the checks, as destroying a thread that is still joinable ends the
        // program.
        if (aborter.joinable()) aborter.join();

        switch (row) {
            case Store::SameTime:
                EXPECT_EQ(r.number, 0);
                // Equal times cost one query and no download.
                EXPECT_EQ(rig.store.calls(), std::vector<QString>{QStringLiteral("GetFileLastWriteTime")});
                EXPECT_EQ(readFile(copy), QByteArray("cached bytes"));
                break;
            case Store::Deleted:
                // A store that answers that the file is gone is not treated like one that is
                // unreachable: the error is raised, though the cached copy stays on disk.
                EXPECT_EQ(r.number, 1511);
                EXPECT_EQ(r.text, QStringLiteral("远程服务器：x\\page.pg不存在"));
                EXPECT_EQ(readFile(copy), QByteArray("cached bytes"));
                break;
            case Store::Refuses70:
                EXPECT_EQ(r.number, 70);
                EXPECT_EQ(readFile(copy), QByteArray("cached bytes"));
                break;
            case Store::OtherTime:
                EXPECT_EQ(r.number, 0);
                EXPECT_EQ(readFile(copy), QByteArray("remote bytes"));
                // The new copy takes the remote time; with the local time of the download, the
                // next GetFile would find a difference and fetch again.
                EXPECT_EQ(secondsOf(copy), 1700000000);
                EXPECT_EQ(rig.store.calls().back(), QStringLiteral("GetFile"));
                break;
            case Store::AbortedQuery:
                // An abort is reported to the caller and does not fall back to the cached copy,
                // unlike a store that is not listening.
                EXPECT_EQ(r.number, 2006);
                EXPECT_EQ(readFile(copy), QByteArray("cached bytes"));
                break;
            default: break;
        }
        // Hidden files are counted too, so a temporary file left by a download would show up here.
        EXPECT_EQ(rig.cacheFiles().size(), 1) << rig.cacheFiles().join(u',').toStdString();
    }
}

TEST(Client, NoCopyAndNoRemoteFileGivesTheStoresError)
{
    ClientRig rig;
    const Raised r = raisedBy([&] { rig.client->GetFile(QStringLiteral("none.pg")); });
    EXPECT_EQ(r.number, 1511);
    EXPECT_EQ(r.text, QStringLiteral("远程服务器：none.pg不存在"));
    EXPECT_TRUE(rig.cacheFiles().isEmpty());
}

TEST(Client, BadChunksAndBrokenDownloadsLeaveTheOlderCopy)
{
    enum class Fault { EmptyChunk, RemoteErrorAtChunk1, AbortAtChunk1, PastTheCap };
    for (Fault fault : {Fault::EmptyChunk, Fault::RemoteErrorAtChunk1, Fault::AbortAtChunk1, Fault::PastTheCap}) {
        SCOPED_TRACE(int(fault));
        ClientRig rig;
        // The 100 bytes beyond one chunk make the download take more than one GetFile call, so a
        // fault can strike partway.
        const QByteArray big(filecourier::chunks::kChunkSize + 100, 'r');
        writeFile(rig.store.root + QStringLiteral("/big.bin"), big, 1700000000);
        const QString copy = rig.cachePath(QStringLiteral("big.bin"));
        // The time differs from the remote one, which forces a download instead of handing out
        // this copy.
        writeFile(copy, "older copy", 1600000000);
        std::thread aborter;
        switch (fault) {
            case Fault::EmptyChunk:
                rig.store.setHook([](const QString& name, pw::Args&, pw::Variant& result) {
                    if (name != u"GetFile") return false;
                    // Returning true makes this empty value the answer; the real store is not
                    // asked.
                    result = pw::Variant::fromBytes(QByteArray());
                    return true;
                });
                break;
            case Fault::RemoteErrorAtChunk1:
                rig.store.setHook([](const QString& name, pw::Args& args, pw::Variant&) {
                    if (name == u"GetFile" && args.at(1).toLong() == 1) pw::raise(1511, "Filecourier.FTP", "gone");
                    return false;
                });
                break;
            case Fault::AbortAtChunk1:
                rig.store.setHook(stallOn(QStringLiteral("GetFile"), 3000, 1));
                aborter = abortLater(*rig.client, 300);
                break;
            // The file is larger than one chunk plus nothing of this cap: 1000 bytes is set on the
            // client, so the refusal comes from there and not from the store.
            case Fault::PastTheCap: rig.client->setMaxFileBytes(1000); break;
        }
        const Raised r = raisedBy([&] { rig.client->GetFile(QStringLiteral("big.bin")); });
        if (aborter.joinable()) aborter.join();
        // Indexed by the enum's value, so the order must follow Fault. An empty chunk and a file
        // past the cap give the same error, 1005.
        const int32_t expected[] = {1005, 1511, 2006, 1005};
        EXPECT_EQ(r.number, expected[int(fault)]);
        if (r.number == 1005) {
            EXPECT_EQ(r.text, QStringLiteral("获取文件失败"));
            EXPECT_EQ(r.source, QString());
        }
        EXPECT_EQ(readFile(copy), QByteArray("older copy"));
        EXPECT_EQ(secondsOf(copy), 1600000000);
        // The exact list, not just the old copy's presence: no partial file may remain beside it.
        EXPECT_EQ(rig.cacheFiles(), QStringList{QFileInfo(copy).fileName()});
    }
}

// The bound is 1048576 bytes and each large copy has 409600. Three earlier copies and the new one
// make 1638400; without a.pg 1228800 remain, still too much, and without b.pg 819200, which fits.
// So exactly the two oldest go and c.pg stays.
TEST(Client, CacheBoundRemovesTheLeastRecentlyHandedOutCopiesOfEarlierRuns)
{
    ClientRig rig;
    // The record of handed-out copies is static, shared by all clients in the process, so it is
    // cleared of what other tests left.
    FTPClient::forgetHandedOut();
    rig.client->setCacheBoundBytes(1 << 20);
    const QByteArray quarter(400 * 1024, 'c');
    auto earlier = [&](const QString& name, int64_t accessed) {
        const QString path = rig.cachePath(name);
        writeFile(path, quarter, 1700000000);
        // utimensat takes the access time first, then the modification time. Age is set through
        // the access time alone; the modification time stays equal to the store's.
        const timespec times[2] = {{time_t(accessed), 0}, {time_t(1700000000), 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        return path;
    };
    const QString oldest = earlier("a.pg", 1000), older = earlier("b.pg", 2000), recent = earlier("c.pg", 3000);
    // Not a cache name. At 3 MiB it exceeds the bound by itself, so counting it would push out
    // c.pg as well.
    writeFile(rig.cache + QStringLiteral("/notes.txt"), QByteArray(3 << 20, 'n'));
    // The name is that of a cache copy, but it lies in a subfolder, which the removal must not
    // enter.
    writeFile(rig.cache + QStringLiteral("/sub/") + QFileInfo(oldest).fileName(), quarter);
    // Handed out in this run, then made to look old: it stays.
    writeFile(rig.store.root + QStringLiteral("/d.pg"), "d", 1700000000);
    const QString handed = earlier("d.pg", 500);
    // Replaces the large content with the store's single byte and sets both times to 1700000000,
    // so GetFile hands out this copy as current.
    writeFile(handed, "d", 1700000000);
    EXPECT_EQ(rig.client->GetFile(QStringLiteral("d.pg")), handed);
    // An access time of 500 makes this the oldest copy of all, so only having been handed out can
    // save it.
    const timespec old[2] = {{time_t(500), 0}, {time_t(1700000000), 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(handed).constData(), old, 0);

    writeFile(rig.store.root + QStringLiteral("/new.pg"), quarter, 1700000000);
    const QString fresh = rig.client->GetFile(QStringLiteral("new.pg"));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_FALSE(QFileInfo::exists(oldest));
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_TRUE(QFileInfo::exists(recent));
    EXPECT_TRUE(QFileInfo::exists(handed));
    EXPECT_EQ(QFileInfo(rig.cache + QStringLiteral("/notes.txt")).size(), 3 << 20);
    EXPECT_TRUE(QFileInfo::exists(rig.cache + QStringLiteral("/sub/") + QFileInfo(oldest).fileName()));

    // A client whose cache folder is its user folder removes nothing.
    auto publisher = pw::makeRef<FTPClient>();
    // Cache and user folder are the same here, so removing copies could delete the user's own
    // files. Even a bound of 1 byte must have no effect.
    publisher->Start(rig.cache, rig.cache, QString(), rig.store.port);
    publisher->setCacheBoundBytes(1);
    // Forgotten again, so that the copies are not spared merely because this run handed them out.
    FTPClient::forgetHandedOut();
    writeFile(rig.store.root + QStringLiteral("/other.pg"), "o", 1700000000);
    const QStringList before = rig.cacheFiles();
    publisher->GetFile(QStringLiteral("other.pg"));
    EXPECT_EQ(rig.cacheFiles().size(), before.size() + 1);
}

TEST(Client, UploadsOnlyFromTheUserFolder)
{
    StoreRig store;
    QTemporaryDir user;
    auto client = pw::makeRef<FTPClient>();
    client->Start(user.path(), user.path(), QString(), store.port);
    QByteArray sent;
    // Only listens in: it keeps the payload of the latest UpLoadFile and returns false, so the
    // store still does the work.
    store.setHook([&sent](const QString& name, pw::Args& args, pw::Variant&) {
        if (name == u"UpLoadFile") sent = args.at(1).toBytes();
        return false;
    });
    writeFile(user.path() + QStringLiteral("/empty.pg"), QByteArray(), 1650000000);
    EXPECT_TRUE(client->UpLoadFileFullName(user.path() + QStringLiteral("/empty.pg")));
    // An empty file is sent all the same: the payload has 9 bytes although the file has none, and
    // the store creates the file with the local time.
    EXPECT_EQ(sent.size(), 9);
    EXPECT_EQ(sent.back(), 1);
    EXPECT_TRUE(QFileInfo(store.root + QStringLiteral("/empty.pg")).isFile());
    EXPECT_EQ(secondsOf(store.root + QStringLiteral("/empty.pg")), 1650000000);

    // In a folder: the remote name is the path under the user folder.
    QDir(store.root).mkpath(QStringLiteral("x"));
    writeFile(user.path() + QStringLiteral("/x/a.pg"), "abc", 1650000000);
    EXPECT_TRUE(client->UpLoadFileFullName(user.path() + QStringLiteral("/x/a.pg")));
    EXPECT_EQ(readFile(store.root + QStringLiteral("/x/a.pg")), QByteArray("abc"));

    QTemporaryDir elsewhere;
    writeFile(elsewhere.path() + QStringLiteral("/out.pg"), "out");
    // Taken before the two refused uploads; the count must not change, which shows that the client
    // refuses them without asking the store.
    const size_t before = store.calls().size();
    const Raised r = raisedBy([&] { client->UpLoadFileFullName(elsewhere.path() + QStringLiteral("/out.pg")); });
    EXPECT_EQ(r.number, 1513);
    EXPECT_EQ(r.source, QStringLiteral("Filecourier.FTPClient"));
    EXPECT_EQ(r.text, elsewhere.path() + QStringLiteral("/out.pg不在用户文件夹内，不能提交"));
    const Raised missing = raisedBy([&] { client->UpLoadFileFullName(user.path() + QStringLiteral("/none.pg")); });
    EXPECT_EQ(missing.number, 1511);
    // The text lacks the prefix that the store's errors carry in the other tests, since the client
    // itself finds the file missing.
    EXPECT_EQ(missing.text, user.path() + QStringLiteral("/none.pg不存在"));
    EXPECT_EQ(store.calls().size(), before);
}

TEST(Client, ForwardedOperations)
{
    ClientRig rig;
    EXPECT_TRUE(rig.client->IsDirectoryExists(""));
    // The empty path, the root, is answered by the client without a call.
    EXPECT_TRUE(rig.store.calls().empty());
    EXPECT_TRUE(rig.client->CreateDirectories(pw::Variant(pw::Array::fromList({pw::Variant("a"), pw::Variant("a\\b")}))));
    EXPECT_TRUE(rig.client->IsDirectoryExists("a\\b"));
    const pw::Variant dirs = rig.client->GetDirectories("a");
    ASSERT_EQ(dirs.array().size(), 1);
    // Names come back as paths from the root with backslashes, not as the last part alone.
    EXPECT_EQ(dirs.array().at(0).toString(), QStringLiteral("a\\b"));
    const Raised r = raisedBy([&] { rig.client->GetFiles("none"); });
    EXPECT_EQ(r.number, 1512);
    EXPECT_EQ(r.text, QStringLiteral("远程服务器：none文件夹不存在"));
    // Clearing the empty path clears the root, so the folders made above are gone.
    EXPECT_TRUE(rig.client->ClearDirectory(""));
    EXPECT_FALSE(rig.client->IsDirectoryExists("a"));
}

TEST(Client, StartWithoutACacheFolderDoesNothing)
{
    auto client = pw::makeRef<FTPClient>();
    EXPECT_NE(client->Ptr(), 0);
    client->Start(QStringLiteral("/nonexistent/cache"), QString(), QString(), 22222);
    // Start returns without raising but leaves no connection behind: the identity stays 0, and
    // later calls give empty results instead of errors.
    EXPECT_EQ(client->PtrCn(), 0);
    EXPECT_EQ(client->GetFile(QStringLiteral("a.pg")), QString());
    EXPECT_EQ(client->Aboart().isEmpty(), true);
}

TEST(Client, AnAbortEndsOnlyTheCallUnderWay)
{
    ClientRig rig;
    writeFile(rig.store.root + QStringLiteral("/a.pg"), "a");
    // An abort is not kept for the next call; otherwise the GetFile below would end with 2006.
    keelbase::RemoteCallClient::handleOfIdentity(rig.client->PtrCn())->Abort();  // nothing runs: forgotten
    EXPECT_TRUE(QFileInfo::exists(rig.client->GetFile(QStringLiteral("a.pg"))));
    rig.store.setHook(stallOn(QStringLiteral("GetFiles"), 3000));
    std::thread aborter = abortLater(*rig.client, 200);
    EXPECT_EQ(raisedBy([&] { rig.client->GetFiles(""); }).number, 2006);
    aborter.join();
    // Without this the next GetFiles would stall as well. The recorder runs a copy of the hook
    // outside its lock, so replacing it does not wait for a call still sleeping.
    rig.store.setHook({});
    // The same client works on after the abort and finds the one file, a.pg.
    EXPECT_EQ(rig.client->GetFiles("").array().size(), 1);
}
