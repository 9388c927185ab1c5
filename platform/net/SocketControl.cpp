#include "platform/net/SocketControl.h"

#include "platform/Binding.h"
#include "platform/Error.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <unordered_map>

// The sockets are the kernel's own non-blocking descriptors, watched by one
// edge-triggered epoll per thread under a single notifier: a connection
// costs its accept, one epoll_ctl and its reads, writes and close, where a
// Qt socket per connection added and removed notifiers (each a wake-up of
// the event loop) and asked the kernel for its addresses and options.
// Readiness is remembered per socket: it is read or written until the
// kernel says EAGAIN (or a short count), and the next edge brings it back.

namespace pw::net {

namespace {

// The socket error numbers a caller may know from other socket layers.
int32_t errorNumberOf(int error)
{
    switch (error) {
        case ECONNREFUSED: return 10061;
        case ETIMEDOUT: return 10060;
        case EADDRINUSE: return 10048;
        case EADDRNOTAVAIL: return 10049;
        case EACCES:
        case EPERM: return 10013;
        case ENOMEM:
        case ENOBUFS:
        case EMFILE:
        case ENFILE: return 10055;
        case ENETDOWN:
        case ENETUNREACH:
        case EHOSTUNREACH: return 10050;
        default: return SocketControl::kInvalidOperation;
    }
}

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Up to size bytes of the file from at, fewer only at its end.
qsizetype readAt(int fd, char* data, qsizetype size, int64_t at)
{
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size_t(size - got), off_t(at + got));
        if (n > 0)
            got += n;
        else if (n == 0 || errno != EINTR)
            break;
    }
    return got;
}

bool toSockaddr(const QHostAddress& address, quint16 port, sockaddr_storage& out, socklen_t& size)
{
    std::memset(&out, 0, sizeof out);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&out);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        size = sizeof(sockaddr_in);
        return true;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        in6->sin6_scope_id = address.scopeId().toUInt();
        size = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

// A peer's address as text; an IPv4 one written directly, which costs one
// allocation where a QHostAddress and its text cost four, per connection.
QString addressText(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET) {
        char text[INET_ADDRSTRLEN];
        if (::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text))
            return QString::fromLatin1(text);
    }
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address)).toString();
}

// The port a socket is bound to.
int localPortOf(int fd)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 ? portOf(address) : 0;
}

// Something the thread's poller tells about its descriptor's readiness.
class Watcher {
public:
    virtual ~Watcher() = default;
    virtual void ready(uint32_t events) = 0;
};

class Poller;
thread_local Poller* threadPoller = nullptr;

// The thread's epoll and the one notifier on it. Watchers are found by
// descriptor: an event that outlives its socket only reaches the next
// socket with that number as a readiness it then does not find.
class Poller : public QObject {
public:
    static Poller* acquire()
    {
        if (!threadPoller) threadPoller = new Poller;
        ++threadPoller->users_;
        return threadPoller;
    }
    void release()
    {
        if (--users_ > 0) return;
        threadPoller = nullptr;
        if (dispatching_ > 0)
            deleteLater();
        else
            delete this;
    }

    // Watches fd (events edge-triggered) for the watcher; false when refused.
    bool add(int fd, Watcher* watcher, uint32_t events)
    {
        follow();
        epoll_event e{};
        e.events = events | EPOLLET;
        e.data.fd = fd;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0) return false;
        if (size_t(fd) >= watchers_.size()) watchers_.resize(size_t(fd) + 64, nullptr);
        watchers_[size_t(fd)] = watcher;
        return true;
    }
    void modify(int fd, uint32_t events)
    {
        epoll_event e{};
        e.events = events | EPOLLET;
        e.data.fd = fd;
        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &e);
    }
    // Hands a watched descriptor to another watcher, for these events.
    void adopt(int fd, Watcher* watcher, uint32_t events)
    {
        watchers_[size_t(fd)] = watcher;
        modify(fd, events);
    }
    // Before the descriptor is closed (which takes it out of the epoll).
    void remove(int fd)
    {
        if (size_t(fd) < watchers_.size()) watchers_[size_t(fd)] = nullptr;
    }

    // Runs work from the event loop soon, once for any number of asks
    // before it runs: one wake-up of the loop for a turn's worth of sockets.
    void defer(std::function<void()> work)
    {
        follow();
        deferred_.push_back(std::move(work));
        if (!posted_) {
            posted_ = true;
            QMetaObject::invokeMethod(this, [this] { runDeferred(); }, Qt::QueuedConnection);
        }
    }

