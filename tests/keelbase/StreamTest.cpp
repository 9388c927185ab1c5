// The stream rules both stream classes share, run against each of them, and
// the null stream.

#include "AllocationWatch.h"
#include "StreamTestSupport.h"

#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include <limits>

using namespace keelbase;
using namespace streamtest;
using testsupport::errorOf;
using V = pw::Variant;

template <class Kind>
class StreamRules : public testing::Test {
protected:
    pw::Ref<QoStream> make(const QByteArray& content = {}) { return Kind::make(dir_, content); }
    static constexpr bool kIsFile = Kind::kIsFile;
    QTemporaryDir dir_;
};

using StreamKinds = testing::Types<MemoryKind, FileKind>;
TYPED_TEST_SUITE(StreamRules, StreamKinds, KindName);

TYPED_TEST(StreamRules, NewStreamIsOpenAndEmpty)
{
    auto s = this->make();
    EXPECT_TRUE(s->IsOpen());
    EXPECT_TRUE(s->CanRead());
    EXPECT_TRUE(s->CanWrite());
    EXPECT_EQ(s->Length(), 0);
    EXPECT_EQ(s->Position(), 0);
    EXPECT_TRUE(s->IsOutOfRange());
    EXPECT_EQ(s->ReadLine(), QString());
    EXPECT_EQ(s->InsertLong(5), 0);
    EXPECT_EQ(s->SeekPosition(0, qoSeekBegin), 0);
    EXPECT_FALSE(s->ToArray().array().isSized());

    EXPECT_EQ(s->WriteLong(7), 4);
    EXPECT_EQ(s->Length(), 4);
    EXPECT_EQ(s->Position(), 4);
    EXPECT_EQ(contentOf(*s), hex("07000000"));
}

