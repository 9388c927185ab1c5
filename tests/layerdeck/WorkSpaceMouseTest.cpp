// Mouse input on the fake host: tracking, click selection, drag-select with
// its feedback on a copy of the back buffer, the new-layer rectangle, the
// pointer and the tooltip's restart.

#include "SelectionCheck.h"
#include "WorkSpaceFixture.h"

#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/WorkAreaEnums.h"
#include "platform/window/HostWindow.h"

#include <gtest/gtest.h>

namespace workspacetest {
namespace {

using Button = MessageDriver::Button;

// The layout that the coordinates in the tests rely on: a, b and c are each 100 by 80 and start at
// x 100, 250 and 400, y 100, so (150, 140), (300, 140) and (450, 140) are their centres. Points
// such as (20, 20) or (800, 650) lie on the root alone. Moving a layer here means reworking the
// literals in the tests below.
class WorkSpaceMouseTest : public WorkSpaceTest {
protected:
    void SetUp() override
    {
        WorkSpaceTest::SetUp();
        auto root = ws->Layer();
        root->SetSize(900, 700);  // beyond it nothing is hit
        root->Macros()->DrawBackGround(0, 0, -1, -1, kPage);
        a = root->AppendChild3("a", 100, 100, 100, 80);
        b = root->AppendChild3("b", 250, 100, 100, 80);
        c = root->AppendChild3("c", 400, 100, 100, 80);
        hidden = root->AppendChild3("hidden", 550, 100, 50, 50);
        hidden->LetVisible(false);
        noFocus = root->AppendChild3("noFocus", 650, 100, 50, 50);
        noFocus->LetCanGetFocus(false);
        // Only a, b and c get a fill; the two special layers stay unpainted, so a pixel check must
        // not expect red there.
        for (const auto& l : {a, b, c}) l->Macros()->DrawBackGround(0, 0, -1, -1, kRed);
        ws->Attach(hWnd());
        // Building and attaching may already have raised events. Dropping them here lets a test
        // compare the listener's lines with its own input alone.
        listener.clear();
    }
    // The lines keep the order in which they were raised, whatever the order of names in this
    // list. Moves and enter or leave events are left out, so the expected lists stay short; a new
    // event to be checked must be added here first.
    QStringList sequence() const
    {
        return listener.lines({"BeforeSelChange", "BeforeFirstSelChange", "AfterFirstSelChange", "AfterSelChange",
                               "MouseDown", "MouseUp", "AfterDragSelect", "AddLayer"});
    }
    // Reads the selection of the root's direct children only, in the order of the selected
    // collection.
    QStringList selected() const
    {
        QStringList out;
        for (const auto& l : ws->Layer()->Children()->SelectedLayers()->items()) out << l->Name();
        return out;
    }

