#pragma once
// The background-music list of the music window: a fixed number of rows
// that each hold one audio file, and a play bar with previous, play/pause,
// next, stop, add, delete and mute buttons, a volume slider and the
// play-mode label. It draws itself on layers of the window's work space,
// receives their events, and drives the window's media player through the
// play list, which decides the order.
//
// The list outlives its window: the application state holds it and stores
// it in the state file ("Pagewright.cMusicList"). Each build of the window
// calls Init, which makes a new set of layers around the same rows, volume
// and play list.
//
// Stored paths are absolute, or relative to the users folder; only a local
// absolute path names a file, and a relative one that would leave the
// users folder names none.

#include "pagewright/media/PlayList.h"
#include "pagewright/winlib/LayerSinkerBase.h"

#include "interfaces/Persistence.h"
#include "platform/media/MediaPlayer.h"
#include "platform/Timer.h"

#include <QString>
#include <QStringList>

#include <array>

namespace pagewright {

class cMusicList : public LayerSinkerBase, public virtual pw::IStreamPersistence {
public:
    // The largest number of rows a stored list may claim.
    static constexpr int32_t kMaxStoredRows = 1000;
    // The rows of the music window's list, which a list never built gets
    // when files are added to it.
    static constexpr int32_t kDefaultRows = 9;

    cMusicList();
    explicit cMusicList(PlayList::RandomSource random);
    ~cMusicList() override;

    // Builds the layers on oParent. A list without rows gets
    // lHeight / lRowHeight of them.
    void Init(const LayerRef& oParent, int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight,
              int32_t lRowHeight, const pw::Ref<pw::media::MediaPlayer>& player, const pw::Ref<pw::Timer>& timer);
    // Lets go of the player, the timer and the layers (the window unloads).
    void ReleasePlayer();
    // The program's last dialog folder, shared with the shell's choosers.
    void setLastDialogFolder(QString* folder) { lastDialogFolder_ = folder; }

    int32_t RowCount() const { return rowCount_; }
    const QStringList& FilePaths() const { return filePaths_; }
    int32_t Volume() const { return volume_; }
    // Kept within 0..100; a built list moves its thumb there and the
    // player follows.
    void LetVolume(int32_t value);
    bool IsMuted() const { return isMuted_; }
    int16_t SelectedRow() const { return selectedRow_; }
    bool IsClosingPlayer() const { return isClosingPlayer_; }
    PlayList& playList() { return *playList_; }
    const pw::Ref<pw::media::MediaPlayer>& player() const { return player_; }

    // The layers of the newest build.
    enum Control { Prev, Play, Next, Stop, Add, Del, Mute, Track, Thumb, ModeLabel, ControlCount };
    LayerRef listLayer() const { return list_; }
    LayerRef playBar() const { return playBar_; }
    LayerRef row(int32_t i) const;
    LayerRef control(Control c) const { return controls_[c]; }
    // The play button's pressed state (its radio state).
    bool playPressed() const;
    // Puts the files (absolute, or relative to the users folder) into the
    // first empty rows, as many as there are; the others are left out.
    void AddFiles(const QStringList& paths);
    // The text a row shows (empty for an empty row).
    QString rowText(int32_t i) const;

    // The path a stored one opens: absolute paths as they are, relative
    // ones inside the users folder; empty when it names no local file.
    static QString ResolvePath(const QString& stored);

    // Player and timer notices.
    void PlayerStatusChange();
    void TimerTick();

    // Layer events.
    void BeforeLayout(const LayerRef& oSender, const GdiRef&, const PlusRef&, int32_t&) override;
    void DblClick(const LayerRef& oSender, int32_t, int32_t) override;
    void MouseUp(const LayerRef& oSender, int16_t Button, int16_t Shift, int32_t X, int32_t Y) override;
    void AfterDrag(const LayerRef& oSender, int32_t, int32_t) override;
    void Draging(const LayerRef& oSender, int32_t, int32_t) override;
    void GotFocus(const LayerRef& oSender, const LayerRef&) override;

    QString ClassName() override;
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op) override;

private:
    void ClosePlayer();
    void PlaceSlider();
    // The thumb's travel between its move limits, which maps to 0..100.
    int32_t sliderTravel() const;
    void ApplyVolume();
    void recordFill(int32_t width);
    void recordModeLabel(bool replace);
    void setPlayPressed(bool pressed);
    // Opens the row's file when it exists; false (nothing opened) otherwise.
    bool startRow(int32_t i);
    void addFiles();
    void deleteSelected();
    void moveRow(const LayerRef& dragged);
    void layoutAll();
    bool isRow(const LayerRef& layer) const;

    int32_t rowCount_ = 0;
    QStringList filePaths_;
    int32_t volume_ = 0;
    bool isMuted_ = false;
    int16_t selectedRow_ = 0;
    bool isClosingPlayer_ = false;
    int32_t listWidth_ = 0, listHeight_ = 0, rowHeight_ = 0;
    pw::Ref<PlayList> playList_;
    pw::Ref<pw::media::MediaPlayer> player_;
    pw::Ref<pw::Timer> timer_;
    int playerCookie_ = 0, timerCookie_ = 0;
    QString* lastDialogFolder_ = nullptr;
    QString ownLastDialogFolder_;
    LayerRef list_, playBar_;
    std::array<LayerRef, ControlCount> controls_;
};

}  // namespace pagewright
