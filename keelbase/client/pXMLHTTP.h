#pragma once
// The library's own HTTP/1.1 client. It owns one socket control from the
// thread's pool, drives it through a client-role connection engine and
// writes every request in the system's own wire form:
//
//   offset 0      1 byte   0x00 (the header block is compressed)
//   offset 1      4 bytes  length n0 of the header text, little-endian
//   offset 5      n bytes  the header text as one zlib stream
//   offset 5+n    4 bytes  CR LF CR LF
//   offset 9+n    m bytes  the body, only when m = Content-length > 0
//   offset 9+n+m  2 bytes  CR LF, only when m > 0
//
// The header text is the request line ("GET /path?query HTTP/1.1") and one
// "name: value" line per header entry, "Content-length" last when the
// caller did not set it, lines joined by CR LF. A body-only send writes the
// content alone (a packet of the binary protocol).
//
// Waits (for the connection, for the reply) are nested event loops on the
// client's thread, each with a deadline: the connect time-out, and the
// reply time-out that restarts whenever bytes arrive or leave. A reply that
// stalls once begun is ended by the engine's own time-outs. A connection
// that carried a cut, aborted or timed-out request is closed, and a reply
// that begins while no request is outstanding closes the connection and
// changes nothing: the next request reconnects.

#include "interfaces/Library.h"
#include "keelbase/client/pXMLHTTPEventListener.h"
#include "keelbase/core/Api.h"
#include "keelbase/http/HTTPContentDetails.h"
#include "keelbase/http/NameValueCollection.h"
#include "keelbase/http/Uri.h"
#include "keelbase/server/Winsock.h"
#include "keelbase/server/pSckData.h"
#include "platform/Connectable.h"

#include <QEventLoop>
#include <QObject>

#include <memory>

