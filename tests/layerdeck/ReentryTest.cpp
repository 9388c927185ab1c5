// Handlers that release, detach or destroy what raised them, or remove the
// layer an event is about: the work space, its relays and the work area go
// on with nothing freed under them, and leave nothing behind (no handle, no
// registry entry, no drawing of a removed layer).

#include "DrawingFixture.h"
#include "GuiApp.h"
#include "MessageDriver.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/graphics/HandleTable.h"
#include "platform/window/FakeHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

using namespace pw::window;
using layerdeck::qoLayer;
using layerdeck::qoWorkArea;
using layerdeck::qoWorkSpace;
using pw::Ref;
using testsupport::MessageDriver;

namespace {

// Builds a work space or work area on a fake host window, lets an event handler cut it loose in
// the middle of that event, and then checks what is left. A scene or a listener supplies the
// destructive act, and window messages, a resize or Attach itself raises the event. Weak
// references show whether an object is gone, and live handle counts taken before and after show
// whether something of the window was kept.
constexpr int32_t kPageColor = 0xEEEEEE, kBoxColor = 0x0000FF, kTrackColor = 0xFF0000;

size_t liveHandleCount() { return pw::gfx::HandleTable::instance().liveCount(); }

// A layer's sinker that runs the case's action from one of its events and
// counts the layouts of its layer.
class ActingSinker : public layerdecktest::CallbackSinker {
public:
    std::function<void()> onClick, onKeyPress, onMouseLeave;
    // Set back to 0 when the layer is removed, so a later non-zero value means that a layer no
    // longer in the tree was laid out.
    int laidOut = 0;
    ActingSinker()
    {
        beforeLayout = [this](const LayerRef&) { ++laidOut; };
    }
    void Click(const LayerRef&) override { run(onClick); }
    void KeyPress(const LayerRef&, int16_t&) override { run(onKeyPress); }
    void MouseLeave(const LayerRef&) override { run(onMouseLeave); }

private:
    // The function is taken by reference, so it has to survive its own call. It does even when the
    // action frees the work space, because the scene holds the sinker in a Ref of its own. An
    // event with no action set is skipped, since calling an empty std::function would throw.
    static void run(const std::function<void()>& f)
    {
        if (f) f();
    }
};

enum class ReentryAct { Release, Detach, RemoveLayer };

const char* actName(ReentryAct a)
{
    return a == ReentryAct::Release  ? "releases the work space"
           : a == ReentryAct::Detach ? "detaches it"
                                     : "removes the layer";
}

// A work space on a fake host, held only by `ws`: a page and a box with
// drawing for its track state, the box under the mouse and first selected.
struct ReentryScene {
    MessageDriver driver;
    std::shared_ptr<FakeHost> host = FakeHost::create("PictureBox", QSize(400, 300));
    size_t handlesBefore = 0;
    Ref<qoWorkSpace> ws = pw::makeRef<qoWorkSpace>();
    // Must be declared after ws, because members are initialised in declaration order and this one
    // reads ws.
    pw::WeakRef<qoWorkSpace> weak{ws.get()};
    Ref<qoLayer> box;
    Ref<ActingSinker> sinker = pw::makeRef<ActingSinker>();
    // Keeps the area object alive beyond its work space, so that check can still read its attached
    // state after a release.
    Ref<qoWorkArea> area;

    ReentryScene()
    {
        auto root = ws->Layer();
        root->AppendChild3("page", 0, 0, 1024, 768)->Macros()->DrawBackGround(0, 0, -1, -1, kPageColor);
        box = root->AppendChild3("box", 50, 50, 100, 80);
        box->Macros()->DrawBackGround(0, 0, -1, -1, kBoxColor);
        box->Macros(layerdeck::qoMAWMouseTrack)->DrawBackGround(0, 0, -1, -1, kTrackColor);
        box->SetEventSinker(sinker);
        // Taken once the window and the layers exist but before Attach, so a difference at the end
        // is something that Attach or a later event left behind.
        handlesBefore = liveHandleCount();
        ws->Attach(static_cast<int32_t>(host->handle()));
        area = ws->WorkArea();
        box->LetOnTrack(true);
        ws->Layout();
        ws->SetMouseLayer(box);
        // A key message carries no position, so the box has to be selected for the KeyPress case
        // to reach it.
        ws->SelectLayer(box, false);
    }

