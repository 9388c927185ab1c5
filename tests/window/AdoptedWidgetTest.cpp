// Qt widgets as windows of the layer: the same messages as the other hosts
// for the same typing, the own procedure as Qt's own handling (passed on,
// kept back, rewritten), the widget's end and the adoption's end.

#include "MessageDriver.h"
#include "WidgetApp.h"

#include "platform/window/AdoptedWidget.h"
#include "platform/window/FakeHost.h"
#include "platform/window/Subclasser.h"
#include "platform/window/WidgetHost.h"
#include "platform/window/cSelfSubClasser.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QWheelEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace pw::window;

namespace {

// Only these three kinds count as typing; a recorder that filters on this leaves out the focus,
// mouse and other messages a window also hears, which would differ between the hosts.
bool keyboardMessage(uint32_t msg) { return msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_KEYUP; }

// Records the keyboard messages a window hears, before anything behind.
struct KeyRecorder {
    // Declared ahead of sub, so it is destroyed after it; the handler below writes into it through
    // this, which also means a recorder must not be copied or moved once built.
    std::vector<Message> seen;
    Subclasser sub{[this](bool, Message& m, bool&, int32_t&) {
        // The handle is stored as 0, since each window has its own and two recordings could
        // otherwise never compare equal. Nothing is changed or handled here, so the message goes
        // on as if no one had listened.
        if (keyboardMessage(m.msg)) seen.push_back({0, m.msg, m.wParam, m.lParam});
    }};
    explicit KeyRecorder(HostWindow& w)
    {
        sub.attach(w.handle());
        sub.addMsg(w.handle(), kAllMessages, kBefore);
    }
};

}  // namespace

TEST(AdoptedWidget, TypingGivesTheSameMessagesAsOnTheOtherHosts)
{
    // Qt needs its application object before the first widget exists and until the last is gone,
    // so this comes first in the test and is destroyed last.
    testsupport::ScopedWidgetApp app;
    QLineEdit edit;
    auto adopted = AdoptedWidget::adopt(&edit);
    KeyRecorder onAdopted(*adopted);
    QTest::keyClicks(&edit, "ab");

    auto host = WidgetHost::create("TypeHost", QSize(50, 20));
    KeyRecorder onHost(*host);
    QTest::keyClicks(host->widget(), "ab");

    auto fake = FakeHost::create("TypeFake", QSize(50, 20));
    KeyRecorder onFake(*fake);
    {
        testsupport::MessageDriver driver;
        for (char c : {'a', 'b'}) {
            // A key message carries the key's code, which for letters is the capital's, while the
            // character message carries what was typed: 'a' gives WM_KEYDOWN 'A', WM_CHAR 'a',
            // WM_KEYUP 'A'.
            driver.keyDown(*fake, std::toupper(c));
            driver.character(*fake, QString(QChar(c)));
            driver.keyUp(*fake, std::toupper(c));
        }
    }
    const std::vector<Message> expected = {
        {0, WM_KEYDOWN, 'A', 0}, {0, WM_CHAR, 'a', 0}, {0, WM_KEYUP, 'A', 0},
        {0, WM_KEYDOWN, 'B', 0}, {0, WM_CHAR, 'b', 0}, {0, WM_KEYUP, 'B', 0},
    };
    // The parameters' other bits (repeat counts) are the input table's, one for all.
    auto shape = [](std::vector<Message> v) {
        // The vector came in by value, so only the copy loses its lParam; the recordings keep
        // theirs for the comparisons between hosts.
        for (auto& m : v) m.lParam = 0;
        return v;
    };
    // The fixed list is checked without the lParam; the two lines after it compare the untouched
    // recordings, so a difference between hosts in the repeat bits would show there.
    EXPECT_EQ(shape(onAdopted.seen), expected);
    EXPECT_EQ(onAdopted.seen, onHost.seen);
    EXPECT_EQ(onAdopted.seen, onFake.seen);
    // Listening alone must not take the keys away from the field: the text arrives although a
    // chain sits in front of it.
    EXPECT_EQ(edit.text(), "ab");
}

