/*
 * Records property changes, replays them on a target object in either direction, and copies chosen
 * groups of properties between two objects. AddPropChange drops changes that change nothing;
 * ApplyPropChanges then writes the new values first to last, and CancelPropChanges the old ones
 * last to first. A record can also hold a whole nested set, which goes to that set's own object
 * instead of the target.
 */
#include "sheetcraft/model/pPropChanges.h"

#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"

#include "keelbase/core/ThreadState.h"
#include "layerdeck/layers/qoLayers.h"
#include "keelbase/core/VarTypeStatic.h"
#include "keelbase/core/modFuncs.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

namespace sheetcraft {

pPropChanges::pPropChanges() = default;

pPropChanges::~pPropChanges() = default;

void pPropChanges::Add2(const pw::Ref<pPropChanges>& oPropChanges)
{
    // The name "1" marks the record as nested for isNested. The set sits in NewValue and OldValue
    // stays empty, so applyRecord reads NewValue for cancelling too.
    Add(PropChange{QStringLiteral("1"), pw::Variant(oPropChanges), pw::Variant(), 4});
}

PropChange pPropChanges::Item(int32_t lIndex)
{
    if (lIndex < 0 || lIndex >= Count()) pw::raise(pw::err::kSubscriptOutOfRange, QStringLiteral("pPropChanges"));
    return records_[size_t(lIndex)];
}

namespace modUnDoReDoFuncs {

namespace {

// Same object (both Nothing too), or a Url or SuperLink that Equals the other.
bool sameReference(const pw::Variant& current, const pw::Variant& next)
{
    const pw::Ref<pw::Object> a = current.toObject(), b = next.toObject();
    if (a == b) return true;
    // Compared with Equals, so putting an equal but separate Url in place of the current one
    // records no change.
    if (auto url = pw::refCast<Url>(a)) return url->Equals(pw::refCast<Url>(b));
    if (auto link = pw::refCast<SuperLink>(a)) return link->Equals(pw::refCast<SuperLink>(b));
    return false;
}

bool isNested(const PropChange& record)
{
    // The name alone decides; Kind is not looked at.
    pw::Variant name(record.PropName);
    return keelbase::staticInstance<keelbase::VarTypeStatic>()->IsIntEx(name);
}

void applyRecord(pw::Object& target, const PropChange& record, bool cancel)
{
    if (isNested(record)) {
        auto nested = pw::refCast<pPropChanges>(record.NewValue.toObject());
        if (!nested || !nested->WsObj()) pw::raise(pw::err::kObjectNotSet, QStringLiteral("pPropChanges"));
        if (cancel)
            nested->WsObj()->CancelApplyChanges(nested);
        else
            nested->WsObj()->ApplyChanges(nested);
        return;
    }
    pw::Args args{cancel ? record.OldValue : record.NewValue};
    // Kind 4 holds an object reference and needs a property set; every other kind is assigned by
    // value.
    pw::invoke(target, record.PropName, record.Kind == 4 ? pw::kPropertySet : pw::kPropertyLet, args);
}

}  // namespace

void AddPropChange(pw::Ref<pPropChanges>& oSet, const QString& sPropName, int32_t lKind, const pw::Variant& vCurrent,
                   const pw::Variant& vNew)
{
    // Kind 0 compares as text and is stored as text below. A kind above 4 meets none of these
    // tests and is recorded even when nothing changed.
    if (lKind == 0 && vCurrent.toString() == vNew.toString()) return;
    if (lKind >= 1 && lKind <= 3 && keelbase::modFuncs::valuesEqual(vCurrent, vNew)) return;
    if (lKind < 0 && keelbase::modFuncs::valuesEqual(vCurrent, vNew)) return;
    if (lKind == 4 && sameReference(vCurrent, vNew)) return;
    if (lKind == 0)
        oSet->Add(PropChange{sPropName, pw::Variant(vNew.toString()), pw::Variant(vCurrent.toString()), lKind});
    else
        oSet->Add(PropChange{sPropName, vNew, vCurrent, lKind});
}

bool ApplyPropChanges(const pw::Ref<pw::Object>& oTarget, const pw::Ref<pPropChanges>& oSet)
{
    // False means there was nothing to apply; a failure raises instead. With records present
    // oTarget must be set, even if they are all nested, as it is dereferenced for each.
    if (!oSet || oSet->Count() == 0) return false;
    for (int32_t i = 0; i < oSet->Count(); ++i) applyRecord(*oTarget, oSet->Item(i), false);
    return true;
}

bool CancelPropChanges(const pw::Ref<pw::Object>& oTarget, const pw::Ref<pPropChanges>& oSet)
{
    if (!oSet || oSet->Count() == 0) return false;
    // Backwards, so that repeated changes of one property end at the first old value: after 10 to
    // 20 and 20 to 30, this writes 20, then 10. Going forwards would end at 20.
    for (int32_t i = oSet->Count() - 1; i >= 0; --i) applyRecord(*oTarget, oSet->Item(i), true);
    return true;
}

pw::Ref<layerdeck::qoLayer> FindLayerByName(const pw::Ref<layerdeck::qoLayer>& oLy, const QString& sName)
{
    if (!oLy) return {};
    // The starting layer itself is tried first, ignoring letter case, and wins over a child of the
    // same name.
    if (oLy->Name().compare(sName, Qt::CaseInsensitive) == 0) return oLy;
    return oLy->Children()->FindLayer(sName);
}

}  // namespace modUnDoReDoFuncs

void IWSObjectStatic::Rebirth(const pw::Ref<IWSObject>& oToRirth, const pw::Ref<IWSObject>& oVIA, int32_t lParts)
{
    // lParts is a set of bits tested one by one, so several groups can be copied in one call.
    if (!oToRirth || !oVIA) return;
    if (lParts & qoWOCPartSize) {
        oToRirth->LetWidth(oVIA->Width());
        oToRirth->LetHeight(oVIA->Height());
    }
    if (lParts & qoWOCPartPosition) {
        oToRirth->LetLeft(oVIA->Left());
        oToRirth->LetTop(oVIA->Top());
    }
    if (lParts & qoWOCPartStyle) {
        oToRirth->LetBackColor(oVIA->BackColor());
        oToRirth->LetBorderColor(oVIA->BorderColor());
        oToRirth->LetBorderWidth(oVIA->BorderWidth());
        oToRirth->LetBorderStyle(oVIA->BorderStyle());
    }
    // The target's own Url object takes over from the other through Rebirth; the reference itself
    // is not assigned. SuperLink is handled the same way.
    if (lParts & qoWOCPartContent) oToRirth->Url()->Rebirth(oVIA->Url());
    if (lParts & qoWOCPartSuperLink) oToRirth->SuperLink()->Rebirth(oVIA->SuperLink());
}

pw::Ref<IWSObjectStatic> iwsObjectStatic() { return keelbase::staticInstance<IWSObjectStatic>(); }

}  // namespace sheetcraft
