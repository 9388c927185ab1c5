#pragma once
// A TCP socket with the operations and events the HTTP stack relies on,
// over Qt's sockets on the event loop of the thread that made it. Events are
// raised by name through eventSource(), one at a time, on that thread:
//
//   ConnectionRequest(requestID)  a peer asks to connect to a listening control
//   Connect()                     an outgoing connection is established
//   DataArrival(bytesTotal)       bytes wait; read them with GetData
//   SendProgress(sent, remaining) sent is the running total, remaining what is queued
//   SendComplete()                once per drain: the queued bytes and any file range are out
//   Close()                       the peer closed (never after our own Close)
//   Error(number, description, scode, source, helpFile, helpContext, cancelDisplay)
//
// A ConnectionRequest that no control accepts while it is raised is closed
// at once, so a peer is never left pending.

#include "platform/Api.h"
#include "platform/Connectable.h"
#include "platform/Events.h"
#include "platform/Variant.h"

#include <memory>
#include <optional>

namespace pw::net {

class SocketControlPrivate;

class PW_PLATFORM_API SocketControl : public virtual IConnectable {
public:
    // The control's state numbers.
    enum : int16_t {
        sckClosed = 0,
        sckListening = 2,
        sckResolvingHost = 4,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9,
    };
    // The error raised by an operation at a state that does not allow it.
    static constexpr int32_t kInvalidOperation = 40020;
    static constexpr int32_t kFileBlock = 64 * 1024;
    // The kernel's queue of connections not yet accepted that Listen asks
    // for (the system's net.core.somaxconn may cut it).
    static constexpr int kListenBacklog = 1024;

    SocketControl();
    ~SocketControl() override;

    QString Name() const { return name_; }
    void LetName(const QString& name) { name_ = name; }

    int32_t LocalPort() const;
    void LetLocalPort(int32_t port);
    // The address Listen binds; 127.0.0.1 unless set.
    QString LocalAddress() const;
    void LetLocalAddress(const QString& address);
    // Starts listening on LocalAddress:LocalPort (port 0 picks a free one,
    // which LocalPort then answers); raises the socket error when it cannot.
    void Listen();
    // Takes over the connection that a ConnectionRequest offered; raises
    // kInvalidOperation for an identifier no request offers now.
    void Accept(int32_t requestID);
    // Raises DataArrival at once for bytes that already wait (a request sent
    // right behind its connect, or since the last read) rather than on a
    // later turn of the event loop.
    void ReadWaiting();

    QString RemoteHost() const;
    void LetRemoteHost(const QString& host);
    int32_t RemotePort() const;
    void LetRemotePort(int32_t port);
    QString RemoteHostIP() const;
    // Connects to RemoteHost:RemotePort; Connect or Error follows.
    void Connect();

    int16_t State() const;
    // Queues a byte array (other values are sent as their bytes) without blocking.
    void SendData(const Variant& data);
    // Queues length bytes of the file from offset (the whole file when offset
    // < 0 or length <= 0), read and written in blocks as the queue drains.
    // False, nothing sent, for a file that cannot be read or a range past its
    // end; true, nothing sent, for an empty file.
    bool SendFileRange(const QString& path, int64_t offset, int64_t length);
    // Queues head, then length bytes from offset of the open file, whose
    // descriptor it takes (closed once sent, or at once when refused); the
    // caller has checked the range against the file's size (a file that
    // shrank meanwhile ends it early). False, nothing sent, when not
    // connected or while another file range is being sent.
    bool SendFileRange(const QByteArray& head, int fd, int64_t offset, int64_t length);
    // Writes the queued bytes now, as far as the connection takes them,
    // rather than on a later turn of the event loop, and reports what went
    // out (also what a send wrote straight to the kernel): SendProgress and
    // SendComplete may be raised before it returns.
    void Flush();
    // Bytes queued in memory that have not gone out yet (a file range's
    // blocks are read as the queue drains and count only once read).
    int64_t QueuedBytes() const;
    // Bytes of this connection the peer has acknowledged: all that went to
    // the kernel less what its send queue still holds.
    int64_t TakenBytes() const;
    // Up to maxLength of the bytes waiting (all of them for maxLength < 0).
    QByteArray read(qsizetype maxLength = -1);
    Variant GetData(int32_t maxLength = -1) { return Variant::fromBytes(read(maxLength)); }
    // Closes the connection or stops listening; harmless when closed. Bytes
    // still queued go out first, within the linger: a peer that has not
    // taken them by then is reset.
    void Close();
    static constexpr int32_t kCloseLingerMs = 10000;
    void LetCloseLingerMs(int32_t ms);

    EventSource& eventSource() override { return events_; }
    const MemberTable* memberTable() const override;

private:
    friend class SocketControlPrivate;
    QString name_;
    EventSource events_;
    std::unique_ptr<SocketControlPrivate> d_;
};

}  // namespace pw::net