    // Returns a closure that points at the scene and holds no reference to the work space, so
    // storing it in the work space's own listeners makes no cycle. The scene must outlive it.
    std::function<void()> action(ReentryAct a)
    {
        return [this, a] {
            if (a == ReentryAct::Release) {
                ws = nullptr;
            } else if (auto held = weak.lock()) {
                if (a == ReentryAct::Detach) {
                    held->Detach();
                } else {
                    // The scene's box reference keeps the layer object alive after this, so a
                    // stray layout would show up in the count instead of touching freed memory.
                    held->Layer()->Children()->Remove(pw::Variant(QStringLiteral("box")));
                    sinker->laidOut = 0;
                }
            }
        };
    }

    // What every case leaves: released or detached, nothing of the window
    // kept; or a removed layer never laid out again.
    void check(ReentryAct a)
    {
        if (a == ReentryAct::Release) {
            EXPECT_FALSE(weak.lock()) << "the work space outlived its last reference";
        } else if (a == ReentryAct::Detach) {
            EXPECT_FALSE(ws->WorkArea());
            EXPECT_EQ(ws->hDc(), 0);
        } else {
            EXPECT_EQ(sinker->laidOut, 0) << "the removed layer was drawn again";
        }
        // Removing a layer leaves the work space attached, so the window checks below apply to the
        // other two acts.
        if (a != ReentryAct::RemoveLayer) {
            EXPECT_FALSE(area->state().attached);
            EXPECT_TRUE(qoWorkArea::WorkAreaOfWindow(static_cast<int32_t>(host->handle())).isNothing());
            EXPECT_FALSE(host->hasProp("IsQoWorkArea"));
            // The scene's own references go first, so they cannot hold back a handle that the
            // count would then report.
            box = nullptr;
            area = nullptr;
            EXPECT_EQ(liveHandleCount(), handlesBefore) << "a handle of the window was kept";
        }
    }
};

class ReentryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus()); }
    void TearDown() override { paintwell::mGDIPlus::StopGdiPlus(); }
    testsupport::ScopedGuiApp app;
};

}  // namespace

TEST_F(ReentryTest, AHandlerOfARelayedEventMayReleaseOrDetachTheWorkSpaceOrRemoveTheLayer)
{
    struct Trigger {
        const char* what;
        std::function<void(ReentryScene&, std::function<void()>)> arm;
        std::function<void(ReentryScene&)> provoke;
    };
    // (60, 60) lies in the box, which covers 50 to 149 across and 50 to 129 down, so the mouse
    // cases hit the box and not the page beneath.
    const Trigger triggers[] = {
        {"the layer's Click", [](ReentryScene& s, auto act) { s.sinker->onClick = act; },
         [](ReentryScene& s) { s.driver.click(*s.host, MessageDriver::Button::Left, QPoint(60, 60)); }},
        {"the layer's KeyPress", [](ReentryScene& s, auto act) { s.sinker->onKeyPress = act; },
         [](ReentryScene& s) { s.driver.character(*s.host, QStringLiteral("a")); }},
        {"the layer's MouseLeave", [](ReentryScene& s, auto act) { s.sinker->onMouseLeave = act; },
         [](ReentryScene& s) {
             s.driver.move(*s.host, QPoint(60, 60));
             s.driver.leave(*s.host);
         }},
        {"a MouseLeave2 listener",
         [](ReentryScene& s, auto act) {
             // This listener lives in the event source of the work space it may release, so the
             // source can lose its owner while it is still raising the event.
             s.ws->eventSource().connect([act](const QString& event, pw::Args&) {
                 if (event == "MouseLeave2") act();
             });
         },
         [](ReentryScene& s) {
             s.driver.move(*s.host, QPoint(60, 60));
             s.driver.leave(*s.host);
         }},
    };
    for (const Trigger& t : triggers)
        for (ReentryAct a : {ReentryAct::Release, ReentryAct::Detach, ReentryAct::RemoveLayer}) {
            SCOPED_TRACE(std::string(t.what) + " " + actName(a));
            ReentryScene s;
            t.arm(s, s.action(a));
            t.provoke(s);
            s.check(a);
        }
}

