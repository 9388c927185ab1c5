#pragma once
// A path-gradient brush (platform/graphics/GdipBrush.h says how it is
// painted): a typed brush over one cBrush, as cSolidBrush is. Its boundary
// is a polygon or a copy of a cGraphicsPath.
//
// Forms: F single points as objects, FN their records, the bare name
// integer objects (integer results round to the nearest), N integer
// records or raw handles. Arrays handed in are read from their lower
// bounds: an empty array, a missing element, or a count outside 1 to the
// elements there are answers 2 without a call; SetSurroundColors hands the
// brush its own colour count, so the array must hold that many. Getters
// that fill a caller's object make it when it is nothing, and only on
// success; property getters answer nothing on failure.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/cBrush.h"
#include "platform/Variant.h"
#include "platform/graphics/GdipTypes.h"

#include <optional>
#include <vector>

namespace paintwell {

class cBlend;
class cColor;
class cColorBlend;
class cGraphicsPath;
class cMatrix;
class cPoint;
class cPointF;
class cRect;
class cRectF;

class PAINTWELL_API cPathGradientBrush : public CompositeWrapper<cBrush> {
public:
    cPathGradientBrush() = default;

    pw::Ref<cBrush> Brush() const { return inner(); }
    pw::Ref<cPathGradientBrush> Clone();
    int32_t Create(const pw::Ref<cGraphicsPath>& path);
    int32_t CreateN(int32_t lGraphicsPath);
    // uWrapMode clamp (4) when left out.
    int32_t CreatePointF(const pw::Variant& uPoints, int32_t lCount,
                         const pw::Variant& uWrapMode = pw::Variant::missing());
    int32_t CreatePoint(const pw::Variant& uPoints, int32_t lCount,
                        const pw::Variant& uWrapMode = pw::Variant::missing());
    int32_t CreatePointFN(const pw::Variant& uPoints, int32_t lCount,
                          const pw::Variant& uWrapMode = pw::Variant::missing());
    int32_t CreatePointN(const pw::Variant& uPoints, int32_t lCount,
                         const pw::Variant& uWrapMode = pw::Variant::missing());

    // Nothing on failure; a Count of 0 set changes nothing, status kept.
    pw::Ref<cBlend> blend();
    void Letblend(const pw::Ref<cBlend>& value);
    pw::Ref<cColor> CenterColor();
    void LetCenterColor(const pw::Ref<cColor>& value);
    int32_t CenterColorN();
    void LetCenterColorN(int32_t value);
    pw::Ref<cPointF> CenterPointF();
    void LetCenterPointF(const pw::Ref<cPointF>& value);
    PointF CenterPointFN();
    void LetCenterPointFN(const PointF& value);
    pw::Ref<cPoint> CenterPoint();
    void LetCenterPoint(const pw::Ref<cPoint>& value);
    POINT CenterPointN();
    void LetCenterPointN(const POINT& value);
    pw::Ref<cPointF> FocusScales();
    void LetFocusScales(const pw::Ref<cPointF>& value);
    PointF FocusScalesN();
    void LetFocusScalesN(const PointF& value);
    bool GammaCorrection() { return GetGammaCorrection(); }
    void LetGammaCorrection(bool value) { SetGammaCorrection(value); }
    // Always an object, carrying the copy's status.
    pw::Ref<cGraphicsPath> GraphicsPath();
    void LetGraphicsPath(const pw::Ref<cGraphicsPath>& value) { SetGraphicsPath(value); }
    void LetGraphicsPathN(int32_t value) { SetGraphicsPathN(value); }
    // Without preset colours raises 9.
    pw::Ref<cColorBlend> InterpolationColors();
    void LetInterpolationColors(const pw::Ref<cColorBlend>& value);

