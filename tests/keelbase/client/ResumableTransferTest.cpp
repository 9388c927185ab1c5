// Ranged, posted and resumable transfers of the remote-call client against
// the embedded server, through a loopback proxy that counts and cuts.

#include "ClientPeers.h"

#include "keelbase/client/WebServiceClient.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/server/Packets.h"
#include "keelbase/server/pSckListener.h"
#include "keelbase/storage/Compression.h"
#include "keelbase/storage/StorageFormat.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using keelbase::SideRecord;
using keelbase::WebServiceClient;

// Repeatable content, so a test can build the expected bytes again instead of keeping them. The
// salt gives a different file of the same length: byte 2 is 262 / 8 = 32 without it and 265 / 8 =
// 33 with salt 3. The product is an int, which allows for about 16 million bytes.
QByteArray resumeContent(int n, int salt = 0)
{
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) bytes[i] = char((i * 131 + salt) >> 3);
    return bytes;
}

// Replaces the whole file. Without a valid time the file keeps the moment of writing, which is
// later than both fixed times below.
void putFile(const QString& path, const QByteArray& bytes, const QDateTime& time = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // Buffered bytes must be out before the time is set, because writing them afterwards would
    // renew it.
    file.flush();
    if (time.isValid()) file.setFileTime(time, QFileDevice::FileModificationTime);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened apart from an empty one, which gives no
    // bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int32_t raisedBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const pw::Error& e) {
        return e.number();
    }
    return 0;
}

// A request the client sent: its kind and, for gets and posts, its range.
struct SentRequest {
    int kind = 0;
    // Both ends are inclusive, so 0 to 3 is four bytes. They stay 0 for the other kinds of
    // request.
    int32_t first = 0;
    int32_t last = 0;
    bool operator==(const SentRequest&) const = default;
};

// Decodes the raw bytes the proxy passed up, so the tests judge what was really sent and not what
// the client reports. Bytes 2 and 3 of a packet are its kind and flags, and the length of the
// payload fills the last four bytes of the header.
std::vector<SentRequest> requestsIn(QByteArray bytes)
{
    std::vector<SentRequest> out;
    // Eight bytes are the shortest header. A smaller rest is the start of a packet that was cut
    // and ends the loop.
    while (bytes.size() >= 8) {
        const bool compressed = uint8_t(bytes[3]) & keelbase::packets::kCompressed;
        // A compressed packet has four more bytes: its plain size is at offset 4 and the length
        // moves from offset 4 to 8.
        const qsizetype head = compressed ? 12 : 8;
        const int32_t length = qFromLittleEndian<int32_t>(bytes.constData() + head - 4);
        // mid gives what there is when the stream was cut inside the payload.
        QByteArray payload = bytes.mid(head, length);
        if (compressed) {
            QByteArray plain(qFromLittleEndian<int32_t>(bytes.constData() + 4), '\0');
            // Inflating must give exactly the announced size. If it does not, as with a payload
            // that was cut, the requests decoded so far are returned.
            if (!keelbase::Compression::fInflateExact(payload.constData(), payload.size(), plain.data(), plain.size()))
                return out;
            payload = plain;
        }
        SentRequest r{uint8_t(bytes[2]), 0, 0};
        // Drops the packet by its size on the wire, not its plain size, so the next one starts at
        // offset 0. The kind has to be read before this.
        bytes.remove(0, head + length);
        if (r.kind == keelbase::packets::kFileGet || r.kind == keelbase::packets::kUpload) {
            auto bag = pw::makeRef<keelbase::PropBag2>();
            // The payload is an argument block: entries 1 and 2 hold the first and last byte of
            // the range.
            bag->fArgsReadFromBinary(pw::Variant::fromBytes(payload));
            r.first = bag->ReadProperty(pw::Variant(int32_t(1))).toLong();
            r.last = bag->ReadProperty(pw::Variant(int32_t(2))).toLong();
        }
        out.push_back(r);
    }
    return out;
}

// Keeps the order of sending, which the tests compare along with the ranges. Filtering hides the
// information requests that come before a transfer.
std::vector<SentRequest> rangesOf(const std::vector<SentRequest>& all, int kind)
{
    std::vector<SentRequest> out;
    for (const SentRequest& r : all)
        if (r.kind == kind) out.push_back(r);
    return out;
}