namespace {

bool adoptedInputMessage(uint32_t msg)
{
    // In the Windows numbering the left, right and middle button messages lie side by side, so one
    // range covers press, release and double click of all three. The move and the wheel sit just
    // outside that range and are named on their own.
    return keyboardMessage(msg) || msg == WM_MOUSEACTIVATE || msg == WM_MOUSEMOVE || msg == WM_MOUSEWHEEL ||
           (msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONDBLCLK);
}

// The input messages a window hears; WM_MOUSEACTIVATE's own top-level
// window shown as 0, as the two windows are compared.
struct InputRecorder {
    std::vector<Message> seen;
    Subclasser sub{[this](bool, Message& m, bool&, int32_t&) {
        if (!adoptedInputMessage(m.msg)) return;
        // True when the window is its own top-level window, as both are in the comparing test.
        // Their handles differ, so that one value becomes 0; any other top-level handle is kept
        // and would show up as a difference.
        const bool self = m.msg == WM_MOUSEACTIVATE && m.wParam == static_cast<int32_t>(m.hWnd);
        seen.push_back({0, m.msg, self ? 0 : m.wParam, m.lParam});
    }};
    explicit InputRecorder(HostWindow& w)
    {
        sub.attach(w.handle());
        sub.addMsg(w.handle(), kAllMessages, kBefore);
    }
};

void sendAdoptedWheel(QWidget* w, QPoint pos, int delta)
{
    // The pixel delta stays empty and the turn goes into the angle delta, where 120 is one notch
    // of an ordinary wheel. The global position is worked out from the widget, as no real pointer
    // is involved.
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

void sendAdoptedCommit(QWidget* w, const QString& text)
{
    // Built without preedit text, so the event carries nothing but the finished text, as at the
    // end of a composition.
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(AdoptedWidget, UserActionsGiveTheSameMessagesAsOnTheFakeHost)
{
    testsupport::ScopedWidgetApp app;
    using Button = testsupport::MessageDriver::Button;
    // The lambdas in the table hold this point by reference, so it has to be declared before them
    // and outlive the loop. It lies inside the 120 × 30 window both sides use.
    const QPoint p(20, 15);
    struct Case {
        const char* name;
        std::function<void(QWidget*)> onWidget;
        std::function<void(FakeHost&, testsupport::MessageDriver&)> onFake;
    };
    // Each case states one user action twice, as Qt events for the widget and as driver calls for
    // the fake. The last one commits a character outside the basic plane, which takes two UTF-16
    // units, so both sides must also split it alike.
    const Case cases[] = {
        {"click", [&](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, p); },
         [&](FakeHost& f, testsupport::MessageDriver& d) { d.click(f, Button::Left, p); }},
        {"double click",
         [&](QWidget* w) {
             QTest::mouseClick(w, Qt::LeftButton, {}, p);
             QTest::mouseDClick(w, Qt::LeftButton, {}, p);
             // The release that ends the second press is sent by hand, so that the action closes
             // with the button up, like the driver's double click.
             QTest::mouseRelease(w, Qt::LeftButton, {}, p);
         },
         [&](FakeHost& f, testsupport::MessageDriver& d) { d.doubleClick(f, Button::Left, p); }},
        {"right press and release",
         [&](QWidget* w) {
             QTest::mousePress(w, Qt::RightButton, {}, p);
             QTest::mouseRelease(w, Qt::RightButton, {}, p);
         },
         [&](FakeHost& f, testsupport::MessageDriver& d) {
             d.press(f, Button::Right, p);
             d.release(f, Button::Right, p);
         }},
        {"move, then the wheel both ways",
         [&](QWidget* w) {
             QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
             QApplication::sendEvent(w, &move);
             // One notch forward, then two notches back in a single turn: the sign and a size
             // above one notch both have to come through.
             sendAdoptedWheel(w, p, 120);
             sendAdoptedWheel(w, p, -240);
         },
         [&](FakeHost& f, testsupport::MessageDriver& d) {
             // The wheel calls below are given no point of their own, so the pointer is first put
             // where the widget's wheel events say it is.
             d.move(f, p);
             d.wheel(f, 120);
             d.wheel(f, -240);
         }},
        {"key with shift", [&](QWidget* w) { QTest::keyClick(w, 'A', Qt::ShiftModifier); },
         [&](FakeHost& f, testsupport::MessageDriver& d) {
             // QTest wraps a shifted key in a press and a release of the shift key itself, so the
             // fake's side spells out all five steps in that order.
             d.keyDown(f, VK_SHIFT);
             d.keyDown(f, 'A');
             d.character(f, "A");
             d.keyUp(f, 'A');
             d.keyUp(f, VK_SHIFT);
         }},
        {"an input method's commit", [&](QWidget* w) { sendAdoptedCommit(w, QString::fromUtf8("错😀")); },
         [&](FakeHost& f, testsupport::MessageDriver& d) { d.character(f, QString::fromUtf8("错😀")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new field for each case, so that text, caret, focus or a held button from one action
        // cannot colour the next.
        QLineEdit edit;
        edit.resize(120, 30);
        edit.show();
        // Lets the events of showing the field run out before anything is recorded; otherwise they
        // could land among the messages of the action.
        QApplication::processEvents();
        auto adopted = AdoptedWidget::adopt(&edit);
        InputRecorder onAdopted(*adopted);
        c.onWidget(&edit);

        testsupport::MessageDriver driver;
        // The fake gets the field's size and its place on the screen. Some messages carry screen
        // coordinates, the wheel's among them, and would differ for two windows at different
        // places even though the action is the same.
        auto fake = FakeHost::create("InputFake", QSize(120, 30), adopted->clientOrigin());
        InputRecorder onFake(*fake);
        c.onFake(*fake, driver);
        // Without this, two empty recordings would compare equal and a case that produced nothing
        // on either side would pass.
        EXPECT_FALSE(onFake.seen.empty());
        EXPECT_EQ(onAdopted.seen, onFake.seen);
    }
}

TEST(AdoptedWidget, AnInputMethodsCommitGoesThroughTheChain)
{
    testsupport::ScopedWidgetApp app;
    struct Case {
        const char* name;
        std::function<void(Message&, bool&)> before;
        QString shown;
    };
    // The handler runs once for each character of the commit, so 错 (0x9519) can be changed while 字
    // goes through as it is. A character set to 0 is dropped alone, and handling every one leaves
    // the field empty.
    const Case cases[] = {
        {"passed on", [](Message&, bool&) {}, QString::fromUtf8("错字")},
        {"one rewritten", [](Message& m, bool&) { if (m.wParam == 0x9519) m.wParam = 'x'; }, QString::fromUtf8("x字")},
        {"all handled", [](Message&, bool& handled) { handled = true; }, QString()},
        {"one set to 0", [](Message& m, bool&) { if (m.wParam == 0x9519) m.wParam = 0; }, QString::fromUtf8("字")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit edit;
        auto adopted = AdoptedWidget::adopt(&edit);
        // The case is held by reference and the subclasser ends with the loop's round, before the
        // case it points to goes away.
        Subclasser sub([&](bool, Message& m, bool& handled, int32_t&) { c.before(m, handled); });
        sub.attach(adopted->handle());
        sub.addMsg(adopted->handle(), WM_CHAR, kBefore);
        // The event is sent, not posted, so the whole chain has run and the field has its text
        // when the next line looks.
        sendAdoptedCommit(&edit, QString::fromUtf8("错字"));
        EXPECT_EQ(edit.text(), c.shown);
    }
}

TEST(AdoptedWidget, TheChainDecidesWhatTheWidgetGets)
{
    testsupport::ScopedWidgetApp app;
    struct Case {
        const char* name;
        std::function<void(Message&, bool&)> before;
        QString shown;
    };
    // The text hangs on WM_CHAR alone: taking every key down still gives "ab", while taking the
    // characters gives nothing. The rewriting handlers test the message too, because key messages
    // use the same wParam for key codes.
    const Case cases[] = {
        {"passed on", [](Message&, bool&) {}, "ab"},
        {"'a' rewritten to 'A'", [](Message& m, bool&) { if (m.msg == WM_CHAR && m.wParam == 'a') m.wParam = 'A'; }, "Ab"},
        {"characters handled", [](Message& m, bool& handled) { handled = m.msg == WM_CHAR; }, ""},
        {"key downs handled", [](Message& m, bool& handled) { handled = m.msg == WM_KEYDOWN; }, "ab"},
        {"'a' set to 0", [](Message& m, bool&) { if (m.msg == WM_CHAR && m.wParam == 'a') m.wParam = 0; }, "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit edit;
        auto adopted = AdoptedWidget::adopt(&edit);
        Subclasser sub([&](bool, Message& m, bool& handled, int32_t&) { c.before(m, handled); });
        sub.attach(adopted->handle());
        // Registered for all messages, so the handler sees key downs, characters and key ups
        // alike; a case that sets handled from a comparison also sets it to false for each message
        // it does not mean.
        sub.addMsg(adopted->handle(), kAllMessages, kBefore);
        QTest::keyClicks(&edit, "ab");
        EXPECT_EQ(edit.text(), c.shown);
    }
}

TEST(AdoptedWidget, ARewrittenKeyReachesTheWidgetAsThatKey)
{
    testsupport::ScopedWidgetApp app;
    QLineEdit edit("abc");
    // At the end of "abc" the right key would leave the caret at 3, so a caret at 0 can come only
    // from the Home key the handler puts in its place.
    edit.setCursorPosition(3);
    auto adopted = AdoptedWidget::adopt(&edit);
    Subclasser sub([](bool, Message& m, bool&, int32_t&) {
        if (m.msg == WM_KEYDOWN && m.wParam == VK_RIGHT) m.wParam = VK_HOME;
    });
    sub.attach(adopted->handle());
    sub.addMsg(adopted->handle(), WM_KEYDOWN, kBefore);
    QTest::keyClick(&edit, Qt::Key_Right);
    EXPECT_EQ(edit.cursorPosition(), 0);
}

TEST(AdoptedWidget, AHandledClickDoesNotMoveTheCaret)
{
    testsupport::ScopedWidgetApp app;
    QLineEdit edit("abcdefgh");
    edit.resize(200, 24);
    edit.setCursorPosition(8);
    auto adopted = AdoptedWidget::adopt(&edit);
    // The handler reads this by reference at each message, so the same click can be tried with and
    // without interference while the chain stays as it is.
    bool handleClicks = true;
    Subclasser sub([&](bool, Message& m, bool& handled, int32_t&) {
        // Both halves of the click are taken; a release let through on its own would reach the
        // field without the press that belongs to it.
        handled = handleClicks && (m.msg == WM_LBUTTONDOWN || m.msg == WM_LBUTTONUP);
    });
    sub.attach(adopted->handle());
    sub.addMsg(adopted->handle(), kAllMessages, kBefore);
    // The point is at the left edge of the text: with the caret at 8, an unhandled click there
    // moves it to 0, which the second half of the test shows.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(4, 12));
    EXPECT_EQ(edit.cursorPosition(), 8);
    handleClicks = false;
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(4, 12));
    EXPECT_EQ(edit.cursorPosition(), 0);
}

TEST(AdoptedWidget, ARewrittenClickReachesTheWidgetAtTheRewrittenPlace)
{
    testsupport::ScopedWidgetApp app;
    QLineEdit edit("abcdefgh");
    edit.resize(200, 24);
    edit.setCursorPosition(0);
    auto adopted = AdoptedWidget::adopt(&edit);
    // Every click lands at the left edge, whatever the pointer says; the
    // passed-on press still tells the widget its button and position.
    Subclasser sub([](bool, Message& m, bool&, int32_t&) {
        // The position is packed with x in the low word and y in the high word, so this is the
        // point (4, 12). Press and release are both moved, or the field would see a drag from one
        // place to the other.
        if (m.msg == WM_LBUTTONDOWN || m.msg == WM_LBUTTONUP) m.lParam = makeLong(4, 12);
    });
    sub.attach(adopted->handle());
    sub.addMsg(adopted->handle(), kAllMessages, kBefore);
    // The caret is put at the end, and the real click at x = 190 would keep it there, so the 0
    // expected below shows that the field acted on the rewritten point.
    edit.setCursorPosition(8);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(190, 12));
    EXPECT_EQ(edit.cursorPosition(), 0);

    // Shift held in the rewritten state selects up to the rewritten place.
    sub.detach(adopted->handle());
    Subclasser shift([](bool, Message& m, bool&, int32_t&) {
        if (m.msg == WM_LBUTTONDOWN) {
            // Added to the bits already there, so the message still tells of the held left button.
            // The caret stands at 0 from the first half and is the selection's start; x = 190 lies
            // past the last letter, which selects all eight.
            m.wParam |= MK_SHIFT;
            m.lParam = makeLong(190, 12);
        }
    });
    shift.attach(adopted->handle());
    shift.addMsg(adopted->handle(), WM_LBUTTONDOWN, kBefore);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(4, 12));
    EXPECT_EQ(edit.selectedText(), "abcdefgh");
}

TEST(AdoptedWidget, ARewrittenWheelTurnReachesTheWidgetAsThatTurn)
{
    testsupport::ScopedWidgetApp app;
    QSpinBox spin;
    spin.setRange(0, 100);
    spin.setValue(50);
    spin.resize(80, 24);
    auto adopted = AdoptedWidget::adopt(&spin);
    // Sends one wheel event with the given turn straight to the spin box; it needs neither a shown
    // window nor a real pointer.
    auto turn = [&](int delta) {
        const QPoint at(10, 10);
        QWheelEvent wheel(at, spin.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&spin, &wheel);
    };
    turn(120);
    EXPECT_EQ(spin.value(), 51);
    Subclasser sub([](bool, Message& m, bool&, int32_t&) {
        // The turn is in the high word and is read with its sign, the low word with the key state
        // is kept. A turn of 120 becomes −120, so the value goes from 51 back to 50 instead of on
        // to 52.
        if (m.msg == WM_MOUSEWHEEL) m.wParam = makeLong(loWord(m.wParam), -hiWordSigned(m.wParam));
    });
    sub.attach(adopted->handle());
    sub.addMsg(adopted->handle(), WM_MOUSEWHEEL, kBefore);
    turn(120);
    EXPECT_EQ(spin.value(), 50);
}

TEST(AdoptedWidget, OneWindowPerWidgetWithItsClassAndParentAndNoBackingImage)
{
    testsupport::ScopedWidgetApp app;
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    auto top = AdoptedWidget::adopt(&dialog);
    auto field = AdoptedWidget::adopt(edit);
    // Adopting twice gives the same window, not a second one; the other tests can therefore call
    // adopt again just to get at it.
    EXPECT_EQ(AdoptedWidget::adopt(edit), field);
    EXPECT_EQ(field->className(), "QLineEdit");
    EXPECT_EQ(top->className(), "QDialog");
    EXPECT_EQ(field->parent(), top);
    EXPECT_EQ(top->parent(), nullptr);
    // An adopted widget paints itself, so there is no image of the layer's behind it, and the
    // layer's own scroll bars are refused as well.
    EXPECT_EQ(field->surface(), nullptr);
    EXPECT_FALSE(field->showScrollBar(SB_VERT, true));
    ScrollInfo info;
    EXPECT_FALSE(field->getScrollInfo(SB_VERT, info));
    int paints = 0;
    Subclasser sub([&](bool, Message& m, bool&, int32_t&) { paints += m.msg == WM_PAINT; });
    sub.attach(field->handle());
    // Registering for all messages does not bring WM_PAINT on an adopted widget, even with a
    // repaint asked for below. A chain that names WM_PAINT does get it, as the paint phases test
    // shows.
    sub.addMsg(field->handle(), kAllMessages, kBefore);
    dialog.show();
    field->invalidateRect();
    field->updateWindow();
    QApplication::processEvents();
    EXPECT_EQ(paints, 0);
    field->setProp("Mark", 7);
    // Going through the handle reaches the same window object, so a property set on one is seen by
    // whoever looks it up.
    EXPECT_EQ(HostWindow::find(field->handle())->getProp("Mark"), 7);
}

TEST(AdoptedWidget, TimersHoverAndLeaveReachTheChain)
{
    testsupport::ScopedWidgetApp app;
    testsupport::MessageDriver driver;  // the manual clock
    QLineEdit edit;
    edit.resize(100, 24);
    auto adopted = AdoptedWidget::adopt(&edit);
    std::vector<Message> heard;
    Subclasser sub([&](bool, Message& m, bool&, int32_t&) {
        if (m.msg == WM_TIMER || m.msg == WM_MOUSEHOVER || m.msg == WM_MOUSELEAVE) heard.push_back(m);
    });
    sub.attach(adopted->handle());
    sub.addMsg(adopted->handle(), kAllMessages, kBefore);

    ASSERT_TRUE(adopted->setTimer(3, 50));
    // A 50 ms timer over 100 ms on the manual clock ticks at 50 and at 100, hence exactly two
    // messages.
    driver.rest(100);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].msg, WM_TIMER);
    EXPECT_EQ(heard[0].wParam, 3);
    adopted->killTimer(3);
    heard.clear();

    // The pointer comes to rest on the field, then leaves it.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 10), edit.mapToGlobal(QPointF(20, 10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &move);
    // Asked for after the move, so the rest is measured at (20, 10), the point the hover message
    // must carry below. Hover and leave each come once, which makes two messages.
    adopted->trackMouseEvent(TME_HOVER | TME_LEAVE);
    driver.rest(HostWindow::kHoverMs);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&edit, &leave);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].msg, WM_MOUSEHOVER);
    EXPECT_EQ(heard[0].lParam, makeLong(20, 10));
    EXPECT_EQ(heard[1].msg, WM_MOUSELEAVE);
}

