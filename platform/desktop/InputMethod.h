#pragma once
// The input-method provider: the entries the keyboard can be switched
// between (each an input method or a plain keyboard), the active entry and
// activating one, for the focused widget or a given one. On X11 with XKB
// the entries are the keyboard's groups, a Latin group being a plain
// keyboard, then the input methods of a running input-method framework
// (platform/desktop/InputMethodFramework.h), all read once per process;
// activating a group locks it for the whole server, and a plain one also
// turns the framework's engine off; activating an input method makes it the
// framework's engine for the focused program, and turning the input method
// on or off turns that engine on (the one last used) or off. Elsewhere
// (Wayland, offscreen) Qt has no portable list of keyboard layouts: its
// provider reports the platform input method and the plain keyboard
// "English (American)". The plain entry turns Qt's input method off for the
// focused widget (no input-method events, Latin-only hints, the platform
// input method reset); the other turns it on again where the plain entry
// turned it off, and nothing is switched for the whole desktop. Tests
// install a fake provider. The provider belongs to the user-interface
// thread.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/desktop/Api.h"

class QWidget;

namespace pw::desktop {

struct InputMethodEntry {
    int32_t handle = 0;
    QString name;
    bool plain = false;  // a plain keyboard, not an input method
};

class PW_DESKTOP_API InputMethodProvider {
public:
    virtual ~InputMethodProvider() = default;
    virtual std::vector<InputMethodEntry> entries() const = 0;
    // The handle of the active entry for the focused widget (one of the
    // entries, or 0 for none).
    virtual int32_t active() const = 0;
    virtual void activate(int32_t handle) = 0;
    // The same for one widget, focused or not: Qt moves its focus widget
    // before the old one hears of its focus-out, so a control that puts its
    // mode back then names itself.
    virtual int32_t active(const QWidget* widget) const = 0;
    virtual void activate(QWidget* widget, int32_t handle) = 0;
    // Turns the input method on (open) or off for that widget. By default:
    // activates the first entry that is an input method (open) or a plain
    // keyboard, when there is one.
    virtual void setOpen(QWidget* widget, bool open);
};

namespace inputmethod {

// The Qt provider's entries.
inline constexpr int32_t kPlatformInputMethod = 1;
inline constexpr int32_t kPlainKeyboard = 2;
// The XKB provider's entry of group g is kFirstKeyboardGroup + g, that of
// the input-method framework's input method e kFirstFrameworkEngine + e.
inline constexpr int32_t kFirstKeyboardGroup = 0x100;
inline constexpr int32_t kFirstFrameworkEngine = 0x200;

// The XKB provider on X11, else Qt's, is in use until a test installs another.
PW_DESKTOP_API void install(std::shared_ptr<InputMethodProvider> provider);
PW_DESKTOP_API void reset();
PW_DESKTOP_API std::shared_ptr<InputMethodProvider> provider();

}  // namespace inputmethod

}  // namespace pw::desktop
