// Editing a text in the desktop's RTF editor, played by a stand-in program
// that the tests build, found through a private set of desktop folders.

#include "ChildProcess.h"
#include "RecordingDesigner.h"
#include "VirtualDisplay.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/kinds/Text.h"

#include "platform/desktop/DefaultHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <csignal>

namespace shelltest {
namespace {

namespace handlers = pw::desktop::handlers;

TEST(DefaultHandler, TheExecLineBecomesAnArgumentListWithTheFileAsOneArgument)
{
    const QString file = "/tmp/a b\"c;d.rtf";
    const struct {
        const char* exec;
        QStringList expected;
    } rows[] = {
        {"prog --edit %f", {"prog", "--edit", file}},
        {"\"/opt/my app/ed\" %U %i", {"/opt/my app/ed", file}},
        {"ed \"quoted \\\"arg\\\"\" %F", {"ed", "quoted \"arg\"", file}},
        {"ed 100%% %c %k", {"ed", "100%"}},
        {"ed \"unclosed %f", {}},
    };
    for (const auto& row : rows) EXPECT_EQ(handlers::execArguments(row.exec, file), row.expected) << row.exec;
}

// Private desktop folders whose RTF handler is a copy of the stand-in
// editor; the environment names them while the object lives, for this
// process and the children it starts.
struct StandInDesktop {
    QTemporaryDir desktop;
    QByteArray savedEnv[4];
    const char* names[4] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"};
    QString log = desktop.filePath("args.log");
    // A copy of the stand-in editor under a name of this process's own, so
    // that the "editor already running" check never sees another test's.
    QString editor = desktop.filePath(QStringLiteral("pwsi%1").arg(QCoreApplication::applicationPid()));

