// Opening and showing pages in the main window: reuse, captions and modes,
// passwords, new pages, the fitted bands and the tab close.

#include "ShellFixture.h"

#include "pagewright/shell/Seams.h"

#include "platform/widgets/CommandBar.h"
#include "platform/widgets/KeyedTabStrip.h"

#include <QToolBar>
#include <QToolButton>

using namespace shelltest;
using pw::widgets::KeyedTab;

namespace {

// Gives -1 for a tab that holds no page window, so a comparison with an expected mode fails
// cleanly instead of using a null viewer.
int32_t modeOf(KeyedTab* tab)
{
    frmPageViewer* viewer = frmMain::pageWindowOf(tab);
    return viewer ? viewer->EditMode() : -1;
}

}  // namespace

// A page opens for design when either the caller asks for editing or the default open mode is
// edit. A design page is keyed by its own GUID, so a second design open selects the tab already
// there. A view open gets a new tab with a key of its own, even beside a design tab of the same
// page.
TEST(OpeningPagesTest, TheReuseMatrixGivesTheSelectionKeyCaptionAndMode)
{
    // The first three fields are the conditions, the rest the outcome. For example, a view open
    // under the view default with a design tab present gives two tabs, a new selection, a key that
    // is not the page's GUID and the plain caption "P".
    struct Case {
        bool edit;
        int32_t defaultMode;
        bool tabExists;
        int tabsAfter;
        bool sameTab;
        bool keyIsGuid;
        const char* caption;
        int32_t mode;
    } cases[] = {
        {true, sheetcraft::qoPFDOpenView, true, 1, true, true, "P(设计)", sheetcraft::qoEdit},
        {true, sheetcraft::qoPFDOpenView, false, 1, false, true, "P(设计)", sheetcraft::qoEdit},
        {false, sheetcraft::qoPFDOpenEdit, true, 1, true, true, "P(设计)", sheetcraft::qoEdit},
        {false, sheetcraft::qoPFDOpenEdit, false, 1, false, true, "P(设计)", sheetcraft::qoEdit},
        {false, sheetcraft::qoPFDOpenView, true, 2, false, false, "P", sheetcraft::qoView},
        {false, sheetcraft::qoPFDOpenView, false, 1, false, false, "P", sheetcraft::qoView},
    };
    for (const Case& c : cases) {
        ShellFixture f;
        frmMain& main = f.load();
        const QString path = f.write("p.pg", ShellFixture::page("P"));
        KeyedTab* existing = nullptr;
        if (c.tabExists) {
            // The earlier tab is opened for editing and before the row's default mode is set, so
            // it is a design tab keyed by the page's GUID in each row that has one.
            ASSERT_TRUE(ShellFixture::loaded(main.OpenPageFile(path, true)));
            existing = main.GetWin("{page-P}");
            ASSERT_NE(existing, nullptr);
        }
        sheetcraft::uiStatic()->LetPgFileDefaultOpenMode(c.defaultMode);
        frmPageViewer* viewer = main.OpenPageFile(path, c.edit);
        ASSERT_NE(viewer, nullptr);
        ShellFixture::loaded(viewer);
        KeyedTab* selected = main.tabWorkArea().selected();
        ASSERT_NE(selected, nullptr);
        const QString what = QStringLiteral("edit %1 mode %2 tab %3").arg(c.edit).arg(c.defaultMode).arg(c.tabExists);
        EXPECT_EQ(main.tabWorkArea().count(), c.tabsAfter) << what.toStdString();
        EXPECT_EQ(selected == existing, c.sameTab) << what.toStdString();
        EXPECT_EQ(selected->key() == "{page-P}", c.keyIsGuid) << what.toStdString();
        // A generated key has the length of a GUID in braces, 36 + 2 = 38 characters. The test
        // page's own "{page-P}" has 8, so the two cannot be confused.
        if (!c.keyIsGuid) EXPECT_EQ(selected->key().size(), 38) << what.toStdString();
        EXPECT_EQ(selected->caption(), QString::fromUtf8(c.caption)) << what.toStdString();
        EXPECT_EQ(modeOf(selected), c.mode) << what.toStdString();
        EXPECT_TRUE(selected->booleanOption());
        // The default open mode lives in a shared object and not in this window, so it would carry
        // over into the next row or test unless it is put back.
        sheetcraft::uiStatic()->LetPgFileDefaultOpenMode(sheetcraft::qoPFDOpenView);
    }
}

