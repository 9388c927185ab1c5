#include "keelbase/server/pSckData.h"

#include "keelbase/core/Paths.h"
#include "keelbase/core/StaticClass.h"
#include "keelbase/http/HTTPContentDetails.h"
#include "keelbase/runtime/Reported.h"
#include "keelbase/server/ControlHandOver.h"
#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/Handlers.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/pSckListener.h"
#include "keelbase/storage/Compression.h"

#include <QDir>
#include <QUuid>

#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <functional>

#include <unistd.h>

namespace keelbase {

namespace {
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The thread's order of the moments connections begin to wait for a request.
uint64_t nextWaitMark()
{
    thread_local uint64_t mark = 0;
    return ++mark;
}

// Inflates body to exactly its declared size, which the cap bounds.
bool inflateTo(pw::Variant& body, int32_t original, int64_t cap)
{
    if (original <= 0 || original > cap) return false;
    return pw::makeRef<Compression>()->DecompressByteArray(body, original) == 0 && body.toBytes().size() == original;
}
}  // namespace

class ExchangeLink : public IHTTPConnection {
public:
    // closed: told when the response closes the connection itself.
    ExchangeLink(pw::Ref<ISocketLink> socket, std::function<void()> closed)
        : socket_(std::move(socket)), closed_(std::move(closed))
    {
    }
    void cut()
    {
        socket_ = nullptr;
        closed_ = nullptr;
    }
    void SendData(const pw::Variant& data) override
    {
        if (socket_ && socket_->State() == 7) socket_->SendData(data);
    }
    int32_t State() override { return socket_ ? socket_->State() : 0; }
    void Close() override
    {
        if (!socket_) return;
        socket_->Close();
        if (closed_) closed_();
    }
    bool SendFileRange(const QString& path, int64_t offset, int64_t length) override
    {
        return socket_ && socket_->State() == 7 && socket_->SendFileRange(path, offset, length);
    }
    bool SendFileRange(const QByteArray& head, int fd, int64_t offset, int64_t length) override
    {
        if (socket_ && socket_->State() == 7) return socket_->SendFileRange(head, fd, offset, length);
        ::close(fd);
        return false;
    }

private:
    pw::Ref<ISocketLink> socket_;
    std::function<void()> closed_;
};

pSckData::pSckData() : timer_(std::make_unique<QTimer>())
{
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        pw::Ref<pSckData> self(this);
        runReported(u"A connection's time-out"_qs, [this] { onTimer(); });
    });
}

pSckData::~pSckData()
{
    if (link_) link_->cut();
    if (socket_ && sinkCookie_) socket_->eventSource().disconnect(sinkCookie_);
    if (spool_) spool_->remove();
}

void pSckData::fInit(Role role, int32_t serverSlot, const pw::Ref<ISocketLink>& socket,
                     const pw::Ref<ISckDataClient>& owner, const pw::Ref<pSckListener>& list)
{
    ++connection_;
    role_ = role;
    serverSlot_ = serverSlot;
    owner_ = owner;
    list_ = list;
    controlClient_ = nullptr;
    if (socket_ && sinkCookie_) socket_->eventSource().disconnect(sinkCookie_);
    socket_ = socket;
    sinkCookie_ = socket_->eventSource().connect([this](const QString& event, pw::Args& args) {
        pw::Ref<pSckData> self(this);
        // A fixed label: a name joined per event costs more than the event.
        runReported(u"A connection's event"_qs, [&] { onEvent(event, args); });
    });
    inUse_ = true;
    waitingSince_ = nextWaitMark();
    if (role_ == kServer) armTimer(limits().keepAliveTimeoutMs);
}

ServerLimits pSckData::limits()
{
    if (pw::Ref<HTTPServer> srv = server()) return srv->limits();
    return NetHost::current().defaultLimits();
}

pw::Ref<HTTPServer> pSckData::server() const
{
    return serverSlot_ < 0 ? nullptr : NetHost::current().fServerBySlot(serverSlot_);
}

int32_t pSckData::State() { return socket_ ? socket_->State() : 0; }
QString pSckData::RemoteHost() { return socket_ ? socket_->RemoteHost() : QString(); }
void pSckData::LetRemoteHost(const QString& host)
{
    if (socket_) socket_->LetRemoteHost(host);
}
int32_t pSckData::RemotePort() { return socket_ ? socket_->RemotePort() : 0; }
void pSckData::LetRemotePort(int32_t port)
{
    if (socket_) socket_->LetRemotePort(port);
}
void pSckData::Connect()
{
    if (socket_) socket_->Connect();
}
void pSckData::SendData(const pw::Variant& data)
{
    if (socket_) socket_->SendData(data);
}

