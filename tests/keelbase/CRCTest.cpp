#include "keelbase/storage/CRC.h"

#include "platform/Dispatch.h"

#include "TestSupport.h"

using namespace keelbase;

namespace {
pw::Variant ascii(const char* text) { return pw::Variant::fromBytes(QByteArray(text)); }
}  // namespace

TEST(CRC, StandardCheckValues)
{
    struct Case {
        const char* text;
        int32_t value;
        QString hex;
    } cases[] = {
        {"123456789", -873187034, u"CBF43926"_qs},
        {"a", -390611389, u"E8B7BE43"_qs},
        {"c", 112844655, u"6B9DF6F"_qs},  // no leading zero
        {"", 0, u"0"_qs},                 // sized, no bytes
    };
    auto crc = pw::makeRef<CRC>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pw::Variant bytes = ascii(c.text);
        const pw::Variant answer = crc->CalculateBytes(bytes);
        EXPECT_EQ(answer.type(), pw::vt::Long);
        EXPECT_EQ(answer.toLong(), c.value);
        EXPECT_EQ(crc->Value().toLong(), c.value);
        EXPECT_EQ(crc->HexValue(), c.hex);
    }
}

TEST(CRC, PiecesAfterOneClearEqualTheWhole)
{
    auto crc = pw::makeRef<CRC>();
    pw::Variant head = ascii("1234"), tail = ascii("56789"), whole = ascii("123456789");
    crc->Clear();
    crc->AddBytes(head);
    EXPECT_EQ(crc->AddBytes(tail).toLong(), -873187034);
    EXPECT_EQ(crc->CalculateBytes(whole).toLong(), -873187034);
}

TEST(CRC, RegisterIsRawAndStartsAtZero)
{
    auto crc = pw::makeRef<CRC>();
    EXPECT_EQ(crc->Value().toLong(), -1);
    EXPECT_EQ(crc->HexValue(), u"FFFFFFFF"_qs);

    // Without Clear the checksum is seeded with 0, not 0xFFFFFFFF.
    pw::Variant a = ascii("a");
    EXPECT_EQ(crc->AddBytes(a).toLong(), -984961487);

    crc->LetValue(5);
    EXPECT_EQ(crc->Value().toLong(), -6);
    EXPECT_EQ(crc->HexValue(), u"FFFFFFFA"_qs);
    pw::Variant abc = ascii("abc");
    EXPECT_EQ(crc->AddBytes(abc).toLong(), 860988868);  // fed on from register 5
}

TEST(CRC, NeverSizedArraysFeedNothing)
{
    auto crc = pw::makeRef<CRC>();
    pw::Variant never = pw::Array(pw::vt::Byte);
    crc->LetValue(5);
    EXPECT_TRUE(crc->AddBytes(never).isEmpty());
    EXPECT_EQ(crc->Value().toLong(), -6);
    EXPECT_TRUE(crc->CalculateBytes(never).isEmpty());
    EXPECT_EQ(crc->Value().toLong(), 0);  // its Clear still ran

    pw::Variant text = "abc";
    EXPECT_EQ(testsupport::errorOf([&] { crc->AddBytes(text); }), pw::err::kTypeMismatch);
    EXPECT_EQ(crc->Value().toLong(), 0);
}

TEST(CRC, LateBoundMembers)
{
    auto crc = pw::makeRef<CRC>();
    pw::Args args{ascii("123456789")};
    EXPECT_EQ(pw::invoke(*crc, u"CalculateBytes"_qs, pw::kMethod, args).toLong(), -873187034);
    pw::Args none;
    EXPECT_EQ(pw::invoke(*crc, u"HexValue"_qs, pw::kPropertyGet, none).toString(), u"CBF43926"_qs);
    pw::Args five{pw::Variant(u"5"_qs)};
    pw::invoke(*crc, u"Value"_qs, pw::kPropertyLet, five);
    EXPECT_EQ(pw::invoke(*crc, u"Value"_qs, pw::kPropertyGet, none).toLong(), -6);
}
