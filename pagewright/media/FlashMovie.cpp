#include "pagewright/media/FlashMovie.h"

#include "pagewright/media/WebLibrary.h"

#include "platform/Binding.h"
#include "platform/Error.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/GdiText.h"
#include "platform/window/WidgetHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace pagewright {

namespace gdi = pw::gdi;

namespace {

// The last part of a path or address, whichever separator it uses.
QString lastPart(const QString& movie)
{
    const QUrl url(movie);
    QString path = url.scheme().size() > 1 ? url.path() : movie;
    path.replace(u'\\', u'/');
    const QString name = path.section(u'/', -1);
    return name.isEmpty() ? movie : name;
}

QString& chosenRuntimeFolder()
{
    static QString folder;
    return folder;
}

int& loadingCount()
{
    static int count = 0;
    return count;
}

bool isLocalMovie(const QString& movie)
{
    const QFileInfo file(movie);
    return file.isAbsolute() && file.isFile();
}

}  // namespace

QString FlashMovie::runtimeFolder()
{
    const QString& chosen = chosenRuntimeFolder();
    return !chosen.isNull() ? chosen : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ruffle"));
}

void FlashMovie::setRuntimeFolder(const QString& folder) { chosenRuntimeFolder() = folder; }

int FlashMovie::moviesLoading() { return loadingCount(); }

void FlashMovie::setLoading(bool loading)
{
    if (loading != loading_) loadingCount() += loading ? 1 : -1;
    loading_ = loading;
}

QString FlashMovie::unavailable()
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty() || !QFileInfo(QDir(folder).filePath(QStringLiteral("ruffle.js"))).isFile()) return kNotice;
    if (webEngineRefused()) return kRootNotice;
    return {};
}

FlashMovie::FlashMovie(QWidget* parent, const QString& name)
    : UserControl(parent, name, noEvents(), QStringLiteral("FlashMovie"))
{
    setBackgroundTransparent(true);
}

FlashMovie::~FlashMovie() { terminateOnce(); }

web::FlashSettings FlashMovie::runtimeSettings() const
{
    static const char* const scales[] = {"showAll", "noBorder", "exactFit", "noScale"};
    web::FlashSettings s;
    s.scale = QString::fromLatin1(scales[scaleMode_]);
    const QString mode = wmode_.toLower();
    s.wmode = mode == u"transparent" || mode == u"opaque" ? mode : QStringLiteral("window");
    QString quality = quality_.toLower();
    if (quality.startsWith(u"auto")) quality = quality.mid(4);
    s.quality = QStringList{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("best")}.contains(quality)
                    ? quality
                    : QStringLiteral("high");
    const QString networking = allowNetworking_.toLower();
    s.allowNetworking = networking == u"internal" || networking == u"none" ? networking : QStringLiteral("all");
    s.menu = menu_;
    s.autoplay = playing_;
    s.loop = loop_;
    s.allowFullScreen = allowFullScreen_.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    s.fetched = fetched_;
    return s;
}

void FlashMovie::LetMovie(const QString& movie) { load(movie, false); }

void FlashMovie::playFetched(const QString& copy) { load(copy, true); }

void FlashMovie::load(const QString& movie, bool fetched)
{
    movie_ = movie;
    remote_ = false;
    fetched_ = fetched;
    const bool plays = isLocalMovie(movie) && unavailable().isEmpty();
    if (plays && !view_) {
        if (web::IWebContent* content = webContent()) {
            view_ = content->newFlashView(widget(), runtimeFolder());
            view_->setBackdrop(backdrop_);
            view_->loaded = [this](bool ok) {
                loaded_ = ok;
                if (ok)
                    awaitFirstFrame();
                else
                    setLoading(false);
            };
            Resize();
        }
    }
    loaded_ = false;
    ++loadCount_;
    setLoading(plays && view_);
    if (view_) {
        view_->load(plays ? movie : QString(), runtimeSettings());
        view_->widget()->setVisible(plays);
    }
    Refresh();
}

// The engine hands the first frame to the widget a little after the page
// drew it: the movie counts as loading until the view shows something new
// (or a few seconds passed, for a movie whose first frame looks like the
// empty view).
void FlashMovie::awaitFirstFrame()
{
    auto* poll = new QTimer(widget());
    QElapsedTimer waited;
    waited.start();
    const QImage before = view_->widget()->grab().toImage();
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, waited, before, load = loadCount_] {
        if (load != loadCount_) return poll->deleteLater();  // another movie since
        if (view_ && view_->widget()->grab().toImage() == before && waited.elapsed() < 5000) return;
        setLoading(false);
        poll->deleteLater();
    });
    poll->start(20);
}