// The embedded server with uploads on, a proxy in front of it, and a local folder.
struct TransferRig {
    // The proxy is declared last and so destroyed first, before the server it forwards to.
    testsupport::EngineRig rig{true};
    QTemporaryDir local;
    std::unique_ptr<clienttest::CuttingProxy> proxy;
    TransferRig()
    {
        rig.server->LetPort(0);
        rig.server->LetAllowUploads(true);
        rig.server->Start();
        // Comes after Start because the proxy needs the port the system picked.
        freshProxy();
    }
    // A new proxy, counting from nothing.
    void freshProxy() { proxy = std::make_unique<clienttest::CuttingProxy>(rig.server->fListener()->LocalPort()); }
    // The server serves its home folder, so a test reads and changes the remote side directly on
    // disk.
    QString remote(const QString& name) const { return rig.home.filePath(name); }
    QString mine(const QString& name) const { return local.filePath(name); }
    pw::Ref<WebServiceClient> client() const
    {
        auto c = pw::makeRef<WebServiceClient>();
        // Takes the address of the proxy that exists now. After freshProxy a test must ask for a
        // new client, as the old one points to the proxy that was replaced.
        c->fInit(proxy->url(), u"Files"_qs);
        return c;
    }
    QStringList localEntries() const
    {
        // Hidden and system entries are listed too, so a side file left behind cannot go
        // unnoticed.
        return QDir(local.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

// The two times decide whether a copy counts as current. They have no fraction of a second, so
// they compare equal after passing through a file's time stamp and the protocol.
const QDateTime kOlder = QDateTime(QDate(2020, 5, 1), QTime(10, 0, 0));
const QDateTime kNewer = QDateTime(QDate(2021, 6, 2), QTime(11, 30, 15));

// With chunks of 40000 bytes this makes three: 0 to 39999, 40000 to 79999 and a short one from
// 80000 to 99999.
constexpr int kFileBytes = 100000;
constexpr int kChunk = 40000;

// Runs a resumable download that the proxy cuts in its second chunk; the
// target holds an older copy. Answers the error number.
int32_t cutInSecondChunk(TransferRig& t, const QString& name)
{
    // 60000 bytes reach about the middle of the second chunk, so the first is complete, the second
    // partial and the third not begun. The exact point varies with the bytes around the data.
    t.proxy->cutAfter = kChunk + kChunk / 2;
    auto client = t.client();
    return raisedBy([&] { client->FileGetInResumeBrokenTransferMode(name, t.mine(name), kChunk); });
}

}  // namespace

TEST(ResumableTransfer, ChunksFollowTheChunkSizeWithAFullOrShortLastChunk)
{
    struct Case {
        int bytes;
        int32_t chunk;  // 0: the default
        std::vector<SentRequest> gets;
    };
    constexpr int kGet = keelbase::packets::kFileGet;
    constexpr int32_t kDefault = 2097152;
    // The three rows cover a short last chunk (8 to 9), an exact fit that must not add an empty
    // third request, and a last chunk of a single byte, whose first and last are both 2097152.
    for (const Case& c : {Case{10, 4, {{kGet, 0, 3}, {kGet, 4, 7}, {kGet, 8, 9}}},
                          Case{8, 4, {{kGet, 0, 3}, {kGet, 4, 7}}},
                          Case{kDefault + 1, 0, {{kGet, 0, kDefault - 1}, {kGet, kDefault, kDefault}}}}) {
        TransferRig t;
        const QByteArray content = resumeContent(c.bytes);
        putFile(t.remote(u"f.bin"_qs), content, kNewer);
        auto client = t.client();
        // The default size is reached by leaving the argument out. Passing the 0 would be refused,
        // as AChunkSizeBelowOneIsRefusedBeforeAnythingIsTouched shows.
        const bool done = c.chunk == 0
                              ? client->FileGetInResumeBrokenTransferMode(u"f.bin"_qs, t.mine(u"f.bin"_qs))
                              : client->FileGetInResumeBrokenTransferMode(u"f.bin"_qs, t.mine(u"f.bin"_qs), c.chunk);
        EXPECT_TRUE(done) << c.bytes;
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of content.
        EXPECT_TRUE(contentOf(t.mine(u"f.bin"_qs)) == content) << c.bytes;
        EXPECT_EQ(rangesOf(requestsIn(t.proxy->passedUp), kGet), c.gets) << c.bytes;
        // The remote time on the local file is what lets the repeated call below find it current.
        EXPECT_EQ(QFileInfo(t.mine(u"f.bin"_qs)).lastModified(), kNewer) << c.bytes;
        // The data and state files used during the transfer must be gone once it is complete.
        EXPECT_EQ(t.localEntries(), QStringList{u"f.bin"_qs}) << c.bytes;
        // Current now: nothing more is fetched.
        t.proxy->passedUp.clear();
        // Another chunk size makes no difference to a file that is already current. The client may
        // still ask about the remote file, so the check covers gets alone.
        EXPECT_TRUE(client->FileGetInResumeBrokenTransferMode(u"f.bin"_qs, t.mine(u"f.bin"_qs), 4));
        EXPECT_TRUE(rangesOf(requestsIn(t.proxy->passedUp), kGet).empty()) << c.bytes;
    }
}

TEST(ResumableTransfer, AnEmptyRemoteFileGivesAnEmptyLocalFile)
{
    TransferRig t;
    putFile(t.remote(u"e.bin"_qs), {}, kNewer);
    auto client = t.client();
    // A length of 0 leaves no range to ask for, yet the local file must still be created.
    EXPECT_TRUE(client->FileGetInResumeBrokenTransferMode(u"e.bin"_qs, t.mine(u"e.bin"_qs), 4));
    EXPECT_EQ(contentOf(t.mine(u"e.bin"_qs)), QByteArray());
    // A missing remote file is an answer and not an error: the call gives false, raises nothing
    // and leaves number 0.
    EXPECT_FALSE(client->FileGetInResumeBrokenTransferMode(u"missing.bin"_qs, t.mine(u"m.bin"_qs), 4));
    EXPECT_EQ(client->Err()->Number(), 0);
    EXPECT_EQ(t.localEntries(), QStringList{u"e.bin"_qs});
}

TEST(ResumableTransfer, ACutDownloadLeavesItsCountsAndResumesWithOnlyTheMissingBytes)
{
    TransferRig t;
    const QByteArray content = resumeContent(kFileBytes);
    putFile(t.remote(u"r.bin"_qs), content, kNewer);
    // The earlier copy is needed for the resume: without one the stored progress is dropped, as
    // the first case of the next test shows.
    putFile(t.mine(u"r.bin"_qs), "older copy", kOlder);
    EXPECT_EQ(cutInSecondChunk(t, u"r.bin"_qs), keelbase::qoWSInvokeErrNetWorkErr);
    // The target keeps its old content until the download is complete; the partial data is in a
    // file of its own.
    EXPECT_EQ(contentOf(t.mine(u"r.bin"_qs)), QByteArray("older copy"));

    // The state file is the side record of these counts, byte for byte.
    const QByteArray stateBytes = contentOf(t.mine(u"r.bin.dlcfg"_qs));
    const std::optional<SideRecord> read = SideRecord::read(stateBytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->blockCount(), 3);
    // Read from the file because the amount that got through before the cut is not fixed. The
    // bounds below ensure that the second block was really left partial.
    const int32_t stored = read->received[1];
    EXPECT_EQ(read->received[0], kChunk);
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, kChunk);
    EXPECT_EQ(read->received[2], 0);
    // Builds the record that should be on disk from known values, so comparing bytes checks the
    // layout and each field at once.
    SideRecord expected = *SideRecord::start(kFileBytes, kChunk, keelbase::storageformat::dateOf(kNewer));
    expected.server = t.proxy->url();
    expected.file = u"r.bin"_qs;
    expected.received = {kChunk, stored, 0};
    // The total is the sum of the three block counts.
    expected.totalReceived = kChunk + stored;
    EXPECT_EQ(stateBytes, expected.write());
    // What the counts claim is in the data file.
    const QByteArray partial = contentOf(t.mine(u"r.bin.dl"_qs));
    // The data file has its full size even at this stage, so its length says nothing about
    // progress. Only the state file does.
    ASSERT_EQ(partial.size(), kFileBytes);
    // The first block is complete and the second filled from its start, so the valid bytes are one
    // run. Nothing is claimed about those after it.
    EXPECT_TRUE(partial.left(kChunk + stored) == content.left(kChunk + stored));

    t.freshProxy();
    auto client = t.client();
    EXPECT_TRUE(client->FileGetInResumeBrokenTransferMode(u"r.bin"_qs, t.mine(u"r.bin"_qs), kChunk));
    EXPECT_TRUE(contentOf(t.mine(u"r.bin"_qs)) == content);
    // If 15000 bytes of the second block were stored, 45000 are missing, and the two gets ask for
    // 55000 to 79999 and 80000 to 99999.
    const int32_t missing = kFileBytes - kChunk - stored;
    EXPECT_GE(t.proxy->passedDown, missing);
    EXPECT_LT(t.proxy->passedDown, missing + 400);  // the head and two replies' blocks
    // The finished block is not asked for again and the partial one is continued from its count.
    // The literal 5 is the kind the filter has just selected.
    EXPECT_EQ(rangesOf(requestsIn(t.proxy->passedUp), keelbase::packets::kFileGet),
              (std::vector<SentRequest>{{5, kChunk + stored, 2 * kChunk - 1}, {5, 2 * kChunk, kFileBytes - 1}}));
    EXPECT_EQ(t.localEntries(), QStringList{u"r.bin"_qs});
}

TEST(ResumableTransfer, StoredProgressIsDroppedWhenItCannotBeTrusted)
{
    // Each case changes something after a download cut in its second chunk;
    // the next call fetches the whole file from byte 0.
    struct Case {
        const char* name;
        // Runs between the cut download and the retry, and gets the rig so that it can alter
        // either side.
        std::function<void(TransferRig&)> change;
        int32_t chunk;
        // What the target must hold after the retry; it differs from the first content when the
        // remote file was replaced.
        QByteArray remoteAfter;
    };
    const QByteArray content = resumeContent(kFileBytes);
    // Differs from the first file in length and in content.
    const QByteArray other = resumeContent(kFileBytes + 5, 7);
    const auto noChange = [](TransferRig&) {};
    for (const Case& c : {
             Case{"no earlier copy of the target",
                  [](TransferRig& t) { QFile::remove(t.mine(u"r.bin"_qs)); }, kChunk, content},
             Case{"another chunk size", noChange, kChunk / 2, content},
             Case{"a count larger than its block",
                  [](TransferRig& t) {
                      QFile state(t.mine(u"r.bin.dlcfg"_qs));
                      ASSERT_TRUE(state.open(QIODevice::ReadWrite));
                      const std::optional<SideRecord> r = SideRecord::read(state.readAll());
                      ASSERT_TRUE(r);
                      char bytes[4];
                      // 40001 received bytes in a block of 40000 are impossible. The value is
                      // written in little-endian order over the first count in the table.
                      qToLittleEndian<int32_t>(kChunk + 1, bytes);
                      // Reading the record has moved the position to the end, so it must be set
                      // before writing.
                      state.seek(r->tableOffset());
                      state.write(bytes, 4);
                  },
                  kChunk, content},
             Case{"a cut state file",
                  [](TransferRig& t) {
                      QFile state(t.mine(u"r.bin.dlcfg"_qs));
                      ASSERT_TRUE(state.open(QIODevice::ReadWrite));
                      // Twenty bytes are too few for the record, so its counts cannot be read.
                      state.resize(20);
                  },
                  kChunk, content},
             Case{"the server holds another file",
                  [&](TransferRig& t) { putFile(t.remote(u"r.bin"_qs), other, kNewer.addDays(1)); }, kChunk, other},
         }) {
        TransferRig t;
        putFile(t.remote(u"r.bin"_qs), content, kNewer);
        putFile(t.mine(u"r.bin"_qs), "older copy", kOlder);
        // If the cut did not happen there would be no stored progress, and the rest of the case
        // would prove nothing.
        ASSERT_EQ(cutInSecondChunk(t, u"r.bin"_qs), keelbase::qoWSInvokeErrNetWorkErr) << c.name;
        c.change(t);
        // The new proxy does not cut, and it counts the retry alone.
        t.freshProxy();
        auto client = t.client();
        EXPECT_TRUE(client->FileGetInResumeBrokenTransferMode(u"r.bin"_qs, t.mine(u"r.bin"_qs), c.chunk)) << c.name;
        EXPECT_TRUE(contentOf(t.mine(u"r.bin"_qs)) == c.remoteAfter) << c.name;
        const std::vector<SentRequest> gets =
            rangesOf(requestsIn(t.proxy->passedUp), keelbase::packets::kFileGet);
        ASSERT_FALSE(gets.empty()) << c.name;
        // A resumed download would begin beyond 40000, so a first get at 0 shows that the stored
        // counts were not used.
        EXPECT_EQ(gets.front().first, 0) << c.name;
        // At least the full size came down, so no part was taken from the earlier attempt.
        EXPECT_GE(t.proxy->passedDown, c.remoteAfter.size()) << c.name;
        EXPECT_EQ(t.localEntries(), QStringList{u"r.bin"_qs}) << c.name;
    }
}

TEST(ResumableTransfer, AFileReplacedBetweenChunksFailsAndDropsTheSideFiles)
{
    TransferRig t;
    const QByteArray content = resumeContent(kFileBytes);
    // The same length as the first file, so its size cannot give the change away.
    const QByteArray replaced = resumeContent(kFileBytes, 3);
    putFile(t.remote(u"r.bin"_qs), content, kNewer);
    putFile(t.mine(u"r.bin"_qs), "older copy", kOlder);
    // Arrivals: the head, chunk 1, chunk 2: the file changes before chunk 2 is asked for.
    t.proxy->onRequest = [&](int arrival) {
        // The first chunk is already stored from the old file at this point. Continuing would join
        // parts of two different files.
        if (arrival == 3) putFile(t.remote(u"r.bin"_qs), replaced, kNewer.addSecs(60));
    };
    auto client = t.client();
    EXPECT_EQ(raisedBy([&] { client->FileGetInResumeBrokenTransferMode(u"r.bin"_qs, t.mine(u"r.bin"_qs), kChunk); }),
              keelbase::qoWSInvokeErrReturnInvalidData);
    EXPECT_EQ(client->Err()->Description(), u"远程文件在传输过程中已更改"_qs);
    // The failure leaves the earlier copy as it was, and the side files go because their data
    // belongs to a file that no longer exists.
    EXPECT_EQ(contentOf(t.mine(u"r.bin"_qs)), QByteArray("older copy"));
    EXPECT_EQ(t.localEntries(), QStringList{u"r.bin"_qs});
    t.proxy->onRequest = {};
    // The same client recovers without help: it starts again and fetches the new file.
    EXPECT_TRUE(client->FileGetInResumeBrokenTransferMode(u"r.bin"_qs, t.mine(u"r.bin"_qs), kChunk));
    EXPECT_TRUE(contentOf(t.mine(u"r.bin"_qs)) == replaced);
}

TEST(ResumableTransfer, SideFilesThatAreLinksAreNeverWrittenThrough)
{
    // Both side files are tried, the data file and the state file, each with and without an
    // earlier copy of the target.
    for (const char16_t* suffix : {u".dl", u".dlcfg"}) {
        TransferRig t;
        putFile(t.remote(u"r.bin"_qs), resumeContent(kFileBytes), kNewer);
        for (bool targetPresent : {false, true}) {
            QTemporaryDir elsewhere;
            // Lies outside the transfer folder, so a change to it could come only through the
            // link.
            const QString victim = elsewhere.filePath(u"victim"_qs);
            putFile(victim, "not yours");
            if (targetPresent) putFile(t.mine(u"r.bin"_qs), "older copy", kOlder);
            const QString link = t.mine(u"r.bin"_qs) + QString::fromUtf16(suffix);
            QFile::remove(link);
            ASSERT_TRUE(QFile::link(victim, link));
            auto client = t.client();
            // The call must fail as soon as it meets the link, not replace it and carry on.
            EXPECT_EQ(raisedBy([&] {
                          client->FileGetInResumeBrokenTransferMode(u"r.bin"_qs, t.mine(u"r.bin"_qs), kChunk);
                      }),
                      75);
            EXPECT_EQ(contentOf(victim), QByteArray("not yours"));
            // The link itself stays in place as well: it is neither deleted nor turned into a
            // regular file.
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            // The target is untouched too: still the old copy, or still absent.
            EXPECT_EQ(contentOf(t.mine(u"r.bin"_qs)), targetPresent ? QByteArray("older copy") : "<missing>");
            // Without the link the same client fetches the file.
            QFile::remove(link);
            EXPECT_TRUE(client->FileGetInResumeBrokenTransferMode(u"r.bin"_qs, t.mine(u"r.bin"_qs), kChunk));
            EXPECT_TRUE(contentOf(t.mine(u"r.bin"_qs)) == resumeContent(kFileBytes));
            // The next round decides for itself whether there is an earlier copy, so the
            // downloaded one is removed.
            QFile::remove(t.mine(u"r.bin"_qs));
        }
    }
}

TEST(ResumableTransfer, AChunkSizeBelowOneIsRefusedBeforeAnythingIsTouched)
{
    TransferRig t;
    putFile(t.remote(u"r.bin"_qs), resumeContent(10), kNewer);
    putFile(t.mine(u"r.bin"_qs), "older copy", kOlder);
    auto client = t.client();
    // Zero and a negative size are both refused, by the download and by the upload.
    for (int32_t chunk : {0, -4}) {
        EXPECT_EQ(raisedBy([&] { client->FileGetInResumeBrokenTransferMode(u"r.bin"_qs, t.mine(u"r.bin"_qs), chunk); }),
                  5);
        EXPECT_EQ(raisedBy([&] { client->FilePostInResumeBrokenTransferMode(u"up.bin"_qs, t.mine(u"r.bin"_qs), chunk); }),
                  5);
    }
    EXPECT_EQ(client->Err()->Number(), 5);
    EXPECT_EQ(t.localEntries(), QStringList{u"r.bin"_qs});
    // Not even the question about the remote file was sent, so the check comes before any traffic.
    EXPECT_EQ(t.proxy->arrivals, 0);
}

TEST(ResumableTransfer, PostsCarryTheWholeFileAndItsTime)
{
    TransferRig t;
    const QByteArray content = resumeContent(5000);
    putFile(t.mine(u"up.bin"_qs), content, kNewer);
    putFile(t.mine(u"empty.bin"_qs), {}, kNewer);
    auto client = t.client();
    // Four rounds cover each combination of forcing and compressing; the result on the server must
    // be the same.
    for (bool force : {false, true}) {
        for (bool compress : {false, true}) {
            // Removed so that each round proves its own upload and not one left by the round
            // before.
            QFile::remove(t.remote(u"up.bin"_qs));
            EXPECT_TRUE(client->FilePost(u"up.bin"_qs, t.mine(u"up.bin"_qs), compress, force));
            EXPECT_TRUE(contentOf(t.remote(u"up.bin"_qs)) == content);
            EXPECT_EQ(QFileInfo(t.remote(u"up.bin"_qs)).lastModified(), kNewer);
        }
        // An empty file has no first and last byte to name, so posting it is an error, forced or
        // not. A resumable download of an empty file succeeds.
        EXPECT_EQ(raisedBy([&] { client->FilePost(u"e.bin"_qs, t.mine(u"empty.bin"_qs), false, force); }), 1);
        EXPECT_EQ(client->Err()->Description(), u"错误的范围参数"_qs);
    }
    // A missing local file gives false and raises nothing, like a missing remote file in a
    // download.
    EXPECT_FALSE(client->FilePost(u"x.bin"_qs, t.mine(u"missing.bin"_qs)));
}

TEST(ResumableTransfer, AResumableUploadSendsChunksAndResumesFromTheServersCounts)
{
    constexpr int kUp = keelbase::packets::kUpload;
    struct Case {
        int bytes;
        int32_t chunk;
        std::vector<SentRequest> posts;
    };
    // The rows cover a short last chunk, an exact fit, and a file smaller than one chunk, which
    // goes out as the single range 0 to 2.
    for (const Case& c : {Case{10, 4, {{kUp, 0, 3}, {kUp, 4, 7}, {kUp, 8, 9}}}, Case{8, 4, {{kUp, 0, 3}, {kUp, 4, 7}}},
                          Case{3, 4, {{kUp, 0, 2}}}}) {
        TransferRig t;
        const QByteArray content = resumeContent(c.bytes);
        putFile(t.mine(u"up.bin"_qs), content, kNewer);
        auto client = t.client();
        EXPECT_TRUE(client->FilePostInResumeBrokenTransferMode(u"up.bin"_qs, t.mine(u"up.bin"_qs), c.chunk));
        EXPECT_TRUE(contentOf(t.remote(u"up.bin"_qs)) == content) << c.bytes;
        // The local time travels with the data. It is part of what lets the server's copy be
        // recognised as the same file in the second call.
        EXPECT_EQ(QFileInfo(t.remote(u"up.bin"_qs)).lastModified(), kNewer) << c.bytes;
        EXPECT_EQ(rangesOf(requestsIn(t.proxy->passedUp), kUp), c.posts) << c.bytes;
        // The server holds this very file: nothing is sent.
        t.proxy->passedUp.clear();
        EXPECT_TRUE(client->FilePostInResumeBrokenTransferMode(u"up.bin"_qs, t.mine(u"up.bin"_qs), c.chunk));
        EXPECT_TRUE(rangesOf(requestsIn(t.proxy->passedUp), kUp).empty()) << c.bytes;
    }

    // Cut in the second chunk's data: the next call sends only what the server lacks.
    TransferRig t;
    const QByteArray content = resumeContent(kFileBytes);
    putFile(t.mine(u"up.bin"_qs), content, kNewer);
    // Limits the upward direction this time, at 60000 bytes, which falls inside the second chunk.
    t.proxy->cutUpAfter = kChunk + kChunk / 2;
    auto client = t.client();
    EXPECT_EQ(raisedBy([&] { client->FilePostInResumeBrokenTransferMode(u"up.bin"_qs, t.mine(u"up.bin"_qs), kChunk); }),
              keelbase::qoWSInvokeErrNetWorkErr);
    // Until the upload is complete, the server shows no file under the final name.
    EXPECT_FALSE(QFileInfo::exists(t.remote(u"up.bin"_qs)));
    t.freshProxy();
    client = t.client();
    EXPECT_TRUE(client->FilePostInResumeBrokenTransferMode(u"up.bin"_qs, t.mine(u"up.bin"_qs), kChunk));
    EXPECT_TRUE(contentOf(t.remote(u"up.bin"_qs)) == content);
    const std::vector<SentRequest> posts = rangesOf(requestsIn(t.proxy->passedUp), kUp);
    ASSERT_EQ(posts.size(), 2u);
    // The upload continues inside the second chunk, so the server kept the part it had. With 15000
    // bytes of it stored, the posts are 55000 to 79999 and 80000 to 99999.
    EXPECT_GT(posts[0].first, kChunk);
    EXPECT_EQ(posts[0].last, 2 * kChunk - 1);
    EXPECT_EQ(posts[1], (SentRequest{kUp, 2 * kChunk, kFileBytes - 1}));
    // Allows 600 bytes for the headers and questions around the missing data, too few to hide a
    // repeated chunk.
    EXPECT_LT(t.proxy->passedUp.size(), kFileBytes - posts[0].first + 600);
}

TEST(ResumableTransfer, AnAsynchronousClientAnswersTheEmptyResultAndKeepsEachOutcomeInErr)
{
    TransferRig t;
    putFile(t.remote(u"a.bin"_qs), resumeContent(1000), kNewer);
    putFile(t.mine(u"up.bin"_qs), resumeContent(500), kNewer);
    putFile(t.mine(u"empty.bin"_qs), {}, kNewer);
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(t.proxy->url(), u"Files"_qs, true);
    struct Case {
        const char* name;
        // The empty answer differs by operation: a length of -1, false, or no bytes. Each lambda
        // reduces its own to a bool.
        std::function<bool()> call;  // true when the answer is the empty one
        int32_t recorded;
    };
    for (const Case& c : {
             Case{"FileHead", [&] { return client->FileHead(u"a.bin"_qs).Length == -1; }, 0},
             Case{"FileGet", [&] { return !client->FileGet(u"a.bin"_qs, t.mine(u"a.bin"_qs), false, true); }, 0},
             Case{"FileGet2", [&] { return client->FileGet2(u"a.bin"_qs).isEmpty(); }, 0},
             Case{"FilePost", [&] { return !client->FilePost(u"up.bin"_qs, t.mine(u"up.bin"_qs)); }, 0},
             Case{"FilePost of an empty file", [&] { return !client->FilePost(u"e.bin"_qs, t.mine(u"empty.bin"_qs)); },
                  1},
         }) {
        // Taken anew for each case because the one rig serves them all and its count runs on.
        const int before = t.proxy->arrivals;
        bool empty = false;
        // The call must not throw even when it fails; the outcome is checked through Err below.
        EXPECT_EQ(raisedBy([&] { empty = c.call(); }), 0) << c.name;
        EXPECT_TRUE(empty) << c.name;
        EXPECT_EQ(client->Err()->Number(), c.recorded) << c.name;
        // The empty file fails with number 1, so a request is not demanded in that case.
        if (c.recorded == 0) EXPECT_GT(t.proxy->arrivals, before) << c.name << " sent its request";
    }
    // The requests did their work.
    EXPECT_TRUE(contentOf(t.mine(u"a.bin"_qs)) == resumeContent(1000));
    EXPECT_TRUE(contentOf(t.remote(u"up.bin"_qs)) == resumeContent(500));
    // The resumable operations stop at their head, as every operation answers empty.
    EXPECT_FALSE(client->FileGetInResumeBrokenTransferMode(u"a.bin"_qs, t.mine(u"b.bin"_qs), 100));
    // The head already answers empty, which looks like a missing file, so no chunk is fetched and
    // no target is created.
    EXPECT_FALSE(QFile::exists(t.mine(u"b.bin"_qs)));
}

TEST(ResumableTransfer, AWholeGetStampsTheRemoteTimeSoTheNextGetTransfersNothing)
{
    TransferRig t;
    putFile(t.remote(u"a.bin"_qs), resumeContent(3000), kNewer);
    auto client = t.client();
    EXPECT_TRUE(client->FileGet(u"a.bin"_qs, t.mine(u"a.bin"_qs)));
    EXPECT_EQ(QFileInfo(t.mine(u"a.bin"_qs)).lastModified(), kNewer);
    t.proxy->passedUp.clear();
    // Not forced, so the matching times are enough to skip the transfer.
    EXPECT_TRUE(client->FileGet(u"a.bin"_qs, t.mine(u"a.bin"_qs)));
    EXPECT_TRUE(rangesOf(requestsIn(t.proxy->passedUp), keelbase::packets::kFileGet).empty());
    // Forced, it transfers whatever the times say.
    EXPECT_TRUE(client->FileGet(u"a.bin"_qs, t.mine(u"a.bin"_qs), false, true));
    // The bytes were cleared before the unforced call, so the single get covers both calls and
    // belongs to the forced one.
    EXPECT_EQ(rangesOf(requestsIn(t.proxy->passedUp), keelbase::packets::kFileGet).size(), 1u);
}

TEST(ResumableTransfer, AServerThatHasNothingLeftToReceiveEndsTheUploadAtOnce)
{
    testsupport::ScopedCoreApp app;
    QTemporaryDir local;
    putFile(local.filePath(u"up.bin"_qs), resumeContent(100), kNewer);
    clienttest::ScriptedPeer peer;
    peer.packets = true;
    std::vector<int> kinds;
    // Answers in place of a server and notes the kind of each request in order of arrival.
    peer.answer = [&](const QString&, const QByteArray& request) {
        const int kind = uint8_t(request[2]);
        kinds.push_back(kind);
        // Each answer has two entries. The file information gets 0 and -1, and other requests get
        // 0 and 0, which leaves the client nothing to send.
        const std::vector<pw::Variant> entries =
            kind == keelbase::packets::kFileInfo
                ? std::vector<pw::Variant>{pw::Variant(int32_t(0)), pw::Variant(int32_t(-1))}
                : std::vector<pw::Variant>{pw::Variant(int32_t(0)), pw::Variant(int32_t(0))};
        const QByteArray payload = testsupport::argBlock(entries);
        // Flags of 0 mark the payload as not compressed, and the header repeats the kind of the
        // request it answers.
        return keelbase::packets::header(uint8_t(kind), 0, payload.size()) + payload;
    };
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(peer.url(), u"Files"_qs);
    // 100 bytes in chunks of 40 would normally take three posts. None may follow here, and the
    // call still reports success.
    EXPECT_TRUE(client->FilePostInResumeBrokenTransferMode(u"up.bin"_qs, local.filePath(u"up.bin"_qs), 40));
    // The order matters too: the client asks about the file first and then about the progress the
    // server has stored.
    EXPECT_EQ(kinds, (std::vector<int>{keelbase::packets::kFileInfo, keelbase::packets::kResumeInfo}));
}

TEST(ResumableTransfer, ASecondOperationDuringAPausingDownloadIsRefusedAndLeavesItsRecord)
{
    TransferRig t;
    const QByteArray content = resumeContent(10);
    putFile(t.remote(u"r.bin"_qs), content, kNewer);
    auto client = t.client();
    int32_t refused = 0;
    // Shows that the timer fired during the download. Without it, a refused value of 0 could mean
    // that the second call was never tried.
    bool ran = false;
    // Runs in one of the download's waits, while it holds the client.
    QTimer::singleShot(0, [&] {
        ran = true;
        refused = raisedBy([&] { client->FileHead(u"r.bin"_qs); });
    });
    // The last argument makes the download pause between chunks. The timer can fire only while
    // events are processed, which is during the client's waits. Ten bytes in chunks of 4 make
    // three chunks, so there are pauses to hit.
    EXPECT_TRUE(client->FileGetInResumeBrokenTransferMode2(u"r.bin"_qs, t.mine(u"r.bin"_qs), 4, 20));
    EXPECT_TRUE(ran);
    EXPECT_EQ(refused, keelbase::qoWSInvokeErrIsBusy);
    EXPECT_TRUE(contentOf(t.mine(u"r.bin"_qs)) == content);
    // The refused call raised its error to its own caller and did not write it into the record of
    // the running download.
    EXPECT_EQ(client->Err()->Number(), 0);
}

TEST(ResumableTransfer, TheFileMembersAnswerLateBoundCallsWithTheirDefaults)
{
    TransferRig t;
    putFile(t.remote(u"a.bin"_qs), resumeContent(10), kNewer);
    auto client = t.client();
    pw::Args head{pw::Variant(u"a.bin"_qs)};
    const pw::Variant info = pw::invoke(*client, u"FileHead"_qs, pw::kMethod, head);
    // An assertion because the next lines dereference the record.
    ASSERT_TRUE(info.record());
    EXPECT_EQ(info.record()->typeName, u"qoFileInfoType"_qs);
    // The static cast is not checked at run time; the type name compared above is what tells which
    // record this is.
    EXPECT_EQ(std::static_pointer_cast<const keelbase::qoFileInfoRecord>(info.record())->value.Length, 10);
    // Without a chunk size: chunks of 2 MiB, one here.
    pw::Args get{pw::Variant(u"a.bin"_qs), pw::Variant(t.mine(u"a.bin"_qs))};
    // The omitted chunk size must be filled in by the late-bound call, just as the compiler does
    // for a direct one.
    EXPECT_TRUE(pw::invoke(*client, u"FileGetInResumeBrokenTransferMode"_qs, pw::kMethod, get).toBool());
    EXPECT_TRUE(contentOf(t.mine(u"a.bin"_qs)) == resumeContent(10));
    pw::Args post{pw::Variant(u"b.bin"_qs), pw::Variant(t.mine(u"a.bin"_qs))};
    // The compress and force arguments are left out here as well, so the call relies on their
    // defaults.
    EXPECT_TRUE(pw::invoke(*client, u"FilePost"_qs, pw::kMethod, post).toBool());
    EXPECT_TRUE(contentOf(t.remote(u"b.bin"_qs)) == resumeContent(10));
}
