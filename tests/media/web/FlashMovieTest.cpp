// Flash movies in the runtime, in the web engine's own program: the scheme
// serves the runtime's and the movie's folders only; a generated movie's
// frames change over time, StopPlay freezes it and Play resumes it; a
// transparent movie shows its backdrop through, and on an animation layer
// the layer below; a missing runtime or a refused engine is a notice, not
// a blank; a movie on the remote store plays after its fetch; a movie reads
// its own folder or reaches the network, as its UseNetwork bit says, never
// both, and a fetched one keeps the network's rules.

#include "pagewright/media/AnimationLayerPlayers.h"
#include "pagewright/media/FlashMovie.h"
#include "pagewright/media/ProgramControls.h"
#include "pagewright/media/WebLibrary.h"
#include "pagewright/media/ucFlashPlayer.h"

#include "../filecourier/StoreRig.h"
#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/WorkerHost.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/modCreator.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/controls/ControlRegistry.h"

#include "FlashFiles.h"
#include "SwfMovie.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <map>
#include <optional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace pagewright;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QColor near(const QColor& c)
{
    // Colours as the canvas renderer gives them back: rounded to the list's.
    for (const QColor& known : swfgen::defaultColors())
        if (std::abs(c.red() - known.red()) + std::abs(c.green() - known.green()) + std::abs(c.blue() - known.blue()) < 40)
            return known;
    return c;
}

struct FlashMovieTest : ::testing::Test {
    QTemporaryDir dir;
    QWidget surface;
    pw::Ref<FlashMovie> movie;

    FlashMovieTest()
    {
        surface.resize(400, 300);
        surface.show();
        movie = pw::makeRef<FlashMovie>(&surface, QStringLiteral("Wb"));
        movie->Move(0, 0, pw::Variant(160), pw::Variant(120));
        movie->LetVisible(true);
    }
    ~FlashMovieTest() override
    {
        movie->Remove();
        FlashMovie::setRuntimeFolder(QString());
    }
    QString write(const QString& name, const swfgen::Movie& m)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, swfgen::write(m)));
        return path;
    }
    QColor at(int x, int y) { return near(surface.grab().toImage().pixelColor(x, y)); }
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 60000); }
};

}  // namespace

