// Saving page files from the designer: the container, the results of
// Save and SaveAs, hostile targets, and which removed objects' files go.

#include "DesignerEdit.h"
#include "SavedItems.h"
#include "UnprivilegedChild.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include "PageDump.h"

#include "platform/Error.h"
#include "platform/window/Cursors.h"
#include "platform/window/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace designertest;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

struct PageSave : DesignerEdit {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // An edited page whose own file is "own.pg", with one recorded edit.
    void loadEdited(const pw::Ref<IWSObject>& extra = {})
    {
        auto p = emptyPage(QStringLiteral("P"));
        auto provider = pw::makeRef<DataProvider>();
        provider->LoadPath(dir.filePath(QStringLiteral("data")));
        p->SetDataProvider(provider);
        p->Children()->Add(textObject("A", 10, 10, 100, 50));
        p->Children()->Add(textObject("B", 200, 10, 100, 50));
        if (extra) p->Children()->Add(extra);
        modCreator::writePageFile(path("own.pg"), p);
        p->LetUrl(path("own.pg"));
        load(p);
        select({"A"});
        ASSERT_TRUE(ui->ResolveSetPos("10", "30", true));
        ASSERT_TRUE(page->IsChanged());
    }
};

}  // namespace

TEST_F(PageSave, TheFileHoldsTheFourItemsAndAThumbnailWithoutTheGrid)
{
    load();
    ui->LetDrawGrid(true);
    const QString file = path("a.pg");
    ASSERT_TRUE(ui->SaveAs(file, true));
    const std::vector<SavedItem> items = savedItems(file);
    ASSERT_EQ(items.size(), 4u);
    const char* keys[] = {"Version", "GUID", "Img", "Page"};
    const int32_t flags[] = {1, 1, 0, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].key, keys[i]);
        EXPECT_EQ(items[i].flags, flags[i]);
    }
    EXPECT_EQ(items[0].bytes, "1.0.0.1");
    EXPECT_EQ(items[1].bytes, QByteArray(reinterpret_cast<const char*>(page->GUID().utf16()), page->GUID().size() * 2));
    QImage thumb;
    ASSERT_TRUE(thumb.loadFromData(items[2].bytes, "JPEG"));
    EXPECT_EQ(thumb.size(), QSize(100, 100));
    const modCreator::PageFileRead back = modCreator::readPageBytes(items[3].bytes);
    ASSERT_TRUE(back.page);
    EXPECT_EQ(pgtool::pageDump(back.page), pgtool::pageDump(page));
    EXPECT_EQ(back.page->Children()->Count(), 3);

    // The thumbnail leaves the grid out, and the grid is on again afterwards.
    const QByteArray withGrid = ui->GetThumbnailBytes(ui->Layer());
    ui->LetDrawGrid(false);
    EXPECT_EQ(ui->GetThumbnailBytes(ui->Layer()), withGrid);
    ui->LetDrawGrid(true);
    const auto list = ui->Layer()->Macros(1, false);
    int grids = 0;
    for (int32_t i = 0; i < list->Count(); ++i) {
        if (list->GetMacro(i).Type != 9) continue;
        ++grids;
        EXPECT_TRUE(list->GetMacro(i).Enabled);
    }
    EXPECT_EQ(grids, 1);
    // Also after a save that failed.
    ASSERT_FALSE(ui->SaveAs(path("missing/x.pg"), true));
    for (int32_t i = 0; i < list->Count(); ++i) {
        EXPECT_TRUE(list->GetMacro(i).Type != 9 || list->GetMacro(i).Enabled);
    }
}

