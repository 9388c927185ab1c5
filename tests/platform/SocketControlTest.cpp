// The socket control on loopback: its events, states and sends.

#include "platform/net/SocketControl.h"

#include "../support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

using pw::Ref;
using pw::net::SocketControl;

// Runs the event loop until done() holds; false when it never does within
// a bound far above any normal run.
bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One control and what it raised.
struct Probe {
    Ref<SocketControl> control = pw::makeRef<SocketControl>();
    QStringList events;
    QByteArray received;
    std::vector<pw::Args> arguments;
    std::function<void(const QString&, pw::Args&)> also;

    Probe()
    {
        control->eventSource().connect([this](const QString& event, pw::Args& args) {
            events << event;
            arguments.push_back(args);
            if (event == u"DataArrival") received += control->read();
            if (also) also(event, args);
        });
    }
    int count(const QString& event) const { return int(events.count(event)); }
};

// A listener on a free loopback port whose requests the server probe accepts.
struct Pair {
    Probe listener, server, client;

    Pair()
    {
        listener.also = [this](const QString& event, pw::Args& args) {
            if (event == u"ConnectionRequest") server.control->Accept(args[0].toLong());
        };
        listener.control->LetLocalPort(0);
        listener.control->Listen();
        client.control->LetRemoteHost(QStringLiteral("127.0.0.1"));
        client.control->LetRemotePort(listener.control->LocalPort());
        client.control->Connect();
    }
    bool connected()
    {
        return waitFor(
            [&] { return client.count(u"Connect"_qs) == 1 && server.control->State() == SocketControl::sckConnected; });
    }
};

class SocketControlTest : public ::testing::Test {
protected:
    testsupport::ScopedCoreApp app;
};

TEST_F(SocketControlTest, ListensAcceptsAndReportsThePeer)
{
    Pair pair;
    EXPECT_EQ(pair.listener.control->State(), SocketControl::sckListening);
    EXPECT_GT(pair.listener.control->LocalPort(), 0);
    ASSERT_TRUE(pair.connected());
    EXPECT_EQ(pair.client.control->State(), SocketControl::sckConnected);
    EXPECT_EQ(pair.server.control->RemoteHost(), u"127.0.0.1"_qs);
    EXPECT_EQ(pair.server.control->RemoteHostIP(), u"127.0.0.1"_qs);
    EXPECT_EQ(pair.listener.count(u"ConnectionRequest"_qs), 1);
}

TEST_F(SocketControlTest, DataArrivesInPiecesAndInOrder)
{
    Pair pair;
    ASSERT_TRUE(pair.connected());
    pair.client.control->SendData(pw::Variant::fromBytes("GET / HTTP/1.0\r\n"));
    ASSERT_TRUE(waitFor([&] { return pair.server.received.size() == 16; }));
    pair.client.control->SendData(pw::Variant::fromBytes("\r\n"));
    ASSERT_TRUE(waitFor([&] { return pair.server.received.size() == 18; }));
    EXPECT_EQ(pair.server.received, QByteArray("GET / HTTP/1.0\r\n\r\n"));
    EXPECT_GE(pair.server.count(u"DataArrival"_qs), 2);
    for (qsizetype i = 0; i < pair.server.events.size(); ++i) {
        if (pair.server.events[i] == u"DataArrival") {
            EXPECT_GT(pair.server.arguments[size_t(i)][0].toLong(), 0);
        }
    }
}

