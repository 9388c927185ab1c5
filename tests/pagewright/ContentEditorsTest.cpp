// The page window's content editors: which editor each kind opens, the
// format dialog's deferral, and the choosers' filters and titles.

#include "RecordingDesigner.h"

#include "pagewright/shell/DialogSeams.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/Url.h"

namespace shelltest {
namespace {

using pagewright::shell::laterDialogs;

// A hot area that answers another kind's code, for the kinds whose own
// classes are not built.
class KindOf final : public sheetcraft::HotArea {
public:
    explicit KindOf(int32_t kind) : kind_(kind) {}
    // Just the answered code changes from row to row; the Url and everything else stay the hot
    // area's, so a difference in filter or title can come only from the kind.
    int32_t GetType() override { return kind_; }

private:
    int32_t kind_;
};

// Fixture with a fake format dialog. open() has to run before select() or any other use of viewer,
// which stays null until the page file is opened.
struct EditorShell : RecordingShell {
    frmPageViewer* viewer = nullptr;
    // GUIDs of the copies handed to the fake dialog, in call order. A null copy adds an empty
    // string, so the size still counts the openings since the last clear.
    std::vector<QString> formatted;
    // What the fake dialog does to the copy; nothing by default, as Esc.
    std::function<void(const pw::Ref<sheetcraft::IWSObject>&)> edit;

