#include "keelbase/server/pSckListener.h"

#include "keelbase/runtime/Reported.h"
#include "keelbase/server/NetHost.h"

#include <cmath>

namespace keelbase {

pSckListener::~pSckListener()
{
    if (socket_ && sinkCookie_) socket_->eventSource().disconnect(sinkCookie_);
}

void pSckListener::fInit(NetHost& host, int32_t slot, const pw::Ref<Winsock>& socket)
{
    host_ = &host;
    slot_ = slot;
    socket_ = socket;
    sinkCookie_ = socket_->eventSource().connect([this](const QString& event, pw::Args& args) {
        if (event != u"ConnectionRequest" || args.empty()) return;
        pw::Ref<pSckListener> self(this);
        runReported(u"Accepting a connection"_qs, [&] { onConnectionRequest(args[0].toLong()); });
    });
}

void pSckListener::Listen()
{
    socket_->Listen();
    listening_ = true;
}

void pSckListener::onConnectionRequest(int32_t requestID)
{
    // With the pool empty, the connection of any server on the thread that
    // has waited longest without a request in progress makes room: slow and
    // idle peers cannot keep a newer client out, of this server or another.
    // With none such nobody accepts, and the socket control closes the request.
    if (host_->GetFreeCount() == 0 && !host_->makeRoom()) return;
    pw::Ref<Winsock> socket = host_->GetSocket();
    pw::Ref<pSckData> connection;
    while (!connection && !spare_.empty()) {
        connection = std::move(spare_.back());
        spare_.pop_back();
        // Only one nobody else holds (a handler that kept it, a test) is run again.
        if (connection->refCount() != 1 || connection->IsInUse()) connection = nullptr;
    }
    if (!connection) connection = pw::makeRef<pSckData>();
    connection->fInit(pSckData::kServer, slot_, socket, nullptr, pw::Ref<pSckListener>(this));
    try {
        socket->Accept(requestID);
    } catch (...) {
        connection = nullptr;
        host_->GiveBackSocket(socket);
        throw;
    }
    connections_.push_back(std::move(connection));
    // A request already there is read now: it costs no extra turn of the
    // event loop, and a connection with its request whole is never the one
    // shed for a newcomer, even when many arrive at once.
    socket->ReadWaiting();
}

pw::Ref<pSckData> pSckListener::longestWaiting() const
{
    pw::Ref<pSckData> found;
    for (const pw::Ref<pSckData>& c : connections_) {
        const pSckData::MessageState state = c->messageState();
        if (state != pSckData::kIdle && state != pSckData::kHeader) continue;
        if (!found || c->waitingSince() < found->waitingSince()) found = c;
    }
    return found;
}

void pSckListener::removeConnection(pSckData* connection)
{
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() != connection) continue;
        const pw::Ref<pSckData> kept = *it;
        connections_.erase(it);
        if (auto socket = pw::refCast<Winsock>(kept->fSocket())) host_->GiveBackSocket(socket);
        if (spare_.size() < kSpareEngines) spare_.push_back(kept);
        return;
    }
}

void pSckListener::releaseConnection(pSckData* connection)
{
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() != connection) continue;
        connections_.erase(it);
        return;
    }
}

void pSckListener::CloseIt()
{
    if (!listening_) return;
    if (sinkCookie_) socket_->eventSource().disconnect(sinkCookie_);
    sinkCookie_ = 0;
    socket_->Close();
    host_->GiveBackSocket(socket_);
    socket_ = nullptr;
    // Each connection leaves the list as it closes.
    const std::vector<pw::Ref<pSckData>> live = connections_;
    for (const pw::Ref<pSckData>& connection : live) connection->CloseIt();
    spare_.clear();
    listening_ = false;
}

int32_t pSckListener::fConnectedCount()
{
    if (!listening_) return 0;
    return int32_t(std::count_if(connections_.begin(), connections_.end(),
                                 [](const pw::Ref<pSckData>& c) { return c->State() == 7; }));
}

int32_t pSckListener::fInUseCount()
{
    if (!listening_) return 0;
    return int32_t(std::count_if(connections_.begin(), connections_.end(),
                                 [](const pw::Ref<pSckData>& c) { return c->IsInUse(); }));
}

int32_t pSckListener::fClientCount()
{
    return int32_t(std::count_if(connections_.begin(), connections_.end(), [](const pw::Ref<pSckData>& c) {
        return c->UseFor() == pSckData::kClient && c->State() == 7;
    }));
}

int64_t pSckListener::fHeldBytes() const
{
    int64_t bytes = 0;
    for (const pw::Ref<pSckData>& c : connections_) bytes += c->heldBytes();
    return bytes;
}

double pSckListener::fMemoryInUse()
{
    if (!listening_) return 0;
    int64_t bytes = 0;
    for (const pw::Ref<pSckData>& c : connections_) {
        if (c->MemoryType() == 0 && c->IsOnWork()) bytes += c->LengthRcved();
    }
    return std::round(double(bytes) / 1024.0 * 100.0) / 100.0;
}

}  // namespace keelbase
