#include "sheetcraft/model/WsObjectKind.h"

#include "sheetcraft/model/pPropChanges.h"

namespace sheetcraft {

WsObjectKind::WsObjectKind(int32_t kindCode) : inner_(pw::makeRef<WsObjectCore>()) { inner_->SetType(kindCode); }

bool WsObjectKind::ApplyChanges(const pw::Ref<pPropChanges>& tPcs)
{
    return modUnDoReDoFuncs::ApplyPropChanges(pw::Ref<pw::Object>(this), tPcs);
}

bool WsObjectKind::CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs)
{
    return modUnDoReDoFuncs::CancelPropChanges(pw::Ref<pw::Object>(this), tPcs);
}

}  // namespace sheetcraft
