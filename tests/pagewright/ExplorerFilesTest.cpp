// The explorer's windowless helpers: tags, names, the export filter, the
// greying of a cut item's picture, the listing, and the file operations.

#include "pagewright/project/ExplorerNodes.h"
#include "pagewright/project/FileOperations.h"

#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/modCreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace pagewright::project;

// Missing parent folders are made first, so one call can plant a nested path such as
// src/sub/a.txt. WriteOnly truncates, so an existing file is overwritten. A failed open is
// recorded but does not stop the calling test.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A file that cannot be opened reads as empty, so a comparison with non-empty bytes also proves
// that the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ExplorerNodes, TagsReadBackAsTypePathAndExtension)
{
    // The tag is the type digit followed directly by the path. Only the last dot starts the
    // extension, which keeps its dot: a.b.pg gives .pg.
    const NodeInfo info = nodeInfoOf(nodeTag(kFileNode, "/d/Users/a.b.pg"));
    EXPECT_EQ(info.Type, 2);
    EXPECT_EQ(info.Path, "/d/Users/a.b.pg");
    EXPECT_EQ(info.Ext, ".pg");
    EXPECT_EQ(nodeInfoOf("1/d/Users/x").Ext, "");
    // A tag that does not start with a digit gives type -1 instead of failing.
    EXPECT_EQ(nodeInfoOf("x/d").Type, -1);
    // Paths and extensions compare without regard to case, but the type must agree, as the next
    // check shows with 1 against 2.
    EXPECT_TRUE(sameNodeInfo(nodeInfoOf("2/D/A.PG"), nodeInfoOf("2/d/a.pg")));
    EXPECT_FALSE(sameNodeInfo(nodeInfoOf("1/d/a"), nodeInfoOf("2/d/a")));
}

TEST(ExplorerNodes, FilterForExtension)
{
    // Known extensions have fixed captions; others use the extension without its dot. The lookup
    // is case-sensitive: .doc finds the Word caption, while .DOC falls through to "DOC|*.DOC".
    const struct {
        const char* ext;
        const char* filter;
    } cases[] = {
        {".xlsx", "MsExcel文档|*.xlsx"}, {".xls", "MsExcel文档|*.xls"},   {".doc", "MsWord文档|*.doc"},
        {".pps", "幻灯片文档|*.pps"},    {".pptx", "幻灯片文档|*.pptx"}, {".pg", "pg|*.pg"},
        {".*", "*|*.*"},                 {".DOC", "DOC|*.DOC"},
    };
    for (const auto& c : cases) EXPECT_EQ(filterForExtension(QString::fromUtf8(c.ext)), QString::fromUtf8(c.filter)) << c.ext;
}

TEST(ExplorerNodes, UniqueChildNamesCountTheTreeAndTheDisk)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // A free name comes back as it is, without a number.
    EXPECT_EQ(uniqueChildName({}, folder, "新建文件夹"), "新建文件夹");
    // Numbers start at 1 after a space. The plain name and the one with 1 are both taken here, so
    // 2 is the first free number.
    EXPECT_EQ(uniqueChildName({"新建文件夹", "新建文件夹 1", "a.pg"}, folder, "新建文件夹"), "新建文件夹 2");
    // A folder named like the page's stem takes the first name.
    EXPECT_EQ(uniqueChildName({"新页面文件"}, folder, "新页面文件.pg", ".pg"), "新页面文件 1.pg");
    // Exact case: another case is free.
    EXPECT_EQ(uniqueChildName({"新页面文件.PG"}, folder, "新页面文件.pg", ".pg"), "新页面文件.pg");
    // A file on disk that the tree does not show is taken too.
    writeFile(folder + "/新页面文件.pg", "x");
    // The number goes between the stem and the extension, so the result is still a .pg file.
    EXPECT_EQ(uniqueChildName({}, folder, "新页面文件.pg", ".pg"), "新页面文件 1.pg");
}

TEST(ExplorerNodes, GreyLevelsRoundHalfToEven)
{
    // The levels fit the usual luma weights 0.299, 0.587 and 0.114. Pure green gives 255 × 0.587 =
    // 149.685, which must round up to 150; truncation would give 149.
    const struct {
        QRgb colour;
        int level;
    } cases[] = {{qRgb(255, 0, 0), 76}, {qRgb(0, 255, 0), 150}, {qRgb(0, 0, 255), 29}, {qRgb(255, 255, 255), 255},
                 {qRgb(0, 0, 0), 0}};
    for (const auto& c : cases) EXPECT_EQ(greyLevel(c.colour), c.level) << std::hex << c.colour;
    // A neutral grey must map to itself at all 256 levels, so rounding may not drift by even one
    // step.
    for (int g = 0; g < 256; ++g) EXPECT_EQ(greyLevel(qRgb(g, g, g)), g) << g;

    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(qRgba(255, 0, 0, 200));
    // One pixel of another colour shows that the conversion works pixel by pixel and not from a
    // single fill value.
    icon.setPixel(3, 4, qRgb(10, 20, 30));
    const QImage grey = greyed(icon);
    ASSERT_EQ(grey.size(), QSize(16, 16));
    int changed = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb p = grey.pixel(x, y);
            EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
            changed += p != icon.pixel(x, y);
        }
    // All 16 × 16 = 256 pixels change because neither source colour is neutral; a grey source
    // pixel would keep its value and not be counted.
    EXPECT_EQ(changed, 256);
    // Only the colour is greyed; the partial transparency of 200 survives.
    EXPECT_EQ(qAlpha(grey.pixel(0, 0)), 200);
    EXPECT_EQ(qRed(grey.pixel(3, 4)), greyLevel(qRgb(10, 20, 30)));
}

