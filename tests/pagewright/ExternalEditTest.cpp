// Editing a text in the desktop's RTF editor, played by a stand-in program
// that the tests build, found through a private set of desktop folders.

#include "RecordingDesigner.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/kinds/Text.h"

#include "platform/desktop/DefaultHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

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

struct EditShell : RecordingShell {
    QTemporaryDir desktop;
    QByteArray savedEnv[4];
    const char* names[4] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"};
    QString log = desktop.filePath("args.log");
    // A copy of the stand-in editor under a name of this process's own, so
    // that the "editor already running" check never sees another test's.
    QString editor = desktop.filePath(QStringLiteral("pwsi%1").arg(QCoreApplication::applicationPid()));
    frmPageViewer* viewer = nullptr;

    EditShell()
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
        QFile entry(desktop.filePath("data/applications/standin.desktop"));
        entry.open(QIODevice::WriteOnly);
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Stand-in\nExec=\"%1\" --edit %f\n")
                        .arg(editor)
                        .toUtf8());
        setHandler(true);
    }
    ~EditShell()
    {
        for (int i = 0; i < 4; ++i)
            if (savedEnv[i].isNull())
                qunsetenv(names[i]);
            else
                qputenv(names[i], savedEnv[i]);
        qunsetenv("PW_STANDIN_LOG");
        qunsetenv("PW_STANDIN_MODE");
    }
    void setHandler(bool on)
    {
        QFile list(desktop.filePath("config/mimeapps.list"));
        list.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (on) list.write("[Default Applications]\ntext/rtf=standin.desktop;\napplication/rtf=standin.desktop;\n");
    }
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
    QStringList logged() const
    {
        QFile f(log);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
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

TEST(ExternalEdit, ARunningHandlerIsRefusedAndNoHandlerCannotEdit)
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

    f.setHandler(false);
    EXPECT_EQ(f.viewer->RunExternalEditorAndWait(f.desktop.filePath("x.rtf"), false, "c"), 2);
    f.edit("change");
    ASSERT_EQ(f.shown->messages.size(), 2u);
    EXPECT_EQ(f.shown->messages[1].text, "无法进行外部编辑！");
    EXPECT_TRUE(f.take().isEmpty());
}

}  // namespace
}  // namespace shelltest