TEST_F(SocketControlTest, ProgressThenOneSendCompletePerDrain)
{
    Pair pair;
    ASSERT_TRUE(pair.connected());
    const QByteArray big(4 << 20, 'x');
    for (int drain = 1; drain <= 2; ++drain) {
        pair.server.control->SendData(pw::Variant::fromBytes(big));
        ASSERT_TRUE(waitFor([&] { return pair.client.received.size() == drain * big.size(); }));
        ASSERT_TRUE(waitFor([&] { return pair.server.count(u"SendComplete"_qs) == drain; }));
        // Nothing more to come for this drain.
        QCoreApplication::processEvents();
        EXPECT_EQ(pair.server.count(u"SendComplete"_qs), drain);
    }
    const qsizetype firstProgress = pair.server.events.indexOf(u"SendProgress"_qs);
    ASSERT_GE(firstProgress, 0);
    EXPECT_LT(firstProgress, pair.server.events.indexOf(u"SendComplete"_qs));
    // The last progress before each SendComplete has nothing left queued.
    const qsizetype lastComplete = pair.server.events.lastIndexOf(u"SendComplete"_qs);
    const pw::Args& last = pair.server.arguments[size_t(lastComplete - 1)];
    EXPECT_EQ(pair.server.events[lastComplete - 1], u"SendProgress"_qs);
    EXPECT_EQ(last[0].toLong(), 2 * big.size());
    EXPECT_EQ(last[1].toLong(), 0);
}

