// Saving a selected group as a component page.

#include "DesignerEdit.h"
#include "SavedItems.h"
#include "UnprivilegedChild.h"

#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include "platform/window/Dialogs.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace designertest;

namespace {

// Records message boxes; every other dialog is refused.
struct ComponentSaveDialogs : pw::window::dialogs::DialogService {
    // Each entry is title and text joined by a bar, so one comparison checks both the caption and
    // the wording of a box, and the length of the list tells how many boxes were shown.
    QStringList shown;
    pw::window::dialogs::Answer messageBox(const QString& text, const QString& title, pw::window::dialogs::Buttons,
                                           pw::window::dialogs::Icon, int32_t) override
    {
        shown << title + u'|' + text;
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

// Runs each test with the recording dialogs in place. The base class has already built the
// designer when the constructor body installs them, and they are reset before the base destructor
// destroys it.
struct ComponentSave : DesignerEdit {
    QTemporaryDir dir;
    // The fixture keeps its own pointer beside the one it installs, so that a test can read the
    // recorded boxes afterwards.
    std::shared_ptr<ComponentSaveDialogs> dialogs = std::make_shared<ComponentSaveDialogs>();
    QStringList newFiles;
    ComponentSave()
    {
        pw::window::dialogs::install(dialogs);
    }
    ~ComponentSave() override { pw::window::dialogs::reset(); }
    // Group G at (100, 80) holding texts X (0, 0) and Y (150, 100), beside text A.
    void loadGroup()
    {
        // The handler belongs to the designer that is current now. A test that replaces ui gets it
        // back by calling this method again; a second call on the same designer would record each
        // new file twice.
        ui->eventSource().connect([this](const QString& event, pw::Args& args) {
            if (event == "NewFile") newFiles << args[0].toString();
        });
        auto p = emptyPage("P");
        p->Children()->Add(textObject("A", 10, 10, 50, 20));
        // The children are placed relative to the group, and the group just encloses them: Y ends
        // at 150 + 100 = 250 across and 100 + 50 = 150 down, which is the group's size.
        auto g = groupObject("G", 100, 80, 250, 150);
        g->Children()->Add(textObject("X", 0, 0, 100, 50));
        g->Children()->Add(textObject("Y", 150, 100, 100, 50));
        p->Children()->Add(g);
        load(p);
        select({"G"});
    }
    // Joins the source type and the value, as in "3:" followed by a path, so that one string
    // comparison covers both. An object without a Url gives an empty string.
    QString urlOf(const pw::Ref<IWSObject>& o)
    {
        const pw::Ref<sheetcraft::Url> u = o->Url();
        return u ? QStringLiteral("%1:%2").arg(u->SourceType()).arg(u->value()) : QString();
    }
};

}  // namespace

// Saves once without marks and once with them. Both passes must write the same kind of page and
// link G to it; only the marked one leaves an undo record and writes to the sources' Templete.
TEST_F(ComponentSave, TheGroupBecomesAComponentPageAndAnInstanceOfIt)
{
    for (const bool mark : {false, true}) {
        SCOPED_TRACE(mark);
        loadGroup();
        // Starts from an unchanged page, so that the IsChanged check further down can only be met
        // by the save itself.
        page->LetIsChanged(false);
        newFiles.clear();
        // The bool is formatted as a number, which gives "Part 0.pg" and "Part 1.pg". The passes
        // therefore never write over each other's file.
        const QString file = dir.filePath(QStringLiteral("Part %1.pg").arg(mark));
        ui->ResolveSaveAsComponent(file, mark);
        const pw::Ref<Page> saved = modCreator::ReadPageFile(file, false);
        ASSERT_TRUE(saved);
        // The caption comes from the file name without its extension.
        EXPECT_EQ(saved->Caption(), QStringLiteral("Part %1").arg(mark));
        EXPECT_EQ(saved->BackColor(), -1);
        EXPECT_EQ(QStringLiteral("%1x%2").arg(saved->Width()).arg(saved->Height()), "250x150");
        ASSERT_EQ(saved->Children()->Count(), 2);
        const auto x = saved->Children()->Item(0), y = saved->Children()->Item(1);
        // Y keeps its place within the group. Had the page position been saved instead, it would
        // read 250,180, from 100 + 150 and 80 + 100.
        EXPECT_EQ(QStringLiteral("%1,%2").arg(y->Left()).arg(y->Top()), "150,100");
        EXPECT_NE(x->GUID(), "{X}");  // copies
        const auto g = object("G");
        // The group on the open page now refers to the new file with source type 3, and its
        // Templete holds the GUID of the saved page.
        EXPECT_EQ(urlOf(g), QStringLiteral("3:") + file);
        EXPECT_EQ(g->Templete(), saved->GUID());
        EXPECT_TRUE(page->IsChanged());
        EXPECT_EQ(newFiles, QStringList{file});
        // Without marks G is still linked and the page still counts as changed, but nothing can be
        // undone and the texts inside stay as they were.
        if (!mark) {
            EXPECT_EQ(list->Count(), 0);
            EXPECT_EQ(object("X")->Templete(), "");
        } else {
            // One record covers the whole save, so the single UnDo below has to take back G's Url,
            // G's Templete and the Templete of X together.
            ASSERT_EQ(list->Count(), 1);
            EXPECT_EQ(last()->GetType(), qoURWsObjPropChanges);
            EXPECT_EQ(object("X")->Templete(), x->GUID());  // each source names its copy
            for (const auto& copy : {x, y}) {
                // Looks at the copies in the saved file, not at the sources: they carry 7 in
                // TagLockMode while their LockMode is 0.
                EXPECT_EQ(copy->TagLockMode(), 7);
                EXPECT_EQ(copy->LockMode(), 0);
            }
            ui->UnDo();
            // Compares with a newly made group, so the test doesn't have to spell out what an
            // unlinked Url looks like.
            EXPECT_EQ(urlOf(object("G")), urlOf(groupObject("fresh")));
            EXPECT_EQ(object("G")->Templete(), "");
            EXPECT_EQ(object("X")->Templete(), "");
        }
        // The fixture's destructor destroys just the designer that is current at the end, so this
        // one has to be destroyed before it is replaced.
        ui->Destroy();
        // The next pass gets an empty list of its own, made inside the call and kept in the
        // fixture, so its count starts from 0 again.
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list = pw::makeRef<UnDoReDoList>()));
    }
    // Besides the two component files no other visible file may remain, such as one used on the
    // way to the final name.
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(left, (QStringList{"Part 0.pg", "Part 1.pg"}));
}

