/*
 * Drives the designer's page loading on a fake host window and checks what it leaves behind:
 * events, layer tree, selection, scroll position and timer. A load has two stages. LoadPage builds
 * the layers and raises the load events before it returns, and a timer then finishes the job with
 * NavigateComplete. Tests therefore look at the state straight after LoadPage, call tick() to run
 * the timer, and look again. The fixture's log gathers designer events, host captions and, in one
 * test, object hooks in a single list, so that their relative order can be compared.
 */
#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/pPropChanges.h"

#include "MessageDriver.h"
#include "TestSupport.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Error.h"
#include "platform/controls/ControlRegistry.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// A designer over a fake host window with its events logged by name and
// object ("BeforeLoadText(B)"; the page shows as "page").
struct LoadFixture : ::testing::Test {
    testsupport::MessageDriver driver;
    // The host has to be declared before ui, because the initializer of ui passes it to
    // NewDesigner.
    pw::Ref<TestHost> host = TestHost::onFakeWindow(1024, 768);
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    QStringList log;

    LoadFixture()
    {
        // Caption changes go into the same list as the events, which is how entries like "caption
        // P(设计)" get their place in the expected order.
        host->setLog(&log);
        // Arguments that are not objects are skipped, and so are objects without a name. An event
        // left with nothing to show is logged by its bare name, such as "BeforeLoadBkg"; several
        // names would be joined by commas inside the brackets.
        ui->eventSource().connect([this](const QString& event, pw::Args& args) {
            QStringList named;
            for (const pw::Variant& a : args) {
                if (!a.isObject()) continue;
                const pw::Ref<pw::Object> o = a.toObject();
                if (pw::refCast<Page>(o)) named << QStringLiteral("page");
                else if (const auto w = pw::refCast<IWSObject>(o); w && !w->Name().isEmpty()) named << w->Name();
            }
            log << (named.isEmpty() ? event : QStringLiteral("%1(%2)").arg(event, named.join(u',')));
        });
    }
    // Runs while log and the other members still exist, so an event raised during Destroy can
    // still be appended. Tests that call Destroy themselves rely on a repeated call being
    // harmless.
    ~LoadFixture() override { ui->Destroy(); }

    // Rests far longer than the load timer's intervals of 1 and 2 checked below, so one call is
    // enough to complete a load.
    void tick() { driver.rest(20); }
    // Layers are looked up from the workspace root by GUID, not by plain name: "A" is searched for
    // as "{A}".
    pw::Ref<layerdeck::qoLayer> layerOf(const QString& name)
    {
        return modUnDoReDoFuncs::FindLayerByName(ui->WorkSpaceObject()->Layer(), QStringLiteral("{%1}").arg(name));
    }
};

// A text whose hooks log, beside the designer's events, when they run and
// whether its layer exists by then.
class RecordingText : public Text {
public:
    // Keeps a reference to the list, which must outlive the text. Sharing the fixture's log is
    // what interleaves hooks with events.
    explicit RecordingText(QStringList& log) : log_(log) {}
    void BeforeLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLyParent) override
    {
        // Each hook logs before it forwards to Text, so the entry shows the state on entry, and
        // the base call keeps the normal loading behaviour.
        log_ << QStringLiteral("hook BeforeLoad(%1) %2").arg(Name(), layerState(oUI));
        Text::BeforeLoad(oUI, oLyParent);
    }
    void AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy) override
    {
        log_ << QStringLiteral("hook AfterLoad(%1) %2").arg(Name(), layerState(oUI));
        Text::AfterLoad(oUI, oLy);
    }
    void DrawOnUI(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy, int32_t lEditMode) override
    {
        log_ << QStringLiteral("hook DrawOnUI(%1)").arg(Name());
        Text::DrawOnUI(oUI, oLy, lEditMode);
    }

private:
    // Searches the whole workspace for a layer carrying this object's GUID. If oUI is not a UI,
    // the answer is "without layer".
    QString layerState(const pw::Ref<pw::Object>& oUI)
    {
        const pw::Ref<UI> ui = pw::refCast<UI>(oUI);
        const bool exists = ui && modUnDoReDoFuncs::FindLayerByName(ui->WorkSpaceObject()->Layer(), GUID());
        return exists ? QStringLiteral("with layer") : QStringLiteral("without layer");
    }
    QStringList& log_;
};

}  // namespace