TEST_F(SocketControlTest, CloseComesFromThePeerOnly)
{
    Pair pair;
    ASSERT_TRUE(pair.connected());
    pair.server.control->Close();
    EXPECT_EQ(pair.server.control->State(), SocketControl::sckClosed);
    ASSERT_TRUE(waitFor([&] { return pair.client.count(u"Close"_qs) == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(pair.server.count(u"Close"_qs), 0);
    EXPECT_EQ(pair.client.count(u"Error"_qs), 0);
    pair.server.control->Close();  // harmless when closed
    pair.client.control->Close();
    EXPECT_EQ(pair.client.control->State(), SocketControl::sckClosed);
    EXPECT_EQ(pair.client.count(u"Close"_qs), 1);
}

// A close waits for the queued bytes to go out, but a peer that never reads
// them cannot keep the connection: after the linger it is cut.
TEST_F(SocketControlTest, CloseOfAPeerThatNeverReadsEndsAfterTheLinger)
{
    Probe listener, server;
    listener.also = [&](const QString& event, pw::Args& args) {
        if (event == u"ConnectionRequest") server.control->Accept(args[0].toLong());
    };
    listener.control->LetLocalPort(0);
    listener.control->Listen();
    // A plain socket that reads nothing and is never closed here.
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(peer, 0);
    const auto closePeer = qScopeGuard([peer] { ::close(peer); });
    const int small = 4096;
    ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(listener.control->LocalPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(waitFor([&] { return server.control->State() == SocketControl::sckConnected; }));

    server.control->LetCloseLingerMs(200);
    // Far more than the kernel buffers on both sides take.
    server.control->SendData(pw::Variant::fromBytes(QByteArray(32 << 20, 'x')));
    QCoreApplication::processEvents();
    server.control->Close();
    EXPECT_EQ(server.control->State(), SocketControl::sckClosed);
    const auto cut = [peer] {
        pollfd p{peer, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0;
    };
    ASSERT_TRUE(waitFor(cut));
}

// TakenBytes counts what the peer acknowledged, not what went to the kernel:
// a peer that reads nothing has taken no more than its receive buffer, and
// once it has read all, all is taken. Queued bytes and a file range alike.
TEST_F(SocketControlTest, TakenBytesCountsWhatThePeerAcknowledged)
{
    constexpr qsizetype kTotal = 4 << 20;
    QTemporaryDir folder;
    const QString path = folder.filePath(u"f.bin"_qs);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray(kTotal, 'f')) == kTotal);
    }
    for (const bool fromFile : {false, true}) {
        Probe listener, server;
        listener.also = [&](const QString& event, pw::Args& args) {
            if (event == u"ConnectionRequest") server.control->Accept(args[0].toLong());
        };
        listener.control->LetLocalPort(0);
        listener.control->Listen();
        const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(peer, 0);
        const auto closePeer = qScopeGuard([peer] { ::close(peer); });
        const int small = 4096;
        ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        int held = 0;
        socklen_t size = sizeof held;
        ::getsockopt(peer, SOL_SOCKET, SO_RCVBUF, &held, &size);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(listener.control->LocalPort()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_TRUE(waitFor([&] { return server.control->State() == SocketControl::sckConnected; }));

        if (fromFile)
            ASSERT_TRUE(server.control->SendFileRange(path, 0, kTotal));
        else
            server.control->SendData(pw::Variant::fromBytes(QByteArray(kTotal, 'q')));
        ASSERT_TRUE(waitFor([&] { return server.count(u"SendProgress"_qs) > 0; }));
        EXPECT_LE(server.control->TakenBytes(), held) << fromFile;

        qsizetype read = 0;
        ASSERT_TRUE(waitFor([&] {
            char buffer[65536];
            ssize_t n;
            while ((n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) read += n;
            return read == kTotal;
        }));
        EXPECT_TRUE(waitFor([&] { return server.control->TakenBytes() == kTotal; }))
            << fromFile << ": " << server.control->TakenBytes();
    }
}

// A blocking loopback connection made while the event loop waits, with what
// it sends at once.
int connectedWith(int32_t port, const QByteArray& bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, bytes.constData(), size_t(bytes.size()), 0) != bytes.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One control takes connection after connection, each with its own bytes
// and events only; what a peer sent with its connect is read as it is
// accepted, and a peer that sent nothing raises nothing then.
TEST_F(SocketControlTest, ConnectionAfterConnectionWithWhatCameWithTheConnectReadAtOnce)
{
    Probe listener, server;
    QByteArray atAccept;
    listener.also = [&](const QString& event, pw::Args& args) {
        if (event != u"ConnectionRequest") return;
        server.control->Accept(args[0].toLong());
        server.control->ReadWaiting();
        atAccept = server.received;
    };
    listener.control->LetLocalPort(0);
    listener.control->Listen();
    const QByteArray sent[] = {"", "first", "second", "third"};
    for (const QByteArray& hello : sent) {
        SCOPED_TRACE(hello.toStdString());
        server.events.clear();
        server.received.clear();
        const int peer = connectedWith(listener.control->LocalPort(), hello);
        ASSERT_GE(peer, 0);
        const auto closePeer = qScopeGuard([peer] { ::close(peer); });
        ASSERT_TRUE(waitFor([&] { return server.control->State() == SocketControl::sckConnected; }));
        EXPECT_EQ(atAccept, hello);
        if (hello.isEmpty()) {
            EXPECT_TRUE(server.events.isEmpty());
            ASSERT_EQ(::send(peer, "late", 4, 0), 4);
            ASSERT_TRUE(waitFor([&] { return server.received == "late"; }));
        }
        server.control->SendData(pw::Variant::fromBytes("bye " + hello));
        QByteArray got;
        ASSERT_TRUE(waitFor([&] {
            char buffer[64];
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) got.append(buffer, n);
            return got == "bye " + hello;
        }));
        server.control->Close();
        EXPECT_EQ(server.control->State(), SocketControl::sckClosed);
        EXPECT_FALSE(server.events.contains(u"Close"_qs));
        EXPECT_FALSE(server.events.contains(u"Error"_qs));
    }
}

// Bytes that came after the accept, their readiness still queued behind a
// newcomer's request, are read when asked for while that request is handled.
TEST_F(SocketControlTest, ReadWaitingReadsBytesWhoseReadinessIsStillQueued)
{
    Probe listener, server;
    Ref<SocketControl> newcomer = pw::makeRef<SocketControl>();
    QByteArray atNewcomer = "(not asked)";
    listener.also = [&](const QString& event, pw::Args& args) {
        if (event != u"ConnectionRequest") return;
        if (server.control->State() == SocketControl::sckClosed) {
            server.control->Accept(args[0].toLong());
            server.control->ReadWaiting();
            return;
        }
        server.control->ReadWaiting();
        atNewcomer = server.received;
        newcomer->Accept(args[0].toLong());
    };
    listener.control->LetLocalPort(0);
    listener.control->Listen();
    const int first = connectedWith(listener.control->LocalPort(), {});
    ASSERT_GE(first, 0);
    const auto closeFirst = qScopeGuard([first] { ::close(first); });
    ASSERT_TRUE(waitFor([&] { return server.control->State() == SocketControl::sckConnected; }));
    EXPECT_TRUE(server.received.isEmpty());
    // Both while the loop waits: the newcomer is offered first.
    const int second = connectedWith(listener.control->LocalPort(), {});
    ASSERT_GE(second, 0);
    const auto closeSecond = qScopeGuard([second] { ::close(second); });
    ASSERT_EQ(::send(first, "late", 4, 0), 4);
    ASSERT_TRUE(waitFor([&] { return newcomer->State() == SocketControl::sckConnected; }));
    EXPECT_EQ(atNewcomer, QByteArray("late"));
}

// Peers that keep the listening socket's queue full do not hold up the
// connections already accepted: a turn of the event loop takes a bounded
// number of requests, the accepted connection's bytes are read, and the
// rest of the requests follow.
TEST_F(SocketControlTest, ABurstOfRequestsLetsAnAcceptedConnectionReadBetween)
{
    constexpr int kBurst = 150;
    Probe listener, server;
    std::vector<Ref<SocketControl>> accepted;
    int requests = 0, requestsAtData = -1;
    listener.also = [&](const QString& event, pw::Args& args) {
        if (event != u"ConnectionRequest") return;
        ++requests;
        Ref<SocketControl> control = server.control;
        if (server.control->State() != SocketControl::sckClosed) {
            control = pw::makeRef<SocketControl>();
            accepted.push_back(control);
        }
        control->Accept(args[0].toLong());
    };
    server.also = [&](const QString& event, pw::Args&) {
        if (event == u"DataArrival" && requestsAtData < 0) requestsAtData = requests;
    };
    listener.control->LetLocalPort(0);
    listener.control->Listen();
    std::vector<int> peers;
    const auto closePeers = qScopeGuard([&] {
        for (int fd : peers) ::close(fd);
    });
    peers.push_back(connectedWith(listener.control->LocalPort(), {}));
    ASSERT_TRUE(waitFor([&] { return server.control->State() == SocketControl::sckConnected; }));
    // The burst, then the first peer's bytes, while the loop waits.
    for (int i = 0; i < kBurst; ++i) peers.push_back(connectedWith(listener.control->LocalPort(), {}));
    ASSERT_TRUE(std::all_of(peers.begin(), peers.end(), [](int fd) { return fd >= 0; }));
    ASSERT_EQ(::send(peers[0], "hello", 5, 0), 5);
    ASSERT_TRUE(waitFor([&] { return requests == kBurst + 1 && server.received == "hello"; }));
    EXPECT_GT(requestsAtData, 1);
    EXPECT_LT(requestsAtData, kBurst + 1);
    EXPECT_TRUE(std::all_of(accepted.begin(), accepted.end(),
                            [](const Ref<SocketControl>& c) { return c->State() == SocketControl::sckConnected; }));
}

TEST_F(SocketControlTest, RefusedConnectionRaisesError)
{
    Probe closed;
    closed.control->LetLocalPort(0);
    closed.control->Listen();
    const int32_t port = closed.control->LocalPort();
    closed.control->Close();
    EXPECT_EQ(closed.control->State(), SocketControl::sckClosed);

    Probe client;
    client.control->LetRemoteHost(QStringLiteral("127.0.0.1"));
    client.control->LetRemotePort(port);
    client.control->Connect();
    ASSERT_TRUE(waitFor([&] { return client.count(u"Error"_qs) == 1; }));
    const pw::Args& error = client.arguments[size_t(client.events.indexOf(u"Error"_qs))];
    EXPECT_EQ(error[0].toLong(), 10061);
    EXPECT_FALSE(error[1].toString().isEmpty());
    EXPECT_EQ(client.count(u"Connect"_qs), 0);
    EXPECT_EQ(client.count(u"Close"_qs), 0);
}

TEST_F(SocketControlTest, RequestThatNobodyAcceptsIsClosedAtOnce)
{
    Probe listener, client;
    listener.control->LetLocalPort(0);
    listener.control->Listen();
    client.control->LetRemoteHost(QStringLiteral("127.0.0.1"));
    client.control->LetRemotePort(listener.control->LocalPort());
    client.control->Connect();
    ASSERT_TRUE(waitFor([&] { return client.count(u"Close"_qs) == 1; }));
    EXPECT_EQ(listener.count(u"ConnectionRequest"_qs), 1);
    EXPECT_EQ(listener.control->State(), SocketControl::sckListening);
    // An identifier that no request offers now is refused.
    Probe other;
    EXPECT_EQ(testsupport::errorOf([&] { other.control->Accept(listener.arguments[0][0].toLong()); }),
              SocketControl::kInvalidOperation);
}

TEST_F(SocketControlTest, BusyPortRaises)
{
    Probe first, second;
    first.control->LetLocalPort(0);
    first.control->Listen();
    second.control->LetLocalPort(first.control->LocalPort());
    EXPECT_EQ(testsupport::errorOf([&] { second.control->Listen(); }), 10048);
    EXPECT_EQ(second.control->State(), SocketControl::sckClosed);
}

TEST_F(SocketControlTest, FileRangeIsStreamedThenWhatWasQueuedBehindIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.bin"_qs);
    QByteArray content(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i) content[i] = char(i * 7 + i / 251);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QFile empty(dir.filePath(u"empty"_qs));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    Pair pair;
    ASSERT_TRUE(pair.connected());
    SocketControl& server = *pair.server.control;
    EXPECT_FALSE(server.SendFileRange(dir.filePath(u"missing"_qs), 0, 10));
    EXPECT_FALSE(server.SendFileRange(path, 299990, 11));
    QFile small(dir.filePath(u"small.bin"_qs));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(content.left(100));
    small.close();
    EXPECT_FALSE(server.SendFileRange(small.fileName(), 90, 11));
    EXPECT_FALSE(server.SendFileRange(small.fileName(), 100, 1));
    EXPECT_FALSE(server.SendFileRange(dir.path(), -1, 0));
    EXPECT_TRUE(server.SendFileRange(empty.fileName(), -1, 0));
    ASSERT_TRUE(server.SendFileRange(path, 1000, 200000));
    server.SendData(pw::Variant::fromBytes("tail"));
    ASSERT_TRUE(waitFor([&] { return pair.client.received.size() == 200004; }));
    EXPECT_EQ(pair.client.received, content.mid(1000, 200000) + "tail");
    ASSERT_TRUE(waitFor([&] { return pair.server.count(u"SendComplete"_qs) == 1; }));
}

}  // namespace

namespace {

// A file range goes out whole and exactly once complete, whether it fits the
// socket at once, fills it many times over, or has bytes queued before or
// behind it.
TEST_F(SocketControlTest, FileRangesOfEverySizeArriveWholeWithOneSendComplete)
{
    struct Case {
        int size;
        int offset, length;
        QByteArray before, after;
    };
    const Case cases[] = {
        {1024, -1, 0, "head", "tail"},             // a small file, read in one go
        {65536, 100, 1000, {}, "t"},               // a small range of the largest small file
        {65537, -1, 0, "h", {}},                   // one byte past a block: streamed
        {100000, 0, 100000, {}, {}},               // fits the socket: no write ever drains
        {100000, 17, 99000, "head", {}},           // behind bytes already queued
        {24 << 20, -1, 0, {}, "tail"},             // the whole file, many times the socket's room
        {24 << 20, 5 << 20, 12 << 20, "h", "t"},   // a range from the middle
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(c.size));
        QByteArray content(c.size, Qt::Uninitialized);
        for (qsizetype i = 0; i < content.size(); ++i) content[i] = char(i * 7 + i / 251);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        Pair pair;
        ASSERT_TRUE(pair.connected());
        SocketControl& server = *pair.server.control;
        if (!c.before.isEmpty()) server.SendData(pw::Variant::fromBytes(c.before));
        ASSERT_TRUE(server.SendFileRange(path, c.offset, c.length));
        if (!c.after.isEmpty()) server.SendData(pw::Variant::fromBytes(c.after));
        const QByteArray expected = c.before + (c.offset < 0 ? content : content.mid(c.offset, c.length)) + c.after;
        ASSERT_TRUE(waitFor([&] { return pair.client.received.size() >= expected.size(); }));
        EXPECT_TRUE(pair.client.received == expected);
        ASSERT_TRUE(waitFor([&] { return pair.server.count(u"SendComplete"_qs) == 1; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(pair.server.count(u"SendComplete"_qs), 1);
        const qsizetype complete = pair.server.events.indexOf(u"SendComplete"_qs);
        ASSERT_GT(complete, 0);
        EXPECT_EQ(pair.server.events[complete - 1], u"SendProgress"_qs);
        const pw::Args& last = pair.server.arguments[size_t(complete - 1)];
        EXPECT_EQ(last[0].toLong(), expected.size());
        EXPECT_EQ(last[1].toLong(), 0);
    }
}

// A small range goes straight to the kernel with its head; Flush then
// reports it at once (an owner closing at SendComplete closes before the
// peer does), and the event loop adds nothing for it.
TEST_F(SocketControlTest, FlushReportsWhatWentStraightToTheKernel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("k1.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1024, 'k'));
    file.close();
    Pair pair;
    ASSERT_TRUE(pair.connected());
    SocketControl& server = *pair.server.control;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(server.SendFileRange("head", fd, 0, 1024));
    EXPECT_EQ(pair.server.count(u"SendComplete"_qs), 0);
    server.Flush();
    EXPECT_EQ(pair.server.count(u"SendComplete"_qs), 1);
    ASSERT_FALSE(pair.server.events.isEmpty());
    EXPECT_EQ(pair.server.events.last(), u"SendComplete"_qs);
    ASSERT_TRUE(waitFor([&] { return pair.client.received.size() >= 1028; }));
    EXPECT_EQ(pair.client.received, "head" + QByteArray(1024, 'k'));
    QCoreApplication::processEvents();
    EXPECT_EQ(pair.server.count(u"SendComplete"_qs), 1);
}

}  // namespace

namespace {

// A peer's last bytes and its end may come in one go: the bytes are raised,
// then Close, whether they came with the connect (read as it is accepted)
// or later.
TEST_F(SocketControlTest, BytesThenThePeersEndInOneGoRaiseDataArrivalThenClose)
{
    for (const bool withConnect : {true, false}) {
        SCOPED_TRACE(withConnect);
        Probe listener, server;
        listener.also = [&](const QString& event, pw::Args& args) {
            if (event != u"ConnectionRequest") return;
            server.control->Accept(args[0].toLong());
            server.control->ReadWaiting();
        };
        listener.control->LetLocalPort(0);
        listener.control->Listen();
        const QByteArray last(3000, 'z');
        const int peer = connectedWith(listener.control->LocalPort(), withConnect ? last : QByteArray());
        ASSERT_GE(peer, 0);
        if (!withConnect) {
            ASSERT_TRUE(waitFor([&] { return server.control->State() == SocketControl::sckConnected; }));
            ASSERT_EQ(::send(peer, last.constData(), size_t(last.size()), 0), last.size());
        }
        ::close(peer);
        ASSERT_TRUE(waitFor([&] { return server.count(u"Close"_qs) == 1; }));
        EXPECT_EQ(server.received, last);
        EXPECT_EQ(server.events.last(), u"Close"_qs);
        EXPECT_EQ(server.control->State(), SocketControl::sckClosed);
        EXPECT_EQ(server.count(u"Error"_qs), 0);
    }
}

// A peer that resets the connection while a send fills its socket ends it
// with Close: no Error, no SendComplete, nothing left queued.
TEST_F(SocketControlTest, APeerThatResetsMidSendIsAClose)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"f.bin"_qs);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray(16 << 20, 'f')) == 16 << 20);
    }
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile);
        Probe listener, server;
        listener.also = [&](const QString& event, pw::Args& args) {
            if (event == u"ConnectionRequest") server.control->Accept(args[0].toLong());
        };
        listener.control->LetLocalPort(0);
        listener.control->Listen();
        const int peer = connectedWith(listener.control->LocalPort(), {});
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(waitFor([&] { return server.control->State() == SocketControl::sckConnected; }));
        if (fromFile)
            ASSERT_TRUE(server.control->SendFileRange(path, 0, 16 << 20));
        else
            server.control->SendData(pw::Variant::fromBytes(QByteArray(16 << 20, 'q')));
        // The socket is full: the rest waits for room.
        ASSERT_TRUE(waitFor([&] { return server.count(u"SendProgress"_qs) > 0; }));
        const linger reset{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(peer);
        ASSERT_TRUE(waitFor([&] { return server.count(u"Close"_qs) == 1; }));
        EXPECT_EQ(server.count(u"Error"_qs), 0);
        EXPECT_EQ(server.count(u"SendComplete"_qs), 0);
        EXPECT_EQ(server.control->State(), SocketControl::sckClosed);
        EXPECT_EQ(server.control->QueuedBytes(), 0);
    }
}

