#include "pagewright/winlib/mSkinner.h"

#include "platform/skin/SkinManager.h"

namespace pagewright::mSkinner {

bool SkinEnabled = false;

pw::skin::SkinManager& Manager()
{
    static pw::skin::SkinManager manager;
    return manager;
}

int32_t AttachSkin(QWidget* form)
{
    Manager().setEnabled(SkinEnabled);
    return Manager().AttachSkin(form);
}

int32_t DetachSkin(QWidget* form)
{
    Manager().setEnabled(SkinEnabled);
    return Manager().DetachSkin(form);
}

}  // namespace pagewright::mSkinner
