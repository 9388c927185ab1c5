#include "paintwell/gdi/cGDIGraphics.h"

#include <algorithm>

#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdi/cGDIBrush.h"
#include "paintwell/gdi/cGDIPen.h"
#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "platform/ClassRegistry.h"
#include "platform/OleColor.h"
#include "platform/StdFont.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/GdiText.h"
#include "platform/graphics/GdipImage.h"
#include "platform/richtext/RichTextBox.h"

#include <QPainter>

#include <cmath>

namespace paintwell {

namespace gdi = pw::gdi;

namespace {
// The far edge of a rectangle, kept in range: callers pass page sizes and
// border widths from files, and an edge past 32 bits is off any surface.
int32_t farEdge(int64_t origin, int64_t extent)
{
    return int32_t(std::clamp<int64_t>(origin + extent, INT32_MIN, INT32_MAX));
}

const pw::ClassRegistration graphicsClass{kLibraryName, "cGDIGraphics",
                                          [] { return pw::Ref<pw::Object>(pw::makeRef<cGDIGraphics>()); }};

constexpr int32_t kOk = 0, kError = 1, kNotCreated = 2;
constexpr uint32_t kInvalid = gdi::CLR_INVALID;

uint32_t dcOf(int32_t hdc) { return uint32_t(hdc); }

// Selects an object for the length of one call and selects the old one back.
class Selected {
public:
    Selected(uint32_t dc, uint32_t object) : dc_(dc), old_(gdi::selectObject(dc, object)) {}
    ~Selected()
    {
        if (old_) gdi::selectObject(dc_, old_);
    }
    explicit operator bool() const { return old_ != 0; }

private:
    uint32_t dc_;
    uint32_t old_;
};

// A DC made for one call over a bitmap's surface, which leaves the bitmap
// free for other readers (nothing is selected).
class ReadDc {
public:
    explicit ReadDc(uint32_t bitmap) : h(gdi::createDcOn(gdi::bitmapSurface(bitmap))) {}
    ~ReadDc() { gdi::deleteDC(h); }
    uint32_t h;
};

// A brush made for one call.
class TempBrush {
public:
    explicit TempBrush(uint32_t colorRef) : h(gdi::createSolidBrush(colorRef)) {}
    ~TempBrush() { gdi::deleteObject(h); }
    uint32_t h;
};
}  // namespace

cGDIGraphics::cGDIGraphics() { CheckSystemVersion(); }

cGDIGraphics::~cGDIGraphics()
{
    if (focusPatternBrush_) gdi::deleteObject(focusPatternBrush_);
    Dispose();
}

void cGDIGraphics::CheckSystemVersion()
{
    gradientFillSupported_ = true;
    wideTextSupported_ = true;
}

int32_t cGDIGraphics::TranslateColor(int32_t colour)
{
    const std::optional<uint32_t> c = pw::translateOleColor(uint32_t(colour));
    return c ? int32_t(*c) : -1;
}

int32_t cGDIGraphics::CreateFromHDC(int32_t lhdc, int32_t lWidth, int32_t lHeight)
{
    Dispose();
    if (!lhdc) return keep(kError);
    info_.hdc = lhdc;
    info_.width = lWidth;
    info_.height = lHeight;
    kind_ = 0;
    return keep(kOk);
}

int32_t cGDIGraphics::CreateFromHDCCompatible(int32_t lhdc, int32_t lWidth, int32_t lHeight)
{
    Dispose();
    if (!lhdc) return keep(kError);
    const uint32_t dc = gdi::createCompatibleDC(dcOf(lhdc));
    bitmap_ = gdi::createDIBSection(lWidth, lHeight);
    displaced_ = gdi::selectObject(dc, bitmap_);
    info_.hdc = int32_t(dc);
    info_.width = lWidth;
    info_.height = lHeight;
    kind_ = 5;
    return keep(kOk);
}

int32_t cGDIGraphics::CreateFromHWnd(int32_t lhWnd)
{
    Dispose();
    if (!lhWnd) return keep(kError);
    gdi::Window w;
    // The registry's size: another thread's surface is not read.
    const QSize size = gdi::findWindow(uint32_t(lhWnd), w) ? w.size : QSize();
    window_ = uint32_t(lhWnd);
    info_.hdc = int32_t(gdi::getDC(window_));
    info_.width = size.width();
    info_.height = size.height();
    kind_ = 1;
    return keep(kOk);
}

int32_t cGDIGraphics::CreateFromSize(int32_t lW, int32_t lH)
{
    Dispose();
    if (lW <= 0 || lH <= 0) return keep(kError);
    const uint32_t bitmap = gdi::createBitmap(lW, lH);
    if (!bitmap) return keep(kError);
    const uint32_t dc = gdi::createCompatibleDC();
    bitmap_ = bitmap;
    displaced_ = gdi::selectObject(dc, bitmap);
    info_.hdc = int32_t(dc);
    info_.width = lW;
    info_.height = lH;
    kind_ = 2;
    gdi::setBkMode(dc, gdi::TRANSPARENT);
    LetBackColor(0);
    return keep(kOk);
}

int32_t cGDIGraphics::CreateFromImage(const pw::Ref<pw::Picture>& oPic, const pw::Variant& X, const pw::Variant& Y,
                                      const pw::Variant& Width, const pw::Variant& Height)
{
    Dispose();
    if (!oPic || !oPic->handle()) return keep(kError);
    // An icon has no bitmap header; its own size stands in for it.
    gdi::BitmapInfo bm{0, 0, 0, 0, 0};
    if (!gdi::getObject(oPic->handle(), bm)) {
        bm.width = oPic->size().width();
        bm.height = oPic->size().height();
    }
    const int32_t w = optionalArg(Width, -1), h = optionalArg(Height, -1);
    if (CreateFromSize(w == -1 ? bm.width : w, h == -1 ? bm.height : h) != kOk) return keep(kError);
    return DrawImage(oPic, 0, 0, pw::Variant(info_.width), pw::Variant(info_.height), X, Y, pw::Variant(-1));
}

int32_t cGDIGraphics::CreateFromcGraphics(const pw::Ref<cGraphics>& oGr, int32_t lW, int32_t lH)
{
    Dispose();
    if (!oGr) return keep(kError);
    lender_ = oGr;
    info_.hdc = oGr->GetHDC();
    info_.width = lW;
    info_.height = lH;
    kind_ = 3;
    return keep(kOk);
}

int32_t cGDIGraphics::makeDib(int32_t w, int32_t h)
{
    const uint32_t dib = gdi::createDIBSection(w, h);
    if (!dib) return kError;
    const uint32_t dc = gdi::createCompatibleDC();
    displaced_ = gdi::selectObject(dc, dib);
    bitmap_ = dib;
    info_ = DIBInfo{int32_t(dc), int32_t(dib), 0, w, h, int32_t(int64_t(w) * 4 * h), w * 4, 32};
    dibMode_ = true;
    return kOk;
}

int32_t cGDIGraphics::CreateFromSize2(int32_t lW, int32_t lH)
{
    Dispose();
    if (lW <= 0 || lH <= 0) return keep(kError);
    if (makeDib(lW, lH) != kOk) return keep(kError);
    gdi::setBkMode(dcOf(info_.hdc), gdi::TRANSPARENT);
    return keep(kOk);
}

int32_t cGDIGraphics::dibFromDecoded(uint32_t image, int32_t decodeStatus)
{
    if (decodeStatus != kOk) return keep(decodeStatus);
    const auto decoded = pw::gdip::findImage(image);
    // Straight ARGB: B, G, R, A in memory, the DIB's own layout.
    const QImage pixels =
        decoded && decoded->surface ? decoded->surface->image().convertToFormat(QImage::Format_ARGB32) : QImage();
    pw::gdip::disposeImage(image);
    if (pixels.isNull()) return keep(kNotCreated);
    if (makeDib(pixels.width(), pixels.height()) != kOk) return keep(kError);
    const gdi::DibView rows(bitmap_);
    for (int r = 0; r < pixels.height(); ++r)
        std::memcpy(rows.row(pixels.height() - 1 - r), pixels.constScanLine(r), size_t(pixels.width()) * 4);
    return keep(kOk);
}

int32_t cGDIGraphics::CreateFromFile2(const QString& sFileName)
{
    Dispose();
    if (sFileName.isEmpty()) return keep(kError);
    uint32_t image = 0;
    const auto status = pw::gdip::loadImageFromFile(sFileName, image);
    return dibFromDecoded(image, int32_t(status));
}

int32_t cGDIGraphics::CreateFromStream2(const pw::Ref<pw::SystemStream>& oStream)
{
    Dispose();
    if (!oStream) return keep(kError);
    uint32_t image = 0;
    const auto status = pw::gdip::loadImageFromStream(oStream, image);
    return dibFromDecoded(image, int32_t(status));
}

int32_t cGDIGraphics::CreateFromImage2(const pw::Ref<pw::Picture>& oPic)
{
    Dispose();
    if (!oPic || !oPic->handle()) return keep(kError);
    uint32_t image = 0;
    const auto status = pw::gdip::createBitmapFromHBITMAP(oPic->handle(), 0, image);
    return dibFromDecoded(image, int32_t(status));
}

pw::gdi::DibView cGDIGraphics::DibRows() const { return gdi::DibView(dibMode_ ? bitmap_ : 0); }

void cGDIGraphics::Dispose()
{
    const uint32_t dc = dcOf(info_.hdc);
    if (dc) {
        if (displaced_) gdi::selectObject(dc, displaced_);
        if (bitmap_) gdi::deleteObject(bitmap_);
        if (dibMode_ || kind_ == 2 || kind_ == 5) gdi::deleteDC(dc);
        if (!dibMode_ && kind_ == 1) gdi::releaseDC(window_, dc);
        if (!dibMode_ && kind_ == 3 && lender_) lender_->ReleaseHDC(info_.hdc);
    }
    displaced_ = bitmap_ = 0;
    lender_ = nullptr;
    window_ = 0;
    info_ = DIBInfo{};
    dibMode_ = false;
    status_ = kNotCreated;
}

int32_t cGDIGraphics::Clear(const pw::Variant& Color)
{
    const uint32_t dc = dcOf(info_.hdc);
    const int32_t c = TranslateColor(optionalArg(Color, 0));
    if (!dc || c == -1) return keep(kError);
    TempBrush brush{uint32_t(c)};
    return keep(gdi::fillRect(dc, 0, 0, info_.width, info_.height, brush.h) ? kOk : kError);
}

int32_t cGDIGraphics::BackColor() { return int32_t(gdi::getBkColor(dcOf(info_.hdc))); }

void cGDIGraphics::LetBackColor(int32_t value)
{
    if (gdi::setBkColor(dcOf(info_.hdc), uint32_t(TranslateColor(value))) == kInvalid) keep(kError);
}

int32_t cGDIGraphics::ForeColor() { return int32_t(gdi::getTextColor(dcOf(info_.hdc))); }

void cGDIGraphics::LetForeColor(int32_t value)
{
    if (gdi::setTextColor(dcOf(info_.hdc), uint32_t(TranslateColor(value))) == kInvalid) keep(kError);
}

int32_t cGDIGraphics::BackStyle()
{
    const int mode = gdi::getBkMode(dcOf(info_.hdc));
    if (mode == 0) keep(kError);
    return mode;
}

void cGDIGraphics::LetBackStyle(int32_t value)
{
    if (gdi::setBkMode(dcOf(info_.hdc), value) == 0) keep(kError);
}

int32_t cGDIGraphics::FillEllipse(const pw::Ref<cGDIBrush>& Brush, int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    if (!Brush) return keep(kError);
    const uint32_t region = gdi::createEllipticRgn(X, Y, farEdge(X, Width), farEdge(Y, Height));
    if (!region) return keep(kError);
    const bool ok = gdi::fillRgn(dcOf(info_.hdc), region, uint32_t(Brush->Native()));
    gdi::deleteObject(region);
    return keep(ok ? kOk : kError);
}

int32_t cGDIGraphics::FillRectangle(const pw::Ref<cGDIBrush>& Brush, int32_t X, int32_t Y, int32_t Width,
                                    int32_t Height)
{
    if (!Brush) return keep(kError);
    return keep(gdi::fillRect(dcOf(info_.hdc), X, Y, farEdge(X, Width), farEdge(Y, Height), uint32_t(Brush->Native()))
                    ? kOk
                    : kError);
}

int32_t cGDIGraphics::FillRectangleRect(const pw::Ref<cGDIBrush>& Brush, const pw::Ref<cRect>& uR)
{
    if (!uR) return keep(kError);
    return FillRectangle(Brush, uR->Left(), uR->Top(), uR->Width(), uR->Height());
}

int32_t cGDIGraphics::SetClip(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight)
{
    if (!info_.hdc) return kNotCreated;
    const uint32_t region = gdi::createRectRgn(lLeft, lTop, lLeft + lWidth, lTop + lHeight);
    if (!region) return kError;
    const int type = gdi::selectClipRgn(dcOf(info_.hdc), region);
    gdi::deleteObject(region);
    return type == gdi::RGN_ERROR ? kError : kOk;
}

int32_t cGDIGraphics::ResetClip()
{
    if (!info_.hdc) return kNotCreated;
    return gdi::selectClipRgn(dcOf(info_.hdc), 0) == gdi::RGN_ERROR ? kError : kOk;
}

void cGDIGraphics::FillRectangle3(int32_t X, int32_t Y, int32_t lWidth, int32_t lHeight, int32_t colorStart,
                                  int32_t colorEnd, const pw::Variant& HorizontalArg, const pw::Variant& bLeft2RightArg)
{
    const bool Horizontal = optionalArg(HorizontalArg, false), bLeft2Right = optionalArg(bLeft2RightArg, true);
    const uint32_t dc = dcOf(info_.hdc);
    const int32_t n = Horizontal ? lWidth : lHeight;
    if (!dc || n <= 0) return;
    const uint32_t start = uint32_t(TranslateColor(colorStart)), end = uint32_t(TranslateColor(colorEnd));
    auto channel = [](uint32_t c, int shift) { return float((c >> shift) & 0xFF); };
    float step[3];
    for (int k = 0; k < 3; ++k) step[k] = (channel(start, 8 * k) - channel(end, 8 * k)) / float(n);
    for (int32_t j = 0; j <= n; ++j) {
        const int32_t i = bLeft2Right ? n - j : j;  // only the drawing order differs
        uint32_t color = 0;
        for (int k = 0; k < 3; ++k) {
            const float v = std::nearbyint(channel(end, 8 * k) + step[k] * float(i));  // halves to even
            color |= uint32_t(std::clamp(int(v), 0, 255)) << (8 * k);
        }
        const uint32_t pen = gdi::createPen(gdi::PS_SOLID, 1, color);
        {
            Selected selected(dc, pen);
            if (Horizontal) {
                gdi::moveToEx(dc, X + i, Y);
                gdi::lineTo(dc, X + i, Y + lHeight);
            } else {
                gdi::moveToEx(dc, X, Y + i);
                gdi::lineTo(dc, X + lWidth, Y + i);
            }
        }
        gdi::deleteObject(pen);
    }
}

int32_t cGDIGraphics::FillRectangle2Rect(const pw::Ref<cRect>& uR, const pw::Variant& colorStart,
                                         const pw::Variant& colorEnd, const pw::Variant& Horizontal,
                                         const pw::Variant& bLeft2Right, const pw::Variant& lRepeatTimes)
{
    if (!uR) return keep(kError);
    return FillRectangle2(uR->Left(), uR->Top(), uR->Width(), uR->Height(), colorStart, colorEnd, Horizontal,
                          bLeft2Right, lRepeatTimes);
}

int32_t cGDIGraphics::FillRectangle2(int32_t X, int32_t Y, int32_t lWidth, int32_t lHeight,
                                     const pw::Variant& colorStart, const pw::Variant& colorEnd,
                                     const pw::Variant& HorizontalArg, const pw::Variant& bLeft2RightArg,
                                     const pw::Variant& lRepeatTimesArg)
{
    const bool Horizontal = optionalArg(HorizontalArg, false), bLeft2Right = optionalArg(bLeft2RightArg, true);
    const int32_t lRepeatTimes = optionalArg(lRepeatTimesArg, 0);
    if (!gradientFillSupported_ || lRepeatTimes < 0) return keep(kError);
    const double bands = double(lRepeatTimes) + 1;
    const int32_t bandW = Horizontal ? int32_t(std::nearbyint(lWidth / bands)) : lWidth;
    const int32_t bandH = Horizontal ? lHeight : int32_t(std::nearbyint(lHeight / bands));
    auto vertex = [](int32_t x, int32_t y, uint32_t c) {
        return gdi::TriVertex{
            x, y, uint16_t((c & 0xFF) << 8), uint16_t(((c >> 8) & 0xFF) << 8), uint16_t(((c >> 16) & 0xFF) << 8), 0};
    };
    uint32_t first = uint32_t(optionalArg(colorStart, 0xFFFFFF)), second = uint32_t(optionalArg(colorEnd, 0));
    int64_t x = X, y = Y;
    for (int32_t k = 0; k <= lRepeatTimes; ++k) {
        const int32_t l = int32_t(x), t = int32_t(y), r = int32_t(x + bandW), b = int32_t(y + bandH);
        const gdi::TriVertex v[2] = {bLeft2Right ? vertex(l, t, first) : vertex(r, b, first),
                                     bLeft2Right ? vertex(r, b, second) : vertex(l, t, second)};
        const gdi::GradientRect rect{0, 1};
        gdi::gradientFill(dcOf(info_.hdc), v, 2, &rect, 1,
                          Horizontal ? gdi::GRADIENT_FILL_RECT_H : gdi::GRADIENT_FILL_RECT_V);
        std::swap(first, second);
        (Horizontal ? x : y) += Horizontal ? bandW : bandH;
    }
    return keep(kOk);
}

int32_t cGDIGraphics::DrawLine(const pw::Ref<cGDIPen>& pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    if (!pen) return keep(kError);
    const uint32_t dc = dcOf(info_.hdc);
    Selected selected(dc, uint32_t(pen->Native()));
    if (!selected) return keep(kError);
    gdi::moveToEx(dc, X1, Y1);
    gdi::lineTo(dc, X2, Y2);
    return keep(kOk);
}

int32_t cGDIGraphics::DrawLinePointPoint(const pw::Ref<cGDIPen>& pen, const pw::Ref<cPoint>& pt1,
                                         const pw::Ref<cPoint>& pt2)
{
    if (!pt1 || !pt2) return keep(kError);
    return DrawLine(pen, pt1->X(), pt1->Y(), pt2->X(), pt2->Y());
}

int32_t cGDIGraphics::DrawRectangle(const pw::Ref<cGDIPen>& pen, int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    if (!pen) return keep(kError);
    const int32_t w = pen->Width();
    if (w == 0) return kOk;
    const uint32_t dc = dcOf(info_.hdc);
    if (w == 1) {
        Selected selected(dc, uint32_t(pen->Native()));
        if (!selected) return keep(kError);
        const QPoint outline[] = {
            {X, Y},
            {farEdge(X, int64_t(Width) - 1), Y},
            {farEdge(X, int64_t(Width) - 1), farEdge(Y, int64_t(Height) - 1)},
            {X, farEdge(Y, int64_t(Height) - 1)},
            {X, Y}};
        gdi::polyline(dc, outline, 5);
        return keep(kOk);
    }
    const int32_t c = TranslateColor(pen->Color());
    if (c == -1) return keep(kError);
    TempBrush brush{uint32_t(c)};
    if (!brush.h) return keep(kError);
    gdi::fillRect(dc, X, Y, farEdge(X, Width), farEdge(Y, w), brush.h);
    gdi::fillRect(dc, farEdge(X, int64_t(Width) - w), Y, farEdge(X, Width), farEdge(Y, Height), brush.h);
    gdi::fillRect(dc, X, farEdge(Y, int64_t(Height) - w), farEdge(X, Width), farEdge(Y, Height), brush.h);
    gdi::fillRect(dc, X, Y, farEdge(X, w), farEdge(Y, Height), brush.h);
    return keep(kOk);
}

int32_t cGDIGraphics::Rectangle(const pw::Ref<cGDIPen>& pen, const pw::Ref<cGDIBrush>& Brush, int32_t X, int32_t Y,
                                int32_t Width, const pw::Variant& Height)
{
    if (!pen || !Brush) return keep(kError);
    const uint32_t dc = dcOf(info_.hdc);
    Selected selectedPen(dc, uint32_t(pen->Native()));
    if (!selectedPen) return keep(kError);
    Selected selectedBrush(dc, uint32_t(Brush->Native()));
    if (!selectedBrush) return keep(kError);
    const int32_t h = Height.toLong();
    return keep(gdi::rectangle(dc, X, Y, farEdge(X, Width), farEdge(Y, h)) ? kOk : kError);
}

int32_t cGDIGraphics::DrawRectangleRect(const pw::Ref<cGDIPen>& pen, const pw::Ref<cRect>& uR)
{
    if (!uR) return keep(kError);
    return DrawRectangle(pen, uR->Left(), uR->Top(), uR->Width(), uR->Height());
}

int32_t cGDIGraphics::DrawFocusRectangle2(int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    const uint32_t dc = dcOf(info_.hdc);
    if (!focusPatternBrush_) {
        const uint8_t checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        focusPatternBrush_ = gdi::createPatternBrush(checker);
    }
    const int old = gdi::setROP2(dc, gdi::R2_XORPEN);
    if (old == 0) return keep(kError);
    gdi::frameRect(dc, X, Y, farEdge(X, Width), farEdge(Y, Height), focusPatternBrush_);
    gdi::setROP2(dc, old);
    return kOk;
}

int32_t cGDIGraphics::DrawFocusRectangle(int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    return keep(gdi::drawFocusRect(dcOf(info_.hdc), X, Y, farEdge(X, Width), farEdge(Y, Height)) ? kOk : kError);
}

int32_t cGDIGraphics::DrawFocusRectangleRect(const pw::Ref<cRect>& uR)
{
    if (!uR) return keep(kError);
    return DrawFocusRectangle(uR->Left(), uR->Top(), uR->Width(), uR->Height());
}

int32_t cGDIGraphics::DrawFocusRectangleRectN(RECT& uR)
{
    return keep(gdi::drawFocusRect(dcOf(info_.hdc), uR.Left, uR.Top, uR.Right, uR.Bottom) ? kOk : kError);
}

int32_t cGDIGraphics::DrawString(const QString& s, const pw::Variant& lLength, const pw::Variant& lAlignment,
                                 const pw::Variant& lLineAlignment, const pw::Variant& lColor,
                                 const pw::Variant& oStdFont, const pw::Variant& X, const pw::Variant& Y,
                                 const pw::Variant& lWidth, const pw::Variant& lHeight, const pw::Variant& bWrapWord,
                                 const pw::Variant& bNoClip, const pw::Variant& bNoPrefix,
                                 const pw::Variant& bEndEllipsis)
{
    const uint32_t dc = dcOf(info_.hdc);
    const int32_t x = optionalArg(X, 0), y = optionalArg(Y, 0);
    int32_t w = optionalArg(lWidth, -1), h = optionalArg(lHeight, -1);
    const bool wrap = optionalArg(bWrapWord, false) && w != -1;
    if (w == -1) w = info_.width;
    if (h == -1) h = info_.height;
    // Without a positive width or height the box's edge is at 0.
    const QRect rect(x, y, (w > 0 ? x + w : 0) - x, (h > 0 ? y + h : 0) - y);
    uint32_t format = wrap ? gdi::DT_WORDBREAK : gdi::DT_SINGLELINE;
    const int32_t alignment = optionalArg(lAlignment, 0), lineAlignment = optionalArg(lLineAlignment, 0);
    if (alignment == 1) format |= gdi::DT_CENTER;
    if (alignment == 2) format |= gdi::DT_RIGHT;
    if (lineAlignment == 1) format |= gdi::DT_VCENTER;
    if (lineAlignment == 2) format |= gdi::DT_BOTTOM;
    if (optionalArg(bNoClip, false)) format |= gdi::DT_NOCLIP;
    if (optionalArg(bNoPrefix, false)) format |= gdi::DT_NOPREFIX;
    if (optionalArg(bEndEllipsis, false)) format |= gdi::DT_END_ELLIPSIS;
    gdi::setBkMode(dc, gdi::TRANSPARENT);
    const auto stdFont = oStdFont.isObject() ? pw::refCast<pw::StdFont>(oStdFont.toObject()) : nullptr;
    const uint32_t font = stdFont ? stdFont->handle() : oStdFont.isMissing() ? 0 : uint32_t(oStdFont.toLong());
    const uint32_t oldFont = font ? gdi::selectObject(dc, font) : 0;
    gdi::setTextColor(dc, uint32_t(TranslateColor(optionalArg(lColor, int32_t(0x80000012)))));
    gdi::drawText(dc, s, optionalArg(lLength, -1), rect, format);
    if (oldFont) gdi::selectObject(dc, oldFont);
    return keep(kOk);
}

namespace {
// Rich text drawn on the DC's surface by the rich-text layer, the surface
// being the page.
template <class F>
int32_t onPainter(uint32_t dc, const void* client, F&& draw)
{
    auto surface = gdi::dcSurface(dc);
    if (!surface) return kError;
    auto d = pw::gfx::Surface::draw(surface, client);
    if (!d) return kError;
    d->setTransform(QTransform());
    d->setClipping(false);
    d->setOpacity(1);
    d->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return draw(*d, surface->size());
}
}  // namespace

int32_t cGDIGraphics::DrawRitchText(const QString& sRichText, const pw::Variant& lLeft, const pw::Variant& lTop,
                                    const pw::Variant& lWidth, const pw::Variant& lHeight)
{
    return keep(onPainter(dcOf(info_.hdc), this, [&](QPainter& p, QSize page) {
        return pw::drawRichText(p, page, sRichText, optionalArg(lLeft, 0.f), optionalArg(lTop, 0.f),
                                optionalArg(lWidth, 10.f), optionalArg(lHeight, 10.f));
    }));
}

int32_t cGDIGraphics::DrawRitchTextFromFile(const QString& sFile, const pw::Variant& lLeft, const pw::Variant& lTop,
                                            const pw::Variant& lWidth, const pw::Variant& lHeight)
{
    return keep(onPainter(dcOf(info_.hdc), this, [&](QPainter& p, QSize page) {
        return pw::drawRichTextFromFile(p, page, sFile, optionalArg(lLeft, 0.f), optionalArg(lTop, 0.f),
                                        optionalArg(lWidth, 10.f), optionalArg(lHeight, 10.f));
    }));
}

bool cGDIGraphics::maskedCopy(uint32_t dst, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t src, int32_t xs,
                              int32_t ys, int32_t mask)
{
    if (mask == -2) mask = int32_t(gdi::getPixel(src, 0, 0));
    if (mask == -1) return gdi::bitBlt(dst, x, y, w, h, src, xs, ys);
    return gdi::transparentBlt(dst, x, y, w, h, src, xs, ys, w, h, uint32_t(mask) & 0xFFFFFF);
}

int32_t cGDIGraphics::DrawImage(const pw::Ref<pw::Picture>& picSource, int32_t xDest, int32_t yDest,
                                const pw::Variant& Width, const pw::Variant& Height, const pw::Variant& xSrc,
                                const pw::Variant& ySrc, const pw::Variant& clrMask, const pw::Variant& hPal)
{
    // Only a bitmap is drawn here, so only a bitmap's handle is made: a
    // metafile's would be its picture drawn at its own size, for nothing.
    const bool bitmap = picSource && picSource->kind() == pw::Picture::Bitmap;
    if (!picSource || (bitmap ? !picSource->handle() : picSource->size().isEmpty())) return keep(kError);
    if (!info_.hdc) return status_;  // not created: the status stays
    if (!bitmap) return keep(kOk);
    return DrawBitmapHandle(int32_t(picSource->handle()), xDest, yDest, optionalArg(Width, -1), optionalArg(Height, -1),
                            optionalArg(xSrc, 0), optionalArg(ySrc, 0), optionalArg(clrMask, -1), optionalArg(hPal, 0));
}

int32_t cGDIGraphics::DrawBitmapHandle(int32_t hBitmap, int32_t xDest, int32_t yDest, int32_t Width, int32_t Height,
                                       int32_t xSrc, int32_t ySrc, int32_t clrMask, int32_t)
{
    if (!hBitmap) return keep(kError);
    if (!info_.hdc) return status_;
    gdi::BitmapInfo bm;
    if (!gdi::getObject(uint32_t(hBitmap), bm)) return keep(kError);
    if (Width < 0) Width = bm.width;
    if (Height < 0) Height = bm.height;
    const ReadDc source{uint32_t(hBitmap)};
    maskedCopy(dcOf(info_.hdc), xDest, yDest, Width, Height, source.h, xSrc, ySrc, clrMask);
    return keep(kOk);
}

int32_t cGDIGraphics::DrawBitmap(const pw::Ref<cGDIBitmap>& oBm, int32_t xDest, int32_t yDest, const pw::Variant& Width,
                                 const pw::Variant& Height, const pw::Variant& xSrc, const pw::Variant& ySrc,
                                 const pw::Variant& clrMask)
{
    if (!oBm || !oBm->Native()) return keep(kError);
    return DrawImage(oBm->Native(), xDest, yDest, Width, Height, xSrc, ySrc, pw::Variant(optionalArg(clrMask, 0)),
                     pw::Variant(0));
}

int32_t cGDIGraphics::DrawGraphics(const pw::Ref<cGDIGraphics>& oGr, int32_t xDest, int32_t yDest,
                                   const pw::Variant& Width, const pw::Variant& Height, const pw::Variant& xSrc,
                                   const pw::Variant& ySrc, const pw::Variant& clrMask)
{
    if (!oGr) return keep(kError);
    if (!info_.hdc) return status_;  // not created: the status stays
    if (!oGr->Native()) return keep(kError);
    int32_t w = optionalArg(Width, -1), h = optionalArg(Height, -1);
    if (w < 0) w = oGr->Width();
    if (h < 0) h = oGr->Height();
    maskedCopy(dcOf(info_.hdc), xDest, yDest, w, h, dcOf(oGr->Native()), optionalArg(xSrc, 0), optionalArg(ySrc, 0),
               optionalArg(clrMask, -1));
    return keep(kOk);
}

int32_t cGDIGraphics::DrawDc(int32_t lhdc, int32_t xDest, int32_t yDest, int32_t lWidth, int32_t lHeight, int32_t xSrc,
                             int32_t ySrc, const pw::Variant& clrMask)
{
    if (!lhdc) return keep(kError);
    const bool copied =
        maskedCopy(dcOf(info_.hdc), xDest, yDest, lWidth, lHeight, dcOf(lhdc), xSrc, ySrc, optionalArg(clrMask, -1));
    return keep(copied ? kOk : kError);
}

int32_t cGDIGraphics::DrawDcAlphaBlend(int32_t lhdc, int32_t xDest, int32_t yDest, int32_t lWidth, int32_t lHeight,
                                       int32_t xSrc, int32_t ySrc, int32_t WSrc, int32_t HSrc, uint8_t bAlpha)
{
    if (!lhdc) return keep(kError);
    return keep(
        gdi::alphaBlend(dcOf(info_.hdc), xDest, yDest, lWidth, lHeight, dcOf(lhdc), xSrc, ySrc, WSrc, HSrc, bAlpha)
            ? kOk
            : kError);
}

int32_t cGDIGraphics::DrawToDcAlphaBlend(int32_t lhdc, int32_t xDest, int32_t yDest, int32_t lWidth, int32_t lHeight,
                                         int32_t xSrc, int32_t ySrc, int32_t WSrc, int32_t HSrc, uint8_t bAlpha)
{
    if (!lhdc) return keep(kError);
    return keep(
        gdi::alphaBlend(dcOf(lhdc), xDest, yDest, lWidth, lHeight, dcOf(info_.hdc), xSrc, ySrc, WSrc, HSrc, bAlpha)
            ? kOk
            : kError);
}

pw::Variant cGDIGraphics::DrawToDc(int32_t lhdc, int32_t xDest, int32_t yDest, int32_t lWidth, int32_t lHeight,
                                   int32_t xSrc, int32_t ySrc, const pw::Variant& clrMask)
{
    if (!lhdc) return pw::Variant(keep(kError));
    const bool copied =
        maskedCopy(dcOf(lhdc), xDest, yDest, lWidth, lHeight, dcOf(info_.hdc), xSrc, ySrc, optionalArg(clrMask, -1));
    return pw::Variant(keep(copied ? kOk : kError));
}

pw::Ref<pw::Picture> cGDIGraphics::GetPicture(const pw::Variant& lLeft, const pw::Variant& lTop,
                                              const pw::Variant& lWidth, const pw::Variant& lHeight)
{
    if (!info_.hdc) {
        keep(kError);
        return {};
    }
    int32_t w = optionalArg(lWidth, -1), h = optionalArg(lHeight, -1);
    if (w < 0) w = info_.width;
    if (h < 0) h = info_.height;
    const uint32_t bitmap = gdi::copyToNewBitmap(dcOf(info_.hdc), optionalArg(lLeft, 0), optionalArg(lTop, 0), w, h);
    if (!bitmap) {
        keep(kError);
        return {};
    }
    return pw::Picture::fromBitmap(bitmap);
}

int32_t cGDIGraphics::GetPixel(int32_t X, int32_t Y)
{
    if (!info_.hdc) {
        keep(kError);
        return -1;
    }
    return int32_t(gdi::getPixel(dcOf(info_.hdc), X, Y));
}

int32_t cGDIGraphics::SetPixel(int32_t X, int32_t Y, int32_t oColor)
{
    if (!info_.hdc) return keep(kError);
    const uint32_t set = gdi::setPixel(dcOf(info_.hdc), X, Y, uint32_t(TranslateColor(oColor)));
    return keep(set == kInvalid ? kError : kOk);
}

int32_t cGDIGraphics::DrawGrid(int32_t oColor, const pw::Variant& lXStart, const pw::Variant& lYStart,
                               const pw::Variant& lXEnd, const pw::Variant& lYEnd, const pw::Variant& lColSpace,
                               const pw::Variant& lRowSpace)
{
    const int32_t c = TranslateColor(oColor);
    const int32_t colSpace = optionalArg(lColSpace, 10), rowSpace = optionalArg(lRowSpace, 10);
    if (!info_.hdc || c == -1 || colSpace < 1 || rowSpace < 1) return keep(kError);
    int32_t xEnd = optionalArg(lXEnd, -1), yEnd = optionalArg(lYEnd, -1);
    if (xEnd == -1) xEnd = info_.width;
    if (yEnd == -1) yEnd = info_.height;
    for (int64_t y = optionalArg(lYStart, 0); y < yEnd; y += rowSpace)
        for (int64_t x = optionalArg(lXStart, 0); x < xEnd; x += colSpace)
            gdi::setPixel(dcOf(info_.hdc), int32_t(x), int32_t(y), uint32_t(c));
    return keep(kOk);
}

const pw::MemberTable* cGDIGraphics::memberTable() const
{
    using pw::bind::member;
    using G = cGDIGraphics;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("IsDIBMode", member(&G::IsDIBMode))
                               .method("CreateFromHDC", member(&G::CreateFromHDC))
                               .method("CreateFromHDCCompatible", member(&G::CreateFromHDCCompatible))
                               .method("CreateFromHWnd", member(&G::CreateFromHWnd))
                               .method("CreateFromSize", member(&G::CreateFromSize))
                               .method("CreateFromImage", member(&G::CreateFromImage))
                               .method("CreateFromcGraphics", member(&G::CreateFromcGraphics))
                               .method("CreateFromSize2", member(&G::CreateFromSize2))
                               .method("CreateFromFile2", member(&G::CreateFromFile2))
                               .method("CreateFromStream2", member(&G::CreateFromStream2))
                               .method("CreateFromImage2", member(&G::CreateFromImage2))
                               .method("Dispose", member(&G::Dispose))
                               .get("Native", member(&G::Native))
                               .get("Width", member(&G::Width))
                               .get("Height", member(&G::Height))
                               .method("Clear", member(&G::Clear))
                               .get("BackColor", member(&G::BackColor))
                               .let("BackColor", member(&G::LetBackColor))
                               .get("ForeColor", member(&G::ForeColor))
                               .let("ForeColor", member(&G::LetForeColor))
                               .get("BackStyle", member(&G::BackStyle))
                               .let("BackStyle", member(&G::LetBackStyle))
                               .method("FillEllipse", member(&G::FillEllipse))
                               .method("FillRectangle", member(&G::FillRectangle))
                               .method("FillRectangleRect", member(&G::FillRectangleRect))
                               .method("SetClip", member(&G::SetClip))
                               .method("ResetClip", member(&G::ResetClip))
                               .method("FillRectangle3", member(&G::FillRectangle3))
                               .method("FillRectangle2Rect", member(&G::FillRectangle2Rect))
                               .method("FillRectangle2", member(&G::FillRectangle2))
                               .method("DrawLine", member(&G::DrawLine))
                               .method("DrawLinePointPoint", member(&G::DrawLinePointPoint))
                               .method("DrawRectangle", member(&G::DrawRectangle))
                               .method("Rectangle", member(&G::Rectangle))
                               .method("DrawRectangleRect", member(&G::DrawRectangleRect))
                               .method("DrawFocusRectangle2", member(&G::DrawFocusRectangle2))
                               .method("DrawFocusRectangle", member(&G::DrawFocusRectangle))
                               .method("DrawFocusRectangleRect", member(&G::DrawFocusRectangleRect))
                               .method("DrawFocusRectangleRectN", member(&G::DrawFocusRectangleRectN))
                               .method("DrawString", member(&G::DrawString))
                               .method("DrawRitchText", member(&G::DrawRitchText))
                               .method("DrawRitchTextFromFile", member(&G::DrawRitchTextFromFile))
                               .method("DrawImage", member(&G::DrawImage))
                               .method("DrawGraphics", member(&G::DrawGraphics))
                               .method("DrawDc", member(&G::DrawDc))
                               .method("DrawDcAlphaBlend", member(&G::DrawDcAlphaBlend))
                               .method("DrawToDcAlphaBlend", member(&G::DrawToDcAlphaBlend))
                               .method("DrawToDc", member(&G::DrawToDc))
                               .method("DrawBitmap", member(&G::DrawBitmap))
                               .method("GetPicture", member(&G::GetPicture))
                               .method("GetPixel", member(&G::GetPixel))
                               .method("SetPixel", member(&G::SetPixel))
                               .method("DrawGrid", member(&G::DrawGrid))
                               .method("IsAvailable", member(&G::IsAvailable)));
    return &table;
}

}  // namespace paintwell
