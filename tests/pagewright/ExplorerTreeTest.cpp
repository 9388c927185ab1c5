// The explorer's tree: the order of a folder's nodes, the hidden help
// folder, pictures by key, AddFile, refreshing, tags, the new-page command
// with its dialog, and folders that fight back.

#include "ExplorerShell.h"

#include "pagewright/shell/KeyedImageList.h"
#include "pagewright/shell/frmPageViewer.h"

#include "sheetcraft/model/UIStatic.h"

#include "platform/widgets/KeyedTabStrip.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImageWriter>

#include <sys/stat.h>
#include <unistd.h>

namespace shelltest {
namespace {

// The touch folder trades places with the first folder rather than being moved ahead of the rest.
// From A, B, 触摸查询项目, C the swap gives 触摸查询项目, B, A, C, so A lands in the slot the touch folder
// left. Moving it would have kept A before B.
TEST(ExplorerTree, FoldersComeFirstWithTheTouchFolderSwappedToTheTopAndThumbsDbSkipped)
{
    ExplorerShell f;
    // The folders exist on disk as well, because the fixed listing covers only the users folder
    // itself and anything below it is read from the disk. C/Thumbs.db is a folder, unlike the file
    // of that name made below.
    for (const char* d : {"A", "B", "触摸查询项目", "C", "C/Thumbs.db"}) f.folder(d);
    f.file("x.pg");
    f.file("Thumbs.db");
    auto listing = std::make_shared<FixedListing>();
    const QString u = f.users;
    // The touch folder stands third with C after it, so a swap and a sorted order give different
    // results. The key ends in a slash, just as the users path does.
    listing->fixedFolders[u] = {u + "A", u + "B", u + "触摸查询项目", u + "C"};
    listing->fixedFiles[u] = {u + "x.pg", u + "Thumbs.db"};
    // Must come before load(), which builds the tree from whichever listing is installed. The
    // fixture's destructor puts the default listing back.
    pagewright::project::installFolderListing(listing);
    f.load();
    QTreeWidgetItem* root = f.rootNode();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text(0), "我的文件");
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(f.tree().currentItem(), root);
    EXPECT_EQ(ExplorerShell::texts(root), (QStringList{"触摸查询项目", "B", "A", "C", "x.pg"}));
    // A folder of that name is shown.
    ASSERT_TRUE(f.node("C/Thumbs.db"));
    EXPECT_EQ(ExplorerShell::tag(f.node("C/Thumbs.db")), "1" + u + "C/Thumbs.db");
}

TEST(ExplorerTree, TheHelpFolderAndItsLikeShowOnlyInDebugMode)
{
    for (const bool debug : {false, true}) {
        ExplorerShell f;
        f.file("HelpCenter/a.pg");
        f.folder("HelpCenter2");
        f.file("z.pg");
        // The flag is global and has to be set before load() reads the folders. The fixture's
        // destructor turns it off again, so it does not leak into the next test.
        sheetcraft::uiStatic()->LetIsInDebugMode(debug);
        f.load();
        EXPECT_EQ(f.node("HelpCenter") != nullptr, debug);
        EXPECT_EQ(f.node("HelpCenter/a.pg") != nullptr, debug);
        EXPECT_EQ(f.node("HelpCenter2") != nullptr, debug);
        EXPECT_TRUE(f.node("z.pg"));
    }
}

TEST(ExplorerTree, PicturesAreKeyedByKindAndShortcutsByPath)
{
    ExplorerShell f;
    f.file("a.exe");
    f.file("b.exe");
    f.file("one.lnk");
    f.file("two.lnk");
    f.file("README");
    f.load();
    pagewright::shell::KeyedImageList& images = f.window->imgListSmall();
    // Positions in the image list count from 1, as the loop below does too. The first entry is the
    // picture that a file without an extension, such as README, falls back to.
    EXPECT_EQ(images.key(1), "无");
    EXPECT_EQ(images.count() >= 11, true);
    EXPECT_EQ(ExplorerShell::imageKey(f.node("a.exe")), "exe");
    EXPECT_EQ(ExplorerShell::imageKey(f.node("b.exe")), "exe");
    // Shortcuts are keyed by full path, so two .lnk files can have different pictures, whereas
    // a.exe and b.exe share the one keyed by extension.
    EXPECT_EQ(ExplorerShell::imageKey(f.node("one.lnk")), f.users + "one.lnk");
    EXPECT_EQ(ExplorerShell::imageKey(f.node("two.lnk")), f.users + "two.lnk");
    EXPECT_EQ(ExplorerShell::imageKey(f.node("README")), "无");
    EXPECT_EQ(ExplorerShell::imageKey(f.rootNode()), "Folder");
    int exes = 0, folders = 0;
    for (int i = 1; i <= images.count(); ++i) {
        // The comparison ignores case so that a second entry spelled "EXE" would be counted as
        // well and make the total 2.
        exes += images.key(i).compare("EXE", Qt::CaseInsensitive) == 0;
        folders += images.key(i) == "Folder";
    }
    EXPECT_EQ(exes, 1);
    EXPECT_EQ(folders, 1);
    // The kinds' sheets are drawn when first asked for, each with its band.
    const QImage word = images.picture(QStringLiteral("word文档")).toImage();
    ASSERT_EQ(word.size(), QSize(16, 16));
    EXPECT_EQ(QColor(word.pixel(3, 14)), QColor(0x2B, 0x57, 0x9A));
    // Equal cache keys mean that both lookups hand out the same pixmap, so the key is matched
    // without regard to case and the sheet is not drawn twice.
    EXPECT_EQ(images.picture(QStringLiteral("word文档")).cacheKey(), images.picture(QStringLiteral("Word文档")).cacheKey());
    // The arrow lies over a shortcut's picture at (0, 9).
    const QImage shortcut = images.picture(f.users + "one.lnk").toImage();
    const QImage arrow = f.window->pictures().item("imgShortCut").picture.toImage();
    ASSERT_FALSE(arrow.isNull());
    // With the arrow's corner at (0, 9), its pixel (3, 3) falls on (3, 3 + 9) = (3, 12) of the
    // shortcut's picture.
    EXPECT_EQ(shortcut.pixel(3, 12), arrow.pixel(3, 3));
    // ExtractIcon2 answers the size asked for, with the large arrow above 16.
    const auto large = f.explorer().ExtractIcon2(f.users + "one.lnk", 32);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->image().size(), QSize(32, 32));
    EXPECT_EQ(f.explorer().ExtractIcon2(f.users + "a.exe", 16)->image().size(), QSize(16, 16));
}

