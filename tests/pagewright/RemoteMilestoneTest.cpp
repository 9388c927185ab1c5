// The remote pages as a new user meets them: the built host serves alice's
// folder holding the sample page and its pictures, with her start page set;
// start-up's login step, the login dialog, logs her in, the home tool opens
// her start page, and the page window shows it exactly as the local sample.
// Opening it again asks the host for each file's time and downloads nothing.

#include "ShellFixture.h"

#include "SamplePage.h"

#include "keelbase/client/RemoteCallClient.h"
#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "pagewright/shell/LoginStep.h"
#include "pagewright/shell/frmLogin.h"
#include "pagewright/shell/ProgramValues.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/UI.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace shelltest;

namespace {

const QString kHostProgram = QStringLiteral(PWHOST_PATH);

// Copies a folder's files and folders below another, keeping their names.
void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
    }
}

int runHost(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(kHostProgram, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

TEST(RemoteMilestone, AlicesStartPageFromTheHostShowsAsTheLocalSample)
{
    ShellFixture f;
    const QString sample = samplepage::writeSamplePage(f.root.path());

    // The host's data: alice with the sample's users folder and page as her store.
    QTemporaryDir hostData;
    const QString data = hostData.path() + QStringLiteral("/host");
    ASSERT_EQ(runHost({"--data", data, "useradd", "alice"}, "alice-pass-1\n"), 0);
    const QString store = data + QStringLiteral("/Users/alice");
    copyTree(f.root.path() + QStringLiteral("/Users"), store);
    ASSERT_TRUE(QFile::copy(sample, store + u'/' + QString::fromLatin1(samplepage::kPageFile)));
    ASSERT_EQ(runHost({"--data", data, "setstart", "alice", QString::fromLatin1(samplepage::kPageFile)}), 0);

    QProcess host;
    host.setReadChannel(QProcess::StandardError);
    host.start(kHostProgram, {"--data", data, "serve", "--listen", "127.0.0.1:0"});
    const auto stop = qScopeGuard([&] {
        host.terminate();
        host.waitForFinished(10000);
    });
    QString log;
    int32_t port = 0;
    static const QRegularExpression serving(QStringLiteral("serving on 127\\.0\\.0\\.1:(\\d+)"));
    for (QDeadlineTimer deadline(30000); port == 0 && !deadline.hasExpired() && host.state() != QProcess::NotRunning;) {
        host.waitForReadyRead(100);
        log += QString::fromUtf8(host.readAllStandardError());
        if (const auto m = serving.match(log); m.hasMatch()) port = m.captured(1).toInt();
    }
    ASSERT_NE(port, 0) << log.toStdString();
    auto readLog = [&] {
        QApplication::processEvents();
        host.waitForReadyRead(200);
        log += QString::fromUtf8(host.readAllStandardError());
        return log;
    };

    pagewright::shell::ProgramValues& values = pagewright::shell::values();
    const pagewright::shell::ProgramValues saved = values;
    const auto restore = qScopeGuard([&] {
        values = saved;
        keelbase::RemoteCallClient::ClearTicket(QStringLiteral("127.0.0.1"), port);
    });
    // Start-up's login step: the login dialog, typed into. The user's
    // remembered name goes to a configuration folder of the test's own.
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const auto restoreConfig = qScopeGuard([&] {
        pagewright::shell::frmLogin::setPortForTests(0);
        pagewright::shell::setHostLauncher({});
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    values.serverHost = QStringLiteral("127.0.0.1");
    pagewright::shell::setLoginStep(nullptr);
    pagewright::shell::frmLogin::setPortForTests(port);
    // The host runs already: start-up never starts another.
    pagewright::shell::setHostLauncher({[](const QString&, int32_t, int) { return true; }, nullptr});
    QTimer::singleShot(0, [&] {
        pagewright::shell::frmLogin* dialog = nullptr;
        ShellFixture::waitFor([&] {
            return (dialog = qobject_cast<pagewright::shell::frmLogin*>(QApplication::activeModalWidget())) != nullptr;
        });
        if (!dialog) return;
        QTest::keyClicks(dialog->txtUser(), "alice");
        QTest::keyClicks(dialog->txtPwd(), "alice-pass-1");
        QTest::mouseClick(dialog->cmdLogin(), Qt::LeftButton);
        if (!dialog->LoggedIn()) dialog->close();  // refused: the test fails, it does not hang
    });
    ASSERT_EQ(pagewright::shell::loginStep().run(values), pagewright::shell::LoginAnswer::LoggedIn)
        << readLog().toStdString();
    EXPECT_EQ(values.userName, QStringLiteral("alice"));
    // The host serves the store on the port it serves the login on.
    values.remotePagePort = port;
    EXPECT_EQ(values.startPageName, QString::fromLatin1(samplepage::kPageFile));

    frmMain& main = f.load();
    main.resize(1600, 1200);
    QApplication::processEvents();
    main.OnToolClick(QStringLiteral("btnFHome"));
    frmPageViewer* remote = main.SelectedPageWindow();
    ASSERT_TRUE(ShellFixture::loaded(remote)) << main.lastOpenError().toStdString() << readLog().toStdString();
    ASSERT_TRUE(f.shown->messages.empty()) << f.shown->messages[0].text.toStdString();
    // Its pictures come through the page's own fetches: wait until the
    // picture settles (two grabs alike, a while apart).
    QImage fromHost;
    ShellFixture::waitFor([&] {
        const QImage before = shownPage(remote);
        QTest::qWait(300);
        fromHost = shownPage(remote);
        return before == fromHost;
    });

    frmPageViewer* local = main.OpenPageFile(sample, false);
    ASSERT_TRUE(ShellFixture::loaded(local));
    QApplication::processEvents();
    const QImage fromFile = shownPage(local);
    ASSERT_EQ(fromHost.size(), fromFile.size());
    EXPECT_TRUE(fromHost == fromFile);
    fromHost.save(f.root.path() + QStringLiteral("/remote-milestone.png"));

    // Opening it again: one time query per file, no chunk brought.
    const QString before = readLog();
    const qsizetype downloadsBefore = before.count(QStringLiteral(" Filecourier.FTP GetFile 0"));
    const qsizetype timesBefore = before.count(QStringLiteral(" Filecourier.FTP GetFileLastWriteTime 0"));
    ASSERT_GT(downloadsBefore, 0);
    main.OnToolClick(QStringLiteral("btnFHome"));
    frmPageViewer* again = main.SelectedPageWindow();
    ASSERT_TRUE(ShellFixture::loaded(again));
    ShellFixture::waitFor([&] { return shownPage(again) == fromFile; });
    EXPECT_TRUE(shownPage(again) == fromFile);
    const QString after = readLog();
    EXPECT_EQ(after.count(QStringLiteral(" Filecourier.FTP GetFile 0")), downloadsBefore) << after.toStdString();
    EXPECT_EQ(after.count(QStringLiteral(" Filecourier.FTP GetFileLastWriteTime 0")) - timesBefore, downloadsBefore)
        << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("alice-pass-1")));
}
