// The property grid through the page window (the adapters, the selection,
// edits forwarded to the selected object), the bar's states following the
// designer's flags, and the designer's events the page window answers.

#include "RecordingDesigner.h"
#include "SamplePage.h"

#include "pagewright/project/PropList.h"
#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/Seams.h"

#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UnDoReDoList.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/pPropChanges.h"

#include "platform/Error.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/PropertyGrid.h"
#include "platform/window/WidgetHost.h"

#include <QCursor>
#include <QScopeGuard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace shelltest {
namespace {

using pagewright::shell::laterDialogs;
using pw::widgets::PropertyGrid;
using pw::widgets::PropertyRow;

// ---- the adapters on a grid of their own ----

TEST(PropListAdapters, KeysResolveAsPositionsOrNamesAndRemovalNeverRaises)
{
    testsupport::ScopedWidgetApp app;
    PropertyGrid grid;
    const pw::Ref<sheetcraft::IPropList> list = pagewright::modPropList::NewPropList(&grid);
    const pw::Ref<sheetcraft::IPropNodes> rows = list->Properties();
    EXPECT_EQ(rows->Item(pw::Variant(int32_t(0))), nullptr);  // empty

    list->Properties()->Add(list->NewPropNode("Name", sheetcraft::qoPTString, "first", "A", pw::Variant(int32_t(1))));
    list->Properties()->Add(list->NewPropNode("other", sheetcraft::qoPTString, "", "", pw::Variant(int32_t(2))));
    list->Properties()->Add(list->NewPropNode("NAME", sheetcraft::qoPTString, "second", "B", pw::Variant(int32_t(3))));
    const auto descriptionOf = [&](const pw::Variant& key) {
        const pw::Ref<sheetcraft::IPropNode> node = rows->Item(key);
        return node ? node->Description() : QStringLiteral("<nothing>");
    };
    const struct {
        pw::Variant key;
        const char* expect;
    } cases[] = {
        {pw::Variant(int32_t(3)), "<nothing>"},  // Item(Count)
        {pw::Variant(int32_t(-1)), "<nothing>"},
        {pw::Variant(1.0), "<nothing>"},
        {pw::Variant(int16_t(0)), "first"},
        {pw::Variant(int32_t(2)), "second"},
        {pw::Variant(QStringLiteral("name")), "first"},  // case ignored, lower position wins
        {pw::Variant(QStringLiteral("Missing")), "<nothing>"},
        {pw::Variant(), "<nothing>"},
    };
    for (const auto& c : cases) EXPECT_EQ(descriptionOf(c.key), QString::fromUtf8(c.expect)) << c.expect;
    EXPECT_EQ(rows->Item(pw::Variant(int32_t(1)))->value().toLong(), 2);

    rows->Remove(pw::Variant(QStringLiteral("Missing")));
    rows->Remove(pw::Variant(2.0));
    rows->Remove(pw::Variant(int32_t(7)));
    EXPECT_EQ(rows->Count(), 3);
    rows->Remove(pw::Variant(QStringLiteral("nAmE")));
    EXPECT_EQ(rows->Count(), 2);
    EXPECT_EQ(descriptionOf(pw::Variant(QStringLiteral("name"))), "second");
    rows->Remove(pw::Variant(int32_t(0)));
    EXPECT_EQ(rows->Count(), 1);

    // Properties twice: two wrappers over the same rows.
    const pw::Ref<sheetcraft::IPropNodes> again = list->Properties();
    EXPECT_NE(again.get(), rows.get());
    EXPECT_EQ(again->Count(), rows->Count());

    // A node without a value shows the grid's default; a node of another
    // implementation is refused with a type mismatch.
    const pw::Ref<sheetcraft::IPropNode> bare = list->NewPropNode("bare", sheetcraft::qoPTString, "", "");
    rows->Add(bare);
    EXPECT_TRUE(rows->Item(pw::Variant(QStringLiteral("bare")))->value().isEmpty());
    try {
        rows->Add(pw::makeRef<sheetcraft::PropNode>());
        ADD_FAILURE() << "no error";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }
}

// ---- through the page window ----

struct GridShell : RecordingShell {
    frmPageViewer* viewer = nullptr;
    GridShell() { laterDialogs() = {}; }
    ~GridShell() { laterDialogs() = {}; }

