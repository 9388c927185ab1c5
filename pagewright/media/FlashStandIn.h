#pragma once
// The Flash stand-in: the program's control in place of a Flash movie
// player, which does not exist here. It keeps the movie's settings as plain
// values (Movie, ScaleMode, WMode, Playing, Quality, Loop, Menu,
// AllowNetworking, AllowFullScreen) and has Play and StopPlay, so the
// players run their steps unchanged. With a movie that names an existing
// local file it paints a notice naming that file, "此版本不支持播放 Flash
// 动画：" and the file name, centred; everywhere else it is transparent.
// A movie that names no existing file shows nothing. showRemote names a
// movie of the remote store, which is not fetched: the notice names it.

#include "pagewright/winlib/UserControl.h"

namespace pagewright {

class FlashStandIn : public UserControl {
public:
    FlashStandIn(QWidget* parent, const QString& name);
    ~FlashStandIn() override;

    static inline const QString kNotice = QStringLiteral("此版本不支持播放 Flash 动画：");

    QString Movie() const { return movie_; }
    void LetMovie(const QString& movie);
    // A movie of the remote store: the notice names it; nothing is read.
    void showRemote(const QString& movie);
    void Play();
    void StopPlay();
    bool Playing() const { return playing_; }
    void LetPlaying(bool playing) { playing_ = playing; }
    // The movie's scale (hides the control's own scale mode, which stays
    // pixels): 0 show all, 1 no border, 2 exact fit, 3 no scale.
    int32_t ScaleMode() const { return scaleMode_; }
    void LetScaleMode(int32_t mode);
    QString WMode() const { return wmode_; }
    void LetWMode(const QString& mode);
    QString Quality() const { return quality_; }
    void LetQuality(const QString& quality) { quality_ = quality; }
    bool Loop() const { return loop_; }
    void LetLoop(bool loop) { loop_ = loop; }
    bool Menu() const { return menu_; }
    void LetMenu(bool menu) { menu_ = menu; }
    QString AllowNetworking() const { return allowNetworking_; }
    void LetAllowNetworking(const QString& value) { allowNetworking_ = value; }
    QString AllowFullScreen() const { return allowFullScreen_; }
    void LetAllowFullScreen(const QString& value) { allowFullScreen_ = value; }

    // The notice shown now; empty when none.
    QString notice() const;
    const pw::MemberTable* memberTable() const override;

protected:
    void Paint() override;
    void Resize() override { Refresh(); }

private:
    QString movie_;
    bool remote_ = false;
    bool playing_ = false;
    int32_t scaleMode_ = 0;
    QString wmode_ = QStringLiteral("Window");
    QString quality_ = QStringLiteral("High");
    bool loop_ = true;
    bool menu_ = true;
    QString allowNetworking_ = QStringLiteral("all");
    QString allowFullScreen_ = QStringLiteral("false");
};

}  // namespace pagewright
