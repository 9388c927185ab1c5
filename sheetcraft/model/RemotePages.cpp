// The readers of remote pages and the wait on one fetch (modCreator.h).

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/RemoteNames.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/StopWait.h"
#include "keelbase/runtime/WorkerHost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace sheetcraft::modCreator {

namespace {

constexpr int kFetchWaitLimitMs = 60000;
int fetchWaitLimit = kFetchWaitLimitMs;

constexpr int32_t kTimedOut = 2013;

}  // namespace

int fetchWaitLimitMs() { return fetchWaitLimit; }

void setFetchWaitLimitMs(int ms) { fetchWaitLimit = ms > 0 ? ms : kFetchWaitLimitMs; }

FetchWait awaitFetch(const pw::Ref<RemoteFileGet>& worker, const std::shared_ptr<FetchTicket>& ticket)
{
    FetchWait wait;
    if (!worker || !ticket) return wait;
    auto stopWait = pw::makeRef<keelbase::StopWait>();
    QElapsedTimer clock;
    clock.start();
    const int limit = fetchWaitLimitMs();
    do {
        stopWait->Wait(10);
    } while (!ticket->ended() && clock.elapsed() < limit);
    if (!ticket->ended()) {
        worker->Cancel();
        worker->Clear();
        wait.number = kTimedOut;
        wait.text = QStringLiteral("连接超时。");
        return wait;
    }
    worker->Clear();
    if (ticket->state() == FetchTicket::State::Cancelled) {
        wait.text = QStringLiteral("获取文件已取消");
        return wait;
    }
    const FetchOutcome& outcome = ticket->outcome();
    wait.path = outcome.path;
    wait.number = outcome.number;
    wait.text = outcome.text;
    wait.delivered = !outcome.path.isEmpty();
    if (!wait.delivered && wait.text.isEmpty()) wait.text = fetchFailedText();
    return wait;
}

namespace {

RemotePageRead readFetched(const pw::Ref<RemoteFileGetPool>& pool, const QString& sFile,
                           const std::function<pw::Ref<DataProvider>()>& provider)
{
    RemotePageRead read;
    const RemoteFileGetPool::Request request = pool->request(sFile);
    const FetchWait wait = awaitFetch(request.worker, request.ticket);
    if (!wait.delivered) {
        read.number = wait.number;
        read.reason = wait.text;
        return read;
    }
    if (!QFileInfo(wait.path).isFile()) {
        read.reason = QStringLiteral("取得的文件不存在");
        return read;
    }
    PageFileRead page = readPageFile(wait.path, false, pw::Variant(provider()));
    if (!page.page) {
        read.reason = problemText(page);
        return read;
    }
    page.page->LetUrl(sFile);
    read.page = page.page;
    return read;
}

}  // namespace

pw::Ref<RemoteFileGetPool> NewRemoteFileGetPool(const QString& libraryFile, const QString& cacheFolder,
                                                const QString& host, int32_t port)
{
    auto pool = pw::makeRef<RemoteFileGetPool>();
    pool->Init(libraryFile, cacheFolder, host, port);
    return pool;
}

RemotePageRead readRemotePage(const QString& sHost, int32_t lPort, const QString& sFile)
{
    const QString library = QDir(keelbase::modCreateObj::libraryFolder()).filePath(QString::fromUtf16(keelbase::kFileStoreLibraryFile));
    const pw::Ref<RemoteFileGetPool> pool = NewRemoteFileGetPool(library, remoteCacheFolder(), sHost, lPort);
    return readFetched(pool, sFile, [&pool] {
        auto provider = pw::makeRef<DataProvider>();
        const QString root = uiStatic()->DataProvider()->DefaultPath();
        if (!root.isEmpty()) provider->LoadPath(root);
        provider->SetRemoteFileGetPool(pool);
        return provider;
    });
}

RemotePageRead readRemotePage(const pw::Ref<DataProvider>& provider, const QString& sFile)
{
    if (!provider || provider->Mode() != qoDataPvQoUrl || !provider->RemoteFileGetPool()) return {};
    return readFetched(provider->RemoteFileGetPool(), sFile, [&provider] { return provider; });
}

pw::Ref<Page> NewPageFromQoUrl(const QString& sHost, int32_t lPort, const QString& sFile)
{
    return readRemotePage(sHost, lPort, sFile).page;
}

pw::Ref<Page> NewPageFromDataProvider(const pw::Variant& oDataProvider, const QString& sFile)
{
    if (!oDataProvider.isObject()) return {};
    return readRemotePage(pw::refCast<DataProvider>(oDataProvider.toObject()), sFile).page;
}

}  // namespace sheetcraft::modCreator
