// The store on its own: the chunk format, listings, the empty-path rules,
// its errors, uploads that never destroy the stored copy, and confinement.

#include "StoreRig.h"

#include "filecourier/ChunkFormat.h"
#include "filecourier/FTP.h"
#include "keelbase/storage/StoreText.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace storetest;
using filecourier::FTP;
namespace chunks = filecourier::chunks;

namespace {

// Gives each test its own temporary root with a sentinel folder beside it, so that a store
// reaching outside its root leaves a trace that can be checked. Members are built in the order
// written: dir has to come before root and sentinel, which take their paths from it, and its
// destructor removes the whole tree.
struct Store {
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/root");
    QString sentinel = dir.path() + QStringLiteral("/sentinel");
    pw::Ref<FTP> ftp;
    Store()
    {
        QDir().mkpath(root);
        writeFile(sentinel + QStringLiteral("/secret.txt"), "sentinel");
        // The store is made in the body, not in an initializer, so the root folder already exists
        // when FTP receives its path.
        ftp = pw::makeRef<FTP>(root, QStringLiteral("key"));
    }
    // Hands back the raw chunk, trailer included; an error raised by GetFile passes through to the
    // caller.
    QByteArray chunk(const QString& path, int16_t n) { return ftp->GetFile(path, n).toBytes(); }
};

// The i / 251 term keeps the bytes from repeating every 256, so data written at the wrong offset
// shows up. Byte 0 is 0, while byte 256 is 1792 + 1 = 1793, masked to 1; byte 1572864, the first
// of the second chunk, is 122.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// The time is a little-endian double in the eight bytes before the final flag byte, hence size -
// 9: offset 0 in a nine-byte chunk. Call it only on a chunk that ends in 1, since other chunks
// carry no time and the result is dereferenced unchecked.
int64_t timeOfChunk(const QByteArray& chunk)
{
    return *keelbase::storeText::secondsOfOleDate(
        qFromLittleEndian<double>(chunk.constData() + chunk.size() - 9));
}

// Keeps the order of the returned array, so comparing against a list also checks the order of the
// entries.
QStringList texts(const pw::Variant& value)
{
    QStringList out;
    for (const pw::Variant& v : value.array().items()) out << v.toString();
    return out;
}

// Builds an array typed as String, not one of Variants, for the batch calls. A null QString goes
// in as an element of its own and is not skipped.
pw::Variant textArray(const QStringList& list)
{
    std::vector<pw::Variant> items;
    for (const QString& s : list) items.emplace_back(s);
    return pw::Variant(pw::Array::fromList(items, pw::vt::String));
}

}  // namespace

// A chunk holds up to 1572864 file bytes. A chunk with more to follow adds one byte, 0; the last
// adds eight bytes of time and a 1. One byte over the limit therefore gives 1572864 + 1 = 1572865
// bytes and then 1 + 9 = 10, while an empty file still yields one chunk of 9.
TEST(Store, ChunkFormatCases)
{
    struct Case {
        int64_t fileBytes;
        std::vector<std::pair<qsizetype, char>> chunks;  // size and final byte of each
    };
    const Case cases[] = {
        {0, {{9, 1}}},
        {1572864, {{1572873, 1}}},
        {1572865, {{1572865, 0}, {10, 1}}},
    };
    for (const Case& c : cases) {
        Store s;
        writeFile(s.root + QStringLiteral("/f.bin"), pattern(c.fileBytes), 1700000123);
        for (size_t n = 0; n < c.chunks.size(); ++n) {
            const QByteArray got = s.chunk(QStringLiteral("f.bin"), int16_t(n));
            EXPECT_EQ(got.size(), c.chunks[n].first) << c.fileBytes << " chunk " << n;
            EXPECT_EQ(got.back(), c.chunks[n].second) << c.fileBytes << " chunk " << n;
            if (got.back() == 1) EXPECT_EQ(timeOfChunk(got), 1700000123);
        }
    }
    // Nine bytes up leave an empty file with that time.
    Store s;
    // The chunk is number 0 and also the last, so this single call both starts and completes the
    // upload.
    s.ftp->UpLoadFile(QStringLiteral("e.pg"), pw::Variant::fromBytes(chunks::make({}, true, 1600000000)), 0);
    EXPECT_EQ(QFileInfo(s.root + QStringLiteral("/e.pg")).size(), 0);
    EXPECT_EQ(secondsOf(s.root + QStringLiteral("/e.pg")), 1600000000);
}

