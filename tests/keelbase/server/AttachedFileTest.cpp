// The client role receiving a ranged file get into a file it attached: the
// data after the reply's argument block go straight into the file and are
// counted in the transfer's side record; replies that cannot go there, cut
// or inconsistent side records and lengths past the room are refused
// without writing anything.

#include "ServerTestSupport.h"

#include "keelbase/server/NetHost.h"
#include "keelbase/server/SideRecord.h"
#include "platform/Error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using keelbase::pSckData;
using keelbase::SideRecord;
using pw::Variant;
using testsupport::argBlock;
using testsupport::packet;

const pw::Date kRemoteTime{45000.5};

// Bytes that differ from position to position, so a shifted write shows.
QByteArray pattern(int size, int seed)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) out[i] = char((i * 7 + seed) % 251);
    return out;
}

// A download of a 1000-byte file in blocks of 300 as the client keeps it:
// the data file at its full length (what arrived in place, the rest 'o')
// and the side record, each open for reading and writing.
struct Download {
    QTemporaryDir dir;
    std::shared_ptr<QFile> data = std::make_shared<QFile>(dir.filePath(u"t.bin.dl"_qs));
    std::shared_ptr<QFile> side = std::make_shared<QFile>(dir.filePath(u"t.bin.dlcfg"_qs));
    SideRecord record = *SideRecord::start(1000, 300, kRemoteTime);

    explicit Download(std::vector<int32_t> counts = {300, 100, 0, 0})
    {
        record.received = std::move(counts);
        for (int32_t n : record.received) record.totalReceived += n;
        data->open(QIODevice::ReadWrite);
        data->write(QByteArray(1000, 'o'));
        side->open(QIODevice::ReadWrite);
        side->write(record.write());
    }
    // Positions both files on a block: the side record on its count, the data after what it holds.
    void onBlock(int32_t block)
    {
        side->seek(slot(block));
        data->seek(int64_t(block) * 300 + record.received[size_t(block)]);
    }
    qint64 slot(int32_t block) const { return record.tableOffset() + 4 * block; }
    QByteArray dataBytes() const { return bytesOf(*data); }
    QByteArray sideBytes() const { return bytesOf(*side); }
    static QByteArray bytesOf(QFile& file)
    {
        const qint64 at = file.pos();
        file.seek(0);
        QByteArray all = file.readAll();
        file.seek(at);
        return all;
    }
};

// A client-role engine on a fake socket that has sent its request.
struct ClientRig {
    testsupport::ScopedCoreApp app;
    pw::Ref<testsupport::FakeSocket> socket = pw::makeRef<testsupport::FakeSocket>();
    pw::Ref<pSckData> engine = pw::makeRef<pSckData>();
    pw::Ref<testsupport::ClientLog> log = pw::makeRef<testsupport::ClientLog>();
    keelbase::ServerLimits saved = keelbase::NetHost::current().defaultLimits();

    ClientRig() { engine->fInit(pSckData::kClient, -1, socket, log, nullptr); }
    ~ClientRig() { keelbase::NetHost::current().defaultLimits() = saved; }
};

// The reply of a file get: code 0, then the data.
const QByteArray kReplyBlock = argBlock({Variant(uint8_t(0))});
QByteArray fileGetReply(const QByteArray& data) { return packet(5, kReplyBlock + data); }

