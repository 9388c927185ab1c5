#pragma once
// The socket a connection engine runs on: the connection a response sends
// through, plus reading what arrived, the peer's address, connecting, and
// the control's events (see pw::net::SocketControl for their arguments).
// The pooled Winsock implements it; the engine's tests and its fuzz target
// drive a fake by hand.

#include "keelbase/core/Api.h"
#include "keelbase/http/IHTTPConnection.h"
#include "platform/Connectable.h"

namespace keelbase {

class KEELBASE_API ISocketLink : public IHTTPConnection, public virtual pw::IConnectable {
public:
    // Up to maxLength of the bytes waiting (all of them for maxLength < 0).
    virtual QByteArray read(qsizetype maxLength) = 0;
    virtual QString RemoteHost() = 0;
    virtual void LetRemoteHost(const QString& host) = 0;
    virtual QString RemoteHostIP() = 0;
    virtual int32_t RemotePort() = 0;
    virtual void LetRemotePort(int32_t port) = 0;
    virtual void Connect() = 0;
    // Bytes queued in memory that have not gone out yet.
    virtual int64_t queuedBytes() { return 0; }
    // Bytes of this connection the peer has acknowledged so far.
    virtual int64_t takenBytes() { return 0; }
    // Writes what is queued now, as far as the connection takes it, rather
    // than on a later turn of the event loop; its events may come before
    // this returns.
    virtual void flush() {}
};

}  // namespace keelbase