// Reads a file out of one store chunk by chunk and feeds the chunks to fresh stores in two orders.
// Chunk 0 leads in both, because it is the one that begins an upload.
TEST(Store, ThreeChunksRoundTripWithTheirTimeInAnyOrderAfterTheFirst)
{
    const QByteArray bytes = pattern(2 * chunks::kChunkSize + 12345);
    Store from;
    writeFile(from.root + QStringLiteral("/big.bin"), bytes, 1700001234);
    std::vector<QByteArray> sent;
    for (int16_t n = 0;; ++n) {
        sent.push_back(from.chunk(QStringLiteral("big.bin"), n));
        // The final byte is the only sign of the end: 0 means more follows, so the loop needs no
        // file size.
        if (sent.back().back() != 0) break;
    }
    // Stops the test here if the count is off, since the orders below index sent up to 2.
    ASSERT_EQ(sent.size(), 3u);
    // In the second order the chunk carrying the time arrives before the middle one, so writing
    // chunk 1 afterwards must not spoil the file's time.
    for (const std::vector<int>& order : {std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 1}}) {
        Store to;
        // UpLoadFile returns false even though each of these chunks is accepted; refusals show as
        // raised errors, not through the result.
        for (int n : order)
            EXPECT_FALSE(to.ftp->UpLoadFile(QStringLiteral("big.bin"), pw::Variant::fromBytes(sent[n]), int16_t(n)));
        EXPECT_EQ(readFile(to.root + QStringLiteral("/big.bin")), bytes);
        EXPECT_EQ(secondsOf(to.root + QStringLiteral("/big.bin")), 1700001234);
    }
}

// An entry is the path from the store root, with backslashes, then a bar and the time. The folder
// asked for stays in the path, and listings do not descend: the root shows a.pg but not x\a.pg.
TEST(Store, ListingsGiveRelativePathsAndTimeTexts)
{
    Store s;
    writeFile(s.root + QStringLiteral("/a.pg"), "a", 1700000000);
    writeFile(s.root + QStringLiteral("/x/a.pg"), "xa", 1700000060);
    writeFile(s.root + QStringLiteral("/x/b.pg"), "xb", 1700000060);
    QDir().mkpath(s.root + QStringLiteral("/x/y"));
    const QString t0 = keelbase::storeText::timeText(1700000000);
    // The fixed text pins the time to UTC, whatever zone the machine runs in. The files in x are
    // 60 seconds later and so read 22:14:20.
    EXPECT_EQ(t0, QStringLiteral("2023-11-14 22:13:20"));
    EXPECT_EQ(texts(s.ftp->GetFiles("")), QStringList{QStringLiteral("a.pg|") + t0});
    EXPECT_EQ(texts(s.ftp->GetFiles("x")),
              (QStringList{QStringLiteral("x\\a.pg|2023-11-14 22:14:20"), QStringLiteral("x\\b.pg|2023-11-14 22:14:20")}));
    EXPECT_EQ(texts(s.ftp->GetDirectories("")), QStringList{QStringLiteral("x")});
    EXPECT_EQ(texts(s.ftp->GetDirectories("x")), QStringList{QStringLiteral("x\\y")});
    EXPECT_TRUE(texts(s.ftp->GetFiles("x\\y")).isEmpty());
    EXPECT_EQ(s.ftp->GetFileLastWriteTime("a.pg"), t0);
    EXPECT_EQ(s.ftp->GetFileLength("x\\b.pg"), 2);
}

// An empty path stands for the root itself. Asking for it, creating it and clearing it succeed,
// while both deletes answer false without raising an error.
TEST(Store, EmptyPathRules)
{
    Store s;
    writeFile(s.root + QStringLiteral("/a.pg"), "a");
    writeFile(s.root + QStringLiteral("/x/b.pg"), "b");
    const QStringList before = snapshot(s.root);
    EXPECT_TRUE(s.ftp->IsDirectoryExists(""));
    EXPECT_FALSE(s.ftp->DeleteDirectory(""));
    EXPECT_FALSE(s.ftp->DeleteFile(""));
    EXPECT_TRUE(s.ftp->CreateDirectory(""));
    // Compared before ClearDirectory runs, so it covers just the calls that must leave the root as
    // it was.
    EXPECT_EQ(snapshot(s.root), before);
    // a\\b is a\b.
    EXPECT_EQ(s.ftp->MapToRoot("a\\\\b"), s.ftp->root() + QStringLiteral("/a/b"));
    EXPECT_TRUE(s.ftp->ClearDirectory(""));
    EXPECT_TRUE(snapshot(s.root).isEmpty());
    // Clearing empties the root but keeps the folder, which later calls need.
    EXPECT_TRUE(QFileInfo(s.root).isDir());
    EXPECT_EQ(snapshot(s.sentinel), QStringList{QStringLiteral("secret.txt 8 1700000000")});
}

