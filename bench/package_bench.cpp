// Writing and reading back 64 MiB of zlib items through a package, against
// compress2/uncompress over the same chunks alone, and against zlib streams
// that are reset between chunks (as the library's Compression does), the
// floor for the package. The argument is the chunk size: 64 KiB, and the
// package default of 1024.

#include "keelbase/storage/Storage.h"

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <QTemporaryDir>

#include <random>

namespace {

constexpr qsizetype kTotal = 64 << 20;
constexpr int kItems = 16;
constexpr qsizetype kItemSize = kTotal / kItems;

// Short random runs between repeats: compresses about 3 : 1, as page data does.
const QByteArray& sampleBytes()
{
    static const QByteArray bytes = [] {
        QByteArray b(kTotal, Qt::Uninitialized);
        std::mt19937 random(42);
        for (qsizetype i = 0; i < b.size(); ++i) b[i] = char((i / 32) % 3 ? i / 32 : random() % 64);
        return b;
    }();
    return bytes;
}

void packageZlib(benchmark::State& state)
{
    const QByteArray& data = sampleBytes();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.pgst"));
    for (auto _ : state) {
        QFile::remove(path);
        auto storage = pw::makeRef<keelbase::Storage>();
        storage->OpenIt(path);
        storage->LetChunkSize(int32_t(state.range(0)));
        for (int i = 0; i < kItems; ++i)
            storage->AddByteArray(QString::number(i), pw::Variant::fromBytes(data.mid(i * kItemSize, kItemSize)), {},
                                  {}, {}, pw::Variant(int32_t(keelbase::qoStorageFlagCompressed)));
        storage->Flush();
        qsizetype read = 0;
        for (int i = 0; i < kItems; ++i) {
            pw::Variant key(QString::number(i));
            read += storage->Items()->Item(key)->Bytes().array().bytes().size();
        }
        storage->CloseIt();
        if (read != kTotal) state.SkipWithError("the package did not read back whole");
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(packageZlib)->Arg(64 << 10)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void zlibChunks(benchmark::State& state)
{
    const QByteArray& data = sampleBytes();
    const qsizetype chunk = state.range(0);
    std::vector<QByteArray> packed(size_t((kTotal + chunk - 1) / chunk));
    QByteArray plain(kTotal, Qt::Uninitialized);
    for (auto _ : state) {
        for (size_t k = 0; k < packed.size(); ++k) {
            const qsizetype at = qsizetype(k) * chunk;
            uLongf size = compressBound(uLong(chunk));
            packed[k].resize(qsizetype(size));
            compress2(reinterpret_cast<Bytef*>(packed[k].data()), &size,
                      reinterpret_cast<const Bytef*>(data.constData() + at), uLong(chunk), Z_DEFAULT_COMPRESSION);
            packed[k].resize(qsizetype(size));
        }
        qsizetype read = 0;
        for (const QByteArray& p : packed) {
            uLongf size = uLongf(chunk);
            uncompress(reinterpret_cast<Bytef*>(plain.data() + read), &size,
                       reinterpret_cast<const Bytef*>(p.constData()), uLong(p.size()));
            read += qsizetype(size);
        }
        if (read != kTotal) state.SkipWithError("zlib did not read back whole");
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(zlibChunks)->Arg(64 << 10)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void zlibReusedStreams(benchmark::State& state)
{
    const QByteArray& data = sampleBytes();
    const qsizetype chunk = state.range(0);
    std::vector<QByteArray> packed(size_t((kTotal + chunk - 1) / chunk));
    QByteArray plain(kTotal, Qt::Uninitialized);
    z_stream deflater{}, inflater{};
    deflateInit(&deflater, Z_DEFAULT_COMPRESSION);
    inflateInit(&inflater);
    for (auto _ : state) {
        for (size_t k = 0; k < packed.size(); ++k) {
            packed[k].resize(qsizetype(compressBound(uLong(chunk))));
            deflateReset(&deflater);
            deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData())) + k * chunk;
            deflater.avail_in = uInt(chunk);
            deflater.next_out = reinterpret_cast<Bytef*>(packed[k].data());
            deflater.avail_out = uInt(packed[k].size());
            deflate(&deflater, Z_FINISH);
            packed[k].resize(qsizetype(deflater.total_out));
        }
        qsizetype read = 0;
        for (QByteArray& p : packed) {
            inflateReset(&inflater);
            inflater.next_in = reinterpret_cast<Bytef*>(p.data());
            inflater.avail_in = uInt(p.size());
            inflater.next_out = reinterpret_cast<Bytef*>(plain.data() + read);
            inflater.avail_out = uInt(chunk);
            inflate(&inflater, Z_FINISH);
            read += qsizetype(inflater.total_out);
        }
        if (read != kTotal) state.SkipWithError("zlib did not read back whole");
    }
    deflateEnd(&deflater);
    inflateEnd(&inflater);
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(zlibReusedStreams)->Arg(64 << 10)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