void pSckData::CloseIt()
{
    pw::Ref<pSckData> self(this);
    if (socket_) socket_->Close();
    endExchange(true);
    if (role_ == kClient)
        if (pw::Ref<ISckDataClient> o = owner()) o->fOnClose();
}

void pSckData::BackspinForServer(const pw::Ref<ISckDataClient>& owner)
{
    role_ = kClient;
    serverSlot_ = -1;
    owner_ = owner;
    list_ = {};
    stopTimer();
}

void pSckData::BackspinForClient()
{
    role_ = kServer;
    serverSlot_ = -1;
    owner_ = {};
    list_ = {};
}

void pSckData::fSetUploadSource(std::shared_ptr<QFile> data, std::shared_ptr<QFile> side)
{
    const auto refuse = [](int32_t number, const QString& why) {
        pw::raise(number, u"pSckData.fSetUploadSource"_qs, why);
    };
    const auto open = [](const std::shared_ptr<QFile>& file) {
        return file && file->isOpen() && file->isReadable() && file->isWritable();
    };
    if (role_ != kClient || state_ != kIdle) refuse(pw::err::kInvalidCall, u"Not a client between messages"_qs);
    if (!open(data) || (side && !open(side))) refuse(pw::err::kInvalidCall, u"The files are not open"_qs);
    auto attached = std::make_unique<AttachedFile>();
    attached->data = std::move(data);
    if (side) {
        const int64_t slot = side->pos();
        if (side->size() > SideRecord::kMaxBytes || !side->seek(0)) refuse(pw::err::kInvalidFileFormat, {});
        const QByteArray bytes = side->readAll();
        if (!side->seek(slot)) refuse(pw::err::kInvalidFileFormat, {});
        attached->record = SideRecord::read(bytes);
        if (!attached->record) refuse(pw::err::kInvalidFileFormat, u"The side record does not read"_qs);
        const SideRecord& r = *attached->record;
        const int64_t entry = slot - r.tableOffset();
        if (entry < 0 || entry % 4 != 0 || entry / 4 >= r.blockCount())
            refuse(pw::err::kInvalidCall, u"The side record is not positioned on a block's count"_qs);
        attached->block = int32_t(entry / 4);
        // What the block holds lies before the data file's position: the next byte goes right after it.
        if (attached->data->pos() != int64_t(attached->block) * r.blockSize + r.received[size_t(attached->block)])
            refuse(pw::err::kInvalidCall, u"The data file is not where its block's count ends"_qs);
        attached->side = std::move(side);
    }
    attached_ = std::move(attached);
}

int64_t pSckData::attachedRoom(const ServerLimits& limits) const
{
    if (const std::optional<SideRecord>& r = attached_->record)
        return r->fullCount(attached_->block) - r->received[size_t(attached_->block)];
    return limits.maxFileBytes - attached_->data->pos();
}

void pSckData::fRelease()
{
    endExchange(false);
    stopTimer();
    role_ = kReleased;
    serverSlot_ = -1;
    owner_ = {};
    inUse_ = false;
}

// ---------------------------------------------------------------- events

void pSckData::onEvent(const QString& event, pw::Args& args)
{
    if (event == u"DataArrival") {
        onDataArrival(args.empty() ? 0 : args[0].toLong());
    } else if (event == u"SendComplete") {
        onSendComplete();
    } else if (event == u"SendProgress") {
        if (role_ == kClient && args.size() >= 2)
            if (pw::Ref<ISckDataClient> o = owner()) o->fOnSending(args[0].toLong(), args[1].toLong());
        // The answer is going out: the reply time-out counts from here, so a
        // big answer to a slow reader is not cut off while one that takes
        // nothing still is. A whole answer all out ends its exchange at the
        // SendComplete that follows: nothing to count then.
        const bool allOut = args.size() >= 2 && args[1].toLong() == 0 && answerEnded();
        if (role_ == kServer && state_ == kComplete && !allOut) {
            takenAtArm_ = socket_->takenBytes();
            armTimer(limits().replyTimeoutMs);
        }
    } else if (event == u"Connect") {
        if (role_ == kClient)
            if (pw::Ref<ISckDataClient> o = owner()) o->fOnConnected();
    } else if (event == u"Close") {
        const Role role = role_;
        endExchange(true);
        if (role == kClient)
            if (pw::Ref<ISckDataClient> o = owner()) o->fOnClose();
    } else if (event == u"Error") {
        if (args.size() >= 7) args[6] = pw::Variant(true);  // the control shows no message of its own
        const Role role = role_;
        endExchange(true);
        if (role == kClient)
            if (pw::Ref<ISckDataClient> o = owner())
                o->fOnError(args.empty() ? 0 : args[0].toLong(), args.size() > 1 ? args[1].toString() : QString());
    }
}