// The marks are requested here, so the check is that a save which fails at the file leaves neither
// links, record, event nor changed flag behind.
TEST_F(ComponentSave, AFailedWriteTakesTheMarksBack)
{
    loadGroup();
    page->LetIsChanged(false);
    const QString target = dir.filePath("taken.pg");
    ASSERT_TRUE(QDir().mkpath(target));  // a folder stands where the file would go
    const QString urlBefore = urlOf(object("G"));
    ui->ResolveSaveAsComponent(target, true);
    EXPECT_EQ(dialogs->shown, QStringList{QStringLiteral("提示|目标文件禁止写访问，覆盖失败！")});
    EXPECT_EQ(object("G")->Templete(), "");
    EXPECT_EQ(urlOf(object("G")), urlBefore);
    EXPECT_EQ(object("X")->Templete(), "");
    EXPECT_EQ(object("Y")->Templete(), "");
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(page->IsChanged());
    EXPECT_TRUE(newFiles.isEmpty());
    // The folder must survive too: the failed save may not remove or replace what stood at the
    // target.
    EXPECT_TRUE(QFileInfo(target).isDir());
}

// Permission bits don't hold back root, so the save runs in an unprivileged child process, and the
// checks on its result have to be made there as well.
TEST_F(ComponentSave, AReadOnlyFolderShowsTheMessageAndChangesNothing)
{
    const QByteArray folder = QFile::encodeName(dir.path());
    for (const bool mark : {false, true}) {
        SCOPED_TRACE(mark);
        loadGroup();
        page->LetIsChanged(false);
        const QString target = dir.filePath(QStringLiteral("part.pg"));
        // Mode 0555 lets the folder be entered and listed but allows no new entry in it.
        ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
        // Each check that fails in the child sets its bit of the exit code.
        const int failed = asUnprivilegedChild([&] {
            const QString urlBefore = urlOf(object("G"));
            ui->ResolveSaveAsComponent(target, mark);
            // Expectations that fail in the child would not be counted by the parent, so the
            // result travels as a number. For example, 10 is 2 + 8: G was changed and a record was
            // left. All six bits add up to 63, which fits an exit code.
            int bits = 0;
            if (dialogs->shown != QStringList{QStringLiteral("提示|目标文件禁止写访问，覆盖失败！")}) bits |= 1;
            if (urlOf(object("G")) != urlBefore || !object("G")->Templete().isEmpty()) bits |= 2;
            if (!object("X")->Templete().isEmpty() || !object("Y")->Templete().isEmpty()) bits |= 4;
            if (list->Count() != 0) bits |= 8;
            if (page->IsChanged()) bits |= 16;
            if (!newFiles.isEmpty()) bits |= 32;
            return bits;
        });
        ::chmod(folder.constData(), 0700);
        EXPECT_EQ(failed, 0);
        // Hidden entries are listed as well, so a temporary file left by the failed write would be
        // found.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        // The parent's designer, which the child copied, is as it was too.
        EXPECT_EQ(list->Count(), 0);
        // The box was recorded in the child's copy of the list, so the parent's stays empty. That
        // is also why the second pass can again expect exactly one box.
        EXPECT_TRUE(dialogs->shown.isEmpty());
        ui->Destroy();
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list = pw::makeRef<UnDoReDoList>()));
    }
}

