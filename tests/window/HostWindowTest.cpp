// Host windows on the fake host: scroll bars and the client area, present
// versus paint, timers, hover and leave tracking, capture, properties and
// handles, on a manual clock.

#include "MessageDriver.h"
#include "WidgetApp.h"

#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/HandleTable.h"
#include "platform/window/FakeHost.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

using namespace pw::window;
using testsupport::MessageDriver;

namespace {

// Gives a copy in the order received. It is a snapshot, so a later count needs a new call, and the
// tests can clear the host's list without losing what they took.
std::vector<Message> ofKind(const std::vector<Message>& all, uint32_t msg)
{
    std::vector<Message> out;
    for (const auto& m : all)
        if (m.msg == msg) out.push_back(m);
    return out;
}

struct ClampCase {
    int32_t min, max;
    uint32_t page;
    int32_t pos;
    int32_t expectedPos;
    uint32_t expectedPage;
};

}  // namespace

TEST(ScrollBarModel, SetScrollInfoClampsThePosition)
{
    // With a page, the highest position is max − page + 1: in the row with 1365 and 341 that is
    // 1025, so 2000 ends there. A page of 200 is itself cut to the range's length, 101, which
    // leaves 0 as the only position.
    const ClampCase cases[] = {
        {0, 100, 10, 95, 91, 10},   // max − page + 1
        {0, 100, 10, 91, 91, 10},   // the top itself stays
        {0, 100, 0, 150, 100, 0},   // no page: up to max
        {20, 100, 10, 5, 20, 10},   // below min
        {0, 100, 200, 50, 0, 101},  // the page covers the whole range at most
        {500, 1365, 341, 2000, 1025, 341}, {0, 0, 0, -3, 0, 0},
    };
    for (const auto& c : cases) {
        // A new bar for each row, as set keeps whatever its mask leaves out and one row could
        // otherwise lean on the last.
        ScrollBar bar;
        ScrollInfo info{SIF_RANGE | SIF_PAGE | SIF_POS, c.min, c.max, c.page, c.pos, 0};
        EXPECT_EQ(bar.set(info), c.expectedPos) << c.min << ".." << c.max << " page " << c.page << " pos " << c.pos;
        EXPECT_EQ(bar.info().page, c.expectedPage);
    }
}

TEST(ScrollBarModel, MasksChooseWhatIsWrittenAndRead)
{
    ScrollBar bar;
    bar.set({SIF_RANGE | SIF_PAGE, 0, 100, 10, 0, 0});
    bar.set({SIF_POS, 0, 0, 0, 40, 0});  // range and page untouched
    // Every field starts with a value the bar does not hold, so a field that was written can be
    // told from one left alone.
    ScrollInfo read{SIF_RANGE | SIF_POS, -1, -1, 99, -1, -1};
    ASSERT_TRUE(bar.get(read));
    EXPECT_EQ(read.min, 0);
    EXPECT_EQ(read.max, 100);
    EXPECT_EQ(read.pos, 40);
    EXPECT_EQ(read.page, 99u);     // not asked for
    EXPECT_EQ(read.trackPos, -1);  // not asked for
    // With an empty mask nothing is asked for, and get answers false although the bar has been
    // set.
    ScrollInfo none{};
    EXPECT_FALSE(bar.get(none));
}

