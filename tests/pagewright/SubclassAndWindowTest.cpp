// The shadow control's subclass and private window class: one window per
// subclass, tables without limit, the before phase's handled flag and
// changes, windows of a private class answering by default, and the release
// order (windows, most recent first, then the class), also from inside a
// window's own message.

#include "pagewright/winlib/cSubclass.h"
#include "pagewright/winlib/cWindow.h"

#include "platform/window/FakeHost.h"
#include "platform/window/Subclasser.h"

#include "WidgetApp.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace pagewright;
using namespace pw::window;

namespace {

// The tests register this number and use kPrivMsg + 1 as the neighbour that is not in the table,
// so keep both above WM_USER, where they cannot meet a system message.
constexpr int32_t kPrivMsg = WM_USER + 400;

// A copy of the arguments as they stood on entry to Proc. Later changes by act do not show here,
// so an after call holds the window's own answer, 8, even where act then makes it 9.
struct SubclassCall {
    bool before;
    int32_t msg, wParam, lParam, lReturn;
};

class RecordingSubclassOwner : public iSubclass {
public:
    std::vector<SubclassCall> calls;
    // The parameters after the phase flag are references into the running message, so what a test
    // writes there goes back to the caller of Proc.
    std::function<void(bool, bool&, int32_t&, int32_t&, int32_t&, int32_t&)> act;
    void Proc(bool bBefore, bool& bHandled, int32_t& lReturn, int32_t&, int32_t& uMsg, int32_t& wParam,
              int32_t& lParam) override
    {
        calls.push_back({bBefore, uMsg, wParam, lParam, lReturn});
        if (act) act(bBefore, bHandled, lReturn, uMsg, wParam, lParam);
    }
};

class RecordingWindowOwner : public iWindow {
public:
    std::vector<int32_t> msgs;
    // The message comes by value here, so a test can set the handled flag and the answer but
    // cannot alter the message.
    std::function<void(bool&, int32_t&, int32_t)> act;
    void Proc(bool& bHandled, int32_t& lReturn, int32_t&, int32_t& uMsg, int32_t&, int32_t&) override
    {
        msgs.push_back(uMsg);
        if (act) act(bHandled, lReturn, uMsg);
    }
};

// Counts what reached the window itself, not what its owner heard. Zero therefore proves that a
// message was held back before the window procedure.
size_t privCount(const FakeHost& host, uint32_t msg)
{
    size_t n = 0;
    for (const auto& m : host.received()) n += m.msg == msg;
    return n;
}

// The members are initialised in the order written, so host has to stay above hWnd, which reads
// its handle. The answer 8 differs from the 55 and 9 that the owners below produce, which shows
// who answered.
struct PrivateSubclassFixture : ::testing::Test {
    std::shared_ptr<FakeHost> host = FakeHost::create("PrivForm", QSize(40, 30));
    int32_t hWnd = static_cast<int32_t>(host->handle());
    pw::Ref<RecordingSubclassOwner> owner = pw::makeRef<RecordingSubclassOwner>();
    pw::Ref<cSubclass> sub = pw::makeRef<cSubclass>();
    PrivateSubclassFixture() { host->setAnswer(8); }
};

}  // namespace

TEST_F(PrivateSubclassFixture, ASecondWindowIsRefusedAndTheFirstStays)
{
    auto other = FakeHost::create("PrivForm", QSize(10, 10));
    ASSERT_TRUE(sub->Subclass(hWnd, owner));
    sub->AddMsg(kPrivMsg, cSubclass::kAfterBit);
    EXPECT_FALSE(sub->Subclass(static_cast<int32_t>(other->handle()), owner));
    // The null handle is tried on a fresh object, so the refusal cannot come from a window that is
    // already held.
    EXPECT_FALSE(pw::makeRef<cSubclass>()->Subclass(0, owner));
    EXPECT_EQ(sub->hWnd(), hWnd);
    host->sendMessage(kPrivMsg);
    // The refused window gets the same message. Had the second call attached it, or moved the
    // subclass over, the record would not hold exactly one call.
    other->sendMessage(kPrivMsg);
    ASSERT_EQ(owner->calls.size(), 1u);
    EXPECT_FALSE(owner->calls[0].before);  // bit 1 is after
    EXPECT_EQ(owner->calls[0].lReturn, 8);
}