TEST(AdoptedWidget, AWidgetInsideAHostWindowHasThatWindowAsParent)
{
    testsupport::ScopedWidgetApp app;
    auto host = WidgetHost::create("FieldHost", QSize(100, 60));
    // A plain widget between the host and the field, never adopted. The field's parent is the
    // nearest ancestor that is a window of the layer, so the frame is skipped.
    auto* frame = new QWidget(host->widget());
    auto* field = new QLineEdit(frame);
    auto adopted = AdoptedWidget::adopt(field);
    EXPECT_EQ(adopted->parent(), host);
    EXPECT_EQ(adopted->topLevel(), host);
    host->destroy();
}

TEST(AdoptedWidget, DeletingTheWidgetSendsDestroyOnceAndEndsEveryEntry)
{
    testsupport::ScopedWidgetApp app;
    auto* edit = new QLineEdit;
    auto adopted = AdoptedWidget::adopt(edit);
    const Handle h = adopted->handle();
    int destroys = 0;
    Subclasser sub([&](bool, Message& m, bool&, int32_t&) { destroys += m.msg == WM_DESTROY; });
    sub.attach(h);
    sub.addMsg(h, kAllMessages, kBefore);
    // The test gives up its own reference, and the window still lives on until the widget is
    // deleted: what ends it is the widget's end, not the last pointer held outside.
    adopted.reset();
    delete edit;
    EXPECT_EQ(destroys, 1);
    EXPECT_FALSE(HostWindow::isWindow(h));
    EXPECT_EQ(AdoptedWidget::of(edit), nullptr);
}

