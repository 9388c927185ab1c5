#pragma once
// GDI drawing on a DC: the DC's state (pen, brush, colours, background and
// mix mode, clip region, current position), the window DC, and the
// pixel-exact operations, drawn by our own loops on the surface's pixels:
// rectangle fills (right and bottom excluded), 1-pixel lines and polylines
// (end point excluded), frames, the focus rectangle, single pixels and
// rectangle gradients. Wide pens go through the surface's painter,
// anti-aliasing off. Every call clips to the surface and the clip region
// and answers as GDI does (0, false or CLR_INVALID on failure); a freed or
// wrong-kind handle fails the call.
//
// Mix modes: R2_COPYPEN sets pixels, R2_XORPEN exclusive-ors the colour into
// them; both apply to pens and to brush fills (FillRect, FrameRect, FillRgn),
// so that a frame drawn twice in R2_XORPEN restores the pixels.
// Dashed 1-pixel pens run in pixels: PS_DASH 18 on 6 off, PS_DOT 3 on 3 off,
// PS_DASHDOT 9-6-3-6, PS_DASHDOTDOT 9-3-3-3-3-3, continuing along a polyline
// and starting afresh at each call. Pens wider than 1 draw solid.

#include "platform/Api.h"
#include "platform/graphics/Gdi.h"

#include <QPoint>

#include <cstdint>

namespace pw::gdi {

constexpr uint32_t CLR_INVALID = 0xFFFFFFFF;

// Region types SelectClipRgn answers.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// The previous value, or CLR_INVALID (colours) / 0 (modes) on failure; a
// colour with a high byte or an unknown mode is refused.
PW_PLATFORM_API uint32_t setTextColor(Handle dc, uint32_t color);
PW_PLATFORM_API uint32_t getTextColor(Handle dc);
PW_PLATFORM_API uint32_t setBkColor(Handle dc, uint32_t color);
PW_PLATFORM_API uint32_t getBkColor(Handle dc);
PW_PLATFORM_API int setBkMode(Handle dc, int mode);
PW_PLATFORM_API int getBkMode(Handle dc);
PW_PLATFORM_API int setROP2(Handle dc, int mode);
PW_PLATFORM_API int getROP2(Handle dc);

// A copy of the region (0: none) becomes the clip region.
PW_PLATFORM_API int selectClipRgn(Handle dc, Handle region);
// 0 … right and bottom excluded, as CreateRectRgn.
PW_PLATFORM_API Handle createEllipticRgn(int left, int top, int right, int bottom);

// A DC on a registered window's backing surface; every call on it reports
// the area it changed. On a thread other than the window's, a frame DC: a
// black surface of the window's client size whose every drawing call hands
// the whole frame to the window's thread (handFrameToWindow). 0 when the
// window is not registered.
PW_PLATFORM_API Handle getDC(WindowId window);
PW_PLATFORM_API bool releaseDC(WindowId window, Handle dc);

PW_PLATFORM_API bool moveToEx(Handle dc, int x, int y, QPoint* previous = nullptr);
PW_PLATFORM_API bool lineTo(Handle dc, int x, int y);
PW_PLATFORM_API bool polyline(Handle dc, const QPoint* points, int count);
PW_PLATFORM_API bool fillRect(Handle dc, int left, int top, int right, int bottom, Handle brush);
PW_PLATFORM_API bool frameRect(Handle dc, int left, int top, int right, int bottom, Handle brush);
PW_PLATFORM_API bool fillRgn(Handle dc, Handle region, Handle brush);
// Outlined with the selected pen, filled with the selected brush.
PW_PLATFORM_API bool rectangle(Handle dc, int left, int top, int right, int bottom);
// Inverts every other pixel of the rectangle's 1-pixel frame: drawn twice,
// it leaves the pixels as they were.
PW_PLATFORM_API bool drawFocusRect(Handle dc, int left, int top, int right, int bottom);
// CLR_INVALID outside the surface or the clip region.
PW_PLATFORM_API uint32_t getPixel(Handle dc, int x, int y);
// The colour set, CLR_INVALID outside the surface or the clip region.
PW_PLATFORM_API uint32_t setPixel(Handle dc, int x, int y, uint32_t color);

struct TriVertex {
    int32_t x = 0;
    int32_t y = 0;
    uint16_t red = 0;  // 16-bit channels: the colour byte in the high byte
    uint16_t green = 0;
    uint16_t blue = 0;
    uint16_t alpha = 0;
};
struct GradientRect {
    uint32_t upperLeft = 0;
    uint32_t lowerRight = 0;
};
constexpr int GRADIENT_FILL_RECT_H = 0;
constexpr int GRADIENT_FILL_RECT_V = 1;
// Each rectangle spans its two vertices (right and bottom excluded); its
// left (H) or top (V) edge takes the colour of the vertex on that side, and
// the colour reaches the other vertex's at the excluded edge:
// channel = c0 + (c1 − c0) × i / n at 16-bit precision, then its high byte.
PW_PLATFORM_API bool gradientFill(Handle dc, const TriVertex* vertices, int vertexCount, const GradientRect* rects,
                                  int rectCount, int mode);

}  // namespace pw::gdi
