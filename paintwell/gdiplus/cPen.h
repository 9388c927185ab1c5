#pragma once
// A pen: it holds its native pen itself (tracked as kind 8). Widths are in
// world units. Arrays (dash pattern, compound array) are 1-D arrays of
// singles with any lower bound; a count handed beside one must lie between
// 1 and the elements from the lower bound (else 2 without a call). The four
// array getters raise error 9 when the pen has no such array (count 0).

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "platform/Variant.h"

#include <span>

namespace paintwell {

class cBrush;
class cColor;
class cMatrix;

enum qoGpPenAlignmentEnum : int32_t { qoGpPenAlignmentCenter = 0, qoGpPenAlignmentInset = 1 };
enum qoGpDashStyleEnum : int32_t {
    qoGpDStyleSolid = 0,
    qoGpDStyleDash = 1,
    qoGpDStyleDot = 2,
    qoGpDStyleDashDot = 3,
    qoGpDStyleDashDotDot = 4,
    qoGpDStyleCustom = 5,
};
// There is no value 1.
enum qoGpDashCapEnum : int32_t { qoGpDashCapFlat = 0, qoGpDashCapRound = 2, qoGpDashCapTriangle = 3 };
enum qoGpLineCapEnum : int32_t {
    qoGpLineCapFlat = 0,
    qoGpLineCapSquare = 1,
    qoGpLineCapRound = 2,
    qoGpLineCapTriangle = 3,
    qoGpLineCapNoAnchor = 16,
    qoGpLineCapSquareAnchor = 17,
    qoGpLineCapRoundAnchor = 18,
    qoGpLineCapDiamondAnchor = 19,
    qoGpLineCapArrowAnchor = 20,
    qoGpLineCapAnchorMask = 240,
    qoGpLineCapCustom = 255,
};
enum qoGpLineJoinEnum : int32_t {
    qoGpLineJoinMiter = 0,
    qoGpLineJoinBevel = 1,
    qoGpLineJoinRound = 2,
    qoGpLineJoinMiterClipped = 3,
};
enum qoGpPenTypeEnum : int32_t {
    qoGpPenTypeSolidColor = 0,
    qoGpPenTypeHatchFill = 1,
    qoGpPenTypeTextureFill = 2,
    qoGpPenTypePathGradient = 3,
    qoGpPenTypeLinearGradient = 4,
    qoGpPenTypeUnknown = -1,
};

class PAINTWELL_API cPen : public NativeWrapper {
public:
    cPen() : NativeWrapper(kClass) {}

    pw::Ref<cPen> Clone();
    // Width is optional, 1. The pen held is freed first, then a missing
    // colour or brush gives 2.
    int32_t CreateFromBrush(const pw::Ref<cBrush>& Brush, const pw::Variant& Width = pw::Variant::missing());
    int32_t CreateFromBrushN(int32_t lBrush, const pw::Variant& Width = pw::Variant::missing());
    int32_t CreateFromColor(const pw::Ref<cColor>& Color, const pw::Variant& Width = pw::Variant::missing());
    int32_t CreateFromColorN(int32_t Color, const pw::Variant& Width = pw::Variant::missing());

    int32_t Alignment();
    void LetAlignment(int32_t value);
    // A new brush of the pen's fill, returned even on failure.
    pw::Ref<cBrush> Brush();
    void LetBrush(const pw::Ref<cBrush>& value);
    void LetBrushN(int32_t value);
    // Nothing (status 8) when the pen is not filled with a solid colour.
    pw::Ref<cColor> Color();
    void LetColor(const pw::Ref<cColor>& value);
    // 0 when the call fails or the fill is not a solid colour (status 8).
    int32_t ColorN();
    void LetColorN(int32_t value);

    pw::Array CompoundArray();
    void LetCompoundArray(const pw::Variant& value);
    int32_t GetCompoundArray(pw::Variant& lCountReturn, pw::Variant& compoundArrayReturn);
    int32_t GetCompoundArrayCount();
    int32_t SetCompoundArray(int32_t lCount, const pw::Variant& CompoundArray);

    int32_t DashCap();
    void LetDashCap(int32_t value);
    float DashOffset();
    void LetDashOffset(float value);
    pw::Array DashPattern();
    void LetDashPattern(const pw::Variant& value);
    int32_t GetDashPattern(pw::Variant& lCountReturn, pw::Variant& dashArrayReturn);
    int32_t GetDashPatternCount();
    int32_t SetDashPattern(int32_t lCount, const pw::Variant& dashArray);
    int32_t DashStyle();
    void LetDashStyle(int32_t value);

    int32_t endCap();
    void LetEndCap(int32_t value);
    int32_t LineJoin();
    void LetLineJoin(int32_t value);
    float miterLimit();
    void LetMiterLimit(float value);
    // -1 (unknown) when the call fails.
    int32_t PenType();
    int32_t startCap();
    void LetStartCap(int32_t value);

    // A new matrix holding a copy of the pen's transform, returned even on
    // failure (then holding nothing, with the status).
    pw::Ref<cMatrix> Transform();
    void LetTransform(const pw::Ref<cMatrix>& value);
    int32_t MultiplyTransform(const pw::Ref<cMatrix>& matrix, const pw::Variant& uOrder = pw::Variant::missing());
    int32_t ResetTransform();
    int32_t RotateTransform(float angle, const pw::Variant& uOrder = pw::Variant::missing());
    int32_t ScaleTransform(float sx, float sy, const pw::Variant& uOrder = pw::Variant::missing());

    // 0 when the call fails.
    float Width();
    void LetWidth(float value);

    const pw::MemberTable* memberTable() const override;

private:
    static const NativeClass kClass;
    using CountCall = pw::gdip::Status (*)(NativeHandle, int32_t&);
    using GetArrayCall = pw::gdip::Status (*)(NativeHandle, std::span<float>);
    using SetArrayCall = pw::gdip::Status (*)(NativeHandle, std::span<const float>);
    pw::Array arrayOf(CountCall count, GetArrayCall get);
    int32_t getArray(CountCall count, GetArrayCall get, pw::Variant& countReturn, pw::Variant& arrayReturn);
    int32_t setArray(SetArrayCall set, const pw::Variant& array, const pw::Variant& count);
    int32_t created(int32_t colourOrBrush, bool fromBrush, const pw::Variant& Width);
};

}  // namespace paintwell