    Ref<qoLayer> a, b, c, hidden, noFocus;
};

// Runs each case from an empty selection and compares four things: the order of events, the
// selected names, the first selected layer and the end of the gesture. The expected lists put the
// selection events ahead of MouseDown, so a MouseDown handler already sees the new selection.
TEST_F(WorkSpaceMouseTest, ClicksSelect)
{
    // One complete selection change. The cases append their mouse events to it; a press that
    // changes nothing in the selection must show none of these four.
    const QStringList selection{"BeforeSelChange(False)", "BeforeFirstSelChange(False)", "AfterFirstSelChange",
                                "AfterSelChange"};
    struct Case {
        const char* what;
        bool multi;
        std::function<void()> prepare, act;
        QStringList expected;
        QStringList selectedAfter;
        const char* first;
    };
    // Clearing a selection raises the same four events as making one, so the two lists are equal
    // and the second name only helps the reader of the root case.
    const QStringList clear = selection;
    // The mouse events carry button, shift state, x and y. The button is 1 for left, 2 for right
    // and 4 for middle, and the shift state is 2 while Ctrl is held.
    const Case cases[] = {
        {"a left click selects", false, nullptr,
         [this] { driver.click(*host, Button::Left, QPoint(150, 140)); },
         selection + QStringList{"MouseDown(1, 0, 150, 140)", "MouseUp(1, 0, 150, 140)"}, {"a"}, "a"},
        {"a right press selects the nearest focusable and starts nothing", false, nullptr,
         [this] {
             // Press and release are sent apart, so that Action can be read while the button is
             // still down; after a whole click a gesture that wrongly began might have ended
             // unseen.
             driver.press(*host, Button::Right, QPoint(300, 140));
             EXPECT_EQ(ws->Action(), 0);
             driver.release(*host, Button::Right, QPoint(300, 140));
         },
         selection + QStringList{"MouseDown(2, 0, 300, 140)", "MouseUp(2, 0, 300, 140)"}, {"b"}, "b"},
        {"a ctrl-click on a selected layer hands the mark on", true,
         [this] { ws->SelectLys2(ws->Layer(), "a,b", false); },
         [this] {
             // Ctrl is held around both halves of the click, which is why MouseUp also shows 2.
             // With a and b selected the click takes a out, so b remains and must also become the
             // first selected layer.
             driver.holdKey(VK_CONTROL, true);
             driver.click(*host, Button::Left, QPoint(150, 140));
             driver.holdKey(VK_CONTROL, false);
         },
         selection + QStringList{"MouseDown(1, 2, 150, 140)", "MouseUp(1, 2, 150, 140)"}, {"b"}, "b"},
        {"a press on the root without MultiSelect clears and draws nothing", false,
         [this] { ws->SelectLayer(a, false); },
         [this] {
             // (20, 20) is above and left of every child, so the root is what gets pressed. With
             // MultiSelect off the press may only clear the selection; Action 0 shows that no
             // rectangle was begun.
             driver.press(*host, Button::Left, QPoint(20, 20));
             EXPECT_EQ(ws->Action(), 0);
             driver.release(*host, Button::Left, QPoint(20, 20));
         },
         clear + QStringList{"MouseDown(1, 0, 20, 20)", "MouseUp(1, 0, 20, 20)"}, {}, ""},
        {"a middle press on a body selects as a left press does and drags until a left release", false, nullptr,
         [this] {
             driver.click(*host, Button::Middle, QPoint(450, 140));
             // The middle release has already come, and the drag (Action 4) still runs.
             EXPECT_EQ(ws->Action(), 4);
             driver.press(*host, Button::Left, QPoint(150, 140));  // starts nothing
             // The left press lands on a, but during the running drag it must not select it: c is
             // still first. The left release that follows is what brings Action back to 0.
             EXPECT_EQ(ws->FirstSelect(), c);
             driver.release(*host, Button::Left, QPoint(150, 140));
             EXPECT_EQ(ws->Action(), 0);
         },
         selection + QStringList{"MouseDown(4, 0, 450, 140)", "MouseUp(4, 0, 450, 140)", "MouseDown(1, 0, 150, 140)",
                                 "MouseUp(1, 0, 150, 140)"},
         {"c"}, "c"},
        {"a press on a layer that cannot get focus selects its nearest focusable: none", false, nullptr,
         [this] { driver.click(*host, Button::Left, QPoint(660, 110)); },
         QStringList{"MouseDown(1, 0, 660, 110)", "MouseUp(1, 0, 660, 110)"}, {}, ""},
    };
    // Inside this loop c is the case and hides the layer of the same name. The lambdas in the
    // table were written outside it, so their c is still the layer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: the old selection goes first, then the mode is set, because prepare
        // may select two layers and needs it. The listener is cleared last, so none of this setup
        // shows up in the compared sequence.
        ws->ClearSelection(false);
        ws->LetMultiSelect(c.multi);
        if (c.prepare) c.prepare();
        listener.clear();
        c.act();
        // Joined into one std::string so that a failure prints both sequences as readable text.
        EXPECT_EQ(sequence().join(" | ").toStdString(), c.expected.join(" | ").toStdString());
        EXPECT_EQ(selected().join(',').toStdString(), c.selectedAfter.join(',').toStdString());
        // With nothing selected FirstSelect is null and stands for an empty name here; Qt treats a
        // null and an empty QString as equal, so the cases can give "".
        EXPECT_EQ(ws->FirstSelect() ? ws->FirstSelect()->Name() : QString(), QString(c.first));
        EXPECT_EQ(ws->Action(), 0);
        EXPECT_EQ(layerdecktest::selectionFault(*ws), "");
        driver.release(*host, Button::Left, QPoint(800, 650));  // nothing held into the next case
    }
}

// Follows one drag-select from press to release: while it runs the feedback may appear only in the
// window, and the release must both select and wipe the feedback.
TEST_F(WorkSpaceMouseTest, DragSelectShowsItsRectangleOnACopyAndSelectsWhatItTouches)
{
    ws->LetMultiSelect(true);
    driver.press(*host, Button::Left, QPoint(40, 40));
    // Taken after the press, so the comparison below covers just what the move does.
    const QImage before = buffer();
    // The rectangle is (40, 40) to (560, 120). The layers start at y 100, so it covers their upper
    // 20 rows; hidden starts at x 550 and is touched by 10 columns, while noFocus at 650 is out of
    // reach.
    driver.move(*host, QPoint(560, 120));  // touches a, b, c and the invisible layer partly
    EXPECT_EQ(ws->Action(), 2);
    EXPECT_TRUE(samePixels(buffer(), before)) << "the back buffer stays as laid out";
    const QImage shown = window();
    // The rectangle starts at 40, so its frame is at 39. Its right and bottom sides are exclusive,
    // so 560 and 120 are already the first pixels outside.
    EXPECT_EQ(shown.pixel(39, 39), qRgb(49, 106, 197));    // the frame, one pixel outside
    EXPECT_EQ(shown.pixel(560, 120), qRgb(49, 106, 197));
    // (60, 60) is inside the rectangle but above and left of a, so only the page colour lies below
    // the fill.
    const QRgb inside = shown.pixel(60, 60);  // 190 of the fill over the page
    // Plain alpha mixing with integer division. For red that is (198 * 190 + 238 * 65) / 255 =
    // 53090 / 255 = 208; the tolerance of 1 in the checks allows for another way of rounding.
    auto blend = [](int fill, int page) { return (fill * 190 + page * 65) / 255; };
    EXPECT_NEAR(qRed(inside), blend(198, 0xEE), 1);
    EXPECT_NEAR(qGreen(inside), blend(214, 0xEE), 1);
    EXPECT_NEAR(qBlue(inside), blend(239, 0xEE), 1);
    listener.clear();
    driver.release(*host, Button::Left, QPoint(560, 120));
    // Touching is enough, a layer need not be enclosed, and an invisible layer is taken as well.
    EXPECT_EQ(selected(), (QStringList{"a", "b", "c", "hidden"}));
    EXPECT_EQ(ws->FirstSelect(), a);
    // The event gives the position and size, not two corners: 560 - 40 = 520 and 120 - 40 = 80.
    EXPECT_EQ(listener.lines({"AfterDragSelect"}), QStringList{"AfterDragSelect(40, 40, 520, 80)"});
    EXPECT_EQ(ws->Action(), 0);
    // Window and back buffer agree again, so nothing of the frame or the fill is left on screen.
    EXPECT_TRUE(samePixels(window(), buffer()));
    EXPECT_EQ(layerdecktest::selectionFault(*ws), "");
}

// Press and release fall on the same point with no move between them, so there is no rectangle to
// report. The gesture must still end.
TEST_F(WorkSpaceMouseTest, ADragSelectWithoutMovingRaisesNothing)
{
    ws->LetMultiSelect(true);
    driver.click(*host, Button::Left, QPoint(40, 40));
    EXPECT_TRUE(listener.lines({"AfterDragSelect"}).isEmpty());
    EXPECT_EQ(ws->Action(), 0);
}

// The capture can be taken away in the middle of a drag. The gesture must then end at once and
// leave no feedback, and the button release that arrives later must not be mistaken for its end.
TEST_F(WorkSpaceMouseTest, ALostMouseEndsADragSelectWithoutEvent)
{
    ws->LetMultiSelect(true);
    driver.press(*host, Button::Left, QPoint(40, 40));
    driver.move(*host, QPoint(300, 150));
    // Confirms that the drag really holds the capture; without that, taking it for another window
    // would test nothing.
    EXPECT_EQ(pw::window::HostWindow::getCapture(), host->handle());
    auto other = FakeHost::create("PictureBox", QSize(100, 100));
    pw::window::HostWindow::setCapture(other->handle());
    // Checked before any release is sent, so it is the loss of the capture alone that ended the
    // gesture.
    EXPECT_EQ(ws->Action(), 0);
    EXPECT_TRUE(samePixels(window(), buffer()));
    pw::window::HostWindow::releaseCapture();
    // The late release belongs to a gesture that is already over and must not raise
    // AfterDragSelect.
    driver.release(*host, Button::Left, QPoint(300, 150));
    EXPECT_TRUE(listener.lines({"AfterDragSelect"}).isEmpty());
    driver.click(*host, Button::Left, QPoint(150, 140));  // the next press works
    EXPECT_EQ(ws->FirstSelect(), a);
}

TEST_F(WorkSpaceMouseTest, NewLayerModeAddsByClickOrRectangle)
{
    ws->LetState(layerdeck::qoWSStateNew);
    Ref<qoLayer> handedBack;
    // The listener answers AddLayer by putting a layer into the last argument. It reads handedBack
    // by reference, so it answers nothing until the test fills that variable further down.
    listener.answer([&](const QString& e, pw::Args& args) {
        if (e == "AddLayer" && handedBack) args[5] = pw::Variant(handedBack);
    });
    driver.move(*host, QPoint(600, 300));
    EXPECT_EQ(listener.lines({"RequireAddLayer"}).size(), 1);
    driver.move(*host, QPoint(601, 300));
    EXPECT_EQ(listener.lines({"RequireAddLayer"}).size(), 2) << "asked on every move";
    EXPECT_EQ(ws->WorkArea()->MousePointer(), layerdeck::qoMPCrosshair);
    listener.clear();
    driver.click(*host, Button::Left, QPoint(601, 300));
    // A click without a rectangle still adds: the event gives the point of the click and a size of
    // 20 by 20.
    EXPECT_EQ(listener.lines({"AddLayer"}), QStringList{"AddLayer(Object, 601, 300, 20, 20, Object)"});
    listener.clear();
    driver.press(*host, Button::Left, QPoint(600, 300));
    // The rectangle is 60 high but only 6 wide, so one side that is too small is enough to drop
    // the request.
    driver.move(*host, QPoint(606, 360));  // 6 wide: nothing
    driver.release(*host, Button::Left, QPoint(606, 360));
    EXPECT_TRUE(listener.lines({"AddLayer"}).isEmpty());
    // The layer is made beforehand with exactly the bounds about to be drawn, (600, 300) and 50 by
    // 40. The next press therefore lands on it, and in this state it must still draw a rectangle
    // instead of dragging the layer.
    handedBack = ws->Layer()->AppendChild3("added", 600, 300, 50, 40);
    driver.press(*host, Button::Left, QPoint(600, 300));
    driver.move(*host, QPoint(650, 340));
    driver.release(*host, Button::Left, QPoint(650, 340));
    EXPECT_EQ(listener.lines({"AddLayer"}), QStringList{"AddLayer(Object, 600, 300, 50, 40, Object)"});
    // What the handler put into the argument was read back by the work space and selected.
    EXPECT_EQ(ws->FirstSelect(), handedBack);
}

// Leaving for a place where nothing is hit ends the tracking of a, but the pointer keeps the last
// layer's shape: there is no layer to take another one from.
TEST_F(WorkSpaceMouseTest, ThePointerFollowsTheLayerAndStaysOverNothing)
{
    a->LetMousePointer(5);
    driver.move(*host, QPoint(150, 140));
    EXPECT_EQ(ws->WorkArea()->MousePointer(), 5);
    EXPECT_EQ(ws->MouseLayer(), a);
    EXPECT_TRUE(a->OnTrack());
    driver.move(*host, QPoint(950, 740));  // outside the root: nothing hit
    EXPECT_EQ(ws->WorkArea()->MousePointer(), 5);
    EXPECT_FALSE(ws->MouseLayer());
    EXPECT_FALSE(a->OnTrack());
    EXPECT_EQ(listener.lines({"MouseEnter2", "MouseLeave2"}),
              (QStringList{"MouseEnter2(Object, Object)", "MouseLeave2(Object)"}));
}

// Setting a new state tracks the mouse once more before the new state counts. Two signs show it:
// the pointer is refreshed, and RequireAddLayer, which a move in the new state would raise, does
// not come.
TEST_F(WorkSpaceMouseTest, ChangingStateTracksUnderTheOldState)
{
    a->LetMousePointer(5);
    driver.move(*host, QPoint(150, 140));
    // Changed after the move, with the mouse at rest, so 7 can reach the work area only through
    // the tracking inside LetState.
    a->LetMousePointer(7);
    listener.clear();
    ws->LetState(layerdeck::qoWSStateNew);
    EXPECT_EQ(ws->WorkArea()->MousePointer(), 7);
    EXPECT_TRUE(listener.lines({"RequireAddLayer"}).isEmpty());
    EXPECT_EQ(ws->State(), 1);
}

// In this mode the press is handed to the host as a request to move its window, exactly once, and
// a does not become selected.
TEST_F(WorkSpaceMouseTest, DragDropModeFourMovesTheTopLevelWindow)
{
    a->LetDragDropMode(4);
    driver.press(*host, Button::Left, QPoint(150, 140));
    EXPECT_EQ(host->moveRequests(), 1);
    EXPECT_FALSE(ws->FirstSelect());
    driver.release(*host, Button::Left, QPoint(150, 140));
}

// Going from a handle to the body of the same layer must replace the tooltip's timer, while
// settings made on the tooltip, here its back colour, survive the restart.
TEST_F(WorkSpaceMouseTest, MovingOffAHandleOntoItsLayerRestartsTheTooltipWithItsSettings)
{
    ws->LetLyFocusAppearance(layerdeck::qoLyFAppearanceHandle);
    a->LetTooltipText("tip");
    ws->SelectLayer(a, true);
    ws->LyToolTip()->LetBackColor(0x123456);
    // Asserted rather than expected, because the next lines go through the pointer to find where
    // the handle is.
    const auto handle = a->Handles()->Item(0);
    ASSERT_TRUE(handle);
    // Two pixels in from the handle's corner, to be on the handle and not on its border.
    driver.move(*host, QPoint(handle->Rect().Left + 2, handle->Rect().Top + 2));
    const auto timerOnHandle = ws->record().tmrToolTip;
    driver.move(*host, QPoint(150, 140));
    ASSERT_TRUE(ws->record().tmrToolTip);
    EXPECT_NE(ws->record().tmrToolTip, timerOnHandle) << "a new timer";
    EXPECT_TRUE(ws->record().tmrToolTip->Enabled());
    EXPECT_EQ(ws->LyToolTip()->BackColor(), 0x123456);
    // A press held while moving onto a layer arms nothing.
    b->LetTooltipText("other");
    const auto timer = ws->record().tmrToolTip;
    // The press is on the bare root and the button stays down while the mouse enters b, so the
    // timer must still be the same object as before.
    driver.press(*host, Button::Left, QPoint(800, 650));
    driver.move(*host, QPoint(300, 140));
    EXPECT_EQ(ws->record().tmrToolTip, timer);
    driver.release(*host, Button::Left, QPoint(300, 140));
}

}  // namespace
}  // namespace workspacetest