TEST_F(LoadFixture, AnEditLoadRaisesTheKindsEventsInPageOrderAndCompletesOnTheTick)
{
    // The fourth argument is the GUID to select after the load and the last two are a scroll
    // position. An empty GUID selects nothing, and -1, -1 leaves the area at its origin.
    ui->LoadPage(everyKindPage(), qoEdit, false, {}, -1, -1);
    // Containers come before their content, so C precedes its child D. G and E also get layers,
    // but no load event of their own appears here.
    const QStringList expected = {
        "BeforeNavigate(page)",   "caption P(设计)",       "BeforeLoadBkg",          "AfterLoadBkg",
        "BeforeLoadPicture(A)",   "AfterLoadPicture(A)",   "BeforeLoadText(B)",      "AfterLoadText(B)",
        "BeforeLoadButton(C)",    "AfterLoadButton(C)",    "BeforeLoadPicture(D)",   "AfterLoadPicture(D)",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(ui->LoadTimer()->Interval(), 1);
    // The second tick proves that completion happens once: a timer still running would add another
    // NavigateComplete to the tail compared below.
    tick();
    tick();
    EXPECT_EQ(log.mid(expected.size()), QStringList{"NavigateComplete(page)"});
    EXPECT_FALSE(ui->LoadTimer());
}

TEST_F(LoadFixture, AReloadUnloadsFirstScrollsHomeAndWaitsTwoMilliseconds)
{
    ui->LoadPage(everyKindPage(), qoEdit, false, {}, -1, -1);
    tick();
    const pw::Ref<layerdeck::qoWorkArea> area = ui->WorkSpaceObject()->WorkArea();
    ASSERT_TRUE(area);
    // Moves away from the origin first; otherwise a reload that forgot to scroll home would go
    // unnoticed.
    area->LetPos(0, 100);
    ASSERT_EQ(area->TopPos(), 100);
    bool scrolledHomeBeforeBuilding = false;
    ui->eventSource().connect([&](const QString& event, pw::Args&) {
        if (event == QLatin1String("Unload")) scrolledHomeBeforeBuilding = area->TopPos() == 0 && !ui->Layer();
    });
    log.clear();
    ui->LoadPage(everyKindPage(QStringLiteral("Q")), qoEdit, false, {}, -1, -1);
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log.mid(0, 3), (QStringList{"BeforeNavigate(page)", "BeforeUnload", "Unload"}));
    // The flag is set inside the Unload event, so it shows that by then the area is back at 0 and
    // the old page layer is gone, before the new page is built.
    EXPECT_TRUE(scrolledHomeBeforeBuilding);
    EXPECT_EQ(ui->LoadTimer()->Interval(), 2);
    // Until the tick, BeginRaiseEvent answers false for both the designer's collection and the
    // work area. The same two calls must answer true afterwards.
    EXPECT_FALSE(ui->EventCollection()->BeginRaiseEvent());
    EXPECT_FALSE(area->BeginRaiseEvent());
    tick();
    EXPECT_TRUE(ui->EventCollection()->BeginRaiseEvent());
    EXPECT_TRUE(area->BeginRaiseEvent());
    EXPECT_EQ(log.last(), "NavigateComplete(page)");
}

TEST_F(LoadFixture, ANewPageLoadBuildsNoObjectLayersAndMarksThePageChanged)
{
    // The page does hold objects, so the empty layer list shows that qoNew skips them and not that
    // there was nothing to build. The background events are missing from the log as well.
    const pw::Ref<Page> page = everyKindPage();
    ui->LoadPage(page, qoNew, false, {}, -1, -1);
    tick();
    EXPECT_EQ(log, (QStringList{"BeforeNavigate(page)", "caption P(设计)", "NavigateComplete(page)"}));
    EXPECT_EQ(ui->Layer()->Children()->Count(), 0);
    EXPECT_TRUE(page->IsChanged());
}

