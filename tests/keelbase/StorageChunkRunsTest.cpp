// Items whose stored chunks are many and long: they are written in blocks and
// read back in runs of chunks, and every chunk must land where it belongs.

#include "keelbase/storage/Storage.h"

#include "StorageTestSupport.h"

#include <optional>
#include <random>

using namespace keelbase;
using pkgtest::readAll;
using V = pw::Variant;

namespace {

// Runs of noise between runs of text: chunks of very different stored sizes.
QByteArray mixed(int size)
{
    // The fixed seed gives the same bytes on each run. Bytes 0 to 2999 repeat a seven-character
    // text, 3000 to 5999 are noise, and so on in turn, so small chunks either shrink well or
    // hardly at all.
    std::mt19937 random(7);
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = (i / 3000) % 2 ? char(random()) : "layout "[i % 7];
    return b;
}

// The data pulled run by run, as a forward reader takes it; nullopt when
// the reader finds it unsound (a whole read then gives no data).
std::optional<QByteArray> pulled(StorageItem& item, const V& key = V::missing())
{
    // The reader adds each run to the end of data, so the loop body is empty and data ends up with
    // the whole item. Soundness is asked for after the last run, and a size that differs from the
    // one announced is reported as a failure.
    std::optional<StorageItem::Reader> reader = item.fReader(key);
    if (!reader) return std::nullopt;
    QByteArray data;
    while (reader->next(data)) {
    }
    if (!reader->sound()) return std::nullopt;
    EXPECT_EQ(data.size(), reader->size());
    return data;
}

class StorageChunkRuns : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    pw::Ref<Storage> open(const QString& name)
    {
        auto s = pw::makeRef<Storage>();
        EXPECT_EQ(s->OpenIt(path(name)), kOpenOk);
        return s;
    }
    // Callers use the result without a check, so the key must be one that the storage holds.
    static pw::Ref<StorageItem> item(Storage& s, const char* key)
    {
        V k = QString::fromUtf8(key);
        return s.Items()->Item(k);
    }
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(StorageChunkRuns, EveryChunkSizeFlagAndCrcSettingReadsBack)
{
    // The odd 17 bytes make the last chunk a short one for each nonzero chunk size: 307217 bytes
    // in chunks of 1000 leave 217, and in chunks of 4096 they leave 17.
    const QByteArray bytes = mixed(300 * 1024 + 17);
    const V key = u"钥匙"_qs;
    int serial = 0;
    // Four sizes, three flags and two CRC settings make 24 rounds, each in a file of its own so
    // that no round reads what another one wrote.
    for (int32_t chunkSize : {1000, 4096, 65536, 0})
        for (int32_t flags : {qoStorageFlagRaw, qoStorageFlagCompressed, qoStorageFlagEnciphered})
            for (bool crc : {false, true}) {
                SCOPED_TRACE(testing::Message() << "chunk " << chunkSize << " flags " << flags << " crc " << crc);
                const QString name = QStringLiteral("r%1.pgst").arg(++serial);
                const V secret = flags == qoStorageFlagEnciphered ? key : V::missing();
                {
                    auto s = open(name);
                    s->LetChunkSize(chunkSize);
                    s->LetWithCrcCheck(crc);
                    ASSERT_TRUE(s->AddByteArray(u"K"_qs, V::fromBytes(bytes), 0, {}, {}, flags, secret));
                    EXPECT_EQ(pulled(*item(*s, "K"), secret), bytes);  // staged, not stored yet
                    // From here the same Storage has to find the item in its written form, where
                    // the read before took it from what was staged.
                    s->Flush();
                    EXPECT_EQ(item(*s, "K")->Bytes(secret).toBytes(), bytes);
                }
                // The writing Storage went out of scope with the block above, so this one knows
                // only what the file holds.
                auto s = open(name);
                EXPECT_EQ(item(*s, "K")->Bytes(secret).toBytes(), bytes);
                EXPECT_EQ(pulled(*item(*s, "K"), secret), bytes);
                // Without its key an enciphered item must give no data at all, rather than bytes
                // that were not deciphered.
                if (!secret.isMissing()) { EXPECT_EQ(pulled(*item(*s, "K")), std::nullopt); }
            }
}

TEST_F(StorageChunkRuns, ItemsLargerThanAWriteBlockKeepTheirPlaces)
{
    // Small items stand on both sides of the large ones, so a wrong offset after a long write
    // shows up in the neighbours too. With chunks of 700000 the 1572864 bytes of the large item
    // become two full chunks and one of 172864; with 1024 they become 1536 chunks.
    const QByteArray small("ten bytes!");
    const QByteArray large = mixed(1536 * 1024);
    const QByteArray middle = mixed(100 * 1024);
    int serial = 0;
    for (int32_t chunkSize : {0, 700000, 1024}) {
        SCOPED_TRACE(chunkSize);
        const QString name = QStringLiteral("w%1.pgst").arg(++serial);
        {
            auto s = open(name);
            s->LetChunkSize(chunkSize);
            s->AddByteArray(u"a"_qs, V::fromBytes(small));
            s->AddByteArray(u"b"_qs, V::fromBytes(large));
            s->AddByteArray(u"c"_qs, V::fromBytes(middle), 0, {}, {}, qoStorageFlagCompressed);
            s->AddByteArray(u"d"_qs, V::fromBytes(small));
            s->Flush();
        }
        auto s = open(name);
        EXPECT_EQ(item(*s, "a")->Bytes().toBytes(), small);
        EXPECT_EQ(item(*s, "b")->Bytes().toBytes(), large);
        EXPECT_EQ(item(*s, "c")->Bytes().toBytes(), middle);
        EXPECT_EQ(item(*s, "d")->Bytes().toBytes(), small);
    }
}

TEST_F(StorageChunkRuns, DamageInALaterRunIsFound)
{
    const QByteArray bytes = mixed(300 * 1024);
    int serial = 0;
    for (int32_t flags : {qoStorageFlagRaw, qoStorageFlagCompressed})
        for (bool crc : {false, true}) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " crc " << crc);
            const QString name = QStringLiteral("d%1.pgst").arg(++serial);
            int32_t start = 0, damaged = 0;
            {
                auto s = open(name);
                s->LetChunkSize(1000);
                s->LetWithCrcCheck(crc);
                s->AddByteArray(u"K"_qs, V::fromBytes(bytes), 0, {}, {}, flags);
                s->Flush();
                const qoStorageRecordInfoType& r = item(*s, "K")->fGetRecord();
                // Makes sure that the stored data is long enough for the three-quarter point below
                // to lie well beyond its beginning, also when compressed.
                ASSERT_GT(r.CompressedSize, 100 * 1024);
                // Plain numbers are taken out here because the record belongs to a Storage that is
                // gone when the file is changed.
                start = r.Start;
                damaged = r.Start + r.CompressedSize * 3 / 4;  // well past the first runs
            }
            QByteArray file = readAll(path(name));
            // One bit is flipped in place, so the file keeps its length and the positions of
            // everything else still hold.
            file[damaged] = char(file[damaged] ^ 0x10);
            pkgtest::writeFile(path(name), file);

