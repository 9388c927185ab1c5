// The work area on fake hosts: attaching, the layout step and its bars,
// resizing, detaching, and the input, focus and paint events, with a
// recording listener and the message driver.

#include "FakeOleArgs.h"
#include "MessageDriver.h"
#include "RecordingListener.h"

#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Binding.h"
#include "platform/Connectable.h"
#include "platform/Dispatch.h"
#include "platform/window/FakeHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace pw::window;
using layerdeck::qoWorkArea;
using testsupport::MessageDriver;
using testsupport::RecordingListener;
using Button = MessageDriver::Button;

namespace {

// One work area over one fake host with a 500 by 400 client at (100, 50). Member order matters:
// events subscribes to area's event source, so area must be built first. In reverse, the listener
// goes first, then the work area, then the fixture's hold on the window and last the driver. A
// test that calls attach() normally clears events afterwards, because attaching raises the initial
// layout events itself.
struct Fixture {
    MessageDriver driver;
    std::shared_ptr<FakeHost> host = FakeHost::create("PictureBox", QSize(500, 400), QPoint(100, 50));
    pw::Ref<qoWorkArea> area = pw::makeRef<qoWorkArea>();
    RecordingListener events{area->eventSource()};

    void attach(int32_t maxH = 1024, int32_t maxV = 768, bool virtualMode = true)
    {
        // Attach takes this flag by reference, so it needs a variable and not a literal. False
        // keeps the single-area tests out of dragging between areas. The two 35s come back as the
        // line steps, which CallsThatDoNothing and the scroll tests rely on.
        bool canDrag = false;
        area->Attach(static_cast<int32_t>(host->handle()), maxH, maxV, 35, 35, virtualMode, canDrag);
    }
};

}  // namespace

TEST(WorkAreaLayout, RecalBarsTable)
{
    // The inputs are the client size, the virtual size and three switches. The expected minH and
    // minV are the extents left visible once the bars have taken 17 pixels each, as in 500 - 17 =
    // 483 and 400 - 17 = 383.
    struct Case {
        int32_t w, h, maxH, maxV;
        bool needH, needV, virtualMode;
        bool showH, showV;
        int32_t minH, minV;
    };
    // The bars depend on each other, which is why single-axis cases are not enough. At 300x400
    // over 310x390 the width is short, so the horizontal bar comes and leaves 383 of the height.
    // That is now below 390, so the vertical bar comes too and leaves 283 of the width.
    const Case cases[] = {
        {500, 400, 1024, 768, true, true, true, true, true, 483, 383},
        {1024, 768, 1024, 768, true, true, true, false, false, 1024, 768},   // exactly the virtual size
        {1024, 768, 1024, 768, true, true, false, false, false, 1024, 768},  // not virtual: no shortcut, no need
        {1030, 700, 1024, 768, true, true, true, true, true, 1013, 683},     // vertical first, then horizontal
        {500, 800, 1024, 768, true, true, true, true, false, 500, 783},      // the horizontal bar leaves room enough
        {500, 400, 1024, 768, true, false, true, true, true, 483, 383},      // the second decision ignores needV
        {500, 400, 1024, 768, false, false, true, false, false, 500, 400},
        {500, 400, 300, 300, true, true, true, false, false, 500, 400},
        {300, 400, 310, 390, true, true, true, true, true, 283, 383},  // a bar each way eats the other's room
    };
    for (const auto& c : cases) {
        auto b = qoWorkArea::recalBars(c.w, c.h, c.maxH, c.maxV, c.needH, c.needV, c.virtualMode);
        // A failure in any expectation below prints the sizes of its row, since all rows share
        // these lines.
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " over " << c.maxH << "x" << c.maxV);
        EXPECT_EQ(b.showH, c.showH);
        EXPECT_EQ(b.showV, c.showV);
        EXPECT_EQ(b.minH, c.minH);
        EXPECT_EQ(b.minV, c.minV);
        // The virtual extents pass through unchanged, whatever bars are chosen.
        EXPECT_EQ(b.maxH, c.maxH);
        EXPECT_EQ(b.maxV, c.maxV);
    }
}

TEST(WorkAreaLayout, AttachingShowsBothBarsAndRaisesTheInitialLayout)
{
    Fixture f;
    f.attach();

    // The client is smaller than 1024x768 on both axes, so both bars show and each visible extent
    // loses 17 pixels.
    EXPECT_EQ(f.area->MinH(), 483);
    EXPECT_EQ(f.area->MinV(), 383);
    EXPECT_TRUE(f.host->barShown(SB_HORZ));
    EXPECT_TRUE(f.host->barShown(SB_VERT));
    // BeforeLayout starts with the kind of layout, 0 for attaching, then the old client size, here
    // 0x0, and the new one. AreaInitial comes last and carries the visible extents, already
    // reduced by the bars.
    EXPECT_EQ(f.events.lines(),
              (QStringList{"BeforeLayout(0, 0, 0, 500, 400, 0, 0)", "AfterLayOut(0)", "AreaInitial(483, 383)"}));
    // Each event carries the dispatch id of the class's event table.
    EXPECT_EQ(f.events.events()[0].dispId, 9);
    EXPECT_EQ(f.events.events()[2].dispId, 14);
    // The window property and the registry lookup are two separate marks of an attached window.
    // Detaching has to remove both.
    EXPECT_EQ(f.host->getProp("IsQoWorkArea"), 1);
    EXPECT_EQ(qoWorkArea::WorkAreaOfWindow(static_cast<int32_t>(f.host->handle())), f.area);
}

// The ratio is the virtual extent divided by the visible one, plus 1, in whole numbers. The page
// is the virtual extent plus 1, divided by the ratio, and the range ends at the virtual extent
// plus the page. For 1024 over 483 that gives ratio 3, page 1025 / 3 = 341 and maximum 1365.
TEST(WorkAreaLayout, TheBarRangeRunsFromTheVisibleExtentToTheVirtualExtentPlusAPage)
{
    struct Case {
        int32_t width, height, maxH, maxV;
        int bar;
        int32_t min, max;
        uint32_t page;
    };
    // In the rows with a virtual height of 300 the vertical bar stays away, because 400 - 17 still
    // covers 300. The horizontal minimum is then the full 500 and not 483.
    const Case cases[] = {
        {500, 400, 1024, 300, SB_HORZ, 500, 1365, 341},  // ratio 3
        {500, 400, 1024, 768, SB_VERT, 383, 1024, 256},  // 768 / 383 + 1 = 3, page 769 / 3
        {500, 400, 1024, 768, SB_HORZ, 483, 1365, 341},
        {500, 400, 600, 300, SB_HORZ, 500, 900, 300},  // ratio 2
    };
    for (const auto& c : cases) {
        Fixture f;
        bool canDrag = false;
        // AttachEx takes the client size from the caller, where Attach reads it from the window.
        f.area->AttachEx(static_cast<int32_t>(f.host->handle()), c.width, c.height, c.maxH, c.maxV, 1, 1, true,
                         canDrag);
        ScrollInfo info{SIF_ALL};
        ASSERT_TRUE(f.host->getScrollInfo(c.bar, info));
        SCOPED_TRACE(testing::Message() << c.maxH << "x" << c.maxV << " bar " << c.bar);
        EXPECT_EQ(info.min, c.min);
        EXPECT_EQ(info.max, c.max);
        EXPECT_EQ(info.page, c.page);
        // The bar's position is the scroll position plus the visible extent, so an unscrolled area
        // stands at the minimum and not at 0. Later tests subtract the extent to get back to
        // TopPos or LeftPos.
        EXPECT_EQ(info.pos, c.min);  // scroll position 0
        EXPECT_EQ(f.area->state().hBar.max, f.area->state().hShown ? f.area->state().hBar.max : 0);
    }
}