TEST_F(PageSave, ResultsOfSaveAndSaveAs)
{
    // View mode.
    load({}, qoView);
    EXPECT_FALSE(ui->Save(path("v.pg"), true));
    EXPECT_FALSE(QFileInfo::exists(path("v.pg")));

    // An unchanged edited page: nothing written; SaveAs writes; "" is refused.
    load();
    page->LetUrl(path("u.pg"));
    EXPECT_TRUE(ui->Save({}, true));
    EXPECT_FALSE(QFileInfo::exists(path("u.pg")));
    EXPECT_TRUE(ui->SaveAs(path("u2.pg"), false));
    EXPECT_TRUE(QFileInfo::exists(path("u2.pg")));
    EXPECT_FALSE(ui->SaveAs({}, true));

    // A new page over an existing file.
    writeBytes(path("old.pg"), "old");
    load({}, qoNew);
    select({"A"});
    ASSERT_TRUE(ui->ResolveSetPos("10", "20", true));
    try {
        ui->Save(path("old.pg"), false);
        ADD_FAILURE() << "no error";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 1000);
        EXPECT_EQ(e.source(), "UI.Save");
        EXPECT_EQ(e.description(), QStringLiteral("文件已经存在"));
    }
    try {
        ui->SaveAs(path("old.pg"), false);
        ADD_FAILURE() << "no error";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.source(), "UI.SaveAs");
    }
    EXPECT_EQ(fileBytes(path("old.pg")), "old");
    EXPECT_TRUE(ui->Save(path("old.pg"), true));
    EXPECT_EQ(ui->EditMode(), qoEdit);
    EXPECT_EQ(page->Url(), path("old.pg"));
    EXPECT_FALSE(page->IsChanged());
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(savedItems(path("old.pg")).size(), 4u);
}

TEST_F(PageSave, APageThatMayNotBeChangedIsNotWrittenNorReportedSaved)
{
    loadEdited();
    const QByteArray before = fileBytes(path("own.pg"));
    page->LetCanEdit(false);
    EXPECT_FALSE(ui->Save({}, true));
    EXPECT_FALSE(ui->SaveAs(path("copy.pg"), true));
    EXPECT_TRUE(page->IsChanged());
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(fileBytes(path("own.pg")), before);
    EXPECT_FALSE(QFileInfo::exists(path("copy.pg")));
    // Debug mode writes it.
    uiStatic()->LetIsInDebugMode(true);
    EXPECT_TRUE(ui->Save({}, true));
    uiStatic()->LetIsInDebugMode(false);
    EXPECT_FALSE(page->IsChanged());
}

TEST_F(PageSave, SaveAsAnotherPathWritesACopyAndKeepsThePageUnsaved)
{
    loadEdited();
    QDir().mkpath(page->DataProvider()->Autopath());
    const QString removed = page->DataProvider()->Autopath() + QStringLiteral("gone.jpg");
    writeBytes(removed, "x");
    ui->DeletedObjectFiles()->Add(pw::Variant(removed));
    ASSERT_TRUE(ui->SaveAs(path("copy.pg"), true));
    EXPECT_EQ(savedItems(path("copy.pg")).size(), 4u);
    EXPECT_TRUE(page->IsChanged());
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(page->Url(), path("own.pg"));
    EXPECT_EQ(ui->EditMode(), qoEdit);
    EXPECT_EQ(ui->DeletedObjectFiles()->Count(), 1);
    EXPECT_TRUE(QFileInfo::exists(removed));
    // Saving to the page's own file finishes it.
    ASSERT_TRUE(ui->Save(page->Url(), true));
    EXPECT_FALSE(page->IsChanged());
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(removed));
    EXPECT_EQ(ui->DeletedObjectFiles()->Count(), 0);
}

