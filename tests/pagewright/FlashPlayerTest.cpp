// The Flash player over a designer stand-in, in the three modes of the
// page's data provider: which sources play, hide the movie child and show
// the warning panel, or name a remote movie; stopping, termination and the
// layout; and through the real main window, the player standing over its
// layer on a shown page with the notice naming the movie.

#include "pagewright/media/ProgramControls.h"
#include "pagewright/media/WarningPanel.h"
#include "pagewright/media/ucFlashPlayer.h"
#include "pagewright/web/WebContent.h"

#include "ShellFixture.h"

#include "keelbase/core/ThreadState.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/controls/ControlRegistry.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/modCreator.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using pagewright::FlashMovie;
using pagewright::ucFlashPlayer;
using pw::Ref;

// The designer as the player sees it: a page and its data provider.
class StandInDesigner : public sheetcraft::IDesigner {
public:
    StandInDesigner() : page_(pw::makeRef<sheetcraft::Page>())
    {
        // The provider starts with neither a storage nor a remote pool, and the file mode tests
        // use it as it is. A test picks another mode by calling LoadStorage or
        // SetRemoteFileGetPool on this same object before it loads a movie.
        page_->SetDataProvider(pw::makeRef<sheetcraft::DataProvider>());
    }
    Ref<sheetcraft::Page> Page() override { return page_; }
    int32_t EditMode() override { return sheetcraft::qoView; }
    // Layer and WorkSpace hand out null references, so the page and its provider are what this
    // designer has to offer a player in LoadFile.
    Ref<layerdeck::qoLayer> Layer() override { return {}; }
    Ref<layerdeck::IWorkSpace> WorkSpace() override { return {}; }
    void RedrawLayer(const Ref<layerdeck::qoLayer>&) override {}
    void ApplyWsObjectChanges(const Ref<layerdeck::qoLayer>&, const Ref<layerdeck::qoLayer>&,
                              const Ref<sheetcraft::IWSObject>&, const Ref<sheetcraft::IWSObject>&, bool) override
    {
    }
    Ref<sheetcraft::DataProvider> provider() { return page_->DataProvider(); }

private:
    Ref<sheetcraft::Page> page_;
};

Ref<pw::Object> flash(const QString& source)
{
    // The object has the same 300 by 200 size that make() gives the player. The result is the
    // plain object reference that LoadFile takes, not the typed one.
    auto o = sheetcraft::modCreator::NewWsPlayer(300, 200);
    o->Init(sheetcraft::qoIWSPFlash, source);
    return o->Object();
}

// A private temporary folder of the test's own while it lives.
class OwnTempFolder {
public:
    // The member initialisers run before this body, so saved_ holds the old main path by the time
    // the path is replaced. The destructor's body runs before root_ deletes the folder, so the
    // main path is put back while the folder still exists.
    OwnTempFolder()
    {
        QDir(root_.path()).mkdir(QStringLiteral("Temporary"));
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        keelbase::ThreadState::current().mainPath = root_.path();
    }
    ~OwnTempFolder() { keelbase::ThreadState::current().mainPath = saved_; }
    QString folder() const { return root_.filePath(QStringLiteral("Temporary")); }
    QString root() const { return root_.path(); }

private:
    QTemporaryDir root_;
    QString saved_ = keelbase::ThreadState::current().mainPath;
};

