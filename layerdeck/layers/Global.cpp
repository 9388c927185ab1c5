/*
 * Offers background filling, label drawing, label creation and cursor loading through one class
 * without data of its own. The calls forward to the drawing functions, qoLabel or the cursor
 * module, and the member table binds the same methods by name. The effect of Load is process-wide,
 * not tied to the instance.
 */
#include "layerdeck/layers/Global.h"

#include "layerdeck/layers/LibraryCursors.h"
#include "layerdeck/layers/modDrawFuncs.h"
#include "layerdeck/layers/qoLabel.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

PW_CLASS_ENTRY("Layerdeck")

namespace layerdeck {

namespace {
const pw::ClassRegistration globalClass{kLibraryName, "Global",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<Global>()); }};
}  // namespace

void Global::DrawItemBackGround(int32_t lHdc, int32_t X, int32_t Y, int32_t lWidth, int32_t lHeight, int32_t lBackColor)
{
    modDrawFuncs::FillSolidRect(lHdc, X, Y, lWidth, lHeight, modDrawFuncs::TranslateColor(lBackColor));
}

void Global::DrawLabel(int32_t lHdc, int32_t X, int32_t Y, const pw::Ref<qoLabel>& tLb, bool bIsNt)
{
    // No label draws nothing; the test must precede the dereference.
    if (tLb) modDrawFuncs::DrawLabel(lHdc, X, Y, *tLb, bIsNt);
}

pw::Ref<qoLabel> Global::NewLabel(const pw::Variant& oLb)
{
    auto label = pw::makeRef<qoLabel>();
    label->InitLabel(oLb);
    return label;
}

void Global::Load() { LoadLibraryCursors(); }

const pw::MemberTable* Global::memberTable() const
{
    using pw::bind::member;
    // Built at the first call and shared by every instance; being static, the returned pointer
    // outlives the object asked.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("DrawItemBackGround", member(&Global::DrawItemBackGround))
                               .method("DrawLabel", member(&Global::DrawLabel))
                               .method("NewLabel", member(&Global::NewLabel))
                               .method("Load", member(&Global::Load)));
    return &table;
}

}  // namespace layerdeck
