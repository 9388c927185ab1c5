// The procedure chain and the subclasser on a fake host: the before phase
// with its rewrite rule, the after phase, nesting, detaching during a
// dispatch, WM_DESTROY and refused handles.

#include "platform/graphics/Gdi.h"
#include "platform/window/FakeHost.h"
#include "platform/window/Subclasser.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pw::window;

namespace {

// Numbers from WM_USER upward are left to applications, so the system attaches no meaning to this
// one or the next.
constexpr uint32_t kMsg = WM_USER + 100;

// One call of a handler. The message is a copy taken on entry, so what the handler changes
// afterwards does not show in it.
struct Seen {
    bool before;
    Message msg;
};

std::shared_ptr<FakeHost> makeHost() { return FakeHost::create("TestWindow", QSize(100, 80)); }

// Keeps the messages of one kind in their order of arrival, so that others the host may receive do
// not upset the counts.
std::vector<Message> ofKind(const std::vector<Message>& all, uint32_t msg)
{
    std::vector<Message> out;
    for (const auto& m : all)
        if (m.msg == msg) out.push_back(m);
    return out;
}

}  // namespace

TEST(ProcChain, BeforeRewriteRunsTheOwnProcedureOnceWithTheNewValueAndNoAfterPhase)
{
    auto host = makeHost();
    host->setAnswer(77);
    std::vector<Seen> seen;
    Subclasser sub([&](bool before, Message& m, bool&, int32_t&) {
        seen.push_back({before, m});
        // The chain looks at the message after the handler returns. lParam went in as 2 and comes
        // out as 42, so the own procedure runs with 42, its 77 goes straight back to the sender,
        // and the after phase is skipped although it is watched.
        if (before) m.lParam = 42;
    });
    ASSERT_TRUE(sub.attach(host->handle()));
    ASSERT_TRUE(sub.addMsg(host->handle(), kMsg, kBefore | kAfter));
    // Clearing after the attachment limits the record to the send below.
    host->clearReceived();

    EXPECT_EQ(host->sendMessage(kMsg, 1, 2), 77);

    auto got = ofKind(host->received(), kMsg);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 1);
    EXPECT_EQ(got[0].lParam, 42);
    ASSERT_EQ(seen.size(), 1u);  // no after phase
    EXPECT_TRUE(seen[0].before);
}

TEST(ProcChain, AValueChangedAndChangedBackTakesTheUnchangedPath)
{
    auto host = makeHost();
    host->setAnswer(5);
    std::vector<Seen> seen;
    // Starts at a value the host does not answer with, so a missing after phase would show up as
    // -1.
    int32_t resultSeenAfter = -1;
    Subclasser sub([&](bool before, Message& m, bool&, int32_t& result) {
        seen.push_back({before, m});
        if (before) {
            // What counts is the value left at the end, not the fact of a write. wParam goes from
            // 1 to 999 and back to 1, so the message passes as unchanged and the after phase
            // follows with the host's 5.
            m.wParam = 999;
            m.wParam = 1;
        } else {
            resultSeenAfter = result;
        }
    });
    ASSERT_TRUE(sub.attach(host->handle()));
    sub.addMsg(host->handle(), kMsg, kBefore | kAfter);
    host->clearReceived();

    host->sendMessage(kMsg, 1, 2);

    auto got = ofKind(host->received(), kMsg);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].before);
    EXPECT_EQ(resultSeenAfter, 5);
}

TEST(ProcChain, AHandledMessageNeverReachesTheOwnProcedure)
{
    auto host = makeHost();
    Subclasser sub([&](bool before, Message&, bool& handled, int32_t& result) {
        // Setting handled in the before phase ends the dispatch ahead of the own procedure, and
        // the result set here becomes what sendMessage returns.
        handled = true;
        result = 9;
    });
    ASSERT_TRUE(sub.attach(host->handle()));
    sub.addMsg(host->handle(), kMsg, kBefore);
    host->clearReceived();

    EXPECT_EQ(host->sendMessage(kMsg), 9);
    EXPECT_TRUE(ofKind(host->received(), kMsg).empty());
}