TYPED_TEST(StreamRules, ValuesAreStoredRawLittleEndian)
{
    struct Case {
        const char* name;
        std::function<int32_t(QoStream&)> write;
        int32_t type;
        QByteArray bytes;
        V value;
    };
    const Case cases[] = {
        {"Byte", [](QoStream& s) { return s.WriteByte(0xAB); }, pw::vt::Byte, hex("AB"), V(uint8_t(0xAB))},
        {"Integer", [](QoStream& s) { return s.WriteInteger(-2); }, pw::vt::Integer, hex("FEFF"), V(int16_t(-2))},
        {"Boolean", [](QoStream& s) { return s.WriteBoolean(true); }, pw::vt::Boolean, hex("FFFF"), V(true)},
        {"Long", [](QoStream& s) { return s.WriteLong(0x01020304); }, pw::vt::Long, hex("04030201"),
         V(int32_t(0x01020304))},
        {"Single", [](QoStream& s) { return s.WriteSingle(1.5f); }, pw::vt::Single, hex("0000C03F"), V(1.5f)},
        {"Double", [](QoStream& s) { return s.WriteDouble(-2.0); }, pw::vt::Double, hex("00000000000000C0"), V(-2.0)},
        {"Date", [](QoStream& s) { return s.WriteDate(pw::Date{1.5}); }, pw::vt::Date, hex("000000000000F83F"),
         V(pw::Date{1.5})},
        {"Currency", [](QoStream& s) { return s.WriteCurrency(pw::Currency{10000}); }, pw::vt::Currency,
         hex("1027000000000000"), V(pw::Currency{10000})},
        {"String", [](QoStream& s) { return s.WriteString(u"a中文"_qs); }, pw::vt::String, hex("61D6D0CEC4"),
         V(u"a中文"_qs)},
        {"Block", [](QoStream& s) { return s.WriteBlock(V::fromBytes(hex("00FF10"))); }, kByteArray, hex("00FF10"),
         V::fromBytes(hex("00FF10"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = this->make();
        EXPECT_EQ(c.write(*s), c.bytes.size());
        EXPECT_EQ(contentOf(*s), c.bytes);
        V out;
        EXPECT_EQ(s->ReadVariant(c.type, out, 0), c.bytes.size());
        if (c.value.isByteArray())
            EXPECT_EQ(out.toBytes(), c.bytes);
        else
            EXPECT_TRUE(out.sameAs(c.value)) << out.toString().toStdString();
        EXPECT_EQ(s->Position(), c.bytes.size());
    }
}

TYPED_TEST(StreamRules, TypedReadsUseTheirWidth)
{
    auto s = this->make(hex("0100FFFF0000803F"));
    V out;
    EXPECT_EQ(s->ReadBoolean(out, 0), 2);
    EXPECT_EQ(out.type(), pw::vt::Boolean);  // 01 00: a Boolean that keeps its stored word
    EXPECT_EQ(out.toLong(), 1);
    EXPECT_EQ(s->ReadInteger(out), 2);
    EXPECT_TRUE(out.sameAs(V(int16_t(-1))));
    EXPECT_EQ(s->ReadSingle(out), 4);
    EXPECT_TRUE(out.sameAs(V(1.0f)));
    EXPECT_EQ(s->ReadLong(out, 2), 4);
    EXPECT_TRUE(out.sameAs(V(int32_t(0xFFFF))));
    EXPECT_EQ(s->ReadByte(out, 7), 1);
    EXPECT_TRUE(out.sameAs(V(uint8_t(0x3F))));
    EXPECT_EQ(s->ReadString(out, 0, 1), 1);
    EXPECT_TRUE(out.sameAs(V(u"\x01"_qs)));
    EXPECT_EQ(s->ReadBlock(out, 6), 2);  // -1: the rest
    EXPECT_EQ(out.toBytes(), hex("803F"));
    EXPECT_EQ(s->Position(), 8);
}

TYPED_TEST(StreamRules, TypedValuesTakeNoHeapBlocks)
{
    // Typed reads and writes copy between the value and the content directly.
    if (!testsupport::AllocationWatch::available()) GTEST_SKIP() << "needs the sanitizer's allocation hooks";
    auto s = this->make(QByteArray(64, '\x55'));
    s->WriteLong(0, 0);  // a stream over the caller's bytes takes its own copy at its first write
    const QByteArray written = hex("AB FEFF FFFF 04030201 0000C03F 00000000000000C0 000000000000F83F 1027000000000000");
    V values[8];
    size_t allocated = 0;
    {
        testsupport::AllocationWatch watch;
        s->MoveTo(0);
        s->WriteByte(0xAB);
        s->WriteInteger(-2);
        s->WriteBoolean(true);
        s->WriteLong(0x01020304);
        s->WriteSingle(1.5f);
        s->WriteDouble(-2.0);
        s->WriteDate(pw::Date{1.5});
        s->WriteCurrency(pw::Currency{10000});
        s->MoveTo(0);
        s->ReadByte(values[0]);
        s->ReadInteger(values[1]);
        s->ReadBoolean(values[2]);
        s->ReadLong(values[3]);
        s->ReadSingle(values[4]);
        s->ReadDouble(values[5]);
        s->ReadDate(values[6]);
        s->ReadCurrency(values[7]);
        allocated = watch.total();
    }
    EXPECT_EQ(allocated, 0u);
    EXPECT_EQ(contentOf(*s).left(written.size()), written);
    const V expected[] = {V(uint8_t(0xAB)), V(int16_t(-2)), V(true),          V(int32_t(0x01020304)),
                          V(1.5f),          V(-2.0),        V(pw::Date{1.5}), V(pw::Currency{10000})};
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(values[i].sameAs(expected[i])) << i;
}

TYPED_TEST(StreamRules, ReadsOutsideTheirWindowChangeNothing)
{
    struct Case {
        const char* name;
        std::function<int32_t(QoStream&, V&)> read;
    };
    const Case cases[] = {
        {"Long past the end", [](QoStream& s, V& o) { return s.ReadLong(o, 8); }},
        {"at the end", [](QoStream& s, V& o) { return s.ReadByte(o, 10); }},
        {"below -1", [](QoStream& s, V& o) { return s.ReadByte(o, -2); }},
        {"length 0", [](QoStream& s, V& o) { return s.ReadString(o, 0, 0); }},
        {"length -2", [](QoStream& s, V& o) { return s.ReadBlock(o, 0, -2); }},
        {"range past the end", [](QoStream& s, V& o) { return s.ReadBlock(o, 5, 6); }},
        {"Decimal", [](QoStream& s, V& o) { return s.ReadVariant(pw::vt::Decimal, o, 0); }},
        {"Object", [](QoStream& s, V& o) { return s.ReadVariant(pw::vt::Object, o, 0); }},
    };
    auto s = this->make(hex("00010203040506070809"));
    s->MoveTo(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V out(u"keep"_qs);
        EXPECT_EQ(c.read(*s, out), 0);
        EXPECT_TRUE(out.sameAs(V(u"keep"_qs)));
        EXPECT_EQ(s->Position(), 3);
    }
}

TYPED_TEST(StreamRules, ReadVariantMovesPastTheBytes)
{
    auto s = this->make(hex("0100000002000000"));
    V out;
    EXPECT_EQ(s->ReadVariant(pw::vt::Long, out), 4);
    EXPECT_TRUE(out.sameAs(V(int32_t(1))));
    EXPECT_EQ(s->Position(), 4);
    EXPECT_EQ(s->ReadVariant(kByteArray, out), 4);  // -1: the rest
    EXPECT_EQ(out.toBytes(), hex("02000000"));
    EXPECT_EQ(s->Position(), 8);
}

TYPED_TEST(StreamRules, WritesReplaceInPlaceAndKeepTheRest)
{
    auto s = this->make(hex("000102030405"));
    EXPECT_EQ(s->WriteBlock(V::fromBytes(hex("AABB")), 1), 2);
    EXPECT_EQ(contentOf(*s), hex("00AABB030405"));
    EXPECT_EQ(s->Length(), 6);
    EXPECT_EQ(s->Position(), 3);
    EXPECT_EQ(s->WriteInteger(-1, 5), 2);  // passes the end: grows
    EXPECT_EQ(contentOf(*s), hex("00AABB0304FFFF"));
    EXPECT_EQ(s->WriteLong(1, -2), 0);
    EXPECT_EQ(s->Length(), 7);
}

TYPED_TEST(StreamRules, WriteAtAGapFillsZeros)
{
    auto s = this->make(hex("00010203040506070809"));
    EXPECT_EQ(s->WriteLong(5, 100), 4);
    EXPECT_EQ(s->Length(), 104);
    const QByteArray all = contentOf(*s);
    EXPECT_EQ(all.mid(10, 90), QByteArray(90, '\0'));
    EXPECT_EQ(all.mid(100), hex("05000000"));

    auto empty = this->make();
    EXPECT_EQ(empty->WriteLong(1, 10), 4);
    // The file stream skips the move on an empty file: its first bytes go to 0.
    EXPECT_EQ(contentOf(*empty), this->kIsFile ? hex("01000000") : QByteArray(10, '\0') + hex("01000000"));
    EXPECT_EQ(empty->Position(), empty->Length());
}

TYPED_TEST(StreamRules, MoveToAllowsPositionsPastTheEnd)
{
    auto s = this->make(hex("00010203040506070809"));
    EXPECT_FALSE(s->MoveTo(-2));
    EXPECT_TRUE(s->MoveTo(-1));
    EXPECT_EQ(s->Position(), 0);
    EXPECT_TRUE(s->MoveTo(100));
    EXPECT_TRUE(s->IsOutOfRange());
    V out;
    EXPECT_EQ(s->ReadByte(out), 0);
    EXPECT_EQ(s->WriteByte(7), 1);
    EXPECT_EQ(s->Length(), 101);
    EXPECT_EQ(contentOf(*s).mid(10, 90), QByteArray(90, '\0'));
    s->LetPosition(4);
    EXPECT_EQ(s->Position(), 4);
    EXPECT_FALSE(s->IsOutOfRange());

    auto empty = this->make();
    EXPECT_TRUE(empty->MoveTo(50));
    EXPECT_EQ(empty->Position(), this->kIsFile ? 0 : 50);
}

TYPED_TEST(StreamRules, TextAndBlockRanges)
{
    auto s = this->make();
    EXPECT_EQ(s->WriteString(u"abc"_qs), 3);
    EXPECT_EQ(s->WriteString(QString()), 0);
    EXPECT_EQ(s->WriteBlock(V::fromBytes(hex("00010203040506070809")), V::missing(), 0, 4), 4);
    EXPECT_EQ(s->WriteBlock(V::fromBytes(hex("0001")), V::missing(), 1, 5), 0);
    EXPECT_EQ(s->WriteBlock(V::fromBytes(hex("0001")), V::missing(), 2), 0);
    EXPECT_EQ(s->WriteBlock(V::fromBytes(hex("0001")), V::missing(), 0, 0), 0);
    EXPECT_EQ(s->WriteBlock(V(pw::Array(pw::vt::Byte))), 0);
    EXPECT_EQ(s->WriteBlock(V(int32_t(1))), 0);
    EXPECT_EQ(contentOf(*s), hex("61626300010203"));

    // The file stream clips a text range; the memory stream refuses it.
    EXPECT_EQ(s->WriteString(u"abc"_qs, V::missing(), 1, 5), this->kIsFile ? 2 : 0);
    EXPECT_EQ(s->WriteString(u"abcdef"_qs, V::missing(), 4, 10), this->kIsFile ? 2 : 0);
    EXPECT_EQ(s->WriteString(u"abc"_qs, V::missing(), 3), 0);
    EXPECT_EQ(s->WriteString(u"abc"_qs, V::missing(), 1, 0), 0);
    EXPECT_EQ(contentOf(*s).mid(7), this->kIsFile ? QByteArray("bcef") : QByteArray());
    EXPECT_EQ(errorOf([&] { s->WriteString(u"abc"_qs, V::missing(), -1); }), this->kIsFile ? 5 : 0);
    EXPECT_EQ(errorOf([&] { s->WriteString(u"abc"_qs, V::missing(), 0, -2); }), this->kIsFile ? 5 : 0);
}

TYPED_TEST(StreamRules, WriteVariantByKind)
{
    auto s = this->make();
    EXPECT_EQ(s->WriteVariant(V(int16_t(1))), 2);
    EXPECT_EQ(s->WriteVariant(V(u"abcd"_qs), V::missing(), 1, 2), 2);
    EXPECT_EQ(s->WriteVariant(V::fromBytes(hex("0A0B0C")), V::missing(), 2), 1);
    for (const V& nothing : {V(), V::null(), V(pw::ErrorCode{5}), V(nullptr), V(pw::Array::fromList({V(1)}))}) {
        EXPECT_EQ(s->WriteVariant(nothing), 0);
    }
    EXPECT_EQ(contentOf(*s), hex("010062630C"));

    // A Decimal is written as its 16-byte record by the memory stream only.
    pw::Decimal d = pw::Decimal::fromInt64(-5);
    d.scale = 1;
    EXPECT_EQ(s->WriteVariant(V(d)), this->kIsFile ? 0 : 16);
    if (!this->kIsFile) {
        EXPECT_EQ(contentOf(*s).mid(5), hex("0E000180000000000500000000000000"));
    }
}

TYPED_TEST(StreamRules, ReadLineEndsAtCrLfCrOrLf)
{
    auto s = this->make(hex("610D0A0D62"));
    EXPECT_EQ(s->ReadLine(), u"a"_qs);
    EXPECT_EQ(s->Position(), 3);
    EXPECT_EQ(s->ReadLine(), QString());
    EXPECT_EQ(s->Position(), 4);
    EXPECT_EQ(s->ReadLine(), QString());  // the b after the last line end is not a line
    EXPECT_EQ(s->Position(), s->Length());

    auto lfcr = this->make(QByteArray("x\n\ry\n"));
    EXPECT_EQ(lfcr->ReadLine(), u"x"_qs);
    EXPECT_EQ(lfcr->ReadLine(), QString());
    EXPECT_EQ(lfcr->ReadLine(), u"y"_qs);
    EXPECT_TRUE(lfcr->IsOutOfRange());
}

TYPED_TEST(StreamRules, ReadLineAcrossScanBlocks)
{
    // The CR is the last byte of the first 128-byte block, its LF the first of the next.
    const QByteArray first(127, 'x');
    auto s = this->make(first + "\r\n" + QByteArray(200, 'y') + "\xD6\xD0\n");
    EXPECT_EQ(s->ReadLine(), QString::fromLatin1(first));
    EXPECT_EQ(s->Position(), 129);
    EXPECT_EQ(s->ReadLine(), QString(200, u'y') + u"中"_qs);
    EXPECT_EQ(s->Position(), s->Length());
}

TYPED_TEST(StreamRules, SeekPosition)
{
    struct Case {
        int32_t from, offset, loc, result, position;
    };
    const Case cases[] = {
        {5, 0, qoSeekEnd, 9, 9},   {5, -20, qoSeekCurrent, 5, 5}, {5, 2, qoSeekCurrent, 7, 7},
        {5, 3, qoSeekBegin, 3, 3}, {5, 30, qoSeekBegin, 30, 30},  {5, -1, qoSeekBegin, 5, 5},
        {5, 0, 3, 0, 5},           {5, 10, qoSeekEnd, 5, 5},
    };
    auto s = this->make(hex("00010203040506070809"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.loc);
        s->MoveTo(c.from);
        EXPECT_EQ(s->SeekPosition(c.offset, c.loc), c.result);
        EXPECT_EQ(s->Position(), c.position);
    }
    EXPECT_EQ(errorOf([&] { s->SeekPosition(std::numeric_limits<int32_t>::max(), qoSeekCurrent); }), 6);
    EXPECT_EQ(errorOf([&] { s->SeekPosition(std::numeric_limits<int32_t>::min(), qoSeekEnd); }), 6);
}

TYPED_TEST(StreamRules, ReadChunkWalksItsWindow)
{
    auto s = this->make(hex("00010203040506070809"));
    V chunk;
    std::vector<int32_t> sizes;
    for (int i = 0; i < 4; ++i) sizes.push_back(s->ReadChunk(chunk, 0, 9, 4));
    EXPECT_EQ(sizes, (std::vector<int32_t>{4, 4, 2, 0}));

    s->MoveTo(2);
    EXPECT_EQ(s->ReadChunk(chunk, V::missing(), 6, 0), 5);  // 0: no limit
    EXPECT_EQ(chunk.toBytes(), hex("0203040506"));
    EXPECT_EQ(s->Position(), 7);
    EXPECT_EQ(s->ReadChunk(chunk, 0, 6), 0);   // past the window
    EXPECT_EQ(s->ReadChunk(chunk, 8, 7), 0);   // max below min
    EXPECT_EQ(s->ReadChunk(chunk, 0, 10), 0);  // max past the end
    EXPECT_EQ(s->ReadChunk(chunk, 0, 9, -1), 0);
    EXPECT_EQ(chunk.toBytes(), hex("0203040506"));
    EXPECT_EQ(errorOf([&] { s->ReadChunk(chunk, 0, 9, std::numeric_limits<int32_t>::max()); }), 6);
}

TYPED_TEST(StreamRules, MidLeavesThePosition)
{
    auto s = this->make(hex("00010203040506070809"));
    s->MoveTo(7);
    EXPECT_EQ(s->Mid(2, 3).toBytes(), hex("020304"));
    EXPECT_EQ(s->Mid().toBytes(), hex("070809"));
    EXPECT_EQ(s->Position(), 7);
    for (auto [start, length] : {std::pair{10, 1}, {8, 3}, {-2, 1}, {0, 0}}) {
        EXPECT_FALSE(s->Mid(start, length).array().isSized()) << start << "," << length;
    }
}

TYPED_TEST(StreamRules, ToArrayAndToIStreamHoldTheContent)
{
    auto s = this->make(hex("00010203040506070809"));
    s->MoveTo(4);
    EXPECT_EQ(s->ToArray().toBytes(), hex("00010203040506070809"));
    EXPECT_EQ(s->Position(), this->kIsFile ? 10 : 4);
    pw::Ref<pw::SystemStream> system = TypeParam::toIStream(*s);
    EXPECT_EQ(system->bytes(), hex("00010203040506070809"));
    EXPECT_EQ(system->pos(), 10);
}

TYPED_TEST(StreamRules, CopiesFromAnotherStream)
{
    auto source = pw::makeRef<QoMemoryStream>();
    source->InitFromBytes(hex("00010203040506070809"));
    source->MoveTo(10);
    auto s = this->make(hex("AAAA"));
    EXPECT_EQ(s->WriteFromStream(source), 0);  // the source is at its end
    EXPECT_EQ(s->WriteFromStream(nullptr), 0);

    EXPECT_EQ(s->WriteFromStream(source, 1, 2, 5, 2), 5);
    EXPECT_EQ(contentOf(*s), hex("AA0203040506"));
    EXPECT_EQ(s->Position(), 6);
    EXPECT_EQ(source->Position(), 7);
    EXPECT_EQ(s->WriteFromStream(source, V::missing(), 8, 100), 2);  // clipped to the source's end
    EXPECT_EQ(contentOf(*s), hex("AA02030405060809"));
    EXPECT_EQ(s->WriteFromStream(source, V::missing(), 0, -2), 0);

    EXPECT_EQ(s->WriteChunck(V::fromBytes(hex("C0C1C2")), 0), 3);
    EXPECT_EQ(s->WriteChunck(V::fromBytes(hex("D0D1D2")), V::missing(), 1, 1, 1), 1);
    EXPECT_EQ(s->WriteChunck(V(pw::Array(pw::vt::Byte))), 0);
    EXPECT_EQ(contentOf(*s), hex("C0C1C2D105060809"));
}

TYPED_TEST(StreamRules, PositionArithmeticOverflowRaises6)
{
    const int32_t max = std::numeric_limits<int32_t>::max();
    auto s = this->make(hex("000102"));
    EXPECT_EQ(errorOf([&] { s->WriteLong(1, max - 1); }), 6);
    EXPECT_EQ(errorOf([&] {
                  V out;
                  s->ReadBlock(out, 1, max);
              }),
              6);
    EXPECT_EQ(errorOf([&] { s->WriteFromStream(s, V::missing(), 2, max); }), 6);
    EXPECT_EQ(contentOf(*s), hex("000102"));
}

TYPED_TEST(StreamRules, ClosedStreamAnswersZero)
{
    auto s = this->make(hex("0001020304"));
    s->CloseStream();
    // Only the memory stream searches; closed, it finds nothing (-1).
    expectNullAnswers(*s, this->kIsFile ? 0 : -1);
}

// ---------------------------------------------------------------- the null stream

TEST(NullStream, EveryMemberAnswersZero)
{
    pw::Ref<pw::Object> created = pw::ClassRegistry::create("Keelbase", "QoStream");
    auto s = pw::refCast<QoStream>(created);
    ASSERT_TRUE(s);
    expectNullAnswers(*s, 0);
    s->CloseStream();
    EXPECT_FALSE(s->IsOpen());
}

TEST(StreamClasses, AreCreatableByName)
{
    EXPECT_TRUE(pw::refCast<QoMemoryStream>(pw::ClassRegistry::create("keelbase.qomemorystream")));
    EXPECT_TRUE(pw::refCast<QoFileStream>(pw::ClassRegistry::create("Keelbase", "QoFileStream")));
}
