// The server on loopback: start and stop with their notifications, a busy
// port, the port while running, servlets in order, an empty pool.

#include "ServerTestSupport.h"

#include "keelbase/client/pXMLHTTP.h"
#include "keelbase/server/pSckListener.h"
#include "platform/Error.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace {

using keelbase::HTTPServer;
using keelbase::NetHost;
using pw::Ref;

class LoggingListener : public keelbase::IHTTPServerEventListener {
public:
    LoggingListener(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}
    void BeforeStart() override { log_ << name_ + u".BeforeStart"_qs; }
    void Starting() override { log_ << name_ + u".Starting"_qs; }
    void Started() override { log_ << name_ + u".Started"_qs; }
    void BeforeStop() override { log_ << name_ + u".BeforeStop"_qs; }
    void Stopping() override { log_ << name_ + u".Stopping"_qs; }
    void Stopped() override { log_ << name_ + u".Stopped"_qs; }

private:
    QString name_;
    QStringList& log_;
};

// A server registered on a fresh port of the loopback address; unregistered at the end.
struct ServerRig {
    testsupport::ScopedCoreApp app;
    QTemporaryDir home;
    Ref<HTTPServer> server;
    ServerRig()
    {
        server = pw::refCast<HTTPServer>(NetHost::current().AddHTTPServer(u"Main"_qs, 0, QString(), QString()));
        server->LetPort(0);
    }
    ~ServerRig()
    {
        NetHost& host = NetHost::current();
        while (!host.servers().empty()) host.RemoveServer(pw::Variant(int32_t(0)));
    }
    int32_t port() { return server->fListener()->LocalPort(); }
    // Starts the server with one servlet that answers "ok".
    void startAnswering()
    {
        server->AddServlet(pw::makeRef<testsupport::RecordingServlet>());
        server->Start();
    }
};

// Sockets of the thread's pool held as a client would hold them, given back at the end.
struct PoolTaken {
    NetHost& host = NetHost::current();
    std::vector<Ref<keelbase::Winsock>> sockets;
    explicit PoolTaken(int32_t left) { takeUntil(left); }
    ~PoolTaken() { giveBack(); }
    // Takes sockets until left are free.
    void takeUntil(int32_t left)
    {
        while (host.GetFreeCount() > left) sockets.push_back(host.GetSocket());
    }
    void giveBack()
    {
        for (const Ref<keelbase::Winsock>& socket : sockets) host.GiveBackSocket(socket);
        sockets.clear();
    }
};

// Sends the request on a new loopback connection and answers what came back until the server closed.
QByteArray fetch(int32_t port, const QByteArray& request)
{
    QTcpSocket client;
    client.connectToHost(u"127.0.0.1"_qs, quint16(port));
    testsupport::waitFor([&] {
        return client.state() == QAbstractSocket::ConnectedState || client.state() == QAbstractSocket::UnconnectedState;
    });
    if (client.state() != QAbstractSocket::ConnectedState) return {};
    client.write(request);
    QByteArray reply;
    testsupport::waitFor([&] {
        reply += client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState;
    });
    return reply + client.readAll();
}

TEST(HTTPServer, StartAndStopTellTheListenersInOrder)
{
    ServerRig rig;
    QStringList log;
    rig.server->AddEventListener(pw::makeRef<LoggingListener>(u"A"_qs, log));
    rig.server->AddEventListener(pw::makeRef<LoggingListener>(u"B"_qs, log));
    rig.server->Start();
    EXPECT_TRUE(rig.server->IsOnWork());
    rig.server->Start();  // does nothing
    EXPECT_EQ(log, (QStringList{u"A.BeforeStart"_qs, u"B.BeforeStart"_qs, u"A.Starting"_qs, u"B.Starting"_qs,
                                u"A.Started"_qs, u"B.Started"_qs}));
    log.clear();
    rig.server->StopIt();
    rig.server->StopIt();
    EXPECT_EQ(log, (QStringList{u"A.BeforeStop"_qs, u"B.BeforeStop"_qs, u"A.Stopping"_qs, u"B.Stopping"_qs,
                                u"A.Stopped"_qs, u"B.Stopped"_qs}));
    EXPECT_EQ(rig.server->AcitveConnectionsCount(), 0);
    EXPECT_EQ(rig.server->GetSizeOfMemoryInUse(), 0.0);
    EXPECT_EQ(rig.server->Info(), u"QoIIS v1.0"_qs);
}

