#pragma once
// A pen: it holds its native pen itself (tracked as kind 8). Widths are in
// world units.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "platform/Variant.h"

namespace paintwell {

class cColor;

class PAINTWELL_API cPen : public NativeWrapper {
public:
    cPen() : NativeWrapper(kClass) {}

    pw::Ref<cPen> Clone();
    // Width is optional, 1. The pen held is freed first, then a missing
    // colour gives 2.
    int32_t CreateFromColor(const pw::Ref<cColor>& Color, const pw::Variant& Width = pw::Variant::missing());
    int32_t CreateFromColorN(int32_t Color, const pw::Variant& Width = pw::Variant::missing());
    // 0 when the call fails.
    float Width();
    void LetWidth(float value);

    const pw::MemberTable* memberTable() const override;

private:
    static const NativeClass kClass;
};

}  // namespace paintwell
