/*
 * Drives the client side with one byte array: run takes the first byte as a selector and hands the
 * rest to replyToClient or to one of two reply decoders. A failure shows as a std::abort from a
 * check or a crash in the code under test; decoded values are thrown away. clientWorld has to come
 * first, since it makes the application object and sets the limits before an engine is built.
 * seeds uses the same selector bits that run takes apart, so the two must change together.
 */
#include "ClientFuzzInput.h"

#include "server/FakeSocket.h"

#include "keelbase/client/WebServiceClient.h"
#include "keelbase/client/pXMLHTTP.h"
#include "keelbase/http/HTTPContentDetails.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/Packets.h"
#include "keelbase/server/pSckData.h"
#include "keelbase/server/pSckListener.h"

#include <QCoreApplication>
#include <QTemporaryFile>

namespace clientfuzz {

namespace {

struct ClientWorld {
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[2] = {name, nullptr};
    // QCoreApplication keeps referring to argc and argv, so they are members declared before it
    // and live as long as it does.
    QCoreApplication app{argc, argv};
    ClientWorld()
    {
        keelbase::ServerLimits& limits = keelbase::NetHost::current().defaultLimits();
        limits.maxHeaderBytes = 4096;
        limits.maxBodyBytes = 64 * 1024;
    }
};

void clientWorld()
{
    static ClientWorld* w = new ClientWorld;  // lives to the process's end, like the fuzzer's
    (void)w;
}

// A resumable download's side files, as a ranged get attaches them: a
// 64-byte data file in blocks of 16, the get for block 1.
struct AttachedSideFiles {
    std::shared_ptr<QTemporaryFile> data = std::make_shared<QTemporaryFile>();
    std::shared_ptr<QTemporaryFile> side = std::make_shared<QTemporaryFile>();
    bool open()
    {
        const std::optional<keelbase::SideRecord> record = keelbase::SideRecord::start(64, 16, pw::Date{45000});
        const QByteArray bytes = record->write();
        // Block 1 starts at byte 16 of the data file, and its count is the second four-byte entry
        // of the table, at tableOffset() + 4. Both files are left standing at those places for the
        // reply.
        return data->open() && side->open() && data->resize(64) && data->seek(16) &&
               side->write(bytes) == bytes.size() && side->seek(record->tableOffset() + 4);
    }
    // Whatever the peer sent, the record reads, its total is the sum of its
    // counts, and the data file keeps its length.
    void check() const
    {
        if (!side->seek(0)) std::abort();
        const std::optional<keelbase::SideRecord> r = keelbase::SideRecord::read(side->readAll());
        if (!r || data->size() != 64) std::abort();
        // Summed in 64 bits, so that adding the int32_t counts does not overflow before the
        // comparison.
        int64_t sum = 0;
        for (int32_t n : r->received) sum += n;
        if (sum != r->totalReceived) std::abort();
    }
};

// The bytes as the reply to a request of the own client, in arrivals of step
// bytes; with attach, to a ranged get with its side files attached.
void replyToClient(const QByteArray& bytes, qsizetype step, bool bodyOnly, bool attach = false)
{
    auto socket = pw::makeRef<testsupport::FakeSocket>();
    auto engine = pw::makeRef<keelbase::pSckData>();
    auto client = pw::makeRef<keelbase::pXMLHTTP>(keelbase::pXMLHTTP::kOverConnection);
    client->fLetIsBackspin(true);
    client->fSetSckData(engine);
    engine->fInit(keelbase::pSckData::kClient, -1, socket, client, pw::Ref<keelbase::pSckListener>());
    if (!client->OpenIt(keelbase::pXMLHTTP::kPost, u"http://127.0.0.1:1/"_qs, true)) std::abort();
    client->SetRequestHeader(u"Connection"_qs, u"Keep-Alive"_qs);
    AttachedSideFiles files;
    if (attach) {
        if (!files.open()) return;
        engine->fSetUploadSource(files.data, files.side);
    }
    // The request has to go out and be drained first, so that the bytes below arrive as its reply.
    client->Send(pw::Variant::fromBytes("abc"), bodyOnly);
    socket->drain();
    // mid shortens the last piece: 62 bytes in steps of 8 arrive as seven pieces of 8 and one of
    // 6. The step must be at least 1 or the loop would not end.
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        socket->arrive(bytes.mid(at, step));
        socket->drain();
    }
    QCoreApplication::processEvents();
    // Whatever came, the client answers from a state it can be in.
    if (client->ReadyState() < 0 || client->ReadyState() > 4) std::abort();
    (void)client->ResponseBody();
    (void)client->ResponseHttpContent();
    client->Abort();
    engine->fRelease();
    // Comes after Abort and fRelease, so that the check sees the files as the finished exchange
    // left them.
    if (attach) files.check();
}

QByteArray withSelector(uint8_t selector, const QByteArray& bytes) { return char(selector) + bytes; }

}  // namespace

