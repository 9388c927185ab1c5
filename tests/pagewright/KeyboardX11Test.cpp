// The keyboard's own state on a real X server: a virtual one (Xvfb) given a
// keyboard of two groups, US and Russian. A child process switches (one
// process has one Qt platform) and tells what the server holds after each
// step, read through its own XKB connection. An input-method framework is
// played on a private session bus by the test.

#include "ChildProcess.h"
#include "VirtualDisplay.h"
#include "WidgetApp.h"
#include "XServerPeer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <sys/wait.h>

#include <memory>

namespace {

const char* const kKeyboardReport =
    "entry English (US) plain\n"
    "entry Russian not plain\n"
    "to plain: group 0\n"
    "back: group 1\n"
    "wants 1: focused 1, left 0\n"
    "wants 0: focused 0, left 1\n";

class KeyboardX11 : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "setxkbmap"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (tools/setup-debian.sh installs it)";
        display_ = std::make_unique<winlibtest::VirtualDisplay>(24);
        ASSERT_FALSE(display_->name().isEmpty()) << "Xvfb did not start";
        // Connected first: the server resets its keymap when its last client leaves.
        peer_ = std::make_unique<winlibtest::XServerPeer>(display_->name().toStdString());
        ASSERT_TRUE(peer_->ready());
        ASSERT_EQ(QProcess::execute("setxkbmap", {"-display", display_->name(), "-layout", "us,ru"}), 0);
        // The user types Russian.
        peer_->lockGroup(1);
        ASSERT_EQ(peer_->lockedGroup(), 1);
    }

    // The child's report; the test's events run meanwhile.
    QString runChild(const QStringList& environment, const QString& mode = QStringLiteral("keyboard"))
    {
        winlibtest::ChildProcess child(WINLIB_CHILD_PATH, {mode, "-platform", "xcb", "-display", display_->name()},
                                       environment + QStringList{"ASAN_OPTIONS=detect_leaks=0"});
        QElapsedTimer waited;
        waited.start();
        while (child.running() && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        const int status = child.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.standardError().toStdString();
        return QString::fromUtf8(child.standardOutput());
    }

    testsupport::ScopedWidgetApp app_;
    std::unique_ptr<winlibtest::VirtualDisplay> display_;
    std::unique_ptr<winlibtest::XServerPeer> peer_;
};

// Fcitx 5's controller, counting what it is asked.
class FakeFcitx : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")
public:
    int deactivated = 0;
public slots:
    void Deactivate() { ++deactivated; }
    int Deactivations() { return deactivated; }
};

// Fcitx 4's input-method object, counting what it is asked.
class FakeFcitx4 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.InputMethod")
public:
    int inactivated = 0;
public slots:
    void InactivateIM() { ++inactivated; }
};

// A private session bus with a stand-in Fcitx 5 and a stand-in Fcitx 4 on
// it, for a test's scope.
class StandIns {
public:
    StandIns()
    {
        bus_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!bus_.waitForStarted(10000)) return;
        while (!bus_.canReadLine() && bus_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(bus_.readLine().trimmed());
        if (address_.isEmpty()) return;
        QDBusConnection five = QDBusConnection::connectToBus(address_, "fcitx5-stand-in");
        QDBusConnection four = QDBusConnection::connectToBus(address_, "fcitx4-stand-in");
        ready_ = five.registerObject("/controller", &fcitx5, QDBusConnection::ExportAllSlots) &&
                 five.registerService("org.fcitx.Fcitx5") &&
                 four.registerObject("/inputmethod", &fcitx4, QDBusConnection::ExportAllSlots) &&
                 four.registerService("org.fcitx.Fcitx");
    }
    ~StandIns()
    {
        QDBusConnection::disconnectFromBus("fcitx5-stand-in");
        QDBusConnection::disconnectFromBus("fcitx4-stand-in");
        bus_.terminate();
        bus_.waitForFinished(10000);
    }
    bool ready() const { return ready_; }
    QString environment() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }
    // Runs the test's events until Fcitx 5 was asked to turn off, or a
    // bounded wait has passed.
    void waitForDeactivate()
    {
        QElapsedTimer waited;
        waited.start();
        while (fcitx5.deactivated == 0 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    FakeFcitx fcitx5;
    FakeFcitx4 fcitx4;

private:
    QProcess bus_;
    QString address_;
    bool ready_ = false;
};

}  // namespace

TEST_F(KeyboardX11, GroupsAndCapsLockAreTheServersAndComeBack)
{
    // No session bus: no framework to turn off.
    EXPECT_EQ(runChild({"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"}), kKeyboardReport);
}

// Fcitx 5 answers the switch to the plain group: it is the framework that
// runs, so Fcitx 4 is not asked as well.
TEST_F(KeyboardX11, SwitchingToThePlainGroupTurnsFcitxOff)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed (tools/setup-debian.sh installs it)";
    StandIns standIns;
    ASSERT_TRUE(standIns.ready());
    EXPECT_EQ(runChild({standIns.environment()}), kKeyboardReport);
    // Asked once: by the switch to the plain group, not by the way back.
    standIns.waitForDeactivate();
    EXPECT_EQ(standIns.fcitx5.deactivated, 1);
    EXPECT_EQ(standIns.fcitx4.inactivated, 0);
}

// Right after a pop-up band closed, Fcitx still serves the band's input
// context: the switch waits until the window with the focus widget has the
// focus again.
TEST_F(KeyboardX11, ASwitchAskedAsAPopUpClosesWaitsForTheWindowsFocus)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed (tools/setup-debian.sh installs it)";
    StandIns standIns;
    ASSERT_TRUE(standIns.ready());
    EXPECT_EQ(runChild({standIns.environment()}, QStringLiteral("keyboard-popup")).toStdString(),
              "asked as the band closed: 0 turned off\n"
              "with the window focused again: 1 turned off\n");
}

#include "KeyboardX11Test.moc"
