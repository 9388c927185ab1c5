// The package layer beside its peers, each benchmark timing its compared
// cases interleaved in every iteration (the order alternating), so that both
// see the same machine. Run as it is, each reports the medians of five
// repetitions; the "ratio" counter is ours over the peer's time.
//
//   packageVsZlib/<chunk>: writing 64 MiB in 16 zlib items through a package
//     (Flush, which syncs the file) and reading them back, against zlib
//     alone over the same chunks with its streams reused (deflateReset,
//     inflateReset) and its buffers touched before timing.
//   crcVsZlib/<bytes>: the CRC class against zlib's crc32 over the same bytes.
//   storedSizes/<chunk>: no timing; the stored bytes of realistic content
//     against zlib's level 6 on the same chunks ("<kind>_vs_zlib6" counters).

#include "keelbase/serial/PropBag2.h"
#include "keelbase/storage/CRC.h"
#include "keelbase/storage/Storage.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <malloc.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace {

constexpr qsizetype kTotal = 64 << 20;
constexpr int kItems = 16;
constexpr qsizetype kItemSize = kTotal / kItems;
constexpr int kRepetitions = 5;

using Clock = std::chrono::steady_clock;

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

double secondsOf(const std::function<void()>& work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs ours and the peer once per iteration, in alternating order; the
// iteration's time is ours, the counters give the peer's and the ratio.
void interleaved(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer,
                 int64_t bytes)
{
    double oursTotal = 0, peerTotal = 0;
    for (auto _ : state) {
        double oursTime = 0, peerTime = 0;
        if (state.iterations() % 2 == 0) {
            oursTime = secondsOf(ours);
            peerTime = secondsOf(peer);
        } else {
            peerTime = secondsOf(peer);
            oursTime = secondsOf(ours);
        }
        state.SetIterationTime(oursTime);
        oursTotal += oursTime;
        peerTotal += peerTime;
    }
    state.counters["peer_ms"] = benchmark::Counter(peerTotal * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(oursTotal / peerTotal);
    state.SetBytesProcessed(state.iterations() * bytes);
}

class Package {
public:
    explicit Package(int32_t chunk) : chunk_(chunk), path_(folder_.filePath(QStringLiteral("bench.pgst"))) {}

    void writeAndRead()
    {
        const QByteArray& data = sampleBytes();
        QFile::remove(path_);
        auto storage = pw::makeRef<keelbase::Storage>();
        storage->OpenIt(path_);
        storage->LetChunkSize(chunk_);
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
        if (read != kTotal) std::abort();
    }

private:
    int32_t chunk_;
    QTemporaryDir folder_;
    QString path_;
};

// zlib alone on the package's chunks, as a careful user writes it.
class ZlibChunks {
public:
    explicit ZlibChunks(qsizetype chunk)
        : chunk_(chunk), packed_(size_t((kTotal + chunk - 1) / chunk)), plain_(kTotal, '\0')  // touched
    {
        deflateInit(&deflater_, Z_DEFAULT_COMPRESSION);
        inflateInit(&inflater_);
        for (QByteArray& p : packed_) p.fill('\0', qsizetype(compressBound(uLong(chunk))));
    }
    ~ZlibChunks()
    {
        deflateEnd(&deflater_);
        inflateEnd(&inflater_);
    }

    void writeAndRead()
    {
        const QByteArray& data = sampleBytes();
        std::vector<uInt> sizes(packed_.size());
        for (size_t k = 0; k < packed_.size(); ++k) {
            deflateReset(&deflater_);
            deflater_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData())) + k * chunk_;
            deflater_.avail_in = uInt(chunk_);
            deflater_.next_out = reinterpret_cast<Bytef*>(packed_[k].data());
            deflater_.avail_out = uInt(packed_[k].size());
            deflate(&deflater_, Z_FINISH);
            sizes[k] = uInt(deflater_.total_out);
        }
        qsizetype read = 0;
        for (size_t k = 0; k < packed_.size(); ++k) {
            inflateReset(&inflater_);
            inflater_.next_in = reinterpret_cast<Bytef*>(packed_[k].data());
            inflater_.avail_in = sizes[k];
            inflater_.next_out = reinterpret_cast<Bytef*>(plain_.data() + read);
            inflater_.avail_out = uInt(chunk_);
            inflate(&inflater_, Z_FINISH);
            read += qsizetype(inflater_.total_out);
        }
        if (read != kTotal) std::abort();
    }

private:
    qsizetype chunk_;
    std::vector<QByteArray> packed_;
    QByteArray plain_;
    z_stream deflater_{}, inflater_{};
};

