// Throughput of the memory stream: 1 MiB written and read in pieces.

#include "keelbase/storage/QoMemoryStream.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kStreamMiB = 1 << 20;
constexpr int32_t kPiece = 4096;

pw::Ref<keelbase::QoMemoryStream> filledStream()
{
    auto s = pw::makeRef<keelbase::QoMemoryStream>();
    s->WriteBlock(pw::Variant::fromBytes(QByteArray(kStreamMiB, 'x')));
    return s;
}

void writeOneMiBInPieces(benchmark::State& state)
{
    const pw::Variant piece = pw::Variant::fromBytes(QByteArray(kPiece, 'x'));
    for (auto _ : state) {
        auto s = pw::makeRef<keelbase::QoMemoryStream>();
        for (int32_t done = 0; done < kStreamMiB; done += kPiece) s->WriteBlock(piece);
        benchmark::DoNotOptimize(s->Length());
    }
    state.SetBytesProcessed(state.iterations() * kStreamMiB);
}
BENCHMARK(writeOneMiBInPieces);

void writeOneMiBAsLongs(benchmark::State& state)
{
    for (auto _ : state) {
        auto s = pw::makeRef<keelbase::QoMemoryStream>();
        for (int32_t i = 0; i < kStreamMiB / 4; ++i) s->WriteLong(i);
        benchmark::DoNotOptimize(s->Length());
    }
    state.SetBytesProcessed(state.iterations() * kStreamMiB);
}
BENCHMARK(writeOneMiBAsLongs);

void readOneMiBInPieces(benchmark::State& state)
{
    auto s = filledStream();
    pw::Variant out;
    for (auto _ : state) {
        s->MoveTo(0);
        for (int32_t done = 0; done < kStreamMiB; done += kPiece) s->ReadBlock(out, pw::Variant::missing(), kPiece);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * kStreamMiB);
}
BENCHMARK(readOneMiBInPieces);

void readOneMiBOfLines(benchmark::State& state)
{
    auto s = pw::makeRef<keelbase::QoMemoryStream>();
    QByteArray lines;
    while (lines.size() < kStreamMiB)
        lines += "a line of page text, eighty bytes or so, ending in CR LF as the files do\r\n";
    s->WriteBlock(pw::Variant::fromBytes(lines));
    for (auto _ : state) {
        s->MoveTo(0);
        while (!s->IsOutOfRange()) benchmark::DoNotOptimize(s->ReadLine());
    }
    state.SetBytesProcessed(state.iterations() * lines.size());
}
BENCHMARK(readOneMiBOfLines);

}  // namespace
