#pragma once
// Fonts and font families. A family name that is not found falls back to
// the generic sans-serif family when a font is made from it. Fonts are
// tracked as kind 2, families as kind 3 (the kind string formats share).
// There are no font collections yet: the fontCollection arguments are
// accepted and not used.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "platform/Variant.h"

#include <QString>

namespace paintwell {

class PAINTWELL_API cFontFamily : public NativeWrapper {
public:
    cFontFamily() : NativeWrapper(kClass) {}

    pw::Ref<cFontFamily> Clone();
    // An empty name gives 2 without a call, an unknown one 14.
    int32_t Create(const QString& name, const pw::Variant& fontCollection = pw::Variant::missing());
    // A new family; its status is kept here too.
    pw::Ref<cFontFamily> GenericSansSerif();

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

    const pw::MemberTable* memberTable() const override;

private:
    static const NativeClass kClass;
};

}  // namespace paintwell
