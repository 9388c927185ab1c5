// What the program holds once it shows a page: libraries and tables that
// only some pages or connections need are loaded when first used, not at
// start.

#include "ChildProcess.h"
#include "ShellFixture.h"

#include "SamplePage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

using namespace shelltest;

namespace {

QByteArray ownMappings()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

}  // namespace

TEST(RestingMemory, ShowingThePageLoadsNoDatabaseServerClient)
{
    ShellFixture f;
    const QString sample = samplepage::writeSamplePage(f.root.path());
    frmMain& main = f.load();
    ASSERT_TRUE(ShellFixture::loaded(main.OpenPageFile(sample, false)));
    QApplication::processEvents();
    const QByteArray maps = ownMappings();
    ASSERT_TRUE(maps.contains("libsheetcraft")) << "the maps cannot be read";
    // The PostgreSQL client brings TLS, Kerberos and LDAP with it.
    EXPECT_FALSE(maps.contains("/libpq.so"));
    EXPECT_FALSE(maps.contains("/libssl.so"));
}

TEST(RestingMemory, TheProgramShowingThePageLoadsNoLibraryOfFirstUse)
{
    ShellFixture f;
    const QString sample = samplepage::writeSamplePage(f.root.path());
    QTemporaryDir out;
    const QString shot = out.filePath(QStringLiteral("shot.png"));
    winlibtest::ChildProcess program(QStringLiteral(PAGEWRIGHT_PATH), {sample, "--screenshot", shot, "--stay"},
                                     {"QT_QPA_PLATFORM=offscreen"});
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(shot) && program.running() && waited.elapsed() < 120000) QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(shot)) << program.standardError().toStdString();
    QFile file(QStringLiteral("/proc/%1/maps").arg(program.pid()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray maps = file.readAll();
    ASSERT_TRUE(maps.contains("libsheetcraft")) << "the maps cannot be read";
    // Each comes with the first video, PDF or web page shown, with what it wraps.
    for (const char* library : {"/libpwmedia.so", "/libQt6Multimedia", "/libpulse", "/libpwpdf.so", "/libQt6Pdf",
                                "/libpwweb.so", "/libQt6WebEngine"})
        EXPECT_FALSE(maps.contains(library)) << library;
    // SQLite comes with the first database file opened, libarchive and
    // libxml2 with the first archive, presentation or XML document read.
    for (const char* library : {"/libsqlite3.so", "/libarchive.so", "/libxml2.so"})
        EXPECT_FALSE(maps.contains(library)) << library;
}
