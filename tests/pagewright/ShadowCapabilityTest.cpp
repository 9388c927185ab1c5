// Qt's shadow capability on a real X server: a virtual one (Xvfb), first
// with a compositing manager's selection owned, then without. A child
// process asks, since one process has one Qt platform.

#include "ChildProcess.h"
#include "VirtualDisplay.h"
#include "WidgetApp.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// What the shadow finds on that display, as the child process says.
QByteArray shadowCapabilityOn(const QString& display)
{
    winlibtest::ChildProcess child(WINLIB_CHILD_PATH, {"shadow-capability", "-platform", "xcb", "-display", display});
    const int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.standardError().toStdString();
    return child.standardOutput();
}

// Plays a compositing manager of screen 0: owns its selection while the
// connection stays open. Null on failure.
xcb_connection_t* claimCompositingManager(const QString& display)
{
    const QByteArray displayName = display.toLatin1();
    xcb_connection_t* manager = xcb_connect(displayName.constData(), nullptr);
    if (xcb_connection_has_error(manager)) {
        xcb_disconnect(manager);
        return nullptr;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
    const xcb_window_t window = xcb_generate_id(manager);
    xcb_create_window(manager, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char selection[] = "_NET_WM_CM_S0";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(manager, xcb_intern_atom(manager, 0, sizeof selection - 1, selection), nullptr),
        &std::free);
    if (atom) xcb_set_selection_owner(manager, window, atom->atom, XCB_CURRENT_TIME);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        atom ? xcb_get_selection_owner_reply(manager, xcb_get_selection_owner(manager, atom->atom), nullptr)
             : nullptr,
        &std::free);
    if (!owner || owner->owner != window) {
        xcb_disconnect(manager);
        return nullptr;
    }
    return manager;
}

}  // namespace

TEST(ShadowCapability, TheQtCapabilityNeedsACompositingManagerOnX11)
{
    testsupport::ScopedWidgetApp app;
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-debian.sh installs it)";
    winlibtest::VirtualDisplay display(24);
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";

    EXPECT_EQ(shadowCapabilityOn(display.name()), "not layered");

    xcb_connection_t* manager = claimCompositingManager(display.name());
    ASSERT_TRUE(manager);
    EXPECT_EQ(shadowCapabilityOn(display.name()), "layered");

    // The manager goes away: so does the shadow.
    xcb_disconnect(manager);
    EXPECT_EQ(shadowCapabilityOn(display.name()), "not layered");
}

TEST(ShadowCapability, AScreenOfFewerThan16BitsHasNoShadowEvenWithACompositingManager)
{
    testsupport::ScopedWidgetApp app;
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-debian.sh installs it)";
    winlibtest::VirtualDisplay display(8);
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    xcb_connection_t* manager = claimCompositingManager(display.name());
    ASSERT_TRUE(manager);
    EXPECT_EQ(shadowCapabilityOn(display.name()), "not layered");
    xcb_disconnect(manager);
}
