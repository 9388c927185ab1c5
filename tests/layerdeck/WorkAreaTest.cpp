// The work area on fake hosts: attaching, the layout step and its bars,
// resizing, detaching, and the input, focus and paint events, with a
// recording listener and the message driver.

#include "MessageDriver.h"
#include "RecordingListener.h"

#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Dispatch.h"
#include "platform/window/FakeHost.h"

#include <gtest/gtest.h>

using namespace pw::window;
using layerdeck::qoWorkArea;
using testsupport::MessageDriver;
using testsupport::RecordingListener;
using Button = MessageDriver::Button;

namespace {

struct Fixture {
    MessageDriver driver;
    std::shared_ptr<FakeHost> host = FakeHost::create("PictureBox", QSize(500, 400), QPoint(100, 50));
    pw::Ref<qoWorkArea> area = pw::makeRef<qoWorkArea>();
    RecordingListener events{area->eventSource()};

    void attach(int32_t maxH = 1024, int32_t maxV = 768, bool virtualMode = true)
    {
        bool canDrag = false;
        area->Attach(static_cast<int32_t>(host->handle()), maxH, maxV, 35, 35, virtualMode, canDrag);
    }
};

}  // namespace

TEST(WorkAreaLayout, RecalBarsTable)
{
    struct Case {
        int32_t w, h, maxH, maxV;
        bool needH, needV, virtualMode;
        bool showH, showV;
        int32_t minH, minV;
    };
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
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " over " << c.maxH << "x" << c.maxV);
        EXPECT_EQ(b.showH, c.showH);
        EXPECT_EQ(b.showV, c.showV);
        EXPECT_EQ(b.minH, c.minH);
        EXPECT_EQ(b.minV, c.minV);
        EXPECT_EQ(b.maxH, c.maxH);
        EXPECT_EQ(b.maxV, c.maxV);
    }
}

TEST(WorkAreaLayout, AttachingShowsBothBarsAndRaisesTheInitialLayout)
{
    Fixture f;
    f.attach();

    EXPECT_EQ(f.area->MinH(), 483);
    EXPECT_EQ(f.area->MinV(), 383);
    EXPECT_TRUE(f.host->barShown(SB_HORZ));
    EXPECT_TRUE(f.host->barShown(SB_VERT));
    EXPECT_EQ(f.events.lines(),
              (QStringList{"BeforeLayout(0, 0, 0, 500, 400, 0, 0)", "AfterLayOut(0)", "AreaInitial(483, 383)"}));
    // Each event carries the dispatch id of the class's event table.
    EXPECT_EQ(f.events.events()[0].dispId, 9);
    EXPECT_EQ(f.events.events()[2].dispId, 14);
    EXPECT_EQ(f.host->getProp("IsQoWorkArea"), 1);
    EXPECT_EQ(qoWorkArea::WorkAreaOfWindow(static_cast<int32_t>(f.host->handle())), f.area);
}

TEST(WorkAreaLayout, TheBarRangeRunsFromTheVisibleExtentToTheVirtualExtentPlusAPage)
{
    struct Case {
        int32_t width, height, maxH, maxV;
        int bar;
        int32_t min, max;
        uint32_t page;
    };
    const Case cases[] = {
        {500, 400, 1024, 300, SB_HORZ, 500, 1365, 341},  // ratio 3
        {500, 400, 1024, 768, SB_VERT, 383, 1024, 256},  // 768 / 383 + 1 = 3, page 769 / 3
        {500, 400, 1024, 768, SB_HORZ, 483, 1365, 341},
        {500, 400, 600, 300, SB_HORZ, 500, 900, 300},  // ratio 2
    };
    for (const auto& c : cases) {
        Fixture f;
        bool canDrag = false;
        f.area->AttachEx(static_cast<int32_t>(f.host->handle()), c.width, c.height, c.maxH, c.maxV, 1, 1, true,
                         canDrag);
        ScrollInfo info{SIF_ALL};
        ASSERT_TRUE(f.host->getScrollInfo(c.bar, info));
        SCOPED_TRACE(testing::Message() << c.maxH << "x" << c.maxV << " bar " << c.bar);
        EXPECT_EQ(info.min, c.min);
        EXPECT_EQ(info.max, c.max);
        EXPECT_EQ(info.page, c.page);
        EXPECT_EQ(info.pos, c.min);  // scroll position 0
        EXPECT_EQ(f.area->state().hBar.max, f.area->state().hShown ? f.area->state().hBar.max : 0);
    }
}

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

    f.host->resize(QSize(550, 400));

    EXPECT_EQ(f.area->MinH(), 533);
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
    EXPECT_EQ(f.events.lines({"RequireDrawPartly", "AreaResize"}),
              (QStringList{"AreaResize(1, 0, 0, 483, 383, 2, -20, 0, 0)"}));
}

