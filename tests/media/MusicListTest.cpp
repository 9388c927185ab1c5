// The music list on a headless work space: its layer tree, its buttons,
// rows, slider and persistence, with the media player and the dialog
// service of the tests. Playing through the real backend is in
// MusicPlaybackTest.cpp.

#include "pagewright/media/cMusicList.h"
#include "pagewright/winlib/StorePictures.h"

#include "keelbase/runtime/Timer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/window/FakeHost.h"
#include "sheetcraft/kinds/MediaLibrary.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include "AudioFiles.h"
#include "MusicFixture.h"
#include "MemoryBag.h"
#include "ScriptedServices.h"
#include "WidgetApp.h"

#include <QAudio>
#include <QAudioOutput>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

using pagewright::cMusicList;
using layerdeck::LayerRef;

namespace musictest {

struct ListFixture {
    testsupport::ScopedWidgetApp app;
    testsupport::ScopedScriptedServices services;
    QTemporaryDir root;
    QWidget window;
    pw::Ref<pw::media::MediaPlayer> player;
    pw::Ref<keelbase::Timer> timer = pw::makeRef<keelbase::Timer>();
    std::shared_ptr<pw::window::FakeHost> host = pw::window::FakeHost::create("PictureBox", QSize(290, 260));
    pw::Ref<layerdeck::qoWorkSpace> ws = pw::makeRef<layerdeck::qoWorkSpace>();
    pw::Ref<cMusicList> list;
    QString lastFolder;

    explicit ListFixture(pw::Ref<cMusicList> given = {})
    {
        installTestStore();
        sheetcraft::uiStatic()->DataProvider()->LoadPath(root.path());
        QDir().mkpath(users());
        player = sheetcraft::newMediaPlayer(&window, QStringLiteral("Player"));
        timer->LetInterval(100);
        ws->Layer()->SetSize(290, 260);
        list = given ? given : pw::makeRef<cMusicList>(fixedDraws());
        list->setLastDialogFolder(&lastFolder);
        list->Init(ws->Layer(), 10, 35, 250, 180, 20, player, timer);
        ws->Attach(static_cast<int32_t>(host->handle()), 290, 260);
    }
    ~ListFixture()
    {
        ws->Layer()->ClearEventSinker(true);
        ws->Detach();
        list->ReleasePlayer();
        player->Remove();
        sheetcraft::uiStatic()->DataProvider()->LoadPath(QString());
    }
    QString users() const { return sheetcraft::uiStatic()->DataProvider()->UsersPath(); }
    // A file of the users folder (a short WAV).
    QString file(const QString& name, int ms = 200)
    {
        const QString path = users() + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(audiotest::writeWav(path, ms));
        return path;
    }
    // Answers the next chooser with these names of the users folder.
    void choose(const QStringList& names)
    {
        QStringList files;
        for (const QString& n : names) files << file(n);
        services.dialogs->chosen.push_back(files);
    }
    void press(cMusicList::Control c) { list->MouseUp(list->control(c), 1, 0, 1, 1); }
    void fill(int n)
    {
        QStringList names;
        for (int i = 0; i < n; ++i) names << QStringLiteral("s%1.wav").arg(i);
        choose(names);
        press(cMusicList::Add);
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < list->playList().Count(); ++i) out << QFileInfo(list->FilePaths()[i]).fileName();
        return out;
    }
    void layoutRow(int i)
    {
        pw::Ref<paintwell::cGDIGraphics> gr;
        pw::Ref<paintwell::cGraphics> grPlus;
        int32_t blend = 0;
        list->BeforeLayout(list->row(i), gr, grPlus, blend);
    }
    layerdeck::MacroRecord op(const LayerRef& layer, int index) const
    {
        return layer->Macros(layerdeck::qoMAWNormarl, false)->GetMacro(index);
    }
};

}  // namespace musictest

using namespace musictest;

