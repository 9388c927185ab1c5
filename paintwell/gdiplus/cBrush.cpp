/*
 * Wraps native GDI+ brushes: cBrush owns a handle, and cSolidBrush works on one through its inner
 * cBrush. Native calls pass their status through keep, and a failure is answered with 0 or
 * nothing, so callers read the status to learn the cause. When cSolidBrush makes or clones a
 * brush, the inner cBrush takes the handle and status through fSetNative, and the solid brush
 * keeps the same status for itself. Colours cross into GDI+ as unsigned ARGB and come back as
 * signed numbers with the same bits.
 */
#include "paintwell/gdiplus/cBrush.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cColor.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipDraw.h"

namespace paintwell {

namespace gdip = pw::gdip;

// Pairs the kind a brush is tracked under with the function that frees its handle.
const NativeClass cBrush::kClass{kind::Brush, &gdip::deleteBrush};

namespace {
const pw::ClassRegistration brushClass{kLibraryName, "cBrush",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<cBrush>()); }};
const pw::ClassRegistration solidBrushClass{kLibraryName, "cSolidBrush",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<cSolidBrush>()); }};
}  // namespace

pw::Ref<cBrush> cBrush::Clone() { return cloneAs<cBrush>(&gdip::cloneBrush); }

int32_t cBrush::GetType()
{
    int32_t type = 0;
    // 0 is also the value for a solid colour brush, so only the status tells a failure from a
    // solid brush.
    return keep(gdip::getBrushType(handle(), type)) == qoOk ? type : 0;
}

const pw::MemberTable* cBrush::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&cBrush::Clone))
                               .method("GetLastStatus", member<cBrush>(&NativeWrapper::GetLastStatus))
                               .method("GetType", member(&cBrush::GetType))
                               .get("Native", member<cBrush>(&NativeWrapper::Native))
                               .method("Dispose", member<cBrush>(&NativeWrapper::Dispose))
                               .method("IsAvailable", member<cBrush>(&NativeWrapper::IsAvailable)));
    return &table;
}

pw::Ref<cSolidBrush> cSolidBrush::Clone()
{
    // Starts at 0, the value for no brush, so a failed clone has no stray handle to pass on.
    NativeHandle copy = 0;
    const int32_t status = keep(gdip::cloneBrush(handle(), copy));
    auto clone = pw::makeRef<cSolidBrush>();
    // The status goes to three places: this brush above, the clone's inner brush here and the
    // clone itself below. The clone can thus report the failure on its own.
    clone->inner()->fSetNative(copy, status);
    clone->keep(status);
    return clone;
}

int32_t cSolidBrush::Create(const pw::Ref<cColor>& Color)
{
    if (!Color) {
        // The old brush goes even when no colour is given, as it does in CreateN; the status is
        // kept after Dispose so that it is the last one recorded.
        Dispose();
        return keep(qoInvalidParameter);
    }
    return CreateN(Color->GetValue());
}

int32_t cSolidBrush::CreateN(int32_t Color)
{
    // Freed before the new brush is made, so a failed creation leaves the object empty rather than
    // with its former brush.
    Dispose();
    NativeHandle brush = 0;
    // The cast keeps the bits: -65536 becomes 0xFFFF0000, opaque red.
    const int32_t status = int32_t(gdip::createSolidFill(uint32_t(Color), brush));
    inner()->fSetNative(brush, status);
    return keep(status);
}

pw::Ref<cColor> cSolidBrush::Color()
{
    gdip::ARGB colour = 0;
    if (keep(gdip::getSolidFillColor(handle(), colour)) != qoOk) return {};
    // The object is a separate copy of the value; changing it does not recolour the brush until it
    // is given to LetColor.
    auto c = pw::makeRef<cColor>();
    c->SetValue(int32_t(colour));
    return c;
}

void cSolidBrush::LetColor(const pw::Ref<cColor>& value)
{
    if (!value) {
        // Unlike Create, a missing colour only records the status here; the brush and its colour
        // stay.
        keep(qoInvalidParameter);
        return;
    }
    LetColorN(value->GetValue());
}

int32_t cSolidBrush::ColorN()
{
    gdip::ARGB colour = 0;
    // 0 is also a valid colour, transparent black, so the status decides whether the answer
    // counts.
    return keep(gdip::getSolidFillColor(handle(), colour)) == qoOk ? int32_t(colour) : 0;
}

void cSolidBrush::LetColorN(int32_t value) { keep(gdip::setSolidFillColor(handle(), uint32_t(value))); }

// The given cBrush itself becomes the inner one, not a clone, so a later Create or Dispose here
// frees the native brush for its other holders too.
void cSolidBrush::SetBrush(const pw::Ref<cBrush>& value) { setInner(value ? value : pw::makeRef<cBrush>()); }

const pw::MemberTable* cSolidBrush::memberTable() const
{
    using pw::bind::member;
    // Color has both a let and a set entry leading to one setter, so either kind of assignment
    // works. GetLastStatus reports the solid brush's own status, not the inner brush's.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("Brush", member(&cSolidBrush::Brush))
                               .method("Clone", member(&cSolidBrush::Clone))
                               .method("Create", member(&cSolidBrush::Create))
                               .method("CreateN", member(&cSolidBrush::CreateN))
                               .method("Dispose", member<cSolidBrush>(&CompositeWrapper<cBrush>::Dispose))
                               .get("Color", member(&cSolidBrush::Color))
                               .let("Color", member(&cSolidBrush::LetColor))
                               .set("Color", member(&cSolidBrush::LetColor))
                               .get("ColorN", member(&cSolidBrush::ColorN))
                               .let("ColorN", member(&cSolidBrush::LetColorN))
                               .method("GetLastStatus", member<cSolidBrush>(&StatusKeeper::GetLastStatus))
                               .method("GetType", member(&cSolidBrush::GetType))
                               .get("Native", member<cSolidBrush>(&CompositeWrapper<cBrush>::Native))
                               .method("SetBrush", member(&cSolidBrush::SetBrush))
                               .method("IsAvailable", member<cSolidBrush>(&StatusKeeper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
