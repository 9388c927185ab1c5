#include "platform/Variant.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pw;
using testsupport::errorOf;

TEST(Variant, KindCodes)
{
    struct Case {
        Variant value;
        uint16_t type;
    } cases[] = {
        {Variant(), 0},
        {Variant::null(), 1},
        {Variant(int16_t(1)), 2},
        {Variant(1), 3},
        {Variant(1.5f), 4},
        {Variant(1.5), 5},
        {Variant(Currency{15000}), 6},
        {Variant(Date{1.5}), 7},
        {Variant("x"), 8},
        {Variant(nullptr), 9},
        {Variant::missing(), 10},
        {Variant(true), 11},
        {Variant::unknown({}), 13},
        {Variant(Decimal::fromInt64(3)), 14},
        {Variant(uint8_t(3)), 17},
        {Variant(std::make_shared<const Record>()), 36},
        {Variant(Array(vt::Byte)), 8192 + 17},
        {Variant(Array::sized(vt::Variant, 0, 2)), 8192 + 12},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.type(), c.type) << c.type;
    EXPECT_TRUE(Variant::missing().isMissing());
    EXPECT_FALSE(Variant(ErrorCode{5}).isMissing());
    EXPECT_TRUE(Variant(nullptr).isNothing());
}

TEST(Variant, IntegerConversionsRoundHalvesToEven)
{
    struct Case {
        Variant value;
        int32_t expected;
    } cases[] = {
        {Variant(2.5), 2},     {Variant(3.5), 4},          {Variant(-2.5), -2},        {Variant(-3.5), -4},
        {Variant(2.4999), 2},  {Variant("2.5"), 2},        {Variant(" 7 "), 7},        {Variant("&HFF"), 255},
        {Variant("&o17"), 15}, {Variant("1e3"), 1000},     {Variant(true), -1},        {Variant(), 0},
        {Variant(Currency{25000}), 2}, {Variant(Currency{35000}), 4}, {Variant(Currency{-25000}), -2},
        {Variant(Decimal::fromText("6.5").value()), 6}, {Variant("&HFFFFFFFF"), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.toLong(), c.expected) << c.value.toString().toStdString();
}

TEST(Variant, ConversionErrors)
{
    struct Case {
        std::function<void()> convert;
        int32_t error;
    } cases[] = {
        {[] { Variant("abc").toLong(); }, err::kTypeMismatch},
        {[] { Variant("1,000").toDouble(); }, err::kTypeMismatch},  // no locale: no group separators
        {[] { Variant("").toLong(); }, err::kTypeMismatch},
        {[] { Variant::null().toLong(); }, err::kInvalidUseOfNull},
        {[] { Variant::null().toString(); }, err::kInvalidUseOfNull},
        {[] { Variant(3e9).toLong(); }, err::kOverflow},
        {[] { Variant(40000).toInteger(); }, err::kOverflow},
        {[] { Variant(256).toByte(); }, err::kOverflow},
        {[] { Variant(-1).toByte(); }, err::kOverflow},
        {[] { Variant(1e300).toSingle(); }, err::kOverflow},
        {[] { Variant(1e300).toCurrency(); }, err::kOverflow},
        {[] { Variant("yes").toBool(); }, err::kTypeMismatch},
        {[] { Variant(Array(vt::Byte)).toLong(); }, err::kTypeMismatch},
        {[] { Variant(1).toObject(); }, err::kTypeMismatch},
        {[] { Variant(nullptr).toLong(); }, err::kObjectNotSet},
        {[] { Variant("2020-02-30").toDate(); }, err::kTypeMismatch},
    };
    int i = 0;
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.convert), c.error) << "case " << i++;
}