TEST(ExplorerNodes, TheHelpFolderIsFoundWithoutRegardToCase)
{
    // The root may come with or without its trailing slash. The match is a prefix of the path
    // right below the root, so helpcenter2 counts, while a HelpCenter one folder deeper does not.
    EXPECT_TRUE(isHelpCenterPath("/r/Users/HelpCenter", "/r/Users/"));
    EXPECT_TRUE(isHelpCenterPath("/r/users/helpcenter2/a.pg", "/r/Users"));
    EXPECT_FALSE(isHelpCenterPath("/r/Users/A/HelpCenter", "/r/Users/"));
}

TEST(ExplorerNodes, TheListingSortsFoldersAndFilesByName)
{
    QTemporaryDir dir;
    for (const char* f : {"b", "A", "c"}) QDir(dir.path()).mkdir(f);
    for (const char* f : {"y.pg", "X.pg"}) writeFile(dir.filePath(f), "1");
    ::mkfifo(QFile::encodeName(dir.filePath("fifo.jpg")).constData(), 0600);
    const QString base = dir.path() + "/";
    EXPECT_EQ(folderListing().folders(dir.path()), (QStringList{base + "A", base + "b", base + "c"}));
    // The order ignores case: by plain character codes X.pg would come before fifo.jpg. The pipe
    // is listed too, since the listing does not leave out special files.
    EXPECT_EQ(folderListing().files(dir.path()), (QStringList{base + "fifo.jpg", base + "X.pg", base + "y.pg"}));
    EXPECT_TRUE(folderListing().files(dir.path() + "/missing").isEmpty());
}

// Each test works in its own temporary folder. The destructor clears the rename hook even when an
// ASSERT ends a test early, because a hook left behind could refer to locals that are gone.
struct FileOps : ::testing::Test {
    QTemporaryDir dir;
    QString at(const QString& name) const { return dir.filePath(name); }
    ~FileOps() override { fileops::setRenameForTests(nullptr); }
};

TEST_F(FileOps, CopyingAFileReplacesOnlyWhenAskedAndRefusesSpecialFiles)
{
    writeFile(at("a.txt"), "new");
    writeFile(at("b.txt"), "old");
    // The file operations return a text that is empty on success, so a non-empty result here means
    // the copy was refused.
    EXPECT_FALSE(fileops::copyFile(at("a.txt"), at("b.txt"), false).isEmpty());
    EXPECT_EQ(readAll(at("b.txt")), "old");
    EXPECT_TRUE(fileops::copyFile(at("a.txt"), at("b.txt"), true).isEmpty());
    EXPECT_EQ(readAll(at("b.txt")), "new");
    EXPECT_TRUE(fileops::copyFile(at("a.txt"), at("c.txt"), false).isEmpty());
    EXPECT_EQ(readAll(at("c.txt")), "new");
    // This must be an ASSERT: without the pipe the copy below would fail for a missing source and
    // prove nothing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("f.jpg")).constData(), 0600), 0);
    // An ordinary open of a pipe for reading waits for a writer, so a copy that tried it could
    // hang the test.
    EXPECT_FALSE(fileops::copyFile(at("f.jpg"), at("g.jpg"), false).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(at("g.jpg")));
    // Nothing is left beside the targets.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 4);
}

TEST_F(FileOps, CopyingAFolderKeepsLinksAsLinksAndSkipsSpecialFiles)
{
    writeFile(at("src/sub/a.txt"), "a");
    // The link points from src/sub back to src. A copy that followed it would go round in a
    // circle.
    ASSERT_EQ(::symlink("..", QFile::encodeName(at("src/sub/up")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("src/pipe")).constData(), 0600), 0);
    // Skipping the pipe does not count as a failure, so the result is still empty.
    EXPECT_TRUE(fileops::copyFolder(at("src"), at("dst")).isEmpty());
    EXPECT_EQ(readAll(at("dst/sub/a.txt")), "a");
    EXPECT_TRUE(QFileInfo(at("dst/sub/up")).isSymLink());
    // The link's relative text is copied unchanged, so ".." now leads to dst and not back to src.
    EXPECT_EQ(QFileInfo(at("dst/sub/up")).symLinkTarget(), QFileInfo(at("dst")).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(at("dst/pipe")));
    // An existing target is refused.
    EXPECT_FALSE(fileops::copyFolder(at("src"), at("dst")).isEmpty());
}