TEST(MusicListTest, ANewListOnTheWindowsGeometry)
{
    ListFixture f;
    EXPECT_EQ(f.list->RowCount(), 9);
    EXPECT_EQ(f.list->playList().Max(), 9);
    EXPECT_EQ(f.list->listLayer()->Children()->Count(), 9);
    for (int i = 0; i < 9; ++i) {
        const auto r = f.list->row(i);
        EXPECT_EQ(QRect(r->left(), r->Top(), r->Width(), r->Height()), QRect(1, i * 20, 248, 20)) << i;
        EXPECT_EQ(r->DragDropMode(), layerdeck::qoLyDDDrag);
        EXPECT_EQ(r->Macros(layerdeck::qoMAWNormarl, false)->Count(), 5);
    }
    const auto bar = f.list->playBar();
    EXPECT_EQ(QRect(bar->left(), bar->Top(), bar->Width(), bar->Height()), QRect(10, 215, 265, 42));
    EXPECT_EQ(bar->Children()->Count(), 10);
    for (int c = 0; c < cMusicList::ControlCount; ++c)
        EXPECT_EQ(bar->Children()->Item(c).get(), f.list->control(cMusicList::Control(c)).get()) << c;
    const auto mute = f.list->control(cMusicList::Mute);
    EXPECT_EQ(QRect(mute->left(), mute->Top(), mute->Width(), mute->Height()), QRect(145, 12, 20, 20));
    EXPECT_TRUE(f.op(mute, 0).Enabled);
    EXPECT_FALSE(f.op(mute, 1).Enabled);
    EXPECT_EQ(f.list->Volume(), 0);
    const auto thumb = f.list->control(cMusicList::Thumb);
    EXPECT_EQ(thumb->left(), thumb->MoveLimit(layerdeck::qoOrientationWE, true));
    EXPECT_EQ(thumb->left(), 169);
    // Focusable, as the work space drags only a layer it can select.
    EXPECT_TRUE(thumb->CanGetFocus());
    EXPECT_EQ(f.player->volume(), 0);
    EXPECT_EQ(f.op(f.list->control(cMusicList::ModeLabel), 0).Params[0].Value.toString(), QStringLiteral("顺序"));
}

TEST(MusicListTest, AddingTwelveFilesKeepsTheFirstNineInTheDialogsOrder)
{
    ListFixture f;
    QStringList names;
    for (int i = 0; i < 12; ++i) names << QStringLiteral("m%1.wav").arg(i);
    f.choose(names);
    f.press(cMusicList::Add);
    ASSERT_EQ(f.services.dialogs->opens.size(), 1u);
    const auto& request = f.services.dialogs->opens[0];
    EXPECT_EQ(request.title, QStringLiteral("选择音乐"));
    EXPECT_EQ(request.filter, QStringLiteral("图片文件|*.mp3;*.midi;*.wav"));
    EXPECT_TRUE(request.multiSelect);
    EXPECT_EQ(request.view, pw::window::dialogs::FileView::Thumbnails);
    EXPECT_EQ(QDir(request.folder).absolutePath(), QDir(f.users()).absolutePath());
    EXPECT_EQ(f.names(), names.mid(0, 9));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(f.list->row(i)->TooltipTitle(), QStringLiteral("提示"));
        EXPECT_EQ(f.list->row(i)->TooltipText(), f.list->FilePaths()[i]);
        EXPECT_EQ(f.list->row(i)->TooltipIcon(), 0);
    }
    EXPECT_EQ(QDir(f.lastFolder).absolutePath(), QDir(f.users()).absolutePath());
    // A full list asks nothing.
    f.press(cMusicList::Add);
    EXPECT_EQ(f.services.dialogs->opens.size(), 1u);
}