TEST_F(LoadFixture, ViewAndEditLoadsBuildTheTreeOfTheirMode)
{
    // Both modes run on one designer, so the view pass is also a reload over an edit page. The
    // tick at the end of each pass finishes that load before the next begins.
    for (const int32_t mode : {qoEdit, qoView}) {
        SCOPED_TRACE(mode);
        const bool view = mode == qoView;
        ui->LoadPage(everyKindPage(), mode, false, {}, -1, -1);
        EXPECT_EQ(host->Caption(), view ? QStringLiteral("P") : QStringLiteral("P(设计)"));
        const pw::Ref<layerdeck::qoWorkSpace> ws = ui->WorkSpaceObject();
        EXPECT_EQ(ws->Layer()->TagLong(), 1000);
        const pw::Ref<layerdeck::qoLayer> page = ui->Layer();
        EXPECT_EQ(page->Name(), "UI");
        EXPECT_EQ(page->Top(layerdeck::qoPosRtWorkSpace), view ? 0 : 25);
        EXPECT_EQ(page->Width(), 800);
        EXPECT_EQ(page->SizeOrientation(), 138);
        EXPECT_EQ(page->CanDragSelectOn(), !view);
        // Tags lead from layers back to the model: the page layer holds the page's image, and each
        // object layer holds its object.
        EXPECT_EQ(page->TagVariant().toObject(), pw::Ref<pw::Object>(ui->Page()->Image()));
        EXPECT_EQ(ui->Page()->Image()->TypeAccept(), 2093087);
        EXPECT_TRUE(ui->Page()->Image()->IsContainer());
        EXPECT_EQ(ws->MultiSelect(), !view);
        EXPECT_EQ(ws->LyFocusAppearance(), view ? 0 : 2);
        EXPECT_FALSE(ws->CanDragDrop());
        EXPECT_TRUE(ws->DrawDragFocusInside());
        EXPECT_TRUE(ws->UseUDFocusRect());
        EXPECT_EQ(ws->UDFocusRectColor(), 0);
        EXPECT_TRUE(ws->AutoPaint());
        for (const char* name : {"A", "G", "B", "C", "D", "E"}) {
            const pw::Ref<layerdeck::qoLayer> layer = layerOf(name);
            ASSERT_TRUE(layer) << name;
            // Compares two booleans, so it checks both directions: every listed layer is fully
            // locked in view mode, and none of them is in edit mode.
            EXPECT_EQ(layer->LockMode() == layerdeck::qoLLockAll, view) << name;
            if (view) {
                EXPECT_EQ(layer->DragDropMode(), 0) << name;
            }
            EXPECT_EQ(pw::refCast<IWSObject>(layer->TagVariant().toObject())->Name(), name);
        }
        // The layer tree follows the page's object tree: B sits in group G and D in button C.
        EXPECT_EQ(layerOf("B")->Parent(), layerOf("G"));
        EXPECT_EQ(layerOf("D")->Parent(), layerOf("C"));
        EXPECT_EQ(page->IsLockAll(), view);
        tick();
    }
}

TEST_F(LoadFixture, TheHostIsDisabledWhileLoadingAndNothingIsLaidOutBeforeTheTick)
{
    ui->LoadPage(everyKindPage(), qoView, false, {}, -1, -1);
    // The host notes its enabled state whenever the caption is set. A single false means one
    // caption change, made while the window was disabled. The window is enabled again as soon as
    // LoadPage returns, whereas layout has to wait for the tick.
    ASSERT_EQ(host->enabledAtCaption(), std::vector<bool>{false});
    EXPECT_TRUE(host->window()->enabled());
    EXPECT_FALSE(ui->WorkSpaceObject()->CanLayOut());
    tick();
    EXPECT_TRUE(ui->WorkSpaceObject()->CanLayOut());
}

