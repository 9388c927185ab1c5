#pragma once
// The media-player control ("WMPlayer.OCX.7" in the control registry): a
// video and sound player on QtMultimedia (QMediaPlayer, QAudioOutput and a
// QVideoWidget), a windowed control of the control layer.
//
// It brings its own borderless frame, a picture box made beside it in the
// parent it is made under; the player's widget sits inside that frame, so
// Container answers the frame. Moving or hiding the container moves or
// hides only the player's own area. The frame starts empty (0 × 0) and
// goes with the player's Remove.
//
// Only a local absolute path is ever opened: any other URL (a relative
// name, a network address) opens nothing and nothing is streamed. A
// missing audio device does not stop a video: its sound goes nowhere.
// User-interface thread only.

#include "platform/controls/Kinds.h"
#include "platform/media/Api.h"

#include <QString>

#include <cstdint>
#include <memory>

class QMediaPlayer;
class QVideoWidget;

namespace pw::media {

class PW_MEDIA_API MediaPlayer : public controls::WindowedControl {
public:
    // The play count that repeats without end.
    static constexpr int32_t kEndless = 2147483647;

    MediaPlayer(QWidget* parent, const QString& name);
    ~MediaPlayer() override;
    // Closes the player and removes it and its frame.
    void Remove() override;
    const MemberTable* memberTable() const override;

    // The name last given. Setting it opens the file and starts playing
    // when it names a local file; otherwise the player is closed.
    QString URL() const;
    void LetURL(const QString& value);
    // Stops and empties the source.
    void close();
    // True: the picture fills the area (the aspect is not kept).
    bool stretchToFit() const;
    void LetStretchToFit(bool value);
    // How often the file plays; kEndless loops without end. Below 1 raises 380.
    int32_t playCount() const;
    void LetPlayCount(int32_t value);

    // The frame the player sits in (what Container answers).
    Ref<controls::PictureBox> frame() const;
    // The Qt objects, for tests and the benchmark; null once removed.
    QMediaPlayer* mediaPlayer() const;
    QVideoWidget* videoWidget() const;

private:
    MediaPlayer(Ref<controls::PictureBox> frame, const QString& name);
    struct Data;
    std::unique_ptr<Data> d_;
};

// Whether a URL names a file this control opens: a local absolute path.
PW_MEDIA_API bool namesLocalFile(const QString& url);

}  // namespace pw::media
