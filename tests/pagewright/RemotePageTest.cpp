// Pages from a server: the project's own server on the loopback serves a
// folder of page files, and the main window opens them by name for viewing.

#include "ShellFixture.h"

#include "keelbase/core/Paths.h"
#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/pSckListener.h"
#include "pagewright/shell/ProgramValues.h"
#include "platform/widgets/CommandBar.h"

#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>

using namespace shelltest;

namespace {

// The server's home folder holds the pages it serves.
struct PageServer {
    QTemporaryDir home;
    pw::Ref<keelbase::HTTPServer> server;
    int32_t port = 0;

    PageServer()
    {
        server = pw::refCast<keelbase::HTTPServer>(
            keelbase::NetHost::current().AddHTTPServer(QStringLiteral("Pages"), 0, home.path(), QString()));
        // Any free port, not the default one.
        server->LetPort(0);
        server->Start();
        port = server->fListener()->LocalPort();
    }
    ~PageServer()
    {
        keelbase::NetHost& host = keelbase::NetHost::current();
        while (!host.servers().empty()) host.RemoveServer(pw::Variant(int32_t(0)));
    }
    QString put(const QString& name, const pw::Ref<sheetcraft::Page>& page)
    {
        const QString path = QDir(home.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        sheetcraft::modCreator::writePageFile(path, page);
        return name;
    }
    QString putBytes(const QString& name, const QByteArray& bytes)
    {
        QFile file(QDir(home.path()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return name;
    }
};

// The files of the private temporary folder holding these bytes. The folder
// is the user's, shared with every other process of the test run, so a
// fetched copy is told apart by its content rather than by a count.
QStringList privateCopiesOf(const QByteArray& bytes)
{
    const QDir folder(keelbase::paths::privateTempFolder());
    QStringList copies;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder.filePath(name));
        if (file.size() == bytes.size() && file.open(QIODevice::ReadOnly) && file.readAll() == bytes) copies << name;
    }
    return copies;
}

// A loopback port nothing listens on.
int32_t closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

TEST(RemotePage, AServersPageOpensForViewingUnderItsRemoteName)
{
    ShellFixture f;
    PageServer server;
    const QString name = server.put(QStringLiteral("目录/远程.pg"), ShellFixture::page(QStringLiteral("Remote")));
    frmMain& main = f.load();
    QFile served(QDir(server.home.path()).filePath(name));
    ASSERT_TRUE(served.open(QIODevice::ReadOnly));
    const QByteArray bytes = served.readAll();

    frmPageViewer* viewer = main.OpenRemotePage(QStringLiteral("127.0.0.1"), server.port, name, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer)) << main.lastOpenError().toStdString();
    EXPECT_TRUE(f.shown->messages.empty());
    ASSERT_EQ(main.tabWorkArea().count(), 1);
    EXPECT_EQ(main.tabWorkArea().selected()->caption(), QStringLiteral("Remote"));
    EXPECT_TRUE(main.tabWorkArea().selected()->booleanOption());
    EXPECT_EQ(viewer->EditMode(), sheetcraft::qoView);
    const pw::Ref<sheetcraft::Page> page = viewer->LoadedPage();
    ASSERT_TRUE(page && page->DataProvider());
    EXPECT_EQ(page->Url(), name);
    EXPECT_EQ(page->DataProvider()->Mode(), sheetcraft::qoDataPvQoUrl);
    // A page from the server offers no design view.
    pw::widgets::Tool* preview = main.Ab().band(QStringLiteral("popFile"))->tool(QStringLiteral("btnFPreview"));
    EXPECT_EQ(preview->action()->text(), QStringLiteral("设计"));
    EXPECT_FALSE(preview->action()->isEnabled());
    // The fetched copy is not left behind.
    EXPECT_TRUE(privateCopiesOf(bytes).isEmpty());
}

TEST(RemotePage, AProtectedServerPageAsksForItsPassword)
{
    ShellFixture f;
    PageServer server;
    const QString name = server.put(QStringLiteral("locked.pg"), ShellFixture::page("Locked", "Secret"));
    frmMain& main = f.load();
    f.shown->inputAnswers = {QStringLiteral("wrong"), QStringLiteral("sEcReT")};
    EXPECT_EQ(main.OpenRemotePage(QStringLiteral("127.0.0.1"), server.port, name, true), nullptr);
    EXPECT_EQ(main.tabWorkArea().count(), 0);
    ASSERT_TRUE(ShellFixture::loaded(main.OpenRemotePage(QStringLiteral("127.0.0.1"), server.port, name, true)));
    ASSERT_EQ(f.shown->inputs.size(), 2u);
    EXPECT_TRUE(f.shown->inputs[0].masked);
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, QStringLiteral("密码不正确，拒绝访问！"));
}

