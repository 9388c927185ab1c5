// The fetch pool and its workers on real worker threads, against the
// in-process stand-in of the file-store client.

#include "FakeFileStore.h"
#include "GuiApp.h"
#include "TestFiles.h"

#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/StopWait.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/RemoteNames.h"
#include "sheetcraft/model/modCreator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace sheetcraft;

namespace {

using fakestore::pumpFor;
using fakestore::pumpUntil;

struct OverSeen {
    QString source;  // "worker" or "pool"
    QString key, file, path;
    int32_t number = 0;
    QString text;
    bool busy = false;
    QString workerFile;
    Qt::HANDLE thread = nullptr;
};

class RemoteFetch : public ::testing::Test {
protected:
    RemoteFetch()
    {
        pool = modCreator::NewRemoteFileGetPool(QString(), cache.path(), u"127.0.0.1"_qs, 22222);
        pool->eventSource().connect([this](const QString&, pw::Args& args) { record("pool", args); });
    }
    // Listens to the worker's Over too.
    void watch(const pw::Ref<RemoteFileGet>& worker)
    {
        worker->eventSource().connect([this](const QString&, pw::Args& args) { record("worker", args); });
    }
    void record(const char* source, pw::Args& args)
    {
        OverSeen seen;
        seen.source = QString::fromLatin1(source);
        seen.key = args[0].toString();
        seen.file = args[1].toString();
        seen.path = args[2].toString();
        seen.number = args[3].toLong();
        seen.text = args[4].toString();
        if (pool)
            for (const auto& w : pool->workers())
            if (w->Key() == seen.key) {
                seen.busy = w->IsBusy();
                seen.workerFile = w->File();
            }
        seen.thread = QThread::currentThreadId();
        overs.push_back(seen);
    }
    int poolOvers() const
    {
        return int(std::count_if(overs.begin(), overs.end(), [](const OverSeen& o) { return o.source == "pool"; }));
    }

    testsupport::ScopedGuiApp app;
    fakestore::Installed fake;
    QTemporaryDir cache;
    pw::Ref<RemoteFileGetPool> pool;
    std::vector<OverSeen> overs;
};

}  // namespace

TEST_F(RemoteFetch, RequestsOfOneRunningNameShareOneFetch)
{
    fake.store().put(u"a.png"_qs, "A");
    fake.store().delayMs[u"a.png"_qs] = 100;
    auto first = pool->GetFile(u"a.png"_qs);
    watch(first);
    auto second = pool->GetFile(u"a.png"_qs);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->AddRef() - 1, 2);
    first->ReleaseRef();
    for (int i = 0; i < 48; ++i) pool->GetFile(u"a.png"_qs);
    ASSERT_TRUE(pumpUntil([&] { return poolOvers() == 1; }));
    pumpFor(30);
    EXPECT_EQ(fake.store().callCount(), 1);
    ASSERT_EQ(overs.size(), 2u);
    EXPECT_EQ(overs[0].source, "worker");
    EXPECT_EQ(overs[1].source, "pool");
    for (const OverSeen& o : overs) {
        EXPECT_TRUE(o.busy);
        EXPECT_EQ(o.workerFile, "a.png");
        EXPECT_EQ(o.path, first->CachePath() + remoteCacheName(u"127.0.0.1"_qs, 22222, u"a.png"_qs));
        EXPECT_EQ(o.thread, QThread::currentThreadId());
    }
    EXPECT_EQ(testsupport::fileBytes(overs[0].path), "A");
    EXPECT_FALSE(first->IsBusy());
    EXPECT_EQ(first->ReleaseRef(), 0);
    EXPECT_EQ(first->LastResult(), overs[0].path);
    EXPECT_NE(fake.store().callThreads.front(), QThread::currentThreadId());
}

