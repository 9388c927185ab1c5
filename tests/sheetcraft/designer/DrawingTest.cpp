/*
 * Checks which drawing records a designer leaves on its layers: backgrounds, borders and the edit
 * grid, after a load and after a redraw. A test loads a page into a designer over a fake window,
 * then reads the record types of one layer's list with typesOf and compares their order or number.
 * Background is expected first and border last, so the tests look at the ends of a list rather
 * than at its whole content. The redraw tests empty the lists beforehand, so whatever they find
 * afterwards was put there by RedrawLayers.
 */
#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/pPropChanges.h"

#include "MessageDriver.h"
#include "TestSupport.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// Members are built in the order written, and ui is made from host, so host has to stay above it.
// The destructor body runs before the members go, so Destroy still finds the host and the driver
// alive.
struct DrawingDesigner {
    testsupport::MessageDriver driver;
    pw::Ref<TestHost> host = TestHost::onFakeWindow(400, 300);
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    ~DrawingDesigner() { ui->Destroy(); }
    // The layer of the one object of a page loaded in that mode.
    pw::Ref<layerdeck::qoLayer> load(const pw::Ref<IWSObject>& object, int32_t mode)
    {
        auto page = emptyPage("P");
        page->Children()->Add(object);
        ui->LoadPage(page, mode, false, {}, -1, -1);
        return ui->Layer()->Children()->Item(pw::Variant(int32_t(0)));
    }
};

// The record types of one list of a layer.
QList<int32_t> typesOf(layerdeck::qoLayer& layer, int32_t when)
{
    QList<int32_t> out;
    // A state whose bit is missing from the mask gives an empty list without asking for its
    // macros. Callers therefore check isEmpty before first() or last(), which need an element.
    if (!(layer.MacroStateMask() & when)) return out;
    const auto list = layer.Macros(when, false);
    for (int32_t i = 0; i < list->Count(); ++i) out << list->GetMacro(i).Type;
    return out;
}

constexpr int32_t kBack = layerdeck::qoLyMDrawBackGround;
constexpr int32_t kFrame = layerdeck::qoLyMDrawFrame;
constexpr int32_t kGrid = layerdeck::qoLyMDrawGrid;

}  // namespace

TEST(DesignerDrawing, BordersFollowTheKindAndTheModeAndLinksAlsoDrawOnHover)
{
    struct Case {
        const char* what;
        // A factory rather than an object, so each row loads an object of its own that no earlier
        // designer has held.
        std::function<pw::Ref<IWSObject>()> make;
        int32_t mode;
        bool linked;
        bool frame;
    };
    const auto text = [] { return pw::Ref<IWSObject>(textObject("T")); };
    const Case cases[] = {
        {"text, view", text, qoView, false, true},
        {"linked text, view", text, qoView, true, true},
        {"linked text, edit", text, qoEdit, true, true},
        {"button, view", [] { return pw::Ref<IWSObject>(buttonObject("B")); }, qoView, false, false},
        {"button, edit", [] { return pw::Ref<IWSObject>(buttonObject("B")); }, qoEdit, false, true},
        {"hot area, view", [] { return pw::Ref<IWSObject>(hotAreaObject("H")); }, qoView, false, false},
        {"hot area, edit", [] { return pw::Ref<IWSObject>(hotAreaObject("H")); }, qoEdit, false, true},
        {"group, view", [] { return pw::Ref<IWSObject>(groupObject("G")); }, qoView, false, false},
        {"group, edit", [] { return pw::Ref<IWSObject>(groupObject("G")); }, qoEdit, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingDesigner d;
        const pw::Ref<IWSObject> object = c.make();
        // Colour and width are set before the load because nothing is redrawn afterwards: the
        // lists read below are those the load built.
        object->LetBackColor(0x00FF00);
        object->LetBorderWidth(1);
        if (c.linked) object->SetSuperLink(modCreator::NewSuperLink(2, "/x.pg"));
        const auto layer = d.load(object, c.mode);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->BackStyle(), layerdeck::qoBackStyleOpaque);
        const QList<int32_t> normal = typesOf(*layer, layerdeck::qoMAWNormarl);
        ASSERT_FALSE(normal.isEmpty());
        EXPECT_EQ(normal.first(), kBack);
        // Compared as two booleans, so a row without a border fails when one is drawn, just as a
        // row with a border fails when it is absent.
        EXPECT_EQ(normal.last() == kFrame, c.frame);
        const QList<int32_t> hover = typesOf(*layer, layerdeck::qoMAWMouseTrack);
        // A link gives the hover list a background in both modes, but the border joins it in view
        // mode alone. Linked text in edit mode thus expects hover to start with kBack and not to
        // end with kFrame.
        const bool hoverCopies = c.linked && c.mode == qoView;
        // The kind's own content may draw on hover too; background and border are ours.
        EXPECT_EQ(!hover.isEmpty() && hover.first() == kBack, c.linked);
        EXPECT_EQ(!hover.isEmpty() && hover.last() == kFrame, hoverCopies);
    }
}

