#pragma once
// The library's GDI drawing surface: one DC with the size of the area it
// draws on and whatever was made or borrowed to get it. Kinds: 0 a
// borrowed DC, 1 a window's DC, 2 a memory DC with a bitmap, 3 the DC a
// cGraphics lends, 5 a memory DC with a 32-bit DIB section; and DIB mode, a
// memory DC over a DIB section whose record (DIBInfo) the surface keeps and
// whose rows DibRows offers bottom-up.
//
// Status: 0 ok, 1 failed, 2 not created (a new or disposed surface). It
// reports the last operation; a drawing member refuses only a surface that
// is not created, never one whose last operation failed. Nothing raises.
// Colours are OLE colours unless a member says otherwise. BackStyle is 1
// transparent, 2 opaque.

#include "paintwell/Api.h"
#include "platform/Object.h"
#include "platform/Picture.h"
#include "platform/SystemStream.h"
#include "platform/Variant.h"
#include "platform/graphics/GdiBlit.h"

#include <QString>

#include <cstdint>

namespace paintwell {

class cGDIBitmap;
class cGDIBrush;
class cGDIPen;
class cGraphics;
class cPoint;
class cRect;
struct RECT;

// The surface record: eight 32-bit fields. The pixels field is 0 here (an
// address does not fit in it): the pixels are reached through the surface's
// DC or, in DIB mode, through DibRows.
struct PAINTWELL_API DIBInfo {
    int32_t hdc = 0;
    int32_t hDib = 0;
    int32_t pixels = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t byteSize = 0;
    int32_t stride = 0;
    int32_t bitsPerPixel = 0;
};

class PAINTWELL_API cGDIGraphics : public virtual pw::Object {
public:
    cGDIGraphics();
    ~cGDIGraphics() override;

