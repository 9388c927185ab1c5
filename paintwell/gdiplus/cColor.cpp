/*
 * Packs, unpacks and converts colours held as a single ARGB number, and supplies the table of
 * named colours. The creating methods with separate channels or a COLORREF go through MakeARGB,
 * which fixes the byte order in one place; OLE colours are first translated to a COLORREF and then
 * follow the same path. COLORREFs carry red in the low byte where ARGB carries blue, so converting
 * either way swaps those two.
 */
#include "paintwell/gdiplus/cColor.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "platform/ClassRegistry.h"
#include "platform/OleColor.h"

namespace paintwell {

namespace {
const pw::ClassRegistration colorClass{kLibraryName, "cColor",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<cColor>()); }};
const pw::ClassRegistration colorStaticClass{kLibraryName, "cColorStatic",
                                             [] { return pw::Ref<pw::Object>(pw::makeRef<cColorStatic>()); }};

// Turns one entry of the colour list into a name and value pair: the name becomes a UTF-16 string
// and the value is the constant of that name with qo in front. The argb argument is not used here.
#define PAINTWELL_QO_COLOR_ENTRY(name, argb) NamedColor{u"" #name, qo##name},
constexpr NamedColor kNamedColors[] = {PAINTWELL_QO_COLORS(PAINTWELL_QO_COLOR_ENTRY)};
#undef PAINTWELL_QO_COLOR_ENTRY
}  // namespace

// The table has static storage, so the span stays valid after the call.
std::span<const NamedColor> qoColors() { return kNamedColors; }

int32_t cColor::MakeARGB(uint8_t Alpha, uint8_t Red, uint8_t Green, uint8_t Blue) const
{
    // Each byte is widened to unsigned before its shift; as a plain int, an alpha of 128 or more
    // shifted by 24 would run into the sign bit. Alpha 255, red 0x12, green 0x34 and blue 0x56
    // give 0xFF123456.
    return static_cast<int32_t>(uint32_t{Alpha} << 24 | uint32_t{Red} << 16 | uint32_t{Green} << 8 | Blue);
}

void cColor::CreateFromARGB(uint8_t Alpha, uint8_t Red, uint8_t Green, uint8_t Blue)
{
    value_ = MakeARGB(Alpha, Red, Green, Blue);
}

void cColor::CreateFromRGB(uint8_t Red, uint8_t Green, uint8_t Blue) { value_ = MakeARGB(255, Red, Green, Blue); }

void cColor::CreateFromRGBColor(int32_t lRgb, const pw::Variant& Alpha)
{
    const auto rgb = static_cast<uint32_t>(lRgb);
    // Red is taken from the low byte and blue from the third: 0x00FF8040 without an alpha gives
    // red 0x40, green 0x80, blue 0xFF and the value 0xFF4080FF.
    value_ = MakeARGB(optionalArg<uint8_t>(Alpha, 255), uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16));
}

void cColor::CreateFromOleColor(int32_t lClr, const pw::Variant& Alpha)
{
    // A colour that does not translate reads as all ones: white.
    const uint32_t rgb = pw::translateOleColor(static_cast<uint32_t>(lClr)).value_or(0xFFFFFFFFu);
    // The top byte of the fallback is dropped on the way, so an alpha of 128 still yields
    // 0x80FFFFFF.
    CreateFromRGBColor(static_cast<int32_t>(rgb), Alpha);
}

void cColor::LetAlpha(uint8_t value)
{
    // The mask clears the old alpha and leaves the other channels: 0xFF102030 with 0x80 becomes
    // 0x80102030.
    value_ = static_cast<int32_t>((static_cast<uint32_t>(value_) & 0x00FFFFFFu) | uint32_t{value} << 24);
}

int32_t cColor::ToColorRef() const
{
    // 0xFF4080FF becomes 0x00FF8040. Since alpha is lost, a trip through SetFromColorRef comes
    // back opaque.
    return static_cast<int32_t>(uint32_t{Red()} | uint32_t{Green()} << 8 | uint32_t{Blue()} << 16);
}

const pw::MemberTable* cColor::memberTable() const
{
    using pw::bind::member;
    // Alpha and Value can be assigned by name, but Red, Green and Blue have get entries only;
    // changing one of them means building the whole colour again.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("CreateFromARGB", member(&cColor::CreateFromARGB))
                               .method("CreateFromARGBColor", member(&cColor::CreateFromARGBColor))
                               .method("CreateFromRGB", member(&cColor::CreateFromRGB))
                               .method("CreateFromRGBColor", member(&cColor::CreateFromRGBColor))
                               .method("CreateFromOleColor", member(&cColor::CreateFromOleColor))
                               .get("Alpha", member(&cColor::Alpha))
                               .let("Alpha", member(&cColor::LetAlpha))
                               .get("Blue", member(&cColor::Blue))
                               .get("Green", member(&cColor::Green))
                               .get("Red", member(&cColor::Red))
                               .get("Value", member(&cColor::Value))
                               .let("Value", member(&cColor::LetValue))
                               .method("GetValue", member(&cColor::GetValue))
                               .method("SetValue", member(&cColor::SetValue))
                               .method("MakeARGB", member(&cColor::MakeARGB))
                               .method("SetFromColorRef", member(&cColor::SetFromColorRef))
                               .method("ToColorRef", member(&cColor::ToColorRef))
                               .method("ToColorOLE", member(&cColor::ToColorOLE)));
    return &table;
}

const pw::MemberTable* cColorStatic::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("GetRedFromRgb", member(&cColorStatic::GetRedFromRgb))
                               .method("GetGreenFromRgb", member(&cColorStatic::GetGreenFromRgb))
                               .method("GetBlueFromRgb", member(&cColorStatic::GetBlueFromRgb)));
    return &table;
}

}  // namespace paintwell
