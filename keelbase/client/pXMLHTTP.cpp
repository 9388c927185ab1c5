/*
 * Drives one request at a time through ready states 0 to 4. OpenIt moves 0 to 1, Send moves 1 to 2
 * and hands over to connectAndSend, and the engine then reports back through callbacks that fill
 * in the response and move the state to 4. Failures end in state 4 too, with a status of the
 * client's own; Reset or Abort then leads back to 0. Waits run nested event loops and events run
 * handlers, so the state may have changed whenever such a call returns and has to be looked at
 * again.
 */
#include "keelbase/client/pXMLHTTP.h"

#include "keelbase/http/HTTPResponseHeader.h"
#include "keelbase/http/HttpText.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/pSckListener.h"
#include "keelbase/storage/modByteOptFuncs.h"
#include "platform/Binding.h"
#include "platform/Cp936.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace keelbase {

namespace {
qint64 clientNowMs() { return QDateTime::currentMSecsSinceEpoch(); }

const char* methodWord(int32_t method)
{
    switch (method) {
        case pXMLHTTP::kGet: return "GET";
        case pXMLHTTP::kPost: return "POST";
        case pXMLHTTP::kHead: return "HEAD";
        default: return "";
    }
}
}  // namespace

pXMLHTTP::pXMLHTTP() : context_(std::make_unique<QObject>())
{
    // The socket is taken first: if GetSocket raises, no listener has been registered yet, and the
    // destructor of a half-built object would not run to release one.
    socket_ = NetHost::current().GetSocket();  // 1002 when the pool is spent
    sckData_ = pw::makeRef<pSckData>();
    sckData_->fInit(pSckData::kClient, -1, socket_, pw::Ref<ISckDataClient>(this), pw::Ref<pSckListener>());
    listener_ = pw::makeRef<pXMLHTTPEventListener>();
    listener_->fRegister();
    listener_->fLetHostIndex(-1);
}

// Engine and socket stay null until fSetSckData or Rebirth supplies them, so releaseShared and
// closeConnection have to cope with null.
pXMLHTTP::pXMLHTTP(OverConnection) : context_(std::make_unique<QObject>())
{
    listener_ = pw::makeRef<pXMLHTTPEventListener>();
    listener_->fRegister();
    listener_->fLetHostIndex(-1);
}

pXMLHTTP::~pXMLHTTP()
{
    releaseShared();
    // The listener gives this slot back itself when an asynchronous request ends, so the index may
    // be stale; holds makes sure the slot is still this client's.
    if (memoryIndex_ >= 0 && clientMemory()->holds(memoryIndex_, this)) clientMemory()->Giveback(memoryIndex_);
}

void pXMLHTTP::releaseShared()
{
    // A sharer still using the engine keeps it, its socket and the listener.
    if (sharers_.use_count() == 1) {
        if (sckData_) {
            if (readyState_ > 0) sckData_->fCloseConnection();
            sckData_->fRelease();
        }
        if (socket_) NetHost::current().GiveBackSocket(socket_);
        if (listener_) listener_->fRelease();
    }
    // After Clone the token's count is 2: the first client to end skips the block above and only
    // drops its references, the second sees a count of 1 and releases the engine. The new token
    // makes this client a sharer of nothing.
    sckData_ = nullptr;
    socket_ = nullptr;
    listener_ = nullptr;
    sharers_ = std::make_shared<int>(0);
}

