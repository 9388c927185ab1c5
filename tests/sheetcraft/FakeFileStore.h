#pragma once
// An in-process stand-in for the file-store client behind the fetch's
// client seam: a store of files in memory with scripted delays, failures,
// calls that block until aborted and time-query answers, and a client per
// worker that keeps its cache by the client's rule:
//   - the copy is handed out when the store answers the copy's own time;
//   - when the store cannot be reached (2004), the copy is handed out;
//   - any other answer downloads the file; a failed download leaves the old
//     copy untouched and hands nothing out.
// An abort ends only the call under way.

#include "keelbase/runtime/StopWait.h"
#include "sheetcraft/model/RemoteFileGet.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace fakestore {

struct StoreFile {
    QByteArray bytes;
    QDateTime time;  // UTC, whole seconds
};

struct Store {
    std::mutex mutex;
    std::map<QString, StoreFile> files;
    bool reachable = true;
    std::pair<int32_t, QString> refused;                  // an error of the store's own for every call
    std::map<QString, int> delayMs;                       // before answering
    std::set<QString> blocking;                           // until aborted
    std::set<QString> blockInTimeQuery;                   // until aborted, during the time query
    std::map<QString, std::pair<int32_t, QString>> fails;  // the download's error
    std::map<QString, sheetcraft::FetchOutcome> answers;  // given as they stand
    bool clientFails = false;                             // the maker raises
    std::vector<QString> calls;                           // names, in call order
    std::vector<Qt::HANDLE> callThreads;
    int timeQueries = 0;
    int downloads = 0;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::atomic<int> clientsMade{0};  // one for each thread of the fetch
    std::atomic<int> liveClients{0};  // made and not yet destroyed
    std::condition_variable changed;  // a call started or ended

    void put(const QString& name, const QByteArray& bytes,
             const QDateTime& time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC))
    {
        std::lock_guard lock(mutex);
        files[name] = {bytes, time};
    }
    int callCount()
    {
        std::lock_guard lock(mutex);
        return int(calls.size());
    }
    // Blocks this thread until n calls are under way (or the patience ran out).
    bool awaitRunning(int n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return running.load() >= n; });
    }
};

class Client : public sheetcraft::RemoteFileClient {
public:
    explicit Client(std::shared_ptr<Store> store) : store_(std::move(store))
    {
        ++store_->clientsMade;
        ++store_->liveClients;
    }
    ~Client() override { --store_->liveClients; }

    void start(const QString& cacheFolder, const QString&, const QString& host, int32_t port) override
    {
        if (!QFileInfo(cacheFolder).isDir()) return;
        folder_ = cacheFolder.endsWith(u'/') ? cacheFolder : cacheFolder + u'/';
        host_ = host;
        port_ = port;
    }

    sheetcraft::FetchOutcome getFile(const QString& name, uint64_t call) override
    {
        if (folder_.isEmpty()) return {};
        {
            std::lock_guard lock(store_->mutex);
            store_->calls.push_back(name);
            store_->callThreads.push_back(QThread::currentThreadId());
        }
        {
            std::lock_guard lock(mutex_);
            call_ = call;
        }
        const int now = ++store_->running;
        int seen = store_->maxRunning.load();
        while (now > seen && !store_->maxRunning.compare_exchange_weak(seen, now)) {
        }
        store_->changed.notify_all();
        sheetcraft::FetchOutcome outcome = answer(name);
        {
            std::lock_guard lock(mutex_);
            call_ = 0;
        }
        --store_->running;
        store_->changed.notify_all();
        return outcome;
    }

