// A package file reaches the main window's package preview, handed over by a
// later instance or opened from the explorer; page files go on opening as
// pages, and every other name is left alone.

#include "ShellFixture.h"

#include "pagewright/shell/PackagePreviewSeam.h"
#include "pagewright/shell/Seams.h"

#include <QFile>

using namespace shelltest;
using pagewright::shell::FolderView;
using pagewright::shell::PackagePreview;

namespace {

class RecordingPreview final : public PackagePreview {
public:
    bool isShowing() const override { return showing; }
    void PreviewPackage(const QString& path) override { previewed << path; }
    bool showing = false;
    QStringList previewed;
};

// The explorer as the main window sees it: it only raises OpenFile.
class ScriptedExplorer final : public FolderView {
public:
    void Init(QTreeWidget*, const QString&) override {}
    void LoadPath(const QString&) override {}
};

struct PackageFixture : ShellFixture {
    std::shared_ptr<RecordingPreview> preview = std::make_shared<RecordingPreview>();
    ScriptedExplorer* explorer = nullptr;

    PackageFixture()
    {
        pagewright::shell::setFolderViewMaker([this] {
            auto made = std::make_unique<ScriptedExplorer>();
            explorer = made.get();
            return made;
        });
    }
    ~PackageFixture()
    {
        window.reset();
        pagewright::shell::setFolderViewMaker(nullptr);
        pagewright::shell::setPackagePreview(nullptr);
    }
    QString package(const QString& name)
    {
        const QString path = QDir(root.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("package bytes");
        return path;
    }
    // Whether the explorer's request was taken.
    bool explorerOpens(const QString& path, bool design = false)
    {
        bool handled = false;
        explorer->openFile(path, design, handled);
        return handled;
    }
};

}  // namespace

TEST(PackageOpening, AHandedOverPackageIsPreviewedUnlessAPreviewIsShowing)
{
    PackageFixture f;
    frmMain& main = f.load();
    const QString package = f.package("show.pgst");

    // Nothing registered: ignored like any other name.
    main.handOver(package);
    pagewright::shell::setPackagePreview(f.preview);
    f.preview->showing = true;
    main.handOver(package);
    EXPECT_TRUE(f.preview->previewed.isEmpty());

    f.preview->showing = false;
    main.handOver(package);
    EXPECT_EQ(f.preview->previewed, QStringList{package});
    EXPECT_EQ(main.tabWorkArea().count(), 0);
    EXPECT_TRUE(f.shown->messages.empty());
}

TEST(PackageOpening, OnlyAnExistingAbsolutePackageInExactCaseReachesThePreview)
{
    PackageFixture f;
    frmMain& main = f.load();
    pagewright::shell::setPackagePreview(f.preview);
    const QString ignored[] = {f.package("upper.PGST"), f.package("second.pgst2"), f.root.filePath("missing.pgst"),
                               QDir::current().relativeFilePath(f.package("relative.pgst")), f.root.path()};
    for (const QString& text : ignored) main.handOver(text);
    EXPECT_TRUE(f.preview->previewed.isEmpty()) << f.preview->previewed.join(u' ').toStdString();
    EXPECT_EQ(main.tabWorkArea().count(), 0);
}

TEST(PackageOpening, TheExplorerOpensPagesAndPackagesAndLeavesTheRest)
{
    PackageFixture f;
    frmMain& main = f.load();
    ASSERT_NE(f.explorer, nullptr);
    const QString package = f.package("tour.pgst");
    const QString page = f.write("page.pg", ShellFixture::page("Page"));
    const QString upper = f.write("upper.PG", ShellFixture::page("Upper"));

    // Without a preview the explorer handles a package itself.
    EXPECT_FALSE(f.explorerOpens(package));
    pagewright::shell::setPackagePreview(f.preview);
    EXPECT_TRUE(f.explorerOpens(package));
    EXPECT_EQ(f.preview->previewed, QStringList{package});

    const struct {
        QString path;
        bool handled;
    } rows[] = {{upper, false}, {f.package("upper.PGST"), false}, {f.package("other.pgst2"), false},
                {f.package("notes.txt"), false}};
    for (const auto& row : rows) EXPECT_EQ(f.explorerOpens(row.path), row.handled) << row.path.toStdString();
    EXPECT_EQ(f.preview->previewed.size(), 1);
    EXPECT_EQ(main.tabWorkArea().count(), 0);

    // A page opens for design when the explorer asks for it.
    EXPECT_TRUE(f.explorerOpens(page, true));
    ASSERT_EQ(main.tabWorkArea().count(), 1);
    EXPECT_EQ(main.tabWorkArea().selected()->caption(), QStringLiteral("Page(设计)"));
}
