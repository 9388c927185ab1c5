// The compression object answers exactly as zlib's compress2 and uncompress
// do, call after call, whatever came before on the thread; its streams are
// ones zlib inflates.

#include "keelbase/storage/Compression.h"

#include "TestSupport.h"

#include <zlib.h>

#include <map>
#include <optional>
#include <random>
#include <thread>
#include <vector>

using namespace keelbase;

namespace {

// Points into the array's own storage, so the result holds only while the array lives and is not
// changed.
const Bytef* bytesOf(const QByteArray& a) { return reinterpret_cast<const Bytef*>(a.constData()); }

// n + n / 100 + 12, halves to even, as CompressionTest pins it.
uLongf capacityFor(int32_t n)
{
    // Counts in hundredths to avoid floating point, and in 64 bits because n * 101 passes int32
    // once n exceeds 21262214. For n = 50 this is 6250: whole 62, rest 50, and the even 62 stays.
    // For n = 150 it is 16350: whole 163 is odd, so it becomes 164.
    const int64_t hundredths = int64_t(n) * 101 + 1200;
    int64_t whole = hundredths / 100;
    const int64_t rest = hundredths % 100;
    if (rest > 50 || (rest == 50 && whole % 2 != 0)) ++whole;
    return uLongf(whole);
}

// What bytes holds after a failure depends on the maker: the two compressing helpers leave it
// empty, while viaUncompress keeps what was written.
struct ZlibResult {
    int status = 0;
    QByteArray bytes;
};

// compress2 with the capacity CompressByteArray gives it.
ZlibResult viaCompress2(const QByteArray& input, int level)
{
    auto* compress2Function = &::compress2;
    // Goes in as the room available and comes back as the length of the stream.
    uLongf length = capacityFor(int32_t(input.size()));
    QByteArray out(qsizetype(length), '\0');
    const int status =
        compress2Function(reinterpret_cast<Bytef*>(out.data()), &length, bytesOf(input), uLong(input.size()), level);
    return {status, status == Z_OK ? out.left(qsizetype(length)) : QByteArray()};
}

ZlibResult viaObject(Compression& compression, const QByteArray& input, int level)
{
    // Compresses a variant of its own, so input can be used again for the comparison. After a
    // failure that variant is no stream, so its bytes are dropped. The object is the caller's, who
    // can read its sizes afterwards.
    pw::Variant data = pw::Variant::fromBytes(input);
    const int status = compression.CompressByteArray(data, level);
    return {status, status == Z_OK ? data.toBytes() : QByteArray()};
}

QByteArray textLike(int size)
{
    static const char words[] = "page layer cell text picture frame column 页面 图层 ";
    QByteArray b(size, Qt::Uninitialized);
    // Steps seven bytes through words and slips one more every 91, so repeats are frequent but not
    // exact. The index counts bytes, which splits the multibyte characters; the result need not be
    // valid text. The - 1 leaves out the terminating zero.
    for (int i = 0; i < size; ++i) b[i] = words[(i * 7 + i / 91) % (sizeof words - 1)];
    return b;
}

QByteArray noise(int size, unsigned seed)
{
    // A fixed seed gives the same bytes on each run, which the comparisons between repeated calls
    // rely on.
    std::mt19937 random(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (char& c : b) c = char(random());
    return b;
}

// Ranges from one byte to 100000 and mixes data that shrinks well with noise that hardly shrinks
// at all. An empty array is left out because the object returns it unchanged, where compress2
// would write a short stream.
std::vector<QByteArray> inputs()
{
    return {QByteArray("x"),         textLike(1024),   noise(3000, 1),
            QByteArray(70000, '\0'), textLike(100000), noise(40000, 2) + textLike(40000),
            QByteArray(65536, 'a')};
}

}  // namespace

// What zlib's uncompress makes of a stream, given room for n bytes.
QByteArray inflatedByZlib(const QByteArray& stream, qsizetype n)
{
    uLongf length = uLongf(n);
    // At least one byte, so that zlib gets a real buffer even when n is 0.
    QByteArray out(std::max<qsizetype>(n, 1), '\0');
    // Failure comes back as a text that equals none of the inputs, so the caller's comparison
    // fails and shows it.
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, bytesOf(stream), uLong(stream.size())) != Z_OK)
        return "not inflated";
    return out.left(qsizetype(length));
}

