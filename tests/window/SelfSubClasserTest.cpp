// The public subclasser on a fake host: its tables and their mirror in the
// chain, its logged failures, its three events and their by-reference
// arguments, and its release from inside its own event.

#include "platform/window/FakeHost.h"
#include "platform/window/cSelfSubClasser.h"

#include "RecordingListener.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pw;
using namespace pw::window;
using testsupport::RecordingListener;
using testsupport::WarningLog;

namespace {

constexpr int32_t kSscMsg = WM_USER + 200;

std::shared_ptr<FakeHost> makeSscHost() { return FakeHost::create("SscWindow", QSize(60, 40)); }

int32_t sscHandleOf(const std::shared_ptr<FakeHost>& host) { return static_cast<int32_t>(host->handle()); }

size_t receivedOf(const FakeHost& host, uint32_t msg)
{
    size_t n = 0;
    for (const auto& m : host.received()) n += m.msg == msg;
    return n;
}

}  // namespace

TEST(SelfSubClasser, LookUpFailuresAreLoggedWordForWord)
{
    auto host = makeSscHost();
    auto ssc = makeRef<cSelfSubClasser>();
    {
        WarningLog log;
        ssc->AddMsg(sscHandleOf(host), kSscMsg, 1);
        EXPECT_EQ(log.lines(), QStringList{"cSelfSubClasser.zMap_VFunction: Thunk hasn't been initialized"});
    }
    ssc->Attach_Subclasser(sscHandleOf(host));
    auto other = makeSscHost();
    {
        WarningLog log;
        ssc->AddMsg(sscHandleOf(other), kSscMsg, 1);
        ssc->Detach_Subclasser(sscHandleOf(other));
        const QString text = QStringLiteral("cSelfSubClasser.zMap_VFunction: Thunk type for %1 does not exist")
                                 .arg(sscHandleOf(other));
        EXPECT_EQ(log.lines(), (QStringList{text, text}));
    }
    {
        WarningLog log;
        ssc->Attach_Subclasser(0);
        ssc->Attach_Subclasser(sscHandleOf(host));
        EXPECT_EQ(log.lines(), (QStringList{"cSelfSubClasser.ssc_Subclass: Invalid window handle",
                                            "cSelfSubClasser.ssc_Subclass: Window handle is already subclassed"}));
    }
    // The first attachment stays in service.
    RecordingListener rec(ssc->eventSource());
    ssc->AddMsg(sscHandleOf(host), kSscMsg, 1);
    host->sendMessage(kSscMsg);
    EXPECT_EQ(rec.names(), (QStringList{"SubclassMessage", "SubclassMessageEx", "SubclassMessage3"}));
}

TEST(SelfSubClasser, ThirtyThirdMessageOverflowsAndKeepsTheThirtyTwo)
{
    auto host = makeSscHost();
    auto ssc = makeRef<cSelfSubClasser>();
    ssc->Attach_Subclasser(sscHandleOf(host));
    for (int i = 0; i < 32; ++i) ssc->AddMsg(sscHandleOf(host), kSscMsg + i, 1);
    ssc->AddMsg(sscHandleOf(host), kSscMsg, 1);  // already there
    EXPECT_EQ(ssc->table(sscHandleOf(host), true)->count, 32);
    WarningLog log;
    ssc->AddMsg(sscHandleOf(host), kSscMsg + 32, 1);
    EXPECT_EQ(log.lines(), QStringList{"cSelfSubClasser.zAddMsg: Message table overflow. Either increase the value "
                                       "of Const MSG_ENTRIES or use ALL_MESSAGES instead of specific message values"});
    const auto* t = ssc->table(sscHandleOf(host), true);
    EXPECT_EQ(t->count, 32);
    EXPECT_TRUE(t->holds(kSscMsg + 31));
    EXPECT_FALSE(t->holds(kSscMsg + 32));

    RecordingListener rec(ssc->eventSource());
    host->sendMessage(kSscMsg + 32);
    EXPECT_TRUE(rec.events().empty());
    host->sendMessage(kSscMsg + 31);
    EXPECT_EQ(rec.events().size(), 3u);
}