// The comparison is strict: a client of exactly the virtual size needs no bar, so no 17 pixels are
// lost and the visible width stays at the virtual 1024.
TEST(WorkAreaLayout, AClientEqualToTheVirtualSizeShowsNoBars)
{
    Fixture f;
    bool canDrag = false;
    f.area->AttachEx(static_cast<int32_t>(f.host->handle()), 1024, 768, 1024, 768, 1, 1, true, canDrag);
    EXPECT_FALSE(f.host->barShown(SB_HORZ));
    EXPECT_FALSE(f.host->barShown(SB_VERT));
    EXPECT_EQ(f.area->MinH(), f.area->MaxH());
}

TEST(WorkAreaLayout, WideningInVirtualModeAsksForTheUncoveredStrip)
{
    Fixture f;
    f.attach();
    f.events.clear();

    // The client grows by 50 while both bars stay, so the visible width goes from 483 to 533.
    f.host->resize(QSize(550, 400));

    EXPECT_EQ(f.area->MinH(), 533);
    // The strip request reads as direction 2 for the right, source corner (483, 0), size 50x383
    // and target corner (483, 0) in the view. The strip begins where the old visible width ended.
    // The two -1 values in BeforeLayout are the places where a listener may put another virtual
    // size.
    EXPECT_EQ(f.events.lines(), (QStringList{"Resize(533, 383)", "BeforeLayout(1, 500, 400, 550, 400, -1, -1)",
                                             "AfterLayOut(1)", "BeforeRequireDrawPartly(1, 2, 0, 50, 0, 0)",
                                             "RequireDrawPartly(1, 2, 483, 0, 50, 383, 483, 0)",
                                             "AreaResize(1, 0, 0, 483, 383, 2, 50, 0, 0)"}));
}

TEST(WorkAreaLayout, GrowingDownwardAsksForTheStripBelow)
{
    Fixture f;
    f.attach();
    f.events.clear();
    f.host->resize(QSize(500, 430));
    // The same rule on the other axis: direction 8 is downward, and the strip starts at the old
    // visible height 383 and is 30 high. AreaResize starts with 2 for a change of height, where
    // widening gave 1.
    EXPECT_EQ(f.events.lines({"RequireDrawPartly", "AreaResize"}),
              (QStringList{"RequireDrawPartly(1, 8, 0, 383, 483, 30, 0, 383)",
                           "AreaResize(2, 0, 0, 483, 383, 0, 0, 8, 30)"}));
}

TEST(WorkAreaLayout, ShrinkingRaisesNoDrawRequest)
{
    Fixture f;
    f.attach();
    f.events.clear();
    f.host->resize(QSize(480, 400));
    // A shrinking width keeps direction code 2 and shows its sense by the sign: 463 - 483 = -20.
    // Nothing new comes into view, so no strip is requested.
    EXPECT_EQ(f.events.lines({"RequireDrawPartly", "AreaResize"}),
              (QStringList{"AreaResize(1, 0, 0, 483, 383, 2, -20, 0, 0)"}));
}

TEST(WorkAreaLayout, AListenerMayAskForAnotherVirtualSize)
{
    Fixture f;
    f.attach();
    f.events.answer([](const QString& event, pw::Args& args) {
        // Argument 5 is the wanted virtual width. Argument 6 keeps its -1, which leaves the
        // virtual height at 768.
        if (event == "BeforeLayout") args[5] = int32_t(2000);
    });
    f.events.clear();
    f.host->resize(QSize(520, 400));
    EXPECT_EQ(f.area->MaxH(), 2000);
    EXPECT_EQ(f.area->MaxV(), 768);
    // AreaResize2 reports the old virtual size and then the new one, apart from AreaResize, which
    // is about the visible part.
    EXPECT_EQ(f.events.lines({"AreaResize2"}), (QStringList{"AreaResize2(1024, 768, 2000, 768)"}));
}

TEST(WorkAreaLayout, CallsThatDoNothing)
{
    Fixture f;
    bool canDrag = false;
    const int32_t h = static_cast<int32_t>(f.host->handle());
    // Three calls that must leave the object detached: negative virtual extents, virtual extents
    // of zero, and a handle that names no window.
    f.area->Attach(h, -1, -1, 1, 1, true, canDrag);
    f.area->AttachEx(h, 500, 400, 0, 0, 1, 1, true, canDrag);
    f.area->Attach(h + 1000, 1024, 768, 1, 1, true, canDrag);  // no such window
    EXPECT_FALSE(f.area->state().attached);
    EXPECT_TRUE(f.events.events().empty());
    // The setters must also be harmless before there is a window to lay out.
    f.area->SetSize(10, 10);  // detached
    f.area->LetMaxH(10);
    EXPECT_TRUE(f.events.events().empty());

    f.attach();
    f.events.clear();
    // Once attached, a negative extent means no change, and so does setting the value already in
    // force. Neither may start a layout, because each layout raises events to the listener.
    f.area->Reset(-1, -1, -1, -1);
    f.area->SetSize(1024, 768);
    f.area->LetMaxH(1024);
    f.area->LetMaxV(-5);
    EXPECT_TRUE(f.events.events().empty());
    f.area->SetSize(1100, 768);
    // Kind 2 marks a layout caused by a new virtual size. The client size did not change, so the
    // old and new sizes are both 500x400.
    EXPECT_EQ(f.events.lines({"BeforeLayout"}), (QStringList{"BeforeLayout(2, 500, 400, 500, 400, -1, -1)"}));
    // A negative step is refused and the 35 from attaching stays. Unlike the size setters, a valid
    // step is simply stored.
    f.area->LetSmallChangeH(-1);
    EXPECT_EQ(f.area->SmallChangeH(), 35);
    f.area->LetSmallChangeH(7);
    EXPECT_EQ(f.area->SmallChangeH(), 7);
}

// The switch stops the layout step itself and not just its events: MinH stays at 483 although the
// client is now 600 wide.
TEST(WorkAreaLayout, WithoutBeginRaiseEventAResizeLaysOutNothing)
{
    Fixture f;
    f.attach();
    f.area->LetBeginRaiseEvent(false);
    f.events.clear();
    f.host->resize(QSize(600, 400));
    EXPECT_TRUE(f.events.events().empty());
    EXPECT_EQ(f.area->MinH(), 483);
}

TEST(WorkAreaLayout, DetachGivesEverythingBack)
{
    Fixture f;
    f.attach();
    // Planted by hand, so that the check below shows Detach removing this property as well as its
    // own mark.
    f.host->setProp("PropRejectDrop", 1);
    f.area->Detach();
    EXPECT_FALSE(f.host->barShown(SB_HORZ));
    EXPECT_FALSE(f.host->barShown(SB_VERT));
    EXPECT_FALSE(f.host->hasProp("IsQoWorkArea"));
    EXPECT_FALSE(f.host->hasProp("PropRejectDrop"));
    EXPECT_TRUE(qoWorkArea::WorkAreaOfWindow(static_cast<int32_t>(f.host->handle())).isNothing());
    EXPECT_FALSE(f.area->BeginRaiseEvent());
    EXPECT_EQ(f.area->hWnd(), 0);
    f.events.clear();
    // Turning events back on after Detach must not revive the link to the window, so the resize
    // below stays silent.
    f.area->LetBeginRaiseEvent(true);
    f.host->resize(QSize(300, 300));
    EXPECT_TRUE(f.events.events().empty());
}

