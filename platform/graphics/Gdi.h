#pragma once
// The GDI records GDI+ exchanges, as bare entries of the handle table:
// bitmaps (a surface), device contexts (a surface plus GDI state), icons,
// palettes, regions and logical fonts; and the window registry. GDI calls
// answer as GDI does (0 or false on failure) and do not depend on GDI+
// start-up.
//
// A DC names a surface: the bitmap selected into it, or, for a DC lent by a
// graphics (GetHDC), the graphics' surface. A new DC's font is the system's
// UI face "宋体" at 9 points (12 pixels at 96 DPI), GB2312 character set.

#include "platform/Api.h"
#include "platform/graphics/HandleTable.h"
#include "platform/graphics/Surface.h"

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

class QThread;

namespace pw::gdi {

using gfx::Handle;
using WindowId = uint64_t;

// The fields of LOGFONTA/LOGFONTW; the face name as text (at most 31
// characters, as the records hold).
struct LogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    QString faceName;
    bool operator==(const LogFont&) const = default;
};

// The font of a new DC.
PW_PLATFORM_API LogFont defaultUiFont();

// What GetObject answers for a bitmap (the BITMAP record).
struct BitmapInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t widthBytes = 0;
    uint16_t planes = 1;
    uint16_t bitsPixel = 32;
};

class PW_PLATFORM_API Bitmap : public gfx::Entry {
public:
    explicit Bitmap(gfx::SurfacePtr s) : surface(std::move(s)) {}
    gfx::SurfacePtr surface;
    Handle selectedInto = 0;  // the DC it is selected into, if any
    // A DIB section (GdiBlit.h): its fourth bytes may hold straight alpha
    // until the first drawing through the painter makes them 0xFF.
    bool dib = false;
    bool fourthBytesKept = false;
};

// Mix modes (SetROP2) the drawing layer knows.
constexpr int R2_XORPEN = 7;
constexpr int R2_COPYPEN = 13;
// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// The GDI state of a DC. A new DC has the stock black 1-pixel pen and white
// brush selected, black text on a white opaque background, R2_COPYPEN, no
// clip and its current position at (0, 0).
class PW_PLATFORM_API Dc : public gfx::Entry {
public:
    gfx::SurfacePtr surface() const;
    Handle bitmap = 0;            // selected bitmap (0 for a lent DC)
    gfx::SurfacePtr lentSurface;  // the graphics' surface of a lent DC
    Handle font = 0;              // selected font
    Handle ownFont = 0;           // the default font record the DC starts with
    Handle stockBitmap = 0;       // the 1 × 1 bitmap a memory DC starts with
    Handle pen = 0;               // selected pen
    Handle brush = 0;             // selected brush
    uint32_t textColor = 0;       // COLORREFs
    uint32_t bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    bool clipped = false;  // a clip region is selected
    QRegion clip;          // device pixels, when clipped
    QPoint position;       // MoveToEx / LineTo
    // A window DC reports what it draws to the window's invalidate callback.
    WindowId window = 0;
    bool onWindow = false;
    // A window DC made on a thread other than the window's: it draws on a
    // private surface and hands each finished frame to the window's thread.
    bool framesToWindow = false;
    // The text layouts drawText made on this DC, with their lines' pixels,
    // kept for the next time the same text is drawn in the same font and
    // box width (GdiText.cpp).
    std::shared_ptr<void> laidText;
};

// A solid brush, or an 8 × 8 monochrome pattern whose 1 bits take the
// DC's background colour and 0 bits its text colour (row 0 at the top, bit
// 7 at the left, repeating from the DC's origin).
class PW_PLATFORM_API Brush : public gfx::Entry {
public:
    uint32_t color = 0;  // COLORREF of a solid brush
    bool pattern = false;
    uint8_t rows[8] = {};
};

// Pen styles; dashed styles draw 1-pixel lines in fixed runs (GdiDraw.h).
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;

class PW_PLATFORM_API Pen : public gfx::Entry {
public:
    int style = PS_SOLID;
    int width = 1;       // a pen wider than 1 draws solid
    uint32_t color = 0;  // COLORREF
};

class PW_PLATFORM_API Icon : public gfx::Entry {
public:
    explicit Icon(QImage i) : image(std::move(i)) {}
    QImage image;
};

class PW_PLATFORM_API Palette : public gfx::Entry {
public:
    explicit Palette(QVector<QRgb> e) : entries(std::move(e)) {}
    QVector<QRgb> entries;
};

class PW_PLATFORM_API Region : public gfx::Entry {
public:
    explicit Region(QRegion r) : region(std::move(r)) {}
    QRegion region;
};

class PW_PLATFORM_API Font : public gfx::Entry {
public:
    explicit Font(LogFont l) : logFont(std::move(l)) {}
    LogFont logFont;
};

