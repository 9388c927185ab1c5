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

namespace clientfuzz {

namespace {

struct ClientWorld {
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[2] = {name, nullptr};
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

// The bytes as the reply to a request of the own client, in arrivals of step bytes.
void replyToClient(const QByteArray& bytes, qsizetype step, bool bodyOnly)
{
    auto socket = pw::makeRef<testsupport::FakeSocket>();
    auto engine = pw::makeRef<keelbase::pSckData>();
    auto client = pw::makeRef<keelbase::pXMLHTTP>(keelbase::pXMLHTTP::kOverConnection);
    client->fLetIsBackspin(true);
    client->fSetSckData(engine);
    engine->fInit(keelbase::pSckData::kClient, -1, socket, client, pw::Ref<keelbase::pSckListener>());
    if (!client->OpenIt(keelbase::pXMLHTTP::kPost, u"http://127.0.0.1:1/"_qs, true)) std::abort();
    client->SetRequestHeader(u"Connection"_qs, u"Keep-Alive"_qs);
    client->Send(pw::Variant::fromBytes("abc"), bodyOnly);
    socket->drain();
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
}

QByteArray withSelector(uint8_t selector, const QByteArray& bytes) { return char(selector) + bytes; }

}  // namespace

void run(const uint8_t* data, size_t size)
{
    clientWorld();
    if (size == 0) return;
    const uint8_t selector = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype step = 1 + (selector >> 2) * 7;
    switch (selector & 3) {
        case 0: replyToClient(rest, step, false); break;
        case 1: replyToClient(rest, step, true); break;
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
    out.push_back(withSelector(5, keelbase::packets::header(2, 1, block.size() + 100) + block));
    return out;
}

}  // namespace clientfuzz