TEST(FlashFiles, ServeTheirTwoFoldersOnly)
{
    QTemporaryDir dir;
    const QString runtime = dir.filePath("runtime"), movies = dir.filePath("movies"), outside = dir.filePath("secret");
    for (const QString& d : {runtime, movies, outside, movies + "/sub"}) ASSERT_TRUE(QDir().mkpath(d));
    ASSERT_TRUE(writeFile(runtime + "/ruffle.js", "js"));
    ASSERT_TRUE(writeFile(movies + "/a.swf", "FWS"));
    ASSERT_TRUE(writeFile(movies + "/sub/b.swf", "FWS"));
    ASSERT_TRUE(writeFile(outside + "/key.txt", "secret"));
    ASSERT_TRUE(QFile::link(outside + "/key.txt", movies + "/link.swf"));
    ASSERT_TRUE(QFile::link(movies + "/a.swf", movies + "/inside.swf"));
    ASSERT_TRUE(QFile::link("/dev/zero", movies + "/zero.swf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(movies + "/pipe.swf").constData(), 0600), 0);
    {
        QFile huge(movies + "/huge.swf");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(web::kLargestFile + 1));  // sparse
    }
    const web::FlashFolders folders{runtime, movies};
    EXPECT_EQ(web::flashFileFor("runtime/ruffle.js", folders), QFileInfo(runtime + "/ruffle.js").canonicalFilePath());
    EXPECT_EQ(web::flashFileFor("movie/a.swf", folders), QFileInfo(movies + "/a.swf").canonicalFilePath());
    EXPECT_EQ(web::flashFileFor("movie/sub/b.swf", folders), QFileInfo(movies + "/sub/b.swf").canonicalFilePath());
    EXPECT_EQ(web::flashFileFor("movie/inside.swf", folders), QFileInfo(movies + "/a.swf").canonicalFilePath());
    const char* const refused[] = {
        "movie/../secret/key.txt", "movie/sub/../../secret/key.txt", "movie/..\\secret\\key.txt",
        "movie/./a.swf", "movie//a.swf", "movie/", "movie", "runtime/../movies/a.swf", "movie/%2e%2e/secret/key.txt",
        "movie/link.swf", "movie/zero.swf", "movie/pipe.swf", "movie/huge.swf", "movie/sub", "movie/none.swf",
        "player/../movie/a.swf", "/etc/passwd", "movie//etc/passwd", "runtime/a.swf", "movie/ruffle.js",
    };
    for (const char* part : refused) EXPECT_EQ(web::flashFileFor(QString::fromUtf8(part), folders), QString()) << part;
    EXPECT_EQ(web::flashFileFor(QString::fromLatin1("movie/a.swf\0x", 13), folders), QString()) << "a NUL";
    EXPECT_EQ(web::flashFileFor("movie/a.swf", {runtime, QString()}), QString()) << "no movie folder";
    EXPECT_EQ(web::flashContentType("x/72a.wasm"), "application/wasm");
    EXPECT_EQ(web::flashContentType("ruffle.js"), "text/javascript");
}

// Without looping the movie is served with a stop on its last frame.
TEST(FlashFiles, AMovieThatDoesNotLoopStopsOnItsLastFrame)
{
    const QByteArray plain = swfgen::write(swfgen::Movie{});
    const QByteArray stopped = web::stoppedAtLastFrame(plain);
    const QByteArray stop("\x02\x03\x07\x00", 4);
    const QByteArray lastFrame("\x40\x00\x00\x00", 4);  // ShowFrame, then End
    ASSERT_EQ(stopped.size(), plain.size() + 4);
    EXPECT_TRUE(stopped.endsWith(stop + lastFrame));
    EXPECT_EQ(uint8_t(stopped[4]) | uint8_t(stopped[5]) << 8, stopped.size()) << "the length follows";
    EXPECT_EQ(stopped.count(stop), 1) << "the last frame only";
    // A zlib movie comes back the same, uncompressed.
    QByteArray packed = plain.left(8) + qCompress(plain.mid(8)).mid(4);
    packed[0] = 'C';
    EXPECT_EQ(web::stoppedAtLastFrame(packed), stopped);
    // Anything else stays as it is.
    for (const QByteArray& other : {plain.left(plain.size() - 3), QByteArray("ZWS\x0a"), QByteArray("not a movie"),
                                    packed.left(packed.size() - 5), QByteArray()})
        EXPECT_EQ(web::stoppedAtLastFrame(other), other);
}

// The UseNetwork bit of the FileAttributes tag, read from the movie's head.
TEST(FlashFiles, TheUseNetworkBitIsReadFromTheMoviesHead)
{
    auto movie = [](std::optional<bool> useNetwork) {
        swfgen::Movie m;
        m.useNetwork = useNetwork;
        return swfgen::write(m);
    };
    auto packed = [](const QByteArray& plain) {
        QByteArray out = plain.left(8) + qCompress(plain.mid(8)).mid(4);
        out[0] = 'C';
        return out;
    };
    // The tag with a long length form: the flags follow the four bytes.
    QByteArray longForm = movie(true);
    const qsizetype tagAt = longForm.indexOf(QByteArray("\x44\x11\x01", 3));
    ASSERT_GT(tagAt, 0);
    longForm.replace(tagAt, 2, QByteArray("\x7f\x11\x04\x00\x00\x00", 6));
    QByteArray lzma = movie(true);
    lzma[0] = 'Z';
    const struct {
        const char* name;
        QByteArray head;
        bool uses;
    } rows[] = {
        {"no tag", movie(std::nullopt), false},
        {"bit off", movie(false), false},
        {"bit on", movie(true), true},
        {"bit on, zlib", packed(movie(true)), true},
        {"bit off, zlib", packed(movie(false)), false},
        {"bit on, long length", longForm, true},
        {"bit on, LZMA", lzma, false},
        {"cut before the flags", movie(true).left(tagAt + 2), false},
        {"zlib cut short", packed(movie(true)).left(12), false},
        {"not a movie", QByteArray("not a movie at all"), false},
        {"empty", QByteArray(), false},
    };
    for (const auto& row : rows) EXPECT_EQ(web::movieUsesNetwork(row.head), row.uses) << row.name;
}

// A local movie reads its folder or reaches the network, as its bit says;
// a fetched one keeps the network's rules; AllowNetworking only narrows.
TEST(FlashFiles, AMovieReachesItsFolderOrTheNetworkNeverBoth)
{
    const struct {
        bool usesNetwork, fetched;
        const char* allowNetworking;
        bool folder, network;
    } rows[] = {
        {false, false, "all", true, false},      {true, false, "all", false, true},
        {false, true, "all", false, true},       {true, true, "all", false, true},
        {false, false, "internal", true, false}, {true, false, "internal", false, false},
        {false, true, "internal", false, false}, {false, false, "none", false, false},
        {true, false, "none", false, false},     {false, true, "none", false, false},
        {true, false, "ALL", false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.usesNetwork << r.fetched << r.allowNetworking);
        const web::FlashReach reach = web::flashReach(r.usesNetwork, r.fetched, QString::fromLatin1(r.allowNetworking));
        EXPECT_EQ(reach.folder, r.folder);
        EXPECT_EQ(reach.network, r.network);
        EXPECT_FALSE(reach.folder && reach.network);
    }
}

TEST_F(FlashMovieTest, FramesChangeStopPlayFreezesAndPlayResumes)
{
    swfgen::Movie m;
    m.frameRate = 4;
    const QString path = write("frames.swf", m);
    movie->LetMovie(path);
    movie->Play();
    EXPECT_EQ(movie->notice(), QString());
    ASSERT_TRUE(movie->view());
    EXPECT_EQ(FlashMovie::moviesLoading(), 1);
    ASSERT_TRUE(waitFor([&] { return movie->movieLoaded(); })) << "the runtime reads the movie";
    EXPECT_TRUE(waitFor([] { return FlashMovie::moviesLoading() == 0; })) << "its first frame shown";
    const QList<QColor> colors = swfgen::defaultColors();
    QColor first;
    ASSERT_TRUE(waitFor([&] { return colors.contains(first = at(80, 60)); })) << "a frame of the movie";
    ASSERT_TRUE(waitFor([&] { const QColor c = at(80, 60); return colors.contains(c) && c != first; }))
        << "another frame later";

    movie->StopPlay();
    QTest::qWait(300);  // a frame that was on its way
    const QColor frozen = at(80, 60);
    QTest::qWait(1500);  // six frames' time at four a second
    EXPECT_EQ(at(80, 60), frozen) << "StopPlay freezes the movie";
    movie->Play();
    EXPECT_TRUE(waitFor([&] { return at(80, 60) != frozen; })) << "Play resumes it";
}

TEST_F(FlashMovieTest, LoopFalseStopsOnTheLastFrame)
{
    const QString path = write("once.swf", swfgen::Movie{});
    const QList<QColor> colors = swfgen::defaultColors();
    movie->LetLoop(false);
    movie->LetPlaying(true);
    movie->LetMovie(path);
    bool looped = false;
    bool lastSeen = false;
    auto watch = [&] {
        const QColor c = at(80, 60);
        looped = looped || (lastSeen && c != colors.last());
        lastSeen = lastSeen || c == colors.last();
        return lastSeen;
    };
    ASSERT_TRUE(waitFor(watch)) << "the last frame";
    // Watched for six frames' time at four a second.
    QTest::qWaitFor([&] {
        watch();
        return false;
    }, 1500);
    EXPECT_FALSE(looped) << "it stays on the last frame";
}

// The movie's own ActionScript 2 actions run: "gotoAndStop" on its third
// frame sends it back to the second, where it stays; the third never shows.
TEST_F(FlashMovieTest, TheMoviesActionsRunAndStopIt)
{
    swfgen::Movie m;
    m.stopFrame = 2;
    m.gotoFrame = 1;
    const QString path = write("actions.swf", m);
    movie->LetPlaying(true);
    movie->LetMovie(path);
    const QColor second = swfgen::defaultColors()[1], third = swfgen::defaultColors()[2];
    bool thirdShown = false;
    auto shows = [&](const QColor& wanted) {
        const QColor c = at(80, 60);
        thirdShown = thirdShown || c == third;
        return c == wanted;
    };
    ASSERT_TRUE(waitFor([&] { return shows(second); }));
    // Watched for six frames' time at four a second.
    QTest::qWaitFor([&] {
        shows(second);
        return false;
    }, 1500);
    EXPECT_TRUE(shows(second)) << "stopped on the second frame";
    EXPECT_FALSE(thirdShown);
}

TEST_F(FlashMovieTest, ATransparentMovieShowsItsBackdropThrough)
{
    swfgen::Movie m;
    m.transparent = true;
    m.frameColors = {QColor(0, 0, 255)};
    const QString path = write("clear.swf", m);
    QImage backdrop(160, 120, QImage::Format_ARGB32);
    backdrop.fill(QColor(255, 0, 0));
    movie->LetWMode("Transparent");
    movie->setBackdrop(backdrop);
    movie->LetPlaying(true);
    movie->LetMovie(path);
    ASSERT_TRUE(movie->view());
    EXPECT_TRUE(waitFor([&] { return at(80, 60) == QColor(0, 0, 255) && at(10, 10) == QColor(255, 0, 0); }))
        << "the shape in the middle, the backdrop around it";
}

TEST_F(FlashMovieTest, AMissingRuntimeIsANotice)
{
    const QString path = write("frames.swf", swfgen::Movie{});
    FlashMovie::setRuntimeFolder(dir.filePath("no-runtime"));
    movie->LetMovie(path);
    movie->Play();
    EXPECT_EQ(movie->view(), nullptr);
    EXPECT_EQ(movie->notice(), FlashMovie::kNotice + "frames.swf");
}

TEST_F(FlashMovieTest, AsRootWithoutTheSandboxSwitchItIsANotice)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root is refused";
    const QString path = write("frames.swf", swfgen::Movie{});
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    movie->LetMovie(path);
    const QString notice = movie->notice();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    EXPECT_EQ(movie->view(), nullptr);
    EXPECT_EQ(notice, FlashMovie::kRootNotice + "frames.swf");
}