TEST_F(PrivateSubclassFixture, TablesKeepOneEntryPerMessageAndMinusOneReportsEverything)
{
    ASSERT_TRUE(sub->Subclass(hWnd, owner));
    sub->AddMsg(kPrivMsg, cSubclass::kBeforeBit);
    // The repeat must not add a second entry, otherwise the single message below would be reported
    // twice.
    sub->AddMsg(kPrivMsg, cSubclass::kBeforeBit);
    host->sendMessage(kPrivMsg);
    host->sendMessage(kPrivMsg + 1);
    EXPECT_EQ(owner->calls.size(), 1u);
    // Every message in both phases: two messages sent below make 2 × 2 = 4 calls.
    sub->AddMsg(-1, cSubclass::kBeforeBit | cSubclass::kAfterBit);
    owner->calls.clear();
    host->sendMessage(kPrivMsg + 1);
    host->sendMessage(WM_TIMER);
    EXPECT_EQ(owner->calls.size(), 4u);
    // Every message, then one: only that one.
    sub->AddMsg(kPrivMsg + 1, cSubclass::kBeforeBit | cSubclass::kAfterBit);
    owner->calls.clear();
    host->sendMessage(WM_TIMER);
    host->sendMessage(kPrivMsg + 1);
    // WM_TIMER no longer counts, and the named message gives one call for each phase, so two.
    EXPECT_EQ(owner->calls.size(), 2u);
}

TEST_F(PrivateSubclassFixture, BeforePhaseHandledKeepsTheWindowOutAndSkipsTheAfterPhase)
{
    ASSERT_TRUE(sub->Subclass(hWnd, owner));
    sub->AddMsg(kPrivMsg, cSubclass::kBeforeBit | cSubclass::kAfterBit);
    // The comma joins both assignments under the one condition, so nothing is set if an after
    // phase should run.
    owner->act = [](bool before, bool& handled, int32_t& lReturn, int32_t&, int32_t&, int32_t&) {
        if (before) handled = true, lReturn = 55;
    };
    // Drops whatever the window received earlier, so that the count below belongs to this one
    // send.
    host->clearReceived();
    EXPECT_EQ(host->sendMessage(kPrivMsg), 55);
    EXPECT_EQ(privCount(*host, kPrivMsg), 0u);
    ASSERT_EQ(owner->calls.size(), 1u);
    EXPECT_TRUE(owner->calls[0].before);
}

TEST_F(PrivateSubclassFixture, ABeforePhaseChangeReachesTheWindowAndTheAfterPhaseStillRuns)
{
    ASSERT_TRUE(sub->Subclass(hWnd, owner));
    sub->AddMsg(kPrivMsg, cSubclass::kBeforeBit | cSubclass::kAfterBit);
    owner->act = [](bool before, bool&, int32_t& lReturn, int32_t&, int32_t& wParam, int32_t&) {
        if (before) wParam = 99;
        else lReturn += 1;
    };
    host->clearReceived();
    // The window answers 8 and the after phase adds 1, which the sender sees as 9.
    EXPECT_EQ(host->sendMessage(kPrivMsg, 1), 9);
    ASSERT_EQ(privCount(*host, kPrivMsg), 1u);
    EXPECT_EQ(host->received().back().wParam, 99);
    ASSERT_EQ(owner->calls.size(), 2u);
    EXPECT_EQ(owner->calls[1].wParam, 99);
    EXPECT_EQ(owner->calls[1].lReturn, 8);
}

