// The work space on fake hosts: attaching, the back buffer, layouts and
// their output to the window, pending redraws and the work-area events.

#include "WorkSpaceFixture.h"

#include "layerdeck/workspace/WorkAreaEnums.h"

#include <gtest/gtest.h>

using namespace workspacetest;
using namespace pw::window;
using layerdeck::qoLayer;
using layerdeck::qoWorkSpace;
using pw::Ref;

namespace {

// Before Attach the root and the defaults exist, but the buffer behind Graphics and Picture does
// not, and both layout calls return without raising an event.
TEST_F(WorkSpaceTest, CreationDefaultsAndTheRoot)
{
    EXPECT_TRUE(ws->CanLayOut());
    EXPECT_TRUE(ws->AutoPaint());
    EXPECT_TRUE(ws->DrawDragFocusInside());
    EXPECT_EQ(ws->LySelectionMode(), 3);
    EXPECT_EQ(ws->LyFocusAppearance(), 0);
    EXPECT_EQ(ws->record().gridWidth, 10);
    EXPECT_EQ(ws->record().gridHeight, 10);
    auto root = ws->Layer();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Name(), "oRoot");
    EXPECT_EQ(root->Width(), 1024);
    EXPECT_EQ(root->Height(), 768);
    EXPECT_TRUE(root->CanDragSelectOn());
    EXPECT_FALSE(root->CanGetFocus());
    EXPECT_EQ(root->WorkSpace().get(), static_cast<layerdeck::IWorkSpace*>(ws.get()));
    EXPECT_FALSE(ws->Graphics());
    EXPECT_FALSE(ws->Picture());
    // Not attached: layouts do nothing.
    ws->Layout();
    ws->Relayout();
    EXPECT_TRUE(listener.events().empty());
}

TEST_F(WorkSpaceTest, HeadlessTheWindowShowsTheBackBufferWithTheLayersInPlace)
{
    // The tree is built before Attach and no Layout call follows, so the picture checked below
    // comes from the attach itself.
    buildTree(ws->Layer());
    ws->Attach(hWnd());
    ASSERT_TRUE(ws->Graphics());
    EXPECT_EQ(ws->Graphics()->Width(), 1024);
    EXPECT_EQ(ws->Graphics()->Height(), 768);
    const QImage shown = window(), back = buffer();
    EXPECT_TRUE(samePixels(shown, back));
    EXPECT_EQ(back.pixel(50, 50), rgbOf(kPage));
    // The red box covers x 100 to 299 and y 100 to 249; the pixel at (300, 250) already belongs to
    // the page.
    EXPECT_EQ(back.pixel(110, 110), rgbOf(kRed));
    EXPECT_EQ(back.pixel(299, 249), rgbOf(kRed));
    EXPECT_EQ(back.pixel(300, 250), rgbOf(kPage));
    EXPECT_EQ(back.pixel(125, 125), rgbOf(kGreen));  // nested: at (100 + 20, 100 + 20)
    EXPECT_EQ(back.pixel(169, 159), rgbOf(kGreen));
    EXPECT_EQ(back.pixel(415, 115), rgbOf(kBlue));  // transparent layer: its square
    EXPECT_EQ(back.pixel(450, 150), rgbOf(kPage));  // and the page through the rest
    EXPECT_EQ(back.pixel(610, 110), qRgb(255, 255, 0));
    // Counts the pixels in the label's strip that differ from its background. The shape of the
    // text depends on the font at hand, so the check asks for more than 20 and not for an exact
    // picture.
    int ink = 0;
    for (int y = 400; y < 430; ++y)
        for (int x = 100; x < 300; ++x)
            if (back.pixel(x, y) != rgbOf(0xC0FFFF)) ++ink;
    EXPECT_GT(ink, 20);                     // the caption
    EXPECT_TRUE(samePixels(back, full()));  // the whole virtual area is the visible area here
}

