#include "paintwell/gdiplus/cFont.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipText.h"

namespace paintwell {

namespace gdip = pw::gdip;

const NativeClass cFontFamily::kClass{kind::FontFamilyOrStringFormat, &gdip::deleteFontFamily};
const NativeClass cFont::kClass{kind::Font, &gdip::deleteFont};

namespace {
const pw::ClassRegistration fontFamilyClass{kLibraryName, "cFontFamily",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<cFontFamily>()); }};
const pw::ClassRegistration fontClass{kLibraryName, "cFont", [] { return pw::Ref<pw::Object>(pw::makeRef<cFont>()); }};
}  // namespace

pw::Ref<cFontFamily> cFontFamily::Clone() { return cloneAs<cFontFamily>(&gdip::cloneFontFamily); }

int32_t cFontFamily::Create(const QString& name, const pw::Variant&)
{
    Dispose();
    if (name.isEmpty()) return keep(qoInvalidParameter);
    NativeHandle family = 0;
    const gdip::Status s = gdip::createFontFamilyFromName(name, 0, family);
    return adopt(family, s);
}

pw::Ref<cFontFamily> cFontFamily::GenericSansSerif()
{
    NativeHandle family = 0;
    const int32_t status = keep(gdip::getGenericFontFamilySansSerif(family));
    auto generic = pw::makeRef<cFontFamily>();
    generic->fSetNative(family, status);
    return generic;
}

const pw::MemberTable* cFontFamily::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&cFontFamily::Clone))
                               .method("Create", member(&cFontFamily::Create))
                               .method("Dispose", member<cFontFamily>(&NativeWrapper::Dispose))
                               .method("GenericSansSerif", member(&cFontFamily::GenericSansSerif))
                               .method("GetLastStatus", member<cFontFamily>(&NativeWrapper::GetLastStatus))
                               .method("IsAvailable", member<cFontFamily>(&NativeWrapper::IsAvailable))
                               .get("Native", member<cFontFamily>(&NativeWrapper::Native)));
    return &table;
}

pw::Ref<cFont> cFont::Clone() { return cloneAs<cFont>(&gdip::cloneFont); }

int32_t cFont::Create(const QString& familyName, float emSize, int32_t style, const pw::Variant& unit,
                      const pw::Variant& fontCollection)
{
    Dispose();
    const auto fontUnit = gdip::Unit(optionalArg<int32_t>(unit, 3));
    NativeHandle font = 0;
    if (familyName.isEmpty()) return adopt(font, gdip::createFont(0, emSize, style, fontUnit, font));
    // The temporary families go with this call; the font does not need them.
    auto family = pw::makeRef<cFontFamily>();
    pw::Ref<cFontFamily> used = family;
    if (keep(family->Create(familyName, fontCollection)) != qoOk) used = family->GenericSansSerif();
    const gdip::Status s = gdip::createFont(used->handle(), emSize, style, fontUnit, font);
    return adopt(font, s);
}

const pw::MemberTable* cFont::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&cFont::Clone))
                               .method("Create", member(&cFont::Create))
                               .method("Dispose", member<cFont>(&NativeWrapper::Dispose))
                               .method("GetLastStatus", member<cFont>(&NativeWrapper::GetLastStatus))
                               .get("Native", member<cFont>(&NativeWrapper::Native))
                               .method("IsAvailable", member<cFont>(&NativeWrapper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
