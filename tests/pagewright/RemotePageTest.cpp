// Pages from a server: the main window opens them by name for viewing
// through the page library's remote reader, which copies them into the
// cache folder under the data root with the file-store library's client,
// from a store served as "Filecourier.FTP" on a loopback server.

#include "ShellFixture.h"

#include "../filecourier/StoreRig.h"
#include "../sheetcraft/FakeFileStore.h"
#include "TestFiles.h"

#include "keelbase/storage/CacheName.h"
#include "pagewright/shell/ProgramValues.h"
#include "platform/widgets/CommandBar.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/Url.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTcpServer>

using namespace shelltest;

namespace {

// The store's files, as page files written by the page-file writer.
struct PageStore {
    storetest::StoreRig rig;
    int32_t port = rig.port;

    QString pathOf(const QString& name) const { return rig.root + u'/' + QString(name).replace(u'\\', u'/'); }
    QString put(const QString& name, const pw::Ref<sheetcraft::Page>& page)
    {
        QDir().mkpath(QFileInfo(pathOf(name)).absolutePath());
        sheetcraft::modCreator::writePageFile(pathOf(name), page);
        return name;
    }
    QString putBytes(const QString& name, const QByteArray& bytes)
    {
        storetest::writeFile(pathOf(name), bytes);
        return name;
    }
};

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
    PageStore store;
    // The page names a picture of the store, fetched through the page's pool.
    auto served = ShellFixture::page(QStringLiteral("Remote"));
    auto picture = sheetcraft::modCreator::NewPictureFromFile({});
    picture->Url()->Init(sheetcraft::qoSrcFile, QStringLiteral("图片\\a.png"));
    picture->SetRect(10, 10, 20, 10);
    served->Children()->Add(picture);
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    store.putBytes(QStringLiteral("图片\\a.png"), png);
    const QString name = store.put(QStringLiteral("目录\\远程.pg"), served);
    frmMain& main = f.load();

    frmPageViewer* viewer = main.OpenRemotePage(QStringLiteral("127.0.0.1"), store.port, name, true);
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
    // The copy lies in the cache folder under the data root.
    const QString copy = keelbase::cacheName::pathIn(f.root.path() + QStringLiteral("/Temporary"),
                                                     QStringLiteral("127.0.0.1"), store.port, name);
    EXPECT_TRUE(QFile::exists(copy));
    // Its picture arrives and is drawn from its copy.
    const auto shownPicture = pw::refCast<sheetcraft::Picture>(page->Children()->Item(page->Children()->Count() - 1));
    ASSERT_TRUE(shownPicture);
    const QString pictureCopy = keelbase::cacheName::pathIn(f.root.path() + QStringLiteral("/Temporary"),
                                                            QStringLiteral("127.0.0.1"), store.port,
                                                            QStringLiteral("图片\\a.png"));
    EXPECT_TRUE(fakestore::pumpUntil([&] { return shownPicture->Url()->value() == pictureCopy; }));
    EXPECT_EQ(testsupport::fileBytes(pictureCopy), png);
    // A page from the server offers no design view.
    pw::widgets::Tool* preview = main.Ab().band(QStringLiteral("popFile"))->tool(QStringLiteral("btnFPreview"));
    EXPECT_EQ(preview->action()->text(), QStringLiteral("设计"));
    EXPECT_FALSE(preview->action()->isEnabled());
}

TEST(RemotePage, AProtectedServerPageAsksForItsPassword)
{
    ShellFixture f;
    PageStore store;
    const QString name = store.put(QStringLiteral("locked.pg"), ShellFixture::page("Locked", "Secret"));
    frmMain& main = f.load();
    f.shown->inputAnswers = {QStringLiteral("wrong"), QStringLiteral("sEcReT")};
    EXPECT_EQ(main.OpenRemotePage(QStringLiteral("127.0.0.1"), store.port, name, true), nullptr);
    EXPECT_EQ(main.tabWorkArea().count(), 0);
    ASSERT_TRUE(ShellFixture::loaded(main.OpenRemotePage(QStringLiteral("127.0.0.1"), store.port, name, true)));
    ASSERT_EQ(f.shown->inputs.size(), 2u);
    EXPECT_TRUE(f.shown->inputs[0].masked);
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, QStringLiteral("密码不正确，拒绝访问！"));
}

TEST(RemotePage, WhatCannotBeFetchedOrReadIsToldAndOpensNothing)
{
    ShellFixture f;
    PageStore store;
    const QString notAPage = store.putBytes(QStringLiteral("notes.pg"), "not a page at all");
    const QString cut = store.putBytes(QStringLiteral("cut.pg"), QByteArray("PK\x03\x04", 4));
    const struct {
        const char* what;
        QString name;
        int32_t port;
    } rows[] = {
        {"missing page", QStringLiteral("missing.pg"), store.port},
        {"not a page", notAPage, store.port},
        {"cut page", cut, store.port},
        {"outside the user's folder", QStringLiteral("..\\..\\etc\\passwd"), store.port},
        {"a drive", QStringLiteral("C:\\page.pg"), store.port},
        {"nobody listening", QStringLiteral("page.pg"), closedPort()},
    };
    frmMain& main = f.load();
    for (const auto& row : rows) {
        f.shown->messages.clear();
        EXPECT_EQ(main.OpenRemotePage(QStringLiteral("127.0.0.1"), row.port, row.name, true), nullptr) << row.what;
        EXPECT_EQ(main.tabWorkArea().count(), 0) << row.what;
        ASSERT_EQ(f.shown->messages.size(), 1u) << row.what;
        EXPECT_EQ(f.shown->messages[0].title, QStringLiteral("提示")) << row.what;
        EXPECT_TRUE(f.shown->messages[0].text.contains(row.name)) << row.what;
    }
    // The window goes on: a page of the server still opens.
    const QString good = store.put(QStringLiteral("good.pg"), ShellFixture::page("Good"));
    EXPECT_TRUE(ShellFixture::loaded(main.OpenRemotePage(QStringLiteral("127.0.0.1"), store.port, good, true)));
}

TEST(RemotePage, TheHomeToolOpensTheUsersStartPageFromTheServerInANewTab)
{
    ShellFixture f;
    PageStore store;
    const QString home = store.put(QStringLiteral("用户\\首页.pg"), ShellFixture::page(QStringLiteral("Home")));
    frmMain& main = f.load();
    pagewright::shell::ProgramValues& values = pagewright::shell::values();
    const pagewright::shell::ProgramValues saved = values;
    const auto restore = qScopeGuard([&] { values = saved; });
    EXPECT_EQ(values.remotePagePort, 22222);
    values.serverHost = QStringLiteral("127.0.0.1");
    values.remotePagePort = store.port;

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

    // A start page the server does not have is told with the reason, and opens nothing.
    values.startPageName = QStringLiteral("gone.pg");
    main.OnToolClick(QStringLiteral("btnFHome"));
    EXPECT_EQ(main.tabWorkArea().count(), 2);
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_TRUE(f.shown->messages[0].text.contains(QStringLiteral("gone.pg")));
    EXPECT_TRUE(f.shown->messages[0].text.contains(QStringLiteral("不存在")));
}