TEST_F(WorkSpaceTest, AnAttachOnASmallerHostScrollsByLinesOf35)
{
    // The client area is smaller than the 1024 by 768 virtual area, so both scroll bars appear and
    // take 17 pixels each: 500 - 17 = 483 and 400 - 17 = 383.
    host = FakeHost::create("PictureBox", QSize(500, 400));
    buildTree(ws->Layer());
    ws->Attach(hWnd(), 1024, 768);
    ASSERT_TRUE(ws->Graphics());
    EXPECT_EQ(ws->Graphics()->Width(), 483);
    EXPECT_EQ(ws->Graphics()->Height(), 383);
    const QImage page = full();
    EXPECT_TRUE(samePixels(window().copy(0, 0, 483, 383), page.copy(0, 0, 483, 383)));
    listener.clear();
    host->scrollBarAction(SB_VERT, SB_LINEDOWN);
    EXPECT_EQ(ws->WorkArea()->TopPos(), 35);
    // page was taken before the scroll and covers the whole virtual area, so after one line down
    // the buffer must equal its part from y = 35 on.
    EXPECT_TRUE(samePixels(buffer(), page.copy(0, 35, 483, 383)));
    EXPECT_TRUE(samePixels(window().copy(0, 0, 483, 383), buffer()));
    // The redraw falls between the two shift events, so a handler of AfterAreaShift finds the new
    // picture in place.
    EXPECT_EQ(listener.lines({"BeforeAreaShift", "AfterAreaShift", "Layout"}),
              (QStringList{"BeforeAreaShift(2, 0, 0, 8, 35)", "Layout", "AfterAreaShift(2, 0, 0, 8, 35)"}));
}

TEST_F(WorkSpaceTest, LayoutTakesARectangleOnlyWithAllFourValues)
{
    Tree t = buildTree(ws->Layer());
    ws->Attach(hWnd());
    recolor(t.page, kBlue);  // replaces the first record
    listener.clear();
    // With the height left out the call counts as a full layout, which the far pixel (1000, 700)
    // shows by turning blue.
    ws->Layout(0, 0, 10);
    EXPECT_EQ(listener.names(), (QStringList{"BeforeLayout", "Layout"}));
    EXPECT_EQ(window().pixel(1000, 700), rgbOf(kBlue));  // far from (0, 0, 10, …)

    recolor(t.page, kPage);
    listener.clear();
    // This rectangle ends at -50 + 40 = -10, outside the area, so not even BeforeLayout is raised.
    // The next one covers 0 to 9 on both axes: (5, 5) is redrawn and (10, 10) keeps the blue.
    ws->Layout(-50, -50, 40, 40);
    EXPECT_TRUE(listener.events().empty());
    ws->Layout(0, 0, 10, 10);
    EXPECT_EQ(listener.names(), (QStringList{"BeforeLayout", "Layout"}));
    EXPECT_EQ(window().pixel(5, 5), rgbOf(kPage));
    EXPECT_EQ(window().pixel(10, 10), rgbOf(kBlue));
    EXPECT_TRUE(samePixels(window(), buffer()));
}

TEST_F(WorkSpaceTest, AfterAResizeAPartialLayoutKeepsTheOldPictureOutsideItsRectangle)
{
    Tree t = buildTree(ws->Layer());
    ws->Attach(hWnd());
    const QImage before = buffer();
    recolor(t.page, kBlue);
    ws->LetCanLayOut(false);  // the resize's own layout changes nothing
    host->resize(QSize(800, 600));
    ws->LetCanLayOut(true);
    // After this layout the buffer has the new size and must still hold the old pixels where
    // nothing was redrawn. The compared part is what lies below and to the right of the 20 by 20
    // rectangle: 783 - 20 = 763 by 583 - 20 = 563.
    ws->Layout(0, 0, 20, 20);
    ASSERT_EQ(ws->Graphics()->Width(), 783);  // the bars take 17 pixels
    ASSERT_EQ(ws->Graphics()->Height(), 583);
    const QImage after = buffer();
    EXPECT_EQ(after.pixel(5, 5), rgbOf(kBlue));
    EXPECT_TRUE(samePixels(after.copy(20, 20, 763, 563), before.copy(20, 20, 763, 563)));
    // The next full layout follows the new client size.
    ws->Layout();
    EXPECT_EQ(buffer().pixel(700, 500), rgbOf(kBlue));
    EXPECT_TRUE(samePixels(window().copy(0, 0, 783, 583), buffer()));
}