    StandInDesktop()
    {
        for (int i = 0; i < 4; ++i) savedEnv[i] = qgetenv(names[i]);
        qputenv("XDG_CONFIG_HOME", desktop.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", desktop.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_DIRS", desktop.filePath("none").toUtf8());
        // The system's MIME database without its applications.
        QDir().mkpath(desktop.filePath("system"));
        QFile::link("/usr/share/mime", desktop.filePath("system/mime"));
        qputenv("XDG_DATA_DIRS", desktop.filePath("system").toUtf8());
        qputenv("PW_STANDIN_LOG", log.toUtf8());
        QDir().mkpath(desktop.filePath("data/applications"));
        QDir().mkpath(desktop.filePath("config"));
        QFile::copy(STANDIN_EDITOR_PATH, editor);
        QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        addEntry("standin.desktop", QStringLiteral("\"%1\" --edit %f").arg(editor));
        setHandler("standin.desktop");
    }
    ~StandInDesktop()
    {
        for (int i = 0; i < 4; ++i)
            if (savedEnv[i].isNull())
                qunsetenv(names[i]);
            else
                qputenv(names[i], savedEnv[i]);
        qunsetenv("PW_STANDIN_LOG");
        qunsetenv("PW_STANDIN_MODE");
    }
    void addEntry(const QString& id, const QString& exec)
    {
        QFile entry(desktop.filePath("data/applications/" + id));
        entry.open(QIODevice::WriteOnly);
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Editor\nExec=%1\n").arg(exec).toUtf8());
    }
    // The RTF handler; none for an empty id.
    void setHandler(const QString& id)
    {
        QFile list(desktop.filePath("config/mimeapps.list"));
        list.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!id.isEmpty())
            list.write(QStringLiteral("[Default Applications]\ntext/rtf=%1;\napplication/rtf=%1;\n").arg(id).toUtf8());
    }
    QStringList logged() const
    {
        QFile f(log);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

struct EditShell : RecordingShell, StandInDesktop {
    frmPageViewer* viewer = nullptr;

    void open(const QString& content, bool rich)
    {
        load();
        window->setWindowTitle("Pagewright");
        auto p = sheetcraft::modCreator::NewPage("{page-E}", "E", 400, 300, 0xFFFFFF);
        auto t = sheetcraft::modCreator::NewTextFromString(content, rich, 200, 40);
        t->SetRect(10, 10, 200, 40);
        t->LetGUID("{t}");
        p->Children()->Add(t);
        viewer = window->ShowPage(p, true, true);
        ASSERT_TRUE(loaded(viewer));
        const auto ws = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
        ws->SelectLayer2("{t}", true);
        QApplication::processEvents();
        take();
    }
    void edit(const char* mode)
    {
        qputenv("PW_STANDIN_MODE", mode);
        viewer->ObjectCommand("btnWsExternalEdit");
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(window->windowTitle(), "Pagewright");
    }
};

TEST(ExternalEdit, AChangedFileComesBackAsOneRichTextChangeAndItsTemporaryFileGoes)
{
    EditShell f;
    f.open("plain words", false);
    f.edit("change");
    EXPECT_EQ(f.take(), QStringList{"SetContent({t}, False)"});
    const auto copy = pw::refCast<sheetcraft::Text>(RecordingDesigner::lastEdited);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsRichText());
    EXPECT_TRUE(copy->GetText().contains("edited by hand"));
    // "--edit" and the file, which is in the temporary folder and gone now.
    const QStringList args = f.logged();
    ASSERT_EQ(args.size(), 2);
    EXPECT_TRUE(args[1].startsWith(sheetcraft::modMain::GetTempFolder())) << args[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(args[1]));
}

TEST(ExternalEdit, AnUnchangedOrMalformedFileLeavesTheObjectAlone)
{
    EditShell f;
    f.open("plain words", false);
    f.edit("same");
    EXPECT_TRUE(f.take().isEmpty());
    EXPECT_TRUE(f.shown->messages.empty());

    f.edit("bad");
    EXPECT_TRUE(f.take().isEmpty());
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_FALSE(f.shown->messages[0].text.isEmpty());
    const QStringList args = f.logged();  // both edits' arguments
    ASSERT_EQ(args.size(), 4);
    EXPECT_TRUE(QFileInfo::exists(args[3]));  // the malformed file stays
    QFile::remove(args[3]);
}

TEST(ExternalEdit, AnAwkwardFileNameReachesTheEditorAsOneArgument)
{
    EditShell f;
    const QString path = f.desktop.filePath("my \"notes\"; today.rtf");
    {
        QFile rtf(path);
        ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
        rtf.write("{\\rtf1\\ansi old\\par}");
    }
    f.open(path, true);
    f.edit("same");
    EXPECT_EQ(f.logged(), (QStringList{"--edit", path}));
}

TEST(ExternalEdit, ARunningHandlerIsRefused)
{
    EditShell f;
    f.open("plain words", false);
    QProcess running;
    running.setProcessEnvironment([] {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("PW_STANDIN_MODE", "sleep");
        env.remove("PW_STANDIN_LOG");
        return env;
    }());
    running.start(f.editor, {});
    ASSERT_TRUE(running.waitForStarted());
    f.edit("change");
    running.kill();
    running.waitForFinished();
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text,
              "用户已经打开Word程序，扩展编辑不成功！\n提示：使用扩展编辑功能前，请一定预先关闭Word软件！");
    EXPECT_TRUE(f.take().isEmpty());
}

// With no program set for RTF files the message says so; a set program
// that cannot be started gets the plain message. The main window has its
// own title back, and takes input again, while the message is up.
TEST(ExternalEdit, AFailedStartSaysWhenNoProgramIsSetForTheType)
{
    const struct {
        const char* handlerExec;  // none for no handler
        QString message;
    } rows[] = {
        {nullptr, "无法进行外部编辑！\n原因：系统中没有设置打开此类文件（.rtf）的程序。"},
        {"/nonexistent/pw-editor %f", "无法进行外部编辑！"},
    };
    for (const auto& row : rows) {
        EditShell f;
        f.open("plain words", false);
        if (row.handlerExec) {
            f.addEntry("gone.desktop", row.handlerExec);
            f.setHandler("gone.desktop");
        } else {
            f.setHandler({});
        }
        EXPECT_EQ(f.viewer->RunExternalEditorAndWait(f.desktop.filePath("x.rtf"), false, "c"), 2);
        QStringList titles;
        bool enabled = false;
        f.shown->whileShown = [&](const MessageShown&) {
            titles << f.window->windowTitle();
            enabled = f.window->isEnabled();
        };
        f.edit("change");
        ASSERT_EQ(f.shown->messages.size(), 1u);
        EXPECT_EQ(f.shown->messages[0].text, row.message);
        EXPECT_EQ(titles, QStringList{"Pagewright"});
        EXPECT_TRUE(enabled);
        EXPECT_TRUE(f.take().isEmpty());
    }
}

// A launcher is followed through its links and the programs of its own
// folder that its exec lines hand over to.
TEST(DefaultHandler, AHandlersExecutablesAreFoundPastItsLauncher)
{
    QTemporaryDir root;
    const auto file = [&](const QString& name, const QByteArray& content, bool executable) {
        QFile f(root.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        f.setPermissions(executable ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
    };
    QDir(root.path()).mkpath("bin");
    QDir(root.path()).mkpath("lib");
    file("lib/launch",
         "#!/bin/sh\n"
         "# exec \"$here/commented\"\n"
         "here=$(dirname \"$0\")\n"
         "[ -n \"$DEBUG\" ] && exec gdb \"$here/real.bin\" \"$@\"\n"
         "exec $WRAP '$here/splash' \"$@\" >$here/data\n",
         true);
    file("lib/splash", "#!/bin/sh\nexec \"${0%/*}/real.bin\" \"$@\"\n", true);
    file("lib/real.bin", "\x7f" "ELF", true);
    file("lib/commented", "\x7f" "ELF", true);
    file("lib/data", "not a program", false);
    QFile::link(root.filePath("lib/launch"), root.filePath("bin/editor"));
    const struct {
        QString program;
        QStringList names;
    } rows[] = {
        {root.filePath("bin/editor"), {"launch", "real.bin", "splash"}},
        {root.filePath("lib/real.bin"), {"real.bin"}},
        {root.filePath("bin/missing"), {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(handlers::executableNamesOf(row.program), row.names) << row.program.toStdString();
}

// The process of that executable file name whose parent is parent; 0 when
// there is none.
pid_t childNamed(qint64 parent, const QString& name)
{
    for (const QString& id : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + id + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold anything.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() < 2 || after[1].toLongLong() != parent) continue;
        if (QFileInfo(QFile::symLinkTarget("/proc/" + id + "/exe")).fileName() == name) return pid_t(id.toInt());
    }
    return 0;
}

// An open LibreOffice (started by its launcher, running as "oosplash" and
// "soffice.bin") is seen as the running RTF editor whose entry runs
// "libreoffice", so nothing is handed to it that could not be read back.
TEST(ExternalEdit, AnOpenLibreOfficeIsTheRunningEditor)
{
    const QString launcher = QStandardPaths::findExecutable("libreoffice");
    if (launcher.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed (tools/setup-debian.sh installs it)";
    EditShell f;
    f.addEntry("office.desktop", "libreoffice --writer %U");
    f.setHandler("office.desktop");
    const QStringList names = handlers::executableNamesOf(handlers::defaultCommandFor("x.rtf").program);
    EXPECT_TRUE(names.contains("soffice.bin") && names.contains("oosplash")) << names.join(' ').toStdString();
    f.open("plain words", false);

    QTemporaryDir profile;
    QProcess office;
    office.start(launcher, {"--headless", "--invisible", "--norestore", "--nologo",
                            "-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString()});
    ASSERT_TRUE(office.waitForStarted());
    // Open once the launcher has started the office itself.
    pid_t running = 0;
    QElapsedTimer waited;
    waited.start();
    while (!(running = childNamed(office.processId(), "soffice.bin")) && waited.elapsed() < 120000) QThread::msleep(50);
    f.edit("change");
    office.kill();
    office.waitForFinished();
    if (running) ::kill(running, SIGKILL);
    ASSERT_NE(running, 0) << "LibreOffice did not start";
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text,
              "用户已经打开Word程序，扩展编辑不成功！\n提示：使用扩展编辑功能前，请一定预先关闭Word软件！");
    EXPECT_TRUE(f.take().isEmpty());
}

// On X11 the editor's window is found by the file's name and shows the
// hint in its title; the edit saved after that comes back. The program runs
// in a child on a virtual X server (one process has one Qt platform).
TEST(ExternalEdit, OnX11TheEditorsWindowShowsTheHintAndTheSavedEditComesBack)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-debian.sh installs it)";
    StandInDesktop desktop;
    winlibtest::VirtualDisplay display(24, QStringLiteral("1024x768"));
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    QTemporaryDir runtime(QDir::tempPath() + "/pwrt-XXXXXX");
    winlibtest::ChildProcess child(QStringLiteral(SHELL_CHILD_PATH),
                                   {"external-edit", "-platform", "xcb", "-display", display.name()},
                                   {"DISPLAY=" + display.name(), "XDG_RUNTIME_DIR=" + runtime.path(),
                                    "PW_STANDIN_MODE=window", "ASAN_OPTIONS=detect_leaks=0"});
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status)) << child.standardError().toStdString();
    EXPECT_EQ(child.standardOutput().toStdString(), "rich 1: edited by hand\n") << child.standardError().toStdString();
    const QStringList logged = desktop.logged();
    ASSERT_EQ(logged.size(), 3) << logged.join('\n').toStdString();
    EXPECT_EQ(logged[0], "--edit");
    EXPECT_EQ(logged[2], "title: Pagewright--外部编辑 编辑完成后，请注意保存...");
}

}  // namespace
}  // namespace shelltest
