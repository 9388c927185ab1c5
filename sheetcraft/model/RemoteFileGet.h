#pragma once
// The remote fetch: copies files of the remote file store into the local
// cache folder on worker threads, so the user-interface thread never waits
// for the network.
//
// RemoteFileGet is one fetch worker with one thread of its own, on which
// its file-store client runs; it fetches one file at a time. A worker that
// ends idle hands its thread, client and all, to the next worker of its
// pool that needs one, so a burst of names starts few threads. A
// RemoteFileGetPool keeps the workers of one server and one cache folder,
// hands a worker to each requested name and lets requests of one running
// name share its fetch. Both live on the thread that made the pool: every
// event and every handler runs there, and work crosses to a worker's thread
// only by queued calls.
//
// Inside, every started fetch has one FetchTicket, shared by everyone who
// joins it; it ends exactly once, finished or cancelled. The readers, the
// pictures and the program's resource save follow their ticket and never
// read a worker's last result after the fact.
//
// At most kRunningFetchLimit fetches of one pool run at once: a further
// request gets a worker that reads busy and sends its call, in request
// order, when a running fetch ends; it takes a thread only then.

#include "platform/Connectable.h"
#include "platform/Object.h"
#include "sheetcraft/Api.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace sheetcraft {

class RemoteFileGetPool;
struct FetchThread;
struct FetchPoolState;

// The error of a fetch that could not start: a refused name, or a worker
// whose client could not be made.
inline constexpr int32_t kFetchFailed = 1005;
SHEETCRAFT_API QString fetchFailedText();  // "获取文件失败"
// The error of a call ended by an abort, the transport's own.
inline constexpr int32_t kFetchAborted = 2006;
SHEETCRAFT_API QString fetchAbortedText();

// What a finished call of the client gives: the local path, or a numbered
// error (number 0 means none; an empty path with no error means no copy).
struct FetchOutcome {
    QString path;
    int32_t number = 0;
    QString text;
};

// What a worker needs of the file-store client. start and getFile run on the
// worker's own thread, one call at a time, each with a number of its own;
// abort may be called from any thread and ends only the call of that number,
// when it is under way or has been handed to getFile and not yet ended (the
// worker asks for nothing else, so an abort never reaches another call).
class SHEETCRAFT_API RemoteFileClient {
public:
    virtual ~RemoteFileClient();
    virtual void start(const QString& cacheFolder, const QString& userFolder, const QString& host, int32_t port) = 0;
    virtual FetchOutcome getFile(const QString& name, uint64_t call) = 0;
    virtual void abort(uint64_t call) = 0;
};

// Makes a worker's client on the worker's thread, given the worker's key;
// raises when it cannot be made.
using RemoteFileClientMaker = std::function<std::unique_ptr<RemoteFileClient>(const QString& key)>;

// The client "FTPClient" of the file-store library file (in the program's
// library folder) through the worker-thread host.
SHEETCRAFT_API RemoteFileClientMaker fileStoreClientMaker(const QString& libraryFile);
// For tests: the maker every pool made afterwards uses (an empty function
// restores the file-store client); answers the one it replaces.
SHEETCRAFT_API RemoteFileClientMaker setRemoteFileClientMaker(RemoteFileClientMaker maker);

// One started fetch. Ends exactly once: finished with the outcome, or
// cancelled. Listeners run on the pool's thread when it ends.
class SHEETCRAFT_API FetchTicket {
public:
    enum class State { Running, Finished, Cancelled };
    explicit FetchTicket(QString name) : name_(std::move(name)) {}
    State state() const { return state_; }
    bool ended() const { return state_ != State::Running; }
    const QString& name() const { return name_; }
    const FetchOutcome& outcome() const { return outcome_; }
    // Called once when the ticket ends (at once if it has ended); answers a
    // cookie for forget.
    int onEnd(std::function<void(const FetchTicket&)> listener);
    void forget(int cookie);

    // Library-internal, by the worker.
    void finish(FetchOutcome outcome);
    void cancel();

private:
    void end();

    QString name_;
    State state_ = State::Running;
    FetchOutcome outcome_;
    std::vector<std::pair<int, std::function<void(const FetchTicket&)>>> listeners_;
    int nextCookie_ = 1;
};

class SHEETCRAFT_API RemoteFileGet : public virtual pw::IConnectable {
public:
    RemoteFileGet();
    ~RemoteFileGet() override;

