/*
 * Plays a video object's file in a media player that sits inside a frame control, and keeps the
 * player fitted to that frame. Init comes first, since it supplies the player and starts the timer
 * whose ticks call Fit. Loading by object is reduced to loading by name, which turns a package
 * item into a file before the player gets it. Position and visibility belong to the frame, so they
 * are reached through the player's container. Unload drops the references, and the methods test
 * for that.
 */
#include "sheetcraft/kinds/VideoPlayer.h"

#include "layerdeck/layers/qoLayer.h"
#include "platform/controls/Kinds.h"
#include "platform/media/MediaPlayer.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/ItemFiles.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/Url.h"

#include <QFileInfo>

namespace sheetcraft {

namespace {

// Gives null both without a player and when its container is no windowed control, so callers need
// a single test.
pw::Ref<pw::controls::WindowedControl> frameOf(const pw::Ref<pw::media::MediaPlayer>& player)
{
    return player ? pw::refCast<pw::controls::WindowedControl>(player->Container()) : nullptr;
}

}  // namespace

pVideoPlayer::~pVideoPlayer()
{
    // The timer is shared with the host and may live longer than this object, so the handler is
    // taken off it here.
    if (timer_) timer_->eventSource().disconnect(timerCookie_);
}

void pVideoPlayer::Init(const pw::Ref<pw::media::MediaPlayer>& player, const pw::Ref<pw::controls::TimerControl>& timer)
{
    player_ = player;
    timer_ = timer;
    // Without a timer the video still plays, but it is fitted only by LoadFile and Move.
    if (!timer_) return;
    // A strong reference in the handler would close a circle, because this object holds the timer
    // and the timer holds the handler.
    pw::WeakRef<pVideoPlayer> weak(this);
    timerCookie_ = timer_->eventSource().connect([weak](const QString& event, pw::Args&) {
        if (event != QLatin1String("Timer")) return;
        if (const pw::Ref<pVideoPlayer> self = weak.lock()) self->Fit();
    });
    timer_->LetInterval(100);
    timer_->LetEnabled(true);
}

void pVideoPlayer::LoadFile(const pw::Ref<pw::Object>& oUI, const QString& sFile)
{
    QString name = sFile;
    const pw::Ref<IDesigner> ui = pw::refCast<IDesigner>(oUI);
    const pw::Ref<Page> page = ui ? ui->Page() : nullptr;
    const pw::Ref<DataProvider> provider = page ? page->DataProvider() : nullptr;
    if (provider && provider->Mode() == qoDataPvStorage) {
        if (isAbsoluteLocation(name)) {
            if (!QFileInfo::exists(name)) return;
        } else {
            name = packageItemFile(provider->Storage(), name);
            if (name.isEmpty()) return;  // nothing written, nothing played
        }
    }
    if (!player_) return;
    player_->LetURL(name);
    // In Storage mode this is the written file's path for a package item, not the item's name.
    lastPath_ = name;
    Fit();
}

void pVideoPlayer::Unload()
{
    if (player_) player_->close();
    if (timer_) {
        timer_->LetEnabled(false);
        timer_->eventSource().disconnect(timerCookie_);
        // Clearing the timer keeps the destructor from disconnecting the same cookie again.
        timer_ = {};
    }
    layer_ = {};
    player_ = {};
}

void pVideoPlayer::Fit()
{
    const pw::Ref<pw::controls::WindowedControl> frame = frameOf(player_);
    if (!frame) return;
    // A frame of 320 by 240 gives a player of 319 by 239; a frame side of 0 gives -1 and ends the
    // tick below.
    const int32_t width = frame->Width() - 1, height = frame->Height() - 1;
    if (width < 0 || height < 0) return;
    // The comparison spares the player a move on every tick while the size is right.
    if (player_->Width() != width || player_->Height() != height)
        player_->Move(0, 0, pw::Variant(width), pw::Variant(height));
}

void pVideoPlayer::LoadFile(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& o, int32_t, int32_t, int32_t,
                            int32_t, int32_t)
{
    const pw::Ref<IWSObject> object = pw::refCast<IWSObject>(o);
    const pw::Ref<sheetcraft::Url> url = object ? object->Url() : nullptr;
    LoadFile(oUI, url ? url->value() : QString());
}

void pVideoPlayer::Move(const pw::Variant& lLeft, const pw::Variant& lTop, const pw::Variant& lWidth,
                        const pw::Variant& lHeight)
{
    const pw::Ref<pw::controls::WindowedControl> frame = frameOf(player_);
    if (!frame) return;
    const int32_t width = lWidth.toLong(), height = lHeight.toLong();
    frame->Move(lLeft.toLong(), lTop.toLong(), pw::Variant(width), pw::Variant(height));
    // A side of 0 is held at 0 here instead of becoming -1.
    player_->Move(0, 0, pw::Variant(std::max(width - 1, 0)), pw::Variant(std::max(height - 1, 0)));
}

bool pVideoPlayer::Visible()
{
    const pw::Ref<pw::controls::WindowedControl> frame = frameOf(player_);
    return frame && frame->Visible();
}

void pVideoPlayer::LetVisible(bool value)
{
    if (const pw::Ref<pw::controls::WindowedControl> frame = frameOf(player_)) frame->LetVisible(value);
}

pw::Ref<layerdeck::qoLayer> pVideoPlayer::Layer() { return layer_; }

void pVideoPlayer::SetLayer(const pw::Ref<layerdeck::qoLayer>& value) { layer_ = value; }

}  // namespace sheetcraft
