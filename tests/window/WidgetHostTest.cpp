// The widget host on the offscreen platform: the same user actions done
// with QTest on a widget host and synthesised on a fake host give the same
// messages; the scroll bars send their requests and never move themselves.

#include "MessageDriver.h"
#include "WidgetApp.h"

#include "platform/graphics/Gdi.h"
#include "platform/window/Cursors.h"
#include "platform/window/FakeHost.h"
#include "platform/window/WidgetHost.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <functional>

using namespace pw::window;
using testsupport::MessageDriver;
using Button = MessageDriver::Button;

namespace {

// A message without its window, as the two hosts are compared.
struct Seen {
    uint32_t msg;
    int32_t wParam, lParam;
    // Seen has no window handle because the two hosts' handles may differ, and equal behaviour
    // must still compare equal.
    bool operator==(const Seen&) const = default;
};
// gtest finds this by argument lookup when it prints a mismatch. The stream stays in hex, so the
// parameters come out in hex too: a wParam of 120 reads as 78.
void PrintTo(const Seen& s, std::ostream* os)
{
    *os << std::hex << s.msg << "(" << s.wParam << ", " << s.lParam << ")";
}

// WM_MOUSEACTIVATE names the top-level window: each host's own here, shown as 0.
std::vector<Seen> strip(const std::vector<Message>& all)
{
    std::vector<Seen> out;
    for (const auto& m : all) {
        // Paints depend on when each host repaints, not on the user's action, so they are left out
        // of the comparison.
        if (m.msg == WM_PAINT) continue;
        // Only a window naming itself becomes 0. Any other handle is kept, so naming the wrong
        // window still shows up as a difference.
        bool self = m.msg == WM_MOUSEACTIVATE && m.wParam == static_cast<int32_t>(m.hWnd);
        out.push_back({m.msg, self ? 0 : m.wParam, m.lParam});
    }
    return out;
}

// The delta goes in as the angle delta, where 120 is one notch. sendEvent delivers before it
// returns, so the event can live on the stack.
void sendWheel(QWidget* w, QPoint pos, int delta)
{
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// The event is built by hand with no button held, so it is a plain move and not a drag.
void sendMove(QWidget* w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// One user action written twice: as Qt events for the widget host and as driver calls for the fake
// host. Both must produce the same messages once stripped.
struct ActionCase {
    const char* name;
    std::function<void(WidgetHost&)> onWidget;
    std::function<void(FakeHost&, MessageDriver&)> onFake;
};

}  // namespace

// Each case gets a new pair of windows, so state such as a held button or the focus cannot pass
// from one case to the next. The messages of each host are collected only after its window is
// shown and settled.
TEST(WidgetHost, UserActionsGiveTheSameMessagesAsOnTheFakeHost)
{
    testsupport::ScopedWidgetApp app;
    const QPoint p(20, 15);
    const ActionCase cases[] = {
        {"click", [&](WidgetHost& w) { QTest::mouseClick(w.widget(), Qt::LeftButton, {}, p); },
         [&](FakeHost& f, MessageDriver& d) { d.click(f, Button::Left, p); }},
        {"double click",
         [&](WidgetHost& w) {
             // The first click and the final release are spelled out around the double-click
             // event, because the driver's single call stands for the whole sequence.
             QTest::mouseClick(w.widget(), Qt::LeftButton, {}, p);
             QTest::mouseDClick(w.widget(), Qt::LeftButton, {}, p);
             QTest::mouseRelease(w.widget(), Qt::LeftButton, {}, p);
         },
         [&](FakeHost& f, MessageDriver& d) { d.doubleClick(f, Button::Left, p); }},
        {"right press and release",
         [&](WidgetHost& w) {
             QTest::mousePress(w.widget(), Qt::RightButton, {}, p);
             QTest::mouseRelease(w.widget(), Qt::RightButton, {}, p);
         },
         [&](FakeHost& f, MessageDriver& d) {
             d.press(f, Button::Right, p);
             d.release(f, Button::Right, p);
         }},
        {"move", [&](WidgetHost& w) { sendMove(w.widget(), p); }, [&](FakeHost& f, MessageDriver& d) { d.move(f, p); }},
        {"wheel both ways",
         [&](WidgetHost& w) {
             sendWheel(w.widget(), p, 120);
             // Two notches in one event. The hosts must agree on whether that is one message or
             // several.
             sendWheel(w.widget(), p, -240);
         },
         [&](FakeHost& f, MessageDriver& d) {
             // The driver's wheel call takes no point, so the pointer is put at p first, and the
             // message from that move is then cleared away.
             d.move(f, p);
             f.clearReceived();
             d.wheel(f, 120);
             d.wheel(f, -240);
         }},
        {"key with shift", [&](WidgetHost& w) { QTest::keyClick(w.widget(), 'A', Qt::ShiftModifier); },
         [&](FakeHost& f, MessageDriver& d) {
             // QTest turns the modifier into a press and release of Shift around the key, so the
             // fake host gets the same five steps in the same order.
             d.keyDown(f, VK_SHIFT);
             d.keyDown(f, 'A');
             d.character(f, "A");
             d.keyUp(f, 'A');
             d.keyUp(f, VK_SHIFT);
         }},
        {"character at or above U+8000",
         [&](WidgetHost& w) {
             QInputMethodEvent e;
             // Text from an input method arrives as a commit string without key presses, so only
             // character messages are expected. The code unit here is 0x9519, which would turn
             // negative if it were taken as a signed 16-bit value.
             e.setCommitString(QString::fromUtf8("错"));
             QApplication::sendEvent(w.widget(), &e);
         },
         [&](FakeHost& f, MessageDriver& d) { d.character(f, QString::fromUtf8("错")); }},
        {"character outside the BMP",
         [&](WidgetHost& w) {
             QInputMethodEvent e;
             // This character needs two UTF-16 units, so the widget host has to split it just as
             // the driver does.
             e.setCommitString(QString::fromUtf8("😀"));
             QApplication::sendEvent(w.widget(), &e);
         },
         [&](FakeHost& f, MessageDriver& d) { d.character(f, QString::fromUtf8("😀")); }},
        {"focus in and out",
         [&](WidgetHost& w) {
             // The focus events are sent directly, so the case does not depend on the platform
             // activating the window.
             QFocusEvent in(QEvent::FocusIn);
             QApplication::sendEvent(w.widget(), &in);
             QFocusEvent out(QEvent::FocusOut);
             QApplication::sendEvent(w.widget(), &out);
         },
         [&](FakeHost& f, MessageDriver&) {
             f.noteFocus(true);
             f.noteFocus(false);
         }},
        {"resize", [&](WidgetHost& w) { w.widget()->resize(130, 90); },
         [&](FakeHost& f, MessageDriver&) { f.resize(QSize(130, 90)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto widget = WidgetHost::create("TestWindow", QSize(120, 80));
        widget->show();
        QApplication::processEvents();
        std::vector<Message> widgetSaw;
        // Installed after the show and the event loop's turn, so start-up messages are not in the
        // list.
        widget->setOwnProcedure([&](const Message& m) {
            widgetSaw.push_back(m);
            return 0;
        });
        c.onWidget(*widget);

        MessageDriver driver;
        // The fake window is placed where the widget is on the desktop, so that parameters given
        // in desktop coordinates can match as well as those relative to the window.
        auto fake = FakeHost::create("TestWindow", QSize(120, 80), widget->clientOrigin());
        fake->show();
        // The first paint is done here and then cleared with the start-up messages, so that only
        // the action's messages remain.
        fake->updateWindow();
        fake->clearReceived();
        c.onFake(*fake, driver);

        auto fakeSaw = strip(fake->received());
        EXPECT_EQ(strip(widgetSaw), fakeSaw);
        // Two empty lists would also be equal, so this makes sure the action did produce
        // something.
        EXPECT_FALSE(fakeSaw.empty());
        // The procedure writes to widgetSaw, which goes out of scope before widget does, so the
        // window is ended while the list still exists.
        widget->destroy();
    }
}

TEST(WidgetHost, ACharacterIsOneMessagePerUtf16Unit)
{
    MessageDriver driver;
    auto fake = FakeHost::create("TestWindow", QSize(10, 10));
    fake->clearReceived();
    driver.character(*fake, QString::fromUtf8("错😀"));
    auto got = strip(fake->received());
    ASSERT_EQ(got.size(), 3u);
    // The value stays positive, 38169, and is not sign-extended.
    EXPECT_EQ(got[0], (Seen{WM_CHAR, 0x9519, 1}));
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    EXPECT_EQ(got[1], (Seen{WM_CHAR, 0xD83D, 1}));  // high surrogate first
    EXPECT_EQ(got[2], (Seen{WM_CHAR, 0xDE00, 1}));
}

namespace {

// Asks the style where the thumb is, so the drag test does not depend on one style's measures. The
// option is filled by hand from the bar's public getters, because QScrollBar's own initStyleOption
// is protected. The result is in the bar's coordinates, which is what QTest's mouse calls expect.
QRect sliderRect(QScrollBar* sb)
{
    QStyleOptionSlider opt;
    opt.initFrom(sb);
    opt.subControls = QStyle::SC_All;
    opt.orientation = sb->orientation();
    opt.minimum = sb->minimum();
    opt.maximum = sb->maximum();
    opt.sliderPosition = sb->sliderPosition();
    opt.sliderValue = sb->value();
    opt.singleStep = sb->singleStep();
    opt.pageStep = sb->pageStep();
    opt.upsideDown = false;
    return sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, sb);
}

// The procedure keeps a reference to saw, so the caller must declare saw before the host it gets
// back, as both tests do.
std::shared_ptr<WidgetHost> hostWithVerticalBar(std::vector<Message>& saw)
{
    auto host = WidgetHost::create("TestWindow", QSize(120, 200));
    host->show();
    host->showScrollBar(SB_VERT, true);
    // Range 0 to 100, page 10, position 30. The tests below rely on 30 as the stored position.
    host->setScrollInfo(SB_VERT, {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 30, 0});
    QApplication::processEvents();
    // Set last, so the messages from showing the window and setting up the bar are not collected.
    host->setOwnProcedure([&saw](const Message& m) {
        if (m.msg != WM_PAINT) saw.push_back(m);
        return 0;
    });
    return host;
}

}  // namespace

TEST(WidgetHost, AClickOnTheDownArrowAsksAndTheBarKeepsTheStoredPosition)
{
    testsupport::ScopedWidgetApp app;
    std::vector<Message> saw;
    auto host = hostWithVerticalBar(saw);
    QScrollBar* sb = host->scrollBar(SB_VERT);
    ASSERT_TRUE(sb->isVisible());
    // The bar is 17 wide and sits at the right edge, 120 - 17 = 103, over the full height.
    EXPECT_EQ(sb->geometry(), QRect(103, 0, 17, 200));

    // The point is in the middle of the bar's width and 6 pixels above its lower end, at y = 194,
    // which is inside the down arrow.
    QTest::mouseClick(sb, Qt::LeftButton, {}, QPoint(8, sb->height() - 6));

    auto got = strip(saw);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].msg, WM_NCLBUTTONDOWN);
    EXPECT_EQ(got[0].wParam, HTVSCROLL);
    // The press first reports a non-client button, then the line request. The release adds
    // SB_ENDSCROLL.
    EXPECT_EQ(got[1], (Seen{WM_VSCROLL, SB_LINEDOWN, 0}));
    EXPECT_EQ(got[2], (Seen{WM_VSCROLL, SB_ENDSCROLL, 0}));
    // The message is only a request. This procedure does nothing with it, so the value must still
    // be 30.
    EXPECT_EQ(sb->value(), 30);

    // Only SIF_POS is set, so the zeros for range and page are ignored. With a range of 0 to 0 the
    // bar could not hold 31.
    host->setScrollInfo(SB_VERT, {SIF_POS, 0, 0, 0, 31, 0});
    EXPECT_EQ(sb->value(), 31);
}

TEST(WidgetHost, AThumbDragTracksThenPositionsThenEnds)
{
    testsupport::ScopedWidgetApp app;
    std::vector<Message> saw;
    auto host = hostWithVerticalBar(saw);
    QScrollBar* sb = host->scrollBar(SB_VERT);
    QPoint grip = sliderRect(sb).center();

    QTest::mousePress(sb, Qt::LeftButton, {}, grip);
    QTest::mouseMove(sb, grip + QPoint(0, 30));
    QTest::mouseMove(sb, grip + QPoint(0, 60));
    // Released at the point of the last move, so the final position must equal the last tracked
    // one.
    QTest::mouseRelease(sb, Qt::LeftButton, {}, grip + QPoint(0, 60));

    auto got = strip(saw);
    // One button message, two tracks, the final position and the end. The assertion also guards
    // the indexing from the back.
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got.front().msg, WM_NCLBUTTONDOWN);
    std::vector<int> tracks;
    // Walks what lies between the button message and the last two. Writing i + 2 on the left
    // avoids subtracting from an unsigned size.
    for (size_t i = 1; i + 2 < got.size(); ++i) {
        EXPECT_EQ(got[i].msg, WM_VSCROLL);
        EXPECT_EQ(loWord(got[i].wParam), SB_THUMBTRACK);
        // The low word holds the request and the high word the position the thumb has been dragged
        // to.
        tracks.push_back(hiWord(got[i].wParam));
    }
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_GT(tracks[0], 30);
    EXPECT_GT(tracks[1], tracks[0]);
    EXPECT_EQ(got[got.size() - 2], (Seen{WM_VSCROLL, makeLong(SB_THUMBPOSITION, tracks[1]), 0}));
    EXPECT_EQ(got.back(), (Seen{WM_VSCROLL, SB_ENDSCROLL, 0}));
    EXPECT_EQ(sb->value(), 30);  // the bar never moved itself
    ScrollInfo info{SIF_POS | SIF_TRACKPOS};
    host->getScrollInfo(SB_VERT, info);
    EXPECT_EQ(info.pos, 30);
    // The stored position and the track position are kept apart: the drag changes only the second,
    // which can still be read after the release.
    EXPECT_EQ(info.trackPos, tracks[1]);
}

TEST(WidgetHost, ClassCursorsAreSharedByTheClassAndNeverNull)
{
    testsupport::ScopedWidgetApp app;
    auto a = WidgetHost::create("CursorClass", QSize(10, 10));
    auto b = WidgetHost::create("CursorClass", QSize(10, 10));
    auto other = WidgetHost::create("OtherClass", QSize(10, 10));
    EXPECT_EQ(a->widget()->cursor().shape(), Qt::ArrowCursor);

    // Set while a and b already exist, so the change has to reach living windows of the class and
    // not only later ones.
    setClassCursor("CursorClass", QCursor(Qt::CrossCursor));
    EXPECT_EQ(a->widget()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(b->widget()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(other->widget()->cursor().shape(), Qt::ArrowCursor);
    // The lower-case spelling shows that class names are matched without regard to case.
    auto c = WidgetHost::create("cursorclass", QSize(10, 10));  // made later, same class
    EXPECT_EQ(c->widget()->cursor().shape(), Qt::CrossCursor);
}

// Each call returns the value it replaces, so the returns run 0, 2, 12. Qt keeps override cursors
// on a stack, so the second call must replace the entry and not push another: a single return to 0
// has to leave no override at all.
TEST(WidgetHost, ThePointerIsOneValue)
{
    testsupport::ScopedWidgetApp app;
    EXPECT_EQ(setPointer(2), 0);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    EXPECT_EQ(setPointer(12), 2);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(setPointer(0), 12);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // no stack left behind
    EXPECT_EQ(pointer(), 0);
}

TEST(WidgetHost, TheWindowUnderAPointIsOurs)
{
    testsupport::ScopedWidgetApp app;
    pw::window::desktop::reset();
    auto host = WidgetHost::create("TestWindow", QSize(50, 50));
    EXPECT_EQ(WidgetHost::handleOf(host->widget()), host->handle());
    // A scroll bar is a widget of its own, yet it resolves to the handle of the host it belongs
    // to.
    EXPECT_EQ(WidgetHost::handleOf(host->scrollBar(SB_HORZ)), host->handle());
    // A null widget gives handle 0, meaning none of our windows.
    EXPECT_EQ(WidgetHost::handleOf(nullptr), 0u);
}

TEST(WidgetHost, SetCaptureGrabsTheMouseUntilReleasedOrTaken)
{
    testsupport::ScopedWidgetApp app;
    auto a = WidgetHost::create("GrabClass", QSize(50, 50));
    auto b = WidgetHost::create("GrabClass", QSize(50, 50));
    a->show();
    b->show();
    std::vector<int32_t> lostTo;
    a->setOwnProcedure([&](const Message& m) -> int32_t {
        // lParam names the window that takes the mouse over.
        if (m.msg == WM_CAPTURECHANGED) lostTo.push_back(m.lParam);
        return 0;
    });
    HostWindow::setCapture(a->handle());
    EXPECT_EQ(QWidget::mouseGrabber(), a->widget());
    HostWindow::setCapture(b->handle());
    EXPECT_EQ(QWidget::mouseGrabber(), b->widget());
    // Exactly one loss so far, reported to a and naming b.
    EXPECT_EQ(lostTo, (std::vector<int32_t>{static_cast<int32_t>(b->handle())}));
    HostWindow::releaseCapture();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // A window that ends while holding the mouse gives it back.
    HostWindow::setCapture(a->handle());
    a->destroy();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(HostWindow::getCapture(), 0u);
}

TEST(WidgetHost, TheRegistryKnowsTheClientSizeFromCreationOn)
{
    testsupport::ScopedWidgetApp app;
    auto host = WidgetHost::create("SizedClass", QSize(800, 600));
    pw::gdi::Window w;
    // Looked up before the window is shown, so the size has to be registered at creation and not
    // at the first resize event.
    ASSERT_TRUE(pw::gdi::findWindow(host->handle(), w));
    EXPECT_EQ(w.size, QSize(800, 600));
    host->show();
    host->widget()->resize(640, 480);  // from outside, as a user's drag would
    ASSERT_TRUE(pw::gdi::findWindow(host->handle(), w));
    EXPECT_EQ(w.size, QSize(640, 480));
}

// A handler may end the window that called it, and drop the last reference
// to it: the host neither paints nor reads itself afterwards.
TEST(WidgetHost, AWindowEndedByItsOwnHandlerEndsCleanly)
{
    testsupport::ScopedWidgetApp app;
    // One way for Qt to call into the host, with the message whose handler ends the window.
    struct Case {
        const char* what;
        uint32_t msg;
        // Reads what it needs of the host before Qt calls it.
        std::function<void(WidgetHost&)> provoke;
    };
    const Case cases[] = {
        {"paint", WM_PAINT, [](WidgetHost& h) { h.widget()->repaint(); }},
        {"a bar's action", WM_VSCROLL,
         [](WidgetHost& h) { h.scrollBar(SB_VERT)->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"a bar's release", WM_HSCROLL, [](WidgetHost& h) { emit h.scrollBar(SB_HORZ)->sliderReleased(); }},
        {"a press", WM_LBUTTONDOWN,
         [](WidgetHost& h) {
             QTest::mousePress(h.widget(), Qt::LeftButton, {}, {5, 5});
         }},
    };
    for (const Case& c : cases)
        for (bool dropLast : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (dropLast ? ", last reference dropped" : ""));
            auto host = WidgetHost::create("EndingClass", QSize(120, 90));
            // Both bars are needed, since the cases act on either of them.
            host->showScrollBar(SB_BOTH, true);
            host->show();
            QCoreApplication::processEvents();
            // Watches the host without keeping it alive. Together with the flag it shows whether
            // the last reference really went.
            const std::weak_ptr<WidgetHost> weak = host;
            // A QPointer turns null when its widget is deleted, so it can be checked after the
            // window has ended.
            const QPointer<QWidget> widget = host->widget();
            int ended = 0;
            host->setOwnProcedure([&](const Message& m) -> int32_t {
                // Only matching messages reach the counter, and only the first one ends the
                // window. A later one is still counted, so the check for 1 also fails if the
                // message is sent again after the end.
                if (m.msg != c.msg || ended++) return 0;
                // The reference taken here lasts for this statement only, so it cannot keep the
                // host alive past the reset that follows.
                if (auto self = weak.lock()) self->destroy();
                // Done last because it may end the host that holds this procedure. Nothing
                // captured is used after it.
                if (dropLast) host.reset();
                return 0;
            });
            // Gives the paint case an area that is due for painting.
            if (c.msg == WM_PAINT) host->invalidateRect();
            WidgetHost* unheld = host.get();  // what Qt calls holds nothing
            c.provoke(*unheld);
            // processEvents alone does not carry out deleteLater for objects posted from this
            // level, so deferred deletions are asked for by name before the widget is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            EXPECT_EQ(ended, 1);
            // With the reference dropped the host must be gone. Otherwise the test's own reference
            // keeps the object, which must then report itself destroyed.
            EXPECT_EQ(weak.expired(), dropLast);
            if (auto alive = weak.lock()) {
                EXPECT_TRUE(alive->destroyed());
            }
            EXPECT_TRUE(widget.isNull()) << "the widget outlived its window";
        }
}

// Runs each action on a disabled pair and then again after enabling. The second run shows that the
// silence came from the disabling and not from an action that has no effect.
TEST(WidgetHost, ADisabledWindowGetsNoInputOnEitherHostAndKeepsPainting)
{
    testsupport::ScopedWidgetApp app;
    const QPoint p(20, 15);
    const ActionCase cases[] = {
        {"click", [&](WidgetHost& w) { QTest::mouseClick(w.widget(), Qt::LeftButton, {}, p); },
         [&](FakeHost& f, MessageDriver& d) { d.click(f, Button::Left, p); }},
        {"double click", [&](WidgetHost& w) { QTest::mouseDClick(w.widget(), Qt::LeftButton, {}, p); },
         [&](FakeHost& f, MessageDriver& d) { d.doubleClick(f, Button::Left, p); }},
        {"move", [&](WidgetHost& w) { sendMove(w.widget(), p); }, [&](FakeHost& f, MessageDriver& d) { d.move(f, p); }},
        {"wheel", [&](WidgetHost& w) { sendWheel(w.widget(), p, 120); },
         [&](FakeHost& f, MessageDriver& d) { d.wheel(f, 120); }},
        {"key", [&](WidgetHost& w) { QTest::keyClick(w.widget(), 'A'); },
         [&](FakeHost& f, MessageDriver& d) {
             d.keyDown(f, 'A');
             d.character(f, "a");
             d.keyUp(f, 'A');
         }},
        {"scroll-bar press", [&](WidgetHost&) {},
         [&](FakeHost& f, MessageDriver&) { input::barPress(f, SB_VERT, Button::Left, f.clientOrigin() + p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto widget = WidgetHost::create("TestWindow", QSize(120, 80));
        widget->show();
        QApplication::processEvents();
        std::vector<Message> widgetSaw;
        widget->setOwnProcedure([&](const Message& m) {
            widgetSaw.push_back(m);
            return 0;
        });
        MessageDriver driver;
        auto fake = FakeHost::create("TestWindow", QSize(120, 80));
        fake->show();
        fake->updateWindow();
        fake->clearReceived();

        // EnableWindow returns whether the window was disabled before the call: false the first
        // time, true when the call is repeated.
        EXPECT_FALSE(EnableWindow(widget->handle(), false));
        EXPECT_FALSE(EnableWindow(fake->handle(), false));
        EXPECT_TRUE(EnableWindow(fake->handle(), false));
        EXPECT_FALSE(widget->widget()->isEnabled());
        c.onWidget(*widget);
        c.onFake(*fake, driver);
        EXPECT_TRUE(strip(widgetSaw).empty());
        EXPECT_TRUE(strip(fake->received()).empty());

        fake->invalidateRect();
        fake->updateWindow();
        // Disabling stops input, not painting: one invalidation still gives exactly one WM_PAINT.
        EXPECT_EQ(std::count_if(fake->received().begin(), fake->received().end(),
                                [](const Message& m) { return m.msg == WM_PAINT; }),
                  1);

        EXPECT_TRUE(EnableWindow(widget->handle(), true));
        EXPECT_TRUE(EnableWindow(fake->handle(), true));
        c.onWidget(*widget);
        c.onFake(*fake, driver);
        // The paint above is still in the list, but strip removes it, so only input can satisfy
        // this. The fake host alone is checked because one case does nothing on the widget.
        EXPECT_FALSE(strip(fake->received()).empty());
        widget->destroy();
    }
    // Handle 0 names no window, and the call answers false.
    EXPECT_FALSE(EnableWindow(0, true));
}

TEST(HostWindowEnabled, AChildOfADisabledWindowGetsNoInput)
{
    MessageDriver driver;
    auto parent = FakeHost::create("TestWindow", QSize(120, 80));
    auto child = FakeHost::create("TestWindow", QSize(40, 30), QPoint(10, 10), parent);
    parent->setEnabled(false);
    // The child's own flag is untouched. Whether it accepts input depends on its parent as well,
    // so enabling the parent is enough to bring the child's input back.
    EXPECT_TRUE(child->enabled());
    EXPECT_FALSE(child->acceptsInput());
    // Clears what creation sent, so the list shows only the click's effect.
    child->clearReceived();
    driver.click(*child, Button::Left, QPoint(5, 5));
    EXPECT_TRUE(strip(child->received()).empty());
    parent->setEnabled(true);
    driver.click(*child, Button::Left, QPoint(5, 5));
    EXPECT_FALSE(strip(child->received()).empty());
}
