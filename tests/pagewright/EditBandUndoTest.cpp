// The edit band's undo and redo buttons: the shared undo list keeps them
// current, the selected tab refits them, and a click runs the list through
// the selected editable page's designer.

#include "ShellFixture.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/UnDoReDoList.h"

#include "platform/Error.h"
#include "platform/widgets/CommandBar.h"

using namespace shelltest;

namespace {

// A command recorded in a page window's designer; it logs what it is asked.
struct LoggedShellCommand : sheetcraft::IUnDoReDo {
    pw::Ref<sheetcraft::IUnDoReDoDesigner> designer;
    QString name;
    QStringList* log;
    bool fails = false;
    LoggedShellCommand(pw::Ref<sheetcraft::IUnDoReDoDesigner> d, QString n, QStringList* l)
        : designer(std::move(d)), name(std::move(n)), log(l)
    {
    }
    pw::Ref<sheetcraft::IUnDoReDoDesigner> UI() override { return designer; }
    void DoIt(bool bUnDo) override
    {
        *log << (bUnDo ? QStringLiteral("undo ") : QStringLiteral("redo ")) + name;
        if (fails) pw::raise(5, QStringLiteral("LoggedShellCommand"), QStringLiteral("cannot move it back"));
    }
    int32_t LeftPos() override { return -1; }  // no scrolling
    int32_t TopPos() override { return 0; }
    QString UnDoTip() override { return QStringLiteral("撤销 ") + name; }
    QString ReDoTip() override { return QStringLiteral("重做 ") + name; }
    int32_t GetType() override { return sheetcraft::qoURUserDragDrop; }
};

struct EditBandUndo : ::testing::Test {
    ShellFixture f;
    QStringList log;
    frmMain* main = nullptr;

    void SetUp() override
    {
        sheetcraft::uiStatic()->UnDoReDoList()->Clear();
        main = &f.load();
    }
    void TearDown() override { sheetcraft::uiStatic()->UnDoReDoList()->Clear(); }

    pw::widgets::Tool* tool(const char* band, const char* name) { return main->Ab().band(band)->tool(name); }
    pw::widgets::Tool* undo() { return tool("tbEdit", "btnEUnDo"); }
    pw::widgets::Tool* redo() { return tool("tbEdit", "btnEReDo"); }
    frmPageViewer* open(const QString& caption, bool edit)
    {
        frmPageViewer* viewer = main->ShowPage(ShellFixture::page(caption), edit, true);
        EXPECT_TRUE(ShellFixture::loaded(viewer));
        return viewer;
    }
    pw::Ref<LoggedShellCommand> record(frmPageViewer* viewer, const QString& name)
    {
        auto command = pw::makeRef<LoggedShellCommand>(
            pw::refCast<sheetcraft::IUnDoReDoDesigner>(viewer->UserInterface()), name, &log);
        sheetcraft::uiStatic()->UnDoReDoList()->Add(command);
        return command;
    }
};

}  // namespace

TEST_F(EditBandUndo, TheListKeepsTheEditBandsButtonsAndTipsCurrent)
{
    frmPageViewer* viewer = open("P", true);
    EXPECT_FALSE(undo()->action()->isEnabled());
    EXPECT_FALSE(redo()->action()->isEnabled());
    record(viewer, "移动");
    EXPECT_TRUE(undo()->action()->isEnabled());
    EXPECT_EQ(undo()->action()->toolTip(), QStringLiteral("撤销 移动"));
    EXPECT_FALSE(redo()->action()->isEnabled());
    // The list speaks to the edit band's placements only.
    EXPECT_FALSE(tool("popEdit", "btnEUnDo")->action()->isEnabled());
}

TEST_F(EditBandUndo, ClicksUndoAndRedoThroughTheSelectedDesigner)
{
    frmPageViewer* viewer = open("P", true);
    record(viewer, "移动");
    undo()->action()->trigger();
    EXPECT_EQ(log, QStringList{"undo 移动"});
    EXPECT_FALSE(undo()->action()->isEnabled());
    EXPECT_TRUE(redo()->action()->isEnabled());
    EXPECT_EQ(redo()->action()->toolTip(), QStringLiteral("重做 移动"));
    redo()->action()->trigger();
    EXPECT_EQ(log, (QStringList{"undo 移动", "redo 移动"}));
    EXPECT_TRUE(undo()->action()->isEnabled());
    EXPECT_FALSE(redo()->action()->isEnabled());
}

TEST_F(EditBandUndo, AViewedPageOrNoPageRunsNothing)
{
    // No tab at all.
    undo()->action()->setEnabled(true);
    undo()->action()->trigger();
    EXPECT_TRUE(log.isEmpty());
    frmPageViewer* editing = open("Edited", true);
    record(editing, "移动");
    open("Viewed", false);
    undo()->action()->trigger();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(sheetcraft::uiStatic()->UnDoReDoList()->Index(), 0);
}

TEST_F(EditBandUndo, SelectingAnEditableTabFitsTheButtonsToTheList)
{
    frmPageViewer* editing = open("Edited", true);
    record(editing, "移动");
    sheetcraft::uiStatic()->UnDoReDoList()->DoIt(true);
    open("Viewed", false);
    // Something else set them wrongly while the view was selected.
    undo()->setEnabled(true);
    redo()->setEnabled(false);
    main->tabWorkArea().at(0)->setSelected(true);
    ASSERT_EQ(main->SelectedPageWindow(), editing);
    EXPECT_FALSE(undo()->action()->isEnabled());
    EXPECT_TRUE(redo()->action()->isEnabled());
}

TEST_F(EditBandUndo, AFailingCommandIsReportedAndLeavesTheListWhereItWas)
{
    frmPageViewer* viewer = open("P", true);
    record(viewer, "移动")->fails = true;
    undo()->action()->trigger();
    EXPECT_EQ(log, QStringList{"undo 移动"});
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, QStringLiteral("cannot move it back"));
    EXPECT_EQ(f.shown->messages[0].icon, dialogs::Icon::Critical);
    EXPECT_EQ(sheetcraft::uiStatic()->UnDoReDoList()->Index(), 0);
    EXPECT_TRUE(undo()->action()->isEnabled());
}