TEST(HostWindow, ShowingABarShrinksTheClientAndSendsWmSizeInsideTheCall)
{
    MessageDriver driver;
    auto host = FakeHost::create("TestWindow", QSize(500, 400));
    host->clearReceived();

    host->showScrollBar(SB_VERT, true);
    auto sizes = ofKind(host->received(), WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    // The bar takes 17 from the width: 500 − 17 = 483. The size message, the client area and the
    // surface must all agree when the call returns.
    EXPECT_EQ(loWord(sizes[0].lParam), 483);
    EXPECT_EQ(hiWord(sizes[0].lParam), 400);
    EXPECT_EQ(host->clientSize(), QSize(483, 400));
    EXPECT_EQ(host->surface()->size(), QSize(483, 400));

    // The vertical bar is already there, so only the horizontal one is new: the height goes to 400
    // − 17 = 383 and one more WM_SIZE is sent, the second of the two counted below.
    host->showScrollBar(SB_BOTH, true);
    EXPECT_EQ(host->clientSize(), QSize(483, 383));
    host->showScrollBar(SB_BOTH, true);  // no change, no message
    EXPECT_EQ(ofKind(host->received(), WM_SIZE).size(), 2u);
    host->showScrollBar(SB_BOTH, false);
    EXPECT_EQ(host->clientSize(), QSize(500, 400));
}

TEST(HostWindow, DrawingThroughAWindowDcPresentsWithoutPaint)
{
    testsupport::ScopedWidgetApp app;
    MessageDriver driver;
    auto host = FakeHost::create("TestWindow", QSize(60, 40));
    host->show();
    // The first show brings a paint of its own; it has to be over before the lists are cleared, or
    // it would be taken for a result of the drawing.
    QCoreApplication::processEvents();
    host->clearReceived();
    host->clearPresented();

    auto dc = pw::gdi::getDC(host->handle());
    ASSERT_NE(dc, 0u);
    // GDI colours keep red in the lowest byte, so 0x0000FF is pure red, and 0xFFFFFFFF is the
    // answer of a setPixel that failed.
    EXPECT_NE(pw::gdi::setPixel(dc, 3, 4, 0x0000FF), 0xFFFFFFFFu);
    pw::gdi::releaseDC(host->handle(), dc);
    QCoreApplication::processEvents();

    EXPECT_TRUE(ofKind(host->received(), WM_PAINT).empty());
    EXPECT_FALSE(host->presented().empty());
    QRgb px = 0;
    ASSERT_TRUE(host->surface()->pixel(3, 4, px));
    EXPECT_EQ(qRed(px), 255);
}

TEST(HostWindow, AWindowDcTakenBeforeAResizeDrawsOnTheResizedWindow)
{
    testsupport::ScopedWidgetApp app;
    MessageDriver driver;
    auto host = FakeHost::create("TestWindow", QSize(60, 40));
    auto dc = pw::gdi::getDC(host->handle());
    ASSERT_NE(dc, 0u);
    host->resize(QSize(80, 50));
    // At 70, 45 both coordinates lie beyond the 60 × 40 the window had when the context was taken,
    // so the pixel can land only if the context follows the window to its new surface.
    EXPECT_NE(pw::gdi::setPixel(dc, 70, 45, 0x0000FF), 0xFFFFFFFFu);  // outside the old size
    pw::gdi::releaseDC(host->handle(), dc);
    QRgb px = 0;
    ASSERT_TRUE(host->surface()->pixel(70, 45, px));
    // The alpha byte is filled in before comparing, so only the colour counts.
    EXPECT_EQ(px | 0xFF000000, qRgb(255, 0, 0));
}

// The registry hands other threads the client size the window has now:
// at creation, after a resize and after a bar took its room.
TEST(HostWindow, TheRegistryKnowsTheClientSizeFromCreationOnAndAnotherThreadDrawsAFrameOfIt)
{
    testsupport::ScopedWidgetApp app;
    MessageDriver driver;
    auto host = FakeHost::create("TestWindow", QSize(800, 600));
    // Asks the registry afresh at each call and gives (−1, −1) when the window is not found, which
    // is what the last check expects after destroy.
    const auto registered = [&] {
        pw::gdi::Window w;
        return pw::gdi::findWindow(host->handle(), w) ? w.size : QSize(-1, -1);
    };
    const auto frameElsewhere = [&] {
        QSize size(-1, -1);
        std::thread other([&] {
            const auto dc = pw::gdi::getDC(host->handle());
            if (auto surface = pw::gdi::dcSurface(dc)) size = surface->size();
            pw::gdi::releaseDC(host->handle(), dc);
        });
        // The thread writes size by reference; waiting for it here comes before the read and
        // before the variable goes out of scope.
        other.join();
        return size;
    };
    EXPECT_EQ(registered(), QSize(800, 600));
    EXPECT_EQ(frameElsewhere(), QSize(800, 600));
    host->resize(QSize(1000, 700));
    EXPECT_EQ(registered(), QSize(1000, 700));
    EXPECT_EQ(frameElsewhere(), QSize(1000, 700));
    host->showScrollBar(SB_VERT, true);
    EXPECT_EQ(registered(), QSize(1000 - kScrollBarThickness, 700));
    host->destroy();
    EXPECT_EQ(registered(), QSize(-1, -1));
}

TEST(HostWindow, InvalidateRectGivesOnePaintForEveryRequestSinceTheLast)
{
    testsupport::ScopedWidgetApp app;
    MessageDriver driver;
    auto host = FakeHost::create("TestWindow", QSize(60, 40));
    host->show();
    QCoreApplication::processEvents();
    host->clearReceived();

    QRect a(0, 0, 5, 5), b(10, 10, 5, 5);
    host->invalidateRect(&a);
    host->invalidateRect(&b);
    QRegion seen;
    // The region is overwritten at each paint, not added up. Had the two requests led to two
    // paints, only the second square would be left, so the union can come only from a single
    // paint.
    host->setOwnProcedure([&](const Message& m) {
        if (m.msg == WM_PAINT) seen = host->paintRegion();
        return 0;
    });
    QCoreApplication::processEvents();
    // A second round, so that a stray further paint would get its chance to overwrite the region
    // before the check.
    QCoreApplication::processEvents();

    EXPECT_EQ(seen, QRegion(a) | QRegion(b));
    seen = QRegion();
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.isEmpty());  // one paint, not one a request
}

