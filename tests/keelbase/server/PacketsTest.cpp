// The binary protocol through the connection engine on a fake socket: remote
// calls and their reply codes, file information and ranged reads, resumable
// uploads with their side record, and every path or upload a hostile peer
// could use to reach outside the home folder.

#include "ServerTestSupport.h"

#include "keelbase/http/HTTPContentDetails.h"
#include "keelbase/http/HttpText.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/server/IWebServiceProvider.h"
#include "keelbase/server/SideRecord.h"
#include "keelbase/storage/Compression.h"
#include "keelbase/storage/StorageFormat.h"
#include "platform/Binding.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using pw::Variant;
using testsupport::argBlock;
using testsupport::compressedPacket;
using testsupport::EngineRig;
using testsupport::le32;
using testsupport::packet;
constexpr uint8_t kKeepAliveFlag = keelbase::packets::kKeepAlive;

// ---------------------------------------------------------------- wire helpers

struct Answer {
    // Becomes true only at the end of parse, after the header, the length, any decompression and
    // the argument block have been read.
    bool framed = false;
    uint8_t kind = 0;
    uint8_t flags = 0;
    std::vector<Variant> entries;
    QByteArray data;  // after the argument block

    // The first entry is the reply code. Without entries the result is INT32_MIN, a value no test
    // expects, so an unreadable reply cannot pass for a real code.
    int32_t code() const { return entries.empty() ? INT32_MIN : entries[0].toLong(); }
};

// Takes one reply apart: two zero bytes, the kind, the flags, then the lengths and the payload.
// Each early return leaves framed false, though kind and flags may already be set.
Answer parse(const QByteArray& sent)
{
    Answer a;
    if (sent.size() < 8 || sent[0] != 0 || sent[1] != 0) return a;
    a.kind = uint8_t(sent[2]);
    a.flags = uint8_t(sent[3]);
    // Flag 4 marks a compressed payload. Its header is 12 bytes, with the original size at offset
    // 4 and the payload size at 8; otherwise it is 8 bytes with the payload size at 4. In both
    // forms the payload size is the last field, hence head - 4.
    const int head = (a.flags & 4) ? 12 : 8;
    const int32_t length = qFromLittleEndian<int32_t>(sent.constData() + head - 4);
    Variant payload = Variant::fromBytes(sent.mid(head));
    // The match must be exact, so two replies run together are not accepted as one; callers that
    // collect several have to split them first.
    if (payload.toBytes().size() != length) return a;
    if (a.flags & 4) {
        const int32_t original = qFromLittleEndian<int32_t>(sent.constData() + 4);
        if (pw::makeRef<keelbase::Compression>()->DecompressByteArray(payload, original) != 0) return a;
    }
    const QByteArray bytes = payload.toBytes();
    auto bag = pw::makeRef<keelbase::PropBag2>();
    // The returned length is that of the argument block alone. What follows it in the payload is
    // raw data, such as the bytes of a file.
    const int32_t blockLength = bag->fArgsReadFromBinary(payload);
    for (int32_t i = 0; i < bag->Count(); ++i) a.entries.push_back(bag->ReadProperty(Variant(i)));
    a.data = bytes.mid(blockLength);
    a.framed = true;
    return a;
}

// One request and its answer on a kept connection: the reply drains before the next.
Answer ask(EngineRig& rig, const QByteArray& request)
{
    const Answer a = parse(rig.exchange(request));
    // The request needs flag 1 if another is to follow on the same rig; without it the connection
    // closes once the reply has drained.
    rig.socket->drain();
    return a;
}

// ---------------------------------------------------------------- providers

class Calc : public virtual pw::Object {
public:
    // Counts the members that really ran, which lets a test tell a call refused beforehand (0)
    // from one that ran and failed (1).
    int calls = 0;
    // Joins the two as text instead of adding numbers, so the result shows the order in which the
    // arguments arrived.
    QString Add(const Variant& a, const Variant& b)
    {
        ++calls;
        return a.toString() + b.toString();
    }
    // Counts first and throws afterwards, so a failing call is still seen as run. The number
    // becomes the reply code, and the text lets a test see whether the description travels along.
    void Fails(int32_t number)
    {
        ++calls;
        throw pw::Error(number, u"Calc"_qs, u"failed with "_qs + QString::number(number));
    }
    // Present in the member table but left off the list of permitted members at registration, so a
    // call by this name must be refused although it could be resolved.
    void Hidden() { ++calls; }
    Variant Echo(const Variant& v)
    {
        ++calls;
        return v;
    }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // Built on the first call and shared by every instance; derived classes inherit it
        // unchanged. A new member needs an entry here as well as one in the registration list
        // before a peer can call it.
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("Add", member(&Calc::Add), 1)
                                                 .method("Fails", member(&Calc::Fails), 2)
                                                 .method("Hidden", member(&Calc::Hidden), 3)
                                                 .method("Echo", member(&Calc::Echo), 4);
        return &table;
    }
};

// Adds the provider interface to Calc. Plain Calc lacks it, which is what the tests of control
// without the interface rely on.
class PeerFacingCalc : public Calc, public keelbase::IWebServiceProvider {
public:
    QString host, ip;
    int32_t port = 0;
    void LetRemoteHost(const QString& v) override { host = v; }
    void LetRemoteHostIP(const QString& v) override { ip = v; }
    void LetRemotePort(int32_t v) override { port = v; }
    // Refuses unless told otherwise; keeps the client a grant hands it.
    bool refuseControl = true;
    // Holding the reference keeps the client alive as long as this provider.
    pw::Ref<pw::Object> controlClient;
    // The decision goes back through the forbidden reference, not a return value. The client is
    // stored even when control is refused.
    void RequestControl(const pw::Ref<pw::Object>& client, const QString&, bool& forbidden) override
    {
        forbidden = refuseControl;
        controlClient = client;
    }
};

// Providers registered on this thread for one test.
struct Providers {
    pw::Ref<Calc> calc = pw::makeRef<Calc>();
    pw::Ref<PeerFacingCalc> facing = pw::makeRef<PeerFacingCalc>();
    pw::Ref<PeerFacingCalc> granting = pw::makeRef<PeerFacingCalc>();
    Providers()
    {
        namespace h = keelbase::modFuncsForHttp;
        // The list limits what peers may call: Add, Fails and Echo are open, Hidden is not.
        h::AddWebService(calc, Variant(u"Calc"_qs), {{u"Add"_qs}, {u"Fails"_qs}, {u"Echo"_qs}});
        h::AddWebService(facing, Variant(u"Facing"_qs), {{u"Add"_qs}});
        // The only provider of the three that lets a client take control.
        granting->refuseControl = false;
        h::AddWebService(granting, Variant(u"Granting"_qs), {{u"Add"_qs}});
    }
    // Registrations outlive the objects of one test, so each name is removed here. The next
    // Providers can then register fresh instances with counters at zero.
    ~Providers()
    {
        keelbase::modFuncsForHttp::RemoveWebService(u"Calc"_qs);
        keelbase::modFuncsForHttp::RemoveWebService(u"Facing"_qs);
        keelbase::modFuncsForHttp::RemoveWebService(u"Granting"_qs);
    }
};

