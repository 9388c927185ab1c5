#pragma once
// A GDI+ bitmap: a composite over its inner cImage (Image), whose Native is
// the bitmap. Members keep the bitmap's own status; the image keeps its own.
// Copiers return a new bitmap even on failure, holding nothing and reporting
// the failure.
//
// Buffers are typed: pixel data and DIB headers come as byte arrays whose
// size is checked against stride × height (too small: status 2), LockBits
// hands out a BitmapData whose Scan0 is a real pointer valid until
// UnlockBits, and the thumbnail callback is a callable, never called.
// CreateFromImage shares the native image with the given image: each
// wrapper's Dispose drops its share and the last one frees the pixels.
// ClearMaskOrInvert runs whenever the bitmap holds an image of a format it
// handles, whatever an earlier call answered.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cRect.h"

namespace paintwell {

// qoGpPixelFormatEnum, the values this class names.
inline constexpr int32_t qoGpPFormat1bppIndexed = 196865;
inline constexpr int32_t qoGpPFormat4bppIndexed = 197634;
inline constexpr int32_t qoGpPFormat8bppIndexed = 198659;
inline constexpr int32_t qoGpPFormat32bppRGB = 139273;
inline constexpr int32_t qoGpPFormat32bppARGB = 2498570;

// qoGpImageLockModeEnum.
enum qoGpImageLockModeEnum : int32_t {
    qoGpImgLockModeRead = 1,
    qoGpImgLockModeWrite = 2,
    qoGpImgLockModeUserInputBuf = 4,
};

class PAINTWELL_API cBitmap : public CompositeWrapper<cImage> {
public:
    cBitmap();
    ~cBitmap() override;

    pw::Ref<cBitmap> Clone();
    pw::Ref<cBitmap> CloneRectF(const pw::Ref<cRectF>& RECT, const pw::Variant& format = pw::Variant::missing());
    // Edge form.
    pw::Ref<cBitmap> CloneRectFN(const RECTF& RECT, const pw::Variant& format = pw::Variant::missing());
    pw::Ref<cBitmap> CloneRect(const pw::Ref<cRect>& RECT, const pw::Variant& format = pw::Variant::missing());
    // Edge form.
    pw::Ref<cBitmap> CloneRectN(const paintwell::RECT& RECT, const pw::Variant& format = pw::Variant::missing());
    pw::Ref<cBitmap> CloneSizeF(float X, float Y, float Width, float Height,
                                const pw::Variant& format = pw::Variant::missing());
    pw::Ref<cBitmap> CloneSize(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                               const pw::Variant& format = pw::Variant::missing());
    // gdiBitmapInfo: the BITMAPINFO bytes (header and colour table);
    // gdiBitmapData: the pixel rows. Both byte arrays.
    int32_t CreateFromBITMAPINFO(const pw::Variant& gdiBitmapInfo, const pw::Variant& gdiBitmapData);
    int32_t CreateFromImage(const pw::Ref<cImage>& oImg);
    int32_t CreateFromFile(const QString& FileName,
                           const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());
    int32_t CreateFromStream(const pw::Ref<pw::SystemStream>& oStream,
                             const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());
    int32_t CreateFromBytes(const pw::Variant& bData,
                            const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());
    // target: a graphics wrapper; its surface decides nothing but the size.
    int32_t CreateFromGrpaphics(int32_t Width, int32_t Height, const pw::Ref<NativeWrapper>& target);
    int32_t CreateFromGrpaphicsN(int32_t Width, int32_t Height, int32_t targetGraphics);
    int32_t CreateFromHBITMAP(int32_t hbm, int32_t hPal);
    int32_t CreateFromHICON(int32_t hicon);
    // No module carries bitmap resources here: the bitmap ends empty with 2.
    int32_t CreateFromResource(int32_t hInstance, const QString& bitmapName);
    int32_t CreateFromSizeFormat(int32_t Width, int32_t Height, const pw::Variant& format = pw::Variant::missing());
    // Scan0: a byte array of at least stride × Height bytes, copied.
    int32_t CreateFromSizeFormatData(int32_t Width, int32_t Height, int32_t stride, const pw::Variant& Scan0,
                                     const pw::Variant& format = pw::Variant::missing());
    int32_t GetHBITMAP(const pw::Ref<cColor>& colorBackground);
    int32_t GetHBITMAPN(int32_t colorBackgroundArgb);
    int32_t GetHICON();
    // Nothing when the pixel cannot be read.
    pw::Ref<cColor> GetPixel(int32_t X, int32_t Y);
    int32_t GetPixelN(int32_t X, int32_t Y);
    pw::Ref<cBitmap> GetThumbnailBitmap(int32_t thumbWidth, int32_t thumbHeight,
                                        const pw::gdip::AbortCallback& callback = {});
    pw::Ref<cImage> Image() const { return inner(); }
    int32_t ImageN() const { return Native(); }
    BitmapData LockBits(const pw::Ref<cRect>& RECT, int32_t flags, int32_t format, BitmapData& lockedBitmapData);
    // Origin-size form.
    BitmapData LockBitsN(const paintwell::RECT& RECT, int32_t flags, int32_t format, BitmapData& lockedBitmapData);
    int32_t SetPixel(int32_t X, int32_t Y, const pw::Ref<cColor>& oColor);
    int32_t SetPixelN(int32_t X, int32_t Y, int32_t lColorArgb);
    int32_t SetResolution(float xdpi, float ydpi);
    int32_t UnlockBits(BitmapData& lockedBitmapData);
    void ClearMaskOrInvert(bool bInvertIt, const pw::Variant& lColorMask = pw::Variant::missing(),
                           const pw::Variant& bAlpha = pw::Variant::missing());

    const pw::MemberTable* memberTable() const override;

private:
    // Hands a new handle and its status to the image, keeps the status.
    int32_t created(pw::gdip::Handle h, pw::gdip::Status status);
    // A new bitmap holding the copy (or nothing) with the status.
    pw::Ref<cBitmap> copied(pw::gdip::Handle h, int32_t status);
    pw::Ref<cBitmap> thumbnailByName(int32_t thumbWidth, int32_t thumbHeight, const pw::Variant& callback,
                                     const pw::Variant& callbackData);
    void invertOrMaskPixels(bool invert, uint32_t mask, uint8_t alpha, int32_t format);
    void invertOrMaskPalette(bool invert, uint32_t mask);
};

}  // namespace paintwell
