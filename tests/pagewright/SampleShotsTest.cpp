// The sample set as a new user sees it: samplepage writes it into a data
// root of the test's own, tools/sample-shots.sh shoots pages of it in the
// real program, and pixel probes see each player showing its content; the
// GIF page's two shots, taken apart in time, show different frames. The
// music list samplepage wrote holds the tune.
// Three suites shoot at the same time, each with its own data root and its
// own folder of the kept shots (the test build's sample-shots/pages,
// media and slides); each shoots the sample page too, whose title bar
// places the page in its shots.

#include "SamplePage.h"

#include "pagewright/media/Application.h"
#include "pagewright/media/ExeGlobal.h"
#include "pagewright/media/cMusicList.h"
#include "pagewright/shell/modMain.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace sampleshots {

bool near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pixels of the area (page coordinates) near that colour.
int countNear(const QImage& shot, QPoint origin, QRect area, QRgb colour, int tolerance = 40)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(shot.pixel(origin + QPoint(x, y)), colour, tolerance);
    return n;
}

// The page's top-left corner in a shot: the sample's title bar (0x7A4A1F
// as the page stores it, at 40, 24 of the page) shows where it lies.
QPoint pageOrigin(const QImage& sample)
{
    for (int y = 0; y < sample.height(); ++y)
        for (int x = 0; x < sample.width(); ++x)
            if (sample.pixel(x, y) == qRgb(0x1F, 0x4A, 0x7A)) return QPoint(x - 40, y - 24);
    return QPoint(-1, -1);
}

int run(const QString& program, const QStringList& args, const QProcessEnvironment& env, QString* output)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(280000);
    *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Writes the set into a data root of its own and shoots some of its pages.
class SampleShots : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program reads the set from its data root: Files beside it wins.
        if (QFileInfo(bin + QStringLiteral("/Files")).isDir())
            GTEST_SKIP() << "the build's own data root " << qPrintable(bin) << "/Files would be shot instead";
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The Flash player's web engine runs as root (as tests in CI do) only so.
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        QString output;
        ASSERT_EQ(run(QStringLiteral(SAMPLEPAGE_PATH), {root()}, env, &output), 0) << output.toStdString();
    }

    QString root() const { return home.filePath(QStringLiteral("data/pagewright")); }

    // Shoots the sample page and those pages into the folder of the kept
    // shots, emptied first, and finds the page's place in the shots.
    void shootPages(const QString& folder, const QStringList& pages)
    {
        shots = QStringLiteral(SAMPLE_SHOTS_DIR) + u'/' + folder;
        QDir(shots).removeRecursively();
        QString output;
        ASSERT_EQ(run(QStringLiteral("bash"),
                      QStringList{QStringLiteral(SAMPLE_SHOTS_SCRIPT), bin, shots, QStringLiteral("sample")} + pages,
                      env, &output),
                  0)
            << output.toStdString();
        for (const QString& page : pages)  // the GIF page's two shots are page-0 and page-1
            EXPECT_TRUE(QFileInfo::exists(shots + u'/' + page + QStringLiteral(".png")) ||
                        QFileInfo::exists(shots + u'/' + page + QStringLiteral("-0.png")))
                << page.toStdString();
        const QImage sample = shot("sample");
        ASSERT_FALSE(sample.isNull());
        origin = pageOrigin(sample);
        ASSERT_NE(origin, QPoint(-1, -1)) << "the sample's title bar shows";
    }

    QImage shot(const char* name) const
    {
        return QImage(shots + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    }

    // A busy machine may need longer than the script's waits: a page whose
    // probe misses is shot once more, given longer.
    void reshoot(const char* page, int waitMs)
    {
        QProcessEnvironment slower = env;
        slower.insert(QStringLiteral("PW_SLOW_WAIT_MS"), QString::number(waitMs));
        slower.insert(QStringLiteral("PW_WAIT_MS"), QString::number(waitMs));
        QString output;
        EXPECT_EQ(run(QStringLiteral("bash"),
                      {QStringLiteral(SAMPLE_SHOTS_SCRIPT), bin, shots, QString::fromLatin1(page)}, slower, &output),
                  0)
            << output.toStdString();
    }

    // The page's player shows its content: a colour of it fills at least
    // so many pixels of the player's place on the page.
    void expectColour(const char* page, QRect place, QRgb colour, int atLeast)
    {
        SCOPED_TRACE(page);
        if (countNear(shot(page), origin, place, colour, 60) < atLeast) reshoot(page, 8000);
        const QImage image = shot(page);
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(countNear(image, origin, place, colour, 60), atLeast);
    }

    // The page's player shows one of those grounds over most of its place.
    void expectGround(const char* page, QRect place, const std::vector<QRgb>& grounds, int atLeast)
    {
        SCOPED_TRACE(page);
        auto groundOf = [&] {
            const QImage image = shot(page);
            int ground = 0;
            for (const QRgb c : grounds) ground = std::max(ground, countNear(image, origin, place, c));
            return ground;
        };
        // Given a minute on a busy machine.
        if (groundOf() < atLeast) reshoot(page, 60000);
        EXPECT_GE(groundOf(), atLeast);
    }

    const QString bin = QFileInfo(QStringLiteral(PAGEWRIGHT_PATH)).absolutePath();
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString shots;
    QPoint origin;
};

// The sample page, the pages it links to, the PDF, the GIF and the music.
class SampleShotsPages : public SampleShots {};
// The video, the sound, the hosted controls and the Flash movie.
class SampleShotsMedia : public SampleShots {};
// The slide show, the long one: LibreOffice makes it into PDF first.
class SampleShotsSlides : public SampleShots {};

}  // namespace sampleshots