TEST(ExplorerTree, AddFileShowsANewFileOnceUnderItsFolder)
{
    ExplorerShell f;
    f.folder("d");
    f.file("a.pg");
    f.load();
    ProjectExplorer& e = f.explorer();
    // file() writes the file and returns its path, so the file is already on disk when AddFile is
    // called.
    e.AddFile(f.file("new.pg"));
    EXPECT_EQ(ExplorerShell::texts(f.rootNode()), (QStringList{"d", "a.pg", "new.pg"}));
    // Adding a path that already has a node changes nothing: the root still has d, a.pg and
    // new.pg.
    e.AddFile(f.users + "new.pg");
    EXPECT_EQ(f.rootNode()->childCount(), 3);
    e.AddFile(f.file("d/in.pg"));
    EXPECT_EQ(ExplorerShell::texts(f.node("d")), QStringList{"in.pg"});
    // The folder "nowhere" is created on disk after the tree was read and has no node, so there is
    // no parent to put x.pg under and AddFile adds nothing.
    e.AddFile(f.file("nowhere/x.pg"));
    EXPECT_FALSE(f.node("nowhere/x.pg"));
    // A path that is not under the users folder is ignored, and the root keeps its three children.
    e.AddFile(f.root.path() + "/outside.pg");
    EXPECT_EQ(f.rootNode()->childCount(), 3);
}

