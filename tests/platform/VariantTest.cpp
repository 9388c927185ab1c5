/*
 * Checks Variant, the value type that holds one of many kinds, and Array, which it can hold:
 * conversions, text forms, raised errors, copying and in-place edits. Many of the tests are tables
 * of inputs and expected results walked by a loop. Failing conversions go through errorOf, which
 * gives an error number, or through outcome, which turns the error into text so that success and
 * failure fit the same column. Two small object classes serve the tests of reference counting and
 * of conversion through default members. The tests build their own values, so they can run in any
 * order.
 */
#include "platform/Dispatch.h"
#include "platform/Variant.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

using namespace pw;
using testsupport::errorOf;

namespace {
// An object with nothing of its own, for checks that concern just the pointer, the Ref and the
// count.
class Plain : public virtual Object {};

// A pointer never turns into a Boolean; texts still come as pointers and
// objects as their Ref.
static_assert(!std::is_constructible_v<Variant, Plain*>);
static_assert(!std::is_constructible_v<Variant, const Object*>);
static_assert(!std::is_constructible_v<Variant, int*>);
static_assert(!std::is_constructible_v<Variant, void*>);
static_assert(!std::is_constructible_v<Variant, void (*)()>);
static_assert(std::is_constructible_v<Variant, const char*>);
static_assert(std::is_constructible_v<Variant, char*>);
static_assert(std::is_constructible_v<Variant, const char16_t*>);
// nullptr has a type of its own, so it can be let in while object pointers stay out. It makes the
// object value that is Nothing, type 9 in the kind table below.
static_assert(std::is_constructible_v<Variant, std::nullptr_t>);
static_assert(std::is_constructible_v<Variant, Ref<Plain>>);

// An object whose default member answers what it holds, or itself.
class Link : public virtual Object {
public:
    // With no argument next_ stays Empty, which makes this link answer itself.
    explicit Link(Variant next = {}) : next_(std::move(next)) {}
    // The table is built at the first call and then shared by all links, so its handler must work
    // on the object passed to it and capture nothing.
    const MemberTable* memberTable() const override
    {
        static const MemberTable table = MemberTable().get(
            "Value",
            [](Object& self, Args&) {
                // Object is a virtual base, and C++ allows no static_cast down from one; the
                // dynamic_cast is required.
                const Variant& next = dynamic_cast<Link&>(self).next_;
                // Answering with the object itself gives a conversion another object to resolve,
                // without end unless the conversion stops it.
                return next.isEmpty() ? Variant(Ref<Object>(&self)) : next;
            },
            DISPID_VALUE);
        return &table;
    }

private:
    // What the default member answers; Empty stands for the link itself, so a link cannot answer a
    // real Empty value.
    Variant next_;
};

// What a conversion gives: its text form, or the error it raises.
QString outcome(const std::function<QString()>& convert)
{
    try {
        return convert();
    } catch (const Error& e) {
        // The number goes into the text, so a table can expect "error 6" or "error 13" where
        // another row expects a value. An exception of another type passes through to the test.
        return QStringLiteral("error %1").arg(e.number());
    }
}
}  // namespace

TEST(Variant, KindCodes)
{
    // The codes are written as plain numbers, so a changed constant shows up here. An array's code
    // is 8192 plus the code of its elements: bytes give 8192 + 17 = 8209.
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
    // The missing marker must be told apart from an ordinary error code such as 5.
    EXPECT_TRUE(Variant::missing().isMissing());
    EXPECT_FALSE(Variant(ErrorCode{5}).isMissing());
    EXPECT_TRUE(Variant(nullptr).isNothing());
}

TEST(Variant, IntegerConversionsRoundHalvesToEven)
{
    // A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Currency counts
    // ten-thousandths, which makes 25000 the value 2.5. A hexadecimal text of eight digits is read
    // as a 32-bit pattern, so "&HFFFFFFFF" is -1, the same number as True.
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
    // The narrow kinds round the same way and take their whole range.
    EXPECT_EQ(Variant(-32768).toInteger(), -32768);
    EXPECT_EQ(Variant("32767").toInteger(), 32767);
    EXPECT_EQ(Variant(-2.5).toInteger(), -2);
    // The even neighbour of 254.5 is 254, which still fits a byte; 255.5 would round to 256 and is
    // an overflow in the next test.
    EXPECT_EQ(Variant(254.5).toByte(), 254);
    EXPECT_EQ(Variant(int16_t(255)).toByte(), 255);
}

