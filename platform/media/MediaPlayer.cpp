#include "platform/media/MediaPlayer.h"

#include "platform/Binding.h"
#include "platform/Error.h"
#include "platform/controls/ControlRegistry.h"

#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

namespace pw::media {

bool namesLocalFile(const QString& url) { return url.startsWith(u'/') && QDir::isAbsolutePath(url); }

struct MediaPlayer::Data {
    Ref<controls::PictureBox> frame;
    std::unique_ptr<QMediaPlayer> player;
    std::unique_ptr<QAudioOutput> audio;
    QString url;
    bool stretch = false;
    int32_t playCount = 1;
};

namespace {

Ref<controls::PictureBox> borderlessFrame(QWidget* parent, const QString& name)
{
    auto frame = makeRef<controls::PictureBox>(parent, name + QStringLiteral("Frame"));
    frame->LetBorderStyle(0);
    // Empty until the player is placed.
    frame->Move(0, 0, Variant(0), Variant(0));
    return frame;
}

}  // namespace

MediaPlayer::MediaPlayer(QWidget* parent, const QString& name) : MediaPlayer(borderlessFrame(parent, name), name) {}

MediaPlayer::MediaPlayer(Ref<controls::PictureBox> frame, const QString& name)
    : WindowedControl(controls::ControlKind::ActiveX, new QVideoWidget(frame->widget()), name),
      d_(std::make_unique<Data>())
{
    d_->frame = std::move(frame);
    d_->player = std::make_unique<QMediaPlayer>();
    // Without an audio device the sound goes nowhere; the picture plays on.
    d_->audio = std::make_unique<QAudioOutput>();
    d_->player->setAudioOutput(d_->audio.get());
    d_->player->setVideoOutput(videoWidget());
    videoWidget()->setAspectRatioMode(Qt::KeepAspectRatio);
    videoWidget()->setFocusPolicy(Qt::NoFocus);
}

MediaPlayer::~MediaPlayer()
{
    d_->player->stop();
    d_->player->setVideoOutput(static_cast<QObject*>(nullptr));
}

QMediaPlayer* MediaPlayer::mediaPlayer() const { return d_->player.get(); }

QVideoWidget* MediaPlayer::videoWidget() const { return static_cast<QVideoWidget*>(widget()); }

Ref<controls::PictureBox> MediaPlayer::frame() const { return d_->frame; }

void MediaPlayer::Remove()
{
    close();
    d_->player->setVideoOutput(static_cast<QObject*>(nullptr));
    WindowedControl::Remove();
    if (d_->frame) d_->frame->Remove();
}

QString MediaPlayer::URL() const { return d_->url; }

void MediaPlayer::LetURL(const QString& value)
{
    d_->player->stop();
    d_->url = value;
    if (!namesLocalFile(value) || !QFileInfo(value).isFile() || detached()) {
        d_->player->setSource(QUrl());
        return;
    }
    d_->player->setSource(QUrl::fromLocalFile(value));
    d_->player->play();
}

void MediaPlayer::close()
{
    d_->player->stop();
    d_->player->setSource(QUrl());
    d_->url.clear();
}

bool MediaPlayer::stretchToFit() const { return d_->stretch; }

void MediaPlayer::LetStretchToFit(bool value)
{
    d_->stretch = value;
    if (QVideoWidget* w = videoWidget()) w->setAspectRatioMode(value ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio);
}

int32_t MediaPlayer::playCount() const { return d_->playCount; }

void MediaPlayer::LetPlayCount(int32_t value)
{
    if (value < 1) raise(err::kInvalidPropertyValue);
    d_->playCount = value;
    d_->player->setLoops(value == kEndless ? int(QMediaPlayer::Infinite) : int(value));
}

const MemberTable* MediaPlayer::memberTable() const
{
    using T = MediaPlayer;
    using bind::member;
    static const MemberTable& table = permanentTable([common = WindowedControl::memberTable()] {
        MemberTable t = *common;  // the common rows
        t.get("URL", member(&T::URL))
            .let("URL", member(&T::LetURL))
            .method("close", member(&T::close))
            .get("stretchToFit", member(&T::stretchToFit))
            .let("stretchToFit", member(&T::LetStretchToFit))
            .get("playCount", member(&T::playCount))
            .let("playCount", member(&T::LetPlayCount));
        return t;
    }());
    return &table;
}

namespace {

const controls::ControlRegistration registration([] {
    controls::ControlEntry e;
    e.progId = QStringLiteral("WMPlayer.OCX.7");
    e.library = QStringLiteral("WMPlayer");
    e.className = QStringLiteral("OCX");
    e.description = QStringLiteral("Media player");
    e.make = [](QWidget* parent, const QString& name) -> Ref<controls::IControl> {
        return makeRef<MediaPlayer>(parent, name);
    };
    return e;
}());

}  // namespace

}  // namespace pw::media