TEST(MusicListTest, OneFileIsStoredAsSeveralAreAndTheLastFolderLeads)
{
    ListFixture f;
    f.lastFolder = f.root.path();
    f.choose({QStringLiteral("sub/one.wav")});
    f.press(cMusicList::Add);
    EXPECT_EQ(f.services.dialogs->opens.back().folder, f.root.path());
    EXPECT_EQ(f.list->FilePaths()[0], f.users() + QStringLiteral("sub/one.wav"));
    EXPECT_EQ(QDir(f.lastFolder).absolutePath(), QDir(f.users() + QStringLiteral("sub")).absolutePath());
    // A cancelled chooser changes nothing.
    f.press(cMusicList::Add);
    EXPECT_EQ(f.list->playList().Count(), 1);
}

TEST(MusicListTest, DeletingMovesTheRowsUpAndSparesThePlayingOne)
{
    ListFixture f;
    f.fill(5);
    f.list->GotFocus(f.list->row(2), {});
    f.press(cMusicList::Del);
    EXPECT_EQ(f.names(), (QStringList{"s0.wav", "s1.wav", "s3.wav", "s4.wav"}));
    EXPECT_TRUE(f.list->FilePaths()[4].isEmpty());
    EXPECT_TRUE(f.list->row(4)->TooltipTitle().isEmpty());
    EXPECT_TRUE(f.list->row(4)->TooltipText().isEmpty());
    EXPECT_EQ(f.list->row(2)->TooltipText(), f.list->FilePaths()[2]);
    EXPECT_EQ(f.list->SelectedRow(), 2);

    f.list->DblClick(f.list->row(2), 1, 1);
    EXPECT_EQ(f.list->playList().GetPlay(), 2);
    f.press(cMusicList::Del);
    EXPECT_EQ(f.list->playList().Count(), 4);
    // An empty row deletes nothing.
    f.list->GotFocus(f.list->row(7), {});
    f.press(cMusicList::Del);
    EXPECT_EQ(f.list->playList().Count(), 4);
}

TEST(MusicListTest, DraggingARowMovesTheFilesAndTheMarkerFollows)
{
    ListFixture f;
    f.fill(5);
    f.list->DblClick(f.list->row(4), 1, 1);
    f.ws->SetMouseLayer(f.list->row(1));
    f.list->AfterDrag(f.list->row(4), 0, 0);
    EXPECT_EQ(f.names(), (QStringList{"s0.wav", "s4.wav", "s1.wav", "s2.wav", "s3.wav"}));
    EXPECT_EQ(f.list->playList().GetPlay(), 1);  // the marker went with s4
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.list->row(k)->TooltipText(), f.list->FilePaths()[k]);

    // Below the last filled row lands on it.
    f.ws->SetMouseLayer(f.list->row(7));
    f.list->AfterDrag(f.list->row(0), 0, 0);
    EXPECT_EQ(f.names(), (QStringList{"s4.wav", "s1.wav", "s2.wav", "s3.wav", "s0.wav"}));
    EXPECT_EQ(f.list->playList().GetPlay(), 0);
    // Outside the rows, or on itself, nothing moves.
    f.ws->SetMouseLayer(f.list->playBar());
    f.list->AfterDrag(f.list->row(1), 0, 0);
    f.ws->SetMouseLayer(f.list->row(1));
    f.list->AfterDrag(f.list->row(1), 0, 0);
    EXPECT_EQ(f.names(), (QStringList{"s4.wav", "s1.wav", "s2.wav", "s3.wav", "s0.wav"}));
}

TEST(MusicListTest, DoubleClickingAnEmptyOrAGoneRow)
{
    ListFixture f;
    f.fill(2);
    f.list->DblClick(f.list->row(5), 1, 1);
    EXPECT_EQ(f.list->playList().GetPlay(), -1);
    EXPECT_FALSE(f.list->playPressed());
    QFile::remove(f.list->FilePaths()[1]);
    f.list->DblClick(f.list->row(0), 1, 1);
    EXPECT_EQ(f.player->playState() == 0, false);
    f.list->DblClick(f.list->row(1), 1, 1);
    EXPECT_EQ(f.player->playState(), 0);
    EXPECT_EQ(f.list->playList().GetPlay(), -1);
    EXPECT_TRUE(f.list->playPressed());
}

