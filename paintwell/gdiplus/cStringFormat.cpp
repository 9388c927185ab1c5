#include "paintwell/gdiplus/cStringFormat.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipText.h"

namespace paintwell {

namespace gdip = pw::gdip;

const NativeClass cStringFormat::kClass{kind::FontFamilyOrStringFormat, &gdip::deleteStringFormat};

namespace {
const pw::ClassRegistration stringFormatClass{kLibraryName, "cStringFormat",
                                              [] { return pw::Ref<pw::Object>(pw::makeRef<cStringFormat>()); }};
}  // namespace

pw::Ref<cStringFormat> cStringFormat::Clone() { return cloneAs<cStringFormat>(&gdip::cloneStringFormat); }

int32_t cStringFormat::Create(const pw::Variant& FormatFlags, const pw::Variant& language)
{
    Dispose();
    NativeHandle format = 0;
    const gdip::Status s = gdip::createStringFormat(uint32_t(optionalArg<int32_t>(FormatFlags, 0)),
                                                    optionalArg<int32_t>(language, 0), format);
    return adopt(format, s);
}

int32_t cStringFormat::Alignment()
{
    int32_t alignment = 0;
    return keep(gdip::getStringFormatAlign(handle(), alignment)) == qoOk ? alignment : 0;
}

void cStringFormat::LetAlignment(int32_t value) { keep(gdip::setStringFormatAlign(handle(), value)); }

int32_t cStringFormat::LineAlignment()
{
    int32_t alignment = 0;
    return keep(gdip::getStringFormatLineAlign(handle(), alignment)) == qoOk ? alignment : 0;
}

void cStringFormat::LetLineAlignment(int32_t value) { keep(gdip::setStringFormatLineAlign(handle(), value)); }

const pw::MemberTable* cStringFormat::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&cStringFormat::Clone))
                               .method("Create", member(&cStringFormat::Create))
                               .method("Dispose", member<cStringFormat>(&NativeWrapper::Dispose))
                               .get("Alignment", member(&cStringFormat::Alignment))
                               .let("Alignment", member(&cStringFormat::LetAlignment))
                               .method("GetLastStatus", member<cStringFormat>(&NativeWrapper::GetLastStatus))
                               .get("LineAlignment", member(&cStringFormat::LineAlignment))
                               .let("LineAlignment", member(&cStringFormat::LetLineAlignment))
                               .get("Native", member<cStringFormat>(&NativeWrapper::Native))
                               .method("IsAvailable", member<cStringFormat>(&NativeWrapper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
