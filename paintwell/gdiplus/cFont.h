#pragma once
// Fonts and font families. A family name that is not found falls back to
// the generic sans-serif family when a font is made from it. Fonts are
// tracked as kind 2, families as kind 3 (the kind string formats share).
// Families come from the installed fonts: the fontCollection arguments
// take the installed cFontCollection (or nothing).

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "paintwell/gdiplus/Records.h"
#include "platform/Variant.h"

#include <QString>

namespace paintwell {

class cGraphics;

// Declared for callers; no member takes it.
enum qoGpGenericFontFamilyEnum : int32_t {
    qoGpGenericFontFamilySerif = 0,
    qoGpGenericFontFamilySansSerif = 1,
    qoGpGenericFontFamilyMonospace = 2,
};

class PAINTWELL_API cFontFamily : public NativeWrapper {
public:
    cFontFamily() : NativeWrapper(kClass) {}

    pw::Ref<cFontFamily> Clone();
    // An empty name gives 2 without a call, an unknown one 14.
    int32_t Create(const QString& name, const pw::Variant& fontCollection = pw::Variant::missing());
    // New families; their status is kept here too.
    pw::Ref<cFontFamily> GenericMonospace();
    pw::Ref<cFontFamily> GenericSansSerif();
    pw::Ref<cFontFamily> GenericSerif();
    // Metrics of the style in design units; 0 when the call fails.
    int16_t GetCellAscent(int32_t style);
    int16_t GetCellDescent(int32_t style);
    int16_t GetEmHeight(int32_t style);
    int16_t GetLineSpacing(int32_t style);
    bool IsStyleAvailable(int32_t style);
    // The family's name alone (no padding), in any language; empty on failure.
    QString GetFamilyName(const pw::Variant& language = pw::Variant::missing());

    const pw::MemberTable* memberTable() const override;

private:
    static const NativeClass kClass;
};

class PAINTWELL_API cFont : public NativeWrapper {
public:
    cFont() : NativeWrapper(kClass) {}

    pw::Ref<cFont> Clone();
    // unit is optional, 3 (points). After a fallback to sans-serif the
    // status is that of making the font.
    int32_t Create(const QString& familyName, float emSize, int32_t style,
                   const pw::Variant& unit = pw::Variant::missing(),
                   const pw::Variant& fontCollection = pw::Variant::missing());
    // A missing family reaches the layer as handle 0 (2); unit 3 when left out.
    int32_t CreateFromFamily(float emSize, int32_t style, const pw::Ref<cFontFamily>& family = {},
                             const pw::Variant& unit = pw::Variant::missing());
    int32_t CreateFromFamilyN(float emSize, int32_t style, int32_t family,
                              const pw::Variant& unit = pw::Variant::missing());
    // The font selected into the DC.
    int32_t CreateFromHDC(int32_t hdc);
    // The font record of hfont, or without one (or when it is no font) the
    // DC's selected font.
    int32_t CreateFromHFont(int32_t hdc, int32_t hfont);
    // The DC is not read: a record names its font whole.
    int32_t CreateFromLogFontA(int32_t hdc, const LOGFONTA& lf);
    int32_t CreateFromLogFontW(int32_t hdc, const LOGFONTW& lf);

    // A new family of this font; its status is kept here too.
    pw::Ref<cFontFamily> fontFamily();
    // Line spacing: in pixels at dpi, or in a graphics' world units (0 and
    // status 2 without a call when the graphics is missing).
    float GetHeight(float dpi);
    float GetHeightFromGraphics(const pw::Ref<cGraphics>& graphics);
    float GetHeightFromGraphicsN(int32_t graphics);
    // The record of the font as drawn on the graphics (a missing one is
    // handle 0: 2); the record is written on success only.
    int32_t GetLogFontA(LOGFONTA& lfA, const pw::Ref<cGraphics>& g = {});
    int32_t GetLogFontAN(LOGFONTA& lfAReturn, const pw::Variant& g = pw::Variant::missing());
    int32_t GetLogFontW(LOGFONTW& lfW, const pw::Ref<cGraphics>& g = {});
    int32_t GetLogFontWN(LOGFONTW& lfWReturn, const pw::Variant& g = pw::Variant::missing());
    // 0 when the call fails.
    float GetSize();
    int32_t GetStyle();
    int32_t GetUnit();

    const pw::MemberTable* memberTable() const override;

private:
    static const NativeClass kClass;
    template <class Get>
    float height(Get&& get);
    template <class R>
    int32_t logFontInto(R& record, NativeHandle graphics);
};

// The font of a text drawn in a named face: that face, or the generic
// sans-serif one when the name is empty or not installed (Create itself
// refuses an empty name, as the flat API does). unit as Create's.
PAINTWELL_API pw::Ref<cFont> textFont(const QString& familyName, float emSize, int32_t style, int32_t unit);

}  // namespace paintwell