TEST(CompressionZlib, StreamsInflateWithZlibAtEveryLevel)
{
    auto compression = pw::makeRef<Compression>();
    const std::vector<QByteArray> all = inputs();
    // Keeps the first stream made for each level and input index, to compare with later ones. The
    // reference is the object's own earlier output; compress2 is compared by status only.
    std::map<std::pair<int, size_t>, QByteArray> first;
    // Levels change between calls and inputs shrink and grow, so every call
    // follows a different one; the bytes never depend on what came before.
    for (int round = 0; round < 2; ++round)
        for (int level : {-1, 0, 1, 6, 9, 6, -1}) {
            for (size_t n = 0; n < all.size(); ++n) {
                // The second round runs backwards, so an input that followed its smaller index in
                // round one now follows its larger one.
                const size_t i = round == 0 ? n : all.size() - 1 - n;
                const QByteArray& input = all[i];
                SCOPED_TRACE(testing::Message() << "level " << level << " size " << input.size());
                // Confirms that the capacity is enough for zlib itself at this level before the
                // object is held to it.
                ASSERT_EQ(viaCompress2(input, level).status, Z_OK);
                const ZlibResult got = viaObject(*compression, input, level);
                EXPECT_EQ(got.status, Z_OK);
                EXPECT_EQ(compression->CompressedSize(), got.bytes.size());
                EXPECT_LE(got.bytes.size(), qsizetype(capacityFor(int32_t(input.size()))));
                EXPECT_EQ(inflatedByZlib(got.bytes, input.size()), input);
                // emplace leaves an existing entry alone, so at points to the first stream and
                // made is false on every repeat. Levels -1 and 6 come twice in a round, so they
                // are compared within round one already.
                const auto [at, made] = first.emplace(std::pair(level, i), got.bytes);
                if (!made) {
                    EXPECT_EQ(got.bytes, at->second);
                }
            }
        }
}

// These levels lie outside zlib's -1 to 9. Each refused call is followed by a good one, which must
// give the same bytes as before any refusal, so a failure may leave nothing behind that alters
// later output.
TEST(CompressionZlib, BadLevelAnswersAsCompress2AndLaterCallsAreRight)
{
    auto compression = pw::makeRef<Compression>();
    const QByteArray input = textLike(5000);
    const QByteArray good = viaObject(*compression, input, -1).bytes;
    for (int level : {10, -2, 100}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(viaObject(*compression, input, level).status, viaCompress2(input, level).status);
        // Must be read before the next call, which records a size again.
        EXPECT_EQ(compression->CompressedSize(), 0);
        EXPECT_EQ(viaObject(*compression, input, -1).bytes, good);
    }
}

TEST(CompressionZlib, EveryThreadGivesTheSameBytes)
{
    const std::vector<QByteArray> all = inputs();
    std::vector<QByteArray> expected;
    auto here = pw::makeRef<Compression>();
    for (const QByteArray& input : all) expected.push_back(viaObject(*here, input, -1).bytes);
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same element and no lock is needed. The
    // shared inputs and expected streams are only read while the threads run.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            auto compression = pw::makeRef<Compression>();
            for (int pass = 0; pass < 5; ++pass)
                for (size_t i = 0; i < all.size(); ++i)
                    if (viaObject(*compression, all[i], -1).bytes != expected[i]) ++mismatches[size_t(t)];
        });
    // Joining comes first because the threads hold references to these locals and mismatches is
    // complete only when they have ended.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