TEST_F(RemoteFetch, ANameInOtherLetterCaseGetsItsOwnFetch)
{
    fake.store().put(u"a.png"_qs, "lower");
    fake.store().put(u"A.png"_qs, "upper");
    fake.store().delayMs[u"a.png"_qs] = 50;
    const auto lower = pool->request(u"a.png"_qs);
    const auto upper = pool->request(u"A.png"_qs);
    EXPECT_NE(lower.worker.get(), upper.worker.get());
    EXPECT_NE(lower.worker->FileCache(), upper.worker->FileCache());
    ASSERT_TRUE(pumpUntil([&] { return lower.ticket->ended() && upper.ticket->ended(); }));
    EXPECT_EQ(testsupport::fileBytes(lower.ticket->outcome().path), "lower");
    EXPECT_EQ(testsupport::fileBytes(upper.ticket->outcome().path), "upper");
    EXPECT_EQ(lower.ticket->outcome().path, lower.worker->CachePath() + remoteCacheName(u"127.0.0.1"_qs, 22222, u"a.png"_qs));
    EXPECT_EQ(fake.store().callCount(), 2);
}

TEST_F(RemoteFetch, AFinishedWorkerLeavesTheListOnlyBeyondTwelve)
{
    for (int workers : {12, 13}) {
        SCOPED_TRACE(workers);
        auto pool = modCreator::NewRemoteFileGetPool(QString(), cache.path(), u"h"_qs, 1);
        std::vector<RemoteFileGetPool::Request> requests;
        for (int i = 0; i < workers; ++i) {
            const QString name = QStringLiteral("f%1.png").arg(workers * 100 + i);
            fake.store().put(name, "x");
            fake.store().blocking.insert(name);
            requests.push_back(pool->request(name));
        }
        EXPECT_EQ(pool->Count(), workers);
        // The first one ends (its requester lets go: the call is aborted).
        const QString firstKey = requests[0].worker->Key();
        requests[0].worker->ReleaseRef();
        ASSERT_TRUE(pumpUntil([&] { return requests[0].ticket->ended(); }));
        pumpFor(10);
        EXPECT_EQ(pool->Count(), workers == 13 ? 12 : 12);
        const bool stays = std::any_of(pool->workers().begin(), pool->workers().end(),
                                       [&](const auto& w) { return w->Key() == firstKey; });
        EXPECT_EQ(stays, workers == 12);
        if (workers == 12) {
            fake.store().put(u"next.png"_qs, "n");
            auto next = pool->GetFile(u"next.png"_qs);
            EXPECT_EQ(next->Key(), firstKey);
            EXPECT_EQ(pool->Count(), 12);
        }
        pool->CancelAll();
    }
}

TEST_F(RemoteFetch, AtMostTwelveCallsRunAtOnceAndEveryNameEnds)
{
    std::vector<RemoteFileGetPool::Request> requests;
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("n%1.png").arg(i);
        fake.store().put(name, name.toLatin1());
        fake.store().blocking.insert(name);
        requests.push_back(pool->request(name));
        EXPECT_TRUE(requests.back().worker->IsBusy());
    }
    ASSERT_TRUE(fake.store().awaitRunning(12));
    pumpFor(50);
    EXPECT_EQ(fake.store().running.load(), 12);
    EXPECT_EQ(fake.store().callCount(), 12);
    // One ends: the 13th starts, in request order.
    fake.store().blocking.clear();
    requests[0].worker->ReleaseRef();
    ASSERT_TRUE(pumpUntil([&] { return fake.store().callCount() >= 13; }));
    EXPECT_EQ(fake.store().calls[12], "n12.png");
    // Let the rest go by aborting each running call through its last requester.
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& r : requests)
            if (!r.ticket->ended() && r.worker->File() == r.ticket->name() && fake.store().running.load() > 0)
                r.worker->ReleaseRef();
        return std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r.ticket->ended(); });
    }));
    EXPECT_LE(fake.store().maxRunning.load(), 12);
    EXPECT_EQ(poolOvers(), 20);
}