void pXMLHTTP::Rebirth(const pw::Ref<pXMLHTTP>& r)
{
    if (!r || r.get() == this) return;
    // Equal tokens mean the engine is shared already and only the request state needs copying.
    // Otherwise the own engine is let go first, because releaseShared also clears the three
    // references that are filled next.
    if (sharers_ != r->sharers_) {
        releaseShared();
        sharers_ = r->sharers_;
        sckData_ = r->sckData_;
        socket_ = r->socket_;
        listener_ = r->listener_;
    }
    // memoryIndex_, the event handlers, the running waits and lastActivity_ are not copied: they
    // belong to this object alone.
    connectedAuthority_ = r->connectedAuthority_;
    isBackspin_ = r->isBackspin_;
    readyState_ = r->readyState_;
    method_ = r->method_;
    uri_ = r->uri_;
    isAsync_ = r->isAsync_;
    timeoutS_ = r->timeoutS_;
    requestContentOnly_ = r->requestContentOnly_;
    requestHeaders_ = r->requestHeaders_;
    content_ = r->content_;
    bodyOnly_ = r->bodyOnly_;
    status_ = r->status_;
    allResponseHeaders_ = r->allResponseHeaders_;
    responseHeaders_ = r->responseHeaders_;
    responseBody_ = r->responseBody_;
    isConnecting_ = r->isConnecting_;
    isSending_ = r->isSending_;
    isAborted_ = r->isAborted_;
    isConnectTimedOut_ = r->isConnectTimedOut_;
    totalToSend_ = r->totalToSend_;
    totalToReceive_ = r->totalToReceive_;
    sent_ = r->sent_;
    received_ = r->received_;
    isReceiving_ = r->isReceiving_;
    strayReply_ = r->strayReply_;
    replyTimeoutMs_ = r->replyTimeoutMs_;
}

pw::Ref<pXMLHTTP> pXMLHTTP::Clone()
{
    // Made without a socket: it would go back to the pool at once.
    auto copy = pw::makeRef<pXMLHTTP>(kOverConnection);
    copy->Rebirth(pw::Ref<pXMLHTTP>(this));
    return copy;
}

void pXMLHTTP::fSetSckData(const pw::Ref<pSckData>& engine)
{
    if (sharers_.use_count() > 1) {
        // The sharers keep the old engine and the listener; this one leaves them.
        sharers_ = std::make_shared<int>(0);
        listener_ = pw::makeRef<pXMLHTTPEventListener>();
        listener_->fRegister();
        listener_->fLetHostIndex(-1);
    } else {
        // The engine taken at construction lets its socket go back to the pool.
        if (sckData_ && sckData_ != engine) sckData_->fRelease();
        if (socket_) NetHost::current().GiveBackSocket(socket_);
    }
    // The connection's socket is this client's now: it goes back to the pool with it.
    sckData_ = engine;
    socket_ = engine ? pw::refCast<Winsock>(engine->fSocket()) : nullptr;
}

// ---------------------------------------------------------------- request

bool pXMLHTTP::OpenIt(int32_t lMethod, const QString& sUrl, bool bAsync, int32_t lTimeout, bool bRequestContentOnly)
{
    if (readyState_ != 0) return false;
    auto uri = pw::makeRef<Uri>();
    uri->fInit(sUrl);
    // Tested before any member changes, so a refused URL leaves the client in state 0 and OpenIt
    // can be called again.
    if (!isBackspin_ && (uri->IsBadOne() || uri->Port() < 1 || uri->Port() > 65535)) return false;
    method_ = lMethod;
    uri_ = uri;
    isAsync_ = bAsync;
    listener_->fLetIsAsync(bAsync);
    pw::Ref<pMemory> clients = clientMemory();
    // An index of -1 means no slot. An asynchronous client registers once and keeps its slot on a
    // further open; a switch to synchronous gives it back. The listener is told the index because
    // it returns the slot at state 4.
    if (bAsync && memoryIndex_ == -1) {
        pw::Ref<pw::IObjectInMemory> self(this);
        memoryIndex_ = clients->Register(self);
    } else if (!bAsync && memoryIndex_ != -1) {
        clients->Giveback(memoryIndex_);
        memoryIndex_ = -1;
    }
    listener_->fLetHostIndex(memoryIndex_);
    // Only -1 selects the default of 30 seconds. Another negative value is kept here and raised to
    // 0 by connectStep, so with -5 the connect deadline is due at once and the wait never runs its
    // event loop.
    timeoutS_ = lTimeout == -1 ? kDefaultConnectTimeoutS : lTimeout;
    requestContentOnly_ = bRequestContentOnly;
    requestHeaders_ = pw::makeRef<NameValueCollection>();
    totalToSend_ = totalToReceive_ = sent_ = received_ = -1;
    // This comes last because the callback it runs may call SetRequestHeader or Send straight
    // away, and both rely on the fields set above.
    setReadyState(1);
    return true;
}

void pXMLHTTP::SetRequestHeader(const QString& sName, const QString& sValue)
{
    // The collection is created by OpenIt, so the state test also guards against a null one. A
    // header set before OpenIt or after Send is dropped.
    if (readyState_ == 1) requestHeaders_->SetValue(sName, sValue);
}

