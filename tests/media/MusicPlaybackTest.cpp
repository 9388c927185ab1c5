// The media player's audio members and the music list through the real
// backend: short files the tests write play to their end on a sound server
// (a private one where the machine has none).

#include "pagewright/media/cMusicList.h"

#include "keelbase/runtime/Timer.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/Dispatch.h"
#include "platform/media/MediaPlayer.h"
#include "sheetcraft/kinds/MediaLibrary.h"

#include "AudioFiles.h"
#include "MemoryBag.h"
#include "WidgetApp.h"

#include <QAudio>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Plays until pred holds or the time runs out.
template <class Pred>
bool waitFor(Pred pred, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

struct Player {
    testsupport::ScopedWidgetApp app;
    QWidget window;
    pw::Ref<pw::media::MediaPlayer> player = sheetcraft::newMediaPlayer(&window, QStringLiteral("P"));
    std::vector<int32_t> states;
    Player()
    {
        player->eventSource().connect([this](const QString& event, pw::Args&) {
            if (event == u"StatusChange") states.push_back(player->playState());
        });
    }
    ~Player() { player->Remove(); }
    bool saw(int32_t state) const { return std::find(states.begin(), states.end(), state) != states.end(); }
};

}  // namespace

TEST(MusicPlayback, WavMp3AndMidiPlayToTheirEnd)
{
    REQUIRE_SOUND();
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav"), mp3 = dir.filePath("tone.mp3"), mid = dir.filePath("tone.midi");
    ASSERT_TRUE(audiotest::writeWav(wav, 800));
    ASSERT_TRUE(audiotest::writeFile(mid, audiotest::midiBytes(800)));
    const bool haveMp3 = audiotest::makeMp3(wav, mp3);
    for (const QString& file : {wav, mp3, mid}) {
        if (file == mp3 && !haveMp3) continue;
        SCOPED_TRACE(file.toStdString());
        Player p;
        p.player->LetURL(file);  // starts by itself
        ASSERT_TRUE(waitFor([&] { return p.player->playState() == 8; }, 15000))
            << "last state " << p.player->playState();
        ASSERT_TRUE(p.saw(3));
        EXPECT_LT(std::find(p.states.begin(), p.states.end(), 3) - p.states.begin(),
                  std::find(p.states.begin(), p.states.end(), 8) - p.states.begin());
        // MIDI ends with the release of its last note; the others at the length written.
        if (file != mid) EXPECT_NEAR(double(p.player->mediaPlayer()->duration()), 800.0, 50.0);
        p.player->close();
        EXPECT_EQ(p.player->playState(), 0);
    }
    if (!haveMp3) GTEST_SKIP() << "lame made no MP3 (tools/setup-debian.sh installs lame): the MP3 did not play";
}

TEST(MusicPlayback, PlayCountTwoPlaysTheFileTwice)
{
    REQUIRE_SOUND();
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    ASSERT_TRUE(audiotest::writeWav(wav, 500));
    Player p;
    p.player->LetPlayCount(2);
    QElapsedTimer clock;
    clock.start();
    p.player->LetURL(wav);
    const bool ended = waitFor([&] { return p.player->playState() == 8; }, 15000);
    std::string seen;
    for (int32_t s : p.states) seen += std::to_string(s) + " ";
    ASSERT_TRUE(ended) << "states " << seen << " backend " << int(p.player->mediaPlayer()->playbackState()) << "/"
                       << int(p.player->mediaPlayer()->mediaStatus()) << " at " << p.player->mediaPlayer()->position();
    EXPECT_GE(clock.elapsed(), 900);
    // Each play is heard starting; only the last one's end is told.
    EXPECT_EQ(std::count(p.states.begin(), p.states.end(), 3), 2) << seen;
    EXPECT_EQ(std::count(p.states.begin(), p.states.end(), 8), 1) << seen;
}

TEST(MusicPlayback, TheVolumeSettingMapsToPerceivedLoudness)
{
    Player p;
    const auto linear = [](double v) {
        return float(QAudio::convertVolume(v, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale));
    };
    for (int v : {0, 20, 50, 100}) {
        p.player->LetVolume(v);
        EXPECT_EQ(p.player->volume(), v);
        EXPECT_FLOAT_EQ(p.player->audioOutput()->volume(), linear(v / 100.0)) << v;
    }
    p.player->LetVolume(300);
    EXPECT_EQ(p.player->volume(), 100);
    p.player->LetVolume(-5);
    EXPECT_EQ(p.player->volume(), 0);
    // Through the late-bound settings object as the list's callers reach it.
    pw::invoke(p.player->settings(), QStringLiteral("volume"), pw::kPropertyLet, {pw::Variant(int32_t(50))});
    EXPECT_FLOAT_EQ(p.player->audioOutput()->volume(), linear(0.5));
}

TEST(MusicPlayback, TheListRunsThroughItsRowsAndRestartsAfterEachChange)
{
    REQUIRE_SOUND();
    testsupport::ScopedWidgetApp app;
    QTemporaryDir dir;
    QWidget window;
    auto player = sheetcraft::newMediaPlayer(&window, QStringLiteral("P"));
    auto timer = pw::makeRef<keelbase::Timer>();
    timer->LetInterval(100);
    auto ws = pw::makeRef<layerdeck::qoWorkSpace>();
    ws->Layer()->SetSize(290, 260);
    auto list = pw::makeRef<pagewright::cMusicList>();
    // Three rows read as if stored.
    auto bag = pw::makeRef<MemoryBag>();
    bag->entries = {{"0", pw::Variant(int32_t(9))}, {"2", pw::Variant(int32_t(3))}};
    for (int i = 0; i < 3; ++i) {
        const QString f = dir.filePath(QStringLiteral("r%1.wav").arg(i));
        ASSERT_TRUE(audiotest::writeWav(f, 300));
        bag->entries.append({QStringLiteral("s%1").arg(i), pw::Variant(f)});
    }
    pw::Ref<pw::IProperties> props(bag);
    list->ReadProperties(props);
    list->Init(ws->Layer(), 10, 35, 250, 180, 20, player, timer);
    int restarts = 0;
    timer->eventSource().connect([&](const QString&, pw::Args&) { ++restarts; });
    // The file each new playing state is of, and the list's place when the
    // fourth began: the list goes on playing while the test waits.
    QStringList played;
    int placeAtFourth = -1;
    player->eventSource().connect([&](const QString&, pw::Args&) {
        const QString name = QFileInfo(player->URL()).fileName();
        if (player->playState() == 3 && (played.isEmpty() || played.back() != name)) {
            played << name;
            if (played.size() == 4) placeAtFourth = list->playList().GetPlay();
        }
    });
    list->DblClick(list->row(0), 1, 1);
    ASSERT_TRUE(waitFor([&] { return played.size() >= 4 && restarts >= 3; }, 20000)) << played.join(u',').toStdString();
    EXPECT_EQ(played.mid(0, 4), (QStringList{"r0.wav", "r1.wav", "r2.wav", "r0.wav"}));
    EXPECT_EQ(placeAtFourth, 0);
    EXPECT_FALSE(timer->Enabled() && restarts == 0);
    ws->Layer()->ClearEventSinker(true);
    list->ReleasePlayer();
    player->Remove();
}