TEST_F(FileOps, RenamingNeverReplaces)
{
    writeFile(at("a"), "a");
    writeFile(at("b"), "b");
    // The system's plain rename silently replaces an existing file, so the refusal has to come
    // from the operation itself.
    EXPECT_FALSE(fileops::rename(at("a"), at("b")).isEmpty());
    EXPECT_EQ(readAll(at("a")), "a");
    EXPECT_EQ(readAll(at("b")), "b");
    EXPECT_TRUE(fileops::rename(at("a"), at("c")).isEmpty());
    EXPECT_EQ(readAll(at("c")), "a");
}

TEST_F(FileOps, AMoveAcrossFileSystemsCopiesWholeBeforeRemovingTheSource)
{
    writeFile(at("src/x/a.txt"), "a");
    writeFile(at("f.txt"), "f");
    QStringList seen;
    // The hook answers EXDEV, the error for a rename between file systems, so move takes its
    // copy-and-remove path without a second mount.
    fileops::setRenameForTests([&](const QString& from, const QString&) {
        seen << from;
        return EXDEV;
    });
    EXPECT_TRUE(fileops::move(at("src"), at("dst")).isEmpty());
    EXPECT_EQ(readAll(at("dst/x/a.txt")), "a");
    EXPECT_FALSE(QFileInfo::exists(at("src")));
    EXPECT_TRUE(fileops::move(at("f.txt"), at("dst/f.txt")).isEmpty());
    EXPECT_EQ(readAll(at("dst/f.txt")), "f");
    EXPECT_FALSE(QFileInfo::exists(at("f.txt")));
    // Each of the two moves tried the rename once, for its top item only; the files inside src
    // were not renamed one by one.
    EXPECT_EQ(seen.size(), 2);
    // A copy that fails leaves the source whole.
    writeFile(at("g.txt"), "g");
    writeFile(at("dst/g.txt"), "other");
    EXPECT_FALSE(fileops::move(at("g.txt"), at("dst/g.txt")).isEmpty());
    EXPECT_EQ(readAll(at("g.txt")), "g");
    EXPECT_EQ(readAll(at("dst/g.txt")), "other");
}

TEST_F(FileOps, TheTargetInsideTheSourceIsFoundThroughLinks)
{
    QDir(dir.path()).mkpath("a/b");
    ASSERT_EQ(::symlink(QFile::encodeName(at("a/b")).constData(), QFile::encodeName(at("link")).constData()), 0);
    EXPECT_TRUE(fileops::isSameOrInside(at("a"), at("a")));
    EXPECT_TRUE(fileops::isSameOrInside(at("a/b"), at("a")));
    // By its path the link lies beside a, but it resolves to a/b and so counts as inside.
    EXPECT_TRUE(fileops::isSameOrInside(at("link"), at("a")));
    // The order of arguments matters: the first is the candidate, the second the folder that may
    // contain it.
    EXPECT_FALSE(fileops::isSameOrInside(at("a"), at("a/b")));
    QDir(dir.path()).mkpath("ab");
    // The path of ab starts with the path of a, so a bare text prefix would wrongly match; the
    // comparison must respect whole path parts.
    EXPECT_FALSE(fileops::isSameOrInside(at("ab"), at("a")));
}

TEST_F(FileOps, ANewOnlyPageWriteNeverReplacesAndTheTemplateReadsWithAFreshGuid)
{
    namespace mc = sheetcraft::modCreator;
    // The page carries the template's GUID on purpose, so the last checks can tell whether a page
    // read back has a different one.
    const auto blank = mc::NewPage(mc::templatePageGuid(), "新页面", 1024, 768, 0xFFFFFF);
    writeFile(at("taken.pg"), "mine");
    EXPECT_EQ(mc::tryWritePageFile(at("taken.pg"), blank, std::nullopt, mc::PageFileWriteMode::NewOnly),
              mc::PageFileWriteFailure::CannotReplace);
    EXPECT_EQ(readAll(at("taken.pg")), "mine");
    // The count also shows that the refused write left no extra file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    ASSERT_EQ(mc::tryWritePageFile(at("a.pg"), blank, std::nullopt, mc::PageFileWriteMode::NewOnly),
              mc::PageFileWriteFailure::None);
    ASSERT_EQ(mc::tryWritePageFile(at("b.pg"), blank, std::nullopt, mc::PageFileWriteMode::NewOnly),
              mc::PageFileWriteFailure::None);
    const auto a = mc::ReadPageFile(at("a.pg"), false);
    const auto b = mc::ReadPageFile(at("b.pg"), false);
    ASSERT_TRUE(a && b);
    // Both files come from the same page object, so a difference can only arise in writing or
    // reading.
    EXPECT_NE(a->GUID(), b->GUID());
    // The comparison ignores case, so the template's GUID in other letters would not pass as a new
    // one.
    EXPECT_NE(a->GUID().compare(mc::templatePageGuid(), Qt::CaseInsensitive), 0);
    EXPECT_EQ(a->Caption(), "新页面");
}

}  // namespace
