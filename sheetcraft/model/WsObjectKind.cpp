/*
 * Joins a kind to the inner object that holds its common fields. The inner object is made on first
 * demand or handed in, and a child list that comes with one handed in is claimed for the kind.
 * That owner pointer is uncounted, so it is withdrawn before the inner object is replaced or the
 * kind ends.
 */
#include "sheetcraft/model/WsObjectKind.h"

#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/pPropChanges.h"

namespace sheetcraft {

WsObjectKind::~WsObjectKind()
{
    if (!inner_) return;
    if (const pw::Ref<WsObjects> list = inner_->existingChildren()) list->disown(this);
}

WsObjectCore& WsObjectKind::core()
{
    if (!inner_) {
        inner_ = pw::makeRef<WsObjectCore>();
        inner_->SetType(kindCode_);
        styleNewCore(*inner_);
    }
    return *inner_;
}

void WsObjectKind::SetWsObject(pw::Ref<WsObjectCore> inner)
{
    // The old list may live on through other references, so it must stop naming this kind first.
    if (inner_)
        if (const pw::Ref<WsObjects> list = inner_->existingChildren()) list->disown(this);
    inner_ = std::move(inner);
    // The kind stands in the lists, so it owns the inner object's list.
    if (inner_)
        if (const pw::Ref<WsObjects> list = inner_->existingChildren()) list->claim(this, inner_.get());
}

pw::Ref<WsObjects> WsObjectKind::existingChildren() { return inner_ ? inner_->existingChildren() : nullptr; }

bool WsObjectKind::ApplyChanges(const pw::Ref<pPropChanges>& tPcs)
{
    return modUnDoReDoFuncs::ApplyPropChanges(pw::Ref<pw::Object>(this), tPcs);
}

bool WsObjectKind::CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs)
{
    return modUnDoReDoFuncs::CancelPropChanges(pw::Ref<pw::Object>(this), tPcs);
}

}  // namespace sheetcraft
