/*
 * Checks how an event source calls its sinks and how a byte stream moves its position. Sinks
 * append to captured locals, so the expectations read call order and answers after each raise. The
 * stream cases chain writes, seeks and reads on one object, so each expected value depends on the
 * position the previous call left.
 */
#include "platform/Events.h"
#include "platform/Object.h"
#include "platform/SystemStream.h"

#include <gtest/gtest.h>
#include <QStringList>

using namespace pw;

TEST(EventSource, SinksRunInOrderAndAnswerThroughArguments)
{
    EventSource source;
    QStringList calls;
    source.connect([&](const QString& event, Args& args) {
        calls << "first " + event;
        if (!args.empty()) args[0] = Variant(true);  // a Cancel answer
    });
    int second = source.connect([&](const QString& event, Args&) { calls << "second " + event; });
    Args args{Variant(false)};
    source.raise("Tick", args);
    EXPECT_EQ(calls, QStringList({"first Tick", "second Tick"}));
    EXPECT_TRUE(args[0].toBool());
    source.disconnect(second);
    // No arguments are passed here, so the first sink relies on its empty() check; it alone adds
    // an entry, 2 + 1 = 3.
    source.raise("Tick");
    EXPECT_EQ(calls.size(), 3);
}

TEST(EventSource, SinksMayDisconnectDuringARaise)
{
    EventSource source;
    int later = 0, laterCalls = 0, added = 0;
    source.connect([&](const QString&, Args&) {
        // Captured by reference because the id is assigned only after this sink is connected.
        source.disconnect(later);
        source.connect([&](const QString&, Args&) { ++added; });
    });
    later = source.connect([&](const QString&, Args&) { ++laterCalls; });
    source.raise("E");
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(added, 0);  // connected during the raise: waits for the next one
    // Two sinks, less the disconnected one, plus the one added during the raise.
    EXPECT_EQ(source.sinkCount(), 2);
}

TEST(EventSource, ASinkThatEndsTheOwnerEndsTheRaiseSafely)
{
    // The owner ends inside its own event: the raise touches nothing of the
    // ended source and calls no sink after the one that ended it.
    struct Owner : Object {
        EventSource events;
    };
    Ref<Owner> owner = makeRef<Owner>();
    QStringList calls;
    owner->events.connect([&](const QString&, Args&) {
        calls << "first";
        owner.reset();
    });
    owner->events.connect([&](const QString&, Args&) { calls << "second"; });
    WeakRef<Owner> weak(owner);
    // A plain pointer holds no reference, so the reset inside the sink drops the last one; a
    // second Ref would keep the owner alive.
    Owner* raising = owner.get();
    raising->events.raise("Closed");
    EXPECT_EQ(calls, QStringList{"first"});
    EXPECT_TRUE(weak.expired());
}

TEST(SystemStream, ReadWriteSeek)
{
    SystemStream s;
    s.write("hello");
    EXPECT_EQ(s.pos(), 5);
    EXPECT_TRUE(s.seek(1));
    s.write("EY");
    EXPECT_EQ(s.bytes(), QByteArray("hEYlo"));
    EXPECT_EQ(s.pos(), 3);
    EXPECT_EQ(s.read(10), QByteArray("lo"));
    EXPECT_EQ(s.read(10), QByteArray());
    // With 5 bytes, position 5 (the end) is valid and 6 is not.
    EXPECT_FALSE(s.seek(6));
    EXPECT_FALSE(s.seek(-1));
    EXPECT_TRUE(s.seek(5));
    s.write("!");
    EXPECT_EQ(s.size(), 6);
}

TEST(SystemStream, AWindowIsAStreamOfItsBytesOnly)
{
    const QByteArray shared("0123456789");
    // The end bound is excluded: bytes 2 to 6, 7 - 2 = 5.
    SystemStream s(shared, 2, 7);
    EXPECT_EQ(s.size(), 5);
    EXPECT_EQ(s.read(3), QByteArray("234"));
    EXPECT_EQ(s.read(10), QByteArray("56"));
    EXPECT_FALSE(s.seek(6));
    EXPECT_TRUE(s.seek(1));
    EXPECT_EQ(s.bytes(), QByteArray("23456"));
    EXPECT_EQ(s.read(1), QByteArray("3"));

    SystemStream written(shared, 4, 6);
    EXPECT_TRUE(written.seek(1));
    // Overwrites the "5" of "45", then grows past the window's end without changing the shared
    // array.
    written.write("xyz");
    EXPECT_EQ(written.bytes(), QByteArray("4xyz"));
    EXPECT_EQ(written.size(), 4);
    EXPECT_EQ(shared, QByteArray("0123456789"));
}