TEST(AdoptedWidget, AHandlerThatDeletesTheWidgetInsideItsOwnMessage)
{
    testsupport::ScopedWidgetApp app;
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    auto adopted = AdoptedWidget::adopt(edit);
    const Handle h = adopted->handle();
    // Let go here, so no reference in the test keeps the window alive while its widget is deleted
    // in the middle of a message.
    adopted.reset();
    // Becomes null as soon as the field is deleted, so the handler could run again without
    // deleting twice, and the test can tell that it ran.
    QPointer<QLineEdit> watch(edit);
    Subclasser sub([&](bool, Message& m, bool&, int32_t&) {
        // At this point the field's own key event is still being worked on further up the call
        // stack, so whatever runs after the chain must not touch the widget any more.
        if (m.msg == WM_CHAR) delete watch.data();
    });
    sub.attach(h);
    sub.addMsg(h, WM_CHAR, kBefore);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_TRUE(watch.isNull());
    EXPECT_FALSE(HostWindow::isWindow(h));
}

TEST(AdoptedWidget, EndingTheAdoptionLeavesTheWidgetAsItWas)
{
    testsupport::ScopedWidgetApp app;
    QLineEdit edit;
    auto adopted = AdoptedWidget::adopt(&edit);
    const Handle h = adopted->handle();
    int heard = 0;
    Subclasser sub([&](bool, Message&, bool& handled, int32_t&) {
        ++heard;
        // Were this handler still connected after the release, it would swallow every key and the
        // field would stay empty; the text "xy" therefore proves that the chain is gone.
        handled = true;
    });
    sub.attach(h);
    sub.addMsg(h, kAllMessages, kBefore);
    adopted->release();
    EXPECT_FALSE(HostWindow::isWindow(h));
    // Messages that came while the adoption ended do not count, only those from the typing that
    // follows.
    heard = 0;
    QTest::keyClicks(&edit, "xy");
    EXPECT_EQ(edit.text(), "xy");
    EXPECT_EQ(heard, 0);
    EXPECT_NE(AdoptedWidget::adopt(&edit)->handle(), h);  // a new window
}