    // Ends that call, whether it has begun here or is about to; an abort of
    // any other call is forgotten.
    void abort(uint64_t call) override
    {
        std::lock_guard lock(mutex_);
        aborted_ = call;
        wake_.notify_all();
    }

private:
    // Waits ms (or until aborted, for ms < 0); true when aborted.
    bool waitAborted(int ms)
    {
        std::unique_lock lock(mutex_);
        if (ms < 0) {
            wake_.wait(lock, [&] { return aborted_ == call_; });
            return true;
        }
        return wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return aborted_ == call_; });
    }
    static sheetcraft::FetchOutcome abortedOutcome()
    {
        return {{}, sheetcraft::kFetchAborted, sheetcraft::fetchAbortedText()};
    }

    sheetcraft::FetchOutcome answer(const QString& name)
    {
        int delay = 0;
        bool blocks = false, blocksInQuery = false, reachable = true;
        std::pair<int32_t, QString> refused, fails;
        std::optional<StoreFile> file;
        std::optional<sheetcraft::FetchOutcome> given;
        {
            std::lock_guard lock(store_->mutex);
            if (auto it = store_->delayMs.find(name); it != store_->delayMs.end()) delay = it->second;
            blocks = store_->blocking.count(name) > 0;
            blocksInQuery = store_->blockInTimeQuery.count(name) > 0;
            reachable = store_->reachable;
            refused = store_->refused;
            if (auto it = store_->fails.find(name); it != store_->fails.end()) fails = it->second;
            if (auto it = store_->files.find(name); it != store_->files.end()) file = it->second;
            if (auto it = store_->answers.find(name); it != store_->answers.end()) given = it->second;
            ++store_->timeQueries;
        }
        if (given) return *given;
        if (blocks && waitAborted(-1)) return abortedOutcome();
        if (delay > 0 && waitAborted(delay)) return abortedOutcome();
        const QString path = folder_ + sheetcraft::remoteCacheName(host_, port_, name);
        const QFileInfo copy(path);
        // The time query.
        if (blocksInQuery && waitAborted(-1)) return abortedOutcome();
        if (!reachable) {
            if (copy.isFile()) return {path, 0, {}};
            return {{}, 2004, QStringLiteral("无法连接到远程主机。")};
        }
        if (refused.first == 0 && file && copy.isFile() &&
            copy.lastModified().toSecsSinceEpoch() == file->time.toSecsSinceEpoch())
            return {path, 0, {}};
        // The download.
        {
            std::lock_guard lock(store_->mutex);
            ++store_->downloads;
        }
        if (refused.first != 0) return {{}, refused.first, refused.second};
        if (fails.first != 0) return {{}, fails.first, fails.second};
        if (!file) return {{}, 1511, QStringLiteral("远程服务器：") + name + QStringLiteral("不存在")};
        const QString temporary = path + QStringLiteral(".part");
        QFile out(temporary);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {{}, 1005, sheetcraft::fetchFailedText()};
        out.write(file->bytes);
        out.flush();
        out.setFileTime(file->time, QFileDevice::FileModificationTime);
        out.close();
        QFile::remove(path);
        QFile::rename(temporary, path);
        return {path, 0, {}};
    }

    std::shared_ptr<Store> store_;
    QString folder_, host_;
    int32_t port_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t call_ = 0;
    uint64_t aborted_ = 0;
};

// Processes this thread's events until done() holds; false after 20 s.
inline bool pumpUntil(const std::function<bool()>& done, int patienceMs = 20000)
{
    auto wait = pw::makeRef<keelbase::StopWait>();
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > patienceMs) return false;
        wait->Wait(2);
    }
    return true;
}

inline void pumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    pumpUntil([&] { return clock.elapsed() >= ms; });
}

inline sheetcraft::RemoteFileClientMaker makerFor(std::shared_ptr<Store> store)
{
    return [store](const QString&) -> std::unique_ptr<sheetcraft::RemoteFileClient> {
        {
            std::lock_guard lock(store->mutex);
            if (store->clientFails) pw::raise(429, QStringLiteral("FTPClient"), QStringLiteral("cannot create"));
        }
        return std::make_unique<Client>(store);
    };
}

// Installs the fake for the pools made in its scope.
class Installed {
public:
    explicit Installed(std::shared_ptr<Store> store = std::make_shared<Store>())
        : store_(std::move(store)), previous_(sheetcraft::setRemoteFileClientMaker(makerFor(store_)))
    {
    }
    ~Installed() { sheetcraft::setRemoteFileClientMaker(previous_); }
    Store& store() { return *store_; }
    std::shared_ptr<Store> shared() { return store_; }

private:
    std::shared_ptr<Store> store_;
    sheetcraft::RemoteFileClientMaker previous_;
};

}  // namespace fakestore