// Packs the values into one zero-based Variant array, the form in which a call carries its
// arguments. They go last parameter first: args({"b", "a"}) calls Add with a = "a" and b = "b" and
// yields "ab".
Variant args(std::initializer_list<Variant> values)
{
    pw::Array list = pw::Array::sized(pw::vt::Variant, 0, int32_t(values.size()));
    int32_t i = 0;
    for (const Variant& v : values) list.set(i++, v);
    return Variant(std::move(list));
}

const QString kNoProviderText =
    u"远端WebService2错误: 对象变量或 With 块变量未设置，远端 Service服务的提供者未初始化"_qs;

// ---------------------------------------------------------------- remote calls

TEST(Packets, RemoteCallsAnswerTheirCodes)
{
    // Each row is one packet and its expected reply. A request holds the service, the member, the
    // call kind, the argument count and, when there are any, the argument array.
    struct Case {
        const char* what;
        uint8_t kind;
        std::vector<Variant> request;
        int32_t code;
        Variant second;  // entry "1" of the reply; Empty with no such entry expected when code != 0
        int calls;
    };
    const Variant none;
    // Call kind 3 asks for a result, 1 calls without one and 4 is a property put. Problems in the
    // request itself get codes from -1007 to -1014, while an error raised by the member comes back
    // under its own number. Error 5 comes without text, but 2000 and 0x800A0001 (-2146828287 as
    // signed) bring their description.
    const std::vector<Case> cases{
        {"result", 2, {u"Calc"_qs, u"Add"_qs, uint8_t(3), uint8_t(2), args({u"b"_qs, u"a"_qs})}, 0, u"ab"_qs, 1},
        {"method without result", 2, {u"Calc"_qs, u"Add"_qs, uint8_t(1), uint8_t(2), args({1, 2})}, 0, none, 1},
        {"unregistered service", 2, {u"Nobody"_qs, u"Add"_qs, uint8_t(1), uint8_t(0)}, -1008, none, 0},
        {"too few entries", 2, {u"Calc"_qs, u"Add"_qs, uint8_t(1)}, -1007, none, 0},
        {"name -1", 2, {u"Calc"_qs, u"-1"_qs, uint8_t(1), uint8_t(0)}, -1009, none, 0},
        {"kind -1", 2, {u"Calc"_qs, u"Add"_qs, int16_t(-1), uint8_t(0)}, -1009, none, 0},
        {"count -1", 2, {u"Calc"_qs, u"Add"_qs, uint8_t(1), int16_t(-1)}, -1009, none, 0},
        {"arguments empty", 2, {u"Calc"_qs, u"Add"_qs, uint8_t(1), uint8_t(2), none}, -1010, none, 0},
        {"arguments not an array", 2, {u"Calc"_qs, u"Add"_qs, uint8_t(1), uint8_t(2), u"x"_qs}, -1011, none, 0},
        {"error 5", 2, {u"Calc"_qs, u"Fails"_qs, uint8_t(1), uint8_t(1), args({5})}, 5, none, 1},
        {"error 2000",
         2,
         {u"Calc"_qs, u"Fails"_qs, uint8_t(1), uint8_t(1), args({2000})},
         2000,
         u"failed with 2000"_qs,
         1},
        {"32-bit error",
         2,
         {u"Calc"_qs, u"Fails"_qs, uint8_t(1), uint8_t(1), args({int32_t(0x800A0001)})},
         int32_t(0x800A0001),
         u"failed with -2146828287"_qs,
         1},
        {"off the list", 2, {u"Calc"_qs, u"Hidden"_qs, uint8_t(1), uint8_t(0)}, 438, none, 0},
        {"empty name", 2, {u"Calc"_qs, QString(), uint8_t(3), uint8_t(0)}, 438, none, 0},
        {"property put off the list", 2, {u"Calc"_qs, u"Add"_qs, uint8_t(4), uint8_t(2), args({1, 2})}, 438, none, 0},
        {"kind 9 calls nothing", 9, {u"Calc"_qs, u"Add"_qs, uint8_t(3), uint8_t(2), args({1, 2})}, 0, none, 0},
        {"control without the interface",
         3,
         {u"Calc"_qs, u"x"_qs, uint8_t(1), uint8_t(1), args({u"ref"_qs})},
         -1013,
         none,
         0},
        {"control refused", 3, {u"Facing"_qs, u"x"_qs, uint8_t(1), uint8_t(1), args({u"ref"_qs})}, -1014, none, 0},
        {"control granted", 3, {u"Granting"_qs, QString(), uint8_t(3), uint8_t(1), args({u"ref"_qs})}, 0, true, 0},
    };
    for (const Case& c : cases) {
        // The packets carry no keep-alive flag, so each row needs its own connection; new
        // providers start the call counts at zero.
        EngineRig rig;
        Providers providers;
        const Answer a = parse(rig.exchange(packet(c.kind, argBlock(c.request))));
        ASSERT_TRUE(a.framed) << c.what;
        EXPECT_EQ(a.kind, c.kind) << c.what;
        EXPECT_EQ(a.code(), c.code) << c.what;
        // A failure without a description must consist of the code alone. Packet kind 9 answers a
        // success whose second entry is present but Empty, although no member ran.
        if (c.code != 0 && c.second.isEmpty()) {
            EXPECT_EQ(a.entries.size(), 1u) << c.what;
        } else if (c.kind == 9) {
            ASSERT_EQ(a.entries.size(), 2u) << c.what;
            EXPECT_TRUE(a.entries[1].isEmpty()) << c.what;
        } else if (!c.second.isEmpty()) {
            ASSERT_EQ(a.entries.size(), 2u) << c.what;
            EXPECT_EQ(a.entries[1].toString(), c.second.toString()) << c.what;
        }
        // A refusal has to come before the member runs, so the refused rows expect 0. The Fails
        // rows expect 1, since they ran and then threw.
        EXPECT_EQ(providers.calc->calls + providers.facing->calls, c.calls) << c.what;
    }
}

// Every packet sent back to back is read, run once and answered once, in
// order, whether it arrives whole, split inside the next, or byte by byte.
TEST(Packets, PipelinedPacketsAreEachRunOnceAndAnsweredInOrder)
{
    QByteArray three;
    for (const char* a : {"1", "2", "3"}) {
        const Variant pair = args({u"x"_qs, QString::fromLatin1(a)});
        // Every packet asks to keep the connection; otherwise it would close after the first reply
        // and the other two would be lost.
        three += packet(2, argBlock({u"Calc"_qs, u"Add"_qs, uint8_t(3), uint8_t(2), pair}), kKeepAliveFlag);
    }
    // 0 sends everything at once, 5 cuts the stream five bytes past its middle, which lies within
    // the second of the three equally long packets, and 1 sends single bytes.
    for (int split : {0, 5, 1}) {
        EngineRig rig;
        Providers providers;
        if (split == 1) {
            for (char c : three) rig.socket->arrive(QByteArray(1, c));
        } else if (split == 5) {
            rig.socket->arrive(three.left(three.size() / 2 + 5));
            rig.socket->arrive(three.mid(three.size() / 2 + 5));
        } else {
            rig.socket->arrive(three);
        }
        QByteArray sent;
        // Draining lets the next packet be answered. Ten turns are more than three packets need,
        // so a duplicate reply would also be collected and would spoil the comparison below.
        for (int i = 0; i < 10; ++i) {
            testsupport::settle();
            sent += rig.socket->takeSent();
            rig.socket->drain();
        }
        std::vector<QString> results;
        while (!sent.isEmpty()) {
            // The replies are uncompressed, so each takes 8 header bytes plus the length at offset
            // 4. A remainder shorter than a header gives -1 and ends the test at the assertion
            // instead of looping on it.
            const int32_t length = sent.size() >= 8 ? qFromLittleEndian<int32_t>(sent.constData() + 4) : -1;
            ASSERT_GE(length, 0) << split;
            const Answer a = parse(sent.left(8 + length));
            ASSERT_TRUE(a.framed) << split;
            ASSERT_EQ(a.entries.size(), 2u) << split;
            results.push_back(a.entries[1].toString());
            sent.remove(0, 8 + length);
        }
        EXPECT_EQ(results, (std::vector<QString>{u"1x"_qs, u"2x"_qs, u"3x"_qs})) << split;
        EXPECT_EQ(providers.calc->calls, 3) << split;
        EXPECT_FALSE(rig.socket->closedByUs()) << split;
    }
}

