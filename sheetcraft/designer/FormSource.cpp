// What a form class written for a page reaches it through.

#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/qoLayers.h"
#include "sheetcraft/model/Enums.h"

namespace sheetcraft {

pw::Ref<IWSObject> UI::FindWsObjectByName(const pw::Ref<layerdeck::qoLayer>& oLyRoot, const QString& sName,
                                          int32_t lType)
{
    if (!oLyRoot) return {};
    for (const pw::Ref<layerdeck::qoLayer>& child : oLyRoot->Children()->snapshot()) {
        const pw::Variant tag = child->TagVariant();
        const pw::Ref<IWSObject> o = tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
        if (o && (lType == qoIWAll || o->GetType() == lType) && o->Name().compare(sName, Qt::CaseInsensitive) == 0)
            return o;
        if (pw::Ref<IWSObject> found = FindWsObjectByName(child, sName, lType)) return found;
    }
    return {};
}

}  // namespace sheetcraft
