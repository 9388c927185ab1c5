// Real input on both hosts: one table of gestures runs on the fake host
// through the message driver and on an offscreen widget host through QTest.
// Each gesture gives the same events on both, and the widget shows what the
// fake host's window holds. The last case is the milestone: three layers
// drag-selected, dragged and resized, seen on the offscreen window.

#include "MessageDriver.h"
#include "RecordingListener.h"
#include "WidgetApp.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/window/FakeHost.h"
#include "platform/window/HostWindow.h"
#include "platform/window/Messages.h"
#include "platform/window/WidgetHost.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using layerdeck::qoLayer;
using layerdeck::qoWorkSpace;
using pw::Ref;
using testsupport::MessageDriver;

// Smaller than the 1024 by 768 page attached to it, so the window shows a part of the page and the
// picture checks cut both sides to that part.
constexpr QSize kClient(640, 480);

enum class Mouse { Left, Right, Middle };

// One step of a gesture, played on either host.
struct Step {
    // On the fake host Move and Hover are the same call. On the widget they differ in the buttons
    // the event carries: left for Move, none for Hover.
    enum Kind { Press, Move, Hover, Release, Key } kind;  // Move: the left button held
    Mouse button = Mouse::Left;
    QPoint at;
    // Set it on both the press and the release: the press step puts the key down and the release
    // step lets it go, so setting it on one of them would leave the key in the wrong state for the
    // following steps.
    bool ctrl = false;
    int key = 0;  // a virtual key, for Key
};

Step press(QPoint p, Mouse b = Mouse::Left, bool ctrl = false) { return {Step::Press, b, p, ctrl}; }
Step release(QPoint p, Mouse b = Mouse::Left, bool ctrl = false) { return {Step::Release, b, p, ctrl}; }
Step moveHeld(QPoint p) { return {Step::Move, Mouse::Left, p}; }
Step hover(QPoint p) { return {Step::Hover, Mouse::Left, p}; }
// A key step has no position; at stays at its default and must not be taken for a cursor position.
Step key(int vk) { return {Step::Key, Mouse::Left, {}, false, vk}; }

// The page both hosts show: a background that drag-selects, three plain
// layers, a container with a child, and a layer inside nothing selectable.
struct Rig {
    // Declared before the listener, which is built from this object's event source; members are
    // initialised in the order they are declared.
    Ref<qoWorkSpace> ws = pw::makeRef<qoWorkSpace>();
    testsupport::RecordingListener listener{ws->eventSource()};
    Ref<qoLayer> page, a, b, c, box, inner;

