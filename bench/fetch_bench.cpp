// The remote fetch's own costs, each beside its peer in one run:
// - 500 distinct names through one pool until every Over has arrived,
//   against the same in-process client called 500 times on one thread;
// - pMD5 over 64 MiB in 1 MiB updates, against nettle's md5_update and
//   OpenSSL's EVP_Digest over the same bytes;
// - the cache name of a 40-byte key, against the same work written out.

#include "Paired.h"

#include "platform/Cp936.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/RemoteNames.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/model/pMD5.h"

#include "keelbase/runtime/StopWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <nettle/md5.h>
#include <openssl/evp.h>

#include <atomic>

namespace {

// Answers at once from memory, writing the copy into the cache folder.
class MemoryClient : public sheetcraft::RemoteFileClient {
public:
    // The folder is made to end in a slash because getFile joins the file name straight on to it.
    void start(const QString& folder, const QString&, const QString& host, int32_t port) override
    {
        folder_ = folder.endsWith(u'/') ? folder : folder + u'/';
        host_ = host;
        port_ = port;
    }
    // Success gives the path and code 0; a file that can't be opened gives an empty path and a
    // non-zero code. Truncate lets later rounds write the same names again.
    sheetcraft::FetchOutcome getFile(const QString& name, uint64_t) override
    {
        // The name depends on host, port and name, so the pool and the direct calls write the same
        // 500 files and do equal disk work.
        const QString path = folder_ + sheetcraft::remoteCacheName(host_, port_, name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {{}, 1005, {}};
        out.write("a small remote file of the bench");
        return {path, 0, {}};
    }
    // getFile finishes within its own call, which leaves nothing to break off.
    void abort(uint64_t) override {}

private:
    QString folder_, host_;
    int32_t port_ = 0;
};

QStringList names()
{
    QStringList out;
    for (int i = 0; i < 500; ++i) out << QStringLiteral("pictures\\p%1.png").arg(i);
    return out;
}

void BM_PoolAgainstDirectCalls(benchmark::State& state)
{
    QTemporaryDir folder;
    const QStringList all = names();
    // Set before the first pool is made, so that its fetches are served from memory and not from a
    // network. Each call of the maker hands over a new client.
    sheetcraft::setRemoteFileClientMaker(
        [](const QString&) -> std::unique_ptr<sheetcraft::RemoteFileClient> { return std::make_unique<MemoryClient>(); });
    auto wait = pw::makeRef<keelbase::StopWait>();
    bench::runPaired(
        state,
        [&] {
            // A new pool each round, so its construction is measured and no earlier request is
            // pending.
            auto pool = sheetcraft::modCreator::NewRemoteFileGetPool(QString(), folder.path(), u"h"_qs, 1);
            int overs = 0;
            // Connected before the first GetFile, so no event can be missed. The handler counts
            // events whatever their name; the round ends when the count reaches 500.
            pool->eventSource().connect([&](const QString&, pw::Args&) { ++overs; });
            for (const QString& name : all) pool->GetFile(name);
            while (overs < all.size()) wait->Wait(0);
        },
        [&] {
            // One client, started once, answers the names in turn: the same file work without
            // pool, events or waiting.
            MemoryClient client;
            client.start(folder.path(), QString(), u"h"_qs, 1);
            for (const QString& name : all) benchmark::DoNotOptimize(client.getFile(name, 1));
        });
    // The maker is global to the program, so it is cleared and does not outlast this benchmark.
    sheetcraft::setRemoteFileClientMaker({});
}
PAIRED_BENCHMARK(BM_PoolAgainstDirectCalls);

// Fills 64 MiB with a fixed pattern. The i >> 11 term raises the values by one every 2,048 bytes,
// so the stretches differ: byte 0 is 0 and byte 2048 is 1.
QByteArray bigBuffer()
{
    QByteArray bytes(64 << 20, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 + (i >> 11));
    return bytes;
}

// Divides the buffer into exactly 64 pieces. The loops below pass a full piece each time, so a
// buffer that was no multiple of this would be read past its end.
constexpr qsizetype kPiece = 1 << 20;

void BM_Md5AgainstNettle(benchmark::State& state)
{
    static const QByteArray bytes = bigBuffer();
    bench::runPaired(
        state,
        [&] {
            sheetcraft::pMD5 md5;
            md5.MD5Init();
            for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
                // fromRawData points into the buffer without copying, so the hash is measured and
                // not a copy of 1 MiB. The buffer must outlive the piece, which it does, being
                // static.
                const QByteArray piece = QByteArray::fromRawData(bytes.constData() + at, kPiece);
                md5.MD5Update(int32_t(kPiece), piece);
            }
            md5.MD5Final();
            benchmark::DoNotOptimize(md5.GetValues());
        },
        [&] {
            md5_ctx ctx;
            md5_init(&ctx);
            for (qsizetype at = 0; at < bytes.size(); at += kPiece)
                md5_update(&ctx, size_t(kPiece), reinterpret_cast<const uint8_t*>(bytes.constData() + at));
            uint8_t digest[MD5_DIGEST_SIZE];
            md5_digest(&ctx, sizeof digest, digest);
            benchmark::DoNotOptimize(digest);
        });
}
PAIRED_BENCHMARK(BM_Md5AgainstNettle);

// Our side is fed in 64 pieces as before, while the peer takes the whole buffer in a single call.
void BM_Md5AgainstOpenSsl(benchmark::State& state)
{
    static const QByteArray bytes = bigBuffer();
    bench::runPaired(
        state,
        [&] {
            sheetcraft::pMD5 md5;
            md5.MD5Init();
            for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
                const QByteArray piece = QByteArray::fromRawData(bytes.constData() + at, kPiece);
                md5.MD5Update(int32_t(kPiece), piece);
            }
            md5.MD5Final();
            benchmark::DoNotOptimize(md5.GetValues());
        },
        [&] {
            // Sized for the largest digest OpenSSL knows; MD5 fills 16 bytes and size receives
            // that number.
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int size = 0;
            EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &size, EVP_md5(), nullptr);
            benchmark::DoNotOptimize(digest);
        });
}
PAIRED_BENCHMARK(BM_Md5AgainstOpenSsl);

