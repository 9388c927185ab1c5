// The work space's relays against a small test work space over a real work
// area on a fake host, real layers and real surfaces.

#include "FakeOleArgs.h"
#include "FakeWorkSpace.h"
#include "MessageDriver.h"
#include "RecordingListener.h"

#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/AlignGuides.h"
#include "layerdeck/workspace/WorkSpaceRelays.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/window/FakeHost.h"

#include <gtest/gtest.h>

using namespace pw::window;
using layerdeck::qoLayer;
using layerdeck::qoWorkArea;
using layerdeck::WorkSpaceRelays;
using pw::Ref;
using testsupport::MessageDriver;
using testsupport::RecordingListener;

namespace {

// LayoutArea fills with the first colour and guides are drawn in the second, so a single pixel
// tells whether a guide is there.
const QRgb kBack = qRgb(200, 200, 200);
const QRgb kGuide = qRgb(65, 105, 225);

// Records what reaches a layer; may change KeyAscii.
class RecordingSinker : public layerdeck::ILayerEventSinker {
public:
    QStringList calls;
    // A negative value leaves the key code as it came; zero or more replaces it.
    int16_t keyAsciiAnswer = -1;
    void KeyDown(const Ref<qoLayer>&, int16_t k, int16_t s) override
    {
        calls << QString("KeyDown(%1,%2)").arg(k).arg(s);
    }
    void KeyUp(const Ref<qoLayer>&, int16_t k, int16_t s) override { calls << QString("KeyUp(%1,%2)").arg(k).arg(s); }
    void KeyPress(const Ref<qoLayer>&, int16_t& k) override
    {
        // Noted before the code is replaced, so calls shows what arrived and not the answer.
        calls << QString("KeyPress(%1)").arg(k);
        if (keyAsciiAnswer >= 0) k = keyAsciiAnswer;
    }
    // The empty methods leave no trace in calls. Tests that compare the whole list count on this,
    // because a mouse move made only as preparation must not add to it.
    void MouseDown(const Ref<qoLayer>&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseMove(const Ref<qoLayer>&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseUp(const Ref<qoLayer>&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseEnter(const Ref<qoLayer>&, const Ref<qoLayer>&) override {}
    void MouseHover(const Ref<qoLayer>&, int16_t b, int16_t s, int32_t x, int32_t y) override
    {
        calls << QString("MouseHover(%1,%2,%3,%4)").arg(b).arg(s).arg(x).arg(y);
    }
    void MouseLeave(const Ref<qoLayer>&) override { calls << "MouseLeave"; }
    void ReturnClick(const Ref<qoLayer>&) override { calls << "ReturnClick"; }
    void Click(const Ref<qoLayer>&) override { calls << "Click"; }
    void DblClick(const Ref<qoLayer>&, int32_t x, int32_t y) override
    {
        calls << QString("DblClick(%1,%2)").arg(x).arg(y);
    }
    void GotFocus(const Ref<qoLayer>&, const Ref<qoLayer>&) override {}
    void LostFocus(const Ref<qoLayer>&) override {}
    void Draw(const Ref<qoLayer>&, const Ref<paintwell::cGDIGraphics>&, const Ref<paintwell::cGraphics>&) override {}
    void MouseWheel(const Ref<qoLayer>&, bool t) override { calls << QString("MouseWheel(%1)").arg(t); }
    void BeforeDrag(const Ref<qoLayer>&, bool&) override {}
    void AfterDrag(const Ref<qoLayer>&, int32_t, int32_t) override {}
    void StartDrag(const Ref<qoLayer>&) override {}
    void DragOver(const Ref<qoLayer>&, bool&) override {}
    void Draging(const Ref<qoLayer>&, int32_t, int32_t) override {}
    void DragDrop(const Ref<qoLayer>&, bool&) override {}
    void BeforeLayout(const Ref<qoLayer>&, const Ref<paintwell::cGDIGraphics>&, const Ref<paintwell::cGraphics>&,
                      int32_t&) override
    {
    }
};

// A work space of the least the relays need: a real work area on a fake
// host, a root layer and a back buffer that "laying out" fills and shows.
class TestWorkSpace : public layerdeck::IRelayWorkSpace {
public:
    // The order counts: the buffer takes its size from the area, which has to be attached first,
    // and the relays listen last, so nothing raised during the setup reaches them.
    TestWorkSpace()
    {
        bool canDrag = false;
        area->Attach(static_cast<int32_t>(host->handle()), 1024, 768, 1, 1, true, canDrag);
        buffer = std::make_shared<pw::gfx::Surface>(QImage(area->MinH(), area->MinV(), QImage::Format_RGB32));
        LayoutArea();
        relays.listen(*area);
    }
    Ref<pw::Object> Hold() override { return {}; }  // the test holds it
    Ref<qoLayer> FirstSelect() override { return first; }
    Ref<qoLayer> FirstSelectParent() override { return firstParent; }
    Ref<qoLayer> MouseLayer() override { return mouse; }
    void ClearMouseLayer() override { mouse = nullptr; }
    qoWorkArea& WorkArea() override { return *area; }
    pw::gfx::SurfacePtr BackBuffer() override { return buffer; }
    bool AutoPaint() override { return true; }
    // Fills the buffer and the window alike with the plain colour. It draws no layers, so whatever
    // else a test finds in the window was put there by the relays, and a new layout wipes it.
    void LayoutArea() override
    {
        calls << "LayoutArea";
        buffer->pixels()->fill(kBack);
        auto p = host->surface()->pixels();
        p->fill(kBack);
    }
    void OutputAroundAnimations(const QImage&, const QRect&) override { calls << "OutputAroundAnimations"; }
    bool RedrawsOnLeave(const Ref<qoLayer>&) override { return redrawsOnLeave; }
    void RequestRedraw(const Ref<qoLayer>& l) override { calls << "RequestRedraw(" + l->Name() + ")"; }
    void FlushRedraws() override { calls << "FlushRedraws"; }
    // The arguments go on by reference, so what a listener writes into them comes back to the
    // relay.
    void RaiseEvent(const QString& event, pw::Args& args) override { events.raise(event, args); }

    // A layer selected under the root, as the work space marks it.
    void select(const Ref<qoLayer>& layer)
    {
        layer->LetSelectedFlag(true);
        root->Children()->SelectedLayers()->AddItem(layer);
        // Later calls add to the selection but leave the first layer as it is.
        if (!first) first = layer;
        firstParent = root;
    }
    QRgb shown(int x, int y)
    {
        QRgb px = 0;
        host->surface()->pixel(x, y, px);
        // The alpha byte of the host's pixels carries no meaning here, while qRgb sets it to 255;
        // forcing it makes the colours comparable.
        return px | 0xFF000000;
    }

    MessageDriver driver;
    std::shared_ptr<FakeHost> host = FakeHost::create("PictureBox", QSize(500, 400));
    Ref<qoWorkArea> area = pw::makeRef<qoWorkArea>();
    pw::gfx::SurfacePtr buffer;
    Ref<qoLayer> root = layerdecktest::makeRoot();
    Ref<qoLayer> first, firstParent, mouse;
    bool redrawsOnLeave = false;
    QStringList calls;
    pw::EventSource events{&WorkSpaceRelays::eventTable()};
    RecordingListener listener{events};
    // Declared last, so the area, the buffer and the listener exist before the relays are made,
    // and the relays are destroyed before any of them.
    WorkSpaceRelays relays{*this};
};

}  // namespace

// The flags are single bits and can add up: 1, 2, 4 and 8 for equal lefts, tops, rights and
// bottoms, 16 to 128 for an edge of one rectangle meeting the opposite edge of the other.
TEST(WorkSpaceRelays, EdgeFlagsTable)
{
    using paintwell::RECT;
    struct Case {
        RECT moved, other;
        int32_t flags;
    };
    // Rectangles are left, top, right, bottom. In the first row the lefts are both 0 and the
    // rights both 10, while tops and bottoms differ, which gives 1 + 4 = 5. A rectangle lying
    // inside another shares no edge and gives 0.
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 20, 10, 30}, 1 | 4},  // equal lefts and rights
        {{0, 0, 10, 10}, {20, 0, 30, 10}, 2 | 8},  // equal tops and bottoms
        {{10, 0, 20, 5}, {0, 40, 10, 50}, 16},     // moved left on the other's right
        {{0, 0, 10, 5}, {10, 40, 20, 50}, 32},     // other's left on the moved right
        {{0, 10, 5, 20}, {40, 0, 50, 10}, 64},     // moved top on the other's bottom
        {{0, 0, 5, 10}, {40, 10, 50, 20}, 128},    // other's top on the moved bottom
        {{0, 0, 10, 10}, {3, 3, 7, 7}, 0},        {{0, 0, 10, 10}, {0, 0, 10, 10}, 1 | 2 | 4 | 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layerdeck::EdgeAlignFlags(c.moved, c.other), c.flags)
            << c.moved.Left << "," << c.moved.Top << " vs " << c.other.Left << "," << c.other.Top;
}

TEST(WorkSpaceRelays, GuidesAreOnePixelLinesSpanningBothRectangles)
{
    QImage p(60, 60, QImage::Format_RGB32);
    p.fill(kBack);
    // Flag 1 asks for the line along the equal lefts at x 10. It runs from the smaller top, 10, to
    // the larger bottom, 50, which is itself excluded, so y 49 is the last row drawn.
    layerdeck::DrawAlignGuides(p, {10, 10, 20, 20}, {10, 40, 30, 50}, 1);
    EXPECT_EQ(p.pixel(10, 10), kGuide);
    EXPECT_EQ(p.pixel(10, 49), kGuide);
    EXPECT_EQ(p.pixel(10, 50), kBack);  // the bottom is outside
    EXPECT_EQ(p.pixel(11, 30), kBack);
    EXPECT_EQ(p.pixel(20, 30), kBack);  // no right-edge guide for bit 1
}

// With nothing selected there is nothing to offset, so the listener is not even asked; 37 is the
// code of the left arrow.
TEST(WorkSpaceRelays, WithoutAFirstSelectedLayerAKeyDownRaisesOnlyKeyDown)
{
    TestWorkSpace ws;
    ws.driver.keyDown(*ws.host, VK_LEFT);
    EXPECT_EQ(ws.listener.lines(), (QStringList{"KeyDown(37, 0)"}));
}

// Two ways to move nothing: the listener leaves both offsets alone, or it sets one and cancels as
// well. The cancel must win over the offset of 5.
TEST(WorkSpaceRelays, NoOffsetOrACancelMovesNothing)
{
    for (bool cancel : {false, true}) {
        TestWorkSpace ws;
        auto a = ws.root->AppendChild("a", 10, 10, 20, 20);
        ws.select(a);
        ws.listener.answer([cancel](const QString& e, pw::Args& args) {
            if (e == "BeforeOffsetLysByKeyDown" && cancel) {
                args[2] = int32_t(5);
                args[4] = true;
            }
        });
        ws.driver.keyDown(*ws.host, VK_LEFT);
        // The question is asked and the ordinary KeyDown still follows, but no
        // AfterOffsetLysByKeyDown comes between them.
        EXPECT_EQ(ws.listener.names(), (QStringList{"BeforeOffsetLysByKeyDown", "KeyDown"}));
        EXPECT_EQ(a->Rect().Left, 10);
        EXPECT_FALSE(ws.relays.keysMoved());
    }
}

// Guides compare the moved layer with its siblings. Without any there is nothing to line up with,
// though the move itself is carried out and reported.
TEST(WorkSpaceRelays, TheOnlyChildMovesWithNoGuides)
{
    TestWorkSpace ws;
    auto a = ws.root->AppendChild("a", 10, 10, 20, 20);
    ws.select(a);
    ws.listener.answer([](const QString& e, pw::Args& args) {
        // Argument 3 is the vertical offset, so the top goes from 10 to 13 and the event reports 0
        // and 3.
        if (e == "BeforeOffsetLysByKeyDown") args[3] = int32_t(3);
    });
    ws.driver.keyDown(*ws.host, VK_DOWN);
    EXPECT_EQ(a->Rect().Top, 13);
    EXPECT_EQ(ws.listener.lines({"AfterOffsetLysByKeyDown"}), (QStringList{"AfterOffsetLysByKeyDown(40, 0, 0, 3)"}));
    // The scanned square contains the layer's old and new place, and since the layout paints no
    // layers, every pixel in it must still be the background.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(ws.shown(x, y), kBack) << x << "," << y;
}

// The layer a spans 10 to 30 and moves by 10, so its right edge lands on 40, the left of b. That
// one match must show as a line at x 40 from a's top at 10 down to b's bottom at 120, and stay
// until a key-up without modifiers.
TEST(WorkSpaceRelays, AShiftedKeyMoveShowsGuidesUntilTheKeyUpWithoutModifiers)
{
    TestWorkSpace ws;
    auto a = ws.root->AppendChild("a", 10, 10, 20, 20);
    auto b = ws.root->AppendChild("b", 40, 100, 20, 20);  // its left will equal a's moved right
    auto c = ws.root->AppendChild("c", 300, 300, 5, 5);   // lines up with nothing
    auto sinker = pw::makeRef<RecordingSinker>();
    a->SetEventSinker(sinker);
    ws.select(a);
    ws.listener.answer([](const QString& e, pw::Args& args) {
        // Only the right arrow with Shift gets an offset. The press of Shift itself is also a
        // key-down with a layer selected, and without the test on the key it would move a too.
        if (e == "BeforeOffsetLysByKeyDown" && args[0].toLong() == VK_RIGHT && args[1].toLong() == 1)
            args[2] = int32_t(10);
    });
    // Kept to show that the guides are drawn on the way to the window and not into the back
    // buffer.
    QImage before = ws.buffer->image();

    ws.driver.keyDown(*ws.host, VK_SHIFT);
    ws.driver.keyDown(*ws.host, VK_RIGHT);

    EXPECT_EQ(a->Rect().Left, 20);
    EXPECT_EQ(b->Rect().Left, 40);
    EXPECT_TRUE(ws.relays.keysMoved());
    EXPECT_EQ(ws.shown(40, 50), kGuide);  // a's right edge, from a's top to b's bottom
    EXPECT_EQ(ws.shown(40, 10), kGuide);
    EXPECT_EQ(ws.shown(40, 119), kGuide);
    EXPECT_EQ(ws.shown(41, 50), kBack);
    EXPECT_EQ(ws.buffer->image(), before);  // the back buffer stays as laid out
    EXPECT_TRUE(sinker->calls.contains("KeyDown(39,1)"));
    // The offset is done and reported before the KeyDown of the same key, so a KeyDown handler
    // already finds the layer in its new place. Shift's own press has a KeyDown and no offset.
    EXPECT_EQ(ws.listener.lines({"AfterOffsetLysByKeyDown", "KeyDown"}),
              (QStringList{"KeyDown(16, 1)", "AfterOffsetLysByKeyDown(39, 1, 10, 0)", "KeyDown(39, 1)"}));

    ws.driver.keyUp(*ws.host, VK_RIGHT);  // Shift still held: guides stay
    EXPECT_EQ(ws.shown(40, 50), kGuide);
    ws.driver.keyUp(*ws.host, VK_SHIFT);  // KeyUp with Shift 0
    EXPECT_EQ(ws.shown(40, 50), kBack);
    EXPECT_FALSE(ws.relays.keysMoved());
    (void)c;
}

// The redraws are flushed even when no layer has to be told of the leave.
TEST(WorkSpaceRelays, ALeaveWithNoMouseLayerRaisesOnlyMouseLeave)
{
    TestWorkSpace ws;
    // The mouse has to be inside before it can leave; the events of that move are then dropped
    // from the listener.
    ws.driver.move(*ws.host, QPoint(5, 5));
    ws.listener.clear();
    ws.driver.leave(*ws.host);
    EXPECT_EQ(ws.listener.names(), (QStringList{"MouseLeave"}));
    EXPECT_EQ(ws.calls.back(), "FlushRedraws");
}

// On a leave the layer's own event comes before the general one, its track state is reset, and its
// redraw is requested before the flush. Flushing first would leave that request waiting.
TEST(WorkSpaceRelays, ALeaveTellsTheMouseLayerAndAsksForItsRedraw)
{
    TestWorkSpace ws;
    auto a = ws.root->AppendChild("a", 10, 10, 20, 20);
    auto sinker = pw::makeRef<RecordingSinker>();
    a->SetEventSinker(sinker);
    a->LetOnTrackState(true);
    ws.mouse = a;
    ws.redrawsOnLeave = true;
    ws.driver.move(*ws.host, QPoint(5, 5));
    ws.listener.clear();
    ws.driver.leave(*ws.host);
    EXPECT_EQ(ws.listener.names(), (QStringList{"MouseLeave2", "MouseLeave"}));
    EXPECT_FALSE(a->OnTrackState());
    EXPECT_EQ(sinker->calls, (QStringList{"MouseLeave"}));
    // Only the last two calls are compared, because building the work space and moving the mouse
    // may have logged others before them.
    EXPECT_EQ(ws.calls.mid(ws.calls.size() - 2), (QStringList{"RequestRedraw(a)", "FlushRedraws"}));
    // The relay has cleared the mouse layer, so a second leave would find no layer to tell.
    EXPECT_TRUE(ws.mouse.isNothing());
}

// The layer stands at (90, 2). A double click at (95, 5) therefore reaches it as (5, 3) and a
// hover at (100, 7) as (10, 5), while the work space's own listener keeps the window's
// coordinates.
TEST(WorkSpaceRelays, PointsReachTheLayerInItsOwnCoordinates)
{
    TestWorkSpace ws;
    auto a = ws.root->AppendChild("a", 90, 2, 50, 50);
    auto sinker = pw::makeRef<RecordingSinker>();
    a->SetEventSinker(sinker);
    ws.mouse = a;
    ws.driver.doubleClick(*ws.host, MessageDriver::Button::Left, QPoint(95, 5));
    ws.driver.rest(400);  // no hover was asked for: no move came
    // Sent by hand, since without a move the host raises no hover of its own.
    ws.host->sendMessage(WM_MOUSEHOVER, 0, makeLong(100, 7));
    EXPECT_TRUE(sinker->calls.contains("DblClick(5,3)"));
    EXPECT_TRUE(sinker->calls.contains("MouseHover(0,0,10,5)"));
    EXPECT_EQ(ws.listener.lines({"DblClick"}), (QStringList{"DblClick(95, 5)"}));
}

// The layer is asked first. Its answer, 'b' or 98, is what the listener sees in place of 'a' or
// 97, and also what the window finally receives.
TEST(WorkSpaceRelays, AKeyAsciiChangedByTheLayerReachesTheListenerAndTheWindow)
{
    TestWorkSpace ws;
    auto a = ws.root->AppendChild("a", 10, 10, 20, 20);
    auto sinker = pw::makeRef<RecordingSinker>();
    sinker->keyAsciiAnswer = 'b';
    a->SetEventSinker(sinker);
    ws.select(a);
    // Drops earlier messages, so that exactly one, the character, can be counted below.
    ws.host->clearReceived();
    ws.driver.character(*ws.host, "a");
    EXPECT_EQ(ws.listener.lines({"KeyPress"}), (QStringList{"KeyPress(98)"}));
    ASSERT_EQ(ws.host->received().size(), 1u);
    EXPECT_EQ(ws.host->received()[0].wParam, 'b');
}

// --- OLE relays ------------------------------------------------------------------

namespace {

// Raises one of the collection's drag events as the host's drop target would.
void fireOle(layerdecktest::FakeCollection& collection, layerdecktest::FakeDragArgs& e, const char* event)
{
    // The answers travel back through the object in the second argument, which is why the tests
    // look at the fields of e after the call.
    pw::Args args{pw::Variant(pw::Ref<pw::Object>(&collection)), pw::Variant(pw::Ref<pw::Object>(&e))};
    collection.eventSource().raise(QString::fromLatin1(event), args);
}

}  // namespace

TEST(WorkSpaceRelays, OleDragEventsReachTheWorkSpacesListeners)
{
    TestWorkSpace ws;
    auto collection = pw::makeRef<layerdecktest::FakeCollection>();
    ws.area->SetExtendEventSinker(collection);
    auto e = pw::makeRef<layerdecktest::FakeDragArgs>();
    e->x = 10.5f;
    e->y = 11.5f;
    // Written down inside the handler before it changes anything, because the arguments are
    // altered in place.
    QStringList seen;  // as raised, before the listener's answers
    ws.listener.answer([&seen](const QString& event, pw::Args& args) {
        seen << RecordingListener::line({event, 0, args});
        // The effect is an answer and must reach e; the point is not, so the 77 has to be lost and
        // e keeps 10.5.
        if (event == "OLEDragOver") {
            args[1] = int32_t(0);   // refused
            args[4] = int32_t(77);  // stays with the work space
        }
    });
    fireOle(*collection, *e, "OLEDragOver");
    // The point (10.5, 11.5) arrives as (10, 12): halves go to the even neighbour. The drop below
    // shows an effect of 0, because the refusal was stored in e, and it has no seventh argument.
    EXPECT_EQ(seen, (QStringList{"OLEDragOver(Object, 1, 1, 2, 10, 12, 2)"}));
    EXPECT_EQ(e->effect, 0);
    EXPECT_EQ(e->x, 10.5f);
    fireOle(*collection, *e, "OLEDragDrop");
    EXPECT_EQ(seen.last(), "OLEDragDrop(Object, 0, 1, 2, 10, 12)");
}

TEST(WorkSpaceRelays, DropPointsAreRoundedHalfToEven)
{
    struct Case {
        double x, y;
        int32_t wantX, wantY;
    };
    // Halves go to the even neighbour on both sides of zero: 2.5 becomes 2, 3.5 becomes 4 and -1.5
    // becomes -2. The last two rows make sure that other values round normally.
    const Case cases[] = {{0.5, 1.5, 0, 2}, {2.5, 3.5, 2, 4}, {-0.5, -1.5, 0, -2}, {7.49, 7.51, 7, 8}, {5, 6, 5, 6}};
    for (const auto& c : cases) {
        TestWorkSpace ws;
        for (const char* event : {"OLEDragOver", "OLEDragDrop"}) {
            pw::Args args{pw::Variant(), int32_t(1), int32_t(1), int32_t(0), float(c.x), float(c.y), int32_t(0)};
            // A drop has the same arguments as a drag-over except the last one, so it is taken
            // off.
            if (QLatin1String(event) == QLatin1String("OLEDragDrop")) args.pop_back();
            pw::Args seen;
            ws.listener.answer([&](const QString&, pw::Args& a) {
                seen = a;
                // Values that no case expects, so a point written back by mistake cannot go
                // unnoticed.
                a[4] = int32_t(-1);
                a[5] = int32_t(-1);
                a[3] = int32_t(4);  // Shift is an answer and comes back
            });
            ASSERT_TRUE(ws.relays.relay(QString::fromLatin1(event), args));
            ASSERT_EQ(seen.size(), args.size()) << event;
            EXPECT_EQ(seen[4].type(), pw::vt::Long);
            EXPECT_EQ(seen[4].toLong(), c.wantX) << event << " " << c.x;
            EXPECT_EQ(seen[5].toLong(), c.wantY) << event << " " << c.y;
            // Compared with the same float and not with the double, since 7.49 has no exact float
            // value.
            EXPECT_EQ(args[4].toDouble(), float(c.x)) << event;  // not written back
            EXPECT_EQ(args[5].toDouble(), float(c.y)) << event;
            EXPECT_EQ(args[3].toLong(), 4) << event;
        }
    }
}

// The other four OLE events pass their argument list itself: every answer flows back.
TEST(WorkSpaceRelays, TheOtherOleEventsPassTheirAnswersBack)
{
    TestWorkSpace ws;
    auto collection = pw::makeRef<layerdecktest::FakeCollection>();
    ws.area->SetExtendEventSinker(collection);
    auto e = pw::makeRef<layerdecktest::FakeDragArgs>();
    auto replacement = pw::makeRef<layerdecktest::FakeDragArgs>();
    ws.listener.answer([&](const QString& event, pw::Args& args) {
        // This event offers an object and a format, and both may be exchanged by the listener.
        if (event == "OLESetData") {
            args[0] = pw::Variant(pw::Ref<pw::Object>(replacement));
            args[1] = int32_t(15);
        } else {
            // The effect is the first argument of OLECompleteDrag and OLEGiveFeedback, but the
            // second one of OLEStartDrag.
            args[event == "OLEStartDrag" ? 1 : 0] = int32_t(5);
            if (event == "OLEGiveFeedback") args[1] = false;
        }
    });
    fireOle(*collection, *e, "OLECompleteDrag");
    EXPECT_EQ(e->effect, 5);
    // Put back to 1, so that the 5 expected next can only come from OLEGiveFeedback and is not
    // left over from the event before.
    e->effect = 1;
    fireOle(*collection, *e, "OLEGiveFeedback");
    EXPECT_EQ(e->effect, 5);
    EXPECT_FALSE(e->cursors);
    fireOle(*collection, *e, "OLEStartDrag");
    EXPECT_EQ(e->allowed, 5);
    fireOle(*collection, *e, "OLESetData");
    // Compares identity: e must now hold the very object the listener put in, not its earlier one.
    EXPECT_EQ(e->data.get(), static_cast<pw::Object*>(replacement.get()));
    EXPECT_EQ(e->format, 15);
    EXPECT_EQ(ws.listener.names(),
              (QStringList{"OLECompleteDrag", "OLEGiveFeedback", "OLEStartDrag", "OLESetData"}));
}