TEST(HTTPServer, ABusyPortRaisesFromStartAndKeepsThePool)
{
    ServerRig rig;
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    rig.server->LetPort(taken.serverPort());
    QStringList log;
    rig.server->AddEventListener(pw::makeRef<LoggingListener>(u"A"_qs, log));
    NetHost::current().InitialSocketsPool(50);
    const int32_t free = NetHost::current().GetFreeCount();
    try {
        rig.server->Start();
        ADD_FAILURE() << "Start on a busy port did not raise";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.source(), u"HttpServer.Start"_qs);
        EXPECT_EQ(e.number(), 10048);
    }
    EXPECT_EQ(NetHost::current().GetFreeCount(), free);
    EXPECT_FALSE(rig.server->IsOnWork());
    EXPECT_EQ(log, (QStringList{u"A.BeforeStart"_qs, u"A.Starting"_qs}));
}

TEST(HTTPServer, ThePortCannotChangeWhileRunning)
{
    ServerRig rig;
    rig.server->Start();
    try {
        rig.server->LetPort(8080);
        ADD_FAILURE() << "no error";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 1500);
        EXPECT_EQ(e.source(), u"HttpServer.Port(Let)"_qs);
        EXPECT_EQ(e.description(), u"Server已经启动，不能设置监听端口"_qs);
    }
    rig.server->StopIt();
    rig.server->LetPort(8080);
    EXPECT_EQ(rig.server->Port(), 8080);
}

TEST(HTTPServer, ServletsAreCalledInOrderOverLoopback)
{
    ServerRig rig;
    QStringList log;
    auto s1 = pw::makeRef<testsupport::RecordingServlet>(u"S1"_qs, &log);
    s1->answer = nullptr;
    auto s2 = pw::makeRef<testsupport::RecordingServlet>(u"S2"_qs, &log);
    rig.server->AddServlet(s1);
    rig.server->AddServlet(s2);
    rig.server->Start();
    const QByteArray reply = fetch(rig.port(), testsupport::httpGet("/page?x=1"));
    EXPECT_TRUE(reply.startsWith("HTTP/1.0 200 OK\r\n")) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith("\r\n\r\nok\r\n"));
    EXPECT_EQ(log, (QStringList{u"S1.Get"_qs, u"S1.Request"_qs, u"S2.Get"_qs, u"S2.Request"_qs}));
    log.clear();
    fetch(rig.port(), testsupport::httpPost("/form", "a=1"));
    EXPECT_EQ(log, (QStringList{u"S1.Post"_qs, u"S1.Request"_qs, u"S2.Post"_qs, u"S2.Request"_qs}));
    EXPECT_EQ(rig.server->GetServletNames().array().get(1).toString(), u"S2"_qs);
    EXPECT_EQ(rig.server->IndexOfServlet(pw::Variant(u"s2"_qs)), 1);
    // Connections end and give their sockets back.
    EXPECT_TRUE(testsupport::waitFor([&] { return rig.server->fListener()->connections().empty(); }));
}

TEST(HTTPServer, WithThePoolEmptyAFurtherClientIsClosedAndOthersGoOn)
{
    ServerRig rig;
    // The servlet keeps the first response, so its connection is busy with a whole request.
    auto servlet = pw::makeRef<testsupport::RecordingServlet>();
    Ref<keelbase::HTTPResponse> kept;
    servlet->answer = [&](keelbase::HTTPRequest&, keelbase::HTTPResponse& response) {
        kept = Ref<keelbase::HTTPResponse>(&response);
    };
    rig.server->AddServlet(servlet);
    rig.server->Start();
    NetHost& host = NetHost::current();
    // All but one socket taken: one connection gets it, the next finds none.
    PoolTaken taken(1);
    QTcpSocket held;
    held.connectToHost(u"127.0.0.1"_qs, quint16(rig.port()));
    ASSERT_TRUE(testsupport::waitFor([&] { return rig.server->fListener()->connections().size() == 1; }));
    EXPECT_EQ(host.GetFreeCount(), 0);
    held.write(testsupport::httpGet("/"));
    ASSERT_TRUE(testsupport::waitFor([&] { return bool(kept); }));
    EXPECT_EQ(fetch(rig.port(), testsupport::httpGet("/")), QByteArray());
    EXPECT_EQ(rig.server->fListener()->connections().size(), 1u);
    kept->LetBuffer(true);
    kept->WriteString(u"ok"_qs);
    kept->EndIt();
    QByteArray reply;
    EXPECT_TRUE(testsupport::waitFor([&] {
        reply += held.readAll();
        return reply.endsWith("ok\r\n");
    }));
    taken.giveBack();
    const int32_t freeBeforeStop = host.GetFreeCount();
    rig.server->StopIt();
    EXPECT_GE(host.GetFreeCount(), freeBeforeStop + 1);
}