TEST_F(PageSave, AFailedSaveKeepsTheFileAndTheChanges)
{
    struct Case {
        const char* what;
        std::function<QString(PageSave&)> target;  // prepares the folder; the target path
        std::function<bool(PageSave&, const QString&)> save;
    };
    const auto plainSave = [](PageSave& f, const QString& target) { return f.ui->SaveAs(target, true); };
    const Case cases[] = {
        {"a missing folder", [](PageSave& f) { return f.path("none/x.pg"); }, plainSave},
        {"a target that is a folder",
         [](PageSave& f) {
             QDir().mkpath(f.path("folder.pg"));
             return f.path("folder.pg");
         },
         plainSave},
        {"a failure in the package writer", [](PageSave& f) { return f.page->Url(); },
         [](PageSave& f, const QString& target) {
             modCreator::setPageWriteProbe([] { pw::raise(5, QStringLiteral("probe"), QStringLiteral("injected")); });
             int32_t number = 0;
             try {
                 f.ui->Save(target, true);
             } catch (const pw::Error& e) {
                 number = e.number();
             }
             modCreator::setPageWriteProbe({});
             EXPECT_EQ(number, 75);
             return false;
         }},
        {"a read-only folder",
         [](PageSave& f) {
             ::chmod(QFile::encodeName(f.dir.path()).constData(), 0755);
             ::chmod(QFile::encodeName(f.dir.path()).constData(), 0555);
             return f.page->Url();
         },
         [](PageSave& f, const QString& target) {
             const int rc = asUnprivilegedChild([&] { return f.ui->Save(target, true) ? 1 : 0; });
             ::chmod(QFile::encodeName(f.dir.path()).constData(), 0700);
             EXPECT_EQ(rc, 0);
             return false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->Clear();
        loadEdited();
        const QString removed = path("own-auto.jpg");
        ui->DeletedObjectFiles()->Add(pw::Variant(removed));
        const QByteArray before = fileBytes(page->Url());
        const QStringList namesBefore = namesIn(dir.path());
        const QString target = c.target(*this);
        EXPECT_FALSE(c.save(*this, target));
        EXPECT_EQ(fileBytes(page->Url()), before);
        QStringList names = namesIn(dir.path());
        EXPECT_EQ(names, namesIn(dir.path()));
        EXPECT_TRUE(names.size() <= namesBefore.size() + 1) << names.join(u' ').toStdString();
        for (const QString& n : names)
            EXPECT_TRUE(namesBefore.contains(n) || QFileInfo(path(n)).isDir()) << n.toStdString();
        EXPECT_TRUE(page->IsChanged());
        EXPECT_EQ(list->Count(), 1);
        EXPECT_EQ(ui->DeletedObjectFiles()->Count(), 1);
        QDir(path("folder.pg")).removeRecursively();
    }
    // A user's own "<path>.tmp" stays byte for byte through a good save too.
    list->Clear();
    loadEdited();
    writeBytes(page->Url() + QStringLiteral(".tmp"), "mine");
    ASSERT_TRUE(ui->Save({}, true));
    EXPECT_EQ(fileBytes(page->Url() + QStringLiteral(".tmp")), "mine");
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"own.pg", "own.pg.tmp"}));
}

TEST_F(PageSave, OnlyOwnAutomaticFilesAreDeleted)
{
    const QString autopath = dir.filePath(QStringLiteral("data/Auto/"));
    // An object of the page still names this one.
    auto kept = pictureObject("kept");
    kept->Url()->SetValue(qoSrcAutoFile, autopath + QStringLiteral("named.jpg"));
    loadEdited(kept);
    ASSERT_EQ(page->DataProvider()->Autopath(), autopath);
    QDir().mkpath(autopath + QStringLiteral("sub"));
    const QString outside = path("outside.jpg"), linked = path("linked-target.jpg");
    writeBytes(outside, "o");
    writeBytes(linked, "t");
    struct Entry {
        QString path;
        bool deleted;
    };
    writeBytes(autopath + QStringLiteral("own.jpg"), "a");
    writeBytes(autopath + QStringLiteral("sub/deeper.jpg"), "s");
    writeBytes(autopath + QStringLiteral("named.jpg"), "n");
    ASSERT_TRUE(QFile::link(linked, autopath + QStringLiteral("link.jpg")));
    const Entry entries[] = {
        {autopath + QStringLiteral("own.jpg"), true},
        {autopath + QStringLiteral("sub/deeper.jpg"), false},
        {autopath + QStringLiteral("sub/../../../") + QFileInfo(outside).fileName(), false},
        {autopath + QStringLiteral("link.jpg"), false},
        {outside, false},
        {autopath + QStringLiteral("named.jpg"), false},
    };
    for (const Entry& e : entries) ui->DeletedObjectFiles()->Add(pw::Variant(e.path));
    // A failed save deletes none.
    ASSERT_FALSE(ui->SaveAs(path("none/x.pg"), true));
    ASSERT_FALSE(ui->Save(path("none/y.pg"), true));
    for (const Entry& e : entries) EXPECT_TRUE(QFileInfo::exists(e.path)) << e.path.toStdString();
    EXPECT_EQ(ui->DeletedObjectFiles()->Count(), 6);
    ASSERT_TRUE(ui->Save({}, true));
    for (const Entry& e : entries) EXPECT_EQ(QFileInfo::exists(e.path), !e.deleted) << e.path.toStdString();
    EXPECT_EQ(fileBytes(linked), "t");
    EXPECT_EQ(ui->DeletedObjectFiles()->Count(), 0);
}

