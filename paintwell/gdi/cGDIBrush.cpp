#include "paintwell/gdi/cGDIBrush.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/Gdi.h"

namespace paintwell {

namespace {
const pw::ClassRegistration brushClass{kLibraryName, "cGDIBrush",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<cGDIBrush>()); }};
}  // namespace

cGDIBrush::~cGDIBrush() { Dispose(); }

void cGDIBrush::Dispose()
{
    if (brush_) pw::gdi::deleteObject(brush_);
    brush_ = 0;
    status_ = 2;
}

void cGDIBrush::SetNative(uint32_t brush, int32_t status)
{
    Dispose();
    brush_ = brush;
    status_ = status;
}

const pw::MemberTable* cGDIBrush::memberTable() const
{
    using pw::bind::member;
    using B = cGDIBrush;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("Clone", member(&B::Clone))
                                                                 .method("GetLastStatus", member(&B::GetLastStatus))
                                                                 .method("GetType", member(&B::GetType))
                                                                 .get("Native", member(&B::Native))
                                                                 .method("Dispose", member(&B::Dispose))
                                                                 .method("IsAvailable", member(&B::IsAvailable)));
    return &table;
}

}  // namespace paintwell
