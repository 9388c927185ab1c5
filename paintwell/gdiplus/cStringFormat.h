#pragma once
// A string format: the alignments and flags text is laid out with. Tracked
// as kind 3, the kind font families share (each is freed with its own call).

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "platform/Variant.h"

namespace paintwell {

enum qoGpStringAlignmentEnum : int32_t {
    qoGpStrAlignmentNear = 0,
    qoGpStrAlignmentCenter = 1,
    qoGpStrAlignmentFar = 2,
};
// Bits.
enum qoGpStringFormatFlagsEnum : int32_t {
    qoGpSFFlagsDirectionRightToLeft = 1,
    qoGpSFFlagsDirectionVertical = 2,
    qoGpSFFlagsNoFitBlackBox = 4,
    qoGpSFFlagsDisplayFormatControl = 32,
    qoGpSFFlagsNoFontFallback = 1024,
    qoGpSFFlagsMeasureTrailingSpaces = 2048,
    qoGpSFFlagsNoWrap = 4096,
    qoGpSFFlagsLineLimit = 8192,
    qoGpSFFlagsNoClip = 16384,
};
enum qoGpStringTrimmingEnum : int32_t {
    qoGpSTrimmingNone = 0,
    qoGpSTrimmingCharacter = 1,
    qoGpSTrimmingWord = 2,
    qoGpSTrimmingEllipsisCharacter = 3,
    qoGpSTrimmingEllipsisWord = 4,
    qoGpSTrimmingEllipsisPath = 5,
};
enum qoGpStringDigitSubstituteEnum : int32_t {
    qoGpSDigitSubstituteUser = 0,
    qoGpSDigitSubstituteNone = 1,
    qoGpSDigitSubstituteNational = 2,
    qoGpSDigitSubstituteTraditional = 3,
};
enum qoGpHotkeyPrefixEnum : int32_t { qoGpHotkeyPrefixNone = 0, qoGpHotkeyPrefixShow = 1, qoGpHotkeyPrefixHide = 2 };

class PAINTWELL_API cStringFormat : public NativeWrapper {
public:
    cStringFormat() : NativeWrapper(kClass) {}

    pw::Ref<cStringFormat> Clone();
    // FormatFlags and language are optional, 0.
    int32_t Create(const pw::Variant& FormatFlags = pw::Variant::missing(),
                   const pw::Variant& language = pw::Variant::missing());
    // A copy of the format (a missing one reaches the layer as handle 0: 2).
    int32_t CreateFromStringFormat(const pw::Ref<cStringFormat>& format);
    int32_t CreateFromStringFormatN(int32_t format);
    // New formats with GDI+'s generic settings; the status is kept here too.
    pw::Ref<cStringFormat> GenericDefault();
    pw::Ref<cStringFormat> GenericTypographic();

    // Each getter answers 0 when the call fails.
    int32_t Alignment();
    void LetAlignment(int32_t value);
    int32_t LineAlignment();
    void LetLineAlignment(int32_t value);
    int32_t FormatFlags();
    void LetFormatFlags(int32_t value);
    int32_t HotkeyPrefix();
    void LetHotkeyPrefix(int32_t value);
    int32_t trimming();
    void Lettrimming(int32_t value);
    int32_t DigitSubstitutionLanguage();
    int32_t DigitSubstitutionMethod();
    int32_t SetDigitSubstitution(int32_t iLanguage, int32_t uSubstitute);
    int32_t MeasurableCharacterRangeCount();
    int32_t TabStopCount();
    // tabStopsReturn becomes an array of lCount singles from index 0; lCount
    // must lie between 1 and the stops there are (else 2, nothing written).
    int32_t GetTabStops(int32_t lCount, pw::Variant& firstTabOffsetReturn, pw::Variant& tabStopsReturn);
    // lCount stops from the array's lower bound; it must lie within it.
    int32_t SetTabStops(int32_t lCount, float firstTabOffset, const pw::Variant& tabStops);

    const pw::MemberTable* memberTable() const override;

private:
    static const NativeClass kClass;
};

}  // namespace paintwell
