#pragma once
// The connection engine: one per TCP connection, on either side. It reads
// each message as it arrives in any number of pieces (two zero bytes start
// a binary packet, anything else is HTTP), keeps big bodies in a private
// spool file, and then answers it (server role: the packet handlers, the
// built-in HTTP handlers, the server's servlets) or hands it to its client
// (client role). An uncompressed upload chunk goes straight into its data
// file from the first byte after its argument block.
//
// Every cap and time-out of the connection's ServerLimits is enforced, so a
// hostile peer gets a clear refusal and a closed connection, never unbounded
// memory. In the client role a reply packet's data may go into a file the
// client attached (a ranged file get) and be counted in its side record.
// A complete request is handled from a queued call, so a handler
// that waits with a nested event loop still sees this connection's Close and
// Error; bytes after a complete message (a pipelined next request) are kept
// as the start of the next one, and CR and LF bytes before a message are
// skipped. Nothing raised while a message is read escapes into the event loop.

#include "keelbase/core/Api.h"
#include "keelbase/http/HTTPRequest.h"
#include "keelbase/http/HTTPResponse.h"
#include "keelbase/http/NameValueCollection.h"
#include "keelbase/server/Packets.h"
#include "keelbase/server/ServerLimits.h"
#include "keelbase/server/SideRecord.h"
#include "keelbase/server/SocketLink.h"

#include <QFile>
#include <QTimer>

#include <memory>

namespace keelbase {

class HTTPServer;
class pSckListener;
class ExchangeLink;

// What the client role reports to the client engine that owns it, in the
// order a reply arrives.
class KEELBASE_API ISckDataClient : public virtual pw::Object {
public:
    virtual void fOnConnected() = 0;
    virtual void fOnSending(int32_t sent, int32_t remaining) = 0;
    virtual void fOnSendComplete() = 0;
    virtual void fReadyState(int32_t state) = 0;
    virtual void fAllResponseHeaders(const QString& text) = 0;
    virtual void fResponseHeaders(const pw::Ref<NameValueCollection>& headers) = 0;
    virtual void fStatus(int32_t status) = 0;
    virtual void fOnBeginReceive(int32_t contentLength) = 0;
    virtual void fOnReceiving(int32_t contentLength, int32_t received) = 0;
    virtual void fOnReceiveComplete() = 0;
    virtual void fResponseBody(const QByteArray& body) = 0;
    virtual void fOnError(int32_t number, const QString& description) = 0;
    virtual void fOnClose() = 0;
};

class KEELBASE_API pSckData : public virtual pw::Object {
public:
    enum Role : int32_t { kReleased = 0, kServer = 1, kClient = 2 };
    enum MessageState : int32_t { kIdle = 0, kHeader = 1, kBody = 2, kComplete = 3 };
    // The folder under the private temporary folder that spooled bodies go to.
    static constexpr const char16_t* kSpoolFolder = u"KeelbaseTemporaryFiles";

    pSckData();
    ~pSckData() override;

    bool IsInUse() const { return inUse_; }
    bool IsOnWork() const { return onWork_; }
    int32_t MemoryType() const { return spool_ ? 1 : 0; }
    int32_t LengthRcved() const { return int32_t(std::min<int64_t>(received_, INT32_MAX)); }
    int32_t UseFor() const { return role_; }
    int32_t State();
    QString RemoteHost();
    void LetRemoteHost(const QString& host);
    int32_t RemotePort();
    void LetRemotePort(int32_t port);
    void Connect();
    void SendData(const pw::Variant& data);
    // Closes the socket, then ends the exchange as a peer's close does.
    void CloseIt();
    // The connection becomes the transport of a client engine (role 2, no server).
    void BackspinForServer(const pw::Ref<ISckDataClient>& owner);
    // The connection serves its peer's requests (role 1, no server).
    void BackspinForClient();
    // The client a client-role engine answers: clients may share one engine.
    void fSetClientOwner(const pw::Ref<ISckDataClient>& client)
    {
        if (role_ == kClient) owner_ = client;
    }

    // Library-internal.
    void fInit(Role role, int32_t serverSlot, const pw::Ref<ISocketLink>& socket, const pw::Ref<ISckDataClient>& owner,
               const pw::Ref<pSckListener>& list);
    pw::Ref<ISocketLink> fSocket() const { return socket_; }
    void fCloseConnection() { endExchange(true); }
    // Ends the exchange without close and lets the socket go.
    void fRelease();
    // Client role, before the request goes out: the data of the reply packet
    // after its argument block go straight into data, an open file positioned
    // where they belong, and the reply's body is that block alone. side, when
    // given, is the transfer's side record positioned on the count of the
    // block being fetched: the data must start where that count ends and stay
    // within the block, and the count and the total are kept current as the
    // data are written. Without side, data is made at the announced length
    // once the reply's header is in (the caller cuts it to what arrived).
    // Any other reply (HTTP, compressed, or with more data than fit) is
    // refused with status 400 and writes nothing. Both files stay open and
    // the caller's; the exchange end lets them go. Raises 5 outside the
    // client role, during a message, or for files not open for reading and
    // writing or positions that do not fit the record; 321 for a side record
    // that does not read.
    void fSetUploadSource(std::shared_ptr<QFile> data, std::shared_ptr<QFile> side = {});
    MessageState messageState() const { return state_; }
    // When the connection last began to wait for a request header (its
    // accept, or the end of its previous exchange), in the thread's order of
    // such moments: the lowest has waited longest without sending a request.
    uint64_t waitingSince() const { return waitingSince_; }
    // What the connection holds in memory against its server's budget: the
    // message so far or its body's reservation, pipelined bytes and the
    // answer still queued.
    int64_t heldBytes();
    int32_t serverSlot() const { return serverSlot_; }
    // Server role: the current request granted control to client; once its
    // reply is out the connection becomes that client's transport.
    void fGrantControl(const pw::Ref<pw::Object>& client) { controlClient_ = client; }

