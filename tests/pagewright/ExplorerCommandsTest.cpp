// The explorer's commands through the bar's tools: import, export, delete
// to the trash, new folders and pages, opening, and the clipboard with its
// moves.

#include "ExplorerShell.h"

#include "pagewright/project/FileOperations.h"
#include "pagewright/shell/KeyedImageList.h"
#include "pagewright/shell/ProgramValues.h"

#include "platform/widgets/CommandBar.h"
#include "platform/widgets/KeyedTabStrip.h"

#include <QLineEdit>
#include <QTest>

#include <cerrno>
#include <cstdlib>

namespace shelltest {
namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool pasteEnabled(const ExplorerShell& f)
{
    return f.window->Ab().tool("btnFPPaste")->data().enabled;
}

TEST(ExplorerCommands, ImportingFilesAsksBeforeOverwritingAndAddsTheRest)
{
    ExplorerShell f;
    f.file("pics/a.jpg", "old");
    QTemporaryDir source;
    for (const char* name : {"a.jpg", "b.doc"}) {
        QFile file(source.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
    }
    pagewright::shell::values().lastFileFolder.clear();
    f.load();
    f.shown->openResult.files = {source.filePath("a.jpg"), source.filePath("b.doc")};
    f.shown->answers = {dialogs::Answer::Yes};
    f.clickOn(f.node("pics"), "btnFPImportFile");
    ASSERT_EQ(f.shown->opens.size(), 1u);
    EXPECT_EQ(f.shown->opens[0].view, dialogs::FileView::Thumbnails);
    EXPECT_TRUE(f.shown->opens[0].multiSelect);
    EXPECT_EQ(f.shown->opens[0].title, "导入文件");
    EXPECT_EQ(f.shown->opens[0].folder, f.users);
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, "a.jpg 在当前目录中已经有该文件了，是否覆盖？");
    EXPECT_EQ(f.shown->messages[0].buttons, dialogs::Buttons::YesNo);
    EXPECT_EQ(contentOf(f.users + "pics/a.jpg"), "new");
    EXPECT_EQ(ExplorerShell::texts(f.node("pics")), (QStringList{"a.jpg", "b.doc"}));
    EXPECT_EQ(pagewright::shell::values().lastFileFolder, source.path());

    // Files chosen from the selected folder itself are refused.
    f.shown->messages.clear();
    f.shown->openResult.files = {f.users + "pics/a.jpg"};
    f.clickOn(f.node("pics"), "btnFPImportFile");
    EXPECT_EQ(f.shown->opens.back().folder, source.path());
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, "源文件与目标文件同源，无法导入");
    pagewright::shell::values().lastFileFolder.clear();
}

TEST(ExplorerCommands, ImportingAFolderDropsItsExtensionAndRefusesWhatExistsOrHoldsTheTarget)
{
    ExplorerShell f;
    QTemporaryDir outside;
    QDir(outside.path()).mkpath("photos.2010/sub");
    QFile(outside.filePath("photos.2010/sub/p.jpg")).open(QIODevice::WriteOnly);
    f.load();
    f.shown->folderResult = outside.filePath("photos.2010");
    f.clickOn(f.rootNode(), "btnFPImportFolder");
    EXPECT_TRUE(QFileInfo::exists(f.users + "photos/sub/p.jpg"));
    ASSERT_TRUE(f.node("photos/sub/p.jpg"));
    EXPECT_EQ(f.shown->messages.back().text, "导入完毕");
    f.shown->messages.clear();
    f.clickOn(f.rootNode(), "btnFPImportFolder");
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].title, "导入文件夹");
    EXPECT_EQ(f.shown->messages[0].icon, dialogs::Icon::Critical);
    // A folder holding the target would copy itself into itself.
    f.shown->messages.clear();
    f.shown->folderResult = f.users.chopped(1);
    f.clickOn(f.node("photos/sub"), "btnFPImportFolder");
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, "目标文件夹与源文件夹同源，不能导入！");
}

