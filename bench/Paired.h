#pragma once
// A case and its peer timed alternately inside one benchmark, so that both
// meet the same machine state. The benchmark's time is ours; the counters
// give the peer's time per iteration and ours as a ratio of it. Five
// repetitions, reported as their mean, median and spread.

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

template <class Ours, class Peer>
void runPaired(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto& run) {
        const auto start = Clock::now();
        run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double oursTotal = 0, peerTotal = 0;
    bool peerFirst = false;
    for (auto _ : state) {
        // Neither side always goes first.
        const double peerTime = peerFirst ? timed(peer) : 0;
        const double oursTime = timed(ours);
        const double peerAfter = peerFirst ? peerTime : timed(peer);
        peerFirst = !peerFirst;
        oursTotal += oursTime;
        peerTotal += peerAfter;
        state.SetIterationTime(oursTime);
    }
    state.counters["peer_us"] = benchmark::Counter(peerTotal * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
}

}  // namespace bench

#define PAIRED_BENCHMARK(fn) \
    BENCHMARK(fn)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)