// The order of the members matters. The application comes first because a QWidget needs one, and
// it is destroyed last. The movie path is built from dir, so dir must stand above it. The list of
// made players is declared after the surface that is their parent and is therefore destroyed
// before it.
class FlashPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pagewright::registerProgramControls();
        pagewright::FlashMovie::setRuntimeFolder(QStringLiteral(""));  // no runtime: the engine never starts here
        surface.resize(640, 480);
        surface.show();
        // The tests need this file to exist; its content is no playable movie. The QFile closes at
        // the end of SetUp, so the bytes are on disk before a test's body runs.
        QFile movieFile(movie);
        ASSERT_TRUE(movieFile.open(QIODevice::WriteOnly));
        movieFile.write("FWS not a real movie");
    }
    // Creates the player by its registered name, which works because SetUp has registered the
    // controls. The checks here are EXPECT and not ASSERT because an ASSERT can't be used in a
    // function that returns a value; a failed cast gives the caller a null reference.
    Ref<ucFlashPlayer> make()
    {
        auto control = pw::controls::ControlRegistry::create("Sheetcraft.ucFlashPlayer", &surface, "Player1");
        auto player = pw::refCast<ucFlashPlayer>(control);
        EXPECT_TRUE(pw::refCast<sheetcraft::IWSPlayerInterface>(control));
        if (player) {
            // Starting hidden gives the later checks of Visible() their meaning: a player that is
            // visible after LoadFile was made so by LoadFile.
            player->LetVisible(false);  // as the host adds it
            player->Move(pw::Variant(10), pw::Variant(20), pw::Variant(300), pw::Variant(200));
            made.push_back(player);
        }
        return player;
    }
    void TearDown() override
    {
        // A test may have removed its player itself, as the termination test does, so the detached
        // ones are passed over and Remove is not called on them twice. This runs while the
        // surface, their parent widget, still exists.
        for (const Ref<ucFlashPlayer>& p : made)
            if (!p->detached()) p->Remove();
    }

    testsupport::ScopedWidgetApp app;
    QWidget surface;
    QTemporaryDir dir;
    QString movie = dir.filePath("intro movie.swf");
    Ref<StandInDesigner> designer = pw::makeRef<StandInDesigner>();
    std::vector<Ref<ucFlashPlayer>> made;
};

