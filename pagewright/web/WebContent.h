#pragma once
// What the web library (libpwweb.so) offers the players: locked-down web
// page views and Flash movie views, both on QtWebEngine. The library is
// loaded by the players on first use (webContent() in the media layer), so
// a program that shows no web content never loads the engine. Nothing here
// names an engine type.

#include "platform/Object.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace pagewright::web {

// A web page view on an off-the-record profile: no plugins, popups,
// clipboard, downloads, local pages' reach to other files or the network,
// and no scheme but http, https and file.
class WebPageView {
public:
    virtual ~WebPageView() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void stop() = 0;
    // A load ended: the URL reached, or ok false. A load a newer one
    // replaced reports nothing.
    std::function<void(const QUrl& url, bool ok)> completed;
};

// The member values of a Flash movie as the runtime takes them.
struct FlashSettings {
    QString scale = QStringLiteral("showAll");     // showAll, noBorder, exactFit, noScale
    QString wmode = QStringLiteral("window");      // window, opaque, transparent
    QString quality = QStringLiteral("high");      // low, medium, high, best
    QString allowNetworking = QStringLiteral("all");  // all, internal, none
    bool menu = true;
    bool autoplay = true;
    bool loop = true;  // false: the movie stops on its last frame
    bool allowFullScreen = false;
    // The movie is the local copy of one fetched from the network: it
    // keeps the network's rules, whatever it says of itself.
    bool fetched = false;
};

// One movie in the Flash runtime. The view reaches the runtime's folder and
// the movie through the library's own URL scheme, and besides them either
// the movie's folder or the network, never both (FlashFiles.h, flashReach).
class FlashView {
public:
    virtual ~FlashView() = default;
    virtual QWidget* widget() = 0;
    // Loads the movie (a local file); an empty path empties the view.
    virtual void load(const QString& moviePath, const FlashSettings& settings) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // A picture drawn behind a transparent movie (none: the view's own
    // background); transparent pixels let the widget below show.
    virtual void setBackdrop(const QImage& picture) = 0;
    // The movie loaded (ok) or could not be read by the runtime.
    std::function<void(bool ok)> loaded;
    // Each request of the page past its player, runtime and movie: the
    // address and whether it was let through (watched by tests).
    std::function<void(const QUrl& url, bool let)> reached;
};

class __attribute__((visibility("default"))) IWebContent : public virtual pw::Object {
public:
    virtual WebPageView* newPageView(QWidget* parent) = 0;
    // runtimeFolder holds the runtime's ruffle.js and its .wasm files.
    virtual FlashView* newFlashView(QWidget* parent, const QString& runtimeFolder) = 0;
};

// The library's file and class names in the program's library folder.
inline constexpr char16_t kLibraryFile[] = u"libpwweb.so";
inline constexpr char16_t kClassName[] = u"WebContent";

}  // namespace pagewright::web