// View opens do not look for an existing tab: the same file twice gives two tabs that differ in
// their keys and not in their captions.
TEST(OpeningPagesTest, TwoViewOpensGiveTwoTabsWithTheSameCaption)
{
    ShellFixture f;
    frmMain& main = f.load();
    const QString path = f.write("p.pg", ShellFixture::page("Twice"));
    ShellFixture::loaded(main.OpenPageFile(path, false));
    ShellFixture::loaded(main.OpenPageFile(path, false));
    ASSERT_EQ(main.tabWorkArea().count(), 2);
    EXPECT_EQ(main.tabWorkArea().at(0)->caption(), "Twice");
    EXPECT_EQ(main.tabWorkArea().at(1)->caption(), "Twice");
    EXPECT_NE(main.tabWorkArea().at(0)->key(), main.tabWorkArea().at(1)->key());
}

// The page's password is "Secret", and any mix of upper and lower case opens it. A wrong text, an
// empty one and no answer at all are refused alike, with one warning and no tab.
TEST(OpeningPagesTest, APasswordIsAskedMaskedOnceAndComparedWithoutCase)
{
    struct Case {
        std::optional<QString> answer;
        bool opens;
    } cases[] = {{QString("SECRET"), true},
                 {QString("secret"), true},
                 {QString("wrong"), false},
                 {QString(), false},
                 {std::nullopt, false}};
    for (const Case& c : cases) {
        ShellFixture f;
        frmMain& main = f.load();
        const QString path = f.write("locked.pg", ShellFixture::page("Locked", "Secret"));
        f.shown->inputAnswers.push_back(c.answer);
        frmPageViewer* viewer = main.OpenPageFile(path, false);
        // One input in each row, the wrong ones included: a refused answer is not followed by a
        // second try.
        ASSERT_EQ(f.shown->inputs.size(), 1u);
        EXPECT_EQ(f.shown->inputs[0].prompt, "该页面需要密码才能访问，请输入密码");
        EXPECT_EQ(f.shown->inputs[0].title, "输入密码");
        EXPECT_TRUE(f.shown->inputs[0].masked);
        EXPECT_EQ(viewer != nullptr, c.opens);
        EXPECT_EQ(main.tabWorkArea().count(), c.opens ? 1 : 0);
        if (!c.opens) {
            ASSERT_EQ(f.shown->messages.size(), 1u);
            EXPECT_EQ(f.shown->messages[0].text, "密码不正确，拒绝访问！");
            EXPECT_EQ(f.shown->messages[0].title, "警告");
            EXPECT_EQ(f.shown->messages[0].icon, dialogs::Icon::Critical);
        }
    }
}

// The answer is typed as "secret", but the page must go on holding "Secret", the spelling it was
// saved with.
TEST(OpeningPagesTest, PageKeepsItsPasswordAfterACorrectAnswer)
{
    // A page opened after its password was given must still carry it, so a
    // design open saves it again.
    ShellFixture f;
    frmMain& main = f.load();
    const QString path = f.write("locked.pg", ShellFixture::page("Locked", "Secret"));
    f.shown->inputAnswers.push_back(QString("secret"));
    frmPageViewer* viewer = main.OpenPageFile(path, false);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    EXPECT_EQ(viewer->LoadedPage()->PassWord(), "Secret");
}

// No answer is queued, because opening for editing must reach the page without a prompt.
TEST(OpeningPagesTest, AnOpenForEditingAsksNoPassword)
{
    ShellFixture f;
    frmMain& main = f.load();
    const QString path = f.write("locked.pg", ShellFixture::page("Locked", "Secret"));
    EXPECT_TRUE(ShellFixture::loaded(main.OpenPageFile(path, true)));
    EXPECT_TRUE(f.shown->inputs.empty());
}

namespace {

// Takes the place of the new page dialog and shows no window. It hands back a prepared answer and
// raises a counter when built, so a test can tell how many dialogs were made. The counter belongs
// to the test and must outlive each dialog's construction.
class ScriptedNewPage : public pagewright::shell::NewPageDialog {
public:
    explicit ScriptedNewPage(pagewright::shell::NewPageAnswer answer, int* made) : answer_(std::move(answer))
    {
        ++*made;
    }
    // Expects the project variant in new mode: both ways of asking for a new page used in these
    // tests lead to a dialog for a project, not for a single page.
    void Init(bool isNew, const QString&, const QString&, int32_t, int32_t, int32_t, bool isPage) override
    {
        EXPECT_TRUE(isNew);
        EXPECT_FALSE(isPage);
    }
    pagewright::shell::NewPageAnswer Output() override { return answer_; }

private:
    pagewright::shell::NewPageAnswer answer_;
};

}  // namespace