TEST(ProcChain, TheAfterPhaseMayChangeTheResult)
{
    auto host = makeHost();
    host->setAnswer(3);
    Subclasser sub([&](bool before, Message&, bool&, int32_t& result) {
        // The result arrives holding the own procedure's 3, and what the handler leaves in it goes
        // to the sender: 3 times 10 is 30.
        if (!before) result *= 10;
    });
    ASSERT_TRUE(sub.attach(host->handle()));
    sub.addMsg(host->handle(), kMsg, kAfter);
    EXPECT_EQ(host->sendMessage(kMsg), 30);
}

TEST(ProcChain, AllMessagesAndNewestEntryOutermost)
{
    auto host = makeHost();
    std::vector<int> order;
    Subclasser older([&](bool before, Message&, bool&, int32_t&) {
        if (before) order.push_back(1);
    });
    Subclasser newer([&](bool before, Message&, bool&, int32_t&) {
        if (before) order.push_back(2);
    });
    ASSERT_TRUE(older.attach(host->handle()));
    ASSERT_TRUE(newer.attach(host->handle()));
    older.addMsg(host->handle(), kAllMessages, kBefore);
    newer.addMsg(host->handle(), kMsg, kBefore);

    host->sendMessage(kMsg);
    host->sendMessage(kMsg + 1);

    // The first send reaches both entries, the later attached one first, giving 2 and 1. The
    // second send is watched just by the older entry, through kAllMessages, and adds the last 1.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 1}));
}

TEST(ProcChain, ADetachInsideANestedSendTakesEffectAfterTheOutermostSend)
{
    auto host = makeHost();
    std::vector<Seen> seen;
    // Declared ahead of the handler so that the handler can capture the pointer and end its own
    // subclasser.
    std::unique_ptr<Subclasser> sub;
    sub = std::make_unique<Subclasser>([&](bool before, Message& m, bool&, int32_t&) {
        seen.push_back({before, m});
        if (before && m.msg == kMsg) {
            // The handler is entered a second time from here and destroys the subclasser there.
            // Control then returns into this first call, which still uses its captures, so the
            // chain must keep the entry and its callable until the outermost send unwinds.
            host->sendMessage(kMsg + 1);  // nested
            // Still in the chain until the outermost send returns.
            EXPECT_EQ(host->chain().depth(), 1);
        }
        if (before && m.msg == kMsg + 1) sub.reset();  // the subclasser ends inside the nested send
    });
    ASSERT_TRUE(sub->attach(host->handle()));
    sub->addMsg(host->handle(), kMsg, kBefore | kAfter);
    sub->addMsg(host->handle(), kMsg + 1, kBefore | kAfter);
    host->clearReceived();

    host->sendMessage(kMsg);

    // Nothing was reported after the detach: neither phase after it.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].msg.msg, kMsg);
    EXPECT_EQ(seen[1].msg.msg, kMsg + 1);
    // Both messages reached the window, each once.
    EXPECT_EQ(ofKind(host->received(), kMsg).size(), 1u);
    EXPECT_EQ(ofKind(host->received(), kMsg + 1).size(), 1u);
    // A new subclasser attaches to the same window afterwards.
    int reports = 0;
    // Shows that the postponed removal was carried out and left the window free for another
    // attachment.
    Subclasser again([&](bool, Message&, bool&, int32_t&) { ++reports; });
    ASSERT_TRUE(again.attach(host->handle()));
    again.addMsg(host->handle(), kMsg, kBefore);
    host->sendMessage(kMsg);
    EXPECT_EQ(reports, 1);
}

TEST(ProcChain, DestroyReachesTheOwnProcedureEvenWhenHandledAndEndsEverySubclass)
{
    auto host = makeHost();
    std::vector<Seen> seen;
    Subclasser sub([&](bool before, Message& m, bool& handled, int32_t&) {
        seen.push_back({before, m});
        // For other messages this would keep the own procedure from running. WM_DESTROY goes
        // through regardless, so a handler cannot cut a window off from its own ending.
        handled = true;
    });
    Handle h = host->handle();
    ASSERT_TRUE(sub.attach(h));
    sub.addMsg(h, WM_DESTROY, kBefore | kAfter);

    std::vector<Message> ownSaw;
    // Records through the own procedure itself, since the question is whether that procedure was
    // reached.
    host->setOwnProcedure([&](const Message& m) {
        ownSaw.push_back(m);
        return 0;
    });
    host->destroy();

    EXPECT_EQ(ofKind(ownSaw, WM_DESTROY).size(), 1u);
    ASSERT_EQ(seen.size(), 1u);  // no after phase
    EXPECT_TRUE(seen[0].before);
    // The attachment ended with the window, so there is no entry left to add a message to.
    EXPECT_FALSE(sub.addMsg(h, kMsg, kBefore));
    sub.detach(h);  // only forgets
    EXPECT_FALSE(sub.attached(h));
}