TEST(AttachedFile, TheReplysDataGoIntoTheFileAndTheirBlockIsCounted)
{
    const QByteArray data = pattern(200, 3);
    const QByteArray reply = fileGetReply(data);
    const int dataStart = int(reply.size() - data.size());
    struct Case {
        const char* name;
        std::vector<int> cuts;  // arrival boundaries
    };
    for (const Case& c : {Case{"one arrival", {}}, Case{"inside the header", {5}},
                          Case{"inside the block", {9, dataStart - 1}}, Case{"after the block", {dataStart}},
                          Case{"data in pieces", {dataStart + 1, dataStart + 50, dataStart + 51, dataStart + 199}}}) {
        Download d;
        d.onBlock(1);
        ClientRig rig;
        rig.engine->fSetUploadSource(d.data, d.side);
        int from = 0;
        for (int cut : c.cuts) {
            rig.socket->arrive(reply.mid(from, cut - from));
            from = cut;
        }
        rig.socket->arrive(reply.mid(from));
        EXPECT_EQ(rig.log->body, kReplyBlock) << c.name;
        EXPECT_EQ(rig.log->calls.last(), u"ReadyState 4"_qs) << c.name;
        EXPECT_EQ(rig.log->calls.contains(u"ReceiveComplete"_qs), !c.cuts.empty() && c.cuts.back() > dataStart - 1)
            << c.name;
        EXPECT_EQ(d.dataBytes(), QByteArray(400, 'o') + data + QByteArray(400, 'o')) << c.name;
        const std::optional<SideRecord> counted = SideRecord::read(d.sideBytes());
        ASSERT_TRUE(counted) << c.name;
        EXPECT_EQ(counted->received, (std::vector<int32_t>{300, 300, 0, 0})) << c.name;
        EXPECT_EQ(counted->totalReceived, 600) << c.name;
        // The files stay the client's, open, the side record back on its count.
        EXPECT_TRUE(d.data->isOpen() && d.side->isOpen()) << c.name;
        EXPECT_EQ(d.side->pos(), d.slot(1)) << c.name;
        EXPECT_EQ(d.data->pos(), 600) << c.name;
        EXPECT_EQ(rig.engine->messageState(), pSckData::kIdle) << c.name;
        EXPECT_FALSE(rig.socket->closedByUs()) << c.name;
    }
}

TEST(AttachedFile, WithoutASideRecordTheDataOnlyGoIntoTheFileBeyondTheBodyCap)
{
    QTemporaryDir dir;
    auto file = std::make_shared<QFile>(dir.filePath(u"whole.bin"_qs));
    ASSERT_TRUE(file->open(QIODevice::ReadWrite));
    ClientRig rig;
    keelbase::NetHost::current().defaultLimits().maxBodyBytes = 64;  // only the block stays in memory
    rig.engine->fSetUploadSource(file);
    const QByteArray data = pattern(5000, 1);
    rig.socket->arrive(fileGetReply(data));
    EXPECT_EQ(rig.log->body, kReplyBlock);
    EXPECT_EQ(Download::bytesOf(*file), data);
    // The exchange end lets the file go: the next reply is held whole in memory.
    rig.socket->arrive(fileGetReply("more"));
    EXPECT_EQ(rig.log->body, kReplyBlock + "more");
    EXPECT_EQ(Download::bytesOf(*file), data);
}

// A whole file is made at its announced length once the header and the
// block are in, before any data: the writes then never grow it.
TEST(AttachedFile, AWholeFileIsMadeAtItsAnnouncedLengthBeforeItsData)
{
    QTemporaryDir dir;
    auto file = std::make_shared<QFile>(dir.filePath(u"whole.bin"_qs));
    ASSERT_TRUE(file->open(QIODevice::ReadWrite));
    ClientRig rig;
    rig.engine->fSetUploadSource(file);
    const QByteArray data = pattern(5000, 2);
    const QByteArray reply = fileGetReply(data);
    const qsizetype dataStart = reply.size() - data.size();
    rig.socket->arrive(reply.left(dataStart - 1));
    EXPECT_EQ(file->size(), 0);  // the block is not whole yet
    rig.socket->arrive(reply.mid(dataStart - 1, 1));
    EXPECT_EQ(file->size(), data.size());
    EXPECT_EQ(file->pos(), 0);
    rig.socket->arrive(reply.mid(dataStart, 100));
    EXPECT_EQ(file->size(), data.size());
    EXPECT_EQ(file->pos(), 100);
    rig.socket->arrive(reply.mid(dataStart + 100));
    EXPECT_EQ(rig.log->calls.last(), u"ReadyState 4"_qs);
    EXPECT_EQ(Download::bytesOf(*file), data);
}