TEST(MusicListTest, NextAndPreviousWrapAndAnEmptyListOnlyCloses)
{
    ListFixture f;
    f.press(cMusicList::Next);
    f.press(cMusicList::Prev);
    EXPECT_EQ(f.list->playList().GetPlay(), -1);
    EXPECT_EQ(f.player->playState(), 0);
    f.fill(3);
    f.press(cMusicList::Next);
    EXPECT_EQ(f.list->playList().GetPlay(), 0);
    EXPECT_TRUE(f.list->playPressed());
    EXPECT_EQ(QFileInfo(f.player->URL()).fileName(), QStringLiteral("s0.wav"));
    f.press(cMusicList::Stop);
    EXPECT_EQ(f.list->playList().GetPlay(), -1);
    EXPECT_FALSE(f.list->playPressed());
    f.press(cMusicList::Prev);
    EXPECT_EQ(f.list->playList().GetPlay(), 2);
}

TEST(MusicListTest, PlayWithNothingCurrentStartsTheSelectedRow)
{
    ListFixture f;
    f.fill(2);
    f.list->GotFocus(f.list->row(1), {});
    f.press(cMusicList::Play);
    EXPECT_EQ(f.list->playList().GetPlay(), 1);
    // Selected row empty: the button comes back up.
    f.press(cMusicList::Stop);
    f.list->GotFocus(f.list->row(6), {});
    f.list->control(cMusicList::Play)->Macros(layerdeck::qoMAWNormarl, false)->LetRadioTag(1);
    f.press(cMusicList::Play);
    EXPECT_FALSE(f.list->playPressed());
    // A gone file leaves the player closed and the button pressed.
    QFile::remove(f.list->FilePaths()[0]);
    f.list->GotFocus(f.list->row(0), {});
    f.list->control(cMusicList::Play)->Macros(layerdeck::qoMAWNormarl, false)->LetRadioTag(1);
    f.press(cMusicList::Play);
    EXPECT_EQ(f.list->playList().GetPlay(), -1);
    EXPECT_EQ(f.player->playState(), 0);
    EXPECT_TRUE(f.list->playPressed());
}

TEST(MusicListTest, MuteKeepsTheVolumeAndTheLabelToggles)
{
    ListFixture f;
    const auto thumb = f.list->control(cMusicList::Thumb);
    thumb->Letleft(pw::Variant::missing(), thumb->MoveLimit(layerdeck::qoOrientationWE, true) + 21);
    f.list->Draging(thumb, 0, 0);
    EXPECT_EQ(f.list->Volume(), 50);
    EXPECT_EQ(f.player->volume(), 50);
    EXPECT_FLOAT_EQ(f.player->audioOutput()->volume(),
                    float(QAudio::convertVolume(0.5, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale)));
    f.press(cMusicList::Mute);
    EXPECT_TRUE(f.list->IsMuted());
    EXPECT_EQ(f.list->Volume(), 50);
    EXPECT_EQ(f.player->volume(), 0);
    const auto mute = f.list->control(cMusicList::Mute);
    EXPECT_FALSE(f.op(mute, 0).Enabled);
    EXPECT_TRUE(f.op(mute, 1).Enabled);
    f.press(cMusicList::Mute);
    EXPECT_EQ(f.player->volume(), 50);
    EXPECT_TRUE(f.op(mute, 0).Enabled);

    const auto label = f.list->control(cMusicList::ModeLabel);
    f.press(cMusicList::ModeLabel);
    EXPECT_EQ(f.list->playList().PlayMode(), 1);
    EXPECT_EQ(f.op(label, 0).Params[0].Value.toString(), QStringLiteral("随机"));
    f.press(cMusicList::ModeLabel);
    EXPECT_EQ(f.op(label, 0).Params[0].Value.toString(), QStringLiteral("顺序"));
    EXPECT_EQ(label->Macros(layerdeck::qoMAWNormarl, false)->Count(), 2);
}