void pXMLHTTP::SetDefaultContentContentTypeHeader()
{
    SetRequestHeader(u"Content-Type"_qs, u"multipart/form-data; boundary="_qs +
                                             QString::fromUtf16(http::kBoundaryDashes) +
                                             QString::fromUtf16(kFixedBoundaryId));
}

bool pXMLHTTP::Send(const pw::Variant& varContent, bool bodyOnly)
{
    if (readyState_ != 1) return false;
    // Handlers run during the waits below may drop the last outside reference; this one keeps the
    // client alive until Send returns.
    pw::Ref<pXMLHTTP> self(this);
    if (varContent.type() == pw::vt::String) {
        content_ = pw::cp936::encode(varContent.toString());
    } else if (varContent.isByteArray()) {
        content_ = http::bytesOf(varContent);
    } else if (auto body = pw::refCast<HTTPContent>(varContent.isObject() ? varContent.toObject() : nullptr)) {
        // The fixed id unless a part's data hold its delimiter.
        const QString id = body->Details()->fSafeBoundary(QString::fromUtf16(kFixedBoundaryId));
        content_ = body->Details()->toBytes(id);
        if (id != QString::fromUtf16(kFixedBoundaryId) && !bodyOnly)
            requestHeaders_->SetValue(u"Content-Type"_qs, u"multipart/form-data; boundary="_qs +
                                                              QString::fromUtf16(http::kBoundaryDashes) + id);
    } else {
        content_.clear();
    }
    bodyOnly_ = bodyOnly;
    setReadyState(2);
    connectAndSend(bodyOnly);
    // An asynchronous Send has still waited for the connection inside connectAndSend, but it does
    // not wait for the reply, so replyTimeoutMs_ has no effect on it.
    if (isAsync_ || isAborted_) return true;
    // Starts the reply clock now; lastActivity_ may date from an earlier request, which would end
    // the wait at once.
    touch();
    // The deadline is worked out again on each pass, so traffic extends it. With 60000 ms, bytes
    // at 50 s do not stop the timer from firing at 60 s, but the deadline is then 110 s and the
    // timer is armed for the remaining 50 s.
    const bool answered = waitUntil([this] { return readyState_ == 4 || isAborted_ || readyState_ == 0; },
                                    [this] { return lastActivity_ + replyTimeoutMs_; });
    if (!answered && expectingReply()) {
        // Nothing arrived or left for the reply time-out.
        closeConnection();
        // Set before state 4 is announced, since a callback may read Status at once.
        status_ = kStatusOverTime;
        setReadyState(4);
    }
    return true;
}

void pXMLHTTP::connectAndSend(bool bodyOnly)
{
    // A shared engine answers the sharer that sends.
    if (sckData_) sckData_->fSetClientOwner(pw::Ref<ISckDataClient>(this));
    // The first attempt plus kSendRetries of 3 makes at most four. Only a SendData that throws
    // leads to another round, which passes retry as true to force a new connection and builds the
    // message again.
    for (int attempt = 0; attempt <= kSendRetries; ++attempt) {
        if (!connectStep(attempt > 0)) return;
        if (readyState_ == 4) return;
        const QByteArray bytes = message(bodyOnly);
        isSending_ = true;
        totalToSend_ = int32_t(bytes.size());
        raiseEvent("BeginSend", {pw::Variant(totalToSend_)});
        if (readyState_ != 2) return;  // a handler aborted or failed it
        try {
            sckData_->SendData(pw::Variant::fromBytes(bytes));
            return;
        } catch (const pw::Error&) {
            isSending_ = false;  // the socket refused the bytes: reconnect and send again
        }
    }
    // Each attempt got as far as a connection, so isConnecting_ is false and the status becomes
    // kStatusErrorOccurred.
    failRequest(false);
}