TEST(Variant, ConversionErrors)
{
    // The conversions are wrapped in functions so that none runs while the table is built; each
    // raises its error inside errorOf. The kind of failure matters: unreadable text is a type
    // mismatch, a readable number out of range an overflow, and Null and Nothing have errors of
    // their own.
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
        {[] { Variant(32767.5).toInteger(); }, err::kOverflow},  // rounded first, to 32768
        {[] { Variant(-32769).toInteger(); }, err::kOverflow},
        {[] { Variant(255.5).toByte(); }, err::kOverflow},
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
    // Doubles show at most 15 significant digits and trailing zeros are dropped. A date shows just
    // the parts it needs: day zero gives the time alone, a whole day the date alone. For a
    // negative date the fraction still counts forward from midnight: -1.25 is day -1, 1899-12-29,
    // plus a quarter of a day, 06:00.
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

// The round trip at the end includes both ends of the calendar: -657434 is 0100-01-01 and 2958465
// is 9999-12-31.
TEST(Variant, TextsReadBackAsNumbersDatesAndBooleans)
{
    EXPECT_DOUBLE_EQ(Variant(" -1.5E2 ").toDouble(), -150);
    EXPECT_DOUBLE_EQ(Variant("+.5").toDouble(), 0.5);
    // "D" marks an exponent just as "E" does, so this is 2 times 100.
    EXPECT_DOUBLE_EQ(Variant("2D2").toDouble(), 200);
    EXPECT_EQ(Variant("2023-03-15 12:00:00").toDate(), Date{45000.5});
    EXPECT_EQ(Variant("2023/3/15").toDate(), Date{45000});
    EXPECT_EQ(Variant("1899-12-29 06:00").toDate(), Date{-1.25});
    EXPECT_EQ(Variant("18:00").toDate(), Date{0.75});
    EXPECT_TRUE(Variant("true").toBool());
    EXPECT_FALSE(Variant(" FALSE ").toBool());
    // A text that is no Boolean word but reads as a number counts as true when the number is not
    // zero.
    EXPECT_TRUE(Variant("-1").toBool());
    EXPECT_FALSE(Variant(0.0).toBool());
    EXPECT_EQ(Variant(1.25).toCurrency(), Currency{12500});
    // This is half of the smallest currency step, a tie between 0 and 1 that goes to the even 0;
    // 0.00015 lies between 1 and 2 and goes to 2.
    EXPECT_EQ(Variant("0.00005").toCurrency(), Currency{0});  // half to even
    EXPECT_EQ(Variant("0.00015").toCurrency(), Currency{2});
    // A text's date and number forms round trip through the conversions.
    for (double days : {0.0, 1.0, 45000.5, -657434.0, 2958465.0})
        EXPECT_EQ(Variant(Variant(Date{days}).toString()).toDate(), Date{days});
}

TEST(Variant, TheDateFormsReadAndWritten)
{
    // Blanks around the text, "-" or "/" in the date, and "T" or several blanks before the time
    // are read, but the written form is always the same. A row on day zero loses its date when
    // written: "1899-12-30 06:00" comes out as "06:00:00".
    const struct {
        const char* text;
        const char* written;  // nullptr: not a date
    } cases[] = {
        {"2008-1-2", "2008-01-02"},
        {" 2008-01-02T03:04:05 ", "2008-01-02 03:04:05"},
        {"2008/01/02   3:04", "2008-01-02 03:04:00"},
        {"0100-01-01", "0100-01-01"},
        // Before the year 100 lies outside the calendar dates keep.
        {"0099-12-31", nullptr},
        {"0001-01-01 12:00", nullptr},
        {"9999-12-31 23:59:59", "9999-12-31 23:59:59"},
        {"1899-12-30 06:00", "06:00:00"},
        {"7:05", "07:05:00"},
        {"2008-01-02x", nullptr},
        {"2008-1-2 3:4", "2008-01-02 03:04:00"},  // one-digit minutes and seconds read too
        {"2008-1-2 3:4:5", "2008-01-02 03:04:05"},
        {"2008-1-2 3:", nullptr},
        {"2008-1-2 24:00", nullptr},
        {"2008-1-2 23:60", nullptr},
        {"2008-01-02 03:04:05.5", nullptr},
        {"2008-01-0203:04", nullptr},
        {"99-1-2", nullptr},
        {"2008-13-01", nullptr},
        {"2008-02-30", nullptr},
        {"12:30:61", nullptr},
        {"2008-01-02-03", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto date = pw::text::parseDate(QString::fromUtf8(c.text));
        // The assertion ends the test at the first wrong verdict, so the line below compares a
        // date only when the row has a written form.
        ASSERT_EQ(date.has_value(), c.written != nullptr) << c.text;
        if (date) EXPECT_EQ(pw::text::formatDate(*date), QString::fromUtf8(c.written)) << c.text;
    }
}

TEST(Variant, BooleansKeepTheirStoredWord)
{
    // The raw word survives: this value is true and prints "True", yet converts to 1, where a
    // Boolean made from true converts to -1.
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
            // A Boolean keeps only whether the value was zero, so 7 cannot come back from it.
            if (kind != vt::Boolean) {
                EXPECT_DOUBLE_EQ(v.toDouble(), 7);
            }
        }
    }
    Variant seven("7");
    // Asking for the Variant kind changes nothing: the text stays a text.
    EXPECT_EQ(seven.changeType(vt::Variant).type(), vt::String);
    EXPECT_EQ(errorOf([&] { seven.changeType(vt::Object); }), err::kTypeMismatch);
}