TEST(MusicListTest, TheSliderReadsZeroAndHundredAtItsLimitsAndPlacesWhatItReads)
{
    const auto thumb = [](ListFixture& f) { return f.list->control(cMusicList::Thumb); };
    ListFixture f;
    const int32_t min = thumb(f)->MoveLimit(layerdeck::qoOrientationWE, true);
    const int32_t max = thumb(f)->MoveLimit(layerdeck::qoOrientationWE, false) - thumb(f)->Width();
    thumb(f)->Letleft(pw::Variant::missing(), max);
    f.list->Draging(thumb(f), 0, 0);
    EXPECT_EQ(f.list->Volume(), 100);
    thumb(f)->Letleft(pw::Variant::missing(), min);
    f.list->Draging(thumb(f), 0, 0);
    EXPECT_EQ(f.list->Volume(), 0);
    // Placing a stored volume and reading the thumb back.
    for (int volume : {0, 1, 13, 37, 50, 63, 99, 100}) {
        auto bag = pw::makeRef<MemoryBag>();
        bag->entries = {{"3", pw::Variant(false)}, {"4", pw::Variant(int32_t(volume))}, {"0", pw::Variant(int32_t(0))}};
        auto list = pw::makeRef<cMusicList>();
        pw::Ref<pw::IProperties> props(bag);
        list->ReadProperties(props);
        ListFixture g(list);
        g.list->Draging(thumb(g), 0, 0);
        const double step = 100.0 / (max - min);
        EXPECT_LE(std::abs(g.list->Volume() - volume), step) << volume;
    }
}

TEST(MusicListTest, RowTextsAndLooks)
{
    ListFixture f;
    f.fill(3);
    const QString song = f.file(QStringLiteral("song.mp3"));
    // Row 2 now holds song.mp3.
    const_cast<QStringList&>(f.list->FilePaths())[2] = song;
    f.layoutRow(2);
    auto text = f.op(f.list->row(2), 3);
    EXPECT_TRUE(text.Enabled);
    EXPECT_EQ(text.Params[0].Value.toString(), QStringLiteral("3.song.mp3"));
    EXPECT_EQ(text.Params[1].Value.toString(), QStringLiteral("宋体"));
    EXPECT_EQ(text.Params[4].Value.toLong(), 0);  // black
    f.list->row(2)->LetOnTrack(true);
    f.layoutRow(2);
    EXPECT_EQ(f.op(f.list->row(2), 3).Params[4].Value.toLong(), 0xFFFFFF);
    EXPECT_TRUE(f.op(f.list->row(2), 2).Enabled);  // hover fill
    f.list->row(2)->LetOnTrack(false);
    f.list->GotFocus(f.list->row(2), {});
    f.layoutRow(2);
    EXPECT_EQ(f.op(f.list->row(2), 3).Params[4].Value.toLong(), 0xFFFFFF);
    EXPECT_TRUE(f.op(f.list->row(2), 0).Enabled);
    EXPECT_TRUE(f.op(f.list->row(2), 1).Enabled);
    EXPECT_FALSE(f.op(f.list->row(2), 2).Enabled);
    // An empty row draws no text; the playing row its marker.
    f.layoutRow(5);
    EXPECT_FALSE(f.op(f.list->row(5), 3).Enabled);
    f.list->DblClick(f.list->row(1), 1, 1);
    f.layoutRow(1);
    f.layoutRow(2);
    EXPECT_TRUE(f.op(f.list->row(1), 4).Enabled);
    EXPECT_FALSE(f.op(f.list->row(2), 4).Enabled);
}

