#include "EngineFuzzInput.h"

#include "server/FakeSocket.h"

#include "keelbase/core/StaticClass.h"
#include "keelbase/http/HTTPContentDetails.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/SideRecord.h"
#include "keelbase/server/pSckData.h"

#include "platform/Binding.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdlib>

namespace enginefuzz {

namespace {

class EchoServlet : public keelbase::IServlet {
public:
    QString Name() override { return u"Echo"_qs; }
    void ProcessRequest(const pw::Ref<keelbase::HTTPRequest>& rq, const pw::Ref<keelbase::HTTPResponse>& rs) override
    {
        rs->WriteString(rq->Path());
        rs->BinaryWrite(rq->InputStream()->ToArray());
        rs->EndIt();
    }
    void ProcessGet(const pw::Ref<keelbase::HTTPRequest>&, const pw::Ref<keelbase::HTTPResponse>&) override {}
    void ProcessPost(const pw::Ref<keelbase::HTTPRequest>&, const pw::Ref<keelbase::HTTPResponse>&) override {}
    void ProcessHead(const pw::Ref<keelbase::HTTPRequest>&, const pw::Ref<keelbase::HTTPResponse>&) override {}
};

// A remote-call provider with one callable member.
class Joiner : public virtual pw::Object {
public:
    QString Join(const pw::Variant& a, const pw::Variant& b) { return a.toString() + b.toString(); }
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table = pw::MemberTable().method("Join", pw::bind::member(&Joiner::Join), 1);
        return &table;
    }
};

struct World {
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir home;
    pw::Ref<keelbase::HTTPServer> server;

    World()
    {
        QFile file(home.filePath(u"k1.bin"_qs));
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(3000, 'k'));
        server = pw::refCast<keelbase::HTTPServer>(
            keelbase::NetHost::current().AddHTTPServer(u"Fuzz"_qs, 0, home.path(), QString()));
        server->AddServlet(pw::makeRef<EchoServlet>());
        server->LetMinContentSizeForCache(1024);
        server->LetAllowUploads(true);
        keelbase::ServerLimits& limits = server->limits();
        limits.maxHeaderBytes = 4096;
        limits.maxBodyBytes = 64 * 1024;
        limits.maxFileBytes = 64 * 1024;
        limits.maxNames = 16;
        limits.maxParts = 8;
        // Small enough that bodies and bytes pipelined behind an undrained answer reach it.
        limits.memoryBudgetBytes = 16 * 1024;
        keelbase::NetHost::current().defaultLimits() = limits;  // the client role's
        keelbase::modFuncsForHttp::AddWebService(pw::makeRef<Joiner>(), pw::Variant(u"Joiner"_qs), {{u"Join"_qs}});
    }
};

World& world()
{
    static World* w = new World;  // lives to the process's end, like the fuzzer's
    return *w;
}

void settle()
{
    for (int i = 0; i < 2; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A client's download of 3000 bytes in blocks of 1000, block 1 holding 200:
// the data file ('o' where nothing arrived) and its side record, opened
// once and reset for each input.
constexpr qint64 kRoomStart = 1200, kRoomEnd = 2000;
struct Download {
    std::shared_ptr<QFile> data = std::make_shared<QFile>(world().home.filePath(u"d.bin.dl"_qs));
    std::shared_ptr<QFile> side = std::make_shared<QFile>(world().home.filePath(u"d.bin.dlcfg"_qs));
    QByteArray record;

    Download()
    {
        keelbase::SideRecord r = *keelbase::SideRecord::start(3000, 1000, pw::Date{45000.5});
        r.received = {1000, 200, 0};
        r.totalReceived = 1200;
        record = r.write();
        data->open(QIODevice::ReadWrite);
        side->open(QIODevice::ReadWrite);
    }
    // Both files as before any reply, positioned for the rest of block 1.
    void reset()
    {
        data->seek(0);
        data->write(QByteArray(3000, 'o'));
        data->seek(kRoomStart);
        side->seek(0);
        side->write(record);
        side->seek(record.size() - 8);
    }
    // Whatever the replies were, only the rest of block 1 may have changed, and the record still reads.
    void check()
    {
        data->seek(0);
        const QByteArray bytes = data->readAll();
        side->seek(0);
        if (bytes.size() != 3000 || bytes.left(kRoomStart) != QByteArray(kRoomStart, 'o') ||
            bytes.mid(kRoomEnd) != QByteArray(3000 - kRoomEnd, 'o') || !keelbase::SideRecord::read(side->readAll()))
            std::abort();
    }
};

// The same bytes as the replies to a client that attached its download's files.
void runClient(const uint8_t* data, size_t size, size_t step)
{
    static Download download;
    download.reset();
    pw::Ref<testsupport::FakeSocket> socket = pw::makeRef<testsupport::FakeSocket>();
    pw::Ref<keelbase::pSckData> engine = pw::makeRef<keelbase::pSckData>();
    engine->fInit(keelbase::pSckData::kClient, -1, socket, nullptr, nullptr);
    engine->fSetUploadSource(download.data, download.side);
    for (size_t at = 1; at < size && socket->State() == 7; at += step) {
        socket->arrive(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(std::min(step, size - at))));
        settle();
    }
    engine->CloseIt();
    download.check();
}

}  // namespace

