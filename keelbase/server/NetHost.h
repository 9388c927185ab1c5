#pragma once
// The thread's host of the HTTP stack: the pool of socket controls that
// every listening, accepted and outgoing connection runs on, and the limits
// of connections without a server. One per thread, made on first use and
// ended on its own thread: when the thread's state ends, or for the
// application's thread as the application object ends.
//
// The pool is made once (InitialSocketsPool, or 50 controls on the first
// GetSocket), its controls named "Socket1", "Socket2", ... in creation order.
// GetSocket takes from the front and the back of the free list in turn;
// GiveBackSocket closes a control and appends it. Every server and client of
// the thread shares it, so room for a server's newcomer is made among all
// the servers' connections (makeRoom).
//
// It also keeps the thread's server registry: the servers in the order they
// were added, each in one of ten slots that it keeps while registered.

#include "keelbase/core/Api.h"
#include "keelbase/core/HTTPContext.h"
#include "keelbase/server/ServerLimits.h"
#include "keelbase/server/Winsock.h"

#include <array>
#include <deque>

namespace keelbase {

class HTTPServer;
class pSckData;

class KEELBASE_API NetHost : public IHTTPHost {
public:
    static constexpr int32_t kDefaultPoolSize = 50;
    static constexpr int32_t kServerSlots = 10;
    static constexpr int32_t kPoolFull = 1002;

    NetHost();
    ~NetHost() override;
    NetHost(const NetHost&) = delete;
    NetHost& operator=(const NetHost&) = delete;

    // The calling thread's host.
    static NetHost& current();

    bool SocketsPoolInitialized() const { return poolMade_; }
    // Makes the pool of count controls, once; a negative count does nothing.
    void InitialSocketsPool(int32_t count) override;
    // The free controls; 0 before the pool exists.
    int32_t GetFreeCount() override { return int32_t(free_.size()); }
    // A free control; raises 1002 when none is free.
    pw::Ref<Winsock> GetSocket();
    // Closes the control and puts it back; Nothing does nothing.
    void GiveBackSocket(const pw::Ref<Winsock>& socket);
    // With the pool empty, frees a socket for a server's newcomer by closing
    // the connection, of any server on the thread, that has waited longest
    // without a whole request header (idle, or its header unfinished). A
    // client's own connections and those busy with a request are never
    // closed. False when no socket could be freed.
    bool makeRoom();

    // The limits of connections without a server.
    ServerLimits& defaultLimits() { return defaultLimits_; }

    // Registers a new server in the first free slot; Nothing when all ten are taken.
    pw::Ref<pw::Object> AddHTTPServer(const QString& name, int32_t port, const QString& homePath,
                                      const QString& homePage) override;
    // Stops the server and frees its slot; an index that finds none does nothing.
    void RemoveServer(const pw::Variant& index) override;
    std::vector<pw::Ref<pw::Object>> servers() override;
    QStringList serverNames() override;
    int32_t IndexOfServer(const pw::Variant& index) override;
    int32_t total(Total which) override;
    double GetSizeOfMemoryInUse() override;
    QString GetMIME(const QString& s) override;
    void RegisterBatchDownload(const QString& name, const QByteArray& data) override;
    int32_t DownloaderCount() override;
    // The server in that slot; Nothing for an empty or negative one.
    pw::Ref<HTTPServer> fServerBySlot(int32_t slot) const;
    pw::Ref<HTTPContext> fContext();

    // A position in names: a 16- or 32-bit integer in range, or the first
    // name equal to a text (any case); -1 otherwise.
    static int32_t indexIn(const QStringList& names, const pw::Variant& index);

private:
    // The servers' connection that has waited longest without a whole request header; Nothing for none.
    pw::Ref<pSckData> longestWaiting() const;

    bool poolMade_ = false;
    bool pickFirst_ = false;
    std::deque<pw::Ref<Winsock>> free_;
    ServerLimits defaultLimits_;
    std::vector<pw::Ref<HTTPServer>> servers_;
    std::array<pw::Ref<HTTPServer>, kServerSlots> slots_;
};

}  // namespace keelbase