// A worker that ends idle passes its thread, client and all, to the next
// worker of the pool; the waiting calls still go in request order.
TEST_F(RemoteFetch, WaitingCallsGoInRequestOrderOnTheThreadsOfEndedWorkers)
{
    std::vector<RemoteFileGetPool::Request> requests;
    for (int i = 0; i < 16; ++i) {
        const QString name = QStringLiteral("o%1.png").arg(i);
        fake.store().put(name, name.toLatin1());
        fake.store().blocking.insert(name);
        requests.push_back(pool->request(name));
    }
    ASSERT_TRUE(fake.store().awaitRunning(12));
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Its last requester lets go and nobody keeps the worker.
        requests[k].worker->ReleaseRef();
        requests[k].worker = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return fake.store().callCount() == 13 + k; }));
        pumpFor(10);
        {
            std::lock_guard lock(fake.store().mutex);
            EXPECT_EQ(fake.store().calls[12 + k], QStringLiteral("o%1.png").arg(12 + k));
        }
        // The first waiting call needs a thread of its own: the ended worker
        // still holds its thread while its end is raised. Each later one
        // takes the thread, client and all, of the worker that ended before.
        EXPECT_EQ(fake.store().clientsMade.load(), 13);
    }
    for (auto& r : requests)
        if (r.worker) r.worker->Cancel();
    ASSERT_TRUE(pumpUntil([&] { return fake.store().running.load() == 0; }));
    EXPECT_TRUE(requests[0].ticket->ended());
    EXPECT_EQ(requests[0].ticket->outcome().number, kFetchAborted);
}

// A burst of names keeps no more threads than may run at once and one more,
// and each requester gets its own name's copy. The pool's end ends them all.
TEST_F(RemoteFetch, ABurstOfNamesRunsOnTheThreadsOfEndedWorkers)
{
    std::vector<std::shared_ptr<FetchTicket>> tickets;
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("burst\\p%1.png").arg(i);
        fake.store().put(name, name.toUtf8());
        fake.store().delayMs[name] = 1 + i % 3;
        tickets.push_back(pool->request(name).ticket);
    }
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(tickets.begin(), tickets.end(), [](const auto& t) { return t->ended(); });
    }));
    for (const auto& ticket : tickets) {
        EXPECT_EQ(ticket->outcome().number, 0);
        EXPECT_EQ(ticket->outcome().path, pool->cacheFileOf(ticket->name()));
        EXPECT_EQ(testsupport::fileBytes(ticket->outcome().path), ticket->name().toUtf8());
    }
    EXPECT_EQ(poolOvers(), 60);
    EXPECT_EQ(pool->Count(), RemoteFileGetPool::kIdleLimit);
    EXPECT_LE(fake.store().clientsMade.load(), RemoteFileGetPool::kRunningFetchLimit + 1);
    EXPECT_GT(fake.store().liveClients.load(), 0);
    pool = nullptr;
    EXPECT_EQ(fake.store().liveClients.load(), 0);
}

TEST_F(RemoteFetch, ReleaseRef)
{
    fake.store().put(u"a.png"_qs, "A");
    fake.store().blocking.insert(u"a.png"_qs);
    auto idle = pool->GetFile(u"a.png"_qs);
    // 1 -> 0 during a fetch aborts the call, and Over reports the error.
    ASSERT_TRUE(fake.store().awaitRunning(1));
    EXPECT_EQ(idle->ReleaseRef(), 0);
    EXPECT_EQ(idle->ReleaseRef(), 0);
    ASSERT_TRUE(pumpUntil([&] { return poolOvers() == 1; }));
    EXPECT_EQ(overs.back().number, kFetchAborted);
    EXPECT_EQ(overs.back().path, QString());
    // A new request for that name starts a new fetch.
    fake.store().blocking.clear();
    fake.store().delayMs[u"a.png"_qs] = 50;
    auto again = pool->GetFile(u"a.png"_qs);
    // Its last requester lets go inside Over: the call has ended, and the
    // worker's next fetch is not aborted by it.
    again->eventSource().connect([&](const QString&, pw::Args&) { again->ReleaseRef(); });
    ASSERT_TRUE(pumpUntil([&] { return poolOvers() == 2; }));
    EXPECT_EQ(overs.back().number, 0);
    // An abort while idle is forgotten too.
    again->ReleaseRef();
    again->Cancel();
    auto third = pool->GetFile(u"a.png"_qs);
    ASSERT_TRUE(pumpUntil([&] { return poolOvers() == 3; }));
    EXPECT_EQ(overs.back().number, 0);
    EXPECT_EQ(testsupport::fileBytes(overs.back().path), "A");
}

