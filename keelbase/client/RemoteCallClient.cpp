#include "keelbase/client/RemoteCallClient.h"

#include "keelbase/client/WebServiceClient.h"
#include "keelbase/client/pXMLHTTP.h"
#include "keelbase/runtime/WorkerHost.h"
#include "platform/Binding.h"
#include "platform/Error.h"

#include <QHostAddress>
#include <QObject>

#include <cmath>
#include <map>

namespace keelbase {

namespace {
const QString kDefaultHost = QStringLiteral("127.0.0.1");
const QString kSource = QStringLiteral("Keelbase.RemoteCallClient");

QString normalHost(const QString& host) { return host.isEmpty() ? kDefaultHost : host; }

// The process's login tickets, by host and port.
struct TicketTable {
    std::mutex mutex;
    std::map<QString, QString> tickets;
    static QString keyOf(const QString& host, int32_t port) { return normalHost(host) + u'|' + QString::number(port); }
};

TicketTable& tickets()
{
    static TicketTable* table = new TicketTable;  // lives as long as the process; any thread may ask
    return *table;
}

QString ticketOf(const QString& host, int32_t port)
{
    TicketTable& t = tickets();
    std::lock_guard lock(t.mutex);
    auto it = t.tickets.find(TicketTable::keyOf(host, port));
    return it == t.tickets.end() ? QString() : it->second;
}

// Identities of abort handles.
struct IdentityTable {
    std::mutex mutex;
    std::map<int32_t, std::weak_ptr<RemoteCallAbort>> handles;
};

IdentityTable& identities()
{
    static IdentityTable* table = new IdentityTable;
    return *table;
}

// A time-out in seconds as whole milliseconds, at least one.
int32_t millisecondsOf(double seconds)
{
    if (!(seconds > 0)) return 1;
    return int32_t(std::min(std::ceil(seconds * 1000.0), 2147483647.0));
}

int32_t wholeSecondsOf(double seconds)
{
    if (!(seconds > 0)) return 1;
    return int32_t(std::min(std::ceil(seconds), 2147483.0));
}

// The ticket in a "Set-Cookie" field's value, or "".
QString ticketInCookie(const QString& field)
{
    const QString prefix = QString::fromUtf16(RemoteCallClient::kTicketCookie) + u'=';
    if (!field.startsWith(prefix)) return {};
    QString ticket = field.mid(prefix.size()).section(u';', 0, 0).trimmed();
    for (QChar c : ticket)
        if (!c.isLetterOrNumber() || c.unicode() > 0x7F) return {};
    return ticket;
}
}  // namespace

void RemoteCallAbort::Abort()
{
    const uint64_t number = running_.load();
    if (number == 0) return;  // no call runs: nothing to end, and nothing kept for later
    std::lock_guard lock(mutex_);
    if (!target_) return;
    QMetaObject::invokeMethod(
        target_,
        [this, number] {
            // On the client's thread, which alone ends the client.
            RemoteCallClient* client;
            {
                std::lock_guard inner(mutex_);
                client = client_;
            }
            if (client) client->abortCall(number);
        },
        Qt::QueuedConnection);
}

RemoteCallClient::RemoteCallClient() : target_(std::make_unique<QObject>())
{
    std::lock_guard lock(abort_->mutex_);
    abort_->target_ = target_.get();
    abort_->client_ = this;
}

RemoteCallClient::~RemoteCallClient()
{
    {
        std::lock_guard lock(abort_->mutex_);
        abort_->target_ = nullptr;
        abort_->client_ = nullptr;
    }
    // Aborts posted meanwhile go with the target.
    target_.reset();
}

QString RemoteCallClient::addressOf(const QString& host, int32_t port)
{
    QString h = normalHost(host);
    QHostAddress literal;
    if (h.contains(u':') && literal.setAddress(h) && literal.protocol() == QAbstractSocket::IPv6Protocol)
        h = u'[' + h + u']';
    return QStringLiteral("http://") + h + u':' + QString::number(port) + u'/';
}

QString RemoteCallClient::serviceNameOf(const QString& libraryFile, const QString& className)
{
    QString library = libraryFile;
    if (library.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive)) library.chop(4);
    return library + u'.' + className;
}

void RemoteCallClient::Setup(const QString& host, int32_t port, bool keepConnection)
{
    host_ = host;
    port_ = port;
    keep_ = keepConnection;
    address_ = addressOf(host, port);
    client_.reset();
}

bool RemoteCallClient::Connected() const
{
    pw::Ref<pXMLHTTP> transport = client_ ? client_->fXMLHttp() : nullptr;
    return transport && transport->IsConnected();
}

