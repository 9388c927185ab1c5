// The GIF player's asynchronous read, from a local file and from a small
// HTTP server on the loopback: refusals and failures load nothing and leave
// the GIF shown before, a cancel raises nothing, and a failed network falls
// back on the last good copy of the address.

#include "GifPlayerFixture.h"
#include "MemoryBag.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace gifplayertest;
using pagewright::qoGifPlayer;

namespace {

// Answers every request with the body; with `cut`, says the whole length
// but closes the connection halfway through the body.
class TinyHttpServer {
public:
    TinyHttpServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: " +
                                            QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
                    socket->write(head + (cut ? body.left(body.size() / 2) : body));
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const { return QString("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path); }

    QByteArray body;
    bool cut = false;
    int requests = 0;

private:
    QTcpServer server_;
};

QByteArray shownBefore() { return coloured().image(0, 0, solid(2, 2, 0)).image(0, 0, solid(2, 2, 1)).end(); }
QByteArray arriving() { return coloured().image(0, 0, solid(5, 3, 2)).end(); }

}  // namespace

TEST_F(GifPlayerTest, AsynchronousReads)
{
    TinyHttpServer http;
    QByteArray capitals = arriving();
    capitals.replace(0, 6, "GIF89A");

    struct Case {
        const char* name;
        QByteArray bytes;
        bool cancel;
        bool completes;  // RemoteLoadComplete is raised
        bool loads;
    } cases[] = {
        {"14 bytes", arriving().left(14), false, false, false},
        {"a wrong signature", QByteArray("PNG89a") + arriving().mid(6), false, false, false},
        {"the signature in capitals", capitals, false, true, true},
        {"cancelled", arriving(), true, true, false},
    };
    for (bool overHttp : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (overHttp ? " over HTTP" : " from a file"));
            forget();
            qoGifPlayer& p = make(8, 8, false);
            ASSERT_TRUE(loadBytes(p, shownBefore()));
            p.events().connect([&](const QString& name, pw::Args& args) {
                if (name == "RemoteLoadComplete" && c.cancel) args[2] = pw::Variant(true);
            });
            http.body = c.bytes;
            p.LoadAnimatedGIF_Remote(overHttp ? http.url("a.gif") : file(c.bytes));
            ASSERT_TRUE(QTest::qWaitFor([&] { return count("RemoteLoadFailure") + count("RemoteLoadComplete") > 0; }, 5000));
            EXPECT_EQ(count("RemoteLoadComplete"), c.completes ? 1 : 0);
            EXPECT_EQ(count("RemoteLoadFailure"), !c.loads && !c.cancel ? 1 : 0);
            MemoryBag saved;
            p.WriteProperties(saved);
            if (c.loads) {
                EXPECT_EQ(p.FrameCount(), 1);
                EXPECT_EQ(p.ActualWidth(), 5);
                EXPECT_EQ(saved.ReadProperty("GIF", {}).toBytes(), c.bytes);
            } else {
                EXPECT_EQ(p.FrameCount(), 2) << "the GIF shown before stays";
                EXPECT_EQ(saved.ReadProperty("GIF", {}).toBytes(), shownBefore()) << "and is saved";
            }
        }

    forget();
    qoGifPlayer& p = make();
    p.LoadAnimatedGIF_Remote("ftp://example.invalid/a.gif");
    EXPECT_EQ(count("RemoteLoadFailure"), 0) << "every end comes from the event loop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("RemoteLoadFailure") > 0; }, 5000));
    EXPECT_EQ(count("RemoteLoadFailure"), 1) << "an unknown scheme";
}

TEST_F(GifPlayerTest, ABrokenTransferFallsBackOnTheLastGoodCopy)
{
    TinyHttpServer http;
    qoGifPlayer& p = make();
    p.setRemoteCacheFolder(dir_.filePath("cache"));
    http.body = arriving();
    http.cut = true;
    p.LoadAnimatedGIF_Remote(http.url("b.gif"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("RemoteLoadFailure") > 0; }, 5000)) << "closed mid-body, no copy";
    EXPECT_EQ(p.FrameCount(), 0);

    http.cut = false;
    p.LoadAnimatedGIF_Remote(http.url("b.gif"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.FrameCount() == 1; }, 5000));
    forget();

    qoGifPlayer& q = make();
    q.setRemoteCacheFolder(dir_.filePath("cache"));
    http.cut = true;
    q.LoadAnimatedGIF_Remote(http.url("b.gif"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return q.FrameCount() == 1 || count("RemoteLoadFailure") > 0; }, 5000));
    EXPECT_EQ(q.FrameCount(), 1) << "the last good copy";
    EXPECT_EQ(count("RemoteLoadFailure"), 0);
    EXPECT_EQ(http.requests, 3);
}
