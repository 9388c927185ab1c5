// The project explorer's costs, each paired with its plain Qt peer:
//   loading a users folder of 20,000 files in 1,000 folders into the tree
//   (listing, pictures by key, tags, GUID keys), beside a recursive QDir
//   walk adding the same QTreeWidgetItems without pictures or tags;
//   the hover preview of a 4,000 × 3,000 JPEG (decode and 100 × 100
//   thumbnail through the graphics layer), beside QImageReader and
//   QImage::scaled.

#include "Paired.h"

#include "pagewright/shell/FolderView.h"
#include "pagewright/shell/KeyedImageList.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/widgets/CommandBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

using pagewright::shell::ProjectExplorer;

// Shared start of both benchmarks. The arguments are static because QApplication keeps referring
// to them after this call.
void startExplorerApp()
{
    static int argc = 1;
    static char name[] = "explorer_bench";
    static char* argv[] = {name, nullptr};
    // Has an effect only before the application is constructed, so it stands above it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    benchmark::DoNotOptimize(app);
    paintwell::mGDIPlus::StartGdiPlus();
}

// A data root whose users folder holds 1,000 folders of 20 files each.
struct ExplorerBenchFolder {
    QTemporaryDir root;
    QString users;
    ExplorerBenchFolder()
    {
        users = root.path() + QStringLiteral("/Users/");
        const char* kinds[] = {".pg", ".jpg", ".txt", ".doc", ".png"};
        // Folders are f0000 to f0999, and i % 5 gives each one four files of each of the five
        // extensions.
        for (int d = 0; d < 1000; ++d) {
            const QString folder = users + QStringLiteral("f%1/").arg(d, 4, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            // The temporary QFile creates an empty file and closes it at the end of the statement,
            // so no more than one handle is open at a time.
            for (int i = 0; i < 20; ++i) QFile(folder + QStringLiteral("n%1%2").arg(i).arg(QLatin1String(kinds[i % 5]))).open(QIODevice::WriteOnly);
        }
        // The provider is pointed at the new root only after the whole tree is on disk.
        sheetcraft::uiStatic()->DataProvider()->LoadPath(root.path() + u'/');
    }
};

// Adds folders first, each filled before the next, then the files. NoDotAndDotDot is essential:
// with "." in the list the recursion would enter the same folder again and again. Each item
// belongs to its parent, so clearing the tree frees them all.
void walk(const QString& path, QTreeWidgetItem* parent)
{
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        auto* item = new QTreeWidgetItem(parent, QStringList{name});
        walk(dir.filePath(name), item);
    }
    for (const QString& name : dir.entryList(QDir::Files)) new QTreeWidgetItem(parent, QStringList{name});
}

void BM_LoadUsersFolderVsQDirWalk(benchmark::State& state)
{
    startExplorerApp();
    // Static, so the 20,000 files are written once even if the benchmark function is entered
    // again.
    static ExplorerBenchFolder folder;
    QTreeWidget ours, peer;
    pagewright::shell::KeyedImageList images = pagewright::shell::KeyedImageList::mainWindowSmallList();
    pw::widgets::CommandBar bar;
    bench::runPaired(
        state,
        [&] {
            // Emptied in the step before each pair, so that neither side is charged for deleting
            // the last round's items and the trees don't pile up.
            ours.clear();
            peer.clear();
        },
        [&] {
            // The explorer is created, initialised and destroyed within the round, so its set-up
            // counts along with the load.
            ProjectExplorer explorer;
            explorer.Init(&ours, &images, &bar, QStringLiteral("我的文件"), 0xFFE7DE, 0xE7B694, false);
            explorer.LoadPath(folder.users);
        },
        [&] {
            // The peer gets the same top node, so its tree has the same root and 1,000 folders
            // below it.
            auto* root = new QTreeWidgetItem(&peer, QStringList{QStringLiteral("我的文件")});
            walk(folder.users, root);
        });
}

void BM_HoverPreviewVsQImageReader(benchmark::State& state)
{
    startExplorerApp();
    static QTemporaryDir dir;
    // Written once, by a lambda that can use dir without a capture because dir is static too.
    static const QString photo = [] {
        const QString path = dir.filePath(QStringLiteral("big.jpg"));
        QImage image(4000, 3000, QImage::Format_RGB32);
        // Gives the JPEG changing content rather than one flat colour: pixel (300, 10) gets red
        // 300 & 255 = 44, green 10 and blue 294 & 255 = 38.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
        image.save(path, "JPEG", 85);
        return path;
    }();
    QTreeWidget tree;
    tree.resize(300, 400);
    pagewright::shell::KeyedImageList images = pagewright::shell::KeyedImageList::mainWindowSmallList();
    pw::widgets::CommandBar bar;
    ProjectExplorer explorer;
    explorer.Init(&tree, &images, &bar, QStringLiteral("我的文件"), 0xFFE7DE, 0xE7B694, false);
    // The folder holds the one photo, so the root's first child below is its node.
    explorer.LoadPath(dir.path() + u'/');
    QTreeWidgetItem* root = explorer.rootNode();
    QTreeWidgetItem* node = root ? root->child(0) : nullptr;
    // Without a node there is nothing to hover over, so the benchmark is reported as skipped
    // instead of using a null pointer.
    if (!node) {
        state.SkipWithError("no node");
        return;
    }
    // Both points are taken once, in viewport coordinates, and stay right only while the rows
    // don't move.
    const QPoint onNode = tree.visualItemRect(node).center();
    const QPoint onRoot = tree.visualItemRect(root).center();
    // Moving to the root first makes the measured move arrive on the photo from another node each
    // time, instead of resting where it already was.
    bench::runPaired(
        state, [&] { explorer.MouseMove(onRoot); },
        [&] {
            explorer.MouseMove(onNode);
            benchmark::DoNotOptimize(explorer.hoverPreview());
        },
        [&] {
            // A new reader each round decodes all twelve million pixels before scaling.
            // IgnoreAspectRatio squeezes the 4:3 picture into exactly 100 × 100.
            QImageReader reader(photo);
            benchmark::DoNotOptimize(reader.read().scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        });
}

}  // namespace

PAIRED_BENCHMARK(BM_LoadUsersFolderVsQDirWalk);
PAIRED_BENCHMARK(BM_HoverPreviewVsQImageReader);
BENCHMARK_MAIN();
