/*
 * Checks the two in-place calls of Compression by the zlib status they return, the array they
 * leave in the caller's variant and the two sizes they record. Streams for the inflate tests come
 * from packed(), which compresses a byte array; the tests then feed them back whole, cut,
 * corrupted or with a wrong OrigSize. Expected lengths follow from the room that OrigSize grants,
 * n + n/100 + 12 rounded half to even. The sizes describe the latest call, so they are read before
 * the same object is used again.
 */
#include "keelbase/storage/Compression.h"

#include "keelbase/storage/StorageFormat.h"
#include "platform/Dispatch.h"

#include "AllocationWatch.h"
#include "TestSupport.h"

#include <zlib.h>

#include <limits>

using namespace keelbase;
using testsupport::errorOf;

namespace {
// Bytes that compress, but not to nothing.
QByteArray sample(int length)
{
    // Each run of 97 bytes shifts the ten-letter pattern by 0, 1 or 2, so the data is regular
    // enough to shrink but not one short repeat. The bytes depend on length alone, so a test can
    // call this again for the expected value.
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i) bytes[i] = char("Pagewright"[i % 10] + (i / 97) % 3);
    return bytes;
}

QByteArray packed(const QByteArray& bytes)
{
    // The call replaces its argument, so it works on a local variant and the caller's bytes stay
    // as they were. The status check is an EXPECT because gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    pw::Variant data = pw::Variant::fromBytes(bytes);
    EXPECT_EQ(pw::makeRef<Compression>()->CompressByteArray(data, -1), Z_OK);
    return data.toBytes();
}
}  // namespace

// With nothing to do, both calls answer 0 and keep the variant as it is, even if it was never
// sized. Decompress still records the OrigSize it was given, hence 10 after an empty input.
// OrigSize 0 is answered before the data is looked at, so even a text variant passes here, while
// BadSizesAndLevels gets a type mismatch for text with OrigSize 3.
TEST(Compression, NoBytesLeaveTheArrayAlone)
{
    struct Case {
        const char* name;
        pw::Variant data;
        bool compress;
        // Read only by the decompress rows; CompressByteArray takes a level instead.
        int32_t origSize;
        int32_t originalAfter;
    } cases[] = {
        {"compress never sized", pw::Array(pw::vt::Byte), true, 0, 0},
        {"compress sized empty", pw::Variant::fromBytes({}), true, 0, 0},
        {"decompress never sized", pw::Array(pw::vt::Byte), false, 10, 10},
        {"decompress sized empty", pw::Variant::fromBytes({}), false, 10, 10},
        {"OrigSize 0", pw::Variant::fromBytes("not zlib"), false, 0, 0},
        {"OrigSize 0 never reads", pw::Variant("text"), false, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto compression = pw::makeRef<Compression>();
        const pw::Variant before = c.data;
        EXPECT_EQ(c.compress ? compression->CompressByteArray(c.data, -1)
                             : compression->DecompressByteArray(c.data, c.origSize),
                  0);
        EXPECT_TRUE(c.data.sameAs(before));
        EXPECT_EQ(compression->CompressedSize(), 0);
        EXPECT_EQ(compression->OriginalSize(), c.originalAfter);
    }
}

TEST(Compression, RoundTripRestoresTheBytes)
{
    // After a large input the thread's compressor is made again.
    for (int length : {1, 5000, 2 << 20, 5000}) {
        SCOPED_TRACE(length);
        auto compression = pw::makeRef<Compression>();
        const QByteArray input = sample(length);
        pw::Variant data = pw::Variant::fromBytes(input);
        // Later steps need a valid stream in data, so a failure here ends the test rather than
        // being counted and passed over.
        ASSERT_EQ(compression->CompressByteArray(data, -1), Z_OK);
        const int32_t compressedLength = int32_t(data.toBytes().size());
        EXPECT_EQ(compression->CompressedSize(), compressedLength);
        EXPECT_EQ(compression->OriginalSize(), length);
        EXPECT_EQ(data.array().lbound(), 0);
        // A zlib stream carries a two-byte header and a four-byte checksum around the data, so a
        // single byte cannot shrink.
        if (length == 1)
            EXPECT_GT(compressedLength, 1);  // one byte grows
        else
            EXPECT_LT(compressedLength, length);

        ASSERT_EQ(compression->DecompressByteArray(data, length), Z_OK);
        EXPECT_EQ(data.toBytes(), input);
        // Decompressing records the length of the stream it was given, the same number that
        // compressing recorded as its result.
        EXPECT_EQ(compression->CompressedSize(), compressedLength);
        EXPECT_EQ(compression->OriginalSize(), length);
    }
}

TEST(Compression, InflateFillsAtMostTheCapacityOfOrigSize)
{
    const QByteArray input = sample(5000);
    const QByteArray stream = packed(input);
    // The true length 5000 does not fit: zlib's buffer error and an array of
    // the capacity n + n/100 + 12, halves to even, holding the start of the data.
    struct Case {
        // For 50 the sum is 50 + 0.5 + 12 = 62.5, which goes to the even 62; rounding half up
        // would give 63. The 1024 row gives 1046.24, so 1046.
        int32_t origSize;
        int capacity;
    } cases[] = {{1, 13}, {10, 22}, {50, 62}, {1000, 1022}, {1024, 1046}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origSize);
        auto compression = pw::makeRef<Compression>();
        pw::Variant data = pw::Variant::fromBytes(stream);
        EXPECT_EQ(compression->DecompressByteArray(data, c.origSize), Z_BUF_ERROR);
        EXPECT_EQ(data.toBytes(), input.left(c.capacity));
        EXPECT_EQ(compression->OriginalSize(), c.origSize);
        EXPECT_EQ(compression->CompressedSize(), stream.size());
    }

    // A true length within the capacity decompresses whole, whatever OrigSize said.
    const QByteArray input1010 = sample(1010);
    // OrigSize 1000 gives 1022 bytes of room, enough for the 1010 in the stream. OriginalSize
    // afterwards repeats the 1000 passed in, not the length found.
    pw::Variant data = pw::Variant::fromBytes(packed(input1010));
    auto compression = pw::makeRef<Compression>();
    EXPECT_EQ(compression->DecompressByteArray(data, 1000), Z_OK);
    EXPECT_EQ(data.toBytes(), input1010);
    EXPECT_EQ(compression->OriginalSize(), 1000);
}