// A Flash animation layer over a real work space: the movie's transparent
// areas show the layer below, the layer above lies in front, and the
// movie's view goes with the control.
TEST(FlashLayer, ShowsTheLayerBelowThroughTheMovieAndGoesWithItsLayer)
{
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    registerProgramControls();
    QTemporaryDir dir;
    swfgen::Movie m;
    m.transparent = true;
    m.frameColors = {QColor(0, 255, 0)};
    const QString path = dir.filePath("layer.swf");
    ASSERT_TRUE(writeFile(path, swfgen::write(m)));

    QWidget box;
    box.resize(400, 300);
    box.show();
    const auto ws = pw::makeRef<layerdeck::qoWorkSpace>();
    ws->Layer()->SetSize(400, 300);
    auto add = [&](const char* name, QRect r, int32_t color) {
        auto l = ws->Layer()->AppendChild3(name, r.x(), r.y(), r.width(), r.height());
        if (color >= 0) l->Macros()->DrawBackGround(0, 0, -1, -1, color);
        return l;
    };
    add("page", {0, 0, 400, 300}, 0xEEEEEE);
    add("under", {50, 50, 200, 100}, 0x0000FF);  // red, as COLORREF
    const auto animation = add("anim", {50, 50, 200, 100}, -1);
    animation->LetIsAnimationLayer(true);
    add("over", {200, 50, 50, 50}, 0xFF0000);  // blue

    auto p = pw::refCast<qoFlash>(pw::controls::ControlRegistry::create("Sheetcraft.qoFlash", &box, "Lb1"));
    ASSERT_TRUE(p);
    p->LetVisible(false);
    animation->SetAnimationPlayer(p->Object());
    ws->RecalLysAnimation();
    p->Initial(ws, animation);
    p->Move(0, 0, 200, 100);
    p->Draw();
    p->ZOrder();
    p->Play({}, path);
    ASSERT_TRUE(p->Flash()->view());
    const QPointer<QWidget> view = p->Flash()->view()->widget();
    auto pixel = [&](int x, int y) { return box.grab().toImage().pixelColor(x, y); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixel(100, 50) == QColor(0, 255, 0); }, 60000)) << "the movie";
    EXPECT_EQ(pixel(10, 10), QColor(255, 0, 0)) << "the layer below, through the movie's transparent stage";
    EXPECT_EQ(pixel(175, 25), QColor(0, 0, 255)) << "the layer above, in front";

    p->Terminate();
    p->Remove();
    ws->Detach();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 10000)) << "the movie's view goes with the control";
    paintwell::mGDIPlus::StopGdiPlus();
}