TEST(DesignerDrawing, NoBackColourMakesATransparentLayerWithoutBackground)
{
    DrawingDesigner d;
    auto object = textObject("T");
    object->LetBackColor(-1);
    // The link matters here: with a colour it would put a background into the hover list, so its
    // absence below is due to the colour of -1.
    object->SetSuperLink(modCreator::NewSuperLink(2, "/x.pg"));
    const auto layer = d.load(object, qoView);
    EXPECT_EQ(layer->BackStyle(), layerdeck::qoBackStyleTransParent);
    EXPECT_FALSE(typesOf(*layer, layerdeck::qoMAWNormarl).contains(kBack));
    EXPECT_FALSE(typesOf(*layer, layerdeck::qoMAWMouseTrack).contains(kBack));
}

TEST(DesignerDrawing, TheGridIsOnThePageLayerInEditModeOnlyWhileAskedFor)
{
    DrawingDesigner d;
    d.ui->LoadPage(emptyPage("P"), qoEdit, false, {}, -1, -1);
    EXPECT_FALSE(typesOf(*d.ui->Layer(), layerdeck::qoMAWNormarl).contains(kGrid));
    d.ui->LetDrawGrid(true);
    EXPECT_TRUE(d.ui->DrawGrid());
    // The switch takes effect on the loaded page without another load, and adds one grid record,
    // not one for each redraw.
    EXPECT_EQ(typesOf(*d.ui->Layer(), layerdeck::qoMAWNormarl).count(kGrid), 1);
    EXPECT_EQ(typesOf(*d.ui->WorkSpaceObject()->Layer(), layerdeck::qoMAWNormarl).size(), 7);

    // Switched off before the view-mode load, so that the later LetDrawGrid(true) is a real change
    // and not a repeat of the current value.
    d.ui->LetDrawGrid(false);
    d.ui->LoadPage(emptyPage("P"), qoView, false, {}, -1, -1);
    const QList<int32_t> before = typesOf(*d.ui->Layer(), layerdeck::qoMAWNormarl);
    d.ui->LetDrawGrid(true);
    // In view mode the request is dropped altogether: the getter stays false and the list is the
    // same as before.
    EXPECT_FALSE(d.ui->DrawGrid());
    EXPECT_EQ(typesOf(*d.ui->Layer(), layerdeck::qoMAWNormarl), before);
}

TEST(DesignerDrawing, NothingGivenRedrawsThePageLayerAndItsFrame)
{
    DrawingDesigner d;
    auto page = everyKindPage();
    // The page needs a back colour because the last check recognises its redraw by a background
    // record at the head of the list.
    page->Image()->LetBackColor(0xFFFFFF);
    d.ui->LoadPage(page, qoEdit, false, {}, -1, -1);
    const auto root = d.ui->WorkSpaceObject()->Layer();
    root->Macros(layerdeck::qoMAWNormarl, false)->Clear();
    d.ui->Layer()->ClearMacros();
    d.ui->RedrawLayers({});
    EXPECT_EQ(typesOf(*root, layerdeck::qoMAWNormarl).size(), 7);
    // value(0) gives 0 for an empty list, so a page layer that was not redrawn fails the
    // comparison instead of asserting inside Qt.
    EXPECT_EQ(typesOf(*d.ui->Layer(), layerdeck::qoMAWNormarl).value(0), kBack);
}