TEST_F(WorkSpaceTest, APaintCopiesTheBufferOnlyWithAutoPaint)
{
    buildTree(ws->Layer());
    ws->Attach(hWnd());
    for (bool autoPaint : {false, true}) {
        ws->LetAutoPaint(autoPaint);
        // Black in the window shows whether the paint copied anything. Paint is raised in both
        // rounds and no layout event comes with it, so the buffer is copied as it stands and not
        // drawn again.
        host->surface()->pixels()->fill(Qt::black);
        listener.clear();
        host->invalidateRect();
        host->updateWindow();
        EXPECT_EQ(listener.names(), (QStringList{"Paint"})) << autoPaint;
        EXPECT_EQ(window() == buffer(), autoPaint);
        EXPECT_EQ(window().pixel(50, 50), autoPaint ? rgbOf(kPage) : qRgb(0, 0, 0));
    }
}

TEST_F(WorkSpaceTest, LayoutAndOutputDrawsTheVirtualAreaWithoutSelectionMarks)
{
    host = FakeHost::create("PictureBox", QSize(500, 400));
    Tree t = buildTree(ws->Layer());
    ws->Attach(hWnd(), 1024, 768);
    // Taken before the box is marked. The window's buffer has to differ from it afterwards, or the
    // last check would pass just because no marks were drawn.
    const QImage unselected = full();
    EXPECT_EQ(unselected.size(), QSize(1024, 768));
    ws->LetLyFocusAppearance(3);
    t.box->ParseSelectMark(3);
    t.box->RebuildHandles(false, 3);
    ws->Layout();
    EXPECT_FALSE(samePixels(buffer(), unselected.copy(0, 0, 483, 383)));  // the marks show in the window
    EXPECT_TRUE(samePixels(full(), unselected));
}

TEST_F(WorkSpaceTest, DetachLeavesAZeroStateAndAttachBeginsAgain)
{
    buildTree(ws->Layer());
    ws->Attach(hWnd());
    // 1 differs from the default 3 and from the 0 expected after Detach, so the later checks can
    // tell a reset from a value left over.
    ws->LetLySelectionMode(1);
    ws->Detach();
    EXPECT_FALSE(ws->Layer());
    EXPECT_FALSE(ws->CanLayOut());
    EXPECT_FALSE(ws->AutoPaint());
    EXPECT_FALSE(ws->WorkArea());
    EXPECT_FALSE(ws->Graphics());
    EXPECT_EQ(ws->LySelectionMode(), 0);
    EXPECT_EQ(ws->hWnd(), 0);
    listener.clear();
    ws->Layout();
    ws->Relayout();
    ws->Layout2(nullptr);
    EXPECT_TRUE(listener.events().empty());

    ws->Attach(hWnd());
    ASSERT_TRUE(ws->Layer());
    // Attach after Detach makes a new root without children and sets the defaults again, so the
    // layers of the earlier tree do not come back.
    EXPECT_EQ(ws->Layer()->Children()->Count(), 0);
    EXPECT_TRUE(ws->CanLayOut());
    EXPECT_TRUE(ws->AutoPaint());
    EXPECT_EQ(ws->LySelectionMode(), 3);
    auto a = ws->Layer()->AppendChild3("a", 0, 0, 30, 30);
    a->Macros()->DrawBackGround(0, 0, -1, -1, kGreen);
    ws->Layout();
    EXPECT_EQ(window().pixel(10, 10), rgbOf(kGreen));
    EXPECT_TRUE(samePixels(window(), buffer()));
}

TEST_F(WorkSpaceTest, Layout2RedrawsAnOverlapFreeOpaqueLayerAloneAndOthersWithTheirArea)
{
    Tree t = buildTree(ws->Layer());
    ws->Attach(hWnd());
    watch({t.page, t.box, t.inner, t.glass, t.own, t.label});
    recolor(t.page, kBlue);
    // The glass is transparent, so what lies in its area is drawn again too, bottom first, but
    // confined to its rectangle. The page's new blue therefore shows at (450, 150) and not at (50,
    // 50).
    ws->Layout2(t.glass);
    EXPECT_EQ(drawn, (QStringList{"page", "box", "glass", "own", "label"}));  // box only replays its lists
    EXPECT_EQ(window().pixel(450, 150), rgbOf(kBlue));                        // inside the glass
    EXPECT_EQ(window().pixel(50, 50), rgbOf(kPage));                          // outside it: not laid out

    drawn.clear();
    listener.clear();
    recolor(t.box, kBlue);
    // The box is opaque and has nothing over it, so it is drawn with its child and without the
    // page. This path raises Layout but not BeforeLayout, unlike a call of Layout().
    ws->Layout2(t.box);
    EXPECT_EQ(drawn, (QStringList{"box", "inner"}));
    EXPECT_EQ(listener.names(), (QStringList{"Layout"}));
    EXPECT_EQ(window().pixel(110, 110), rgbOf(kBlue));
    EXPECT_TRUE(samePixels(window(), buffer()));

    drawn.clear();
    t.box->LetEffectMode(layerdeck::qoLEMNormalBkg);  // something above it
    ws->Layout2(t.box);
    EXPECT_EQ(drawn.first(), "page");
}

