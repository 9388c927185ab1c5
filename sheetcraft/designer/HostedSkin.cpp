#include "sheetcraft/designer/HostedSkin.h"

#include "platform/skin/SkinManager.h"

namespace sheetcraft::hostedSkin {

bool SkinEnabled = false;

pw::skin::SkinManager& Manager()
{
    static pw::skin::SkinManager manager;
    return manager;
}

int32_t AttachSkin(QWidget* widget)
{
    Manager().setEnabled(SkinEnabled);
    return Manager().AttachSkin(widget);
}

}  // namespace sheetcraft::hostedSkin
