/*
 * Makes and frees the GDI pen behind cGDIPen. Create and CreateIt both end in make, which deletes
 * the held pen before asking GDI for another, so one object owns at most one handle. The status
 * tells how the last make or Dispose ended.
 */
#include "paintwell/gdi/cGDIPen.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/Gdi.h"

namespace paintwell {

namespace {
const pw::ClassRegistration penClass{kLibraryName, "cGDIPen",
                                     [] { return pw::Ref<pw::Object>(pw::makeRef<cGDIPen>()); }};
}  // namespace

cGDIPen::~cGDIPen() { Dispose(); }

int32_t cGDIPen::Create(const pw::Variant& lPenStyle, const pw::Variant& crColor, const pw::Variant& lWidth)
{
    return make(optionalArg<int32_t>(lPenStyle, 0), optionalArg<int32_t>(crColor, 0), optionalArg<int32_t>(lWidth, 1));
}

int32_t cGDIPen::CreateIt() { return make(style_, color_, width_); }

// The values come by value because Dispose resets the members CreateIt reads them from: a stored
// style 1 and width 3 would otherwise turn into 0 and 1 before the pen is made.
int32_t cGDIPen::make(int32_t style, int32_t color, int32_t width)
{
    Dispose();
    // Refused after Dispose, so the earlier pen is gone and the stored values are back at 0, 0 and
    // 1.
    if (style == pw::gdi::PS_NULL) return status_ = 1;
    pen_ = pw::gdi::createPen(style, width, uint32_t(color));
    status_ = pen_ ? 0 : 1;
    // Stored even when GDI gave no pen, so that CreateIt can try the same values again.
    style_ = style;
    color_ = color;
    width_ = width;
    return status_;
}

// On an empty pen this just resets the fields. Zeroing pen_ keeps a second call, or the
// destructor, from deleting the handle twice.
void cGDIPen::Dispose()
{
    if (pen_) pw::gdi::deleteObject(pen_);
    pen_ = 0;
    status_ = 2;
    style_ = 0;
    color_ = 0;
    width_ = 1;
}

const pw::MemberTable* cGDIPen::memberTable() const
{
    using pw::bind::member;
    using P = cGDIPen;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("Clone", member(&P::Clone))
                                                                 .method("Create", member(&P::Create))
                                                                 .method("CreateIt", member(&P::CreateIt))
                                                                 .method("Dispose", member(&P::Dispose))
                                                                 .get("Color", member(&P::Color))
                                                                 .let("Color", member(&P::LetColor))
                                                                 .get("PenStyle", member(&P::PenStyle))
                                                                 .let("PenStyle", member(&P::LetPenStyle))
                                                                 .get("Width", member(&P::Width))
                                                                 .let("Width", member(&P::LetWidth))
                                                                 .method("GetLastStatus", member(&P::GetLastStatus))
                                                                 .get("Native", member(&P::Native))
                                                                 .method("IsAvailable", member(&P::IsAvailable)));
    return &table;
}

}  // namespace paintwell