// With the pool full of connections that have not sent a whole request
// header, a new client is served: the one that has waited longest (idle, or
// sending its header a byte at a time) is closed to make room.
TEST(HTTPServer, WithThePoolFullOfSlowPeersANewClientIsServed)
{
    ServerRig rig;
    rig.startAnswering();
    NetHost& host = NetHost::current();
    PoolTaken taken(2);
    QTcpSocket idle, slow;
    idle.connectToHost(u"127.0.0.1"_qs, quint16(rig.port()));
    ASSERT_TRUE(testsupport::waitFor([&] { return rig.server->fListener()->connections().size() == 1; }));
    slow.connectToHost(u"127.0.0.1"_qs, quint16(rig.port()));
    ASSERT_TRUE(testsupport::waitFor([&] { return rig.server->fListener()->connections().size() == 2; }));
    slow.write("GET / HT");
    ASSERT_TRUE(testsupport::waitFor([&] {
        const auto& live = rig.server->fListener()->connections();
        return std::any_of(live.begin(), live.end(), [](const Ref<keelbase::pSckData>& c) {
            return c->messageState() == keelbase::pSckData::kHeader;
        });
    }));
    EXPECT_EQ(host.GetFreeCount(), 0);
    EXPECT_TRUE(fetch(rig.port(), testsupport::httpGet("/")).endsWith("ok\r\n"));
    // The idle one, accepted first, made room; the slow one goes on.
    EXPECT_TRUE(testsupport::waitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(slow.state(), QAbstractSocket::ConnectedState);
    slow.write("TP/1.0\r\n\r\n");
    QByteArray reply;
    EXPECT_TRUE(testsupport::waitFor([&] {
        reply += slow.readAll();
        return reply.endsWith("ok\r\n");
    }));
}

// A blocking loopback connection made without the event loop: the kernel
// completes it, and the server sees it only when its loop next runs.
int connectedBehindTheLoop(int32_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A client whose whole request came with its connect is served even when
// the pool is full and newcomers arrive in the same turn of the event loop
// behind it: each newcomer makes room by closing a connection without a
// whole request, and the client's is read as it is accepted.
TEST(HTTPServer, ARequestThatCameWithItsConnectIsNotShedForNewcomersBehindIt)
{
    ServerRig rig;
    rig.startAnswering();
    PoolTaken taken(2);
    std::vector<int> peers;
    const auto closePeers = qScopeGuard([&] {
        for (int fd : peers) ::close(fd);
    });
    for (int i = 0; i < 2; ++i) peers.push_back(connectedBehindTheLoop(rig.port()));
    ASSERT_TRUE(testsupport::waitFor([&] { return rig.server->fListener()->connections().size() == 2; }));
    const int client = connectedBehindTheLoop(rig.port());
    peers.push_back(client);
    const QByteArray request = testsupport::httpGet("/");
    ASSERT_EQ(::send(client, request.constData(), size_t(request.size()), 0), request.size());
    for (int i = 0; i < 2; ++i) peers.push_back(connectedBehindTheLoop(rig.port()));
    ASSERT_TRUE(std::all_of(peers.begin(), peers.end(), [](int fd) { return fd >= 0; }));
    QByteArray reply;
    ASSERT_TRUE(testsupport::waitFor([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) reply.append(buffer, n);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }));
    EXPECT_TRUE(reply.startsWith("HTTP/1.0 200 ")) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith("ok\r\n"));
}