TEST(SelfSubClasser, EveryMessageAndThenOneReportsOnlyThatOne)
{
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
        auto host = makeSscHost();
        auto ssc = makeRef<cSelfSubClasser>();
        ssc->Attach_Subclasser(sscHandleOf(host));
        for (int32_t m : c.added) ssc->AddMsg(sscHandleOf(host), m, 1);
        int seen = 0;
        int32_t last = -1;
        ssc->eventSource().connect([&](const QString& e, Args& a) {
            if (e == "SubclassMessage") ++seen, last = a[0].toLong();
        });
        for (int32_t m : c.reported) {
            seen = 0;
            host->sendMessage(static_cast<uint32_t>(m));
            EXPECT_EQ(seen, 1) << m;
            EXPECT_EQ(last, m);
        }
        for (int32_t m : c.quiet) {
            seen = 0;
            host->sendMessage(static_cast<uint32_t>(m));
            EXPECT_EQ(seen, 0) << m;
        }
    }
}

TEST(SelfSubClasser, TheThreeEventsComeInOrderSharingTheirVariables)
{
    auto host = makeSscHost();
    host->setAnswer(7);
    auto ssc = makeRef<cSelfSubClasser>();
    ssc->Attach_Subclasser(sscHandleOf(host));
    ssc->AddMsg(sscHandleOf(host), kSscMsg, 3);
    RecordingListener rec(ssc->eventSource());
    host->clearReceived();

    EXPECT_EQ(host->sendMessage(kSscMsg, 1, 2), 7);
    const QString h = QString::number(sscHandleOf(host));
    const QString m = QString::number(kSscMsg);
    EXPECT_EQ(rec.lines(), (QStringList{"SubclassMessage(" + m + ", 1, 2)", "SubclassMessageEx(" + h + ", " + m + ", 1, 2)",
                                        "SubclassMessage3(" + h + ", " + m + ", 1, 2, True, False)",
                                        "SubclassMessage(" + m + ", 1, 2)", "SubclassMessageEx(" + h + ", " + m + ", 1, 2)",
                                        "SubclassMessage3(" + h + ", " + m + ", 1, 2, False, False)"}));
    EXPECT_EQ(receivedOf(*host, kSscMsg), 1u);

    // SubclassMessage3 sees what an Ex handler changed; the window sees it once
    // and no after phase follows.
    rec.clear();
    host->clearReceived();
    rec.answer([](const QString& e, Args& a) {
        if (e == "SubclassMessageEx") a[3] = Variant(int32_t(42));
    });
    host->sendMessage(kSscMsg, 1, 2);
    EXPECT_EQ(rec.lines().last(), "SubclassMessage3(" + h + ", " + m + ", 1, 42, True, False)");
    EXPECT_EQ(rec.events().size(), 3u);
    ASSERT_EQ(receivedOf(*host, kSscMsg), 1u);
    EXPECT_EQ(host->received().back().lParam, 42);

    // Changed and changed back: the unchanged path, after phase included.
    rec.clear();
    rec.answer([](const QString& e, Args& a) {
        if (e == "SubclassMessageEx") a[2] = Variant(int32_t(5));
        if (e == "SubclassMessage3") a[2] = Variant(int32_t(1));
    });
    host->sendMessage(kSscMsg, 1, 2);
    EXPECT_EQ(rec.events().size(), 6u);

    // bHandled keeps the message from the window.
    rec.clear();
    host->clearReceived();
    rec.answer([](const QString& e, Args& a) {
        if (e == "SubclassMessage3") a[5] = Variant(true);
    });
    EXPECT_EQ(host->sendMessage(kSscMsg, 1, 2), 0);
    EXPECT_EQ(receivedOf(*host, kSscMsg), 0u);
    EXPECT_EQ(rec.events().size(), 3u);
}