            auto s = open(name);
            const V back = item(*s, "K")->Bytes();
            // Raw data without a CRC has nothing to show the damage, so the read succeeds and
            // gives the changed byte. It sits at the same distance from the item's start as in the
            // file, since raw chunks are stored unchanged, one after another.
            if (flags == qoStorageFlagRaw && !crc) {
                QByteArray expected = bytes;
                expected[damaged - start] = char(expected[damaged - start] ^ 0x10);
                EXPECT_EQ(back.toBytes(), expected);
                EXPECT_EQ(pulled(*item(*s, "K")), expected);
            } else {
                // With a CRC, or with compressed data even without one, the whole read gives an
                // array without a size and not the part before the damage.
                EXPECT_FALSE(back.array().isSized());
                // A reader that stops after its first run still learns of
                // the damage.
                std::optional<StorageItem::Reader> reader = item(*s, "K")->fReader(V::missing());
                ASSERT_TRUE(reader);
                QByteArray first;
                reader->next(first);
                // The damage lies three quarters into the item, past what was pulled so far, so
                // sound() has to answer for the whole item and not just for the runs already
                // handed out.
                EXPECT_FALSE(reader->sound());
            }
        }
}

// A large zlib item is coded on several threads: each stored chunk is what
// compressing its piece alone on this thread gives, in order, and several
// batches of them read back whole.
TEST_F(StorageChunkRuns, LargeZlibItemsAreCodedAsOneThreadWouldBe)
{
    // 9437517 bytes give 9217 chunks of 1024, 145 of 65536 or 4 of 3 MiB, the last one being 333
    // bytes each time.
    const QByteArray bytes = mixed(9 * 1024 * 1024 + 333);
    int serial = 0;
    for (int32_t chunkSize : {1024, 65536, 3 * 1024 * 1024}) {
        SCOPED_TRACE(chunkSize);
        const QString name = QStringLiteral("p%1.pgst").arg(++serial);
        // Declared outside the block because the copied record is needed after the Storage that
        // wrote it is gone.
        qoStorageRecordInfoType r;
        {
            auto s = open(name);
            s->LetChunkSize(chunkSize);
            s->LetWithCrcCheck(true);
            s->AddByteArray(u"small"_qs, V::fromBytes(bytes.left(5000)), 0, {}, {}, qoStorageFlagCompressed);
            s->AddByteArray(u"K"_qs, V::fromBytes(bytes), 0, {}, {}, qoStorageFlagCompressed);
            s->Flush();
            r = item(*s, "K")->fGetRecord();
        }
        const QByteArray file = readAll(path(name));
        auto compression = pw::makeRef<Compression>();
        // Two positions move side by side: stored goes through the file by compressed sizes, plain
        // through the source by original sizes. The chunks must therefore lie in order with no
        // gaps, or all that follow a misplaced one would differ.
        qsizetype stored = r.Start, plain = 0;
        int mismatches = 0;
        for (const qoStorageSectionType& c : r.CompressedSections.Items) {
            V piece = V::fromBytes(bytes.mid(plain, c.OriginalSize));
            // The compressed bytes replace the contents of piece, which is why it is a fresh copy
            // on each pass.
            ASSERT_EQ(compression->CompressByteArray(piece, -1), 0);
            // Mismatches are counted and checked once, so a fault does not print thousands of
            // failures with the smallest chunk size.
            if (piece.toBytes() != file.mid(stored, c.CompressedSize)) ++mismatches;
            stored += c.CompressedSize;
            plain += c.OriginalSize;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(plain, bytes.size());
        // The division rounds up, so the short last piece counts as a chunk.
        EXPECT_EQ(r.CompressedSections.Count, (bytes.size() + chunkSize - 1) / chunkSize);
        auto s = open(name);
        EXPECT_EQ(item(*s, "K")->Bytes().toBytes(), bytes);
        EXPECT_EQ(pulled(*item(*s, "K")), bytes);
        EXPECT_EQ(item(*s, "small")->Bytes().toBytes(), bytes.left(5000));
    }
}

// An item added as a stream is read when Flush writes it (and by a read
// before that); one under 1 MB is copied when it is added.
TEST_F(StorageChunkRuns, StreamedItemsAreReadWhenWritten)
{
    const QByteArray bytes = mixed(3 * 1024 * 1024 + 17);
    auto large = pw::makeRef<QoMemoryStream>();
    large->InitFromBytes(bytes);
    auto small = pw::makeRef<QoMemoryStream>();
    small->InitFromBytes(bytes.left(4000));
    {
        auto s = open(u"streamed.pgst"_qs);
        ASSERT_TRUE(s->AddStream(u"K"_qs, large, 0, {}, {}, qoStorageFlagCompressed));
        ASSERT_TRUE(s->AddStream(u"small"_qs, small, 0, {}, {}, qoStorageFlagRaw));
        // The key differs from the first one only in case and counts as already taken, so the
        // stream is refused.
        EXPECT_FALSE(s->AddStream(u"k"_qs, large));
        auto closed = pw::makeRef<QoMemoryStream>();
        closed->CloseStream();
        EXPECT_FALSE(s->AddStream(u"closed"_qs, closed));
        // Closing the source before Flush shows that the small item has its own copy: its 4000
        // bytes must still be written. The large stream has to stay open, as it is read only
        // later.
        small->CloseStream();
        // This read goes through the stream before Flush does, so Flush must still write the data
        // from its beginning and not from where this read ended.
        EXPECT_EQ(item(*s, "K")->Bytes().toBytes(), bytes);
        s->Flush();
    }
    auto s = open(u"streamed.pgst"_qs);
    EXPECT_EQ(item(*s, "K")->Bytes().toBytes(), bytes);
    // Once stored, nothing marks the item as having come from a stream: it is a byte array like
    // any other.
    EXPECT_EQ(item(*s, "K")->ItemType(), qoStorageItemByteArray);
    EXPECT_EQ(item(*s, "small")->Bytes().toBytes(), bytes.left(4000));
}