TEST_F(PrivateSubclassFixture, UnSubclassGivesTheWindowBackAndAGoneOwnerHearsNothing)
{
    ASSERT_TRUE(sub->Subclass(hWnd, owner));
    sub->AddMsg(-1, 3);
    EXPECT_TRUE(sub->UnSubclass());
    EXPECT_FALSE(sub->UnSubclass());
    host->sendMessage(kPrivMsg);
    EXPECT_TRUE(owner->calls.empty());
    // The same object can take a window again after letting it go, since the refusal of a second
    // window holds just while one is attached.
    ASSERT_TRUE(sub->Subclass(hWnd, owner));
    sub->AddMsg(kPrivMsg, 3);
    // The weak reference tells whether the attached subclass keeps its owner alive. It must be
    // empty once the test drops its own reference, with the subclass still in place.
    pw::WeakRef<RecordingSubclassOwner> weak(owner);
    owner = nullptr;
    EXPECT_FALSE(weak.lock());
    host->clearReceived();
    EXPECT_EQ(host->sendMessage(kPrivMsg), 8);
    EXPECT_EQ(privCount(*host, kPrivMsg), 1u);
}

TEST(PrivateWindowClass, NamesAreRegisteredOncePerProcessAndForgottenWithTheObject)
{
    {
        // The object lives to the end of this inner block, and the checks after it see the process
        // without it.
        auto a = pw::makeRef<cWindow>();
        EXPECT_TRUE(a->WindowClassRegister("12ShadowCls"));
        EXPECT_FALSE(a->WindowClassRegister("OtherCls"));  // one class per object
        // Names are compared without regard to case, so this spelling meets the registered one.
        EXPECT_FALSE(pw::makeRef<cWindow>()->WindowClassRegister("12shadowcls"));
        EXPECT_TRUE(cWindow::isRegistered("12ShadowCls"));
        EXPECT_EQ(pw::makeRef<cWindow>()->WindowCreate(0, WS_POPUP, 0, 0, 0, 5, 5, "", 0), 0);  // no class
        EXPECT_EQ(a->WindowCreate(0, WS_POPUP, 1, 0, 0, 5, 5, "", 0), 0);                       // not our class
    }
    EXPECT_FALSE(cWindow::isRegistered("12ShadowCls"));
    EXPECT_TRUE(pw::makeRef<cWindow>()->WindowClassRegister("12ShadowCls"));
}