TEST(Compression, FailedInflateZeroesWhatZlibDidNotWrite)
{
    const QByteArray input = sample(100);
    QByteArray stream = packed(input);
    // The last byte belongs to the checksum that follows the data, so zlib has written all 100
    // bytes before it finds the mismatch. The room for 100 is 113, which leaves 13 zeros after
    // them.
    stream[stream.size() - 1] = char(stream[stream.size() - 1] ^ 0xFF);  // break the checksum
    pw::Variant data = pw::Variant::fromBytes(stream);
    EXPECT_EQ(pw::makeRef<Compression>()->DecompressByteArray(data, 100), Z_DATA_ERROR);
    EXPECT_EQ(data.toBytes(), input + QByteArray(13, '\0'));

    // The header is refused at once, so nothing is written and the whole buffer, 20 + 0.2 + 12 =
    // 32 bytes, is zeros.
    pw::Variant garbage = pw::Variant::fromBytes("not a zlib stream");
    EXPECT_EQ(pw::makeRef<Compression>()->DecompressByteArray(garbage, 20), Z_DATA_ERROR);
    EXPECT_EQ(garbage.toBytes(), QByteArray(32, '\0'));
}

// The room must be limited by the length of the input as well as by OrigSize. For kHostile the
// formula gives 2126221421 + 21262214.21 + 12 = 2147483647.21, rounded to 2^31 - 1, so allocating
// by OrigSize alone would ask for 2 GiB.
TEST(Compression, AHostileOrigSizeTakesNoMoreRoomThanTheInputCanInflateTo)
{
    // The largest OrigSize whose buffer (2^31 - 1 bytes) still fits 32 bits.
    constexpr int32_t kHostile = 2126221421;
    namespace fmt = keelbase::storageformat;
    const QByteArray long100k = QByteArray(100000, 'a');
    const QByteArray whole = packed(sample(5000));
    struct Case {
        const char* name;
        QByteArray input;
        int status;
        QByteArray inflated;  // on success
    } cases[] = {
        {"not a zlib stream", QByteArray(100, 'x'), Z_DATA_ERROR, {}},
        {"cut short", whole.left(whole.size() / 2), Z_DATA_ERROR, {}},
        {"a small stream", whole, Z_OK, sample(5000)},
        {"a stream that grows the buffer", packed(long100k), Z_OK, long100k},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype bound = c.input.size() * fmt::kMaxInflateRatio + fmt::kMaxInflateSlack;
        pw::Variant data = pw::Variant::fromBytes(c.input);
        int status = 0;
        size_t largest = 0;
        {
            // The watch covers the call alone: its scope closes before toBytes() below can add
            // allocations, and largest is read while it still exists.
            testsupport::AllocationWatch watch;
            status = pw::makeRef<Compression>()->DecompressByteArray(data, kHostile);
            largest = watch.largest();
        }
        if (testsupport::AllocationWatch::available()) {
            // Leeway for what an allocation holds besides the data bytes.
            constexpr size_t kArrayHeader = 64;
            EXPECT_LE(largest, size_t(bound) + kArrayHeader);
        }
        EXPECT_EQ(status, c.status);
        const QByteArray out = data.toBytes();
        if (status == Z_OK) {
            EXPECT_EQ(out, c.inflated);
        } else {
            // The failure's buffer is as large as the input could inflate to, zeros past what zlib wrote.
            ASSERT_EQ(out.size(), bound);
            EXPECT_EQ(out.mid(out.size() - 1000), QByteArray(1000, '\0'));
        }
    }
}