// Reads what came on a blocking loopback connection until the server closed it.
QByteArray readToEnd(int fd)
{
    QByteArray reply;
    testsupport::waitFor([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) reply.append(buffer, n);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    });
    return reply;
}

// A client accepted before its request came is the oldest waiting
// connection once newer ones arrive; when its request is in by the time a
// newcomer needs its socket, it is read and served, and the newcomer that
// waits longest after it makes room instead. Half a header still makes room.
TEST(HTTPServer, ARequestThatCameAfterItsAcceptIsReadBeforeItsConnectionIsShed)
{
    struct Case {
        const char* sent;
        bool served;
    };
    for (const Case& c : {Case{"GET / HTTP/1.0\r\n\r\n", true}, Case{"GET / HT", false}}) {
        SCOPED_TRACE(c.sent);
        ServerRig rig;
        rig.startAnswering();
        NetHost& host = NetHost::current();
        PoolTaken taken(2);
        std::vector<int> peers;
        const auto closePeers = qScopeGuard([&] {
            for (int fd : peers) ::close(fd);
        });
        const auto accepted = [&](size_t n) {
            return testsupport::waitFor([&] { return rig.server->fListener()->connections().size() == n; });
        };
        const int idle = connectedBehindTheLoop(rig.port());
        peers.push_back(idle);
        ASSERT_TRUE(accepted(1));
        const int client = connectedBehindTheLoop(rig.port());
        peers.push_back(client);
        ASSERT_TRUE(accepted(2));
        ASSERT_EQ(host.GetFreeCount(), 0);
        // Two newcomers, then the client's request, all in one turn of the
        // server's loop: the newcomers are offered first.
        const int first = connectedBehindTheLoop(rig.port());
        const int second = connectedBehindTheLoop(rig.port());
        peers.push_back(first);
        peers.push_back(second);
        ASSERT_TRUE(idle >= 0 && client >= 0 && first >= 0 && second >= 0);
        ASSERT_EQ(::send(client, c.sent, std::strlen(c.sent), 0), ssize_t(std::strlen(c.sent)));
        const QByteArray reply = readToEnd(client);
        if (c.served) {
            EXPECT_TRUE(reply.startsWith("HTTP/1.0 200 ")) << reply.toStdString();
            EXPECT_TRUE(reply.endsWith("ok\r\n"));
            // The first newcomer, waiting longest after the client, made room for the second.
            EXPECT_TRUE(readToEnd(first).isEmpty());
        } else {
            EXPECT_TRUE(reply.isEmpty());
        }
        EXPECT_TRUE(readToEnd(idle).isEmpty());
        EXPECT_TRUE(accepted(c.served ? 1 : 2));
    }
}

// The pool is the thread's, shared by all its servers: idle connections to
// one server that fill it do not shut out another server on the same
// thread, whose newcomers shed the flood's longest-waiting connection.
TEST(HTTPServer, AFloodOfIdleConnectionsToOneServerDoesNotShutOutAnotherOnTheSameThread)
{
    ServerRig rig;
    rig.startAnswering();
    NetHost& host = NetHost::current();
    const auto other = pw::refCast<HTTPServer>(host.AddHTTPServer(u"Other"_qs, 0, QString(), QString()));
    other->LetPort(0);
    other->AddServlet(pw::makeRef<testsupport::RecordingServlet>());
    other->Start();
    std::vector<int> peers;
    const auto closePeers = qScopeGuard([&] {
        for (int fd : peers) ::close(fd);
    });
    // More idle peers than the pool has room for.
    const int flood = host.GetFreeCount() + 16;
    for (int i = 0; i < flood; ++i) peers.push_back(connectedBehindTheLoop(rig.port()));
    ASSERT_TRUE(std::all_of(peers.begin(), peers.end(), [](int fd) { return fd >= 0; }));
    constexpr int kRequests = 20;
    int answered = 0;
    for (int i = 0; i < kRequests; ++i) {
        // One more idle peer takes the socket the last answer gave back: the pool is full again.
        peers.push_back(connectedBehindTheLoop(rig.port()));
        ASSERT_GE(peers.back(), 0);
        ASSERT_TRUE(testsupport::waitFor([&] { return host.GetFreeCount() == 0; }));
        if (fetch(other->fListener()->LocalPort(), testsupport::httpGet("/")).endsWith("ok\r\n")) ++answered;
    }
    EXPECT_EQ(answered, kRequests);
    EXPECT_TRUE(other->fListener()->connections().empty());
}