TEST_F(RemoteFetch, ClearWhileBusyChangesNothingAndGetFileClearsTheLastResults)
{
    fake.store().delayMs[u"missing.png"_qs] = 0;
    auto worker = pool->GetFile(u"missing.png"_qs);
    ASSERT_TRUE(pumpUntil([&] { return !worker->IsBusy(); }));
    EXPECT_EQ(worker->LastErrNumber(), 1511);
    fake.store().put(u"b.png"_qs, "B");
    fake.store().blocking.insert(u"b.png"_qs);
    worker->GetFile(u"b.png"_qs);
    EXPECT_EQ(worker->LastErrNumber(), 0);
    EXPECT_EQ(worker->LastErrString(), QString());
    worker->Clear();
    EXPECT_EQ(worker->File(), "b.png");
    worker->ReleaseRef();
    ASSERT_TRUE(pumpUntil([&] { return !worker->IsBusy(); }));
}

TEST_F(RemoteFetch, ACancelledFetchIsNeverReported)
{
    fake.store().put(u"a.png"_qs, "A");
    fake.store().put(u"b.png"_qs, "B");
    auto worker = pool->GetFile(u"b.png"_qs);
    ASSERT_TRUE(pumpUntil([&] { return poolOvers() == 1; }));
    fake.store().blockInTimeQuery.insert(u"a.png"_qs);
    const auto request = pool->request(u"a.png"_qs);
    ASSERT_EQ(request.worker.get(), worker.get());
    // As the fetch started (an aborted call reported would set 2006).
    const QString lastResult = worker->LastResult();
    ASSERT_TRUE(fake.store().awaitRunning(1));
    pool->CancelAll();
    EXPECT_EQ(request.ticket->state(), FetchTicket::State::Cancelled);
    // Until the aborted call has ended, nobody joins it or gets it.
    EXPECT_TRUE(worker->IsBusy());
    const auto other = pool->request(u"a.png"_qs);
    EXPECT_NE(other.worker.get(), worker.get());
    other.worker->Cancel();
    ASSERT_TRUE(pumpUntil([&] { return !worker->IsBusy(); }));
    pumpFor(20);
    EXPECT_EQ(poolOvers(), 1);
    EXPECT_EQ(worker->LastResult(), lastResult);
    EXPECT_EQ(worker->LastErrNumber(), 0);
}

TEST_F(RemoteFetch, CancelAllCancelsEveryFetchInListOrder)
{
    std::vector<RemoteFileGetPool::Request> requests;
    QStringList cancelled;
    for (int i = 0; i < 14; ++i) {
        const QString name = QStringLiteral("c%1.png").arg(i);
        fake.store().put(name, "c");
        fake.store().blocking.insert(name);
        requests.push_back(pool->request(name));
        requests.back().ticket->onEnd([&cancelled](const FetchTicket& t) {
            if (t.state() == FetchTicket::State::Cancelled) cancelled << t.name();
        });
    }
    ASSERT_TRUE(fake.store().awaitRunning(12));
    QStringList listed;
    for (const auto& worker : pool->workers()) listed << worker->File();
    pool->CancelAll();
    // Twelve calls were under way and two waited for their turn.
    EXPECT_EQ(cancelled, listed);
    EXPECT_EQ(cancelled.size(), 14);
    ASSERT_TRUE(pumpUntil([&] {
        return std::none_of(requests.begin(), requests.end(), [](const auto& r) { return r.worker->IsBusy(); });
    }));
    pumpFor(20);
    EXPECT_EQ(poolOvers(), 0);
    EXPECT_EQ(fake.store().callCount(), 12);
}