TEST(Packets, AProviderLearnsItsPeerBeforeTheCall)
{
    EngineRig rig;
    Providers providers;
    // Set before the packet arrives, because the provider is told its peer as part of handling the
    // call.
    rig.socket->LetRemotePort(4321);
    const Answer a = parse(
        rig.exchange(packet(2, argBlock({u"Facing"_qs, u"Add"_qs, uint8_t(3), uint8_t(2), args({u"2"_qs, u"1"_qs})}))));
    EXPECT_EQ(a.code(), 0);
    EXPECT_EQ(providers.facing->ip, u"127.0.0.1"_qs);
    EXPECT_EQ(providers.facing->port, 4321);
}

TEST(Packets, EngineCodesAndCompressionBothWays)
{
    Providers providers;
    // The arguments are reversed, so Add gets "x" and "y" and the reply must read "xy".
    const QByteArray call = argBlock({u"Calc"_qs, u"Add"_qs, uint8_t(3), uint8_t(2), args({u"y"_qs, u"x"_qs})});
    {
        EngineRig rig;  // no payload
        EXPECT_EQ(parse(rig.exchange(packet(2, {}))).code(), -1001);
    }
    {
        EngineRig rig;  // a compressed payload that does not inflate to its size
        QByteArray bad = compressedPacket(2, call);
        // Overwrites the original size with one byte more than the block really has. The
        // compressed data stay intact, so the mismatch in size alone must cause -1006.
        qToLittleEndian<int32_t>(int32_t(call.size() + 1), bad.data() + 4);
        EXPECT_EQ(parse(rig.exchange(bad)).code(), -1006);
    }
    {
        EngineRig rig;  // compressed both ways
        // Flag 2 asks for a compressed reply, and the reply marks itself with flag 4, which parse
        // then undoes.
        const Answer a = parse(rig.exchange(compressedPacket(2, call, 2)));
        EXPECT_TRUE(a.flags & 4);
        ASSERT_EQ(a.entries.size(), 2u);
        EXPECT_EQ(a.entries[1].toString(), u"xy"_qs);
    }
}

TEST(Packets, AMalformedBlockIsAnswered1012AndTheConnectionGoesOn)
{
    EngineRig rig;
    Providers providers;
    // A block whose count promises more values than it holds, and one cut inside a value.
    for (const QByteArray& payload :
         {QByteArray("\x06\x00\x09\x00\x02\x01", 6), QByteArray("\x08\x00\x01\x00\x08\x00\x10\x00", 8)}) {
        // The leading length of each block equals its payload, 6 and 8 bytes, so the framing holds
        // and only the values inside are bad. That is why the engine can answer and keep reading.
        // The array sizes are given explicitly because the zero bytes would otherwise end the
        // literals.
        const Answer a = parse(rig.exchange(packet(2, payload, 1)));
        EXPECT_EQ(a.code(), -1012);
        // The error reply repeats the keep-alive flag, telling the peer that the connection can
        // still be used.
        EXPECT_TRUE(a.flags & 1);
        rig.socket->drain();
        EXPECT_FALSE(rig.socket->closedByUs());
    }
    // A proper call on the same connection shows that the two bad packets left nothing behind in
    // the reader.
    const Answer a =
        parse(rig.exchange(packet(2, argBlock({u"Calc"_qs, u"Add"_qs, uint8_t(3), uint8_t(2), args({1, 2})}))));
    EXPECT_EQ(a.code(), 0);
    rig.socket->drain();
    EXPECT_TRUE(rig.socket->closedByUs()) << "without flag 1 the connection closes after the reply";
}

// Here the engine cannot tell where the packet or its block ends, so it closes at once. Contrast
// the malformed values above, which sit inside a sound frame and are answered with -1012.
TEST(Packets, APacketLengthOrBlockLengthOutOfBoundsClosesWithoutReply)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const int32_t cap = 4096;
    // The first two rows are bare headers with no payload, so the refusal has to come from the
    // length field alone, before any data arrive. The upload rows declare blocks of 2 and 64 bytes
    // in a payload of 6.
    const std::vector<Case> cases{
        {"length above the cap", QByteArray(2, '\0') + char(2) + char(0) + le32(cap + 1)},
        {"negative length", QByteArray(2, '\0') + char(2) + char(0) + le32(-5)},
        {"upload block shorter than its own length field", packet(6, QByteArray("\x02\x00zzzz", 6))},
        {"upload block longer than the payload", packet(6, QByteArray("\x40\x00zzzz", 6))},
    };
    for (const Case& c : cases) {
        EngineRig rig(true);
        // Lowered before any bytes arrive, which makes 4097 the first length above the limit.
        rig.server->limits().maxBodyBytes = cap;
        EXPECT_TRUE(rig.exchange(c.bytes).isEmpty()) << c.what;
        EXPECT_TRUE(rig.socket->closedByUs()) << c.what;
    }
}

// ---------------------------------------------------------------- files

struct FileRig : EngineRig {
    QByteArray content;
    explicit FileRig(int size = 1000) : EngineRig(true)
    {
        // The step of 7 shares no factor with 256, so a byte value returns only after 256
        // positions: the bytes run 3, 10, 17 and on, with 191 at offset 100. A range read from a
        // nearby wrong offset cannot look right.
        for (int i = 0; i < size; ++i) content += char(i * 7 + 3);
        write(u"f.bin"_qs, content);
        write(u"empty.bin"_qs, {});
    }
    // The file is closed on return, so its size and time are settled before a request or timeOf
    // looks at it.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(home.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Converts the file's time with the storage format's own function, so the comparison with a
    // reply can be exact.
    pw::Date timeOf(const QString& name)
    {
        return keelbase::storageformat::dateOf(QFileInfo(home.filePath(name)).lastModified());
    }
};

TEST(Packets, FileInformation)
{
    FileRig rig;
    const Answer missing = parse(rig.exchange(packet(4, argBlock({u"nothing.bin"_qs}))));
    ASSERT_EQ(missing.entries.size(), 2u);
    // A missing file is not an error for this request: the code is 0 and the length is -1, in a
    // reply of two entries instead of four.
    EXPECT_EQ(missing.entries[0].toLong(), 0);
    EXPECT_EQ(missing.entries[1].toLong(), -1);
    rig.socket->drain();
    // The first packet did not ask to keep the connection, so the next question needs a new rig.
    FileRig again;
    // A leading slash still means the home folder, not the root of the disk.
    const Answer found = parse(again.exchange(packet(4, argBlock({u"/f.bin"_qs}))));
    ASSERT_EQ(found.entries.size(), 4u);
    EXPECT_EQ(found.entries[1].toLong(), 1000);
    EXPECT_EQ(found.entries[1].type(), pw::vt::Long);
    EXPECT_EQ(found.entries[3].toDate(), again.timeOf(u"f.bin"_qs));
    FileRig empty;
    // A block with no entries at all fails as too few entries, before any file is looked up.
    EXPECT_EQ(parse(empty.exchange(packet(4, argBlock({})))).code(), -1007);
}