    static pw::Ref<sheetcraft::Page> textPage(const QString& caption)
    {
        auto p = sheetcraft::modCreator::NewPage(QStringLiteral("{page-%1}").arg(caption), caption, 400, 300, 0xF0F0F0);
        auto text = sheetcraft::modCreator::NewTextFromString(QStringLiteral("标题"), false, 100, 30);
        text->SetRect(96, 20, 100, 30);
        text->LetGUID(QStringLiteral("{text-%1}").arg(caption));
        text->LetAlignment(1);
        p->Children()->Add(text);
        return p;
    }
    frmPageViewer* open(const QString& caption, bool design)
    {
        if (!window) load();
        viewer = window->OpenPageFile(write(caption + ".pg", textPage(caption)), design);
        EXPECT_TRUE(loaded(viewer));
        take();
        return viewer;
    }
    void select(const QString& layerName)
    {
        const auto ws = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
        ws->SelectLayer2(layerName, true);
        QApplication::processEvents();
    }
    PropertyGrid& grid() { return *window->propertyGrid(); }
    pw::Ref<PropertyRow> row(const QString& name)
    {
        for (int i = 0; i < grid().items()->count(); ++i)
            if (grid().items()->item(i)->name() == name) return grid().items()->item(i);
        return {};
    }
};

TEST(PageGrid, TheMainWindowsAdapterIsMadeOnceAndSitsInThePropertyTab)
{
    GridShell f;
    f.load();
    EXPECT_EQ(f.window->PropList().get(), f.window->PropList().get());
    EXPECT_EQ(f.window->tabNavigator().tab("PropList")->child(), f.window->plList());
    EXPECT_TRUE(f.window->plList()->isAncestorOf(f.window->propertyGrid()));
}

TEST(PageGrid, ASelectionInAViewLeavesTheGridEmpty)
{
    GridShell f;
    f.open("V", false);
    f.grid().items()->add(pw::makeRef<PropertyRow>());
    f.select("{text-V}");
    EXPECT_EQ(f.grid().items()->count(), 0);
}

TEST(PageGrid, ASelectedTextFillsTheGridByCategoryAndItsEditsReachTheDesigner)
{
    GridShell f;
    f.open("A", true);
    f.select("{text-A}");
    ASSERT_EQ(f.grid().items()->count(), 10);
    const QAbstractItemModel* shown = f.grid().view()->model();
    QStringList categories;
    for (int c = 0; c < shown->rowCount(); ++c) categories << shown->index(c, 0).data().toString();
    EXPECT_EQ(categories, (QStringList{"杂项", "内容", "样式", "颜色", "边框"}));
    const pw::Ref<PropertyRow> align = f.row("水平对齐");
    ASSERT_TRUE(align);
    EXPECT_EQ(f.grid().indexOf(align.get()).data().toString(), "居中");

    // An edit of the text row: one change applied by the designer, on a
    // copy of the object holding the new text.
    ASSERT_TRUE(f.grid().commitUserEdit(f.row("文本").get(), pw::Variant(QStringLiteral("新标题"))));
    EXPECT_EQ(f.take(), QStringList{"ApplyWsObjectChanges({text-A})"});
    const auto edited = pw::refCast<sheetcraft::Text>(RecordingDesigner::lastEdited);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->GetText(), "新标题");

    // The object refuses a border width that is not a whole number from 0
    // to 100; the grid keeps the old value.
    const pw::Ref<PropertyRow> width = f.row("边框宽度");
    const pw::Variant before = width->value();
    EXPECT_FALSE(f.grid().commitUserEdit(width.get(), pw::Variant(QStringLiteral("abc"))));
    EXPECT_EQ(width->value().toString(), before.toString());
    EXPECT_TRUE(f.take().isEmpty());