TEST(MusicListTest, StoredPathsResolveInsideTheUsersFolderOnly)
{
    ListFixture f;
    const struct {
        const char* stored;
        QString expected;
    } cases[] = {
        {"music\\a.mp3", f.users() + QStringLiteral("music/a.mp3")},
        {"/abs/a.mp3", QStringLiteral("/abs/a.mp3")},
        {"..\\..\\x.mp3", QString()},
        {"D:\\a.mp3", QString()},
        {"", QString()},
    };
    QDir().mkpath(f.users() + QStringLiteral("music"));
    for (const auto& c : cases) EXPECT_EQ(cMusicList::ResolvePath(QString::fromUtf8(c.stored)), c.expected) << c.stored;
}

TEST(MusicListTest, PersistsItsKeysInOrderAndRestoredRowsCarryNoTooltip)
{
    pw::Ref<cMusicList> restored;
    {
        ListFixture f;
        f.fill(3);
        f.press(cMusicList::ModeLabel);
        auto bag = pw::makeRef<MemoryBag>();
        pw::Ref<pw::IProperties> props(bag);
        f.list->WriteProperties(props);
        EXPECT_EQ(bag->names, (QStringList{"3", "4", "0", "1", "2", "s0", "s1", "s2"}));
        restored = pw::makeRef<cMusicList>();
        restored->ReadProperties(props);
    }
    ListFixture g(restored);
    EXPECT_EQ(g.list->RowCount(), 9);
    EXPECT_EQ(g.list->playList().Count(), 3);
    EXPECT_EQ(g.list->playList().PlayMode(), 1);
    EXPECT_EQ(g.names(), (QStringList{"s0.wav", "s1.wav", "s2.wav"}));
    EXPECT_TRUE(g.list->row(0)->TooltipText().isEmpty());
    EXPECT_TRUE(g.list->row(0)->TooltipTitle().isEmpty());
    g.list->GotFocus(g.list->row(0), {});
    g.press(cMusicList::Del);
    EXPECT_EQ(g.list->row(0)->TooltipText(), g.list->FilePaths()[0]);
    EXPECT_TRUE(g.list->row(0)->TooltipTitle().isEmpty());
}

// Files added to a list no window built yet (as the sample set's is) take
// the window's rows, the first nine only, and a window built on it shows them.
TEST(MusicListTest, FilesAddedBeforeAnyWindowTakeItsRows)
{
    const auto list = pw::makeRef<cMusicList>();
    QStringList files;
    for (int i = 0; i < 11; ++i) files << QStringLiteral("f%1.wav").arg(i);
    list->AddFiles(files);
    EXPECT_EQ(list->RowCount(), cMusicList::kDefaultRows);
    EXPECT_EQ(list->playList().Count(), cMusicList::kDefaultRows);
    EXPECT_EQ(list->FilePaths(), files.mid(0, cMusicList::kDefaultRows));
    ListFixture f(list);
    EXPECT_EQ(f.list->RowCount(), 9);
    EXPECT_EQ(f.list->rowText(8), QStringLiteral("9.f8.wav"));
}