private:
    Poller() : epoll_(::epoll_create1(EPOLL_CLOEXEC))
    {
        // sendfile has no MSG_NOSIGNAL: a peer gone under a file range would
        // end the process. An application's own handler is left alone.
        struct sigaction now {};
        if (::sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
        follow();
    }
    ~Poller() override
    {
        notifier_.reset();
        ::close(epoll_);
    }

    // A notifier and a posted call belong to the event loop of the
    // application that was running then: a poller outliving it (one
    // application after another, as tests make them) moves to the next.
    void follow()
    {
        QAbstractEventDispatcher* now = QAbstractEventDispatcher::instance();
        if (dispatcher_ && now == dispatcher_) return;
        dispatcher_ = now;
        notifier_ = std::make_unique<QSocketNotifier>(epoll_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { dispatch(); });
        posted_ = false;
    }

    void dispatch()
    {
        ++dispatching_;
        epoll_event events[128];
        const int n = ::epoll_wait(epoll_, events, 128, 0);
        for (int i = 0; i < n; ++i) {
            const size_t fd = size_t(events[i].data.fd);
            if (fd < watchers_.size() && watchers_[fd]) watchers_[fd]->ready(events[i].events);
        }
        runDeferred();
        --dispatching_;
    }

    void runDeferred()
    {
        posted_ = false;
        ++dispatching_;
        while (!deferred_.empty()) {
            std::vector<std::function<void()>> now;
            now.swap(deferred_);
            for (auto& work : now) work();
        }
        --dispatching_;
    }

    int epoll_;
    QPointer<QAbstractEventDispatcher> dispatcher_;  // cleared as it ends
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<Watcher*> watchers_;
    std::vector<std::function<void()>> deferred_;
    int users_ = 0;
    int dispatching_ = 0;
    bool posted_ = false;
};

// Bytes waiting to be written to a socket, in the order given.
struct SendQueue {
    std::deque<QByteArray> chunks;
    qsizetype frontAt = 0;  // how much of the first chunk went out
    int64_t bytes = 0;

    bool empty() const { return bytes == 0; }
    void append(QByteArray data)
    {
        if (data.isEmpty()) return;
        bytes += data.size();
        chunks.push_back(std::move(data));
    }
    void clear()
    {
        chunks.clear();
        frontAt = 0;
        bytes = 0;
    }
    // Writes what the socket takes: the count, or -errno when it failed
    // (EAGAIN when it took nothing); *full when it took less than offered.
    int64_t writeTo(int fd, bool* full)
    {
        int64_t sent = 0;
        *full = false;
        while (!chunks.empty()) {
            iovec parts[16];
            int count = 0;
            size_t offered = 0;
            for (auto it = chunks.begin(); it != chunks.end() && count < 16; ++it, ++count) {
                const qsizetype skip = count == 0 ? frontAt : 0;
                parts[count].iov_base = const_cast<char*>(it->constData() + skip);
                parts[count].iov_len = size_t(it->size() - skip);
                offered += parts[count].iov_len;
            }
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = size_t(count);
            const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    *full = true;
                    return sent > 0 ? sent : -EAGAIN;
                }
                return sent > 0 ? sent : -errno;
            }
            consume(n);
            sent += n;
            if (size_t(n) < offered) {
                *full = true;
                break;
            }
        }
        return sent;
    }
    void consume(int64_t n)
    {
        bytes -= n;
        while (n > 0) {
            const qsizetype left = chunks.front().size() - frontAt;
            if (n < left) {
                frontAt += qsizetype(n);
                return;
            }
            n -= left;
            chunks.pop_front();
            frontAt = 0;
        }
    }
};