void run(const uint8_t* data, size_t size)
{
    if (size == 0) return;
    World& w = world();
    const size_t step = 1 + size_t(data[0] >> 1) * 13;
    const bool drains = (data[0] & 1) != 0;
    runClient(data, size, step);
    pw::Ref<testsupport::FakeSocket> socket;
    pw::Ref<keelbase::pSckData> engine;
    for (size_t at = 1; at < size; at += step) {
        if (!socket || socket->State() != 7) {
            if (engine) engine->CloseIt();
            socket = pw::makeRef<testsupport::FakeSocket>();
            engine = pw::makeRef<keelbase::pSckData>();
            engine->fInit(keelbase::pSckData::kServer, w.server->fSlot(), socket, nullptr, nullptr);
        }
        socket->arrive(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(std::min(step, size - at))));
        settle();
        if (drains) socket->drain();
        settle();
        socket->takeSent();
    }
    if (engine) engine->CloseIt();
    keelbase::modFuncsForHttp::TakeBatchDownload(0);
}

namespace {
QByteArray argBlock(std::initializer_list<pw::Variant> values)
{
    auto bag = pw::makeRef<keelbase::PropBag2>();
    int n = 0;
    for (pw::Variant v : values) bag->WriteProperty(QString::number(n++), v);
    return bag->fArgsToBinary().toBytes();
}

QByteArray packet(uint8_t kind, const QByteArray& payload, uint8_t flags = 1)
{
    QByteArray length(4, '\0');
    qToLittleEndian<int32_t>(int32_t(payload.size()), length.data());
    return QByteArray(2, '\0') + char(kind) + char(flags) + length + payload;
}

// A remote call over HTTP as the system's own client sends it, kept alive.
QByteArray httpCall(const QString& first)
{
    auto content = pw::makeRef<keelbase::HTTPContent>();
    pw::Array args = pw::Array::sized(pw::vt::Variant, 0, 2);
    args.set(0, pw::Variant(u"x"_qs));
    args.set(1, pw::Variant(first));
    content->WriteValue(pw::Variant(u"Join"_qs));
    content->WriteValue(pw::Variant(int32_t(3)));
    content->WriteValue(pw::Variant(int32_t(2)));
    content->WriteValue(pw::Variant(std::move(args)));
    const QString id = QString::fromUtf16(keelbase::kFixedBoundaryId);
    const QByteArray body = content->Details()->toBytes(id);
    return "POST / HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=" + QByteArray(27, '-') + id.toLatin1() +
           "\r\nWebService: Joiner\r\nUser-Agent: QoClient\r\nConnection: Keep-Alive\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Packets of every kind, as the tests send them: a call, file information, a
// ranged read, a resumable upload in two chunks, its resume information.
QByteArray packets()
{
    pw::Array args = pw::Array::sized(pw::vt::Variant, 0, 2);
    args.set(0, pw::Variant(u"b"_qs));
    args.set(1, pw::Variant(u"a"_qs));
    const pw::Date time{45000.5};
    return packet(2, argBlock({u"Joiner"_qs, u"Join"_qs, uint8_t(3), uint8_t(2), pw::Variant(std::move(args))})) +
           packet(4, argBlock({u"k1.bin"_qs})) + packet(5, argBlock({u"k1.bin"_qs, 10, 99, true})) +
           packet(6, argBlock({u"u.bin"_qs, 0, 9, uint8_t(4 | 16), 20, time}) + QByteArray(10, 'u')) +
           packet(7, argBlock({u"u.bin"_qs, 20, time})) +
           packet(6, argBlock({u"u.bin"_qs, 10, 19, uint8_t(2 | 16), time}) + QByteArray(10, 'v'), 0);
}
}  // namespace

std::vector<QByteArray> seeds()
{
    const QByteArray alive = "Connection: Keep-Alive\r\nUser-Agent: QoClient\r\n";
    const QByteArray post = "POST /p HTTP/1.0\r\nContent-Length: 1500\r\n" + alive + "\r\n" + QByteArray(1500, 'p');
    const std::vector<QByteArray> messages{
        "GET / HTTP/1.0\r\n\r\n",
        "GET /k1.bin HTTP/1.0\r\nRange: bytes=100-199\r\n\r\n",
        "HEAD /k1.bin HTTP/1.0\r\nRange: bytes=-10\r\n\r\n",
        "GET /BatchDownload?Name=x HTTP/1.0\r\n\r\n",
        post + "\r\n" + "GET /again HTTP/1.0\r\n" + alive + "\r\n",
        "POST /f HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: 44\r\n\r\n"
        "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--\r\n",
        "POST /z HTTP/1.0\r\nIsContentCompressed: 1\r\nContentLengthOrig: 10\r\nContent-Length: 4\r\n\r\nabcd",
        QByteArray("\0\0\1\0\4\0\0\0abcd", 12),
        packets(),
        // a reply to a ranged get: code 0, then the data
        packet(5, argBlock({uint8_t(0)}) + QByteArray(800, 'd')),
        // Pipelined and mixed messages on one kept connection: calls over HTTP
        // and as packets, a file get, a request nobody serves, and a body
        // behind them all.
        httpCall(u"1"_qs) + httpCall(u"2"_qs) + httpCall(u"3"_qs),
        packets() + packets(),
        httpCall(u"h"_qs) + packet(4, argBlock({u"k1.bin"_qs})) + "GET /k1.bin HTTP/1.0\r\n" + alive + "\r\n" +
            "GET /k1.bin?q=1 HTTP/1.0\r\n" + alive + "\r\n" + post,
        "GET /k1.bin HTTP/1.0\r\n" + alive + "\r\n" + QByteArray(20 * 1024, 'x'),
    };
    std::vector<QByteArray> out;
    for (const QByteArray& m : messages)
        for (char selector : {char(0x09), char(0x40), char(0xff)}) out.push_back(selector + m);
    return out;
}

}  // namespace enginefuzz
