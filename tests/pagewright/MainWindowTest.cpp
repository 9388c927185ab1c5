// The main window: caption, the bar's whole layout and initial states, the
// navigator, the start page, the work area's place and the close path.

#include "ShellFixture.h"

#include "pagewright/media/Application.h"
#include "pagewright/shell/Seams.h"

#include "platform/skin/SkinManager.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/KeyedTabStrip.h"
#include "platform/window/AdoptedWidget.h"

#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>

using namespace shelltest;
using pw::widgets::BandKind;
using pw::widgets::ToolKind;

namespace {

// Turns the bar's kinds into the words of the layout file, against which the whole bar is compared
// line by line. The tests work on a real main window. Some only construct it, to see what exists
// before loading; others run the load, which brings in the start page and registers the clipboard
// formats. Answers to questions are queued in the fixture beforehand, and the fixture counts how
// often the program was ended. Switches kept outside the window, such as the skin flag and the
// music window's closer, are put back by the test that sets them.
QString kindName(BandKind kind)
{
    return kind == BandKind::MenuBar ? "MenuBar" : kind == BandKind::Docked ? "Docked" : "Popup";
}

QString kindName(ToolKind kind)
{
    // Kinds other than these two give an empty string, which barLines drops from the end of the
    // line.
    switch (kind) {
        case ToolKind::Label: return "Label";
        case ToolKind::Edit: return "Edit";
        default: return {};
    }
}

// The bar as the layout file writes it: a band line, then one line a tool.
QStringList barLines(const pw::widgets::CommandBar& bar)
{
    QStringList lines;
    for (const auto& band : bar.bands()) {
        lines << QStringList{band->name(), band->caption(), kindName(band->kind())}.join(u'|');
        for (const auto& tool : band->tools()) {
            const pw::widgets::ToolData& d = tool->data();
            if (d.kind == ToolKind::Separator) {
                lines << "  -";
                continue;
            }
            // Empty fields are dropped from the end, but name and caption stay even when empty. A
            // tool with just a name and caption gives "name|caption"; one with a sub-band but no
            // tip keeps the gap, as in "name|caption||sub".
            QStringList fields{d.name, d.caption, d.tip, d.subBand, kindName(d.kind)};
            while (fields.size() > 2 && fields.last().isEmpty()) fields.removeLast();
            lines << "  " + fields.join(u'|');
        }
    }
    return lines;
}

}  // namespace

TEST(MainWindowTest, TheCaptionFollowsTheEdition)
{
    for (const bool tansy : {false, true}) {
        ShellFixture f;
        // Set before the load, so the window already finds the edition when it chooses caption and
        // logo.
        sheetcraft::uiStatic()->LetIsTansyVersion(tansy);
        frmMain& main = f.load();
        EXPECT_EQ(main.windowTitle(), tansy ? "Folioscope" : "Pagewright");
        EXPECT_EQ(main.imgLogo()->isVisible(), tansy);
        EXPECT_EQ(main.picTop()->height(), 49);
    }
}

TEST(MainWindowTest, TheBarHoldsEveryBandToolCaptionTipAndInitialState)
{
    ShellFixture f;
    // Constructed without the load, so the states checked are those the constructor leaves.
    frmMain main(QString(), nullptr);
    QFile file(QStringLiteral(MAIN_BAR_LAYOUT));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Empty parts are skipped so that the newline at the end of the file does not count as a line.
    const QStringList expected = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList actual = barLines(main.Ab());
    // A different count is reported without stopping, and the loop runs to the shorter length, so
    // the first differing line is shown as well.
    EXPECT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;

    // Initial states of every placement.
    const QStringList hidden{"miEdit",
                             "miInsert",
                             "miFormat",
                             "btnFSave",
                             "btnFCompileOption",
                             "btnFmObjectXLb",
                             "btnFmObjectX",
                             "btnFmObjectYLb",
                             "btnFmObjectY",
                             "btnFmObjectWidthLb",
                             "btnFmObjectWidth",
                             "btnFmObjectHeightLb",
                             "btnFmObjectHeight",
                             "btnFmObjectRectUnitLb",
                             "btnWsSaveAsPage",
                             "btnWsSetPageProp",
                             "btnFPDesignIt",
                             "btnFPCompileIt",
                             "btnFPPublish"};
    const QStringList disabled{"btnEUnDo", "btnEReDo", "btnFPPaste"};
    for (const auto& band : main.Ab().bands())
        for (const auto& tool : band->tools()) {
            // Separators have no name or state to compare.
            if (tool->data().kind == ToolKind::Separator) continue;
            const QString& name = tool->name();
            EXPECT_EQ(tool->action()->isVisible(), !hidden.contains(name))
                << band->name().toStdString() << " " << name.toStdString();
            EXPECT_EQ(tool->data().enabled, !disabled.contains(name)) << name.toStdString();
            // A Qt action that is not visible also reports itself as disabled, while the tool's
            // own flag does not change. For "miEdit" the flag is therefore true and the action's
            // state false.
            EXPECT_EQ(tool->action()->isEnabled(), !disabled.contains(name) && !hidden.contains(name));
            // "btnVNavigator" is the one tool that starts checked.
            EXPECT_EQ(tool->action()->isChecked(), name == "btnVNavigator") << name.toStdString();
        }
    // Three tools stand on no band.
    const struct {
        const char* name;
        const char* caption;
        const char* tip;
    } loose[] = {{"btnFCompile", "打包", "打包"}, {"btnHelp", "帮助目录", ""}, {"btnPPMusic", "背景音乐", ""}};
    for (const auto& t : loose) {
        const pw::widgets::Tool* tool = main.Ab().tool(t.name);
        ASSERT_NE(tool, nullptr) << t.name;
        EXPECT_EQ(tool->data().caption, QString::fromUtf8(t.caption));
        EXPECT_EQ(tool->data().tip, QString::fromUtf8(t.tip));
        // The bar knows the tool by name, but no band has a place for it.
        EXPECT_TRUE(main.Ab().placements(t.name).empty());
    }
}

