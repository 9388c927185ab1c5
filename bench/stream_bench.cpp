// Throughput of the memory stream: 1 MiB written and read in pieces, and
// typed values beside QDataStream.

#include "Paired.h"
#include "keelbase/storage/QoMemoryStream.h"

#include <QBuffer>
#include <QDataStream>

#include <benchmark/benchmark.h>

namespace {

// Times QoMemoryStream alone and then against Qt's stream. The first group moves about 1 MiB per
// iteration as blocks, longs or lines and reports bytes per second. The second group builds a
// TypedPeers, hands runPaired one lambda for our stream and one for the peer, and afterwards
// compares the bytes written or the sums read, so a disagreement turns into a benchmark error.
// Streams that are reused between passes are moved back to 0 first, because a pass leaves them at
// the end.
constexpr int32_t kStreamMiB = 1 << 20;
// Must divide kStreamMiB: 1,048,576 / 4096 is exactly 256 blocks. With a size that does not divide
// it the loops would overshoot 1 MiB while the reported byte count stayed the same.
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
        // Created inside the timed loop, so building and releasing the stream is part of the
        // measured cost and no pass writes into a buffer left by the one before.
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
        // 262,144 longs of 4 bytes make the same 1 MiB as the block case, so the two rates can be
        // compared directly.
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
        // The position is passed as missing, so the loop depends on the stream advancing by itself
        // from the MoveTo(0) above.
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
    // Whole lines are appended, so the text ends on a CR LF and may run past 1 MiB by less than
    // one line.
    while (lines.size() < kStreamMiB)
        lines += "a line of page text, eighty bytes or so, ending in CR LF as the files do\r\n";
    s->WriteBlock(pw::Variant::fromBytes(lines));
    for (auto _ : state) {
        // Without this the second iteration would start out of range and time no reads.
        s->MoveTo(0);
        while (!s->IsOutOfRange()) benchmark::DoNotOptimize(s->ReadLine());
    }
    // Counts the real text size, which is not exactly kStreamMiB.
    state.SetBytesProcessed(state.iterations() * lines.size());
}
BENCHMARK(readOneMiBOfLines);

}  // namespace

// Typed values on a memory stream beside QDataStream on a QBuffer, both over
// buffers already touched, each batch the same 10,000 values.
namespace {

constexpr int32_t kValues = 10000;

// Holds both streams over equally sized, prefilled buffers. QBuffer keeps a pointer to peerBytes,
// so peerBytes has to be declared before it and outlive it.
struct TypedPeers {
    pw::Ref<keelbase::QoMemoryStream> ours = pw::makeRef<keelbase::QoMemoryStream>();
    QByteArray peerBytes;
    QBuffer peerBuffer{&peerBytes};
    QDataStream peer;

    // width is the bytes per value: 4 gives 40,000 bytes and 8 gives 80,000, so a write pass
    // overwrites existing bytes instead of growing the buffer.
    explicit TypedPeers(int width)
    {
        const QByteArray touched(kValues * width, '\x5A');
        ours->WriteBlock(pw::Variant::fromBytes(touched));
        ours->WriteLong(0x5A5A5A5A, 0);  // content of its own, not the caller's
        // This constructor copies the bytes, whereas plain assignment would share them with
        // touched and push the copy into the first timed write.
        peerBytes = QByteArray(touched.constData(), touched.size());
        peerBuffer.open(QIODevice::ReadWrite);
        peer.setDevice(&peerBuffer);
        // QDataStream defaults to big-endian; the byte comparison after the write cases needs the
        // same order on both sides.
        peer.setByteOrder(QDataStream::LittleEndian);
    }
};

void typedWriteLong(benchmark::State& state)
{
    TypedPeers p(4);
    bench::runPaired(
        state,
        [&] {
            p.ours->MoveTo(0);
            for (int32_t i = 0; i < kValues; ++i) p.ours->WriteLong(i);
        },
        [&] {
            p.peerBuffer.seek(0);
            for (int32_t i = 0; i < kValues; ++i) p.peer << qint32(i);
        });
    if (p.ours->ToArray().toBytes() != p.peerBytes) state.SkipWithError("the streams wrote different bytes");
}
PAIRED_BENCHMARK(typedWriteLong);

void typedWriteDouble(benchmark::State& state)
{
    TypedPeers p(8);
    bench::runPaired(
        state,
        [&] {
            p.ours->MoveTo(0);
            for (int32_t i = 0; i < kValues; ++i) p.ours->WriteDouble(i * 0.5);
        },
        [&] {
            p.peerBuffer.seek(0);
            // The product is a double, and QDataStream writes doubles as 8 bytes by default, which
            // matches the width given above.
            for (int32_t i = 0; i < kValues; ++i) p.peer << i * 0.5;
        });
    if (p.ours->ToArray().toBytes() != p.peerBytes) state.SkipWithError("the streams wrote different bytes");
}
PAIRED_BENCHMARK(typedWriteDouble);

void typedReadLong(benchmark::State& state)
{
    TypedPeers p(4);
    // The reads see the fill pattern, 0x5A5A5A5A or 1,515,870,810 per value. Two of them already
    // overflow 32 bits, hence the 64-bit sums.
    int64_t oursSum = 0, peerSum = 0;
    pw::Variant out;
    bench::runPaired(
        state,
        [&] {
            p.ours->MoveTo(0);
            for (int32_t i = 0; i < kValues; ++i) {
                p.ours->ReadLong(out);
                oursSum += out.toLong();
            }
        },
        [&] {
            p.peerBuffer.seek(0);
            for (int32_t i = 0; i < kValues; ++i) {
                qint32 v;
                p.peer >> v;
                peerSum += v;
            }
        });
    // Equal sums also depend on both lambdas having run the same number of times.
    if (oursSum != peerSum) state.SkipWithError("the streams read different values");
}
PAIRED_BENCHMARK(typedReadLong);

void typedReadDouble(benchmark::State& state)
{
    TypedPeers p(8);
    double oursSum = 0, peerSum = 0;
    pw::Variant out;
    bench::runPaired(
        state,
        [&] {
            p.ours->MoveTo(0);
            for (int32_t i = 0; i < kValues; ++i) {
                p.ours->ReadDouble(out);
                oursSum += out.toDouble();
            }
        },
        [&] {
            p.peerBuffer.seek(0);
            for (int32_t i = 0; i < kValues; ++i) {
                double v;
                p.peer >> v;
                peerSum += v;
            }
        });
    // Exact comparison of doubles works here because both sides add the same values in the same
    // order and so round alike.
    if (oursSum != peerSum) state.SkipWithError("the streams read different values");
}
PAIRED_BENCHMARK(typedReadDouble);

}  // namespace
