/*
 * Paints labels, frames, 3D edges and focus rectangles on a DC, and measures label captions.
 * DrawLabel combines most of the helpers: fill, border, then caption, with flags from
 * turnedTextFormat and, for a turned label, a font built from FontToLogFont. LabelCaptionSize uses
 * the same flags and the same inner size, so the two must be changed together. The functions keep
 * no state between calls.
 */
#include "layerdeck/layers/modDrawFuncs.h"

#include "layerdeck/layers/qoLabel.h"
#include "platform/graphics/GdiText.h"

#include "platform/OleColor.h"
#include "platform/StdFont.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"

#include <QPoint>

#include <cmath>

namespace layerdeck::modDrawFuncs {

namespace gdi = pw::gdi;

namespace {

// OLE system colours: the high bit marks the low byte as a system colour index, so they must pass
// through TranslateColor before GDI gets them.
constexpr int32_t kButtonHighlight = int32_t(0x80000014);
constexpr int32_t kDarkShadow3D = int32_t(0x80000015);

// A pen selected into the DC for one scope, then deselected and deleted.
class ScopedPen {
public:
    ScopedPen(uint32_t dc, int style, int width, uint32_t color)
        : dc_(dc), pen_(gdi::createPen(style, width, color)), old_(gdi::selectObject(dc, pen_))
    {
    }
    ~ScopedPen()
    {
        // The old pen goes back first, because GDI does not delete a pen that is still selected
        // into a DC.
        if (old_) gdi::selectObject(dc_, old_);
        gdi::deleteObject(pen_);
    }
    // A copy would restore and delete the same pen a second time.
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

private:
    // Members are initialised in this order, and old_ is set by selecting pen_, so pen_ must stay
    // declared before old_.
    uint32_t dc_;
    uint32_t pen_;
    uint32_t old_;
};

void polyline(uint32_t dc, std::initializer_list<QPoint> points)
{
    gdi::polyline(dc, points.begin(), int(points.size()));
}

}  // namespace

uint32_t TranslateColor(int32_t oleColor) { return pw::translateOleColor(uint32_t(oleColor)).value_or(0xFFFFFFFF); }

void FillSolidRect(int32_t hdc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color)
{
    const uint32_t brush = gdi::createSolidBrush(color);
    gdi::fillRect(uint32_t(hdc), x, y, x + w, y + h, brush);
    gdi::deleteObject(brush);
}

void DrawFrame(int32_t hdc, int32_t penStyle, int32_t penWidth, uint32_t color, int32_t x, int32_t y, int32_t w,
               int32_t h)
{
    const uint32_t dc = uint32_t(hdc);
    ScopedPen pen(dc, penStyle, penWidth, color);
    // Pulls the far edges inside the box: x 10, w 20 and a pen of 1 give r 29, the last column of
    // the box.
    const int32_t r = x + w - penWidth, b = y + h - penWidth;
    polyline(dc, {{x, y}, {r, y}, {r, b}, {x, b}, {x, y}});
}

void DrawFrameSides(int32_t hdc, int32_t penStyle, int32_t penWidth, uint32_t color, int32_t x, int32_t y, int32_t w,
                    int32_t h, int32_t sides)
{
    if (!sides) return;
    const uint32_t dc = uint32_t(hdc);
    ScopedPen pen(dc, penStyle, penWidth, color);
    const int32_t r = x + w - penWidth, b = y + h - penWidth;
    if (sides & 2) polyline(dc, {{x, y}, {r, y}});
    if (sides & 4) polyline(dc, {{r, y}, {r, b}});
    if (sides & 8) polyline(dc, {{r, b}, {x, b}});
    if (sides & 1) polyline(dc, {{x, b}, {x, y}});
}

void DrawFrameRect(int32_t hdc, int32_t penStyle, int32_t penWidth, uint32_t color, const paintwell::RECT& r)
{
    DrawFrame(hdc, penStyle, penWidth, color, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

uint32_t LabelTextFormat(const qoLabel& label)
{
    // Indexed by Alignment minus 3: 3 gives 32 and 11 gives 42, while anything above 11 falls back
    // to 32. These values ignore WordWrap; only alignments up to 2 honour it.
    static constexpr uint32_t kSingleLine[] = {32, 36, 40, 33, 37, 41, 34, 38, 42};
    const int32_t a = label.Alignment();
    if (a <= 0) return label.WordWrap() ? gdi::DT_WORDBREAK : 0;
    if (a <= 2) return uint32_t(a) | (label.WordWrap() ? gdi::DT_WORDBREAK : 0);
    return a <= 11 ? kSingleLine[a - 3] : 32;
}

gdi::LogFont FontToLogFont(const pw::StdFont& font)
{
    constexpr double kPixelsPerInch = 96;
    gdi::LogFont lf;
    // A negative height asks GDI for character height, not cell height. Size 8.25 rounds to 8,
    // then 8 * 96 / 72 = 10.67 rounds to 11, giving -11.
    lf.height = -int32_t(std::nearbyint(std::nearbyint(font.Size()) * kPixelsPerInch / 72));
    lf.weight = font.Bold() ? 700 : 400;
    lf.charSet = uint8_t(font.Charset());
    lf.quality = 4;  // antialiased
    lf.faceName = font.Name();
    return lf;
}

namespace {
// The DrawText flags of a label turned by escapement degrees.
uint32_t turnedTextFormat(const qoLabel& label)
{
    const int32_t turn = label.Escapement();
    if (turn <= 0) return LabelTextFormat(label);
    if (turn < 90) return gdi::DT_SINGLELINE | gdi::DT_BOTTOM;
    return turn == 270 ? gdi::DT_SINGLELINE | gdi::DT_NOCLIP : 0;
}
}  // namespace

void DrawLabel(int32_t hdc, int32_t X, int32_t Y, const qoLabel& label, bool)
{
    const uint32_t dc = uint32_t(hdc);
    const int32_t l = X + label.left(), t = Y + label.Top(), w = label.Width(), h = label.Height();
    if (label.BackStyle() == 1) FillSolidRect(hdc, l, t, w, h, TranslateColor(label.BackColor()));
    if (label.BorderStyle() == 1) {
        const uint32_t color = TranslateColor(label.BorderColor());
        // 15 is all four side bits (1, 2, 4 and 8), so one closed frame replaces four separate
        // lines.
        if (label.Border() == 15)
            DrawFrame(hdc, label.BorderLine(), 1, color, l, t, w, h);
        else
            DrawFrameSides(hdc, label.BorderLine(), 1, color, l, t, w, h, label.Border());
    }
    const pw::Ref<pw::StdFont> font = label.Font();
    uint32_t turned = 0;
    if (label.Escapement() != 0 && font) {
        gdi::LogFont lf = FontToLogFont(*font);
        // GDI counts in tenths of a degree, so 270 becomes 2700.
        lf.escapement = lf.orientation = label.Escapement() * 10;
        turned = gdi::createFontIndirect(lf);
    }
    // The turned font wins, then the label's own; with neither, the DC keeps its current font.
    // Only the turned one is created here, so only it is deleted below.
    const uint32_t chosen = turned ? turned : font ? font->handle() : 0;
    const uint32_t old = chosen ? gdi::selectObject(dc, chosen) : 0;
    const uint32_t oldColor =
        gdi::setTextColor(dc, TranslateColor(label.Enabled() ? label.ForeColor() : kDarkShadow3D));
    gdi::drawText(dc, label.Caption(), -1, QRect(l + 1, t + 1, w - 2, h - 2), turnedTextFormat(label));
    gdi::setTextColor(dc, oldColor);
    if (old) gdi::selectObject(dc, old);
    if (turned) gdi::deleteObject(turned);
}

QSize LabelCaptionSize(const qoLabel& label)
{
    // A memory DC with a 1 by 1 bitmap is enough, since DT_CALCRECT measures without drawing.
    const gdi::Handle bits = gdi::createDIBSection(1, 1);
    const gdi::Handle dc = gdi::createCompatibleDC();
    const gdi::Handle oldBits = gdi::selectObject(dc, bits);
    const pw::Ref<pw::StdFont> font = label.Font();
    const gdi::Handle old = font ? gdi::selectObject(dc, font->handle()) : 0;
    QRect taken;
    // The same 2 pixels come off as in DrawLabel, so wrapped lines break alike: a label 100 wide
    // wraps at 98 in both.
    gdi::drawText(dc, label.Caption(), -1, QRect(0, 0, label.Width() - 2, label.Height() - 2),
                  turnedTextFormat(label) | gdi::DT_CALCRECT, &taken);
    if (old) gdi::selectObject(dc, old);
    gdi::selectObject(dc, oldBits);
    gdi::deleteDC(dc);
    gdi::deleteObject(bits);
    return taken.size();
}

void Draw3DBorder(int32_t hdc, const paintwell::RECT& r, bool first, bool pressed)
{
    if (!first && !pressed) return;
    const uint32_t dc = uint32_t(hdc);
    const uint32_t light = TranslateColor(kButtonHighlight), dark = TranslateColor(kDarkShadow3D);
    const bool sunken = first && pressed;
    {
        // The inner scope removes the first pen from the DC before the second is selected.
        ScopedPen pen(dc, gdi::PS_SOLID, 1, sunken ? dark : light);
        polyline(dc, {{r.Left, r.Bottom - 2}, {r.Left, r.Top}, {r.Right - 1, r.Top}});
    }
    ScopedPen pen(dc, gdi::PS_SOLID, 1, sunken ? light : dark);
    polyline(dc, {{r.Right - 1, r.Top + 1}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}});
}

void DrawThickFocusRect(int32_t hdc, const paintwell::RECT& r, int32_t n)
{
    for (int32_t i = 0; i <= n; ++i)
        gdi::drawFocusRect(uint32_t(hdc), r.Left + i, r.Top + i, r.Right - i, r.Bottom - i);
}

void DrawThickFocusRectOnScreen(const paintwell::RECT& r, int32_t n)
{
    if (n < 0) return;
    // QRect takes inclusive corners, hence the minus 1: Left 0 and Right 100 make a width of 100.
    const QRect outline(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
    for (const gdi::WindowId id : gdi::threadWindows()) {
        gdi::Window window;
        QPoint origin;
        if (!gdi::findWindow(id, window) || !window.screenOrigin || !window.screenOrigin(origin)) continue;
        if (!outline.intersects(QRect(origin, window.size))) continue;
        const auto dc = gdi::getDC(id);
        if (!dc) continue;
        // Screen to client pixels: Left 500 in a window whose origin is at 450 becomes 50. Parts
        // outside the window may come out negative.
        const paintwell::RECT local{.Left = r.Left - origin.x(),
                                    .Top = r.Top - origin.y(),
                                    .Right = r.Right - origin.x(),
                                    .Bottom = r.Bottom - origin.y()};
        DrawThickFocusRect(int32_t(dc), local, n);
        gdi::releaseDC(id, dc);
    }
}

}  // namespace layerdeck::modDrawFuncs