TEST_F(RemoteFetch, RefusedNamesAndMissingClientsEndWith1005AfterGetFile)
{
    for (const QString& name : {QString(), u"..\\x.png"_qs, u"C:\\x.png"_qs, u"a\tb.png"_qs}) {
        SCOPED_TRACE(name.toStdString());
        overs.clear();
        auto worker = pool->GetFile(name);
        watch(worker);
        EXPECT_TRUE(worker->IsBusy());
        EXPECT_TRUE(overs.empty());
        ASSERT_TRUE(pumpUntil([&] { return poolOvers() == 1; }));
        EXPECT_EQ(overs.front().number, kFetchFailed);
        EXPECT_EQ(overs.front().text, "获取文件失败");
        EXPECT_EQ(overs.front().path, QString());
        EXPECT_FALSE(worker->IsBusy());
    }
    EXPECT_EQ(fake.store().callCount(), 0);

    fake.store().clientFails = true;
    auto failing = modCreator::NewRemoteFileGetPool(QString(), cache.path(), u"h"_qs, 1);
    for (int i = 0; i < 2; ++i) {
        const auto request = failing->request(u"a.png"_qs);
        ASSERT_TRUE(pumpUntil([&] { return request.ticket->ended(); }));
        EXPECT_EQ(request.ticket->outcome().number, kFetchFailed);
    }
    EXPECT_EQ(fake.store().callCount(), 0);
}

TEST_F(RemoteFetch, AMissingCacheFolderEndsEveryFetchEmpty)
{
    fake.store().put(u"a.png"_qs, "A");
    auto lost = modCreator::NewRemoteFileGetPool(QString(), cache.path() + u"/gone"_qs, u"h"_qs, 1);
    const auto request = lost->request(u"a.png"_qs);
    ASSERT_TRUE(pumpUntil([&] { return request.ticket->ended(); }));
    EXPECT_EQ(request.ticket->outcome().path, QString());
    EXPECT_EQ(request.ticket->outcome().number, 0);
}

TEST_F(RemoteFetch, AFetchEndingAfterItsPoolRaisesTheWorkersOverOnly)
{
    fake.store().put(u"a.png"_qs, "A");
    fake.store().delayMs[u"a.png"_qs] = 50;
    auto worker = pool->GetFile(u"a.png"_qs);
    watch(worker);
    pool = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return !overs.empty(); }));
    pumpFor(20);
    ASSERT_EQ(overs.size(), 1u);
    EXPECT_EQ(overs[0].source, "worker");
}

TEST_F(RemoteFetch, ReleasingEveryReferenceDuringABlockingFetchEndsTheThread)
{
    fake.store().put(u"a.png"_qs, "A");
    fake.store().blocking.insert(u"a.png"_qs);
    auto worker = pool->GetFile(u"a.png"_qs);
    ASSERT_TRUE(fake.store().awaitRunning(1));
    pool = nullptr;
    worker = nullptr;
    // The worker's end aborted the call and waited for its thread.
    EXPECT_EQ(fake.store().running.load(), 0);
}