TEST_F(LoadFixture, UnplaceablePageSizesAreRefusedBeforeAnythingHappens)
{
    ui->LoadPage(everyKindPage(), qoView, false, {}, -1, -1);
    tick();
    const pw::Ref<Page> shown = ui->Page();
    log.clear();
    // Each size breaks one dimension only: zero, negative, or 32768, which is one past the largest
    // signed 16-bit value.
    for (const QSize size : {QSize(0, 600), QSize(-1, 600), QSize(32768, 600), QSize(800, 0), QSize(800, 32768)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const pw::Ref<Page> page = emptyPage("X", size.width(), size.height());
        try {
            ui->LoadPage(page, qoView, false, {}, -1, -1);
            ADD_FAILURE() << "loaded";
        } catch (const pw::Error& e) {
            EXPECT_EQ(e.number(), 5);
        }
        // A refusal must come before the first event, so the log stays empty, the earlier page
        // stays current and no timer is started.
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(ui->Page(), shown);
        EXPECT_TRUE(host->window()->enabled());
        EXPECT_FALSE(ui->LoadTimer());
    }
}

TEST_F(LoadFixture, DestroyOfALoadedDesignerEmptiesItAndNoTickFollows)
{
    ui->LoadPage(everyKindPage(), qoEdit, false, {}, -1, -1);
    // These references keep the workspace and a layer alive past Destroy, so that their detached
    // state can be inspected.
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui->WorkSpaceObject();
    const pw::Ref<layerdeck::qoLayer> a = layerOf("A");
    // Called before the tick, while the load is still waiting to complete. The ticks below show
    // that the pending NavigateComplete is never raised.
    ui->Destroy();
    EXPECT_EQ(ui->BackColorBegin(), 0);
    EXPECT_FALSE(ui->Host());
    EXPECT_FALSE(ui->WorkSpace());
    EXPECT_FALSE(ws->WorkArea());
    // Accepts either outcome: no root layer at all, or a root without children.
    EXPECT_FALSE(ws->Layer() && ws->Layer()->Children()->Count());
    EXPECT_FALSE(a->Parent());
    log.clear();
    tick();
    tick();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(ws->CanLayOut());
    ui->Destroy();
}

TEST_F(LoadFixture, BackColoursAfterALoadLeaveOneGradientOnTheRoot)
{
    ui->LoadPage(everyKindPage(), qoEdit, false, {}, -1, -1);
    // An edit load leaves seven records on the root, as the next test shows. Setting the colour
    // must replace them all with one, in which 255 stands where a view load has 16771038, while
    // 15185556 is unchanged.
    ui->LetBackColorBegin(255);
    EXPECT_EQ(normalRecords(*ui->WorkSpaceObject()->Layer()).join(u'|').toStdString(),
              "3(0,0,-1,-1,255,15185556,False,True,0)");
}

TEST_F(LoadFixture, TheDesignFrameSurroundsThePageInEditModeAndTheGradientInViewMode)
{
    ui->LoadPage(everyKindPage(), qoEdit, false, {}, -1, -1);
    const QStringList frame = normalRecords(*ui->WorkSpaceObject()->Layer());
    // Has to stop the test on a mismatch, because entries 1 and 6 are indexed below.
    ASSERT_EQ(frame.size(), 7) << frame.join(u'|').toStdString();
    EXPECT_EQ(frame[1].toStdString(), "4(825,30,5,600,0)");
    EXPECT_EQ(frame[6].toStdString(), "10(设计区,宋体,12,1,16777215,0,0,20,5,50,20,-1)");
    tick();
    // Reloads in view mode on the same designer, so the single record expected also proves that
    // the edit frame was removed.
    ui->LoadPage(everyKindPage(), qoView, false, {}, -1, -1);
    EXPECT_EQ(normalRecords(*ui->WorkSpaceObject()->Layer()).join(u'|').toStdString(),
              "3(0,0,-1,-1,16771038,15185556,False,True,0)");
}

TEST_F(LoadFixture, GroupContentIsLockedAtAnyDepth)
{
    // Covers a group in a group with a text below it, and a text in a group inside a button. The
    // outer group and the button are not checked, only what lies within groups or below them.
    auto page = emptyPage("P");
    auto outer = groupObject("outer");
    auto inner = groupObject("inner", 0, 0, 100, 50);
    inner->Children()->Add(textObject("deep"));
    auto button = buttonObject("btn", 0, 0, 100, 40);
    auto nested = groupObject("nested", 0, 0, 50, 20);
    nested->Children()->Add(textObject("t"));
    button->Children()->Add(nested);
    outer->Children()->Add(inner);
    page->Children()->Add(outer);
    page->Children()->Add(button);
    ui->LoadPage(page, qoEdit, false, {}, -1, -1);
    for (const char* name : {"inner", "deep", "t"}) {
        const pw::Ref<layerdeck::qoLayer> layer = layerOf(name);
        ASSERT_TRUE(layer) << name;
        EXPECT_EQ(layer->InnerLockMode(), 3) << name;
    }
}

TEST_F(LoadFixture, AFailedLoadLeavesTheHostEnabledStartsNoTimerAndTheNextLoadWorks)
{
    bool fail = true;
    // Raises in the middle of the load, after B's layer is built. The error has to pass through
    // LoadPage to its caller with its number intact.
    const int cookie = ui->eventSource().connect([&](const QString& event, pw::Args&) {
        if (fail && event == QLatin1String("AfterLoadText"))
            pw::raise(pw::err::kInvalidCall, QStringLiteral("handler"));
    });
    try {
        ui->LoadPage(everyKindPage(), qoView, false, {}, -1, -1);
        ADD_FAILURE() << "the handler's error was lost";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 5);
    }
    // The window was already disabled when the error struck, so finding it enabled next shows that
    // the failure path restores it.
    EXPECT_EQ(host->enabledAtCaption(), std::vector<bool>{false});
    EXPECT_TRUE(host->window()->enabled());
    EXPECT_FALSE(ui->LoadTimer());
    tick();
    EXPECT_FALSE(log.contains("NavigateComplete(page)"));

    fail = false;
    ui->eventSource().disconnect(cookie);
    // Loads again with no clean-up call in between: whatever the failed load left half built must
    // not get in the way.
    ui->LoadPage(everyKindPage(QStringLiteral("Q")), qoView, false, {}, -1, -1);
    tick();
    EXPECT_EQ(log.last(), "NavigateComplete(page)");
    EXPECT_TRUE(layerOf("E"));
    EXPECT_TRUE(host->window()->enabled());
}

