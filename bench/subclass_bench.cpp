// Subclassing costs, per message sent to a fake host:
//   paired: a message no entry reports, through a window carrying a public
//   subclasser that reports 32 other messages, beside the same window kind
//   carrying a bare Subclasser entry that watches the same 32 (the
//   subclasser mirrors its tables into the chain, so an unreported message
//   costs one look-up and no event machinery);
//   paired: that message beside a window with no entry at all;
//   paired: a reported message raising the three events to one listener
//   each, beside the bare Subclasser's handler.

#include "Paired.h"

#include "platform/window/FakeHost.h"
#include "platform/window/Subclasser.h"
#include "platform/window/cSelfSubClasser.h"

#include <QCoreApplication>

namespace {

using namespace pw::window;

constexpr uint32_t kFirstWatched = WM_USER + 1;
constexpr uint32_t kUnreported = WM_USER + 100;
constexpr int kSends = 1000;

struct SubclassBenchWindows {
    std::shared_ptr<FakeHost> withSubClasser = FakeHost::create("BenchSsc", QSize(10, 10));
    std::shared_ptr<FakeHost> withBare = FakeHost::create("BenchBare", QSize(10, 10));
    std::shared_ptr<FakeHost> withNothing = FakeHost::create("BenchNone", QSize(10, 10));
    pw::Ref<cSelfSubClasser> ssc = pw::makeRef<cSelfSubClasser>();
    int bareCalls = 0;
    Subclasser bare{[this](bool, Message&, bool&, int32_t&) { ++bareCalls; }};

    SubclassBenchWindows()
    {
        const auto h = static_cast<int32_t>(withSubClasser->handle());
        ssc->Attach_Subclasser(h);
        bare.attach(withBare->handle());
        for (uint32_t m = kFirstWatched; m < kFirstWatched + 32; ++m) {
            ssc->AddMsg(h, static_cast<int32_t>(m), 1);
            bare.addMsg(withBare->handle(), m, kBefore);
        }
        for (const char* e : {"SubclassMessage", "SubclassMessageEx", "SubclassMessage3"}) {
            const QString name = QString::fromLatin1(e);
            ssc->eventSource().connect([name](const QString& event, pw::Args&) { benchmark::DoNotOptimize(event == name); });
        }
        withSubClasser->setAnswer(1);
    }
};

void sendMany(HostWindow& w, uint32_t msg)
{
    for (int i = 0; i < kSends; ++i) benchmark::DoNotOptimize(w.sendMessage(msg, i, 0));
}

void UnreportedMessage_SubClasserVsBareSubclasser(benchmark::State& state)
{
    SubclassBenchWindows w;
    bench::runPaired(
        state, [&] { sendMany(*w.withSubClasser, kUnreported); }, [&] { sendMany(*w.withBare, kUnreported); });
}
PAIRED_BENCHMARK(UnreportedMessage_SubClasserVsBareSubclasser);

void UnreportedMessage_SubClasserVsNoEntry(benchmark::State& state)
{
    SubclassBenchWindows w;
    bench::runPaired(
        state, [&] { sendMany(*w.withSubClasser, kUnreported); }, [&] { sendMany(*w.withNothing, kUnreported); });
}
PAIRED_BENCHMARK(UnreportedMessage_SubClasserVsNoEntry);

void ReportedMessage_ThreeEventsVsBareHandler(benchmark::State& state)
{
    SubclassBenchWindows w;
    bench::runPaired(
        state, [&] { sendMany(*w.withSubClasser, kFirstWatched + 31); }, [&] { sendMany(*w.withBare, kFirstWatched + 31); });
}
PAIRED_BENCHMARK(ReportedMessage_ThreeEventsVsBareHandler);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