// An owner that does not read holds at most the read-ahead; as it reads,
// the rest comes, each byte once and in order.
TEST_F(SocketControlTest, ReadingStopsAtTheReadAheadAndGoesOnAsTheOwnerReads)
{
    constexpr qsizetype kReadAhead = 1 << 20;
    QByteArray sent(5 * kReadAhead + 123, Qt::Uninitialized);
    for (qsizetype i = 0; i < sent.size(); ++i) sent[i] = char(i % 251);
    Probe listener;
    // Nothing reads as bytes arrive.
    const Ref<SocketControl> server = pw::makeRef<SocketControl>();
    qsizetype mostWaiting = 0;
    server->eventSource().connect([&](const QString& event, pw::Args& args) {
        if (event == u"DataArrival") mostWaiting = std::max<qsizetype>(mostWaiting, args[0].toLong());
    });
    listener.also = [&](const QString& event, pw::Args& args) {
        if (event == u"ConnectionRequest") server->Accept(args[0].toLong());
    };
    listener.control->LetLocalPort(0);
    listener.control->Listen();
    const int peer = connectedWith(listener.control->LocalPort(), {});
    ASSERT_GE(peer, 0);
    const auto closePeer = qScopeGuard([peer] { ::close(peer); });
    ::fcntl(peer, F_SETFL, O_NONBLOCK);
    qsizetype written = 0;
    QByteArray got;
    ASSERT_TRUE(waitFor([&] {
        const ssize_t n = written < sent.size()
                              ? ::send(peer, sent.constData() + written, size_t(sent.size() - written), 0)
                              : 0;
        if (n > 0) written += n;
        // Read only once the peer can send no more: the kernel's buffers are full.
        if (n < 0 && got.isEmpty()) {
            QCoreApplication::processEvents();
            EXPECT_LE(mostWaiting, kReadAhead);
        }
        if (n < 0 || written == sent.size()) got += server->read(100000);
        return got.size() == sent.size();
    }));
    EXPECT_TRUE(got == sent);
    EXPECT_LE(mostWaiting, kReadAhead);
}

}  // namespace
