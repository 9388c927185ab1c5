// The document player over web pages, in the web engine's own program: a
// page or a web address shows its view after the completion, and after
// StopPlay a web page's blank view shows too, since a web page counts
// every completion.

#include "DocumentFixtures.h"

#include "pagewright/media/DocumentView.h"
#include "pagewright/media/ProgramControls.h"
#include "pagewright/media/ucWsControlPlayer.h"
#include "platform/controls/ControlRegistry.h"
#include "sheetcraft/model/IWSObject.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pagewright;

namespace {

struct WebPlayer : ::testing::Test {
    QTemporaryDir dir;
    QWidget surface;
    pw::Ref<ucWsControlPlayer> player;

    WebPlayer()
    {
        registerProgramControls();  // as start-up does
        surface.resize(640, 480);
        surface.show();
        player = pw::refCast<ucWsControlPlayer>(pw::controls::ControlRegistry::create(
            QStringLiteral("Sheetcraft.ucWsControlPlayer"), &surface, QStringLiteral("Player1")));
        if (player) player->Move(pw::Variant(10), pw::Variant(20), pw::Variant(300), pw::Variant(200));
    }
    ~WebPlayer() override
    {
        if (player && !player->detached()) player->Remove();
    }
    bool viewShown() const { return player->view()->isVisibleTo(player->widget()); }
    // The URL of the view's next completion.
    QString completion()
    {
        QSignalSpy completed(player->view(), &DocumentView::navigateComplete);
        if (!completed.wait(60000)) return QStringLiteral("(no completion)");
        return completed.last().at(0).toString();
    }
};

// A page served on loopback, whatever is asked.
class PageServer {
public:
    PageServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                                  "<html><head><title>served</title></head><body>served</body></html>");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/page").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

}  // namespace

TEST_F(WebPlayer, AWebPageShowsAndKeepsItsBlankViewAfterStopPlay)
{
    ASSERT_TRUE(player);
    for (const QString name : {u"p.htm"_qs, u"p.HTML"_qs}) {
        SCOPED_TRACE(name.toStdString());
        const QString page = dir.filePath(name);
        ASSERT_TRUE(doctest::writeFile(page, "<html><body>page</body></html>"));
        player->Play(nullptr, nullptr, page);
        EXPECT_TRUE(player->Visible());
        EXPECT_EQ(completion(), u"file://"_qs + page);
        EXPECT_TRUE(viewShown());
        EXPECT_EQ(player->view()->kind(), DocumentView::Kind::Web);
        player->StopPlay();
        EXPECT_FALSE(viewShown());
        EXPECT_EQ(completion(), u"about:blank"_qs);
        EXPECT_TRUE(viewShown());
    }
}

TEST_F(WebPlayer, AWebAddressGoesToTheViewUnchanged)
{
    ASSERT_TRUE(player);
    PageServer server;
    player->Play(nullptr, nullptr, server.address());
    EXPECT_EQ(player->Url(), server.address());
    EXPECT_EQ(completion(), server.address());
    EXPECT_EQ(player->view()->kind(), DocumentView::Kind::Web);
    EXPECT_TRUE(viewShown());
}
