// Remote calls over loopback: the project's server on a worker thread with
// its own host and provider registry, the remote-call client on the
// benchmark's thread, one kept connection.
//   SmallCall/http, SmallCall/socket   a short text argument and result;
//                                      items_per_second is calls per second
//   EchoTwoMiB                         a 2,097,152-byte random byte array
//                                      echoed over HTTP, timed alternately
//                                      with the zlib work the protocol needs
//                                      for it (two compressions, two
//                                      inflations); p50_ms and p95_ms are ours

#include "../Paired.h"

#include "keelbase/client/WebServiceClient.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/pSckListener.h"
#include "keelbase/storage/Compression.h"
#include "platform/Binding.h"

#include <QCoreApplication>
#include <QThread>

#include <future>
#include <random>

namespace {

class EchoProvider : public virtual pw::Object {
public:
    pw::Variant Echo(const pw::Variant& v) { return v; }
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table =
            pw::MemberTable().method("Echo", pw::bind::member(&EchoProvider::Echo), 1);
        return &table;
    }
};

// The server's thread: its own host, server and provider, until quit.
class ServerThread : public QThread {
public:
    std::promise<int> port;

protected:
    void run() override
    {
        auto provider = pw::makeRef<EchoProvider>();
        keelbase::modFuncsForHttp::AddWebService(provider, pw::Variant(u"Bench"_qs), {{u"Echo"_qs}});
        auto server = pw::refCast<keelbase::HTTPServer>(
            keelbase::NetHost::current().AddHTTPServer(u"bench"_qs, 0, QString(), QString()));
        server->LetPort(0);  // a free port
        server->Start();
        port.set_value(server->fListener()->LocalPort());
        exec();
        keelbase::NetHost& host = keelbase::NetHost::current();
        while (!host.servers().empty()) host.RemoveServer(pw::Variant(int32_t(0)));
        keelbase::modFuncsForHttp::RemoveWebService(u"Bench"_qs);
    }
};

int serverPort()
{
    static ServerThread* thread = [] {
        auto* t = new ServerThread;  // runs until the process ends
        t->start();
        return t;
    }();
    static const int port = thread->port.get_future().get();
    return port;
}

pw::Ref<keelbase::WebServiceClient> benchClient(bool viaHttp)
{
    auto client = pw::makeRef<keelbase::WebServiceClient>();
    client->fInit(u"http://127.0.0.1:"_qs + QString::number(serverPort()) + u'/', u"Bench"_qs);
    client->LetIsVIAHttp(viaHttp);
    return client;
}

void SmallCall(benchmark::State& state)
{
    auto client = benchClient(state.range(0) != 0);
    const pw::Variant argument(u"hello, remote"_qs);
    for (auto _ : state) {
        const pw::Variant result = client->CallByName(u"Echo"_qs, 2, {argument});
        if (result.toString() != argument.toString()) state.SkipWithError("wrong echo");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SmallCall)->ArgName("http")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void EchoTwoMiB(benchmark::State& state)
{
    QByteArray bytes(2 * 1024 * 1024, '\0');
    std::mt19937 random(7);
    for (char& b : bytes) b = char(random());
    const pw::Variant argument = pw::Variant::fromBytes(bytes);
    auto client = benchClient(true);
    std::vector<double> ours;
    using Clock = std::chrono::steady_clock;
    bench::runPaired(
        state,
        [&] {
            const auto start = Clock::now();
            const pw::Variant result = client->CallByName(u"Echo"_qs, 2, {argument});
            ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (result.toBytes() != bytes) state.SkipWithError("wrong echo");
        },
        [&] {
            // The request and the reply each compressed once and inflated once.
            for (int leg = 0; leg < 2; ++leg) {
                QByteArray packed;
                keelbase::Compression::fDeflate(bytes.constData(), bytes.size(), packed);
                QByteArray plain(bytes.size(), '\0');
                keelbase::Compression::fInflateExact(packed.constData(), packed.size(), plain.data(), plain.size());
                benchmark::DoNotOptimize(plain.data());
            }
        });
    std::sort(ours.begin(), ours.end());
    if (!ours.empty()) {
        state.counters["p50_ms"] = ours[ours.size() / 2];
        state.counters["p95_ms"] = ours[std::min(ours.size() - 1, ours.size() * 95 / 100)];
    }
}
PAIRED_BENCHMARK(EchoTwoMiB);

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