TEST(HostWindow, FirstShowAndGrowingPaintOnlyTheUncoveredArea)
{
    testsupport::ScopedWidgetApp app;
    MessageDriver driver;
    auto host = FakeHost::create("TestWindow", QSize(60, 40));
    std::vector<QRegion> paints;
    // Set before the first show, so the very first paint is recorded too. The paint region is read
    // inside the message, while it describes the paint under way.
    host->setOwnProcedure([&](const Message& m) {
        if (m.msg == WM_PAINT) paints.push_back(host->paintRegion());
        return 0;
    });
    host->show();
    host->updateWindow();
    // Growing from 60 to 80 uncovers only the columns 60 to 79, so the second paint is the 20 × 40
    // strip at the right and not the whole window.
    host->resize(QSize(80, 40));
    host->updateWindow();
    host->resize(QSize(50, 30));  // shrinking uncovers nothing
    host->updateWindow();

    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0], QRegion(0, 0, 60, 40));
    EXPECT_EQ(paints[1], QRegion(60, 0, 20, 40));
}

TEST(HostWindow, TimersTickOnTheClockWithAFloorAndStopAtKillTimer)
{
    MessageDriver driver;
    auto host = FakeHost::create("TestWindow", QSize(60, 40));
    host->clearReceived();

    host->setTimer(7, 1);  // below the floor: every 16 ms
    // One millisecond short of the floor. The next one brings the first tick at 16, and 32 more
    // bring those at 32 and 48, three in all.
    driver.rest(15);
    EXPECT_TRUE(ofKind(host->received(), WM_TIMER).empty());
    driver.rest(1);
    driver.rest(32);
    auto ticks = ofKind(host->received(), WM_TIMER);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].wParam, 7);

    EXPECT_TRUE(host->killTimer(7));
    // The first call removed the timer, so a second finds none and says so.
    EXPECT_FALSE(host->killTimer(7));
    driver.rest(1000);
    EXPECT_EQ(ofKind(host->received(), WM_TIMER).size(), 3u);
}