TEST(ProcChain, AttachingToAnythingButALiveWindowIsRefused)
{
    auto host = makeHost();
    Handle destroyed = host->handle();
    host->destroy();
    auto bitmap = pw::gdi::createBitmap(4, 4);  // a live handle of another kind
    Subclasser sub([](bool, Message&, bool&, int32_t&) {});

    // The host object outlives its window because the shared pointer holds it, but its old handle
    // no longer names a live window.
    EXPECT_FALSE(sub.attach(destroyed));
    EXPECT_FALSE(sub.attach(bitmap));
    EXPECT_FALSE(sub.attach(0));
    EXPECT_FALSE(sub.attach(0x7FFFFFF0));
    EXPECT_EQ(host->sendMessage(kMsg), 0);
    pw::gdi::deleteObject(bitmap);
}

TEST(ProcChain, AttachingTwiceIsRefusedAndTheFirstEntryStays)
{
    auto host = makeHost();
    int reports = 0;
    Subclasser sub([&](bool, Message&, bool&, int32_t&) { ++reports; });
    ASSERT_TRUE(sub.attach(host->handle()));
    // The count at the end tells the outcomes apart: 2 would mean a second entry was added, 0 that
    // the refusal removed the first.
    EXPECT_FALSE(sub.attach(host->handle()));
    sub.addMsg(host->handle(), kMsg, kBefore);
    host->sendMessage(kMsg);
    EXPECT_EQ(reports, 1);
}

TEST(ProcChain, EndingTheSubclasserGivesBackEveryWindow)
{
    auto a = makeHost();
    auto b = makeHost();
    int reports = 0;
    {
        // The inner scope ends the subclasser while both windows live on. Its destructor must take
        // its entry out of both, or the later sends would call a handler whose owner is gone.
        Subclasser sub([&](bool, Message&, bool&, int32_t&) { ++reports; });
        ASSERT_TRUE(sub.attach(a->handle()));
        ASSERT_TRUE(sub.attach(b->handle()));
        sub.addMsg(a->handle(), kMsg, kBefore);
        sub.addMsg(b->handle(), kMsg, kBefore);
        a->sendMessage(kMsg);
        b->sendMessage(kMsg);
        EXPECT_EQ(reports, 2);
    }
    a->sendMessage(kMsg);
    b->sendMessage(kMsg);
    EXPECT_EQ(reports, 2);
}

// The own procedure may put another in its place, or end the window and
// drop the last reference to it, while it runs.
TEST(ProcChain, AnOwnProcedureReplacedOrItsWindowReleasedWhileItRuns)
{
    // The first pass replaces the running procedure, the second destroys the window and drops its
    // last reference. In both, the send has to finish on the old procedure.
    for (bool release : {false, true}) {
        SCOPED_TRACE(release ? "released" : "replaced");
        ProcChain* unheldChain = nullptr;
        int replaced = 0;  // outlives the host: its end still reaches the replacement
        auto host = makeHost();
        std::weak_ptr<FakeHost> weak = host;
        // Captured by value, so the string lives and dies with the callable. Reading its size
        // after the replacement or release proves that the callable is still alive, and 64 is the
        // expected answer.
        std::string captured(64, 'x');  // lives in the procedure's own state
        host->setOwnProcedure([&, captured](const Message& m) -> int32_t {
            // Destroying the host sends WM_DESTROY through this same procedure; returning early
            // keeps that from releasing the window again.
            if (m.msg != kMsg) return 0;
            if (release) {
                host->destroy();
                host.reset();
            } else {
                weak.lock()->setOwnProcedure([&](const Message&) { return ++replaced, 0; });
            }
            return static_cast<int32_t>(captured.size());
        });
        // Both raw pointers come from temporary references that end with their statements. That
        // leaves host as the sole owner, so the reset inside the procedure really drops the last
        // reference.
        unheldChain = &weak.lock()->chain();
        HostWindow* unheld = weak.lock().get();
        EXPECT_EQ(unheld->sendMessage(kMsg), 64);
        EXPECT_EQ(weak.expired(), release);
        if (!release) {
            // Dispatching on the chain directly reaches the replacement, which counts 1. After a
            // release both raw pointers dangle, so this step belongs to the first pass alone.
            unheldChain->dispatch(Message{host->handle(), kMsg, 0, 0});
            EXPECT_EQ(replaced, 1);
        }
    }
}