void pSckData::onDataArrival(int32_t bytesTotal)
{
    onWork_ = true;
    if (bytesTotal <= 0 || !socket_) return;
    QByteArray chunk = socket_->read(bytesTotal);
    if (chunk.isEmpty()) return;
    if (state_ == kComplete) {
        // The peer sends on before its message is answered: kept, within bounds.
        const ServerLimits lim = limits();
        if (surplus_.size() + pipelinedBytes_ + chunk.size() > lim.maxHeaderBytes + lim.maxBodyBytes ||
            !withinBudget(chunk.size())) {
            CloseIt();
            return;
        }
        // Kept as they came, not grown into one array whose spare room the budget would not see.
        pipelinedBytes_ += chunk.size();
        pipelined_.push_back(std::move(chunk));
        return;
    }
    take(std::move(chunk));
}

void pSckData::take(QByteArray chunk)
{
    const ServerLimits lim = limits();
    // A pipelined message taken from the surplus is work as much as a fresh arrival:
    // without the flag its handler would run and then think the exchange had ended.
    onWork_ = true;
    if (state_ == kIdle) {
        // No message begins with CR or LF: what a peer appends after a message is skipped.
        qsizetype skip = 0;
        while (skip < chunk.size() && isLineEnd(chunk[skip])) ++skip;
        chunk.remove(0, skip);
        if (chunk.isEmpty()) return;
        if (received_ == 0) armTimer(lim.headerTimeoutMs);
    }
    if (state_ == kBody) {
        const int64_t wanted = contentLength_ - bodyReceived_;
        if (chunk.size() > wanted) {
            surplus_ += chunk.mid(wanted);
            chunk.truncate(wanted);
        }
        if (direct_) {
            if (!writeDirect(chunk)) return;
        } else if (spool_) {
            if (!writeSpool(chunk)) return;
        } else {
            buffer_ += chunk;
        }
        previousLength_ = received_;
        received_ += chunk.size();
        bodyReceived_ += chunk.size();
        armTimer(lim.bodyTimeoutMs);
        if (!spoolCheck()) return;
        if (role_ == kClient)
            if (pw::Ref<ISckDataClient> o = owner()) o->fOnReceiving(int32_t(contentLength_), int32_t(bodyReceived_));
        if (bodyReceived_ < contentLength_) return;
        if (role_ == kClient)
            if (pw::Ref<ISckDataClient> o = owner()) o->fOnReceiveComplete();
        state_ = kComplete;
        afterComplete();
        return;
    }
    buffer_ += chunk;
    previousLength_ = received_;
    received_ += chunk.size();
    if (state_ == kIdle && !startMessage()) return;
    if (state_ == kHeader && !(binary_ ? readPacketHeader() : readHeader())) return;
    if (state_ == kComplete) afterComplete();
}

bool pSckData::startMessage()
{
    // Read with at(): a write access would copy the bytes the array still shares with their arrival.
    if (buffer_.size() == 1 && buffer_.at(0) == 0) return false;  // the second byte decides
    state_ = kHeader;
    binary_ = buffer_.at(0) == 0 && buffer_.at(1) == 0;
    if (binary_) {
        if (role_ == kClient)
            if (pw::Ref<ISckDataClient> o = owner()) o->fReadyState(3);
        return true;
    }
    if (role_ == kServer) {
        request_ = pw::makeRef<HTTPRequest>();
        request_->fSetRemote(socket_->RemoteHost(), socket_->RemoteHostIP(), socket_->RemotePort());
        response_ = pw::makeRef<HTTPResponse>();
        // A response that closes the connection ends its exchange, from the event loop.
        link_ = pw::makeRef<ExchangeLink>(socket_, [this] {
            QMetaObject::invokeMethod(
                timer_.get(),
                [this, link = link_.get(), connection = connection_] {
                    pw::Ref<pSckData> self(this);
                    if (connection_ == connection && link_.get() == link) endExchange(true);
                },
                Qt::QueuedConnection);
        });
        response_->fInit(link_);
        message_ = request_;
    } else {
        message_ = pw::makeRef<HTTPResponse>();
        if (pw::Ref<ISckDataClient> o = owner()) o->fReadyState(3);
        if (attached_) {
            refuse(400);  // only a packet can fill the attached file
            return false;
        }
    }
    return true;
}