    // The page background selected: its own rows, or none.
    f.select("");
    EXPECT_EQ(f.row("文本"), nullptr);
}

TEST(PageGrid, AValidateEventPassesTheOldValueAndTheObjectsCancel)
{
    GridShell f;
    f.open("A", true);
    f.select("{text-A}");
    const pw::Ref<PropertyRow> name = f.row("名称");
    ASSERT_TRUE(name);
    const QString old = name->value().toString();
    EXPECT_FALSE(f.grid().commitUserEdit(name.get(), pw::Variant(QStringLiteral("a|b"))));
    EXPECT_EQ(name->value().toString(), old);
    EXPECT_TRUE(f.grid().commitUserEdit(name.get(), pw::Variant(QStringLiteral("ab"))));
    EXPECT_EQ(f.take(), QStringList{"ApplyWsObjectChanges({text-A})"});
}

// ---- tool states ----

TEST(ToolStates, TheFormatBandFollowsTheToolFlags)
{
    GridShell f;
    frmPageViewer* v = f.open("A", true);
    f.select("{text-A}");
    pw::widgets::CommandBar& bar = f.window->Ab();
    const auto visible = [&](const char* tool) { return bar.placements(tool).front()->data().visible; };
    const auto text = [&](const char* tool) { return bar.placements(tool).front()->data().text; };
    const char* positionAndSize[] = {"btnFmObjectXLb", "btnFmObjectYLb", "btnFmObjectX", "btnFmObjectY",
                                     "btnFmObjectWidthLb", "btnFmObjectHeightLb", "btnFmObjectWidth",
                                     "btnFmObjectHeight"};

    designerRecord().toolFlags = 0;
    v->ApplyToolFlags();
    for (const char* tool : positionAndSize) EXPECT_FALSE(visible(tool)) << tool;
    EXPECT_FALSE(visible("btnFmObjectRectUnitLb"));
    EXPECT_FALSE(bar.band("popWs")->tool("btnECopy")->data().enabled);
    EXPECT_FALSE(bar.band("popWs")->tool("btnECut")->data().enabled);
    for (const char* tool : {"btnFmBringFront", "btnFmBringBack"}) {
        EXPECT_EQ(bar.band("tbFormat")->tool(tool)->data().controlType, 0);
        EXPECT_EQ(bar.band("tbFormat")->tool(tool)->data().dropDownBand, "");
    }

    designerRecord().toolFlags = 1 | 2 | 4 | 8 | 16;
    v->ApplyToolFlags();
    for (const char* tool : positionAndSize) EXPECT_TRUE(visible(tool)) << tool;
    EXPECT_TRUE(visible("btnFmObjectRectUnitLb"));
    EXPECT_EQ(text("btnFmObjectX"), "25.4");      // 96 px
    EXPECT_EQ(text("btnFmObjectWidth"), "26.45833");  // 100 px
    EXPECT_TRUE(bar.band("popWs")->tool("btnECopy")->data().enabled);
    EXPECT_EQ(bar.band("tbFormat")->tool("btnFmBringFront")->data().controlType, 1);
    EXPECT_EQ(bar.band("tbFormat")->tool("btnFmBringFront")->data().dropDownBand, "popBringFront");
    EXPECT_EQ(bar.band("tbFormat")->tool("btnFmBringBack")->data().dropDownBand, "popBringBack");

    designerRecord().toolFlags = 2;
    v->ApplyToolFlags();
    EXPECT_FALSE(visible("btnFmObjectX"));
    EXPECT_TRUE(visible("btnFmObjectWidth"));
    EXPECT_TRUE(visible("btnFmObjectRectUnitLb"));
    EXPECT_EQ(v->millimetresText(100, true), "26.45833");
}

