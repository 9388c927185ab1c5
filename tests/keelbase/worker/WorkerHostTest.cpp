// The worker-thread host: the object lives on a thread of its own, calls by
// name cross as copies, finished asynchronous calls come back as events on
// the creating thread, and only the allowed class of our own libraries is made.

#include "EventPump.h"
#include "TestSupport.h"
#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/WorkerHost.h"
#include "platform/Error.h"
#include "platform/Variant.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace keelbase;

namespace {

// Drives the worker host with a probe library whose class is made on a thread of its own.
// Synchronous calls return their result or raise in the caller, while asynchronous ones queue up
// and end as MethodFinished events, which listen stores as Finished records. Those events arrive
// only while the creating thread processes its events, so the tests pump before they look. The
// last tests drop the handler with calls still outstanding.
QString probeLibrary() { return QDir(modCreateObj::libraryFolder()).filePath(QStringLiteral(PW_WORKER_PROBE_PLUGIN)); }

// The five arguments of one MethodFinished event, plus the thread it was raised on.
struct Finished {
    QString method;
    pw::Variant result;
    QString errText, errSource;
    // 0 means that the call succeeded; the text and source are then of no interest.
    int32_t errNumber = 0;
    bool onCreatingThread = false;
};

// Collects MethodFinished as it is raised.
std::vector<Finished>& listen(WorkerHandler& handler, std::vector<Finished>& into)
{
    // Taken when listen is called, so listen must run on the thread that made the handler.
    QThread* creating = QThread::currentThread();
    // The arguments come in a fixed order: method, result, error text, error source, error number.
    // The vector is held by reference and must outlive the last event.
    handler.eventSource().connect([&into, creating](const QString& event, pw::Args& args) {
        ASSERT_EQ(event, QStringLiteral("MethodFinished"));
        into.push_back({args[0].toString(), args[1], args[2].toString(), args[3].toString(), args[4].toLong(),
                        QThread::currentThread() == creating});
    });
    return into;
}

// Returns 0 if nothing was raised. The text is then left untouched, so a value from an earlier
// call would remain in it.
int32_t raisedNumber(const std::function<void()>& f, QString* text = nullptr)
{
    try {
        f();
    } catch (const pw::Error& e) {
        if (text) *text = e.description();
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(WorkerHost, MakesTheObjectOnAThreadNamedByTheKeyAndAnswersSynchronousCalls)
{
    testsupport::ScopedCoreApp app;
    pw::Ref<WorkerHandler> handler = WorkerHost::Create(QStringLiteral("{KEY-1}"), probeLibrary(), "FTPClient");
    EXPECT_TRUE(handler->Ready());
    // The thread bears the key as its name, which shows that the object answers from its own
    // thread and not from the caller's.
    EXPECT_EQ(handler->CallSynchronous("ThreadName").toString(), QStringLiteral("{KEY-1}"));
    EXPECT_EQ(handler->CallSynchronous("Echo", {pw::Variant(int32_t(22222))}).toLong(), 22222);
    // The length is given because the middle byte is zero, where a plain C string would end.
    const pw::Variant bytes = pw::Variant::fromBytes(QByteArray("\x01\x00\x02", 3));
    EXPECT_EQ(handler->CallSynchronous("Echo", {bytes}).toBytes(), QByteArray("\x01\x00\x02", 3));

    QString text;
    // An error raised on the worker thread reaches the caller with its own number and text.
    EXPECT_EQ(raisedNumber([&] { handler->CallSynchronous("Fail", {pw::Variant(int32_t(1512)), pw::Variant("gone")}); },
                           &text),
              1512);
    EXPECT_EQ(text, QStringLiteral("gone"));
    // A failed call does not use up the worker.
    EXPECT_TRUE(handler->Ready());
}

TEST(WorkerHost, AsynchronousCallsFinishOnTheCreatingThreadInOrder)
{
    testsupport::ScopedCoreApp app;
    pw::Ref<WorkerHandler> handler = WorkerHost::Create(QStringLiteral("{KEY-2}"), probeLibrary(), "FTPClient");
    std::vector<Finished> finished;
    listen(*handler, finished);

    // Keeps the worker busy so that the next two calls have to queue behind it.
    handler->CallAsynchronous("Hold", {pw::Variant(int32_t(50))});
    EXPECT_FALSE(handler->Ready());  // a call runs or waits
    // A failure in the middle of the queue must not stop the Echo that follows.
    handler->CallAsynchronous("Fail", {pw::Variant(int32_t(1511)), pw::Variant("missing")});
    handler->CallAsynchronous("Echo", {pw::Variant("x")});
    EXPECT_TRUE(finished.empty());  // raised only while this thread processes its events
    // Must stop the test on failure, because the three records are indexed below.
    ASSERT_TRUE(eventpump::processUntil([&] { return finished.size() == 3; }));
    EXPECT_TRUE(handler->Ready());

    EXPECT_EQ(finished[0].method, QStringLiteral("Hold"));
    EXPECT_TRUE(finished[0].result.toBool());
    EXPECT_TRUE(finished[0].errText.isEmpty());
    EXPECT_EQ(finished[1].method, QStringLiteral("Fail"));
    EXPECT_EQ(finished[1].errNumber, 1511);
    EXPECT_EQ(finished[1].errText, QStringLiteral("missing"));
    EXPECT_EQ(finished[1].errSource, QStringLiteral("WorkerProbe.FTPClient"));
    EXPECT_EQ(finished[2].result.toString(), QStringLiteral("x"));
    for (const Finished& f : finished) EXPECT_TRUE(f.onCreatingThread);
}

TEST(WorkerHost, NoObjectCrossesThreads)
{
    testsupport::ScopedCoreApp app;
    pw::Ref<WorkerHandler> handler = WorkerHost::Create(QStringLiteral("{KEY-3}"), probeLibrary(), "FTPClient");
    // Self takes no argument, so the object refused here is the result on its way back.
    EXPECT_EQ(raisedNumber([&] { handler->CallSynchronous("Self"); }), pw::err::kTypeMismatch);
    auto object = pw::Ref<pw::Object>(pw::makeRef<pw::Object>());
    EXPECT_EQ(raisedNumber([&] { handler->CallSynchronous("Echo", {pw::Variant(object)}); }), pw::err::kTypeMismatch);
    // The object sits inside an array, so a check of the outer value alone would miss it.
    pw::Array list = pw::Array::fromList({pw::Variant("a"), pw::Variant(object)});
    // The refusal is raised at once in the caller, not reported later as an event. Nothing was
    // queued, so the handler is still ready below.
    EXPECT_EQ(raisedNumber([&] { handler->CallAsynchronous("Echo", {pw::Variant(list)}); }), pw::err::kTypeMismatch);
    EXPECT_TRUE(handler->Ready());
}

TEST(WorkerHost, MakesOnlyTheAllowedClassFromOurOwnLibraries)
{
    testsupport::ScopedCoreApp app;
    QString text;
    // The library is accepted here, but the class is not the allowed one; the error text names it.
    EXPECT_EQ(raisedNumber([&] { WorkerHost::Create("k", probeLibrary(), "Other"); }, &text),
              pw::err::kCannotCreateObject);
    EXPECT_TRUE(text.contains(QStringLiteral("Other"))) << text.toStdString();
    // Not one of ours: a system library, and a file outside the library folder.
    EXPECT_EQ(raisedNumber([&] { WorkerHost::Create("k", QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"), "FTPClient"); },
                           &text),
              pw::err::kCannotCreateObject);
    EXPECT_TRUE(text.contains(QStringLiteral("FTPClient"))) << text.toStdString();
    EXPECT_EQ(raisedNumber([&] { WorkerHost::Create("k", QStringLiteral("/nowhere/libfilecourier.so"), "FTPClient"); }),
              pw::err::kCannotCreateObject);
}

TEST(WorkerHost, ADroppedHandlerLetsTheCallFinishAndReportsNothing)
{
    testsupport::ScopedCoreApp app;
    // Declared outside the block so that it outlives the handler, as the listener refers to it.
    std::vector<Finished> finished;
    {
        pw::Ref<WorkerHandler> handler = WorkerHost::Create(QStringLiteral("{KEY-4}"), probeLibrary(), "FTPClient");
        listen(*handler, finished);
        // Still running when the block ends and drops the handler, with the Echo waiting behind
        // it.
        handler->CallAsynchronous("Hold", {pw::Variant(int32_t(100))});
        handler->CallAsynchronous("Echo", {pw::Variant("never")});
    }
    auto wait = pw::makeRef<StopWait>();
    // 300 against the 100 given to Hold, so a late report would have had time to arrive.
    wait->Wait(300);
    EXPECT_TRUE(finished.empty());
}

TEST(WorkerHost, AHandlerDroppedFromItsOwnEventEndsCleanly)
{
    testsupport::ScopedCoreApp app;
    pw::Ref<WorkerHandler> handler = WorkerHost::Create(QStringLiteral("{KEY-5}"), probeLibrary(), "FTPClient");
    int raised = 0;
    // The handler is captured by reference: a copy held by its own listener would keep it alive
    // and the drop would not happen.
    handler->eventSource().connect([&](const QString&, pw::Args&) {
        ++raised;
        // Gives up the test's reference while the handler is still raising the event, so the
        // handler must get through the rest of that event unharmed.
        handler.reset();
    });
    handler->CallAsynchronous("Echo", {pw::Variant("a")});
    // A second finished call, whose event must be discarded with the handler.
    handler->CallAsynchronous("Echo", {pw::Variant("b")});
    ASSERT_TRUE(eventpump::processUntil([&] { return raised == 1; }));
    auto wait = pw::makeRef<StopWait>();
    // Gives that second event time to show up; the count must stay at 1.
    wait->Wait(100);
    EXPECT_EQ(raised, 1);
}
