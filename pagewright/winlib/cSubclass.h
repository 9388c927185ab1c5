#pragma once
// One object's subclassing of one window, for the drop-shadow control: the
// owner (iSubclass, held weakly) hears chosen messages before and after the
// window's handling. Its own bit convention: when 1 is after, 2 before.
// Tables grow without limit; -1 reports every message, and one message
// added after that reports only that one. Before the window's handling the
// owner may mark a message handled (its lReturn stands) or change uMsg,
// wParam or lParam, which then reach the window's handling; the after phase
// runs either way. WM_DESTROY always reaches the window. Single-thread.

#include "platform/Object.h"
#include "platform/OwnerThread.h"
#include "platform/window/ProcChain.h"

#include <cstdint>
#include <vector>

namespace pagewright {

class iSubclass : public virtual pw::Object {
public:
    virtual void Proc(bool bBefore, bool& bHandled, int32_t& lReturn, int32_t& hWnd, int32_t& uMsg, int32_t& wParam,
                      int32_t& lParam) = 0;
};

// A growable message table: count 0 reports nothing, -1 everything.
struct SubclassTable {
    int32_t count = 0;
    std::vector<int32_t> msgs;
    bool holds(int32_t msg) const;
    void add(int32_t msg);
    std::set<uint32_t> watched() const;
};

class cSubclass : public virtual pw::Object {
public:
    static constexpr int32_t kAfterBit = 1;
    static constexpr int32_t kBeforeBit = 2;

    ~cSubclass() override;
    // False when a window is held already or hWnd names no window of this thread.
    bool Subclass(int32_t hWnd, const pw::Ref<iSubclass>& owner);
    void AddMsg(int32_t uMsg, int32_t when);
    // False when no window was held.
    bool UnSubclass();
    int32_t hWnd() const { return static_cast<int32_t>(hWnd_); }

private:
    void mirror();
    void onMessage(bool before, pw::window::Message& msg, bool& handled, int32_t& result);

    pw::OwnerThread owner_;
    pw::window::Handle hWnd_ = 0;
    pw::window::ProcChain::EntryId entry_ = 0;
    pw::WeakRef<iSubclass> client_;
    SubclassTable before_, after_;
};

}  // namespace pagewright