// Both requests are made back to back, before the event loop runs, and must end in one dialog. Its
// answer then decides: width 0 means cancelled and gives no tab, a project file of the same name
// stops the work with a message, and otherwise a tab opens.
TEST(OpeningPagesTest, NewPageRequestsWithin100MsGiveOneDialogAndItsAnswerDecides)
{
    struct Case {
        int32_t width;
        bool projectExists;
        int tabs;
        const char* message;
    } cases[] = {{0, false, 0, nullptr}, {400, true, 0, "该项目文件已存在！新建不成功！"}, {400, false, 1, nullptr}};
    for (const Case& c : cases) {
        ShellFixture f;
        frmMain& main = f.load();
        int made = 0;
        // The maker refers to this round's case and counter, so it is cleared at the end of the
        // round, before they go out of scope.
        pagewright::shell::setNewPageDialogMaker([&] {
            return std::make_unique<ScriptedNewPage>(
                pagewright::shell::NewPageAnswer{"Fresh", "memo", c.width, 300, 0x00FF00}, &made);
        });
        // The clash is looked for by file name: caption "Fresh" becomes Fresh.prj in the project
        // folder under the shell's root. An empty file is enough to cause the refusal.
        if (c.projectExists) {
            QDir().mkpath(f.root.filePath("Users/触摸查询项目"));
            QFile project(f.root.filePath("Users/触摸查询项目/Fresh.prj"));
            ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        }
        main.StartNewPage();
        main.NewPage();
        ShellFixture::waitFor([&] { return made > 0; });
        // The condition cannot come true, so this simply lets 250 ms of events pass, well beyond
        // the 100 ms window. A second dialog would be made in that time and counted.
        ShellFixture::waitFor([] { return false; }, 250);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(main.tabWorkArea().count(), c.tabs);
        if (c.message) {
            ASSERT_EQ(f.shown->messages.size(), 1u);
            EXPECT_EQ(f.shown->messages[0].text, QString::fromUtf8(c.message));
        }
        if (c.tabs == 1) {
            KeyedTab* tab = main.tabWorkArea().selected();
            EXPECT_EQ(tab->caption(), "Fresh");
            frmPageViewer* viewer = frmMain::pageWindowOf(tab);
            ASSERT_NE(viewer, nullptr);
            // A new page has a mode of its own, apart from edit, but like a design page it is
            // keyed by its GUID, so a later open for editing can find its tab.
            EXPECT_EQ(viewer->EditMode(), sheetcraft::qoNew);
            EXPECT_EQ(tab->key(), viewer->LoadedPage()->GUID());
            EXPECT_EQ(viewer->LoadedPage()->Memo(), "memo");
        }
        pagewright::shell::setNewPageDialogMaker(nullptr);
    }
}

