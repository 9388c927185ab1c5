// The public subclasser on a fake host and on an adopted widget: its tables
// and their mirror in the chain, its logged failures, its three events and
// their by-reference arguments, and its release from inside its own event.

#include "platform/window/AdoptedWidget.h"
#include "platform/window/FakeHost.h"
#include "platform/window/Subclasser.h"
#include "platform/window/cSelfSubClasser.h"

#include "RecordingListener.h"
#include "TestSupport.h"
#include "WidgetApp.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

using namespace pw;
using namespace pw::window;
using testsupport::RecordingListener;
using testsupport::WarningLog;

namespace {

// Signed, since the public class takes its message numbers as int32_t.
constexpr int32_t kSscMsg = WM_USER + 200;

// A window of one kind, with what reaches the handling behind a subclasser
// attached later (the fake host's own procedure, the adopted widget's Qt
// handling), as an entry in front of that handling sees it.
struct SscWindow {
    // Stays null for the fake host. The members are destroyed from the last to the first, so the
    // recorder detaches before the host and the widget go.
    std::unique_ptr<QWidget> widget;
    std::shared_ptr<HostWindow> host;
    std::vector<Message> behind;
    int32_t answer = 0;  // what the handling behind answers, when not 0
    // Attached in the constructor, the recorder lies behind a subclasser added later and records
    // just what that one lets through. A nonzero answer also ends the message here, so both kinds
    // of window give the same result. The handler captures this, so the object must not move.
    Subclasser recorder{[this](bool, Message& m, bool& handled, int32_t& result) {
        behind.push_back(m);
        if (answer) handled = true, result = answer;
    }};

