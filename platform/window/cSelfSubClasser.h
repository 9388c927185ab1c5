#pragma once
// The public subclasser: one object watches chosen messages of windows of
// its thread and raises them as events. Each window has a before and an
// after table of 32 message msgs (or every message); the tables are
// mirrored into the window's procedure chain, so a message no table holds
// never reaches the object. For each message and phase that a table holds,
// in this order:
//   SubclassMessage(uMsg, wParam, lParam)                      by value
//   SubclassMessageEx(hWnd, uMsg, wParam, lParam)              wParam, lParam by reference
//   SubclassMessage3(hWnd, uMsg, wParam, lParam, bBefore, bHandled)
//                                         wParam, lParam, bHandled by reference
// Each event sees what handlers of the earlier ones changed. Before the
// window's handling, a changed wParam or lParam makes the window handle the
// message once with the new values (and no after phase runs); bHandled
// keeps the message from the window. WM_DESTROY always reaches the window.
// Failures are logged (category "pw.window.subclass", standard error) as
// "cSelfSubClasser.<routine>: <text>" and change nothing. The object holds
// itself while it raises an event; a release or detach from a handler takes
// effect when the outermost dispatch returns. Single-thread.

#include "platform/Connectable.h"
#include "platform/Events.h"
#include "platform/OwnerThread.h"
#include "platform/Variant.h"
#include "platform/window/Api.h"
#include "platform/window/ProcChain.h"

#include <array>
#include <vector>

namespace pw::window {

class PW_WINDOW_API cSelfSubClasser : public virtual IConnectable {
public:
    static constexpr int32_t ALL_MESSAGES = -1;
    static constexpr int MSG_ENTRIES = 32;
    // when: 1 before the window's handling, 2 after, 3 both.
    static constexpr int32_t kWhenBefore = 1;
    static constexpr int32_t kWhenAfter = 2;

    cSelfSubClasser();
    ~cSelfSubClasser() override;

    Variant TagVariant() const { return tag_; }
    void LetTagVariant(const Variant& value) { tag_ = value; }
    void SetTagVariant(const Variant& value) { tag_ = value; }

    void Attach_Subclasser(int32_t hWnd);
    void AddMsg(int32_t hWnd, int32_t uMsg, int32_t when);
    void Detach_Subclasser(int32_t hWnd);

    EventSource& eventSource() override { return events_; }
    const MemberTable* memberTable() const override;

    // A table as it stands: its count (0, 1 … 32, or ALL_MESSAGES) and msgs.
    struct Table {
        int32_t count = 0;
        std::array<int32_t, MSG_ENTRIES> msgs{};
        bool holds(int32_t msg) const;
    };
    // The window's tables; null when it is not registered.
    const Table* table(int32_t hWnd, bool before) const;

private:
    struct Window {
        Handle hWnd;
        ProcChain::EntryId entry;
        Table before, after;
    };
    Window* lookUp(int32_t hWnd);
    void addTo(Table& table, int32_t uMsg);
    void mirror(const Window& w);
    void onMessage(bool before, Message& msg, bool& handled);
    void giveBack(const Window& w);

    OwnerThread owner_;
    Variant tag_;
    EventSource events_;
    bool everAttached_ = false;
    std::vector<Window> windows_;  // oldest first
};

}  // namespace pw::window