// A closed connection's queued bytes going out within the linger: the
// socket is closed once they are, or reset when the peer has not taken
// them by then.
class Lingerer : public QObject, public Watcher {
public:
    // Takes over fd, watched by the poller for its control.
    Lingerer(Poller& poller, int fd, SendQueue queue, bool writable, int lingerMs)
        : poller_(Poller::acquire()), fd_(fd), queue_(std::move(queue))
    {
        poller.adopt(fd_, this, EPOLLOUT | EPOLLRDHUP);
        QTimer::singleShot(lingerMs, this, [this] {
            const linger reset{1, 0};
            ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            finish();
        });
        if (writable) ready(EPOLLOUT);
    }
    ~Lingerer() override { poller_->release(); }

    void ready(uint32_t events) override
    {
        if (fd_ < 0) return;
        if (events & (EPOLLERR | EPOLLHUP)) return finish();
        if (!(events & EPOLLOUT)) return;
        bool full = false;
        const int64_t n = queue_.writeTo(fd_, &full);
        if ((n < 0 && n != -EAGAIN) || queue_.empty()) finish();
    }

private:
    void finish()
    {
        if (fd_ < 0) return;
        poller_->remove(fd_);
        ::close(std::exchange(fd_, -1));
        queue_.clear();
        deleteLater();
    }

    Poller* poller_;
    int fd_;
    SendQueue queue_;
};

struct Offer {
    sockaddr_storage peer;
};

// The connections that ConnectionRequest offers on this thread while it is
// raised, with the peers' addresses from their accept.
thread_local std::unordered_map<int, Offer> offered;

}  // namespace

class SocketControlPrivate : public QObject, public Watcher {
public:
    explicit SocketControlPrivate(SocketControl& owner) : owner_(owner) {}
    ~SocketControlPrivate() override
    {
        closeSocket();
        if (poller) poller->release();
    }

    // Held by every raise: the control lives until it returns.
    struct Busy {
        explicit Busy(SocketControl& control) : hold(&control) {}
        Ref<SocketControl> hold;
    };

    enum class Mode { Closed, Resolving, Connecting, Connected, Listening };

    SocketControl& owner_;
    Poller* poller = nullptr;
    int fd = -1;
    Mode mode = Mode::Closed;
    QString localAddress = QStringLiteral("127.0.0.1");
    int32_t localPort = 0;
    int32_t boundPort = 0;  // the listening socket's
    QString remoteHost;
    QString peerAddress;  // the connected peer's address as text
    int32_t remotePort = 0;
    int lookupId = -1;
    QList<QHostAddress> candidates;  // addresses a connect still tries
    bool closeRaised = false;
    bool draining = false;  // bytes queued since the last SendComplete
    bool readable = false;  // the kernel may hold bytes to read
    bool writable = false;  // the kernel's send buffer may have room
    bool watchingOut = false;
    bool peerEnded = false;  // the peer has shut its side
    bool serviceDeferred = false;
    int64_t sentTotal = 0;
    int64_t reportedTotal = 0;
    QByteArray inbox;
    SendQueue outbox;
    // The rest of a file range being sent: its descriptor (ours to close),
    // where its next byte is and how many are left.
    int fileFd = -1;
    int64_t fileAt = 0;
    int64_t fileLeft = 0;
    bool fileDirect = true;  // false once the kernel refused to copy this file itself
    QByteArray afterFile;  // sent when the file range ends
    int32_t lingerMs = SocketControl::kCloseLingerMs;

    static constexpr qsizetype kReadAheadBytes = 1024 * 1024;

    void raise(const QString& event, Args args = {})
    {
        Busy busy(owner_);
        try {
            owner_.events_.raise(event, args);
        } catch (const pw::Error& e) {
            qWarning("SocketControl %s: %s", qPrintable(event), qPrintable(e.description()));
        } catch (const std::exception& e) {
            qWarning("SocketControl %s: %s", qPrintable(event), e.what());
        }
    }

    void raiseError(int32_t number, const QString& description)
    {
        raise(QStringLiteral("Error"),
              {Variant(int16_t(number > 32767 ? 32767 : number)), Variant(description), Variant(number),
               Variant(QStringLiteral("Winsock")), Variant(QString()), Variant(int32_t(0)), Variant(false)});
    }

    Poller& thePoller()
    {
        if (!poller) poller = Poller::acquire();
        return *poller;
    }

    void dropFile()
    {
        if (fileFd >= 0) ::close(std::exchange(fileFd, -1));
        fileLeft = 0;
    }

