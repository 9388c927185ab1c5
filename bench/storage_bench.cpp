// Throughput of the package checksum and compression on 1 MiB.

#include "keelbase/storage/CRC.h"
#include "keelbase/storage/Compression.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr qsizetype kMiB = 1 << 20;

// Half random, half runs: compresses about as well as page data does.
QByteArray sampleBytes()
{
    QByteArray bytes(kMiB, Qt::Uninitialized);
    std::mt19937 random(42);
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i / 64) % 2 ? random() : i / 64);
    return bytes;
}

void crcOneMiB(benchmark::State& state)
{
    auto crc = pw::makeRef<keelbase::CRC>();
    pw::Variant bytes = pw::Variant::fromBytes(sampleBytes());
    for (auto _ : state) benchmark::DoNotOptimize(crc->CalculateBytes(bytes));
    state.SetBytesProcessed(state.iterations() * kMiB);
}
BENCHMARK(crcOneMiB);

void compressOneMiB(benchmark::State& state)
{
    const pw::Variant input = pw::Variant::fromBytes(sampleBytes());
    auto compression = pw::makeRef<keelbase::Compression>();
    for (auto _ : state) {
        pw::Variant bytes = input;
        benchmark::DoNotOptimize(compression->CompressByteArray(bytes, -1));
    }
    state.SetBytesProcessed(state.iterations() * kMiB);
}
BENCHMARK(compressOneMiB);

void decompressOneMiB(benchmark::State& state)
{
    pw::Variant packed = pw::Variant::fromBytes(sampleBytes());
    auto compression = pw::makeRef<keelbase::Compression>();
    compression->CompressByteArray(packed, -1);
    for (auto _ : state) {
        pw::Variant bytes = packed;
        benchmark::DoNotOptimize(compression->DecompressByteArray(bytes, int32_t(kMiB)));
    }
    state.SetBytesProcessed(state.iterations() * kMiB);
}
BENCHMARK(decompressOneMiB);

}  // namespace