TEST(Array, NeverSizedIsNotSizedAndEmpty)
{
    // An array without bounds has size 0, like one sized to no elements, but asking for its bounds
    // is an error. Callers have to test isSized, not size, to tell the two apart.
    Array never(vt::Byte);
    EXPECT_FALSE(never.isSized());
    EXPECT_EQ(never.size(), 0);
    EXPECT_EQ(errorOf([&] { never.ubound(); }), err::kSubscriptOutOfRange);

    // The arguments after the kind are the lower bound and the element count. With none, the upper
    // bound is 0 + 0 - 1 = -1.
    Array empty = Array::sized(vt::Byte, 0, 0);
    EXPECT_TRUE(empty.isSized());
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.lbound(), 0);
    EXPECT_EQ(empty.ubound(), -1);

    Array one = Array::sized(vt::Byte, 0, 1);
    // Erasing goes back to the state without bounds, not to a sized array of no elements.
    one.erase();
    EXPECT_FALSE(one.isSized());
    // Bytes always come as a sized array, even when there are none.
    EXPECT_TRUE(Variant::fromBytes(QByteArray()).array().isSized());
}

TEST(Array, BoundsElementsAndCopies)
{
    // Three elements from lower bound 1, so the valid indexes are 1 to 3, and both 0 and 4 must be
    // refused.
    Array a = Array::sized(vt::Long, 1, 3);
    EXPECT_EQ(a.lbound(), 1);
    EXPECT_EQ(a.ubound(), 3);
    EXPECT_EQ(a.get(2).type(), vt::Long);  // elements start as zero of their kind
    // A stored value is converted to the kind of the elements: the text "42" becomes the Long 42,
    // and a text that is no number raises a type mismatch.
    a.set(3, Variant("42"));
    EXPECT_EQ(a.get(3).type(), vt::Long);
    EXPECT_EQ(a.get(3).toLong(), 42);
    EXPECT_EQ(errorOf([&] { a.get(0); }), err::kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { a.get(4); }), err::kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { a.set(1, Variant("x")); }), err::kTypeMismatch);

    // Copies of a held array are independent (copy on write).
    Variant first(a);
    Variant second = first;
    second.editArray([](Array& held) { held.set(1, Variant(9)); });
    EXPECT_EQ(first.array().get(1).toLong(), 0);
    EXPECT_EQ(second.array().get(1).toLong(), 9);

    // The argument is the new upper bound, not a count. The lower bound stays 1, so 5 gives five
    // elements with the old ones kept, and 2 cuts the array down to two.
    a.redimPreserve(5);
    EXPECT_EQ(a.ubound(), 5);
    EXPECT_EQ(a.get(3).toLong(), 42);
    a.redimPreserve(2);
    EXPECT_EQ(a.size(), 2);
}

