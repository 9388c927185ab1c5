// The explorer following the disk while it runs: new items at their sorted
// place, every node of a folder shown through links, and only open folders
// watched.

#include "ExplorerShell.h"

#include <QFileInfo>

#include <unistd.h>

#include <functional>

namespace shelltest {
namespace {

// How many of the watcher's folders are that folder (links resolved).
int timesWatched(const ExplorerShell& f, const QString& path)
{
    // Both sides are resolved, so a folder watched through a link counts as the folder itself. The
    // path must exist, because canonicalFilePath returns an empty string for one that does not.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    int n = 0;
    for (const QString& watched : f.explorer().watchedFolders()) n += QFileInfo(watched).canonicalFilePath() == wanted;
    return n;
}

TEST(ExplorerWatch, ItemsMadeWhileRunningTakeTheirSortedPlaceAndTheOthersKeepTheirState)
{
    ExplorerShell f;
    f.file("b/in.txt");
    f.file("a.txt");
    f.file("c.txt");
    f.load();
    QTreeWidgetItem* b = f.node("b");
    QTreeWidgetItem* c = f.node("c.txt");
    ASSERT_TRUE(b && c);
    // Opening b makes the explorer follow it, which the second case needs. Its open state and the
    // selection of c.txt are checked again at the end.
    b->setExpanded(true);
    f.select(c);
    // (what is made, the folder node, what that node then shows)
    const struct {
        // The cases run in order on the same tree, so each expected list includes what the earlier
        // ones made. Writing "a/z.txt" also creates folder a, which is why a shows up in front of
        // b.
        QStringList made;
        QString folder;
        QStringList shown;
    } cases[] = {
        {{"b.txt", "a/z.txt"}, "", {"a", "b", "a.txt", "b.txt", "c.txt"}},
        {{"b/aa.txt", "b/j.txt"}, "b", {"aa.txt", "in.txt", "j.txt"}},
        {{"0.txt", "bb/x.txt"}, "", {"a", "b", "bb", "0.txt", "a.txt", "b.txt", "c.txt"}},
    };
    for (const auto& k : cases) {
        for (const QString& name : k.made) f.file(name);
        QTreeWidgetItem* folder = k.folder.isEmpty() ? f.rootNode() : f.node(k.folder);
        ASSERT_TRUE(folder);
        // The whole list is compared, so an item in the wrong place fails just like a missing one.
        // For example, 0.txt sorts first among the files but still comes after the folder bb.
        EXPECT_TRUE(ShellFixture::waitFor([&] { return ExplorerShell::texts(folder) == k.shown; }))
            << ExplorerShell::texts(folder).join(", ").toStdString();
    }
    // Equal pointers show that the insertions left the existing nodes in place instead of
    // rebuilding the list.
    EXPECT_EQ(f.node("b"), b);
    EXPECT_TRUE(b->isExpanded());
    EXPECT_EQ(f.node("c.txt"), c);
    EXPECT_EQ(f.tree().currentItem(), c);
    // A new folder is read whole and shut.
    ASSERT_TRUE(f.node("a"));
    EXPECT_EQ(ExplorerShell::texts(f.node("a")), QStringList{"z.txt"});
    EXPECT_FALSE(f.node("a")->isExpanded());
}

TEST(ExplorerWatch, EveryOpenNodeOfALinkedFolderFollowsIt)
{
    ExplorerShell f;
    f.file("zz/a.txt");
    f.file("zz/c.txt");
    // The link sorts before the folder it shows.
    ASSERT_EQ(::symlink(QFile::encodeName(f.users + "zz").constData(), QFile::encodeName(f.users + "aa").constData()),
              0);
    f.load();
    QTreeWidgetItem* link = f.node("aa");
    QTreeWidgetItem* real = f.node("zz");
    ASSERT_TRUE(link && real);
    link->setExpanded(true);
    real->setExpanded(true);
    // Two open nodes show the same folder, yet it is watched once, so one notice has to update
    // both of them.
    EXPECT_EQ(timesWatched(f, f.users + "zz"), 1);

    f.file("zz/b.txt");
    const QStringList three{"a.txt", "b.txt", "c.txt"};
    EXPECT_TRUE(ShellFixture::waitFor([&] {
        return ExplorerShell::texts(link) == three && ExplorerShell::texts(real) == three;
    })) << ExplorerShell::texts(link).join(", ").toStdString()
        << " | " << ExplorerShell::texts(real).join(", ").toStdString();
    ASSERT_TRUE(QFile::remove(f.users + "zz/a.txt"));
    const QStringList two{"b.txt", "c.txt"};
    EXPECT_TRUE(
        ShellFixture::waitFor([&] { return ExplorerShell::texts(link) == two && ExplorerShell::texts(real) == two; }));
    // The two nodes show the same file, but each tag keeps the path by which its own parent was
    // reached, aa or zz.
    EXPECT_EQ(ExplorerShell::tag(link->child(0)), "2" + f.users + "aa/b.txt");
    EXPECT_EQ(ExplorerShell::tag(real->child(0)), "2" + f.users + "zz/b.txt");

    // Shut, the folder's own node waits; the link's still follows it.
    real->setExpanded(false);
    // Shutting one node must not end the watch while another open node still needs it. The count
    // drops to 0 below, when the link is shut too.
    EXPECT_EQ(timesWatched(f, f.users + "zz"), 1);
    f.file("zz/d.txt");
    EXPECT_TRUE(ShellFixture::waitFor([&] { return ExplorerShell::texts(link).contains("d.txt"); }));
    real->setExpanded(true);
    // There is no wait here: opening the node reads the folder at once and picks up d.txt, which
    // it missed while shut.
    EXPECT_EQ(ExplorerShell::texts(real), (QStringList{"b.txt", "c.txt", "d.txt"}));
    real->setExpanded(false);
    link->setExpanded(false);
    EXPECT_EQ(timesWatched(f, f.users + "zz"), 0);
}

TEST(ExplorerWatch, OnlyTheRootAndTheOpenFoldersAreWatched)
{
    ExplorerShell f;
    f.folder("open/inner/deep");
    f.folder("closed/sub");
    f.load();
    QTreeWidgetItem* open = f.node("open");
    QTreeWidgetItem* inner = f.node("open/inner");
    ASSERT_TRUE(open && inner);
    // (what changes, then the root, open, inner, closed: watched or not)
    const struct {
        // Steps build on one another, so the flags give the state after all steps so far. Shutting
        // "open" also releases inner, although inner stays expanded, and opening it again brings
        // both back. The root stays watched even when shut.
        std::function<void()> step;
        bool root, open, inner;
    } cases[] = {
        {[] {}, true, false, false},
        {[&] { open->setExpanded(true); }, true, true, false},
        {[&] { inner->setExpanded(true); }, true, true, true},
        {[&] { open->setExpanded(false); }, true, false, false},
        {[&] { open->setExpanded(true); }, true, true, true},
        {[&] { f.rootNode()->setExpanded(false); }, true, false, false},
        {[&] { f.rootNode()->setExpanded(true); }, true, true, true},
    };
    int i = 0;
    for (const auto& k : cases) {
        k.step();
        // The flag becomes an expected count of 0 or 1, so a folder watched twice fails as well as
        // one not watched at all.
        EXPECT_EQ(timesWatched(f, f.users), int(k.root)) << i;
        EXPECT_EQ(timesWatched(f, f.users + "open"), int(k.open)) << i;
        EXPECT_EQ(timesWatched(f, f.users + "open/inner"), int(k.inner)) << i;
        EXPECT_EQ(timesWatched(f, f.users + "closed"), 0) << i;
        EXPECT_EQ(timesWatched(f, f.users + "open/inner/deep"), 0) << i;
        ++i;
    }
    EXPECT_TRUE(inner->isExpanded());
    // A refresh of the root lets go of what its old nodes had open.
    f.explorer().RefreshNode(f.rootNode());
    // The refresh gives the root new, shut children, so the root's own folder is the single one
    // left.
    EXPECT_EQ(f.explorer().watchedFolders().size(), 1);
    EXPECT_EQ(timesWatched(f, f.users), 1);
}

TEST(ExplorerWatch, AnOpenFolderRenamedOrMadeAgainIsStillFollowed)
{
    ExplorerShell f;
    f.file("d/a.txt");
    f.load();
    QTreeWidgetItem* d = f.node("d");
    ASSERT_TRUE(d);
    d->setExpanded(true);
    f.select(d);
    // The edit returns the name that was accepted and renames the folder on disk, so a.txt is
    // found under m from here on. The node stays the same and its tag takes the new path.
    EXPECT_EQ(f.explorer().OnAfterLabelEdit("m"), "m");
    ASSERT_EQ(ExplorerShell::tag(d), "1" + f.users + "m");
    f.file("m/b.txt");
    EXPECT_TRUE(ShellFixture::waitFor([&] { return ExplorerShell::texts(d) == QStringList{"a.txt", "b.txt"}; }));
    // A new folder under the old name is one of its own.
    f.file("d/x.txt");
    ASSERT_TRUE(ShellFixture::waitFor([&] { return f.node("d") != nullptr; }));
    f.node("d")->setExpanded(true);
    // Both folders have to be watched under their current names. If the watch had stayed with the
    // old name, changes in the new d would be credited to the renamed node.
    EXPECT_EQ(timesWatched(f, f.users + "m"), 1);
    EXPECT_EQ(timesWatched(f, f.users + "d"), 1);
    f.file("m/c.txt");
    f.file("d/y.txt");
    EXPECT_TRUE(ShellFixture::waitFor([&] {
        return ExplorerShell::texts(d) == QStringList{"a.txt", "b.txt", "c.txt"} &&
               ExplorerShell::texts(f.node("d")) == QStringList{"x.txt", "y.txt"};
    }));
    // Removed and made again under the same name, while open.
    ASSERT_TRUE(QDir(f.users + "m").removeRecursively());
    // No events run between the removal and this line, so the explorer first looks when the folder
    // is already back. It has to notice that this is a new folder and watch it afresh, which the
    // later e.txt proves.
    f.file("m/c.txt");
    EXPECT_TRUE(ShellFixture::waitFor(
        [&] { return f.node("m") && ExplorerShell::texts(f.node("m")) == QStringList{"c.txt"}; }));
    QTreeWidgetItem* m = f.node("m");
    EXPECT_EQ(m, d);
    EXPECT_TRUE(m->isExpanded());
    f.file("m/e.txt");
    EXPECT_TRUE(ShellFixture::waitFor([&] { return ExplorerShell::texts(m) == QStringList{"c.txt", "e.txt"}; }));
    EXPECT_EQ(timesWatched(f, f.users + "m"), 1);
    // The three are the root, m and the new d.
    EXPECT_EQ(f.explorer().watchedFolders().size(), 3);
}

TEST(ExplorerWatch, AShutFolderShowsWhatChangedInItWhenItOpens)
{
    ExplorerShell f;
    f.file("d/a.txt");
    f.folder("e");
    f.load();
    QTreeWidgetItem* d = f.node("d");
    QTreeWidgetItem* e = f.node("e");
    ASSERT_TRUE(d && e);
    // The folder d is shut and so not watched. The file added, the subfolder with its content and
    // the removal all have to be found by the read on opening.
    f.file("d/b.txt");
    f.file("d/sub/in.txt");
    ASSERT_TRUE(QFile::remove(f.users + "d/a.txt"));
    f.file("e/x.txt");
    // No event is run: opening reads the folder.
    d->setExpanded(true);
    EXPECT_EQ(ExplorerShell::texts(d), (QStringList{"sub", "b.txt"}));
    EXPECT_EQ(ExplorerShell::texts(f.node("d/sub")), QStringList{"in.txt"});
    // An empty folder can be opened too.
    EXPECT_EQ(e->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // A folder with no children still has to show its expander, or the user could not open it to
    // see x.txt, which was added after the load.
    e->setExpanded(true);
    EXPECT_EQ(ExplorerShell::texts(e), QStringList{"x.txt"});
}

}  // namespace
}  // namespace shelltest