TEST(WorkAreaLayout, AWorkAreaReleasedWhileAttachedLeavesNothingBehind)
{
    MessageDriver driver;
    auto host = FakeHost::create("PictureBox", QSize(500, 400));
    const int32_t h = static_cast<int32_t>(host->handle());
    // Counts raised events with a plain connection, since a listener holding on to the work area
    // would spoil the point of the inner scope.
    int raised = 0;
    {
        auto area = pw::makeRef<qoWorkArea>();
        area->eventSource().connect([&](const QString&, pw::Args&) { ++raised; });
        bool canDrag = false;
        area->Attach(h, 1024, 768, 1, 1, true, canDrag);
    }
    // Attaching raises events, so the count starts again here. From this point the work area is
    // gone, and any event would come from a hook left on the window.
    raised = 0;
    EXPECT_TRUE(qoWorkArea::WorkAreaOfWindow(h).isNothing());
    EXPECT_FALSE(host->hasProp("IsQoWorkArea"));
    host->resize(QSize(600, 500));
    driver.click(*host, Button::Left, QPoint(5, 5));
    EXPECT_EQ(raised, 0);
}

// The reverse order of the test above: the window ends while the work area still lives. The
// registry entry has to go with the window, or a later lookup by the same handle would find a work
// area without one.
TEST(WorkAreaLayout, TheWindowEndingFirstLeavesNoRegistryEntry)
{
    MessageDriver driver;
    auto host = FakeHost::create("PictureBox", QSize(500, 400));
    const int32_t h = static_cast<int32_t>(host->handle());
    auto area = pw::makeRef<qoWorkArea>();
    bool canDrag = false;
    area->Attach(h, 1024, 768, 1, 1, true, canDrag);
    host->destroy();
    EXPECT_TRUE(qoWorkArea::WorkAreaOfWindow(h).isNothing());
    area->Detach();  // the window is gone: nothing happens
    // Detach returns early when its window no longer exists, so the attached flag keeps its old
    // value. Releasing the object in this state must work too.
    EXPECT_TRUE(area->state().attached);
    area.reset();
}

TEST(WorkAreaLayout, LateBoundAttachWritesBackItsByReferenceArgument)
{
    Fixture f;
    // A late-bound call passes everything in one argument list, so the by-reference flag is read
    // back from its own slot, index 6, after the call.
    pw::Args args{
        static_cast<int32_t>(f.host->handle()), int32_t(1024), int32_t(768), int32_t(1), int32_t(1), true, true};
    pw::invoke(*f.area, "Attach", pw::kMethod, args);
    EXPECT_EQ(pw::invoke(pw::Ref<pw::Object>(f.area), "MinH", pw::kPropertyGet).toLong(), 483);
    EXPECT_TRUE(args[6].toBool());
}

// --- Input, focus and paint ------------------------------------------------

TEST(WorkAreaInput, ALeftDoubleClickGivesTheButtonEventsInOrder)
{
    Fixture f;
    f.attach();
    f.events.clear();
    f.driver.doubleClick(*f.host, Button::Left, QPoint(5, 6));
    // The second press raises DblClick after its MouseDown and no second StartDrag. Each of the
    // two releases ends in its own Click.
    EXPECT_EQ(f.events.names(), (QStringList{"MouseActivate", "StartDrag", "MouseDown", "MouseUp", "Click",
                                             "MouseActivate", "MouseDown", "DblClick", "MouseUp", "Click"}));
    EXPECT_EQ(f.events.lines({"DblClick"}), (QStringList{"DblClick(5, 6)"}));
}

TEST(WorkAreaInput, AReleaseReportsTheButtonOfThePress)
{
    Fixture f;
    f.attach();
    f.events.clear();
    f.driver.press(*f.host, Button::Left, QPoint(1, 2));
    f.driver.release(*f.host, Button::Right, QPoint(3, 4));
    // The right button is released after a left press, yet MouseUp carries 1 as MouseDown did. The
    // button is remembered from the press and not taken from the release message, while the
    // position is the release's own.
    EXPECT_EQ(f.events.lines({"MouseDown", "MouseUp"}), (QStringList{"MouseDown(1, 0, 1, 2)", "MouseUp(1, 0, 3, 4)"}));
}

TEST(WorkAreaInput, ACancelledStartDragDisarmsTheDrag)
{
    Fixture f;
    f.attach();
    f.events.answer([](const QString& event, pw::Args& args) {
        // Argument 4 of StartDrag is its cancel flag, handed back through the argument list.
        if (event == "StartDrag") args[4] = true;
    });
    f.driver.press(*f.host, Button::Left, QPoint(1, 2));
    EXPECT_FALSE(f.area->state().dragArmed);
    // An empty function removes the answer, so the next press is not cancelled. The flag is
    // decided anew at each press.
    f.events.answer({});
    f.driver.press(*f.host, Button::Left, QPoint(1, 2));
    EXPECT_TRUE(f.area->state().dragArmed);
}

TEST(WorkAreaInput, ReturnClickFollowsKeyPress13UnlessAListenerChangesIt)
{
    Fixture f;
    f.attach();
    f.events.clear();
    f.host->clearReceived();
    f.driver.character(*f.host, "\r");
    EXPECT_EQ(f.events.lines(), (QStringList{"KeyPress(13)", "ReturnClick"}));

    f.events.answer([](const QString& event, pw::Args& args) {
        // KeyAscii is argument 0, and writing 0 to it swallows the key. ReturnClick depends on the
        // value after the listener has run, so it does not follow.
        if (event == "KeyPress") args[0] = int16_t(0);
    });
    f.events.clear();
    f.host->clearReceived();
    f.driver.character(*f.host, "\r");
    EXPECT_EQ(f.events.names(), (QStringList{"KeyPress"}));
    // A swallowed key is still delivered: the window gets its WM_CHAR with the changed code 0
    // instead of 13.
    ASSERT_EQ(f.host->received().size(), 1u);
    EXPECT_EQ(f.host->received()[0].msg, WM_CHAR);
    EXPECT_EQ(f.host->received()[0].wParam, 0);
}

TEST(WorkAreaInput, AWideCharacterKeepsItsWholeCodeUnit)
{
    Fixture f;
    f.attach();
    f.events.clear();
    f.host->clearReceived();
    f.driver.character(*f.host, QString::fromUtf8("错"));
    ASSERT_EQ(f.events.events().size(), 1u);
    // The code unit 0x9519 is 38169, above the signed 16-bit limit of 32767, so the listener sees
    // 38169 - 65536 = -27367.
    EXPECT_EQ(f.events.events()[0].args[0].toInteger(), static_cast<int16_t>(0x9519));  // negative as a signed KeyAscii
    ASSERT_EQ(f.host->received().size(), 1u);
    // The negative value must go back as 16 bits. A sign extension, or a cut to one byte, would
    // hand the window a different character.
    EXPECT_EQ(f.host->received()[0].wParam, 0x9519);  // unchanged: reaches the window as it came
}

