#pragma once
// Loopback peers for the client tests: a scripted listener that records
// what each connection sends, counts accepts and answers each complete
// request of the system's own wire form as the test says.

#include "ServerTestSupport.h"

#include "keelbase/http/HttpText.h"
#include "platform/Cp936.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <memory>
#include <vector>

namespace clienttest {

// The length of the first complete request in bytes (a compressed header
// block, CR LF CR LF, and the body its "Content-length" gives with its CR
// LF), or -1 while it is incomplete. text receives the header text.
inline qsizetype requestLength(const QByteArray& bytes, QString* text = nullptr)
{
    for (qsizetype end = bytes.indexOf("\r\n\r\n"); end >= 0; end = bytes.indexOf("\r\n\r\n", end + 1)) {
        bool compressed = false;
        const std::optional<QByteArray> header = keelbase::http::readHeaderBlock(bytes.left(end), compressed);
        if (!header || !compressed) continue;
        const QString headerText = pw::cp936::decode(*header);
        qsizetype length = 0;
        for (const QString& line : headerText.split(u"\r\n"_qs))
            if (line.startsWith(u"Content-length: "_qs, Qt::CaseInsensitive)) length = line.mid(16).toLongLong();
        const qsizetype whole = end + 4 + (length > 0 ? length + 2 : 0);
        if (bytes.size() < whole) return -1;
        if (text) *text = headerText;
        return whole;
    }
    return -1;
}

// The length of the first complete packet of the binary protocol, or -1.
inline qsizetype packetLength(const QByteArray& bytes)
{
    if (bytes.size() < 8) return -1;
    const qsizetype head = (uint8_t(bytes[3]) & 4) ? 12 : 8;
    if (bytes.size() < head) return -1;
    const qsizetype whole = head + qFromLittleEndian<int32_t>(bytes.constData() + head - 4);
    return bytes.size() < whole ? -1 : whole;
}

struct ScriptedPeer {
    // What to send for each complete request (its header text and whole bytes);
    // by default nothing. With packets set, requests are packets of the
    // binary protocol and the header text is empty.
    std::function<QByteArray(const QString& header, const QByteArray& request)> answer;
    bool packets = false;
    // With dripMs above 0 each answer goes out one byte per dripMs; then,
    // with trickle set, trickle's bytes follow one at a time for as long as
    // the connection stays open.
    int dripMs = 0;
    QByteArray trickle;
    // Answers the first bytes of each connection as they come, whatever they are.
    std::function<QByteArray(const QByteArray& bytes)> answerRaw;
    bool closeAfterAnswer = false;
    bool closeOnAccept = false;

    QTcpServer server;
    int accepts = 0;
    int requests = 0;
    QByteArray received;  // all bytes of all connections, in order
    std::vector<QString> headers;
    std::vector<QPointer<QTcpSocket>> sockets;

    ScriptedPeer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++accepts;
                sockets.emplace_back(socket);
                if (closeOnAccept) {
                    socket->close();
                    continue;
                }
                auto pending = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                    const QByteArray bytes = socket->readAll();
                    received += bytes;
                    if (answerRaw) {
                        if (pending->isEmpty()) socket->write(answerRaw(bytes));
                        *pending += bytes;
                        if (closeAfterAnswer) {
                            socket->flush();
                            socket->disconnectFromHost();
                        }
                        return;
                    }
                    *pending += bytes;
                    QString text;
                    const auto next = [&] { return packets ? packetLength(*pending) : requestLength(*pending, &text); };
                    for (qsizetype n = next(); n > 0; n = next()) {
                        const QByteArray request = pending->left(n);
                        pending->remove(0, n);
                        ++requests;
                        headers.push_back(text);
                        const QByteArray reply = answer ? answer(text, request) : QByteArray();
                        if (dripMs > 0) {
                            drip(socket, reply);
                            return;
                        }
                        socket->write(reply);
                        if (closeAfterAnswer) {
                            socket->flush();
                            socket->disconnectFromHost();
                            return;
                        }
                    }
                });
            }
        });
    }
    // Sends bytes one at a time, then the trickle, while the socket is open.
    void drip(QTcpSocket* socket, const QByteArray& bytes)
    {
        auto timer = new QTimer(socket);
        auto at = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, bytes, at, timer] {
            if (socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            if (*at < bytes.size()) {
                socket->write(bytes.mid((*at)++, 1));
            } else if (!trickle.isEmpty()) {
                socket->write(trickle.mid(((*at)++ - bytes.size()) % trickle.size(), 1));
            } else {
                timer->stop();
            }
        });
        timer->start(dripMs);
    }
    // Whether every connection has been closed (by either side).
    bool allClosed() const
    {
        for (const QPointer<QTcpSocket>& s : sockets)
            if (s && s->state() == QAbstractSocket::ConnectedState) return false;
        return true;
    }
    int port() const { return server.serverPort(); }
    QString url(const QString& path = u"/"_qs) const
    {
        return u"http://127.0.0.1:"_qs + QString::number(port()) + path;
    }
};