TEST(ExplorerTree, RefreshingDropsWhatIsGoneAndRebuildsTheRoot)
{
    ExplorerShell f;
    f.file("a.pg");
    f.file("d/b.pg");
    f.load();
    ProjectExplorer& e = f.explorer();
    // For a file node the result tells whether anything changed: false while the file is still on
    // disk, true once it is gone and its node has been dropped.
    EXPECT_FALSE(e.RefreshNode(f.node("a.pg")));
    QFile::remove(f.users + "a.pg");
    EXPECT_TRUE(e.RefreshNode(f.node("a.pg")));
    EXPECT_FALSE(f.node("a.pg"));
    f.file("d/c.pg");
    EXPECT_TRUE(e.RefreshNode(f.node("d")));
    EXPECT_EQ(ExplorerShell::texts(f.node("d")), (QStringList{"b.pg", "c.pg"}));
    QTreeWidgetItem* oldRoot = f.rootNode();
    // The key is copied before the refresh because the old root item must not be touched after it.
    // Comparing keys rather than pointers also works if the new item happens to get the old one's
    // address.
    const QString oldKey = oldRoot->data(0, ProjectExplorer::kKeyRole).toString();
    f.file("e.pg");
    EXPECT_TRUE(e.RefreshNode(oldRoot));
    QTreeWidgetItem* root = f.rootNode();
    ASSERT_TRUE(root);
    EXPECT_NE(root->data(0, ProjectExplorer::kKeyRole).toString(), oldKey);
    EXPECT_EQ(f.tree().topLevelItemCount(), 1);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(f.tree().currentItem(), root);
    EXPECT_EQ(ExplorerShell::texts(root), (QStringList{"d", "e.pg"}));
}

TEST(ExplorerTree, TheTreeFollowsItsFoldersOnDiskAndKeepsTheNodesThatStay)
{
    ExplorerShell f;
    f.file("a.pg");
    f.file("d/b.pg");
    f.file("gone/x.txt");
    f.load();
    QTreeWidgetItem* d = f.node("d");
    ASSERT_TRUE(d);
    // The folder has to be open, or changes inside it would not be followed and the wait for
    // d/e/in.pg would run out.
    d->setExpanded(true);
    // From outside: a file, a folder holding a file, a file and a folder removed.
    f.file("new.txt");
    f.file("d/e/in.pg");
    QFile::remove(f.users + "a.pg");
    QDir(f.users + "gone").removeRecursively();
    // Changes on disk reach the tree through the event loop, so the test waits for the combined
    // result instead of checking straight after the file operations.
    ASSERT_TRUE(ShellFixture::waitFor(
        [&] { return f.node("new.txt") && f.node("d/e/in.pg") && !f.node("a.pg") && !f.node("gone"); }));
    // The same pointer proves that the node was kept and not rebuilt, which is also why its
    // expanded state survives.
    EXPECT_EQ(f.node("d"), d);
    EXPECT_TRUE(d->isExpanded());
    EXPECT_EQ(ExplorerShell::texts(f.rootNode()), (QStringList{"d", "new.txt"}));
    EXPECT_EQ(ExplorerShell::texts(d), (QStringList{"e", "b.pg"}));
    // A folder renamed outside is followed under its new name.
    ASSERT_TRUE(QDir().rename(f.users + "d/e", f.users + "d/f"));
    ASSERT_TRUE(ShellFixture::waitFor([&] { return f.node("d/f/in.pg") && !f.node("d/e"); }));
    // A folder is followed while it is open.
    f.node("d/f")->setExpanded(true);
    // Opened before later.pg is written, since a shut folder picks up new files only when it is
    // next opened.
    f.file("d/f/later.pg");
    ASSERT_TRUE(ShellFixture::waitFor([&] { return f.node("d/f/later.pg"); }));
    // The program's own save of a page.
    pagewright::shell::frmPageViewer* viewer = f.window->OpenNewPageForEditing(ShellFixture::page("saved"));
    ASSERT_TRUE(viewer);
    viewer->SavePage(f.users + "d/saved.pg");
    ASSERT_TRUE(QFileInfo(f.users + "d/saved.pg").isFile());
    ASSERT_TRUE(ShellFixture::waitFor([&] { return f.node("d/saved.pg"); }));
    EXPECT_EQ(ExplorerShell::texts(d), (QStringList{"f", "b.pg", "saved.pg"}));
}