bool pXMLHTTP::connectStep(bool retry)
{
    // An accepted connection cannot be dialled again from this side, so a retry, or an engine that
    // is not in state 7 (connected), fails the request.
    if (isBackspin_) {
        if (retry || sckData_->State() != 7) {
            failRequest(false);
            return false;
        }
        fOnConnected();
        return true;
    }
    // State 0 is closed and 7 is connected; anything else is a leftover that has to be closed
    // before a new Connect. A connected engine is closed as well if a stray reply came in on it or
    // if it leads to another authority than this request's.
    if (retry || strayReply_ || (sckData_->State() != 7 && sckData_->State() != 0)) {
        closeConnection();
    } else if (sckData_->State() == 7 && !connectedAuthority_.isEmpty() && connectedAuthority_ != uri_->Authority()) {
        closeConnection();
    }
    // A kept connection is reported by a direct call, so handlers get their Connected event
    // although nothing was dialled.
    if (sckData_->State() == 7) {
        fOnConnected();
        return true;
    }
    isConnecting_ = true;
    isConnectTimedOut_ = false;
    raiseEvent("Connecting");
    // A handler of Connecting may have called Abort, after which uri_ is null and must not be
    // used.
    if (readyState_ != 2) return false;
    sckData_->LetRemoteHost(uri_->Host());
    sckData_->LetRemotePort(uri_->Port());
    // Abort leaves this flag set. If it were not cleared, the wait below would end at once because
    // of an earlier request's abort.
    isAborted_ = false;
    sckData_->Connect();
    // 64-bit: long time-outs do not overflow.
    const qint64 deadline = clientNowMs() + qint64(std::max(timeoutS_, 0)) * 1000;
    // The wait ends on success, failure and abort alike, since fOnConnected and failRequest both
    // clear isConnecting_. The state tells them apart at the end: still 2 after a success, 4 after
    // a failure.
    const bool connected = waitUntil([this] { return !isConnecting_ || isAborted_; }, [deadline] { return deadline; });
    if (!connected && isConnecting_ && !isAborted_) {
        // Has to be set before failRequest, which reads it to choose kStatusOverTime rather than
        // kStatusCannotConnect.
        isConnectTimedOut_ = true;
        if (socket_) socket_->Close();
        failRequest(false);
        return false;
    }
    if (isAborted_) return false;
    return readyState_ == 2;
}

QByteArray pXMLHTTP::message(bool bodyOnly)
{
    if (bodyOnly) return content_;
    // Counts bytes after encoding, not characters: three characters that take two bytes each in
    // code page 936 give 6.
    requestHeaders_->SetValue(u"Content-length"_qs, QString::number(content_.size()));
    QString path = uri_->AbsolutePath();
    if (path.isEmpty()) path = u"/"_qs;
    // Query() is appended without a separator, so it has to bring its own question mark. With an
    // empty path and query, a GET gives "GET / HTTP/1.1".
    QString text = QString::fromLatin1(methodWord(method_)) + u' ' + path + uri_->Query() + u" HTTP/1.1"_qs;
    // CR LF is all that separates the lines, so a line break inside a name or value would begin
    // another header; both therefore go through oneLine.
    for (const pw::Ref<KeyValuePair>& entry : requestHeaders_->entries()) {
        text +=
            u"\r\n"_qs + http::oneLine(entry->Key().toString()) + u": "_qs + http::oneLine(entry->Value().toString());
    }
    const QByteArray block = http::compressHeaderBlock(pw::cp936::encode(text));
    // One buffer of the message's size: a large body is copied once.
    QByteArray bytes;
    // The 4 is for CR LF CR LF and the 2 for the CR LF after the body: a block of 100 bytes and a
    // body of 10 reserve 116. Without a body the last 2 are reserved but not used.
    bytes.reserve(block.size() + 4 + content_.size() + 2);
    bytes.append(block).append("\r\n\r\n");
    if (!content_.isEmpty()) bytes.append(content_).append("\r\n");
    return bytes;
}

// Ends an outstanding request with a status. While connecting, a close gives
// kStatusClosedWhileConnecting, a time-out kStatusOverTime and another error kStatusCannotConnect;
// once connected it is kStatusErrorOccurred either way. Outside states 2 and 3 the response is
// left as it is, so the loss of an idle kept connection does not spoil a finished reply.
void pXMLHTTP::failRequest(bool closed)
{
    if (readyState_ == 2 || readyState_ == 3) {
        if (closed)
            status_ = isConnecting_ ? kStatusClosedWhileConnecting : kStatusErrorOccurred;
        else if (isConnecting_)
            status_ = isConnectTimedOut_ ? kStatusOverTime : kStatusCannotConnect;
        else
            status_ = kStatusErrorOccurred;
        // Cleared only now, because the choice of status above depends on it.
        isConnecting_ = false;
        connectedAuthority_.clear();
        // The connection carried a cut request: nothing more of it is read.
        closeConnection();
        setReadyState(4);
    }
    isConnecting_ = false;
    connectedAuthority_.clear();
    wake();
}

