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
// GiveBackSocket closes a control and appends it.

#include "keelbase/core/Api.h"
#include "keelbase/server/ServerLimits.h"
#include "keelbase/server/Winsock.h"

#include <deque>

namespace keelbase {

class KEELBASE_API NetHost {
public:
    static constexpr int32_t kDefaultPoolSize = 50;
    static constexpr int32_t kPoolFull = 1002;

    NetHost();
    ~NetHost();
    NetHost(const NetHost&) = delete;
    NetHost& operator=(const NetHost&) = delete;

    // The calling thread's host.
    static NetHost& current();

    bool SocketsPoolInitialized() const { return poolMade_; }
    // Makes the pool of count controls, once; a negative count does nothing.
    void InitialSocketsPool(int32_t count);
    // The free controls; 0 before the pool exists.
    int32_t GetFreeCount() const { return int32_t(free_.size()); }
    // A free control; raises 1002 when none is free.
    pw::Ref<Winsock> GetSocket();
    // Closes the control and puts it back; Nothing does nothing.
    void GiveBackSocket(const pw::Ref<Winsock>& socket);

    // The limits of connections without a server.
    ServerLimits& defaultLimits() { return defaultLimits_; }

private:
    bool poolMade_ = false;
    bool pickFirst_ = false;
    std::deque<pw::Ref<Winsock>> free_;
    ServerLimits defaultLimits_;
};

}  // namespace keelbase
