#pragma once
// A soft drop shadow along a form's right and bottom edges, and a fade-in
// when the form is shown. The shadow is two layered, click-through pop-up
// windows of the private class "<form handle>ShadowCls", owned by the form,
// filled with per-pixel alpha (the colour premultiplied) under one constant
// alpha, Transparency. A cSubclass on the form hears, after the form's own
// handling, its place, size, visibility, display and theme changes.
//
// The control works only where the desktop composites translucent windows
// and lets the program place its own top-level windows, on a screen of 16
// bits or more (ShadowCapability; tests inject one). Elsewhere it is inert:
// it subclasses nothing and makes no window.
//
// Qt tells no start or end of a user's move or size: with HideMove or
// HideSize the strips hide at the first move or resize of the shown form and
// come back, placed again, after 200 ms without one. The fade raises the
// form's own opacity from 0 to 1 in 20 ms steps, then raises FadedIn. Both
// tick on the thread's clock. Single-thread.

#include "pagewright/winlib/cSubclass.h"
#include "pagewright/winlib/cWindow.h"

#include "platform/Connectable.h"
#include "platform/Events.h"
#include "platform/OwnerThread.h"
#include "platform/window/Compositor.h"
#include "platform/window/Messages.h"

#include <QImage>
#include <QRect>

#include <memory>

class QWidget;

namespace pw {
class Clock;
}

namespace pagewright {

// What the desktop allows.
class ShadowCapability {
public:
    virtual ~ShadowCapability() = default;
    // Translucent, self-placed top-level windows on a screen of 16 bits or more.
    virtual bool layered() const = 0;
    virtual bool laterThan50() const { return layered(); }
    // Round the right strip's outer top corner.
    virtual bool luna() const { return false; }
};

// Qt's answer: the X11 platform with a compositing manager running (never
// Wayland, nor offscreen) and a primary screen of 16 bits or more; no
// corner rounding.
std::shared_ptr<ShadowCapability> qtShadowCapability();

// The strips' pixels and places (the window layer's, Compositor.h).
namespace shadowmap = pw::window::shadowmap;

class ucShadow : public iSubclass, public virtual pw::IConnectable {
public:
    static constexpr int kQuietMs = 200;
    static constexpr int kFadeStepMs = 20;

    ucShadow();
    ~ucShadow() override;

    int32_t Color() const { return color_; }
    void LetColor(int32_t value) { color_ = value; }
    int32_t Depth() const { return depth_; }
    void LetDepth(int32_t value);
    bool FadeIn() const { return fadeIn_; }
    void LetFadeIn(bool value) { fadeIn_ = value; }
    int32_t FadeTime() const { return fadeTime_; }
    void LetFadeTime(int32_t value) { fadeTime_ = value; }
    bool HideMove() const { return hideMove_; }
    void LetHideMove(bool value) { hideMove_ = value; }
    bool HideSize() const { return hideSize_; }
    void LetHideSize(bool value) { hideSize_ = value; }
    bool SoftShadow() const { return soft_; }
    void LetSoftShadow(bool value) { soft_ = value; }
    int32_t Transparency() const { return transparency_; }
    void LetTransparency(int32_t value);
    bool Visible() const { return visible_; }
    void LetVisible(bool value) { visible_ = value; }

    // The 32 × 32 face, painted from the system colours.
    static QImage Face();

    // Before Attach: the desktop's answer (Qt's by default).
    void setCapability(std::shared_ptr<ShadowCapability> capability) { capability_ = std::move(capability); }
    // Set-up on the form's window (a top-level window of this thread).
    void Attach(int32_t form);
    // The same on a form widget, adopted as a window when it is not one.
    void Attach(QWidget* form);
    // The program's dialogs' shadow on dialog: 5 pixels of dark blue that
    // fade in over 400 ms and hide while the dialog moves or is sized.
    static pw::Ref<ucShadow> AttachDialogShadow(QWidget* dialog);
    bool inert() const { return !subclass_; }
    int32_t rightStrip() const { return right_; }
    int32_t bottomStrip() const { return bottom_; }

    pw::EventSource& eventSource() override { return events_; }
    const pw::MemberTable* memberTable() const override;

    void Proc(bool bBefore, bool& bHandled, int32_t& lReturn, int32_t& hWnd, int32_t& uMsg, int32_t& wParam,
              int32_t& lParam) override;

private:
    bool detect();
    void createStrips();
    void drawStrip(bool right);
    void redrawStrips();
    void place(const pw::window::WindowPos& rec);
    void showStrips(bool show, bool force);
    void startQuiet();
    void quietEnded();
    void startFade();
    void fadeTick();
    void stopTimer(int& id);
    std::shared_ptr<pw::window::HostWindow> form() const;

    int32_t color_ = 0;
    int32_t depth_ = 10;
    bool fadeIn_ = true;
    int32_t fadeTime_ = 500;
    bool hideMove_ = false;
    bool hideSize_ = false;
    bool soft_ = true;
    int32_t transparency_ = 120;
    bool visible_ = true;

    pw::OwnerThread owner_;
    std::shared_ptr<ShadowCapability> capability_;
    pw::window::Handle form_ = 0;
    uint32_t colorref_ = 0;
    bool layered_ = false, later50_ = false, luna_ = false;
    pw::window::WindowPos last_;
    bool haveRecord_ = false;
    bool hiddenForMove_ = false;
    int lastWidth_ = 0, lastHeight_ = 0;
    bool lastShown_ = false;
    int32_t right_ = 0, bottom_ = 0;
    pw::Ref<cSubclass> subclass_;
    pw::Ref<cWindow> strips_;
    std::shared_ptr<pw::Clock> clock_;
    int quietTimer_ = 0;
    int fadeTimer_ = 0;
    int alpha_ = 255;
    int64_t fadeStart_ = 0;
    int32_t fadeDuration_ = 0;
    pw::EventSource events_;
};

}  // namespace pagewright