// Puts the request fields back to their start values but leaves the connection,
// connectedAuthority_ and strayReply_ alone, so a kept connection can serve the next OpenIt.
// readyState_ is written directly, so no callback hears of state 0. replyTimeoutMs_ is a setting
// and stays.
void pXMLHTTP::clearRequest()
{
    if (memoryIndex_ >= 0 && clientMemory()->holds(memoryIndex_, this)) clientMemory()->Giveback(memoryIndex_);
    memoryIndex_ = -1;
    listener_->fReset();
    readyState_ = 0;
    method_ = kGet;
    uri_ = nullptr;
    isAsync_ = false;
    timeoutS_ = kDefaultConnectTimeoutS;
    requestContentOnly_ = false;
    requestHeaders_ = nullptr;
    content_.clear();
    bodyOnly_ = false;
    status_ = 0;
    allResponseHeaders_.clear();
    responseHeaders_ = nullptr;
    responseBody_.clear();
    isConnecting_ = isSending_ = isAborted_ = isConnectTimedOut_ = isReceiving_ = false;
    totalToSend_ = totalToReceive_ = sent_ = received_ = -1;
}

void pXMLHTTP::Abort()
{
    if (QThread::currentThread() != context_->thread()) {
        // Runs on the client's thread, inside its wait; dropped if the client has ended.
        QMetaObject::invokeMethod(
            context_.get(), [this] { Abort(); }, Qt::QueuedConnection);
        return;
    }
    if (readyState_ == 0) return;
    pw::Ref<pXMLHTTP> self(this);
    closeConnection();
    clearRequest();
    // Set after clearRequest, which would wipe it, and before wake, so that the waits find it and
    // end.
    isAborted_ = true;
    wake();
}

void pXMLHTTP::Reset()
{
    if (readyState_ == 4) clearRequest();
}

void pXMLHTTP::closeConnection()
{
    connectedAuthority_.clear();
    // The stray reply goes with the connection it came on. If the flag stayed set, replies to the
    // next request would be ignored.
    strayReply_ = false;
    if (!sckData_) return;
    if (isBackspin_) {
        sckData_->fCloseConnection();
        return;
    }
    sckData_->fCloseConnection();
    if (socket_ && socket_->State() != 0) socket_->Close();
}

void pXMLHTTP::setReadyState(int32_t state)
{
    // The state is stored before wake because the waits test it. The callback comes last, as it
    // may reset the client or start another request.
    readyState_ = state;
    wake();
    pw::Ref<pXMLHTTP> self(this);
    listener_->fReadyStateChanged(state);
}

// ---------------------------------------------------------------- waits

bool pXMLHTTP::waitUntil(const std::function<bool()>& done, const std::function<qint64()>& deadline)
{
    pw::Ref<pXMLHTTP> self(this);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // These are raw pointers to loops on the stack. A handler run by loop.exec may start another
    // wait, but that inner one returns first, so pop_back removes the call's own entry.
    loops_.push_back(&loop);
    bool met = done();
    while (!met) {
        const qint64 left = deadline() - clientNowMs();
        if (left <= 0) break;
        // QTimer takes its milliseconds as an int, so a wait beyond about 24.8 days is split into
        // several passes.
        timer.start(int(std::min<qint64>(left, std::numeric_limits<int>::max())));
        loop.exec();
        met = done();
    }
    loops_.pop_back();
    return met;
}

// Quits the nested loops together, without knowing whose condition was met; a wait whose done() is
// still false runs its loop again.
void pXMLHTTP::wake()
{
    for (QEventLoop* loop : loops_) loop->quit();
}

void pXMLHTTP::touch() { lastActivity_ = clientNowMs(); }

void pXMLHTTP::raiseEvent(const char* name, pw::Args args)
{
    pw::Ref<pXMLHTTP> self(this);
    events_.raise(QString::fromLatin1(name), args);
}

