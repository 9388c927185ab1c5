#pragma once
// Window messages as the system handles them: one record (window, message,
// wParam, lParam; both parameters 32-bit) and the numbers the system uses
// for messages, button and key states, scroll codes and hit-test codes.

#include <cstdint>

namespace pw::window {

using Handle = uint32_t;  // a host window's handle (0 is never a window)

struct Message {
    Handle hWnd = 0;
    uint32_t msg = 0;
    int32_t wParam = 0;
    int32_t lParam = 0;
    bool operator==(const Message&) const = default;
};

// Messages.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr uint32_t WM_MOUSEACTIVATE = 0x0021;
constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr uint32_t WM_NCRBUTTONDOWN = 0x00A4;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_HSCROLL = 0x0114;
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr uint32_t WM_IME_CHAR = 0x0286;
constexpr uint32_t WM_MOUSEHOVER = 0x02A1;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
constexpr uint32_t WM_THEMECHANGED = 0x031A;
constexpr uint32_t WM_USER = 0x0400;

// A top-level window's place, read from the window while its
// WM_WINDOWPOSCHANGED runs (the message's lParam is 0: no address).
struct WindowPos {
    Handle hwnd = 0;
    Handle hwndInsertAfter = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t flags = 0;
    bool operator==(const WindowPos&) const = default;
};
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
constexpr uint32_t SWP_HIDEWINDOW = 0x0080;

// Window styles and extended styles that map onto Qt window flags.
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
constexpr uint32_t WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr uint32_t WS_EX_TRANSPARENT = 0x00000020;
constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
constexpr uint32_t WS_EX_LAYERED = 0x00080000;

// Button and modifier state in the wParam of mouse messages.
constexpr int32_t MK_LBUTTON = 0x01;
constexpr int32_t MK_RBUTTON = 0x02;
constexpr int32_t MK_SHIFT = 0x04;
constexpr int32_t MK_CONTROL = 0x08;
constexpr int32_t MK_MBUTTON = 0x10;

constexpr int32_t WHEEL_DELTA = 120;
constexpr int32_t MA_ACTIVATE = 1;
constexpr int32_t SIZE_RESTORED = 0;

// Scroll bars: which bar, the request codes of WM_HSCROLL/WM_VSCROLL and the
// masks of the scroll information.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_BOTH = 3;
constexpr int32_t SB_LINEUP = 0;  // also SB_LINELEFT
constexpr int32_t SB_LINEDOWN = 1;
constexpr int32_t SB_PAGEUP = 2;
constexpr int32_t SB_PAGEDOWN = 3;
constexpr int32_t SB_THUMBPOSITION = 4;
constexpr int32_t SB_THUMBTRACK = 5;
constexpr int32_t SB_TOP = 6;
constexpr int32_t SB_BOTTOM = 7;
constexpr int32_t SB_ENDSCROLL = 8;
constexpr uint32_t SIF_RANGE = 0x01;
constexpr uint32_t SIF_PAGE = 0x02;
constexpr uint32_t SIF_POS = 0x04;
constexpr uint32_t SIF_DISABLENOSCROLL = 0x08;
constexpr uint32_t SIF_TRACKPOS = 0x10;
constexpr uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// Hit-test codes in the wParam of the non-client button messages.
constexpr int32_t HTCLIENT = 1;
constexpr int32_t HTHSCROLL = 6;
constexpr int32_t HTVSCROLL = 7;

// TrackMouseEvent requests; ScrollWindowEx flags.
constexpr uint32_t TME_HOVER = 0x01;
constexpr uint32_t TME_LEAVE = 0x02;
constexpr uint32_t SW_SCROLLCHILDREN = 0x01;
constexpr uint32_t SW_INVALIDATE = 0x02;

// Virtual keys the system names (letters and digits are their ASCII
// capitals, F1 … F24 run from 0x70).
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;

// Packing: a low and a high 16-bit word into one 32-bit value, and back
// out as signed words (client coordinates and wheel deltas may be negative).
constexpr int32_t makeLong(int low, int high)
{
    return static_cast<int32_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}
constexpr int16_t loWordSigned(int32_t value) { return static_cast<int16_t>(value & 0xFFFF); }
constexpr int16_t hiWordSigned(int32_t value)
{
    return static_cast<int16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF);
}
constexpr uint16_t loWord(int32_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
constexpr uint16_t hiWord(int32_t value)
{
    return static_cast<uint16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF);
}

}  // namespace pw::window
