#include "FlashView.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pagewright::web {

namespace {

// Every Flash view of the process, by its host name in the scheme.
QHash<QString, QPointer<FlashMovieView>>& views()
{
    static QHash<QString, QPointer<FlashMovieView>> all;
    return all;
}

// Opens a resolved file as a regular file not larger than the limit,
// checked on the descriptor itself (the name may have changed since).
QFile* openServed(const QString& path, QObject* parent)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestFile) {
        ::close(fd);
        return nullptr;
    }
    auto* file = new QFile(parent);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        delete file;
        return nullptr;
    }
    return file;
}

class FlashSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const FlashMovieView* view = views().value(url.host()).data();
        const QString part = url.path(QUrl::FullyDecoded).mid(1);
        if (!view || job->requestMethod() != "GET") return job->fail(QWebEngineUrlRequestJob::RequestDenied);
        if (part == u"player.html") {
            auto* page = new QBuffer(job);
            page->setData(view->playerPage());
            page->open(QIODevice::ReadOnly);
            return job->reply("text/html", page);
        }
        // Besides the movie, the folder's files only for a movie that reads
        // its folder.
        const bool movie = part == QStringLiteral("movie/") + view->movieName();
        const bool runtime = part.startsWith(QLatin1String("runtime/"));
        const bool mayRead = movie || runtime || view->reach().folder;
        const QString path = mayRead ? flashFileFor(part, view->folders()) : QString();
        QFile* file = path.isEmpty() ? nullptr : openServed(path, job);
        if (!movie && !runtime) view->report(url, file != nullptr);
        if (!file)
            return job->fail(mayRead ? QWebEngineUrlRequestJob::UrlNotFound : QWebEngineUrlRequestJob::RequestDenied);
        // Without looping the movie itself goes out with a stop on its last
        // frame, the one setting the runtime has no counterpart of.
        if (!view->settings().loop && movie) {
            auto* stopped = new QBuffer(job);
            stopped->setData(stoppedAtLastFrame(file->readAll()));
            stopped->open(QIODevice::ReadOnly);
            return job->reply(flashContentType(path), stopped);
        }
        job->reply(flashContentType(path), file);
    }
};

// Requests out of a view: its own scheme under its own host (the scheme
// handler decides on the files); the web only when the movie reaches it.
class FlashRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    explicit FlashRequestGuard(FlashMovieView* view, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), view_(view)
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        if (scheme == QLatin1String(kFlashScheme) && url.host() == view_->host()) return;
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        const bool let = web && view_->reach().network;
        info.block(!let);
        view_->report(url, let);
    }

private:
    FlashMovieView* view_;
};

// The one off-the-record profile of the Flash views, with the scheme.
QWebEngineProfile* flashProfile()
{
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile;  // no storage name: off the record
        p->installUrlSchemeHandler(kFlashScheme, new FlashSchemeHandler(p));
        QWebEngineSettings* settings = p->settings();
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);  // sound starts
        settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        return p;
    }();
    return profile;
}

class FlashPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // The page stays the player: links the movie opens go nowhere.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return !isMainFrame || url.scheme() == QLatin1String(kFlashScheme);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

QString jsString(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("v"), text}}).toJson(QJsonDocument::Compact))
        .mid(5)
        .chopped(1);
}

}  // namespace

FlashMovieView::FlashMovieView(QWidget* parent, const QString& runtimeFolder) : QWebEngineView(parent)
{
    static int count = 0;
    host_ = QStringLiteral("v%1").arg(++count);
    folders_.runtime = runtimeFolder;
    views().insert(host_, this);
    auto* page = new FlashPage(flashProfile(), this);
    page->setUrlRequestInterceptor(new FlashRequestGuard(this, page));
    page->setBackgroundColor(Qt::transparent);
    setPage(page);
    setContextMenuPolicy(Qt::NoContextMenu);  // the runtime's own menu, when the movie allows it
    QObject::connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        if (title != u"loaded" && title != u"failed") return;
        ready_ = title == u"loaded";
        // A wish that came while the runtime was still loading.
        if (ready_) call(settings_.autoplay ? QStringLiteral("pw.play()") : QStringLiteral("pw.pause()"));
        if (loaded) loaded(ready_);
    });
}

FlashMovieView::~FlashMovieView()
{
    views().remove(host_);
    delete page();
}

void FlashMovieView::load(const QString& moviePath, const FlashSettings& settings)
{
    settings_ = settings;
    ready_ = false;
    QFile head(moviePath);
    const bool usesNetwork =
        !moviePath.isEmpty() && head.open(QIODevice::ReadOnly) && movieUsesNetwork(head.read(kFlashHead));
    reach_ = flashReach(usesNetwork, settings.fetched, settings.allowNetworking);
    const QFileInfo movie(moviePath);
    folders_.movie = moviePath.isEmpty() ? QString() : movie.absolutePath();
    movieName_ = moviePath.isEmpty() ? QString() : movie.fileName();
    if (moviePath.isEmpty()) return setUrl(QUrl(QStringLiteral("about:blank")));
    QUrl page;
    page.setScheme(QLatin1String(kFlashScheme));
    page.setHost(host_);
    page.setPath(QStringLiteral("/player.html"));
    setUrl(page);
}

