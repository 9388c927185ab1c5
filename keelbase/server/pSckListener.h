#pragma once
// The listening end of one running server: a pooled socket listening on
// the server's port that puts every accepted connection, on a socket of its
// own from the pool, in the charge of a new connection engine, and the list
// of those live connections with their figures. An ended connection's
// engine serves a later one when nothing else holds it. With the pool empty
// the host makes room among the connections of all the thread's servers
// (NetHost::makeRoom); when it cannot, the newcomer is closed at once (the
// socket control closes a request nobody accepts).

#include "keelbase/core/Api.h"
#include "keelbase/server/Winsock.h"
#include "keelbase/server/pSckData.h"

#include <vector>

namespace keelbase {

class NetHost;

class KEELBASE_API pSckListener : public virtual pw::Object {
public:
    ~pSckListener() override;

    // The socket comes from host's pool and goes back there.
    void fInit(NetHost& host, int32_t slot, const pw::Ref<Winsock>& socket);
    int32_t LocalPort() const { return socket_ ? socket_->LocalPort() : 0; }
    void LetLocalPort(int32_t port) { socket_->LetLocalPort(port); }
    void LetLocalAddress(const QString& address) { socket_->LetLocalAddress(address); }
    // Raises the socket's error when it cannot listen.
    void Listen();
    // Stops listening, closes every live connection and gives the sockets back.
    void CloseIt();
    bool isListening() const { return listening_; }

    int32_t fConnectedCount();
    int32_t fInUseCount();
    int32_t fClientCount();
    // Kilobytes held in memory by the working connections, to two decimals.
    double fMemoryInUse();
    // Bytes all the live connections hold against the server's memory budget.
    int64_t fHeldBytes() const;

    const std::vector<pw::Ref<pSckData>>& connections() const { return connections_; }
    // A connection that ended leaves the list; its socket goes back to the pool.
    void removeConnection(pSckData* connection);
    // Takes the connection off the list without closing it or giving its
    // socket back: a connection handed over to a client.
    void releaseConnection(pSckData* connection);

    // The connection without a whole request header that has waited longest; Nothing for none.
    pw::Ref<pSckData> longestWaiting() const;

private:
    void onConnectionRequest(int32_t requestID);
    static constexpr size_t kSpareEngines = 64;

    NetHost* host_ = nullptr;
    int32_t slot_ = -1;
    bool listening_ = false;
    pw::Ref<Winsock> socket_;
    int sinkCookie_ = 0;
    std::vector<pw::Ref<pSckData>> connections_;
    // Engines of ended connections, run again for new ones: making one (its
    // timer, its links) cost as much as reading a request.
    std::vector<pw::Ref<pSckData>> spare_;
};

}  // namespace keelbase
