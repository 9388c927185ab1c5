// The music box through the real program: the main window's tool shows the
// music window, the add button takes two files the test wrote, a double
// click plays them through the real backend one after the other, a click
// on the main window hides the music window and writes the state, and a
// main window started again on that state shows the same rows. Also the
// seams' wiring: the preview's modal show, the main window's shutdown,
// the play bar's art as the window shows it, and the volume thumb dragged
// with the mouse.

#include "ShellFixture.h"

#include "pagewright/media/ExeGlobal.h"
#include "pagewright/media/frmMusic.h"
#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/PictureStore.h"
#include "pagewright/shell/Seams.h"
#include "pagewright/shell/modMain.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/media/MediaPlayer.h"
#include "platform/widgets/CommandBar.h"

#include "../media/AudioFiles.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <string>

using namespace shelltest;
using pagewright::cMusicList;

namespace {

template <class Pred>
bool waitFor(Pred pred, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

struct MusicShell : ShellFixture {
    MusicShell()
    {
        pagewright::shell::values().application = pw::makeRef<pagewright::Application>();
        pagewright::shell::values().lastFileFolder.clear();
        pagewright::shell::registerMusicWindow();
    }
    ~MusicShell()
    {
        pagewright::shell::dropMusicWindow();
        pagewright::shell::laterDialogs().showMusic = nullptr;
        pagewright::shell::setMusicWindowCloser(nullptr);
    }
    pagewright::frmMusic& music() { return *pagewright::shell::musicWindow(); }
    pw::Ref<cMusicList> list() { return pagewright::shell::values().application->MusicList(); }
    QString stateFile() const { return root.path() + QStringLiteral("/Auto/App.qo"); }
    void press(cMusicList::Control c) { list()->MouseUp(list()->control(c), 1, 0, 1, 1); }
    QString rowText(int i)
    {
        pw::Ref<paintwell::cGDIGraphics> gr;
        pw::Ref<paintwell::cGraphics> grPlus;
        int32_t blend = 0;
        list()->BeforeLayout(list()->row(i), gr, grPlus, blend);
        return list()->rowText(i);
    }
};

QString outputFolder()
{
    const QString dir = QDir::temp().filePath(QStringLiteral("pagewright-music-look"));
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

TEST(MusicMilestoneTest, TheMusicBoxPlaysTwoFilesAndComesBackAfterARestart)
{
    REQUIRE_SOUND();
    MusicShell f;
    pagewright::registerProgramLibrary();  // as start-up does, so the state file reads back
    frmMain& main = f.load();
    main.OnToolClick(QStringLiteral("btnVMusicBox"));
    ASSERT_TRUE(pagewright::shell::musicWindow());
    EXPECT_TRUE(f.music().isVisible());
    EXPECT_TRUE(pagewright::shell::values().application->IsMusicBoxLoaded());
    f.music().grab().save(outputFolder() + QStringLiteral("/music-before.png"));

    const QString users = sheetcraft::uiStatic()->DataProvider()->UsersPath();
    QDir().mkpath(users);
    const QString a = users + QStringLiteral("first.wav"), b = users + QStringLiteral("second.wav");
    ASSERT_TRUE(audiotest::writeWav(a, 400));
    ASSERT_TRUE(audiotest::writeWav(b, 400));
    f.shown->openResult.files = QStringList{a, b};
    f.press(cMusicList::Add);
    ASSERT_EQ(f.shown->opens.size(), 1u);
    EXPECT_EQ(QDir(f.shown->opens[0].folder).absolutePath(), QDir(users).absolutePath());
    EXPECT_EQ(f.rowText(0), QStringLiteral("1.first.wav"));
    EXPECT_EQ(f.rowText(1), QStringLiteral("2.second.wav"));
    // The chosen folder is the main window's too.
    EXPECT_EQ(QDir(pagewright::shell::values().lastFileFolder).absolutePath(), QDir(users).absolutePath());

    const auto player = f.music().Player();
    f.list()->DblClick(f.list()->row(0), 1, 1);
    EXPECT_EQ(f.list()->playList().GetPlay(), 0);
    ASSERT_TRUE(waitFor([&] { return f.list()->playList().GetPlay() == 1 && player->playState() == 3; }, 15000));
    f.rowText(0);
    f.rowText(1);
    EXPECT_FALSE(f.list()->row(0)->Macros(1, false)->GetMacro(4).Enabled);
    EXPECT_TRUE(f.list()->row(1)->Macros(1, false)->GetMacro(4).Enabled);
    f.music().WorkSpace()->Layout();
    f.music().grab().save(outputFolder() + QStringLiteral("/music-playing.png"));

    // The main window becoming active (as a click on it makes it) hides
    // the music box and writes the state.
    f.music().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.music()));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    ASSERT_TRUE(waitFor([&] { return !f.music().isVisible(); }, 2000));
    ASSERT_TRUE(QFileInfo(f.stateFile()).isFile());

    // Started again on the restored state: the same rows.
    pagewright::shell::dropMusicWindow();
    f.window.reset();
    pagewright::shell::values().application = pagewright::shell::restoreApplication(f.stateFile());
    ASSERT_TRUE(f.list());
    frmMain& again = f.load();
    again.OnToolClick(QStringLiteral("btnVMusicBox"));
    ASSERT_TRUE(pagewright::shell::musicWindow());
    EXPECT_EQ(f.rowText(0), QStringLiteral("1.first.wav"));
    EXPECT_EQ(f.rowText(1), QStringLiteral("2.second.wav"));
    EXPECT_EQ(f.list()->playList().Count(), 2);
    f.music().WorkSpace()->Layout();
    f.music().grab().save(outputFolder() + QStringLiteral("/music-after.png"));
}

TEST(MusicMilestoneTest, ShutdownStopsAndClosesThePlayerAndSaves)
{
    MusicShell f;
    frmMain& main = f.load();
    main.OnToolClick(QStringLiteral("btnVMusicBox"));
    ASSERT_TRUE(pagewright::shell::musicWindow());
    const auto player = f.music().Player();
    const QString users = sheetcraft::uiStatic()->DataProvider()->UsersPath();
    QDir().mkpath(users);
    ASSERT_TRUE(audiotest::writeWav(users + QStringLiteral("x.wav"), 2000));
    f.shown->openResult.files = QStringList{users + QStringLiteral("x.wav")};
    f.press(cMusicList::Add);
    f.list()->DblClick(f.list()->row(0), 1, 1);
    EXPECT_NE(player->playState(), 0);
    EXPECT_TRUE(main.closeProgram());
    EXPECT_EQ(player->playState(), 0);
    EXPECT_TRUE(player->URL().isEmpty());
    EXPECT_TRUE(QFileInfo(f.stateFile()).isFile());
    EXPECT_FALSE(f.music().isVisible());
}

TEST(MusicMilestoneTest, ThePreviewsShowIsModalAndTheCloseButtonEndsIt)
{
    MusicShell f;
    frmMain& main = f.load();
    frmPageViewer* preview = main.OpenPageFile(f.write("P.pg", ShellFixture::page("P")), false);
    ASSERT_TRUE(ShellFixture::loaded(preview));
    main.setPackagePreviewWindow(preview);
    bool modalInside = false;
    QTimer::singleShot(50, [&] {
        modalInside = f.music().isVisible() && QApplication::activeModalWidget() == &f.music();
        // A click on the caption's close button (16 × 16 at 23 from the
        // right, 8 down), the pointer moved there first as a real mouse is.
        QWidget* pic = f.music().Pic();
        const QPoint close(pagewright::frmMusic::kClientWidth - 15, 16);
        QCursor::setPos(pic->mapToGlobal(close));
        QTest::mouseMove(pic, close);
        QTest::mouseClick(pic, Qt::LeftButton, Qt::NoModifier, close);
    });
    // Should the click miss, the wait still ends and the test fails.
    bool missed = false;
    QTimer::singleShot(5000, &main, [&] {
        if (!pagewright::shell::musicWindow() || !f.music().isVisible()) return;
        missed = true;
        f.music().hide();
    });
    // The preview's tool, through the main window's dispatch.
    main.Ab().toolClicked(QStringLiteral("btnPPMusic"));
    EXPECT_FALSE(missed);
    EXPECT_TRUE(modalInside);
    ASSERT_TRUE(pagewright::shell::musicWindow());
    EXPECT_FALSE(f.music().isVisible());
    EXPECT_TRUE(f.music().Loaded());
    // The preview's show leaves the main window's flag alone.
    EXPECT_FALSE(pagewright::shell::values().application->IsMusicBoxLoaded());
    main.setPackagePreviewWindow(nullptr);
}

TEST(MusicMilestoneTest, ThePlayBarShowsItsGlyphsAndTheSpeakerWithSound)
{
    MusicShell f;
    frmMain& main = f.load();
    main.OnToolClick(QStringLiteral("btnVMusicBox"));
    ASSERT_TRUE(pagewright::shell::musicWindow());
    f.music().WorkSpace()->Layout();
    const QImage shot = f.music().grab().toImage();
    const QColor ink(0x1F, 0x4E, 0x8C);
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    // The list at (10, 35) of the frame, the bar under it at (10, 215).
    const QPoint bar(10, 215);
    const struct {
        const char* what;
        QPoint at;  // a glyph pixel, in the bar's layer
    } glyphs[] = {{"previous", {8, 22}},  {"play", {42, 22}}, {"next", {76, 22}},
                  {"stop", {94, 22}},     {"add", {116, 22}}, {"delete", {135, 22}}};
    for (const auto& g : glyphs) EXPECT_TRUE(near(shot.pixelColor(bar + g.at), ink)) << g.what;
    // Between the glyphs the bar's face.
    EXPECT_FALSE(near(shot.pixelColor(bar + QPoint(58, 8)), ink));
    // The mute button shows imgMute, the speaker with sound, at (3, 2).
    const QImage speaker = pagewright::shell::PictureStore().item(QStringLiteral("imgMute")).picture.toImage();
    const QPoint at = bar + QPoint(145 + 3, 12 + 2);
    const QColor clear = speaker.pixelColor(0, 0);
    int compared = 0, equal = 0;
    for (int y = 0; y < speaker.height(); ++y)
        for (int x = 0; x < speaker.width(); ++x) {
            if (speaker.pixelColor(x, y) == clear) continue;
            ++compared;
            if (near(shot.pixelColor(at + QPoint(x, y)), speaker.pixelColor(x, y))) ++equal;
        }
    ASSERT_GT(compared, 10);
    EXPECT_GE(equal * 10, compared * 9);
}

// The play button shows what it does next, clicked as a reader clicks it:
// the play triangle while nothing plays or the music is paused, the pause
// bars while it plays.
TEST(MusicMilestoneTest, ThePlayButtonShowsPauseWhilePlayingAndPlayOtherwise)
{
    MusicShell f;
    frmMain& main = f.load();
    main.OnToolClick(QStringLiteral("btnVMusicBox"));
    ASSERT_TRUE(pagewright::shell::musicWindow());
    const QString users = sheetcraft::uiStatic()->DataProvider()->UsersPath();
    QDir().mkpath(users);
    const QString tune = users + QStringLiteral("tune.wav");
    ASSERT_TRUE(audiotest::writeWav(tune, 400));
    f.shown->openResult.files = QStringList{tune};
    f.press(cMusicList::Add);
    ASSERT_EQ(f.rowText(0), QStringLiteral("1.tune.wav"));

    QWidget* pic = f.music().Pic();
    const auto click = [&](cMusicList::Control c) {
        const pw::Ref<layerdeck::qoLayer> layer = f.list()->control(c);
        const QPoint at(layer->left(layerdeck::qoPosRtWorkSpace) + layer->Width() / 2,
                        layer->Top(layerdeck::qoPosRtWorkSpace) + layer->Height() / 2);
        QCursor::setPos(pic->mapToGlobal(at));
        QTest::mouseMove(pic, at);
        QTest::mousePress(pic, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(pic, Qt::LeftButton, Qt::NoModifier, at);
    };
    const QColor ink(0x1F, 0x4E, 0x8C);
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    // The ring's centre is inked by the triangle and lies between the bars;
    // a point up right of it lies on the right bar, above the triangle.
    const auto glyph = [&] {
        f.music().WorkSpace()->Layout();
        const QImage shot = f.music().grab().toImage();
        const QPoint bar(10, 215);
        const bool centre = near(shot.pixelColor(bar + QPoint(42, 22)), ink);
        const bool upRight = near(shot.pixelColor(bar + QPoint(46, 15)), ink);
        return centre && !upRight ? std::string("play") : !centre && upRight ? std::string("pause") : std::string("?");
    };
    const struct {
        const char* what;
        int click;  // a control of the list, or -1 for none
        bool pressed;
        const char* shows;
    } steps[] = {
        {"nothing played yet", -1, false, "play"},
        {"play", cMusicList::Play, true, "pause"},
        {"pause", cMusicList::Play, false, "play"},
        {"play again", cMusicList::Play, true, "pause"},
        {"stop", cMusicList::Stop, false, "play"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.click >= 0) click(cMusicList::Control(s.click));
        EXPECT_EQ(f.list()->playPressed(), s.pressed);
        EXPECT_EQ(glyph(), s.shows);
        if (s.click == cMusicList::Play && s.pressed)
            f.music().grab().save(outputFolder() + QStringLiteral("/music-pause-glyph.png"));
    }
}

// The volume thumb dragged with the mouse as a reader drags it: pressed in
// its middle, moved along the track and let go. The volume follows the
// thumb over its travel, is full past the track's end and 0 before its
// start, and the player plays at it.
TEST(MusicMilestoneTest, DraggingTheVolumeThumbSetsTheVolume)
{
    MusicShell f;
    frmMain& main = f.load();
    main.OnToolClick(QStringLiteral("btnVMusicBox"));
    ASSERT_TRUE(pagewright::shell::musicWindow());
    const pw::Ref<cMusicList> list = f.list();
    ASSERT_TRUE(list);
    const pw::Ref<layerdeck::qoLayer> thumb = list->control(cMusicList::Thumb);
    ASSERT_TRUE(thumb && f.music().Player());
    ASSERT_EQ(list->Volume(), 0);
    const int32_t first = thumb->MoveLimit(layerdeck::qoOrientationWE, true);
    const int32_t travel = thumb->MoveLimit(layerdeck::qoOrientationWE, false) - thumb->Width() - first;
    ASSERT_EQ(travel % 2, 0);
    ASSERT_GE(travel, 20);
    QWidget* pic = f.music().Pic();
    // The work area reads the pointer where the cursor is, as on a desktop.
    const auto pointAt = [&](QPoint at) {
        QCursor::setPos(pic->mapToGlobal(at));
        QTest::mouseMove(pic, at);
    };
    const struct {
        const char* what;
        int32_t to;  // the pointer's way, from the thumb's place
        int32_t left;
        int32_t volume;
    } drags[] = {
        {"half the travel", travel / 2, travel / 2, 50},
        {"past the end", travel + 30, travel, 100},
        {"back past the start", -(travel + 30), 0, 0},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.what);
        const QPoint from(thumb->left(layerdeck::qoPosRtWorkSpace) + thumb->Width() / 2,
                          thumb->Top(layerdeck::qoPosRtWorkSpace) + thumb->Height() / 2);
        pointAt(from);
        QTest::mousePress(pic, Qt::LeftButton, Qt::NoModifier, from);
        const int step = d.to > 0 ? 3 : -3;
        for (int moved = step; std::abs(moved) < std::abs(d.to); moved += step) pointAt(from + QPoint(moved, 0));
        const QPoint to = from + QPoint(d.to, 0);
        pointAt(to);
        QTest::mouseRelease(pic, Qt::LeftButton, Qt::NoModifier, to);
        EXPECT_EQ(thumb->left(), first + d.left);
        EXPECT_EQ(list->Volume(), d.volume);
        EXPECT_EQ(f.music().Player()->volume(), d.volume);
        EXPECT_EQ(list->SelectedRow(), 0) << "the selected row is the rows' own";
        if (d.volume == 50) {
            f.music().WorkSpace()->Layout();
            f.music().grab().save(outputFolder() + QStringLiteral("/music-volume.png"));
        }
    }
}
