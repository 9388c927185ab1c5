#include "pagewright/shell/modMain.h"

#include "pagewright/media/Application.h"
#include "pagewright/media/ExeGlobal.h"
#include "pagewright/media/FlashMovie.h"
#include "pagewright/media/frmMusic.h"
#include "pagewright/media/ProgramControls.h"
#include "pagewright/shell/DialogSeams.h"
#include "platform/window/Dialogs.h"
#include "pagewright/shell/LoginStep.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/frmMain.h"
#include "pagewright/shell/frmPageViewer.h"
#include "pagewright/winlib/cRegistry.h"
#include "pagewright/winlib/mSkinner.h"
#include "pagewright/winlib/modProcess.h"

#include "keelbase/core/Lib.h"
#include "keelbase/core/Paths.h"
#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/WorkerHost.h"
#include "keelbase/serial/SerialAllowList.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "keelbase/storage/PngWriter.h"
#include "sheetcraft/kinds/MediaLibrary.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/UIStatic.h"

#include "platform/data/Engine.h"
#include "platform/desktop/FileAssociations.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/cCommonDlg.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/XdgFolders.h"
#include "platform/widgets/KeyedTabStrip.h"
#include "platform/window/WidgetHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include <chrono>
#include <cstdio>
#include <memory>

namespace pagewright::shell {

namespace {

// How long a later instance waits for the first to take its file.
constexpr int kHandOverWaitMs = 5000;
constexpr qint64 kScreenshotWaitMs = 20000;

pw::Ref<pw::Object> makeEffectThroughPageLibrary(const QString& libraryFile, const QString& className)
{
    return pw::makeRef<sheetcraft::Global>()->NewUITransitionEffect(libraryFile, className);
}

TransitionEffectMaker& effectMaker()
{
    static TransitionEffectMaker maker = &makeEffectThroughPageLibrary;
    return maker;
}

InstanceChannelMaker& channelMaker()
{
    static InstanceChannelMaker maker = [] {
        return std::make_unique<pw::desktop::instance::LocalInstanceChannel>(
            runtimeFolder(), QStringLiteral("Pagewright_Main_MUTEX.lock"), QStringLiteral("Pagewright_Main"));
    };
    return maker;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

void step(const char* name) { mainSteps() << QString::fromLatin1(name); }

void errorLine(const QString& text)
{
    std::fputs(("pagewright: " + text + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

}  // namespace

QStringList& mainSteps()
{
    static QStringList steps;
    return steps;
}

void setTransitionEffectMaker(TransitionEffectMaker maker)
{
    effectMaker() = maker ? std::move(maker) : TransitionEffectMaker(&makeEffectThroughPageLibrary);
}

QString graphicsLibraryPath()
{
    return QDir(keelbase::modCreateObj::libraryFolder()).filePath(QStringLiteral("libpaintwell.so"));
}

void LoadTransitionEffectProvider(const QString& installFolder)
{
    for (char digit = '2'; digit <= '9'; ++digit) {
        if (!QFileInfo::exists(installFolder + QLatin1Char(digit))) continue;
        values().pageTransitionEffect = effectMaker()(graphicsLibraryPath(), QStringLiteral("cEffect"));
        return;
    }
}

namespace {
// The one music window of the process, made on first use.
std::unique_ptr<pagewright::frmMusic>& musicWindowSlot()
{
    static std::unique_ptr<pagewright::frmMusic> window;
    return window;
}
}  // namespace

pagewright::frmMusic* musicWindow() { return musicWindowSlot().get(); }

void dropMusicWindow() { musicWindowSlot().reset(); }

void registerMusicWindow()
{
    laterDialogs().showMusic = [](bool modal) {
        auto& window = musicWindowSlot();
        ProgramValues& v = values();
        if (!v.application) v.application = pw::makeRef<pagewright::Application>();
        if (!window) window = std::make_unique<pagewright::frmMusic>();
        window->Show(v.application, &v.lastFileFolder, modal);
    };
    setMusicWindowCloser([] {
        const auto& window = musicWindowSlot();
        if (!window) return;
        if (const auto player = window->Player()) {
            player->stop();
            player->close();
        }
        window->RequestUnload();
    });
}

pw::Ref<pagewright::Application> restoreApplication(const QString& stateFile)
{
    if (QFileInfo(stateFile).isFile()) {
        static const keelbase::SerialAllowList allowed{QStringLiteral("Pagewright.Application"),
                                                       QStringLiteral("Pagewright.cMusicList")};
        try {
            const pw::Ref<pw::Object> root = pw::makeRef<keelbase::Lib>()->StreamSerializer()->Deserialize2(
                pw::Variant(QFileInfo(stateFile).absoluteFilePath()), &allowed);
            if (const auto app = pw::refCast<pagewright::Application>(root)) return app;
        } catch (const pw::Error&) {
            // An unreadable state starts fresh; the file stays for the next save.
        }
    }
    return pw::makeRef<pagewright::Application>();
}

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
    return keelbase::paths::privateTempFolder();
}

void setInstanceChannelMaker(InstanceChannelMaker maker)
{
    if (maker)
        channelMaker() = std::move(maker);
    else
        channelMaker() = [] {
            return std::make_unique<pw::desktop::instance::LocalInstanceChannel>(
                runtimeFolder(), QStringLiteral("Pagewright_Main_MUTEX.lock"), QStringLiteral("Pagewright_Main"));
        };
}

namespace {

QString& installFolderOverride()
{
    static QString folder;
    return folder;
}

}  // namespace

QString installFolder()
{
    return withSlash(installFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath()
                                                       : installFolderOverride());
}

void setInstallFolderForTests(const QString& folder) { installFolderOverride() = folder; }

QString handOverText(const QString& file) { return file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath(); }

namespace {
// What a page's record sources may cost, from the settings "Pagewright" /
// "Data": "TimeLimit" and "PageBudget" in milliseconds, "RowLimit" in rows;
// a missing value, or one that is not a positive whole number, keeps the
// default.
pw::data::RecordSourceLimits dataLimitsFromSettings()
{
    auto setting = [](const QString& key, qint64 fallback) {
        bool ok = false;
        const qint64 value = pw::desktop::GetSetting(QStringLiteral("Pagewright"), QStringLiteral("Data"), key)
                                 .trimmed()
                                 .toLongLong(&ok);
        return ok && value > 0 ? value : fallback;
    };
    pw::data::RecordSourceLimits limits;
    limits.timeLimit = std::chrono::milliseconds(setting(QStringLiteral("TimeLimit"), limits.timeLimit.count()));
    limits.rowLimit = setting(QStringLiteral("RowLimit"), limits.rowLimit);
    limits.pageBudget = std::chrono::milliseconds(setting(QStringLiteral("PageBudget"), limits.pageBudget.count()));
    return limits;
}

std::unique_ptr<QTranslator>& qtTranslation()
{
    static std::unique_ptr<QTranslator> installed;
    return installed;
}
}  // namespace

bool installQtTranslation(const QString& folder)
{
    std::unique_ptr<QTranslator>& installed = qtTranslation();
    if (installed) return true;
    auto translator = std::make_unique<QTranslator>();
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), from) || !QCoreApplication::installTranslator(translator.get()))
        return false;
    installed = std::move(translator);
    return true;
}

void removeQtTranslation()
{
    if (std::unique_ptr<QTranslator>& installed = qtTranslation()) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
}

Started Main(const CommandLine& line)
{
    Started started;
    ProgramValues& v = values();
    installQtTranslation();
    // Message boxes given no title carry the program's, the login's too.
    pw::window::dialogs::setProgramTitle(QStringLiteral("Pagewright"));
    step("translation");
    pagewright::registerProgramLibrary();
    pagewright::registerProgramControls();
    step("register library");
    v.installFolder = installFolder();
    step("install folder");
    LoadTransitionEffectProvider(v.installFolder);
    step("transition effect");
    v.serverHost = pw::desktop::GetSetting(QStringLiteral("Pagewright"), QStringLiteral("Server"),
                                           QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    pw::data::setRecordSourceLimits(dataLimitsFromSettings());
    v.fileStoreLibraryPath =
        QDir(keelbase::modCreateObj::libraryFolder()).filePath(QString::fromUtf16(keelbase::kFileStoreLibraryFile));
    v.dataRoot = withSlash(keelbase::paths::dataRoot(v.installFolder));
    step("paths");
    pagewright::mSkinner::SkinEnabled = true;
    step("skin");
    registerProgramDialogs();
    registerMusicWindow();
    step("music window");
    // A screenshot run renders one local page and asks for nothing: no login.
    if (line.screenshot.isEmpty() && loginStep().run(v) != LoginAnswer::LoggedIn)
        pagewright::modProcess::KillOwnProcess();
    step("login");
    v.application = restoreApplication(v.dataRoot + QStringLiteral("Auto/App.qo"));
    step("state");
    sheetcraft::uiStatic()->DataProvider()->LoadPath(v.dataRoot);
    // A chooser given no folder opens the users folder.
    pw::desktop::installUsersFolderSource([] { return sheetcraft::uiStatic()->DataProvider()->UsersPath(); });
    step("data root");
    sheetcraft::uiStatic()->LetIsTansyVersion(false);
    sheetcraft::uiStatic()->LetIsInDebugMode(false);
    step("edition");
    v.application->Screen().SnapIt();
    step("screen");

    if (!line.screenshot.isEmpty()) {
        // No single-instance test: a screenshot run never meets another.
        started.window = std::make_unique<frmMain>(QString(), nullptr);
        return started;
    }
    started.channel = channelMaker()();
    const bool first = started.channel->becomeFirst();
    step("instance");
    if (first) {
        // Quick when current: nothing is written, and the user's choice of
        // another program for a type is kept.
        writeFileAssociations(v.installFolder);
        step("file types");
        started.window = std::make_unique<frmMain>(line.file, started.channel.get());
        started.window->Form_Load();
        started.runLoop = true;
        step("main window");
        return started;
    }
    // What happened to the hand-over is not examined: a missing or silent
    // first instance drops the file, as an ended one would.
    started.channel->send(handOverText(line.file), kHandOverWaitMs);
    step("hand-over");
    return started;
}

namespace {

// The window as it is shown. Offscreen, the window's backing store is its
// screen: once the posted paints are done, a copy of it holds grab()'s
// pixels without painting the whole window a second time. On a real screen
// another window may cover it, so the window paints itself again.
QImage paintedImage(QWidget& window)
{
    QCoreApplication::sendPostedEvents();
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && window.isVisible()) {
        const QImage painted = window.screen()->grabWindow(window.winId()).toImage();
        if (painted.size() == window.size() * window.devicePixelRatio()) return painted;
    }
    return window.grab().toImage();
}

}  // namespace

int runScreenshot(const CommandLine& line, Started& started)
{
    frmMain& window = *started.window;
    window.setReportsByMessageBox(false);
    if (!line.file.isEmpty()) window.expectCommandLinePage();
    window.Form_Load();
    frmPageViewer* viewer = line.file.isEmpty() ? nullptr : window.OpenCommandLineFile(line.file);
    if (!line.file.isEmpty() && !viewer) {
        errorLine(window.lastOpenError());
        return 1;
    }
    QElapsedTimer waited;
    waited.start();
    while (viewer && !viewer->loadComplete() && waited.elapsed() < kScreenshotWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Flash movies show their first frame once the runtime has read them.
    while (pagewright::FlashMovie::moviesLoading() > 0 && waited.elapsed() < kScreenshotWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    if (viewer && !viewer->loadComplete()) {
        errorLine(QStringLiteral("the page did not finish loading"));
        return 1;
    }
    waited.restart();
    while (waited.elapsed() < line.waitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QImage shot = paintedImage(window);
    // Players exist only once their library has loaded.
    if (pw::media::IMediaPlayers* players = sheetcraft::mediaPlayers(false)) players->drawVideoFrames(window, shot);
    const QByteArray png = keelbase::pngOf(shot);
    if (png.isEmpty() || !keelbase::paths::writeFileAtomically(QFileInfo(line.screenshot).absoluteFilePath(), png)) {
        errorLine(QStringLiteral("cannot write \"%1\"").arg(line.screenshot));
        return 1;
    }
    return 0;
}

bool writeFileAssociations(const QString& installFolder)
{
    const QString program = QCoreApplication::applicationFilePath();
    const struct {
        const char16_t* className;
        const char16_t* description;
        const char16_t* extension;
    } kinds[] = {{u"*.Pg", u"超文本文档", u"pg"}, {u"*.Pgst", u"打包文档", u"pgst"}};
    pagewright::cRegistry registry;
    try {
        for (const auto& kind : kinds)
            registry.CreateEXEAssociation(
                program, QString::fromUtf16(kind.className), QString::fromUtf16(kind.description),
                QString::fromUtf16(kind.extension), QStringLiteral("&Open"), false, QStringLiteral("&Print"), false,
                QStringLiteral("&New"), false, QString(), -1, installFolder + QStringLiteral("AboutIcon.ico"));
    } catch (const pw::Error& e) {
        errorLine(QStringLiteral("cannot write the file associations: %1").arg(e.description()));
        return false;
    }
    return true;
}

int registerFileTypes()
{
    if (!writeFileAssociations(withSlash(QCoreApplication::applicationDirPath()))) return 1;
    // Asked for: the desktop's databases are built again even when every
    // file was current.
    pw::desktop::associations::refreshDatabases();
    // Every file of ours the associations consist of.
    const QString data = pw::desktop::xdg::dataHome();
    QStringList written;
    for (const QString& path : {data + QStringLiteral("/mime/packages/pagewright.xml"),
                                data + QStringLiteral("/applications/pagewright.desktop")})
        if (QFileInfo(path).isFile()) written << path;
    QDirIterator icons(data + QStringLiteral("/icons/hicolor"), QDir::Files, QDirIterator::Subdirectories);
    while (icons.hasNext()) {
        const QString path = icons.next();
        if (QFileInfo(path).fileName().contains(QStringLiteral("pagewright"))) written << path;
    }
    written.sort();
    const QString list = pw::desktop::xdg::configHome() + QStringLiteral("/mimeapps.list");
    if (QFileInfo(list).isFile()) written << list + QStringLiteral(" (default applications of the types, added)");
    for (const QString& path : written) std::printf("%s\n", path.toUtf8().constData());
    std::fflush(stdout);
    return written.size() >= 2 ? 0 : 1;
}

}  // namespace pagewright::shell