TEST(Array, MultiDimensionalElementsRunFirstIndexFastest)
{
    // Each pair is a lower bound and a count: the first index runs 0 to 1, the second 1 to 3,
    // which makes 2 * 3 = 6 elements.
    Array grid = Array::sized(vt::Variant, {{0, 2}, {1, 3}});
    EXPECT_EQ(grid.dims(), 2);
    EXPECT_EQ(grid.size(), 6);
    const int32_t at10[] = {1, 1};
    const int32_t at03[] = {0, 3};
    grid.set(at10, Variant("b"));
    grid.set(at03, Variant("e"));
    // The flat position is the first index plus 2 times the second index less its lower bound: {1,
    // 1} gives 1 + 2 * 0 = 1, and {0, 3} gives 0 + 2 * 2 = 4.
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
    // Two dimensions of 2^20 elements each are acceptable alone, but their product is 2^40, so the
    // total has to be worked out in more than 32 bits.
    EXPECT_EQ(errorOf([] { Array::sized(vt::Variant, {{0, 1 << 20}, {0, 1 << 20}}); }), err::kOutOfMemory);
    // The last index would be INT32_MAX + 1, which a 32-bit bound cannot hold.
    EXPECT_EQ(errorOf([] { Array::sized(vt::Byte, INT32_MAX, 2); }), err::kSubscriptOutOfRange);
}

TEST(Array, ObjectArraysHoldObjectsOnly)
{
    Array objects = Array::sized(vt::Object, 0, 1);
    // Elements of an object array start as Nothing, not as Empty, and a number is refused because
    // it cannot become an object.
    EXPECT_TRUE(objects.get(0).isNothing());
    EXPECT_EQ(errorOf([&] { objects.set(0, Variant(1)); }), err::kTypeMismatch);
}

TEST(Variant, NumberTextsWithAnyExponentConvertOrOverflowAtOnce)
{
    // A zero stays zero under a huge exponent, while other digits overflow or shrink to 0.
    // Currency is a 64-bit count of ten-thousandths, so it ends at 922337203685477.5807 above and
    // at one step more below. 1E28 still fits a Decimal, whose largest value is about 7.9E28; 1E29
    // does not.
    struct Case {
        const char* text;
        const char* currency;
        const char* decimal;
        const char* number;
    } cases[] = {
        {"1E-2147483648", "0", "0", "0"},
        {"1E-2147483647", "0", "0", "0"},
        {"0E2147483647", "0", "0", "0"},
        {"-0E-99999999999", "0", "0", "0"},
        {"1E-99999999999999999999999", "0", "0", "0"},
        {"1E-400", "0", "0", "0"},  // too small for a double: 0
        {"123456789012345678901234567890123E2147483647", "error 6", "error 6", "error 6"},
        {"1E2147483648", "error 6", "error 6", "error 6"},
        {"-1E99999999999999999999999", "error 6", "error 6", "error 6"},
        {"1E400", "error 6", "error 6", "error 6"},
        {"1E28", "error 6", "10000000000000000000000000000", "1E+28"},
        {"1E29", "error 6", "error 6", "1E+29"},
        {"0.001E3", "1", "1", "1"},
        {"2D2", "200", "200", "200"},
        {"&HFFFFFFFF", "-1", "-1", "-1"},
        {"922337203685477.5807", "922337203685477.5807", "922337203685477.5807", "922337203685478"},
        {"-922337203685477.5808", "-922337203685477.5808", "-922337203685477.5808", "-922337203685478"},
        {"922337203685477.5808", "error 6", "922337203685477.5808", "922337203685478"},
        {"1E", "error 13", "error 13", "error 13"},
        {"1E+-2", "error 13", "error 13", "error 13"},
    };
    for (const Case& c : cases) {
        Variant v(c.text);
        // The converted value goes back into a Variant so that each target kind can be compared as
        // text; v itself is unchanged and serves all three conversions.
        EXPECT_EQ(outcome([&] { return Variant(v.toCurrency()).toString(); }), QString::fromUtf8(c.currency)) << c.text;
        EXPECT_EQ(outcome([&] { return Variant(v.toDecimal()).toString(); }), QString::fromUtf8(c.decimal)) << c.text;
        EXPECT_EQ(outcome([&] { return Variant(v.toDouble()).toString(); }), QString::fromUtf8(c.number)) << c.text;
    }
}