namespace {

// The designer as a player sees it: a page and its data provider.
class StandInDesigner : public sheetcraft::IDesigner {
public:
    StandInDesigner() : page_(pw::makeRef<sheetcraft::Page>())
    {
        page_->SetDataProvider(pw::makeRef<sheetcraft::DataProvider>());
    }
    pw::Ref<sheetcraft::Page> Page() override { return page_; }
    int32_t EditMode() override { return sheetcraft::qoView; }
    pw::Ref<layerdeck::qoLayer> Layer() override { return {}; }
    pw::Ref<layerdeck::IWorkSpace> WorkSpace() override { return {}; }
    void RedrawLayer(const pw::Ref<layerdeck::qoLayer>&) override {}
    void ApplyWsObjectChanges(const pw::Ref<layerdeck::qoLayer>&, const pw::Ref<layerdeck::qoLayer>&,
                              const pw::Ref<sheetcraft::IWSObject>&, const pw::Ref<sheetcraft::IWSObject>&,
                              bool) override
    {
    }
    pw::Ref<sheetcraft::DataProvider> provider() { return page_->DataProvider(); }

private:
    pw::Ref<sheetcraft::Page> page_;
};

}  // namespace

// A movie on the remote store, served by the project's store on loopback:
// the Flash player fetches it through the players' shared resolution,
// names it meanwhile, and plays the local copy.
TEST(FlashRemote, AMovieOnTheStorePlaysAfterItsFetch)
{
    registerProgramControls();
    storetest::StoreRig store;
    QTemporaryDir cache;
    swfgen::Movie m;
    m.frameColors = {QColor(0, 0, 255)};
    storetest::writeFile(store.root + QStringLiteral("/films/show.swf"), swfgen::write(m));
    const QString library =
        QDir(keelbase::modCreateObj::libraryFolder()).filePath(QString::fromUtf16(keelbase::kFileStoreLibraryFile));
    const auto designer = pw::makeRef<StandInDesigner>();
    designer->provider()->SetRemoteFileGetPool(
        sheetcraft::modCreator::NewRemoteFileGetPool(library, cache.path(), QStringLiteral("127.0.0.1"), store.port));
    ASSERT_EQ(designer->provider()->Mode(), sheetcraft::qoDataPvQoUrl);

    QWidget surface;
    surface.resize(400, 300);
    surface.show();
    const auto player = pw::refCast<ucFlashPlayer>(
        pw::controls::ControlRegistry::create(QStringLiteral("Sheetcraft.ucFlashPlayer"), &surface, QStringLiteral("Player1")));
    ASSERT_TRUE(player);
    player->Move(pw::Variant(0), pw::Variant(0), pw::Variant(160), pw::Variant(120));
    auto object = sheetcraft::modCreator::NewWsPlayer(160, 120);
    object->Init(sheetcraft::qoIWSPFlash, QStringLiteral("films/show.swf"));
    player->LoadFile(pw::Ref<pw::Object>(designer), object->Object(), 0, 0, 0, 0, 0);
    EXPECT_EQ(player->Wb()->notice(), FlashMovie::kRemoteNotice + "show.swf") << "named while it comes";
    EXPECT_TRUE(QTest::qWaitFor([&] { return surface.grab().toImage().pixelColor(80, 60) == QColor(0, 0, 255); }, 60000))
        << "the fetched movie plays";
    EXPECT_TRUE(player->Url().startsWith(cache.path())) << "from the local copy";
    EXPECT_TRUE(player->Wb()->runtimeSettings().fetched) << "under the network's rules";
    player->Remove();
}