TEST(Packets, FileGetReadsExactlyTheRange)
{
    struct Case {
        const char* what;
        const char* file;
        int32_t first, last;
        bool withTime;
        bool compressReply;
        int32_t code;
        qsizetype from, count;  // of the content, when code is 0
    };
    // The last position is inclusive and -1 means up to the end, so 100 to 199 is 100 bytes.
    // Unlike the HTTP ranges, nothing is clamped: 0 to 1000 of a 1000-byte file is refused with 2.
    // A missing file gives 1. An empty file may be read whole, giving no data, but asking for its
    // byte 0 gives 2.
    const std::vector<Case> cases{
        {"whole file with its time", "f.bin", 0, -1, true, false, 0, 0, 1000},
        {"a middle range", "f.bin", 100, 199, false, false, 0, 100, 100},
        {"one byte", "f.bin", 999, 999, false, false, 0, 999, 1},
        {"compressed reply", "f.bin", 10, 509, true, true, 0, 10, 500},
        {"end at the length", "f.bin", 0, 1000, false, false, 2, 0, 0},
        {"end before start", "f.bin", 10, 9, false, false, 2, 0, 0},
        {"negative start", "f.bin", -1, 5, false, false, 2, 0, 0},
        {"missing file", "gone.bin", 0, -1, false, false, 1, 0, 0},
        {"empty file read whole", "empty.bin", 0, -1, false, false, 0, 0, 0},
        {"empty file, one byte", "empty.bin", 0, 0, false, false, 2, 0, 0},
    };
    for (const Case& c : cases) {
        FileRig rig;
        const QByteArray request = argBlock({QString::fromUtf8(c.file), c.first, c.last, c.withTime});
        const Answer a = parse(rig.exchange(c.compressReply ? compressedPacket(5, request, 2) : packet(5, request)));
        ASSERT_TRUE(a.framed) << c.what;
        EXPECT_EQ(a.code(), c.code) << c.what;
        // A refusal is the bare code, with neither a time nor data behind it.
        if (c.code != 0) {
            EXPECT_EQ(a.entries.size(), 1u) << c.what;
            EXPECT_TRUE(a.data.isEmpty()) << c.what;
            continue;
        }
        EXPECT_EQ(a.entries[0].type(), pw::vt::Byte) << c.what;
        // The time is an optional second entry, sent only when the request asked for it; the
        // file's bytes follow the block directly.
        ASSERT_EQ(a.entries.size(), c.withTime ? 2u : 1u) << c.what;
        if (c.withTime) {
            EXPECT_EQ(a.entries[1].toDate(), rig.timeOf(u"f.bin"_qs)) << c.what;
        }
        EXPECT_EQ(a.data, rig.content.mid(c.from, c.count)) << c.what;
    }
}

// A file past what a packet's 32-bit length can frame: a range of it is
// sent, the whole of it refused as a bad range, never a cut length.
TEST(Packets, AFileTooBigForOnePacketIsReadInRanges)
{
    FileRig rig;
    QFile big(rig.home.filePath(u"big.bin"_qs));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 3221225472 bytes, above the 2147483647 that a signed 32-bit length can hold.
    ASSERT_TRUE(big.resize((int64_t(3) << 30)));
    big.close();
    // The keep-alive flag lets the range below use the same connection after this refusal.
    const Answer whole = ask(rig, packet(5, argBlock({u"big.bin"_qs, 0, -1, false}), 1));
    EXPECT_EQ(whole.code(), 2);
    EXPECT_TRUE(rig.socket->fileSends.empty());
    const QByteArray sent = rig.exchange(packet(5, argBlock({u"big.bin"_qs, 2000000000, 2000000099, false}), 1));
    ASSERT_GE(sent.size(), 8);
    // The declared length must cover the rest of the argument block and the 100 bytes of the file.
    // Those bytes are not in the captured output here, so they are added by hand.
    EXPECT_EQ(qFromLittleEndian<int32_t>(sent.constData() + 4), sent.size() - 8 + 100);
    ASSERT_EQ(rig.socket->fileSends.size(), 1u);
    EXPECT_EQ(rig.socket->fileSends[0].offset, 2000000000);
    EXPECT_EQ(rig.socket->fileSends[0].length, 100);
}

// ---------------------------------------------------------------- uploads

QByteArray uploadBlock(const QString& path, int32_t first, int32_t last, uint8_t flags, int32_t total, pw::Date time)
{
    // Flag 4 marks the first chunk, which announces the total and the time; flag 2 marks the last,
    // which brings the time. An upload in a single chunk has both and needs the longer form, so
    // flag 4 is tested first. A middle chunk sends neither value, and the arguments for them are
    // ignored.
    if (flags & 4) return argBlock({path, first, last, flags, total, time});
    if (flags & 2) return argBlock({path, first, last, flags, time});
    return argBlock({path, first, last, flags});
}

// Half a day is exact in binary, so the value can be compared for equality after being stored and
// read back.
const pw::Date kClientTime{45000.5};  // 15 March 2023, noon

TEST(Packets, AResumableUploadInThreeChunksLeavesTheTargetWithTheClientsTime)
{
    FileRig rig;
    rig.server->LetAllowUploads(true);
    // Three blocks of 250, 250 and 100 bytes, each with its own letter, so a chunk written to the
    // wrong place would change the result.
    const QByteArray content = QByteArray(250, 'a') + QByteArray(250, 'b') + QByteArray(100, 'c');
    struct Chunk {
        int32_t first, last;
        uint8_t flags;
    };
    // Flag 16 makes the upload resumable. The size of the first chunk sets the block size for the
    // rest, here 250.
    for (const Chunk& c : {Chunk{0, 249, 4 | 16}, Chunk{250, 499, 16}, Chunk{500, 599, 2 | 16}}) {
        const QByteArray body = uploadBlock(u"up/new.bin"_qs, c.first, c.last, c.flags, 600, kClientTime) +
                                content.mid(c.first, c.last - c.first + 1);
        QDir(rig.home.path()).mkpath(u"up"_qs);
        const Answer a = parse(rig.exchange(packet(6, body, 1)));
        EXPECT_EQ(a.code(), 0) << int(c.flags);
        EXPECT_EQ(a.entries[0].type(), pw::vt::Byte);
        rig.socket->drain();
        if (c.flags == (4 | 16)) {
            // The side record of a new upload: the fields at their offsets, the table after "Server" and "File".
            QFile side(rig.home.filePath(u"up/new.bin.ulcfg"_qs));
            ASSERT_TRUE(side.open(QIODevice::ReadOnly));
            const QByteArray r = side.readAll();
            // A fixed part of 43 bytes, then one 32-bit count for each block: 600 bytes in blocks
            // of 250 make 3 counts, 55 bytes in all.
            ASSERT_EQ(r.size(), 43 + 3 * 4);
            EXPECT_EQ(qFromLittleEndian<int32_t>(r.constData() + 2), 250);
            // The offset at which the table of counts starts. The texts before it carry a length
            // byte each, so this value depends on them: 11 + 7 + 5 = 23 is where the time begins.
            EXPECT_EQ(qFromLittleEndian<int32_t>(r.constData() + 7), 43);
            EXPECT_EQ(r.mid(11, 7), QByteArray("\x06Server"));
            // The literal is split because F is a hexadecimal digit and would otherwise be read as
            // part of the escape.
            EXPECT_EQ(r.mid(18, 5), QByteArray("\x04"
                                               "File"));
            EXPECT_EQ(qFromLittleEndian<double>(r.constData() + 23), kClientTime.days);
            EXPECT_EQ(qFromLittleEndian<int32_t>(r.constData() + 31), 600);
            EXPECT_EQ(qFromLittleEndian<int32_t>(r.constData() + 35), 250);
            EXPECT_EQ(qFromLittleEndian<int32_t>(r.constData() + 39), 3);
            // The first block is full with 250 bytes and the second still stands at 0.
            EXPECT_EQ(qFromLittleEndian<int32_t>(r.constData() + 43), 250);
            EXPECT_EQ(qFromLittleEndian<int32_t>(r.constData() + 47), 0);
        }
    }
    QFile target(rig.home.filePath(u"up/new.bin"_qs));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), content);
    // The finished file takes the time the client sent, not the moment of the upload.
    EXPECT_EQ(keelbase::storageformat::dateOf(QFileInfo(target).lastModified()), kClientTime);
    // Both working files must be gone once the last chunk has completed the target.
    EXPECT_FALSE(QFile::exists(rig.home.filePath(u"up/new.bin.ul"_qs)));
    EXPECT_FALSE(QFile::exists(rig.home.filePath(u"up/new.bin.ulcfg"_qs)));
}

