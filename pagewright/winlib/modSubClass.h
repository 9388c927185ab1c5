#pragma once
// Giving an object the messages of one control's window: a shared
// procedure, one chain entry per window watching every message before the
// window's own handling, forwards each message to the owner's WndProc(hWnd,
// uMsg, wParam, lParam), called by name, and answers its result; the
// message then counts as handled. An owner passes a message on with
// CallOldWinProc. The window carries "WinProc" and "OldWinProc" as
// non-zero marks; the owner is held weakly in the thread's registry, so a
// window whose owner has gone, or which lacks "WinProc", answers 0.
// Single-thread: everything runs on the thread of the windows.

#include "platform/Object.h"

#include <cstdint>

namespace pagewright::modSubClass {

// control: any object with an hwnd property; owner: any object with a
// WndProc method. A window subclassed already is left as it is.
void SubclassWindow(const pw::Ref<pw::Object>& control, const pw::Ref<pw::Object>& owner);
// Takes the entry away when "OldWinProc" is set; both marks stay.
void UnsubclassWindow(int32_t hWnd);
// What lies behind the shared procedure's entry, for an owner's WndProc
// that passes the message on; outside such a call, the window's own
// procedure. 0 for a handle that names no window of this thread.
int32_t CallOldWinProc(int32_t hWnd, int32_t uMsg, int32_t wParam, int32_t lParam);

}  // namespace pagewright::modSubClass