pw::Ref<WebServiceClient> RemoteCallClient::clientFor(const QString& service, double timeoutSeconds)
{
    if (address_.isEmpty()) pw::raise(pw::err::kInvalidCall, kSource, QStringLiteral("The client was not set up."));
    if (!client_) {
        client_ = pw::makeRef<WebServiceClient>();
        client_->LetIsVIAHttp(true);
    }
    client_->fInit(address_, service, false, wholeSecondsOf(timeoutSeconds), false,
                   keep_ ? qoHTTPConnectionKeepAlive : qoHTTPConnectionClose, false);
    client_->setReplyTimeoutMs(millisecondsOf(timeoutSeconds));
    WebServiceClient::HeaderFields fields;
    if (const QString ticket = ticketOf(host_, port_); !ticket.isEmpty())
        fields.emplace_back(QStringLiteral("Cookie"), QString::fromUtf16(kTicketCookie) + u'=' + ticket);
    client_->setExtraRequestHeaders(std::move(fields));
    return client_;
}

bool RemoteCallClient::Reconnect(double timeoutSeconds)
{
    if (Connected()) return true;
    // The smallest exchange the server answers on a kept connection: a call
    // of a service no server offers, whose refusal does not matter.
    pw::Ref<WebServiceClient> client = clientFor(QStringLiteral("Keelbase.Connect"), timeoutSeconds);
    const uint64_t number = ++nextCall_;
    abort_->running_.store(number);
    try {
        client->CallByName(QString(), 2);
    } catch (const pw::Error&) {
    }
    abort_->running_.store(0);
    return Connected();
}

pw::Variant RemoteCallClient::Call(const QString& libraryFile, const QString& className, const QString& method,
                                   double timeoutSeconds, const pw::Args& args)
{
    for (const pw::Variant& arg : args)
        if (!workerValues::isPlainValue(arg))
            pw::raise(pw::err::kTypeMismatch, kSource,
                      QStringLiteral("An argument of \"%1\" holds an object, which is never sent.").arg(method));
    service_ = serviceNameOf(libraryFile, className);
    pw::Ref<WebServiceClient> client = clientFor(service_, timeoutSeconds);
    offeredTicket_.clear();
    lastAborted_ = false;
    const uint64_t number = ++nextCall_;
    abort_->running_.store(number);
    struct Done {
        RemoteCallAbort& abort;
        ~Done() { abort.running_.store(0); }
    } done{*abort_};
    pw::Variant result;
    try {
        result = client->CallByName(method, 2, args);
    } catch (const pw::Error& e) {
        offeredTicket_ = ticketInCookie(client->replyHeader(QStringLiteral("Set-Cookie")));
        // A broken transport is not reused: the next call connects afresh.
        if (e.number() >= qoWSInvokeErrCannotOpen && e.number() <= qoWSInvokeErrConnectionIsOverTime) client_.reset();
        throw;
    }
    offeredTicket_ = ticketInCookie(client->replyHeader(QStringLiteral("Set-Cookie")));
    return result;
}

void RemoteCallClient::abortCall(uint64_t number)
{
    if (abort_->running_.load() != number || !client_) return;
    lastAborted_ = true;
    if (pw::Ref<pXMLHTTP> transport = client_->fXMLHttp()) transport->Abort();
}

int32_t RemoteCallClient::newIdentity()
{
    static std::atomic<int32_t> next{0x51000};
    int32_t id;
    do id = next.fetch_add(1);
    while (id == 0);
    return id;
}

int32_t RemoteCallClient::identityOf(const std::shared_ptr<RemoteCallAbort>& handle)
{
    if (!handle) return 0;
    IdentityTable& t = identities();
    std::lock_guard lock(t.mutex);
    if (handle->identity_ == 0) {
        for (auto it = t.handles.begin(); it != t.handles.end();)  // forget the handles that ended
            it = it->second.expired() ? t.handles.erase(it) : std::next(it);
        handle->identity_ = newIdentity();
        t.handles[handle->identity_] = handle;
    }
    return handle->identity_;
}

std::shared_ptr<RemoteCallAbort> RemoteCallClient::handleOfIdentity(int32_t identity)
{
    IdentityTable& t = identities();
    std::lock_guard lock(t.mutex);
    auto it = t.handles.find(identity);
    return it == t.handles.end() ? nullptr : it->second.lock();
}

bool RemoteCallClient::acceptOfferedTicket()
{
    if (offeredTicket_.isEmpty()) return false;
    SetTicket(host_, port_, offeredTicket_);
    return true;
}

void RemoteCallClient::SetTicket(const QString& host, int32_t port, const QString& ticket)
{
    TicketTable& t = tickets();
    std::lock_guard lock(t.mutex);
    t.tickets[TicketTable::keyOf(host, port)] = ticket;
}

void RemoteCallClient::ClearTicket(const QString& host, int32_t port)
{
    TicketTable& t = tickets();
    std::lock_guard lock(t.mutex);
    t.tickets.erase(TicketTable::keyOf(host, port));
}

bool RemoteCallClient::HasTicket(const QString& host, int32_t port) { return !ticketOf(host, port).isEmpty(); }

const pw::MemberTable* RemoteCallClient::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .get("Connected", member(&RemoteCallClient::Connected))
            .method("Reconnect", member(&RemoteCallClient::Reconnect))
            .method("Abort", member(&RemoteCallClient::Abort)));
    return &table;
}

}  // namespace keelbase