// Four saves are compared: s0 before the component save, s1 after it, s2 after undo and s3 after
// redo. So s2 must equal s0, and s3 must equal s1.
TEST_F(ComponentSave, UndoAndRedoOfAMarkedSaveSaveTheSameFilesAsBeforeAndAfter)
{
    loadGroup();
    const auto at = [this](int i) { return dir.filePath(QStringLiteral("s%1.pg").arg(i)); };
    ASSERT_TRUE(ui->SaveAs(at(0), true));
    ui->ResolveSaveAsComponent(dir.filePath(QStringLiteral("part.pg")), true);
    // A single record means that one UnDo and one ReDo cover the whole step.
    ASSERT_EQ(list->Count(), 1);
    ASSERT_TRUE(ui->SaveAs(at(1), true));
    ui->UnDo();
    ASSERT_TRUE(ui->SaveAs(at(2), true));
    ui->ReDo();
    ASSERT_TRUE(ui->SaveAs(at(3), true));
    expectSameSavedFiles(at(2), at(0));
    expectSameSavedFiles(at(3), at(1));
    // The marks are in the page file: the group names the component file.
    const auto marked = modCreator::ReadPageFile(at(1), false);
    ASSERT_TRUE(marked);
    EXPECT_TRUE(pgtool::pageDump(marked).contains(pgtool::quoted(dir.filePath(QStringLiteral("part.pg")))));
    // Shows that the edit did alter the saved page; without it the two comparisons above would
    // also pass for a save that marked nothing.
    EXPECT_FALSE(savedItems(at(1))[3].bytes == savedItems(at(0))[3].bytes);
}

// A is a text, so the call must end without a file, a record or a NewFile event, even with marks
// requested.
TEST_F(ComponentSave, OnlyASelectedGroupIsSaved)
{
    loadGroup();
    select({"A"});
    const QString file = dir.filePath("text.pg");
    ui->ResolveSaveAsComponent(file, true);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(newFiles.isEmpty());
}