// The menus, the two editing bands and the save commands follow one question, whether the selected
// page can be edited. The preview command stays visible throughout and names the mode it leads to:
// design while viewing, preview while designing. For a page from a server it is disabled.
TEST(OpeningPagesTest, TheSelectedTabFitsTheBandsAndTheFileMenu)
{
    struct Case {
        const char* what;
        bool edit;   // open for editing
        bool fresh;  // a new page
        int32_t providerMode;
        bool editable;
        const char* preview;
        bool previewEnabled;
    } cases[] = {
        {"view", false, false, 0, false, "设计", true},
        {"design", true, false, 0, true, "预览", true},
        {"new", false, true, 0, true, "预览", true},
        {"remote", false, false, sheetcraft::qoDataPvQoUrl, false, "设计", false},
    };
    for (const Case& c : cases) {
        ShellFixture f;
        frmMain& main = f.load();
        int made = 0;
        pagewright::shell::setNewPageDialogMaker([&] {
            return std::make_unique<ScriptedNewPage>(pagewright::shell::NewPageAnswer{"Fresh", "", 300, 200, 0}, &made);
        });
        // Three routes to a selected tab: a new page comes through the scripted dialog, which is
        // opened later and must be waited for, while the others are shown directly from a page in
        // memory, with no file involved.
        if (c.fresh) {
            main.StartNewPage();
            ASSERT_TRUE(ShellFixture::waitFor([&] { return main.tabWorkArea().count() == 1; }));
        } else {
            ASSERT_TRUE(ShellFixture::loaded(main.ShowPage(ShellFixture::page("P"), c.edit, true)));
            // A page fetched from the server (provider mode 1) comes with the
            // remote page work; the bands are fitted to its mode directly.
            if (c.providerMode != 0) main.ShowEditBands(true, false, c.providerMode);
        }
        pw::widgets::CommandBar& bar = main.Ab();
        const auto visible = [&](const char* band, const char* tool) {
            return bar.band(band)->tool(tool)->action()->isVisible();
        };
        EXPECT_EQ(visible("mnu", "miEdit"), c.editable) << c.what;
        EXPECT_EQ(visible("mnu", "miInsert"), c.editable) << c.what;
        EXPECT_EQ(visible("mnu", "miFormat"), c.editable) << c.what;
        // Here the band itself is asked, not a tool in it: the editing bands are hidden whole,
        // while the menu and file bands stay and lose single entries.
        EXPECT_EQ(bar.band("tbEdit")->visible(), c.editable) << c.what;
        EXPECT_EQ(bar.band("tbFormat")->visible(), c.editable) << c.what;
        EXPECT_EQ(visible("popFile", "btnFSave"), c.editable) << c.what;
        EXPECT_EQ(visible("popFile", "btnFSaveAs"), c.editable) << c.what;
        EXPECT_EQ(visible("tbStandard", "btnFSave"), c.editable) << c.what;
        EXPECT_TRUE(visible("popFile", "btnFPreview")) << c.what;
        EXPECT_EQ(bar.band("popFile")->tool("btnFPreview")->action()->text(), QString::fromUtf8(c.preview)) << c.what;
        EXPECT_EQ(bar.band("popFile")->tool("btnFPreview")->action()->isEnabled(), c.previewEnabled) << c.what;
        // The position and size tools, their labels and the unit label have to be hidden one by
        // one for a page that cannot be edited, in addition to the band that holds them.
        if (!c.editable)
            for (const char* tool :
                 {"btnFmObjectX", "btnFmObjectY", "btnFmObjectXLb", "btnFmObjectYLb", "btnFmObjectWidthLb",
                  "btnFmObjectHeightLb", "btnFmObjectWidth", "btnFmObjectHeight", "btnFmObjectRectUnitLb"})
                EXPECT_FALSE(visible("tbFormat", tool)) << c.what << " " << tool;
        // The grid's tick is taken from the selected page's window, so the menu shows that page's
        // state and not one left by another tab.
        EXPECT_EQ(bar.band("popView")->tool("btnVDrawGrid")->action()->isChecked(),
                  main.SelectedPageWindow()->DrawGrid())
            << c.what;
        pagewright::shell::setNewPageDialogMaker(nullptr);
    }
}

// The close goes through the tab strip, and the answer to the save question decides whether the
// tab survives it. Yes alone does not close the tab: the save has to succeed first.
TEST(OpeningPagesTest, ATabCloseOfAChangedPageCanBeCancelled)
{
    // Yes, No and Cancel: Cancel keeps the tab, No closes it, Yes saves
    // (the save chooser cancelled here keeps it).
    struct Case {
        dialogs::Answer answer;
        bool kept;
    } cases[] = {{dialogs::Answer::Cancel, true}, {dialogs::Answer::No, false}, {dialogs::Answer::Yes, true}};
    for (const Case& c : cases) {
        ShellFixture f;
        frmMain& main = f.load();
        frmPageViewer* viewer = main.ShowPage(ShellFixture::page("Changed"), true, true);
        ASSERT_TRUE(ShellFixture::loaded(viewer));
        // Marks the page as changed without editing it, which is what makes the close ask at all.
        viewer->LoadedPage()->LetIsChanged(true);
        // Queued before the close, because the question is put and answered inside the call that
        // closes the tab.
        f.shown->answers.push_back(c.answer);
        const QString key = main.tabWorkArea().selected()->key();
        main.tabWorkArea().close(key);
        ASSERT_EQ(f.shown->messages.size(), 1u);
        EXPECT_EQ(f.shown->messages[0].text, "页面“Changed”：\n当前文件已经改变，是否保存!");
        EXPECT_EQ(f.shown->messages[0].title, "提示保存");
        EXPECT_EQ(f.shown->messages[0].buttons, dialogs::Buttons::YesNoCancel);
        EXPECT_EQ(main.tabWorkArea().contains(key), c.kept);
    }
}