    // Builds the page, sets the options, attaches the host and then installs the host's answers.
    // Both rigs go through the same calls, so a difference in events or pixels comes from the
    // hosts or from the way the input is played.
    void build(int32_t hWnd)
    {
        auto root = ws->Layer();
        page = root->AppendChild3("page", 0, 0, 1024, 768);
        page->Macros()->DrawBackGround(0, 0, -1, -1, 0xEEEEEE);
        // The page covers the whole area, so a press beside the layers lands on it. It therefore
        // has to let a drag-select start there without taking the focus itself.
        page->LetCanDragSelectOn(true);
        page->LetCanGetFocus(false);
        a = page->AppendChild3("a", 60, 60, 80, 60);
        b = page->AppendChild3("b", 180, 60, 80, 60);
        c = page->AppendChild3("c", 300, 60, 80, 60);
        box = page->AppendChild3("box", 60, 250, 200, 120);
        inner = box->AppendChild3("inner", 80, 270, 60, 40);
        a->Macros()->DrawBackGround(0, 0, -1, -1, 0x0000FF);
        b->Macros()->DrawBackGround(0, 0, -1, -1, 0x00A000);
        c->Macros()->DrawBackGround(0, 0, -1, -1, 0xFF0000);
        box->Macros()->DrawBackGround(0, 0, -1, -1, 0x00C0C0);
        inner->Macros()->DrawBackGround(0, 0, -1, -1, 0x800080);
        ws->LetMultiSelect(true);
        // The resize gestures press on handles at edge middles and corners, so the focus has to be
        // shown as handles.
        ws->LetLyFocusAppearance(layerdeck::qoLyFAppearanceHandle);
        ws->Attach(hWnd, 1024, 768);
        // The host moves by 5 pixels a key and adds what the new-layer rectangle asks for.
        listener.answer([](const QString& e, pw::Args& args) {
            // The third argument is the horizontal offset, which gives the expected
            // AfterOffsetLysByKeyDown(39, 0, 5, 0): 39 is the right arrow's code.
            if (e == "BeforeOffsetLysByKeyDown" && args[0].toLong() == pw::window::VK_RIGHT) args[2] = pw::Variant(5);
            if (e != "AddLayer") return;
            auto in = pw::refCast<qoLayer>(args[0].toObject());
            // An argument that is not a layer gives a null reference; the answer then leaves the
            // event without a result.
            if (!in) return;
            auto added = in->AppendChild("n", args[1].toLong(), args[2].toLong(), args[3].toLong(), args[4].toLong());
            added->Macros()->DrawBackGround(0, 0, -1, -1, 0x404040);
            // Hands the new layer back through the event's last argument.
            args[5] = pw::Variant(added);
        });
    }
    QStringList events() const { return listener.lines(); }
    // What the window should show: the back buffer, which may be larger than the window, cut to
    // the work area's MinH by MinV and put in the format the window grabs use, so that the images
    // can be compared directly.
    QImage client() const
    {
        return ws->Picture()
            ->image()
            .convertToFormat(QImage::Format_RGB32)
            .copy(0, 0, ws->WorkArea()->MinH(), ws->WorkArea()->MinV());
    }
};

Qt::MouseButton qtButton(Mouse b)
{
    return b == Mouse::Left ? Qt::LeftButton : b == Mouse::Right ? Qt::RightButton : Qt::MiddleButton;
}

MessageDriver::Button driverButton(Mouse b)
{
    return b == Mouse::Left    ? MessageDriver::Button::Left
           : b == Mouse::Right ? MessageDriver::Button::Right
                               : MessageDriver::Button::Middle;
}

// Keys other than left, right and up turn into Down, so a gesture with a further key needs its own
// case here first.
Qt::Key qtKey(int vk)
{
    switch (vk) {
        case pw::window::VK_LEFT: return Qt::Key_Left;
        case pw::window::VK_RIGHT: return Qt::Key_Right;
        case pw::window::VK_UP: return Qt::Key_Up;
        default: return Qt::Key_Down;
    }
}

void playOnFake(pw::window::FakeHost& host, MessageDriver& driver, const Step& s)
{
    switch (s.kind) {
        case Step::Press:
            // Control goes down before the button and comes up after it, so it is held for the
            // press and the release alike.
            if (s.ctrl) driver.holdKey(pw::window::VK_CONTROL, true);
            driver.press(host, driverButton(s.button), s.at);
            break;
        case Step::Move:
        case Step::Hover: driver.move(host, s.at); break;
        case Step::Release:
            driver.release(host, driverButton(s.button), s.at);
            if (s.ctrl) driver.holdKey(pw::window::VK_CONTROL, false);
            break;
        case Step::Key:
            driver.keyDown(host, s.key);
            driver.keyUp(host, s.key);
            break;
    }
}

