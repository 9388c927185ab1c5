// The server on loopback under floods of hostile peers, as an attacker on
// the same machine would send them, while a normal client asks for a small
// file every 100 ms: a flood of idle connections arriving at once, then slow
// connections that send their header a byte at a time and reconnect the
// moment they are dropped. Both fill the pool and last until the normal
// client has done asking; every normal request is still answered whole.

#include "TestSupport.h"

#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/NetHost.h"
#include "platform/net/SocketControl.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a normal request may take before it counts as missed: a bound
// that two busy cores keep, not a speed goal. A request shed or refused
// fails at once; one left waiting fails here, the flood still running.
constexpr int kAnswerBoundMs = 5000;

// The connections the kernel queues for the server's listening socket: the
// backlog it asks for, cut to the system's limit.
int listenQueue()
{
    int limit = 0;
    std::ifstream("/proc/sys/net/core/somaxconn") >> limit;
    return limit > 0 ? std::min(pw::net::SocketControl::kListenBacklog, limit)
                     : pw::net::SocketControl::kListenBacklog;
}

int msSince(Clock::time_point start)
{
    return int(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A non-blocking connect to the loopback port in progress; -1 when no socket could be made.
int startConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connects and sends the request in one call where the kernel allows it (it
// then sends the request the moment the connection is made): a stall of
// this thread between a connect and a send, which a loaded machine may
// cause, would leave the connection looking like an idle peer, which the
// server sheds when the pool turns over. False when it could not.
bool connectWith(int fd, int port, const QByteArray& request)
{
    const sockaddr_in address = loopback(port);
    const auto* to = reinterpret_cast<const sockaddr*>(&address);
    ssize_t sent =
        ::sendto(fd, request.constData(), size_t(request.size()), MSG_FASTOPEN | MSG_NOSIGNAL, to, sizeof address);
    if (sent < 0 && errno == EOPNOTSUPP) {
        if (::connect(fd, to, sizeof address) != 0) return false;
        sent = ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    }
    return sent == request.size();
}

// One GET of the file on a new connection: empty when the whole answer
// came within the bound, else what went wrong.
std::string fetchOnce(int port, const QByteArray& body)
{
    const Clock::time_point start = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "no socket: " + std::string(std::strerror(errno));
    const timeval bound{kAnswerBoundMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    QByteArray reply;
    std::string why;
    if (!connectWith(fd, port, "GET /k1.bin HTTP/1.0\r\n\r\n")) why = "not sent: " + std::string(std::strerror(errno));
    while (why.empty()) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, std::max(0, kAnswerBoundMs - msSince(start)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = "no whole answer within " + std::to_string(kAnswerBoundMs) + " ms";
            break;
        }
        char buffer[4096];
        const ssize_t r = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (r > 0) {
            reply.append(buffer, r);
        } else if (r == 0) {
            if (!reply.startsWith("HTTP/1.0 200 ") || !reply.endsWith(body))
                why = "closed after " + std::to_string(reply.size()) + " bytes: " + reply.left(40).toStdString();
            break;
        } else if (errno != EAGAIN && errno != EINTR) {
            why = "after " + std::to_string(reply.size()) + " bytes: " + std::strerror(errno);
        }
    }
    ::close(fd);
    if (!why.empty()) why += " (" + std::to_string(msSince(start)) + " ms)";
    return why;
}

// The normal client: a GET every 100 ms for ms, or until told to stop.
class NormalClient {
public:
    NormalClient(int port, QByteArray body, int ms)
        : thread_([this, port, body = std::move(body), ms] {
              const Clock::time_point start = Clock::now();
              while (!stop_ && msSince(start) < ms) {
                  const Clock::time_point began = Clock::now();
                  const std::string why = fetchOnce(port, body);
                  {
                      std::lock_guard lock(mutex_);
                      ++asked_;
                      if (!why.empty()) misses_.push_back(why);
                  }
                  std::this_thread::sleep_until(began + milliseconds(100));
              }
              ended_ = true;
          })
    {
    }
    ~NormalClient()
    {
        stop();
        if (thread_.joinable()) thread_.join();
    }
    // Asks no more; the request under way goes on (the server must go on serving).
    void stop() { stop_ = true; }
    bool ended() const { return ended_; }
    int asked() const
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    std::vector<std::string> misses() const
    {
        std::lock_guard lock(mutex_);
        return misses_;
    }

private:
    std::atomic<bool> stop_{false}, ended_{false};
    mutable std::mutex mutex_;
    int asked_ = 0;
    std::vector<std::string> misses_;
    std::thread thread_;
};

// Hostile peers, all from one thread, until told to stop. Idle ones connect
// all at once, send nothing and stay until dropped; slow ones send a request
// header a byte every 200 ms and reconnect the moment they are dropped.
class Flood {
public:
    enum Kind { kIdle, kSlow };
    Flood(Kind kind, int port, int count) : thread_([=, this] { run(kind, port, count); }) {}
    ~Flood()
    {
        stop();
        if (thread_.joinable()) thread_.join();
    }
    void stop() { stop_ = true; }
    void join() { thread_.join(); }
    bool done() const { return done_; }
    // Connections the server dropped.
    int dropped() const { return dropped_; }

private:
    void run(Kind kind, int port, int count)
    {
        static const QByteArray header = "GET /k1.bin HTTP/1.0\r\nX-Slow: " + QByteArray(64, 'a') + "\r\n\r\n";
        const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
        std::unordered_map<int, qsizetype> peers;  // descriptor, header bytes sent
        const auto open = [&] {
            const int fd = startConnect(port);
            if (fd < 0) return;
            epoll_event e{};
            e.events = EPOLLIN | EPOLLRDHUP;
            e.data.fd = fd;
            ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &e);
            peers.emplace(fd, 0);
        };
        Clock::time_point nextByte = Clock::now() + milliseconds(200);
        for (int i = 0; i < count; ++i) open();
        while (!stop_) {
            if (kind == kSlow && Clock::now() >= nextByte) {
                for (auto& [fd, at] : peers) {
                    if (at < header.size() - 1 && ::send(fd, header.constData() + at, 1, MSG_NOSIGNAL) == 1) ++at;
                }
                nextByte += milliseconds(200);
            }
            epoll_event events[256];
            const int n = ::epoll_wait(epoll, events, 256, 5);
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                char byte;
                const ssize_t r = ::recv(fd, &byte, 1, MSG_DONTWAIT);
                if (r > 0 || (r < 0 && (errno == EAGAIN || errno == EINTR))) continue;
                ::close(fd);
                peers.erase(fd);
                ++dropped_;
                if (kind == kSlow) open();
            }
        }
        for (const auto& [fd, at] : peers) ::close(fd);
        ::close(epoll);
        done_ = true;
    }

    std::atomic<bool> stop_{false}, done_{false};
    std::atomic<int> dropped_{0};
    std::thread thread_;
};

// The server's thread runs its event loop until done holds, for at most
// 30 s; answers done().
bool serveUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check;
    QDeadlineTimer deadline(30000);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) loop.quit();
    });
    check.start(20);
    loop.exec();
    return done();
}