namespace keelbase {

enum pXMLHTTPStatus : int32_t {
    kStatusClosedWhileConnecting = 10023,
    kStatusCannotConnect = 10024,
    kStatusErrorOccurred = 10025,
    kStatusOverTime = 10026,
};

class KEELBASE_API pXMLHTTP : public ISckDataClient,
                              public virtual pw::IObjectInMemory,
                              public virtual pw::IConnectable {
public:
    static constexpr const char16_t* kClassName = u"pXMLHTTP";
    enum Method : int32_t { kGet = 0, kPost = 1, kHead = 2 };
    // How often a failing send reconnects and sends again.
    static constexpr int kSendRetries = 3;
    static constexpr int32_t kDefaultReplyTimeoutMs = 60000;
    static constexpr int32_t kDefaultConnectTimeoutS = 30;

    // Takes a socket control from the thread's pool: raises 1002 when none is free.
    pXMLHTTP();
    // Without a socket of its own: the server side hands it the engine of an
    // accepted connection (fSetSckData).
    enum OverConnection { kOverConnection };
    explicit pXMLHTTP(OverConnection);
    ~pXMLHTTP() override;

    // The listener's members.
    void AddHandler(const pw::Ref<pw::Invoke>& oInvoke) { listener_->AddHandler(oInvoke); }
    void RemoveHandler() { listener_->RemoveHandler(); }
    void LetOnReadyStatechange(const pw::Ref<pw::Object>& callback) { listener_->fOnReadyStatechange(callback); }
    pw::Ref<pXMLHTTPEventListener> listener() const { return listener_; }

    int32_t ReadyState() const { return readyState_; }
    // The response members answer only in ReadyState 4 (else empty, 0, Nothing).
    pw::Ref<HTTPContent> ResponseHttpContent();
    pw::Variant ResponseBody();
    pw::Variant ResponseStream() { return pw::Variant(); }
    QString ResponseText();
    pw::Ref<pw::Object> ResponsePicture();
    pw::Ref<pw::Object> ResponseXML() { return nullptr; }
    int32_t Status() const { return readyState_ == 4 ? status_ : 0; }
    QString StatusText();
    static QString statusTextOf(int32_t status);
    // Ends the request and its connection; from another thread it is posted
    // to the client's thread.
    void Abort();
    void Reset();
    QString GetAllResponseHeaders() { return readyState_ == 4 ? allResponseHeaders_ : QString(); }
    QString GetResponseHeader(const QString& sName);
    // The reply's header fields in ReadyState 4, else Nothing.
    pw::Ref<NameValueCollection> responseHeaders() const { return readyState_ == 4 ? responseHeaders_ : nullptr; }

    // False outside ReadyState 0, for a URL the parser marks bad, and for a
    // port outside 1-65535 (which nothing may connect to truncated); over an
    // accepted connection the URL only names the path.
    bool OpenIt(int32_t lMethod, const QString& sUrl, bool bAsync, int32_t lTimeout = -1,
                bool bRequestContentOnly = false);
    void SetDefaultContentContentTypeHeader();
    void SetRequestHeader(const QString& sName, const QString& sValue);
    // A text (code page 936), a byte array or an HTTPContent; anything else
    // sends no body. False outside ReadyState 1.
    bool Send(const pw::Variant& varContent = pw::Variant::missing(), bool bodyOnly = false);

    // Takes over the whole state of r: its request and response, and its
    // connection engine and listener, which the two then share. The engine,
    // its socket and the listener are let go when the last sharer ends, and
    // the engine answers whichever sharer sent last. Nothing for an empty r.
    void Rebirth(const pw::Ref<pXMLHTTP>& r);
    // A new client with a copy of this state, sharing this engine and listener.
    pw::Ref<pXMLHTTP> Clone();

    // Settings of our own: how long the reply may stay silent.
    int32_t replyTimeoutMs() const { return replyTimeoutMs_; }
    void setReplyTimeoutMs(int32_t ms) { replyTimeoutMs_ = ms; }

    // IObjectInMemory: the slot in the client registry.
    int32_t Index() override { return memoryIndex_; }
    void LetIndex(int32_t value) override { memoryIndex_ = value; }
    pw::Ref<pw::Object> Host() override { return pw::Ref<pw::Object>(this); }
    pw::EventSource& eventSource() override { return events_; }

    // Friend members.
    pw::Ref<pSckData> fSckData() const { return sckData_; }
    // The server side hands over the engine of a connection it accepted.
    void fSetSckData(const pw::Ref<pSckData>& engine);
    bool fIsBackspin() const { return isBackspin_; }
    void fLetIsBackspin(bool value) { isBackspin_ = value; }
    bool IsConnecting() const { return isConnecting_; }
    bool IsSending() const { return isSending_; }
    bool IsReceiving() const { return isReceiving_; }
    bool IsAborted() const { return isAborted_; }
    bool IsConnected() const { return sckData_ && sckData_->State() == 7; }
    void fReset() { clearRequest(); }
    int32_t TotalToSend() const { return totalToSend_; }
    int32_t TotalToReceive() const { return totalToReceive_; }
    int32_t Sent() const { return sent_; }
    int32_t Received() const { return received_; }
    QString connectedAuthority() const { return connectedAuthority_; }

    // ISckDataClient.
    void fOnConnected() override;
    void fOnSending(int32_t sent, int32_t remaining) override;
    void fOnSendComplete() override;
    void fReadyState(int32_t state) override;
    void fAllResponseHeaders(const QString& text) override;
    void fResponseHeaders(const pw::Ref<NameValueCollection>& headers) override;
    void fStatus(int32_t status) override;
    void fOnBeginReceive(int32_t contentLength) override;
    void fOnReceiving(int32_t contentLength, int32_t received) override;
    void fOnReceiveComplete() override;
    void fResponseBody(const QByteArray& body) override;
    void fOnError(int32_t number, const QString& description) override;
    void fOnClose() override;

    const pw::MemberTable* memberTable() const override;

private:
    void clearRequest();
    void failRequest(bool closed);
    void connectAndSend(bool bodyOnly);
    // The connect step; false when the request failed or was aborted.
    bool connectStep(bool retry);
    QByteArray message(bool bodyOnly);
    void setReadyState(int32_t state);
    void closeConnection();
    // Whether a reply now belongs to the request: one is outstanding.
    bool expectingReply() const { return readyState_ == 2 || readyState_ == 3; }
    // Runs the event loop until done() or the deadline (ms since the epoch,
    // asked again each pass) has passed; false on the deadline.
    bool waitUntil(const std::function<bool()>& done, const std::function<qint64()>& deadline);
    void wake();
    void touch();
    void raiseEvent(const char* name, pw::Args args = {});
    // Lets go of the engine, its socket and the listener unless another
    // client shares them.
    void releaseShared();

    pw::Ref<Winsock> socket_;
    pw::Ref<pSckData> sckData_;
    QString connectedAuthority_;
    bool isBackspin_ = false;
    pw::Ref<pXMLHTTPEventListener> listener_;
    // One token for all the clients that share the engine and the listener.
    std::shared_ptr<int> sharers_ = std::make_shared<int>(0);

    int32_t readyState_ = 0;
    int32_t method_ = kGet;
    pw::Ref<Uri> uri_;
    bool isAsync_ = false;
    int32_t timeoutS_ = kDefaultConnectTimeoutS;
    bool requestContentOnly_ = false;
    pw::Ref<NameValueCollection> requestHeaders_;
    QByteArray content_;
    bool bodyOnly_ = false;
    int32_t status_ = 0;
    QString allResponseHeaders_;
    pw::Ref<NameValueCollection> responseHeaders_;
    QByteArray responseBody_;
    int32_t memoryIndex_ = -1;
    bool isConnecting_ = false;
    bool isSending_ = false;
    bool isAborted_ = false;
    bool isConnectTimedOut_ = false;
    int32_t totalToSend_ = -1;
    int32_t totalToReceive_ = -1;
    int32_t sent_ = -1;
    int32_t received_ = -1;
    bool isReceiving_ = false;

    // A reply arrived with no request outstanding: ignored until the
    // connection it came on is closed.
    bool strayReply_ = false;
    int32_t replyTimeoutMs_ = kDefaultReplyTimeoutMs;
    qint64 lastActivity_ = 0;
    std::vector<QEventLoop*> loops_;
    // Lives on the client's thread: calls posted from other threads run
    // through it and are dropped once the client has ended.
    std::unique_ptr<QObject> context_;
    pw::EventSource events_;
};

}  // namespace keelbase