namespace {

// Records message boxes; every other dialog is refused.
struct RecordingDialogs : pw::window::dialogs::DialogService {
    QStringList shown;
    pw::window::dialogs::Answer messageBox(const QString& text, const QString& title,
                                           pw::window::dialogs::Buttons buttons, pw::window::dialogs::Icon,
                                           int32_t) override
    {
        shown << title + u'|' + text + (buttons == pw::window::dialogs::Buttons::Ok ? "|ok" : "|other");
        return pw::window::dialogs::Answer::Ok;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool, int32_t) override
    {
        return std::nullopt;
    }
    pw::window::dialogs::OpenResult open(const pw::window::dialogs::OpenRequest&) override { return {}; }
    pw::window::dialogs::SaveResult save(const pw::window::dialogs::SaveRequest&) override { return {}; }
    std::optional<QString> folder(const QString&, int32_t) override { return std::nullopt; }
    pw::window::dialogs::ColorResult color(QRgb, const std::array<QRgb, 16>&, int32_t) override { return {}; }
    pw::Ref<pw::StdFont> font(const pw::Ref<pw::StdFont>&, int32_t) override { return {}; }
};

}  // namespace

TEST_F(PageSave, TheComponentWriteTellsWhenTheTargetCannotBeReplaced)
{
    loadEdited();
    auto dialogs = std::make_shared<RecordingDialogs>();
    pw::window::dialogs::install(dialogs);
    QDir().mkpath(path("component.pg"));
    EXPECT_FALSE(ui->WritePageFileOrTell(path("component.pg"), ui->Layer(), page));
    EXPECT_EQ(dialogs->shown, QStringList{QStringLiteral("提示|目标文件禁止写访问，覆盖失败！|ok")});
    EXPECT_TRUE(ui->WritePageFileOrTell(path("component2.pg"), ui->Layer(), page));
    EXPECT_EQ(dialogs->shown.size(), 1);
    pw::window::dialogs::reset();
}

TEST_F(PageSave, TheHourglassShowsForTheWriteAndGoesOnEveryWayOut)
{
    loadEdited();
    const int before = pw::window::pointer();
    int during = -1;
    modCreator::setPageWriteProbe([&] { during = pw::window::pointer(); });
    EXPECT_TRUE(ui->SaveAs(path("copy.pg"), true));
    EXPECT_EQ(during, 11);
    EXPECT_EQ(pw::window::pointer(), before);
    modCreator::setPageWriteProbe([] { pw::raise(5, QStringLiteral("probe")); });
    EXPECT_EQ(testsupport::errorOf([&] { ui->SaveAs(path("copy2.pg"), true); }), 75);
    modCreator::setPageWriteProbe({});
    EXPECT_EQ(pw::window::pointer(), before);
}