// Asks over a new connection on the same server, as a client does when it comes back after a
// break. The answer can then only come from what the server keeps, not from the state of the
// broken connection.
Answer resumeInfo(EngineRig& rig, int32_t total, pw::Date time)
{
    auto socket = pw::makeRef<testsupport::FakeSocket>();
    auto engine = pw::makeRef<keelbase::pSckData>();
    engine->fInit(keelbase::pSckData::kServer, rig.server->fSlot(), socket, nullptr, nullptr);
    socket->arrive(packet(7, argBlock({u"cut.bin"_qs, total, time})));
    testsupport::settle();
    return parse(socket->takeSent());
}

TEST(Packets, AChunkCutShortLeavesTheCountsThatResumeInformationReports)
{
    FileRig rig;
    rig.server->LetAllowUploads(true);
    // One chunk of 100 bytes out of 250, so the record has three blocks: 100, 100 and 50.
    const QByteArray body = uploadBlock(u"cut.bin"_qs, 0, 99, 4 | 16, 250, kClientTime) + QByteArray(100, 'x');
    const QByteArray whole = packet(6, body);
    // The frame promises the full chunk, so the engine is still waiting for 30 bytes when the peer
    // goes away.
    rig.exchange(whole.left(whole.size() - 30));  // 70 of the 100 bytes
    rig.socket->peerCloses();
    EXPECT_TRUE(QFile::exists(rig.home.filePath(u"cut.bin.ul"_qs)));

    const Answer a = resumeInfo(rig, 250, kClientTime);
    EXPECT_EQ(a.code(), 0);
    // The entries are the code, the number of blocks, the block size and the array of bytes
    // received for each block.
    ASSERT_EQ(a.entries.size(), 4u);
    EXPECT_EQ(a.entries[1].toLong(), 3);
    EXPECT_EQ(a.entries[2].toLong(), 100);
    const pw::Array& counts = a.entries[3].array();
    ASSERT_EQ(counts.size(), 3);
    // The partial block is counted as far as it came, so a client can go on at byte 70.
    EXPECT_EQ(counts.get(0).toLong(), 70);
    EXPECT_EQ(counts.get(1).toLong(), 0);
    // Another size or time than the record's: cannot resume.
    EXPECT_EQ(resumeInfo(rig, 251, kClientTime).entries.at(1).toLong(), -1);
    EXPECT_EQ(resumeInfo(rig, 250, pw::Date{1.0}).entries.at(1).toLong(), -1);

    // The last chunk with a block still short is refused and the files stay for a resume.
    const QByteArray last = uploadBlock(u"cut.bin"_qs, 100, 249, 2 | 16, 250, kClientTime) + QByteArray(150, 'y');
    auto socket = pw::makeRef<testsupport::FakeSocket>();
    auto engine = pw::makeRef<keelbase::pSckData>();
    engine->fInit(keelbase::pSckData::kServer, rig.server->fSlot(), socket, nullptr, nullptr);
    socket->arrive(packet(6, last));
    testsupport::settle();
    EXPECT_EQ(parse(socket->takeSent()).code(), 1);
    EXPECT_FALSE(QFile::exists(rig.home.filePath(u"cut.bin"_qs)));
    EXPECT_TRUE(QFile::exists(rig.home.filePath(u"cut.bin.ulcfg"_qs)));
}

TEST(Packets, ACompressedFirstChunkRemovesAnEarlierSideRecord)
{
    FileRig rig;
    rig.server->LetAllowUploads(true);
    // Leaves a resumable upload half done: 10 of 20 bytes, with its data and side record on disk.
    rig.exchange(packet(6, uploadBlock(u"z.bin"_qs, 0, 9, 4 | 16, 20, kClientTime) + QByteArray(10, 'q'), 1));
    rig.socket->drain();
    ASSERT_TRUE(QFile::exists(rig.home.filePath(u"z.bin.ulcfg"_qs)));
    // A single compressed chunk now carries the whole file as both first and last. The older
    // record described other data, so neither it nor any of the 'q' bytes may survive.
    const Answer a = parse(rig.exchange(
        compressedPacket(6, uploadBlock(u"z.bin"_qs, 0, 19, 4 | 2 | 16, 20, kClientTime) + QByteArray(20, 'r'))));
    EXPECT_EQ(a.code(), 0);
    EXPECT_FALSE(QFile::exists(rig.home.filePath(u"z.bin.ulcfg"_qs)));
    QFile target(rig.home.filePath(u"z.bin"_qs));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray(20, 'r'));
}

TEST(Packets, ASecondUploadToTheSameTargetIsRefusedWhileTheFirstRuns)
{
    FileRig rig;
    rig.server->LetAllowUploads(true);
    const QByteArray first = packet(6, uploadBlock(u"t.bin"_qs, 0, 99, 4, 100, kClientTime) + QByteArray(100, 'a'));
    // Holding back 10 bytes keeps the first upload running while the second one tries the same
    // name.
    rig.exchange(first.left(first.size() - 10));
    auto socket = pw::makeRef<testsupport::FakeSocket>();
    auto engine = pw::makeRef<keelbase::pSckData>();
    engine->fInit(keelbase::pSckData::kServer, rig.server->fSlot(), socket, nullptr, nullptr);
    socket->arrive(packet(6, uploadBlock(u"t.bin"_qs, 0, 9, 4 | 2, 10, kClientTime) + QByteArray(10, 'b')));
    testsupport::settle();
    // The refusal concerns the target, not the connection: the second upload comes from another
    // engine on the same server.
    EXPECT_EQ(parse(socket->takeSent()).code(), 1);
    // The missing bytes still complete the first chunk, so the refused attempt has not disturbed
    // it.
    EXPECT_EQ(parse(rig.exchange(first.right(10))).code(), 0);
}