TEST_F(LoadFixture, TheWorkAreaHearsASecondCollectionHoldingTheHostSurface)
{
    const pw::Ref<pw::Object> surface = pw::controls::ControlRegistry::create("VB.PictureBox", nullptr, "picRoot");
    ASSERT_TRUE(surface);
    host->setObject(surface);
    ui->LoadPage(everyKindPage(), qoView, false, {}, -1, -1);
    const auto extension =
        pw::refCast<signalry::EventCollection>(ui->WorkSpaceObject()->WorkArea()->ExtendEventSinker());
    ASSERT_TRUE(extension);
    // The surface is heard through a collection of its own, not the designer's, with the surface
    // as its sole item under the key "1".
    EXPECT_NE(extension, ui->EventCollection());
    ASSERT_EQ(extension->Count(), 1);
    EXPECT_EQ(extension->Item(pw::Variant(QStringLiteral("1")))->Object(), surface);
    EXPECT_EQ(extension->Item(pw::Variant(QStringLiteral("1")))->GetType(), signalry::qoObjVBPictureBox);
    // With a surface, a view load paints automatically only as the page allows.
    EXPECT_EQ(ui->WorkSpaceObject()->AutoPaint(), ui->Page()->CanAutoPaint());
}

TEST_F(LoadFixture, AScrollPositionIsTakenOnlyWithinTheVirtualArea)
{
    struct Case {
        int32_t left, top;
        QPoint expected;
    };
    // Host 1024 x 768 over an edit page of 800 x 1600 (1100 x 1900 with its margin).
    const Case cases[] = {
        {-1, -1, QPoint(0, 0)},
        {0, 5, QPoint(0, 5)},
        {5, 5, QPoint(5, 5)},
        {200, 5, QPoint(0, 0)},
        {0, 100000, QPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.left).arg(c.top).toStdString());
        ui->LoadPage(emptyPage("P", 800, 1600), qoEdit, false, {}, c.left, c.top);
        const pw::Ref<layerdeck::qoWorkArea> area = ui->WorkSpaceObject()->WorkArea();
        EXPECT_EQ(QPoint(area->LeftPos(), area->TopPos()), c.expected);
        tick();
    }
}

