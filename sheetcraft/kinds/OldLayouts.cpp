// The list reader's step for the older layout, where some kinds (buttons,
// groups, hot areas) were stored as texts carrying their kind code; each
// kind's registration names the code it was stored under.

#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/KindRegistry.h"
#include "sheetcraft/model/WsObjects.h"

#include "platform/CastCache.h"

namespace sheetcraft {

pw::Ref<IWSObject> convertOldLayout(pw::Ref<IWSObject> read)
{
    Text* const text = pw::cachedCast<Text>(read.get());
    if (!text) return read;
    const int32_t code = text->GetType();
    for (const KindEntry& entry : registeredKinds()) {
        if (entry.oldLayoutCode == 0 || entry.oldLayoutCode != code) continue;
        auto kind = pw::refCast<WsObjectKind>(entry.make());
        if (!kind) return read;
        kind->SetWsObject(text->WsObject());
        return pw::refCast<IWSObject>(kind);
    }
    return read;
}

}  // namespace sheetcraft
