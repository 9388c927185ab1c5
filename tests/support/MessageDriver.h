#pragma once
// Drives fake host windows as a user's hand would: presses, releases,
// double clicks, moves, rests, leaves, wheel turns, keys and characters at
// client points. It installs a manual clock and the desktop services, and
// keeps them true while it drives: the cursor position (screen
// coordinates), the keys and buttons held, the window under the cursor.
// Time moves only by rest(), so nothing waits on real time.

#include "platform/Clock.h"
#include "platform/window/Desktop.h"
#include "platform/window/FakeHost.h"
#include "platform/window/Input.h"

#include <QSet>

#include <functional>
#include <memory>

namespace testsupport {

class MessageDriver {
public:
    using Button = pw::window::input::Button;

    MessageDriver() : clock_(std::make_shared<pw::ManualClock>())
    {
        pw::installClock(clock_);
        pw::windowGeometry::Services s;
        s.cursorPos = [this](QPoint& p) {
            p = cursor_;
            return true;
        };
        s.keyDown = [this](int vk, bool& down) {
            down = held_.contains(vk);
            return true;
        };
        s.windowAt = [this](QPoint screen, int32_t& hWnd) {
            if (!windowAt_) return false;
            hWnd = static_cast<int32_t>(windowAt_(screen));
            return hWnd != 0;
        };
        s.screenSize = [](QSize& size) {
            size = QSize(1920, 1080);
            return true;
        };
        pw::window::desktop::install(std::move(s));
    }
    ~MessageDriver()
    {
        pw::window::desktop::reset();
        pw::resetClock();
    }
    MessageDriver(const MessageDriver&) = delete;
    MessageDriver& operator=(const MessageDriver&) = delete;

    pw::ManualClock& clock() { return *clock_; }
    // Which window lies under a screen point (default: none).
    void setWindowAt(std::function<pw::window::Handle(QPoint)> windowAt) { windowAt_ = std::move(windowAt); }
    QPoint cursor() const { return cursor_; }
    // The cursor over the window's client point, with no message: for input
    // that reaches a window another way (QTest events to a widget host).
    void placeCursor(pw::window::HostWindow& w, QPoint client) { place(w, client); }
    void holdKey(int vk, bool down)
    {
        if (down)
            held_.insert(vk);
        else
            held_.remove(vk);
    }

    void press(pw::window::HostWindow& w, Button b, QPoint client)
    {
        place(w, client);
        holdKey(vkOf(b), true);
        pw::window::input::press(w, b, client, mk());
    }
    void release(pw::window::HostWindow& w, Button b, QPoint client)
    {
        place(w, client);
        holdKey(vkOf(b), false);
        pw::window::input::release(w, b, client, mk());
    }
    // What Qt delivers for a double click: press, release, double click, release.
    void doubleClick(pw::window::HostWindow& w, Button b, QPoint client)
    {
        press(w, b, client);
        release(w, b, client);
        place(w, client);
        holdKey(vkOf(b), true);
        pw::window::input::doubleClick(w, b, client, mk());
        release(w, b, client);
    }
    void click(pw::window::HostWindow& w, Button b, QPoint client)
    {
        press(w, b, client);
        release(w, b, client);
    }
    void move(pw::window::HostWindow& w, QPoint client)
    {
        place(w, client);
        pw::window::input::move(w, client, mk());
    }
    void rest(int ms) { clock_->advance(ms); }
    void leave(pw::window::HostWindow& w) { w.noteMouseLeave(); }
    void wheel(pw::window::HostWindow& w, int delta) { pw::window::input::wheel(w, delta, cursor_, mk()); }
    void keyDown(pw::window::HostWindow& w, int vk)
    {
        holdKey(vk, true);
        pw::window::input::keyDown(w, vk);
    }
    void keyUp(pw::window::HostWindow& w, int vk)
    {
        holdKey(vk, false);
        pw::window::input::keyUp(w, vk);
    }
    void character(pw::window::HostWindow& w, const QString& text) { pw::window::input::text(w, text); }

    int32_t mk() const
    {
        using namespace pw::window;
        int32_t m = 0;
        if (held_.contains(VK_LBUTTON)) m |= MK_LBUTTON;
        if (held_.contains(VK_RBUTTON)) m |= MK_RBUTTON;
        if (held_.contains(VK_MBUTTON)) m |= MK_MBUTTON;
        if (held_.contains(VK_SHIFT)) m |= MK_SHIFT;
        if (held_.contains(VK_CONTROL)) m |= MK_CONTROL;
        return m;
    }

private:
    static int vkOf(Button b)
    {
        using namespace pw::window;
        return b == Button::Left ? VK_LBUTTON : b == Button::Right ? VK_RBUTTON : VK_MBUTTON;
    }
    void place(pw::window::HostWindow& w, QPoint client) { cursor_ = w.clientOrigin() + client; }

    std::shared_ptr<pw::ManualClock> clock_;
    QPoint cursor_;
    QSet<int> held_;
    std::function<pw::window::Handle(QPoint)> windowAt_;
};

}  // namespace testsupport