TEST(Packets, UploadsOutOfBoundsAreRefused)
{
    struct Case {
        const char* what;
        QByteArray body;
    };
    // Each row breaks one rule. Data from 5 with 10 bytes end at 15, past a total of 10. An end of
    // 19 does not fit 10 bytes from 0, which end at 9. A resumable first chunk of no bytes would
    // set a block size of 0. The last two rows lack what a first chunk has to announce.
    const std::vector<Case> cases{
        {"total above the cap", uploadBlock(u"b.bin"_qs, 0, 9, 4 | 2, 1025, kClientTime) + QByteArray(10, 'a')},
        {"negative total", uploadBlock(u"b.bin"_qs, 0, 9, 4 | 2, -1, kClientTime) + QByteArray(10, 'a')},
        {"data past the total", uploadBlock(u"b.bin"_qs, 5, 14, 4 | 2, 10, kClientTime) + QByteArray(10, 'a')},
        {"end not where the data end", uploadBlock(u"b.bin"_qs, 0, 19, 4 | 2, 100, kClientTime) + QByteArray(10, 'a')},
        {"negative start", uploadBlock(u"b.bin"_qs, -1, 8, 4 | 2, 100, kClientTime) + QByteArray(10, 'a')},
        {"resumable with block size 0", uploadBlock(u"b.bin"_qs, 0, -1, 4 | 16, 100, kClientTime)},
        {"a later chunk without a first", uploadBlock(u"b.bin"_qs, 0, 9, 2, 0, kClientTime) + QByteArray(10, 'a')},
        {"first chunk without its entries", argBlock({u"b.bin"_qs, 0, 9, uint8_t(4)}) + QByteArray(10, 'a')},
    };
    for (const Case& c : cases) {
        FileRig rig;
        // Uploads are switched on so that code 1 comes from the broken rule and not from the
        // switch.
        rig.server->LetAllowUploads(true);
        rig.server->limits().maxFileBytes = 1024;
        EXPECT_EQ(parse(rig.exchange(packet(6, c.body))).code(), 1) << c.what;
        // A refused upload must leave neither a target nor a data file behind.
        EXPECT_FALSE(QFile::exists(rig.home.filePath(u"b.bin"_qs))) << c.what;
        EXPECT_FALSE(QFile::exists(rig.home.filePath(u"b.bin.ul"_qs))) << c.what;
    }
}

// ---------------------------------------------------------------- confinement

TEST(Packets, PathsOutsideTheHomeFolderAreRefused)
{
    QTemporaryDir outside;
    QFile secret(outside.filePath(u"x"_qs));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    const QString paths[] = {u"../x"_qs, u"a/../../x"_qs, u"..\\x"_qs, u"//etc/passwd"_qs, u"C:\\x"_qs, u"link/x"_qs};
    for (const QString& path : paths) {
        FileRig rig;
        rig.server->LetAllowUploads(true);
        ASSERT_TRUE(QFile::link(outside.path(), rig.home.filePath(u"link"_qs)));
        QDir(rig.home.path()).mkpath(u"a"_qs);
        // The route from this home folder to the real outside file. The short forms in the list
        // would name something that does not exist, and failing to find it would prove nothing.
        const QString inHome = QDir(rig.home.path()).relativeFilePath(outside.filePath(u"x"_qs));
        const QString target = path == u"../x" || path == u"..\\x" || path == u"a/../../x" ? inHome : path;
        // The four file requests run on one connection, each with flag 1. The information request
        // reports the path as a missing file, with length -1; reading, uploading and asking to
        // resume each get code 1.
        const Answer info = ask(rig, (packet(4, argBlock({target}), 1)));
        EXPECT_EQ(info.entries.size(), 2u) << target.toStdString();
        EXPECT_EQ(info.entries.at(1).toLong(), -1) << target.toStdString();
        EXPECT_EQ(ask(rig, (packet(5, argBlock({target, 0, -1, false}), 1))).code(), 1) << target.toStdString();
        EXPECT_EQ(ask(rig, (packet(6, uploadBlock(target, 0, 2, 4 | 2, 3, kClientTime) + "bad", 1))).code(), 1)
            << target.toStdString();
        EXPECT_EQ(ask(rig, (packet(7, argBlock({target, 3, kClientTime}), 1))).code(), 1) << target.toStdString();
    }
    QFile check(outside.filePath(u"x"_qs));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "secret");
    // Counting the files also catches a data file or side record left next to the outside file,
    // which the content check would miss.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files).size(), 1);
}

// An upload in progress leaves its data and side record beside the target:
// neither is ever served, by HTTP or by packets, nor taken as an upload's
// target (which would replace another upload's files).
TEST(Packets, AnUploadsSideFilesAreNeverServed)
{
    FileRig rig;
    rig.server->LetAllowUploads(true);
    // The first of three blocks, so the upload is unfinished and both working files are on disk
    // during the checks.
    const QByteArray first = uploadBlock(u"part.bin"_qs, 0, 99, 4 | 16, 300, kClientTime) + QByteArray(100, 'p');
    EXPECT_EQ(ask(rig, packet(6, first, 1)).code(), 0);
    ASSERT_TRUE(QFile::exists(rig.home.filePath(u"part.bin.ul"_qs)));
    ASSERT_TRUE(QFile::exists(rig.home.filePath(u"part.bin.ulcfg"_qs)));
    // The third name adds a leading slash and capitals, so the ending has to be recognised
    // whatever its case.
    for (const QString& name : {u"part.bin.ul"_qs, u"part.bin.ulcfg"_qs, u"/part.bin.UL"_qs}) {
        const std::string what = name.toStdString();
        const Answer info = ask(rig, packet(4, argBlock({name}), 1));
        ASSERT_EQ(info.entries.size(), 2u) << what;
        EXPECT_EQ(info.entries[1].toLong(), -1) << what;
        EXPECT_EQ(ask(rig, packet(5, argBlock({name, 0, -1, false}), 1)).code(), 1) << what;
        EXPECT_EQ(ask(rig, packet(6, uploadBlock(name, 0, 2, 4 | 2, 3, kClientTime) + "abc", 1)).code(), 1) << what;
        EXPECT_EQ(ask(rig, packet(7, argBlock({name, 3, kClientTime}), 1)).code(), 1) << what;
        auto socket = pw::makeRef<testsupport::FakeSocket>();
        auto engine = pw::makeRef<keelbase::pSckData>();
        engine->fInit(keelbase::pSckData::kServer, rig.server->fSlot(), socket, nullptr, nullptr);
        // The bool serves as an offset of 0 or 1 and drops a slash the name already has, so the
        // URL does not start with two.
        socket->arrive(testsupport::httpGet("/" + name.toUtf8().mid(name.startsWith(u'/'))));
        testsupport::settle();
        EXPECT_TRUE(socket->takeSent().startsWith("HTTP/1.0 404 ")) << what;
        // The servlet is not asked either: the request is refused outright instead of being passed
        // on.
        EXPECT_EQ(rig.servlet->requests, 0) << what;
    }
    // The upload itself goes on and ends in its target.
    const QByteArray second = uploadBlock(u"part.bin"_qs, 100, 199, 16, 300, kClientTime) + QByteArray(100, 'q');
    EXPECT_EQ(ask(rig, packet(6, second, 1)).code(), 0);
    const QByteArray last = uploadBlock(u"part.bin"_qs, 200, 299, 2 | 16, 300, kClientTime) + QByteArray(100, 'r');
    EXPECT_EQ(ask(rig, packet(6, last, 1)).code(), 0);
    EXPECT_EQ(QFileInfo(rig.home.filePath(u"part.bin"_qs)).size(), 300);
}

