/*
 * Turns an OLE colour into a solid GDI brush and hands the handle to an inner cGDIBrush, which is
 * what fills are given. Create empties the inner brush, translates the colour and passes on the
 * new handle with its status. The status kept here describes this object's own last Create or
 * Dispose, even while the inner brush is shared.
 */
#include "paintwell/gdi/cGDISolidBrush.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "platform/ClassRegistry.h"
#include "platform/OleColor.h"
#include "platform/graphics/Gdi.h"

namespace paintwell {

namespace {
const pw::ClassRegistration solidBrushClass{kLibraryName, "cGDISolidBrush",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<cGDISolidBrush>()); }};
}  // namespace

// The inner brush exists from the start and SetBrush ignores null, so the other methods use brush_
// without a test.
cGDISolidBrush::cGDISolidBrush() : brush_(pw::makeRef<cGDIBrush>()) {}

int32_t cGDISolidBrush::Create(int32_t Color)
{
    Dispose();
    const std::optional<uint32_t> rgb = pw::translateOleColor(uint32_t(Color));
    // 0 stands for both failures, a colour that does not translate and a brush GDI did not make.
    const uint32_t brush = rgb ? pw::gdi::createSolidBrush(*rgb) : 0;
    status_ = brush ? 0 : 1;
    color_ = brush ? Color : 0;
    // The inner brush takes the handle together with the status; this class has no delete of its
    // own.
    brush_->SetNative(brush, status_);
    return status_;
}

// Acts on the inner brush, so another solid brush that shares it is affected as well.
void cGDISolidBrush::Dispose()
{
    brush_->Dispose();
    status_ = brush_->GetLastStatus();
    color_ = 0;
}

void cGDISolidBrush::SetBrush(const pw::Ref<cGDIBrush>& brush)
{
    if (brush) brush_ = brush;
}

const pw::MemberTable* cGDISolidBrush::memberTable() const
{
    using pw::bind::member;
    using B = cGDISolidBrush;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Brush", member(&B::Brush))
                                                                 .method("Clone", member(&B::Clone))
                                                                 .method("Create", member(&B::Create))
                                                                 .method("CreateIt", member(&B::CreateIt))
                                                                 .method("Dispose", member(&B::Dispose))
                                                                 .get("Color", member(&B::Color))
                                                                 .let("Color", member(&B::LetColor))
                                                                 .method("GetType", member(&B::GetType))
                                                                 .get("Native", member(&B::Native))
                                                                 .method("SetBrush", member(&B::SetBrush))
                                                                 .method("IsAvailable", member(&B::IsAvailable)));
    return &table;
}

}  // namespace paintwell