TEST(HostWindow, HoverAfterRestingOncePerRequest)
{
    MessageDriver driver;
    auto host = FakeHost::create("TestWindow", QSize(200, 100));
    host->clearReceived();

    driver.move(*host, QPoint(10, 10));
    host->trackMouseEvent(TME_HOVER | TME_LEAVE);
    driver.rest(300);
    driver.move(*host, QPoint(12, 8));  // within the 4 × 4 rest rectangle
    // Together 399 ms since the request: the small move to (12, 8) did not start the time anew,
    // and the single millisecond that follows completes the 400. The hover then reports the latest
    // point, not the one where the rest began.
    driver.rest(99);
    EXPECT_TRUE(ofKind(host->received(), WM_MOUSEHOVER).empty());
    driver.rest(1);
    auto hovers = ofKind(host->received(), WM_MOUSEHOVER);
    ASSERT_EQ(hovers.size(), 1u);
    EXPECT_EQ(hovers[0].lParam, makeLong(12, 8));
    driver.rest(2000);
    EXPECT_EQ(ofKind(host->received(), WM_MOUSEHOVER).size(), 1u);

    // A move out of the rectangle starts the rest again.
    host->trackMouseEvent(TME_HOVER);
    driver.rest(300);
    // The step from x = 12 to 20 leaves the rest rectangle. The 300 ms before it are lost, so 300
    // after it are not enough and 100 more are needed.
    driver.move(*host, QPoint(20, 8));
    driver.rest(300);
    EXPECT_EQ(ofKind(host->received(), WM_MOUSEHOVER).size(), 1u);
    driver.rest(100);
    EXPECT_EQ(ofKind(host->received(), WM_MOUSEHOVER).size(), 2u);

    driver.leave(*host);
    // The first leave uses up the request, so the second tells nothing. The later request named
    // only the hover, which shows that it did not cancel the leave asked for at the start.
    driver.leave(*host);
    EXPECT_EQ(ofKind(host->received(), WM_MOUSELEAVE).size(), 1u);
}