namespace workspacetest {
namespace {

// Hosts acting inside the events of a gesture: each act, from each event,
// leaves the gesture ended (Action 0) or the work space gone, and nothing
// freed under the work space (AddressSanitizer watches).
TEST(WorkSpaceMouseReentry, HandlersMayChangeEverythingInsideAGesture)
{
    // Started once for all passes and stopped after the loop, when the layers and surfaces of the
    // last pass are gone.
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    enum Act { RemovePressed, RemoveFirstParent, Clear, Detach, Release };
    // Eight triggers with five acts make 40 passes. "sinker MouseDown" is no event of the work
    // space: it stands for the call to the layer's own sinker and is matched by that text below.
    const char* events[] = {"BeforeSelChange", "AfterSelChange", "AfterDragSelect", "AddLayer", "sinker MouseDown",
                            "BeforeDrag",      "Draging",        "DragOver"};
    for (const char* event : events)
        for (const Act act : {RemovePressed, RemoveFirstParent, Clear, Detach, Release}) {
            SCOPED_TRACE(std::string(event) + " act " + std::to_string(act));
            // Everything is built anew in each pass, since an act may remove layers, detach the
            // work space or release it.
            testsupport::ScopedGuiApp app;
            MessageDriver driver;
            auto host = FakeHost::create("PictureBox", QSize(400, 300));
            auto ws = pw::makeRef<qoWorkSpace>();
            // The weak reference lets the test see whether the work space still lives without
            // keeping it alive.
            pw::WeakRef<qoWorkSpace> weak(ws.get());
            auto root = ws->Layer();
            // Children are placed relative to their parent, so in the window x starts at (30, 30)
            // and y at (110, 30). The gestures below press exactly these corners.
            auto group = root->AppendChild3("group", 10, 10, 200, 100);
            auto x = group->AppendChild3("x", 20, 20, 40, 40);
            auto y = group->AppendChild3("y", 100, 20, 40, 40);
            auto a = root->AppendChild3("a", 250, 10, 40, 40);
            ws->Attach(static_cast<int32_t>(host->handle()));
            // With x selected, its parent group is the first selected parent, the one that
            // RemoveFirstParent takes away. It is done before the listener is connected, so this
            // change does not trigger the act.
            ws->SelectLayer(x, false);
            bool done = false;
            auto acting = [&] {
                if (done) return;
                // Set before the act, because an act can raise the same event again: clearing the
                // selection inside BeforeSelChange would otherwise call itself without end.
                done = true;
                // Holds the work space for the length of this function only. On Release the test's
                // own reference goes first and this one at the closing brace, still inside the
                // event, so the running gesture must keep for itself whatever it goes on using.
                auto held = weak.lock();
                if (!held) return;
                if (act == RemovePressed) {
                    // Depending on the event there may be no pressed layer, or one without a
                    // parent; then this act changes nothing and the pass still checks that the
                    // gesture ends.
                    if (auto pressed = held->LayerMouseDown())
                        if (auto parent = pressed->standingParent()) parent->Children()->removeLayer(pressed.get());
                }
                if (act == RemoveFirstParent) root->Children()->removeLayer(group.get());
                if (act == Clear) held->ClearSelection(true);
                if (act == Detach) held->Detach();
                if (act == Release) ws = nullptr;
            };
            const int cookie = ws->eventSource().connect([&](const QString& e, int32_t, pw::Args&) {
                if (e == event) acting();
            });
            auto sinker = pw::makeRef<CallbackSinker>();
            struct DownSinker : CallbackSinker {
                std::function<void()> down;
                void MouseDown(const LayerRef&, int16_t, int16_t, int32_t, int32_t) override { down(); }
            };
            auto down = pw::makeRef<DownSinker>();
            down->down = [&] {
                if (std::string(event) == "sinker MouseDown") acting();
            };
            // All four layers share the sinker, so it is called whichever of them the gesture
            // presses.
            for (const auto& l : {group, x, y, a}) l->SetEventSinker(down);
            // A std::string, so that the comparisons below compare text and not the addresses of
            // literals.
            const std::string name = event;
            if (name == "AfterDragSelect") {
                ws->LetMultiSelect(true);
                // (300, 200) is outside group and a, so the press begins a rectangle on the root;
                // drawn back to (100, 40) it touches both.
                driver.press(*host, MessageDriver::Button::Left, QPoint(300, 200));
                driver.move(*host, QPoint(100, 40));
                driver.release(*host, MessageDriver::Button::Left, QPoint(100, 40));
            } else if (name == "BeforeDrag" || name == "Draging" || name == "DragOver") {
                // x is selected: a drag of it, live, across its level onto a.
                ws->LetCanDragDrop(true);
                x->LetDragBehavior(1);
                driver.press(*host, MessageDriver::Button::Left, QPoint(30, 30));
                driver.move(*host, QPoint(60, 50));
                driver.move(*host, QPoint(270, 30));
                driver.release(*host, MessageDriver::Button::Left, QPoint(270, 30));
            } else if (name == "AddLayer") {
                // State 1 is the new-layer state. The click needs no rectangle to raise AddLayer.
                ws->LetState(1);
                driver.move(*host, QPoint(300, 200));
                driver.click(*host, MessageDriver::Button::Left, QPoint(300, 200));
            } else {
                // Presses y while x is selected, so the selection really changes and its events
                // are raised, as is the sinker's MouseDown.
                driver.click(*host, MessageDriver::Button::Left, QPoint(110, 30));
            }
            // Without this, a pass whose event was not raised would succeed without having tested
            // anything.
            EXPECT_TRUE(done);
            if (act == Release) {
                // Nothing may keep the released work space alive once the gesture is over; a
                // reference left behind would show here.
                EXPECT_FALSE(weak.lock());
            }
            if (auto held = weak.lock()) {
                EXPECT_EQ(held->Action(), 0);
                // The connected handler refers to locals of this pass, so it is taken off before
                // they go. After Release there is no work space left to disconnect from.
                held->eventSource().disconnect(cookie);
                held->Detach();
            }
            // The layers may outlive the work space through these references, and their sinker
            // calls back into locals of the pass.
            for (const auto& l : {group, x, y, a}) l->ClearEventSinker();
        }
    paintwell::mGDIPlus::StopGdiPlus();
}

}  // namespace
}  // namespace workspacetest