TEST(MusicListTest, DamagedStoredListsBuildPlayAndSave)
{
    struct Case {
        const char* what;
        QList<QPair<QString, pw::Variant>> entries;
        int rows, count, volume, mode;
    };
    const auto s = [](const char* v) { return pw::Variant(QString::fromUtf8(v)); };
    const auto n = [](int v) { return pw::Variant(int32_t(v)); };
    const Case cases[] = {
        {"RowCount -1", {{"0", n(-1)}}, 9, 0, 0, 0},
        {"RowCount 5000", {{"0", n(5000)}, {"2", n(2)}, {"s0", s("a.wav")}}, 9, 0, 0, 0},
        {"a count above RowCount", {{"0", n(2)}, {"2", n(7)}, {"s0", s("a.wav")}, {"s1", s("b.wav")}}, 2, 2, 0, 0},
        {"gaps in the entries", {{"0", n(9)}, {"2", n(4)}, {"s0", s("a.wav")}, {"s2", s("c.wav")}, {"s3", s("")}},
         9, 2, 0, 0},
        {"volume 300", {{"4", n(300)}, {"0", n(9)}}, 9, 0, 100, 0},
        {"play mode 7", {{"0", n(9)}, {"1", n(7)}, {"2", n(1)}, {"s0", s("a.wav")}}, 9, 1, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bag = pw::makeRef<MemoryBag>();
        bag->entries = c.entries;
        auto list = pw::makeRef<cMusicList>();
        pw::Ref<pw::IProperties> props(bag);
        list->ReadProperties(props);
        ListFixture f(list);
        f.file(QStringLiteral("a.wav"));
        EXPECT_EQ(f.list->RowCount(), c.rows);
        EXPECT_EQ(f.list->playList().Count(), c.count);
        EXPECT_EQ(f.list->Volume(), c.volume);
        EXPECT_EQ(f.list->playList().PlayMode(), c.mode);
        for (int i = 0; i < c.count; ++i) EXPECT_FALSE(f.list->FilePaths()[i].isEmpty()) << i;
        if (c.mode == 7)
            EXPECT_FALSE(f.op(f.list->control(cMusicList::ModeLabel), 0).Enabled);
        f.press(cMusicList::Next);
        if (c.count > 0) EXPECT_EQ(f.list->playList().GetPlay(), 0);
        auto out = pw::makeRef<MemoryBag>();
        pw::Ref<pw::IProperties> written(out);
        f.list->WriteProperties(written);
        EXPECT_EQ(out->ReadProperty("0", pw::Variant()).toLong(), c.rows);
    }
}

TEST(MusicListTest, FilesThatCannotPlayStopTheListWithoutALoop)
{
    ListFixture f;
    const QString users = f.users();
    QByteArray cut = audiotest::wavBytes(100).left(20);
    ASSERT_TRUE(audiotest::writeFile(users + "cut.wav", cut));
    ASSERT_TRUE(audiotest::writeFile(users + "zeros.mp3", QByteArray(4096, '\0')));
    QDir().mkpath(users + "a.mp3");
    ASSERT_EQ(::mkfifo((users + "b.wav").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(users + "gone.wav", users + "dangling.wav"));
    struct Case {
        const char* name;
        bool missing;
    } cases[] = {{"cut.wav", false}, {"zeros.mp3", false}, {"a.mp3", true}, {"b.wav", true}, {"dangling.wav", true}};
    QStringList names;
    for (const auto& c : cases) names << users + QString::fromUtf8(c.name);
    f.services.dialogs->chosen.push_back(names);
    f.press(cMusicList::Add);
    ASSERT_EQ(f.list->playList().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].name);
        f.list->DblClick(f.list->row(i), 1, 1);
        if (cases[i].missing) {
            EXPECT_EQ(f.list->playList().GetPlay(), -1);
            EXPECT_EQ(f.player->playState(), 0);
            continue;
        }
        // Let the backend answer: it reports ready, never the end.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1500 && f.player->playState() != 10) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_NE(f.player->playState(), 8);
        EXPECT_EQ(f.list->playList().GetPlay(), i);
    }
    auto out = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> written(out);
    f.list->WriteProperties(written);
    EXPECT_EQ(out->ReadProperty("2", pw::Variant()).toLong(), 5);
}