TEST(Variant, TextForms)
{
    struct Case {
        Variant value;
        const char* text;
    } cases[] = {
        {Variant(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(-12), "-12"},
        {Variant(0.1), "0.1"},
        {Variant(1.0 / 3), "0.333333333333333"},
        {Variant(1e20), "1E+20"},
        {Variant(0.00001), "1E-05"},
        {Variant(100.0), "100"},
        {Variant(0.1f), "0.1"},
        {Variant(Currency{15000}), "1.5"},
        {Variant(Currency{-5}), "-0.0005"},
        {Variant(Decimal::fromText("12.50").value()), "12.5"},
        {Variant(Decimal::fromText("-0.000000000000000000000000001").value()), "-0.000000000000000000000000001"},
        {Variant(Decimal::fromText("79228162514264337593543950335").value()), "79228162514264337593543950335"},
        {Variant(Date{0}), "00:00:00"},
        {Variant(Date{1}), "1899-12-31"},
        {Variant(Date{45000.5}), "2023-03-15 12:00:00"},
        {Variant(Date{-1.25}), "1899-12-29 06:00:00"},
        {Variant(Date{0.75}), "18:00:00"},
        {Variant(ErrorCode{5}), "Error 5"},
        {Variant(Date{8.55357e+23}), "8.55357E+23"},  // no calendar date: the number
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.toString(), QString::fromUtf8(c.text));
}

TEST(Variant, TextsReadBackAsNumbersDatesAndBooleans)
{
    EXPECT_DOUBLE_EQ(Variant(" -1.5E2 ").toDouble(), -150);
    EXPECT_DOUBLE_EQ(Variant("+.5").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(Variant("2D2").toDouble(), 200);
    EXPECT_EQ(Variant("2023-03-15 12:00:00").toDate(), Date{45000.5});
    EXPECT_EQ(Variant("2023/3/15").toDate(), Date{45000});
    EXPECT_EQ(Variant("1899-12-29 06:00").toDate(), Date{-1.25});
    EXPECT_EQ(Variant("18:00").toDate(), Date{0.75});
    EXPECT_TRUE(Variant("true").toBool());
    EXPECT_FALSE(Variant(" FALSE ").toBool());
    EXPECT_TRUE(Variant("-1").toBool());
    EXPECT_FALSE(Variant(0.0).toBool());
    EXPECT_EQ(Variant(1.25).toCurrency(), Currency{12500});
    EXPECT_EQ(Variant("0.00005").toCurrency(), Currency{0});  // half to even
    EXPECT_EQ(Variant("0.00015").toCurrency(), Currency{2});
    // A text's date and number forms round trip through the conversions.
    for (double days : {0.0, 1.0, 45000.5, -657434.0, 2958465.0})
        EXPECT_EQ(Variant(Variant(Date{days}).toString()).toDate(), Date{days});
}

TEST(Variant, BooleansKeepTheirStoredWord)
{
    Variant one = Variant::booleanFromRaw(1);
    EXPECT_EQ(one.type(), vt::Boolean);
    EXPECT_TRUE(one.toBool());
    EXPECT_EQ(one.toLong(), 1);
    EXPECT_EQ(one.toString(), "True");
    EXPECT_FALSE(Variant::booleanFromRaw(0).toBool());
    EXPECT_EQ(Variant(true).toLong(), -1);
}

TEST(Variant, ChangeTypeCoversEveryScalarKind)
{
    for (Variant seven : {Variant(7), Variant("7")}) {
        for (uint16_t kind : {vt::Integer, vt::Long, vt::Single, vt::Double, vt::Currency, vt::Date, vt::String,
                              vt::Boolean, vt::Decimal, vt::Byte}) {
            if (seven.isString() && kind == vt::Date) continue;  // "7" is no date text
            Variant v = seven.changeType(kind);
            EXPECT_EQ(v.type(), kind);
            if (kind != vt::Boolean) {
                EXPECT_DOUBLE_EQ(v.toDouble(), 7);
            }
        }
    }
    Variant seven("7");
    EXPECT_EQ(seven.changeType(vt::Variant).type(), vt::String);
    EXPECT_EQ(errorOf([&] { seven.changeType(vt::Object); }), err::kTypeMismatch);
}

TEST(Array, NeverSizedIsNotSizedAndEmpty)
{
    Array never(vt::Byte);
    EXPECT_FALSE(never.isSized());
    EXPECT_EQ(never.size(), 0);
    EXPECT_EQ(errorOf([&] { never.ubound(); }), err::kSubscriptOutOfRange);

    Array empty = Array::sized(vt::Byte, 0, 0);
    EXPECT_TRUE(empty.isSized());
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.lbound(), 0);
    EXPECT_EQ(empty.ubound(), -1);

    Array one = Array::sized(vt::Byte, 0, 1);
    one.erase();
    EXPECT_FALSE(one.isSized());
    EXPECT_TRUE(Variant::fromBytes(QByteArray()).array().isSized());
}

TEST(Array, BoundsElementsAndCopies)
{
    Array a = Array::sized(vt::Long, 1, 3);
    EXPECT_EQ(a.lbound(), 1);
    EXPECT_EQ(a.ubound(), 3);
    EXPECT_EQ(a.get(2).type(), vt::Long);  // elements start as zero of their kind
    a.set(3, Variant("42"));
    EXPECT_EQ(a.get(3).type(), vt::Long);
    EXPECT_EQ(a.get(3).toLong(), 42);
    EXPECT_EQ(errorOf([&] { a.get(0); }), err::kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { a.get(4); }), err::kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { a.set(1, Variant("x")); }), err::kTypeMismatch);

    // Copies of a held array are independent (copy on write).
    Variant first(a);
    Variant second = first;
    second.arrayMut().set(1, Variant(9));
    EXPECT_EQ(first.array().get(1).toLong(), 0);
    EXPECT_EQ(second.array().get(1).toLong(), 9);

    a.redimPreserve(5);
    EXPECT_EQ(a.ubound(), 5);
    EXPECT_EQ(a.get(3).toLong(), 42);
    a.redimPreserve(2);
    EXPECT_EQ(a.size(), 2);
}