// Detaching or releasing from the events of Attach's own layout.
TEST_F(ReentryTest, AWorkSpaceDetachedOrReleasedDuringItsAttachLetsEverythingGo)
{
    for (const char* event : {"BeforeLayout", "Layout"})
        for (ReentryAct a : {ReentryAct::Release, ReentryAct::Detach}) {
            SCOPED_TRACE(std::string(event) + " " + actName(a));
            MessageDriver driver;
            auto host = FakeHost::create("PictureBox", QSize(400, 300));
            const size_t before = liveHandleCount();
            Ref<qoWorkSpace> ws = pw::makeRef<qoWorkSpace>();
            pw::WeakRef<qoWorkSpace> weak(ws.get());
            Ref<qoWorkArea> area;
            bool acted = false;
            // The captures are references: a copy of ws in the listener would keep the work space
            // alive through its own event source.
            ws->eventSource().connect([&](const QString& e, pw::Args&) {
                // Events of another name return before std::exchange runs, so acted turns true at
                // the first match. Later matches find it true and return, which keeps the act to
                // one time.
                if (e != event || std::exchange(acted, true)) return;
                auto held = weak.lock();
                // Fetched here because the work space no longer gives out its area once it is
                // detached or gone.
                area = held->WorkArea();
                if (a == ReentryAct::Release)
                    ws = nullptr;
                else
                    held->Detach();
            });
            qoWorkSpace* unheld = ws.get();  // the handler's release is the last
            unheld->Attach(static_cast<int32_t>(host->handle()));
            EXPECT_TRUE(acted);
            if (auto left = weak.lock()) {
                EXPECT_NE(a, ReentryAct::Release) << "the work space outlived its last reference";
                EXPECT_FALSE(left->WorkArea());
                EXPECT_EQ(left->hDc(), 0);
                EXPECT_EQ(left->hWnd(), 0);
            }
            ASSERT_TRUE(area);
            EXPECT_FALSE(area->state().attached);
            EXPECT_EQ(area->MinH(), 0);
            EXPECT_TRUE(qoWorkArea::WorkAreaOfWindow(static_cast<int32_t>(host->handle())).isNothing());
            area = nullptr;
            ws = nullptr;
            EXPECT_EQ(liveHandleCount(), before) << "a handle of the window was kept";
        }
}

