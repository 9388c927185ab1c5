// Dragging the selection on the fake host: the start's checks, the step
// grid, orientation and limits, the ghosts over a copy of the back buffer,
// live moves, the drop with its refusals, small drags, a lost mouse and
// hosts acting inside the drag events.

#include "SelectionCheck.h"
#include "WorkSpaceFixture.h"

#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/WorkAreaEnums.h"
#include "platform/window/Cursors.h"
#include "platform/window/HostWindow.h"

#include <gtest/gtest.h>

#include <random>

namespace workspacetest {
namespace {

using Button = MessageDriver::Button;

// The value holds red in its low byte: 7 + 178 * 256 + 1 * 65536 = 111111. Ghosts are blended over
// this colour, so a page layer painted in it shows whether such pixels get lost under the overlay.
constexpr int32_t kHole = 111111;  // RGB(7, 178, 1)

// Each test gets this page afresh, plays mouse input through the driver and then compares recorded
// events, layer rectangles and pixels. The points in the tests are picked against the rectangles
// set here, so moving a layer can make a press in some other test land elsewhere.
class WorkSpaceDragTest : public WorkSpaceTest {
protected:
    void SetUp() override
    {
        // The base starts GDI+, so it runs before the page is built and drawn.
        WorkSpaceTest::SetUp();
        auto root = ws->Layer();
        root->SetSize(900, 700);
        root->Macros()->DrawBackGround(0, 0, -1, -1, kPage);
        a = root->AppendChild3("a", 100, 100, 100, 80);
        b = root->AppendChild3("b", 250, 100, 100, 80);
        box = root->AppendChild3("box", 0, 300, 400, 200);
        // The position is in the work space's coordinates, not box's: box starts at y 300, so
        // inner at y 320 lies 20 below its top.
        inner = box->AppendChild3("inner", 50, 320, 60, 40);
        other = root->AppendChild3("other", 600, 300, 100, 100);
        hole = root->AppendChild3("hole", 600, 500, 60, 60);
        for (const auto& l : {a, b, inner}) l->Macros()->DrawBackGround(0, 0, -1, -1, kRed);
        box->Macros()->DrawBackGround(0, 0, -1, -1, kBlue);
        other->Macros()->DrawBackGround(0, 0, -1, -1, kGreen);
        hole->Macros()->DrawBackGround(0, 0, -1, -1, kHole);
        ws->LetMultiSelect(true);
        // The page is complete before the host is attached, and the list is cleared afterwards, so
        // a test's events start from an empty list.
        ws->Attach(hWnd());
        listener.clear();
    }
    // Plays one whole left-button gesture. The points are positions, not offsets, and the button
    // goes up at the last one; an empty path releases at the press point, which makes it a click.
    void drag(QPoint from, std::initializer_list<QPoint> path)
    {
        driver.press(*host, Button::Left, from);
        QPoint last = from;
        for (const QPoint p : path) driver.move(*host, last = p);
        driver.release(*host, Button::Left, last);
    }
    // The lines come back in the order they were recorded, not in the order of this filter, so a
    // test can check that DragDrop comes before AfterDrag.
    QStringList dragEvents() const { return listener.lines({"BeforeDrag", "StartDrag", "AfterDrag", "DragDrop"}); }
    // Right and Bottom lie one past the layer's last pixel, while QRect's two-point constructor
    // takes the last pixel itself. Without the - 1, a layer from 100 to 200 would come out 101
    // wide instead of 100.
    static QRect rectOf(const Ref<qoLayer>& l)
    {
        const auto r = l->Rect();
        return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
    }

