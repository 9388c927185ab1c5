#include "platform/desktop/WindowList.h"

#include "platform/desktop/X11Connection.h"

#include <QApplication>
#include <QWidget>
#include "platform/window/WidgetHost.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace pw::desktop {

namespace {

// The program's own top-level widgets; Qt counts menus and tool tips among
// them.
std::vector<QWidget*> ownTopLevelWidgets()
{
    std::vector<QWidget*> out;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return out;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip) out.push_back(widget);
    return out;
}

int32_t ownHandleOf(const QWidget* widget)
{
    const int32_t handle = static_cast<int32_t>(pw::window::WidgetHost::handleOf(widget));
    return handle != 0 ? handle : static_cast<int32_t>(widget->internalWinId());
}

// Through the window layer for a window it hosts, so that it keeps the
// title it reports.
void setOwnTitle(QWidget* widget, const QString& title)
{
    if (const auto host = pw::window::HostWindow::find(pw::window::WidgetHost::handleOf(widget)))
        host->setTitle(title);
    else
        widget->setWindowTitle(title);
}

// X11: every program's windows, by X window id.
namespace onX11 {

using x11::reply;

// Titles longer than this are cut (in 32-bit units, as X counts).
constexpr uint32_t kTitleLongs = 1024;
// Bounds a client list another program wrote.
constexpr uint32_t kClientListLongs = 1 << 16;

struct Atoms {
    // None when no manager ever named them.
    xcb_atom_t clientListStacking = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
};

Atoms atomsOf(xcb_connection_t* c)
{
    const auto intern = [c](const char* name, bool onlyIfExists) {
        return xcb_intern_atom(c, onlyIfExists, uint16_t(qstrlen(name)), name);
    };
    const xcb_intern_atom_cookie_t asked[] = {intern("_NET_CLIENT_LIST_STACKING", true),
                                              intern("_NET_CLIENT_LIST", true), intern("_NET_WM_NAME", false),
                                              intern("UTF8_STRING", false)};
    xcb_atom_t found[4] = {};
    for (int i = 0; i < 4; ++i)
        if (const auto r = reply(xcb_intern_atom_reply(c, asked[i], nullptr))) found[i] = r->atom;
    return {found[0], found[1], found[2], found[3]};
}

// Top first, as a walk down the Z-order goes, so that of several windows
// whose titles match, the one the user saw last (the newest, as a rule) is
// found first: the manager's stacking list (bottom first), else its client
// list (oldest first), else the root's children (bottom first), each read
// backwards.
std::vector<xcb_window_t> clientWindows(const x11::Connection& x, const Atoms& a)
{
    xcb_connection_t* c = x.connection;
    for (const xcb_atom_t listed : {a.clientListStacking, a.clientList}) {
        if (listed == XCB_ATOM_NONE) continue;
        const auto list = reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, x.screen->root, listed, XCB_ATOM_WINDOW, 0, kClientListLongs), nullptr));
        if (list && list->type == XCB_ATOM_WINDOW && list->format == 32) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
            return {std::make_reverse_iterator(ids + xcb_get_property_value_length(list.get()) / 4),
                    std::make_reverse_iterator(ids)};
        }
    }
    const auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, x.screen->root), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {std::make_reverse_iterator(children + xcb_query_tree_children_length(tree.get())),
            std::make_reverse_iterator(children)};
}

QString textOf(const xcb_get_property_reply_t& r, xcb_atom_t utf8String)
{
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(&r));
    const int size = xcb_get_property_value_length(&r);
    return r.type == utf8String ? QString::fromUtf8(bytes, size) : QString::fromLatin1(bytes, size);
}

// Each window's _NET_WM_NAME, else its WM_NAME; all asked for before the
// first answer is read. "" for a window that has neither or is gone.
std::vector<QString> titlesOf(xcb_connection_t* c, const Atoms& a, const std::vector<xcb_window_t>& windows)
{
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
    for (const xcb_window_t w : windows)
        asked.emplace_back(xcb_get_property(c, 0, w, a.netWmName, a.utf8String, 0, kTitleLongs),
                           xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kTitleLongs));
    std::vector<QString> titles;
    for (const auto& [netName, name] : asked) {
        const auto net = reply(xcb_get_property_reply(c, netName, nullptr));
        const auto plain = reply(xcb_get_property_reply(c, name, nullptr));
        if (net && net->type == a.utf8String && net->format == 8)
            titles.push_back(textOf(*net, a.utf8String));
        else if (plain && plain->type != XCB_ATOM_NONE && plain->format == 8)
            titles.push_back(textOf(*plain, a.utf8String));
        else
            titles.emplace_back();
    }
    return titles;
}

