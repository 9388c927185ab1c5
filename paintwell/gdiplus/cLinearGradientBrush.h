#pragma once
// A linear-gradient brush (platform/graphics/GdipBrush.h says how it is
// laid out and drawn): a typed brush over one cBrush, as cSolidBrush is.
//
// Creation forms: F single points or rectangles as objects, FN their
// records, the bare name integer objects, N integer records. Rectangle
// records are read and written in origin-size form (x, y, width, height in
// Left, Top, Right, Bottom). Every creator frees the held brush first; a
// missing object answers 2 after that.
//
// Arrays handed in are read from their lower bounds: an empty array, a
// missing cColor element, or an lCount outside 1 to the elements there are
// in any array read answers 2 without a call. Arrays handed back are 0 to
// lCount − 1. A blend or preset needs at least two entries with positions
// from 0 to 1, never decreasing.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/cBrush.h"
#include "platform/Variant.h"

namespace paintwell {

class cColor;
class cMatrix;
class cPoint;
class cPointF;
class cRect;
class cRectF;

enum qoGpLinearGradientModeEnum : int32_t {
    qoGPLGradientModeHorizontal = 0,
    qoGPLGradientModeVertical = 1,
    qoGPLGradientModeForwardDiagonal = 2,
    qoGPLGradientModeBackwardDiagonal = 3,
};

class PAINTWELL_API cLinearGradientBrush : public CompositeWrapper<cBrush> {
public:
    cLinearGradientBrush() = default;

    pw::Ref<cBrush> Brush() const { return inner(); }
    pw::Ref<cLinearGradientBrush> Clone();

    int32_t CreateLineBrushF(const pw::Ref<cPointF>& Point1, const pw::Ref<cPointF>& Point2,
                             const pw::Ref<cColor>& color1, const pw::Ref<cColor>& color2,
                             const pw::Variant& lWrapMode = pw::Variant::missing());
    int32_t CreateLineBrushFN(const PointF& Point1, const PointF& Point2, int32_t color1, int32_t color2,
                              const pw::Variant& lWrapMode = pw::Variant::missing());
    int32_t CreateLineBrush(const pw::Ref<cPoint>& Point1, const pw::Ref<cPoint>& Point2, const pw::Ref<cColor>& color1,
                            const pw::Ref<cColor>& color2, const pw::Variant& lWrapMode = pw::Variant::missing());
    int32_t CreateLineBrushN(const POINT& Point1, const POINT& Point2, int32_t color1, int32_t color2,
                             const pw::Variant& lWrapMode = pw::Variant::missing());
    // uMode (qoGpLinearGradientModeEnum) horizontal when left out.
    int32_t CreateLineBrushFromRectF(const pw::Ref<cRectF>& RECT, const pw::Ref<cColor>& color1,
                                     const pw::Ref<cColor>& color2,
                                     const pw::Variant& lWrapMode = pw::Variant::missing(),
                                     const pw::Variant& uMode = pw::Variant::missing());
    int32_t CreateLineBrushFromRectFN(const RECTF& RECT, int32_t color1, int32_t color2,
                                      const pw::Variant& lWrapMode = pw::Variant::missing(),
                                      const pw::Variant& uMode = pw::Variant::missing());
    int32_t CreateLineBrushFromRect(const pw::Ref<cRect>& RECT, const pw::Ref<cColor>& color1,
                                    const pw::Ref<cColor>& color2,
                                    const pw::Variant& lWrapMode = pw::Variant::missing(),
                                    const pw::Variant& uMode = pw::Variant::missing());
    int32_t CreateLineBrushFromRectN(const paintwell::RECT& RECT, int32_t color1, int32_t color2,
                                     const pw::Variant& lWrapMode = pw::Variant::missing(),
                                     const pw::Variant& uMode = pw::Variant::missing());
    int32_t CreateLineBrushFromRectWithAngleF(const pw::Ref<cRectF>& RECT, const pw::Ref<cColor>& color1,
                                              const pw::Ref<cColor>& color2, float angle,
                                              const pw::Variant& isAngleScalable = pw::Variant::missing(),
                                              const pw::Variant& lWrapMode = pw::Variant::missing());
    int32_t CreateLineBrushFromRectWithAngleFN(const RECTF& RECT, int32_t color1, int32_t color2, float angle,
                                               const pw::Variant& isAngleScalable = pw::Variant::missing(),
                                               const pw::Variant& lWrapMode = pw::Variant::missing());
    int32_t CreateLineBrushFromRectWithAngle(const pw::Ref<cRect>& RECT, const pw::Ref<cColor>& color1,
                                             const pw::Ref<cColor>& color2, float angle,
                                             const pw::Variant& isAngleScalable = pw::Variant::missing(),
                                             const pw::Variant& lWrapMode = pw::Variant::missing());
    int32_t CreateLineBrushFromRectWithAngleN(const paintwell::RECT& RECT, int32_t color1, int32_t color2, float angle,
                                              const pw::Variant& isAngleScalable = pw::Variant::missing(),
                                              const pw::Variant& lWrapMode = pw::Variant::missing());