bool pSckData::readHeader()
{
    const ServerLimits lim = limits();
    const qsizetype end = buffer_.indexOf("\r\n\r\n", std::max<int64_t>(0, previousLength_ - 3));
    if (end < 0 || end > lim.maxHeaderBytes) {
        if (end >= 0 || buffer_.size() > lim.maxHeaderBytes + 3) refuse(400);
        return false;
    }
    pw::Variant head = pw::Variant::fromBytes(buffer_.left(end));
    pw::Variant allHeaders;
    pw::Ref<IHTTPReqResHeader> header = message_->Header();
    header->ParseBinary(head, allHeaders);
    if (role_ == kClient) {
        if (pw::Ref<ISckDataClient> o = owner()) {
            auto reply = pw::refCast<HTTPResponse>(message_);
            o->fAllResponseHeaders(allHeaders.toString());
            o->fResponseHeaders(reply->Headers());
            o->fStatus(reply->StatusCode());
        }
    }
    headerLength_ = end + 4;
    if (header->IsBadOne()) {
        message_->LetIsBadOne(true);
        state_ = kComplete;
        return true;
    }
    if (role_ == kServer &&
        (request_->Headers()->Count() > lim.maxNames || request_->QueryString()->Count() > lim.maxNames)) {
        refuse(400);
        return false;
    }
    if (role_ == kServer) {
        const bool ourClient =
            request_->Headers()->Item(pw::Variant(u"User-Agent"_qs)).contains(u"QoClient", Qt::CaseInsensitive);
        keepAlive_ = ourClient && request_->RequireConnectionAlive();
    }
    contentLength_ = message_->ContentLength();
    if (contentLength_ < 0 || contentLength_ > lim.maxBodyBytes) {
        refuse(contentLength_ < 0 ? 400 : 413);
        return false;
    }
    return beginBody();
}

bool pSckData::readPacketHeader()
{
    const ServerLimits lim = limits();
    if (buffer_.size() < 8) return false;
    const auto flags = uint8_t(buffer_.at(3));
    const bool compressed = flags & packets::kCompressed;
    headerLength_ = compressed ? 12 : 8;
    if (buffer_.size() < headerLength_) return false;
    kind_ = uint8_t(buffer_.at(2));
    keepAlive_ = flags & packets::kKeepAlive;
    replyCompress_ = flags & packets::kCompressReply;
    original_ = compressed ? qFromLittleEndian<int32_t>(buffer_.constData() + 4) : -1;
    contentLength_ = qFromLittleEndian<int32_t>(buffer_.constData() + headerLength_ - 4);
    const bool attached = role_ == kClient && attached_;
    // A length past the cap is no packet of ours: the peer is closed without a
    // reply. Data that go into an attached file are bounded by its room instead.
    if (contentLength_ < 0 || (!attached && contentLength_ > lim.maxBodyBytes)) {
        CloseIt();
        return false;
    }
    if (attached && (compressed || contentLength_ < 4)) {
        refuse(400);  // its data could not go into the attached file
        return false;
    }
    if (!direct_ &&
        (attached || (role_ == kServer && kind_ == packets::kUpload && !compressed && contentLength_ >= 4))) {
        // The argument block first, then the data straight into the file.
        if (buffer_.size() < headerLength_ + 2) return false;
        kept_ = qFromLittleEndian<int16_t>(buffer_.constData() + headerLength_);
        if (kept_ < 4 || kept_ > contentLength_ || kept_ > lim.maxBodyBytes) {
            CloseIt();
            return false;
        }
        if (buffer_.size() < headerLength_ + kept_) return false;
        if (attached && contentLength_ - kept_ > attachedRoom(lim)) {
            refuse(400);
            return false;
        }
        // A whole file is made at its announced length before its data come:
        // writes into a file of its final size cost the file system far less
        // than writes that grow it. The caller cuts it to what arrived.
        if (attached && !attached_->record) {
            QFile& data = *attached_->data;
            const int64_t end = data.pos() + contentLength_ - kept_;
            if (data.size() < end) data.resize(end);  // only ahead of time: the writes report failures
        }
        if (!attached)
            upload_ = std::make_unique<packets::Upload>(server(), buffer_.mid(headerLength_, kept_),
                                                        contentLength_ - kept_, true, lim);
        direct_ = true;
    }
    if (role_ == kClient) {
        if (pw::Ref<ISckDataClient> o = owner()) {
            o->fResponseHeaders(pw::makeRef<NameValueCollection>());
            o->fStatus(200);
        }
    }
    return beginBody();
}

