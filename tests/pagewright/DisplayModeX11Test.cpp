// The display mode on a real X server with RandR: a virtual one (Xvfb) whose
// output gets modes added by the test. A child process switches, since one
// process has one Qt platform.

#include "ChildProcess.h"
#include "VirtualDisplay.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>
#include <QStandardPaths>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

template <class T>
std::unique_ptr<T, decltype(&std::free)> owned(T* p)
{
    return {p, &std::free};
}

// The test's own connection to the virtual display's RandR.
class RandrPeer {
public:
    explicit RandrPeer(const QString& display)
    {
        c_ = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c_, &xcb_randr_id);
        if (!extension || !extension->present) return;
        auto version = owned(xcb_randr_query_version_reply(c_, xcb_randr_query_version(c_, 1, 2), nullptr));
        if (!version || (version->major_version == 1 && version->minor_version < 2)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        auto resources =
            owned(xcb_randr_get_screen_resources_reply(c_, xcb_randr_get_screen_resources(c_, root_), nullptr));
        if (!resources || !xcb_randr_get_screen_resources_outputs_length(resources.get())) return;
        output_ = xcb_randr_get_screen_resources_outputs(resources.get())[0];
        crtc_ = xcb_randr_get_screen_resources_crtcs(resources.get())[0];
        ready_ = true;
    }
    ~RandrPeer() { xcb_disconnect(c_); }
    // Whether the server has RandR 1.2 with an output to add modes to.
    bool ready() const { return ready_; }

    // A mode of that size and rate on the output.
    bool addMode(int width, int height, int rate)
    {
        xcb_randr_mode_info_t info{};
        info.width = uint16_t(width);
        info.height = uint16_t(height);
        info.htotal = uint16_t(width);
        info.vtotal = uint16_t(height);
        info.dot_clock = uint32_t(width * height * rate);
        const std::string name = std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(rate);
        info.name_len = uint16_t(name.size());
        auto made = owned(xcb_randr_create_mode_reply(
            c_, xcb_randr_create_mode(c_, root_, info, uint32_t(name.size()), name.c_str()), nullptr));
        if (!made) return false;
        return !owned(xcb_request_check(c_, xcb_randr_add_output_mode_checked(c_, output_, made->mode)));
    }

    // The size the output shows now.
    std::string shown()
    {
        auto crtc =
            owned(xcb_randr_get_crtc_info_reply(c_, xcb_randr_get_crtc_info(c_, crtc_, XCB_CURRENT_TIME), nullptr));
        return crtc ? std::to_string(crtc->width) + "x" + std::to_string(crtc->height) : "none";
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_randr_output_t output_ = 0;
    xcb_randr_crtc_t crtc_ = 0;
    bool ready_ = false;
};

}  // namespace

TEST(DisplayMode, SwitchesThroughRandrAndBackOnAVirtualDisplay)
{
    testsupport::ScopedWidgetApp app;
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-debian.sh installs it)";
    winlibtest::VirtualDisplay display(24, QStringLiteral("1024x768"));
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    RandrPeer randr(display.name());
    if (!randr.ready()) GTEST_SKIP() << "this X server has no RandR 1.2 output to add modes to";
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