TEST(MainWindowTest, TheNavigatorHasItsTwoTabs)
{
    ShellFixture f;
    frmMain& main = f.load();
    const struct {
        const char* key;
        const char* caption;
        const char* tip;
    } tabs[] = {{"WorkShop", "本地文件", "对本地的文件资源进行管理"}, {"PropList", "属性", "调整对象属性"}};
    // Must stop here on a wrong count, since the loop goes on to use both tabs.
    ASSERT_EQ(main.tabNavigator().count(), 2);
    for (int i = 0; i < 2; ++i) {
        pw::widgets::KeyedTab* tab = main.tabNavigator().at(i);
        EXPECT_EQ(tab->key(), tabs[i].key);
        EXPECT_EQ(tab->caption(), QString::fromUtf8(tabs[i].caption));
        EXPECT_EQ(tab->tip(), QString::fromUtf8(tabs[i].tip));
        EXPECT_EQ(tab->numericOption(), 0);
        EXPECT_FALSE(tab->booleanOption());
    }
    // The order matters: the file tree belongs to the first tab and the property list to the
    // second.
    EXPECT_EQ(main.tabNavigator().at(0)->child(), static_cast<QWidget*>(main.tvw1()));
    EXPECT_EQ(main.tabNavigator().at(1)->child(), main.plList());
}

TEST(MainWindowTest, TheStartPageOpensOnlyWhenItExistsAndHidesTheEditBands)
{
    for (const bool exists : {false, true}) {
        ShellFixture f;
        // Written before the load, because the load is what looks for it.
        if (exists) f.write("Users/HelpCenter/起始页.pg", ShellFixture::page("Start"));
        frmMain& main = f.load();
        EXPECT_TRUE(main.isVisible());
        // Must hold before at(0) is used below.
        ASSERT_EQ(main.tabWorkArea().count(), exists ? 1 : 0);
        pw::widgets::Tool* preview = main.Ab().band("popFile")->tool("btnFPreview");
        // ShowEditBands(True, False, 0) ran only with the page.
        EXPECT_EQ(preview->action()->text(), exists ? "设计" : "预览");
        if (exists) {
            EXPECT_FALSE(main.tabWorkArea().at(0)->booleanOption());
            EXPECT_EQ(main.tabWorkArea().at(0)->caption(), "Start");
        }
        // The step is recorded in both cases, so a missing start page does not cut the load short.
        EXPECT_EQ(main.loadSteps().last(), "start page");
    }
}

TEST(MainWindowTest, TheWorkAreaStartsAtTheLeftEdgeWithTheNavigatorHidden)
{
    ShellFixture f;
    frmMain& main = f.load();
    // Events run first so that the layout has caught up with a change of visibility before the
    // position is taken.
    const auto left = [&] {
        QApplication::processEvents();
        return main.tabWorkArea().mapTo(main.centralWidget(), QPoint(0, 0)).x();
    };
    const int shown = left();
    // With the navigator shown, the work area begins to the right of it.
    EXPECT_GT(shown, main.tabNavigator().width());
    main.setNavigatorVisible(false);
    EXPECT_EQ(left(), 0);
    // The menu's check mark follows the navigator even when it is hidden from code and not through
    // the tool.
    EXPECT_FALSE(main.Ab().band("popView")->tool("btnVNavigator")->action()->isChecked());
    main.setNavigatorVisible(true);
    EXPECT_EQ(left(), shown);
    // Below the top strip.
    EXPECT_EQ(main.tabWorkArea().mapTo(main.centralWidget(), QPoint(0, 0)).y(), 49);
}

