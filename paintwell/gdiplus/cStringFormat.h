#pragma once
// A string format: the alignments and flags text is laid out with. Tracked
// as kind 3, the kind font families share (each is freed with its own call).

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "platform/Variant.h"

namespace paintwell {

class PAINTWELL_API cStringFormat : public NativeWrapper {
public:
    cStringFormat() : NativeWrapper(kClass) {}

    pw::Ref<cStringFormat> Clone();
    // FormatFlags and language are optional, 0.
    int32_t Create(const pw::Variant& FormatFlags = pw::Variant::missing(),
                   const pw::Variant& language = pw::Variant::missing());
    // 0 when the call fails.
    int32_t Alignment();
    void LetAlignment(int32_t value);
    int32_t LineAlignment();
    void LetLineAlignment(int32_t value);

    const pw::MemberTable* memberTable() const override;

private:
    static const NativeClass kClass;
};

}  // namespace paintwell
