#pragma once
// A private window class and the top-level windows made from it, for the
// drop-shadow control. The class name is kept in a per-process registry
// (without regard to case); the windows' own procedure reports the messages
// of the object's table to the owner (iWindow, held weakly) and gives every
// other message, and every message the owner leaves unhandled, the default
// answer 0. Releasing the object destroys its windows, the most recent
// first, then forgets the class; a release from inside one of its windows'
// messages takes effect when that message returns. Single-thread.

#include "pagewright/winlib/cSubclass.h"

#include "platform/Object.h"
#include "platform/OwnerThread.h"
#include "platform/window/WidgetHost.h"

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

namespace pagewright {

class iWindow : public virtual pw::Object {
public:
    virtual void Proc(bool& bHandled, int32_t& lReturn, int32_t& hWnd, int32_t& uMsg, int32_t& wParam,
                      int32_t& lParam) = 0;
};

class cWindow : public virtual pw::Object {
public:
    ~cWindow() override;

    void SetOwner(const pw::Ref<iWindow>& owner) { client_ = pw::WeakRef<iWindow>(owner); }
    // colBackground is a COLORREF (0x00BBGGRR): the windows' first fill.
    // hCursor is a standard pointer number (Cursors.h), 0 for none; style,
    // icons and extra bytes have no counterpart here. False when this
    // object has a class already or the name is registered in the process.
    bool WindowClassRegister(const QString& sClass, int32_t colBackground = 0xFFFFFF, int32_t style = 0,
                             int32_t hCursor = 0, int32_t hIcon = 0, int32_t hIconSm = 0, int32_t cbClassExtra = 0,
                             int32_t cbWndExtra = 0);
    void AddMsg(int32_t uMsg);
    // A hidden top-level window of the registered class (Class must be 0):
    // WS_POPUP frameless, WS_EX_TOOLWINDOW a tool window, WS_EX_TOPMOST on
    // top, WS_EX_TRANSPARENT transparent for input, WS_EX_LAYERED
    // translucent; hWndParent, a window of this thread, owns it. 0 when
    // there is no class.
    int32_t WindowCreate(uint32_t dwExStyle, uint32_t dwStyle, int32_t Class, int32_t left, int32_t top,
                         int32_t nWidth, int32_t nHeight, const QString& caption, int32_t hWndParent,
                         int32_t hMenu = 0, int32_t param = 0);

    const QString& className() const { return class_; }
    // Whether the name is a class registered in this process.
    static bool isRegistered(const QString& sClass);
    std::vector<std::shared_ptr<pw::window::WidgetHost>> windows() const { return windows_; }

private:
    int32_t windowProc(const pw::window::Message& msg);

    pw::OwnerThread owner_;
    QString class_;
    QColor background_;
    SubclassTable table_;
    pw::WeakRef<iWindow> client_;
    std::vector<std::shared_ptr<pw::window::WidgetHost>> windows_;  // oldest first
};

}  // namespace pagewright
