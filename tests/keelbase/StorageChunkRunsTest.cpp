// Items whose stored chunks are many and long: they are written in blocks and
// read back in runs of chunks, and every chunk must land where it belongs.

#include "keelbase/storage/Storage.h"

#include "StorageTestSupport.h"

#include <random>

using namespace keelbase;
using pkgtest::readAll;
using V = pw::Variant;

namespace {

// Runs of noise between runs of text: chunks of very different stored sizes.
QByteArray mixed(int size)
{
    std::mt19937 random(7);
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = (i / 3000) % 2 ? char(random()) : "layout "[i % 7];
    return b;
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
    const QByteArray bytes = mixed(300 * 1024 + 17);
    const V key = u"钥匙"_qs;
    int serial = 0;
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
                    s->Flush();
                    EXPECT_EQ(item(*s, "K")->Bytes(secret).toBytes(), bytes);
                }
                auto s = open(name);
                EXPECT_EQ(item(*s, "K")->Bytes(secret).toBytes(), bytes);
            }
}

TEST_F(StorageChunkRuns, ItemsLargerThanAWriteBlockKeepTheirPlaces)
{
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
                ASSERT_GT(r.CompressedSize, 100 * 1024);
                start = r.Start;
                damaged = r.Start + r.CompressedSize * 3 / 4;  // well past the first runs
            }
            QByteArray file = readAll(path(name));
            file[damaged] = char(file[damaged] ^ 0x10);
            pkgtest::writeFile(path(name), file);

            auto s = open(name);
            const V back = item(*s, "K")->Bytes();
            if (flags == qoStorageFlagRaw && !crc) {
                QByteArray expected = bytes;
                expected[damaged - start] = char(expected[damaged - start] ^ 0x10);
                EXPECT_EQ(back.toBytes(), expected);
            } else {
                EXPECT_FALSE(back.array().isSized());
            }
        }
}
