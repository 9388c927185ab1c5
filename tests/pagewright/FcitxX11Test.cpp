// The input-method switching with a real Fcitx 5 and its Chinese input
// methods, on a virtual X server (Xvfb) and a private session bus, in a home
// folder of the test's own. A child switches (one process has one Qt
// platform; its Qt talks to Fcitx 5 through Qt's IBus input context, which
// Fcitx 5 serves on that bus, or through Fcitx 5's own Qt input context)
// and tells after each step what Fcitx 5 reports through a connection of
// the child's own.

#include "ChildProcess.h"
#include "VirtualDisplay.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/wait.h>

#include <memory>
#include <string>

namespace {

// No service is started on demand: only what the test starts runs.
const char* const kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// One group: the US keyboard, then two Chinese input methods.
const char* const kProfile = R"([Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[Groups/0/Items/2]
Name=shuangpin
Layout=

[GroupOrder]
0=Default
)";

bool writeConfig(const QString& path, const QString& text)
{
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).path()) && f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

void stopProcess(QProcess& p)
{
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(10000);
    }
}

class FcitxX11 : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "dbus-daemon", "fcitx5"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (tools/setup-debian.sh installs it)";
        ASSERT_TRUE(home_.isValid());
        const QString runtime = home_.filePath("runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(writeConfig(home_.filePath("bus.conf"), QString::fromLatin1(kBusConfig).arg(runtime)));
        ASSERT_TRUE(writeConfig(home_.filePath("config/fcitx5/profile"), QString::fromLatin1(kProfile)));

        // Room for the program's main window.
        display_ = std::make_unique<winlibtest::VirtualDisplay>(24, QStringLiteral("1280x1024"));
        ASSERT_FALSE(display_->name().isEmpty()) << "Xvfb did not start";

        bus_.start("dbus-daemon", {"--config-file=" + home_.filePath("bus.conf"), "--nofork", "--nopidfile",
                                   "--print-address=1"});
        ASSERT_TRUE(bus_.waitForStarted(10000));
        while (!bus_.canReadLine() && bus_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(bus_.readLine().trimmed());
        ASSERT_FALSE(address_.isEmpty()) << "dbus-daemon gave no address";

        environment_ = {"HOME=" + home_.path(),
                        "XDG_CONFIG_HOME=" + home_.filePath("config"),
                        "XDG_CONFIG_DIRS=" + home_.filePath("config-dirs"),
                        "XDG_DATA_HOME=" + home_.filePath("data"),
                        "XDG_CACHE_HOME=" + home_.filePath("cache"),
                        "XDG_STATE_HOME=" + home_.filePath("state"),
                        "XDG_RUNTIME_DIR=" + runtime,
                        "DISPLAY=" + display_->name(),
                        "DBUS_SESSION_BUS_ADDRESS=" + address_,
                        // The input methods' names untranslated.
                        "LANG=C.UTF-8",
                        "LC_ALL=C.UTF-8"};
        QProcessEnvironment fcitxEnvironment = QProcessEnvironment::systemEnvironment();
        fcitxEnvironment.remove("WAYLAND_DISPLAY");
        for (const QString& e : environment_)
            fcitxEnvironment.insert(e.section('=', 0, 0), e.section('=', 1));
        fcitx_.setProcessEnvironment(fcitxEnvironment);
        fcitx_.setProcessChannelMode(QProcess::MergedChannels);
        fcitx_.setStandardOutputFile(home_.filePath("fcitx5.log"));
        // The X connection, the controller, the services of Fcitx 5's own Qt
        // input context and of Qt's IBus one, the keyboard layouts and the
        // Chinese input methods; nothing shown.
        fcitx_.start("fcitx5", {"--disable=all",
                                "--enable=xcb,dbus,dbusfrontend,ibusfrontend,keyboard,pinyin,punctuation"});
        ASSERT_TRUE(fcitx_.waitForStarted(10000));

        // Ready once its controller answers.
        QDBusConnection peer = QDBusConnection::connectToBus(address_, "fcitx-test");
        ASSERT_TRUE(peer.isConnected());
        QElapsedTimer waited;
        waited.start();
        QDBusMessage group;
        while (waited.elapsed() < 60000 && fcitx_.state() == QProcess::Running) {
            group = peer.call(controller("CurrentInputMethodGroup"), QDBus::Block, 30000);
            if (group.type() == QDBusMessage::ReplyMessage) break;
            QThread::msleep(50);
        }
        if (group.type() != QDBusMessage::ReplyMessage) {
            QFile log(home_.filePath("fcitx5.log"));
            GTEST_SKIP() << "Fcitx 5 did not start: " << (log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : "");
        }
        const QDBusMessage pinyin = peer.call(controller("AddonForIM", {QStringLiteral("shuangpin")}), QDBus::Block, 30000);
        ASSERT_EQ(pinyin.type(), QDBusMessage::ReplyMessage);
        ASSERT_FALSE(pinyin.arguments().value(0).toString().isEmpty())
            << "Fcitx 5 has no Shuangpin (fcitx5-chinese-addons is not installed)";
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus("fcitx-test");
        stopProcess(fcitx_);
        stopProcess(bus_);
    }

    static QDBusMessage controller(const char* method, const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.fcitx.Fcitx5", "/controller",
                                                           "org.fcitx.Fcitx.Controller1", method);
        call.setArguments(arguments);
        return call;
    }

    // The child's report; inputContext: the environment that picks Qt's
    // input context.
    std::string runChild(const QString& program, const QString& mode, const QStringList& inputContext)
    {
        winlibtest::ChildProcess child(program, {mode, "-platform", "xcb", "-display", display_->name()},
                                       environment_ + inputContext + QStringList{"ASAN_OPTIONS=detect_leaks=0"});
        QElapsedTimer waited;
        waited.start();
        while (child.running() && waited.elapsed() < 180000) QThread::msleep(20);
        EXPECT_FALSE(child.running()) << "the child did not end";
        const int status = child.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.standardError().toStdString();
        return child.standardOutput().toStdString();
    }

    testsupport::ScopedWidgetApp app_;
    QTemporaryDir home_;
    std::unique_ptr<winlibtest::VirtualDisplay> display_;
    QProcess bus_;
    QProcess fcitx_;
    QString address_;
    QStringList environment_;
};

}  // namespace

