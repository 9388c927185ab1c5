#pragma once
// The background-music box: a small frameless window that shows the music
// list of the application state on a layered surface and holds the media
// player that plays it. The user never closes it, only hides it: each time
// it hides itself (another window of the program becomes active, or a
// close request while visible) it first writes the state file. The music
// list does the playing.
//
// Loading (the first show after creation or an unload) builds the surface
// once; later shows only make it visible. Unloading releases the surface,
// the player and the timer; the application state and its list live on.
// The shell shows it through its dialog seam, handing over the application
// state and access to the program's last dialog folder.

#include "pagewright/media/Application.h"
#include "pagewright/winlib/cWin.h"
#include "pagewright/winlib/ucShadow.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/Timer.h"
#include "platform/media/MediaPlayer.h"

#include <QDialog>

#include <memory>

namespace pw::window {
class AdoptedWidget;
class WidgetHost;
}  // namespace pw::window

namespace pagewright {

class frmMusic : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 290, kClientHeight = 260;
    static constexpr int32_t kGradientTop = 16771038, kGradientBottom = 15185556;

    frmMusic();
    ~frmMusic() override;

    // Loads the window when needed, then shows it: modeless, or modal
    // (returning when the window hides or unloads).
    void Show(const pw::Ref<Application>& app, QString* lastDialogFolder, bool modal);
    // Lets the next unload through without saving, and unloads.
    void Quit();
    // The close request ("query-unload"): saves, then hides a visible
    // window (it stays loaded) or unloads a hidden one. True when unloaded.
    bool RequestUnload();
    // Writes the application state; a failure is reported (see the .cpp).
    void SaveState();

    bool Loaded() const { return loaded_; }
    int BuildCount() const { return buildCount_; }
    int MouseLayoutCount() const { return mouseLayouts_; }
    pw::Ref<layerdeck::qoWorkSpace> WorkSpace() const { return m_Ws; }
    pw::Ref<cMusicList> MusicList() const { return app_ ? app_->MusicList() : nullptr; }
    pw::Ref<pw::media::MediaPlayer> Player() const { return player_; }
    pw::Ref<pw::Timer> TmrForPlayer() const { return timer_; }
    pw::Ref<cWin> Frame() const { return frame_; }
    // The picture box the surface is drawn on and takes the mouse in; null
    // while unloaded.
    QWidget* Pic() const;

    // For tests: the next save failure shows its message again.
    static void resetSaveFailureReport();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape is a close request too.
    void reject() override { close(); }
    void changeEvent(QEvent* event) override;

private:
    void Form_Load();
    void BuildContent();
    void Form_Unload();
    void Deactivated();

    pw::Ref<Application> app_;
    QString* lastDialogFolder_ = nullptr;
    bool loaded_ = false, quitting_ = false;
    int buildCount_ = 0, mouseLayouts_ = 0;
    std::shared_ptr<pw::window::AdoptedWidget> window_;
    std::shared_ptr<pw::window::WidgetHost> pic_;
    pw::Ref<layerdeck::qoWorkSpace> m_Ws;
    int wsCookie_ = 0;
    pw::Ref<cWin> frame_;
    pw::Ref<ucShadow> ucShadow1_;
    pw::Ref<pw::media::MediaPlayer> player_;
    pw::Ref<pw::Timer> timer_;
    bool skinned_ = false;
};

}  // namespace pagewright