TEST_F(WorkSpaceTest, BeforeLayoutHandsOutTheBufferAndWhatIsDrawnThereIsShown)
{
    buildTree(ws->Layer());
    ws->Attach(hWnd());
    // The handler draws into the buffer that the event hands out. The pixel reaches the window, so
    // the event has to come before the buffer is output.
    listener.answer([](const QString& e, pw::Args& args) {
        if (e != "BeforeLayout") return;
        auto gr = pw::refCast<paintwell::cGDIGraphics>(args[0].toObject());
        auto plus = pw::refCast<paintwell::cGraphics>(args[1].toObject());
        ASSERT_TRUE(gr);
        ASSERT_TRUE(plus);
        gr->SetPixel(3, 4, kBlue);
    });
    listener.clear();
    ws->Layout();
    EXPECT_EQ(listener.names(), (QStringList{"BeforeLayout", "Layout"}));
    EXPECT_EQ(window().pixel(3, 4), rgbOf(kBlue));
}

TEST_F(WorkSpaceTest, PendingRedrawsFlushOnce)
{
    Tree t = buildTree(ws->Layer());
    ws->Attach(hWnd());
    watch({t.page, t.box, t.own});
    // A request is a pair: true for everything, or false and one layer. A request for everything
    // absorbs the layer asked for before it and gives one layout; layer requests are carried out
    // one by one, even when the same layer comes twice. inner is not watched, so it does not
    // appear in the lists.
    struct Case {
        const char* name;
        std::vector<std::pair<bool, Ref<qoLayer>>> requests;
        QStringList drawn;
        int layouts;
    };
    const Case cases[] = {
        {"layer then all", {{false, t.box}, {true, nullptr}}, {"page", "box", "own"}, 1},
        {"two layers", {{false, t.box}, {false, t.own}}, {"box", "own"}, 2},
        {"one layer twice", {{false, t.box}, {false, t.box}}, {"box", "box"}, 2},
        {"nothing", {}, {}, 0},
    };
    for (const auto& c : cases) {
        drawn.clear();
        listener.clear();
        for (const auto& [all, layer] : c.requests) ws->RequestRedraw(all, layer);
        ws->FlushRedraws();
        EXPECT_EQ(drawn, c.drawn) << c.name;
        EXPECT_EQ(listener.names().count("Layout"), c.layouts) << c.name;
        drawn.clear();
        ws->FlushRedraws();  // flushed: nothing pending
        EXPECT_TRUE(drawn.isEmpty()) << c.name;
    }
}

TEST_F(WorkSpaceTest, WorkAreaResizesAnsweredWithLayoutsAndTheirEvents)
{
    host = FakeHost::create("PictureBox", QSize(500, 400));
    buildTree(ws->Layer());
    ws->Attach(hWnd(), 1024, 768);
    listener.clear();
    // The host grows from 500 to 600, so the buffer goes from 483 to 583 wide. In the Resize event
    // 483 and 383 match the size before, and 100 the growth in width.
    host->resize(QSize(600, 400));
    // The work area's AfterLayOut lays out, then AreaResize lays out and raises Resize.
    EXPECT_EQ(listener.lines({"Layout", "Resize"}),
              (QStringList{"Layout", "Layout", "Resize(1, 0, 0, 483, 383, 2, 100, 0, 0)"}));
    EXPECT_EQ(ws->Graphics()->Width(), 583);

    ws->WorkArea()->SetSize(2000, 1500);
    EXPECT_EQ(ws->Layer()->Width(), 2000);
    EXPECT_EQ(ws->Layer()->Height(), 1500);
}

TEST_F(WorkSpaceTest, ScrollEndsAreRaisedByTheWorkSpace)
{
    host = FakeHost::create("PictureBox", QSize(500, 400));
    ws->Attach(hWnd(), 1024, 768);
    listener.clear();
    host->scrollBarAction(SB_VERT, SB_ENDSCROLL);
    // lines() without names lists all the events: the end of a scroll raises this pair and no
    // layout, as the position has not moved.
    EXPECT_EQ(listener.lines(), (QStringList{"BeforeEndScroll(0, 0)", "EndScroll(0, 0)"}));
}

