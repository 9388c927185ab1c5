// The command bar: placements, clicks, focus reports, drop-downs, pop-up
// requests and building bands in code.

#include "platform/widgets/CommandBar.h"

#include "WidgetApp.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace pw::widgets;

namespace {

struct BarFixture {
    testsupport::ScopedWidgetApp app;
    QMainWindow window;
    CommandBar* bar = new CommandBar(&window);

    BarFixture()
    {
        int id = 1;
        for (const char* name :
             {"btnFSave", "btnFOpen", "btnFmObjectX", "btnFmBringFront", "btnFmBringFront1", "miFile"})
            bar->addTool(id++, name);
        bar->tool("btnFmObjectX")->setCaption("坐标X");
        bar->addBand("popFile", "popFile", BandKind::Popup);
        bar->addBand("tbStandard", "标准", BandKind::Docked);
        bar->addBand("popBringFront", "popBringFront", BandKind::Popup);
        bar->band("popFile")->insertTool("btnFOpen");
        bar->band("popFile")->insertTool("btnFSave");
        bar->band("tbStandard")->insertTool("btnFOpen");
        bar->band("tbStandard")->insertTool("btnFSave");
        bar->band("popBringFront")->insertTool("btnFmBringFront1");
    }
};

}  // namespace

TEST(CommandBarTest, AClickOnAnyPlacementReportsTheToolsName)
{
    BarFixture f;
    QSignalSpy clicks(f.bar, &CommandBar::toolClicked);
    f.bar->band("popFile")->tool("btnFSave")->action()->trigger();
    f.bar->band("tbStandard")->tool("btnFSave")->action()->trigger();
    f.bar->band("tbStandard")->tool("btnFOpen")->action()->trigger();
    ASSERT_EQ(clicks.count(), 3);
    EXPECT_EQ(clicks[0][0].toString(), "btnFSave");
    EXPECT_EQ(clicks[1][0].toString(), "btnFSave");
    EXPECT_EQ(clicks[2][0].toString(), "btnFOpen");
}

TEST(CommandBarTest, APlacementKeepsItsOwnVisibilityAndTheBarChangesEvery)
{
    BarFixture f;
    Tool* onMenu = f.bar->band("popFile")->tool("btnFSave");
    Tool* onBand = f.bar->band("tbStandard")->tool("btnFSave");
    onMenu->setVisible(false);
    EXPECT_FALSE(onMenu->action()->isVisible());
    EXPECT_TRUE(onBand->action()->isVisible());
    onBand->setVisible(false);
    onMenu->setVisible(true);
    EXPECT_TRUE(onMenu->action()->isVisible());
    EXPECT_FALSE(onBand->action()->isVisible());
    // Through the bar: every placement and the definition.
    f.bar->setToolEnabled("btnFSave", false);
    EXPECT_FALSE(onMenu->action()->isEnabled());
    EXPECT_FALSE(onBand->action()->isEnabled());
    EXPECT_FALSE(f.bar->tool("btnFSave")->data().enabled);
    f.bar->setToolCaption("btnFSave", "保存(&S)");
    EXPECT_EQ(onMenu->action()->text(), "保存(&S)");
    EXPECT_EQ(onBand->action()->text(), "保存(&S)");
}

TEST(CommandBarTest, EditFieldsReportFocusInAndOutWithTheirText)
{
    BarFixture f;
    ToolData edit;
    edit.id = 50;
    edit.name = "btnFmObjectY";
    edit.kind = ToolKind::Edit;
    f.bar->addTool(edit);
    Tool* placed = f.bar->band("tbStandard")->insertTool("btnFmObjectY");
    placed->setText("12");
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy in(f.bar, &CommandBar::toolFocusIn), out(f.bar, &CommandBar::toolFocusOut);
    auto* field = qobject_cast<QLineEdit*>(placed->control());
    ASSERT_NE(field, nullptr);
    QFocusEvent focusIn(QEvent::FocusIn), focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(field, &focusIn);
    field->setText("34");
    QCoreApplication::sendEvent(field, &focusOut);
    ASSERT_EQ(in.count(), 1);
    ASSERT_EQ(out.count(), 1);
    EXPECT_EQ(in[0][0].toString(), "btnFmObjectY");
    EXPECT_EQ(in[0][1].toString(), "12");
    EXPECT_EQ(out[0][1].toString(), "34");
}

TEST(CommandBarTest, ControlTypeOneGivesADropDownOfItsBandAndBack)
{
    BarFixture f;
    Tool* front = f.bar->band("tbStandard")->insertTool("btnFmBringFront");
    f.window.show();
    front->setDropDownBand("popBringFront");
    EXPECT_EQ(front->action()->menu(), nullptr);
    front->setControlType(1);
    EXPECT_EQ(front->action()->menu(), f.bar->band("popBringFront")->menu());
    auto* button = qobject_cast<QToolButton*>(f.bar->band("tbStandard")->toolBar()->widgetForAction(front->action()));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    front->setControlType(0);
    EXPECT_EQ(front->action()->menu(), nullptr);
    EXPECT_NE(button->popupMode(), QToolButton::MenuButtonPopup);
}