TEST(ExplorerCommands, ExportingUsesTheFiltersAndRefusesAFolderIntoItself)
{
    ExplorerShell f;
    f.file("README", "r");
    f.file("d/e/x.txt");
    f.load();
    QTemporaryDir out;
    f.shown->saveResult.file = out.filePath("copy");
    f.clickOn(f.node("README"), "btnFPExport");
    ASSERT_EQ(f.shown->saves.size(), 1u);
    EXPECT_EQ(f.shown->saves[0].filter, "*|*.*");
    EXPECT_EQ(contentOf(out.filePath("copy")), "r");
    EXPECT_EQ(f.shown->messages.back().text, "导出成功！");
    f.shown->folderResult = f.users + "d/e";
    f.clickOn(f.node("d"), "btnFPExport");
    EXPECT_EQ(f.shown->messages.back().text, "目标文件夹与源文件夹同源，不能导出！");
    f.shown->folderResult = out.path();
    f.clickOn(f.node("d"), "btnFPExport");
    EXPECT_EQ(f.shown->messages.back().text, "导出完毕");
    EXPECT_TRUE(QFileInfo::exists(out.filePath("d/e/x.txt")));
    f.clickOn(f.node("d"), "btnFPExport");
    EXPECT_EQ(f.shown->messages.back().text, "当前文件夹已经有同名文件夹，不能导出！");
}

// XDG_DATA_HOME pointed at a folder beside the users folder, on the same
// file system, for the scope.
// HOME too, so that the item and the home folder share the file system and
// the trash is the one under XDG_DATA_HOME.
struct ScopedTrash {
    QString home;
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> saved;
    explicit ScopedTrash(const QString& folder) : home(folder)
    {
        QDir().mkpath(home);
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, QFile::encodeName(home));
        }
    }
    ~ScopedTrash()
    {
        for (const Saved& s : saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
};

TEST(ExplorerCommands, DeletingMovesToTheTrashAndPutsBackWhatTheTrashRefuses)
{
    ExplorerShell f;
    f.file("x.pg", "page");
    f.file("keep/a.txt");
    f.file("z.txt");
    f.load();
    f.clickOn(f.rootNode(), "btnFPDelete");
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, "根目录不能删除!");
    EXPECT_EQ(f.shown->messages[0].title, "警告");

    {
        ScopedTrash trash(f.root.path() + "/xdg");
        f.shown->answers = {dialogs::Answer::No};
        f.clickOn(f.node("x.pg"), "btnFPDelete");
        EXPECT_EQ(f.shown->messages.back().text, "确实要把 “x”放入回收站？");
        EXPECT_TRUE(QFileInfo::exists(f.users + "x.pg"));
        f.shown->answers = {dialogs::Answer::Yes};
        f.clickOn(f.node("x.pg"), "btnFPDelete");
        EXPECT_FALSE(QFileInfo::exists(f.users + "x.pg"));
        EXPECT_FALSE(f.node("x.pg"));
        EXPECT_EQ(contentOf(trash.home + "/Trash/files/x.pg"), "page");
        EXPECT_TRUE(QFileInfo::exists(trash.home + "/Trash/info/x.pg.trashinfo"));
    }
    {
        // A trash that cannot be made: the folder stays, its node comes back.
        ScopedTrash trash(f.root.path() + "/xdg2");
        QFile blocker(trash.home + "/Trash");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.shown->messages.clear();
        f.shown->answers = {dialogs::Answer::Yes};
        f.clickOn(f.node("keep"), "btnFPDelete");
        EXPECT_TRUE(QFileInfo::exists(f.users + "keep/a.txt"));
        EXPECT_EQ(ExplorerShell::texts(f.rootNode()), (QStringList{"keep", "z.txt"}));
        EXPECT_TRUE(f.node("keep/a.txt"));
        EXPECT_EQ(f.shown->messages.back().icon, dialogs::Icon::Critical);
        // Nothing was left below the working folder.
        EXPECT_FALSE(QFileInfo::exists("files/keep"));
    }
}

QLineEdit* labelEditor(ExplorerShell& f)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto editors = f.tree().viewport()->findChildren<QLineEdit*>();
    return editors.isEmpty() ? nullptr : editors.last();
}