void BM_CacheNameAgainstDirectWork(benchmark::State& state)
{
    const QString name = u"图片\\beach-photo-012.png"_qs;  // with the server, a 40-byte key
    const QString folder = u"/home/user/.local/share/pagewright/Temporary/"_qs;
    bench::runPaired(
        state,
        [&] {
            // A name takes very little time, so each round makes 1,000 of them on either side.
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(folder + sheetcraft::remoteCacheName(u"127.0.0.1"_qs, 22222, name));
        },
        [&] {
            for (int i = 0; i < 1000; ++i) {
                // In code page 936 the two Chinese characters take two bytes each: 16 bytes of
                // server, 5 of folder and 19 of file name make the 40. With MD5's padding that
                // still fits one 64-byte block.
                const QByteArray key = pw::cp936::encode(u"127.0.0.1:22222:"_qs + name);
                md5_ctx ctx;
                md5_init(&ctx);
                md5_update(&ctx, size_t(key.size()), reinterpret_cast<const uint8_t*>(key.constData()));
                uint8_t digest[MD5_DIGEST_SIZE];
                md5_digest(&ctx, sizeof digest, digest);
                // The 16 digest bytes become 32 capital hex digits, to which the file's extension
                // is added.
                const QByteArray hex = QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex().toUpper();
                benchmark::DoNotOptimize(folder + QString::fromLatin1(hex) + u".png"_qs);
            }
        });
}
PAIRED_BENCHMARK(BM_CacheNameAgainstDirectWork);

}  // namespace

int main(int argc, char** argv)
{
    // Made before any benchmark runs, so that Qt's event handling is in place when the pool's
    // events are waited for.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