    Ref<qoLayer> a, b, box, inner, other, hole;
};

// The pointer ends 4 right of and 4 below the press, which is too little to count as a move. The
// drag events still come, but AfterDrag reports an offset of 0, 0.
TEST_F(WorkSpaceDragTest, SmallDragsMoveNothingInBothBehaviours)
{
    for (const int behavior : {0, 1}) {
        SCOPED_TRACE(behavior);
        a->LetDragBehavior(behavior);
        ws->SelectLayer(a, false);
        listener.clear();
        driver.press(*host, Button::Left, QPoint(150, 140));
        driver.move(*host, QPoint(152, 141));
        driver.move(*host, QPoint(154, 144));
        if (behavior == 1) {
            // With behaviour 1 the layer follows even below that limit, to 100 + 4 on both axes.
            // It is the release that has to put it back.
            EXPECT_EQ(rectOf(a), QRect(104, 104, 100, 80)) << "moved live";
        }
        driver.release(*host, Button::Left, QPoint(154, 144));
        EXPECT_EQ(dragEvents(), (QStringList{"BeforeDrag(2, False)", "StartDrag", "AfterDrag(2, 0, 0)"}));
        EXPECT_EQ(rectOf(a), QRect(100, 100, 100, 80));
        EXPECT_EQ(ws->Action(), 0);
        // No ghost may stay on the window once the drag is over, so it has to match the back
        // buffer again.
        EXPECT_TRUE(samePixels(window(), buffer()));
    }
}

// Two layers follow the mouse here, so each needs its own starting place restored; with one layer,
// a second one left 3 pixels off would go unnoticed.
TEST_F(WorkSpaceDragTest, ALiveDragOfThreePixelsLeavesEverythingWhereItStarted)
{
    a->LetDragBehavior(1);
    b->LetDragBehavior(1);
    ws->SelectLys2(ws->Layer(), "a,b", false);
    drag(QPoint(150, 140), {QPoint(153, 140)});
    EXPECT_EQ(listener.lines({"AfterDrag"}), QStringList{"AfterDrag(2, 0, 0)"});
    EXPECT_EQ(rectOf(a), QRect(100, 100, 100, 80));
    EXPECT_EQ(rectOf(b), QRect(250, 100, 100, 80));
}

TEST_F(WorkSpaceDragTest, StepsOrientationsAndLimits)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QPoint press;
        QList<QPoint> path;
        QString after;
        QRect moved;  // where the first-selected layer ends
    };
    // The raw offset is the last point minus the press, cut down by the case's setting. With a
    // step of 10, an offset of 14 holds one whole step and 25 holds two. In the limit case -90
    // would put inner's left edge at 50 - 90 = -40; held at 0 it gives -50, and the 5 downwards
    // still counts.
    const Case cases[] = {
        {"a step of 10 at 14 moves 10",
         [this] { a->LetDragMoveStep(10); },
         {150, 140},
         {{164, 140}},
         "AfterDrag(2, 10, 0)",
         {110, 100, 100, 80}},
        {"a step of 10 at 25 moves 20",
         [this] { a->LetDragMoveStep(10); },
         {150, 140},
         {{164, 140}, {175, 140}},
         "AfterDrag(2, 20, 0)",
         {120, 100, 100, 80}},
        {"orientation 1 moves only horizontally",
         [this] { a->LetMoveOrientation(1); },
         {150, 140},
         {{180, 170}},
         "AfterDrag(2, 30, 0)",
         {130, 100, 100, 80}},
        {"orientation 2 moves only vertically",
         [this] { a->LetMoveOrientation(2); },
         {150, 140},
         {{180, 170}},
         "AfterDrag(2, 0, 30)",
         {100, 130, 100, 80}},
        {"orientation 5 does not move",
         [this] { a->LetMoveOrientation(5); },
         {150, 140},
         {{180, 170}},
         "AfterDrag(2, 0, 0)",
         {100, 100, 100, 80}},
        {"a horizontal minimum of 0 holds the parent's left edge",
         [this] { inner->LetMoveLimit(1, true, 0); },
         {100, 340},
         {{60, 340}, {10, 345}},
         "AfterDrag(2, -50, 5)",
         {0, 325, 60, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& l : {a, inner}) {
            // The cases share one page, so step, orientation and limit go back to neutral values
            // and both rectangles to their start. This has to come before prepare, or it would
            // wipe the case's own setting.
            l->LetDragMoveStep(-1);
            l->LetMoveOrientation(15);
            l->LetMoveLimit(1, true, -1);
        }
        a->LetRect({100, 100, 200, 180});
        inner->LetRect({50, 320, 110, 360});
        c.prepare();
        // The press point decides which layer is tested: y 340 lies in inner, y 140 in a.
        const Ref<qoLayer> target = c.press.y() > 300 ? inner : a;
        ws->SelectLayer(target, false);
        listener.clear();
        driver.press(*host, Button::Left, c.press);
        for (const QPoint p : c.path) driver.move(*host, p);
        driver.release(*host, Button::Left, c.path.back());
        EXPECT_EQ(listener.lines({"AfterDrag"}), QStringList{c.after});
        EXPECT_EQ(rectOf(target), c.moved);
    }
}

TEST_F(WorkSpaceDragTest, TheGhostsFollowTheStepGrid)
{
    a->LetDragMoveStep(10);
    ws->SelectLayer(a, false);
    driver.press(*host, Button::Left, QPoint(150, 140));
    driver.move(*host, QPoint(164, 140));
    // An assertion that stops the test, because the next lines index the list.
    ASSERT_EQ(ws->record().ghosts.size(), 1u);
    // The ghost shows where the layer would land, not where the pointer is: an offset of 14 is
    // drawn as 10. A preview off the grid would promise a place the drop does not give.
    EXPECT_EQ(ws->record().ghosts[0].shown, QRect(110, 100, 100, 80));
    driver.move(*host, QPoint(175, 140));
    EXPECT_EQ(ws->record().ghosts[0].shown, QRect(120, 100, 100, 80));
    driver.release(*host, Button::Left, QPoint(175, 140));
    EXPECT_TRUE(ws->record().ghosts.empty()) << "dropped with the drag";
}

// The selected layers together decide what a press starts, and the expected action is 0 for
// nothing, 5 for a drag-only and 4 for a move. AfterDrag's first number tells the last two apart
// as well: 1 for the drag-only, 2 for the move.
TEST_F(WorkSpaceDragTest, TheScanOfTheSelectedListDecidesTheDrag)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int action;
        QString after;
        QRect aAfter;
    };
    // In the first case both layers object: a's mode 0 is met before b's lock and stops the drag,
    // where the lock alone would still allow a drag-only. The last case moves a by 180 - 150 = 30
    // and 160 - 140 = 20.
    const Case cases[] = {
        {"mode 0 before a position lock stops the drag",
         [this] {
             a->LetDragDropMode(0);
             b->LetIsLockPosition(true);
         },
         0,
         "",
         {100, 100, 100, 80}},
        {"a position lock makes a drag-only: nothing moves after the drag",
         [this] { b->LetIsLockPosition(true); },
         5,
         "AfterDrag(1, 0, 0)",
         {100, 100, 100, 80}},
        {"a drag-only while dragging follows and comes back",
         [this] {
             b->LetIsLockPosition(true);
             a->LetDragBehavior(1);
         },
         5,
         "AfterDrag(1, 0, 0)",
         {100, 100, 100, 80}},
        {"a plain drag moves", [] {}, 4, "AfterDrag(2, 30, 20)", {130, 120, 100, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        a->LetRect({100, 100, 200, 180});
        b->LetRect({250, 100, 350, 180});
        // Undoes the previous case's mode, lock and behaviour before prepare sets its own.
        for (const auto& l : {a, b}) {
            l->LetDragDropMode(2);
            l->LetIsLockPosition(false);
            l->LetDragBehavior(0);
        }
        c.prepare();
        ws->SelectLys2(ws->Layer(), "a,b", false);
        listener.clear();
        driver.press(*host, Button::Left, QPoint(150, 140));
        // The action is settled by the press alone, so it is read before the first move.
        EXPECT_EQ(ws->Action(), c.action);
        driver.move(*host, QPoint(180, 160));
        // A drag-only layer with behaviour 1 still follows the pointer while the button is down;
        // the check after the release expects it back at its start.
        if (c.action == 5 && a->DragBehavior() == 1) {
            EXPECT_EQ(rectOf(a), QRect(130, 120, 100, 80)) << "follows";
        }
        driver.release(*host, Button::Left, QPoint(180, 160));
        // A stopped drag records no AfterDrag at all, and joining the empty list gives the empty
        // string the first case expects.
        EXPECT_EQ(listener.lines({"AfterDrag"}).join(""), c.after);
        EXPECT_EQ(rectOf(a), c.aAfter);
        EXPECT_EQ(ws->Action(), 0);
    }
}

TEST_F(WorkSpaceDragTest, GhostsGoOnACopyAndLeaveAPageOfTheHoleColourAlone)
{
    ws->SelectLayer(a, false);
    driver.press(*host, Button::Left, QPoint(150, 140));
    // Taken after the press, so whatever the press itself draws is already in it and the
    // comparison sees the effect of the move alone.
    const QImage before = buffer();
    driver.move(*host, QPoint(200, 170));  // a's ghost at (150, 130)
    EXPECT_TRUE(samePixels(buffer(), before)) << "the back buffer stays as laid out";
    const QImage shown = window();
    // 190 parts of the ghost and 65 of what lies under it, out of 255. The division cuts the
    // fraction off, so red gives 191 where the nearest level is 192; hence the tolerance of 1
    // below.
    auto over = [](int ghost, int under) { return (ghost * 190 + under * 65) / 255; };
    // The point lies in the ghost, which spans (150, 130) to (250, 210), but outside a and just
    // short of b. Blended over the page's 238 instead, green would come out near 61, not 45.
    const QRgb ghost = shown.pixel(240, 200);  // a's red over the hole colour
    EXPECT_NEAR(qRed(ghost), over(255, 7), 1);
    EXPECT_NEAR(qGreen(ghost), over(0, 178), 1);
    EXPECT_NEAR(qBlue(ghost), over(0, 1), 1);
    // This point is inside a but left of and above the ghost, so it shows the untouched layer.
    EXPECT_EQ(shown.pixel(120, 120), qRgb(255, 0, 0)) << "the layer itself stays where it is";
    EXPECT_EQ(shown.pixel(620, 520), qRgb(7, 178, 1)) << "a page pixel of the hole colour shows";
    driver.release(*host, Button::Left, QPoint(200, 170));
    EXPECT_EQ(rectOf(a), QRect(150, 130, 100, 80));
    EXPECT_TRUE(samePixels(window(), buffer()));
}

// A ghost blends at 190 of 255, each channel to the nearest level: over the
// hole colour, the snapshot's own back where the layer draws nothing and the
// layer's red where it draws.
TEST_F(WorkSpaceDragTest, AGhostBlendsAtExactly190)
{
    // The fill covers 30 of the 60 pixels across, which leaves a bare right half where the ghost
    // shows the snapshot's own back.
    const auto bare = ws->Layer()->AppendChild3("bare", 400, 100, 60, 40);
    bare->Macros()->DrawBackGround(0, 0, 30, -1, kRed);
    ws->SelectLayer(bare, false);
    driver.press(*host, Button::Left, QPoint(410, 110));
    driver.move(*host, QPoint(460, 140));  // the ghost at (450, 130)
    const QImage shown = window();
    // The point is 50 into the ghost, past the fill. Red: (198 * 190 + 7 * 65) / 255 = 149.3;
    // green: (214 * 190 + 178 * 65) / 255 = 204.8, so 205 shows that the blend rounds and does not
    // cut off.
    EXPECT_EQ(shown.pixel(500, 150), qRgb(149, 205, 178)) << "the snapshot's back (198, 214, 239) over the hole";
    // The point is 10 into the ghost, within the fill: (255 * 190 + 7 * 65) / 255 = 191.8, rounded
    // to 192.
    EXPECT_EQ(shown.pixel(460, 150), qRgb(192, 45, 0)) << "the layer's red over the hole";
    driver.release(*host, Button::Left, QPoint(460, 140));
}

TEST_F(WorkSpaceDragTest, GuidesShowAgainstSiblingsWithEqualOrTouchingEdges)
{
    ws->SelectLayer(a, false);
    driver.press(*host, Button::Left, QPoint(150, 140));
    // The move is purely horizontal, so the ghost's top stays at 100, level with b's.
    driver.move(*host, QPoint(175, 140));  // a's right edge (225) still short of b's left (250)
    const QRgb guide = qRgb(65, 105, 225);
    EXPECT_EQ(window().pixel(125, 100), guide) << "equal tops with b";
    // Now 50 right and 10 down: the ghost runs from 150 to 250 and meets b's left edge, while its
    // top at 110 no longer equals b's 100. One guide has to appear and the other has to go.
    driver.move(*host, QPoint(200, 150));  // a's right edge on b's left, tops apart
    const QImage shown = window();
    EXPECT_EQ(shown.pixel(250, 150), guide);
    EXPECT_NE(shown.pixel(175, 110), guide) << "no top guide now";
    driver.release(*host, Button::Left, QPoint(200, 150));
    EXPECT_TRUE(samePixels(window(), buffer()));
}

TEST_F(WorkSpaceDragTest, ADropMovesTheSelectionIntoTheLayerAndTheSelectionFollows)
{
    ws->LetCanDragDrop(true);
    ws->SelectLys2(ws->Layer(), "a,b", false);
    // The release decides the target, not the points on the way: (300, 300) is over box. The
    // offset is 650 - 150 = 500 and 350 - 140 = 210.
    drag(QPoint(150, 140), {QPoint(300, 300), QPoint(650, 350)});  // over "other"
    EXPECT_EQ(dragEvents(),
              (QStringList{"BeforeDrag(2, False)", "StartDrag", "DragDrop(Object, False)", "AfterDrag(2, 500, 210)"}));
    EXPECT_EQ(a->Parent(), other);
    EXPECT_EQ(b->Parent(), other);
    EXPECT_EQ(ws->FirstSelectParent(), other);
    // The selection lists belong to the parents, so a drop has to carry the entries along: they
    // leave the root's list and enter other's in the same order.
    EXPECT_EQ(other->Children()->SelectedLayers()->items(), (layerdeck::LayerList{a, b}));
    EXPECT_EQ(ws->Layer()->Children()->SelectedLayers()->Count(), 0);
    EXPECT_EQ(layerdecktest::selectionFault(*ws), "");
    EXPECT_EQ(pw::window::pointer(), 0) << "the saved pointer is back";
    ws->ClearSelection(false);
    EXPECT_FALSE(ws->FirstSelect());
    EXPECT_EQ(other->Children()->SelectedLayers()->Count(), 0);
    // Selecting and deleting through the new parent shows that the layers really belong to it and
    // that the selection keeps no trace of them afterwards.
    ws->SelectLys2(other, "a,b", false);
    ws->DeleteSelected(false);
    EXPECT_EQ(other->Children()->Count(), 0);
    // With a and b deleted, the press lands on the root, and the rectangle ends at y 250, above
    // box.
    drag(QPoint(40, 40), {QPoint(300, 250)});  // a drag-select on the root
    EXPECT_EQ(listener.lines({"AfterDragSelect"}).size(), 1);
    EXPECT_EQ(layerdecktest::selectionFault(*ws), "");
}

// The first selected layer alone would be a valid drop, as inner is not inside a. It is box,
// second in the selection, that forbids it, and then a must stay where it is too.
TEST_F(WorkSpaceDragTest, ADropInsideAnySelectedLayerIsRefusedAsAWhole)
{
    ws->LetCanDragDrop(true);
    // a first-selected, box selected; inner is inside box.
    ws->SelectLys2(ws->Layer(), "a,box", false);
    const QString before = ws->Layer()->Children()->GetNamesList();
    drag(QPoint(150, 140), {QPoint(300, 250), QPoint(80, 340)});  // over inner
    EXPECT_TRUE(qoWorkSpace::IsDescendantOf(inner, box));
    EXPECT_FALSE(qoWorkSpace::IsDescendantOf(inner, a));
    EXPECT_FALSE(qoWorkSpace::IsDescendantOf(ws->Layer(), a));
    EXPECT_TRUE(listener.lines({"DragDrop"}).isEmpty());
    EXPECT_EQ(a->Parent(), ws->Layer());
    EXPECT_EQ(box->Parent(), ws->Layer());
    EXPECT_EQ(inner->Parent(), box);
    // The same names in the same order show that neither layer was taken out and put back at
    // another position.
    EXPECT_EQ(ws->Layer()->Children()->GetNamesList(), before);
    EXPECT_EQ(listener.lines({"AfterDrag"}).size(), 1);
    EXPECT_EQ(layerdecktest::selectionFault(*ws), "");
}

TEST_F(WorkSpaceDragTest, ADropActsOnTheSelectedLayerNotOnItsNamesake)
{
    ws->LetCanDragDrop(true);
    // The two names differ only in case and the unselected layer comes first, so a drop that
    // looked its layer up by name without regard to case could move the wrong one.
    auto lower = ws->Layer()->AppendChild3("x", 100, 600, 40, 40);
    auto upper = ws->Layer()->AppendChild3("X", 200, 600, 40, 40);
    ws->SelectLayer(upper, false);
    drag(QPoint(210, 610), {QPoint(400, 500), QPoint(650, 350)});
    EXPECT_EQ(upper->Parent(), other);
    EXPECT_EQ(lower->Parent(), ws->Layer());
    EXPECT_EQ(ws->Layer()->Children()->positionOf(lower.get()) >= 0, true);
}

TEST_F(WorkSpaceDragTest, TheDragOverPointerAndDragOverEvent)
{
    ws->LetCanDragDrop(true);
    other->LetMousePointer(5);
    ws->SelectLys2(ws->Layer(), "a,box", false);
    driver.press(*host, Button::Left, QPoint(150, 140));
    driver.move(*host, QPoint(80, 340));  // inner, inside the selected box
    // The refusal comes from the selection itself. The single DragOver line checked below shows
    // that the host is not even asked about inner.
    EXPECT_EQ(pw::window::pointer(), layerdeck::qoMPNoDrop);
    driver.move(*host, QPoint(650, 350));  // other
    EXPECT_EQ(pw::window::pointer(), 5);
    EXPECT_EQ(listener.lines({"DragOver"}), QStringList{"DragOver(Object, False)"});
    // Setting the event's second argument to true is how the host turns a target down. It is
    // installed only now, so that other was accepted before it.
    listener.answer([](const QString& e, pw::Args& args) {
        if (e == "DragOver") args[1] = pw::Variant(true);
    });
    driver.move(*host, QPoint(620, 520));  // hole, refused by the host
    EXPECT_EQ(pw::window::pointer(), layerdeck::qoMPNoDrop);
    driver.release(*host, Button::Left, QPoint(620, 520));
    EXPECT_TRUE(listener.lines({"DragDrop"}).isEmpty());
    EXPECT_EQ(a->Parent(), ws->Layer());
    EXPECT_EQ(pw::window::pointer(), 0);
}

TEST_F(WorkSpaceDragTest, ALostMouseEndsADragAsAReleaseWhereItStarted)
{
    for (const int behavior : {0, 1}) {
        SCOPED_TRACE(behavior);
        a->LetDragBehavior(behavior);
        ws->SelectLayer(a, false);
        listener.clear();
        driver.press(*host, Button::Left, QPoint(150, 140));
        driver.move(*host, QPoint(190, 170));
        // Taking the capture for another window stands for losing the mouse in mid-drag. The
        // pointer is then 40 right and 30 down, but the drag ends as if it had never left the
        // press point.
        auto intruder = FakeHost::create("PictureBox", QSize(100, 100));
        pw::window::HostWindow::setCapture(intruder->handle());
        EXPECT_EQ(ws->Action(), 0);
        EXPECT_EQ(listener.lines({"AfterDrag"}), QStringList{"AfterDrag(2, 0, 0)"});
        EXPECT_EQ(rectOf(a), QRect(100, 100, 100, 80));
        EXPECT_TRUE(samePixels(window(), buffer()));
        pw::window::HostWindow::releaseCapture();
        // The button pressed before the loss still has to go up; this late release must not
        // disturb the finished drag or the next press.
        driver.release(*host, Button::Left, QPoint(190, 170));
        drag(QPoint(150, 140), {QPoint(170, 140)});  // the next press works
        EXPECT_EQ(rectOf(a), QRect(120, 100, 100, 80));
        // The drag above left a at 120, so it goes back for the second behaviour.
        a->LetRect({100, 100, 200, 180});
    }
}

}  // namespace
}  // namespace workspacetest

