// The animation-layer players and their overlay over a real work space: the
// copies of the layers below and above an animation layer around a GIF or
// the Flash stand-in, the colour key, when the work space asks for new
// copies, the lifecycle, resizing, the source resolution in the three
// provider modes (remote mode also over the file store on loopback), the
// calls the real designer makes on a page's GIF, and through the real main
// window a GIF on an animation layer of a shown page under a text.

#include "pagewright/media/AnimationLayerPlayers.h"
#include "pagewright/media/ProgramControls.h"
#include "pagewright/media/qoGifPlayer.h"
#include "pagewright/web/WebContent.h"

#include "../filecourier/StoreRig.h"
#include "../paintwell/GifBuilder.h"
#include "../sheetcraft/FakeFileStore.h"
#include "../sheetcraft/designer/TestHost.h"
#include "ShellFixture.h"
#include "WidgetApp.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/WorkerHost.h"
#include "keelbase/storage/CacheName.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/model/pPropChanges.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pagewright::AnimationLayerPlayer;
using pagewright::qoFlash;
using pagewright::qoFore;
using pagewright::qoGif;
using pw::Ref;

constexpr int32_t kPage = 0xEEEEEE, kRed = 0x0000FF, kBlue = 0xFF0000;
constexpr int32_t kKey = 111111;       // RGB(7, 178, 1)
constexpr int32_t kNearKey = 111112;   // RGB(8, 178, 1)
constexpr QRgb kBehind = 0xFF000000u;  // the container's own fill: black