TEST(MainWindowTest, ClosingTheMainWindowAsksAboutEachChangedPageFirst)
{
    // Cancel keeps the program; No for each page ends it.
    ShellFixture f;
    frmMain& main = f.load();
    frmPageViewer* first = main.ShowPage(ShellFixture::page("One"), true, true);
    frmPageViewer* second = main.ShowPage(ShellFixture::page("Two"), true, true);
    ASSERT_TRUE(ShellFixture::loaded(first) && ShellFixture::loaded(second));
    // Marked by hand, since an unchanged page would not be asked about.
    first->LoadedPage()->LetIsChanged(true);
    second->LoadedPage()->LetIsChanged(true);
    // Answers are used up in order: No for the first page, Cancel for the second.
    f.shown->answers = {dialogs::Answer::No, dialogs::Answer::Cancel};
    EXPECT_FALSE(main.close());
    EXPECT_EQ(f.ended, 0);
    // The first page stays open too, although its answer was No, so no tab may be closed before
    // the last question has been answered.
    EXPECT_EQ(main.tabWorkArea().count(), 2);
    // One question for each changed page.
    EXPECT_EQ(f.shown->messages.size(), 2u);
    f.shown->answers = {dialogs::Answer::No, dialogs::Answer::No};
    EXPECT_TRUE(main.close());
    EXPECT_EQ(f.ended, 1);
    EXPECT_EQ(main.tabWorkArea().count(), 0);
}