namespace workspacetest {
namespace {

// Adds a selected layer with handles to the mouse fixture. Its tests press a handle of a, so they
// depend on a being selected and on its current rectangle.
class WorkSpaceResizeTest : public WorkSpaceMouseTest {
protected:
    void SetUp() override
    {
        WorkSpaceMouseTest::SetUp();
        ws->LetLyFocusAppearance(layerdeck::qoLyFAppearanceHandle);
        ws->SelectLayer(a, true);  // a: (100, 100) to (200, 180)
        listener.clear();
    }
    // The point of a's edge (or corner) that the handle of that bit moves,
    // in window pixels: a press there changes nothing by itself.
    QPoint handleAt(int bit) const
    {
        // Read at each call, so the point follows a through earlier resizes in the same test.
        const paintwell::RECT r = a->Rect();
        // A corner counts for two sides, an edge handle for one; the side it leaves open takes the
        // middle. For a at (100, 100) to (200, 180), the left-top bit gives (100, 100) and the
        // left bit gives (100, 140).
        const bool left = bit & (layerdeck::qoLHdLeft | layerdeck::qoLHdLeftTop | layerdeck::qoLHdLeftBottom);
        const bool right = bit & (layerdeck::qoLHdRight | layerdeck::qoLHdRightTop | layerdeck::qoLHdRightBottom);
        const bool top = bit & (layerdeck::qoLHdTop | layerdeck::qoLHdLeftTop | layerdeck::qoLHdRightTop);
        const bool bottom = bit & (layerdeck::qoLHdBottom | layerdeck::qoLHdLeftBottom | layerdeck::qoLHdRightBottom);
        const QPoint p(left ? r.Left : right ? r.Right : (r.Left + r.Right) / 2,
                       top ? r.Top : bottom ? r.Bottom : (r.Top + r.Bottom) / 2);
        // The handles are looked up by their bit written as text. The check stops a test from
        // pressing beside the handle and passing for the wrong reason.
        const auto h = a->Handles()->Item(QString::number(bit));
        EXPECT_TRUE(h && h->containsPoint(p.x(), p.y())) << bit;
        return p;
    }
    void drag(QPoint from, QPoint to)
    {
        driver.press(*host, Button::Left, from);
        driver.move(*host, to);
        driver.release(*host, Button::Left, to);
    }
};

// The event carries the old width and height, the new width and height, and how far the left and
// top edges moved. Together with the layer that is enough to put the old rectangle back.
TEST_F(WorkSpaceResizeTest, HandlesResizeAndReportWhatUndoNeeds)
{
    struct Case {
        int bit;
        QPoint by;
        const char* event;
        paintwell::RECT after;
    };
    // The cases build on each other: every one starts from the rectangle the previous one left, so
    // they cannot be reordered. The last starts at 150 by 100 and moves the left-top corner by
    // (10, 5), which leaves 140 by 95.
    const Case cases[] = {
        {layerdeck::qoLHdLeft, {-20, 0}, "AfterUserSize(Object, 100, 80, 120, 80, -20, 0)", {80, 100, 200, 180}},
        {layerdeck::qoLHdRightBottom, {30, 20}, "AfterUserSize(Object, 120, 80, 150, 100, 0, 0)", {80, 100, 230, 200}},
        {layerdeck::qoLHdLeftTop, {10, 5}, "AfterUserSize(Object, 150, 100, 140, 95, 10, 5)", {90, 105, 230, 200}},
    };
    for (const auto& c : cases) {
        listener.clear();
        const QPoint from = handleAt(c.bit);
        drag(from, from + c.by);
        EXPECT_EQ(listener.lines({"AfterUserSize"}), QStringList{c.event}) << c.bit;
        EXPECT_TRUE(a->Rect() == c.after) << c.bit << ": " << a->Rect().Left << "," << a->Rect().Top << ","
                                          << a->Rect().Right << "," << a->Rect().Bottom;
        EXPECT_GT(a->Handles()->Count(), 0);
        EXPECT_EQ(ws->Action(), 0);
        EXPECT_TRUE(samePixels(window(), buffer()));
    }
}

// A resize that comes back to its starting rectangle still reports its end, with zeros in place of
// sizes, so a host can tell it from a real change.
TEST_F(WorkSpaceResizeTest, NoChangeReportsSixZeros)
{
    const QPoint from = handleAt(layerdeck::qoLHdRight);
    driver.click(*host, Button::Left, from);
    drag(from, from + QPoint(15, 0));
    listener.clear();
    // Asked for again, because the drag by 15 moved the right edge, and its handle, from 200 to
    // 215.
    const QPoint moved = handleAt(layerdeck::qoLHdRight);
    driver.press(*host, Button::Left, moved);
    driver.move(*host, moved + QPoint(9, 0));
    driver.move(*host, moved);  // back on the start
    driver.release(*host, Button::Left, moved);
    EXPECT_EQ(listener.lines({"AfterUserSize"}), QStringList{"AfterUserSize(Object, 0, 0, 0, 0, 0, 0)"});
    EXPECT_EQ(a->Rect().Right, 215);
}

// During a resize only an outline moves, drawn in the window; the layer itself changes on release.
// The limit applies to both, so outline and final rectangle must agree.
TEST_F(WorkSpaceResizeTest, TheOutlineGoesOnACopyAndKeepsTenPixels)
{
    const QPoint from = handleAt(layerdeck::qoLHdLeft);
    driver.press(*host, Button::Left, from);
    const QImage before = buffer();
    driver.move(*host, QPoint(400, 140));  // far past the right edge
    EXPECT_EQ(ws->Action(), 3);
    EXPECT_TRUE(samePixels(buffer(), before));
    // The left edge is held 11 pixels from the right one (the rectangle's
    // right side is outside it, as a confined cursor's is).
    EXPECT_EQ(window().pixel(188, 99), qRgb(49, 106, 197));
    driver.release(*host, Button::Left, QPoint(400, 140));
    EXPECT_EQ(a->Rect().Left, 189);
    EXPECT_EQ(a->Rect().Right, 200);
    EXPECT_TRUE(samePixels(window(), buffer()));
}

// Unlike a drag-select, a resize cut short by losing the capture does report its end, with six
// zeros, and the layer keeps its old size.
TEST_F(WorkSpaceResizeTest, ALostMouseEndsTheResizeWithHandlesBack)
{
    const QPoint from = handleAt(layerdeck::qoLHdBottom);
    driver.press(*host, Button::Left, from);
    driver.move(*host, from + QPoint(0, 40));
    // The handles are gone while the resize runs, so every way out of it has to bring them back,
    // this one included.
    EXPECT_EQ(a->Handles()->Count(), 0);
    auto other = FakeHost::create("PictureBox", QSize(100, 100));
    pw::window::HostWindow::setCapture(other->handle());
    EXPECT_EQ(ws->Action(), 0);
    EXPECT_GT(a->Handles()->Count(), 0);
    EXPECT_EQ(listener.lines({"AfterUserSize"}), QStringList{"AfterUserSize(Object, 0, 0, 0, 0, 0, 0)"});
    EXPECT_EQ(a->Rect().Bottom, 180);
    EXPECT_TRUE(samePixels(window(), buffer()));
    pw::window::HostWindow::releaseCapture();
    driver.release(*host, Button::Left, from + QPoint(0, 40));
    drag(handleAt(layerdeck::qoLHdBottom), handleAt(layerdeck::qoLHdBottom) + QPoint(0, 10));  // the next press works
    EXPECT_EQ(a->Rect().Bottom, 190);
}

// Two separate locks: the one on the work space stops the gesture altogether, the one on the
// layer's size only stops the resize.
TEST_F(WorkSpaceResizeTest, ALockedWorkSpaceOrLayerDoesNotResize)
{
    ws->LetIsLocked(true);
    drag(handleAt(layerdeck::qoLHdRight), handleAt(layerdeck::qoLHdRight) + QPoint(20, 0));
    EXPECT_TRUE(listener.lines({"AfterUserSize"}).isEmpty());
    ws->LetIsLocked(false);
    a->LockSize();
    // Selecting b and then a again makes a's selection anew after its size was locked.
    ws->SelectLayer(b, false);
    ws->SelectLayer(a, true);
    drag(handleAt(layerdeck::qoLHdRight), handleAt(layerdeck::qoLHdRight) + QPoint(20, 0));
    EXPECT_TRUE(listener.lines({"AfterUserSize"}).isEmpty());
    // A refused resize falls back to a drag of the layer.
    EXPECT_EQ(listener.lines({"AfterDrag"}), QStringList{"AfterDrag(2, 20, 0)"});
    // Both edges moved by 20, so the width is still 100. It also shows that the drag under the
    // work space's lock moved nothing, or a would be at 140.
    EXPECT_EQ(a->Rect().Right, 220);
    EXPECT_EQ(a->Rect().Left, 120);
}

}  // namespace
}  // namespace workspacetest
