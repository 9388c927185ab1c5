/*
 * Supplies the button kind: its registry entry, its copying and comparison, and its designer
 * hooks. The data common to the framed kinds sits in the object base reached through WsObject(),
 * while the aggregation flag sits beside it in the button, so copying and comparing deal with the
 * two separately. For a rename, PlAfterLoad offers the row, PlPropertyValidate can refuse the new
 * text, and PlPropertyChanged passes a renamed copy to the designer.
 */
#include "sheetcraft/kinds/Button.h"

#include "sheetcraft/kinds/HookArgs.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/KindRegistry.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/WsObjectMembers.h"
#include "sheetcraft/model/pPropChanges.h"

namespace sheetcraft {

namespace {
void describeButton(IWSObject& object, KindFields& out)
{
    // The cast is to a reference, so an object that is no Button throws std::bad_cast here instead
    // of being described wrongly.
    out.flag("aggregated", dynamic_cast<Button&>(object).IsChildrenAggregated());
}

const KindRegistration buttonKind{
    {.name = "Button", .make = makeKind<Button>, .oldLayoutCode = qoIWSButton, .describe = describeButton}};
}  // namespace

Button::Button() : FramedKind(qoIWSButton) {}

Button::~Button() = default;

int32_t Button::TypeAccept() { return qoIWSText | qoIWSPicture; }

void Button::Rebirth(const pw::Ref<Button>& r)
{
    if (!r) return;
    isChildrenAggregated_ = r->isChildrenAggregated_;
    // Both buttons hold the same base afterwards, so a later change to it through one shows in the
    // other; Clone avoids this by taking a copy of the base.
    SetWsObject(r->WsObject());
}

pw::Ref<IWSObject> Button::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<IWSObject>(*this);
    auto copy = pw::makeRef<Button>();
    // takeBaseCopyOf brings over only the base, so the flag has to be copied by hand, as would any
    // field added to this class.
    copy->isChildrenAggregated_ = isChildrenAggregated_;
    copy->takeBaseCopyOf(*this);
    return copy;
}

void Button::Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts)
{
    if (!r) return;
    auto other = pw::refCast<Button>(r);
    // The flag counts as style: a call for the content part alone leaves it as it was. The test of
    // rebirthParts must come first, since it does the common copying and its false result keeps a
    // null other from being dereferenced.
    if (rebirthParts(r, lParts, bool(other)) && (lParts & qoWOCPartStyle))
        isChildrenAggregated_ = other->isChildrenAggregated_;
}

pw::Ref<pPropChanges> Button::CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat)
{
    auto other = pw::refCast<Button>(oWsObj);
    if (!other) pw::raise(pw::err::kTypeMismatch, QStringLiteral("Button.CompareChanges"));
    auto set = pw::makeRef<pPropChanges>();
    // The set names the button, not its base, as the changed object, though most of its entries
    // come from the base's own comparison.
    set->SetWsObj(pw::Ref<IWSObject>(this));
    set->Add2(WsObject()->CompareChanges(other->WsObject(), bOnlyFormat));
    // The flag is compared whatever bOnlyFormat says; this button's value goes first, the other's
    // second.
    modUnDoReDoFuncs::AddPropChange(set, QStringLiteral("IsChildrenAggregated"), 2, isChildrenAggregated_,
                                    other->isChildrenAggregated_);
    return set;
}

void Button::DrawOnUI(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oLy, int32_t lEditMode)
{
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    if (lEditMode == qoView) layer.Macros(layerdeck::qoMAWMouseDown, false)->ActAsButton(-1, -1);
}

void Button::AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy)
{
    IDesigner& ui = hooks::designer(oUI);
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    // This holds in every edit mode, unlike the focus rule on the next line.
    if (isChildrenAggregated_) layer.LetCanHittestChildren(false);
    if (ui.EditMode() == qoView) layer.LetCanGetFocus(false);
}

void Button::PlAfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oPl)
{
    hooks::addRow(hooks::grid(oPl), hooks::kNameRow, qoPTString, QStringLiteral("该对象的名称"), hooks::kMiscCategory,
                  Name());
}

void Button::PlPropertyValidate(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&,
                                const pw::Ref<pw::Object>& property, const pw::Variant&, const pw::Variant& newValue,
                                bool& Cancel)
{
    // A new name "a|b" sets Cancel and "ab" clears it; for other rows Cancel stays as it came in.
    if (hooks::node(property).Name() == hooks::kNameRow) Cancel = newValue.toString().contains(u'|');
}

void Button::PlPropertyChanged(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                               const pw::Ref<pw::Object>& property)
{
    hooks::applyRename(oUI, oLy, property, *this);
}

QString Button::ClassName() { return QStringLiteral("Sheetcraft.Button"); }

const pw::MemberTable* Button::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(iwsObjectMembers<Button>()
                               .get("IsChildrenAggregated", member(&Button::IsChildrenAggregated))
                               .let("IsChildrenAggregated", member(&Button::LetIsChildrenAggregated)));
    return &table;
}

}  // namespace sheetcraft