// A client's own outgoing connection is never shed: a server's newcomer
// sheds the server's idle connection although the client's has waited
// longer, and with none left is closed at once; the client's request goes on.
TEST(HTTPServer, AClientsOwnConnectionIsNotShedForAServersNewcomer)
{
    ServerRig rig;
    rig.startAnswering();
    QTcpServer peer;  // answers the client only when the test says
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
    auto client = pw::makeRef<keelbase::pXMLHTTP>();
    ASSERT_TRUE(client->OpenIt(keelbase::pXMLHTTP::kGet, u"http://127.0.0.1:%1/x"_qs.arg(peer.serverPort()), true));
    client->Send();
    QTcpSocket* asked = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        if (!asked) asked = peer.nextPendingConnection();
        return asked && asked->bytesAvailable() > 0;
    }));
    PoolTaken taken(1);
    std::vector<int> peers;
    const auto closePeers = qScopeGuard([&] {
        for (int fd : peers) ::close(fd);
    });
    const int idle = connectedBehindTheLoop(rig.port());
    peers.push_back(idle);
    ASSERT_GE(idle, 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return rig.server->fListener()->connections().size() == 1; }));
    ASSERT_EQ(taken.host.GetFreeCount(), 0);
    EXPECT_TRUE(fetch(rig.port(), testsupport::httpGet("/")).endsWith("ok\r\n"));
    EXPECT_TRUE(testsupport::waitFor([&] { return rig.server->fListener()->connections().empty(); }));
    // The pool full again with none of the server's connections: nothing may be shed.
    taken.takeUntil(0);
    EXPECT_EQ(fetch(rig.port(), testsupport::httpGet("/")), QByteArray());
    EXPECT_TRUE(client->IsConnected());
    asked->write("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi");
    ASSERT_TRUE(testsupport::waitFor([&] { return client->ReadyState() == 4; }));
    EXPECT_EQ(client->Status(), 200);
    EXPECT_EQ(client->ResponseText(), u"hi"_qs);
}

// One budget for all the server's connections: a body reserves its whole
// length as it begins, so a second that would pass the budget beside the
// first is refused with 503 while the first completes.
TEST(HTTPServer, OneMemoryBudgetSpansAllConnections)
{
    ServerRig rig;
    rig.server->AddServlet(pw::makeRef<testsupport::RecordingServlet>());
    rig.server->limits().memoryBudgetBytes = 100000;  // a body of 20000 costs about four times that
    rig.server->LetMinContentSizeForCache(0);         // every body in memory
    rig.server->Start();
    const QByteArray head = "POST /f HTTP/1.0\r\nContent-Length: 20000\r\n\r\n";
    QTcpSocket first;
    first.connectToHost(u"127.0.0.1"_qs, quint16(rig.port()));
    ASSERT_TRUE(testsupport::waitFor([&] { return first.state() == QAbstractSocket::ConnectedState; }));
    first.write(head + QByteArray(100, 'a'));
    ASSERT_TRUE(testsupport::waitFor([&] {
        const auto& live = rig.server->fListener()->connections();
        return live.size() == 1 && live[0]->messageState() == keelbase::pSckData::kBody;
    }));
    EXPECT_TRUE(fetch(rig.port(), head + QByteArray(20000, 'b')).startsWith("HTTP/1.0 503 "));
    first.write(QByteArray(19900, 'a'));
    QByteArray reply;
    EXPECT_TRUE(testsupport::waitFor([&] {
        reply += first.readAll();
        return reply.endsWith("ok\r\n");
    }));
    EXPECT_TRUE(reply.startsWith("HTTP/1.0 200 "));
}