TEST(SelfSubClasser, DestroyReachesTheWindowEvenWhenHandledAndHasNoAfterPhase)
{
    auto host = makeSscHost();
    auto ssc = makeRef<cSelfSubClasser>();
    ssc->Attach_Subclasser(sscHandleOf(host));
    ssc->AddMsg(sscHandleOf(host), cSelfSubClasser::ALL_MESSAGES, 3);
    std::vector<bool> phases;
    ssc->eventSource().connect([&](const QString& e, Args& a) {
        if (e == "SubclassMessage3" && a[1].toLong() == int32_t(WM_DESTROY)) {
            phases.push_back(a[4].toBool());
            a[5] = Variant(true);
        }
    });
    host->clearReceived();
    host->destroy();
    EXPECT_EQ(phases, std::vector<bool>{true});
    EXPECT_EQ(receivedOf(*host, WM_DESTROY), 1u);
    // The destroyed window is only forgotten.
    WarningLog log;
    ssc->Detach_Subclasser(sscHandleOf(host));
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(ssc->table(sscHandleOf(host), true), nullptr);
}

TEST(SelfSubClasser, ReleasingTheLastReferenceInsideAnEventGivesTheWindowBackAfterTheDispatch)
{
    auto host = makeSscHost();
    auto ssc = makeRef<cSelfSubClasser>();
    WeakRef<cSelfSubClasser> weak(ssc);
    ssc->Attach_Subclasser(sscHandleOf(host));
    ssc->AddMsg(sscHandleOf(host), kSscMsg, 3);
    int events = 0;
    ssc->eventSource().connect([&](const QString&, Args&) {
        ++events;
        ssc = nullptr;
        // Still alive for the rest of its raise: the message holds it.
        EXPECT_TRUE(weak.lock());
    });
    host->clearReceived();
    host->sendMessage(kSscMsg);
    EXPECT_FALSE(weak.lock());
    EXPECT_EQ(events, 3);  // the before phase; the after phase came too late
    EXPECT_EQ(receivedOf(*host, kSscMsg), 1u);
    host->sendMessage(kSscMsg);
    EXPECT_EQ(events, 3);
}

TEST(SelfSubClasser, DetachInsideAnEventStopsTheEntryAndLateBindingReachesTheMembers)
{
    auto host = makeSscHost();
    auto ssc = makeRef<cSelfSubClasser>();
    Ref<Object> asObject = ssc;
    invoke(asObject, "Attach_Subclasser", kMethod, {Variant(sscHandleOf(host))});
    invoke(asObject, "AddMsg", kMethod, {Variant(sscHandleOf(host)), Variant(kSscMsg), Variant(int32_t(3))});
    invoke(asObject, "TagVariant", kPropertyLet, {Variant(QStringLiteral("tool"))});
    EXPECT_EQ(invoke(asObject, "TagVariant", kPropertyGet).toString(), "tool");
    int events = 0;
    ssc->eventSource().connect([&](const QString&, Args&) {
        ++events;
        ssc->Detach_Subclasser(sscHandleOf(host));
    });
    host->clearReceived();
    host->sendMessage(kSscMsg);
    EXPECT_EQ(events, 3);
    EXPECT_EQ(receivedOf(*host, kSscMsg), 1u);
    host->sendMessage(kSscMsg);
    EXPECT_EQ(events, 3);
}

TEST(SelfSubClasser, AWindowOfAnotherThreadIsAnInvalidHandle)
{
    auto host = makeSscHost();
    const int32_t h = sscHandleOf(host);
    WarningLog log;
    testsupport::onFreshThread([h] {
        auto ssc = pw::makeRef<cSelfSubClasser>();
        ssc->Attach_Subclasser(h);
    });
    EXPECT_EQ(log.lines(), QStringList{"cSelfSubClasser.ssc_Subclass: Invalid window handle"});
}