TEST(Packets, UploadsNeedTheSwitchAndAServer)
{
    const QByteArray upload = packet(6, uploadBlock(u"u.bin"_qs, 0, 2, 4 | 2, 3, kClientTime) + "abc", 1);
    const QByteArray resume = packet(7, argBlock({u"u.bin"_qs, 3, kClientTime}), 1);
    {
        FileRig rig;  // the switch is off by default
        EXPECT_EQ(ask(rig, (upload)).code(), 1);
        EXPECT_EQ(ask(rig, (resume)).code(), 1);
        EXPECT_FALSE(QFile::exists(rig.home.filePath(u"u.bin"_qs)));
        // The switch takes effect at once, on a connection that is already open.
        rig.server->LetAllowUploads(true);
        EXPECT_EQ(ask(rig, (upload)).code(), 0);
        EXPECT_TRUE(QFile::exists(rig.home.filePath(u"u.bin"_qs)));
    }
    testsupport::ScopedCoreApp app;
    auto socket = pw::makeRef<testsupport::FakeSocket>();
    auto engine = pw::makeRef<keelbase::pSckData>();
    // Slot -1 belongs to no server, so there is no home folder for a path to be resolved in and
    // every file request has to be refused.
    engine->fInit(keelbase::pSckData::kServer, -1, socket, nullptr, nullptr);
    for (const QByteArray& request : {upload, resume, packet(5, argBlock({u"u.bin"_qs, 0, -1, false}), 1)}) {
        socket->arrive(request);
        testsupport::settle();
        EXPECT_EQ(parse(socket->takeSent()).code(), 1);
        socket->drain();
    }
    // File information has no refusal code of its own here; it reports the length -1, as for a
    // missing file.
    socket->arrive(packet(4, argBlock({u"u.bin"_qs}), 1));
    testsupport::settle();
    EXPECT_EQ(parse(socket->takeSent()).entries.at(1).toLong(), -1);
}

// ---------------------------------------------------------------- side record

TEST(SideRecordTest, ReadsBackWhatItWritesAndRefusesDamage)
{
    // 1000 bytes in blocks of 300 make four blocks, the last of which holds only 100.
    std::optional<keelbase::SideRecord> r = keelbase::SideRecord::start(1000, 300, kClientTime);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->blockCount(), 4);
    EXPECT_EQ(r->fullCount(3), 100);
    // One byte short in the last block, which is the closest a record can come without being
    // complete.
    r->received = {300, 300, 300, 99};
    r->totalReceived = 999;
    EXPECT_FALSE(r->isComplete());
    const QByteArray bytes = r->write();
    std::optional<keelbase::SideRecord> back = keelbase::SideRecord::read(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->received, r->received);
    EXPECT_EQ(back->fileTime, kClientTime);
    // Writing the restored record again must give the same bytes, which also covers the fields
    // that are not compared one by one.
    EXPECT_EQ(back->write(), bytes);
    // A block size of 0 could not divide the file, so no record is made.
    EXPECT_FALSE(keelbase::SideRecord::start(10, 0, kClientTime));
    QByteArray wrongTable = bytes;
    // Moves the stated start of the table from 43 to 44, where it no longer agrees with the texts
    // before it.
    wrongTable[7] = 44;
    QByteArray wrongCount = bytes;
    // Claims five blocks although the sizes and the table give four.
    qToLittleEndian<int32_t>(5, wrongCount.data() + 39);
    QByteArray pastBlock = bytes;  // the last block holds 100 bytes at most
    // The fourth count lies 12 bytes into the table. 101 would fit a full block of 300, so the
    // reader has to know the shorter size of the last one.
    qToLittleEndian<int32_t>(101, pastBlock.data() + 43 + 12);
    for (const QByteArray& damaged : {bytes.left(bytes.size() - 1), bytes.left(20), wrongTable, wrongCount, pastBlock})
        EXPECT_FALSE(keelbase::SideRecord::read(damaged));
    keelbase::SideRecord longText = *r;
    // The length of the text is stored in one byte, so 255 is the most it can state and 256 must
    // raise an overflow instead of being cut.
    longText.server = QString(256, u'a');
    EXPECT_EQ(testsupport::errorOf([&] { longText.write(); }), pw::err::kOverflow);
}

// ---------------------------------------------------------------- remote calls over HTTP

// A remote call as the system's own client writes it: the parts, compressed, and its headers.
QByteArray webServiceRequest(const QString& service, const QString& member, int32_t kind, std::vector<Variant> args,
                             const QByteArray& extra = {})
{
    auto content = pw::makeRef<keelbase::HTTPContent>();
    content->WriteValue(Variant(member));
    content->WriteValue(Variant(kind));
    // A call without arguments sends a 16-bit zero and no array part at all; otherwise a 32-bit
    // count is followed by the array.
    if (args.empty()) {
        content->WriteValue(Variant(int16_t(0)));
    } else {
        content->WriteValue(Variant(int32_t(args.size())));
        pw::Array list = pw::Array::sized(pw::vt::Variant, 0, int32_t(args.size()));
        for (int32_t i = 0; i < int32_t(args.size()); ++i) list.set(i, args[size_t(i)]);
        content->WriteValue(Variant(std::move(list)));
    }
    const QByteArray body = content->Details()->toBytes(QString::fromUtf16(keelbase::kFixedBoundaryId));
    QByteArray packed;
    // The body is compressed as a whole after the parts are joined, so its size before that has to
    // travel in ContentLengthOrig for the receiver to inflate it.
    EXPECT_TRUE(keelbase::Compression::fDeflate(body.constData(), body.size(), packed));
    // The boundary named here must be the one the body was built with, or the receiver will not
    // find the parts.
    const QByteArray fields =
        "Content-Type: multipart/form-data; boundary=" + QByteArray(27, '-') +
        "F501890B76B642AE84303BE0EF7FE24D\r\nWebService: " + service.toUtf8() +
        "\r\nUser-Agent: QoClient\r\nIsContentCompressed: 1\r\nContentLengthOrig: " + QByteArray::number(body.size()) +
        "\r\nRequireContentCompress: 1\r\n" + extra;
    return testsupport::httpPost("/", packed, fields);
}

struct HttpAnswer {
    // Filled in by readHeaderBlock: whether the header text itself arrived compressed, which is
    // separate from the body's compression.
    bool compressedHead = false;
    QByteArray head;  // the header text, lines ended by CR LF
    std::vector<Variant> parts;
};