void FlashMovie::LetPlaying(bool playing)
{
    playing_ = playing;
    if (!view_) return;
    if (playing)
        view_->play();
    else
        view_->pause();
}

void FlashMovie::setBackdrop(const QImage& picture)
{
    if (picture == backdrop_) return;
    backdrop_ = picture;
    if (view_) view_->setBackdrop(picture);
}

void FlashMovie::Resize()
{
    if (const std::shared_ptr<pw::window::WidgetHost> window = host(); window && view_)
        view_->widget()->setGeometry(QRect(QPoint(), window->clientSize()));
    Refresh();
}

void FlashMovie::showRemote(const QString& movie)
{
    movie_ = movie;
    remote_ = true;
    Refresh();
}

void FlashMovie::Play() { LetPlaying(!movie_.isEmpty()); }

void FlashMovie::StopPlay() { LetPlaying(false); }

void FlashMovie::LetScaleMode(int32_t mode)
{
    if (mode < 0 || mode > 3) pw::raise(pw::err::kInvalidPropertyValue);
    scaleMode_ = mode;
}

void FlashMovie::LetWMode(const QString& mode)
{
    wmode_ = mode;
    Refresh();
}

QString FlashMovie::notice() const
{
    if (movie_.isEmpty()) return {};
    if (remote_) return kRemoteNotice + lastPart(movie_);
    if (!isLocalMovie(movie_)) return {};
    const QString why = unavailable();
    return why.isEmpty() ? QString() : why + QFileInfo(movie_).fileName();
}

void FlashMovie::Paint()
{
    const QString text = notice();
    const uint32_t dc = hDC();
    if (text.isEmpty() || !dc) return;
    const std::shared_ptr<pw::window::WidgetHost> window = host();
    if (!window) return;
    const QRect inside(QPoint(), window->clientSize());
    // A plate behind the text, so it reads over any page.
    QRect box;
    const uint32_t format = gdi::DT_CENTER | gdi::DT_WORDBREAK | gdi::DT_NOPREFIX;
    gdi::drawText(dc, text, -1, inside.adjusted(8, 0, -8, 0), format | gdi::DT_CALCRECT, &box);
    const int height = std::min(box.height(), inside.height());
    const QRect line(inside.left() + 8, (inside.height() - height) / 2, std::max(inside.width() - 16, 0), height);
    const QRect plate = line.adjusted(-4, -4, 4, 4) & inside;
    const uint32_t brush = gdi::createSolidBrush(0xE1FFFF);  // a pale yellow, as COLORREF
    gdi::fillRect(dc, plate.left(), plate.top(), plate.right() + 1, plate.bottom() + 1, brush);
    gdi::deleteObject(brush);
    const int oldMode = gdi::setBkMode(dc, gdi::TRANSPARENT);
    const uint32_t oldColor = gdi::setTextColor(dc, 0);
    gdi::drawText(dc, text, -1, line, format);
    gdi::setTextColor(dc, oldColor);
    gdi::setBkMode(dc, oldMode);
}

const pw::MemberTable* FlashMovie::memberTable() const
{
    using pw::bind::member;
    using T = FlashMovie;
    static const pw::MemberTable& table = pw::permanentTable([this] {
        pw::MemberTable t = *UserControl::memberTable();
        t.get("Movie", member(&T::Movie))
            .let("Movie", member(&T::LetMovie))
            .method("Play", member(&T::Play))
            .method("StopPlay", member(&T::StopPlay))
            .get("Playing", member(&T::Playing))
            .let("Playing", member(&T::LetPlaying))
            .get("ScaleMode", member(&T::ScaleMode))
            .let("ScaleMode", member(&T::LetScaleMode))
            .get("WMode", member(&T::WMode))
            .let("WMode", member(&T::LetWMode))
            .get("Quality", member(&T::Quality))
            .let("Quality", member(&T::LetQuality))
            .get("Loop", member(&T::Loop))
            .let("Loop", member(&T::LetLoop))
            .get("Menu", member(&T::Menu))
            .let("Menu", member(&T::LetMenu))
            .get("AllowNetworking", member(&T::AllowNetworking))
            .let("AllowNetworking", member(&T::LetAllowNetworking))
            .get("AllowFullScreen", member(&T::AllowFullScreen))
            .let("AllowFullScreen", member(&T::LetAllowFullScreen));
        return t;
    }());
    return &table;
}

}  // namespace pagewright