TEST_F(WorkSpaceTest, IsLockedIsStoredAndSetLayerSelectedSelectsWithLockedHandles)
{
    Tree t = buildTree(ws->Layer());
    ws->LetIsLocked(true);  // not attached: stored, no layout
    EXPECT_TRUE(ws->IsLocked());
    ws->LetLyFocusAppearance(layerdeck::qoLyFAppearanceHandle);
    ws->Attach(hWnd());
    listener.clear();
    t.box->LetSelected(true);
    EXPECT_TRUE(t.box->Selected());
    EXPECT_TRUE(t.box->FirstSelected());
    EXPECT_EQ(ws->FirstSelect(), t.box);
    EXPECT_EQ(ws->FirstSelectParent(), ws->Layer());
    EXPECT_EQ(listener.names(), (QStringList{"BeforeSelChange", "BeforeFirstSelChange", "AfterFirstSelChange",
                                             "AfterSelChange"}));
    ASSERT_GT(t.box->Handles()->Count(), 0);
    // 48 is 32 + 16, and both bits must be set on every handle. The lock was stored before Attach,
    // so this also shows that attaching keeps it.
    for (const auto& handle : t.box->Handles()->items())
        EXPECT_EQ(handle->HandleMark() & 48, 48) << "the handles show the work space's lock";
}

TEST(WorkSpaceEnums, CarryTheirPublishedValues)
{
    using namespace layerdeck;
    // The constants come from several enums and are compared as plain numbers, spelled out here so
    // that a renumbering is noticed.
    const std::pair<int32_t, int32_t> cases[] = {
        {qoWSStateSelect, 0}, {qoWSStateNew, 1}, {qoWsACtrlSelect, 1}, {qoTTFNormal, 1}, {qoTTFGdtH, 2},
        {qoTTFGdtV, 3},       {qoTTFPict, 4},    {qoTTSStandard, 0},   {qoTTSBalloon, 1},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(value, expected);
}

TEST_F(WorkSpaceTest, SourceRectAndSizeTests)
{
    struct Case {
        int32_t x, y, w, h;
        bool given;
    };
    // -1 stands for a value left out. From the origin (0, 0) one given size is enough; from
    // another start both width and height are needed, so (3, 0, 5, -1) is no rectangle while (3,
    // 0, 5, 5) is.
    const Case cases[] = {{0, 0, -1, -1, false}, {0, 0, 5, -1, true},   {0, 0, -1, 5, true},    {3, 0, 5, -1, false},
                          {3, 0, 5, 5, true},    {0, 3, -1, -1, false}, {10, 10, -1, 20, false}};
    for (const auto& c : cases)
        EXPECT_EQ(qoWorkSpace::IsSourceRectGiven(c.x, c.y, c.w, c.h), c.given) << c.x << "," << c.y << "," << c.w;
    EXPECT_FALSE(qoWorkSpace::IsSizeDifferent(3, 4, 3, 4));
    EXPECT_TRUE(qoWorkSpace::IsSizeDifferent(3, 4, 3, 5));
    EXPECT_TRUE(qoWorkSpace::IsSizeDifferent(2, 4, 3, 4));
}

}  // namespace