bool pSckData::beginBody()
{
    const ServerLimits lim = limits();
    // Bytes past this message are the start of the next one.
    const int64_t whole = headerLength_ + std::max<int64_t>(contentLength_, 0);
    if (buffer_.size() > whole) {
        surplus_ = buffer_.mid(whole) + surplus_;
        buffer_.truncate(whole);
        received_ = whole;
    }
    bodyReceived_ = received_ - headerLength_;
    if (contentLength_ <= 0) {
        state_ = kComplete;
        return true;
    }
    state_ = kBody;
    if (role_ == kClient) {
        if (pw::Ref<ISckDataClient> o = owner()) {
            o->fOnBeginReceive(int32_t(contentLength_));
            if (bodyReceived_ > 0) o->fOnReceiving(int32_t(contentLength_), int32_t(bodyReceived_));
        }
    }
    if (role_ == kServer && !direct_) {
        // What reading the body will cost is reserved before a byte of it is
        // read, so slow or spooled bodies cannot overcommit the budget together.
        const int64_t cost = bodyCost();
        if (!withinBudget(cost)) {
            refuse(503);
            return false;
        }
        reserved_ = cost;
    }
    if (direct_) {
        if (!writeDirect(buffer_.mid(headerLength_ + kept_))) return false;
        buffer_.truncate(headerLength_ + kept_);
    } else if (!spoolCheck()) {
        return false;
    }
    armTimer(lim.bodyTimeoutMs);
    if (bodyReceived_ < contentLength_) return false;
    state_ = kComplete;
    return true;
}

bool pSckData::spoolsBody()
{
    int32_t threshold = 0;
    if (role_ == kServer) {
        if (pw::Ref<HTTPServer> srv = server()) threshold = srv->MinContentSizeForCache();
    } else {
        threshold = staticInstance<HTTPContext>()->MinContentSizeForCache();
    }
    return threshold > 0 && threshold < contentLength_;
}

int64_t pSckData::bodyCost()
{
    const int64_t cap = limits().maxBodyBytes;
    if (binary_) return contentLength_ + std::clamp<int64_t>(original_, 0, cap);
    const int64_t inflated =
        request_->IsContentCompressed() ? std::clamp<int64_t>(request_->ContentLengthOrig(), 0, cap) : 0;
    // A request's body is held (or read back from its spool file), cut into
    // parts and made into form text of two bytes a character: about four
    // times what it carries.
    return contentLength_ + inflated + 3 * (inflated > 0 ? inflated : contentLength_);
}

int64_t pSckData::heldBytes()
{
    const int64_t queued = socket_ ? socket_->queuedBytes() : 0;
    return std::max<int64_t>(buffer_.size(), headerLength_ + reserved_) + surplus_.size() + pipelinedBytes_ + queued;
}

bool pSckData::withinBudget(int64_t more)
{
    if (role_ != kServer) return true;
    const pw::Ref<pSckListener> list = list_.lock();
    const int64_t held = list ? list->fHeldBytes() : heldBytes();
    return held + more <= limits().memoryBudgetBytes;
}

bool pSckData::spoolCheck()
{
    if (state_ != kBody || spool_ || direct_ || bodyReceived_ <= 0) return true;
    if (!spoolsBody()) return true;
    const QString base = paths::privateTempFolder();
    const QString folder = base + QString::fromUtf16(kSpoolFolder);
    if (base.isEmpty() || !QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        refuse(500);
        return false;
    }
    auto file = std::make_unique<QFile>(folder + u'/' + QUuid::createUuid().toString(QUuid::WithBraces));
    // Created new, never over something that is there, readable by this user only.
    if (!file->open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        refuse(500);
        return false;
    }
    spool_ = std::move(file);
    const QByteArray body = buffer_.mid(headerLength_);
    buffer_.truncate(headerLength_);
    return writeSpool(body);
}

bool pSckData::writeDirect(const QByteArray& bytes)
{
    if (upload_) {
        upload_->write(bytes);  // a failure becomes the upload's reply code
        return true;
    }
    if (bytes.isEmpty()) return true;
    QFile& data = *attached_->data;
    // The data first, then their count: a record never claims bytes the file lacks.
    const int64_t at = data.pos();
    // In pieces: one write(2) of a megabyte into the page cache measured up
    // to four times slower than the same bytes in 64 KiB writes.
    constexpr qsizetype kPiece = 64 * 1024;
    bool written = true;
    for (qsizetype off = 0; written && off < bytes.size(); off += kPiece) {
        const qsizetype n = std::min(kPiece, bytes.size() - off);
        written = data.write(bytes.constData() + off, n) == n;
    }
    if (written && data.flush() &&
        (!attached_->record || attached_->record->count(*attached_->side, at, bytes.size())))
        return true;
    refuse(500);
    return false;
}