struct FloodCase {
    const char* name;
    Flood::Kind kind;
    int count;  // peers
};

TEST(ConnectionFlood, EveryNormalRequestIsAnsweredWhileTheFloodLasts)
{
    const FloodCase cases[] = {
        {"idle", Flood::kIdle, 400},
        {"slow, reconnecting", Flood::kSlow, 300},
    };
    constexpr int kPool = 64;
    // The peers and the normal client fit the kernel's queue of the listening
    // socket, so that no connect is dropped there (a dropped one tries again
    // only a second later), and are still more than the pool holds. Each peer
    // holds one descriptor here and the server at most its pool's 64: well
    // within the usual limit of 1024 a process.
    const int queue = listenQueue();
    const int most = queue - 8;
    ASSERT_GT(most, kPool) << "the listening socket's queue of " << queue << " leaves no room for a flood";
    testsupport::ScopedCoreApp app;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QByteArray body(1024, '\0');
    for (int i = 0; i < body.size(); ++i) body[i] = char(i * 7 + 3);
    QFile file(home.filePath(u"k1.bin"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(body) == body.size());
    file.close();

    keelbase::NetHost& host = keelbase::NetHost::current();
    host.InitialSocketsPool(kPool);
    auto server = pw::refCast<keelbase::HTTPServer>(host.AddHTTPServer(u"Flood"_qs, 0, home.path(), QString()));
    const auto unregister = qScopeGuard([&] {
        while (!host.servers().empty()) host.RemoveServer(pw::Variant(int32_t(0)));
    });
    server->LetPort(0);
    server->Start();
    const int port = server->fListener()->LocalPort();

    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = std::min(c.count, most);
        NormalClient normal(port, body, 2500);
        Flood flood(c.kind, port, count);
        ASSERT_TRUE(serveUntil([&] { return normal.ended(); }));
        flood.stop();
        ASSERT_TRUE(serveUntil([&] { return flood.done(); }));
        flood.join();
        // The pool was full: the server shed peers to make room.
        EXPECT_GT(flood.dropped(), c.kind == Flood::kIdle ? (count - kPool) / 2 : count);
        EXPECT_GE(normal.asked(), 2);
        const std::vector<std::string> misses = normal.misses();
        std::string listed;
        for (const std::string& why : misses) listed += "\n  " + why;
        EXPECT_TRUE(misses.empty()) << misses.size() << " of " << normal.asked() << " missed:" << listed;
        // The flood's connections end before the next one begins.
        EXPECT_TRUE(serveUntil([&] { return server->fListener()->connections().empty(); }));
    }
}

}  // namespace