TEST_F(FlashPlayerTest, FileModeSourcesPlayOrShowTheWarning)
{
    // An absolute path to an existing file is the one case that plays. The relative name is that
    // of the real movie in dir, so its failure shows that a bare name is not looked up in that
    // folder.
    struct Case {
        const char* name;
        QString source;
        bool plays;
    } cases[] = {
        {"empty", "", false},
        {"a web address", "http://127.0.0.1/a.swf", false},
        {"a missing file", dir.filePath("none.swf"), false},
        {"a relative name", "intro movie.swf", false},
        {"an existing file", movie, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<ucFlashPlayer> p = make();
        ASSERT_TRUE(p);
        p->LoadFile(Ref<pw::Object>(designer), flash(c.source), 0, 0, 0, 0, 0);
        EXPECT_TRUE(p->Visible());
        EXPECT_EQ(p->Url(), c.source);
        // The movie child and the warning panel exclude each other: one flag decides both, with
        // opposite signs. A source that does not play also leaves the movie name and the notice
        // empty. For the real file the notice ends in "intro movie.swf", the file name without its
        // folder.
        EXPECT_EQ(p->Wb()->Visible(), c.plays);
        EXPECT_EQ(p->warningShown(), !c.plays);
        EXPECT_EQ(p->Wb()->Playing(), c.plays);
        EXPECT_EQ(p->Wb()->Movie(), c.plays ? c.source : QString());
        EXPECT_EQ(p->Wb()->notice(), c.plays ? FlashMovie::kNotice + "intro movie.swf" : QString());
        EXPECT_EQ(p->Wb()->ScaleMode(), 2);
    }
}

// In file mode the text given becomes the current file, an empty one as
// much as any: the previous movie's file is not kept.
TEST_F(FlashPlayerTest, FileModeTakesEachSourceAsTheCurrentFileAnEmptyOneToo)
{
    const Ref<ucFlashPlayer> p = make();
    // One player takes the whole series, so anything left from the step before would show. The
    // empty source follows the playing movie twice, and each time the URL must become empty and
    // the panel must appear.
    for (const QString& source : {movie, QString(), dir.filePath("none.swf"), movie, QString()}) {
        SCOPED_TRACE(source.toStdString());
        p->LoadFile(Ref<pw::Object>(designer), flash(source), 0, 0, 0, 0, 0);
        EXPECT_EQ(p->Url(), source);
        EXPECT_EQ(p->warningShown(), source != movie);
    }
}

TEST_F(FlashPlayerTest, StopTerminationAndLayout)
{
    const Ref<ucFlashPlayer> p = make();
    const Ref<pw::Object> ui(designer);
    EXPECT_EQ(p->Wb()->widget()->geometry(), QRect(0, 0, 300, 200));
    // The panel measures 201 by 129 and is centred with halves rounded up: (300 - 201) / 2 = 49.5
    // gives 50, and (200 - 129) / 2 = 35.5 gives 36. The movie child fills the whole player, in
    // the player's own coordinates.
    EXPECT_EQ(p->warningRect(), QRect(50, 36, 201, 129));
    EXPECT_EQ(p->Wb()->WMode(), "Window");
    EXPECT_EQ(p->Wb()->Quality(), "High");
    EXPECT_TRUE(p->Wb()->Loop());

    p->LoadFile(ui, flash(movie), 0, 0, 0, 0, 0);
    p->StopPlay();
    EXPECT_FALSE(p->Wb()->Visible());
    EXPECT_TRUE(p->Wb()->Movie().isEmpty());
    EXPECT_FALSE(p->Wb()->Playing());
    // Loading the same source again after StopPlay must start it afresh. A shortcut in LoadFile
    // that skipped an unchanged source would leave the movie hidden and empty here.
    p->LoadFile(ui, flash(movie), 0, 0, 0, 0, 0);
    EXPECT_TRUE(p->Wb()->Visible());
    EXPECT_EQ(p->Wb()->Movie(), movie);

    // Unload lets go of the layer and stops.
    p->SetLayer(pw::makeRef<layerdeck::qoLayer>());
    p->Unload();
    EXPECT_FALSE(p->Layer());
    EXPECT_TRUE(p->Wb()->Movie().isEmpty());

    // The layout follows the size; the panel stays centred.
    p->Move(pw::Variant(0), pw::Variant(0), pw::Variant(401), pw::Variant(301));
    // Both differences are even this time, so nothing is rounded: (401 - 201) / 2 = 100 and (301 -
    // 129) / 2 = 86.
    EXPECT_EQ(p->Wb()->widget()->geometry(), QRect(0, 0, 401, 301));
    EXPECT_EQ(p->warningRect(), QRect(100, 86, 201, 129));

    // Termination hides the movie and keeps it.
    p->LoadFile(ui, flash(movie), 0, 0, 0, 0, 0);
    // Remove differs from StopPlay and Unload, which both empty the movie name. The reference p
    // keeps the object alive afterwards, so its movie child can still be asked.
    p->Remove();
    EXPECT_FALSE(p->Wb()->Visible());
    EXPECT_EQ(p->Wb()->Movie(), movie);
}

TEST_F(FlashPlayerTest, TheWarningPanelAndTheNoticeArePainted)
{
    const Ref<ucFlashPlayer> p = make();
    const Ref<pw::Object> ui(designer);
    p->LoadFile(ui, flash(dir.filePath("none.swf")), 0, 0, 0, 0, 0);
    // Showing and laying out may leave events in the queue; they are handled first so that the
    // grabbed picture has the panel in its final state.
    QApplication::processEvents();
    QImage shot = surface.grab().toImage();
    // The picture's yellow in its place on the panel.
    const QPoint panel = QPoint(10, 20) + p->warningRect().topLeft();
    // Counts exact matches of one colour in an area of 83 by 69 pixels, 5727 in all. The panel's
    // corner on the surface is (10 + 50, 20 + 36) = (60, 56), so the area begins at (116, 64). The
    // limit of 500 leaves room for the parts of the picture in other colours.
    int yellow = 0;
    for (int y = 8; y < 77; ++y)
        for (int x = 56; x < 139; ++x)
            if (shot.pixel(panel + QPoint(x, y)) == qRgb(255, 204, 0)) ++yellow;
    EXPECT_GT(yellow, 500);
    // Text below it.
    int text = 0;
    // Dark pixels stand for text here, in a strip of 134 by 24 pixels. The low limit of 40 keeps
    // the check independent of the font's exact shapes.
    for (int y = 88; y < 112; ++y)
        for (int x = 40; x < 174; ++x)
            if (qGray(shot.pixel(panel + QPoint(x, y))) < 60) ++text;
    EXPECT_GT(text, 40);

    p->LoadFile(ui, flash(movie), 0, 0, 0, 0, 0);
    QApplication::processEvents();
    shot = surface.grab().toImage();
    // The same area as before, now with a playing source: a single pixel of the yellow would mean
    // that the panel still shows through.
    int yellowUnderMovie = 0;
    for (int y = 8; y < 77; ++y)
        for (int x = 56; x < 139; ++x)
            if (shot.pixel(panel + QPoint(x, y)) == qRgb(255, 204, 0)) ++yellowUnderMovie;
    EXPECT_EQ(yellowUnderMovie, 0) << "no panel under a movie";
    int dark = 0;
    // These bounds are the player's whole rectangle on the surface, from (10, 20) and 300 by 200
    // in size, because the place of the notice inside it is not fixed by this test.
    for (int y = 20; y < 220; ++y)
        for (int x = 10; x < 310; ++x)
            if (qGray(shot.pixel(x, y)) < 60) ++dark;
    EXPECT_GT(dark, 50) << "the notice's text";
}

TEST_F(FlashPlayerTest, PackageModeWritesAKeyOnceAndKeepsItInsideThePrivateFolder)
{
    OwnTempFolder temp;
    const QString package = temp.root() + "/a.pgst";
    {
        const Ref<sheetcraft::IDataStorage> store = sheetcraft::newQoStorage();
        ASSERT_TRUE(store->OpenIt(package));
        // One key is a plain file name, the other climbs two folders up with backslashes. Each
        // entry's bytes contain its own key, so the two differ in content.
        for (const QString key : {"{m}.swf", "..\\..\\evil"}) {
            pw::Variant bytes = pw::Variant::fromBytes("movie " + key.toUtf8());
            store->AddByteArray(key, bytes, sheetcraft::qoStITypeFile);
        }
        // The storage is flushed, closed and let go at the end of this block, before the provider
        // opens the same file below.
        store->Flush();
        store->CloseIt();
    }
    // This puts the designer's provider into package mode, so the sources loaded from here on are
    // first of all keys of this storage.
    ASSERT_TRUE(designer->provider()->LoadStorage(package));
    const Ref<pw::Object> ui(designer);
    const QString folder = temp.folder() + "/";

    const Ref<ucFlashPlayer> p = make();
    p->LoadFile(ui, flash("{m}.swf"), 0, 0, 0, 0, 0);
    EXPECT_EQ(p->Url(), folder + "{m}.swf");
    EXPECT_TRUE(p->Wb()->Visible());
    EXPECT_EQ(p->Wb()->Movie(), folder + "{m}.swf");
    // The time of the first player's write. If the second player wrote the key again, the time
    // compared below would move on, or the write would fail on the file made read-only.
    const QDateTime stamp = QFileInfo(folder + "{m}.swf").lastModified();
    QFile::setPermissions(folder + "{m}.swf", QFile::ReadOwner);  // a rewrite would have to replace it
    const Ref<ucFlashPlayer> second = make();
    second->LoadFile(ui, flash("{m}.swf"), 0, 0, 0, 0, 0);
    EXPECT_EQ(second->Wb()->Movie(), folder + "{m}.swf");
    EXPECT_EQ(QFileInfo(folder + "{m}.swf").lastModified(), stamp);

    p->LoadFile(ui, flash("..\\..\\evil"), 0, 0, 0, 0, 0);
    EXPECT_TRUE(p->Wb()->Movie().startsWith(folder));
    EXPECT_FALSE(QFileInfo::exists(temp.root() + "/evil"));

    // Empty and a missing absolute path hide the movie, keeping the current
    // file; an existing one plays.
    const QString before = p->Url();
    // This is where package mode parts from file mode: there an empty source becomes the current
    // URL, here the URL of the previous key stays although the panel is shown.
    p->LoadFile(ui, flash(""), 0, 0, 0, 0, 0);
    EXPECT_TRUE(p->warningShown());
    EXPECT_EQ(p->Url(), before);
    p->LoadFile(ui, flash(dir.filePath("none.swf")), 0, 0, 0, 0, 0);
    EXPECT_TRUE(p->warningShown());
    // An existing absolute path that is no key plays from where it lies: the movie name is the
    // path itself, not a copy in the temporary folder.
    p->LoadFile(ui, flash(movie), 0, 0, 0, 0, 0);
    EXPECT_EQ(p->Wb()->Movie(), movie);
}

// The movie control's members as the runtime's configuration; a value the
// runtime does not know becomes its default.
TEST_F(FlashPlayerTest, MemberValuesMapOntoTheRuntimesConfiguration)
{
    const Ref<ucFlashPlayer> p = make();
    const Ref<FlashMovie> wb = p->Wb();
    // A snapshot of a control on which nothing was loaded or set. It shares its name with the
    // fixture's list of players and hides it within this test; TearDown still works on the list.
    const pagewright::web::FlashSettings made = wb->runtimeSettings();
    EXPECT_EQ(made.scale, "exactFit");
    EXPECT_EQ(made.wmode, "window");
    EXPECT_EQ(made.quality, "high");
    EXPECT_EQ(made.allowNetworking, "all");
    EXPECT_TRUE(made.menu);
    EXPECT_FALSE(made.allowFullScreen);
    EXPECT_FALSE(made.autoplay);

    // The first seven columns are set on the control, the last five are expected from it; menu and
    // playing pass through unchanged and need no column of their own. Case does not count, so
    // "ALL" gives "all" and "TRUE" gives true. "AutoHigh" becomes "high" and "AutoLow" becomes
    // "low", while "Direct" falls back to "window" and "yes" to false.
    const struct {
        int32_t scaleMode;
        const char *wmode, *quality, *networking, *fullScreen;
        bool menu, playing;
        const char *scale, *wantedWmode, *wantedQuality, *wantedNetworking;
        bool wantedFullScreen;
    } rows[] = {
        {0, "Transparent", "Low", "none", "true", false, true, "showAll", "transparent", "low", "none", true},
        {1, "Opaque", "AutoHigh", "internal", "false", true, false, "noBorder", "opaque", "high", "internal", false},
        {2, "Direct", "Best", "ALL", "TRUE", true, true, "exactFit", "window", "best", "all", true},
        {3, "window", "nonsense", "nonsense", "yes", true, false, "noScale", "window", "high", "all", false},
        {3, "Window", "AutoLow", "all", "", true, false, "noScale", "window", "low", "all", false},
    };
    for (const auto& r : rows) {
        // One control serves all rows, so a row also shows that the value before it is not kept:
        // "nonsense" comes after "Best" and must give "high", not "best".
        wb->LetScaleMode(r.scaleMode);
        wb->LetWMode(r.wmode);
        wb->LetQuality(r.quality);
        wb->LetAllowNetworking(r.networking);
        wb->LetAllowFullScreen(r.fullScreen);
        wb->LetMenu(r.menu);
        wb->LetPlaying(r.playing);
        const pagewright::web::FlashSettings s = wb->runtimeSettings();
        SCOPED_TRACE(r.wmode);
        EXPECT_EQ(s.scale, r.scale);
        EXPECT_EQ(s.wmode, r.wantedWmode);
        EXPECT_EQ(s.quality, r.wantedQuality);
        EXPECT_EQ(s.allowNetworking, r.wantedNetworking);
        EXPECT_EQ(s.allowFullScreen, r.wantedFullScreen);
        EXPECT_EQ(s.menu, r.menu);
        EXPECT_EQ(s.autoplay, r.playing);
    }
}

// A pool that reaches no store: the fetch fails and the warning panel
// shows; nothing is written to the temporary folder. (A fetch that brings
// the movie plays it: the web engine's own tests, over a store on
// loopback.)
TEST_F(FlashPlayerTest, RemoteModeWithoutAStoreShowsTheWarningPanel)
{
    designer->provider()->SetRemoteFileGetPool(pw::makeRef<sheetcraft::RemoteFileGetPool>());
    // Setting the pool is what switches the mode. Without this check the test could pass for the
    // wrong reason, since in file mode a path that does not exist shows the same panel.
    ASSERT_EQ(designer->provider()->Mode(), sheetcraft::qoDataPvQoUrl);
    const Ref<ucFlashPlayer> p = make();
    p->LoadFile(Ref<pw::Object>(designer), flash("/users/a/films/show.swf"), 0, 0, 0, 0, 0);
    EXPECT_TRUE(p->Visible());
    // The fetch may end after LoadFile has returned, so the wait runs the event loop for up to ten
    // seconds until the panel appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->warningShown(); }, 10000));
    EXPECT_FALSE(p->Wb()->Playing());
    EXPECT_EQ(p->Wb()->notice(), QString());
    EXPECT_FALSE(QFileInfo::exists(designer->provider()->temporaryPath() + "show.swf"));
}

TEST(FlashPlayerMilestone, AFlashObjectShowsItsNoticeOnAShownPageAndGoesWithIt)
{
    shelltest::ShellFixture f;
    pagewright::registerProgramControls();  // as start-up does
    pagewright::FlashMovie::setRuntimeFolder(QStringLiteral(""));  // no runtime: the engine never starts here
    const QString movie = QDir(f.root.path()).filePath(QStringLiteral("intro.swf"));
    {
        QFile file(movie);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("FWS");
    }
    // The movie object goes through a page file on disk and is read back by the viewer, so the
    // source and the size checked below have survived saving and loading.
    auto page = shelltest::ShellFixture::page(QStringLiteral("Flash"), {}, 700, 600);
    auto object = sheetcraft::modCreator::NewWsPlayer(320, 200);
    object->Init(sheetcraft::qoIWSPFlash, movie);
    object->SetRect(40, 60, 320, 200);
    object->LetGUID(QStringLiteral("{flash}"));
    page->Children()->Add(object);
    const QString file = f.write(QStringLiteral("flash.pg"), page);
    const QString other = f.write(QStringLiteral("other.pg"), shelltest::ShellFixture::page(QStringLiteral("Other")));

    shelltest::frmMain& main = f.load();
    shelltest::frmPageViewer* viewer = main.OpenPageFile(file, false);
    ASSERT_TRUE(shelltest::ShellFixture::loaded(viewer));
    // Searches every widget below the viewer's root box and asks which control it belongs to. It
    // returns null as long as there is no player, which lets the wait below call it again and
    // again after the page has loaded.
    auto findPlayer = [&]() -> Ref<ucFlashPlayer> {
        for (QWidget* w : viewer->picRootBox()->widget()->findChildren<QWidget*>())
            if (auto p = pw::refCast<ucFlashPlayer>(pw::controls::controlOf(w))) return p;
        return {};
    };
    ASSERT_TRUE(shelltest::ShellFixture::waitFor([&] { return bool(findPlayer()); }));
    const Ref<ucFlashPlayer> player = findPlayer();
    EXPECT_TRUE(player->Visible());
    EXPECT_EQ(player->Url(), movie);
    EXPECT_EQ(player->Wb()->notice(), FlashMovie::kNotice + "intro.swf");
    // The search goes to any depth, so this checks that the player is a direct child of the root
    // box. The size equals the object's 320 by 200, so the page is shown unscaled.
    EXPECT_EQ(player->widget()->parentWidget(), viewer->picRootBox()->widget());
    EXPECT_EQ(player->widget()->size(), QSize(320, 200));
    QApplication::processEvents();
    // The picture is stored beside the test program to be looked at; the test itself checks just
    // that it could be saved.
    const QImage shot = viewer->window()->grab().toImage();
    EXPECT_TRUE(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/flash-player.png")));

    // Leaving the page must detach the player and not merely hide it. The reference held above
    // keeps the object alive, so it can still be asked after the viewer has dropped it.
    viewer->DesignerUI()->Navigate(pw::Variant(other), sheetcraft::qoView);
    ASSERT_TRUE(shelltest::ShellFixture::waitFor([&] { return player->detached(); }));
}

}  // namespace