TEST(WorkAreaInput, KeysReportTheirCodeAndTheHeldModifiers)
{
    Fixture f;
    f.attach();
    f.events.clear();
    f.driver.keyDown(*f.host, VK_SHIFT);
    f.driver.keyDown(*f.host, VK_CONTROL);
    f.driver.keyDown(*f.host, VK_DELETE);
    f.driver.keyUp(*f.host, VK_DELETE);
    // The first two lines are the KeyDown events of Shift and Control themselves, hence mid(2). In
    // the rest, 46 is the Delete key and 3 is Shift (1) plus Control (2).
    EXPECT_EQ(f.events.lines({"KeyDown", "KeyUp"}).mid(2), (QStringList{"KeyDown(46, 3)", "KeyUp(46, 3)"}));
}

TEST(WorkAreaInput, APressOnAScrollBarGivesTheHostTheFocusAndRaisesNothing)
{
    Fixture f;
    f.attach();
    auto other = FakeHost::create("Other", QSize(10, 10));
    // The focus starts on another window, so that gaining it shows up as an event of the work
    // area.
    other->setFocus();
    f.events.clear();
    input::barPress(*f.host, SB_VERT, input::Button::Left, QPoint(590, 60));
    EXPECT_EQ(HostWindow::getFocus(), f.host->handle());
    EXPECT_TRUE(f.area->Focused());
    EXPECT_EQ(f.events.names(), (QStringList{"GotFocus"}));  // from the focus itself, not the press
}

TEST(WorkAreaInput, HoverReportsTheMessagePositionAndButtonsTheCursorService)
{
    Fixture f;
    f.attach();
    f.events.clear();
    // Alt counts as 4 in the modifier argument. MouseMove and MouseDown report it, but MouseHover
    // is expected with 0.
    f.driver.holdKey(VK_MENU, true);
    f.driver.move(*f.host, QPoint(30, 40));
    f.driver.rest(400);
    // The cursor service moves on before the press is handled.
    f.host->sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, makeLong(1, 1));
    EXPECT_EQ(
        f.events.lines({"MouseEnter", "MouseMove", "MouseHover", "MouseDown"}),
        (QStringList{"MouseEnter", "MouseMove(0, 4, 30, 40)", "MouseHover(0, 0, 30, 40)", "MouseDown(1, 4, 30, 40)"}));
    // The hover state outlasts a press and ends when the mouse leaves the window.
    EXPECT_TRUE(f.area->MouseHoverOn());
    f.driver.leave(*f.host);
    EXPECT_FALSE(f.area->MouseHoverOn());
    EXPECT_EQ(f.events.names().back(), "MouseLeave");
}

TEST(WorkAreaInput, FocusAndPaintEvents)
{
    Fixture f;
    f.attach();
    f.events.clear();
    f.host->setFocus();
    auto other = FakeHost::create("Other", QSize(10, 10));
    other->setFocus();
    f.host->show();
    f.host->updateWindow();
    // Giving the focus to the other window is what raises LostFocus, and showing plus updating the
    // host yields a single Paint.
    EXPECT_EQ(f.events.names(), (QStringList{"GotFocus", "LostFocus", "Paint"}));
}

// The request for new content comes before AfterAreaShift, so a listener can supply the strip as
// part of the shift.
TEST(WorkAreaScroll, ALineDownInVirtualModeAsksForTheStripBelowThenShifts)
{
    Fixture f;
    f.attach();
    f.events.clear();
    f.host->scrollBarAction(SB_VERT, SB_LINEDOWN);
    // The uncovered strip starts at y 383 of the virtual area, the old bottom edge, and is 35
    // high. It belongs at y 383 - 35 = 348 of the view, where the moved content has made room. In
    // the shift events 2 stands for the vertical axis and 8 for downward.
    EXPECT_EQ(f.events.lines(),
              (QStringList{"BeforeAreaShift(2, 0, 0, 8, 35)", "BeforeRequireDrawPartly(0, 8, 0, 0, 383, 35)",
                           "RequireDrawPartly(0, 8, 0, 383, 483, 35, 0, 348)", "AfterAreaShift(2, 0, 0, 8, 35)"}));
    EXPECT_EQ(f.area->TopPos(), 35);
    ScrollInfo bar;
    bar.mask = SIF_POS;
    ASSERT_TRUE(f.host->getScrollInfo(SB_VERT, bar));
    EXPECT_EQ(bar.pos, 35 + 383);
    f.events.clear();
    f.host->scrollBarAction(SB_VERT, SB_LINEUP);
    // AfterAreaShift gives the way back as direction 4 with a negative amount.
    EXPECT_EQ(f.events.lines({"AfterAreaShift"}), (QStringList{"AfterAreaShift(2, 0, 0, 4, -35)"}));
    EXPECT_EQ(f.area->TopPos(), 0);
}

TEST(WorkAreaScroll, EndsLimitsThumbsAndTheWheel)
{
    Fixture f;
    f.attach();
    // The far end is one pixel past E = 768 - 383.
    f.host->scrollBarAction(SB_VERT, SB_BOTTOM);
    // The one pixel agrees with the bar's own range. The farthest Win32 position is maximum - page
    // + 1 = 1024 - 256 + 1 = 769, and 769 less the visible 383 is 386.
    EXPECT_EQ(f.area->TopPos(), 386);
    f.events.clear();
    f.host->scrollBarAction(SB_VERT, SB_LINEDOWN);
    EXPECT_TRUE(f.events.events().empty());
    // The end notice reports the type of the line message and the direction
    // recorded last: none yet.
    f.host->scrollBarAction(SB_VERT, SB_ENDSCROLL);
    EXPECT_EQ(f.events.lines(), (QStringList{"BeforeEndScroll(0, 0)", "EndScroll(0, 0)"}));
    f.events.clear();
    f.driver.wheel(*f.host, -120);  // toward the user, at the end
    // The wheel at the end cannot move the area, so it raises the end events with its own type 3
    // and direction 8, and MouseWheel still follows. True stands for turning toward the user.
    EXPECT_EQ(f.events.lines(), (QStringList{"BeforeEndScroll(3, 8)", "EndScroll(3, 8)", "MouseWheel(True)"}));
    f.events.clear();
    f.host->scrollBarAction(SB_VERT, SB_THUMBTRACK, 500);
    // The thumb value is a bar position, so the visible extent comes off: 500 - 383 = 117. That is
    // less than 386, which is why the end events below carry direction 4.
    EXPECT_EQ(f.area->TopPos(), 117);
    EXPECT_EQ(f.events.lines({"BeforeEndScroll", "EndScroll"}),
              (QStringList{"BeforeEndScroll(4, 4)", "EndScroll(4, 4)"}));
    f.events.clear();
    f.host->scrollBarAction(SB_HORZ, SB_PAGEDOWN);
    // The size of a page step is left open here. The test asks for a move to the right and for the
    // event to report that same distance.
    EXPECT_GT(f.area->LeftPos(), 0);
    EXPECT_EQ(f.events.lines({"AfterAreaShift"}),
              (QStringList{QString("AfterAreaShift(1, 2, %1, 0, 0)").arg(f.area->LeftPos())}));
}