TEST(ProcChain, SetWatchReplacesAPhaseAndEndsWatchingEveryMessage)
{
    auto host = makeHost();
    ProcChain& chain = host->chain();
    std::vector<uint32_t> seen;
    auto id = chain.add([&](bool before, Message& m, bool&, int32_t&) {
        if (before) seen.push_back(m.msg);
    });
    ASSERT_TRUE(chain.watch(id, kAllMessages, kBefore));
    // watch only adds: one message after every message still sees them all.
    ASSERT_TRUE(chain.watch(id, kMsg, kBefore));
    host->sendMessage(kMsg + 1);
    EXPECT_EQ(seen, std::vector<uint32_t>{kMsg + 1});

    seen.clear();
    // Unlike watch, setWatch puts a new list in place of the phase's old one, and the false ends
    // the watch on every message. Of the two sends below, just kMsg is seen.
    ASSERT_TRUE(chain.setWatch(id, kBefore, {kMsg}, false));
    host->sendMessage(kMsg + 1);
    host->sendMessage(kMsg);
    EXPECT_EQ(seen, std::vector<uint32_t>{kMsg});

    chain.remove(id);
    // A removed id names no entry, so the change is refused.
    EXPECT_FALSE(chain.setWatch(id, kBefore, {kMsg}, false));
}

TEST(ProcChain, CallBehindRunsWhatLiesBehindTheRunningEntryOnly)
{
    auto host = makeHost();
    host->setAnswer(5);
    ProcChain& chain = host->chain();
    // The ids are declared apart from the handlers because the outer handler has to name its own
    // entry; the id is set before a message can arrive.
    ProcChain::EntryId inner = 0;
    int innerSeen = 0;
    inner = chain.add([&](bool, Message&, bool&, int32_t&) { ++innerSeen; });
    chain.watch(inner, kMsg, kBefore);
    int32_t behind = -1;
    ProcChain::EntryId outer = chain.add([&](bool, Message& m, bool& handled, int32_t& result) {
        // Works on a copy, so the message under dispatch keeps its wParam of 1 while what lies
        // behind sees 9.
        Message passed = m;
        passed.wParam = 9;
        EXPECT_TRUE(chain.callBehind(outer, passed, behind));
        // The own procedure has already run through callBehind; without this it would run again.
        // The answer travels back as 5 from the host, then 5 + 1 = 6 to the sender.
        handled = true;
        result = behind + 1;
    });
    chain.watch(outer, kMsg, kBefore);
    host->clearReceived();

    EXPECT_EQ(host->sendMessage(kMsg, 1), 6);
    EXPECT_EQ(behind, 5);
    EXPECT_EQ(innerSeen, 1);  // the inner entry lies behind the outer one
    auto got = ofKind(host->received(), kMsg);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 9);

    // Outside its handler an entry has nothing running to call behind.
    int32_t r = 0;
    EXPECT_FALSE(chain.callBehind(outer, Message{host->handle(), kMsg, 0, 0}, r));
    host->clearReceived();
    // callOwn passes by the entries altogether: the host answers 5 and the inner count stays at 1.
    EXPECT_EQ(chain.callOwn(Message{host->handle(), kMsg, 3, 0}), 5);
    EXPECT_EQ(ofKind(host->received(), kMsg).size(), 1u);
    EXPECT_EQ(innerSeen, 1);
}