TEST(HTTPServer, MemoryInUseCountsTheBytesHeldByWorkingConnections)
{
    ServerRig rig;
    rig.server->Start();
    // Two requests under way, 1536 and 512 bytes of them received, their bodies held in memory.
    const QByteArray head = "POST /f HTTP/1.0\r\nContent-Length: 10000\r\n\r\n";
    QTcpSocket first, second;
    for (QTcpSocket* client : {&first, &second}) client->connectToHost(u"127.0.0.1"_qs, quint16(rig.port()));
    ASSERT_TRUE(testsupport::waitFor([&] { return rig.server->fListener()->connections().size() == 2; }));
    first.write(head + QByteArray(1536 - head.size(), 'x'));
    second.write(head + QByteArray(512 - head.size(), 'y'));
    EXPECT_TRUE(testsupport::waitFor([&] { return rig.server->GetSizeOfMemoryInUse() == 2.0; }))
        << rig.server->GetSizeOfMemoryInUse();
    EXPECT_EQ(pw::makeRef<keelbase::HTTPContext>()->GetSizeOfMemoryInUse(), 2.0);  // any context, the one host
    EXPECT_EQ(rig.server->AcitveConnectionsCount(), 2);
    rig.server->StopIt();
    EXPECT_EQ(rig.server->GetSizeOfMemoryInUse(), 0.0);
}

// A loopback client that reads its answer at a pace of its own: a small
// receive buffer, at most `step` bytes taken per turn and a pause between
// turns, the server's event loop running in between.
class PacedReader {
public:
    PacedReader(int32_t port, const QByteArray& request)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 16 * 1024;  // set before the connect, so the window it offers stays small
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::send(fd_, request.constData(), size_t(request.size()), 0) != request.size())
            ended_ = true;
    }
    ~PacedReader() { ::close(fd_); }
    PacedReader(const PacedReader&) = delete;
    PacedReader& operator=(const PacedReader&) = delete;

    // Takes what comes, at most step bytes a turn, until the connection ends
    // or until bytes are in (answers whether it ended).
    bool read(qsizetype step, int pauseMs, qsizetype until = -1)
    {
        const QDeadlineTimer deadline(120000);  // a bound on a stuck test, not a speed goal
        while (!ended_ && (until < 0 || got_.size() < until) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(pauseMs);
            QByteArray buffer(step, Qt::Uninitialized);
            const ssize_t n = ::recv(fd_, buffer.data(), size_t(step), MSG_DONTWAIT);
            if (n > 0)
                got_.append(buffer.constData(), n);
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                ended_ = true;
        }
        return ended_;
    }
    const QByteArray& got() const { return got_; }
    // The body after the header block.
    QByteArray body() const
    {
        const qsizetype end = got_.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : got_.mid(end + 4);
    }

private:
    int fd_ = -1;
    bool ended_ = false;
    QByteArray got_;
};

// Bytes that show where a piece went missing or came twice.
QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return bytes;
}

// Sets the linger of every free control of the thread's pool: how long a
// connection the server closes may still send what it had queued.
void letFreeSocketsLinger(int32_t ms)
{
    NetHost& host = NetHost::current();
    host.InitialSocketsPool(NetHost::kDefaultPoolSize);
    std::vector<Ref<keelbase::Winsock>> all;
    while (host.GetFreeCount() > 0) all.push_back(host.GetSocket());
    for (const Ref<keelbase::Winsock>& socket : all) {
        socket->LetCloseLingerMs(ms);
        host.GiveBackSocket(socket);
    }
}