TEST(ToolStates, ThePopUpBandsFollowThePopUpFlags)
{
    GridShell f;
    frmPageViewer* v = f.open("A", true);
    pw::widgets::CommandBar& bar = f.window->Ab();
    const auto tool = [&](const char* band, const char* name) { return bar.band(band)->tool(name); };

    designerRecord().popToolFlags = 8;
    v->ApplyPopToolFlags();
    for (const char* name : {"btnWsSetLink", "btnWsAddChildPage", "btnWsDeleteLink"})
        EXPECT_TRUE(tool("popWs", name)->data().visible) << name;
    EXPECT_TRUE(tool("popWs", "btnWsSetLink")->data().enabled);
    EXPECT_FALSE(tool("popWs", "btnWsAddChildPage")->data().enabled);
    EXPECT_FALSE(tool("popWs", "btnWsDeleteLink")->data().enabled);

    const struct {
        int32_t bit;
        const char* band;
        std::vector<const char*> tools;
    } table[] = {
        {1, "popBring", {"btnFmBringFront1", "btnFmBringBack1"}},
        {2, "popWs", {"btnWsSaveAs"}},
        {4, "popWs", {"btnWsFormatAndContent"}},
        {0x200, "popWs", {"btnWsExternalEdit"}},
        {0x400, "popWs", {"btnWsEditLinked"}},
        {8, "popWs", {"btnWsSetLink", "btnWsAddChildPage", "btnWsDeleteLink"}},
        {16, "popWs", {"btnWsSetPageProp", "btnWsSePagetPwd", "btnWsDeletePagePwd"}},
        {32, "popWs", {"btnWsSetPicFileSize"}},
        {64, "popWs", {"btnWsParentAggregate"}},
        {128, "popWs", {"btnWsParentCombinate"}},
        {0x800, "popWs", {"btnWsEditTemplete"}},
        {0x100, "popWs", {"btnWsSaveAsPage"}},
    };
    for (const auto& row : table) {
        designerRecord().popToolFlags = row.bit;
        v->ApplyPopToolFlags();
        for (const auto& other : table)
            for (const char* name : other.tools)
                EXPECT_EQ(tool(other.band, name)->data().visible, other.bit == row.bit)
                    << "bit " << row.bit << " tool " << name;
    }

    // While 64 and 128 are set their entries follow the "can" bits; when
    // clear they keep their last enabled state.
    designerRecord().popToolFlags = 64 | 128 | 0x10000;
    v->ApplyPopToolFlags();
    EXPECT_TRUE(tool("popAggregate", "btnWsAggregate")->data().enabled);
    EXPECT_FALSE(tool("popAggregate", "btnWsCancelAggregate")->data().enabled);
    EXPECT_FALSE(tool("popCombinate", "btnWsCombinate")->data().enabled);
    EXPECT_TRUE(tool("popCombinate", "btnWsCancelCombinate")->data().enabled);
    designerRecord().popToolFlags = 0x8000;
    v->ApplyPopToolFlags();
    EXPECT_TRUE(tool("popAggregate", "btnWsAggregate")->data().enabled);
    EXPECT_FALSE(tool("popAggregate", "btnWsCancelAggregate")->data().enabled);
    EXPECT_FALSE(tool("popCombinate", "btnWsCombinate")->data().enabled);
    EXPECT_TRUE(tool("popCombinate", "btnWsCancelCombinate")->data().enabled);
}

// ---- the designer's events ----

