#pragma once
// The Flash movie control: plays a movie in the WebAssembly Flash runtime
// (the program's "ruffle" folder) through the web library. It keeps the
// movie's settings (Movie, ScaleMode, WMode, Playing, Quality, Loop, Menu,
// AllowNetworking, AllowFullScreen) and maps them onto the runtime's
// configuration when a movie loads; Play and StopPlay resume and pause it.
// Loop has no counterpart in the runtime: without it the movie is served
// with a stop on its last frame.
//
// The movie reads the files of its folder or reaches the network, as its
// UseNetwork bit says, never both; a fetched one (playFetched) keeps the
// network's rules (web/FlashFiles.h, flashReach).
//
// A movie that names an existing local file plays; when the runtime cannot
// run (its folder is missing, or the engine is refused as root) the control
// paints a notice saying why, naming the file, centred. A movie that names
// no existing file shows nothing. showRemote names a movie of the remote
// store while it is being fetched.

#include "pagewright/winlib/UserControl.h"

#include <QImage>

namespace pagewright::web {
class FlashView;
struct FlashSettings;
}

namespace pagewright {

class FlashMovie : public UserControl {
public:
    FlashMovie(QWidget* parent, const QString& name);
    ~FlashMovie() override;

    // Notices, each followed by the movie's file name.
    static inline const QString kNotice = QStringLiteral("找不到 Flash 播放组件（ruffle 文件夹），无法播放：");
    static inline const QString kRootNotice =
        QStringLiteral("以 root 身份运行时需设置 QTWEBENGINE_DISABLE_SANDBOX=1 才能播放：");
    static inline const QString kRemoteNotice = QStringLiteral("正在取得 Flash 动画：");

    // The runtime's folder: "ruffle" beside the program unless set (a null
    // text sets it back).
    static QString runtimeFolder();
    static void setRuntimeFolder(const QString& folder);
    // Why no movie can play here (kNotice, kRootNotice), empty when one can.
    static QString unavailable();

    QString Movie() const { return movie_; }
    void LetMovie(const QString& movie);
    // The local copy of a movie fetched from the network, played under the
    // network's rules: it reads no local file but itself (FlashView).
    void playFetched(const QString& copy);
    // A movie of the remote store being fetched: the notice names it.
    void showRemote(const QString& movie);
    void Play();
    void StopPlay();
    bool Playing() const { return playing_; }
    void LetPlaying(bool playing);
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
    // The member values as the runtime's configuration: what a movie loads
    // with.
    web::FlashSettings runtimeSettings() const;
    // The runtime's view, once a movie was loaded into it.
    web::FlashView* view() const { return view_; }
    // Whether the runtime has read the movie now loaded.
    bool movieLoaded() const { return loaded_; }
    // Movies of the process the runtime is still reading (a screenshot
    // waits for them).
    static int moviesLoading();
    // A picture drawn behind a transparent movie.
    void setBackdrop(const QImage& picture);
    const pw::MemberTable* memberTable() const override;

protected:
    void Paint() override;
    void Resize() override;
    void Terminate() override { setLoading(false); }

private:
    void load(const QString& movie, bool fetched);
    void setLoading(bool loading);
    void awaitFirstFrame();

    web::FlashView* view_ = nullptr;
    bool loading_ = false;
    bool loaded_ = false;
    int loadCount_ = 0;
    QImage backdrop_;
    QString movie_;
    bool remote_ = false;
    bool fetched_ = false;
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
