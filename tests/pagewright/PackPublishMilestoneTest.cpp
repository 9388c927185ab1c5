// The milestone as a new user meets it: the built host with one user, the
// program's own login step (the login dialog, typed into with QTest), the
// main window, the pack tool's dialog packing the sample page, pgtool
// listing the package, and the publish tool's window publishing the users
// folder into that user's folder of the host only.

#include "ShellFixture.h"

#include "HostProcess.h"
#include "MessageDriver.h"

#include "pagewright/project/modCompile.h"
#include "pagewright/project/pFTPClient.h"
#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/frmCompile.h"
#include "pagewright/shell/frmLogin.h"
#include "pagewright/shell/frmPublish.h"

#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/IDataStorage.h"

#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/WorkerHost.h"
#include "layerdeck/layers/qoLayer.h"
#include "platform/window/WidgetHost.h"

#include "SamplePage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace shelltest {
namespace {

using pagewright::shell::frmCompile;
using pagewright::shell::frmLogin;
using pagewright::shell::frmPublish;

template <class Dialog>
Dialog* shownDialog()
{
    Dialog* found = nullptr;
    ShellFixture::waitFor([&] { return (found = qobject_cast<Dialog*>(QApplication::activeModalWidget())) != nullptr; });
    return found;
}

QString savedGrab(QWidget* widget, const QString& name)
{
    const QString path = QDir::temp().filePath(name);
    return widget->grab().save(path) ? path : QString();
}

TEST(PackPublishMilestone, ANewUserLogsInPacksAndPublishes)
{
    HostProcess host;
    host.useradd("carol", "carol's own pw");
    host.useradd("dave", "dave's pw");
    host.serve();
    ASSERT_NE(host.port, 0) << host.log.toStdString();
    const QString daveFile = host.data + "/Users/dave/kept.pg";
    {
        QFile f(daveFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("dave's");
    }

    ShellFixture f;
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    auto& v = pagewright::shell::values();
    v.serverHost = "127.0.0.1";
    pagewright::shell::setLoginStep(nullptr);  // the program's own: the login dialog
    pagewright::shell::setHostLauncher({[](const QString&, int32_t, int) { return true; }, nullptr});
    frmLogin::setPortForTests(host.port);
    pagewright::shell::frmPublish::setStoreMakerForTests([&](const QString& users) {
        auto proxy = pw::makeRef<pagewright::pFTPClient>(v.fileStoreLibraryPath);
        proxy->Start(users, users, v.serverHost, host.port);
        return pw::Ref<pagewright::project::PublishStore>(proxy);
    });
    v.fileStoreLibraryPath =
        QDir(keelbase::modCreateObj::libraryFolder()).filePath(QString::fromUtf16(keelbase::kFileStoreLibraryFile));
    const QString sample = samplepage::writeSamplePage(f.root.path());

    // Start-up's login step: the dialog, typed into.
    QString loginShot;
    QTimer::singleShot(0, [&] {
        frmLogin* dialog = shownDialog<frmLogin>();
        if (!dialog) return;
        QTest::keyClicks(dialog->txtUser(), "carol");
        QTest::keyClicks(dialog->txtPwd(), "carol's own pw");
        loginShot = savedGrab(dialog, "pagewright-login.png");
        QTest::mouseClick(dialog->cmdLogin(), Qt::LeftButton);
        if (!dialog->LoggedIn()) dialog->close();  // refused: the test fails, it does not hang
    });
    ASSERT_EQ(pagewright::shell::loginStep().run(v), pagewright::shell::LoginAnswer::LoggedIn);
    EXPECT_EQ(v.userName, "carol");
    EXPECT_FALSE(loginShot.isEmpty());

    pagewright::shell::laterDialogs() = {};
    pagewright::shell::registerProgramDialogs();
    f.load();

    // The pack tool: the packing dialog, the sample page chosen, OK.
    const QString target = f.root.path() + "/packed.pgst";
    QString packShot;
    QStringList packMessages;
    QTimer::singleShot(0, [&] {
        frmCompile* dialog = shownDialog<frmCompile>();
        if (!dialog) return;
        testsupport::MessageDriver driver;
        const auto clickLayer = [&](int index) {
            const auto ly = dialog->Layer(index);
            driver.click(dialog->pic(), testsupport::MessageDriver::Button::Left,
                         QPoint(ly->left(1) + ly->Width() / 2, ly->Top(1) + ly->Height() / 2));
        };
        f.shown->openResult.files = {sample};
        clickLayer(0);
        f.shown->saveResult.file = target;
        clickLayer(1);
        f.shown->messages.clear();
        f.shown->answers = {dialogs::Answer::Yes};
        QTest::mouseClick(dialog->cmdOk(), Qt::LeftButton);
        for (const MessageShown& m : f.shown->messages) packMessages << m.text;
        packShot = savedGrab(dialog, "pagewright-pack.png");
        dialog->close();
    });
    f.window->OnToolClick("btnFCompile");
    EXPECT_EQ(packMessages.value(packMessages.size() - 1), "打包完毕") << packMessages.join(u'|').toStdString();
    EXPECT_FALSE(packShot.isEmpty());

    QProcess ls;
    ls.start(QStringLiteral(PGTOOL_PATH), {"ls", f.root.path() + "/packed/起始页.pgst"});
    ASSERT_TRUE(ls.waitForFinished(60000));
    const QString listing = QString::fromUtf8(ls.readAllStandardOutput());
    EXPECT_TRUE(listing.contains(pagewright::project::modCompile::startPageKey())) << listing.toStdString();
    // The sample's pictures are items of the package, listed by pgtool.
    const auto store = sheetcraft::newQoStorage();
    ASSERT_TRUE(store->OpenIt(f.root.path() + "/packed/起始页.pgst"));
    int pictures = 0;
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        const int32_t type = store->GetItemType(pw::Variant(line.section(u'\t', 0, 0)));
        if (type == 3 || type == 65) ++pictures;
    }
    store->CloseIt();
    EXPECT_GE(pictures, 2) << listing.toStdString();

    // The publish tool: the publishing window, "发布", to the end.
    // The tool defers the window: it opens once this test waits below.
    f.window->OnToolClick("btnFPPublish");
    QString publishTip, publishShot;
    QTimer::singleShot(0, [&] {
        frmPublish* window = shownDialog<frmPublish>();
        if (!window) return;
        QTest::mouseClick(window->cmdPublish(), Qt::LeftButton);
        ShellFixture::waitFor([&] { return window->lbTip()->text().startsWith(QStringLiteral("发布完毕")) ||
                                           window->lbTip()->text().contains(QStringLiteral("失败")); },
                              60000);
        publishTip = window->lbTip()->text();
        publishShot = savedGrab(window, "pagewright-publish.png");
        window->close();
    });
    ShellFixture::waitFor([&] { return !publishTip.isEmpty(); }, 90000);
    EXPECT_EQ(publishTip, "发布完毕！");
    EXPECT_FALSE(publishShot.isEmpty());
    // The users folder is now the user's folder on the host, and only hers.
    const QStringList local = QDir(f.root.path() + "/Users").entryList(QDir::Files | QDir::NoDotAndDotDot);
    ASSERT_FALSE(local.isEmpty());
    for (const QString& name : local)
        EXPECT_TRUE(QFileInfo::exists(host.data + "/Users/carol/" + name)) << name.toStdString();
    EXPECT_EQ(QDir(host.data + "/Users/dave").entryList(QDir::Files), QStringList{"kept.pg"});

    f.window.reset();
    pagewright::shell::laterDialogs() = {};
    pagewright::shell::frmPublish::setStoreMakerForTests(nullptr);
    pagewright::shell::setHostLauncher({});
    frmLogin::setPortForTests(0);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

}  // namespace
}  // namespace shelltest