    EditorShell()
    {
        // The hooks belong to the process, so whatever an earlier test left is dropped before the
        // fake goes in.
        laterDialogs() = {};
        laterDialogs().format = [this](frmPageViewer*, const pw::Ref<sheetcraft::IWSObject>& copy) {
            formatted.push_back(copy ? copy->GUID() : QString());
            if (edit && copy) edit(copy);
        };
    }
    // The fake captures this, so it must be unhooked before the fixture's members die.
    ~EditorShell() { laterDialogs() = {}; }
    void open()
    {
        load();
        // {text-A}, which the tests select, is not among the objects added below; it has to come
        // with the fixture's page.
        auto p = ShellFixture::page("A");
        auto locked = sheetcraft::modCreator::NewTextFromString("locked", false, 100, 30);
        locked->SetRect(10, 60, 100, 30);
        locked->LetGUID("{text-locked}");
        // The Word player below gets the same mode 8, and the tests tell the two apart: this text
        // still opens the format dialog, while the document opens no chooser.
        locked->LetLockMode(8);
        p->Children()->Add(locked);
        auto hot = sheetcraft::modCreator::NewHotArea(50, 50);
        hot->SetRect(10, 100, 50, 50);
        hot->LetGUID("{hot}");
        p->Children()->Add(hot);
        auto button = sheetcraft::modCreator::NewButton(50, 20);
        button->SetRect(100, 100, 50, 20);
        button->LetGUID("{button}");
        p->Children()->Add(button);
        auto word = sheetcraft::modCreator::NewWsPlayer(80, 40);
        word->Init(0x4000, QString());
        word->SetRect(200, 10, 80, 40);
        word->LetGUID("{word-locked}");
        word->LetLockMode(8);
        p->Children()->Add(word);
        auto show = sheetcraft::modCreator::NewPPT(80, 60);
        show->SetRect(200, 60, 80, 60);
        show->LetGUID("{show}");
        p->Children()->Add(show);
        viewer = window->OpenPageFile(write("A.pg", p), true);
        ASSERT_TRUE(loaded(viewer));
        // Opening the page may already have caused designer calls. They are dropped here so that
        // later checks see just what a command caused.
        take();
    }
    // The layer's name is the object's GUID. Events run before take(), so calls caused by the
    // selection itself, even deferred ones, are thrown away, and a later take() speaks for the
    // command alone.
    void select(const QString& name)
    {
        const auto ws = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
        ws->SelectLayer2(name, true);
        QApplication::processEvents();
        take();
    }
};

TEST(ContentEditors, TextsAndPicturesOpenTheFormatDialogOnceAfterTheEventEvenWhenLocked)
{
    EditorShell f;
    f.open();
    for (const char* name : {"{text-A}", "{text-locked}"}) {
        f.formatted.clear();
        f.select(name);
        pw::Args none;
        f.viewer->onDesignerEvent("SetContent", none);
        EXPECT_TRUE(f.formatted.empty()) << name;  // not inside the event
        EXPECT_TRUE(ShellFixture::waitFor([&] { return !f.formatted.empty(); }, 2000)) << name;
        // One more turn of the event loop gives a second opening the chance to show itself; the
        // comparison below holds for exactly one entry.
        QApplication::processEvents();
        EXPECT_EQ(f.formatted, std::vector<QString>{QString::fromLatin1(name)});
        // Closed unchanged: nothing goes to the designer.
        EXPECT_TRUE(f.take().isEmpty()) << name;
    }
    // Changed: the copy goes to the designer once.
    f.select("{text-A}");
    f.formatted.clear();
    // A difference from the original is what counts here; the colour value plays no other part.
    f.edit = [](const pw::Ref<sheetcraft::IWSObject>& copy) { copy->LetBackColor(0x123456); };
    f.viewer->ObjectCommand("btnWsFormatAndContent");
    EXPECT_TRUE(ShellFixture::waitFor([&] { return !f.formatted.empty(); }, 2000));
    QApplication::processEvents();
    EXPECT_EQ(f.take(), QStringList{QStringLiteral("SetContent({text-A}, True)")});
    // Back to closing unchanged. The result of the wait below is not checked; a timeout shows as
    // size 0 instead of 1.
    f.edit = {};
    f.formatted.clear();
    f.viewer->ObjectCommand("btnWsFormatAndContent");
    ShellFixture::waitFor([&] { return !f.formatted.empty(); }, 2000);
    EXPECT_EQ(f.formatted.size(), 1u);

    for (const char* name : {"{hot}", "{button}"}) {
        f.formatted.clear();
        f.select(name);
        f.viewer->ObjectCommand("btnWsFormatAndContent");
        // A predicate that stays false just runs the event loop for 50 ms, giving a dialog the
        // command might have queued time to turn up.
        ShellFixture::waitFor([] { return false; }, 50);
        EXPECT_TRUE(f.formatted.empty()) << name;
        EXPECT_TRUE(f.shown->opens.empty()) << name;
        EXPECT_TRUE(f.take().isEmpty()) << name;
    }
}

TEST(ContentEditors, EachKindsChooserHasItsFilterAndTitleAndACancelChangesNothing)
{
    EditorShell f;
    f.open();
    const struct {
        int32_t kind;
        const char* filter;
        const char* title;
    } rows[] = {
        {0x2000, "幻灯片文档|*.ppt;*.pps;*.pptx;*.ppsx", "选择幻灯片"},
        {0x4000, "Word文档|*.doc;*.docx", "选择Word文档"},
        {0x8000, "Excel文档|*.xls;*.xlsx", "选择Excel文档"},
        {0x10000, "Pdf文档|*.pdf", "选择Pdf文档"},
        {4, "动画图片(gif格式)|*.gif", "选择gif动画"},
        {0x40000, "Flash动画|*.swf;*.flv", "选择Flash动画"},
        {0x20000, "Web页面(*.htm;*.html)|*.htm;*.html", "选择Web页面"},
        {0x80000, "视频(*.Avi;*.Mpg;*.Mpeg)|*.Avi;*.Mpg;*.Mpeg", "选择视频"},
    };
    // Shared by the whole process. While it is empty the chooser starts in UsersPath(), and that
    // must hold for all eight rows, since a cancelled chooser leaves no folder behind.
    pagewright::shell::values().lastFileFolder.clear();
    for (const auto& row : rows) {
        const auto object = pw::makeRef<KindOf>(row.kind);
        f.shown->opens.clear();
        // An empty file list is how the fake chooser answers Cancel.
        f.shown->openResult = {};
        EXPECT_FALSE(f.viewer->ChooseObjectSourceFile(object));
        ASSERT_EQ(f.shown->opens.size(), 1u) << row.kind;
        EXPECT_EQ(f.shown->opens[0].filter, QString::fromUtf8(row.filter));
        EXPECT_EQ(f.shown->opens[0].title, QString::fromUtf8(row.title));
        EXPECT_EQ(f.shown->opens[0].view, dialogs::FileView::Thumbnails);
        EXPECT_EQ(f.shown->opens[0].folder, sheetcraft::uiStatic()->DataProvider()->UsersPath());
        EXPECT_TRUE(object->Url()->value().isEmpty());
    }
    // A choice is stored as the object's file and remembered as the folder.
    const auto word = pw::makeRef<KindOf>(0x4000);
    f.shown->openResult.files = {f.root.path() + "/docs/report.docx"};
    EXPECT_TRUE(f.viewer->ChooseObjectSourceFile(word));
    // The same type 3 is given to SetValue for the slide show below, which then counts as having
    // its file.
    EXPECT_EQ(word->Url()->SourceType(), 3);
    EXPECT_EQ(word->Url()->value(), f.root.path() + "/docs/report.docx");
    f.shown->openResult = {};
    // Asking for another kind shows that the folder is shared between kinds: /docs/report.docx
    // leaves /docs/, closing slash included.
    f.viewer->ChooseObjectSourceFile(pw::makeRef<KindOf>(0x8000));
    EXPECT_EQ(f.shown->opens.back().folder, f.root.path() + "/docs/");
    // A slide show that has its file answers at once.
    const auto slides = pw::makeRef<KindOf>(0x2000);
    slides->Url()->SetValue(3, "/x.ppt");
    // The list is not cleared after the table: its last row left 1 entry, the Word and Excel
    // requests made it 3, and it must still be 3 after the slide show.
    const size_t asked = f.shown->opens.size();
    EXPECT_TRUE(f.viewer->ChooseObjectSourceFile(slides));
    EXPECT_EQ(f.shown->opens.size(), asked);
    pagewright::shell::values().lastFileFolder.clear();
}

TEST(ContentEditors, ALockedDocumentOpensNoChooserAndASlideShowsChoiceReachesItsSettings)
{
    EditorShell f;
    f.open();
    std::vector<QString> settings;
    // The hook refers to the local settings, which dies before f does, so the test unhooks it
    // itself at the end.
    laterDialogs().presentationSettings = [&](const pw::Ref<sheetcraft::IWSObject>& object) {
        // Recording the Url value here shows that the chosen file is already stored when the
        // settings open.
        settings.push_back(object->GUID() + u' ' + object->Url()->value());
    };
    f.select("{word-locked}");
    f.viewer->ObjectCommand("btnWsFormatAndContent");
    QApplication::processEvents();
    EXPECT_TRUE(f.shown->opens.empty());
    EXPECT_TRUE(f.take().isEmpty());

    f.select("{show}");
    const pw::Ref<sheetcraft::Page> page = f.viewer->LoadedPage();
    // Cleared first, so that finding the flag set at the end is the choice's doing.
    page->LetIsChanged(false);
    f.shown->openResult.files = {f.root.path() + "/talk.ppt"};
    f.viewer->ObjectCommand("btnWsFormatAndContent");
    QApplication::processEvents();
    ASSERT_EQ(f.shown->opens.size(), 1u);
    EXPECT_EQ(f.shown->opens[0].title, QStringLiteral("选择幻灯片"));
    EXPECT_EQ(settings, std::vector<QString>{QStringLiteral("{show} ") + f.root.path() + "/talk.ppt"});
    EXPECT_TRUE(page->IsChanged());
    laterDialogs().presentationSettings = {};
    f.shown->openResult = {};
}

}  // namespace
}  // namespace shelltest