TEST(PageEvents, PopMenusLinksTagsInsertsAndNewFiles)
{
    struct RecordingExplorer final : pagewright::shell::FolderView {
        void Init(QTreeWidget*, pagewright::shell::KeyedImageList*, pw::widgets::CommandBar*, const QString&, int32_t, int32_t,
                  bool) override
        {
        }
        void LoadPath(const QString&) override {}
        void AddFile(const QString& file) override { added << file; }
        QStringList added;
    };
    RecordingExplorer* explorer = nullptr;
    pagewright::shell::setFolderViewMaker([&] {
        auto made = std::make_unique<RecordingExplorer>();
        explorer = made.get();
        return made;
    });
    GridShell f;
    frmPageViewer* v = f.open("A", true);
    pagewright::shell::setFolderViewMaker(nullptr);

    QSignalSpy popups(&f.window->Ab(), &pw::widgets::CommandBar::popupRequested);
    for (int32_t menu : {0, 1, 2, 7}) {
        pw::Args args{pw::Variant(menu)};
        v->onDesignerEvent("PopMenu", args);
    }
    ASSERT_EQ(popups.size(), 3);
    EXPECT_EQ(popups[0][0].toString(), "popWs");
    EXPECT_EQ(popups[1][0].toString(), "popWsView");
    EXPECT_EQ(popups[2][0].toString(), "popPreplay");

    std::vector<pagewright::shell::SearchRequest> searches;
    laterDialogs().search = [&](const pagewright::shell::SearchRequest& r) { searches.push_back(r); };
    pw::Args tag{pw::Variant(), pw::Variant(QStringLiteral("春天"))};
    v->onDesignerEvent("LaunchATag", tag);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].text, "春天");
    EXPECT_EQ(searches[0].kind, 0);
    EXPECT_EQ(searches[0].window, v);
    EXPECT_TRUE(searches[0].title.isEmpty());

    ASSERT_NE(explorer, nullptr);
    pw::Args file{pw::Variant(QStringLiteral("/x/new.pg"))};
    v->onDesignerEvent("NewFile", file);
    EXPECT_EQ(explorer->added, QStringList{"/x/new.pg"});

    // A presentation from a file with a URL opens its settings once.
    int settings = 0;
    laterDialogs().presentationSettings = [&](const pw::Ref<sheetcraft::IWSObject>&) { ++settings; };
    auto text = sheetcraft::modCreator::NewTextFromString("t", false, 10, 10);
    for (int32_t type : {6, 1}) {
        pw::Args inserted{pw::Variant(), pw::Variant(int32_t(0)), pw::Variant(int32_t(0)), pw::Variant(type),
                          pw::Variant(int32_t(1)), pw::Variant(pw::Ref<pw::Object>(text)), pw::Variant()};
        v->onDesignerEvent("AfterInsertObject", inserted);
    }
    EXPECT_EQ(settings, 0);  // the text has no URL

    // The close link asks about changed pages; Cancel keeps the program.
    v->LoadedPage()->LetIsChanged(true);
    f.shown->answers = {dialogs::Answer::Cancel};
    pw::Args close{pw::Variant(int32_t(0)), pw::Variant(), pw::Variant(int32_t(3)), pw::Variant(QString())};
    v->onDesignerEvent("LaunchALink", close);
    QApplication::processEvents();
    EXPECT_EQ(f.ended, 0);
    ASSERT_FALSE(f.shown->messages.empty());
    EXPECT_EQ(f.shown->messages.back().text, "页面“A”：\n当前文件已经改变，是否保存!");
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// The text a text's layer draws, as its recorded drawing says.
QString drawnTextOf(const pw::Ref<layerdeck::qoLayer>& layer)
{
    const auto list = layer->Macros(1, false);
    for (int i = 0; i < list->Count(); ++i)
        if (list->GetMacro(i).Type == layerdeck::qoLyMDrawString) return list->Parmeter(i, 0).toString();
    return {};
}

pw::Ref<PropertyRow> gridRowNamed(PropertyGrid& grid, const QString& name)
{
    for (int i = 0; i < grid.items()->count(); ++i)
        if (grid.items()->item(i)->name() == name) return grid.items()->item(i);
    return {};
}