TEST(DesignerDrawing, NothingGivenRedrawsWhatTheSelectionHolds)
{
    struct Case {
        const char* what;
        std::function<void(layerdeck::qoWorkSpace&, const std::function<pw::Ref<layerdeck::qoLayer>(const char*)>&)>
            select;
        QStringList redrawn;  // "UI" is the page layer, "root" its frame
    };
    using Find = std::function<pw::Ref<layerdeck::qoLayer>(const char*)>;
    const Case cases[] = {
        {"the page layer", [](layerdeck::qoWorkSpace& ws, const Find& f) { ws.SelectLayer(f("UI"), false); },
         {"UI", "root"}},
        {"two siblings",
         [](layerdeck::qoWorkSpace& ws, const Find& f) {
             // Selected as E then A, yet expected as A then E: the result is gathered in the order
             // of the names array below, not in that of the selection.
             ws.SelectLys(f("UI"), 2, {QStringLiteral("{E}"), QStringLiteral("{A}")}, false);
         },
         {"A", "E"}},
        {"a group",
         [](layerdeck::qoWorkSpace& ws, const Find& f) { ws.SelectLayer(f("G"), false); }, {"G"}},
        {"a layer inside a group",
         [](layerdeck::qoWorkSpace& ws, const Find& f) {
             ws.SelectLayerWithLyInCombination(f("G"), f("B"), false);
         },
         {"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingDesigner d;
        auto page = everyKindPage();
        page->Image()->LetBackColor(0xFFFFFF);
        d.ui->LoadPage(page, qoEdit, false, {}, -1, -1);
        const pw::Ref<layerdeck::qoWorkSpace> ws = d.ui->WorkSpaceObject();
        // Turns a short name into a layer: "A" is looked up as "{A}" from the root layer down,
        // while "UI" stands for the page layer itself.
        const Find find = [&](const char* name) {
            return QLatin1String(name) == QLatin1String("UI")
                       ? d.ui->Layer()
                       : modUnDoReDoFuncs::FindLayerByName(ws->Layer(), QStringLiteral("{%1}").arg(name));
        };
        c.select(*ws, find);
        // Without a selection RedrawLayers would fall back to the page layer and its frame, as the
        // test above shows, and the row would test the wrong path.
        ASSERT_TRUE(ws->FirstSelect());

        const char* names[] = {"UI", "A", "G", "B", "C", "D", "E"};
        for (const char* name : names) {
            const pw::Ref<layerdeck::qoLayer> layer = find(name);
            ASSERT_TRUE(layer) << name;
            // Every object gets a back colour so that its redraw shows as kBack. The page layer is
            // left out because its colour was set on the page's image before the load.
            if (QLatin1String(name) != QLatin1String("UI"))
                pw::refCast<IWSObject>(layer->TagVariant().toObject())->LetBackColor(0x00FF00);
            layer->ClearMacros();
        }
        // The root is emptied last and by its normal list alone, since that is the list the final
        // check reads.
        ws->Layer()->Macros(layerdeck::qoMAWNormarl, false)->Clear();
        d.ui->RedrawLayers({});

        QStringList redrawn;
        // Layers outside the selection must stay empty. Selecting G therefore may not redraw its
        // child B, and selecting B may not redraw G.
        for (const char* name : names)
            if (typesOf(*find(name), layerdeck::qoMAWNormarl).value(0) == kBack) redrawn << name;
        if (!typesOf(*ws->Layer(), layerdeck::qoMAWNormarl).isEmpty()) redrawn << "root";
        EXPECT_EQ(redrawn, c.redrawn);
    }
}