// A 32-bit bitmap (B,G,R,A, every byte 0) of that size; 0 when a side is
// below 1 or the memory is not there.
PW_PLATFORM_API Handle createBitmap(int width, int height);
// A bitmap over an existing surface (shared, not copied).
PW_PLATFORM_API Handle createBitmapOn(gfx::SurfacePtr surface);
PW_PLATFORM_API gfx::SurfacePtr bitmapSurface(Handle bitmap);
// A memory DC with a 1 × 1 bitmap selected; the argument is not used.
PW_PLATFORM_API Handle createCompatibleDC(Handle dc = 0);
// A DC over a surface that is not a bitmap (a graphics' surface, a window).
PW_PLATFORM_API Handle createDcOn(gfx::SurfacePtr surface);
PW_PLATFORM_API std::shared_ptr<Dc> dc(Handle h);
PW_PLATFORM_API gfx::SurfacePtr dcSurface(Handle h);
// Selects a bitmap, font, pen or brush; answers the one it replaces, 0 on
// failure (a bitmap already selected into another DC is refused).
PW_PLATFORM_API Handle selectObject(Handle dc, Handle object);
PW_PLATFORM_API bool deleteDC(Handle dc);
// Frees a bitmap, font, pen, brush, palette or region; a bitmap still
// selected into a DC and the stock objects are refused.
PW_PLATFORM_API bool deleteObject(Handle object);
PW_PLATFORM_API bool getObject(Handle bitmap, BitmapInfo& info);
PW_PLATFORM_API bool getObject(Handle font, LogFont& logFont);
PW_PLATFORM_API Handle createFontIndirect(const LogFont& logFont);
// 0 for a colour with a high byte (no COLORREF).
PW_PLATFORM_API Handle createSolidBrush(uint32_t color);
PW_PLATFORM_API Handle createPatternBrush(const uint8_t rows[8]);
PW_PLATFORM_API std::shared_ptr<Brush> brush(Handle h);
// Styles PS_SOLID to PS_NULL; a width below 1 is 1; 0 for another style or
// a colour with a high byte.
PW_PLATFORM_API Handle createPen(int style, int width, uint32_t color);
PW_PLATFORM_API std::shared_ptr<Pen> pen(Handle h);
// The stock black 1-pixel pen and white brush a new DC starts with; made
// once, never freed (deleteObject refuses them).
PW_PLATFORM_API Handle stockPen();
PW_PLATFORM_API Handle stockBrush();
PW_PLATFORM_API Handle createRectRgn(int left, int top, int right, int bottom);
PW_PLATFORM_API Handle createRegion(const QRegion& region);
PW_PLATFORM_API std::shared_ptr<Region> region(Handle h);
PW_PLATFORM_API Handle createPalette(const QVector<QRgb>& entries);
PW_PLATFORM_API std::shared_ptr<Palette> palette(Handle h);
PW_PLATFORM_API Handle createIcon(const QImage& image);
PW_PLATFORM_API std::shared_ptr<Icon> icon(Handle h);
PW_PLATFORM_API bool destroyIcon(Handle h);

// The window registry: window handle → backing surface and the callback
// that invalidates an area of it. The host-window layer fills it, on the
// window's thread: the registry records that thread and the surface's size
// then, so that other threads learn the size without reading the surface;
// the window registers again at every new size (from its own thread that
// only replaces the record: a frame on its way still arrives).
// Only the window's thread draws on its backing surface and runs its
// callbacks.
struct Window {
    gfx::SurfacePtr surface;
    std::function<void(const QRect&)> invalidate;
    // Optional: the area counts as painted, and what else waits to be
    // painted is painted now (validate and update).
    std::function<void(const QRect&)> update = {};
    // Optional: the client area's top left in screen pixels; false while
    // the window is not shown. Read on the window's thread only.
    std::function<bool(QPoint&)> screenOrigin = {};
    // Set by the registry.
    QThread* thread = nullptr;
    QSize size = {};
};
PW_PLATFORM_API void registerWindow(WindowId id, Window window);
PW_PLATFORM_API void unregisterWindow(WindowId id);
// False when the window is not registered.
PW_PLATFORM_API bool findWindow(WindowId id, Window& window);
// The windows the calling thread registered, in handle order: what stands
// for the whole display, where no program may draw outside its windows.
PW_PLATFORM_API std::vector<WindowId> threadWindows();
// Hands a finished frame, drawn by another thread, to the window's thread,
// where a posted event puts it in the backing surface at (0, 0) and
// reports the changed area to the invalidate callback: an opaque RGB32
// frame (fourth bytes 0xFF, as every DC surface keeps them) of the client
// size becomes the surface's pixels without a copy on that thread; any
// other is drawn there. At most one frame
// waits per window: a newer one replaces a frame not yet taken. False (the
// frame dropped) when the window is not registered or its thread has ended.
PW_PLATFORM_API bool handFrameToWindow(WindowId id, const QImage& frame, const QRect& changed);
// The same with a frame the caller gives up: taken as it is when no other
// image shares its pixels (a frame made for the hand-over, so the window's
// thread gets it without another copy), copied otherwise.
PW_PLATFORM_API bool handOwnFrameToWindow(WindowId id, QImage frame, const QRect& changed);

}  // namespace pw::gdi