TEST_F(RemoteFetch, TheCacheRule)
{
    struct Row {
        const char* name;
        std::function<void(fakestore::Store&)> script;
        bool handedOut;
        int32_t number;
        bool downloads;
    };
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    const Row rows[] = {
        {"the store answers the copy's time", [](fakestore::Store&) {}, true, 0, false},
        {"the store cannot be reached", [](fakestore::Store& s) { s.reachable = false; }, true, 0, false},
        {"the file was deleted", [](fakestore::Store& s) { s.files.clear(); }, false, 1511, true},
        {"the ticket is refused",
         [](fakestore::Store& s) { s.refused = {70, QStringLiteral("远程服务器：未登录或登录已过期")}; }, false, 70, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto store = std::make_shared<fakestore::Store>();
        fakestore::Installed installed(store);
        QTemporaryDir folder;
        auto pool = modCreator::NewRemoteFileGetPool(QString(), folder.path(), u"h"_qs, 1);
        store->put(u"a.png"_qs, "new", old);
        const auto first = pool->request(u"a.png"_qs);
        ASSERT_TRUE(pumpUntil([&] { return first.ticket->ended(); }));
        const QString copy = first.ticket->outcome().path;
        ASSERT_EQ(testsupport::fileBytes(copy), "new");
        store->downloads = 0;
        row.script(*store);
        const auto second = pool->request(u"a.png"_qs);
        ASSERT_TRUE(pumpUntil([&] { return second.ticket->ended(); }));
        EXPECT_EQ(second.ticket->outcome().path, row.handedOut ? copy : QString());
        EXPECT_EQ(second.ticket->outcome().number, row.number);
        EXPECT_EQ(store->downloads, row.downloads ? 1 : 0);
        EXPECT_EQ(testsupport::fileBytes(copy), "new");
    }
    // An abort during the time query hands nothing out.
    auto store = std::make_shared<fakestore::Store>();
    fakestore::Installed installed(store);
    QTemporaryDir folder;
    auto pool = modCreator::NewRemoteFileGetPool(QString(), folder.path(), u"h"_qs, 1);
    store->put(u"a.png"_qs, "x");
    store->blockInTimeQuery.insert(u"a.png"_qs);
    const auto request = pool->request(u"a.png"_qs);
    ASSERT_TRUE(store->awaitRunning(1));
    request.worker->ReleaseRef();
    ASSERT_TRUE(pumpUntil([&] { return request.ticket->ended(); }));
    EXPECT_EQ(request.ticket->outcome().path, QString());
    EXPECT_EQ(request.ticket->outcome().number, kFetchAborted);
}

#ifdef PW_FETCH_CLIENT_PLUGIN
// The production seam: the worker host makes the plug-in's FTPClient by
// class loading on a thread of its own, and the fetch calls it by name.
TEST(RemoteFetchSeam, TheFileStoreClientRunsThroughTheWorkerHost)
{
    testsupport::ScopedGuiApp app;
    QTemporaryDir cache;
    const QString library = QDir(keelbase::modCreateObj::libraryFolder()).filePath(QStringLiteral(PW_FETCH_CLIENT_PLUGIN));
    auto pool = modCreator::NewRemoteFileGetPool(library, cache.path(), u"127.0.0.1"_qs, 22222);
    const auto found = pool->request(u"docs\\logo.png"_qs);
    const auto missing = pool->request(u"missing.png"_qs);
    ASSERT_TRUE(pumpUntil([&] { return found.ticket->ended() && missing.ticket->ended(); }));
    EXPECT_EQ(found.ticket->outcome().number, 0) << found.ticket->outcome().text.toStdString();
    EXPECT_EQ(found.ticket->outcome().path, pool->cacheFileOf(u"docs\\logo.png"_qs));
    EXPECT_EQ(found.worker->FileCache(), QString());  // idle again
    EXPECT_EQ(testsupport::fileBytes(found.ticket->outcome().path), "served docs\\logo.png");
    EXPECT_EQ(missing.ticket->outcome().number, 1511);
    EXPECT_TRUE(missing.ticket->outcome().path.isEmpty());
    // A library that is not ours in the folder, or none: every fetch fails with 1005.
    auto none = modCreator::NewRemoteFileGetPool(cache.path() + u"/nothing.so"_qs, cache.path(), u"h"_qs, 1);
    const auto failed = none->request(u"a.png"_qs);
    ASSERT_TRUE(pumpUntil([&] { return failed.ticket->ended(); }));
    EXPECT_EQ(failed.ticket->outcome().number, kFetchFailed);
}
#endif
