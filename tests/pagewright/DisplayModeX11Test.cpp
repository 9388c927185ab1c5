// The display mode on a real X server with RandR: a virtual one (Xvfb) whose
// output gets modes added by the test. A child process switches, since one
// process has one Qt platform.

#include "ChildProcess.h"
#include "VirtualDisplay.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

using winlibtest::RandrPeer;

// Whether the output shows that size within a few seconds.
bool showsSoon(RandrPeer& randr, const std::string& size)
{
    QElapsedTimer waited;
    waited.start();
    while (randr.shown() != size && waited.elapsed() < 10000) QThread::msleep(20);
    return randr.shown() == size;
}

// A 1024 × 768 virtual display at 24 bits whose output takes the modes a
// test adds; skipped where Xvfb or RandR 1.2 is missing.
class DisplayMode : public testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "Xvfb is not installed (tools/setup-debian.sh installs it)";
        display_ = std::make_unique<winlibtest::VirtualDisplay>(24, QStringLiteral("1024x768"));
        ASSERT_FALSE(display_->name().isEmpty()) << "Xvfb did not start";
        randr_ = std::make_unique<RandrPeer>(display_->name());
        if (!randr_->ready()) GTEST_SKIP() << "this X server has no RandR 1.2 output to add modes to";
    }
    testsupport::ScopedWidgetApp app_;
    std::unique_ptr<winlibtest::VirtualDisplay> display_;
    std::unique_ptr<RandrPeer> randr_;
};

}  // namespace

TEST_F(DisplayMode, SwitchesThroughRandrAndBackOnAVirtualDisplay)
{
    const winlibtest::VirtualDisplay& display = *display_;
    RandrPeer& randr = *randr_;
    // 800 × 600 twice, at two rates: both listed; the switch takes the one at
    // the rate found at the start (60, as the server's own mode reports none).
    ASSERT_TRUE(randr.addMode(800, 600, 75));
    ASSERT_TRUE(randr.addMode(800, 600, 60));
    ASSERT_TRUE(randr.addMode(640, 480, 60));

    winlibtest::ChildProcess child(WINLIB_CHILD_PATH,
                                   {"display-mode", "800", "600", "-platform", "xcb", "-display", display.name()},
                                   // The xcb platform's D-Bus library keeps a buffer to the end.
                                   {"DISPLAY=" + display.name(), "ASAN_OPTIONS=detect_leaks=0"});
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.standardError().toStdString();
    EXPECT_EQ(child.standardOutput().toStdString(),
              "list 1024x768 800x600 800x600 640x480\n"
              "old 1024x768 rate 60\n"
              "unlisted refused\n"
              "set switched 800x600\n"
              "restore 1024x768\n"
              "again 1024x768\n"
              "left switched\n");
    // The second object left it switched; the application's end put it back.
    EXPECT_EQ(randr.shown(), "1024x768");
}

// A program that switched the mode and then crashed, or was killed, leaves
// the screen as it found it: the display guard puts the mode back.
TEST_F(DisplayMode, ACrashOrAKillPutsTheModeBack)
{
    const winlibtest::VirtualDisplay& display = *display_;
    RandrPeer& randr = *randr_;
    ASSERT_TRUE(randr.addMode(800, 600, 60));
    for (const char* end : {"crash", "kill"}) {
        SCOPED_TRACE(end);
        winlibtest::ChildProcess child(WINLIB_CHILD_PATH,
                                       {"display-mode-left", end, "800", "600", "-platform", "xcb", "-display",
                                        display.name()},
                                       {"DISPLAY=" + display.name(), "ASAN_OPTIONS=detect_leaks=0"});
        QElapsedTimer waited;
        waited.start();
        while (!child.standardOutput().contains("\n") && child.running() && waited.elapsed() < 20000)
            QThread::msleep(20);
        ASSERT_EQ(child.standardOutput().toStdString(), "switched\n") << child.standardError().toStdString();
        if (std::string(end) == "kill") {
            EXPECT_EQ(randr.shown(), "800x600");
            ::kill(child.pid(), SIGKILL);
        }
        const int status = child.wait();
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_TRUE(showsSoon(randr, "1024x768")) << randr.shown();
    }
}