    QString Key() const { return key_; }
    int32_t LastErrNumber() const { return lastErrNumber_; }
    QString LastErrString() const { return lastErrString_; }
    QString LastResult() const { return lastResult_; }
    // Clears the last results; nothing while busy.
    void Clear();
    // The cache folder, always ending in "/".
    QString CachePath() const { return cachePath_; }
    QString Host() const { return host_; }
    int32_t Port() const { return port_; }
    // The current fetch; empty when idle.
    QString File() const { return file_; }
    QString FileCache() const { return fileCache_; }
    int32_t AddRef() { return ++count_; }
    // One requester less; when the last one of a running fetch lets go, the
    // call under way is aborted and the fetch ends with its error.
    int32_t ReleaseRef();
    // A fetch is under way (a cancelled one until its aborted call ended).
    bool IsBusy() const { return !file_.isEmpty() || phase_ != Phase::Idle; }
    // Starts a fetch of sFile unless busy; clears the last results first.
    void GetFile(const QString& sFile);
    // Ends the running fetch unreported: no Over, the last results unchanged.
    void Cancel();

    // Over(sThreadKey, sFile, sCacheFile, lNumber, sErr), dispatch id 1.
    pw::EventSource& eventSource() override { return events_; }
    static const pw::MemberTable& eventTable();
    const pw::MemberTable* memberTable() const override;

    // Library-internal.
    void Init(const QString& key, const pw::Ref<RemoteFileGetPool>& pool, const QString& cacheFolder,
              const QString& host, int32_t port, RemoteFileClientMaker maker, std::shared_ptr<FetchPoolState> state);
    // The ticket of the running fetch, when it is one a requester may join.
    std::shared_ptr<FetchTicket> joinableTicket() const;
    std::shared_ptr<FetchTicket> ticket() const { return ticket_; }
    // Sends the waiting call (its turn has come).
    void dispatch();

private:
    enum class Phase { Idle, Waiting, Running, Ending, Cancelled };
    void endAtOnce(uint64_t call);
    void fetchEnded(uint64_t call, FetchOutcome outcome);
    void abortCall();
    void becomeIdle();
    void releaseSlot();

    QString key_;
    QString cachePath_;
    QString host_;
    int32_t port_ = 0;
    pw::WeakRef<RemoteFileGetPool> pool_;
    RemoteFileClientMaker maker_;
    std::shared_ptr<FetchPoolState> state_;
    int32_t count_ = 0;
    QString file_;
    QString fileCache_;
    int32_t lastErrNumber_ = 0;
    QString lastErrString_;
    QString lastResult_;
    Phase phase_ = Phase::Idle;
    bool releasedToZero_ = false;
    bool holdsSlot_ = false;  // a running call counts against the pool's limit
    uint64_t call_ = 0;  // the number of the current fetch's call
    std::shared_ptr<FetchTicket> ticket_;
    std::unique_ptr<FetchThread> thread_;
    std::unique_ptr<QObject> context_;  // receives the queued ends on this thread
    pw::EventSource events_;
};

class SHEETCRAFT_API RemoteFileGetPool : public virtual pw::IConnectable {
public:
    // The most fetches of one pool that run at once.
    static constexpr int kRunningFetchLimit = 12;
    // Finished workers are dropped while the list holds more than this.
    static constexpr int kIdleLimit = 12;

    RemoteFileGetPool();
    ~RemoteFileGetPool() override;

    QString CachePath() const { return cachePath_; }
    QString Host() const { return host_; }
    int32_t Port() const { return port_; }
    int32_t Count() const { return int32_t(workers_.size()); }
    pw::Ref<RemoteFileGet> GetFile(const QString& sFile);
    void CancelAll();

    pw::EventSource& eventSource() override { return events_; }
    const pw::MemberTable* memberTable() const override;

    // Library-internal.
    void Init(const QString& libraryFile, const QString& cacheFolder, const QString& host, int32_t port);
    // The worker that fetches sFile and the ticket of that fetch.
    struct Request {
        pw::Ref<RemoteFileGet> worker;
        std::shared_ptr<FetchTicket> ticket;
    };
    Request request(const QString& sFile);
    // The cache file of a remote name: the cache folder and the cache name.
    QString cacheFileOf(const QString& sFile) const;
    // By a worker whose fetch ended: raises Over, then trims the list.
    void workerEnded(RemoteFileGet& worker, const QString& file, const QString& path, int32_t number,
                     const QString& text);
    const std::vector<pw::Ref<RemoteFileGet>>& workers() const { return workers_; }

private:
    QString cachePath_;
    QString host_;
    int32_t port_ = 0;
    RemoteFileClientMaker maker_;
    std::shared_ptr<FetchPoolState> state_;
    std::vector<pw::Ref<RemoteFileGet>> workers_;
    pw::EventSource events_;
};

// The cache file name of a remote name on that server (no folder).
SHEETCRAFT_API QString remoteCacheName(const QString& host, int32_t port, const QString& name);

}  // namespace sheetcraft