    // lCount below 1: 2, the arrays untouched; else both become 0 to
    // lCount − 1 and the brush fills them (a count below the blend's: 5).
    int32_t GetBlend(int32_t lCount, pw::Variant& blendFactorsReturn, pw::Variant& blendPositionsReturn);
    // Without a blend set, the plain run: 2 entries. The status is kept.
    int32_t GetBlendCount();
    bool GetGammaCorrection();
    int32_t GetInterpolationColorCount();
    // As GetBlend; the colours as new cColor objects, only on success.
    int32_t GetInterpolationColors(int32_t lCount, pw::Variant& presetColorsReturn, pw::Variant& blendPositionsReturn);
    int32_t GetInterpolationColorsN(int32_t lCount, pw::Variant& presetColorsReturn, pw::Variant& blendPositionsReturn);
    // The start colour at 0, the end colour at 1; on failure untouched.
    int32_t GetLinearColors(pw::Variant& ColorsReturn);
    // Always 0 to 1 afterwards (zeros on failure).
    int32_t GetLinearColorsN(pw::Variant& ColorsReturn);
    // The object (made when nothing) is loaded whatever the status: 0, 0,
    // 0, 0 on failure.
    int32_t GetRectangleF(pw::Ref<cRectF>& rectReturn);
    int32_t GetRectangleFN(RECTF& rectReturn);
    int32_t GetRectangle(pw::Ref<cRect>& rectReturn);
    int32_t GetRectangleN(paintwell::RECT& rectReturn);
    // A missing matrix: 2, nothing made.
    int32_t GetTransform(const pw::Ref<cMatrix>& matrix);
    int32_t GetType() { return inner()->GetType(); }
    // 0 when the call fails.
    int32_t GetWrapMode();
    int32_t MultiplyTransform(const pw::Ref<cMatrix>& matrix, const pw::Variant& order = pw::Variant::missing());
    int32_t ResetTransform();
    int32_t RotateTransform(float angle, const pw::Variant& order = pw::Variant::missing());
    int32_t ScaleTransform(float sx, float sy, const pw::Variant& order = pw::Variant::missing());
    int32_t SetBlend(int32_t lCount, const pw::Variant& blendFactors, const pw::Variant& blendPositions);
    int32_t SetBlendBellShape(float focus, const pw::Variant& sScale = pw::Variant::missing());
    int32_t SetBlendTriangularShape(float focus, const pw::Variant& sScale = pw::Variant::missing());
    // As cSolidBrush.SetBrush.
    void SetBrush(const pw::Ref<cBrush>& value);
    int32_t SetGammaCorrection(bool useGammaCorrection);
    int32_t SetInterpolationColors(int32_t lCount, const pw::Variant& presetColors, const pw::Variant& blendPositions);
    int32_t SetInterpolationColorsN(int32_t lCount, const pw::Variant& presetColors, const pw::Variant& blendPositions);
    int32_t SetLinearColors(const pw::Ref<cColor>& color1, const pw::Ref<cColor>& color2);
    int32_t SetLinearColorsN(int32_t color1, int32_t color2);
    int32_t SetTransform(const pw::Ref<cMatrix>& matrix);
    // Clamp (4) answers 2: a linear gradient covers the whole plane.
    int32_t SetWrapMode(int32_t uWrap);
    int32_t TranslateTransform(float dx, float dy, const pw::Variant& order = pw::Variant::missing());

    const pw::MemberTable* memberTable() const override;

private:
    int32_t created(pw::gdip::Status status, NativeHandle brush);
};

}  // namespace paintwell
