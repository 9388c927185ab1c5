#pragma once
// What the server tests share: a servlet that records its calls and answers
// through a hook, an engine on a fake socket under a registered server, and
// waiting on the event loop for a condition.

#include "FakeSocket.h"
#include "TestSupport.h"

#include "keelbase/serial/PropBag2.h"
#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/pSckData.h"
#include "keelbase/storage/Compression.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <functional>

namespace testsupport {

class RecordingServlet : public keelbase::IServlet {
public:
    using Hook = std::function<void(keelbase::HTTPRequest&, keelbase::HTTPResponse&)>;
    explicit RecordingServlet(QString name = u"S"_qs, QStringList* log = nullptr) : name_(std::move(name)), log_(log) {}

    // Called from ProcessRequest; answers "ok" and ends the response unless set.
    Hook answer = [](keelbase::HTTPRequest&, keelbase::HTTPResponse& response) {
        response.LetBuffer(true);
        response.WriteString(u"ok"_qs);
        response.EndIt();
    };
    int requests = 0;
    QByteArray lastBody;
    // Off: the body is not copied into lastBody (tests of what a request holds).
    bool keepBody = true;

    QString Name() override { return name_; }
    void ProcessRequest(const pw::Ref<keelbase::HTTPRequest>& rq, const pw::Ref<keelbase::HTTPResponse>& rs) override
    {
        note(u"Request"_qs);
        ++requests;
        if (keepBody) lastBody = rq->InputStream()->ToArray().toBytes();
        if (answer) answer(*rq, *rs);
    }
    void ProcessGet(const pw::Ref<keelbase::HTTPRequest>&, const pw::Ref<keelbase::HTTPResponse>&) override
    {
        note(u"Get"_qs);
    }
    void ProcessPost(const pw::Ref<keelbase::HTTPRequest>&, const pw::Ref<keelbase::HTTPResponse>&) override
    {
        note(u"Post"_qs);
    }
    void ProcessHead(const pw::Ref<keelbase::HTTPRequest>&, const pw::Ref<keelbase::HTTPResponse>&) override
    {
        note(u"Head"_qs);
    }

private:
    void note(const QString& what)
    {
        if (log_) *log_ << name_ + u'.' + what;
    }
    QString name_;
    QStringList* log_;
};

// Runs the event loop until done() holds or 10 s have passed; answers done().
inline bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return done();
}

// Runs what is queued on the event loop now (the engine's dispatch).
inline void settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A server registered on this thread, one recording servlet, and a
// server-side engine on a fake socket; unregistered at the end. With a home
// folder the file download takes every plain GET that names a path.
struct EngineRig {
    ScopedCoreApp app;
    QTemporaryDir home;
    pw::Ref<keelbase::HTTPServer> server;
    pw::Ref<RecordingServlet> servlet = pw::makeRef<RecordingServlet>();
    pw::Ref<FakeSocket> socket = pw::makeRef<FakeSocket>();
    pw::Ref<keelbase::pSckData> engine = pw::makeRef<keelbase::pSckData>();

    explicit EngineRig(bool withHome = false)
    {
        server = pw::refCast<keelbase::HTTPServer>(
            keelbase::NetHost::current().AddHTTPServer(u"Rig"_qs, 0, withHome ? home.path() : QString(), QString()));
        server->AddServlet(servlet);
        engine->fInit(keelbase::pSckData::kServer, server->fSlot(), socket, nullptr, nullptr);
    }
    ~EngineRig()
    {
        keelbase::NetHost& host = keelbase::NetHost::current();
        while (!host.servers().empty()) host.RemoveServer(pw::Variant(int32_t(0)));
    }
    // The peer's bytes, then what is queued runs.
    QByteArray exchange(const QByteArray& bytes)
    {
        socket->arrive(bytes);
        settle();
        return socket->takeSent();
    }
};

inline QByteArray httpGet(const QByteArray& path, const QByteArray& fields = {})
{
    return "GET " + path + " HTTP/1.0\r\n" + fields + "\r\n";
}

// A multipart body of one form field holding data, in the system's own form
// (its delimiter lines are 29 dashes and the id).
inline QByteArray formBody(const QByteArray& data)
{
    const QByteArray delimiter = QByteArray(29, '-') + "b";
    return delimiter + "\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n" + data + "\r\n" + delimiter + "--\r\n";
}
inline const QByteArray kFormType = "Content-Type: multipart/form-data; boundary=" + QByteArray(27, '-') + "b\r\n";

inline QByteArray httpPost(const QByteArray& path, const QByteArray& body, const QByteArray& fields = {})
{
    return "POST " + path + " HTTP/1.0\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + fields +
           "\r\n" + body;
}

// ---------------------------------------------------------------- packets on the wire

// An argument block of the values as entries "0", "1", …
inline QByteArray argBlock(const std::vector<pw::Variant>& values)
{
    auto bag = pw::makeRef<keelbase::PropBag2>();
    int n = 0;
    for (pw::Variant v : values) bag->WriteProperty(QString::number(n++), v);
    return bag->fArgsToBinary().toBytes();
}

inline QByteArray le32(int32_t v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// A packet, written out byte by byte.
inline QByteArray packet(uint8_t kind, const QByteArray& payload, uint8_t flags = 0)
{
    return QByteArray(2, '\0') + char(kind) + char(flags) + le32(int32_t(payload.size())) + payload;
}

inline QByteArray compressedPacket(uint8_t kind, const QByteArray& payload, uint8_t flags = 0)
{
    QByteArray packed;
    keelbase::Compression::fDeflate(payload.constData(), payload.size(), packed);
    return QByteArray(2, '\0') + char(kind) + char(flags | 4) + le32(int32_t(payload.size())) +
           le32(int32_t(packed.size())) + packed;
}

// The client engine's side of the reports, as text.
class ClientLog : public keelbase::ISckDataClient {
public:
    QStringList calls;
    QByteArray body;
    void fOnConnected() override { calls << u"Connected"_qs; }
    void fOnSending(int32_t, int32_t) override { calls << u"Sending"_qs; }
    void fOnSendComplete() override { calls << u"SendComplete"_qs; }
    void fReadyState(int32_t s) override { calls << u"ReadyState "_qs + QString::number(s); }
    void fAllResponseHeaders(const QString&) override { calls << u"AllResponseHeaders"_qs; }
    void fResponseHeaders(const pw::Ref<keelbase::NameValueCollection>&) override { calls << u"ResponseHeaders"_qs; }
    void fStatus(int32_t s) override { calls << u"Status "_qs + QString::number(s); }
    void fOnBeginReceive(int32_t n) override { calls << u"BeginReceive "_qs + QString::number(n); }
    void fOnReceiving(int32_t n, int32_t r) override
    {
        calls << u"Receiving "_qs + QString::number(r) + u'/' + QString::number(n);
    }
    void fOnReceiveComplete() override { calls << u"ReceiveComplete"_qs; }
    void fResponseBody(const QByteArray& b) override
    {
        body = b;
        calls << u"ResponseBody"_qs;
    }
    void fOnError(int32_t n, const QString&) override { calls << u"Error "_qs + QString::number(n); }
    void fOnClose() override { calls << u"Close"_qs; }
};

}  // namespace testsupport
