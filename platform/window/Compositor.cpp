/*
 * Finds out whether an X11 compositing manager is running, and computes the pixels and places of a
 * window's drop shadow. strip asks the alpha functions for each pixel and turns their bottom-up
 * rows into a top-down image; the two rect functions place the strips so that they meet without
 * overlapping.
 */
#include "platform/window/Compositor.h"

#include "platform/Variant.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pw::window {

bool desktopComposites()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c)) return false;
    // The screen Qt opened is the display's default one.
    int screen = 0;
    // A DISPLAY of ":0.1" gives screen 1 and the name "_NET_WM_CM_S1". The host string is
    // allocated by xcb and freed here.
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen)) std::free(host);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // Only an existing atom can have an owner.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

namespace shadowmap {

int rightAlpha(int x, int y, int w, int h, bool soft)
{
    if (!soft) return 255;
    // Fades over w rows at both ends. With w 4 and h 20, row 2 gives r = 127, and column 1 then 3
    // * 127 / 4 = 95.
    const int r = y < w ? y * 255 / w : (y < h - w ? 255 : (h - y) * 255 / w);
    return (w - x) * r / w;
}

int bottomAlpha(int x, int y, int w, int h, bool soft)
{
    (void)w;
    if (!soft) return 255;
    // Fades in from the left over h columns, then downwards: row 0 is fully clear.
    const int c = x < h ? x * 255 / h : 255;
    return c * y / h;
}

bool lunaClear(int x, int y, int w, int h)
{
    // Clear columns counted from the outer edge, for the top five rows.
    static constexpr int kClear[] = {5, 3, 2, 1, 1};
    const int fromTop = h - 1 - y;
    const int fromOuter = w - 1 - x;
    return fromTop >= 0 && fromTop < 5 && fromOuter >= 0 && fromOuter < kClear[fromTop];
}

QImage strip(bool right, int w, int h, uint32_t colorref, bool soft, bool luna)
{
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32_Premultiplied);
    const int red = colorref & 0xFF, green = (colorref >> 8) & 0xFF, blue = (colorref >> 16) & 0xFF;
    // Premultiplied pixels need each colour scaled by alpha: 200 at alpha 51 becomes 40.
    auto mul = [](int c, int a) { return static_cast<int>(pw::roundHalfEven(c * a / 255.0)); };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(h - 1 - y));  // bottom-up rows
        for (int x = 0; x < w; ++x) {
            int a = right ? rightAlpha(x, y, w, h, soft) : bottomAlpha(x, y, w, h, soft);
            if (right && luna && lunaClear(x, y, w, h)) a = 0;
            row[x] = qRgba(mul(red, a), mul(green, a), mul(blue, a), a);
        }
    }
    return img;
}

// A 300x200 window at (100, 50) with d 4 gets its right strip at (400, 54), 4x200, and its bottom
// strip at (104, 250), 296x4; the right one covers the corner.
QRect rightRect(const WindowPos& f, int d) { return QRect(f.x + f.cx, f.y + d, d, f.cy); }
QRect bottomRect(const WindowPos& f, int d) { return QRect(f.x + d, f.y + f.cy, f.cx - d, d); }

}  // namespace shadowmap

}  // namespace pw::window
