// What only the memory stream does: inserts, removal, search and replace,
// the cipher, objects, and its life after CloseStream.

#include "StreamTestSupport.h"

#include "keelbase/storage/modCrypt.h"
#include "platform/Dispatch.h"

using namespace keelbase;
using namespace streamtest;
using V = pw::Variant;

namespace {

pw::Ref<QoMemoryStream> memoryOf(const QByteArray& content)
{
    auto s = pw::makeRef<QoMemoryStream>();
    s->InitFromBytes(content);
    return s;
}

// Persists itself as the five bytes "saved", which gives WriteObject a known length and content to
// check.
class Saver : public pw::IPersistStream {
public:
    void Save(pw::SystemStream& stream) override { stream.write("saved"); }
};

}  // namespace

TEST(MemoryStream, InsertsMoveTheTailUp)
{
    auto s = memoryOf(hex("0A0B"));
    // The number goes in low byte first, 01 00, and the return value is the count of bytes
    // inserted. Position ends behind them, at 2.
    EXPECT_EQ(s->InsertInteger(1, 0), 2);
    EXPECT_EQ(s->ToArray().toBytes(), hex("01000A0B"));
    EXPECT_EQ(s->Length(), 4);
    EXPECT_EQ(s->Position(), 2);
    EXPECT_EQ(s->InsertByte(9, 4), 0);  // the end is no insert position
    EXPECT_EQ(s->InsertByte(9, -2), 0);
    // True is stored as the 16-bit value -1, hence the two bytes FF FF at offset 2.
    EXPECT_EQ(s->InsertBoolean(true), 2);  // at Position
    // Takes one character from index 1, the Chinese one, which becomes the two bytes D6 D0 at the
    // front.
    EXPECT_EQ(s->InsertString(u"x中y"_qs, 0, 1, 1), 2);
    // Five characters from index 1 reach beyond the two in the text, so nothing is inserted, not
    // even the part that exists.
    EXPECT_EQ(s->InsertString(u"xy"_qs, 0, 1, 5), 0);
    // Inserts at offset 1 the bytes from index 2 on, which is just C2. It lands between D6 and D0,
    // and Position becomes 1 + 1 = 2.
    EXPECT_EQ(s->InsertBlock(V::fromBytes(hex("C0C1C2")), 1, 2), 1);
    EXPECT_EQ(s->ToArray().toBytes(), hex("D6C2D00100FFFF0A0B"));
    EXPECT_EQ(s->Position(), 2);

    auto empty = pw::makeRef<QoMemoryStream>();
    // In an empty stream offset 0 is also the end, so inserts have no valid place and return 0.
    EXPECT_EQ(empty->InsertLong(5), 0);
    EXPECT_EQ(empty->InsertChunck(V::fromBytes(hex("01"))), 0);
    EXPECT_EQ(empty->Length(), 0);
}

TEST(MemoryStream, InsertFromStreamAndInsertChunck)
{
    auto source = memoryOf(hex("00010203040506070809"));
    auto s = memoryOf(hex("AABB"));
    // Inserts at 1 four bytes read from source offset 3, which are 03 to 06. The last argument, 3,
    // does not limit the total. Both positions end behind the bytes handled: 1 + 4 = 5 here and 3
    // + 4 = 7 in the source.
    EXPECT_EQ(s->InsertFromStream(source, 1, 3, 4, 3), 4);
    EXPECT_EQ(s->ToArray().toBytes(), hex("AA03040506BB"));
    EXPECT_EQ(s->Position(), 5);
    EXPECT_EQ(source->Position(), 7);
    EXPECT_EQ(s->InsertFromStream(source, 6), 0);  // the end is no insert position
    // Starts at index 1 of the given bytes, so E1 alone goes in at the front.
    EXPECT_EQ(s->InsertChunck(V::fromBytes(hex("E0E1")), 0, 1), 1);
    EXPECT_EQ(s->ToArray().toBytes(), hex("E1AA03040506BB"));
}

TEST(MemoryStream, RemoveTakesOutAWholeRangeOnly)
{
    // A range must hold at least one byte and lie wholly inside the content. Start 5 with count 6
    // would end at 11 of 10 bytes, so nothing is removed rather than the five bytes that exist.
    struct Case {
        int32_t start, count;
        bool removed;
        QByteArray left;
    };
    const QByteArray ten = hex("00010203040506070809");
    const Case cases[] = {
        {2, 3, true, hex("00010506070809")},
        {0, 10, true, QByteArray()},
        {9, 1, true, ten.left(9)},
        {5, 6, false, ten},
        {-1, 1, false, ten},
        {10, 1, false, ten},
        {0, 0, false, ten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "," << c.count);
        auto s = memoryOf(ten);
        // Position stays at 8 whatever happens, even when the removal leaves fewer than 8 bytes or
        // none.
        s->MoveTo(8);
        EXPECT_EQ(s->Remove(c.start, c.count), c.removed);
        EXPECT_EQ(contentOf(*s), c.left);
        EXPECT_EQ(s->Length(), c.left.size());
        EXPECT_EQ(s->Position(), 8);
    }
}