// The driver keeps the cursor and the keys held true for the widget's input too.
void playOnWidget(pw::window::WidgetHost& host, MessageDriver& driver, const Step& s)
{
    QWidget* w = host.widget();
    const Qt::KeyboardModifiers mods = s.ctrl ? Qt::ControlModifier : Qt::NoModifier;
    const int vk = s.button == Mouse::Left    ? pw::window::VK_LBUTTON
                   : s.button == Mouse::Right ? pw::window::VK_RBUTTON
                                              : pw::window::VK_MBUTTON;
    // The cursor moves before the event is sent, so code that asks for the cursor position while
    // handling the event sees the same point as the event. A key step has no point and leaves the
    // cursor alone.
    if (s.kind != Step::Key) driver.placeCursor(host, s.at);
    switch (s.kind) {
        case Step::Press:
            if (s.ctrl) driver.holdKey(pw::window::VK_CONTROL, true);
            // Marked as held before the press is delivered, and as up before the release, so that
            // the key state agrees with the event being handled.
            driver.holdKey(vk, true);
            QTest::mousePress(w, qtButton(s.button), mods, s.at);
            break;
        case Step::Move:
        case Step::Hover: {
            const Qt::MouseButtons held = s.kind == Step::Move ? Qt::LeftButton : Qt::NoButton;
            // Built by hand because QTest::mouseMove takes no buttons, and a drag needs the left
            // one reported as held. The button field itself is none, as no button changes in a
            // move.
            QMouseEvent e(QEvent::MouseMove, QPointF(s.at), QPointF(w->mapToGlobal(s.at)), Qt::NoButton, held, mods);
            QCoreApplication::sendEvent(w, &e);
            break;
        }
        case Step::Release:
            driver.holdKey(vk, false);
            QTest::mouseRelease(w, qtButton(s.button), mods, s.at);
            if (s.ctrl) driver.holdKey(pw::window::VK_CONTROL, false);
            break;
        case Step::Key: QTest::keyClick(w, qtKey(s.key)); break;
    }
    // Lets posted events and repaints run before the next step, which may depend on their outcome.
    QCoreApplication::processEvents();
}

// An empty prepare is allowed and skipped. expect is one piece of the joined event text, not the
// whole of it; the full sequence is checked by comparing the two hosts with each other.
struct Gesture {
    const char* what;
    std::function<void(Rig&)> prepare;  // on both rigs before the steps
    std::vector<Step> steps;
    const char* expect;  // in the event sequence
};