bool setTitle(xcb_connection_t* c, const Atoms& a, xcb_window_t window, const QString& title)
{
    const QByteArray utf8 = title.toUtf8();
    // WM_NAME as Latin-1 text where it can be, as readers of that older
    // name expect.
    const bool latin1 = std::all_of(title.begin(), title.end(), [](QChar ch) { return ch.unicode() < 0x100; });
    const QByteArray plain = latin1 ? title.toLatin1() : utf8;
    const xcb_void_cookie_t written[] = {
        xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, a.netWmName, a.utf8String, 8,
                                    uint32_t(utf8.size()), utf8.constData()),
        xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                                    latin1 ? XCB_ATOM_STRING : a.utf8String, 8, uint32_t(plain.size()),
                                    plain.constData())};
    bool ok = true;
    for (const xcb_void_cookie_t& cookie : written)
        if (reply(xcb_request_check(c, cookie))) ok = false;
    return ok;
}

}  // namespace onX11

class DesktopWindowList final : public WindowList {
public:
    std::vector<ListedWindow> topLevelWindows() const override
    {
        std::vector<ListedWindow> out;
        if (const x11::Connection xc = x11::qtConnection()) {
            const onX11::Atoms atoms = onX11::atomsOf(xc.connection);
            const std::vector<xcb_window_t> windows = onX11::clientWindows(xc, atoms);
            const std::vector<QString> titles = onX11::titlesOf(xc.connection, atoms, windows);
            for (size_t i = 0; i < windows.size(); ++i) out.push_back({int32_t(windows[i]), titles[i]});
            return out;
        }
        for (QWidget* widget : ownTopLevelWidgets()) out.push_back({ownHandleOf(widget), widget->windowTitle()});
        return out;
    }

    QString title(int32_t handle) const override
    {
        const x11::Connection xc = x11::qtConnection();
        if (!xc) return WindowList::title(handle);
        if (handle <= 0) return {};
        return onX11::titlesOf(xc.connection, onX11::atomsOf(xc.connection), {xcb_window_t(handle)}).front();
    }

    bool setTitle(int32_t handle, const QString& title) override
    {
        if (handle == 0) return false;
        const x11::Connection xc = x11::qtConnection();
        for (QWidget* widget : ownTopLevelWidgets()) {
            // On X11 the program's own windows are named by their X ids too.
            const int32_t own = xc ? int32_t(widget->internalWinId()) : ownHandleOf(widget);
            if (own != handle) continue;
            setOwnTitle(widget, title);
            return true;
        }
        return xc && handle > 0 && onX11::setTitle(xc.connection, onX11::atomsOf(xc.connection), xcb_window_t(handle), title);
    }
};

std::shared_ptr<WindowList>& installedWindowList()
{
    static std::shared_ptr<WindowList> list = std::make_shared<DesktopWindowList>();
    return list;
}

}  // namespace

QString WindowList::title(int32_t handle) const
{
    if (handle == 0) return {};
    for (const ListedWindow& w : topLevelWindows())
        if (w.handle == handle) return w.title;
    return {};
}

bool WindowList::setTitle(int32_t, const QString&) { return false; }

namespace windows {

void install(std::shared_ptr<WindowList> list)
{
    installedWindowList() = list ? std::move(list) : std::make_shared<DesktopWindowList>();
}

void reset() { install(nullptr); }

std::vector<ListedWindow> topLevelWindows() { return installedWindowList()->topLevelWindows(); }

QString title(int32_t handle) { return installedWindowList()->title(handle); }

bool setTitle(int32_t handle, const QString& title) { return installedWindowList()->setTitle(handle, title); }

}  // namespace windows

}  // namespace pw::desktop
