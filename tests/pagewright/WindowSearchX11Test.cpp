// The window search over other programs' windows on a real X server: a
// virtual one (Xvfb) on which the test is the other program, with windows
// of its own. A child searches, since one process has one Qt platform.

#include "ChildProcess.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using winlibtest::owned;

// Another program on the display: top-level windows with the titles the
// test gives them, and, playing a window manager, the root's client list.
class OtherProgram {
public:
    explicit OtherProgram(const QString& display)
    {
        c_ = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        utf8_ = atom("UTF8_STRING");
    }
    ~OtherProgram() { xcb_disconnect(c_); }
    bool ready() const { return root_ != 0; }

    // A mapped window whose title is named by that property and type.
    xcb_window_t window(const char* titleProperty, xcb_atom_t type, const std::string& title)
    {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 100, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        set(w, atom(titleProperty), type, 8, title.data(), uint32_t(title.size()));
        xcb_map_window(c_, w);
        xcb_flush(c_);
        return w;
    }
    // A list a window manager keeps on the root, such as _NET_CLIENT_LIST.
    void setList(const char* name, const std::vector<xcb_window_t>& windows)
    {
        set(root_, atom(name), XCB_ATOM_WINDOW, 32, windows.data(), uint32_t(windows.size()));
    }
    void setClientList(const std::vector<xcb_window_t>& windows) { setList("_NET_CLIENT_LIST", windows); }
    // The property as the server holds it, with its type's name.
    std::string property(xcb_window_t w, const char* name)
    {
        auto r = owned(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
        if (!r || r->type == XCB_ATOM_NONE) return "none";
        const std::string type = r->type == utf8_ ? "utf8" : r->type == XCB_ATOM_STRING ? "string" : "other";
        return type + " " +
               std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                           size_t(xcb_get_property_value_length(r.get())));
    }
    xcb_atom_t utf8() const { return utf8_; }

private:
    xcb_atom_t atom(const char* name)
    {
        auto r = owned(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr));
        return r ? r->atom : XCB_ATOM_NONE;
    }
    void set(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, uint8_t format, const void* data, uint32_t count)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, format, count, data);
        // Round trip: the server has it before the child looks.
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
};

class WindowSearch : public testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "Xvfb is not installed (tools/setup-debian.sh installs it)";
        display_ = std::make_unique<winlibtest::VirtualDisplay>(24);
        ASSERT_FALSE(display_->name().isEmpty()) << "Xvfb did not start";
        other_ = std::make_unique<OtherProgram>(display_->name());
        ASSERT_TRUE(other_->ready());
    }
    // The child's report of a search for each part on the display.
    std::string search(const QString& newTitle, xcb_window_t titleOf, const QStringList& parts)
    {
        QStringList arguments{"find-window", newTitle, QString::number(titleOf)};
        arguments << parts << QStringList{"-platform", "xcb", "-display", display_->name()};
        winlibtest::ChildProcess child(WINLIB_CHILD_PATH, arguments,
                                       {"DISPLAY=" + display_->name(), "ASAN_OPTIONS=detect_leaks=0"});
        const int status = child.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.standardError().toStdString();
        return child.standardOutput().toStdString();
    }
    std::unique_ptr<winlibtest::VirtualDisplay> display_;
    std::unique_ptr<OtherProgram> other_;
};

}  // namespace

// Without a window manager's list the root's children are searched; a
// title is _NET_WM_NAME, else WM_NAME; the found window takes a new title.
TEST_F(WindowSearch, FindsAnotherProgramsWindowByPartOfItsTitleAndRetitlesIt)
{
    OtherProgram& other = *other_;
    const xcb_window_t editor = other.window("_NET_WM_NAME", other.utf8(), "笔记-4711.rtf - Stand-in");
    const xcb_window_t plain = other.window("WM_NAME", XCB_ATOM_STRING, "Plain Old Window");
    const std::string e = std::to_string(editor), p = std::to_string(plain);
    EXPECT_EQ(search(QStringLiteral("外部编辑 hint"), plain, {"4711.RTF", "old window", "not on the display"}),
              "title of " + p + ": Plain Old Window\n" +
              "4711.RTF: " + e + " 笔记-4711.rtf - Stand-in\n" + "set 1\n" +
              "old window: " + p + " Plain Old Window\n" +
              "not on the display: 0 \n");
    EXPECT_EQ(other.property(editor, "_NET_WM_NAME"), "utf8 外部编辑 hint");
    EXPECT_EQ(other.property(editor, "WM_NAME"), "utf8 外部编辑 hint");

    // Latin-1 titles keep WM_NAME a plain string.
    search("Edited", plain, {"plain old"});
    EXPECT_EQ(other.property(plain, "_NET_WM_NAME"), "utf8 Edited");
    EXPECT_EQ(other.property(plain, "WM_NAME"), "string Edited");
}

// A window manager's client list is the list searched; a window left out
// of it is still named by its number.
TEST_F(WindowSearch, TheWindowManagersClientListIsTheListSearched)
{
    OtherProgram& other = *other_;
    const xcb_window_t hidden = other.window("_NET_WM_NAME", other.utf8(), "Unmanaged helper");
    const xcb_window_t managed = other.window("WM_NAME", XCB_ATOM_STRING, "Managed helper");
    other.setClientList({managed});
    const std::string h = std::to_string(hidden), m = std::to_string(managed);
    EXPECT_EQ(search("Renamed", hidden, {"unmanaged", "helper"}), "title of " + h + ": Unmanaged helper\n" +
                                                                  "unmanaged: 0 \n" + "helper: " + m +
                                                                  " Managed helper\n" + "set 1\n");
    EXPECT_EQ(other.property(managed, "WM_NAME"), "string Renamed");
}

// Of two windows whose titles hold the part, the one on top of the Z-order
// is found: the last of the manager's stacking list, else the newest of its
// client list, else the root's topmost child.
TEST_F(WindowSearch, TheTopmostOfTwoMatchingWindowsIsFound)
{
    OtherProgram& other = *other_;
    struct Case {
        const char* lists;            // which of the manager's lists the display has
        bool olderRaised;             // the older window raised above the newer one
        bool newerFound;
    };
    // Without a manager first: the lists stay on the root once set.
    const Case cases[] = {{"none", false, true},
                          {"client", false, true},
                          {"client and stacking", false, true},
                          {"client and stacking", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lists) + (c.olderRaised ? ", older raised" : ""));
        const std::string part = std::to_string(&c - cases) + "-page.rtf";
        const xcb_window_t older = other.window("_NET_WM_NAME", other.utf8(), "Main - " + part);
        const xcb_window_t newer = other.window("_NET_WM_NAME", other.utf8(), part + " - Editor");
        if (std::string(c.lists) != "none") other.setClientList({older, newer});
        if (std::string(c.lists) == "client and stacking")
            other.setList("_NET_CLIENT_LIST_STACKING",
                          c.olderRaised ? std::vector{newer, older} : std::vector{older, newer});
        const xcb_window_t found = c.newerFound ? newer : older;
        EXPECT_EQ(search("Hint", 0, {QString::fromStdString(part)}),
                  "title of 0: \n" + part + ": " + std::to_string(found) + " " +
                      (c.newerFound ? part + " - Editor" : "Main - " + part) + "\nset 1\n");
        EXPECT_EQ(other.property(found, "_NET_WM_NAME"), "utf8 Hint");
    }
}