TEST(AdoptedWidget, ThePublicSubclasserOnAnAdoptedField)
{
    testsupport::ScopedWidgetApp app;
    QLineEdit edit;
    // The public class takes handles as signed 32-bit numbers. The pointer returned by adopt is
    // dropped at once, yet the window stays, as it lasts as long as its widget.
    const auto h = static_cast<int32_t>(AdoptedWidget::adopt(&edit)->handle());
    auto ssc = pw::makeRef<cSelfSubClasser>();
    ssc->Attach_Subclasser(h);
    ssc->AddMsg(h, static_cast<int32_t>(WM_CHAR), cSelfSubClasser::kWhenBefore | cSelfSubClasser::kWhenAfter);
    QStringList order;
    ssc->eventSource().connect([&](const QString& e, pw::Args& a) {
        order << e;
        // Argument 2 is compared with the character and argument 5 is set to take the message, so
        // 'x' ends in the before phase and never reaches the field.
        if (e == "SubclassMessage3" && a[2].toLong() == 'x') a[5] = pw::Variant(true);  // keep 'x' out
    });
    QTest::keyClicks(&edit, "axb");
    EXPECT_EQ(edit.text(), "ab");
    // a and b: both phases; x: the before phase only.
    EXPECT_EQ(order.size(), 15);
    EXPECT_EQ(order.mid(0, 3), (QStringList{"SubclassMessage", "SubclassMessageEx", "SubclassMessage3"}));
    ssc->Detach_Subclasser(h);
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(edit.text(), "abx");
}

