// Links: following the link of a clicked object in view mode.

#include "sheetcraft/designer/UI.h"

#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/SuperLink.h"

namespace sheetcraft {

void UI::LaunchClickedLink(int32_t Shift)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    const pw::Ref<layerdeck::qoLayer> layer = ws ? ws->MouseLayer() : pw::Ref<layerdeck::qoLayer>();
    if (!layer || layer->TagLong() != 0 || s_.editMode != qoView) return;
    const pw::Variant tag = layer->TagVariant();
    const pw::Ref<IWSObject> object = tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : pw::Ref<IWSObject>();
    if (!object) return;
    const pw::Ref<UI> self(this);
    if (s_.isPreplay && object->GetType() == qoIWSText)
        if (const pw::Ref<Text> text = pw::refCast<Text>(object->Object()); text && text->IsTag()) {
            raiseEvent("LaunchATag", {pw::Variant(pw::Ref<pw::Object>(object)), pw::Variant(text->GetText())});
            return;
        }
    const pw::Ref<SuperLink> link = object->SuperLink();
    const int32_t action = link ? link->Action() : qoSLANone;
    switch (action) {
        case qoSLAClose:
        case qoSLANewPage:
        case qoSLAPreplay:
            raiseEvent("LaunchALink",
                       {pw::Variant(Shift), pw::Variant(pw::Ref<pw::Object>(object)), pw::Variant(action), QString()});
            break;
        default: break;
    }
}

}  // namespace sheetcraft