// The sample page in a design tab: a click on its title fills the grid with
// the text's rows and puts its left edge, in millimetres, in the X field. A
// new text typed into the grid redraws the page, is saved with it and is
// taken back by undo, as is a replaced link.
TEST(PageGridMilestone, TheSampleTitlesRowsAndPositionThenAGridEditRedrawnUndoneAndSaved)
{
    ShellFixture f;
    laterDialogs() = {};
    const auto list = sheetcraft::uiStatic()->UnDoReDoList();
    list->Clear();
    const auto cleanUp = qScopeGuard([&] {
        laterDialogs() = {};
        list->Clear();
    });
    const QString sample = samplepage::writeSamplePage(f.root.path());
    frmMain& main = f.load();
    main.resize(1280, 800);
    main.setNavigatorVisible(true);
    main.tabNavigator().tab("PropList")->setSelected(true);
    frmPageViewer* viewer = main.OpenPageFile(sample, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    QApplication::processEvents();

    const pw::Ref<layerdeck::qoLayer> page = viewer->UserInterface()->Layer();
    const auto space = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
    const pw::Ref<layerdeck::qoWorkArea> area = space->WorkArea();
    const QPoint origin(page->left(layerdeck::qoPosRtWorkSpace) - (area ? area->LeftPos() : 0),
                        page->Top(layerdeck::qoPosRtWorkSpace) - (area ? area->TopPos() : 0));
    QWidget* surface = viewer->picRoot()->widget();
    // The pointer goes where the events say, as a real mouse's does.
    const QPoint title = origin + QPoint(40 + 30, 24 + 20);
    QCursor::setPos(surface->mapToGlobal(title));
    QTest::mouseMove(surface, title);
    QTest::mouseClick(surface, Qt::LeftButton, {}, title);
    QApplication::processEvents();

    pw::widgets::PropertyGrid& grid = *main.propertyGrid();
    ASSERT_EQ(grid.items()->count(), 10);
    EXPECT_EQ(grid.items()->item(1)->value().toString(), "页面示例 · Pagewright sample");
    EXPECT_EQ(main.Ab().placements("btnFmObjectX").front()->data().text, "10.58333");  // 40 px
    EXPECT_TRUE(main.Ab().placements("btnFmObjectX").front()->data().visible);

    // One picture of the window with the grid, kept beside the test program.
    main.grab().save(QCoreApplication::applicationDirPath() + "/../property-grid-window.png");

    const QString oldText = QStringLiteral("页面示例 · Pagewright sample");
    const QString newText = QStringLiteral("新的标题");
    const auto selected = space->FirstSelect();
    ASSERT_TRUE(selected);
    const auto titleText = pw::refCast<sheetcraft::Text>(selected->TagVariant().toObject());
    ASSERT_TRUE(titleText);
    const QString titleGuid = titleText->GUID();
    EXPECT_EQ(drawnTextOf(selected), oldText);
    const QImage before = surface->grab().toImage();

    // Typed into the grid: the page shows the new text, in one step.
    const pw::Ref<PropertyRow> textRow = gridRowNamed(grid, QStringLiteral("文本"));
    ASSERT_TRUE(textRow);
    ASSERT_TRUE(grid.commitUserEdit(textRow.get(), pw::Variant(newText)));
    QApplication::processEvents();
    EXPECT_EQ(titleText->GetText(), newText);
    const auto titleLayer = sheetcraft::modUnDoReDoFuncs::FindLayerByName(page, titleGuid);
    ASSERT_TRUE(titleLayer);
    EXPECT_EQ(drawnTextOf(titleLayer), newText);
    EXPECT_NE(surface->grab().toImage(), before);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_TRUE(pw::refCast<sheetcraft::pRDPropChanges>(list->Item(0)));

    // Undo: the old text in the page, and in the grid once it is selected again.
    main.OnToolClick(QStringLiteral("btnEUnDo"));
    QApplication::processEvents();
    EXPECT_EQ(titleText->GetText(), oldText);
    const auto undoneLayer = sheetcraft::modUnDoReDoFuncs::FindLayerByName(page, titleGuid);
    ASSERT_TRUE(undoneLayer);
    EXPECT_EQ(drawnTextOf(undoneLayer), oldText);
    // Something else first, so that the grid is filled anew.
    pw::Ref<sheetcraft::IWSObject> button;
    const auto children = viewer->LoadedPage()->Children();
    for (int32_t i = 0; i < children->Count() && !button; ++i) {
        const auto object = pw::refCast<sheetcraft::IWSObject>(children->Item(i));
        if (object && object->GetType() == 16) button = object;
    }
    ASSERT_TRUE(button && button->SuperLink());
    space->SelectLayer2(button->GUID(), true);
    QApplication::processEvents();
    QTest::mouseClick(surface, Qt::LeftButton, {}, title);
    QApplication::processEvents();
    ASSERT_EQ(space->FirstSelect(), undoneLayer);
    const pw::Ref<PropertyRow> undoneRow = gridRowNamed(grid, QStringLiteral("文本"));
    ASSERT_TRUE(undoneRow);
    EXPECT_EQ(undoneRow->value().toString(), oldText);

    // Redone and saved: the file holds the new text. Saving ends the page's
    // undo history, so an undo after it leaves the saved text.
    main.OnToolClick(QStringLiteral("btnEReDo"));
    QApplication::processEvents();
    EXPECT_EQ(titleText->GetText(), newText);
    main.OnToolClick(QStringLiteral("btnFSave"));
    EXPECT_TRUE(f.shown->messages.empty());
    auto textInFile = [&] {
        const sheetcraft::modCreator::PageFileRead read = sheetcraft::modCreator::readPageFile(sample, false);
        if (!read.page) return QStringLiteral("(no page)");
        for (int32_t i = 0; i < read.page->Children()->Count(); ++i) {
            const auto text = pw::refCast<sheetcraft::Text>(read.page->Children()->Item(i));
            if (text && text->GUID() == titleGuid) return text->GetText();
        }
        return QStringLiteral("(no title)");
    };
    EXPECT_EQ(textInFile(), newText);
    EXPECT_FALSE(viewer->LoadedPage()->IsChanged());
    EXPECT_EQ(list->Count(), 0);
    main.OnToolClick(QStringLiteral("btnEUnDo"));
    EXPECT_EQ(titleText->GetText(), newText);

    // A replaced link on the sample's button, then undo: the old link again.
    const auto linkUrl = [&] {
        const auto link = button->SuperLink();
        return link && link->Url() ? link->Url()->value() : QString();
    };
    const QString oldLink = linkUrl();
    EXPECT_TRUE(oldLink.endsWith(QStringLiteral("next.pg"))) << oldLink.toStdString();
    laterDialogs().setSuperLink = [](const pw::Ref<sheetcraft::IWSObject>& copy) {
        copy->SetSuperLink(sheetcraft::modCreator::NewSuperLink(1, QStringLiteral("http://example.org/")));
    };
    space->SelectLayer2(button->GUID(), true);
    QApplication::processEvents();
    const int32_t stepsBefore = list->Count();
    viewer->ObjectCommand(QStringLiteral("btnWsSetLink"));
    EXPECT_EQ(linkUrl(), QStringLiteral("http://example.org/"));
    EXPECT_EQ(list->Count(), stepsBefore + 1);
    main.OnToolClick(QStringLiteral("btnEUnDo"));
    QApplication::processEvents();
    EXPECT_EQ(linkUrl(), oldLink);
    EXPECT_EQ(button->SuperLink()->Action(), sheetcraft::qoSLALaunchAFile);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// A hot area whose grid hooks record what they are given.
class HookRecorder final : public sheetcraft::HotArea {
public:
    void PlPropertyValidate(const pw::Ref<pw::Object>& ui, const pw::Ref<pw::Object>& layer,
                            const pw::Ref<pw::Object>& property, const pw::Variant& oldValue,
                            const pw::Variant& newValue, bool& Cancel) override
    {
        seen << QStringLiteral("validate %1 -> %2 %3")
                    .arg(oldValue.toString(), newValue.toString(), ui && layer && property ? "args" : "none");
        Cancel = newValue.toString() == "refused";
    }
    void PlPropertyChanged(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&,
                           const pw::Ref<pw::Object>& property) override
    {
        seen << "changed " + pw::refCast<sheetcraft::IPropNode>(property)->value().toString();
    }
    void PlButtonClick(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override
    {
        seen << "button";
    }
    QStringList seen;
};

TEST(PageGrid, TheGridsEventsReachTheSelectedObjectWithTheOldValueAndItsCancel)
{
    ShellFixture f;
    f.load();
    auto page = sheetcraft::modCreator::NewPage("{page-R}", "R", 300, 200, 0xFFFFFF);
    auto recorder = pw::makeRef<HookRecorder>();
    recorder->SetRect(10, 10, 50, 50);
    recorder->LetGUID("{rec}");
    page->Children()->Add(recorder);
    frmPageViewer* viewer = f.window->ShowPage(page, true, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace())->SelectLayer2("{rec}", true);
    QApplication::processEvents();

    PropertyGrid& grid = *f.window->propertyGrid();
    auto row = pw::makeRef<PropertyRow>();
    row->setName("r");
    row->setValue(pw::Variant(QStringLiteral("old")));
    grid.items()->add(row);
    EXPECT_FALSE(grid.commitUserEdit(row.get(), pw::Variant(QStringLiteral("refused"))));
    EXPECT_EQ(row->value().toString(), "old");
    EXPECT_TRUE(grid.commitUserEdit(row.get(), pw::Variant(QStringLiteral("new"))));
    grid.pressButton(row.get());
    EXPECT_EQ(recorder->seen, (QStringList{"validate old -> refused args", "validate old -> new args", "changed new",
                                           "button"}));

    // Nothing reaches it in view mode.
    recorder->seen.clear();
    frmPageViewer* view = f.window->ShowPage(page, false, true);
    ASSERT_TRUE(ShellFixture::loaded(view));
    if (!row->list()) grid.items()->add(row);
    EXPECT_TRUE(grid.commitUserEdit(row.get(), pw::Variant(QStringLiteral("x"))));
    EXPECT_TRUE(recorder->seen.isEmpty());
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Without the work space's own painting, a paint of the picture box copies
// the work space's back buffer into it.
TEST(PageSurface, APaintCopiesTheBackBufferOnlyWithoutAutoPaint)
{
    ShellFixture f;
    f.load();
    frmPageViewer* viewer = f.window->OpenPageFile(f.write("S.pg", ShellFixture::page("S")), true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    QApplication::processEvents();
    const auto ui = pw::refCast<sheetcraft::UI>(viewer->UserInterface());
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui->WorkSpaceObject();
    ASSERT_TRUE(ws && ws->Graphics());
    const auto backBufferIn = [&](uint32_t bgr) {
        const pw::gdi::Handle brush = pw::gdi::createSolidBrush(bgr);
        pw::gdi::fillRect(pw::gdi::Handle(ws->Graphics()->Native()), 0, 0, 8, 8, brush);
        pw::gdi::deleteObject(brush);
    };
    const auto cornerAfterPaint = [&] {
        viewer->picRoot()->invalidateRect();
        viewer->picRoot()->updateWindow();
        QApplication::processEvents();
        return viewer->picRoot()->widget()->grab(QRect(0, 0, 4, 4)).toImage().pixelColor(2, 2);
    };
    ws->LetAutoPaint(false);
    backBufferIn(0x0000FF);  // red, in the back buffer only
    EXPECT_EQ(cornerAfterPaint(), QColor(Qt::red));
    ws->LetAutoPaint(true);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// The picture box passes the focus on to the window's first other control,
// and keeps it when there is none.
TEST(PageSurface, ThePictureBoxPassesTheFocusToTheFirstOtherControl)
{
    ShellFixture f;
    f.load();
    frmPageViewer* viewer = f.window->OpenPageFile(f.write("F.pg", ShellFixture::page("F")), true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    f.window->activateWindow();
    QWidget* box = viewer->picRoot()->widget();
    box->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), box);

    auto* control = new QLineEdit(viewer);
    control->show();
    f.window->setFocus();
    QApplication::processEvents();
    box->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), control);
}

}  // namespace
}  // namespace shelltest