// Undoes a reply in the order it was built: header text, then the body's compression, then the
// parts. Any step that fails returns with no parts, which the callers notice by the count.
HttpAnswer parseHttp(const QByteArray& reply)
{
    HttpAnswer a;
    const qsizetype end = reply.indexOf("\r\n\r\n");
    if (end < 0) return a;
    a.head = keelbase::http::readHeaderBlock(reply.left(end), a.compressedHead).value_or(QByteArray()) + "\r\n";
    QByteArray body = reply.mid(end + 4);
    const qsizetype at = a.head.indexOf("boundary=" + QByteArray(27, '-'));
    if (at < 0) return a;
    // Skips the 9 characters of "boundary=" and the 27 dashes, and takes the rest of the line as
    // the id.
    const QByteArray id = a.head.mid(at + 9 + 27, a.head.indexOf("\r\n", at) - at - 9 - 27);
    const qsizetype orig = a.head.indexOf("ContentLengthOrig: ");
    // Without this field the body is taken as it came, uncompressed.
    if (orig >= 0) {
        Variant packed = Variant::fromBytes(body);
        const int32_t size = a.head.mid(orig + 19, a.head.indexOf("\r\n", orig) - orig - 19).toInt();
        if (pw::makeRef<keelbase::Compression>()->DecompressByteArray(packed, size) != 0) return a;
        body = packed.toBytes();
    }
    auto details = pw::makeRef<keelbase::HTTPContentDetails>();
    details->fParse(body, QString::fromLatin1(id));
    for (int32_t i = 0; i < details->Count(); ++i) {
        Variant index(i);
        a.parts.push_back(details->Item(index)->Value());
    }
    return a;
}

TEST(WebServiceOverHttp, RepliesCarryTheResultOrTheErrorsThreeParts)
{
    struct Case {
        const char* what;
        QString service, member;
        int32_t kind;
        std::vector<Variant> args;
        QByteArray extra;
        // A success is a 16-bit 0, followed by the result if one was asked for. A failure has
        // three parts: the fixed 32-bit code, the error's own number and its text.
        std::vector<Variant> parts;
    };
    const int32_t failed = int32_t(0x80020009u);
    // Unlike a packet's reply, error 5 brings its text here, and an unregistered service is
    // reported as error 91. Control is asked for by a header field instead of a packet kind of its
    // own.
    const std::vector<Case> cases{
        {"result", u"Calc"_qs, u"Add"_qs, 3, {u"b"_qs, u"a"_qs}, {}, {int16_t(0), u"ab"_qs}},
        {"method", u"Calc"_qs, u"Add"_qs, 1, {u"b"_qs, u"a"_qs}, {}, {int16_t(0)}},
        {"error 5", u"Calc"_qs, u"Fails"_qs, 1, {5}, {}, {failed, 5, u"failed with 5"_qs}},
        {"unregistered",
         u"Nobody"_qs,
         u"Add"_qs,
         1,
         {},
         {},
         {failed, 91, u"1远端WebService错误: 对象变量或 With 块变量未设置，远端 Service服务的提供者未初始化"_qs}},
        {"off the list", u"Calc"_qs, u"Hidden"_qs, 1, {}, {}, {failed, 438, pw::standardErrorText(438)}},
        {"control refused",
         u"Facing"_qs,
         u"x"_qs,
         1,
         {u"ref"_qs},
         "IsApplyControl: 1\r\n",
         {failed, 404, u"远端WebService 拒绝控制"_qs}},
        {"control granted", u"Granting"_qs, QString(), 3, {u"ref"_qs}, "IsApplyControl: 1\r\n", {int16_t(0), true}},
        {"control without the interface",
         u"Calc"_qs,
         u"x"_qs,
         1,
         {u"ref"_qs},
         "IsApplyControl: 1\r\n",
         {failed, 91, u"1远端WebService错误: 对象变量或 With 块变量未设置，远端 Service服务的提供者未初始化"_qs}},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        Providers providers;
        const QByteArray reply = rig.exchange(webServiceRequest(c.service, c.member, c.kind, c.args, c.extra));
        const HttpAnswer a = parseHttp(reply);
        EXPECT_TRUE(a.compressedHead) << c.what;
        EXPECT_TRUE(a.head.startsWith("HTTP/1.0 200 OK\r\n")) << c.what;
        EXPECT_TRUE(a.head.contains("IsContentCompressed: 1\r\n")) << c.what;
        // The type says what the body is: a peer never takes the parts for a page.
        EXPECT_TRUE(a.head.contains("\r\nContent-Type: multipart/form-data; boundary=" + QByteArray(27, '-') +
                                    "F501890B76B642AE84303BE0EF7FE24D\r\n"))
            << c.what;
        // Must be fatal, because the loop indexes both lists by the same position.
        ASSERT_EQ(a.parts.size(), c.parts.size()) << c.what;
        for (size_t i = 0; i < a.parts.size(); ++i) {
            // The type is compared as well as the text, since a 16-bit 0 and a 32-bit 0 read
            // alike.
            EXPECT_EQ(a.parts[i].type(), c.parts[i].type()) << c.what << " part " << i;
            EXPECT_EQ(a.parts[i].toString(), c.parts[i].toString()) << c.what << " part " << i;
        }
        EXPECT_EQ(rig.servlet->requests, 0) << c.what;
    }
}

// Two remote calls sent back to back on a kept connection: each provider
// call runs once and each gets its own reply, in order.
TEST(WebServiceOverHttp, PipelinedCallsAreEachRunOnceAndAnsweredInOrder)
{
    const QByteArray alive = "Connection: Keep-Alive\r\n";
    // The extra header field keeps the connection open between the two. The arguments are reversed
    // again, so the results read "1x" and "2x".
    const QByteArray both = webServiceRequest(u"Calc"_qs, u"Add"_qs, 3, {u"x"_qs, u"1"_qs}, alive) +
                            webServiceRequest(u"Calc"_qs, u"Add"_qs, 3, {u"x"_qs, u"2"_qs}, alive);
    EngineRig rig;
    Providers providers;
    rig.socket->arrive(both);
    std::vector<QString> results;
    for (int i = 0; i < 10; ++i) {
        testsupport::settle();
        const QByteArray sent = rig.socket->takeSent();
        if (!sent.isEmpty()) {
            // The bytes of one turn are read as a single reply, so the second reply must wait
            // until the first has drained.
            const HttpAnswer a = parseHttp(sent);
            ASSERT_EQ(a.parts.size(), 2u);
            results.push_back(a.parts[1].toString());
        }
        rig.socket->drain();
    }
    EXPECT_EQ(results, (std::vector<QString>{u"1x"_qs, u"2x"_qs}));
    EXPECT_EQ(providers.calc->calls, 2);
    EXPECT_FALSE(rig.socket->closedByUs());
}

TEST(WebServiceOverHttp, LargeValuesPassBothWays)
{
    // Both values take 2 MiB in memory: this one as bytes, the text as 1048576 characters of two
    // bytes each. The character lies outside ASCII, so a lossy conversion on the way would show.
    const QByteArray bytes(2097152, '\x5a');
    const QString text(1048576, u'中');
    for (const Variant& value : {Variant::fromBytes(bytes), Variant(text)}) {
        EngineRig rig;
        Providers providers;
        const HttpAnswer a = parseHttp(rig.exchange(webServiceRequest(u"Calc"_qs, u"Echo"_qs, 3, {value})));
        ASSERT_EQ(a.parts.size(), 2u);
        // Echo returns its argument unchanged, so the type must survive both directions along with
        // the content.
        EXPECT_EQ(a.parts[1].type(), value.type());
        if (value.isByteArray()) {
            EXPECT_EQ(a.parts[1].toBytes(), bytes);
        } else {
            EXPECT_EQ(a.parts[1].toString(), text);
        }
    }
}

}  // namespace