    explicit SscWindow(bool adopted)
    {
        if (adopted) {
            widget = std::make_unique<QLineEdit>();
            host = AdoptedWidget::adopt(widget.get());
        } else {
            host = FakeHost::create("SscWindow", QSize(60, 40));
        }
        recorder.attach(host->handle());
        recorder.addMsg(host->handle(), kAllMessages, kBefore);
    }
    int32_t handle() const { return static_cast<int32_t>(host->handle()); }
    size_t behindOf(uint32_t msg) const
    {
        size_t n = 0;
        // Each comparison adds 1 or 0, which makes the sum the number of matches.
        for (const auto& m : behind) n += m.msg == msg;
        return n;
    }
};

// Runs the tests on both kinds of window: false gives the fake host, true the adopted widget. The
// application is a fixture member because a widget cannot be made without it. The window comes as
// a pointer, so its address stays fixed for the recorder.
struct SelfSubClasserOn : ::testing::TestWithParam<bool> {
    testsupport::ScopedWidgetApp app;
    std::unique_ptr<SscWindow> makeWindow() const { return std::make_unique<SscWindow>(GetParam()); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Hosts, SelfSubClasserOn, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AdoptedWidget" : "FakeHost";
                         });

TEST_P(SelfSubClasserOn, LookUpFailuresAreLoggedWordForWord)
{
    auto w = makeWindow();
    auto ssc = makeRef<cSelfSubClasser>();
    {
        WarningLog log;
        // A subclasser that has not attached to a window logs a different line from one that is
        // attached elsewhere. The call itself returns normally, so the log is where the failure
        // shows. The last argument selects the phases: 1 gives one of them, 3 gives both.
        ssc->AddMsg(w->handle(), kSscMsg, 1);
        EXPECT_EQ(log.lines(), QStringList{"cSelfSubClasser.zMap_VFunction: Thunk hasn't been initialized"});
    }
    ssc->Attach_Subclasser(w->handle());
    auto other = makeWindow();
    {
        WarningLog log;
        ssc->AddMsg(other->handle(), kSscMsg, 1);
        ssc->Detach_Subclasser(other->handle());
        const QString text = QStringLiteral("cSelfSubClasser.zMap_VFunction: Thunk type for %1 does not exist")
                                 .arg(other->handle());
        // One line from AddMsg and the same one from Detach_Subclasser, as both look the handle up
        // first.
        EXPECT_EQ(log.lines(), (QStringList{text, text}));
    }
    {
        WarningLog log;
        ssc->Attach_Subclasser(0);
        ssc->Attach_Subclasser(w->handle());
        EXPECT_EQ(log.lines(), (QStringList{"cSelfSubClasser.ssc_Subclass: Invalid window handle",
                                            "cSelfSubClasser.ssc_Subclass: Window handle is already subclassed"}));
    }
    // The first attachment stays in service.
    RecordingListener rec(ssc->eventSource());
    // The refused second attachment must not have replaced or doubled the first: one send in one
    // phase raises the three events once.
    ssc->AddMsg(w->handle(), kSscMsg, 1);
    w->host->sendMessage(kSscMsg);
    EXPECT_EQ(rec.names(), (QStringList{"SubclassMessage", "SubclassMessageEx", "SubclassMessage3"}));
}

TEST_P(SelfSubClasserOn, ThirtyThirdMessageOverflowsAndKeepsTheThirtyTwo)
{
    auto w = makeWindow();
    auto ssc = makeRef<cSelfSubClasser>();
    ssc->Attach_Subclasser(w->handle());
    for (int i = 0; i < 32; ++i) ssc->AddMsg(w->handle(), kSscMsg + i, 1);
    // A number already in the table takes no new place, so the count remains 32.
    ssc->AddMsg(w->handle(), kSscMsg, 1);  // already there
    EXPECT_EQ(ssc->table(w->handle(), true)->count, 32);
    WarningLog log;
    ssc->AddMsg(w->handle(), kSscMsg + 32, 1);
    EXPECT_EQ(log.lines(), QStringList{"cSelfSubClasser.zAddMsg: Message table overflow. Either increase the value "
                                       "of Const MSG_ENTRIES or use ALL_MESSAGES instead of specific message values"});
    const auto* t = ssc->table(w->handle(), true);
    EXPECT_EQ(t->count, 32);
    EXPECT_TRUE(t->holds(kSscMsg + 31));
    EXPECT_FALSE(t->holds(kSscMsg + 32));

    RecordingListener rec(ssc->eventSource());
    // The refused number must be missing from the chain as well as from the table, or it would
    // still raise events here. The last accepted one raises its three.
    w->host->sendMessage(kSscMsg + 32);
    EXPECT_TRUE(rec.events().empty());
    w->host->sendMessage(kSscMsg + 31);
    EXPECT_EQ(rec.events().size(), 3u);
}

TEST_P(SelfSubClasserOn, EveryMessageAndThenOneReportsOnlyThatOne)
{
    // The order of adding matters. A single message after ALL_MESSAGES narrows the watch to that
    // message, while ALL_MESSAGES after a single one widens it.
    struct Case {
        const char* name;
        std::vector<int32_t> added;
        std::vector<int32_t> reported, quiet;
    };
    const Case cases[] = {
        {"every message", {cSelfSubClasser::ALL_MESSAGES}, {kSscMsg, kSscMsg + 1, int32_t(WM_TIMER)}, {}},
        {"every, then one", {cSelfSubClasser::ALL_MESSAGES, kSscMsg + 1}, {kSscMsg + 1}, {kSscMsg, int32_t(WM_TIMER)}},
        {"one, then every", {kSscMsg + 1, cSelfSubClasser::ALL_MESSAGES}, {kSscMsg, kSscMsg + 1}, {}},
        {"nothing added", {}, {}, {kSscMsg}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New objects for each case, so that tables filled by one do not affect the next.
        auto w = makeWindow();
        auto ssc = makeRef<cSelfSubClasser>();
        ssc->Attach_Subclasser(w->handle());
        for (int32_t m : c.added) ssc->AddMsg(w->handle(), m, 1);
        int seen = 0;
        int32_t last = -1;
        ssc->eventSource().connect([&](const QString& e, Args& a) {
            // A report raises three events, so one of them is counted to get one per message. Its
            // first argument is the message number.
            if (e == "SubclassMessage") ++seen, last = a[0].toLong();
        });
        for (int32_t m : c.reported) {
            seen = 0;
            w->host->sendMessage(static_cast<uint32_t>(m));
            EXPECT_EQ(seen, 1) << m;
            EXPECT_EQ(last, m);
        }
        for (int32_t m : c.quiet) {
            seen = 0;
            w->host->sendMessage(static_cast<uint32_t>(m));
            EXPECT_EQ(seen, 0) << m;
        }
    }
}

TEST_P(SelfSubClasserOn, TheThreeEventsComeInOrderSharingTheirVariables)
{
    auto w = makeWindow();
    w->answer = 7;
    auto ssc = makeRef<cSelfSubClasser>();
    ssc->Attach_Subclasser(w->handle());
    ssc->AddMsg(w->handle(), kSscMsg, 3);
    RecordingListener rec(ssc->eventSource());
    // The recorder has been collecting since the window was made, so earlier messages are dropped
    // before the count.
    w->behind.clear();

    EXPECT_EQ(w->host->sendMessage(kSscMsg, 1, 2), 7);
    const QString h = QString::number(w->handle());
    const QString m = QString::number(kSscMsg);
    // Three events in the before phase, then the same three after the window's handling.
    // SubclassMessage lacks the handle the other two begin with, and SubclassMessage3 ends with
    // the phase, True for before, and the handled flag.
    EXPECT_EQ(rec.lines(), (QStringList{"SubclassMessage(" + m + ", 1, 2)", "SubclassMessageEx(" + h + ", " + m + ", 1, 2)",
                                        "SubclassMessage3(" + h + ", " + m + ", 1, 2, True, False)",
                                        "SubclassMessage(" + m + ", 1, 2)", "SubclassMessageEx(" + h + ", " + m + ", 1, 2)",
                                        "SubclassMessage3(" + h + ", " + m + ", 1, 2, False, False)"}));
    EXPECT_EQ(w->behindOf(kSscMsg), 1u);

    // SubclassMessage3 sees what an Ex handler changed; the window sees it once
    // and no after phase follows.
    rec.clear();
    w->behind.clear();
    rec.answer([](const QString& e, Args& a) {
        // Argument 3 of the Ex event is lParam. The events of a phase share their variables, so
        // SubclassMessage3 shows 42 and the window receives 42.
        if (e == "SubclassMessageEx") a[3] = Variant(int32_t(42));
    });
    w->host->sendMessage(kSscMsg, 1, 2);
    EXPECT_EQ(rec.lines().last(), "SubclassMessage3(" + h + ", " + m + ", 1, 42, True, False)");
    EXPECT_EQ(rec.events().size(), 3u);
    ASSERT_EQ(w->behindOf(kSscMsg), 1u);
    EXPECT_EQ(w->behind.back().lParam, 42);

    // Changed and changed back: the unchanged path, after phase included.
    rec.clear();
    rec.answer([](const QString& e, Args& a) {
        // wParam is set to 5 in one event and back to 1 in the next. The comparison comes after
        // all three events, so the message counts as unchanged and both phases run, making six.
        if (e == "SubclassMessageEx") a[2] = Variant(int32_t(5));
        if (e == "SubclassMessage3") a[2] = Variant(int32_t(1));
    });
    w->host->sendMessage(kSscMsg, 1, 2);
    EXPECT_EQ(rec.events().size(), 6u);

    // bHandled keeps the message from the window.
    rec.clear();
    w->behind.clear();
    rec.answer([](const QString& e, Args& a) {
        if (e == "SubclassMessage3") a[5] = Variant(true);
    });
    // Nobody sets a result, so the sender gets 0 and not the 7 that the recorder would have
    // answered.
    EXPECT_EQ(w->host->sendMessage(kSscMsg, 1, 2), 0);
    EXPECT_EQ(w->behindOf(kSscMsg), 0u);
    EXPECT_EQ(rec.events().size(), 3u);
}

TEST_P(SelfSubClasserOn, DestroyReachesTheWindowEvenWhenHandledAndHasNoAfterPhase)
{
    auto w = makeWindow();
    auto ssc = makeRef<cSelfSubClasser>();
    ssc->Attach_Subclasser(w->handle());
    ssc->AddMsg(w->handle(), cSelfSubClasser::ALL_MESSAGES, 3);
    std::vector<bool> phases;
    ssc->eventSource().connect([&](const QString& e, Args& a) {
        // ALL_MESSAGES brings in other messages too, so the handler picks out WM_DESTROY and sets
        // the handled flag for that one alone.
        if (e == "SubclassMessage3" && a[1].toLong() == int32_t(WM_DESTROY)) {
            phases.push_back(a[4].toBool());
            a[5] = Variant(true);
        }
    });
    w->behind.clear();
    w->host->destroy();
    EXPECT_EQ(phases, std::vector<bool>{true});
    EXPECT_EQ(w->behindOf(WM_DESTROY), 1u);
    // The destroyed window is only forgotten.
    WarningLog log;
    // A destroyed window's handle is still known and is dropped without a warning, unlike a handle
    // that was not attached, which logs a line. Afterwards it has no table.
    ssc->Detach_Subclasser(w->handle());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(ssc->table(w->handle(), true), nullptr);
}

TEST_P(SelfSubClasserOn, ReleasingTheLastReferenceInsideAnEventGivesTheWindowBackAfterTheDispatch)
{
    auto w = makeWindow();
    auto ssc = makeRef<cSelfSubClasser>();
    WeakRef<cSelfSubClasser> weak(ssc);
    ssc->Attach_Subclasser(w->handle());
    ssc->AddMsg(w->handle(), kSscMsg, 3);
    int events = 0;
    // The capture is by reference. A copy of ssc inside the handler would hold the object alive
    // and defeat the test.
    ssc->eventSource().connect([&](const QString&, Args&) {
        ++events;
        // The first event drops the last reference; in the other two the assignment has nothing
        // left to release.
        ssc = nullptr;
        // Still alive for the rest of its raise: the message holds it.
        EXPECT_TRUE(weak.lock());
    });
    w->behind.clear();
    w->host->sendMessage(kSscMsg);
    EXPECT_FALSE(weak.lock());
    EXPECT_EQ(events, 3);  // the before phase; the after phase came too late
    EXPECT_EQ(w->behindOf(kSscMsg), 1u);
    // The window goes on working without the subclasser, and the event count stays at 3.
    w->host->sendMessage(kSscMsg);
    EXPECT_EQ(events, 3);
}

TEST_P(SelfSubClasserOn, DetachInsideAnEventStopsTheEntryAndLateBindingReachesTheMembers)
{
    auto w = makeWindow();
    auto ssc = makeRef<cSelfSubClasser>();
    // Through the base type the members are reached by name with invoke, not by direct calls. The
    // TagVariant round trip checks property access in the same way.
    Ref<Object> asObject = ssc;
    invoke(asObject, "Attach_Subclasser", kMethod, {Variant(w->handle())});
    invoke(asObject, "AddMsg", kMethod, {Variant(w->handle()), Variant(kSscMsg), Variant(int32_t(3))});
    invoke(asObject, "TagVariant", kPropertyLet, {Variant(QStringLiteral("tool"))});
    EXPECT_EQ(invoke(asObject, "TagVariant", kPropertyGet).toString(), "tool");
    int events = 0;
    ssc->eventSource().connect([&](const QString&, Args&) {
        ++events;
        // Runs in the first event already, yet the other two of the before phase are still raised,
        // hence 3. What the detach prevents is the after phase, while the window still receives
        // the message once.
        ssc->Detach_Subclasser(w->handle());
    });
    w->behind.clear();
    w->host->sendMessage(kSscMsg);
    EXPECT_EQ(events, 3);
    EXPECT_EQ(w->behindOf(kSscMsg), 1u);
    w->host->sendMessage(kSscMsg);
    EXPECT_EQ(events, 3);
}

TEST_P(SelfSubClasserOn, AWindowOfAnotherThreadIsAnInvalidHandle)
{
    auto w = makeWindow();
    const int32_t h = w->handle();
    WarningLog log;
    // The subclasser is created on the other thread as well, while the window belongs to the
    // test's thread. The handle names a live window, yet the refusal is the one given for handle
    // 0. It is copied into the function, so the thread does not touch the window object.
    testsupport::onFreshThread([h] {
        auto ssc = pw::makeRef<cSelfSubClasser>();
        ssc->Attach_Subclasser(h);
    });
    EXPECT_EQ(log.lines(), QStringList{"cSelfSubClasser.ssc_Subclass: Invalid window handle"});
}
