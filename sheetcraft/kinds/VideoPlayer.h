#pragma once
// The video player: the player the designer makes for a video object in
// view mode, over the media-player control and a timer control the host
// made for it. It plays the object's file and keeps the media player
// fitted to its frame with a 100 ms tick. Not made by name.

#include "sheetcraft/Api.h"
#include "sheetcraft/kinds/IWSPlayer.h"

#include <QString>

namespace pw::controls {
class TimerControl;
}
namespace pw::media {
class MediaPlayer;
}

namespace sheetcraft {

class SHEETCRAFT_API pVideoPlayer : public IWSPlayerInterface {
public:
    ~pVideoPlayer() override;

    // Library-internal: keeps both and starts the timer (100 ms).
    void Init(const pw::Ref<pw::media::MediaPlayer>& player, const pw::Ref<pw::controls::TimerControl>& timer);
    // Opens sFile: in Storage mode an absolute name must exist, and any
    // other is a package item written into the private temporary folder
    // (nothing loads when it cannot be); in File and Url modes the name is
    // handed over unchanged. Then fits the player to its frame.
    void LoadFile(const pw::Ref<pw::Object>& oUI, const QString& sFile);
    // Closes the player, stops and drops the timer and the layer; a later
    // tick does nothing. Removing the controls is the designer's.
    void Unload() override;
    // The fitting tick: the player back to its frame's size less one when
    // either side differs.
    void Fit();
    QString LastPath() const { return lastPath_; }

    // The object's Url value; the last five arguments carry nothing.
    void LoadFile(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& o, int32_t lhWnd, int32_t lX, int32_t Ly,
                  int32_t lWidth, int32_t lHeight) override;
    // The frame to that rectangle, the player at (0, 0) one pixel smaller.
    void Move(const pw::Variant& lLeft, const pw::Variant& lTop, const pw::Variant& lWidth,
              const pw::Variant& lHeight) override;
    // The frame's Visible.
    bool Visible() override;
    void LetVisible(bool value) override;
    pw::Ref<layerdeck::qoLayer> Layer() override;
    void SetLayer(const pw::Ref<layerdeck::qoLayer>& value) override;

private:
    pw::Ref<pw::media::MediaPlayer> player_;
    pw::Ref<pw::controls::TimerControl> timer_;
    int timerCookie_ = 0;
    pw::Ref<layerdeck::qoLayer> layer_;
    QString lastPath_;
};

}  // namespace sheetcraft
