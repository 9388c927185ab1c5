// The list reader's step for the older layout, where buttons, groups and hot
// areas were stored as texts carrying their kind code.

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/WsObjects.h"

namespace sheetcraft {

pw::Ref<IWSObject> convertOldLayout(const pw::Ref<IWSObject>& read)
{
    auto text = pw::refCast<Text>(read);
    if (!text) return read;
    pw::Ref<WsObjectKind> kind;
    switch (text->GetType()) {
        case qoIWSButton: kind = pw::makeRef<Button>(); break;
        case qoIWCombination: kind = pw::makeRef<Combination>(); break;
        case qoIWSHotArea: kind = pw::makeRef<HotArea>(); break;
        default: return read;
    }
    kind->SetWsObject(text->WsObject());
    return pw::refCast<IWSObject>(kind);
}

}  // namespace sheetcraft