TEST(AttachedFile, AReplyWithoutDataLeavesFileAndCountsAlone)
{
    Download d;
    d.onBlock(1);
    const QByteArray dataBefore = d.dataBytes();
    const QByteArray sideBefore = d.sideBytes();
    ClientRig rig;
    rig.engine->fSetUploadSource(d.data, d.side);
    const QByteArray missing = argBlock({Variant(int16_t(1))});
    rig.socket->arrive(packet(5, missing));
    EXPECT_EQ(rig.log->body, missing);
    EXPECT_EQ(rig.log->calls.last(), u"ReadyState 4"_qs);
    EXPECT_EQ(d.dataBytes(), dataBefore);
    EXPECT_EQ(d.sideBytes(), sideBefore);
}

TEST(AttachedFile, RepliesThatCannotGoIntoTheFileAreRefusedAndWriteNothing)
{
    const QByteArray fits = pattern(200, 5);
    QByteArray keptTooShort = fileGetReply(fits);
    keptTooShort[8] = 2;  // the block's own length
    QByteArray keptPastPayload = fileGetReply(fits);
    qToLittleEndian<int16_t>(int16_t(fits.size() + kReplyBlock.size() + 1), keptPastPayload.data() + 8);
    struct Case {
        const char* name;
        QByteArray reply;
        bool withSide;
        QString report;  // how the client hears of it
    };
    for (const Case& c : {
             Case{"past the block's end", fileGetReply(pattern(201, 5)), true, u"Status 400"_qs},
             Case{"past the file cap", fileGetReply(pattern(101, 5)), false, u"Status 400"_qs},
             Case{"compressed", testsupport::compressedPacket(5, kReplyBlock + fits), true, u"Status 400"_qs},
             Case{"an HTTP reply", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\ndata", true, u"Status 400"_qs},
             Case{"no room for a block", packet(5, "ab"), true, u"Status 400"_qs},
             Case{"block length below 4", keptTooShort, true, u"Close"_qs},
             Case{"block length past the payload", keptPastPayload, true, u"Close"_qs},
             Case{"negative packet length", QByteArray("\0\0\x05\0", 4) + testsupport::le32(-5), true, u"Close"_qs},
         }) {
        Download d;
        d.onBlock(1);
        const QByteArray dataBefore = d.dataBytes();
        const QByteArray sideBefore = d.sideBytes();
        ClientRig rig;
        keelbase::NetHost::current().defaultLimits().maxFileBytes = 500;  // 100 bytes of room at 400
        rig.engine->fSetUploadSource(d.data, c.withSide ? d.side : nullptr);
        rig.socket->arrive(c.reply);
        EXPECT_TRUE(rig.log->calls.contains(c.report)) << c.name << ": " << rig.log->calls.join(u", ").toStdString();
        EXPECT_TRUE(rig.log->body.isEmpty()) << c.name;
        EXPECT_TRUE(rig.socket->closedByUs()) << c.name;
        EXPECT_EQ(d.dataBytes(), dataBefore) << c.name;
        EXPECT_EQ(d.sideBytes(), sideBefore) << c.name;
        EXPECT_EQ(d.side->pos(), d.slot(1)) << c.name;
    }
}

TEST(AttachedFile, ACutConnectionKeepsWhatArrivedCountedAndTheNextGetResumesThere)
{
    Download d;
    d.onBlock(1);
    const QByteArray data = pattern(200, 9);
    {
        ClientRig rig;
        rig.engine->fSetUploadSource(d.data, d.side);
        const QByteArray reply = fileGetReply(data);
        rig.socket->arrive(reply.left(reply.size() - 150));
        rig.socket->peerCloses();
        EXPECT_EQ(rig.log->calls.last(), u"Close"_qs);
    }
    std::optional<SideRecord> counted = SideRecord::read(d.sideBytes());
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->received, (std::vector<int32_t>{300, 150, 0, 0}));
    EXPECT_EQ(counted->totalReceived, 450);
    EXPECT_EQ(d.dataBytes().mid(400, 50), data.left(50));
    // The client reads the count again and asks for the rest of the block.
    d.record = *counted;
    d.onBlock(1);
    ClientRig rig;
    rig.engine->fSetUploadSource(d.data, d.side);
    rig.socket->arrive(fileGetReply(data.mid(50)));
    counted = SideRecord::read(d.sideBytes());
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->received, (std::vector<int32_t>{300, 300, 0, 0}));
    EXPECT_EQ(d.dataBytes().mid(400, 200), data);
}

