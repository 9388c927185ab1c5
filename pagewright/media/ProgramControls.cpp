#include "pagewright/media/ProgramControls.h"

#include "pagewright/media/ucFlashPlayer.h"

#include "platform/controls/ControlRegistry.h"

namespace pagewright {

void registerProgramControls()
{
    static const bool registered = [] {
        pw::controls::ControlRegistry::add(userControlEntry<ucFlashPlayer>(
            QStringLiteral("Sheetcraft"), QStringLiteral("ucFlashPlayer"), QStringLiteral("Flash 播放器")));
        return true;
    }();
    (void)registered;
}

}  // namespace pagewright