bool pSckData::writeSpool(const QByteArray& bytes)
{
    if (spool_->write(bytes) == bytes.size()) return true;
    refuse(500);
    return false;
}

QByteArray pSckData::takeBody()
{
    if (!spool_) return buffer_.mid(headerLength_, contentLength_);
    QByteArray body;
    if (spool_->seek(0)) body = spool_->read(contentLength_);
    spool_->remove();
    spool_.reset();
    return body;
}

bool pSckData::parseSpooledBody()
{
    // The body is scanned through a read-only mapping of its spool file and
    // each part reads its data from the file when asked: nothing is copied.
    std::unique_ptr<QFile> spool = std::move(spool_);
    const int fd = spool->flush() ? ::dup(spool->handle()) : -1;
    uchar* mapped = fd >= 0 ? spool->map(0, contentLength_) : nullptr;
    if (!mapped) {
        if (fd >= 0) ::close(fd);
        spool->remove();
        refuse(500);
        return false;
    }
    auto file = std::make_shared<const SharedReadFile>(fd);
    const QByteArrayView body(reinterpret_cast<const char*>(mapped), contentLength_);
    // Counted before any part is made: a body of tiny parts must not become a pile of objects.
    const bool tooMany = HTTPContentDetails::fCountParts(body, request_->headerRef()->ContentBoundary(),
                                                         limits().maxParts) > limits().maxParts;
    if (!tooMany) request_->fParseSpooledContent(body, file);
    spool->unmap(mapped);
    // Its parts keep the file open; its name goes now.
    spool->remove();
    if (tooMany) {
        refuse(413);
        return false;
    }
    return true;
}

void pSckData::refuse(int32_t status)
{
    if (role_ == kClient) {
        pw::Ref<pSckData> self(this);
        pw::Ref<ISckDataClient> o = owner();
        endExchange(true);
        if (o) {
            o->fStatus(status);
            o->fReadyState(4);
        }
        return;
    }
    // Whatever else the peer sends is kept within bounds until the answer is out.
    state_ = kComplete;
    keepAlive_ = false;
    buffer_.clear();
    if (spool_) {
        spool_->remove();
        spool_.reset();
    }
    if (!response_ || response_->fOutputState() != 0) {
        CloseIt();
        return;
    }
    response_->LetStatusCode(status);
    response_->EndIt();
    armTimer(limits().replyTimeoutMs);
}

// ---------------------------------------------------------------- complete messages

void pSckData::afterComplete()
{
    stopTimer();
    if (binary_) {
        completePacket();
    } else if (role_ == kServer) {
        completeServerRequest();
    } else {
        completeClientReply();
    }
}

void pSckData::completePacket()
{
    int32_t code = 0;
    QByteArray payload;
    if (contentLength_ == 0) {
        code = packets::kNoPayload;
    } else {
        payload = takeBody();
        if (original_ >= 0) {
            pw::Variant inflated = pw::Variant::fromBytes(payload);
            if (inflateTo(inflated, original_, limits().maxBodyBytes)) {
                payload = inflated.toBytes();
            } else {
                code = packets::kBadPayload;
                payload.clear();
            }
        }
    }
    buffer_.clear();
    if (role_ == kClient) {
        pw::Ref<pSckData> self(this);
        if (pw::Ref<ISckDataClient> o = owner()) {
            if (code == 0) {
                o->fResponseBody(payload);
            } else {
                o->fStatus(400);
            }
            o->fReadyState(4);
        }
        endExchange(false);
        return;
    }
    armTimer(limits().replyTimeoutMs);
    QMetaObject::invokeMethod(
        timer_.get(),
        [this, code, payload, connection = connection_] {
            if (connection_ != connection) return;
            pw::Ref<pSckData> self(this);
            runReported(u"A packet's handler"_qs, [&] { dispatchPacket(code, payload); });
        },
        Qt::QueuedConnection);
}

