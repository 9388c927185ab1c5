// The main window's tool dispatch, the format band's edit fields and the
// preview of the current page, seen through the calls a recording designer
// receives and the hooks of later dialogs.

#include "RecordingDesigner.h"

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/Seams.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/kinds/Picture.h"

#include "platform/widgets/CommandBar.h"
#include "platform/window/AdoptedWidget.h"

#include "ScriptedServices.h"

#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>

namespace shelltest {
namespace {

using pagewright::shell::laterDialogs;

// Keeps the viewer opened last and empties the hooks of the later dialogs on both ends. The hooks
// sit in a table reached through a free function, so one left behind would still be called in the
// next test, after the locals it captured are gone. A test opens a page, clicks a tool by its key
// and reads the designer's calls with take(), which also empties the record.
struct DispatchShell : RecordingShell {
    frmPageViewer* viewer = nullptr;

    DispatchShell() { laterDialogs() = {}; }
    ~DispatchShell() { laterDialogs() = {}; }

    // Builds a page of 400 by 300 with one text on it. Both GUIDs come from the caption, so "A"
    // gives {page-A} and {text-A}; selectText() rebuilds the second one to find the layer. Two
    // pages open at once therefore need different captions.
    static pw::Ref<sheetcraft::Page> framedPage(const QString& caption, const QString& password = {})
    {
        auto p = sheetcraft::modCreator::NewPage(QStringLiteral("{page-%1}").arg(caption), caption, 400, 300, 0xF0F0F0);
        auto text = sheetcraft::modCreator::NewTextFromString(QStringLiteral("标题"), false, 100, 30);
        text->SetRect(96, 20, 100, 30);
        text->LetGUID(QStringLiteral("{text-%1}").arg(caption));
        p->Children()->Add(text);
        if (!password.isEmpty()) p->LetPassWord(password);
        return p;
    }
    // Loads the main window on first use, writes the page to a file and opens that file, in design
    // mode or as a view page.
    frmPageViewer* open(const QString& caption, bool design, const QString& password = {})
    {
        if (!window) load();
        viewer = window->OpenPageFile(write(caption + ".pg", framedPage(caption, password)), design);
        EXPECT_TRUE(loaded(viewer));
        // Drops the calls that opening the page caused, so that the next take() holds what the
        // test itself set off.
        take();
        return viewer;
    }
    // The caption must be the one the page was built with, as the layer is found by its derived
    // GUID. Queued events run before the return, so later clicks meet a settled selection.
    void selectText(frmPageViewer* v, const QString& caption)
    {
        const auto ws = pw::refCast<layerdeck::qoWorkSpace>(v->UserInterface()->WorkSpace());
        ws->SelectLayer2(QStringLiteral("{text-%1}").arg(caption), true);
        QApplication::processEvents();
    }
    // Raises the bar's signal directly, so the dispatch is tested by the key alone and no button
    // has to be on screen.
    void click(const char* tool) { window->Ab().toolClicked(QLatin1String(tool)); }
};

TEST(ToolDispatch, EachToolReachesItsCallOnThePageWindowInFront)
{
    DispatchShell f;
    f.open("A", true);
    // No layer is selected while these rows run, which is why the single-step z-order calls show
    // "-" for the layer. An empty list means the tool makes no designer call. Case matters in
    // part: btnFmalignleft reaches nothing, while BTNINSERTWEB is still taken as an insertion,
    // though with kind 0, the same as the unknown btnInsertFoo.
    const struct {
        const char* tool;
        QStringList calls;
    } rows[] = {
        {"btnFmBringFront", {"BringToFront(True)"}},
        {"btnFmBringFrontTop", {"BringToFront(True)"}},
        {"btnFmBringBack", {"BringToBack(True)"}},
        {"btnFmBringBackBottom", {"BringToBack(True)"}},
        {"btnFmSameWidth", {"AdjustSameSizeH(False)"}},
        {"btnFmSameHeight", {"AdjustSameSizeV(False)"}},
        {"btnFmSameBoth", {"AdjustSameSizeHV(False)"}},
        {"btnFmAdjustCenterSpaceH", {"AdjustCenterSpace(False, True)"}},
        {"btnFmAdjustCenterSpaceV", {"AdjustCenterSpace(True, True)"}},
        {"btnFmAdjustCenterH", {"AdjustCenter(False, True)"}},
        {"btnFmAdjustCenterV", {"AdjustCenter(True, True)"}},
        {"btnFmAlignLeft", {"AlignToLeft(True)"}},
        {"btnFmAlignCenter", {"AlignToHCenter(True)"}},
        {"btnFmAlignVCenter", {"AlignToVCenter(True)"}},
        {"btnFmSnapToGrid", {"AlignToGrid(True)"}},
        {"btnFmFooalign", {}},
        {"btnFmalignleft", {}},
        {"btnFmBringFront1", {"BringToFront2(-, 1, True)"}},
        {"btnFmBringBack2", {"BringToBack2(-, 2, True)"}},
        {"btnInsertFoo", {"NewWsObject(0)"}},
        {"btnInsertText", {"NewWsObject(1)"}},
        {"btnInsertGif", {"NewWsObject(4)"}},
        {"btnInsertControl", {"NewWsObject(1048576)"}},
        {"BTNINSERTWEB", {"NewWsObject(0)"}},
        {"btnEUnDo", {"UnDo"}},
        {"btnECut", {"Cut"}},
        {"btnESelAll", {"SelectAll"}},
        {"btnEFoo", {}},
        {"btnWsAggregate", {"ResolveAggregate"}},
        {"btnWsCancelCombinate", {"ResolveCancelCombinate"}},
        {"btnWsDeleteLink", {}},
        {"btnPPHistory", {}},
        {"btnCtlVBTextBox", {"NewWsObject2(VB.TextBox 200x30)"}},
        {"btnCtlVBComboBox", {"NewWsObject2(VB.ComboBox 200x20)"}},
        {"btnFCompileOption", {}},
        {"nothingAtAll", {}},
    };
    for (const auto& row : rows) {
        f.click(row.tool);
        // Since take() empties the record, each row is compared with its own calls only. The key
        // is printed because the rows share this one line.
        EXPECT_EQ(f.take(), row.calls) << row.tool;
    }

    // With a selection, the single-step z-order and the link removal take
    // the selected layer.
    f.selectText(f.viewer, "A");
    // The selection may have caused calls of its own; they must not count as the tools' calls.
    f.take();
    f.click("btnFmBringFront1");
    f.click("btnWsDeleteLink");
    // One list for both clicks pins their order as well. The same link tool made no call in the
    // table, where nothing was selected.
    EXPECT_EQ(f.take(), (QStringList{"BringToFront2({text-A}, 1, True)", "SetSuperLink2({text-A}, 0, \"\")"}));
}

// Each of the 17 object tools goes to the package preview while one runs,
// and to the page window in front otherwise. Which window acted shows in
// what the tool left behind: the designer's calls (by their page), the
// owners of the dialogs it asked, the later dialogs' hooks, the launcher,
// the page's password, the tab it opened.
// The control-insertion dialog's choice, a component snapshot, becomes a
// hosted control of the component's default size; no choice inserts nothing.
TEST(ToolDispatch, TheChosenComponentIsInsertedAtItsDefaultSize)
{
    DispatchShell f;
    f.open("A", true);
    // The constructor emptied the hooks, so there is no dialog to choose from yet, and the click
    // must leave the page alone.
    f.click("btnCtlActiveX");
    EXPECT_TRUE(f.take().isEmpty());
    pagewright::shell::laterDialogs().chooseActiveX = [] {
        return pw::Ref<pw::Object>(pw::makeRef<sheetcraft::Global>()->NewMockActiveX());
    };
    f.click("btnCtlActiveX");
    // The mock component has no name to show, so the text before the size is empty, unlike
    // VB.TextBox in the table of tools.
    EXPECT_EQ(f.take(), QStringList{"NewWsObject2( 200x150)"});
}

TEST(ToolDispatch, TheObjectToolsReachThePreviewWhileOneRunsAndTheFrontOtherwise)
{
    DispatchShell f;
    auto launched = std::make_shared<testsupport::RecordingLaunchService>();
    // The launcher and the two dialog makers below are installed through free functions and
    // outlive this window, so the end of the test has to take them out again.
    pw::window::launcher::install(launched);
    // A folder view that does nothing but report success for a new page file, without writing one,
    // so the tool that adds a child page can run through.
    struct Explorer final : pagewright::shell::FolderView {
        void Init(QTreeWidget*, pagewright::shell::KeyedImageList*, pw::widgets::CommandBar*, const QString&, int32_t, int32_t,
                  bool) override
        {
        }
        void LoadPath(const QString&) override {}
        bool NewPageFile(const QString&, const QString&, bool) override { return true; }
    };
    pagewright::shell::setFolderViewMaker([] { return std::make_unique<Explorer>(); });
    f.load();  // which makes the explorer
    QStringList propertiesAsked;  // the captions the properties dialog was given
    // Notes the caption it is given and returns a default answer. The captions here are the labels
    // "F" and "P", so acted() can use them as they are.
    struct Properties final : pagewright::shell::NewPageDialog {
        explicit Properties(QStringList& asked) : asked(asked) {}
        void Init(bool, const QString& caption, const QString&, int32_t, int32_t, int32_t, bool) override
        {
            asked << caption;
        }
        pagewright::shell::NewPageAnswer Output() override { return {}; }
        QStringList& asked;
    };
    pagewright::shell::setNewPageDialogMaker([&] { return std::make_unique<Properties>(propertiesAsked); });
    std::vector<frmPageViewer*> formatted;
    // Notes the window rather than the object, because the question is which window the tool acted
    // on.
    laterDialogs().format = [&](frmPageViewer* v, const pw::Ref<sheetcraft::IWSObject>&) { formatted.push_back(v); };
    // Edits the copy it is handed, so the link tool gets a changed link back instead of an
    // unanswered dialog.
    laterDialogs().setSuperLink = [](const pw::Ref<sheetcraft::IWSObject>& copy) {
        copy->SetSuperLink(sheetcraft::modCreator::NewSuperLink(1, QStringLiteral("http://example.org/")));
    };

    // Two design windows, "F" in front and "P" for the preview, each with a
    // rich text whose file is missing, linked to a folder and standing on a
    // template page, and a picture of a JPEG file.
    struct Side {
        QString label, folder;
        frmPageViewer* viewer = nullptr;
        int32_t owner = -1;
    };
    // The label serves as page caption, GUID suffix, password and template name, and the folder
    // marks launched paths, so each kind of trace leads back to one side.
    Side sides[2] = {{"F", f.root.path() + "/F"}, {"P", f.root.path() + "/P"}};
    for (Side& side : sides) {
        // Creates the side's own folder along with docs, which the photo saved below needs.
        QDir().mkpath(side.folder + "/docs");
        QImage photo(120, 90, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        ASSERT_TRUE(photo.save(side.folder + "/photo.jpg"));
        // The template's caption is "TF" or "TP"; acted() tells by this prefix whose template was
        // opened in a tab.
        const QString templatePage = f.write(side.label + "/T" + side.label + ".pg", ShellFixture::page("T" + side.label));
        auto page = sheetcraft::modCreator::NewPage("{page-" + side.label + "}", side.label, 400, 300, 0xF0F0F0);
        auto text = sheetcraft::modCreator::NewTextFromString(side.folder + "/missing.rtf", true, 100, 30);
        text->SetRect(10, 10, 100, 30);
        text->LetGUID("{text-" + side.label + "}");
        text->SetSuperLink(sheetcraft::modCreator::NewSuperLink(2, side.folder + "/docs"));
        text->Url()->SetValue(3, templatePage);
        page->Children()->Add(text);
        auto picture = sheetcraft::modCreator::NewPictureFromFile(side.folder + "/photo.jpg");
        ASSERT_TRUE(picture);
        picture->SetRect(10, 60, 60, 45);
        picture->LetGUID("{pic-" + side.label + "}");
        page->Children()->Add(picture);
        side.viewer = f.window->ShowPage(page, true, true);
        ASSERT_TRUE(ShellFixture::loaded(side.viewer));
        // Dialog requests carry their owner as a number, so the window handle is kept in the same
        // form for acted() to compare.
        side.owner = int32_t(pw::window::AdoptedWidget::of(side.viewer)->handle());
    }
    Side& front = sides[0];
    Side& preview = sides[1];
    // acted() turns owner numbers back into labels; with equal handles it could not tell the two
    // windows apart.
    ASSERT_NE(front.owner, preview.owner);

    // Empties every record that acted() reads and undoes what earlier tools changed: the passwords
    // go back to the labels, and "F" comes to the front again after a tool that opened a tab. "F"
    // is in front in the preview round too, so a tool that ignored the preview would be seen
    // acting on "F".
    auto reset = [&] {
        f.take();
        designerRecord().pages.clear();
        f.shown->messages.clear();
        f.shown->inputs.clear();
        f.shown->saves.clear();
        f.shown->opens.clear();
        launched->calls.clear();
        formatted.clear();
        propertiesAsked.clear();
        for (Side& side : sides) side.viewer->LoadedPage()->LetPassWord(side.label);
        f.window->tabWorkArea().tab(front.viewer->LoadedPage()->GUID())->setSelected(true);
    };
    // The windows the tool left a trace of.
    auto acted = [&] {
        QStringList who = designerRecord().pages;
        for (const MessageShown& m : f.shown->messages) who << QString::number(m.owner);
        for (const InputAsked& i : f.shown->inputs) who << QString::number(i.owner);
        for (const dialogs::SaveRequest& r : f.shown->saves) who << QString::number(r.owner);
        for (const dialogs::OpenRequest& r : f.shown->opens) who << QString::number(r.owner);
        who << propertiesAsked;
        // A window that is neither side becomes "?", which matches no expected result.
        for (frmPageViewer* v : formatted) who << (v == front.viewer ? "F" : v == preview.viewer ? "P" : "?");
        for (Side& side : sides) {
            for (const QString& call : launched->calls)
                if (call.contains(side.folder + "/")) who << side.label;
            if (side.viewer->LoadedPage()->PassWord() != side.label) who << side.label;
            if (f.window->tabWorkArea().selected()->caption().startsWith("T" + side.label)) who << side.label;
            // The anchors make the whole entry match: an owner of 12 must not turn the entry 123
            // into "F3".
            who.replaceInStrings(QRegularExpression("^" + QString::number(side.owner) + "$"), side.label);
        }
        // A tool that both asks a dialog and calls the designer leaves several traces of the same
        // window; they count once.
        who.removeDuplicates();
        who.sort();
        return who.join(u',');
    };

    const char* tools[] = {"btnWsDeletePagePwd", "btnWsEditTemplete",    "btnWsSaveAsPage",       "btnWsCancelCombinate",
                           "btnWsCombinate",     "btnWsSePagetPwd",      "btnWsSetPageProp",      "btnWsSetPicFileSize",
                           "btnWsCancelAggregate", "btnWsAggregate",     "btnWsEditLinked",       "btnWsExternalEdit",
                           "btnWsFormatAndContent", "btnWsDeleteLink",   "btnWsAddChildPage",     "btnWsSetLink",
                           "btnWsSaveAs"};
    for (const bool previewing : {true, false}) {
        f.window->setPackagePreviewWindow(previewing ? preview.viewer : nullptr);
        for (const char* tool : tools) {
            SCOPED_TRACE(std::string(tool) + (previewing ? " in a preview" : " in front"));
            // The picture size tool needs a picture selected; the other tools work on the text.
            const QString layer = std::string(tool) == "btnWsSetPicFileSize" ? "{pic-" : "{text-";
            // The layer is selected on both sides, so a tool sent to the wrong window finds an
            // object there and leaves a trace instead of passing unnoticed.
            for (Side& side : sides)
                pw::refCast<layerdeck::qoWorkSpace>(side.viewer->UserInterface()->WorkSpace())
                    ->SelectLayer2(layer + side.label + "}", true);
            // Late calls from the selection have to arrive before reset(), which then discards
            // them.
            QApplication::processEvents();
            reset();
            // "new" differs from both labels, so a page password set from this answer shows up in
            // acted().
            f.shown->inputAnswers = {QStringLiteral("new")};
            f.click(tool);
            // The format hook may be called after the click has returned, so the check waits up to
            // two seconds for it.
            if (std::string(tool) == "btnWsFormatAndContent")
                ShellFixture::waitFor([&] { return !formatted.empty(); }, 2000);
            EXPECT_EQ(acted(), previewing ? "P" : "F");
        }
    }
    // The properties maker refers to a local list of this test, so it must not stay installed once
    // the list is gone.
    f.window->setPackagePreviewWindow(nullptr);
    pagewright::shell::setFolderViewMaker(nullptr);
    pagewright::shell::setNewPageDialogMaker(nullptr);
    pw::window::launcher::reset();
}

TEST(ToolDispatch, WithoutATabAndInAViewPageTheCommandsDoNothing)
{
    DispatchShell f;
    f.load();
    // The window is loaded but no page is open, so the tools have no page window to act on.
    for (const char* tool : {"btnEUnDo", "btnFmBringFront", "btnInsertText", "btnWsAggregate", "btnVDrawGrid"})
        f.click(tool);
    EXPECT_TRUE(f.take().isEmpty());

    f.open("V", false);
    for (const char* tool : {"btnEUnDo", "btnECut", "btnFmBringFront", "btnFmAlignLeft", "btnWsAggregate",
                             "btnWsDeleteLink"})
        f.click(tool);
    EXPECT_TRUE(f.take().isEmpty());
    // On a design page the change from 10 to 12 would give a ResolveSetPos call; a view page must
    // not pass it on.
    f.window->OnToolEditFocus("btnFmObjectX", "10");
    f.window->OnToolEditFocusOut("btnFmObjectX", "12");
    EXPECT_TRUE(f.take().isEmpty());
}

TEST(ToolDispatch, APackagePreviewTakesTheObjectAndPreplayToolsAndKeepsTheGrid)
{
    DispatchShell f;
    frmPageViewer* front = f.open("A", true);
    frmPageViewer* preview = f.open("P", true);
    // Opening "P" left its tab selected. The front page has to differ from the preview, or the
    // checks below could not tell them apart.
    f.window->tabWorkArea().tab(front->LoadedPage()->GUID())->setSelected(true);
    ASSERT_EQ(f.window->SelectedPageWindow(), front);

    std::vector<frmPageViewer*> searchedFrom;
    laterDialogs().search = [&](const pagewright::shell::SearchRequest& r) { searchedFrom.push_back(r.window); };
    f.click("btnPPSearch");
    // With an ordinary design page in front and no preview running, the search tool does not open
    // its dialog.
    EXPECT_TRUE(searchedFrom.empty());

    f.window->setPackagePreviewWindow(preview);
    // The page's grid and the tool's check mark are noted separately, as the click could change
    // one without the other.
    const bool gridBefore = front->DrawGrid();
    const bool checkedBefore = f.window->Ab().tool("btnVDrawGrid")->data().checked;
    f.click("btnVDrawGrid");
    EXPECT_EQ(front->DrawGrid(), gridBefore);
    EXPECT_EQ(f.window->Ab().tool("btnVDrawGrid")->data().checked, checkedBefore);

    f.click("btnPPSearch");
    EXPECT_EQ(searchedFrom, std::vector<frmPageViewer*>{preview});

    // Each of the 17 object tools reaches the preview, not the tab in front:
    // the designer's calls land on the preview's designer.
    f.selectText(preview, "P");
    f.take();
    f.click("btnWsDeleteLink");
    f.click("btnWsCombinate");
    EXPECT_EQ(f.take(), (QStringList{"SetSuperLink2({text-P}, 0, \"\")", "ResolveCombinate"}));

    // Once the preview is over, the same click turns the grid of the front page and the check mark
    // over together.
    f.window->setPackagePreviewWindow(nullptr);
    f.click("btnVDrawGrid");
    EXPECT_EQ(front->DrawGrid(), !gridBefore);
    EXPECT_EQ(f.window->Ab().tool("btnVDrawGrid")->data().checked, !checkedBefore);
}

TEST(ToolDispatch, PublishCompileAndTheWayOut)
{
    DispatchShell f;
    f.load();
    int published = 0;
    laterDialogs().publish = [&] { ++published; };
    f.click("btnFPPublish");
    EXPECT_EQ(published, 0);  // after the click has returned
    QApplication::processEvents();
    EXPECT_EQ(published, 1);

    QStringList compiled;
    // Notes the start argument of each call; the list expected below has one empty string, so the
    // tool must call the hook once and name no start page.
    laterDialogs().compile = [&](const QString& start) { compiled << start; };
    f.click("btnFCompile");
    EXPECT_EQ(compiled, QStringList{QString()});

    // A changed page: Cancel keeps the program; No ends it.
    frmPageViewer* v = f.open("X", true);
    // Leaving asks only because the page counts as changed.
    v->LoadedPage()->LetIsChanged(true);
    f.shown->answers = {dialogs::Answer::Cancel};
    f.click("btnFExit");
    EXPECT_EQ(f.ended, 0);
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, "页面“X”：\n当前文件已经改变，是否保存!");
    // The question comes up again on the second attempt, as Cancel left the page changed.
    f.shown->answers = {dialogs::Answer::No};
    f.click("btnFExit");
    EXPECT_EQ(f.ended, 1);
}

TEST(ToolDispatch, TheFormatBandsFieldsApplyAChangedNumberOnceAndPutAnythingElseBack)
{
    DispatchShell f;
    frmPageViewer* v = f.open("A", true);
    f.selectText(v, "A");
    pw::widgets::CommandBar& bar = f.window->Ab();
    // A tool can stand in several places on the bar; the text of the first one is read.
    const auto fieldText = [&] { return bar.placements("btnFmObjectX").front()->data().text; };
    // Plays one edit: focus arrives with the old text, every placement gets the new one, and focus
    // leaves. It returns the calls of this edit alone. The new text really stands in the fields,
    // so the later checks for "10" prove that it was put back.
    const auto edit = [&](const QString& before, const QString& after) {
        f.take();
        emit bar.toolFocusIn("btnFmObjectX", before);
        for (pw::widgets::Tool* t : bar.placements("btnFmObjectX")) t->setText(after);
        emit bar.toolFocusOut("btnFmObjectX", after);
        return f.take();
    };
    EXPECT_EQ(edit("10", "12"), QStringList{"ResolveSetPos(\"10\", \"12\", True)"});
    // The blanks are trimmed before the number is passed on.
    EXPECT_EQ(edit("10", " 12 "), QStringList{"ResolveSetPos(\"10\", \"12\", True)"});
    EXPECT_TRUE(edit("10", "abc").isEmpty());
    EXPECT_EQ(fieldText(), "10");
    EXPECT_TRUE(edit("10", "10").isEmpty());
    // A field that was empty when it got the focus has no old number to change from, so nothing is
    // called.
    EXPECT_TRUE(edit("", "5").isEmpty());
    // From here on the recording designer does not apply the edit: the call is still made, but the
    // field must return to its old number.
    designerRecord().applyToolEdit = false;
    EXPECT_EQ(edit("10", "99"), QStringList{"ResolveSetPos(\"10\", \"99\", True)"});
    EXPECT_EQ(fieldText(), "10");
    // Fields that are not position or size fields are not watched.
    f.take();
    emit bar.toolFocusIn("btnFmOther", "1");
    emit bar.toolFocusOut("btnFmOther", "2");
    EXPECT_TRUE(f.take().isEmpty());
}

TEST(ToolDispatch, PreviewCurrentPageOpensTheOtherModeInANewTabEachTime)
{
    DispatchShell f;
    f.open("View", false);
    f.click("btnFPreview");
    frmPageViewer* design = f.window->SelectedPageWindow();
    ASSERT_NE(design, f.viewer);
    // Kept in order to come back to the design tab later, once other tabs have been opened in
    // front of it.
    const QString designKey = f.window->tabWorkArea().selected()->key();
    EXPECT_EQ(f.window->tabWorkArea().selected()->caption(), "View(设计)");
    EXPECT_EQ(design->EditMode(), sheetcraft::qoEdit);
    // Reading the page's data belongs to showing it; the design window just opened must not do so,
    // while the preview below must.
    EXPECT_FALSE(f.take().contains("ReadData"));

    f.take();
    f.click("btnFPreview");
    EXPECT_TRUE(f.take().contains("ReadData"));
    frmPageViewer* shown = f.window->SelectedPageWindow();
    EXPECT_EQ(f.window->tabWorkArea().selected()->caption(), "View(预览)");
    EXPECT_EQ(shown->EditMode(), sheetcraft::qoView);
    const QString firstKey = f.window->tabWorkArea().selected()->key();
    f.window->tabWorkArea().tab(designKey)->setSelected(true);
    f.click("btnFPreview");
    EXPECT_NE(f.window->tabWorkArea().selected()->key(), firstKey);
    // The file's own tab, the design tab and two previews: the second preview did not reuse the
    // first.
    EXPECT_EQ(f.window->tabWorkArea().count(), 4);
}

TEST(ToolDispatch, APasswordPageAsksOnceMaskedAndKeepsItsPassword)
{
    DispatchShell f;
    frmPageViewer* design = f.open("Locked", true, "Secret");
    // The page is held on its own, so its password can be checked and the page shown again
    // whichever tab is in front.
    const pw::Ref<sheetcraft::Page> page = design->LoadedPage();

    f.shown->inputAnswers = {QStringLiteral("wrong")};
    f.click("btnFPreview");
    // The wrong answer opens no tab; the design window stays the only one.
    EXPECT_EQ(f.window->tabWorkArea().count(), 1);
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, "密码不正确，拒绝访问！");
    EXPECT_EQ(f.shown->messages[0].title, "警告");

    // The password is "Secret", so this answer also shows that case does not matter.
    f.shown->inputAnswers = {QStringLiteral("sECRET")};
    f.click("btnFPreview");
    // One prompt for the wrong answer and one for the right one; index 1 is the prompt that let
    // the page open.
    ASSERT_EQ(f.shown->inputs.size(), 2u);
    EXPECT_TRUE(f.shown->inputs[1].masked);
    EXPECT_EQ(f.shown->inputs[1].prompt, "该页面需要密码才能访问，请输入密码");
    EXPECT_EQ(f.window->tabWorkArea().count(), 2);
    EXPECT_EQ(page->PassWord(), "Secret");

    // No later open of it asks again in this run.
    f.window->tabWorkArea().tab(page->GUID())->setSelected(true);
    f.click("btnFPreview");
    // Opening the page directly, without the tool, must skip the prompt as well. With the tab from
    // the click above this makes four.
    f.window->ShowPage(page, false, true);
    EXPECT_EQ(f.shown->inputs.size(), 2u);
    EXPECT_EQ(f.window->tabWorkArea().count(), 4);
}

}  // namespace
}  // namespace shelltest