TEST(ExplorerTree, EveryTagIsATypeDigitAndThePathOnDisk)
{
    ExplorerShell f;
    f.file("a/b/c.pg");
    f.file("a/x.jpg");
    f.file("y.txt");
    f.load();
    int nodes = 0;
    for (QTreeWidgetItemIterator it(&f.tree()); *it; ++it, ++nodes) {
        const QString tag = ExplorerShell::tag(*it);
        ASSERT_FALSE(tag.isEmpty());
        EXPECT_TRUE(tag[0] == u'0' || tag[0] == u'1' || tag[0] == u'2') << tag.toStdString();
        const QFileInfo onDisk(tag.mid(1));
        EXPECT_TRUE(onDisk.exists()) << tag.toStdString();
        // The digits 0 and 1 mark folders and 2 marks a file, so the first character alone tells
        // how the rest of the tag is to be read.
        EXPECT_EQ(onDisk.isDir(), tag[0] != u'2');
        EXPECT_EQ((*it)->data(0, ProjectExplorer::kKeyRole).toString().size(), 38);
    }
    // The six are the root, a, a/b, a/b/c.pg, a/x.jpg and y.txt.
    EXPECT_EQ(nodes, 6);
}

// A dialog that shows nothing: Init records whether a page was asked for and Output returns the
// answer copied at construction. The vector is borrowed and has to outlive the dialog.
struct ScriptedNewPage final : pagewright::shell::NewPageDialog {
    explicit ScriptedNewPage(pagewright::shell::NewPageAnswer a, std::vector<bool>* pageFlags) : answer(a), flags(pageFlags) {}
    void Init(bool, const QString&, const QString&, int32_t, int32_t, int32_t, bool isPage) override
    {
        flags->push_back(isPage);
    }
    pagewright::shell::NewPageAnswer Output() override { return answer; }
    pagewright::shell::NewPageAnswer answer;
    std::vector<bool>* flags;
};

TEST(ExplorerTree, NewPageFileMakesSavesOpensAndShowsThePageOrNothingWhenCancelled)
{
    ExplorerShell f;
    f.load();
    std::vector<bool> asked;
    pagewright::shell::NewPageAnswer answer;
    // The lambda holds references to answer and asked, so changing answer later alters what the
    // next dialog returns without installing a new maker.
    pagewright::shell::setNewPageDialogMaker([&] { return std::make_unique<ScriptedNewPage>(answer, &asked); });
    const QString guid = "{11111111-2222-3333-4444-555555555555}";
    const QString path = f.users + "子级页面/ChildPage" + guid + ".pg";
    // The untouched default answer counts as cancelled. The call returns false and leaves no
    // folder, file or tab behind.
    EXPECT_FALSE(f.explorer().NewPageFile(path, guid, true));
    EXPECT_FALSE(QFileInfo::exists(f.users + "子级页面"));
    EXPECT_EQ(f.window->tabWorkArea().count(), 0);

    f.folder("子级页面");
    // The folder was made after load(), so the root is refreshed to give it a node under which the
    // new page can appear.
    f.explorer().RefreshNode(f.rootNode());
    answer = {"子页", "备注", 400, 300, 0xFF0000};
    EXPECT_TRUE(f.explorer().NewPageFile(path, guid, true));
    // Two entries, because the cancelled call had asked the dialog as well.
    EXPECT_EQ(asked, (std::vector<bool>{true, true}));
    EXPECT_TRUE(QFileInfo(path).isFile());
    ASSERT_TRUE(f.node("子级页面"));
    EXPECT_EQ(ExplorerShell::texts(f.node("子级页面")), QStringList{"ChildPage" + guid + ".pg"});
    // The tab is found by the page's GUID, while its caption comes from the answer and not from
    // the file name.
    pw::widgets::KeyedTab* tab = f.window->tabWorkArea().tab(guid);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->caption(), "子页");
    const auto saved = sheetcraft::modCreator::ReadPageFile(path, false);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Caption(), "子页");
    EXPECT_EQ(saved->Memo(), "备注");
    // Clears the maker before the locals it refers to go out of scope.
    pagewright::shell::setNewPageDialogMaker(nullptr);
}