namespace workspacetest {
namespace {

// Clicks, drags (some dropping into other layers), drag-selects and
// selection calls in a seeded random order: the selection's invariants hold
// after every step.
TEST_F(WorkSpaceDragTest, InvariantsHoldThroughARandomMixOfMouseAndCalls)
{
    // The fixed seed lets a failing step be reached again by running the test once more.
    std::mt19937 rng(1234);
    // Points run from 10 to 889 and 10 to 689, within the root's 900 by 700.
    auto point = [&] { return QPoint(int(rng() % 880) + 10, int(rng() % 680) + 10); };
    auto layers = [&] {
        std::vector<Ref<qoLayer>> out;
        layerdecktest::collectLayers(ws->Layer(), out);
        return out;
    };
    for (int step = 0; step < 200; ++step) {
        ws->LetMultiSelect(rng() % 2);
        ws->LetCanDragDrop(rng() % 2);
        // Collected anew at each step, since drops give layers new parents.
        const auto all = layers();
        const auto l = all[rng() % all.size()];
        l->LetDragBehavior(int32_t(rng() % 2));
        switch (rng() % 8) {
        case 0: driver.click(*host, Button::Left, point()); break;
        case 1: {
            // The key must be up again after the click, or later clicks in the run would count as
            // ctrl-clicks.
            driver.holdKey(VK_CONTROL, true);
            driver.click(*host, Button::Left, point());
            driver.holdKey(VK_CONTROL, false);
            break;
        }
        case 2: driver.click(*host, Button::Right, point()); break;
        case 3:
        case 4: {
            const QPoint from = point();
            // The first move goes at most 10 pixels each way, around the size where a drag starts
            // to count, and the second goes anywhere on the page.
            drag(from, {from + QPoint(int(rng() % 21) - 10, int(rng() % 21) - 10), point()});
            break;
        }
        case 5: ws->SelectLayer(l, false); break;
        case 6: l->LetSelected(!l->Selected()); break;
        case 7: ws->ClearSelection(false); break;
        }
        // Stops at the first broken step, because later faults could be mere consequences of it.
        ASSERT_EQ(layerdecktest::selectionFault(*ws), "") << "step " << step;
        ASSERT_EQ(ws->Action(), 0) << "step " << step;
    }
}

}  // namespace
}  // namespace workspacetest