TEST_F(LoadFixture, TheGivenGuidIsSelectedAfterTheLoadAndNamingNoLayerSelectsNothing)
{
    struct Case {
        const char* guid;
        const char* selected;  // nullptr: nothing
    };
    // "{c}" finds C, so GUIDs match without regard to case. An empty or unknown GUID is no error
    // and just leaves the selection empty.
    const Case cases[] = {
        {"", nullptr}, {"{C}", "C"}, {"{c}", "C"}, {"{B}", "B"}, {"{Z}", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid);
        // A first load each, so no earlier selection is involved.
        const pw::Ref<UI> fresh = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
        fresh->LoadPage(everyKindPage(), qoEdit, false, QString::fromUtf8(c.guid), -1, -1);
        const pw::Ref<layerdeck::qoWorkSpace> ws = fresh->WorkSpaceObject();
        // Checked without a tick: the selection is already made when LoadPage returns.
        if (!c.selected) {
            EXPECT_FALSE(ws->FirstSelect());
        } else {
            const pw::Ref<layerdeck::qoLayer> layer =
                modUnDoReDoFuncs::FindLayerByName(ws->Layer(), QStringLiteral("{%1}").arg(c.selected));
            ASSERT_TRUE(layer);
            EXPECT_EQ(ws->FirstSelect(), layer);
            EXPECT_TRUE(layer->Selected());
            // For "{B}" the parent is the layer of group G, not the page layer.
            EXPECT_EQ(ws->FirstSelectParent(), layer->Parent());
        }
        fresh->Destroy();
    }
}

TEST_F(LoadFixture, AReloadClearsTheSelectionBetweenBeforeUnloadAndUnload)
{
    ui->LoadPage(everyKindPage(), qoEdit, false, QStringLiteral("{C}"), -1, -1);
    tick();
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui->WorkSpaceObject();
    ASSERT_TRUE(ws->FirstSelect());
    // Listens to the workspace itself. Its AfterSelChange differs by one letter from the
    // designer's AfterSelChanged, which reaches the log through the fixture's listener.
    ws->eventSource().connect([this](const QString& event, pw::Args&) {
        if (event == QLatin1String("AfterSelChange")) log << event;
    });
    log.clear();
    ui->LoadPage(everyKindPage(QStringLiteral("Q")), qoEdit, false, {}, -1, -1);
    // The designer answers the change (tool flags, then its own event) before later listeners hear it.
    ASSERT_GE(log.size(), 6);
    EXPECT_EQ(log.mid(0, 6), (QStringList{"BeforeNavigate(page)", "BeforeUnload", "RefreshToolBar", "AfterSelChanged",
                                          "AfterSelChange", "Unload"}));
    EXPECT_FALSE(ws->FirstSelect());
    EXPECT_FALSE(ws->FirstSelectParent());
    EXPECT_EQ(ws->WorkArea()->TopPos(), 0);
}

TEST_F(LoadFixture, EachObjectsHooksRunAroundItsLayerAndDrawAfterAfterLoad)
{
    auto page = emptyPage("P");
    auto a = placed(pw::makeRef<RecordingText>(log), "A", 10, 10, 100, 30);
    auto g = groupObject("G");
    auto b = placed(pw::makeRef<RecordingText>(log), "B", 0, 0, 100, 30);
    g->Children()->Add(b);
    page->Children()->Add(a);
    page->Children()->Add(g);
    ui->LoadPage(page, qoEdit, false, {}, -1, -1);
    // Keeps the entries for the two recording texts and drops those of the page, the background
    // and group G.
    const QStringList objects = log.filter(QRegularExpression("\\((A|B)\\)"));
    // The layer is created between the BeforeLoadText event and the AfterLoad hook. AfterLoadText
    // comes last, so its handlers see an object that has already been drawn. B follows the same
    // sequence inside a group as A does directly on the page.
    const QStringList expected = {
        "hook BeforeLoad(A) without layer", "BeforeLoadText(A)", "hook AfterLoad(A) with layer", "hook DrawOnUI(A)",
        "AfterLoadText(A)",
        "hook BeforeLoad(B) without layer", "BeforeLoadText(B)", "hook AfterLoad(B) with layer", "hook DrawOnUI(B)",
        "AfterLoadText(B)",
    };
    EXPECT_EQ(objects, expected);
}