TEST(ExplorerTree, HostileFoldersGiveAPlainNodeOrAClearErrorAndLoseNothing)
{
    ExplorerShell f;
    f.folder("loop");
    // The link inside loop leads back to the users folder, so a walk that followed links without a
    // check would go round for ever.
    ASSERT_EQ(::symlink(QFile::encodeName(f.users).constData(), QFile::encodeName(f.users + "loop/back").constData()), 0);
    // Opening a FIFO for reading normally blocks until something writes to it, so code that took
    // this for a picture and read it would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(f.users + "a.jpg").constData(), 0600), 0);
    f.file("line\nbreak.txt");
    const QByteArray badName = QFile::encodeName(f.users) + "bad\xff\xfe.txt";
    {
        QFile bad(QFile::decodeName(badName));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    }
    f.folder("closed");
    f.file("closed/inside.txt");
    ::chmod(QFile::encodeName(f.users + "closed").constData(), 0);
    // Half a page file, and a PNG header claiming 40,000 × 40,000 pixels.
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    const auto page = ShellFixture::page("whole");
    sheetcraft::modCreator::writePageFile(f.users + "whole.pg", page);
    QFile whole(f.users + "whole.pg");
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // The first half starts like a real page but ends early, so the reader gets past the beginning
    // before it fails.
    f.file("half.pg", bytes.left(bytes.size() / 2));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "PNG");
    }
    // The IHDR width and height are the 4 bytes each at 16 and 20.
    const auto be32 = [](quint32 v) {
        QByteArray b;
        // Highest byte first, as PNG stores numbers: 40000 is 0x9C40 and becomes 00 00 9C 40.
        for (int shift : {24, 16, 8, 0}) b.append(char((v >> shift) & 0xFF));
        return b;
    };
    // Offset 16 lies past the 8-byte signature and the chunk's 4-byte length and 4-byte type.
    // Eight bytes replace eight, so what follows keeps its place.
    png.replace(16, 8, be32(40000) + be32(40000));
    f.file("huge.png", png);
    f.load();
    ProjectExplorer& e = f.explorer();

    // The link back to the users folder shows as a folder without children.
    ASSERT_TRUE(f.node("loop/back"));
    EXPECT_EQ(f.node("loop/back")->childCount(), 0);
    EXPECT_TRUE(f.node("line\nbreak.txt"));
    EXPECT_TRUE(f.node("closed"));
    // Hovering the FIFO, the cut page and the huge header shows nothing.
    for (const char* name : {"a.jpg", "half.pg", "huge.png"}) {
        QTreeWidgetItem* n = f.node(name);
        ASSERT_TRUE(n) << name;
        // The item must be scrolled into view first, or the centre of its rectangle could lie
        // outside the visible area and the hover would miss it.
        f.tree().scrollToItem(n);
        e.MouseMove(f.tree().visualItemRect(n).center());
        EXPECT_FALSE(e.hoverPreview()) << name;
    }
    // Opening and copying the FIFO are refused with a message.
    f.shown->messages.clear();
    f.clickOn(f.node("a.jpg"), "btnFPOpen");
    f.clickOn(f.node("a.jpg"), "btnFPCopy");
    ASSERT_EQ(f.shown->messages.size(), 2u);
    EXPECT_EQ(f.shown->messages[0].title, "打开");
    EXPECT_EQ(f.shown->messages[1].title, "复制");
    EXPECT_TRUE(f.launched->calls.isEmpty());
    // A mode of 0 shows that the refused copy put nothing on the explorer's clipboard.
    EXPECT_EQ(e.clipboardMode(), 0);
    // A file removed between the listing and a command.
    QFile::remove(f.users + "whole.pg");
    f.shown->messages.clear();
    // The node is still in the tree because no refresh has run since the file was removed. Opening
    // it therefore reports an error, and the refresh below then drops the node.
    f.clickOn(f.node("whole.pg"), "btnFPOpen");
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].icon, dialogs::Icon::Critical);
    f.clickOn(f.node("whole.pg"), "btnFPRefresh");
    EXPECT_FALSE(f.node("whole.pg"));
    ::chmod(QFile::encodeName(f.users + "closed").constData(), 0700);
    // The folder has its permissions back by now. An ordinary user needs them for this lookup and
    // for deleting the temporary folder afterwards.
    EXPECT_TRUE(QFileInfo::exists(f.users + "closed/inside.txt"));
    EXPECT_TRUE(QFileInfo::exists(f.users + "half.pg"));
}

}  // namespace
}  // namespace shelltest