// ---------------------------------------------------------------- engine reports

void pXMLHTTP::fOnConnected()
{
    isConnecting_ = false;
    // Noted so that connectStep can tell whether a kept connection leads to the next request's
    // server. uri_ is null when no request is open.
    if (uri_) connectedAuthority_ = uri_->Authority();
    wake();
    raiseEvent("Connected");
}

// Raises the total first: 4096 bytes sent with 1000 remaining gives Sending(5096, 4096). The touch
// keeps a slow upload from timing out while it still moves.
void pXMLHTTP::fOnSending(int32_t sent, int32_t remaining)
{
    touch();
    sent_ = sent;
    raiseEvent("Sending", {pw::Variant(sent + remaining), pw::Variant(sent)});
}

void pXMLHTTP::fOnSendComplete()
{
    touch();
    isSending_ = false;
    raiseEvent("SendComplete");
}

void pXMLHTTP::fReadyState(int32_t state)
{
    touch();
    if (state == 3 && !expectingReply()) {
        // A reply nobody asked for (a late answer, one sent twice, bytes past
        // a Content-length): it must not become the next request's reply.
        strayReply_ = true;
        // Queued, so the engine's report returns before the connection is closed. If a new Send
        // comes first, connectStep has already closed the connection and cleared strayReply_, and
        // the second test keeps this call from closing the new one.
        QMetaObject::invokeMethod(
            context_.get(),
            [this] {
                if (strayReply_ && !expectingReply()) closeConnection();
            },
            Qt::QueuedConnection);
        return;
    }
    // Also drops the later reports of a stray reply, such as its state 4, even if a new request
    // has reached state 2 meanwhile.
    if (strayReply_ || !expectingReply()) return;
    if (state == 4) {
        isReceiving_ = false;
        // Written before closeConnection: failRequest changes the status only in states 2 and 3,
        // so a close reported from here on cannot turn the finished reply into an error.
        // setReadyState still announces 4, because the listener compares with its own last state.
        readyState_ = 4;
        // A connection is kept only when the request asked for it and the
        // reply did not refuse; the server closes any other after its reply.
        const bool asked =
            bodyOnly_ ||
            (requestHeaders_ &&
             requestHeaders_->Item(pw::Variant(u"Connection"_qs)).compare(u"Keep-Alive"_qs, Qt::CaseInsensitive) == 0);
        const bool refused =
            responseHeaders_ &&
            responseHeaders_->Item(pw::Variant(u"Connection"_qs)).compare(u"close"_qs, Qt::CaseInsensitive) == 0;
        if (!asked || refused) closeConnection();
    }
    setReadyState(state);
}

void pXMLHTTP::fAllResponseHeaders(const QString& text)
{
    // The engine has to deliver headers, status and body before it reports state 4. This test,
    // used by the reports below as well, drops what comes later, so a finished response is not
    // altered.
    if (!strayReply_ && expectingReply()) allResponseHeaders_ = text;
}

void pXMLHTTP::fResponseHeaders(const pw::Ref<NameValueCollection>& headers)
{
    if (!strayReply_ && expectingReply()) responseHeaders_ = headers;
}

void pXMLHTTP::fStatus(int32_t status)
{
    if (!strayReply_ && expectingReply()) status_ = status;
}

void pXMLHTTP::fOnBeginReceive(int32_t contentLength)
{
    if (strayReply_ || !expectingReply()) return;
    touch();
    isReceiving_ = true;
    totalToReceive_ = contentLength;
    pw::Args args{pw::Variant(contentLength)};
    raiseEvent("BeginReceive", args);
}

void pXMLHTTP::fOnReceiving(int32_t contentLength, int32_t received)
{
    if (strayReply_ || !expectingReply()) return;
    touch();
    received_ = received;
    raiseEvent("Receiving", {pw::Variant(contentLength), pw::Variant(received)});
}

void pXMLHTTP::fOnReceiveComplete()
{
    if (strayReply_ || !expectingReply()) return;
    isReceiving_ = false;
    raiseEvent("ReceiveComplete");
}

void pXMLHTTP::fResponseBody(const QByteArray& body)
{
    if (!strayReply_ && expectingReply()) responseBody_ = body;
}

