#pragma once
// Brushes. cBrush owns the native brush (tracked as kind 1); the typed
// brushes (cSolidBrush here) hold one cBrush, hand it out as Brush and keep
// a status of their own beside it. A holder of the inner cBrush keeps the
// native brush alive after the typed brush is gone, but the typed brush's
// Dispose frees it.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"

namespace paintwell {

class cColor;

// No class of the library makes hatch brushes.
enum qoGpBrushTypeEnum : int32_t {
    qoGpBrushTypeSolidColor = 0,
    qoGpBrushTypeHatchFill = 1,
    qoGpBrushTypeTextureFill = 2,
    qoGpBrushTypePathGradient = 3,
    qoGpBrushTypeLinearGradient = 4,
};

class PAINTWELL_API cBrush : public NativeWrapper {
public:
    cBrush() : NativeWrapper(kClass) {}

    pw::Ref<cBrush> Clone();
    // 0 when the call fails.
    int32_t GetType();

    const pw::MemberTable* memberTable() const override;

private:
    static const NativeClass kClass;
};

class PAINTWELL_API cSolidBrush : public CompositeWrapper<cBrush> {
public:
    cSolidBrush() = default;

    pw::Ref<cBrush> Brush() const { return inner(); }
    pw::Ref<cSolidBrush> Clone();
    // The brush held is freed first.
    int32_t Create(const pw::Ref<cColor>& Color);
    int32_t CreateN(int32_t Color);
    // Nothing when the call fails.
    pw::Ref<cColor> Color();
    void LetColor(const pw::Ref<cColor>& value);
    // 0 when the call fails.
    int32_t ColorN();
    void LetColorN(int32_t value);
    // The inner brush's; the status stays with the inner brush.
    int32_t GetType() { return inner()->GetType(); }
    // Replaces the inner brush without a test; nothing is freed. Given
    // nothing, the solid brush holds a new empty brush, so that it never
    // stands without one.
    void SetBrush(const pw::Ref<cBrush>& value);

    const pw::MemberTable* memberTable() const override;
};

}  // namespace paintwell