TEST(RemotePage, WhatCannotBeFetchedOrReadIsToldAndOpensNothing)
{
    ShellFixture f;
    PageServer server;
    const QString notAPage = server.putBytes(QStringLiteral("notes.pg"), "not a page at all");
    const QString cut = server.putBytes(QStringLiteral("cut.pg"), QByteArray("PK\x03\x04", 4));
    const struct {
        const char* what;
        QString host;
        int32_t port;
        QString name;
    } rows[] = {
        {"missing page", QStringLiteral("127.0.0.1"), server.port, QStringLiteral("missing.pg")},
        {"not a page", QStringLiteral("127.0.0.1"), server.port, notAPage},
        {"cut page", QStringLiteral("127.0.0.1"), server.port, cut},
        {"outside the home folder", QStringLiteral("127.0.0.1"), server.port, QStringLiteral("../../etc/passwd")},
        {"nobody listening", QStringLiteral("127.0.0.1"), closedPort(), QStringLiteral("page.pg")},
        {"no port", QStringLiteral("127.0.0.1"), 0, QStringLiteral("page.pg")},
        {"no host", QString(), server.port, QStringLiteral("page.pg")},
    };
    frmMain& main = f.load();
    for (const auto& row : rows) {
        f.shown->messages.clear();
        EXPECT_EQ(main.OpenRemotePage(row.host, row.port, row.name, true), nullptr) << row.what;
        EXPECT_EQ(main.tabWorkArea().count(), 0) << row.what;
        ASSERT_EQ(f.shown->messages.size(), 1u) << row.what;
        EXPECT_EQ(f.shown->messages[0].title, QStringLiteral("提示")) << row.what;
        EXPECT_TRUE(f.shown->messages[0].text.contains(row.name)) << row.what;
    }
    // The window goes on: a page of the server still opens.
    const QString good = server.put(QStringLiteral("good.pg"), ShellFixture::page("Good"));
    EXPECT_TRUE(ShellFixture::loaded(main.OpenRemotePage(QStringLiteral("127.0.0.1"), server.port, good, true)));
}

TEST(RemotePage, TheHomeToolOpensTheUsersStartPageFromTheServerInANewTab)
{
    ShellFixture f;
    PageServer server;
    const QString home = server.put(QStringLiteral("用户/首页.pg"), ShellFixture::page(QStringLiteral("Home")));
    frmMain& main = f.load();
    pagewright::shell::ProgramValues& values = pagewright::shell::values();
    const pagewright::shell::ProgramValues saved = values;
    const auto restore = qScopeGuard([&] { values = saved; });
    EXPECT_EQ(values.remotePagePort, 22222);
    values.serverHost = QStringLiteral("127.0.0.1");
    values.remotePagePort = server.port;

    // A user without a start page: nothing to open, nothing to tell.
    values.startPageName.clear();
    main.OnToolClick(QStringLiteral("btnFHome"));
    EXPECT_EQ(main.tabWorkArea().count(), 0);
    EXPECT_TRUE(f.shown->messages.empty());

    values.startPageName = home;
    main.OnToolClick(QStringLiteral("btnFHome"));
    ASSERT_EQ(main.tabWorkArea().count(), 1) << main.lastOpenError().toStdString();
    EXPECT_EQ(main.tabWorkArea().selected()->caption(), QStringLiteral("Home"));
    frmPageViewer* viewer = main.SelectedPageWindow();
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    EXPECT_EQ(viewer->EditMode(), sheetcraft::qoView);
    EXPECT_EQ(viewer->LoadedPage()->Url(), home);
    // Again: a second tab, as each click asks for one.
    main.OnToolClick(QStringLiteral("btnFHome"));
    EXPECT_EQ(main.tabWorkArea().count(), 2);

    // A start page the server does not have is told, and opens nothing.
    values.startPageName = QStringLiteral("gone.pg");
    main.OnToolClick(QStringLiteral("btnFHome"));
    EXPECT_EQ(main.tabWorkArea().count(), 2);
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_TRUE(f.shown->messages[0].text.contains(QStringLiteral("gone.pg")));
}