    // Closes the socket now, dropping what is queued.
    void closeSocket()
    {
        if (lookupId >= 0) QHostInfo::abortHostLookup(std::exchange(lookupId, -1));
        dropFile();
        afterFile.clear();
        outbox.clear();
        draining = readable = writable = watchingOut = false;
        if (fd >= 0) {
            poller->remove(fd);
            ::close(std::exchange(fd, -1));
        }
        mode = Mode::Closed;
    }

    // A fresh connection's state on the socket s.
    void startConnection(int s, Mode m)
    {
        fd = s;
        mode = m;
        inbox.clear();
        closeRaised = false;
        sentTotal = reportedTotal = 0;
        readable = writable = (m == Mode::Connected);
        peerEnded = false;
        watchingOut = (m == Mode::Connecting);
    }

    void peerClosed()
    {
        closeSocket();
        if (closeRaised) return;
        closeRaised = true;
        raise(QStringLiteral("Close"));
    }

    // A failed read or write: the peer's reset is its close, anything else
    // an error; the connection is over either way.
    void failed(int error)
    {
        if (error == ECONNRESET || error == EPIPE) return peerClosed();
        closeSocket();
        raiseError(errorNumberOf(error), errorText(error));
    }

    void ready(uint32_t events) override
    {
        if (mode == Mode::Connecting) return connecting();
        if (mode == Mode::Listening) return acceptAll();
        if (mode != Mode::Connected) return;
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP)) readable = true;
        if (events & (EPOLLRDHUP | EPOLLHUP)) peerEnded = true;
        if (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) writable = true;
        service(true);
    }

    // Reads what waits (within the read-ahead), writes what is queued, and
    // raises what came of it.
    void service(bool raiseEvents)
    {
        const QPointer<SocketControlPrivate> alive(this);
        const qsizetype before = inbox.size();
        const int end = pull();
        if (inbox.size() > before) {
            raise(QStringLiteral("DataArrival"), {Variant(int32_t(inbox.size()))});
            if (!alive || mode != Mode::Connected) return;
        }
        if (end == kPeerEnded) return peerClosed();
        if (end != 0) return failed(end);
        push();
        if (raiseEvents && alive && mode == Mode::Connected) reportSent();
    }

    static constexpr int kPeerEnded = -1;
    // Reads while the kernel has bytes and the inbox has room: 0, or
    // kPeerEnded at the peer's end, or the error that ended the reading.
    int pull()
    {
        char buffer[65536];
        while (readable && inbox.size() < kReadAheadBytes) {
            const size_t room = size_t(std::min<qsizetype>(sizeof buffer, kReadAheadBytes - inbox.size()));
            const ssize_t n = ::read(fd, buffer, room);
            if (n > 0) {
                inbox.append(buffer, n);
                // Drained: the next edge tells of more, unless this one
                // also told of the peer's end, which only a read of 0 shows.
                if (size_t(n) < room && !peerEnded) readable = false;
            } else if (n == 0) {
                return kPeerEnded;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                readable = false;
            } else if (errno != EINTR) {
                return errno;
            }
        }
        return 0;
    }

    // Writes the queue, then the file range, then what waits behind it, as
    // far as the socket takes them.
    void push()
    {
        while (writable && fd >= 0) {
            if (!outbox.empty()) {
                bool full = false;
                const int64_t n = outbox.writeTo(fd, &full);
                if (n > 0) sentTotal += n;
                if (n < 0 && n != -EAGAIN) return failed(int(-n));
                if (full) {
                    waitForRoom();
                    return;
                }
                continue;
            }
            if (fileFd >= 0 && fileLeft > 0) {
                if (fileDirect ? !sendFile() : !queueFileBlock()) return;
                continue;
            }
            if (fileFd >= 0) {
                dropFile();
                outbox.append(std::exchange(afterFile, {}));
                continue;
            }
            return;
        }
    }

    // The kernel copies the file to the socket; false when it stopped (full
    // socket, an error handled).
    bool sendFile()
    {
        off_t at = off_t(fileAt);
        const ssize_t n = ::sendfile(fd, fileFd, &at, size_t(std::min<int64_t>(fileLeft, 1 << 20)));
        if (n > 0) {
            fileAt = at;
            fileLeft -= n;
            sentTotal += n;
            return true;
        }
        if (n == 0) {
            fileLeft = 0;  // the file shrank under us: end the range here
            return true;
        }
        if (errno == EINTR) return true;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitForRoom();
            return false;
        }
        if (errno == EPIPE || errno == ECONNRESET) {
            failed(errno);
            return false;
        }
        // A file system the kernel cannot copy from: the blocks go through the queue.
        fileDirect = false;
        return true;
    }

    bool queueFileBlock()
    {
        QByteArray block(qsizetype(std::min<int64_t>(fileLeft, SocketControl::kFileBlock)), Qt::Uninitialized);
        block.truncate(readAt(fileFd, block.data(), block.size(), fileAt));
        if (block.isEmpty()) {
            fileLeft = 0;  // the file shrank under us: end the range here
            return true;
        }
        fileAt += block.size();
        fileLeft -= block.size();
        outbox.append(std::move(block));
        return true;
    }

    // The socket is full: the next edge of room brings the rest.
    void waitForRoom()
    {
        writable = false;
        if (!watchingOut) {
            watchingOut = true;
            poller->modify(fd, EPOLLIN | EPOLLOUT | EPOLLRDHUP);
        }
    }

    int64_t queued() const { return outbox.bytes + fileLeft + afterFile.size(); }

    void reportSent()
    {
        const QPointer<SocketControlPrivate> alive(this);
        if (sentTotal != reportedTotal) {
            reportedTotal = sentTotal;
            raise(QStringLiteral("SendProgress"), {Variant(int32_t(std::min<int64_t>(sentTotal, INT32_MAX))),
                                                   Variant(int32_t(std::min<int64_t>(queued(), INT32_MAX)))});
            if (!alive) return;
        }
        if (draining && mode == Mode::Connected && queued() == 0 && fileFd < 0) {
            draining = false;
            raise(QStringLiteral("SendComplete"));
        }
    }

    // The queue is written and its events raised from the event loop, once
    // for all that this turn queued.
    void deferService()
    {
        if (serviceDeferred) return;
        serviceDeferred = true;
        thePoller().defer([self = QPointer<SocketControlPrivate>(this)] {
            if (!self) return;
            self->serviceDeferred = false;
            if (self->mode == Mode::Connected) self->service(true);
        });
    }

    // As much of the bytes as the socket takes now; how many.
    qsizetype sendNow(const char* data, qsizetype size, int flags)
    {
        qsizetype sent = 0;
        while (writable && sent < size) {
            const ssize_t n = ::send(fd, data + sent, size_t(size - sent), flags | MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += n;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) waitForRoom();
                break;  // other failures show on the deferred write
            }
        }
        sentTotal += sent;
        return sent;
    }

    // Connections accepted in one turn of the event loop at most: peers
    // that keep the kernel's queue full (a flood, reconnecting as they are
    // shed) must not hold up the connections already accepted.
    static constexpr int kAcceptsPerTurn = 64;

    void acceptAll()
    {
        const QPointer<SocketControlPrivate> alive(this);
        for (int taken = 0; alive && mode == Mode::Listening; ++taken) {
            if (taken == kAcceptsPerTurn) {
                // The rest on a later turn: the poller tells of the queue again.
                poller->modify(fd, EPOLLIN);
                return;
            }
            Offer offer{};
            socklen_t size = sizeof offer.peer;
            const int s = ::accept4(fd, reinterpret_cast<sockaddr*>(&offer.peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (s < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    qWarning("SocketControl: accept: %s", std::strerror(errno));
                return;
            }
            offered.emplace(s, offer);
            raise(QStringLiteral("ConnectionRequest"), {Variant(int32_t(s))});
            // Nobody took it: close it rather than leave the peer pending.
            if (offered.erase(s) > 0) ::close(s);
        }
    }

    void connectNext()
    {
        while (!candidates.isEmpty()) {
            const QHostAddress address = candidates.takeFirst();
            sockaddr_storage to{};
            socklen_t size = 0;
            if (!toSockaddr(address, quint16(remotePort), to, size)) continue;
            const int s = ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (s < 0) return connectFailed(errno);
            if (::connect(s, reinterpret_cast<sockaddr*>(&to), size) != 0 && errno != EINPROGRESS) {
                const int error = errno;
                ::close(s);
                if (candidates.isEmpty()) return connectFailed(error);
                continue;
            }
            peerAddress = address.toString();
            startConnection(s, Mode::Connecting);
            if (!thePoller().add(s, this, EPOLLIN | EPOLLOUT | EPOLLRDHUP)) {
                const int error = errno;
                closeSocket();
                return connectFailed(error);
            }
            return;
        }
        connectFailed(EADDRNOTAVAIL);
    }

    void connectFailed(int error)
    {
        closeSocket();
        candidates.clear();
        raiseError(errorNumberOf(error), errorText(error));
    }

    // A connect in progress has ended, or not yet (an event of a descriptor
    // this one's number had before).
    void connecting()
    {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 0) != 1) return;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        if (error == 0 && !(p.revents & POLLOUT)) return;
        if (error != 0) {
            closeSocket();
            if (candidates.isEmpty()) {
                raiseError(errorNumberOf(error), errorText(error));
                return;
            }
            return connectNext();
        }
        candidates.clear();
        mode = Mode::Connected;
        readable = writable = true;
        const QPointer<SocketControlPrivate> alive(this);
        raise(QStringLiteral("Connect"));
        if (alive) deferService();  // bytes that came with the connect
    }

    void lookedUp(const QHostInfo& info)
    {
        lookupId = -1;
        if (mode != Mode::Resolving) return;
        mode = Mode::Closed;
        candidates = info.addresses();
        if (info.error() != QHostInfo::NoError || candidates.isEmpty()) {
            candidates.clear();
            raiseError(11001, info.errorString());
            return;
        }
        connectNext();
    }
};

