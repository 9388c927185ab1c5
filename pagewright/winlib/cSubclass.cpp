/*
 * Hooks one window's message chain and relays chosen messages to the owner. AddMsg fills a before
 * and an after table, mirror copies them to the chain entry that Subclass made, and the chain then
 * calls onMessage for each phase. Tables may be filled before Subclass, but UnSubclass empties
 * them, so they must be filled again for the next window.
 */
#include "pagewright/winlib/cSubclass.h"

#include "platform/window/HostWindow.h"

#include <algorithm>

namespace pagewright {

using pw::window::HostWindow;
using pw::window::Message;

bool SubclassTable::holds(int32_t msg) const
{
    return count == -1 || std::find(msgs.begin(), msgs.end(), msg) != msgs.end();
}

// Adding 5, then -1, then 7 leaves only 7: the list is dropped when a single message follows -1.
// Duplicates are ignored, so count equals the list's size.
void SubclassTable::add(int32_t msg)
{
    if (msg == -1) {
        count = -1;
        return;
    }
    if (count == -1) msgs.clear();
    if (std::find(msgs.begin(), msgs.end(), msg) == msgs.end()) msgs.push_back(msg);
    count = static_cast<int32_t>(msgs.size());
}

std::set<uint32_t> SubclassTable::watched() const
{
    std::set<uint32_t> out;
    // Empty for -1 as well as for 0; mirror tells the two apart by passing a separate flag for
    // everything.
    if (count > 0)
        for (int32_t m : msgs) out.insert(static_cast<uint32_t>(m));
    return out;
}

cSubclass::~cSubclass() { UnSubclass(); }

bool cSubclass::Subclass(int32_t hWnd, const pw::Ref<iSubclass>& owner)
{
    PW_ASSERT_OWNER(owner_);
    if (hWnd_) return false;
    auto w = HostWindow::find(static_cast<pw::window::Handle>(hWnd));
    if (!w) return false;
    hWnd_ = w->handle();
    client_ = pw::WeakRef<iSubclass>(owner);
    // The chain's callback holds this object weakly, so the entry does not keep it alive; the lock
    // inside keeps it alive for the length of one call.
    pw::WeakRef<cSubclass> weak(this);
    entry_ = w->chain().add([weak](bool before, Message& msg, bool& handled, int32_t& result) {
        if (pw::Ref<cSubclass> self = weak.lock()) self->onMessage(before, msg, handled, result);
    });
    // Hands over messages that were added while no window was held.
    mirror();
    return true;
}

void cSubclass::AddMsg(int32_t uMsg, int32_t when)
{
    PW_ASSERT_OWNER(owner_);
    if (when & kAfterBit) after_.add(uMsg);
    if (when & kBeforeBit) before_.add(uMsg);
    mirror();
}

bool cSubclass::UnSubclass()
{
    PW_ASSERT_OWNER(owner_);
    if (!hWnd_) return false;
    if (auto w = HostWindow::find(hWnd_)) w->chain().remove(entry_);
    hWnd_ = 0;
    entry_ = 0;
    before_ = {};
    after_ = {};
    return true;
}

void cSubclass::mirror()
{
    auto w = hWnd_ ? HostWindow::find(hWnd_) : nullptr;
    if (!w) return;
    w->chain().setWatch(entry_, pw::window::kBefore, before_.watched(), before_.count == -1);
    w->chain().setWatch(entry_, pw::window::kAfter, after_.watched(), after_.count == -1);
}

void cSubclass::onMessage(bool before, Message& msg, bool& handled, int32_t& result)
{
    pw::Ref<iSubclass> client = client_.lock();
    if (!client) return;
    // Copies, so that the owner's changes can be compared with the original message below.
    int32_t h = static_cast<int32_t>(msg.hWnd), m = static_cast<int32_t>(msg.msg), wp = msg.wParam, lp = msg.lParam;
    if (!before) {
        client->Proc(false, handled, result, h, m, wp, lp);
        return;
    }
    bool ownHandled = false;
    int32_t ownResult = 0;
    client->Proc(true, ownHandled, ownResult, h, m, wp, lp);
    if (ownHandled) {
        handled = true;
        result = ownResult;
        return;
    }
    // Takes the window from msg, so a handle changed by the owner does not redirect the message.
    const Message changed{msg.hWnd, static_cast<uint32_t>(m), wp, lp};
    // Returning with handled untouched lets the original message go on through the chain.
    if (changed == msg || msg.msg == pw::window::WM_DESTROY) return;
    // The changed message reaches the window's handling, and the after
    // phase still runs, as for an unchanged one.
    auto w = HostWindow::find(hWnd_);
    if (!w || !w->chain().callBehind(entry_, changed, result)) return;
    // The changed message has been dealt with, so the original must not be handled a second time.
    handled = true;
    // Tested with the changed number, and only now: an UnSubclass during the window's handling has
    // emptied after_, which ends the reports.
    if (after_.holds(m) && (client = client_.lock())) {
        bool ignored = false;
        client->Proc(false, ignored, result, h, m, wp, lp);
    }
}

}  // namespace pagewright