// A big answer read steadily but slowly outlasts the reply time-out many
// times over and still arrives whole: once it is going out, the time-out
// counts from the peer's last progress. File sends straight from the file
// (whole and ranged) and a servlet's queued answer alike.
TEST(HTTPServer, ASlowSteadyReaderGetsAWholeAnswerThatOutlastsTheReplyTimeOut)
{
    const QByteArray file = patterned(6 * 1024 * 1024);
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray body;
    };
    const qsizetype from = 1000, last = file.size() - 1001;
    for (const Case& c : {
             Case{"whole file", testsupport::httpGet("/big.bin"), file},
             Case{"range",
                  testsupport::httpGet("/big.bin", "Range: bytes=" + QByteArray::number(from) + "-" +
                                                       QByteArray::number(last) + "\r\n"),
                  file.mid(from, last - from + 1)},
             Case{"servlet", "GET /servlet?x=1 HTTP/1.0\r\n\r\n", file},
         }) {
        ServerRig rig;
        QFile big(rig.home.filePath(u"big.bin"_qs));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.write(file) == file.size());
        big.close();
        rig.server->LetHomePath(rig.home.path());
        auto servlet = pw::makeRef<testsupport::RecordingServlet>();
        servlet->answer = [&](keelbase::HTTPRequest&, keelbase::HTTPResponse& response) {
            response.LetBuffer(true);
            response.BinaryWrite(pw::Variant::fromBytes(file));
            response.EndIt();
        };
        rig.server->AddServlet(servlet);
        rig.server->limits().replyTimeoutMs = 300;
        // A cut answer would otherwise still go out from the queue after the close.
        letFreeSocketsLinger(100);
        rig.server->Start();
        PacedReader reader(rig.port(), c.request);
        // 32 KiB each 5 ms at most: the answer takes well over a second.
        EXPECT_TRUE(reader.read(32 * 1024, 5)) << c.name;
        EXPECT_TRUE(reader.got().startsWith("HTTP/1.0 20")) << c.name;
        const QByteArray body = reader.body();
        EXPECT_GE(body.size(), c.body.size()) << c.name;
        EXPECT_TRUE(body.left(c.body.size()) == c.body) << c.name << ": " << body.size() << " bytes";
        rig.server->StopIt();
        letFreeSocketsLinger(pw::net::SocketControl::kCloseLingerMs);
    }
}

// A peer that stops taking the answer is still cut off by the reply
// time-out; what it then reads is short and ends.
TEST(HTTPServer, AReaderThatStopsIsCutOffByTheReplyTimeOut)
{
    const QByteArray file = patterned(6 * 1024 * 1024);
    ServerRig rig;
    QFile big(rig.home.filePath(u"big.bin"_qs));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.write(file) == file.size());
    big.close();
    rig.server->LetHomePath(rig.home.path());
    rig.server->limits().replyTimeoutMs = 300;
    rig.server->Start();
    PacedReader reader(rig.port(), testsupport::httpGet("/big.bin"));
    ASSERT_FALSE(reader.read(32 * 1024, 1, 64 * 1024));
    EXPECT_TRUE(testsupport::waitFor([&] { return rig.server->fListener()->connections().empty(); }));
    EXPECT_TRUE(reader.read(1024 * 1024, 0));
    EXPECT_LT(reader.body().size(), file.size());
}

TEST(HTTPServer, HomePathAndHomePage)
{
    ServerRig rig;
    const QString home = rig.home.path();
    rig.server->LetHomePath(home);
    EXPECT_EQ(rig.server->HomePath(), home + u'/');
    QFile page(home + u"/index.htm"_qs);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    rig.server->LetHomePage(u"\\index.htm"_qs);
    EXPECT_EQ(rig.server->HomePage(), u"index.htm"_qs);
    EXPECT_EQ(rig.server->DefaultPage(), home + u"/index.htm"_qs);
    rig.server->LetHomePage(u"missing.htm"_qs);
    EXPECT_EQ(rig.server->HomePage(), u"index.htm"_qs);
    rig.server->LetHomePath(home + u"/missing"_qs);
    EXPECT_EQ(rig.server->HomePath(), home + u'/');
    rig.server->LetHomePath(QString());
    EXPECT_EQ(rig.server->HomePath(), QString());
    EXPECT_EQ(rig.server->HomePage(), QString());
}

}  // namespace