QImage grabClient(pw::window::WidgetHost& host, QSize client)
{
    // Pending events are handled first, so that the grab shows the state after the last step.
    QCoreApplication::processEvents();
    return host.widget()->grab(QRect(QPoint(0, 0), client)).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage fakeClient(pw::window::FakeHost& host, QSize client)
{
    return host.surface()->image().convertToFormat(QImage::Format_RGB32).copy(QRect(QPoint(0, 0), client));
}

TEST(WorkSpaceGestures, BothHostsGiveTheSameEventsAndPixels)
{
    testsupport::ScopedWidgetApp app;
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    {
        // The inner block makes the hosts, rigs and driver go away before GDI+ is stopped.
        MessageDriver driver;
        auto fake = pw::window::FakeHost::create("PictureBox", kClient);
        auto widgetHost = pw::window::WidgetHost::create("PictureBox", kClient);
        widgetHost->show();
        QCoreApplication::processEvents();
        Rig onFake, onWidget;
        onFake.build(static_cast<int32_t>(fake->handle()));
        onWidget.build(static_cast<int32_t>(widgetHost->handle()));
        // The expected pictures are cut to one size for both hosts, so the two work areas have to
        // agree before a comparison means anything.
        const QSize client(onFake.ws->WorkArea()->MinH(), onFake.ws->WorkArea()->MinV());
        ASSERT_EQ(client, QSize(onWidget.ws->WorkArea()->MinH(), onWidget.ws->WorkArea()->MinV()));
        // Returns a prepare step that gives a, b, c and box the same drag behaviour. The value is
        // copied into the inner function, because that one runs long after this call has returned.
        auto behave = [](int32_t v) {
            return [v](Rig& r) {
                for (const auto& l : {r.a, r.b, r.c, r.box}) l->LetDragBehavior(v);
            };
        };
        // The gestures run in this order on the same two rigs, each starting from what the one
        // before left, so adding or moving one shifts the later ones. Box's left handle is at (60,
        // 310); dragging it to (40, 300) widens box from 200 to 220, shifts it by -20 and ignores
        // the vertical part. The last click needs the new-layer state set one gesture earlier, and
        // adds a 20 by 20 layer without any drag.
        const std::vector<Gesture> gestures = {
            {"click-select", nullptr, {press({200, 80}), release({200, 80})}, "AfterSelChange"},
            {"ctrl-click adds",
             nullptr,
             {press({320, 80}, Mouse::Left, true), release({320, 80}, Mouse::Left, true)},
             "MouseDown(1, 2, 320, 80)"},
            {"right press selects",
             nullptr,
             {press({80, 80}, Mouse::Right), release({80, 80}, Mouse::Right)},
             "AfterSelChange"},
            {"arrow key moves the clicked selection",
             nullptr,
             {key(pw::window::VK_RIGHT)},
             "AfterOffsetLysByKeyDown(39, 0, 5, 0)"},
            {"drag-select of three",
             nullptr,
             {press({30, 30}), moveHeld({200, 100}), moveHeld({350, 100}), release({350, 100})},
             "AfterDragSelect(30, 30, 320, 70)"},
            {"drag move with ghosts",
             behave(0),
             {press({100, 90}), moveHeld({120, 100}), moveHeld({140, 115}), release({140, 115})},
             "AfterDrag(2, 40, 25)"},
            {"live drag move",
             behave(1),
             {press({140, 115}), moveHeld({130, 120}), moveHeld({120, 125}), release({120, 125})},
             "AfterDrag(2, -20, 10)"},
            {"select box", nullptr, {press({200, 350}), release({200, 350})}, "AfterSelChange"},
            {"resize by the left handle",
             nullptr,
             {press({60, 310}), moveHeld({50, 310}), moveHeld({40, 300}), release({40, 300})},
             "AfterUserSize(Object, 200, 120, 220, 120, -20, 0)"},
            {"resize by the bottom-right handle",
             nullptr,
             {press({260, 370}), moveHeld({280, 380}), moveHeld({290, 390}), release({290, 390})},
             "AfterUserSize(Object, 220, 120, 250, 140, 0, 0)"},
            {"new-layer rectangle",
             [](Rig& r) { r.ws->LetState(layerdeck::qoWSStateNew); },
             {hover({450, 300}), press({450, 300}), moveHeld({480, 330}), moveHeld({500, 350}), release({500, 350})},
             "AddLayer(Object, 450, 300, 50, 50, Object)"},
            {"new-layer click",
             nullptr,
             {press({550, 200}), release({550, 200})},
             "AddLayer(Object, 550, 200, 20, 20, Object)"},
        };
        QPoint lastAt(600, 450);
        for (const auto& g : gestures) {
            SCOPED_TRACE(g.what);
            // Each host's cursor where its last gesture left it: State's tracking step reads it.
            driver.placeCursor(*fake, lastAt);
            // Prepare runs for each rig with the cursor placed on that rig's own host, so it
            // cannot read a position meant for the other one.
            if (g.prepare) g.prepare(onFake);
            driver.placeCursor(*widgetHost, lastAt);
            if (g.prepare) g.prepare(onWidget);
            // Cleared after prepare, so events raised by the settings do not count as part of the
            // gesture.
            onFake.listener.clear();
            onWidget.listener.clear();
            // A key step leaves the cursor where the previous gesture put it, so the old point is
            // kept.
            lastAt = g.steps.back().kind == Step::Key ? lastAt : g.steps.back().at;
            // One host after the other: the mouse capture is the whole desktop's.
            for (const Step& s : g.steps) playOnFake(*fake, driver, s);
            for (const Step& s : g.steps) playOnWidget(*widgetHost, driver, s);
            // Two empty lists would compare as equal below, so a gesture that does nothing on
            // either host has to fail here.
            EXPECT_FALSE(onFake.events().isEmpty());
            EXPECT_TRUE(onFake.events().join(" | ").contains(g.expect)) << g.expect;
            // As standard strings, differing sequences are printed as readable text in the failure
            // message.
            EXPECT_EQ(onWidget.events().join(" | ").toStdString(), onFake.events().join(" | ").toStdString());
            EXPECT_EQ(onFake.ws->Action(), 0);
            EXPECT_EQ(onWidget.ws->Action(), 0);
            const QImage shown = grabClient(*widgetHost, client);
            EXPECT_EQ(shown, fakeClient(*fake, client));
            // The check before this compares the two hosts; this one compares the widget with its
            // own back buffer, so an error common to both windows still shows.
            EXPECT_EQ(shown, onWidget.client());
        }
        // Both work spaces let go of their hosts while the hosts and GDI+ still exist.
        onFake.ws->Detach();
        onWidget.ws->Detach();
    }
    paintwell::mGDIPlus::StopGdiPlus();
}

// The milestone: after a drag-select of three layers, a drag by (40, 25)
// and a resize by the right handle, the offscreen window shows the moved
// and resized layers with their handles.
TEST(WorkSpaceGestures, TheOffscreenWindowShowsADraggedAndResizedSelection)
{
    testsupport::ScopedWidgetApp app;
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    {
        auto host = pw::window::WidgetHost::create("PictureBox", kClient);
        host->show();
        QCoreApplication::processEvents();
        Rig rig;
        rig.build(static_cast<int32_t>(host->handle()));
        MessageDriver driver;
        auto& w = *host;
        // The rectangle ends at (350, 100), inside c and above the bottoms of a, b and c at 120.
        // The count of 3 below thus shows that a partly covered layer is selected too.
        for (const Step& s : {press({30, 30}), moveHeld({200, 90}), moveHeld({350, 100}), release({350, 100})})
            playOnWidget(w, driver, s);
        ASSERT_EQ(rig.page->Children()->SelectedLayers()->Count(), 3);
        for (const Step& s : {press({100, 90}), moveHeld({120, 100}), moveHeld({140, 115}), release({140, 115})})
            playOnWidget(w, driver, s);
        EXPECT_EQ(rig.listener.lines({"AfterDrag"}), QStringList{"AfterDrag(2, 40, 25)"});
        // a alone, then its right handle (a's right edge, mid-height) 30 further.
        for (const Step& s : {press({500, 400}), release({500, 400}), press({120, 115}), release({120, 115})})
            playOnWidget(w, driver, s);
        // The click on the bare page at (500, 400) first drops the selection of three; otherwise
        // the press on a could keep it, and the resize would not concern a alone.
        ASSERT_EQ(rig.ws->FirstSelect(), rig.a);
        // After the drag a spans (100, 85) to (180, 145), so its right handle sits at x 180 and y
        // 85 + 60 / 2 = 115.
        const QPoint right(180, 115);
        for (const Step& s : {press(right), moveHeld(right + QPoint(15, 0)), moveHeld(right + QPoint(30, 0)),
                              release(right + QPoint(30, 0))})
            playOnWidget(w, driver, s);
        // Old size, new size, then the shift of the position: 80 + 30 = 110 wide, and no shift,
        // since the left edge stays.
        EXPECT_EQ(rig.listener.lines({"AfterUserSize"}), QStringList{"AfterUserSize(Object, 80, 60, 110, 60, 0, 0)"});
        const QImage shown = grabClient(*host, QSize(rig.ws->WorkArea()->MinH(), rig.ws->WorkArea()->MinV()));
        // The layers' colours hold red in the low byte, so 0x0000FF shows as red and 0xFF0000 as
        // blue; 0x00A000 is a green of 160.
        const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 160, 0), blue = qRgb(0, 0, 255), page = qRgb(238, 238, 238);
        EXPECT_EQ(shown.pixel(110, 100), red) << "a, moved to (100, 85)";
        // Right of the old edge at 180 and left of the new one at 210, so it is red only if the
        // resize was drawn.
        EXPECT_EQ(shown.pixel(205, 110), red) << "a, widened to 110";
        EXPECT_EQ(shown.pixel(90, 100), page) << "where a was";
        EXPECT_EQ(shown.pixel(250, 110), green) << "b moved by (40, 25)";
        EXPECT_EQ(shown.pixel(200, 70), page) << "where b was";
        EXPECT_EQ(shown.pixel(370, 110), blue) << "c moved by (40, 25)";
        // a's handles: one at each corner and edge middle of (100, 85)-(210, 145).
        EXPECT_NE(shown.pixel(100, 85), red);
        // The layer's own pixels end at (209, 144), so anything but the page's colour here has to
        // be part of a handle.
        EXPECT_NE(shown.pixel(210, 145), page);
        EXPECT_EQ(shown, rig.client());
        rig.ws->Detach();
    }
    paintwell::mGDIPlus::StopGdiPlus();
}