// Closing the program asks about each changed page by its name, so that
// the answers cannot be mixed up.
TEST(OpeningPagesTest, TheSaveQuestionNamesThePageItAsksAbout)
{
    ShellFixture f;
    frmMain& main = f.load();
    for (const char* caption : {"首页", "第二页"}) {
        frmPageViewer* viewer = main.ShowPage(ShellFixture::page(QString::fromUtf8(caption)), true, true);
        ASSERT_TRUE(ShellFixture::loaded(viewer));
        viewer->LoadedPage()->LetIsChanged(true);
    }
    f.shown->answers = {dialogs::Answer::No, dialogs::Answer::No};
    main.OnToolClick(QStringLiteral("btnFExit"));
    EXPECT_EQ(f.ended, 1);
    QStringList asked;
    for (const MessageShown& m : f.shown->messages) {
        EXPECT_EQ(m.title, "提示保存");
        asked << m.text;
    }
    // The test does not fix the order in which the pages are asked about, so the texts are sorted.
    // Sorting goes by character code, which puts 第 before 首.
    asked.sort();
    EXPECT_EQ(asked, QStringList({"页面“第二页”：\n当前文件已经改变，是否保存!", "页面“首页”：\n当前文件已经改变，是否保存!"}));
}

// Two reasons not to ask: a design page without changes, and a page opened for viewing even though
// it is marked as changed, since a viewed page is not saved.
TEST(OpeningPagesTest, ATabCloseOfAnUnchangedOrViewedPageAsksNothing)
{
    ShellFixture f;
    frmMain& main = f.load();
    ASSERT_TRUE(ShellFixture::loaded(main.ShowPage(ShellFixture::page("Same"), true, true)));
    frmPageViewer* viewed = main.ShowPage(ShellFixture::page("Viewed"), false, true);
    ASSERT_TRUE(ShellFixture::loaded(viewed));
    viewed->LoadedPage()->LetIsChanged(true);
    while (main.tabWorkArea().count() > 0) main.tabWorkArea().close(main.tabWorkArea().at(0)->key());
    EXPECT_TRUE(f.shown->messages.empty());
}

// The folder of a chosen file is kept in the shell's shared values, and the next chooser is given
// it as its starting folder.
TEST(OpeningPagesTest, AnOpenChooserStartsInTheLastFolderAndRemembersIt)
{
    ShellFixture f;
    frmMain& main = f.load();
    const QString path = f.write("sub/p.pg", ShellFixture::page("Chosen"));
    f.shown->openResult.files = {path};
    main.ChooseAndOpenPage();
    ASSERT_EQ(f.shown->opens.size(), 1u);
    EXPECT_EQ(f.shown->opens[0].title, "打开文件");
    EXPECT_FALSE(f.shown->opens[0].multiSelect);
    EXPECT_EQ(pagewright::shell::values().lastFileFolder, QFileInfo(path).absolutePath());
    EXPECT_EQ(main.tabWorkArea().count(), 1);
    // An empty list is what a cancelled chooser returns: the second call asks, opens nothing and
    // leaves the one tab in place.
    f.shown->openResult.files.clear();
    main.ChooseAndOpenPage();
    EXPECT_EQ(f.shown->opens[1].folder, QFileInfo(path).absolutePath());
    EXPECT_EQ(main.tabWorkArea().count(), 1);
}