void pSckData::dispatchPacket(int32_t code, const QByteArray& payload)
{
    if (state_ != kComplete || !binary_ || dispatched_) return;
    dispatched_ = true;
    const uint8_t kind = kind_;
    const bool compress = replyCompress_;
    packets::Reply reply = packets::handle(*this, kind, payload, code, std::move(upload_), compress);
    // A handler may wait with the event loop running: the exchange may have ended meanwhile.
    if (!onWork_ || state_ != kComplete || !socket_) return;
    int32_t original = -1;
    if (compress) {
        QByteArray packed;
        if (!Compression::fDeflate(reply.payload.constData(), reply.payload.size(), packed)) {
            reply = packets::handle(*this, kind, {}, packets::kCompressFailed, nullptr, true);
            if (!Compression::fDeflate(reply.payload.constData(), reply.payload.size(), packed)) packed.clear();
        }
        if (!packed.isEmpty()) {
            original = int32_t(reply.payload.size());
            reply.payload = packed;
        }
    }
    replied_ = true;
    if (socket_->State() != 7) {
        endExchange(true);
        return;
    }
    const uint8_t flags = keepAlive_ ? packets::kKeepAlive : 0;
    socket_->SendData(pw::Variant::fromBytes(
        packets::header(kind, flags, reply.payload.size() + reply.count, original) + reply.payload));
    if (reply.count > 0 && !socket_->SendFileRange(reply.file, reply.offset, reply.count))
        CloseIt();  // the file went away: the peer cannot get a whole reply
}

void pSckData::completeServerRequest()
{
    if (request_->IsBadOne()) {
        refuse(400);
        return;
    }
    if (contentLength_ > 0 && spool_ && !request_->IsContentCompressed()) {
        if (!parseSpooledBody()) return;
    } else if (contentLength_ > 0) {
        pw::Variant body = pw::Variant::fromBytes(takeBody());
        if (request_->IsContentCompressed()) {
            const int32_t original = request_->ContentLengthOrig();
            if (!inflateTo(body, original, limits().maxBodyBytes)) {
                request_->LetIsBadOne(true);
                refuse(400);
                return;
            }
        }
        // Counted before any part is made: a body of tiny parts must not become a pile of objects.
        const QByteArray bytes = body.toBytes();
        if (HTTPContentDetails::fCountParts(bytes, request_->headerRef()->ContentBoundary(), limits().maxParts) >
            limits().maxParts) {
            refuse(413);
            return;
        }
        request_->ParseContent(body);
    }
    buffer_.clear();
    armTimer(limits().replyTimeoutMs);
    // Handled from the event loop, not inside the socket's event.
    QMetaObject::invokeMethod(
        timer_.get(),
        [this, connection = connection_] {
            if (connection_ != connection) return;
            pw::Ref<pSckData> self(this);
            runReported(u"A request's handler"_qs, [this] { dispatch(); });
            // A small answer goes out (and its exchange ends) in this same turn.
            if (socket_) runReported(u"A request's answer"_qs, [this] { socket_->flush(); });
        },
        Qt::QueuedConnection);
}

void pSckData::dispatch()
{
    if (state_ != kComplete || !request_ || dispatched_) return;
    dispatched_ = true;
    const pw::Ref<HTTPServer> srv = server();
    const pw::Ref<HTTPRequest> request = request_;
    const pw::Ref<HTTPResponse> response = response_;
    request->SetfServer(srv);
    response->SetfServer(srv);
    if (handlers::handleBuiltIn(
            srv, request, response, [this] { return onWork_; }, this))
        return;
    if (srv && srv->GetServletCount() > 0) {
        // Servlets may keep the response and answer later; the reply time-out bounds them.
        srv->fDispatch(request, response);
    } else if (response->fOutputState() == 0) {
        // Nobody else could answer: say so at once rather than hold the connection.
        response->LetStatusCode(404);
        response->EndIt();
    }
}

void pSckData::completeClientReply()
{
    pw::Ref<pSckData> self(this);
    pw::Ref<ISckDataClient> o = owner();
    auto reply = pw::refCast<HTTPResponse>(message_);
    if (!reply || reply->IsBadOne()) {
        refuse(400);
        return;
    }
    if (contentLength_ > 0) {
        pw::Variant body = pw::Variant::fromBytes(takeBody());
        if (reply->IsContentCompressed()) {
            const int32_t original = reply->ContentLengthOrig();
            if (!inflateTo(body, original, limits().maxBodyBytes)) {
                reply->LetIsBadOne(true);
                refuse(400);
                return;
            }
        }
        if (o) o->fResponseBody(body.toBytes());
    }
    // Bytes past the reply (a server that sent more than its length, or
    // answered twice) belong to no request: the connection closes rather
    // than hand them to the next one.
    // (The CR LF a server writes after a body starts nothing.)
    const auto startsMessage = [](const QByteArray& bytes) {
        return std::any_of(bytes.begin(), bytes.end(), [](char c) { return !isLineEnd(c); });
    };
    const bool stray = startsMessage(surplus_) || std::any_of(pipelined_.begin(), pipelined_.end(), startsMessage);
    if (o) o->fReadyState(4);
    endExchange(stray);
}

// ---------------------------------------------------------------- exchange end