TEST(AttachedFile, FilesThatDoNotFitTheirSideRecordAreNotAttached)
{
    struct Case {
        const char* name;
        std::function<void(Download&)> spoil;
        int32_t error;
    };
    const auto cutTo = [](qint64 length) {
        return [length](Download& d) {
            d.side->resize(length);
            d.onBlock(1);
        };
    };
    for (const Case& c : {
             Case{"record empty", cutTo(0), pw::err::kInvalidFileFormat},
             Case{"record cut in its texts", cutTo(14), pw::err::kInvalidFileFormat},
             Case{"record cut in its table", cutTo(50), pw::err::kInvalidFileFormat},
             Case{"a count past its block",
                  [](Download& d) {
                      d.record.received[1] = 301;
                      d.side->seek(0);
                      d.side->write(d.record.write());
                      d.side->seek(d.slot(1));
                  },
                  pw::err::kInvalidFileFormat},
             Case{"side record between two counts", [](Download& d) { d.side->seek(d.slot(1) + 2); },
                  pw::err::kInvalidCall},
             Case{"side record before its table", [](Download& d) { d.side->seek(7); }, pw::err::kInvalidCall},
             Case{"side record past its table", [](Download& d) { d.side->seek(d.slot(4)); }, pw::err::kInvalidCall},
             Case{"data not where the count ends", [](Download& d) { d.data->seek(420); }, pw::err::kInvalidCall},
             Case{"data file closed", [](Download& d) { d.data->close(); }, pw::err::kInvalidCall},
             Case{"side record read-only",
                  [](Download& d) {
                      d.side->close();
                      d.side->open(QIODevice::ReadOnly);
                      d.side->seek(d.slot(1));
                  },
                  pw::err::kInvalidCall},
         }) {
        Download d;
        d.onBlock(1);
        c.spoil(d);
        const QByteArray dataBefore = d.dataBytes();
        ClientRig rig;
        EXPECT_EQ(testsupport::errorOf([&] { rig.engine->fSetUploadSource(d.data, d.side); }), c.error) << c.name;
        // Nothing is attached: a reply is held whole and the file stays as it was.
        const QByteArray data = pattern(50, 2);
        rig.socket->arrive(fileGetReply(data));
        EXPECT_EQ(rig.log->body, kReplyBlock + data) << c.name;
        if (d.data->isOpen()) { EXPECT_EQ(d.dataBytes(), dataBefore) << c.name; }
    }
}

TEST(AttachedFile, OnlyAClientBetweenMessagesAttachesAFile)
{
    Download d;
    d.onBlock(1);
    testsupport::EngineRig server;
    EXPECT_EQ(testsupport::errorOf([&] { server.engine->fSetUploadSource(d.data, d.side); }), pw::err::kInvalidCall);
    ClientRig rig;
    rig.socket->arrive(fileGetReply("x").left(3));
    EXPECT_EQ(testsupport::errorOf([&] { rig.engine->fSetUploadSource(d.data, d.side); }), pw::err::kInvalidCall);
}

}  // namespace