using namespace sampleshots;

TEST_F(SampleShotsPages, TheLinkedPagesThePdfAndTheGifShowAndTheMusicListHoldsTheTune)
{
    ASSERT_NO_FATAL_FAILURE(
        shootPages(QStringLiteral("pages"), {QStringLiteral("next"), QStringLiteral("more"), QStringLiteral("document"),
                                             QStringLiteral("animation"), QStringLiteral("music")}));
    expectColour("sample", {420, 100, 340, 220}, qRgb(60, 140, 70), 2000);   // the landscape's hill
    expectColour("next", {40, 24, 720, 56}, qRgb(0x1F, 0x6A, 0x2F), 20000);  // the title bar
    expectColour("more", {40, 24, 720, 56}, qRgb(0x7A, 0x4A, 0x1F), 20000);
    expectColour("document", {160, 170, 480, 340}, qRgb(0x1F, 0x4A, 0x7A), 10000);  // the first page's band

    // The GIF shows (a frame's coloured ground over most of it), and its
    // frame changed between its two shots.
    // A machine that stalls the program through the time between may show
    // one frame twice: the pair is shot again, twice at most.
    {
        int ground = 0, changed = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) reshoot("animation", 1500);
            const QImage first = shot("animation-0"), later = shot("animation-1");
            ground = changed = 0;
            for (int y = 200; y < 380; ++y) {
                for (int x = 280; x < 520; ++x) {
                    ground += first.pixelColor(origin + QPoint(x, y)).hsvSaturation() >= 120;
                    changed += !near(first.pixel(origin + QPoint(x, y)), later.pixel(origin + QPoint(x, y)), 30);
                }
            }
            if (ground >= 240 * 180 / 2 && changed >= 240 * 180 / 2) break;
        }
        EXPECT_GE(ground, 240 * 180 / 2) << "a frame";
        EXPECT_GE(changed, 240 * 180 / 2) << "another frame";
    }

    // The background-music list holds the tune written beside the pages.
    pagewright::registerProgramLibrary();  // as start-up does, so the state reads back
    const pw::Ref<pagewright::Application> state =
        pagewright::shell::restoreApplication(root() + QStringLiteral("/Auto/App.qo"));
    ASSERT_TRUE(state->MusicList());
    EXPECT_EQ(state->MusicList()->playList().Count(), 1);
    EXPECT_EQ(state->MusicList()->FilePaths().value(0), QString::fromLatin1(samplepage::kTuneFile));
    EXPECT_EQ(state->MusicList()->rowText(0), QStringLiteral("1.tune.wav"));
    EXPECT_EQ(state->MusicList()->RowCount(), pagewright::cMusicList::kDefaultRows);
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("/Users/") + QString::fromLatin1(samplepage::kTuneFile)).isFile());
}

TEST_F(SampleShotsMedia, TheVideoTheSoundTheControlsAndTheFlashMovieShowTheirContent)
{
    ASSERT_NO_FATAL_FAILURE(shootPages(QStringLiteral("media"), {QStringLiteral("video"), QStringLiteral("sound"),
                                                                 QStringLiteral("controls"), QStringLiteral("flash")}));
    expectColour("video", {240, 180, 320, 240}, qRgb(220, 40, 40), 60 * 60);   // the red square
    expectColour("sound", {240, 180, 320, 240}, qRgb(250, 210, 60), 200);      // the play mark
    expectColour("sound", {240, 180, 320, 240}, qRgb(30, 30, 60), 20000);      // and the dark ground
    expectColour("controls", {300, 200, 200, 30}, qRgb(255, 255, 255), 3000);  // the text box
    expectColour("controls", {300, 200, 200, 90}, qRgb(0, 0, 0), 100);         // the texts in both
    // One of the movie's frames.
    expectGround("flash", {200, 170, 400, 300}, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)},
                 400 * 200);
}

TEST_F(SampleShotsSlides, TheSlideShowShowsASlide)
{
    ASSERT_NO_FATAL_FAILURE(shootPages(QStringLiteral("slides"), {QStringLiteral("slides")}));
    // One of its slides' grounds.
    expectGround("slides", {160, 170, 480, 360},
                 {qRgb(0x1F, 0x4A, 0x7A), qRgb(0x2F, 0x6A, 0x1F), qRgb(0x7A, 0x1F, 0x4A)}, 480 * 200);
}

// The music list samplepage writes into a data root of its own holds the
// tune at the sample's volume, above 0: a new list's 0 would leave the
// music box silent.
TEST(SamplePageTool, TheMusicListItWritesHoldsTheTuneAtAVolumeAbove0)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString root = home.filePath(QStringLiteral("root"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QString output;
    ASSERT_EQ(run(QStringLiteral(SAMPLEPAGE_PATH), {root}, env, &output), 0) << output.toStdString();
    pagewright::registerProgramLibrary();  // as start-up does, so the state reads back
    const pw::Ref<pagewright::Application> state =
        pagewright::shell::restoreApplication(root + QStringLiteral("/Auto/App.qo"));
    ASSERT_TRUE(state->MusicList());
    ASSERT_EQ(state->MusicList()->FilePaths().value(0), QString::fromLatin1(samplepage::kTuneFile));
    EXPECT_GT(state->MusicList()->Volume(), 0);
    EXPECT_EQ(state->MusicList()->Volume(), samplepage::kTuneVolume);
}
