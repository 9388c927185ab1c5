#include "pagewright/media/FlashStandIn.h"

#include "platform/Binding.h"
#include "platform/Error.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/GdiText.h"
#include "platform/window/WidgetHost.h"

#include <QFileInfo>
#include <QUrl>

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

}  // namespace

FlashStandIn::FlashStandIn(QWidget* parent, const QString& name)
    : UserControl(parent, name, noEvents(), QStringLiteral("FlashStandIn"))
{
    setBackgroundTransparent(true);
}

FlashStandIn::~FlashStandIn() { terminateOnce(); }

void FlashStandIn::LetMovie(const QString& movie)
{
    movie_ = movie;
    remote_ = false;
    Refresh();
}

void FlashStandIn::showRemote(const QString& movie)
{
    movie_ = movie;
    remote_ = true;
    Refresh();
}

void FlashStandIn::Play() { playing_ = !movie_.isEmpty(); }

void FlashStandIn::StopPlay() { playing_ = false; }

void FlashStandIn::LetScaleMode(int32_t mode)
{
    if (mode < 0 || mode > 3) pw::raise(pw::err::kInvalidPropertyValue);
    scaleMode_ = mode;
}

void FlashStandIn::LetWMode(const QString& mode)
{
    wmode_ = mode;
    Refresh();
}

QString FlashStandIn::notice() const
{
    if (movie_.isEmpty()) return {};
    if (remote_) return kNotice + lastPart(movie_);
    const QFileInfo file(movie_);
    return file.isAbsolute() && file.isFile() ? kNotice + file.fileName() : QString();
}

void FlashStandIn::Paint()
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

const pw::MemberTable* FlashStandIn::memberTable() const
{
    using pw::bind::member;
    using T = FlashStandIn;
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