    int32_t GetBlend(int32_t lCount, pw::Variant& blendFactorsReturn, pw::Variant& blendPositionsReturn);
    int32_t GetBlendCount(pw::Variant& lCountReturn);
    int32_t GetCenterColor(pw::Ref<cColor>& ColorReturn);
    int32_t GetCenterColorN(pw::Variant& ColorReturn);
    int32_t GetCenterPointF(pw::Ref<cPointF>& PtReturn);
    int32_t GetCenterPoint(pw::Ref<cPoint>& PtReturn);
    int32_t GetCenterPointFN(PointF& PtReturn);
    int32_t GetCenterPointN(POINT& PtReturn);
    int32_t GetFocusScales(pw::Variant& xReturn, pw::Variant& yReturn);
    bool GetGammaCorrection();
    int32_t GetGraphicsPath(pw::Ref<cGraphicsPath>& pathReturn);
    int32_t GetInterpolationColorCount(pw::Variant& lCountReturn);
    int32_t GetInterpolationColors(int32_t lCount, pw::Variant& presetColorsReturn, pw::Variant& blendPositionsReturn);
    // lCount below 1 raises 9.
    int32_t GetInterpolationColorsN(int32_t lCount, pw::Variant& presetColorsReturn, pw::Variant& blendPositionsReturn);
    int32_t GetPointCount(pw::Variant& lCountReturn);
    int32_t GetRectangleF(pw::Ref<cRectF>& rectReturn);
    int32_t GetRectangle(pw::Ref<cRect>& rectReturn);
    int32_t GetRectangleFN(RECTF& rectReturn);
    int32_t GetRectangleN(paintwell::RECT& rectReturn);
    int32_t GetSurroundColorCount(pw::Variant& lCountReturn);
    // lCountReturn below 1 on entry: 2, nothing else.
    int32_t GetSurroundColors(pw::Variant& lCountReturn, pw::Variant& qoColorsEnumReturn);
    int32_t GetSurroundColorsN(pw::Variant& lCountReturn, pw::Variant& qoColorsEnumReturn);
    // A new cMatrix when matrixReturn is nothing.
    int32_t GetTransform(pw::Ref<cMatrix>& matrixReturn);
    int32_t GetType() { return inner()->GetType(); }
    int32_t GetWrapMode(pw::Variant& lWrapModeReturn);
    int32_t MultiplyTransform(const pw::Ref<cMatrix>& matrix, const pw::Variant& order = pw::Variant::missing());
    int32_t ResetTransform();
    int32_t RotateTransform(float angle, const pw::Variant& order = pw::Variant::missing());
    int32_t ScaleTransform(float sx, float sy, const pw::Variant& order = pw::Variant::missing());
    int32_t SetBlend(const pw::Variant& blendFactors, const pw::Variant& blendPositions, int32_t lCount);
    int32_t SetBlendBellShape(float focus, const pw::Variant& sScale = pw::Variant::missing());
    int32_t SetBlendTriangularShape(float focus, const pw::Variant& sScale = pw::Variant::missing());
    void SetBrush(const pw::Ref<cBrush>& value);
    int32_t SetCenterColor(const pw::Ref<cColor>& Color);
    int32_t SetCenterColorN(int32_t Color);
    int32_t SetCenterPointF(const pw::Ref<cPointF>& Pt);
    int32_t SetCenterPoint(const pw::Ref<cPoint>& Pt);
    int32_t SetCenterPointFN(const PointF& Pt);
    int32_t SetCenterPointN(const POINT& Pt);
    int32_t SetFocusScales(float xScale, float yScale);
    int32_t SetGammaCorrection(bool useGammaCorrection);
    int32_t SetGraphicsPath(const pw::Ref<cGraphicsPath>& path);
    int32_t SetGraphicsPathN(int32_t lGraphicsPath);
    int32_t SetInterpolationColors(const pw::Variant& presetColors, const pw::Variant& blendPositions, int32_t lCount);
    int32_t SetInterpolationColorsN(const pw::Variant& presetColors, const pw::Variant& blendPositions, int32_t lCount);
    // lCount 0 or less: 2; below the brush's count: 5; on success lCount
    // becomes the count taken.
    int32_t SetSurroundColors(const pw::Variant& qoColorsEnum, pw::Variant& lCount);
    int32_t SetSurroundColorsN(const pw::Variant& qoColorsEnum, pw::Variant& lCount);
    int32_t SetTransform(const pw::Ref<cMatrix>& matrix);
    int32_t TranslateTransform(float dx, float dy, const pw::Variant& order = pw::Variant::missing());
    int32_t SetWrapMode(int32_t uWrap);

    const pw::MemberTable* memberTable() const override;

private:
    int32_t created(pw::gdip::Status status, NativeHandle brush);
    int32_t createFrom(const std::optional<std::vector<pw::gdip::PointF>>& points, const pw::Variant& uWrapMode);
    int32_t setSurround(const std::optional<std::vector<uint32_t>>& colours, pw::Variant& lCount, bool countAlways);
};

}  // namespace paintwell