SocketControl::SocketControl() : d_(std::make_unique<SocketControlPrivate>(*this)) {}

SocketControl::~SocketControl() = default;

int32_t SocketControl::LocalPort() const
{
    if (d_->mode == SocketControlPrivate::Mode::Listening) return d_->boundPort;
    if (d_->fd >= 0) return localPortOf(d_->fd);
    return d_->localPort;
}

void SocketControl::LetLocalPort(int32_t port) { d_->localPort = port; }

QString SocketControl::LocalAddress() const { return d_->localAddress; }

void SocketControl::LetLocalAddress(const QString& address) { d_->localAddress = address; }

void SocketControl::Listen()
{
    if (State() != sckClosed)
        raise(kInvalidOperation, QStringLiteral("Winsock.Listen"), u"Invalid operation at current state"_qs);
    if (d_->localPort < 0 || d_->localPort > 65535)
        raise(10049, QStringLiteral("Winsock.Listen"), u"The port is out of range"_qs);
    QHostAddress address;
    sockaddr_storage at{};
    socklen_t size = 0;
    if (!address.setAddress(d_->localAddress) || !toSockaddr(address, quint16(d_->localPort), at, size))
        raise(10049, QStringLiteral("Winsock.Listen"), u"The address is not valid: "_qs + d_->localAddress);
    const int s = ::socket(at.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) raise(errorNumberOf(errno), QStringLiteral("Winsock.Listen"), errorText(errno));
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A burst of peers (reconnecting as the server sheds them) must not fill
    // the kernel's queue: a newcomer's dropped SYN waits a second to retry.
    if (::bind(s, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(s, kListenBacklog) != 0 ||
        !d_->thePoller().add(s, d_.get(), EPOLLIN)) {
        const int error = errno;
        ::close(s);
        raise(errorNumberOf(error), QStringLiteral("Winsock.Listen"), errorText(error));
    }
    d_->startConnection(s, SocketControlPrivate::Mode::Listening);
    d_->boundPort = localPortOf(s);
}

void SocketControl::Accept(int32_t requestID)
{
    const auto offer = offered.find(requestID);
    if (offer == offered.end())
        raise(kInvalidOperation, QStringLiteral("Winsock.Accept"), u"No connection request with this identifier"_qs);
    const sockaddr_storage peer = offer->second.peer;
    offered.erase(offer);
    d_->closeSocket();
    if (!d_->thePoller().add(requestID, d_.get(), EPOLLIN | EPOLLRDHUP)) {
        ::close(requestID);
        raise(kInvalidOperation, QStringLiteral("Winsock.Accept"), u"The connection could not be taken over"_qs);
    }
    d_->startConnection(requestID, SocketControlPrivate::Mode::Connected);
    d_->peerAddress = d_->remoteHost = addressText(peer);
    d_->remotePort = portOf(peer);
}

void SocketControl::ReadWaiting()
{
    if (d_->mode != SocketControlPrivate::Mode::Connected || !d_->inbox.isEmpty()) return;
    // The kernel is asked even when no edge has told of bytes: the edge
    // may still wait in the poller behind the event being handled.
    d_->readable = true;
    d_->service(false);
}

QString SocketControl::RemoteHost() const { return d_->remoteHost; }

void SocketControl::LetRemoteHost(const QString& host) { d_->remoteHost = host; }

int32_t SocketControl::RemotePort() const { return d_->remotePort; }

void SocketControl::LetRemotePort(int32_t port) { d_->remotePort = port; }

QString SocketControl::RemoteHostIP() const { return d_->fd >= 0 ? d_->peerAddress : QString(); }

void SocketControl::Connect()
{
    if (State() != sckClosed)
        raise(kInvalidOperation, QStringLiteral("Winsock.Connect"), u"Invalid operation at current state"_qs);
    if (d_->remotePort <= 0 || d_->remotePort > 65535)
        raise(10049, QStringLiteral("Winsock.Connect"), u"The port is out of range"_qs);
    d_->closeSocket();
    d_->inbox.clear();
    QHostAddress literal;
    if (literal.setAddress(d_->remoteHost)) {
        d_->candidates = {literal};
        // Its outcome is an event, as for a name looked up first.
        d_->mode = SocketControlPrivate::Mode::Resolving;
        d_->thePoller().defer([self = QPointer<SocketControlPrivate>(d_.get())] {
            if (self && self->mode == SocketControlPrivate::Mode::Resolving) {
                self->mode = SocketControlPrivate::Mode::Closed;
                self->connectNext();
            }
        });
        return;
    }
    d_->mode = SocketControlPrivate::Mode::Resolving;
    d_->lookupId = QHostInfo::lookupHost(d_->remoteHost, d_.get(),
                                         [d = d_.get()](const QHostInfo& info) { d->lookedUp(info); });
}

int16_t SocketControl::State() const
{
    switch (d_->mode) {
        case SocketControlPrivate::Mode::Listening: return sckListening;
        case SocketControlPrivate::Mode::Resolving: return sckResolvingHost;
        case SocketControlPrivate::Mode::Connecting: return sckConnecting;
        case SocketControlPrivate::Mode::Connected: return sckConnected;
        default: return sckClosed;
    }
}

void SocketControl::SendData(const Variant& data)
{
    if (State() != sckConnected)
        raise(kInvalidOperation, QStringLiteral("Winsock.SendData"), u"Invalid operation at current state"_qs);
    QByteArray bytes = data.isByteArray() ? data.toBytes() : data.toString().toUtf8();
    if (bytes.isEmpty()) return;
    d_->draining = true;
    // Behind a file range still being sent, the bytes wait for its end.
    if (d_->fileFd >= 0)
        d_->afterFile += bytes;
    else
        d_->outbox.append(std::move(bytes));
    d_->deferService();
}

bool SocketControl::SendFileRange(const QString& path, int64_t offset, int64_t length)
{
    if (State() != sckConnected || d_->fileFd >= 0) return false;
    // Non-blocking, so that a FIFO cannot hold the open; the type is checked on the open file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    const int64_t size = info.st_size;
    int64_t from = 0, count = size;
    if (offset >= 0 && length > 0) {
        from = offset;
        count = length;
    }
    if (size == 0 || from >= size || from + count > size) {
        ::close(fd);
        return size == 0;
    }
    return SendFileRange({}, fd, from, count);
}

bool SocketControl::SendFileRange(const QByteArray& head, int fd, int64_t offset, int64_t length)
{
    if (State() != sckConnected || d_->fileFd >= 0) {
        ::close(fd);
        return false;
    }
    SocketControlPrivate& d = *d_;
    if (length <= kFileBlock) {
        // A small range goes with its head in one write: a kernel copy costs
        // more than the bytes.
        QByteArray bytes(head.size() + qsizetype(std::max<int64_t>(length, 0)), Qt::Uninitialized);
        std::memcpy(bytes.data(), head.constData(), size_t(head.size()));
        bytes.truncate(head.size() + readAt(fd, bytes.data() + head.size(), bytes.size() - head.size(), offset));
        ::close(fd);
        if (bytes.isEmpty()) return true;
        d.draining = true;
        // Straight to the kernel while nothing waits before it.
        const qsizetype sent = d.outbox.empty() ? d.sendNow(bytes.constData(), bytes.size(), 0) : 0;
        if (sent < bytes.size()) d.outbox.append(bytes.mid(sent));
        d.deferService();
        return true;
    }
    d.fileFd = fd;
    d.fileAt = offset;
    d.fileLeft = length;
    d.fileDirect = true;
    d.draining = true;
    // The head goes straight to the kernel too, held back (MSG_MORE) to
    // share its segment with the file's first bytes, which follow at once.
    const qsizetype headSent = d.outbox.empty() ? d.sendNow(head.constData(), head.size(), MSG_MORE) : 0;
    if (headSent < head.size()) d.outbox.append(head.mid(headSent));
    d.push();
    d.deferService();
    return true;
}

void SocketControl::Flush()
{
    if (d_->mode != SocketControlPrivate::Mode::Connected) return;
    if (!d_->outbox.empty()) d_->push();
    // Also for bytes that already went straight to the kernel: an owner
    // that closes at SendComplete closes now, before the peer does. A peer
    // that closes first keeps the connection's TIME_WAIT, and a client
    // reconnecting at a high rate then spends its time looking for a free
    // port.
    if (d_->mode == SocketControlPrivate::Mode::Connected) d_->reportSent();
}

int64_t SocketControl::QueuedBytes() const { return d_->outbox.bytes + d_->afterFile.size(); }

int64_t SocketControl::TakenBytes() const
{
    int inKernel = 0;
    if (d_->fd < 0 || d_->mode != SocketControlPrivate::Mode::Connected ||
        ::ioctl(d_->fd, SIOCOUTQ, &inKernel) != 0)
        return d_->sentTotal;
    return d_->sentTotal - inKernel;
}

QByteArray SocketControl::read(qsizetype maxLength)
{
    QByteArray out;
    if (maxLength < 0 || maxLength >= d_->inbox.size()) {
        out = std::exchange(d_->inbox, {});
    } else {
        out = d_->inbox.left(maxLength);
        d_->inbox.remove(0, maxLength);
    }
    // Reading stopped at the read-ahead bound: the kernel's bytes are not
    // announced again, so they are fetched now that there is room.
    if (d_->readable && d_->mode == SocketControlPrivate::Mode::Connected && !out.isEmpty()) d_->deferService();
    return out;
}

void SocketControl::LetCloseLingerMs(int32_t ms) { d_->lingerMs = std::max(ms, 0); }

void SocketControl::Close()
{
    SocketControlPrivate& d = *d_;
    if (d.mode == SocketControlPrivate::Mode::Connected && !d.outbox.empty()) {
        // Queued bytes go out first (a file range still being sent and what
        // waits behind it do not): a Lingerer takes the socket and its queue.
        const int s = std::exchange(d.fd, -1);
        new Lingerer(*d.poller, s, std::exchange(d.outbox, {}), d.writable, d.lingerMs);
    }
    d.closeRaised = true;
    d.closeSocket();
}

const MemberTable* SocketControl::memberTable() const
{
    using bind::member;
    using S = SocketControl;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .get("Name", member(&S::Name))
                                                         .get("LocalPort", member(&S::LocalPort))
                                                         .let("LocalPort", member(&S::LetLocalPort))
                                                         .method("Listen", member(&S::Listen))
                                                         .method("Accept", member(&S::Accept))
                                                         .get("RemoteHost", member(&S::RemoteHost))
                                                         .let("RemoteHost", member(&S::LetRemoteHost))
                                                         .get("RemotePort", member(&S::RemotePort))
                                                         .let("RemotePort", member(&S::LetRemotePort))
                                                         .get("RemoteHostIP", member(&S::RemoteHostIP))
                                                         .method("Connect", member(&S::Connect))
                                                         .get("State", member(&S::State))
                                                         .method("SendData", member(&S::SendData))
                                                         .method("GetData", member(&S::GetData))
                                                         .method("Close", member(&S::Close)));
    return &table;
}

}  // namespace pw::net