TEST(Variant, DecimalDigitsRoundOnceHalvesToEven)
{
    // Rounding has to start from the full digits. Taken to five places first, 0.000149 would
    // become 0.00015 and then 0.0002 instead of 0.0001. Likewise
    // 0.00005000000000000000000000000001 lies just above a tie and gives 0.0001, but would give 0
    // if cut to a Decimal first. With one place kept, 7922816251426433759354395033.55 would need
    // the digits 79228162514264337593543950336, one past the largest Decimal, so that place is
    // given up too.
    struct Case {
        Variant value;
        const char* decimal;   // toDecimal, 28 decimal places at most
        const char* currency;  // toCurrency, 4 decimal places
    } cases[] = {
        // the dropped part "49" is below a half, however it is taken apart
        {"0.000000000000000000000000000149", "0.0000000000000000000000000001", "0"},
        {"0.000149", "0.000149", "0.0001"},
        {Variant(Decimal::fromText("0.000149").value()), "0.000149", "0.0001"},
        {"0.00000000000000000000000000025", "0.0000000000000000000000000002", "0"},
        {"0.00000000000000000000000000035", "0.0000000000000000000000000004", "0"},
        // a tie far below 28 places: the digits past them still count
        {"0.00005000000000000000000000000001", "0.00005", "0.0001"},
        {"0.00005", "0.00005", "0"},
        {"-0.00015", "-0.00015", "-0.0002"},
        // rounding up that carries into a 30th digit gives up one place
        {"9.99999999999999999999999999999", "10", "10"},
        {"7922816251426433759354395033.55", "7922816251426433759354395034", "error 6"},
        {"79228162514264337593543950335.4", "79228162514264337593543950335", "error 6"},
        {"79228162514264337593543950335.5", "error 6", "error 6"},
        {"12.50", "12.5", "12.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome([&] { return Variant(c.value.toDecimal()).toString(); }), QString::fromUtf8(c.decimal))
            << c.value.toString().toStdString();
        EXPECT_EQ(outcome([&] { return Variant(c.value.toCurrency()).toString(); }), QString::fromUtf8(c.currency))
            << c.value.toString().toStdString();
    }
    // The scale a text gives is kept, as far as 28 places.
    EXPECT_EQ(Variant("12.50").toDecimal().scale, 2);
    EXPECT_EQ(Variant("0E-99").toDecimal().scale, 28);
}

TEST(Variant, ConversionsThroughDefaultMembersAreCapped)
{
    // A short chain of default members converts as before.
    Variant chain(makeRef<Link>(Variant(makeRef<Link>(Variant(5)))));
    // The conversion asks the outer link, gets the inner one, asks that and reaches 5.
    EXPECT_EQ(chain.toLong(), 5);
    EXPECT_EQ(chain.toString(), "5");

    // One that answers itself raises 13 instead of exhausting the stack.
    Variant self(makeRef<Link>());
    // These conversions have separate entry points, and each must stop by itself on an object that
    // keeps answering itself.
    const std::function<void()> conversions[] = {
        [&] { self.toBool(); },
        [&] { self.toByte(); },
        [&] { self.toInteger(); },
        [&] { self.toLong(); },
        [&] { self.toSingle(); },
        [&] { self.toDouble(); },
        [&] { self.toCurrency(); },
        [&] { self.toDate(); },
        [&] { self.toDecimal(); },
        [&] { self.toString(); },
        [&] { self.changeType(vt::String); },
    };
    int i = 0;
    for (const auto& convert : conversions) EXPECT_EQ(errorOf(convert), err::kTypeMismatch) << "conversion " << i++;
    EXPECT_EQ(chain.toLong(), 5);  // the cap is counted per conversion, not used up
}

TEST(Variant, CopiesMovesAndAssignmentsKeepEveryKind)
{
    // This Ref keeps the object alive for the whole test, whatever the variants below release.
    const Ref<Plain> object = makeRef<Plain>();
    const Variant values[] = {
        Variant(),
        Variant::null(),
        Variant::booleanFromRaw(7),
        Variant(int16_t(-2)),
        Variant(-70000),
        Variant(2.5f),
        Variant(-0.25),
        Variant(Currency{-15}),
        Variant(Date{45000.5}),
        Variant(ErrorCode{5}),
        Variant(Decimal::fromText("-123.456").value()),
        Variant(QString(100, u'x')),
        Variant(object),
        Variant::unknown(object),
        Variant(std::make_shared<const Record>()),
        Variant(Array::fromList({Variant(1), Variant("a")})),
        Variant::fromBytes(QByteArray("abc")),
    };
    // All 17 * 17 pairs are tried, since an assignment must both release the old kind and take
    // over the new one. The same kind on both sides is among them.
    for (const Variant& to : values) {
        for (const Variant& from : values) {
            Variant target = to;
            target = from;
            EXPECT_TRUE(target.sameAs(from)) << to.type() << " <- " << from.type();
            Variant moved(std::move(target));
            EXPECT_TRUE(moved.sameAs(from));
            // The move above took the content of target, so it is filled again; the move
            // assignment then has a live value to replace.
            target = to;
            target = std::move(moved);
            EXPECT_TRUE(target.sameAs(from));
            // Assigning a value to itself, here through a reference, must not release the content
            // before it is copied.
            const Variant& same = target;
            target = same;
            EXPECT_TRUE(target.sameAs(from));
        }
    }
    // An object moved in takes no count of its own and leaves the source empty.
    Ref<Plain> handed = makeRef<Plain>();
    // A plain pointer adds no count, so it can watch the object after the Ref has been moved away.
    Plain* const raw = handed.get();
    const Variant took(std::move(handed));
    EXPECT_EQ(handed.get(), nullptr);
    EXPECT_EQ(took.heldObject(), raw);
    // One count means that the one handed over was passed on, neither doubled nor dropped.
    EXPECT_EQ(raw->refCount(), 1);

    EXPECT_EQ(Variant::booleanFromRaw(7).toLong(), 7);
    // sameAs compares the kind as well as the content: the Long 1 differs from the Integer 1, and
    // one object held as Object differs from itself held as Unknown.
    EXPECT_FALSE(Variant(1).sameAs(Variant(int16_t(1))));
    EXPECT_FALSE(Variant(Ref<Object>(object)).sameAs(Variant::unknown(object)));
}

TEST(Array, EditsNeverReachAnotherVariant)
{
    Variant a(Array::sized(vt::Long, 0, 2));
    Variant b = a;
    a.editArray([](Array& held) { held.set(0, Variant(1)); });
    EXPECT_EQ(a.array().get(0).toLong(), 1);
    EXPECT_EQ(b.array().get(0).toLong(), 0);

    // A copy taken while the edit runs is a copy of its own.
    Variant during;
    a.editArray([&](Array& held) {
        // The copy is made between two edits: it has the 1 set earlier at index 0 but not the 2
        // that is stored next.
        during = a;
        held.set(1, Variant(2));
    });
    EXPECT_EQ(a.array().get(1).toLong(), 2);
    EXPECT_EQ(during.array().get(1).toLong(), 0);
    during.editArray([](Array& held) { held.set(0, Variant(3)); });
    EXPECT_EQ(a.array().get(0).toLong(), 1);

    // A list put into itself holds the list as it was, not itself.
    Variant list(Array::sized(vt::Variant, 0, 2));
    // The copy stored at index 0 is taken before either element is set, so its own index 1 is
    // still Empty after "x" goes into the outer list.
    list.editArray([&](Array& held) {
        held.set(0, list);
        held.set(1, Variant("x"));
    });
    EXPECT_TRUE(list.array().get(0).array().get(1).isEmpty());
    EXPECT_EQ(list.array().get(1).toString(), "x");

    // The owner assigned while the edit runs: the edit ends on the old array.
    Variant replaced(Array::sized(vt::Long, 0, 1));
    // The array being edited has to outlive the assignment to its owner, because held is still
    // written to afterwards. When the edit ends, the old array must not be put back over the 5.
    replaced.editArray([&](Array& held) {
        replaced = Variant(5);
        held.set(0, Variant(9));
    });
    EXPECT_EQ(replaced.toLong(), 5);

    // The result of the function passed in comes back through editArray; on a value that holds no
    // array the call raises a type mismatch.
    EXPECT_EQ(a.editArray([](Array& held) { return held.get(1).toLong(); }), 2);
    EXPECT_EQ(errorOf([] { Variant(1).editArray([](Array&) {}); }), err::kTypeMismatch);
}