TEST(PrivateWindowClass, WindowsTakeTheClassStylesAndFillAndAnswerZeroByDefault)
{
    // A QWidget needs a running application object, so this comes before the first window and, as
    // the first local, is destroyed last.
    testsupport::ScopedWidgetApp app;
    auto cls = pw::makeRef<cWindow>();
    auto owner = pw::makeRef<RecordingWindowOwner>();
    cls->SetOwner(owner);
    // The fill has red in its lowest byte: 0x942C00 is red 0x00, green 0x2C = 44 and blue 0x94 =
    // 148, the colour read from the surface below.
    ASSERT_TRUE(cls->WindowClassRegister("FillCls", 0x942C00, 0, 2));
    const int32_t h = cls->WindowCreate(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                        WS_POPUP, 0, 30, 40, 6, 4, "", 0);
    auto w = std::dynamic_pointer_cast<WidgetHost>(HostWindow::find(static_cast<Handle>(h)));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->className(), "FillCls");
    const Qt::WindowFlags f = w->widget()->windowFlags();
    EXPECT_TRUE(f & Qt::FramelessWindowHint);
    // Qt::Tool consists of several bits, one of them shared with every top-level window. testFlag
    // asks for all of them, where a plain & would accept any one.
    EXPECT_TRUE(f.testFlag(Qt::Tool));
    EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f & Qt::WindowTransparentForInput);
    EXPECT_TRUE(w->widget()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(w->widget()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(w->surface()->image().pixelColor(0, 0), QColor(0, 44, 148));
    EXPECT_FALSE(w->visible());

    // Empty table: every message gets the default answer, the owner hears none.
    owner->act = [](bool& handled, int32_t& lReturn, int32_t) { handled = true, lReturn = 3; };
    EXPECT_EQ(w->sendMessage(kPrivMsg), 0);
    EXPECT_TRUE(owner->msgs.empty());
    cls->AddMsg(kPrivMsg);
    cls->AddMsg(kPrivMsg);
    EXPECT_EQ(w->sendMessage(kPrivMsg), 3);
    EXPECT_EQ(w->sendMessage(kPrivMsg + 1), 0);
    owner->act = nullptr;  // left unhandled: the default answer
    EXPECT_EQ(w->sendMessage(kPrivMsg), 0);
    // Two calls since the table was filled, the answered one and the unhandled one. The double
    // AddMsg added none, and neither did the unlisted kPrivMsg + 1.
    EXPECT_EQ(owner->msgs.size(), 2u);
}

TEST(PrivateWindowClass, ReleaseDestroysTheWindowsNewestFirstWhileTheClassStillExists)
{
    testsupport::ScopedWidgetApp app;
    auto cls = pw::makeRef<cWindow>();
    ASSERT_TRUE(cls->WindowClassRegister("OrderCls"));
    // Declared before the watchers, whose callbacks hold a reference to it, so it outlives them.
    std::vector<std::pair<Handle, bool>> destroyed;  // window, class still registered
    std::vector<std::unique_ptr<Subclasser>> watchers;
    std::vector<Handle> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(static_cast<Handle>(cls->WindowCreate(0, WS_POPUP, 0, 0, 0, 4, 4, "", 0)));
        // Asks for the class at the moment of WM_DESTROY, since the order cannot be seen any more
        // once the release is over.
        watchers.push_back(std::make_unique<Subclasser>([&](bool, Message& m, bool&, int32_t&) {
            destroyed.emplace_back(m.hWnd, cWindow::isRegistered("OrderCls"));
        }));
        watchers.back()->attach(made.back());
        watchers.back()->addMsg(made.back(), WM_DESTROY, kBefore);
    }
    // This is the sole reference, so the whole release runs inside this assignment.
    cls = nullptr;
    ASSERT_EQ(destroyed.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Windows made as 0, 1, 2 must go as 2, 1, 0.
        EXPECT_EQ(destroyed[i].first, made[2 - i]);
        EXPECT_TRUE(destroyed[i].second);
        EXPECT_FALSE(HostWindow::isWindow(made[i]));
    }
    EXPECT_FALSE(cWindow::isRegistered("OrderCls"));
}

TEST(PrivateWindowClass, AReleaseFromInsideAWindowsOwnMessageWaitsForItToReturn)
{
    testsupport::ScopedWidgetApp app;
    auto cls = pw::makeRef<cWindow>();
    auto owner = pw::makeRef<RecordingWindowOwner>();
    cls->SetOwner(owner);
    ASSERT_TRUE(cls->WindowClassRegister("FadeCls"));
    cls->AddMsg(WM_TIMER);
    const auto h = static_cast<Handle>(cls->WindowCreate(0, WS_POPUP, 0, 0, 0, 4, 4, "", 0));
    // This reference may keep the host object itself alive, which is why the checks ask isWindow
    // about the handle instead.
    auto w = HostWindow::find(h);
    bool aliveAfterRelease = false;
    owner->act = [&](bool& handled, int32_t& lReturn, int32_t) {
        // Runs while the window is still dispatching the message. Destroying it at this point
        // would pull the window away under its own call.
        cls = nullptr;  // the last outside reference
        aliveAfterRelease = HostWindow::isWindow(h);
        handled = true;
        lReturn = 4;
    };
    // The owner's answer still arrives, although the class object was given up before it was set.
    EXPECT_EQ(w->sendMessage(WM_TIMER), 4);
    EXPECT_TRUE(aliveAfterRelease);
    EXPECT_FALSE(HostWindow::isWindow(h));
    EXPECT_FALSE(cWindow::isRegistered("FadeCls"));
}