namespace {

TEST(pSckListener, ThreeClientsThreeSocketsAndCloseItEndsThemAllOnce)
{
    ServerRig rig;
    NetHost& host = NetHost::current();
    host.InitialSocketsPool(NetHost::kDefaultPoolSize);
    const int32_t freeAtFirst = host.GetFreeCount();
    rig.server->Start();
    Ref<keelbase::pSckListener> listener = rig.server->fListener();
    QTcpSocket clients[3];
    for (int i = 0; i < 3; ++i) {
        clients[i].connectToHost(u"127.0.0.1"_qs, quint16(rig.port()));
        ASSERT_TRUE(testsupport::waitFor([&] { return listener->connections().size() == size_t(i + 1); }));
    }
    // Each on its own socket, the listener on one more.
    EXPECT_EQ(host.GetFreeCount(), freeAtFirst - 4);
    std::set<keelbase::ISocketLink*> sockets;
    for (const Ref<keelbase::pSckData>& c : listener->connections()) sockets.insert(c->fSocket().get());
    EXPECT_EQ(sockets.size(), 3u);
    EXPECT_EQ(listener->fConnectedCount(), 3);
    EXPECT_EQ(listener->fInUseCount(), 3);

    listener->CloseIt();
    EXPECT_TRUE(listener->connections().empty());
    EXPECT_EQ(listener->fConnectedCount(), 0);
    EXPECT_EQ(host.GetFreeCount(), freeAtFirst);
    for (QTcpSocket& client : clients)
        EXPECT_TRUE(testsupport::waitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    listener->CloseIt();
    EXPECT_EQ(host.GetFreeCount(), freeAtFirst) << "a second CloseIt gives nothing back twice";
}

// An ended connection's engine serves the next connection, which starts
// afresh: nothing of a request its peer left half-sent stays behind.
TEST(pSckListener, AnEndedConnectionsEngineServesTheNextAsNew)
{
    ServerRig rig;
    auto servlet = pw::makeRef<testsupport::RecordingServlet>();
    std::vector<keelbase::pSckData*> engines;
    QStringList seen;
    servlet->answer = [&](keelbase::HTTPRequest& rq, keelbase::HTTPResponse& rs) {
        engines.push_back(rig.server->fListener()->connections().at(0).get());
        seen << rq.Path() + u' ' + rq.Headers()->Item(pw::Variant(u"X-Left"_qs));
        rs.WriteString(rq.Path());
        rs.EndIt();
    };
    rig.server->AddServlet(servlet);
    rig.server->Start();
    Ref<keelbase::pSckListener> listener = rig.server->fListener();
    EXPECT_TRUE(fetch(rig.port(), testsupport::httpGet("/first")).endsWith("\r\n\r\n/first\r\n"));
    ASSERT_TRUE(testsupport::waitFor([&] { return listener->connections().empty(); }));
    {
        QTcpSocket half;
        half.connectToHost(u"127.0.0.1"_qs, quint16(rig.port()));
        ASSERT_TRUE(testsupport::waitFor([&] { return listener->connections().size() == 1; }));
        half.write("GET /half HTTP/1.0\r\nX-Left: half\r\n");
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return listener->connections().at(0)->messageState() == keelbase::pSckData::kHeader; }));
        half.abort();
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return listener->connections().empty(); }));
    EXPECT_TRUE(fetch(rig.port(), testsupport::httpGet("/second")).endsWith("\r\n\r\n/second\r\n"));
    EXPECT_EQ(seen, (QStringList{u"/first "_qs, u"/second "_qs}));
    ASSERT_EQ(engines.size(), 2u);
    EXPECT_EQ(engines[0], engines[1]);
    rig.server->StopIt();
}

TEST(pSckListener, ABodyGoingToAFileIsNotCountedInMemory)
{
    ServerRig rig;
    rig.server->LetMinContentSizeForCache(5000);
    rig.server->Start();
    Ref<keelbase::pSckListener> listener = rig.server->fListener();
    const QByteArray spooled = "POST /f HTTP/1.0\r\nContent-Length: 10000\r\n\r\n";
    const QByteArray held = "POST /f HTTP/1.0\r\nContent-Length: 4000\r\n\r\n";
    QTcpSocket first, second;
    for (QTcpSocket* client : {&first, &second}) client->connectToHost(u"127.0.0.1"_qs, quint16(rig.port()));
    ASSERT_TRUE(testsupport::waitFor([&] { return listener->connections().size() == 2; }));
    first.write(spooled + QByteArray(1536 - spooled.size(), 'x'));
    second.write(held + QByteArray(512 - held.size(), 'y'));
    EXPECT_TRUE(testsupport::waitFor([&] {
        int32_t inFile = 0;
        for (const Ref<keelbase::pSckData>& c : listener->connections()) inFile += c->MemoryType();
        return inFile == 1 && listener->fMemoryInUse() == 0.5;
    })) << listener->fMemoryInUse();
    rig.server->StopIt();
}

}  // namespace