void run(const uint8_t* data, size_t size)
{
    clientWorld();
    if (size == 0) return;
    const uint8_t selector = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // The upper six bits give 0 to 63, so a step runs from 1 to 442; selector 0 delivers byte by
    // byte.
    const qsizetype step = 1 + (selector >> 2) * 7;
    switch (selector & 3) {
        case 0: replyToClient(rest, step, false); break;
        // Bit 0x40 picks fine steps of 1 to 16, and bit 0x80 attaches the side files. For 0x85 the
        // low bits give mode 1, 0x40 is clear and 0x80 is set, so the step is 1 + 33 * 7 = 232.
        case 1: replyToClient(rest, (selector & 0x40) ? 1 + (selector >> 2 & 0xf) : step, true, selector & 0x80); break;
        case 2: {
            const QString type =
                (selector & 4) ? u"multipart/form-data; boundary=---------------------------ABC"_qs : QString();
            (void)keelbase::WebServiceClient::decodeHttpReply(rest, type,
                                                              std::make_shared<keelbase::SerialAllowList>());
            break;
        }
        default: {
            const keelbase::SerialAllowList none;
            (void)keelbase::WebServiceClient::decodeSocketReply(rest, &none);
            break;
        }
    }
}

std::vector<QByteArray> seeds()
{
    std::vector<QByteArray> out;
    out.push_back(withSelector(0, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    // A second reply follows the five body bytes that Content-Length allows; selector 4 is mode 0
    // in steps of 8.
    out.push_back(withSelector(4, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhelloHTTP/1.0 200 OK\r\n\r\n"));
    out.push_back(withSelector(0, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
    auto content = pw::makeRef<keelbase::HTTPContent>();
    content->WriteValue(pw::Variant(int16_t(0)));
    content->WriteValue(pw::Variant(QStringLiteral("result")));
    const QByteArray parts = content->Details()->toBytes(QString::fromUtf16(keelbase::kFixedBoundaryId));
    out.push_back(withSelector(2, parts));
    auto failure = pw::makeRef<keelbase::HTTPContent>();
    failure->WriteValue(pw::Variant(int32_t(0x80020009u)));
    failure->WriteValue(pw::Variant(int32_t(1511)));
    failure->WriteValue(pw::Variant(QStringLiteral("failed")));
    out.push_back(withSelector(2, failure->Details()->toBytes(QString::fromUtf16(keelbase::kFixedBoundaryId))));
    auto bag = pw::makeRef<keelbase::PropBag2>();
    pw::Variant zero(int16_t(0)), value(QStringLiteral("x"));
    bag->WriteProperty(u"0"_qs, zero);
    bag->WriteProperty(u"1"_qs, value);
    const QByteArray block = bag->fArgsToBinary().toBytes();
    out.push_back(withSelector(3, block));
    out.push_back(withSelector(1, keelbase::packets::header(2, 1, block.size()) + block));
    // The header announces 100 bytes more than follow, so the packet is still incomplete when the
    // input ends.
    out.push_back(withSelector(5, keelbase::packets::header(2, 1, block.size() + 100) + block));
    // Ranged gets into attached side files: whole, past the block's room, compressed.
    auto dated = pw::makeRef<keelbase::PropBag2>();
    pw::Variant stamp(pw::Date{45000});
    dated->WriteProperty(u"0"_qs, zero);
    dated->WriteProperty(u"1"_qs, stamp);
    const QByteArray dateBlock = dated->fArgsToBinary().toBytes();
    // 16 bytes fill block 1 exactly; 40 are 24 more than it holds.
    for (int n : {16, 40}) {
        const QByteArray payload = dateBlock + QByteArray(n, 'd');
        out.push_back(withSelector(0x85, keelbase::packets::header(5, 0, payload.size()) + payload));
    }
    out.push_back(withSelector(0x85, keelbase::packets::header(5, 4, dateBlock.size(), 99) + dateBlock));
    return out;
}

}  // namespace clientfuzz
