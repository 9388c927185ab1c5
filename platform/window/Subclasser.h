#pragma once
// Watching chosen messages of windows of this thread: one object, any
// number of windows, one handler. Each window gets one entry in its
// procedure chain (ProcChain.h has the rules). Attaching to a handle that
// is not a live window of this thread, or attaching twice, is refused.
// Ending the object gives back all its windows, newest first; a destroyed
// window's entry has already ended and is only forgotten.

#include "platform/window/Api.h"
#include "platform/window/ProcChain.h"

#include <utility>
#include <vector>

namespace pw::window {

class PW_WINDOW_API Subclasser {
public:
    // The handler sees msg.hWnd, the window the message came to.
    explicit Subclasser(SubclassHandler handler) : handler_(std::move(handler)) {}
    ~Subclasser();
    Subclasser(const Subclasser&) = delete;
    Subclasser& operator=(const Subclasser&) = delete;

    bool attach(Handle hWnd);
    // when: kBefore, kAfter or both; kAllMessages for every message. False
    // when the window is not attached or its entry ended.
    bool addMsg(Handle hWnd, uint32_t msg, int when);
    void detach(Handle hWnd);
    bool attached(Handle hWnd) const;

private:
    SubclassHandler handler_;
    std::vector<std::pair<Handle, ProcChain::EntryId>> windows_;  // oldest first
};

}  // namespace pw::window