TEST(MemoryStream, InstrFindsRawBytes)
{
    // Offsets count from 0, and -1 means not found. A negative start, an empty text and an Empty
    // value also give -1. A compare value of 7 ignores case just like qoTextCompare.
    struct Case {
        int32_t start;
        V find;
        int32_t compare;
        int32_t at;
    };
    const Case cases[] = {
        {0, u"b"_qs, qoBinaryCompare, 1},
        {0, u"B"_qs, qoTextCompare, 1},
        {0, u"B"_qs, qoBinaryCompare, -1},
        {0, u"B"_qs, 7, 1},
        {3, u"c"_qs, qoBinaryCompare, -1},
        {2, u"c"_qs, qoBinaryCompare, 2},
        {-1, u"a"_qs, qoBinaryCompare, -1},
        {0, QString(), qoBinaryCompare, -1},
        {0, V::fromBytes(hex("6263")), qoBinaryCompare, 1},
        {0, V(int16_t(0x6362)), qoBinaryCompare, 1},  // an Integer's two raw bytes: b c
        {0, V(), qoBinaryCompare, -1},
    };
    auto s = memoryOf("abc");
    // Set away from 0 to show that the search goes by its start argument and leaves Position
    // alone.
    s->MoveTo(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " kind " << c.find.type());
        EXPECT_EQ(s->Instr(c.start, c.find, c.compare), c.at);
    }
    EXPECT_EQ(s->Position(), 2);
    EXPECT_EQ(pw::makeRef<QoMemoryStream>()->Instr(0, u"a"_qs), -1);
}

TEST(MemoryStream, ReplaceReturnsACopy)
{
    auto s = memoryOf("abca");
    EXPECT_EQ(s->Replace(u"a"_qs, u"xy"_qs).toBytes(), QByteArray("xybcxy"));
    // The final 1 limits the number of replacements, so the second "a" stays.
    EXPECT_EQ(s->Replace(u"a"_qs, u"xy"_qs, 0, -1, 1).toBytes(), QByteArray("xybca"));
    // The search begins at offset 1, but the copy still contains the bytes before it: the first
    // "a" is kept and the last one is dropped.
    EXPECT_EQ(s->Replace(u"A"_qs, QString(), 1, -1, -1, qoTextCompare).toBytes(), QByteArray("abc"));
    // Replaces by place, not by content: two bytes from offset 1, "bc", become "Z". A range that
    // starts below 0 or runs over the end, such as 3 + 2 = 5 of 4 bytes, returns the content
    // unchanged.
    EXPECT_EQ(s->ReplaceEx(1, 2, u"Z"_qs).toBytes(), QByteArray("aZa"));
    EXPECT_EQ(s->ReplaceEx(-1, 2, u"Z"_qs).toBytes(), QByteArray("abca"));
    EXPECT_EQ(s->ReplaceEx(3, 2, u"Z"_qs).toBytes(), QByteArray("abca"));
    EXPECT_EQ(contentOf(*s), QByteArray("abca"));
    // An empty stream gives an array without bounds, so callers must check isSized before they
    // index it.
    EXPECT_FALSE(pw::makeRef<QoMemoryStream>()->Replace(u"a"_qs, u"b"_qs).array().isSized());
}

TEST(MemoryStream, AfterCloseStreamOnlyTheLibraryReopens)
{
    auto s = memoryOf(hex("0102"));
    s->CloseStream();
    // A write to a closed stream returns 0 and does not open it again.
    EXPECT_EQ(s->WriteLong(1), 0);
    EXPECT_FALSE(s->IsOpen());
    pw::Ref<pw::SystemStream> system = s->ToIStream();
    ASSERT_TRUE(system);
    EXPECT_EQ(system->size(), 0);
    s->Encrypt(u"k"_qs);
    EXPECT_EQ(s->Length(), 0);

    // Reopening does not bring back the two bytes held before the close.
    s->MarkOpen();
    EXPECT_TRUE(s->IsOpen());
    EXPECT_EQ(s->Length(), 0);
    // An array without bounds is accepted and leaves the stream open and empty.
    s->InitFromBytes(V(pw::Array(pw::vt::Byte)));
    EXPECT_TRUE(s->IsOpen());
    EXPECT_EQ(s->Length(), 0);

    // InitFromBytes keeps the position; a new stream starts at 0.
    s->MoveTo(3);
    s->InitFromBytes(V::fromBytes(hex("0102030405")));
    EXPECT_EQ(s->Position(), 3);
    EXPECT_EQ(memoryOf(hex("0102"))->Position(), 0);
}

