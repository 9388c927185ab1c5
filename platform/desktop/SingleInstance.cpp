#include "platform/desktop/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

namespace pw::desktop::instance {

namespace {

constexpr char kAcknowledged = '\1';
// A peer that has not sent a whole frame by then is dropped.
constexpr int kReceiveLimitMs = 5000;

// Runs the handler on a later turn of the event loop, never inside the
// receive.
void handOnLater(const std::function<void(const QString&)>& handler, const QString& text)
{
    if (!handler) return;
    QTimer::singleShot(0, [handler, text] { handler(text); });
}

}  // namespace

QByteArray encodeHandOver(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray frame(4, '\0');
    qToLittleEndian<quint32>(quint32(utf8.size()), frame.data());
    return frame + utf8;
}

FrameRead readHandOver(QByteArrayView bytes)
{
    if (bytes.size() < 4) return {};
    const quint32 count = qFromLittleEndian<quint32>(bytes.data());
    if (count > quint32(kMaxHandOverBytes)) return {FrameStatus::Refused, {}};
    const qsizetype whole = 4 + qsizetype(count);
    if (bytes.size() < whole) return {};
    if (bytes.size() > whole) return {FrameStatus::Refused, {}};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes.sliced(4));
    if (decoder.hasError()) return {FrameStatus::Refused, {}};
    return {FrameStatus::Complete, std::move(text)};
}

LocalInstanceChannel::LocalInstanceChannel(const QString& folder, const QString& lockName, const QString& serverName)
    : folder_(folder), lockName_(lockName), serverName_(serverName)
{
}

LocalInstanceChannel::~LocalInstanceChannel() = default;

QString LocalInstanceChannel::lockPath() const { return QDir(folder_).filePath(lockName_); }
QString LocalInstanceChannel::serverPath() const { return QDir(folder_).filePath(serverName_); }

bool LocalInstanceChannel::becomeFirst()
{
    if (lock_ && lock_->isLocked()) return true;
    lock_ = std::make_unique<QLockFile>(lockPath());
    // A live holder keeps its lock however old; one whose process has
    // ended is taken over.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return true;
    lock_.reset();
    return false;
}

bool LocalInstanceChannel::listen(std::function<void(const QString&)> handler)
{
    if (!lock_ || !lock_->isLocked()) return false;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, a socket file still there is a dead instance's.
    QLocalServer::removeServer(serverPath());
    if (!server_->listen(serverPath())) {
        server_.reset();
        return false;
    }
    QLocalServer* server = server_.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, handler] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            auto* buffer = new QByteArray;
            QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(kReceiveLimitMs, socket, [socket] { socket->abort(); });
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, handler] {
                buffer->append(socket->readAll());
                const FrameRead read = readHandOver(*buffer);
                if (read.status == FrameStatus::Incomplete) return;
                if (read.status == FrameStatus::Refused) {
                    socket->abort();
                    return;
                }
                socket->write(&kAcknowledged, 1);
                socket->flush();
                socket->disconnectFromServer();
                buffer->clear();
                handOnLater(handler, read.text);
            });
        }
    });
    return true;
}

bool LocalInstanceChannel::send(const QString& text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(int(deadline.remainingTime()))) return false;
    socket.write(encodeHandOver(text));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
    while (socket.bytesAvailable() < 1)
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAcknowledged;
}

FakeInstanceChannel::~FakeInstanceChannel()
{
    if (first_) {
        hub_->taken = false;
        hub_->handler = nullptr;
    }
}

bool FakeInstanceChannel::becomeFirst()
{
    if (first_) return true;
    if (hub_->taken) return false;
    hub_->taken = first_ = true;
    return true;
}

bool FakeInstanceChannel::listen(std::function<void(const QString&)> handler)
{
    if (!first_) return false;
    hub_->handler = std::move(handler);
    return true;
}

bool FakeInstanceChannel::send(const QString& text, int)
{
    hub_->sent << text;
    if (!hub_->handler) return false;
    handOnLater(hub_->handler, text);
    return true;
}

}  // namespace pw::desktop::instance