TEST(HostWindow, CaptureLossIsToldButTheEndOfAPressIsNot)
{
    MessageDriver driver;
    auto a = FakeHost::create("TestWindow", QSize(50, 50));
    auto b = FakeHost::create("TestWindow", QSize(50, 50), QPoint(100, 0));
    a->clearReceived();

    // A press takes the mouse by itself and its release gives it back; that ordinary end is not
    // reported as a loss.
    driver.press(*a, MessageDriver::Button::Left, QPoint(5, 5));
    EXPECT_EQ(HostWindow::getCapture(), a->handle());
    driver.release(*a, MessageDriver::Button::Left, QPoint(5, 5));
    EXPECT_EQ(HostWindow::getCapture(), 0u);
    EXPECT_TRUE(ofKind(a->received(), WM_CAPTURECHANGED).empty());

    driver.press(*a, MessageDriver::Button::Left, QPoint(5, 5));
    HostWindow::setCapture(b->handle());  // another window takes the grab
    auto lost = ofKind(a->received(), WM_CAPTURECHANGED);
    ASSERT_EQ(lost.size(), 1u);
    // The window that loses the mouse is told in lParam who has it now.
    EXPECT_EQ(lost[0].lParam, static_cast<int32_t>(b->handle()));
    b->clearReceived();
    b->hide();
    b->show();
    HostWindow::setCapture(b->handle());
    b->hide();  // hidden while holding the mouse
    // The window is hidden twice since its list was cleared, yet exactly one loss is told, and
    // afterwards nobody holds the mouse.
    EXPECT_EQ(ofKind(b->received(), WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(HostWindow::getCapture(), 0u);
}

TEST(HostWindow, FocusMovesWithKillAndSetFocus)
{
    MessageDriver driver;
    auto a = FakeHost::create("TestWindow", QSize(50, 50));
    auto b = FakeHost::create("TestWindow", QSize(50, 50));
    a->setFocus();
    a->clearReceived();
    b->setFocus();
    auto kill = ofKind(a->received(), WM_KILLFOCUS);
    auto set = ofKind(b->received(), WM_SETFOCUS);
    ASSERT_EQ(kill.size(), 1u);
    ASSERT_EQ(set.size(), 1u);
    // Each message names the other side: the window losing the focus learns who gets it, the one
    // getting it who had it.
    EXPECT_EQ(kill[0].wParam, static_cast<int32_t>(b->handle()));
    EXPECT_EQ(set[0].wParam, static_cast<int32_t>(a->handle()));
    EXPECT_EQ(HostWindow::getFocus(), b->handle());
}

TEST(HostWindow, HandlesAreNeverReusedAndStaleOnesFindNothing)
{
    auto a = FakeHost::create("TestWindow", QSize(10, 10));
    Handle old = a->handle();
    EXPECT_EQ(HostWindow::find(old), a);
    // Here the test's pointer is the last owner, so the window ends at once; an adopted widget's
    // window, by contrast, lives on without it.
    a.reset();
    EXPECT_EQ(HostWindow::find(old), nullptr);
    auto b = FakeHost::create("TestWindow", QSize(10, 10));
    EXPECT_NE(b->handle(), old);
    // A pen's handle is valid, but it is no window, so the lookup must check the kind as well as
    // the number.
    EXPECT_EQ(HostWindow::find(pw::gdi::stockPen()), nullptr);  // another kind
    pw::gdi::Window registered;
    EXPECT_FALSE(pw::gdi::findWindow(old, registered));
    EXPECT_TRUE(pw::gdi::findWindow(b->handle(), registered));
}

TEST(HostWindow, PropertiesLiveInOurMemory)
{
    auto a = FakeHost::create("TestWindow", QSize(10, 10));
    EXPECT_EQ(a->getProp("Missing"), 0);
    a->setProp("ButtonDown", 1);
    EXPECT_EQ(a->getProp("buttondown"), 0);  // names are exact
    // Removing hands back the old value. As a missing property also reads as 0, hasProp is needed
    // to tell that it is really gone.
    EXPECT_EQ(a->removeProp("ButtonDown"), 1);
    EXPECT_FALSE(a->hasProp("ButtonDown"));
}

TEST(HostWindow, ScrollWindowExShiftsImageAndChildrenAndInvalidatesTheStrip)
{
    MessageDriver driver;
    auto parent = FakeHost::create("TestWindow", QSize(40, 30));
    auto child = FakeHost::create("Child", QSize(5, 5), QPoint(10, 10), parent);
    parent->show();
    parent->updateWindow();
    // A mark in the corner: after the scroll by (4, 2) it must be found at (4, 2), and the child
    // at (10, 10) must have gone along to (14, 12).
    parent->surface()->setPixel(0, 0, qRgb(255, 0, 0));
    std::vector<QRegion> paints;
    // Set only after the first paint is done, so the list holds nothing but what the scroll
    // causes.
    parent->setOwnProcedure([&](const Message& m) {
        if (m.msg == WM_PAINT) paints.push_back(parent->paintRegion());
        return 0;
    });

    parent->scrollWindowEx(4, 2, SW_SCROLLCHILDREN | SW_INVALIDATE);
    parent->updateWindow();

    QRgb px = 0;
    ASSERT_TRUE(parent->surface()->pixel(4, 2, px));
    EXPECT_EQ(qRed(px), 255);
    EXPECT_EQ(child->pos(), QPoint(14, 12));
    ASSERT_EQ(paints.size(), 1u);
    // What remains of the window without its shifted self: 4 columns at the left and 2 rows at the
    // top, in one L-shaped region. The part of the shifted rectangle beyond the window does not
    // matter to the subtraction.
    EXPECT_EQ(paints[0], QRegion(QRect(0, 0, 40, 30)) - QRegion(QRect(4, 2, 40, 30)));
}

TEST(HostWindow, DesktopServicesAnswerForOurWindows)
{
    MessageDriver driver;
    auto a = FakeHost::create("TestWindow", QSize(50, 40), QPoint(300, 200));
    a->showScrollBar(SB_VERT, true);
    QRect client, window;
    ASSERT_TRUE(pw::windowGeometry::clientRect(a->handle(), client));
    // The client area starts at 0, 0 and lacks the bar, 50 − 17 = 33, while the window rectangle
    // below is in screen coordinates and includes it.
    EXPECT_EQ(client, QRect(0, 0, 33, 40));
    ASSERT_TRUE(pw::windowGeometry::windowRect(a->handle(), window));
    EXPECT_EQ(window, QRect(300, 200, 50, 40));
    QPoint p(310, 205);
    ASSERT_TRUE(pw::windowGeometry::screenToClient(a->handle(), p));
    EXPECT_EQ(p, QPoint(10, 5));
    driver.move(*a, QPoint(7, 8));
    QPoint cursor;
    ASSERT_TRUE(pw::windowGeometry::cursorPos(cursor));
    // The driver's point is relative to the window, the cursor's to the screen: 300 + 7 and 200 +
    // 8.
    EXPECT_EQ(cursor, QPoint(307, 208));
    // A handle that belongs to no window has to give false, not an empty rectangle reported as a
    // success.
    EXPECT_FALSE(pw::windowGeometry::clientRect(a->handle() + 1000, client));
}