// A loopback proxy to another port that counts the bytes it passes back to
// its clients and can cut a connection once it has passed cutAfter of them,
// or cutUpAfter of the client's bytes (-1: never). onRequest runs before
// each arrival from a client is passed on, with the arrival's number,
// counted over all connections. passedUp keeps what the clients sent.
struct CuttingProxy {
    quint16 upstreamPort = 0;
    int64_t cutAfter = -1;
    int64_t cutUpAfter = -1;
    QByteArray passedUp;
    std::function<void(int arrival)> onRequest;

    QTcpServer server;
    int64_t passedDown = 0;  // all connections
    int arrivals = 0;

    explicit CuttingProxy(quint16 upstream) : upstreamPort(upstream)
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* down = server.nextPendingConnection()) {
                auto* up = new QTcpSocket(down);
                auto passed = std::make_shared<int64_t>(0);
                auto early = std::make_shared<QByteArray>();
                QObject::connect(up, &QTcpSocket::connected, down, [up, early] {
                    up->write(*early);
                    early->clear();
                });
                auto sent = std::make_shared<int64_t>(0);
                QObject::connect(down, &QTcpSocket::readyRead, down, [this, down, up, early, sent] {
                    QByteArray bytes = down->readAll();
                    ++arrivals;
                    if (onRequest) onRequest(arrivals);
                    const bool cut = cutUpAfter >= 0 && *sent + bytes.size() >= cutUpAfter;
                    if (cut) bytes.truncate(qsizetype(cutUpAfter - *sent));
                    *sent += bytes.size();
                    passedUp += bytes;
                    if (up->state() == QAbstractSocket::ConnectedState)
                        up->write(bytes);
                    else
                        *early += bytes;
                    if (cut) {
                        cutUpAfter = -1;
                        up->flush();
                        up->disconnectFromHost();
                        down->abort();
                    }
                });
                QObject::connect(up, &QTcpSocket::readyRead, down, [this, down, up, passed] {
                    QByteArray bytes = up->readAll();
                    const bool cut = cutAfter >= 0 && *passed + bytes.size() >= cutAfter;
                    if (cut) bytes.truncate(qsizetype(cutAfter - *passed));
                    down->write(bytes);
                    *passed += bytes.size();
                    passedDown += bytes.size();
                    if (cut) {
                        cutAfter = -1;  // one cut; the next connection passes whole
                        down->flush();
                        up->abort();
                        down->disconnectFromHost();
                    }
                });
                QObject::connect(up, &QTcpSocket::disconnected, down, [down] { down->disconnectFromHost(); });
                QObject::connect(down, &QTcpSocket::disconnected, down, [down, up] {
                    up->abort();
                    down->deleteLater();
                });
                up->connectToHost(QHostAddress::LocalHost, upstreamPort);
            }
        });
    }
    int port() const { return server.serverPort(); }
    QString url() const { return u"http://127.0.0.1:"_qs + QString::number(port()) + u'/'; }
};

inline QByteArray plainReply(const QByteArray& body, const QByteArray& extra = {})
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body;
}

}  // namespace clienttest
