#pragma once
// The colour value: one 32-bit ARGB number, 0xAARRGGBB (blue in the low
// byte; little-endian memory order blue, green, red, alpha), as GDI+ uses
// it. COLORREFs are 0x00BBGGRR; OLE colours are COLORREFs or system colours
// (platform/OleColor.h). Nothing is premultiplied or clamped.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "paintwell/gdiplus/qoColorsEnum.h"

namespace paintwell {

class PAINTWELL_API cColor : public ValueObject {
public:
    void CreateFromARGB(uint8_t Alpha, uint8_t Red, uint8_t Green, uint8_t Blue);
    void CreateFromARGBColor(int32_t Argb) { value_ = Argb; }
    void CreateFromRGB(uint8_t Red, uint8_t Green, uint8_t Blue);
    // Alpha is optional (255); the top byte of lRgb is ignored.
    void CreateFromRGBColor(int32_t lRgb, const pw::Variant& Alpha = pw::Variant::missing());
    // A colour that does not translate becomes white with the given alpha.
    void CreateFromOleColor(int32_t lClr, const pw::Variant& Alpha = pw::Variant::missing());
    uint8_t Alpha() const { return byteAt(24); }
    void LetAlpha(uint8_t value);
    uint8_t Blue() const { return byteAt(0); }
    uint8_t Green() const { return byteAt(8); }
    uint8_t Red() const { return byteAt(16); }
    int32_t Value() const { return value_; }
    void LetValue(int32_t value) { value_ = value; }
    int32_t GetValue() const { return value_; }
    void SetValue(int32_t Argb) { value_ = Argb; }
    // Packs the four bytes; changes nothing.
    int32_t MakeARGB(uint8_t Alpha, uint8_t Red, uint8_t Green, uint8_t Blue) const;
    void SetFromColorRef(int32_t lRgb) { CreateFromRGBColor(lRgb, pw::Variant(uint8_t(255))); }
    // Red, green and blue as a COLORREF; alpha is dropped.
    int32_t ToColorRef() const;
    int32_t ToColorOLE() const { return ToColorRef(); }

    const pw::MemberTable* memberTable() const override;

private:
    uint8_t byteAt(int shift) const { return static_cast<uint8_t>(static_cast<uint32_t>(value_) >> shift); }
    int32_t value_ = 0;
};

// Three members that answer 0 whatever the colour.
class PAINTWELL_API cColorStatic : public ValueObject {
public:
    uint8_t GetRedFromRgb() const { return 0; }
    uint8_t GetGreenFromRgb() const { return 0; }
    uint8_t GetBlueFromRgb() const { return 0; }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace paintwell
