#pragma once
// User input turned into the messages the system expects, one table for
// every host: the widget host calls these from its Qt events, the tests'
// message driver calls them on a fake host.
//
//   press            WM_MOUSEACTIVATE, then WM_xBUTTONDOWN (MK_ state in
//                    wParam, client x, y in lParam)
//   release          WM_xBUTTONUP
//   double click     WM_MOUSEACTIVATE, WM_xBUTTONDBLCLK (Qt sends the
//                    press and release before it: down, up, dblclk, up)
//   move             WM_MOUSEMOVE
//   wheel            WM_MOUSEWHEEL: the signed delta in the high word of
//                    wParam, the MK_ state in the low word, screen x, y
//   key              WM_KEYDOWN / WM_KEYUP with the virtual key
//   text             WM_CHAR once per UTF-16 code unit
//   scroll-bar press WM_NCLBUTTONDOWN / WM_NCRBUTTONDOWN with HTHSCROLL or
//                    HTVSCROLL and screen x, y
//
// A window that does not accept input (it or a parent is disabled) gets
// none of these; a release still ends the capture of an earlier press.

#include "platform/window/Api.h"
#include "platform/window/HostWindow.h"

#include <Qt>

namespace pw::window::input {

enum class Button { Left, Right, Middle };

// The MK_ state of buttons held and modifiers.
PW_WINDOW_API int32_t mkState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// The virtual key of a Qt key; 0 for a key the system has none for.
PW_WINDOW_API int virtualKey(int qtKey);
// The Qt key of a virtual key (the first Qt key that gives it); 0 for none.
PW_WINDOW_API int qtKey(int vk);
// The button's flag among Qt's and its MK_ bit.
PW_WINDOW_API Qt::MouseButton qtButton(Button button);

PW_WINDOW_API void press(HostWindow& w, Button button, QPoint client, int32_t mk);
PW_WINDOW_API void release(HostWindow& w, Button button, QPoint client, int32_t mk);
PW_WINDOW_API void doubleClick(HostWindow& w, Button button, QPoint client, int32_t mk);
PW_WINDOW_API void move(HostWindow& w, QPoint client, int32_t mk);
PW_WINDOW_API void wheel(HostWindow& w, int delta, QPoint screen, int32_t mk);
PW_WINDOW_API void keyDown(HostWindow& w, int vk, bool autoRepeat = false);
PW_WINDOW_API void keyUp(HostWindow& w, int vk);
PW_WINDOW_API void text(HostWindow& w, const QString& text);
PW_WINDOW_API void barPress(HostWindow& w, int bar, Button button, QPoint screen);

}  // namespace pw::window::input
