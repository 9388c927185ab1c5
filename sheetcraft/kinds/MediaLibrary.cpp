#include "sheetcraft/kinds/MediaLibrary.h"

#include "keelbase/runtime/ClassLoader.h"
#include "platform/controls/ControlRegistry.h"

namespace sheetcraft {

pw::media::IMediaPlayers* mediaPlayers(bool load)
{
    return keelbase::libraryObjectAs<pw::media::IMediaPlayers>(QString::fromUtf16(pw::media::kLibraryFile),
                                                                QString::fromUtf16(pw::media::kClassName), load);
}

pw::Ref<pw::media::MediaPlayer> newMediaPlayer(QWidget* parent, const QString& name)
{
    pw::media::IMediaPlayers* players = mediaPlayers();
    return players ? players->newPlayer(parent, name) : nullptr;
}

namespace {

const pw::controls::ControlRegistration registration(pw::controls::insertable([] {
    pw::controls::ControlEntry e;
    e.progId = QStringLiteral("WMPlayer.OCX.7");
    e.library = QStringLiteral("WMPlayer");
    e.className = QStringLiteral("OCX");
    e.description = QStringLiteral("媒体播放器");
    e.make = [](QWidget* parent, const QString& name) -> pw::Ref<pw::controls::IControl> {
        return newMediaPlayer(parent, name);
    };
    return e;
}(), pw::controls::tileIcon(QStringLiteral("▶"), 0xC62828)));

}  // namespace

}  // namespace sheetcraft