TEST(WorkAreaScroll, WithoutAVerticalBarOnlyTheWheelIsReported)
{
    Fixture f;
    // The 400x300 virtual area fits into the 500x400 client, so no bar shows and there is nothing
    // to scroll.
    f.attach(400, 300);
    f.events.clear();
    f.host->sendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_TRUE(f.events.events().empty());
    f.driver.wheel(*f.host, 120);
    EXPECT_EQ(f.events.lines(), (QStringList{"MouseWheel(False)"}));
    EXPECT_EQ(f.area->TopPos(), 0);
}

// --- Positions ---------------------------------------------------------------

namespace {
// Gives the bar's raw position, which includes the visible extent, or -1 when the host has no
// scroll information. A shown bar starts at its visible extent, so -1 cannot be mistaken for a
// position.
int32_t barPosition(FakeHost& host, int bar)
{
    ScrollInfo info;
    info.mask = SIF_POS;
    return host.getScrollInfo(bar, info) ? info.pos : -1;
}
}  // namespace

TEST(WorkAreaPositions, TheEndIsKeptOnePixelPastIt)
{
    Fixture f;
    f.attach();
    ASSERT_EQ(f.area->MinV(), 383);
    // 385 is the exact end, and it is stored as 386. The bar then stands at 386 + 383 = 769, its
    // farthest position.
    f.area->LetTopPos(768 - 383);
    EXPECT_EQ(f.area->TopPos(), 386);
    EXPECT_EQ(f.area->BottomPos(), 386 + 383);
    EXPECT_EQ(barPosition(*f.host, SB_VERT), 769);
    // Past the end, or before the start, nothing moves and nothing is raised.
    f.events.clear();
    // 386 is the last value accepted, and a request outside the range is dropped instead of being
    // clamped. LetPos also reports this with False, while the property setters have no result to
    // give.
    f.area->LetTopPos(387);
    f.area->LetLeftPos(-10);
    EXPECT_FALSE(f.area->LetPos(-10, 0));
    EXPECT_FALSE(f.area->LetPos(0, 387));
    EXPECT_TRUE(f.events.events().empty());
    EXPECT_EQ(f.area->LeftPos(), 0);
    EXPECT_EQ(f.area->TopPos(), 386);
    // RightPos names the visible right edge.
    f.area->LetRightPos(483 + 100);
    EXPECT_EQ(f.area->LeftPos(), 100);
    EXPECT_EQ(barPosition(*f.host, SB_HORZ), 100 + 483);
}

TEST(WorkAreaPositions, SettingAPositionToItsOwnValueAnnouncesAnEmptyShift)
{
    Fixture f;
    f.attach();
    f.events.clear();
    // A position equal to the current one is not filtered out. The full event sequence runs with
    // amounts of 0, an empty strip and direction 4, so a listener must cope with a strip of height
    // 0.
    f.area->LetTopPos(0);
    EXPECT_EQ(f.events.lines(),
              (QStringList{"BeforeAreaShift(2, 0, 0, 0, 0)", "BeforeRequireDrawPartly(0, 4, 0, 0, 0, 0)",
                           "RequireDrawPartly(0, 4, 0, 0, 483, 0, 0, 0)", "AfterAreaShift(2, 0, 0, 0, 0)"}));
    EXPECT_EQ(f.area->TopPos(), 0);
}

TEST(WorkAreaPositions, LetPosOfBothAxesAsksForAWholeRedraw)
{
    Fixture f;
    f.attach();
    f.events.clear();
    EXPECT_TRUE(f.area->LetPos(100, 50));
    // With both axes moving, the uncovered part is no single strip, so RequireDrawAll names the
    // whole view: its corner (100, 50) and its size 483x383.
    EXPECT_EQ(f.events.lines(),
              (QStringList{"BeforeAreaShift(3, 2, 100, 8, 50)", "RequireDrawAll(0, 100, 50, 483, 383)",
                           "AfterAreaShift(3, 2, 100, 8, 50)"}));
    EXPECT_EQ(f.area->LeftPos(), 100);
    EXPECT_EQ(f.area->TopPos(), 50);
    EXPECT_EQ(barPosition(*f.host, SB_HORZ), 583);
    EXPECT_EQ(barPosition(*f.host, SB_VERT), 433);
    // One axis only: the strip it uncovers.
    f.events.clear();
    // LetPosEx takes the right and bottom edges. 583 is the present right edge, so LeftPos stays
    // at 100 and just TopPos changes, to 413 - 383 = 30.
    EXPECT_TRUE(f.area->LetPosEx(100 + 483, 50 + 383 - 20));
    // The strip is 20 high, starts at (100, 30) of the virtual area and goes to the top of the
    // view. The amount is 20 before the shift and -20 after it.
    EXPECT_EQ(f.events.lines(),
              (QStringList{"BeforeAreaShift(2, 0, 0, 4, 20)", "BeforeRequireDrawPartly(0, 4, 0, 0, 50, 20)",
                           "RequireDrawPartly(0, 4, 100, 30, 483, 20, 0, 0)", "AfterAreaShift(2, 0, 0, 4, -20)"}));
    EXPECT_EQ(f.area->TopPos(), 30);
    // Detached: False.
    f.area->Detach();
    EXPECT_FALSE(f.area->LetPos(0, 0));
}

TEST(WorkAreaPositions, ChangeSmallyStepsWithinTheEnds)
{
    Fixture f;
    f.attach();
    f.area->LetLeftPos(20);
    // The result is the distance asked for and not the configured step. From 20 a step of 35 would
    // pass the start, so it is cut to 20.
    EXPECT_EQ(f.area->ChangeSmallyH(layerdeck::qodLeft), 20);
    EXPECT_EQ(f.area->LeftPos(), 0);
    EXPECT_EQ(f.area->ChangeSmallyV(layerdeck::qodDown), 35);
    EXPECT_EQ(f.area->TopPos(), 35);
    EXPECT_EQ(f.area->ChangeSmallyV(layerdeck::qodUp), 35);
    EXPECT_EQ(f.area->TopPos(), 0);
    // At the far right (E + 1) the step is -1: it asks for E, which stays
    // E + 1, and the shift of one pixel to the left is still announced.
    const int32_t end = 1024 - 483;
    f.area->LetLeftPos(end);
    ASSERT_EQ(f.area->LeftPos(), end + 1);
    f.events.clear();
    EXPECT_EQ(f.area->ChangeSmallyH(layerdeck::qodRight), -1);
    EXPECT_EQ(f.area->LeftPos(), end + 1);
    EXPECT_EQ(f.events.lines({"BeforeAreaShift", "AfterAreaShift"}),
              (QStringList{"BeforeAreaShift(1, 1, 1, 0, 0)", "AfterAreaShift(1, 1, -1, 0, 0)"}));
}