TEST(Array, MultiDimensionalElementsRunFirstIndexFastest)
{
    Array grid = Array::sized(vt::Variant, {{0, 2}, {1, 3}});
    EXPECT_EQ(grid.dims(), 2);
    EXPECT_EQ(grid.size(), 6);
    const int32_t at10[] = {1, 1};
    const int32_t at03[] = {0, 3};
    grid.set(at10, Variant("b"));
    grid.set(at03, Variant("e"));
    EXPECT_EQ(grid.at(1).toString(), "b");
    EXPECT_EQ(grid.at(4).toString(), "e");
    const int32_t outside[] = {2, 1};
    EXPECT_EQ(errorOf([&] { grid.get(outside); }), err::kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { grid.get(0); }), err::kSubscriptOutOfRange);  // wrong number of indexes
}

TEST(Array, ByteArraysAndHostileSizes)
{
    Variant bytes = Variant::fromBytes(QByteArray("abc"));
    EXPECT_TRUE(bytes.isByteArray());
    EXPECT_EQ(bytes.toBytes(), QByteArray("abc"));
    EXPECT_EQ(bytes.array().get(1).toLong(), 'b');
    EXPECT_EQ(errorOf([] { Array::sized(vt::Byte, 0, -2); }), err::kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([] { Array::sized(vt::Variant, {{0, 1 << 20}, {0, 1 << 20}}); }), err::kOutOfMemory);
    EXPECT_EQ(errorOf([] { Array::sized(vt::Byte, INT32_MAX, 2); }), err::kSubscriptOutOfRange);
}

TEST(Array, ObjectArraysHoldObjectsOnly)
{
    Array objects = Array::sized(vt::Object, 0, 1);
    EXPECT_TRUE(objects.get(0).isNothing());
    EXPECT_EQ(errorOf([&] { objects.set(0, Variant(1)); }), err::kTypeMismatch);
}