// The Chinese input methods are entries beside the keyboard's group. The
// explorer's switch to English turns the engine off and its roll-back turns
// on the one the user typed with before, whatever was picked meanwhile. A
// control's wish turns the named input method on, or with no name the one
// last used, or turns the engine off, and the focus leaving puts back the
// mode found: off, or on with the user's own engine.
TEST_F(FcitxX11, ChineseInputMethodsAreSwitchedOnAndOffAndComeBack)
{
    EXPECT_EQ(runChild(WINLIB_CHILD_PATH, "framework", {"QT_IM_MODULE=ibus", "IBUS_USE_PORTAL=1"}),
              "entry English (US) plain\n"
              "entry Pinyin not plain\n"
              "entry Shuangpin not plain\n"
              "off, to plain: 1 keyboard-us, back: 1 keyboard-us\n"
              "shuangpin, to plain: 1 keyboard-us, pinyin picked, back: 2 shuangpin\n"
              "wants 2 named 'shuangpin' over 1 keyboard-us: focused 2 shuangpin, left 1 keyboard-us\n"
              "wants 2 named '' over 1 keyboard-us: focused 2 shuangpin, left 1 keyboard-us\n"
              "wants 1 named '' over 2 shuangpin: focused 1 keyboard-us, left 2 shuangpin\n"
              "wants 1 named '' over 2 pinyin: focused 1 keyboard-us, left 2 pinyin\n"
              "wants 2 named 'Pinyin' over 2 shuangpin: focused 2 shuangpin, left 2 shuangpin\n");
}

// The user types Pinyin in a page's text box, renames a file in the
// explorer from its pop-up band (typing its name with Pinyin on again) and
// comes back to the text box: Pinyin is on there again, as it is after a
// visit of the explorer without a rename. Keys and clicks go through the X
// server, and the program types through Fcitx 5's own Qt input context.
TEST_F(FcitxX11, PinyinOnBeforeARenameInTheExplorerIsOnAfterIt)
{
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           "/platforminputcontexts/libfcitx5platforminputcontextplugin.so";
    if (!QFileInfo::exists(plugin))
        GTEST_SKIP() << "fcitx5-frontend-qt6 is not installed (tools/setup-debian.sh installs it)";
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed (tools/setup-debian.sh installs it)";
    EXPECT_EQ(runChild(SHELL_CHILD_PATH, "explorer-rename", {"QT_IM_MODULE=fcitx"}),
              "text box: 好\n"
              "explorer: 1 keyboard-us\n"
              "renamed to: 好.txt, 1 keyboard-us\n"
              "text box: 好好\n");
}