// A GIF of width × 2 cells whose top row is green (or blue) from the second
// cell on and everything else transparent (index 3); two frames, green
// then blue, when animated.
QByteArray topRowGif(bool animated)
{
    gifbuild::Builder b("GIF89a", 1);
    const uint8_t colours[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    for (int i = 0; i < 12; ++i) b.b[13 + i] = char(colours[i]);
    b.b[6] = 4;  // a logical screen of 4 × 2
    b.b[8] = 2;
    if (animated) b.netscape(3, 0);
    auto frame = [](uint8_t colour) {
        gifbuild::Indices f(4, 2);
        for (int x = 0; x < 4; ++x) f.at(x, 0) = x == 0 ? 3 : colour, f.at(x, 1) = 3;
        return f;
    };
    b.control(1, 10, 3).image(0, 0, frame(1));
    if (animated) b.control(1, 10, 3).image(0, 0, frame(2));
    return b.end();
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QRgb rgbOf(int32_t colorRef) { return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF); }

// The designer as a player sees it: a page and its data provider.
class StandInDesigner : public sheetcraft::IDesigner {
public:
    StandInDesigner() : page_(pw::makeRef<sheetcraft::Page>())
    {
        page_->SetDataProvider(pw::makeRef<sheetcraft::DataProvider>());
    }
    Ref<sheetcraft::Page> Page() override { return page_; }
    int32_t EditMode() override { return sheetcraft::qoView; }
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

// A private temporary folder of the test's own while it lives.
class OwnTempFolder {
public:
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

// A page of 400 × 300 on a work space, with an animation layer of 200 × 100
// at (50, 50). Below it: a cell of the colour key, a cell one off the key
// and a red cell along its lower half; above it a blue cell over its top
// right corner. The players lie in a picture box filled black.
class AnimationLayersTest : public ::testing::Test {
protected:
    static constexpr QPoint kAt{10, 10};  // where the control lies in the box

    void SetUp() override
    {
        ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
        pagewright::registerProgramControls();  // as start-up does
        pagewright::FlashMovie::setRuntimeFolder(QStringLiteral(""));  // no runtime: the engine never starts here
        container = pw::refCast<pw::controls::PictureBox>(
            pw::controls::ControlRegistry::create("VB.PictureBox", nullptr, "picRoot"));
        ASSERT_TRUE(container);
        container->host()->resize(QSize(400, 300));
        const uint32_t dc = pw::gdi::getDC(container->host()->handle());
        const uint32_t brush = pw::gdi::createSolidBrush(0);
        pw::gdi::fillRect(dc, 0, 0, 400, 300, brush);
        pw::gdi::deleteObject(brush);
        pw::gdi::releaseDC(container->host()->handle(), dc);
        container->host()->show();

        ws = pw::makeRef<layerdeck::qoWorkSpace>();
        const auto root = ws->Layer();
        root->SetSize(400, 300);
        add("page", {0, 0, 400, 300}, kPage);
        add("keyed", {50, 100, 50, 50}, kKey);
        add("near", {100, 100, 50, 50}, kNearKey);
        below = add("under", {150, 100, 50, 50}, kRed);
        animation = add("anim", {50, 50, 200, 100}, -1);
        animation->LetIsAnimationLayer(true);
        above = add("over", {200, 50, 50, 50}, kBlue);
        gif = writeFile(dir.filePath("top row.gif"), topRowGif(false));
    }
    void TearDown() override
    {
        for (const Ref<AnimationLayerPlayer>& p : made)
            if (!p->detached()) p->Remove();
        made.clear();
        if (ws) ws->Detach();
        paintwell::mGDIPlus::StopGdiPlus();
    }
    Ref<layerdeck::qoLayer> add(const char* name, QRect r, int32_t color)
    {
        auto l = ws->Layer()->AppendChild3(name, r.x(), r.y(), r.width(), r.height());
        if (color >= 0) l->Macros()->DrawBackGround(0, 0, -1, -1, color);
        return l;
    }
    // A player made as the designer makes it: hidden in the box, the
    // layer's player, then Initial, Move and Draw (and ZOrder).
    template <class P = qoGif>
    Ref<P> make(const char* progId = "Sheetcraft.qoGif", bool initial = true)
    {
        auto p = pw::refCast<P>(pw::controls::ControlRegistry::create(progId, container->widget(), "Lb1"));
        EXPECT_TRUE(p);
        if (!p) return p;
        made.push_back(p);
        p->LetVisible(false);
        if (!initial) return p;
        animation->SetAnimationPlayer(p->Object());
        ws->RecalLysAnimation();
        p->Initial(ws, animation);
        p->Move(kAt.x(), kAt.y(), 200, 100);
        p->Draw();
        p->ZOrder();
        return p;
    }
    // The box's pixels, and one at a point of the control.
    QImage shown()
    {
        QApplication::processEvents();
        return container->widget()->grab().toImage();
    }
    static QRgb at(const QImage& image, int x, int y) { return image.pixel(kAt.x() + x, kAt.y() + y) | 0xFF000000u; }

    testsupport::ScopedWidgetApp app;
    QTemporaryDir dir;
    Ref<pw::controls::PictureBox> container;
    Ref<layerdeck::qoWorkSpace> ws;
    Ref<layerdeck::qoLayer> below, animation, above;
    QString gif;
    Ref<StandInDesigner> designer = pw::makeRef<StandInDesigner>();
    std::vector<Ref<AnimationLayerPlayer>> made;
};

TEST_F(AnimationLayersTest, TheGifLiesBetweenTheLayersBelowAndAboveAndTheKeyIsTransparent)
{
    const Ref<qoGif> p = make();
    EXPECT_FALSE(p->Visible()) << "nothing shows before the source starts";
    p->Play(Ref<pw::Object>(designer), gif);
    ASSERT_TRUE(p->Visible());
    EXPECT_EQ(p->Gif()->player().stretch(), 2);
    EXPECT_GT(p->Gif()->player().FrameCount(), 0);
    const QImage image = shown();
    image.save(QCoreApplication::applicationDirPath() + QStringLiteral("/animation-layer.png"));
    // The GIF's cells are 50 × 50: its top row is green but for the first.
    const struct {
        QPoint point;
        QRgb expected;
        const char* what;
    } cases[] = {
        {{25, 75}, kBehind, "the key: what lies under the control"},
        {{75, 75}, qRgb(8, 178, 1), "one off the key is painted"},
        {{125, 75}, rgbOf(kRed), "the layer below through the GIF's transparent pixels"},
        {{175, 75}, rgbOf(kPage), "the page below"},
        {{25, 25}, rgbOf(kPage), "the page through the GIF's first cell"},
        {{75, 25}, qRgb(0, 255, 0), "the GIF"},
        {{175, 25}, rgbOf(kBlue), "the layer above in front of the GIF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(image, c.point.x(), c.point.y()), c.expected | 0xFF000000u) << c.what;
}

TEST_F(AnimationLayersTest, LayoutsAskForBothCopiesAndALaterLayerOnlyForTheForeground)
{
    const Ref<qoGif> p = make();
    auto page = pw::refCast<pw::controls::PictureBox>(
        pw::controls::ControlRegistry::create("VB.PictureBox", nullptr, "picPage"));
    page->host()->resize(QSize(400, 300));
    ws->Attach(page->hWnd(), 400, 300);
    ws->RecalLysAnimation();
    auto background = p->background();
    auto foreground = p->fore()->surface();
    ASSERT_TRUE(background && foreground);

    ws->Layout();
    EXPECT_NE(p->background(), background);
    EXPECT_NE(p->fore()->surface(), foreground);

    background = p->background();
    foreground = p->fore()->surface();
    above->Macros()->DrawBackGround(0, 0, -1, -1, kRed, pw::Variant::missing(), 0);
    ws->Layout2(above);
    EXPECT_EQ(p->background(), background) << "a layer drawn after the animation layer";
    EXPECT_NE(p->fore()->surface(), foreground);
    EXPECT_EQ(p->fore()->surface()->GetPixel(175, 25), kRed);
    ws->Detach();
}

TEST_F(AnimationLayersTest, DrawAndTheResetsDoNothingBeforeInitialAndAfterTerminate)
{
    const Ref<qoGif> p = make("Sheetcraft.qoGif", false);
    animation->SetAnimationPlayer(p->Object());
    p->Draw();
    p->ResetBackGround();
    p->ResetForeGround();
    EXPECT_FALSE(p->background());
    EXPECT_FALSE(p->fore()->surface());
    EXPECT_FALSE(p->Layer());

    p->Initial(ws, animation);
    EXPECT_EQ(p->Layer(), animation);
    p->Draw();
    const auto background = p->background(), foreground = p->fore()->surface();
    ASSERT_TRUE(background && foreground);
    p->Terminate();
    EXPECT_FALSE(p->Layer());
    p->Draw();
    p->ResetBackGround();
    p->ResetForeGround();
    EXPECT_EQ(p->background(), background) << "the last copy stays";
    EXPECT_EQ(p->fore()->surface(), foreground);
    // It still paints after Terminate; before a copy, only its children do.
    p->Move(kAt.x(), kAt.y(), 200, 100);
    p->LetVisible(true);
    EXPECT_EQ(at(shown(), 125, 75), rgbOf(kRed) | 0xFF000000u);
}

TEST_F(AnimationLayersTest, AResizeCoversTheChildAndOverlayWhileTheCopiesKeepTheLayersSize)
{
    const Ref<qoGif> p = make();
    p->Play(Ref<pw::Object>(designer), gif);
    p->Move(kAt.x(), kAt.y(), 300, 150);
    EXPECT_EQ(p->Gif()->widget()->geometry(), QRect(0, 0, 300, 150));
    EXPECT_EQ(p->fore()->widget()->geometry(), QRect(0, 0, 300, 150));
    EXPECT_EQ(p->ScaleMode(), pagewright::UserControl::Twips);
    EXPECT_EQ(QSize(p->background()->Width(), p->background()->Height()), QSize(200, 100));
    EXPECT_EQ(QSize(p->fore()->surface()->Width(), p->fore()->surface()->Height()), QSize(200, 100));
    // The overlay lies in front of the GIF.
    const QList<QWidget*> children = p->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(children.isEmpty());
    EXPECT_EQ(children.last(), p->fore()->widget());
}

TEST_F(AnimationLayersTest, FileAndPackageSourcesAsATable)
{
    OwnTempFolder temp;
    const QString package = temp.root() + "/a.pgst";
    {
        const Ref<sheetcraft::IDataStorage> store = sheetcraft::newQoStorage();
        ASSERT_TRUE(store->OpenIt(package));
        for (const QString key : {"{g}.gif", "..\\..\\evil"}) {
            pw::Variant bytes = pw::Variant::fromBytes(topRowGif(false));
            store->AddByteArray(key, bytes, sheetcraft::qoStITypeFile);
        }
        store->Flush();
        store->CloseIt();
    }
    const Ref<StandInDesigner> packaged = pw::makeRef<StandInDesigner>();
    ASSERT_TRUE(packaged->provider()->LoadStorage(package));
    const QString folder = temp.folder() + "/";
    const QString missing = dir.filePath("none.gif");
    const struct {
        Ref<StandInDesigner> ui;
        QString source;
        bool visible;
        bool loaded;
    } cases[] = {
        {designer, "", false, false},          // an empty source hides
        {designer, gif, true, true},           // file mode plays the text
        {designer, missing, true, false},      // file mode hands a missing path on
        {packaged, "", false, false},          //
        {packaged, missing, false, false},     // package mode: a missing full path hides
        {packaged, gif, true, true},           // an existing full path plays
        {packaged, "{g}.gif", true, true},     // a key is written out
        {packaged, "..\\..\\evil", true, true},  // inside the private folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const Ref<qoGif> p = make();
        p->LetVisible(true);
        p->Play(Ref<pw::Object>(c.ui), c.source);
        EXPECT_EQ(p->Visible(), c.visible);
        EXPECT_EQ(p->Gif()->player().FrameCount() > 0, c.loaded);
        p->Remove();
    }
    EXPECT_TRUE(QFileInfo::exists(folder + "{g}.gif"));
    EXPECT_FALSE(QFileInfo::exists(temp.root() + "/evil"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(temp.root()).dir().filePath("evil")));

    // Extracted once: a later Play finds the copy even when it changed.
    writeFile(folder + "{g}.gif", "not a gif");
    const Ref<qoGif> again = make();
    again->Play(Ref<pw::Object>(packaged), "{g}.gif");
    EXPECT_EQ(again->Gif()->player().FrameCount(), 0);
    EXPECT_TRUE(again->Visible()) << "a file the child cannot load leaves the copies showing";
}

TEST_F(AnimationLayersTest, RemoteSourcesStartOnTheirOwnReportOnly)
{
    fakestore::Installed fake;
    QTemporaryDir cache;
    fake.store().put(QStringLiteral("shared.gif"), topRowGif(false));
    fake.store().delayMs[QStringLiteral("shared.gif")] = 50;
    writeFile(cache.filePath("x"), "x");
    fake.store().answers[QStringLiteral("failed.gif")] = {cache.filePath(QStringLiteral("x")), 7, QStringLiteral("failed")};
    fake.store().answers[QStringLiteral("nopath.gif")] = {QString(), 0, QString()};
    fake.store().answers[QStringLiteral("gone.gif")] = {cache.filePath(QStringLiteral("gone")), 0, QString()};
    designer->provider()->SetRemoteFileGetPool(
        sheetcraft::modCreator::NewRemoteFileGetPool(QString(), cache.path(), QStringLiteral("h"), 2));
    ASSERT_EQ(designer->provider()->Mode(), sheetcraft::qoDataPvQoUrl);
    const Ref<pw::Object> ui(designer);

    std::vector<Ref<qoGif>> failed;
    for (const QString name : {"failed.gif", "nopath.gif", "gone.gif"}) {
        SCOPED_TRACE(name.toStdString());
        const Ref<qoGif> p = make();
        failed.push_back(p);
        p->Play(ui, name);
        EXPECT_TRUE(p->fetching());
        ASSERT_TRUE(fakestore::pumpUntil([&] { return !p->fetching(); }));
        fakestore::pumpFor(20);
        EXPECT_FALSE(p->Visible());
        EXPECT_EQ(p->Gif()->player().FrameCount(), 0);
    }

    const int calls = fake.store().callCount();
    const Ref<qoGif> first = make();
    const Ref<qoGif> second = make();
    first->Play(ui, QStringLiteral("shared.gif"));
    second->Play(ui, QStringLiteral("shared.gif"));
    EXPECT_FALSE(first->Visible()) << "nothing shows before the report";
    EXPECT_FALSE(second->Visible());
    ASSERT_TRUE(fakestore::pumpUntil([&] { return first->Visible() && second->Visible(); }));
    EXPECT_EQ(fake.store().callCount() - calls, 1) << "one fetch for both";
    EXPECT_GT(first->Gif()->player().FrameCount(), 0);
    EXPECT_GT(second->Gif()->player().FrameCount(), 0);
    // The pool served the shared file with a worker a failed player had
    // used: that report was not theirs.
    fakestore::pumpFor(20);
    for (const Ref<qoGif>& p : failed) EXPECT_FALSE(p->Visible()) << "another request's report";

    // A fetched movie plays from its copy under the network's rules.
    fake.store().put(QStringLiteral("show.swf"), QByteArray("FWS"));
    const Ref<qoFlash> movie = make<qoFlash>("Sheetcraft.qoFlash");
    movie->Play(ui, QStringLiteral("show.swf"));
    ASSERT_TRUE(fakestore::pumpUntil([&] { return movie->Visible(); }));
    EXPECT_TRUE(movie->Flash()->Movie().startsWith(cache.path()));
    EXPECT_TRUE(movie->Flash()->runtimeSettings().fetched);
}

// Remote mode through the fetch pool on its production path: the file-store
// client on the pool's worker threads, talking to a store served as
// "Filecourier.FTP" on a loopback server of the test's own (its own folders
// and a port the system chose). Each failing row proves, through the pool's
// Over, that its report was the one it names.
TEST_F(AnimationLayersTest, RemoteSourcesOverTheStoreOnLoopback)
{
    storetest::StoreRig store;
    QTemporaryDir cache;
    const QString host = QStringLiteral("127.0.0.1");
    const QString library =
        QDir(keelbase::modCreateObj::libraryFolder()).filePath(QString::fromUtf16(keelbase::kFileStoreLibraryFile));
    storetest::writeFile(store.root + QStringLiteral("/shared.gif"), topRowGif(false));
    // The cache holds gone.gif at the store's own time, so the client hands
    // its copy out; the copy goes while the store is asked for that time.
    storetest::writeFile(store.root + QStringLiteral("/gone.gif"), topRowGif(false), 1700000000);
    const QString goneCopy = keelbase::cacheName::pathIn(cache.path(), host, store.port, QStringLiteral("gone.gif"));
    storetest::writeFile(goneCopy, topRowGif(false), 1700000000);
    store.setHook([goneCopy](const QString& member, pw::Args&, pw::Variant&) {
        if (member == QLatin1String("GetFileLastWriteTime")) QFile::remove(goneCopy);
        return false;
    });

    // Made after the store, so its pools go before the store stops.
    const Ref<StandInDesigner> remote = pw::makeRef<StandInDesigner>();
    const Ref<pw::Object> ui(remote);
    struct Report {
        QString file, path, text;
    };
    std::vector<Report> reports;
    const auto usePool = [&](const QString& cacheFolder) {
        const auto pool = sheetcraft::modCreator::NewRemoteFileGetPool(library, cacheFolder, host, store.port);
        pool->eventSource().connect([&reports](const QString& event, pw::Args& args) {
            if (event == QLatin1String("Over"))
                reports.push_back({args[1].toString(), args[2].toString(), args[4].toString()});
        });
        remote->provider()->SetRemoteFileGetPool(pool);
    };

    enum class Fails { ErrorText, NoCachePath, NoCacheFile };
    const struct {
        Fails fails;
        QString name;
        QString cacheFolder;  // a folder that does not exist starts no client: no path, no error
    } rows[] = {
        {Fails::ErrorText, QStringLiteral("missing.gif"), cache.path()},
        {Fails::NoCachePath, QStringLiteral("shared.gif"), cache.filePath(QStringLiteral("no such folder"))},
        {Fails::NoCacheFile, QStringLiteral("gone.gif"), cache.path()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        usePool(row.cacheFolder);
        ASSERT_EQ(remote->provider()->Mode(), sheetcraft::qoDataPvQoUrl);
        reports.clear();
        const Ref<qoGif> p = make();
        p->Play(ui, row.name);
        EXPECT_TRUE(p->fetching());
        EXPECT_FALSE(p->Visible()) << "nothing shows before the report";
        ASSERT_TRUE(fakestore::pumpUntil([&] { return !p->fetching(); }));
        ASSERT_EQ(reports.size(), 1u);
        const Report& r = reports[0];
        EXPECT_EQ(r.file, row.name);
        switch (row.fails) {
            case Fails::ErrorText: EXPECT_FALSE(r.text.isEmpty()); break;
            case Fails::NoCachePath:
                EXPECT_TRUE(r.path.isEmpty());
                EXPECT_TRUE(r.text.isEmpty());
                break;
            case Fails::NoCacheFile:
                EXPECT_EQ(r.path, goneCopy);
                EXPECT_TRUE(r.text.isEmpty());
                EXPECT_FALSE(QFileInfo::exists(goneCopy));
                break;
        }
        fakestore::pumpFor(20);
        EXPECT_FALSE(p->Visible());
        EXPECT_EQ(p->Gif()->player().FrameCount(), 0);
    }

    // One pool: a player whose fetch failed keeps out of the next fetch its
    // idle worker serves, and two players on one file share one fetch.
    usePool(cache.path());
    const Ref<qoGif> earlier = make();
    earlier->Play(ui, QStringLiteral("missing.gif"));
    ASSERT_TRUE(fakestore::pumpUntil([&] { return !earlier->fetching(); }));
    const size_t callsBefore = store.calls().size();
    reports.clear();
    const Ref<qoGif> first = make();
    const Ref<qoGif> second = make();
    first->Play(ui, QStringLiteral("shared.gif"));
    second->Play(ui, QStringLiteral("shared.gif"));
    EXPECT_FALSE(first->Visible()) << "nothing shows before the report";
    EXPECT_FALSE(second->Visible());
    ASSERT_TRUE(fakestore::pumpUntil([&] { return first->Visible() && second->Visible(); }));
    EXPECT_GT(first->Gif()->player().FrameCount(), 0);
    EXPECT_GT(second->Gif()->player().FrameCount(), 0);
    ASSERT_EQ(reports.size(), 1u) << "one fetch for both";
    const std::vector<QString> calls = store.calls();
    EXPECT_EQ(std::vector<QString>(calls.begin() + ptrdiff_t(callsBefore), calls.end()),
              std::vector<QString>{QStringLiteral("GetFile")});
    fakestore::pumpFor(20);
    EXPECT_FALSE(earlier->Visible()) << "another request's report";
    EXPECT_EQ(earlier->Gif()->player().FrameCount(), 0);
}

TEST_F(AnimationLayersTest, TheFlashMovieShowsItsNoticeOverTheBackgroundCopy)
{
    const QString movie = writeFile(dir.filePath("intro.swf"), "FWS");
    const Ref<qoFlash> p = make<qoFlash>("Sheetcraft.qoFlash");
    EXPECT_EQ(p->Flash()->WMode(), "Transparent");
    EXPECT_TRUE(p->Flash()->Playing()) << "made with automatic start on";
    EXPECT_TRUE(p->Flash()->runtimeSettings().autoplay);
    p->Play(Ref<pw::Object>(designer), movie);
    ASSERT_TRUE(p->Visible());
    EXPECT_TRUE(p->Flash()->Playing());
    EXPECT_EQ(p->Flash()->Movie(), movie);
    EXPECT_FALSE(p->Flash()->runtimeSettings().fetched) << "a local movie keeps the local rules";
    EXPECT_EQ(p->Flash()->notice(), pagewright::FlashMovie::kNotice + "intro.swf");
    const QImage image = shown();
    EXPECT_EQ(at(image, 125, 95), rgbOf(kRed) | 0xFF000000u) << "the copy below, around the notice";
    EXPECT_EQ(at(image, 175, 5), rgbOf(kBlue) | 0xFF000000u) << "the copy above";
    EXPECT_NE(at(image, 100, 50), rgbOf(kPage) | 0xFF000000u) << "the notice in the middle";
}

// The overlay alone, in the black box.
TEST_F(AnimationLayersTest, TheOverlayPaintsItsSurfaceThroughTheKeyAtItsOwnSize)
{
    auto fore = pw::makeRef<qoFore>(container->widget(), QStringLiteral("qoFore"));
    fore->WindowedControl::Move(kAt.x(), kAt.y(), pw::Variant(100), pw::Variant(60));
    EXPECT_EQ(at(shown(), 50, 30), kBehind) << "nothing before Initial";

    paintwell::cGDIPlusGlobal factory;
    auto surface = [&](int w, int h, int32_t color) {
        auto gr = factory.NewcGDIGraphicsFromSize2(w, h);
        gr->Clear(pw::Variant(color));
        return gr;
    };
    auto small = surface(40, 20, kRed);
    small->SetPixel(5, 5, kKey);
    small->SetPixel(6, 5, kNearKey);
    fore->Initial(small);
    QApplication::processEvents();
    EXPECT_EQ(at(container->widget()->grab().toImage(), 10, 10), kBehind) << "no repaint on Initial";
    fore->Refresh();
    QImage image = shown();
    EXPECT_EQ(at(image, 10, 10), rgbOf(kRed) | 0xFF000000u);
    EXPECT_EQ(at(image, 5, 5), kBehind);
    EXPECT_EQ(at(image, 6, 5), qRgb(8, 178, 1) | 0xFF000000u);
    EXPECT_EQ(at(image, 50, 30), kBehind) << "only its own size";

    fore->Initial(surface(300, 300, kBlue));
    fore->Refresh();
    image = shown();
    EXPECT_EQ(at(image, 99, 59), rgbOf(kBlue) | 0xFF000000u);
    EXPECT_EQ(at(image, 101, 61), kBehind) << "clipped by the control";
    fore->Remove();
}

// The real designer over a page whose GIF lies on an animation layer: the
// calls the player receives, in order, and what each finds done before it.
QStringList& designerCalls()
{
    static QStringList log;
    return log;
}

// qoGif as it stands, noting each call the designer makes and the state
// the call finds.
class NotedGif final : public qoGif {
public:
    using qoGif::qoGif;
    ~NotedGif() override { terminateOnce(); }
    void Initial(const Ref<layerdeck::qoWorkSpace>& oWs, const Ref<layerdeck::qoLayer>& oLy) override
    {
        note(QStringLiteral("Initial(%1)").arg(oLy && oLy->IsAnimationLayer() ? QStringLiteral("animation layer") : QStringLiteral("?")));
        qoGif::Initial(oWs, oLy);
    }
    void Move(int32_t left, int32_t top, int32_t width, int32_t height) override
    {
        note(QStringLiteral("Move(%1,%2,%3,%4)").arg(left).arg(top).arg(width).arg(height));
        qoGif::Move(left, top, width, height);
    }
    void Draw() override
    {
        note(QStringLiteral("Draw"));
        qoGif::Draw();
    }
    void ZOrder() override
    {
        note(QStringLiteral("ZOrder"));
        qoGif::ZOrder();
    }
    void play(const Ref<pw::Object>& oUI, const QString& sFile) override
    {
        note(QStringLiteral("play(%1)").arg(QFileInfo(sFile).fileName()));
        qoGif::play(oUI, sFile);
    }
    void Terminate() override
    {
        note(removing_ ? QStringLiteral("Terminate on removal") : QStringLiteral("Terminate"));
        qoGif::Terminate();
    }
    void Remove() override
    {
        note(QStringLiteral("Remove"));
        removing_ = true;
        qoGif::Remove();
    }

private:
    // The call, then what it finds: initialised, a background copy, shown.
    void note(const QString& call)
    {
        QString found;
        found += initialised() ? u'i' : u'-';
        found += background() ? u'b' : u'-';
        found += Visible() ? u'v' : u'-';
        designerCalls() << call + QStringLiteral(" [") + found + u']';
    }
    bool removing_ = false;
};

// The designer's host over a widget host shown offscreen. Its Object is
// the picture box the page shows in (so the work space leaves painting to
// the page window, as on a page with an animation layer); it makes the
// GIF's player inside that box, hidden, as the program's host does.
class GifHost : public designertest::TestHost {
public:
    explicit GifHost(std::shared_ptr<pw::window::WidgetHost> window)
        : TestHost(window),
          box_(pw::refCast<pw::controls::PictureBox>(
              pw::controls::ControlRegistry::create("VB.PictureBox", window->widget(), "picRoot")))
    {
        box_->host()->resize(window->widget()->size());
        box_->host()->show();
        setObject(box_);
    }
    Ref<pw::Object> ApplyControl(const QString& sProgID, const QString& sName, const QString& sAliasName) override
    {
        asked << sProgID + u'|' + sName + u'|' + sAliasName;
        if (sProgID.compare(QLatin1String("Sheetcraft.qoGif"), Qt::CaseInsensitive) != 0) return {};
        auto player = pw::makeRef<NotedGif>(box_->widget(), sName);
        player->LetVisible(false);
        player_ = player;
        return player;
    }
    Ref<NotedGif> player() const { return player_; }
    QStringList asked;

private:
    Ref<pw::controls::PictureBox> box_;
    Ref<NotedGif> player_;
};

TEST(AnimationLayerDesigner, TheDesignerInitialisesMovesDrawsRaisesAndPlaysThenTerminatesAndRemoves)
{
    testsupport::ScopedWidgetApp app;
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    QTemporaryDir dir;
    const QString gifFile = writeFile(dir.filePath(QStringLiteral("anim.gif")), topRowGif(true));
    designerCalls().clear();
    {
        const auto window = pw::window::WidgetHost::create("PictureBox", QSize(640, 480));
        window->show();
        QApplication::processEvents();
        const auto host = pw::makeRef<GifHost>(window);
        const auto ui = pw::refCast<sheetcraft::UI>(pw::makeRef<sheetcraft::Global>()->NewDesigner(host, {}));
        ASSERT_TRUE(ui);
        // Also when an assertion ends the test early: test builds stop at a
        // designer released without its Destroy.
        const auto destroy = qScopeGuard([&ui] { ui->Destroy(); });

        // A text below the GIF, the GIF on its animation layer, a text above.
        auto page = sheetcraft::modCreator::NewPage(QStringLiteral("{page-A}"), QStringLiteral("A"), 600, 400, 0xFFFFFF);
        page->LetCanAutoPaint(false);  // as a page window saves a page with an animation layer
        const auto text = [&](const QString& name, QRect r) {
            auto t = sheetcraft::modCreator::NewTextFromString(name, false, r.width(), r.height());
            t->LetName(name);
            t->LetGUID(u'{' + name + u'}');
            t->SetRect(r.x(), r.y(), r.width(), r.height());
            page->Children()->Add(t);
        };
        text(QStringLiteral("Under"), {60, 90, 120, 40});
        auto gif = sheetcraft::modCreator::NewWsPlayer(200, 100);
        gif->Init(sheetcraft::qoIWSPGif, gifFile);
        gif->LetAnimationMode(1);
        gif->LetName(QStringLiteral("G"));
        gif->LetGUID(QStringLiteral("{G}"));
        gif->SetRect(40, 60, 200, 100);
        page->Children()->Add(gif);
        text(QStringLiteral("Over"), {150, 50, 120, 40});

        ui->LoadPage(page, sheetcraft::qoView, false, {}, -1, -1);
        ASSERT_TRUE(fakestore::pumpUntil([&] { return host->player() && host->player()->Visible(); }))
            << designerCalls().join(u'/').toStdString() << " asked " << host->asked.join(u'/').toStdString();
        const Ref<NotedGif> player = host->player();
        const Ref<layerdeck::qoLayer> layer =
            sheetcraft::modUnDoReDoFuncs::FindLayerByName(ui->WorkSpaceObject()->Layer(), QStringLiteral("{G}"));
        ASSERT_TRUE(layer);
        ASSERT_TRUE(layer->IsAnimationLayer());
        EXPECT_EQ(host->asked, QStringList{QStringLiteral("Sheetcraft.qoGif|Lb1|G")});
        EXPECT_EQ(layer->AnimationPlayer(), player->Object());
        const int32_t left = layer->left(layerdeck::qoPosRtWorkSpace), top = layer->Top(layerdeck::qoPosRtWorkSpace);
        const QStringList started = {
            "Initial(animation layer) [---]",
            QStringLiteral("Move(%1,%2,200,100) [i--]").arg(left - 1).arg(top - 1),
            "Draw [i--]",
            "ZOrder [ib-]",
            "play(anim.gif) [ib-]",
        };
        EXPECT_EQ(designerCalls(), started);
        // What the calls did: the player covers the layer, its copies were
        // drawn by the designer's work space at the layer's size, and the
        // GIF plays.
        EXPECT_EQ(player->widget()->geometry(), QRect(left - 1, top - 1, 200, 100));
        EXPECT_EQ(player->Layer(), layer);
        ASSERT_TRUE(player->background() && player->fore()->surface());
        EXPECT_EQ(QSize(player->background()->Width(), player->background()->Height()), QSize(200, 100));
        EXPECT_EQ(player->background()->GetPixel(199, 99), 0xFFFFFF) << "the page below the layer";
        EXPECT_EQ(player->fore()->surface()->GetPixel(10, 90), kKey) << "nothing above there";
        EXPECT_EQ(player->Gif()->player().FrameCount(), 2);
        EXPECT_EQ(ui->AnimationControls().size(), 1u);

        // Another page: Terminate, then the control goes.
        designerCalls().clear();
        ui->LoadPage(sheetcraft::modCreator::NewPage(QStringLiteral("{page-E}"), QStringLiteral("E"), 600, 400, 0xFFFFFF),
                     sheetcraft::qoView, false, {}, -1, -1);
        EXPECT_EQ(designerCalls(), QStringList({"Terminate [ibv]", "Remove [-bv]", "Terminate on removal [-bv]"}));
        EXPECT_TRUE(player->detached());
        EXPECT_FALSE(player->initialised());
        EXPECT_FALSE(player->Layer());
        EXPECT_TRUE(ui->AnimationControls().empty());
    }
    paintwell::mGDIPlus::StopGdiPlus();
}

// Through the real main window: a page file with an animated GIF on an
// animation layer and a text over part of it, shown for viewing.
TEST(AnimationLayerMilestone, AnAnimatedGifPlaysUnderItsTextAndGoesWithThePage)
{
    shelltest::ShellFixture f;
    pagewright::registerProgramControls();  // as start-up does
    const QString gifFile = QDir(f.root.path()).filePath(QStringLiteral("anim.gif"));
    writeFile(gifFile, topRowGif(true));
    auto page = shelltest::ShellFixture::page(QStringLiteral("Anim"), {}, 500, 400);
    auto object = sheetcraft::modCreator::NewWsPlayer(200, 100);
    object->Init(sheetcraft::qoIWSPGif, gifFile);
    object->LetAnimationMode(1);
    object->SetRect(40, 60, 200, 100);
    object->LetGUID(QStringLiteral("{gif}"));
    page->Children()->Add(object);
    auto text = sheetcraft::modCreator::NewTextFromString(QStringLiteral("在上面 OVER"), false, 120, 40);
    text->SetRect(150, 50, 120, 40);
    text->LetGUID(QStringLiteral("{over}"));
    page->Children()->Add(text);
    page->LetCanAutoPaint(false);  // as a page window saves a page with an animation layer
    const QString file = f.write(QStringLiteral("anim.pg"), page);
    const QString other = f.write(QStringLiteral("other.pg"), shelltest::ShellFixture::page(QStringLiteral("Other")));

    shelltest::frmMain& main = f.load();
    shelltest::frmPageViewer* viewer = main.OpenPageFile(file, false);
    ASSERT_TRUE(shelltest::ShellFixture::loaded(viewer));
    auto findPlayer = [&]() -> Ref<qoGif> {
        for (QWidget* w : viewer->picRootBox()->widget()->findChildren<QWidget*>())
            if (auto p = pw::refCast<qoGif>(pw::controls::controlOf(w))) return p;
        return {};
    };
    ASSERT_TRUE(shelltest::ShellFixture::waitFor([&] { return bool(findPlayer()); }));
    const Ref<qoGif> player = findPlayer();
    ASSERT_TRUE(shelltest::ShellFixture::waitFor([&] { return player->Visible(); }));
    EXPECT_TRUE(player->initialised());
    ASSERT_TRUE(player->Layer());
    EXPECT_TRUE(player->Layer()->IsAnimationLayer());
    EXPECT_EQ(player->widget()->size(), QSize(200, 100));
    EXPECT_EQ(player->Gif()->player().FrameCount(), 2);

    // Two moments: the GIF's colour changes under the text, which stays.
    QWidget* box = viewer->picRootBox()->widget();
    const QPoint origin = player->widget()->pos();
    auto shot = [&] {
        QApplication::processEvents();
        return box->grab().toImage();
    };
    const QImage first = shot();
    const int frame = player->Gif()->player().currentFrame();
    ASSERT_TRUE(shelltest::ShellFixture::waitFor(
        [&] { return player->Gif()->player().currentFrame() != frame; }, 3000));
    const QImage second = shot();
    first.save(QCoreApplication::applicationDirPath() + QStringLiteral("/animation-milestone-1.png"));
    second.save(QCoreApplication::applicationDirPath() + QStringLiteral("/animation-milestone-2.png"));
    // A cell of the GIF outside the text: green, then blue (or the other way).
    const QPoint cell = origin + QPoint(75, 25);
    EXPECT_NE(first.pixel(cell), second.pixel(cell));
    // The text's layer lies above the animation layer: its dark ink over
    // the GIF is the same in both moments.
    const QRect textInBox = QRect(origin + QPoint(150 - 40, 50 - 60), QSize(120, 40)) & QRect(origin, QSize(200, 100));
    int ink = 0;
    for (int y = textInBox.top(); y <= textInBox.bottom(); ++y)
        for (int x = textInBox.left(); x <= textInBox.right(); ++x) {
            if (qGray(first.pixel(x, y)) > 60) continue;
            ++ink;
            EXPECT_EQ(first.pixel(x, y), second.pixel(x, y)) << x << "," << y;
        }
    EXPECT_GT(ink, 0) << "the text shows over the GIF";
    // The page's background shows through the GIF's transparent cells.
    EXPECT_EQ(second.pixel(origin + QPoint(25, 75)) | 0xFF000000u, qRgb(0xF0, 0xF0, 0xF0) | 0xFF000000u);

    viewer->DesignerUI()->Navigate(pw::Variant(other), sheetcraft::qoView);
    ASSERT_TRUE(shelltest::ShellFixture::waitFor([&] { return player->detached(); }));
    EXPECT_FALSE(player->initialised());
}

}  // namespace