// Queries about a missing file answer 0 or an empty text, so a length of 0 does not tell a missing
// file from an empty one. Transfers raise 1511 and folder calls raise 1512, each naming the path
// in its text.
TEST(Store, MissingFilesAndFolders)
{
    Store s;
    EXPECT_EQ(s.ftp->GetFileLength("none.pg"), 0);
    EXPECT_EQ(s.ftp->GetFileLastWriteTime("none.pg"), QString());
    Raised r = raisedBy([&] { s.ftp->GetFile("none.pg", 0); });
    EXPECT_EQ(r.number, 1511);
    EXPECT_EQ(r.source, QStringLiteral("Filecourier.FTP"));
    EXPECT_EQ(r.text, QStringLiteral("远程服务器：none.pg不存在"));
    // Chunk 1 without an earlier chunk 0 has no upload to continue. The length 3 is spelled out
    // because the text ends in a zero byte, the flag for more to follow, which a plain C string
    // would lose.
    r = raisedBy([&] { s.ftp->UpLoadFile("none.pg", pw::Variant::fromBytes(QByteArray("ab\0", 3)), 1); });
    EXPECT_EQ(r.number, 1511);
    EXPECT_EQ(r.text, QStringLiteral("远程服务器：提交文件失败，none.pg不存在"));
    for (const auto& call : std::vector<std::function<void()>>{[&] { s.ftp->GetFiles("gone"); },
                                                               [&] { s.ftp->GetDirectories("gone"); },
                                                               [&] { s.ftp->ClearDirectory("gone"); }}) {
        r = raisedBy(call);
        EXPECT_EQ(r.number, 1512);
        EXPECT_EQ(r.source, QStringLiteral("Filecourier.FTP"));
        EXPECT_EQ(r.text, QStringLiteral("远程服务器：gone文件夹不存在"));
    }
    // Chunk 0 into a folder that does not exist fails with the file system's error.
    r = raisedBy([&] { s.ftp->UpLoadFile("nofolder\\a.pg", pw::Variant::fromBytes(chunks::make("a", true, 1)), 0); });
    EXPECT_EQ(r.number, pw::err::kPathFileAccess);
    // A store made by name has no root and refuses everything.
    pw::Ref<FTP> bare = pw::makeRef<FTP>();
    EXPECT_EQ(raisedBy([&] { bare->IsDirectoryExists(""); }).number, pw::err::kInvalidCall);
}