TEST(ExplorerCommands, NewFoldersAndPagesTakeTheNextFreeNameAndOpenForRenaming)
{
    ExplorerShell f;
    f.folder("p/新建文件夹");
    f.folder("p/新建文件夹 1");
    f.file("p/f.txt");
    f.folder("q/新页面文件");
    f.file("q/新页面文件 1.pg");
    f.load();
    f.clickOn(f.node("p"), "btnFPNewFolder");
    EXPECT_TRUE(QFileInfo(f.users + "p/新建文件夹 2").isDir());
    EXPECT_EQ(ExplorerShell::texts(f.node("p")), (QStringList{"新建文件夹", "新建文件夹 1", "新建文件夹 2", "f.txt"}));
    EXPECT_EQ(f.tree().currentItem(), f.node("p/新建文件夹 2"));
    QLineEdit* editor = labelEditor(f);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "新建文件夹 2");
    QTest::keyClick(editor, Qt::Key_Escape);

    // 新页面文件.pg is taken by the folder, 新页面文件 1.pg on disk only.
    f.clickOn(f.node("q"), "btnFPNewTansyShow");
    EXPECT_TRUE(QFileInfo(f.users + "q/新页面文件 2.pg").isFile());
    ASSERT_TRUE(labelEditor(f));
    QTest::keyClick(labelEditor(f), Qt::Key_Escape);
    EXPECT_EQ(f.node("q/新页面文件 2.pg")->text(0), "新页面文件 2.pg");
    f.clickOn(f.node("q"), "btnFPNewTansyShow");
    QTest::keyClick(labelEditor(f), Qt::Key_Escape);
    // Two blank pages opened for design get two tabs.
    for (const char* name : {"q/新页面文件 2.pg", "q/新页面文件 3.pg"}) f.clickOn(f.node(name), "btnFPDesignIt");
    EXPECT_EQ(f.window->tabWorkArea().count(), 2);
    EXPECT_NE(f.window->tabWorkArea().at(0)->key(), f.window->tabWorkArea().at(1)->key());
}

