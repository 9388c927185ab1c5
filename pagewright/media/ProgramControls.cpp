#include "pagewright/media/ProgramControls.h"

#include "pagewright/media/AnimationLayerPlayers.h"
#include "pagewright/media/ucFlashPlayer.h"
#include "pagewright/media/ucPPTPlayer.h"
#include "pagewright/media/ucWsControlPlayer.h"

#include "platform/controls/ControlRegistry.h"

namespace pagewright {

void registerProgramControls()
{
    static const bool registered = [] {
        pw::controls::ControlRegistry::add(userControlEntry<ucFlashPlayer>(
            QStringLiteral("Sheetcraft"), QStringLiteral("ucFlashPlayer"), QStringLiteral("Flash 播放器")));
        pw::controls::ControlRegistry::add(userControlEntry<ucPPTPlayer>(
            QStringLiteral("Sheetcraft"), QStringLiteral("ucPPTPlayer"), QStringLiteral("演示文稿播放器")));
        pw::controls::ControlRegistry::add(userControlEntry<ucWsControlPlayer>(
            QStringLiteral("Sheetcraft"), QStringLiteral("ucWsControlPlayer"), QStringLiteral("文档播放器")));
        // The players of animation layers.
        pw::controls::ControlRegistry::add(
            userControlEntry<qoGif>(QStringLiteral("Sheetcraft"), QStringLiteral("qoGif"), QStringLiteral("GIF 动画层")));
        pw::controls::ControlRegistry::add(userControlEntry<qoFlash>(
            QStringLiteral("Sheetcraft"), QStringLiteral("qoFlash"), QStringLiteral("Flash 动画层")));
        return true;
    }();
    (void)registered;
}

}  // namespace pagewright
