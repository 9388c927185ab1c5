#pragma once
// A Flash movie in the runtime (see WebContent.h): a web view whose page,
// runtime files and movie come through the Flash scheme from this view's
// two folders only. Its page is made here from the settings; the view
// talks to the runtime's player through a few page functions. What else
// the movie reaches (its folder or the network) is read from the movie's
// head when it loads.

#include "FlashFiles.h"
#include "WebContent.h"

#include <QWebEngineView>

namespace pagewright::web {

class FlashMovieView : public QWebEngineView, public FlashView {
public:
    FlashMovieView(QWidget* parent, const QString& runtimeFolder);
    ~FlashMovieView() override;
    QWidget* widget() override { return this; }
    void load(const QString& moviePath, const FlashSettings& settings) override;
    void play() override;
    void pause() override;
    void setBackdrop(const QImage& picture) override;

    // The page the scheme serves as "player.html".
    QByteArray playerPage() const;
    const FlashFolders& folders() const { return folders_; }
    const FlashSettings& settings() const { return settings_; }
    QString movieName() const { return movieName_; }
    QString host() const { return host_; }
    const FlashReach& reach() const { return reach_; }
    // Tells `reached` of a request past the player, runtime and movie.
    void report(const QUrl& url, bool let) const;

private:
    void call(const QString& script);

    QString host_;
    FlashFolders folders_;
    QString movieName_;
    FlashSettings settings_;
    FlashReach reach_;
    QByteArray backdrop_;  // a PNG, or empty
    bool ready_ = false;
};

}  // namespace pagewright::web