// Number and text are not kept; failRequest picks the status from how far the connection had come.
void pXMLHTTP::fOnError(int32_t, const QString&)
{
    strayReply_ = false;
    failRequest(false);
}

void pXMLHTTP::fOnClose()
{
    strayReply_ = false;
    // Passing true lets a close before the connection was up be told apart from a failed connect.
    failRequest(true);
}

// ---------------------------------------------------------------- response

pw::Variant pXMLHTTP::ResponseBody()
{
    return readyState_ == 4 ? pw::Variant::fromBytes(responseBody_) : pw::Variant();
}

QString pXMLHTTP::ResponseText() { return readyState_ == 4 ? pw::cp936::decode(responseBody_) : QString(); }

pw::Ref<pw::Object> pXMLHTTP::ResponsePicture()
{
    if (readyState_ != 4 || responseBody_.isEmpty()) return nullptr;
    return modByteOptFuncs::BytesToPicture(pw::Variant::fromBytes(responseBody_));
}

pw::Ref<HTTPContent> pXMLHTTP::ResponseHttpContent()
{
    if (readyState_ != 4) return nullptr;
    auto content = pw::makeRef<HTTPContent>();
    // Only the fixed boundary id is looked for. A body that is empty or lacks it gives an empty
    // HTTPContent, whereas null means the request is not in state 4.
    const QByteArray id = QString::fromUtf16(kFixedBoundaryId).toLatin1();
    if (!responseBody_.isEmpty() && responseBody_.contains(id))
        content->Details()->fParse(responseBody_, QString::fromUtf16(kFixedBoundaryId));
    return content;
}

QString pXMLHTTP::statusTextOf(int32_t status)
{
    // The client's own codes, 10023 to 10026, lie outside HTTP's three-digit range, so one field
    // can carry both kinds.
    switch (status) {
        case kStatusClosedWhileConnecting: return u"Forbidden Or Connection Closed"_qs;
        case kStatusCannotConnect: return u"Cann't connect to remote host"_qs;
        case kStatusErrorOccurred: return u"Error Occured"_qs;
        case kStatusOverTime: return u"Connection is over time"_qs;
        default: return HTTPResponseHeader::reasonOf(status);
    }
}

// Status() gives 0 outside state 4, so the text is then whatever reasonOf has for 0.
QString pXMLHTTP::StatusText() { return statusTextOf(Status()); }

QString pXMLHTTP::GetResponseHeader(const QString& sName)
{
    if (readyState_ != 4 || !responseHeaders_) return {};
    return responseHeaders_->Item(pw::Variant(sName));
}

const pw::MemberTable* pXMLHTTP::memberTable() const
{
    using pw::bind::member;
    using X = pXMLHTTP;
    // Built on the first call and shared by the instances. OnReadyStatechange is bound for let and
    // set alike, so both forms of assignment reach the same method.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("AddHandler", member(&X::AddHandler))
            .method("RemoveHandler", member(&X::RemoveHandler))
            .let("OnReadyStatechange", member(&X::LetOnReadyStatechange))
            .set("OnReadyStatechange", member(&X::LetOnReadyStatechange))
            .get("ReadyState", member(&X::ReadyState))
            .get("ResponseHttpContent", member(&X::ResponseHttpContent))
            .get("ResponseBody", member(&X::ResponseBody))
            .get("ResponseStream", member(&X::ResponseStream))
            .get("ResponseText", member(&X::ResponseText))
            .get("ResponsePicture", member(&X::ResponsePicture))
            .get("ResponseXML", member(&X::ResponseXML))
            .get("Status", member(&X::Status))
            .get("StatusText", member(&X::StatusText))
            .method("Abort", member(&X::Abort))
            .method("Reset", member(&X::Reset))
            .method("GetAllResponseHeaders", member(&X::GetAllResponseHeaders))
            .method("GetResponseHeader", member(&X::GetResponseHeader))
            .method("OpenIt", member(&X::OpenIt))
            .method("SetDefaultContentContentTypeHeader", member(&X::SetDefaultContentContentTypeHeader))
            .method("SetRequestHeader", member(&X::SetRequestHeader))
            .method("Send", member(&X::Send))
            .method("Rebirth", member(&X::Rebirth))
            .method("Clone", member(&X::Clone)));
    return &table;
}

}  // namespace keelbase