TEST(MemoryStream, EncryptThenDecryptRestores)
{
    const QByteArray clear = "page bytes in the clear";
    auto s = memoryOf(clear);
    s->MoveTo(5);
    s->Encrypt(u"pass 中"_qs);
    // The result equals plain RC4 over the content, with no header or padding, which is why the
    // length stays the same. RC4 combines the data with a key stream by XOR, so applying the same
    // key again restores it.
    EXPECT_EQ(s->ToArray().toBytes(), modCrypt::rc4(clear, u"pass 中"_qs));
    EXPECT_EQ(s->Length(), clear.size());
    EXPECT_EQ(s->Position(), 5);
    s->Decrypt(u"pass 中"_qs);
    EXPECT_EQ(s->ToArray().toBytes(), clear);

    auto empty = pw::makeRef<QoMemoryStream>();
    empty->Encrypt(u"k"_qs);
    EXPECT_EQ(empty->Length(), 0);
    EXPECT_TRUE(empty->IsOpen());
}

TEST(MemoryStream, WriteObjectWritesPersistedBytes)
{
    auto s = memoryOf(hex("0001"));
    EXPECT_EQ(s->WriteObject(pw::makeRef<QoMemoryStream>()), 0);  // cannot save itself
    EXPECT_EQ(s->WriteObject(nullptr), 0);
    EXPECT_EQ(contentOf(*s), hex("0001"));
    // Written at offset 1, the five bytes overwrite the old 01 and extend the stream to 6.
    EXPECT_EQ(s->WriteObject(pw::makeRef<Saver>(), 1), 5);
    // The length is given because the leading zero byte would otherwise end the literal at once.
    EXPECT_EQ(contentOf(*s), QByteArray("\0saved", 6));
    EXPECT_EQ(s->Position(), 6);
}

TEST(MemoryStream, GrowthShowsExactlyTheContent)
{
    auto s = pw::makeRef<QoMemoryStream>();
    QByteArray expected;
    for (int i = 0; i < 300; ++i) {
        // Piece lengths run from 1 to 7 and start over, 1197 bytes in all, so the stream has to
        // grow many times from uneven offsets. Spare room kept by the buffer must not show in the
        // content.
        const QByteArray piece(i % 7 + 1, char(i));
        ASSERT_EQ(s->WriteBlock(V::fromBytes(piece)), piece.size());
        expected += piece;
    }
    EXPECT_EQ(s->Length(), expected.size());
    EXPECT_EQ(s->ToArray().toBytes(), expected);
    EXPECT_EQ(s->ToIStream()->bytes(), expected);
    EXPECT_TRUE(s->Remove(0, 100));
    EXPECT_EQ(s->ToArray().toBytes(), expected.mid(100));
    V out;
    EXPECT_EQ(s->ReadBlock(out, 0), expected.size() - 100);
    EXPECT_EQ(out.toBytes(), expected.mid(100));
}

TEST(MemoryStream, MembersByName)
{
    auto s = memoryOf(hex("01020304"));
    // A named list, because ReadBlock hands its bytes back through the first argument, which is
    // read from args afterwards.
    pw::Args args{V(), V(int32_t(1)), V(int32_t(2))};
    EXPECT_EQ(pw::invoke(*s, u"ReadBlock"_qs, pw::kMethod, args).toLong(), 2);
    EXPECT_EQ(args[0].toBytes(), hex("0203"));

    pw::Ref<pw::Object> object(s);
    EXPECT_EQ(pw::invoke(object, u"WriteDate"_qs, pw::kMethod, {V(pw::Date{1.5}), V(int32_t(0))}).toLong(), 8);
    EXPECT_EQ(pw::invoke(object, u"WriteCurrency"_qs, pw::kMethod, {V(pw::Currency{10000})}).toLong(), 8);
    // The date 1.5 is stored as an eight-byte double over the four old bytes. The currency follows
    // at offset 8 as its raw integer 10000, hex 2710, low byte first.
    EXPECT_EQ(contentOf(*s), hex("000000000000F83F1027000000000000"));
    pw::invoke(object, u"position"_qs, pw::kPropertyLet, {V(int32_t(3))});
    EXPECT_EQ(pw::invoke(object, u"Position"_qs, pw::kPropertyGet).toLong(), 3);
    EXPECT_EQ(pw::invoke(object, u"InsertLong"_qs, pw::kMethod, {V(int32_t(7)), V(int32_t(0))}).toLong(), 4);
    EXPECT_EQ(pw::invoke(object, u"ToIStream"_qs, pw::kMethod).toObject().isNothing(), false);
}