// The program itself: a page with a Flash object, saved as a screenshot,
// shows the movie (the screenshot waits for the runtime to read it).
TEST(FlashProgram, AScreenshotShowsThePagesMovie)
{
    QTemporaryDir dir;
    swfgen::Movie m;
    m.frameColors = {QColor(0, 0, 255)};
    const QString movie = dir.filePath("show.swf");
    ASSERT_TRUE(writeFile(movie, swfgen::write(m)));
    auto page = sheetcraft::modCreator::NewPage(QStringLiteral("{page-flash}"), QStringLiteral("Flash"), 400, 300, 0xF0F0F0);
    auto object = sheetcraft::modCreator::NewWsPlayer(160, 120);
    object->Init(sheetcraft::qoIWSPFlash, movie);
    object->SetRect(20, 20, 160, 120);
    object->LetGUID(QStringLiteral("{flash}"));
    page->Children()->Add(object);
    const QString file = dir.filePath("flash.pg");
    sheetcraft::modCreator::writePageFile(file, page);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    program.setProcessEnvironment(env);
    const QString shot = dir.filePath("shot.png");
    program.start(QStringLiteral(PAGEWRIGHT_PATH), {file, QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(program.waitForFinished(120000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) blue += image.pixelColor(x, y) == QColor(0, 0, 255);
    EXPECT_GT(blue, 100 * 80) << "the movie's frame fills most of its object";
}

namespace {

// A web server of the test's own on loopback: it counts the requests it
// gets and answers each with nothing found.
class CountingServer {
public:
    CountingServer()
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->canReadLine()) return;
                    ++requests;
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    quint16 port() const { return server_.serverPort(); }
    int requests = 0;

private:
    QTcpServer server_;
};

}  // namespace

// A movie whose first frame loads a neighbour of its folder and a movie on
// the network: without the UseNetwork bit the neighbour comes and the
// network is never asked; with it, the other way round; a fetched movie
// keeps the network's rules whatever its bit says.
TEST(FlashReach, AMovieReadsItsFolderOrReachesTheNetworkAsItsBitSays)
{
    QTemporaryDir dir;
    CountingServer server;
    swfgen::Movie neighbour;
    neighbour.frameColors = {QColor(0, 0, 255)};
    ASSERT_TRUE(writeFile(dir.filePath("neighbour.swf"), swfgen::write(neighbour)));
    const struct {
        const char* name;
        std::optional<bool> useNetwork;
        bool fetched;
        bool folder, network;
    } rows[] = {
        {"no attributes", std::nullopt, false, true, false},
        {"bit off", false, false, true, false},
        {"bit on", true, false, false, true},
        {"fetched, bit off", false, true, false, true},
    };
    QWidget surface;
    surface.resize(400, 300);
    surface.show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = server.requests;
        swfgen::Movie m;
        m.useNetwork = row.useNetwork;
        m.loads = {QStringLiteral("neighbour.swf"), server.address(QStringLiteral("/far.swf"))};
        const QString path = dir.filePath(QStringLiteral("reach%1.swf").arg(before));
        ASSERT_TRUE(writeFile(path, swfgen::write(m)));
        auto movie = pw::makeRef<FlashMovie>(&surface, QStringLiteral("Wb"));
        movie->Move(0, 0, pw::Variant(160), pw::Variant(120));
        movie->LetVisible(true);
        movie->LetPlaying(true);
        if (row.fetched)
            movie->playFetched(path);
        else
            movie->LetMovie(path);
        ASSERT_TRUE(movie->view());
        std::optional<bool> folder, network;
        movie->view()->reached = [&](const QUrl& url, bool let) {
            if (url.path().endsWith(QLatin1String("/neighbour.swf"))) folder = let;
            if (url.port() == server.port()) network = let;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return folder && network; }, 60000)) << "both tries were decided";
        EXPECT_EQ(*folder, row.folder);
        EXPECT_EQ(*network, row.network);
        if (row.network)
            EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests > before; }, 60000)) << "the request went out";
        else
            EXPECT_EQ(server.requests, before) << "nothing went out";
        movie->view()->reached = nullptr;
        movie->Remove();
    }
}