TEST(WorkAreaLayout, AListenerMayAskForAnotherVirtualSize)
{
    Fixture f;
    f.attach();
    f.events.answer([](const QString& event, pw::Args& args) {
        if (event == "BeforeLayout") args[5] = int32_t(2000);
    });
    f.events.clear();
    f.host->resize(QSize(520, 400));
    EXPECT_EQ(f.area->MaxH(), 2000);
    EXPECT_EQ(f.area->MaxV(), 768);
    EXPECT_EQ(f.events.lines({"AreaResize2"}), (QStringList{"AreaResize2(1024, 768, 2000, 768)"}));
}

TEST(WorkAreaLayout, CallsThatDoNothing)
{
    Fixture f;
    bool canDrag = false;
    const int32_t h = static_cast<int32_t>(f.host->handle());
    f.area->Attach(h, -1, -1, 1, 1, true, canDrag);
    f.area->AttachEx(h, 500, 400, 0, 0, 1, 1, true, canDrag);
    f.area->Attach(h + 1000, 1024, 768, 1, 1, true, canDrag);  // no such window
    EXPECT_FALSE(f.area->state().attached);
    EXPECT_TRUE(f.events.events().empty());
    f.area->SetSize(10, 10);  // detached
    f.area->LetMaxH(10);
    EXPECT_TRUE(f.events.events().empty());

    f.attach();
    f.events.clear();
    f.area->Reset(-1, -1, -1, -1);
    f.area->SetSize(1024, 768);
    f.area->LetMaxH(1024);
    f.area->LetMaxV(-5);
    EXPECT_TRUE(f.events.events().empty());
    f.area->SetSize(1100, 768);
    EXPECT_EQ(f.events.lines({"BeforeLayout"}), (QStringList{"BeforeLayout(2, 500, 400, 500, 400, -1, -1)"}));
    f.area->LetSmallChangeH(-1);
    EXPECT_EQ(f.area->SmallChangeH(), 35);
    f.area->LetSmallChangeH(7);
    EXPECT_EQ(f.area->SmallChangeH(), 7);
}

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
    f.area->LetBeginRaiseEvent(true);
    f.host->resize(QSize(300, 300));
    EXPECT_TRUE(f.events.events().empty());
}

TEST(WorkAreaLayout, AWorkAreaReleasedWhileAttachedLeavesNothingBehind)
{
    MessageDriver driver;
    auto host = FakeHost::create("PictureBox", QSize(500, 400));
    const int32_t h = static_cast<int32_t>(host->handle());
    int raised = 0;
    {
        auto area = pw::makeRef<qoWorkArea>();
        area->eventSource().connect([&](const QString&, pw::Args&) { ++raised; });
        bool canDrag = false;
        area->Attach(h, 1024, 768, 1, 1, true, canDrag);
    }
    raised = 0;
    EXPECT_TRUE(qoWorkArea::WorkAreaOfWindow(h).isNothing());
    EXPECT_FALSE(host->hasProp("IsQoWorkArea"));
    host->resize(QSize(600, 500));
    driver.click(*host, Button::Left, QPoint(5, 5));
    EXPECT_EQ(raised, 0);
}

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
    EXPECT_TRUE(area->state().attached);
    area.reset();
}

TEST(WorkAreaLayout, LateBoundAttachWritesBackItsByReferenceArgument)
{
    Fixture f;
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
    EXPECT_EQ(f.events.lines({"MouseDown", "MouseUp"}), (QStringList{"MouseDown(1, 0, 1, 2)", "MouseUp(1, 0, 3, 4)"}));
}