TEST(WorkAreaPositions, EnsureVisibleScrollsTheLeastThatShowsTheRectangle)
{
    Fixture f;
    f.attach();
    f.events.clear();
    // Already visible: True, nothing raised; past the virtual area: False.
    EXPECT_TRUE(f.area->EnsureVisible(10, 10, 100, 100));
    // The rectangle reaches to 1000 + 30 = 1030, past the virtual width of 1024, and is refused
    // before anything moves.
    EXPECT_FALSE(f.area->EnsureVisible(1000, 0, 30, 10));
    EXPECT_TRUE(f.events.events().empty());
    // Below and right of the view, on both axes at once: strips, no whole redraw.
    EXPECT_TRUE(f.area->EnsureVisible(500, 400, 20, 20));
    // Direction 10 is 8 and 2 together. The two strips must not overlap: the bottom one is
    // narrowed to 483 - 37 = 446, and the right one takes the full height of 383 with the corner.
    // Their targets are y 346 and x 446, the edges of the content that moved.
    EXPECT_EQ(f.events.lines(),
              (QStringList{"BeforeAreaShift(15, 2, 37, 8, 37)", "BeforeRequireDrawPartly(0, 10, 483, 37, 383, 37)",
                           "RequireDrawPartly(0, 8, 37, 383, 446, 37, 0, 346)",
                           "RequireDrawPartly(0, 2, 483, 37, 37, 383, 446, 0)", "AfterAreaShift(15, 2, 37, 8, 37)"}));
    EXPECT_EQ(f.area->LeftPos(), 37);
    EXPECT_EQ(f.area->TopPos(), 37);
    // Back up and left: the strips on the other sides.
    f.events.clear();
    EXPECT_TRUE(f.area->EnsureVisible(7, 17, 10, 10));
    // From (37, 37) to (7, 17) the shift is 30 left and 20 up. The top strip is 483 - 30 = 453
    // wide and sits at x 30, and the left strip keeps the full height. The amounts after this
    // shift stay positive, unlike those of LetPosEx.
    EXPECT_EQ(f.events.lines(),
              (QStringList{"BeforeAreaShift(15, 1, 30, 4, 20)", "BeforeRequireDrawPartly(0, 5, 37, 30, 37, 20)",
                           "RequireDrawPartly(0, 4, 37, 17, 453, 20, 30, 0)",
                           "RequireDrawPartly(0, 1, 7, 17, 30, 383, 0, 0)", "AfterAreaShift(15, 1, 30, 4, 20)"}));
    EXPECT_EQ(f.area->LeftPos(), 7);
    EXPECT_EQ(f.area->TopPos(), 17);
    // Wider than the view: its top left goes to the view's.
    EXPECT_TRUE(f.area->EnsureVisible(100, 200, 483, 10));
    EXPECT_EQ(f.area->LeftPos(), 100);
    EXPECT_EQ(f.area->TopPos(), 200);
    // A shift of a whole view or more asks for a whole redraw.
    f.area->LetLeftPos(1024 - 483);
    f.events.clear();
    // The area stands at 542, so going back to 0 is a shift of more than the 483 visible pixels.
    // No old content remains in view, and strips would gain nothing.
    EXPECT_TRUE(f.area->EnsureVisible(0, 200, 10, 10));
    EXPECT_EQ(f.events.lines({"RequireDrawAll", "RequireDrawPartly"}),
              (QStringList{"RequireDrawAll(0, 0, 200, 483, 383)"}));
    EXPECT_EQ(f.area->LeftPos(), 0);
}