TEST(MainWindowTest, ACancelledSaveChooserKeepsTheProgram)
{
    ShellFixture f;
    frmMain& main = f.load();
    // Built in memory and never written, so the page has no file to go back to.
    auto fresh = ShellFixture::page("Fresh");
    frmPageViewer* viewer = main.ShowPage(fresh, true, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    viewer->LoadedPage()->LetIsChanged(true);
    // Yes: an edited page goes back to its file; the designer's save of a
    // page without one fails, and the program stays.
    f.shown->answers = {dialogs::Answer::Yes};
    EXPECT_FALSE(main.closeProgram());
    EXPECT_EQ(f.ended, 0);
}

TEST(MainWindowTest, TheMusicWindowStepRunsOnlyWhenItWasLoaded)
{
    for (const bool loaded : {false, true}) {
        ShellFixture f;
        pagewright::shell::values().application = pw::makeRef<pagewright::Application>();
        // The flag alone decides whether the closer is called; no music window exists here.
        pagewright::shell::values().application->LetIsMusicBoxLoaded(loaded);
        int closed = 0;
        pagewright::shell::setMusicWindowCloser([&] { ++closed; });
        frmMain& main = f.load();
        EXPECT_TRUE(main.closeProgram());
        EXPECT_EQ(closed, loaded ? 1 : 0);
        // The program ends in both cases; the step for the music window neither prevents nor
        // repeats it.
        EXPECT_EQ(f.ended, 1);
        // The closer refers to the local counter, which is gone after this pass of the loop.
        pagewright::shell::setMusicWindowCloser(nullptr);
    }
}

TEST(MainWindowTest, TheFolderChooserHasItsDefaultTitle)
{
    ShellFixture f;
    frmMain& main = f.load();
    // No folder result has been set yet, so the chooser comes back empty, as when it is cancelled.
    EXPECT_EQ(main.GetDirectory(QString()), QString());
    f.shown->folderResult = QStringLiteral("/tmp");
    EXPECT_EQ(main.GetDirectory("Pick"), "/tmp");
    // The title is empty in the first call and is replaced by the default; one that is given is
    // passed on unchanged.
    EXPECT_EQ(f.shown->folderTitles, (QStringList{"Select a folder.", "Pick"}));
}

TEST(MainWindowTest, ThePictureStoreHoldsThePinnedSizes)
{
    ShellFixture f;
    frmMain main(QString(), nullptr);
    const struct {
        const char* name;
        // A default QSize is invalid, so {} marks an entry that has a place but no picture:
        // "imgPrev" is 20 x 20 at 3, 12 and its picture must be null.
        QSize picture;
        QRect rect;
    } rows[] = {
        {"imgClose", {16, 16}, {0, 0, 16, 16}},
        {"imgMin", {16, 16}, {0, 0, 16, 16}},
        {"imgMax", {16, 16}, {0, 0, 16, 16}},
        {"imgSlide", {51, 5}, {170, 19, 51, 5}},
        {"imgSlideCenter", {49, 3}, {171, 20, 49, 3}},
        {"imgSlideCenter2", {49, 3}, {171, 20, 49, 3}},
        {"imgSlider", {6, 10}, {171, 16, 6, 10}},
        {"imgSlider2", {8, 12}, {0, 0, 8, 12}},
        {"picPlayBar", {427, 39}, {0, 0, 427, 39}},
        {"imgPrev", {}, {3, 12, 20, 20}},
        {"imgPlay", {}, {24, 4, 36, 36}},
        {"imgPlayGlyph", {16, 21}, {0, 0, 16, 21}},
        {"imgPauseGlyph", {14, 18}, {0, 0, 14, 18}},
        {"imgNext", {}, {62, 12, 20, 20}},
        {"imgStop", {}, {84, 12, 20, 20}},
        {"imgAdd", {}, {106, 12, 20, 20}},
        {"imgDel", {}, {125, 12, 20, 20}},
        {"imgMute", {14, 15}, {0, 0, 14, 15}},
        {"imgMuteOff", {14, 15}, {0, 0, 14, 15}},
        {"imgIsPlaying", {9, 10}, {0, 0, 9, 10}},
        {"lbMode", {}, {240, 16, 33, 17}},
    };
    for (const auto& row : rows) {
        // Copied out first, so that picture and place are compared from the same entry.
        const pagewright::shell::StoredPicture stored = main.pictures().item(row.name);
        ASSERT_TRUE(main.pictures().contains(row.name)) << row.name;
        if (row.picture.isValid())
            EXPECT_EQ(stored.picture.size(), row.picture) << row.name;
        else
            EXPECT_TRUE(stored.picture.isNull()) << row.name;
        EXPECT_EQ(stored.rect, row.rect) << row.name;
    }
}

TEST(MainWindowTest, TheWindowsAreSkinnedWhileShownAndUnskinnedAfterClosing)
{
    ShellFixture f;
    // Has to be on before the load, during which the main window gets its skin.
    pagewright::mSkinner::SkinEnabled = true;
    pw::skin::SkinManager& skin = pagewright::mSkinner::Manager();
    frmMain& main = f.load();
    EXPECT_NE(skin.state(&main), nullptr);
    frmPageViewer* viewer = main.ShowPage(ShellFixture::page("Skinned"), false, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    EXPECT_NE(skin.state(viewer), nullptr);
    const QString key = main.tabWorkArea().selected()->key();
    // Becomes null when the page window is really deleted, which a plain pointer could not show.
    const QPointer<frmPageViewer> closing(viewer);
    main.tabWorkArea().close(key);
    // Closing the tab leaves the deletion to a posted event; sending it here makes the deletion
    // happen now and not at some later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_TRUE(main.closeProgram());
    // The fixture still owns the window after closeProgram, so its address can be looked up.
    EXPECT_EQ(skin.state(&main), nullptr);
    // Counts the page window as well: deleting it must have taken its skin state away.
    EXPECT_EQ(skin.SkinnedWindowCount(), 0);
    // The flag is static, and other tests expect windows without a skin.
    pagewright::mSkinner::SkinEnabled = false;
}

TEST(MainWindowTest, TheLoadRegistersTheClipboardFormatsAndTheWindowsHaveHandles)
{
    ShellFixture f;
    frmMain& main = f.load();
    const auto& v = pagewright::shell::values();
    EXPECT_NE(v.designerClipboardFormat, v.treeDragClipboardFormat);
    // The MIME type is built from the registered name in small letters: "Sheetcraft1" gives
    // "application/x-sheetcraft1".
    EXPECT_EQ(pagewright::shell::clipboardMimeType(v.designerClipboardFormat), "application/x-sheetcraft1");
    EXPECT_EQ(pagewright::shell::clipboardMimeType(v.treeDragClipboardFormat), "application/x-sheetcraft2");
    // Registering a name again gives back its first number, so the formats stay the same however
    // often they are asked for.
    EXPECT_EQ(pagewright::shell::registerClipboardFormat("Sheetcraft1"), v.designerClipboardFormat);
    const auto window = pw::window::AdoptedWidget::of(&main);
    ASSERT_TRUE(window);
    EXPECT_TRUE(pw::window::HostWindow::isWindow(window->handle()));
    frmPageViewer* viewer = main.ShowPage(ShellFixture::page("Handle"), false, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    const auto pageWindow = pw::window::AdoptedWidget::of(viewer);
    ASSERT_TRUE(pageWindow);
    // A page window has a handle of its own and does not share that of the main window around it.
    EXPECT_NE(pageWindow->handle(), window->handle());
}