// The relays and the layers' side, against the real work space.
namespace {

TEST_F(WorkSpaceTest, AShiftedKeyMoveRelaysThroughTheRealWorkSpace)
{
    Tree t = buildTree(ws->Layer());
    ws->Attach(hWnd());
    ws->SelectLayer(t.box, true);
    listener.answer([](const QString& e, pw::Args& args) {
        // args[2] is the distance, which the handler may change; 10 takes the box's left from 100
        // to 110. The test on VK_RIGHT leaves other keys alone.
        if (e == "BeforeOffsetLysByKeyDown" && args[0].toLong() == VK_RIGHT) args[2] = int32_t(10);
    });
    driver.keyDown(*host, VK_SHIFT);
    driver.keyDown(*host, VK_RIGHT);
    EXPECT_EQ(t.box->Rect().Left, 110);
    EXPECT_EQ(buffer().pixel(305, 150), rgbOf(kRed));         // laid out at its new place
    EXPECT_EQ(window().pixel(350, 100), qRgb(65, 105, 225));  // a guide along the tops it shares with glass
    driver.keyUp(*host, VK_RIGHT);
    driver.keyUp(*host, VK_SHIFT);
    // With both keys up the window has to match the buffer again, so no guide painted over the
    // picture stays behind.
    EXPECT_TRUE(samePixels(window(), buffer()));
    EXPECT_EQ(listener.lines({"AfterOffsetLysByKeyDown"}), (QStringList{"AfterOffsetLysByKeyDown(39, 1, 10, 0)"}));
}

TEST_F(WorkSpaceTest, ALeaveRedrawsAMouseLayerWithTrackDrawing)
{
    Tree t = buildTree(ws->Layer());
    ws->Attach(hWnd());
    // A separate list of drawing calls, used while OnTrack is set. The blue pixel checked before
    // the leave makes sure that the red one afterwards is a real change.
    t.box->Macros(layerdeck::qoMAWMouseTrack)->DrawBackGround(0, 0, -1, -1, kBlue);
    t.box->LetOnTrack(true);
    ws->Layout();
    EXPECT_EQ(window().pixel(110, 110), rgbOf(kBlue));
    ws->SetMouseLayer(t.box);
    driver.move(*host, QPoint(110, 110));
    driver.leave(*host);
    EXPECT_FALSE(ws->record().mouseLayer);       // the leave forgets the tracked layer
    EXPECT_EQ(ws->MouseLayer(), t.box) << "the layer under the cursor stands in for it";
    EXPECT_FALSE(t.box->OnTrack());
    EXPECT_EQ(window().pixel(110, 110), rgbOf(kRed));  // redrawn alone, in its normal look
}

TEST_F(WorkSpaceTest, LayersAskTheRealWorkSpace)
{
    host = FakeHost::create("PictureBox", QSize(500, 400));
    Tree t = buildTree(ws->Layer());
    // Starts at (900, 700), beyond the 483 by 383 pixels visible at the top left, while the box at
    // (100, 100) lies inside them.
    auto far = ws->Layer()->AppendChild3("far", 900, 700, 50, 50);
    EXPECT_FALSE(t.box->IsAreaVisible());  // no work area yet
    ws->Attach(hWnd(), 1024, 768);
    EXPECT_TRUE(t.box->IsAreaVisible());
    EXPECT_FALSE(far->IsAreaVisible());
    EXPECT_TRUE(t.box->EnsureVisible());
    ws->LetLyFocusAppearance(layerdeck::qoLyFAppearanceHandle);
    ws->LetIsLocked(true);
    listener.clear();
    t.box->AssembleHandles();  // asks for a relayout
    EXPECT_EQ(listener.names(), (QStringList{"BeforeLayout", "Layout"}));
    EXPECT_EQ(t.box->Handles()->Count(), 8);
}

}  // namespace

namespace {

TEST_F(WorkSpaceTest, LateBoundCallsReachTheMembers)
{
    host = FakeHost::create("PictureBox", QSize(500, 400));
    buildTree(ws->Layer());
    const Ref<pw::Object> self(ws);
    pw::Args attach{hWnd(), int32_t(1024)};  // the height left out: the client's
    pw::invoke(*ws, "Attach", pw::kMethod, attach);
    EXPECT_EQ(ws->WorkArea()->MaxH(), 1024);
    EXPECT_EQ(ws->WorkArea()->MaxV(), 400);
    EXPECT_EQ(pw::invoke(self, "Layer", pw::kPropertyGet).toObject().get(), ws->Layer().get());
    pw::Args given{int32_t(3), int32_t(0), int32_t(5), int32_t(-1)};
    EXPECT_FALSE(pw::invoke(*ws, "IsSourceRectGiven", pw::kMethod, given).toBool());
    // The call fills these empty variants with its two results. The size is that of the virtual
    // area, 1024 by 400, and not that of the part visible in the window.
    pw::Args out{pw::Variant(), pw::Variant()};
    pw::invoke(*ws, "LayoutAndOutput", pw::kMethod, out);
    auto gr = pw::refCast<paintwell::cGDIGraphics>(out[0].toObject());
    ASSERT_TRUE(gr);
    EXPECT_EQ(gr->Width(), 1024);
    EXPECT_EQ(gr->Height(), 400);
    EXPECT_TRUE(pw::refCast<paintwell::cGraphics>(out[1].toObject()));
}

}  // namespace