    // The limits the connection enforces: its server's, else the thread's default.
    ServerLimits limits();
    // The server in the connection's slot; Nothing without one.
    pw::Ref<HTTPServer> server() const;

private:
    void onEvent(const QString& event, pw::Args& args);
    void onDataArrival(int32_t bytesTotal);
    // Takes arrived bytes into the current message and runs the reading steps.
    void take(QByteArray chunk);
    bool startMessage();
    bool readHeader();
    bool readPacketHeader();
    // The header is read: the body begins (or the message is complete).
    bool beginBody();
    void afterComplete();
    void completeServerRequest();
    void completeClientReply();
    void completePacket();
    void dispatch();
    void dispatchPacket(int32_t code, const QByteArray& payload);
    bool spoolCheck();
    // Whether a body of the current length goes to a spool file.
    bool spoolsBody();
    // The memory reading the current message's body will take at most.
    int64_t bodyCost();
    // Whether `more` bytes fit the budget beside all that the server's connections hold.
    bool withinBudget(int64_t more);
    // Data after a packet's argument block, into the upload's or the attached file.
    bool writeDirect(const QByteArray& bytes);
    // The data bytes the attached file can take from where it stands.
    int64_t attachedRoom(const ServerLimits& limits) const;
    bool writeSpool(const QByteArray& bytes);
    // A request's spooled body made into its parts, which read the spool
    // file; false when refused (too many parts, or the file cannot be read).
    bool parseSpooledBody();
    QByteArray takeBody();
    // Refuses the request with a bare status line and closes.
    void refuse(int32_t status);
    void endExchange(bool close);
    void messageReset();
    // The time-out ends ms from now (replacing any other); stopTimer ends it.
    void armTimer(int32_t ms);
    void stopTimer();
    void onTimer();
    void onTimeout();
    void onSendComplete();
    // Whether the current answer is whole (it may still be going out).
    bool answerEnded();
    pw::Ref<ISckDataClient> owner() const { return owner_.lock(); }

    bool inUse_ = false;
    Role role_ = kReleased;
    int32_t serverSlot_ = -1;
    pw::WeakRef<ISckDataClient> owner_;
    pw::WeakRef<pSckListener> list_;
    bool onWork_ = false;
    bool binary_ = false;
    bool keepAlive_ = false;
    // The current packet: its kind, whether the peer wants the reply compressed,
    // the inflated size of a compressed payload (else -1), whether its data
    // go into a file (a direct upload's or the attached one), the length of
    // the argument block that then stays in memory, and that direct upload.
    uint8_t kind_ = 0;
    bool replyCompress_ = false;
    int32_t original_ = -1;
    bool direct_ = false;
    int64_t kept_ = 0;
    // Bytes of the current request's body counted against the budget until its exchange ends.
    int64_t reserved_ = 0;
    std::unique_ptr<packets::Upload> upload_;
    // The file a client attached for the next reply's data, and its side record.
    struct AttachedFile {
        std::shared_ptr<QFile> data, side;
        std::optional<SideRecord> record;
        int32_t block = 0;  // the block the side record is positioned on
    };
    std::unique_ptr<AttachedFile> attached_;
    bool replied_ = false;
    // What the peer had acknowledged when the reply time-out was last armed
    // by the answer's progress; -1 before any.
    int64_t takenAtArm_ = -1;
    MessageState state_ = kIdle;
    uint64_t waitingSince_ = 0;
    QByteArray buffer_;
    std::unique_ptr<QFile> spool_;
    int64_t headerLength_ = 0;
    int64_t previousLength_ = 0;
    int64_t received_ = 0;
    int64_t contentLength_ = 0;
    int64_t bodyReceived_ = 0;
    // Bytes after the current message: the start of the next one.
    QByteArray surplus_;
    // Arrivals while the current message awaits its answer, after surplus_.
    std::vector<QByteArray> pipelined_;
    int64_t pipelinedBytes_ = 0;
    bool dispatched_ = false;
    pw::Ref<pw::Object> controlClient_;
    pw::Ref<HTTPRequest> request_;
    pw::Ref<HTTPResponse> response_;
    pw::Ref<IHTTPReqRes> message_;
    pw::Ref<ISocketLink> socket_;
    // What the current response sends through; cut when its exchange ends,
    // so a response kept beyond it never writes to a later peer of the socket.
    pw::Ref<ExchangeLink> link_;
    int sinkCookie_ = 0;
    // Parent of the time-out and of the queued dispatch, so neither outlives the engine.
    std::unique_ptr<QTimer> timer_;
    // When the time-out ends (steady clock, ms; -1: none) and when the timer
    // wakes, which may be before: it then waits on for the rest.
    int64_t deadline_ = -1;
    int64_t timerDue_ = 0;
    // Counts the connections the engine has run (a listener runs its
    // engines again): a call queued for an earlier one does nothing.
    uint64_t connection_ = 0;
};

}  // namespace keelbase