TEST(CommandBarTest, APopUpRequestByNameIsASignalThatNeverBlocks)
{
    BarFixture f;
    QSignalSpy asked(f.bar, &CommandBar::popupRequested);
    f.bar->popupBand("popFile", QPoint(10, 20));
    f.bar->popupBand("tbStandard");  // not a pop-up
    f.bar->popupBand("nothing");
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toString(), "popFile");
    EXPECT_EQ(asked[0][1].toPoint(), QPoint(10, 20));
    EXPECT_FALSE(f.bar->band("popFile")->menu()->isVisible());
}

TEST(CommandBarTest, BandsAndToolsAreBuiltAndClearedInCode)
{
    BarFixture f;
    Band* band = f.bar->addBand("tbFormat", "格式", BandKind::Docked);
    EXPECT_EQ(f.bar->addBand("tbFormat", "x", BandKind::Popup), band);
    f.bar->addTool(70, "btnFmBold");
    f.bar->addTool(71, "btnFmItalic");
    EXPECT_EQ(band->insertTool("missing"), nullptr);
    band->insertTool("btnFmBold");
    band->insertTool("btnFmItalic", 0);
    band->insertTool("btnFmBold");  // the same tool twice in one band
    ASSERT_EQ(band->tools().size(), 3u);
    EXPECT_EQ(band->tools()[0]->name(), "btnFmItalic");
    EXPECT_EQ(band->tools()[1]->name(), "btnFmBold");
    EXPECT_EQ(band->tools()[2]->name(), "btnFmBold");
    const QList<QAction*> actions = band->toolBar()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->objectName(), "btnFmItalic");
    EXPECT_EQ(f.bar->placements("btnFmBold").size(), 2u);
    // A band above a client widget.
    QWidget client;
    auto* layout = new QVBoxLayout(&client);
    layout->addWidget(new QWidget);
    band->placeAbove(&client);
    EXPECT_EQ(layout->itemAt(0)->widget(), band->toolBar());
    f.bar->clear();
    EXPECT_TRUE(f.bar->bands().empty());
    EXPECT_EQ(f.bar->tool("btnFmBold"), nullptr);
    EXPECT_TRUE(f.window.findChildren<QToolBar*>().isEmpty());
}

TEST(CommandBarTest, AMenuToolOpensItsSubBandAfterTheLayoutCall)
{
    BarFixture f;
    Band* menuBar = f.bar->addBand("mnu", "带区6", BandKind::MenuBar);
    Tool* file = menuBar->insertTool("miFile");
    file->setSubBand("popFile");
    f.bar->recalcLayout();
    EXPECT_EQ(file->action()->menu(), f.bar->band("popFile")->menu());
    EXPECT_EQ(f.window.menuBar(), menuBar->menuBar());
}

// Laying out a tool band measures every caption on it; a band hidden before
// its window first shows is never laid out (no tool of it is ever sized), and
// shown later it has its tools as they were set.
TEST(CommandBarTest, ABandHiddenBeforeTheWindowShowsIsNeverLaidOut)
{
    BarFixture f;
    f.bar->addBand("tbEdit", "带区20", BandKind::Docked);
    f.bar->band("tbEdit")->insertTool("btnFmObjectX");
    f.bar->band("tbEdit")->insertTool("btnFSave");
    f.bar->setToolEnabled("btnFSave", false);
    f.bar->recalcLayout();
    QToolBar* standard = f.bar->band("tbStandard")->toolBar();
    QToolBar* edit = f.bar->band("tbEdit")->toolBar();
    const auto laidOut = [](QToolBar* band) {
        for (QToolButton* tool : band->findChildren<QToolButton*>())
            if (tool->testAttribute(Qt::WA_Resized)) return true;
        return false;
    };
    EXPECT_FALSE(laidOut(standard)) << "laid out before its window shows";

    f.bar->band("tbEdit")->setVisible(false);
    f.window.resize(800, 600);
    f.window.show();
    QApplication::processEvents();
    EXPECT_TRUE(standard->isVisible());
    EXPECT_TRUE(laidOut(standard));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(laidOut(edit));
    f.bar->recalcLayout();
    // A render sends every child its pending resize, hidden or not.
    f.window.grab();
    EXPECT_FALSE(laidOut(edit));

    f.bar->band("tbEdit")->setVisible(true);
    f.bar->recalcLayout();
    QApplication::processEvents();
    ASSERT_TRUE(edit->isVisible());
    auto* save = qobject_cast<QToolButton*>(edit->widgetForAction(f.bar->band("tbEdit")->tool("btnFSave")->action()));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isVisible());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->text(), "btnFSave");
    EXPECT_GT(save->width(), 0);
}

// A band hidden and shown again before its window shows appears with it.
TEST(CommandBarTest, ABandShownAgainBeforeTheWindowShowsAppearsWithIt)
{
    BarFixture f;
    f.bar->band("tbStandard")->setVisible(false);
    f.bar->band("tbStandard")->setVisible(true);
    f.window.show();
    QApplication::processEvents();
    EXPECT_TRUE(f.bar->band("tbStandard")->toolBar()->isVisible());
}
