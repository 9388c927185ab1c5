#include "keelbase/server/NetHost.h"

#include "keelbase/core/Paths.h"
#include "keelbase/core/StaticClass.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/runtime/Reported.h"
#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/pSckData.h"
#include "keelbase/server/pSckListener.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QThread>

#include <typeindex>

namespace keelbase {

namespace {
const pw::ClassRegistration winsockClass{"Keelbase", "Winsock",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<Winsock>()); }};

const bool kHostEntry = [] {
    HTTPContext::setHostEntry([]() -> IHTTPHost* { return ThreadState::ended() ? nullptr : &NetHost::current(); });
    return true;
}();

// Spool files of bodies whose connection ended without its reply (a killed
// process). Those of the last hour may belong to another running process.
void removeLeftoverSpoolFiles()
{
    const QString base = paths::privateTempFolder();
    if (base.isEmpty()) return;
    QDir folder(base + QString::fromUtf16(pSckData::kSpoolFolder));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!file.isSymLink() && file.lastModified() < before) QFile::remove(file.filePath());
    }
}

// Ends the application thread's host while its event loop's objects still exist.
void endApplicationHost()
{
    if (ThreadState::ended()) return;
    ThreadState::current().tables.erase(std::type_index(typeid(NetHost)));
}
}  // namespace

NetHost::NetHost()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) qAddPostRoutine(&endApplicationHost);
    removeLeftoverSpoolFiles();
}

NetHost::~NetHost()
{
    // Servers stop while the pool can still take their sockets back.
    for (const pw::Ref<HTTPServer>& server : servers_) runReported(u"Stopping a server"_qs, [&] { server->StopIt(); });
    servers_.clear();
    slots_ = {};
    for (const pw::Ref<Winsock>& socket : free_) socket->Close();
}

NetHost& NetHost::current() { return *threadTable<NetHost>(); }

void NetHost::InitialSocketsPool(int32_t count)
{
    if (poolMade_ || count < 0) return;
    free_.clear();
    for (int32_t i = 1; i <= count; ++i) {
        auto socket = pw::makeRef<Winsock>();
        socket->LetName(u"Socket"_qs + QString::number(i));
        free_.push_back(std::move(socket));
    }
    poolMade_ = true;
}

pw::Ref<Winsock> NetHost::GetSocket()
{
    if (!poolMade_) InitialSocketsPool(kDefaultPoolSize);
    if (free_.empty()) pw::raise(kPoolFull, QString(), u"Socket线程池已满。"_qs);
    pickFirst_ = !pickFirst_;
    pw::Ref<Winsock> socket;
    if (pickFirst_) {
        socket = std::move(free_.front());
        free_.pop_front();
    } else {
        socket = std::move(free_.back());
        free_.pop_back();
    }
    return socket;
}

void NetHost::GiveBackSocket(const pw::Ref<Winsock>& socket)
{
    if (!socket) return;
    socket->Close();
    free_.push_back(socket);
}

bool NetHost::makeRoom()
{
    while (const pw::Ref<pSckData> idlest = longestWaiting()) {
        // Its request may have come since it was last read, its readiness
        // still waiting behind this turn's accepts: what came is read first,
        // and a connection it makes busy is passed over.
        if (const auto socket = pw::refCast<Winsock>(idlest->fSocket())) socket->ReadWaiting();
        // The read ended it: its peer had left, or its header was refused.
        if (!free_.empty()) return true;
        const pSckData::MessageState state = idlest->messageState();
        if (state == pSckData::kIdle || state == pSckData::kHeader) {
            idlest->CloseIt();
            break;
        }
    }
    return !free_.empty();
}

pw::Ref<pSckData> NetHost::longestWaiting() const
{
    // A client's own connections are on no server's list.
    pw::Ref<pSckData> found;
    for (const pw::Ref<HTTPServer>& server : servers_) {
        const pw::Ref<pSckListener> listener = server->fListener();
        const pw::Ref<pSckData> c = listener ? listener->longestWaiting() : nullptr;
        if (c && (!found || c->waitingSince() < found->waitingSince())) found = c;
    }
    return found;
}

pw::Ref<pw::Object> NetHost::AddHTTPServer(const QString& name, int32_t port, const QString& homePath,
                                           const QString& homePage)
{
    for (int32_t slot = 0; slot < kServerSlots; ++slot) {
        if (slots_[size_t(slot)]) continue;
        auto server = pw::makeRef<HTTPServer>();
        server->fInit(slot, name, port, homePath, homePage);
        slots_[size_t(slot)] = server;
        servers_.push_back(server);
        return server;
    }
    return nullptr;
}

void NetHost::RemoveServer(const pw::Variant& index)
{
    const int32_t at = IndexOfServer(index);
    if (at < 0) return;
    const pw::Ref<HTTPServer> server = servers_[size_t(at)];
    server->StopIt();
    servers_.erase(servers_.begin() + at);
    slots_[size_t(server->fSlot())] = nullptr;
}

std::vector<pw::Ref<pw::Object>> NetHost::servers() { return {servers_.begin(), servers_.end()}; }

QStringList NetHost::serverNames()
{
    QStringList names;
    for (const pw::Ref<HTTPServer>& server : servers_) names << server->Name();
    return names;
}

int32_t NetHost::indexIn(const QStringList& names, const pw::Variant& index)
{
    if (names.isEmpty()) return -1;
    switch (index.type()) {
        case pw::vt::Integer:
        case pw::vt::Long: {
            const int32_t at = index.toLong();
            return at >= 0 && at < names.size() ? at : -1;
        }
        case pw::vt::String: {
            const QString name = index.toString();
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (names[i].compare(name, Qt::CaseInsensitive) == 0) return int32_t(i);
            }
            return -1;
        }
        default: return -1;
    }
}

int32_t NetHost::IndexOfServer(const pw::Variant& index) { return indexIn(serverNames(), index); }

int32_t NetHost::total(Total which)
{
    int32_t sum = 0;
    for (const pw::Ref<HTTPServer>& server : servers_) {
        const pw::Ref<pSckListener> listener = server->fListener();
        if (!server->IsOnWork() || !listener) continue;
        switch (which) {
            case Total::ConnectedSockets: sum += listener->fConnectedCount(); break;
            case Total::InUse: sum += listener->fInUseCount(); break;
            case Total::ConnectedClients: sum += listener->fClientCount(); break;
        }
    }
    return sum;
}

double NetHost::GetSizeOfMemoryInUse()
{
    double sum = 0;
    for (const pw::Ref<HTTPServer>& server : servers_) sum += server->GetSizeOfMemoryInUse();
    return sum;
}

QString NetHost::GetMIME(const QString& s)
{
    const qsizetype dot = s.lastIndexOf(u'.');
    if (dot >= 0) return modFuncsForHttp::GetMIMEType(s.mid(dot + 1));
    if (!s.contains(u'/') && !s.contains(u'\\')) return modFuncsForHttp::GetMIMEType(s);
    return u"application/octet-stream"_qs;
}

void NetHost::RegisterBatchDownload(const QString& name, const QByteArray& data)
{
    modFuncsForHttp::AddBatchDownload(name, data);
}

int32_t NetHost::DownloaderCount() { return modFuncsForHttp::DownloaderCount(); }

pw::Ref<HTTPServer> NetHost::fServerBySlot(int32_t slot) const
{
    return slot < 0 || slot >= kServerSlots ? nullptr : slots_[size_t(slot)];
}

pw::Ref<HTTPContext> NetHost::fContext() { return staticInstance<HTTPContext>(); }

}  // namespace keelbase