TEST(ExplorerCommands, ToolNamesAreExactAndOpeningGoesThroughTheLauncher)
{
    ExplorerShell f;
    f.folder("d");
    f.file("doc.txt");
    const QString program = f.file("run.sh", "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f.load();
    f.clickOn(f.node("d"), "btnfpnewfolder");
    f.clickOn(f.node("d"), "BTNFPNEWFOLDER");
    EXPECT_EQ(f.node("d")->childCount(), 0);
    EXPECT_TRUE(QDir(f.users + "d").isEmpty());

    f.clickOn(f.node("d"), "btnFPOpen");
    f.clickOn(f.node("doc.txt"), "btnFPOpen");
    EXPECT_EQ(f.launched->calls, (QStringList{"open " + f.users + "d", "open " + f.users + "doc.txt"}));
    f.shown->answers = {dialogs::Answer::No};
    f.clickOn(f.node("run.sh"), "btnFPOpen");
    EXPECT_EQ(f.launched->calls.size(), 2);
    EXPECT_EQ(f.shown->messages.back().buttons, dialogs::Buttons::YesNo);
}

TEST(ExplorerCommands, CuttingGreysTheNodeOnceAndCopyingAnotherGivesItsPictureBack)
{
    ExplorerShell f;
    f.file("A.txt");
    f.file("B.txt");
    f.file("C.jpg");
    f.load();
    ProjectExplorer& e = f.explorer();
    pagewright::shell::KeyedImageList& images = f.window->imgListSmall();
    const int before = images.count();
    const QString cKey = ExplorerShell::imageKey(f.node("C.jpg"));
    f.clickOn(f.node("A.txt"), "btnFPCut");
    EXPECT_EQ(e.clipboardMode(), 2);
    EXPECT_EQ(ExplorerShell::imageKey(f.node("A.txt")), "CUTICON");
    EXPECT_EQ(images.count(), before + 1);
    EXPECT_TRUE(pasteEnabled(f));
    // Its picture is grey.
    const QImage grey = images.picture("CUTICON").toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(grey.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb p = grey.pixel(x, y);
            if (qAlpha(p) == 255) EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
        }
    f.clickOn(f.node("A.txt"), "btnFPCut");
    EXPECT_EQ(images.count(), before + 1);

    f.clickOn(f.node("B.txt"), "btnFPCopy");
    EXPECT_EQ(e.clipboardMode(), 1);
    EXPECT_EQ(e.clipboardItem().Path, f.users + "B.txt");
    EXPECT_EQ(ExplorerShell::imageKey(f.node("A.txt")), "txt");
    EXPECT_EQ(images.find("CUTICON"), 0);
    EXPECT_EQ(images.count(), before);
    EXPECT_EQ(ExplorerShell::imageKey(f.node("C.jpg")), cKey);

    f.clickOn(f.rootNode(), "btnFPCut");
    EXPECT_EQ(f.shown->messages.back().text, "根目录不能剪切！");
    f.clickOn(f.rootNode(), "btnFPCopy");
    EXPECT_EQ(f.shown->messages.back().text, "根目录不能复制，因为它不能往子目录中进行复制！");
}

TEST(ExplorerCommands, PastingCopiesOrMovesAndRefusesTheSameFolderAndTakenNames)
{
    ExplorerShell f;
    f.file("a.txt", "a");
    f.file("src/s.txt");
    f.file("dst/z.txt");
    f.folder("dst/y");
    f.file("other/a.txt");
    f.folder("other/src");
    f.load();
    ProjectExplorer& e = f.explorer();
    f.clickOn(f.node("a.txt"), "btnFPCopy");
    f.clickOn(f.rootNode(), "btnFPPaste");
    EXPECT_EQ(f.shown->messages.back().text, "目标文件与源文件同源，不能黏贴！");
    f.clickOn(f.node("other"), "btnFPPaste");
    EXPECT_EQ(f.shown->messages.back().text, "当前文件夹已经有同名文件，不能黏贴！");
    EXPECT_EQ(e.clipboardMode(), 1);
    f.clickOn(f.node("dst"), "btnFPPaste");
    EXPECT_EQ(contentOf(f.users + "dst/a.txt"), "a");
    EXPECT_EQ(ExplorerShell::texts(f.node("dst")), (QStringList{"y", "z.txt", "a.txt"}));
    EXPECT_FALSE(pasteEnabled(f));
    EXPECT_EQ(e.clipboardMode(), 0);

    f.clickOn(f.node("src"), "btnFPCut");
    f.clickOn(f.rootNode(), "btnFPPaste");
    EXPECT_EQ(f.shown->messages.back().text, "目标文件夹与源文件夹同源，不能黏贴！");
    f.clickOn(f.node("other"), "btnFPPaste");
    EXPECT_EQ(f.shown->messages.back().text, "当前文件夹已经有同名文件夹，不能黏贴！");
    f.clickOn(f.node("dst/y"), "btnFPCopy");
    f.clickOn(f.node("src"), "btnFPCut");
    // Into itself.
    f.clickOn(f.node("src"), "btnFPPaste");
    EXPECT_EQ(f.shown->messages.back().text, "目标文件夹与源文件夹同源，不能黏贴！");
    EXPECT_EQ(e.clipboardMode(), 2);
    f.clickOn(f.node("dst"), "btnFPPaste");
    EXPECT_TRUE(QFileInfo::exists(f.users + "dst/src/s.txt"));
    EXPECT_FALSE(QFileInfo::exists(f.users + "src"));
    EXPECT_FALSE(f.node("src"));
    EXPECT_EQ(ExplorerShell::texts(f.node("dst")), (QStringList{"y", "src", "z.txt", "a.txt"}));
    EXPECT_EQ(e.clipboardMode(), 0);
    EXPECT_EQ(f.window->imgListSmall().find("CUTICON"), 0);
}

TEST(ExplorerCommands, TheCutMarkFollowsARefreshAndTheClipboardEmptiesWhenTheItemIsGone)
{
    ExplorerShell f;
    f.file("d/a.txt");
    f.file("d/b.txt");
    f.load();
    ProjectExplorer& e = f.explorer();
    f.clickOn(f.node("d/a.txt"), "btnFPCut");
    f.clickOn(f.node("d"), "btnFPRefresh");
    EXPECT_EQ(ExplorerShell::imageKey(f.node("d/a.txt")), "CUTICON");
    EXPECT_EQ(e.clipboardMode(), 2);
    QFile::remove(f.users + "d/a.txt");
    f.clickOn(f.node("d"), "btnFPRefresh");
    EXPECT_EQ(e.clipboardMode(), 0);
    EXPECT_FALSE(pasteEnabled(f));
}

TEST(ExplorerCommands, AMoveAcrossFileSystemsCopiesBeforeItRemoves)
{
    ExplorerShell f;
    f.file("d/a.txt", "a");
    f.folder("e");
    f.load();
    pagewright::project::fileops::setRenameForTests([](const QString&, const QString&) { return EXDEV; });
    f.clickOn(f.node("d/a.txt"), "btnFPCut");
    f.clickOn(f.node("e"), "btnFPPaste");
    pagewright::project::fileops::setRenameForTests(nullptr);
    EXPECT_EQ(contentOf(f.users + "e/a.txt"), "a");
    EXPECT_FALSE(QFileInfo::exists(f.users + "d/a.txt"));
    EXPECT_TRUE(f.node("e/a.txt"));
    EXPECT_FALSE(f.node("d/a.txt"));
}

}  // namespace
}  // namespace shelltest
