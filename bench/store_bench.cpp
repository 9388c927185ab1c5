// The remote file store over loopback: a 64 MiB file uploaded through
// FTPClient to the store served on another thread, then downloaded back into
// the client's cache, timed alternately with the same bytes moved as no-op
// remote calls of the same chunk size on the same server (one call per chunk
// each way, by the same remote-call client). "ratio" is what the store and
// its client add to the transport.

#include "Paired.h"

#include "filecourier/ChunkFormat.h"
#include "filecourier/FTP.h"
#include "filecourier/FTPClient.h"
#include "keelbase/client/RemoteCallClient.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/pSckListener.h"
#include "keelbase/storage/CacheName.h"
#include "platform/Binding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <future>
#include <random>

namespace {

const QString kEchoLibrary = u"bench"_qs;
const QString kEchoClass = u"Chunks"_qs;
constexpr qsizetype kFileBytes = qsizetype(64) << 20;

// A chunk of the store's size with its 9 bytes of time and flag, of bytes
// that compress no better than the file's (the protocol compresses).
QByteArray randomChunk(unsigned seed)
{
    QByteArray bytes(filecourier::chunks::kChunkSize + 9, Qt::Uninitialized);
    std::mt19937 random(seed);
    for (char& b : bytes) b = char(random());
    return bytes;
}

// Takes a chunk and answers nothing; gives a chunk.
class ChunkPeer : public virtual pw::Object {
public:
    QByteArray chunk = randomChunk(11);
    bool Take(const pw::Variant& bytes) { return !bytes.toBytes().isEmpty(); }
    pw::Variant Give(const pw::Variant&) { return pw::Variant::fromBytes(chunk); }
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("Take", pw::bind::member(&ChunkPeer::Take))
                                                 .method("Give", pw::bind::member(&ChunkPeer::Give));
        return &table;
    }
};

// The server's thread: the store with its root and the chunk peer, until quit.
class ServerThread : public QThread {
public:
    explicit ServerThread(QString root) : root_(std::move(root)) {}
    std::promise<int> port;

protected:
    void run() override
    {
        using keelbase::modFuncsForHttp::AddWebService;
        keelbase::modFuncsForHttp::ProviderAllowList storeMembers;
        for (const QString& name : filecourier::FTP::memberNames()) storeMembers.push_back({name});
        const QString store = keelbase::RemoteCallClient::serviceNameOf(u"Filecourier.dll"_qs, u"FTP"_qs);
        const QString peer = keelbase::RemoteCallClient::serviceNameOf(kEchoLibrary, kEchoClass);
        AddWebService(pw::makeRef<filecourier::FTP>(root_, u"bench"_qs), pw::Variant(store), storeMembers);
        AddWebService(pw::makeRef<ChunkPeer>(), pw::Variant(peer), {{u"Take"_qs}, {u"Give"_qs}});
        auto server = pw::refCast<keelbase::HTTPServer>(
            keelbase::NetHost::current().AddHTTPServer(u"bench"_qs, 0, QString(), QString()));
        server->LetUseDefaultMethodForFileGet(false);
        server->LetUseDefaultMethodForBatchDown(false);
        server->LetPort(0);
        server->Start();
        port.set_value(server->fListener()->LocalPort());
        exec();
        keelbase::NetHost& host = keelbase::NetHost::current();
        while (!host.servers().empty()) host.RemoveServer(pw::Variant(int32_t(0)));
        keelbase::modFuncsForHttp::RemoveWebService(store);
        keelbase::modFuncsForHttp::RemoveWebService(peer);
    }

private:
    QString root_;
};

void RoundTrip64MiB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(u"root"_qs), user = dir.filePath(u"user"_qs), cache = dir.filePath(u"cache"_qs);
    for (const QString& folder : {root, user, cache}) QDir().mkpath(folder);
    QByteArray bytes(kFileBytes, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char& b : bytes) b = char(random());
    {
        QFile f(user + u"/big.bin"_qs);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return state.SkipWithError("no file");
    }
    ServerThread thread(root);
    thread.start();
    const int port = thread.port.get_future().get();

    auto client = pw::makeRef<filecourier::FTPClient>();
    client->Start(cache, user, QString(), port);
    const QString cached = keelbase::cacheName::pathIn(cache, QString(), port, u"big.bin"_qs);
    auto peer = pw::makeRef<keelbase::RemoteCallClient>();
    peer->Setup(QString(), port, true);
    const qsizetype chunks = (kFileBytes + filecourier::chunks::kChunkSize - 1) / filecourier::chunks::kChunkSize;
    const pw::Variant chunk = pw::Variant::fromBytes(randomChunk(13));

    bench::runPaired(
        state, [&] { QFile::remove(cached); },
        [&] {
            client->UpLoadFileFullName(user + u"/big.bin"_qs);
            if (client->GetFile(u"big.bin"_qs) != cached) state.SkipWithError("no download");
        },
        [&] {
            for (qsizetype n = 0; n < chunks; ++n)
                peer->Call(kEchoLibrary, kEchoClass, u"Take"_qs, 3.0, {chunk});
            for (qsizetype n = 0; n < chunks; ++n)
                peer->Call(kEchoLibrary, kEchoClass, u"Give"_qs, 3.0, {pw::Variant(int16_t(n))});
        });
    QFile back(cached);
    if (!back.open(QIODevice::ReadOnly) || back.readAll() != bytes) state.SkipWithError("the copy differs");
    thread.quit();
    thread.wait();
}
PAIRED_BENCHMARK(RoundTrip64MiB)->Iterations(4);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