QByteArray FlashMovieView::playerPage() const
{
    QUrl movie;
    movie.setPath(QStringLiteral("movie/") + movieName_);
    const QString movieUrl = QString::fromUtf8(movie.toEncoded());
    const QJsonObject config{
        {QStringLiteral("url"), movieUrl},
        // Relative addresses in the movie name files beside it, as in a
        // player of its own, not beside this page.
        {QStringLiteral("base"), QStringLiteral("movie/")},
        {QStringLiteral("autoplay"), settings_.autoplay ? QStringLiteral("on") : QStringLiteral("off")},
        {QStringLiteral("scale"), settings_.scale},
        {QStringLiteral("forceScale"), true},
        {QStringLiteral("letterbox"), QStringLiteral("off")},
        {QStringLiteral("wmode"), settings_.wmode},
        {QStringLiteral("quality"), settings_.quality},
        {QStringLiteral("menu"), settings_.menu},
        {QStringLiteral("contextMenu"), settings_.menu ? QStringLiteral("on") : QStringLiteral("off")},
        {QStringLiteral("allowNetworking"), settings_.allowNetworking},
        {QStringLiteral("allowFullscreen"), settings_.allowFullScreen},
        {QStringLiteral("unmuteOverlay"), QStringLiteral("hidden")},
        {QStringLiteral("splashScreen"), false},
        {QStringLiteral("polyfills"), false},
        {QStringLiteral("warnOnUnsupportedContent"), false},
        {QStringLiteral("showSwfDownload"), false},
        {QStringLiteral("upgradeToHttps"), false},
        {QStringLiteral("openUrlMode"), QStringLiteral("deny")},
        {QStringLiteral("logLevel"), QStringLiteral("error")},
    };
    const QByteArray backdrop =
        backdrop_.isEmpty() ? QByteArray() : "background:url(data:image/png;base64," + backdrop_.toBase64() + ") 0 0/100% 100% no-repeat;";
    QByteArray page =
        "<!doctype html><html><head><meta charset='utf-8'><style>"
        "html,body{margin:0;width:100%;height:100%;overflow:hidden;background:transparent}"
        "body{" + backdrop + "}"
        "#movie{width:100%;height:100%;display:block}</style></head><body>"
        "<script>window.RufflePlayer={config:{polyfills:false}};\n"
        // The engine's fetch takes no custom scheme: the view's own files
        // come through a request the scheme answers, with their type.
        "const webFetch = window.fetch.bind(window);\n"
        "window.fetch = (input, init) => {\n"
        "  const url = new URL(input instanceof Request ? input.url : String(input), location.href);\n"
        "  if (url.protocol !== location.protocol) return webFetch(input, init);\n"
        "  return new Promise((resolve, reject) => {\n"
        "    const request = new XMLHttpRequest();\n"
        "    request.open('GET', url.href);\n"
        "    request.responseType = 'arraybuffer';\n"
        "    request.onload = () => resolve(new Response(request.response, {status: 200,\n"
        "      headers: {'Content-Type': request.getResponseHeader('Content-Type') || ''}}));\n"
        "    request.onerror = () => reject(new TypeError('Failed to fetch'));\n"
        "    request.send();\n"
        "  });\n"
        "};\n"
        "</script>"
        "<script src='runtime/ruffle.js'></script>"
        "<script>\n"
        "const config = " + QJsonDocument(config).toJson(QJsonDocument::Compact) + ";\n"
        "const player = window.RufflePlayer.newest().createPlayer();\n"
        "player.id = 'movie';\n"
        "document.body.appendChild(player);\n"
        "const api = player.ruffle ? player.ruffle() : player;\n"
        // Told once the first frame has been drawn, not only read.
        "player.addEventListener('loadeddata', () => requestAnimationFrame(() => requestAnimationFrame(() => {\n"
        "  document.title = 'loaded'; })));\n"
        "api.load(config).catch(() => { document.title = 'failed'; });\n"
        "window.pw = { play: () => api.resume(), pause: () => api.suspend(),\n"
        "  backdrop: (d) => { document.body.style.background = d ? 'url(' + d + ') 0 0/100% 100% no-repeat' : 'transparent'; } };\n"
        "</script></body></html>";
    return page;
}

void FlashMovieView::report(const QUrl& url, bool let) const
{
    if (reached) reached(url, let);
}

void FlashMovieView::call(const QString& script)
{
    page()->runJavaScript(QStringLiteral("window.pw && ") + script);
}

// The wish is kept: a page still on its way starts (or not) by it.
void FlashMovieView::play()
{
    settings_.autoplay = true;
    call(QStringLiteral("pw.play()"));
}

void FlashMovieView::pause()
{
    settings_.autoplay = false;
    call(QStringLiteral("pw.pause()"));
}

void FlashMovieView::setBackdrop(const QImage& picture)
{
    backdrop_.clear();
    if (!picture.isNull()) {
        QBuffer buffer(&backdrop_);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    const QString data = backdrop_.isEmpty() ? QString() : QStringLiteral("data:image/png;base64,") + QString::fromLatin1(backdrop_.toBase64());
    call(QStringLiteral("pw.backdrop(%1)").arg(jsString(data)));
}

}  // namespace pagewright::web