// The stored file has to stay whole until a complete new one can take its place. The test first
// sends chunks that are refused outright, then an upload that stops half way, then one that
// finishes.
TEST(Store, UploadsNeverDestroyTheStoredCopy)
{
    Store s;
    const QString target = s.root + QStringLiteral("/keep.pg");
    writeFile(target, "the good copy", 1650000000);
    const QStringList before = snapshot(s.root);
    // Bad chunks are refused before anything is touched, chunk 0 included.
    for (int16_t n : {int16_t(0), int16_t(1)}) {
        // Three malformed chunks: no bytes at all; eight bytes whose last is the digit 8, neither
        // flag value, because the length leaves out the 1; and a lone 1 without the eight time
        // bytes before it.
        for (const QByteArray& bad : {QByteArray(), QByteArray("12345678\x01", 8), QByteArray("\x01", 1)}) {
            const Raised r = raisedBy([&] { s.ftp->UpLoadFile("keep.pg", pw::Variant::fromBytes(bad), n); });
            EXPECT_EQ(r.number, 1005);
            EXPECT_EQ(r.text, QStringLiteral("提交文件失败"));
            EXPECT_EQ(r.source, QString());
        }
    }
    // The chunk itself is well formed here and in the next check, so the chunk number alone causes
    // the error.
    EXPECT_EQ(raisedBy([&] { s.ftp->UpLoadFile("keep.pg", pw::Variant::fromBytes(QByteArray("a\0", 2)), -1); }).number,
              1005);
    // Chunk 1366 would start at byte 1366 * 1572864 = 2148532224, beyond the 32-bit limit of
    // 2147483647. Chunk 1365 would start at 2146959360 and still fit.
    EXPECT_EQ(raisedBy([&] { s.ftp->UpLoadFile("keep.pg", pw::Variant::fromBytes(QByteArray("a\0", 2)), 1366); }).number,
              pw::err::kOverflow);
    EXPECT_EQ(snapshot(s.root), before);

    // An upload broken after chunk 1 leaves the old copy; its part file goes at the next chunk 0.
    const QByteArray first = pattern(chunks::kChunkSize) + QByteArray(1, '\0');
    s.ftp->UpLoadFile("keep.pg", pw::Variant::fromBytes(first), 0);
    s.ftp->UpLoadFile("keep.pg", pw::Variant::fromBytes(first), 1);
    EXPECT_EQ(readFile(target), QByteArray("the good copy"));
    EXPECT_TRUE(texts(s.ftp->GetFiles("")) == QStringList{QStringLiteral("keep.pg|2022-04-15 05:20:00")});
    // The store's own listing above leaves the part file out, so the folder is read directly, with
    // Hidden in the filter to count it whatever its name.
    EXPECT_EQ(QDir(s.root).entryList(QDir::Files | QDir::Hidden).size(), 2);  // the copy and its part file
    s.ftp->UpLoadFile("keep.pg", pw::Variant::fromBytes(chunks::make("new", true, 1660000000)), 0);
    EXPECT_EQ(readFile(target), QByteArray("new"));
    EXPECT_EQ(QDir(s.root).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.pg")});
}

// Tries each call with paths that climb out, are absolute, name a drive, hold a control character
// or pass through a link. A refused path gives the same answers as a missing one: 1511 for files,
// 1512 for folders, otherwise false, 0 or empty.
TEST(Store, ConfinementRefusesEveryPathOutsideTheRoot)
{
    Store s;
    writeFile(s.root + QStringLiteral("/in.pg"), "in");
    QDir().mkpath(s.root + QStringLiteral("/ok"));
    // A link inside the root to the sentinel folder, and one to a file in it.
    ASSERT_EQ(::symlink(QFile::encodeName(s.sentinel).constData(), QFile::encodeName(s.root + "/out").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(s.sentinel + "/secret.txt").constData(),
                        QFile::encodeName(s.root + "/secret.pg").constData()),
              0);
    const QStringList sentinelBefore = snapshot(s.sentinel);
    // Joined from pieces because in a single literal \x07b would be read as one hex escape, taking
    // the b with it.
    const QString control = QStringLiteral("a") + QChar(0x07) + QStringLiteral("b");
    // The last two entries would stay inside the root if resolved, yet a dot part is refused as
    // well. In the second, one step up only cancels a, and the next one leaves the root.
    const QStringList bad = {"..\\x",        "a\\..\\..\\x", "\\x",        "/etc/passwd", "C:\\x",   "a:b",
                             control,        "out\\secret.txt", "out",    "secret.pg",   ".",       "x\\.\\y"};
    // A complete and valid upload, so the path is the only thing left to refuse.
    const QByteArray last = chunks::make("evil", true, 1);
    for (const QString& path : bad) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(s.ftp->MapToRoot(path), QString());
        EXPECT_EQ(raisedBy([&] { s.ftp->GetFile(path, 0); }).number, 1511);
        EXPECT_EQ(raisedBy([&] { s.ftp->UpLoadFile(path, pw::Variant::fromBytes(last), 0); }).number, 1511);
        EXPECT_EQ(raisedBy([&] { s.ftp->GetFiles(path); }).number, 1512);
        EXPECT_EQ(raisedBy([&] { s.ftp->GetDirectories(path); }).number, 1512);
        EXPECT_EQ(raisedBy([&] { s.ftp->ClearDirectory(path); }).number, 1512);
        EXPECT_FALSE(s.ftp->IsDirectoryExists(path));
        EXPECT_FALSE(s.ftp->CreateDirectory(path));
        EXPECT_FALSE(s.ftp->DeleteDirectory(path));
        EXPECT_FALSE(s.ftp->DeleteFile(path));
        EXPECT_EQ(s.ftp->GetFileLength(path), 0);
        EXPECT_EQ(s.ftp->GetFileLastWriteTime(path), QString());
        // A batch with one bad element among good ones does nothing.
        const pw::Variant batch = textArray({QStringLiteral("ok"), path, QStringLiteral("new")});
        EXPECT_EQ(raisedBy([&] { s.ftp->CreateDirectories(batch); }).number, 1512);
        EXPECT_EQ(raisedBy([&] { s.ftp->DeleteDirectories(batch); }).number, 1512);
        EXPECT_EQ(raisedBy([&] { s.ftp->DeleteFiles(textArray({QStringLiteral("in.pg"), path})); }).number, 1511);
        EXPECT_TRUE(QFileInfo(s.root + "/ok").isDir());
        EXPECT_FALSE(QFileInfo::exists(s.root + "/new"));
        EXPECT_TRUE(QFileInfo(s.root + "/in.pg").isFile());
    }
    // An empty element in a batch is refused too.
    EXPECT_EQ(raisedBy([&] { s.ftp->DeleteDirectories(textArray({QStringLiteral("ok"), QString()})); }).number, 1512);
    EXPECT_TRUE(QFileInfo(s.root + "/ok").isDir());
    // Listings show neither link; a recursive clear removes the links, never their targets.
    EXPECT_EQ(texts(s.ftp->GetDirectories("")), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(texts(s.ftp->GetFiles("")).size(), 1);
    // Runs last because it removes the files and links that the checks above depend on.
    EXPECT_TRUE(s.ftp->ClearDirectory(""));
    EXPECT_TRUE(snapshot(s.root).isEmpty());
    EXPECT_EQ(snapshot(s.sentinel), sentinelBefore);
}