void packageVsZlib(benchmark::State& state)
{
    Package package(int32_t(state.range(0)));
    ZlibChunks zlib(state.range(0));
    sampleBytes();
    package.writeAndRead();  // warms the pool and the file system alike
    zlib.writeAndRead();
    interleaved(
        state, [&] { package.writeAndRead(); }, [&] { zlib.writeAndRead(); }, kTotal);
}
BENCHMARK(packageVsZlib)
    ->Arg(64 << 10)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void crcVsZlib(benchmark::State& state)
{
    const qsizetype size = qsizetype(state.range(0));
    pw::Variant bytes = pw::Variant::fromBytes(sampleBytes().left(size));
    const QByteArray& plain = bytes.array().bytes();
    auto crc = pw::makeRef<keelbase::CRC>();
    uLong zlibValue = 0;
    const int rounds = int(std::max<qsizetype>(1, (64 << 20) / size));  // about 64 MiB per timing
    interleaved(
        state,
        [&] {
            for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(crc->CalculateBytes(bytes));
        },
        [&] {
            for (int i = 0; i < rounds; ++i)
                benchmark::DoNotOptimize(
                    zlibValue = crc32_z(0, reinterpret_cast<const Bytef*>(plain.constData()), size_t(plain.size())));
        },
        int64_t(rounds) * size);
    if (uint32_t(crc->Value().toLong()) != uint32_t(zlibValue)) state.SkipWithError("the checksums differ");
}
BENCHMARK(crcVsZlib)
    ->Arg(1 << 20)
    ->Arg(64 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// ---------------------------------------------------------------- sizes

// A page's bag: many named values of the kinds pages keep.
QByteArray pageBags()
{
    QByteArray out;
    std::mt19937 random(5);
    for (int page = 0; out.size() < (8 << 20); ++page) {
        auto bag = pw::makeRef<keelbase::PropBag2>();
        for (int i = 0; i < 400; ++i) {
            const QString name = QStringLiteral("Layer%1.Item%2").arg(i % 23).arg(i);
            pw::Variant value;
            switch (i % 5) {
                case 0: value = int32_t(random() % 2000); break;
                case 1: value = double(random() % 100000) / 7.0; break;
                case 2: value = QStringLiteral("Caption text %1 of page %2").arg(i).arg(page); break;
                case 3: value = QStringLiteral("页面 %1 图层").arg(random() % 50); break;
                default: value = bool(random() % 2); break;
            }
            bag->WriteProperty(name, value);
        }
        out += bag->Contents().toBytes();
    }
    return out;
}

// The project's own texts.
QByteArray plainText()
{
    QByteArray out;
    for (const char* folder : {"docs", "keelbase/storage", "keelbase/serial", "keelbase/core", "platform"}) {
        const QDir dir(QStringLiteral(PW_SOURCE_DIR "/") + QLatin1String(folder));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly)) out += f.readAll();
        }
    }
    return out;
}

// Uncompressed 32-bit pictures of the kind pages hold: gradients, shapes
// and text drawn over them.
QByteArray pictures()
{
    QByteArray out;
    for (int n = 0; n < 6; ++n) {
        QImage image(800, 600, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 800, 600);
        gradient.setColorAt(0, QColor::fromHsv(n * 50, 120, 240));
        gradient.setColorAt(1, QColor::fromHsv((n * 50 + 120) % 360, 200, 90));
        painter.fillRect(image.rect(), gradient);
        std::mt19937 random(n);
        for (int i = 0; i < 40; ++i) {
            painter.setBrush(QColor::fromRgb(random()));
            painter.drawEllipse(int(random() % 800), int(random() % 600), 20 + int(random() % 150),
                                20 + int(random() % 150));
            painter.drawText(int(random() % 700), int(random() % 580), QStringLiteral("Pagewright picture text"));
        }
        painter.end();
        out += QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    }
    return out;
}

qsizetype zlibSize(const QByteArray& data, qsizetype chunk)
{
    qsizetype total = 0;
    QByteArray out(qsizetype(compressBound(uLong(chunk))), '\0');
    for (qsizetype at = 0; at < data.size(); at += chunk) {
        uLongf size = uLongf(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()) + at,
                  uLong(std::min(chunk, data.size() - at)), 6);
        total += qsizetype(size);
    }
    return total;
}

qsizetype packageSize(const QByteArray& data, int32_t chunk)
{
    QTemporaryDir folder;
    auto storage = pw::makeRef<keelbase::Storage>();
    storage->OpenIt(folder.filePath(QStringLiteral("sizes.pgst")));
    storage->LetChunkSize(chunk);
    storage->AddByteArray(QStringLiteral("K"), pw::Variant::fromBytes(data), {}, {}, {},
                          pw::Variant(int32_t(keelbase::qoStorageFlagCompressed)));
    storage->Flush();
    pw::Variant key(QStringLiteral("K"));
    return storage->Items()->Item(key)->fGetRecord().CompressedSize;
}

void storedSizes(benchmark::State& state)
{
    const int32_t chunk = int32_t(state.range(0));
    const std::pair<const char*, QByteArray> kinds[] = {
        {"bags", pageBags()}, {"text", plainText()}, {"pictures", pictures()}};
    for (auto _ : state) {
    }
    for (const auto& [name, data] : kinds) {
        const double ours = double(packageSize(data, chunk)), zlib = double(zlibSize(data, chunk));
        state.counters[std::string(name) + "_vs_zlib6"] = benchmark::Counter(ours / zlib);
        state.counters[std::string(name) + "_zlib6_of_input"] = benchmark::Counter(zlib / double(data.size()));
    }
}
BENCHMARK(storedSizes)->Arg(1024)->Arg(64 << 10)->Iterations(1);

}  // namespace

// The pictures draw text: a GUI application, headless unless told otherwise.
// The allocator is settled: every block comes from the heap and freed memory
// stays there, so that repeated runs measure the work, not the first-touch
// faults of fresh mappings that glibc makes and drops for large blocks.
int main(int argc, char** argv)
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
