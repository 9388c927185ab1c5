/*
 * Turns clicks, moves, wheel turns, keys and typed text into system messages sent through
 * HostWindow::sendMessage, and maps keys and button state between Qt's values and the system's.
 * The senders ask acceptsInput() first and send nothing when it says no. Presses and double clicks
 * call noteButtonDown(), which release() balances with noteButtonsUp() once its mask shows no
 * button held. State that lasts between calls lives in the HostWindow; the tables here are
 * constant.
 */
#include "platform/window/Input.h"

#include <array>

namespace pw::window::input {

namespace {

struct ButtonMessages {
    Qt::MouseButton qt;
    // ncDown is 0 for a button without a non-client press message; barPress tests for that.
    uint32_t down, up, dblclk, ncDown;
};
// Indexed by Button.
constexpr std::array<ButtonMessages, 3> kButtons{{
    {Qt::LeftButton, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN},
    {Qt::RightButton, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN},
    {Qt::MiddleButton, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, 0},
}};

// The enum value is the array index, so kButtons must keep the order of Button: Left, Right,
// Middle.
const ButtonMessages& of(Button b) { return kButtons[static_cast<size_t>(b)]; }

// Each coordinate is cut to 16 bits, x in the low word: (-1, 5) gives 0x0005FFFF, and loWordSigned
// reads the -1 back.
int32_t point(QPoint p) { return makeLong(p.x(), p.y()); }

// The keys with a virtual key of their own; letters, digits and F-keys are
// ranges (virtualKey).
struct KeyPair {
    int qt;
    int vk;
};
// Order matters where two Qt keys share a virtual key, because qtKey takes the first match: VK_TAB
// gives Key_Tab, VK_RETURN gives Key_Return and 0xBB gives Key_Equal.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},      {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},       {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},     {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Menu, 0x5D},
    {Qt::Key_NumLock, 0x90},       {Qt::Key_ScrollLock, 0x91},  {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Equal, 0xBB},         {Qt::Key_Plus, 0xBB},        {Qt::Key_Comma, 0xBC},
    {Qt::Key_Minus, 0xBD},         {Qt::Key_Period, 0xBE},      {Qt::Key_Slash, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},     {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC},
    {Qt::Key_BracketRight, 0xDD},  {Qt::Key_Apostrophe, 0xDE},
};

}  // namespace

int32_t mkState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    int32_t mk = 0;
    // Flags without an MK_ bit, such as Alt, drop out. Left with Shift gives 0x01 | 0x04 = 0x05.
    if (buttons & Qt::LeftButton) mk |= MK_LBUTTON;
    if (buttons & Qt::RightButton) mk |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) mk |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) mk |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) mk |= MK_CONTROL;
    return mk;
}

int virtualKey(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    // Both sides number the F-keys in sequence, so the offset carries over: F5 gives 0x70 + 4 =
    // 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
    for (const auto& k : kKeys)
        if (k.qt == qtKey) return k.vk;
    return 0;
}

int qtKey(int vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;  // Qt's letters and digits are ASCII
    if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + (vk - VK_F1);
    for (const auto& k : kKeys)
        if (k.vk == vk) return k.qt;
    return 0;
}

Qt::MouseButton qtButton(Button button) { return of(button).qt; }

void press(HostWindow& w, Button b, QPoint client, int32_t mk)
{
    if (!w.acceptsInput()) return;
    w.noteButtonDown();
    Handle top = w.topLevel()->handle();
    // lParam holds the hit-test code below the message that follows: a left press gives
    // 0x02010001.
    w.sendMessage(WM_MOUSEACTIVATE, static_cast<int32_t>(top), makeLong(HTCLIENT, static_cast<int>(of(b).down)));
    w.sendMessage(of(b).down, mk, point(client));
}

void release(HostWindow& w, Button b, QPoint client, int32_t mk)
{
    // A press made while enabled still ends its implicit capture.
    if (w.acceptsInput()) w.sendMessage(of(b).up, mk, point(client));
    // mk is the state after the release. With the right button still held the capture stays; Shift
    // or Control alone does not keep it.
    if (!(mk & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) w.noteButtonsUp();
}

void doubleClick(HostWindow& w, Button b, QPoint client, int32_t mk)
{
    if (!w.acceptsInput()) return;
    // The double click stands in for the second press, so it is noted like one and the release
    // after it finds a press to end.
    w.noteButtonDown();
    Handle top = w.topLevel()->handle();
    w.sendMessage(WM_MOUSEACTIVATE, static_cast<int32_t>(top), makeLong(HTCLIENT, static_cast<int>(of(b).dblclk)));
    w.sendMessage(of(b).dblclk, mk, point(client));
}

void move(HostWindow& w, QPoint client, int32_t mk)
{
    if (!w.acceptsInput()) return;
    w.noteMouseMove(client, mk);
    w.sendMessage(WM_MOUSEMOVE, mk, point(client));
}

void wheel(HostWindow& w, int delta, QPoint screen, int32_t mk)
{
    if (!w.acceptsInput()) return;
    // Scrolling by 120 with Control held gives 0x00780008, by -120 gives 0xFF880008.
    w.sendMessage(WM_MOUSEWHEEL, makeLong(mk, delta), point(screen));
}

void keyDown(HostWindow& w, int vk, bool autoRepeat)
{
    if (!w.acceptsInput()) return;
    // Repeat count 1; bit 30 tells that the key was down before.
    w.sendMessage(WM_KEYDOWN, vk, autoRepeat ? 0x40000001 : 1);
}

void keyUp(HostWindow& w, int vk)
{
    // Repeat count 1, with bit 30 (the key was down) and bit 31 (it is going up) set.
    if (w.acceptsInput()) w.sendMessage(WM_KEYUP, vk, static_cast<int32_t>(0xC0000001u));
}

void text(HostWindow& w, const QString& text)
{
    if (!w.acceptsInput()) return;
    // A character beyond 16 bits goes out as its two surrogates, high one first: U+1F600 sends
    // 0xD83D, then 0xDE00.
    for (QChar unit : text) w.sendMessage(WM_CHAR, unit.unicode(), 1);
}

void barPress(HostWindow& w, int bar, Button b, QPoint screen)
{
    if (!w.acceptsInput()) return;
    if (!of(b).ncDown) return;
    // Any bar other than SB_HORZ is reported as the vertical one.
    w.sendMessage(of(b).ncDown, bar == SB_HORZ ? HTHSCROLL : HTVSCROLL, point(screen));
}

}  // namespace pw::window::input