TEST(AdoptedWidget, AHostMadeUnderAnAdoptedFormIsItsChildWindow)
{
    testsupport::ScopedWidgetApp app;
    QDialog form;
    const auto formWindow = pw::window::AdoptedWidget::adopt(&form);
    // Passing the adopted window as parent also makes the host's widget a Qt child of the form, so
    // both trees agree; the inner host repeats this one level down.
    const auto host = pw::window::WidgetHost::create(QStringLiteral("PictureBox"), QSize(40, 30), formWindow);
    EXPECT_EQ(host->widget()->parentWidget(), &form);
    EXPECT_EQ(host->parent(), formWindow);
    EXPECT_EQ(host->topLevel(), formWindow) << "the form is the host's top-level window";
    const auto inner = pw::window::WidgetHost::create(QStringLiteral("PictureBox"), QSize(10, 10), host);
    EXPECT_EQ(inner->widget()->parentWidget(), host->widget());
    EXPECT_EQ(inner->topLevel(), formWindow);
}

TEST(AdoptedWidget, PaintPhasesReachOnlyAChainThatWatchesThem)
{
    testsupport::ScopedWidgetApp app;
    QWidget form;
    form.resize(200, 80);
    auto* watched = new QLineEdit(&form);
    auto* plain = new QLineEdit(&form);
    watched->setGeometry(0, 0, 100, 30);
    plain->setGeometry(0, 40, 100, 30);
    auto w = AdoptedWidget::adopt(watched);
    auto p = AdoptedWidget::adopt(plain);

    struct Seen {
        bool before;
        bool hadPainter;
    };
    std::vector<Seen> onWatched;
    Subclasser paints([&](bool before, Message& m, bool&, int32_t&) {
        if (m.msg != WM_PAINT) return;
        // Asked for inside the phase, as the painter is there only for a while: none before the
        // widget has painted, one after it, none again when the paint is over.
        QPainter* painter = w->paintPainter();
        onWatched.push_back({before, painter != nullptr});
        // What the after phase draws lies over the widget's own painting.
        if (painter) painter->fillRect(QRect(2, 2, 10, 10), QColor(255, 0, 0));
    });
    paints.attach(w->handle());
    paints.addMsg(w->handle(), WM_PAINT, kBefore | kAfter);
    std::vector<uint32_t> onPlain;
    Subclasser others([&](bool, Message& m, bool&, int32_t&) { onPlain.push_back(m.msg); });
    others.attach(p->handle());
    // This chain names only a key message, so the paint of its field must pass without a call to
    // it.
    others.addMsg(p->handle(), WM_KEYDOWN, kBefore);

    // Renders the form and its children within the call, so both phases have run when it returns,
    // without showing a window.
    const QImage shot = form.grab().toImage();
    ASSERT_EQ(onWatched.size(), 2u);
    EXPECT_TRUE(onWatched[0].before);
    EXPECT_FALSE(onWatched[0].hadPainter);
    EXPECT_FALSE(onWatched[1].before);
    EXPECT_TRUE(onWatched[1].hadPainter);
    // The filled square covers 2 to 11 in both directions and so holds (5, 5). The point (5, 45)
    // is the same spot in the second field, which starts at y = 40 and must stay free of red.
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(5, 45), QColor(255, 0, 0));
    EXPECT_TRUE(onPlain.empty());
    EXPECT_EQ(w->paintPainter(), nullptr);  // no paint under way
}

