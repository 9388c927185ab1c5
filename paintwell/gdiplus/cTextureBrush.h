#pragma once
// A texture brush (platform/graphics/GdipBrush.h says how it is drawn): a
// typed brush over one cBrush, as cSolidBrush is.
//
// The Size forms take the part of the image at a place and size (F
// singles, bare name integers; N the image handle); the Rect and image
// attributes forms take an edge-form rectangle (width = Right − Left,
// height = Bottom − Top). Every creator frees the held brush first, except
// CreateRectF and CreateRect given no rectangle, which keep it. A texture
// made with image attributes keeps a copy of them as they were and starts
// with wrap mode tile.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/cBrush.h"
#include "platform/Variant.h"
#include "platform/graphics/GdipTypes.h"

namespace paintwell {

class cBitmap;
class cImage;
class cImageAttributes;
class cMatrix;
class cRect;
class cRectF;

class PAINTWELL_API cTextureBrush : public CompositeWrapper<cBrush> {
public:
    cTextureBrush() = default;

    pw::Ref<cBrush> Brush() const { return inner(); }
    pw::Ref<cTextureBrush> Clone();
    // uWrapMode tile (0) when left out.
    int32_t Create(const pw::Ref<cImage>& Image, const pw::Variant& uWrapMode = pw::Variant::missing());
    int32_t CreateN(int32_t Image, const pw::Variant& uWrapMode = pw::Variant::missing());
    int32_t CreateSizeF(const pw::Ref<cImage>& Image, int32_t uWrapMode, float dstX, float dstY, float dstWidth,
                        float dstHeight);
    int32_t CreateSizeFN(int32_t Image, int32_t uWrapMode, float dstX, float dstY, float dstWidth, float dstHeight);
    int32_t CreateSize(const pw::Ref<cImage>& Image, int32_t uWrapMode, int32_t dstX, int32_t dstY, int32_t dstWidth,
                       int32_t dstHeight);
    int32_t CreateSizeN(int32_t Image, int32_t uWrapMode, int32_t dstX, int32_t dstY, int32_t dstWidth,
                        int32_t dstHeight);
    int32_t CreateRectF(const pw::Ref<cImage>& Image, int32_t uWrapMode, const pw::Ref<cRectF>& dstRect);
    int32_t CreateRectFN(int32_t Image, int32_t uWrapMode, const RECTF& dstRect);
    int32_t CreateRect(const pw::Ref<cImage>& Image, int32_t uWrapMode, const pw::Ref<cRect>& dstRect);
    int32_t CreateRectN(int32_t Image, int32_t uWrapMode, const paintwell::RECT& dstRect);
    int32_t CreateImageAttributesF(const pw::Ref<cImage>& Image, const pw::Ref<cRectF>& dstRect,
                                   const pw::Variant& imageAttributes = pw::Variant::missing());
    int32_t CreateImageAttributesFN(int32_t Image, const RECTF& dstRect,
                                    const pw::Variant& imageAttributes = pw::Variant::missing());
    int32_t CreateImageAttributes(const pw::Ref<cImage>& Image, const pw::Ref<cRect>& dstRect,
                                  const pw::Variant& imageAttributes = pw::Variant::missing());
    int32_t CreateImageAttributesN(int32_t Image, const paintwell::RECT& dstRect,
                                   const pw::Variant& imageAttributes = pw::Variant::missing());

    // A new object owning a new image of the texture (kind 0), returned even
    // when the call fails (then holding nothing, with the status).
    pw::Ref<cBitmap> BITMAP();
    pw::Ref<cImage> Image();
    // Always a new cMatrix.
    pw::Ref<cMatrix> Transform();
    void LetTransform(const pw::Ref<cMatrix>& value);
    void LetTransformN(int32_t value);
    // 0 when the call fails.
    int32_t WrapMode();
    void LetWrapMode(int32_t value);
    int32_t GetType() { return inner()->GetType(); }
    int32_t MultiplyTransform(const pw::Ref<cMatrix>& matrix, const pw::Variant& order = pw::Variant::missing());
    int32_t MultiplyTransformN(int32_t matrix, const pw::Variant& order = pw::Variant::missing());
    int32_t ResetTransform();
    int32_t RotateTransform(float angle, const pw::Variant& order = pw::Variant::missing());
    int32_t ScaleTransform(float sx, float sy, const pw::Variant& order = pw::Variant::missing());
    int32_t TranslateTransform(float dx, float dy, const pw::Variant& order = pw::Variant::missing());
    void SetBrush(const pw::Ref<cBrush>& value);

    const pw::MemberTable* memberTable() const override;

private:
    int32_t created(pw::gdip::Status status, NativeHandle brush);
    NativeHandle textureImage(int32_t& status);
};

}  // namespace paintwell