TEST(MusicListTest, ACloseByTheListOrALateEndOfAReplacedSourceNeverAdvances)
{
    ListFixture f;
    f.fill(3);
    f.list->DblClick(f.list->row(0), 1, 1);
    const QString first = QFileInfo(f.list->FilePaths()[0]).absoluteFilePath();
    // The backend reports the end of the old source while the list closes it.
    const int cookie = f.player->eventSource().connect([&](const QString&, pw::Args&) {
        if (f.player->playState() == 0) f.player->backendStatus(first, 8);
    });
    f.press(cMusicList::Stop);
    f.player->eventSource().disconnect(cookie);
    EXPECT_EQ(f.list->playList().GetPlay(), -1);
    EXPECT_EQ(f.player->playState(), 0);
    EXPECT_TRUE(f.player->URL().isEmpty());

    // A late end of a source replaced meanwhile is dropped.
    f.list->DblClick(f.list->row(0), 1, 1);
    f.list->DblClick(f.list->row(1), 1, 1);
    f.player->backendStatus(first, 8);
    EXPECT_NE(f.player->playState(), 8);
    EXPECT_EQ(f.list->playList().GetPlay(), 1);
    // The current source's end advances.
    f.player->backendStatus(QFileInfo(f.list->FilePaths()[1]).absoluteFilePath(), 8);
    EXPECT_EQ(f.list->playList().GetPlay(), 2);
    EXPECT_TRUE(f.timer->Enabled());
}

// The play button's radio state drives the real player: pressed plays (3),
// released pauses (2), and stop closes (0).
TEST(MusicListTest, PlayPauseAndStopFollowTheRealPlayersState)
{
    REQUIRE_SOUND();
    ListFixture f;
    const QString song = f.file(QStringLiteral("long.wav"), 3000);
    f.services.dialogs->chosen.push_back(QStringList{song});
    f.press(cMusicList::Add);
    const auto state = [&](int32_t wanted) {
        QElapsedTimer clock;
        clock.start();
        while (f.player->playState() != wanted && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return f.player->playState();
    };
    const auto radio = f.list->control(cMusicList::Play)->Macros(layerdeck::qoMAWNormarl, false);
    f.list->GotFocus(f.list->row(0), {});
    radio->LetRadioTag(1);  // the click presses the button, then its MouseUp runs
    f.press(cMusicList::Play);
    EXPECT_EQ(f.list->playList().GetPlay(), 0);
    EXPECT_EQ(state(3), 3);
    radio->LetRadioTag(0);
    f.press(cMusicList::Play);
    EXPECT_EQ(state(2), 2);
    EXPECT_EQ(f.list->playList().GetPlay(), 0);
    radio->LetRadioTag(1);
    f.press(cMusicList::Play);
    EXPECT_EQ(state(3), 3);
    f.press(cMusicList::Stop);
    EXPECT_EQ(f.player->playState(), 0);
    EXPECT_EQ(f.list->playList().GetPlay(), -1);
    EXPECT_FALSE(f.list->playPressed());
}

// In random mode the order is drawn again when the song in the last filled
// row ends, and only then.
TEST(MusicListTest, InRandomModeTheOrderIsRebuiltWhenTheLastFilledRowEnds)
{
    ListFixture f;
    f.fill(4);
    f.press(cMusicList::ModeLabel);
    ASSERT_EQ(f.list->playList().PlayMode(), 1);
    int relists = 0;
    const int cookie = f.list->playList().eventSource().connect([&](const QString& event, pw::Args&) {
        if (event == u"AfterReList") ++relists;
    });
    const auto end = [&](int row) {
        f.player->backendStatus(QFileInfo(f.list->FilePaths()[row]).absoluteFilePath(), 8);
    };
    f.list->DblClick(f.list->row(1), 1, 1);
    end(1);
    EXPECT_EQ(relists, 0);
    const int32_t next = f.list->playList().GetPlay();
    EXPECT_GE(next, 0);
    f.list->DblClick(f.list->row(3), 1, 1);
    relists = 0;
    end(3);
    EXPECT_EQ(relists, 1);
    // Every row still occurs once in the rebuilt order.
    std::vector<int32_t> order = f.list->playList().order();
    order.resize(size_t(f.list->playList().Count()));
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3}));
    f.list->playList().eventSource().disconnect(cookie);
}