// A close request (the layered frame's close button posts one to its form)
// closes the form through its own close handling, unless a handler takes it.
TEST(AdoptedWidget, APostedCloseClosesTheWidgetUnlessRefusedOrTaken)
{
    testsupport::ScopedWidgetApp app;
    // A form whose close handling may refuse, as a form's query-unload does.
    struct Form : QDialog {
        bool refuse = false;
        // Qt hides a window whose close event is accepted and leaves it open when it is refused,
        // so this flag alone decides whether the form stays.
        void closeEvent(QCloseEvent* e) override { e->setAccepted(!refuse); }
    };
    const struct {
        const char* what;
        bool refuse, taken;
        bool open;
    } cases[] = {
        {"nothing in the way", false, false, false},
        {"its close handling refuses", true, false, true},
        {"a handler takes the message", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form form;
        form.refuse = c.refuse;
        form.show();
        auto adopted = AdoptedWidget::adopt(&form);
        // In the third case the form would agree to close, so it can stay open only because the
        // handler takes the message before the close handling is asked.
        Subclasser sub([&](bool, Message& m, bool& handled, int32_t&) { handled = c.taken && m.msg == WM_CLOSE; });
        sub.attach(adopted->handle());
        sub.addMsg(adopted->handle(), WM_CLOSE, kBefore);
        adopted->postMessage(WM_CLOSE);
        EXPECT_TRUE(form.isVisible()) << "posted, not sent";
        // Delivers the waiting message; until here the form is untouched, which the check above
        // relies on.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(form.isVisible(), c.open);
    }
}
