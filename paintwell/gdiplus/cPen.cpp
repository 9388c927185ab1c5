#include "paintwell/gdiplus/cPen.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cColor.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipDraw.h"

namespace paintwell {

namespace gdip = pw::gdip;

const NativeClass cPen::kClass{kind::Pen, &gdip::deletePen};

namespace {
const pw::ClassRegistration penClass{kLibraryName, "cPen", [] { return pw::Ref<pw::Object>(pw::makeRef<cPen>()); }};
}  // namespace

pw::Ref<cPen> cPen::Clone() { return cloneAs<cPen>(&gdip::clonePen); }

int32_t cPen::CreateFromColor(const pw::Ref<cColor>& Color, const pw::Variant& Width)
{
    if (!Color) {
        Dispose();
        return keep(qoInvalidParameter);
    }
    return CreateFromColorN(Color->GetValue(), Width);
}

int32_t cPen::CreateFromColorN(int32_t Color, const pw::Variant& Width)
{
    Dispose();
    NativeHandle pen = 0;
    const gdip::Status s = gdip::createPen1(uint32_t(Color), optionalArg<float>(Width, 1), gdip::Unit::World, pen);
    return adopt(pen, s);
}

float cPen::Width()
{
    float width = 0;
    return keep(gdip::getPenWidth(handle(), width)) == qoOk ? width : 0;
}

void cPen::LetWidth(float value) { keep(gdip::setPenWidth(handle(), value)); }

const pw::MemberTable* cPen::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&cPen::Clone))
                               .method("CreateFromColor", member(&cPen::CreateFromColor))
                               .method("CreateFromColorN", member(&cPen::CreateFromColorN))
                               .method("Dispose", member<cPen>(&NativeWrapper::Dispose))
                               .method("GetLastStatus", member<cPen>(&NativeWrapper::GetLastStatus))
                               .get("Width", member(&cPen::Width))
                               .let("Width", member(&cPen::LetWidth))
                               .get("Native", member<cPen>(&NativeWrapper::Native))
                               .method("IsAvailable", member<cPen>(&NativeWrapper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
