// Writes to the memory stream: what grows, what is overwritten, what a gap
// reads as, and that the caller's bytes and the content never change each other.

#include "StreamTestSupport.h"

using namespace keelbase;
using namespace streamtest;
using V = pw::Variant;

TEST(MemoryStreamWrite, WritesOverwriteExtendAndLeaveZeroGaps)
{
    // The start offset may lie beyond the end, and the gap is then filled with zeros: "abc" with
    // "XY" written at 6 gives 3 + 3 + 2 = 8 bytes. Those expected values carry a length because
    // they contain zero bytes.
    struct Case {
        const char* name;
        QByteArray before;
        int32_t at;
        QByteArray bytes;
        QByteArray after;
    } cases[] = {
        {"into an empty stream", {}, 0, "abc", "abc"},
        {"inside", "abcdef", 1, "XY", "aXYdef"},
        {"over the end", "abcdef", 4, "XYZ", "abcdXYZ"},
        {"at the end", "abc", 3, "XY", "abcXY"},
        {"past the end", "abc", 6, "XY", QByteArray("abc\0\0\0XY", 8)},
        {"past the end of nothing", {}, 3, "XY", QByteArray("\0\0\0XY", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = pw::makeRef<QoMemoryStream>();
        // The cases without earlier content write to a stream that was never initialised.
        if (!c.before.isEmpty()) s->InitFromBytes(c.before);
        EXPECT_EQ(s->WriteBlock(V::fromBytes(c.bytes), c.at), c.bytes.size());
        EXPECT_EQ(contentOf(*s), c.after);
        EXPECT_EQ(s->Length(), c.after.size());
        // Position ends behind the bytes written, wherever the write began.
        EXPECT_EQ(s->Position(), c.at + c.bytes.size());
    }
}

TEST(MemoryStreamWrite, GapLeftByARemovedTailReadsAsZeros)
{
    // The bytes once there are gone: a later write past the end shows zeros.
    auto s = pw::makeRef<QoMemoryStream>();
    ASSERT_EQ(s->WriteBlock(V::fromBytes("abcdefgh")), 8);
    // Leaves "ab". The write at offset 6 then has to clear offsets 2 to 5, where "cdef" once
    // stood.
    ASSERT_TRUE(s->Remove(2, 6));
    EXPECT_EQ(s->WriteBlock(V::fromBytes("Z"), 6), 1);
    EXPECT_EQ(contentOf(*s), QByteArray("ab\0\0\0\0Z", 7));
}

TEST(MemoryStreamWrite, CallersBytesAndContentStayApart)
{
    QByteArray mine("hello world");
    V given = V::fromBytes(mine);
    auto s = pw::makeRef<QoMemoryStream>();
    ASSERT_EQ(s->WriteBlock(given), mine.size());

    // Changes the caller's array after the write; a stream still reading from that memory would
    // now show "J".
    mine[0] = 'J';
    given = V::fromBytes("changed");
    EXPECT_EQ(contentOf(*s), QByteArray("hello world"));

    // QByteArray copies share their data until one is changed, so a stream writing straight into a
    // shared buffer would alter this copy as well.
    const QByteArray before = mine;
    V again = V::fromBytes(before);
    auto t = pw::makeRef<QoMemoryStream>();
    ASSERT_EQ(t->WriteBlock(again), before.size());
    ASSERT_EQ(t->WriteBlock(V::fromBytes("HE"), 0), 2);
    // Offset 11 is the end of the content, so this write makes the stream grow, while the one
    // before it overwrites in place.
    ASSERT_EQ(t->WriteBlock(V::fromBytes("!!"), int32_t(before.size())), 2);
    EXPECT_EQ(contentOf(*t), QByteArray("HEllo world!!"));
    EXPECT_EQ(before, QByteArray("Jello world"));
    EXPECT_EQ(again.toBytes(), QByteArray("Jello world"));
}