TEST(WorkAreaInput, ACancelledStartDragDisarmsTheDrag)
{
    Fixture f;
    f.attach();
    f.events.answer([](const QString& event, pw::Args& args) {
        if (event == "StartDrag") args[4] = true;
    });
    f.driver.press(*f.host, Button::Left, QPoint(1, 2));
    EXPECT_FALSE(f.area->state().dragArmed);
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
        if (event == "KeyPress") args[0] = int16_t(0);
    });
    f.events.clear();
    f.host->clearReceived();
    f.driver.character(*f.host, "\r");
    EXPECT_EQ(f.events.names(), (QStringList{"KeyPress"}));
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
    EXPECT_EQ(f.events.events()[0].args[0].toInteger(), static_cast<int16_t>(0x9519));  // negative as a signed KeyAscii
    ASSERT_EQ(f.host->received().size(), 1u);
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
    EXPECT_EQ(f.events.lines({"KeyDown", "KeyUp"}).mid(2), (QStringList{"KeyDown(46, 3)", "KeyUp(46, 3)"}));
}

TEST(WorkAreaInput, APressOnAScrollBarGivesTheHostTheFocusAndRaisesNothing)
{
    Fixture f;
    f.attach();
    auto other = FakeHost::create("Other", QSize(10, 10));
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
    f.driver.holdKey(VK_MENU, true);
    f.driver.move(*f.host, QPoint(30, 40));
    f.driver.rest(400);
    // The cursor service moves on before the press is handled.
    f.host->sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, makeLong(1, 1));
    EXPECT_EQ(
        f.events.lines({"MouseEnter", "MouseMove", "MouseHover", "MouseDown"}),
        (QStringList{"MouseEnter", "MouseMove(0, 4, 30, 40)", "MouseHover(0, 0, 30, 40)", "MouseDown(1, 4, 30, 40)"}));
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
    EXPECT_EQ(f.events.names(), (QStringList{"GotFocus", "LostFocus", "Paint"}));
}

TEST(WorkAreaScroll, ALineDownInVirtualModeAsksForTheStripBelowThenShifts)
{
    Fixture f;
    f.attach();
    f.events.clear();
    f.host->scrollBarAction(SB_VERT, SB_LINEDOWN);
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
    EXPECT_EQ(f.events.lines({"AfterAreaShift"}), (QStringList{"AfterAreaShift(2, 0, 0, 4, -35)"}));
    EXPECT_EQ(f.area->TopPos(), 0);
}

TEST(WorkAreaScroll, EndsLimitsThumbsAndTheWheel)
{
    Fixture f;
    f.attach();
    // The far end is one pixel past E = 768 - 383.
    f.host->scrollBarAction(SB_VERT, SB_BOTTOM);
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
    EXPECT_EQ(f.events.lines(), (QStringList{"BeforeEndScroll(3, 8)", "EndScroll(3, 8)", "MouseWheel(True)"}));
    f.events.clear();
    f.host->scrollBarAction(SB_VERT, SB_THUMBTRACK, 500);
    EXPECT_EQ(f.area->TopPos(), 117);
    EXPECT_EQ(f.events.lines({"BeforeEndScroll", "EndScroll"}),
              (QStringList{"BeforeEndScroll(4, 4)", "EndScroll(4, 4)"}));
    f.events.clear();
    f.host->scrollBarAction(SB_HORZ, SB_PAGEDOWN);
    EXPECT_GT(f.area->LeftPos(), 0);
    EXPECT_EQ(f.events.lines({"AfterAreaShift"}),
              (QStringList{QString("AfterAreaShift(1, 2, %1, 0, 0)").arg(f.area->LeftPos())}));
}

TEST(WorkAreaScroll, WithoutAVerticalBarOnlyTheWheelIsReported)
{
    Fixture f;
    f.attach(400, 300);
    f.events.clear();
    f.host->sendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_TRUE(f.events.events().empty());
    f.driver.wheel(*f.host, 120);
    EXPECT_EQ(f.events.lines(), (QStringList{"MouseWheel(False)"}));
    EXPECT_EQ(f.area->TopPos(), 0);
}