namespace {

// uncompress into a buffer of the capacity DecompressByteArray gives it.
ZlibResult viaUncompress(const QByteArray& stream, uLongf capacity)
{
    auto* uncompressFunction = &::uncompress;
    uLongf length = capacity;
    QByteArray out(qsizetype(capacity), '\0');
    const int status =
        uncompressFunction(reinterpret_cast<Bytef*>(out.data()), &length, bytesOf(stream), uLong(stream.size()));
    // Returned whatever the status, so that a failed inflate can be compared up to the point it
    // reached. The min keeps the length inside the buffer.
    return {status, out.left(qsizetype(std::min(length, capacity)))};
}

struct InflateCase {
    const char* name;
    QByteArray stream;
    // The size claimed to the call, which need not be the true length of the data.
    int32_t origSize;
};

std::vector<InflateCase> inflateCases()
{
    const QByteArray text = textLike(5000);
    const QByteArray packed = viaCompress2(text, -1).bytes;
    QByteArray badCheck = packed;
    // Damages the checksum only: the 5000 bytes inflate in full before the error shows.
    badCheck[badCheck.size() - 1] = char(badCheck[badCheck.size() - 1] ^ 0x5A);
    QByteArray badHeader = packed;
    // Gives 0x79. The low four bits name the compression method, and zlib accepts only 8, so
    // inflating stops at the header.
    badHeader[0] = char(0x78 ^ 0x01);
    // A stream that asks for a preset dictionary.
    const QByteArray withDictionary = QByteArray::fromHex("78bb0000000003000000000001");
    // Room for 4990 is 4990 + 49.9 + 12, rounded to 5052, so the 5000 bytes fit; 4000 gives 4052
    // and they do not. Bytes after the end of a stream do not make uncompress fail.
    return {
        {"whole", packed, 5000},
        {"within the capacity", packed, 4990},
        {"beyond the capacity", packed, 4000},
        {"bigger OrigSize", packed, 6000},
        {"cut short", packed.left(packed.size() / 2), 5000},
        {"cut before the check", packed.left(packed.size() - 2), 5000},
        {"trailing bytes", packed + QByteArray("tail"), 5000},
        {"bad check", badCheck, 5000},
        {"bad header", badHeader, 5000},
        {"not zlib", QByteArray("not a zlib stream at all"), 100},
        {"dictionary", withDictionary, 100},
        {"one byte", viaCompress2(QByteArray("x"), 9).bytes, 1},
        {"zeros", viaCompress2(QByteArray(70000, '\0'), 1).bytes, 70000},
    };
}

}  // namespace

TEST(CompressionZlib, InflateAnswersAsUncompress)
{
    auto compression = pw::makeRef<Compression>();
    for (const InflateCase& c : inflateCases()) {
        SCOPED_TRACE(c.name);
        const ZlibResult expected = viaUncompress(c.stream, capacityFor(c.origSize));
        pw::Variant data = pw::Variant::fromBytes(c.stream);
        EXPECT_EQ(compression->DecompressByteArray(data, c.origSize), expected.status);
        const QByteArray got = data.toBytes();
        if (expected.status == Z_OK) {
            EXPECT_EQ(got, expected.bytes);
        } else {
            // The object's buffer may be longer than what zlib wrote, so the written part is
            // compared first and the rest must be zeros.
            EXPECT_EQ(got.left(expected.bytes.size()), expected.bytes);
            EXPECT_EQ(got.mid(expected.bytes.size()), QByteArray(got.size() - expected.bytes.size(), '\0'));
        }
    }
}

TEST(CompressionZlib, ExactInflateSucceedsWhereDecompressGivesThatLength)
{
    std::vector<InflateCase> cases = inflateCases();
    // An exact inflate needs the right length as well as a good status. Size 4999 has room for
    // 5061 and decompresses, but yields 5000 bytes, so it must be false; 5001 fails the same way.
    // With OrigSize 0 the stream stays in data, so its length is not 0. Only nothing into nothing
    // counts as a match.
    cases.push_back({"nothing into nothing", QByteArray(), 0});
    cases.push_back({"nothing into bytes", QByteArray(), 10});
    cases.push_back({"bytes into nothing", viaCompress2(textLike(10), -1).bytes, 0});
    cases.push_back({"negative", viaCompress2(textLike(10), -1).bytes, -1});
    cases.push_back({"one short", viaCompress2(textLike(5000), -1).bytes, 4999});
    cases.push_back({"one over", viaCompress2(textLike(5000), -1).bytes, 5001});
    auto compression = pw::makeRef<Compression>();
    for (const InflateCase& c : cases) {
        SCOPED_TRACE(c.name);
        pw::Variant data = pw::Variant::fromBytes(c.stream);
        const bool decompressed =
            compression->DecompressByteArray(data, c.origSize) == Z_OK && data.toBytes().size() == c.origSize;
        // Eight marker bytes follow the room asked for. A negative size counts as none, so the
        // whole array is then markers.
        QByteArray out(std::max(c.origSize, 0) + 8, '\x55');
        const bool exact = Compression::fInflateExact(c.stream.constData(), c.stream.size(), out.data(), c.origSize);
        EXPECT_EQ(exact, decompressed);
        // When the answer is false, what lies within the requested size is left unchecked; only
        // the markers must hold.
        if (exact && c.origSize > 0) {
            EXPECT_EQ(out.left(c.origSize), data.toBytes());
        }
        EXPECT_EQ(out.mid(std::max(c.origSize, 0)), QByteArray(8, '\x55'));  // nothing past the end
    }
}