TEST(Compression, BadSizesAndLevels)
{
    const QByteArray stream = packed(sample(300));
    auto compression = pw::makeRef<Compression>();

    // A negative OrigSize is answered with a status and the largest int32 with a raised error,
    // since its capacity passes 2^31 - 1. In both cases the stream stays in data and both sizes
    // are already recorded.
    pw::Variant data = pw::Variant::fromBytes(stream);
    EXPECT_EQ(compression->DecompressByteArray(data, -1), Z_BUF_ERROR);
    EXPECT_EQ(data.toBytes(), stream);
    EXPECT_EQ(compression->OriginalSize(), -1);
    EXPECT_EQ(compression->CompressedSize(), stream.size());

    EXPECT_EQ(errorOf([&] { compression->DecompressByteArray(data, std::numeric_limits<int32_t>::max()); }),
              pw::err::kOverflow);
    EXPECT_EQ(data.toBytes(), stream);
    EXPECT_EQ(compression->OriginalSize(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(compression->CompressedSize(), stream.size());

    pw::Variant raw = pw::Variant::fromBytes(sample(300));
    // zlib takes levels -1 to 9. The refused call keeps the input but sets CompressedSize to 0,
    // replacing the stream length left by the calls above.
    EXPECT_EQ(compression->CompressByteArray(raw, 10), Z_STREAM_ERROR);
    EXPECT_EQ(raw.toBytes(), sample(300));
    EXPECT_EQ(compression->CompressedSize(), 0);
    EXPECT_EQ(compression->OriginalSize(), 300);

    pw::Variant text = "abc";
    EXPECT_EQ(errorOf([&] { compression->CompressByteArray(text, -1); }), pw::err::kTypeMismatch);
    EXPECT_EQ(errorOf([&] { compression->DecompressByteArray(text, 3); }), pw::err::kTypeMismatch);
}

TEST(Compression, LateBoundCallsReplaceTheCallersArray)
{
    auto compression = pw::makeRef<Compression>();
    const QByteArray input = sample(2000);
    pw::Args args{pw::Variant::fromBytes(input), int32_t(-1)};
    // Called by name, the method must still hand the new array back through args[0], which the
    // next checks read. The return value carries only the status.
    EXPECT_EQ(pw::invoke(*compression, u"CompressByteArray"_qs, pw::kMethod, args).toLong(), Z_OK);
    pw::Args none;
    const int32_t compressedSize = pw::invoke(*compression, u"CompressedSize"_qs, pw::kPropertyGet, none).toLong();
    EXPECT_EQ(args[0].toBytes().size(), compressedSize);

    pw::Args back{args[0], int32_t(2000)};
    EXPECT_EQ(pw::invoke(*compression, u"DecompressByteArray"_qs, pw::kMethod, back).toLong(), Z_OK);
    EXPECT_EQ(back[0].toBytes(), input);
    EXPECT_EQ(pw::invoke(*compression, u"OriginalSize"_qs, pw::kPropertyGet, none).toLong(), 2000);
}