// A second window taking the mouse half way through a resize on the widget
// host ends it as a release where it started; the next press works.
TEST(WorkSpaceGestures, AResizeEndsWhenAnotherWidgetTakesTheMouse)
{
    testsupport::ScopedWidgetApp app;
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    {
        MessageDriver driver;
        auto host = pw::window::WidgetHost::create("PictureBox", kClient);
        // Exists only to take the mouse; no work space is attached to it.
        auto other = pw::window::WidgetHost::create("PictureBox", QSize(100, 100));
        host->show();
        other->show();
        QCoreApplication::processEvents();
        Rig rig;
        rig.build(static_cast<int32_t>(host->handle()));
        auto& w = *host;
        for (const Step& s : {press({200, 80}), release({200, 80})}) playOnWidget(w, driver, s);
        ASSERT_EQ(rig.ws->FirstSelect(), rig.b);
        const QPoint right(260, 90);  // b's right handle
        for (const Step& s : {press(right), moveHeld(right + QPoint(30, 0))}) playOnWidget(w, driver, s);
        // The resize has to be under way before the mouse is taken: action 3, with the handles
        // gone until it ends.
        ASSERT_EQ(rig.ws->Action(), 3);
        ASSERT_EQ(rig.b->Handles()->Count(), 0);
        rig.listener.clear();
        // Takes the mouse with b pulled 30 to the right and the button still down. The resize has
        // to end right here, without waiting for a release.
        pw::window::HostWindow::setCapture(other->handle());
        EXPECT_EQ(rig.ws->Action(), 0);
        // A resize that ends this way reports zeros throughout, where a completed one gives the
        // old and new sizes.
        EXPECT_EQ(rig.listener.lines({"AfterUserSize"}), QStringList{"AfterUserSize(Object, 0, 0, 0, 0, 0, 0)"});
        EXPECT_GT(rig.b->Handles()->Count(), 0);
        EXPECT_EQ(rig.b->Rect().Right, 260);
        // The live window has to be repainted as well, not just the layer's rectangle put back.
        EXPECT_EQ(grabClient(*host, QSize(rig.ws->WorkArea()->MinH(), rig.ws->WorkArea()->MinV())), rig.client());
        pw::window::HostWindow::releaseCapture();
        // Lets go of the button the driver still marks as held; the ended resize must not react to
        // it.
        playOnWidget(w, driver, release(right + QPoint(30, 0)));
        for (const Step& s : {press(right), moveHeld(right + QPoint(20, 0)), release(right + QPoint(20, 0))})
            playOnWidget(w, driver, s);
        // 260 + 20, so the new resize starts from the restored edge and not from the 290 reached
        // before the mouse was lost.
        EXPECT_EQ(rig.b->Rect().Right, 280) << "the next press resizes";
        rig.ws->Detach();
    }
    paintwell::mGDIPlus::StopGdiPlus();
}

}  // namespace