// A page named at start (by the 100 ms timer or the screenshot run) that
// opens in view mode hides the editing bands before the window first shows:
// they are never laid out. A design open later shows them with
// their tools as before; a start page that does not open leaves them shown.
TEST(OpeningPagesTest, EditingBandsAPageAtStartHidesAreNeverLaidOut)
{
    struct Case {
        const char* what;
        bool byTimer;
        bool fileExists;
        int32_t defaultMode;
        // Tells whether the bands show once the start page has been dealt with, not at the first
        // moment: with a missing file they are hidden at first and come back when the open fails.
        bool bandsShown;
    } cases[] = {
        {"timer, view", true, true, sheetcraft::qoPFDOpenView, false},
        {"screenshot, view", false, true, sheetcraft::qoPFDOpenView, false},
        {"timer, design", true, true, sheetcraft::qoPFDOpenEdit, true},
        {"timer, missing file", true, false, sheetcraft::qoPFDOpenView, true},
        {"screenshot, missing file", false, false, sheetcraft::qoPFDOpenView, true},
    };
    for (const Case& c : cases) {
        ShellFixture f;
        const QString path = c.fileExists ? f.write("p.pg", ShellFixture::page("P"))
                                          : QDir(f.root.path()).filePath("missing.pg");
        sheetcraft::uiStatic()->LetPgFileDefaultOpenMode(c.defaultMode);
        if (c.byTimer) {
            f.load(path);
        } else {
            f.window = std::make_unique<frmMain>(QString(), nullptr);
            // Has to come before Form_Load: the path is not passed to the constructor here, so
            // this is how the window learns that a page will follow and keeps the bands hidden on
            // its first show.
            f.window->expectCommandLinePage();
            f.window->Form_Load();
        }
        frmMain& main = *f.window;
        pw::widgets::CommandBar& bar = main.Ab();
        QToolBar* edit = bar.band("tbEdit")->toolBar();
        QToolBar* format = bar.band("tbFormat")->toolBar();
        // Checked before the page has opened, so it depends on the default mode alone: with the
        // view default the bands are held back even in the rows whose file turns out to be
        // missing.
        EXPECT_EQ(edit->isVisible(), c.defaultMode == sheetcraft::qoPFDOpenEdit) << c.what;
        // A start page ends in a tab or in a message, and a missing file gives only the message,
        // so waiting for the tab alone would run to the time limit. The screenshot route is called
        // directly instead of through the timer.
        if (c.byTimer)
            ShellFixture::waitFor([&] { return main.tabWorkArea().count() == 1 || !f.shown->messages.empty(); });
        else
            main.OpenCommandLineFile(path);
        ShellFixture::loaded(main.SelectedPageWindow());
        QApplication::processEvents();
        EXPECT_EQ(main.tabWorkArea().count(), c.fileExists ? 1 : 0) << c.what;
        EXPECT_EQ(bar.band("tbEdit")->visible(), c.bandsShown) << c.what;
        EXPECT_EQ(edit->isVisible(), c.bandsShown) << c.what;
        EXPECT_EQ(format->isVisible(), c.bandsShown) << c.what;
        // Bands that are shown have been laid out rightly, so the checks below do not apply to
        // them. The shared default mode is put back before the round is left early.
        if (c.bandsShown) {
            sheetcraft::uiStatic()->LetPgFileDefaultOpenMode(sheetcraft::qoPFDOpenView);
            continue;
        }
        // The screenshot renders the window, which sends every child its
        // pending resize; laying a band out sizes each of its tools.
        main.grab();
        for (QToolBar* band : {edit, format})
            for (QWidget* tool : band->findChildren<QToolButton*>())
                EXPECT_FALSE(tool->testAttribute(Qt::WA_Resized)) << c.what << " " << tool->objectName().toStdString();

        sheetcraft::uiStatic()->LetPgFileDefaultOpenMode(sheetcraft::qoPFDOpenView);
        // The edit flag alone asks for design here, as the default mode has just been set to view.
        ASSERT_TRUE(ShellFixture::loaded(main.OpenPageFile(path, true))) << c.what;
        QApplication::processEvents();
        ASSERT_TRUE(edit->isVisible()) << c.what;
        EXPECT_TRUE(format->isVisible()) << c.what;
        // Finds the button the tool bar made for a tool's action. It is null when the action has
        // no widget of that kind in the bar, which is why the first use is asserted.
        const auto button = [&](const char* tool) {
            return qobject_cast<QToolButton*>(edit->widgetForAction(bar.band("tbEdit")->tool(tool)->action()));
        };
        ASSERT_NE(button("btnEUnDo"), nullptr) << c.what;
        EXPECT_TRUE(button("btnEUnDo")->isVisible()) << c.what;
        // A page just opened has nothing to undo, so the button shows but is disabled.
        EXPECT_FALSE(button("btnEUnDo")->isEnabled()) << c.what;
        EXPECT_EQ(button("btnECopy")->text(), QStringLiteral("复制")) << c.what;
        // A width above zero shows that the layout skipped at the start has now been done.
        EXPECT_GT(button("btnECopy")->width(), 0) << c.what;
        // Showing the format band must not bring up every tool in it: the position tool keeps its
        // own hidden state.
        EXPECT_FALSE(bar.band("tbFormat")->tool("btnFmObjectX")->action()->isVisible()) << c.what;
    }
}
