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

struct ScriptedPeer {
    // What to send for each complete request (its header text and whole bytes);
    // by default nothing.
    std::function<QByteArray(const QString& header, const QByteArray& request)> answer;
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
                    for (qsizetype n = requestLength(*pending, &text); n > 0; n = requestLength(*pending, &text)) {
                        const QByteArray request = pending->left(n);
                        pending->remove(0, n);
                        ++requests;
                        headers.push_back(text);
                        if (answer) socket->write(answer(text, request));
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
    int port() const { return server.serverPort(); }
    QString url(const QString& path = u"/"_qs) const
    {
        return u"http://127.0.0.1:"_qs + QString::number(port()) + path;
    }
};

inline QByteArray plainReply(const QByteArray& body, const QByteArray& extra = {})
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body;
}

}  // namespace clienttest