// The work area's own layout events during Attach and a resize.
TEST(WorkAreaReentry, ADetachFromALayoutEventDetachesAtOnce)
{
    struct Case {
        const char* event;
        bool duringAttach;
    };
    const Case cases[] = {{"BeforeLayout", true},  {"AfterLayOut", true}, {"AreaInitial", true},
                          {"BeforeLayout", false}, {"Resize", false},     {"AfterLayOut", false}};
    for (const Case& c : cases)
        for (bool release : {false, true}) {
            SCOPED_TRACE(std::string(c.event) + (c.duringAttach ? " of Attach" : " of a resize") +
                         (release ? ", released too" : ""));
            MessageDriver driver;
            auto host = FakeHost::create("PictureBox", QSize(500, 400));
            const int32_t h = static_cast<int32_t>(host->handle());
            Ref<qoWorkArea> area = pw::makeRef<qoWorkArea>();
            const pw::WeakRef<qoWorkArea> weak(area.get());
            // False for the resize cases, so the same events raised by Attach pass by without the
            // act until the area is attached and armed is set.
            bool armed = c.duringAttach;
            int acted = 0, raised = 0;
            area->eventSource().connect([&](const QString& e, pw::Args&) {
                // Runs before the act, so the event that acts is not counted itself: acted is
                // still 0 then. From there on each event adds one, including one raised by Detach
                // inside this handler.
                if (acted) ++raised;
                // acted++ is reached only by a matching event while armed. The first finds 0 and
                // goes on; a second would find 1, return, and leave acted at 2, which the check
                // for 1 catches.
                if (!armed || e != c.event || acted++) return;
                // The temporary reference lasts for this statement, so with release set the next
                // line drops the last one held by the test. The listener touches nothing after
                // that.
                weak.lock()->Detach();
                if (release) area = nullptr;
            });
            bool canDrag = false;
            qoWorkArea* unheld = area.get();  // the handler's release is the last
            unheld->Attach(h, 1024, 768, 35, 35, true, canDrag);
            if (!c.duringAttach) {
                ASSERT_TRUE(area->state().attached);
                armed = true;
                host->resize(QSize(450, 350));
            }
            EXPECT_EQ(acted, 1);
            EXPECT_EQ(raised, 0) << "the detached area raised more events";
            EXPECT_EQ(weak.lock().isNothing(), release);
            if (auto left = weak.lock()) {
                EXPECT_FALSE(left->state().attached);
                EXPECT_EQ(left->MinH(), 0);
                EXPECT_EQ(left->hWnd(), 0);
            }
            EXPECT_TRUE(qoWorkArea::WorkAreaOfWindow(h).isNothing());
            EXPECT_FALSE(host->hasProp("IsQoWorkArea"));
            EXPECT_FALSE(host->barShown(SB_VERT));
            // Its subclass is gone: the window's messages raise nothing more.
            driver.click(*host, MessageDriver::Button::Left, QPoint(5, 5));
            host->resize(QSize(300, 200));
            EXPECT_EQ(raised, 0);
        }
}

TEST(WorkAreaReentry, AWindowDestroyedByAnAttachLayoutEventLeavesTheAreaDetached)
{
    MessageDriver driver;
    for (const char* event : {"BeforeLayout", "AfterLayOut", "AreaInitial"}) {
        SCOPED_TRACE(event);
        auto host = FakeHost::create("PictureBox", QSize(500, 400));
        const int32_t h = static_cast<int32_t>(host->handle());
        auto area = pw::makeRef<qoWorkArea>();
        area->eventSource().connect([&](const QString& e, pw::Args&) {
            if (e == event) host->destroy();
        });
        bool canDrag = false;
        area->Attach(h, 1024, 768, 35, 35, true, canDrag);
        EXPECT_FALSE(area->state().attached);
        EXPECT_EQ(area->hWnd(), 0);
        EXPECT_TRUE(qoWorkArea::WorkAreaOfWindow(h).isNothing());
    }
}

TEST_F(ReentryTest, AWindowDestroyedDuringTheWorkSpacesAttachLeavesItDetached)
{
    MessageDriver driver;
    auto host = FakeHost::create("PictureBox", QSize(400, 300));
    const int32_t h = static_cast<int32_t>(host->handle());
    // Includes the handle of the host window, hence the expected count of one less at the end.
    const size_t before = liveHandleCount();
    auto ws = pw::makeRef<qoWorkSpace>();
    ws->eventSource().connect([&](const QString& e, pw::Args&) {
        // The guard keeps a further BeforeLayout from destroying the window a second time.
        if (e == "BeforeLayout" && !host->destroyed()) host->destroy();
    });
    ws->Attach(h);
    EXPECT_FALSE(ws->WorkArea());
    EXPECT_EQ(ws->hDc(), 0);
    EXPECT_EQ(ws->hWnd(), 0);
    EXPECT_TRUE(qoWorkArea::WorkAreaOfWindow(h).isNothing());
    // The window's own handle went with it.
    EXPECT_EQ(liveHandleCount(), before - 1) << "a handle of the window was kept";
}