    bool IsDIBMode() const { return dibMode_; }
    // Any non-zero DC is taken unchecked.
    int32_t CreateFromHDC(int32_t lhdc, int32_t lWidth, int32_t lHeight);
    int32_t CreateFromHDCCompatible(int32_t lhdc, int32_t lWidth, int32_t lHeight);
    int32_t CreateFromHWnd(int32_t lhWnd);
    int32_t CreateFromSize(int32_t lW, int32_t lH);
    // A kind-2 surface of the picture's part from (X, Y); a width or height
    // of -1 is the picture's. A picture that is not a bitmap (an icon) gives
    // a surface of that size left as made, and 0; a size of 0 gives 1.
    int32_t CreateFromImage(const pw::Ref<pw::Picture>& oPic, const pw::Variant& X = pw::Variant::missing(),
                            const pw::Variant& Y = pw::Variant::missing(),
                            const pw::Variant& Width = pw::Variant::missing(),
                            const pw::Variant& Height = pw::Variant::missing());
    int32_t CreateFromcGraphics(const pw::Ref<cGraphics>& oGr, int32_t lW, int32_t lH);
    int32_t CreateFromSize2(int32_t lW, int32_t lH);
    // DIB mode over a decoded image, its straight alpha in the fourth bytes;
    // otherwise the decoder's status (10 for a missing file). The name is a
    // local path: a regular file.
    int32_t CreateFromFile2(const QString& sFileName);
    int32_t CreateFromStream2(const pw::Ref<pw::SystemStream>& oStream);
    // DIB mode over a copy of a bitmap picture.
    int32_t CreateFromImage2(const pw::Ref<pw::Picture>& oPic);
    void Dispose();
    int32_t Native() const { return info_.hdc; }
    int32_t Width() const { return info_.width; }
    int32_t Height() const { return info_.height; }
    int32_t Clear(const pw::Variant& Color = pw::Variant::missing());
    int32_t BackColor();
    void LetBackColor(int32_t value);
    int32_t ForeColor();
    void LetForeColor(int32_t value);
    int32_t BackStyle();
    void LetBackStyle(int32_t value);
    int32_t FillEllipse(const pw::Ref<cGDIBrush>& Brush, int32_t X, int32_t Y, int32_t Width, int32_t Height);
    int32_t FillRectangle(const pw::Ref<cGDIBrush>& Brush, int32_t X, int32_t Y, int32_t Width, int32_t Height);
    int32_t FillRectangleRect(const pw::Ref<cGDIBrush>& Brush, const pw::Ref<cRect>& uR);
    int32_t SetClip(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight);
    int32_t ResetClip();
    // N + 1 lines of the gradient, from colorEnd at the left or top edge to
    // colorStart at offset N; leaves the status alone. An extent of 0 or
    // less draws nothing. Left out: vertical, left to right.
    void FillRectangle3(int32_t X, int32_t Y, int32_t lWidth, int32_t lHeight, int32_t colorStart, int32_t colorEnd,
                        const pw::Variant& Horizontal = pw::Variant::missing(),
                        const pw::Variant& bLeft2Right = pw::Variant::missing());
    int32_t FillRectangle2Rect(const pw::Ref<cRect>& uR, const pw::Variant& colorStart = pw::Variant::missing(),
                               const pw::Variant& colorEnd = pw::Variant::missing(),
                               const pw::Variant& Horizontal = pw::Variant::missing(),
                               const pw::Variant& bLeft2Right = pw::Variant::missing(),
                               const pw::Variant& lRepeatTimes = pw::Variant::missing());
    // Repeated bands of a two-colour gradient, neighbours mirrored; the
    // colours' low three bytes are used as they are (no system colours).
    // lRepeatTimes below 0 draws nothing and answers 1. Left out: white to
    // black, vertical, left to right, one band.
    int32_t FillRectangle2(int32_t X, int32_t Y, int32_t lWidth, int32_t lHeight,
                           const pw::Variant& colorStart = pw::Variant::missing(),
                           const pw::Variant& colorEnd = pw::Variant::missing(),
                           const pw::Variant& Horizontal = pw::Variant::missing(),
                           const pw::Variant& bLeft2Right = pw::Variant::missing(),
                           const pw::Variant& lRepeatTimes = pw::Variant::missing());
    int32_t DrawLine(const pw::Ref<cGDIPen>& pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    int32_t DrawLinePointPoint(const pw::Ref<cGDIPen>& pen, const pw::Ref<cPoint>& pt1, const pw::Ref<cPoint>& pt2);
    int32_t DrawRectangle(const pw::Ref<cGDIPen>& pen, int32_t X, int32_t Y, int32_t Width, int32_t Height);
    int32_t Rectangle(const pw::Ref<cGDIPen>& pen, const pw::Ref<cGDIBrush>& Brush, int32_t X, int32_t Y, int32_t Width,
                      const pw::Variant& Height);
    int32_t DrawRectangleRect(const pw::Ref<cGDIPen>& pen, const pw::Ref<cRect>& uR);
    int32_t DrawFocusRectangle2(int32_t X, int32_t Y, int32_t Width, int32_t Height);
    int32_t DrawFocusRectangle(int32_t X, int32_t Y, int32_t Width, int32_t Height);
    int32_t DrawFocusRectangleRect(const pw::Ref<cRect>& uR);
    int32_t DrawFocusRectangleRectN(RECT& uR);
    // oStdFont: a standard font or a GDI font handle, drawn with and the
    // DC's font selected back after. A count larger than the text is the
    // whole text. Answers 0.
    // Left out: the whole text, left, top, the button-text colour, the DC's
    // font, at (0, 0) over the surface's size, one line, clipped, prefixes
    // shown, no ellipsis.
    int32_t DrawString(
        const QString& s, const pw::Variant& lLength = pw::Variant::missing(),
        const pw::Variant& lAlignment = pw::Variant::missing(),
        const pw::Variant& lLineAlignment = pw::Variant::missing(), const pw::Variant& lColor = pw::Variant::missing(),
        const pw::Variant& oStdFont = pw::Variant::missing(), const pw::Variant& X = pw::Variant::missing(),
        const pw::Variant& Y = pw::Variant::missing(), const pw::Variant& lWidth = pw::Variant::missing(),
        const pw::Variant& lHeight = pw::Variant::missing(), const pw::Variant& bWrapWord = pw::Variant::missing(),
        const pw::Variant& bNoClip = pw::Variant::missing(), const pw::Variant& bNoPrefix = pw::Variant::missing(),
        const pw::Variant& bEndEllipsis = pw::Variant::missing());
    int32_t DrawRitchText(const QString& sRichText, const pw::Variant& lLeft = pw::Variant::missing(),
                          const pw::Variant& lTop = pw::Variant::missing(),
                          const pw::Variant& lWidth = pw::Variant::missing(),
                          const pw::Variant& lHeight = pw::Variant::missing());
    int32_t DrawRitchTextFromFile(const QString& sFile, const pw::Variant& lLeft = pw::Variant::missing(),
                                  const pw::Variant& lTop = pw::Variant::missing(),
                                  const pw::Variant& lWidth = pw::Variant::missing(),
                                  const pw::Variant& lHeight = pw::Variant::missing());
    // Copies a bitmap picture (clrMask: -1 opaque, -2 keyed on its pixel
    // (0, 0), else a COLORREF key); another kind draws nothing and answers 0.
    // hPal is not used.
    int32_t DrawImage(const pw::Ref<pw::Picture>& picSource, int32_t xDest, int32_t yDest,
                      const pw::Variant& Width = pw::Variant::missing(),
                      const pw::Variant& Height = pw::Variant::missing(),
                      const pw::Variant& xSrc = pw::Variant::missing(),
                      const pw::Variant& ySrc = pw::Variant::missing(),
                      const pw::Variant& clrMask = pw::Variant::missing(),
                      const pw::Variant& hPal = pw::Variant::missing());
    // DrawImage of the bitmap's picture; clrMask 0 (black left out) when
    // left out. No bitmap, or one holding no picture, answers 1.
    int32_t DrawBitmap(const pw::Ref<cGDIBitmap>& oBm, int32_t xDest, int32_t yDest,
                       const pw::Variant& Width = pw::Variant::missing(),
                       const pw::Variant& Height = pw::Variant::missing(),
                       const pw::Variant& xSrc = pw::Variant::missing(),
                       const pw::Variant& ySrc = pw::Variant::missing(),
                       const pw::Variant& clrMask = pw::Variant::missing());
    int32_t DrawGraphics(const pw::Ref<cGDIGraphics>& oGr, int32_t xDest, int32_t yDest,
                         const pw::Variant& Width = pw::Variant::missing(),
                         const pw::Variant& Height = pw::Variant::missing(),
                         const pw::Variant& xSrc = pw::Variant::missing(),
                         const pw::Variant& ySrc = pw::Variant::missing(),
                         const pw::Variant& clrMask = pw::Variant::missing());
    int32_t DrawDc(int32_t lhdc, int32_t xDest, int32_t yDest, int32_t lWidth, int32_t lHeight, int32_t xSrc,
                   int32_t ySrc, const pw::Variant& clrMask = pw::Variant::missing());
    int32_t DrawDcAlphaBlend(int32_t lhdc, int32_t xDest, int32_t yDest, int32_t lWidth, int32_t lHeight, int32_t xSrc,
                             int32_t ySrc, int32_t WSrc, int32_t HSrc, uint8_t bAlpha);
    int32_t DrawToDcAlphaBlend(int32_t lhdc, int32_t xDest, int32_t yDest, int32_t lWidth, int32_t lHeight,
                               int32_t xSrc, int32_t ySrc, int32_t WSrc, int32_t HSrc, uint8_t bAlpha);
    pw::Variant DrawToDc(int32_t lhdc, int32_t xDest, int32_t yDest, int32_t lWidth, int32_t lHeight, int32_t xSrc,
                         int32_t ySrc, const pw::Variant& clrMask = pw::Variant::missing());
    // A new bitmap picture of lWidth × lHeight (-1: the surface's size, the
    // offset not taken off) holding the surface's pixels from (lLeft, lTop);
    // what lies outside the surface is black. Nothing, and status 1, when
    // nothing is created; the status is otherwise left alone.
    pw::Ref<pw::Picture> GetPicture(const pw::Variant& lLeft = pw::Variant::missing(),
                                    const pw::Variant& lTop = pw::Variant::missing(),
                                    const pw::Variant& lWidth = pw::Variant::missing(),
                                    const pw::Variant& lHeight = pw::Variant::missing());
    int32_t GetPixel(int32_t X, int32_t Y);
    int32_t SetPixel(int32_t X, int32_t Y, int32_t oColor);
    // Spacings below 1 draw nothing and answer 1.
    int32_t DrawGrid(int32_t oColor, const pw::Variant& lXStart = pw::Variant::missing(),
                     const pw::Variant& lYStart = pw::Variant::missing(),
                     const pw::Variant& lXEnd = pw::Variant::missing(),
                     const pw::Variant& lYEnd = pw::Variant::missing(),
                     const pw::Variant& lColSpace = pw::Variant::missing(),
                     const pw::Variant& lRowSpace = pw::Variant::missing());
    bool IsAvailable() const { return status_ == 0; }

    // Library-internal.
    // DrawImage of a GDI bitmap handle, without the picture-kind test; a
    // handle that is not a live bitmap answers 1.
    int32_t DrawBitmapHandle(int32_t hBitmap, int32_t xDest, int32_t yDest, int32_t Width, int32_t Height, int32_t xSrc,
                             int32_t ySrc, int32_t clrMask, int32_t hPal);
    // DIB mode: the rows bottom-up (row 0 is the picture's bottom row), B, G,
    // R, A per pixel; an empty view otherwise. Holds the surface while it lives.
    pw::gdi::DibView DibRows() const;
    int32_t GetLastStatus() const { return status_; }
    const DIBInfo& Info() const { return info_; }
    int32_t SurfaceKind() const { return kind_; }
    // The OLE colour as a COLORREF; -1 when it does not translate.
    static int32_t TranslateColor(int32_t colour);
    // Both capabilities are there on this platform.
    void CheckSystemVersion();
    bool GradientFillSupported() const { return gradientFillSupported_; }
    bool WideTextSupported() const { return wideTextSupported_; }

    const pw::MemberTable* memberTable() const override;

private:
    int32_t keep(int32_t status) { return status_ = status; }
    int32_t makeDib(int32_t w, int32_t h);
    // DIB mode over a decoded GDI+ image, which it then disposes.
    int32_t dibFromDecoded(uint32_t image, int32_t decodeStatus);
    // The masked copy: -1 opaque, -2 keyed on the source's pixel (0, 0),
    // otherwise keyed on that COLORREF.
    static bool maskedCopy(uint32_t dst, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t src, int32_t xs,
                           int32_t ys, int32_t mask);

    DIBInfo info_;
    int32_t status_ = 2;
    bool dibMode_ = false;
    int32_t kind_ = 0;
    uint64_t window_ = 0;
    pw::Ref<cGraphics> lender_;
    uint32_t bitmap_ = 0;     // made by the surface (kinds 2, 5, DIB mode)
    uint32_t displaced_ = 0;  // the bitmap it displaced in the DC
    bool gradientFillSupported_ = false;
    bool wideTextSupported_ = false;
    uint32_t focusPatternBrush_ = 0;
};

}  // namespace paintwell