void pSckData::onSendComplete()
{
    if (role_ == kClient) {
        if (pw::Ref<ISckDataClient> o = owner()) o->fOnSendComplete();
        return;
    }
    // The exchange ends once the answer is whole and out; a flush on the way does not end it.
    if (state_ != kComplete) return;
    if (!answerEnded()) return;
    const bool close = !keepAlive_;
    if (pw::Ref<pw::Object> client = std::exchange(controlClient_, nullptr); client && !close) {
        // The grant is out: the connection leaves its list (keeping its
        // socket) and becomes the transport of the client the provider holds.
        pw::Ref<pSckData> self(this);
        if (pw::Ref<pSckListener> list = list_.lock()) list->releaseConnection(this);
        list_ = {};
        controlHandOver().handOver(client, self);
        endExchange(false);
        return;
    }
    if (close && socket_) socket_->Close();
    endExchange(close);
    QByteArray next;
    next.swap(surplus_);
    for (const QByteArray& chunk : pipelined_) next += chunk;
    pipelined_.clear();
    pipelinedBytes_ = 0;
    if (close || next.isEmpty()) return;
    take(std::move(next));
}

bool pSckData::answerEnded() { return binary_ ? replied_ : response_ && response_->fOutputState() == 2; }

void pSckData::endExchange(bool close)
{
    pw::Ref<pSckData> self(this);
    if (spool_) {
        spool_->remove();
        spool_.reset();
    }
    messageReset();
    if (!close) {
        waitingSince_ = nextWaitMark();
        if (role_ == kServer && inUse_) armTimer(limits().keepAliveTimeoutMs);
        return;
    }
    stopTimer();
    surplus_.clear();
    pipelined_.clear();
    pipelinedBytes_ = 0;
    if (socket_ && socket_->State() != 0) socket_->Close();
    if (role_ == kServer) {
        inUse_ = false;
        if (socket_ && sinkCookie_) socket_->eventSource().disconnect(sinkCookie_);
        sinkCookie_ = 0;
        // The list gives the socket back to the pool.
        if (pw::Ref<pSckListener> list = list_.lock()) list->removeConnection(this);
        list_ = {};
    }
}

void pSckData::messageReset()
{
    onWork_ = false;
    binary_ = false;
    keepAlive_ = false;
    state_ = kIdle;
    buffer_.clear();
    headerLength_ = previousLength_ = received_ = contentLength_ = bodyReceived_ = 0;
    kind_ = 0;
    replyCompress_ = false;
    original_ = -1;
    direct_ = false;
    kept_ = 0;
    reserved_ = 0;
    // A transfer cut short keeps its bytes and counts on disk for a resume;
    // an attached file stays open for its client.
    upload_.reset();
    attached_.reset();
    replied_ = false;
    dispatched_ = false;
    takenAtArm_ = -1;
    if (link_) link_->cut();
    link_ = nullptr;
    request_ = nullptr;
    response_ = nullptr;
    message_ = nullptr;
}

void pSckData::armTimer(int32_t ms)
{
    ms = std::max(ms, 0);
    deadline_ = steadyMs() + ms;
    // A timer that wakes before the new deadline is left to run: it waits
    // on for the rest when it wakes. Restarting it for every step of a
    // request (header, reply, end) cost more than the request's parse.
    if (timer_->isActive() && timerDue_ <= deadline_) return;
    timer_->start(ms);
    timerDue_ = deadline_;
}

void pSckData::stopTimer() { deadline_ = -1; }

void pSckData::onTimer()
{
    if (deadline_ < 0) return;
    if (const int64_t left = deadline_ - steadyMs(); left > 0) {
        timer_->start(int32_t(std::min<int64_t>(left, INT32_MAX)));
        timerDue_ = deadline_;
        return;
    }
    deadline_ = -1;
    onTimeout();
}

void pSckData::onTimeout()
{
    // Every time-out ends the connection (the peer took too long or nobody
    // answered) but one: the kernel may hold much of an answer (megabytes on
    // a fast link) and raises no progress until most of it is gone, so a
    // peer that took some since the time-out began is still reading.
    if (role_ == kServer && state_ == kComplete && socket_ && takenAtArm_ >= 0) {
        if (const int64_t taken = socket_->takenBytes(); taken > takenAtArm_) {
            takenAtArm_ = taken;
            armTimer(limits().replyTimeoutMs);
            return;
        }
    }
    const Role role = role_;
    if (socket_) socket_->Close();
    endExchange(true);
    if (role == kClient)
        if (pw::Ref<ISckDataClient> o = owner()) o->fOnError(10060, u"The connection timed out"_qs);
}

}  // namespace keelbase