// The mask adds 1 for left, 2 for top, 4 for right and 8 for bottom. These are not the direction
// codes of the events, where 2 is right and 4 is up. A rectangle that sticks out on all four sides
// gives 0 and not 15.
TEST(WorkAreaPositions, SideMaskForEveryWayARectangleSticksOut)
{
    using paintwell::RECT;
    // The reference rectangle spans 100 to 200 on both axes. Each row gives the other one as left,
    // top, right and bottom edges, not as a position and size.
    const RECT p{.Left = 100, .Top = 100, .Right = 200, .Bottom = 200};
    struct Case {
        const char* what;
        RECT q;
        int32_t mask;
    };
    const Case cases[] = {
        {"left", {80, 120, 150, 180}, 1},
        {"top", {120, 80, 180, 150}, 2},
        {"right", {150, 120, 220, 180}, 4},
        {"bottom", {120, 150, 180, 220}, 8},
        {"left and top", {80, 80, 150, 150}, 3},
        {"right and top", {150, 80, 220, 150}, 6},
        {"left and bottom", {80, 150, 150, 220}, 9},
        {"right and bottom", {150, 150, 220, 220}, 12},
        {"all round", {80, 80, 220, 220}, 0},
        {"apart, left", {0, 120, 50, 180}, 1},
        {"apart, touching left", {50, 120, 100, 180}, 1},
        {"apart, left above", {0, 0, 50, 50}, 3},
        {"apart, left below", {0, 250, 50, 300}, 9},
        {"apart, right", {250, 120, 300, 180}, 4},
        {"apart, right above", {250, 0, 300, 50}, 6},
        {"apart, right below", {250, 250, 300, 300}, 12},
        {"apart, above", {120, 0, 180, 50}, 2},
        {"apart, below", {120, 250, 180, 300}, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(qoWorkArea::SideMask(p, c.q), c.mask) << c.what;
}

TEST(WorkAreaPositions, OutsideVirtualModeTheContentScrollsAndNoRedrawIsAsked)
{
    Fixture f;
    // The last argument turns virtual mode off. The shift events and the bar position, 40 + 383 =
    // 423, stay the same, but no RequireDraw event is raised.
    f.attach(1024, 768, false);
    f.events.clear();
    f.area->LetTopPos(40);
    EXPECT_EQ(f.events.lines(), (QStringList{"BeforeAreaShift(2, 0, 0, 8, 40)", "AfterAreaShift(2, 0, 0, 8, 40)"}));
    EXPECT_EQ(f.area->TopPos(), 40);
    EXPECT_EQ(barPosition(*f.host, SB_VERT), 423);
}

TEST(WorkAreaPositions, LateBoundPositions)
{
    Fixture f;
    f.attach();
    const pw::Ref<pw::Object> area(f.area);
    pw::Args value{int32_t(60)};
    // The position properties and the LetPos method must be reachable by name as well, with 32-bit
    // values in the argument list.
    pw::invoke(*area, "LeftPos", pw::kPropertyLet, value);
    EXPECT_EQ(f.area->LeftPos(), 60);
    pw::Args both{int32_t(10), int32_t(20)};
    EXPECT_TRUE(pw::invoke(*area, "LetPos", pw::kMethod, both).toBool());
    EXPECT_EQ(pw::invoke(area, "BottomPos", pw::kPropertyGet).toLong(), 20 + 383);
}

TEST(WorkAreaInput, LosingTheMouseTellsTheOwnerAndStillReachesTheWindow)
{
    Fixture f;
    f.attach();
    int lost = 0;
    // The notice is a plain callback beside the event source, so it is independent of
    // BeginRaiseEvent.
    f.area->setCaptureLostNotice([&] { ++lost; });
    auto other = FakeHost::create("Other", QSize(10, 10));
    HostWindow::setCapture(f.host->handle());
    f.host->clearReceived();
    f.events.clear();
    HostWindow::setCapture(other->handle());  // another window takes the mouse
    EXPECT_EQ(lost, 1);
    HostWindow::setCapture(f.host->handle());
    f.area->LetBeginRaiseEvent(false);  // no events, but the notice still comes
    // Letting go of the mouse from outside a press counts as a loss just as another window taking
    // it does.
    HostWindow::releaseCapture();
    EXPECT_EQ(lost, 2);
    EXPECT_TRUE(f.events.events().empty());
    int reached = 0;
    // Two losses, two WM_CAPTURECHANGED messages: the work area looks at the message and passes it
    // on to the window.
    for (const Message& m : f.host->received()) reached += m.msg == WM_CAPTURECHANGED;
    EXPECT_EQ(reached, 2);
    // The end of a press's own capture is no loss.
    f.area->LetBeginRaiseEvent(true);
    // A press takes the mouse and its release gives it up, so this also ends a capture. Telling
    // the owner here would make every click look like an interruption.
    f.driver.press(*f.host, Button::Left, QPoint(10, 10));
    f.driver.release(*f.host, Button::Left, QPoint(10, 10));
    EXPECT_EQ(lost, 2);
}

// --- Drag between work areas ---------------------------------------------------

namespace {

// Work areas A and B side by side on the screen, the window under the
// cursor answered from their rectangles.
struct TwoAreas {
    MessageDriver driver;
    std::shared_ptr<FakeHost> hostA = FakeHost::create("PictureBox", QSize(500, 400), QPoint(100, 50));
    std::shared_ptr<FakeHost> hostB = FakeHost::create("PictureBox", QSize(300, 300), QPoint(700, 50));
    pw::Ref<qoWorkArea> a = pw::makeRef<qoWorkArea>(), b = pw::makeRef<qoWorkArea>();
    RecordingListener eventsA{a->eventSource()}, eventsB{b->eventSource()};

    explicit TwoAreas(bool canDrag = true)
    {
        // The driver asks this for the window under a screen point, and 0 means none. The function
        // keeps the address of this object, so a TwoAreas must stay where it was built.
        driver.setWindowAt([this](QPoint screen) -> Handle {
            for (const auto& h : {hostA, hostB})
                if (QRect(h->clientOrigin(), h->clientSize()).contains(screen)) return h->handle();
            return 0;
        });
        // Attach takes the flags by reference, so each area needs its own variable. A alone may
        // drag into others. The virtual sizes fit into the clients, so no bars change the areas.
        bool dragA = canDrag, dragB = false;
        a->Attach(static_cast<int32_t>(hostA->handle()), 400, 300, 10, 10, true, dragA);
        b->Attach(static_cast<int32_t>(hostB->handle()), 200, 200, 10, 10, true, dragB);
        // Attaching has raised layout events and sent messages, so the records start empty for
        // each test.
        eventsA.clear();
        eventsB.clear();
        hostB->clearReceived();
    }
    // A client point of A that lies at (x, y) of B's client area.
    QPoint overB(int x, int y) const { return hostB->clientOrigin() - hostA->clientOrigin() + QPoint(x, y); }
    std::vector<uint32_t> dragMessagesToB() const
    {
        std::vector<uint32_t> out;
        for (const Message& m : hostB->received())
            if (m.msg >= WM_USER + 2 && m.msg <= WM_USER + 5) out.push_back(m.msg);
        return out;
    }
    QStringList dragEvents(const RecordingListener& events) const
    {
        QStringList out;
        for (const QString& line : events.lines())
            if (line.startsWith("Drag")) out << line;
        return out;
    }
};

}  // namespace

TEST(WorkAreaDrag, WithoutCanDragEnterOthersNoMessageIsSent)
{
    TwoAreas t(false);
    t.driver.press(*t.hostA, Button::Left, QPoint(10, 10));
    t.driver.move(*t.hostA, t.overB(10, 10));
    t.driver.release(*t.hostA, Button::Left, t.overB(10, 10));
    EXPECT_TRUE(t.dragMessagesToB().empty());
    EXPECT_TRUE(t.dragEvents(t.eventsA).empty());
    EXPECT_TRUE(t.dragEvents(t.eventsB).empty());
}

TEST(WorkAreaDrag, AcrossBAndBack)
{
    TwoAreas t;
    t.driver.press(*t.hostA, Button::Left, QPoint(10, 10));
    t.driver.move(*t.hostA, QPoint(20, 20));
    // A move that stays inside A sends B nothing.
    EXPECT_TRUE(t.dragMessagesToB().empty());
    t.driver.move(*t.hostA, t.overB(10, 10));
    EXPECT_TRUE(t.a->IsDragingEnterOthers());
    EXPECT_EQ(t.a->hWndDragDest(), static_cast<int32_t>(t.hostB->handle()));
    EXPECT_EQ(t.b->hWndDragSource(), static_cast<int32_t>(t.hostA->handle()));
    t.driver.move(*t.hostA, t.overB(20, 30));
    t.driver.move(*t.hostA, QPoint(30, 30));
    // The move that enters B sends both the enter and the over message, so two moves over B give
    // three messages, and the move back to A adds the leave.
    EXPECT_EQ(t.dragMessagesToB(), (std::vector<uint32_t>{WM_USER + 2, WM_USER + 3, WM_USER + 3, WM_USER + 5}));
    // Source and target see the same steps under their own names, with positions in B's client
    // area. The first argument of DragingOver is the answer that B's listener gave.
    EXPECT_EQ(t.dragEvents(t.eventsA),
              (QStringList{"DragingEnter(Object, 1, 0)", "DragingOver(False, Object, 1, 0, 10, 10)",
                           "DragingOver(False, Object, 1, 0, 20, 30)", "DragingOut(Object, 1, 0)"}));
    EXPECT_EQ(t.dragEvents(t.eventsB),
              (QStringList{"DragEnter(False, Object, 1, 0)", "DragOver(False, Object, 1, 0, 10, 10)",
                           "DragOver(False, Object, 1, 0, 20, 30)", "DragLeave(Object, 1, 0)"}));
    // The work area handed over is the other one.
    for (const auto& e : t.eventsA.events())
        if (e.name == "DragingEnter") {
            EXPECT_EQ(e.args[0].toObject().get(), static_cast<pw::Object*>(t.b.get()));
        }
    EXPECT_FALSE(t.a->IsDragingEnterOthers());
    // -1 stands for no partner, and both sides must be reset when the drag leaves.
    EXPECT_EQ(t.a->hWndDragDest(), -1);
    EXPECT_EQ(t.b->hWndDragSource(), -1);
}

TEST(WorkAreaDrag, ARefusalReachesTheSameMoveAndTheDrop)
{
    TwoAreas t;
    t.eventsB.answer([](const QString& event, pw::Args& args) {
        // Argument 0 is the refusal. B's listener sets it while the message is being handled, so
        // A's event for the same move already shows True.
        if (event == "DragOver" || event == "DragDrop") args[0] = true;
    });
    t.driver.holdKey(VK_SHIFT, true);
    t.driver.press(*t.hostA, Button::Left, QPoint(10, 10));
    t.driver.move(*t.hostA, t.overB(10, 10));
    EXPECT_EQ(t.eventsA.lines({"DragingOver"}), (QStringList{"DragingOver(True, Object, 1, 1, 10, 10)"}));
    t.hostB->clearReceived();
    t.eventsA.clear();
    t.eventsB.clear();
    t.driver.release(*t.hostA, Button::Left, t.overB(15, 5));
    // A drop ends the drag by itself. B's partner handle is cleared without a leave message, as
    // the last check shows.
    EXPECT_EQ(t.dragMessagesToB(), (std::vector<uint32_t>{WM_USER + 4}));  // no leave after a drop
    EXPECT_EQ(t.dragEvents(t.eventsB), (QStringList{"DragDrop(True, Object, 1, 1, 15, 5)"}));
    EXPECT_EQ(t.dragEvents(t.eventsA), (QStringList{"DragingDrop(True, Object, 1, 1, 15, 5)"}));
    EXPECT_EQ(t.eventsA.names().last(), "Click");
    EXPECT_EQ(t.a->hWndDragDest(), -1);
    EXPECT_EQ(t.b->hWndDragSource(), -1);
}

TEST(WorkAreaDrag, AMessageNamingNoWorkAreaIsIgnored)
{
    TwoAreas t;
    auto plain = FakeHost::create("PictureBox", QSize(10, 10));
    // The source handle comes from a message and need not name a work area. The four cases are a
    // real window without one, a number that names no window, 0 and the -1 used for no partner.
    for (int32_t source : {int32_t(plain->handle()), int32_t(123456), int32_t(0), int32_t(-1)}) {
        for (uint32_t msg = WM_USER + 2; msg <= WM_USER + 5; ++msg) t.hostB->sendMessage(msg, source, 0);
    }
    EXPECT_TRUE(t.eventsB.events().empty());
    // Looking at the plain window as a source must not leave a property on it.
    EXPECT_FALSE(plain->hasProp("PropRejectDrop"));
    EXPECT_EQ(t.b->hWndDragSource(), -1);
    // A work area that detached is no source either.
    t.a->Detach();
    t.hostB->sendMessage(WM_USER + 2, static_cast<int32_t>(t.hostA->handle()), 0);
    EXPECT_TRUE(t.eventsB.events().empty());
}

TEST(WorkAreaDrag, ACancelledStartDragNeverDragsIntoOthers)
{
    TwoAreas t;
    t.eventsA.answer([](const QString& event, pw::Args& args) {
        // A may drag into others by its flag, but the cancelled StartDrag disarms this press, so
        // crossing B sends nothing.
        if (event == "StartDrag") args[4] = true;
    });
    t.driver.press(*t.hostA, Button::Left, QPoint(10, 10));
    t.driver.move(*t.hostA, t.overB(10, 10));
    t.driver.release(*t.hostA, Button::Left, t.overB(10, 10));
    EXPECT_TRUE(t.dragMessagesToB().empty());
}

// --- The OLE relay -------------------------------------------------------------

using layerdecktest::FakeCollection;
using layerdecktest::FakeDragArgs;

TEST(WorkAreaOle, TheSixEventsAreRaisedAgainAndOnlyTheirAnswersFlowBack)
{
    Fixture f;
    f.attach();
    auto collection = pw::makeRef<FakeCollection>();
    f.area->SetExtendEventSinker(collection);
    // Setting the collection hands it the work area's present BeginRaiseEvent, and later changes
    // follow.
    EXPECT_TRUE(collection->begin);  // the work area's
    f.area->LetBeginRaiseEvent(false);
    EXPECT_FALSE(collection->begin);  // kept in step
    f.events.clear();

    auto e = pw::makeRef<FakeDragArgs>();
    auto data = pw::makeRef<FakeDragArgs>();
    e->data = data;
    auto fire = [&](const char* event) {
        // The collection raises its events with itself and one argument object. The work area
        // unpacks that object into separate arguments for its own listener and writes the
        // permitted answers back.
        pw::Args args{pw::Variant(pw::Ref<pw::Object>(collection)), pw::Variant(pw::Ref<pw::Object>(e))};
        collection->eventSource().raise(QString::fromLatin1(event), args);
    };
    // A listener that changes everything it is handed.
    auto replacement = pw::makeRef<FakeDragArgs>();
    QStringList seen;  // as raised, before the listener's changes
    f.events.answer([&](const QString& event, pw::Args& args) {
        // The line is built before the arguments are overwritten below, so seen holds what the
        // work area passed on.
        seen << RecordingListener::line({event, 0, args});
        for (pw::Variant& v : args)
            if (!v.isObject()) v = int32_t(99);
        if (event == "OLESetData") args[0] = pw::Variant(pw::Ref<pw::Object>(replacement));
    });
    // Raised even with BeginRaiseEvent False: the collection decides.
    fire("OLEDragOver");
    EXPECT_EQ(seen, (QStringList{"OLEDragOver(Object, 1, 1, 2, 1.5, 2.5, 2)"}));
    // Of all the arguments set to 99, just the effect returns to the argument object. Button,
    // modifiers, place and state are inputs and keep their values.
    EXPECT_EQ(e->effect, 99);
    EXPECT_EQ(e->button, 1);
    EXPECT_EQ(e->modifiers, 2);
    EXPECT_EQ(e->x, 1.5f);
    EXPECT_EQ(e->state, 2);
    fire("OLEDragDrop");
    // The 99 written by the previous event is still in the object, so it is now passed on as the
    // effect.
    EXPECT_EQ(seen.last(), "OLEDragDrop(Object, 99, 1, 2, 1.5, 2.5)");
    // Back to 1, so that a 99 below proves that this event wrote it.
    e->effect = 1;
    fire("OLECompleteDrag");
    EXPECT_EQ(e->effect, 99);
    e->effect = 1;
    fire("OLEGiveFeedback");
    EXPECT_EQ(e->effect, 99);
    EXPECT_TRUE(e->cursors);  // 99 reads back as True
    fire("OLEStartDrag");
    EXPECT_EQ(e->allowed, 99);
    fire("OLESetData");
    // For OLESetData the data object itself can be exchanged, along with the format.
    EXPECT_EQ(e->data.get(), static_cast<pw::Object*>(replacement.get()));
    EXPECT_EQ(e->format, 99);
    EXPECT_EQ(f.events.names(), (QStringList{"OLEDragOver", "OLEDragDrop", "OLECompleteDrag", "OLEGiveFeedback",
                                             "OLEStartDrag", "OLESetData"}));
    // Another collection replaces the first, which then reaches nothing.
    f.area->SetExtendEventSinker({});
    f.events.clear();
    fire("OLEDragOver");
    EXPECT_TRUE(f.events.events().empty());
}

// The collection's setter may drop the area's hold on the collection: the
// setter's call keeps it until it returns.
TEST(WorkAreaOle, ACollectionDroppedByItsOwnBeginRaiseEventSetterEndsAfterTheCall)
{
    Fixture f;
    f.attach();
    auto collection = pw::makeRef<FakeCollection>();
    f.area->SetExtendEventSinker(collection);
    int lets = 0;
    // The setter reads this string after the area has let go of the collection. If the collection
    // ended during the call, the function object and its copy of the string would end with it, and
    // the read would touch freed memory.
    const std::string padding(64, 'c');  // lives in the setter's own state
    collection->onLet = [&f, &lets, padding] {
        // The counter limits the drop to the first call, so a further call of the setter could not
        // clear the link again.
        if (lets++ == 0) f.area->SetExtendEventSinker({});
        EXPECT_EQ(padding.size(), 64u);
    };
    // Without this the test's own reference would keep the collection alive and hide the case
    // being tested.
    collection = nullptr;  // the area holds it alone
    f.area->LetBeginRaiseEvent(false);
    EXPECT_EQ(lets, 1);
    EXPECT_FALSE(f.area->ExtendEventSinker());
    // The area's own switch must still end up False although its collection was removed in the
    // middle of the setter.
    EXPECT_FALSE(f.area->BeginRaiseEvent());
}
