#pragma once
// A case and its peer timed alternately inside one benchmark, so that both
// meet the same machine state. The benchmark's time is ours; the counters
// give the peer's time per iteration and ours as a ratio of it: "ratio" of
// the summed wall times, "pair_ratio" the median of the ratios of each
// back-to-back pair (a burst of load on a shared machine moves few pairs),
// and "cpu_ratio" of the process's CPU times (waits for a core not counted;
// Qt's raster engine hands large fills to pool threads, so the calling
// thread's own time would leave most of the work out).
// Five repetitions, reported as their mean, median and spread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace bench {

inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// prepare runs untimed before each pair (to put back what ours changed).
template <class Prepare, class Ours, class Peer>
void runPaired(benchmark::State& state, Prepare&& prepare, Ours&& ours, Peer&& peer)
{
    using Clock = std::chrono::steady_clock;
    struct Timing {
        double wall = 0, cpu = 0;
    };
    auto timed = [](auto& run) {
        const double cpu = processCpuSeconds();
        const auto start = Clock::now();
        run();
        return Timing{std::chrono::duration<double>(Clock::now() - start).count(), processCpuSeconds() - cpu};
    };
    Timing oursTotal, peerTotal;
    std::vector<double> pairRatios;
    bool peerFirst = false;
    for (auto _ : state) {
        prepare();  // outside both timings: the iteration time is set by hand
        // Neither side always goes first.
        const Timing peerTime = peerFirst ? timed(peer) : Timing{};
        const Timing oursTime = timed(ours);
        const Timing peerAfter = peerFirst ? peerTime : timed(peer);
        peerFirst = !peerFirst;
        oursTotal.wall += oursTime.wall;
        oursTotal.cpu += oursTime.cpu;
        peerTotal.wall += peerAfter.wall;
        peerTotal.cpu += peerAfter.cpu;
        if (peerAfter.wall > 0) pairRatios.push_back(oursTime.wall / peerAfter.wall);
        state.SetIterationTime(oursTime.wall);
    }
    state.counters["peer_us"] = benchmark::Counter(peerTotal.wall * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = peerTotal.wall > 0 ? oursTotal.wall / peerTotal.wall : 0;
    state.counters["cpu_ratio"] = peerTotal.cpu > 0 ? oursTotal.cpu / peerTotal.cpu : 0;
    if (!pairRatios.empty()) {
        const auto middle = pairRatios.begin() + std::ptrdiff_t(pairRatios.size() / 2);
        std::nth_element(pairRatios.begin(), middle, pairRatios.end());
        state.counters["pair_ratio"] = *middle;
    }
}

template <class Ours, class Peer>
void runPaired(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    runPaired(state, [] {}, ours, peer);
}

}  // namespace bench

#define PAIRED_BENCHMARK(fn) \
    BENCHMARK(fn)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)
