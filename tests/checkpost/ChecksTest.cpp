/*
 * Drives the value checks directly, with no form or widget. A check takes a complement flag and a
 * value and writes a result and a message through references; small helpers return that pair, and
 * tables of values are run through them. The complement flag changes the wording of the message
 * and leaves inverting the result to the caller. A malformed value gives a false result with a
 * message, while a limit that cannot be converted is thrown as a platform error. Two pieces of
 * state outlast a call: the per-thread table of replaceable procedures and the day set as today
 * for identity numbers.
 */
#include "checkpost/checks/Checks.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <QDate>

#include <thread>

using namespace checkpost;

namespace {

// Holds what a check wrote to its two output arguments, so that one call expression can be tested
// for either of them.
struct Outcome {
    bool result;
    QString message;
};

Outcome plain(void (*proc)(bool, const QString&, bool&, QString&), const QString& value, bool notOperation = false)
{
    // The result starts false, so a true one must have been written by the procedure. The range
    // and comparison helpers start from true for the opposite reason.
    Outcome o{false, {}};
    proc(notOperation, value, o.result, o.message);
    return o;
}

TEST(Checks, NotEmptyWithTheNotOperation)
{
    // "x" gives true with and without the complement flag, and the empty text gives false with it
    // as well. Code that uses the flag must therefore invert the result itself.
    EXPECT_TRUE(plain(SysValidateNotNull, "x").result);
    const Outcome x = plain(SysValidateNotNull, "x", true);
    EXPECT_TRUE(x.result);  // the rule complements the plain test
    EXPECT_EQ(x.message, QStringLiteral("该值的长度不能大于0"));
    EXPECT_FALSE(plain(SysValidateNotNull, "", true).result);
    EXPECT_EQ(plain(SysValidateNotNull, "").message, QStringLiteral("该值的长度必须大于0"));
}

TEST(Checks, PatternProcedures)
{
    // Neighbouring rows differ in the one property that decides. 10000000000 and 20000000000 both
    // have eleven digits, but the second does not begin with 1; the accepted twelve-digit number
    // is an eleven-digit one behind a 0. An area code may have three digits before eight or four
    // before seven, and 010-01234567 is refused for the 0 that begins its local part.
    struct Row {
        void (*proc)(bool, const QString&, bool&, QString&);
        const char* value;
        bool passes;
    } rows[] = {
        {SysValidateZope, "100000", true},
        {SysValidateZope, "010010", true},  // postcodes may begin with 0
        {SysValidateZope, "10000", false},
        {SysValidateMPhone, "10000000000", true},
        {SysValidateMPhone, "010000000000", true},
        {SysValidateMPhone, "20000000000", false},
        {SysValidatePWZ, "010-12345678", true},
        {SysValidatePWZ, "0100-1234567", true},
        {SysValidatePWZ, "010-01234567", false},
        {SysValidatePhone, "64217530", true},
        {SysValidatePhone, "0421753", false},
        {SysValidateEmail, "a@b.com.cn", true},
        {SysValidateEmail, "x a@b.cn y", false},  // the whole value must match
        {SysValidateEmail, "名@b.cn", false},
    };
    // The table holds UTF-8 because one address contains a Chinese character; the raw value is
    // streamed out so that a failure names its row.
    for (const Row& row : rows) EXPECT_EQ(plain(row.proc, QString::fromUtf8(row.value)).result, row.passes) << row.value;
    EXPECT_EQ(plain(SysValidateZope, "10000").message, QStringLiteral("该值必须是邮编格式"));
    EXPECT_EQ(plain(SysValidatePWZ, "1", true).message,
              QStringLiteral("该值不能 是包含 区号 的电话号码格式！格式如:010-64217530"));
    EXPECT_EQ(plain(SysValidateMPhone, "2").message, QStringLiteral("该值必须是手机号码格式！格式如:13805716243"));
}

TEST(Checks, FiniteListComparesWholeItems)
{
    // An empty value passes although the list has no empty item, and a separator at the end of the
    // list does no harm. "0" is part of both "10" and "20" but equals neither, so a plain
    // substring search would wrongly accept it. Letter case counts: "B" is not "b".
    struct Row {
        const char* value;
        const char* list;
        bool passes;
    } rows[] = {{"b", "a|b|c", true}, {"", "a|b|c", true},   {"d", "a|b|c", false},
                {"c", "a|b|c|", true}, {"0", "10|20", false}, {"B", "a|b|c", false}};
    for (const Row& row : rows) {
        bool result = false;
        QString message;
        SysValidateFinite(false, row.value, result, message, row.list);
        EXPECT_EQ(result, row.passes) << row.value << " in " << row.list;
    }
    // The message quotes the list exactly as it was passed in, separators included, in both
    // wordings.
    bool result = true;
    QString message;
    SysValidateFinite(false, "d", result, message, "a|b|c");
    EXPECT_EQ(message, QStringLiteral("必须是 a|b|c 其中的一项！"));
    SysValidateFinite(true, "d", result, message, "a|b|c");
    EXPECT_EQ(message, QStringLiteral("该值不能是 a|b|c 其中的一项！"));
}

TEST(Checks, LengthMessages)
{
    bool result = true;
    QString message;
    // The last argument selects the relation to the bounds 2 and 4. With 3 the length must lie
    // between them, both included, so the five characters of "abcde" fail.
    SysValidateLength(false, "abcde", result, message, 2, 4, 3);
    EXPECT_FALSE(result);
    EXPECT_EQ(message, QStringLiteral("该值长度应介于 2 - 4 包含(2,4) 之间!"));
    // Relation 1 sets 4 as the greatest length. Under the complement flag the message turns "at
    // most 4" into "greater than 4".
    SysValidateLength(true, "abcde", result, message, 2, 4, 1);
    EXPECT_EQ(message, QStringLiteral("该值长度必须大于 4!"));
    // Relation 0 asks for exactly the first bound. "ab" has two characters and passes, and the
    // message is written all the same, so a filled message is no sign of failure.
    SysValidateLength(false, "ab", result, message, 2, 4, 0);
    EXPECT_TRUE(result);
    EXPECT_EQ(message, QStringLiteral("该值长度必须等于 2!"));
    // The text of the previous call is still in the variable and would hide whether the next call
    // writes one.
    message.clear();
    // Relation 7 is not a known one: the result becomes false and the message is left alone, so a
    // caller gets a refusal without a text.
    SysValidateLength(false, "ab", result, message, 2, 4, 7);
    EXPECT_FALSE(result);
    EXPECT_TRUE(message.isEmpty());
}

// Takes the relation before the two bounds, so that an unused bound can be passed as {}; the
// procedure itself expects it after them. Relation 1 tests the upper bound b, 2 the lower bound a,
// and 3 both.
Outcome range(const QString& value, int32_t type, int32_t limit, const pw::Variant& a, const pw::Variant& b,
              bool notOperation = false)
{
    Outcome o{true, {}};
    SysValidateRange(notOperation, value, o.result, o.message, type, a, b, limit);
    return o;
}

TEST(Checks, RangeOfNumbers)
{
    // The bound itself is allowed, so 10 passes against 10. The 10.5 below fails, which shows that
    // the value is not cut down to a whole number before the comparison.
    EXPECT_TRUE(range("10", 1, 1, {}, pw::Variant(int32_t(10))).result);
    const Outcome over = range("10.5", 1, 1, {}, pw::Variant(int32_t(10)));
    EXPECT_FALSE(over.result);
    EXPECT_EQ(over.message, QStringLiteral("该值必须小于等于 10！"));
    // Both texts could be read as numbers by a lenient conversion. A leading zero and a grouping
    // comma are refused before the limit matters, hence the message about the number's form and
    // not the one about the limit.
    for (const char* bad : {"012", "1,000"}) {
        const Outcome o = range(bad, 1, 1, {}, pw::Variant(int32_t(10)));
        EXPECT_FALSE(o.result) << bad;
        EXPECT_EQ(o.message, QStringLiteral("该值不是一个合法的数值！")) << bad;
    }
    // Hexadecimal text is converted before it is compared: &HA is 10 and meets the limit, &HB is
    // 11 and exceeds it.
    EXPECT_TRUE(range("&HA", 1, 1, {}, pw::Variant(int32_t(10))).result);
    EXPECT_FALSE(range("&HB", 1, 1, {}, pw::Variant(int32_t(10))).result);
    EXPECT_EQ(range("5", 1, 3, pw::Variant(int32_t(1)), pw::Variant(int32_t(4))).message,
              QStringLiteral("该值必须介于 1 至 4(包含1,4)之间！"));
    // A limit that is no number is the conversion's type mismatch.
    try {
        // The value 5 is well formed, so the call gets as far as converting the lower bound "abc".
        // A bad value is reported through the message, but a bad limit is the caller's mistake and
        // is thrown.
        range("5", 1, 2, pw::Variant(QStringLiteral("abc")), {});
        FAIL();
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), pw::err::kTypeMismatch);
    }
}

TEST(Checks, RangeOfDates)
{
    // The optional is dereferenced unchecked, so the literal has to be a date that parseDate
    // accepts.
    const pw::Variant may8(*pw::text::parseDate(QStringLiteral("2005-05-08")));
    // Month and day may be written without a leading zero, and the lower bound belongs to the
    // range: the same day passes, the day before does not.
    EXPECT_TRUE(range("2005-5-8", 4, 2, may8, {}).result);
    const Outcome before = range("2005-05-07", 4, 2, may8, {});
    EXPECT_FALSE(before.result);
    // The bounds are printed by the variant's own conversion, so the expected text is built with
    // it and holds for whatever format that produces.
    EXPECT_EQ(before.message, QStringLiteral("该值的日期必须在 ") + may8.toString() + QStringLiteral("(包含") + may8.toString() + QStringLiteral(") 之后！"));
    // Three stages of refusal have their own texts: a date that is not in the short form with
    // hyphens, a text that is no date or time at all, and a date given where type 5 wants a short
    // time.
    EXPECT_EQ(range("2005/05/08", 4, 2, may8, {}).message, QStringLiteral("该值的日期不是一个有效的短日期！"));
    EXPECT_EQ(range("x", 4, 2, may8, {}).message, QStringLiteral("该值不是一个合法的时间或日期值！"));
    EXPECT_EQ(range("2005-5-8", 5, 2, may8, {}).message, QStringLiteral("该值的时间不是一个有效的短时间。"));
}

TEST(Checks, DataTypes)
{
    bool result = false;
    QString message;
    SysValidateDataType(false, "2005-5-8", result, message, 4);
    EXPECT_TRUE(result);
    SysValidateDataType(false, "2005/05/08", result, message, 4);
    EXPECT_FALSE(result);
    EXPECT_EQ(message, QStringLiteral("该值必须是一个短日期！格式如:2005-05-08。"));
    // The value is a short time, so the result is true, and the message carries the complement
    // wording for the caller that inverts it.
    SysValidateDataType(true, "8:05", result, message, 5);
    EXPECT_TRUE(result);
    EXPECT_EQ(message, QStringLiteral("该值不能是一个短时间！格式如:08:05。"));
    // A marker text shows whether the call writes to the message. Type 9 has no check, so the
    // value is accepted and the marker survives.
    message = "kept";
    SysValidateDataType(false, "x", result, message, 9);
    EXPECT_TRUE(result);
    EXPECT_EQ(message, QStringLiteral("kept"));
}

// Fills the long argument list of the comparison; the two arguments after b are left empty
// throughout. The expected relation is a sum of flags, 1 for less and 4 for greater. The last
// three arguments limit the difference a minus b: the limit, its relation and the unit of the
// interval.
Outcome compare(int32_t type, const pw::Variant& a, const pw::Variant& b, int32_t expected,
                const pw::Variant& limit = {}, int32_t limitRelation = 0, int32_t interval = 0)
{
    Outcome o{true, {}};
    SysValidateValueCompare(false, o.result, o.message, type, a, b, {}, {}, expected, limit, limitRelation, interval);
    return o;
}

TEST(Checks, ValueComparison)
{
    const Outcome fiveThree = compare(1, pw::Variant(int32_t(5)), pw::Variant(int32_t(3)), 1);
    EXPECT_FALSE(fiveThree.result);
    EXPECT_EQ(fiveThree.message, QStringLiteral("前值必须小于后值！"));
    EXPECT_EQ(compare(1, pw::Variant(1.4), pw::Variant(int32_t(1)), 1).message, QStringLiteral("前值必须小于后值！"));
    // Compared exactly: 0.6 is less than 1, not equal to it.
    EXPECT_TRUE(compare(1, pw::Variant(0.6), pw::Variant(int32_t(1)), 1).result);
    // The first value is later, as relation 4 asks, so the limit on the difference decides. From 8
    // to 20 May is 12 days, not less than 10, and it fails; the 15th gives 7 days and passes.
    // Interval 5 counts days.
    const Outcome days = compare(4, pw::Variant(QStringLiteral("2005-05-20")), pw::Variant(QStringLiteral("2005-05-08")),
                                 4, pw::Variant(int32_t(10)), 1, 5);
    EXPECT_FALSE(days.result);
    EXPECT_EQ(days.message, QStringLiteral("前值减后值的差必须小于10天！"));
    EXPECT_TRUE(compare(4, pw::Variant(QStringLiteral("2005-05-15")), pw::Variant(QStringLiteral("2005-05-08")), 4,
                        pw::Variant(int32_t(10)), 1, 5)
                    .result);
    // An expected relation of 0 names none, which is answered with a false-parameter message
    // instead of an exception.
    EXPECT_EQ(compare(1, pw::Variant(int32_t(5)), pw::Variant(int32_t(3)), 0).message, QStringLiteral("错误的参数！"));
    EXPECT_EQ(compare(1, pw::Variant(QStringLiteral("x")), pw::Variant(int32_t(3)), 1).message,
              QStringLiteral("前值或是后值不是合法的数值！"));
    // An unknown interval is thrown and not reported as a message, unlike the unknown relation
    // above.
    try {
        compare(4, pw::Variant(QStringLiteral("2005-05-20")), pw::Variant(QStringLiteral("2005-05-08")), 4, {}, 0, 11);
        FAIL();
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), pw::err::kInvalidCall);
    }
}

TEST(Checks, TextTests)
{
    // The number tests are about form, not just convertibility. A leading zero is allowed when it
    // stands alone or before the point, so "0.5" passes and "00.5" does not. "1.0" is no integer
    // in spite of its value. 2005-02-30 has the right shape but is no day of the calendar, and a
    // time needs a colon and an hour below 24.
    struct Row {
        bool (*test)(const QString&);
        const char* text;
        bool expected;
    } rows[] = {
        {IsNumeric, "012", false},  {IsNumeric, " 012", false},  {IsNumeric, "0.5", true},
        {IsNumeric, "0", true},     {IsNumeric, "00.5", false},  {IsNumeric, "1,000", false},
        {IsNumeric, "12", true},    {IsInt, "1.0", false},       {IsInt, "12", true},
        {IsInt, "012", false},      {IsShortDay, "2005-5-8", true}, {IsShortDay, "2005/05/08", false},
        {IsShortDay, "2005-02-30", false}, {IsShortTime, "8:5:9", true}, {IsShortTime, "08:05", true},
        {IsShortTime, "8", false},  {IsShortTime, "24:00", false},
    };
    for (const Row& row : rows) EXPECT_EQ(row.test(QString::fromUtf8(row.text)), row.expected) << row.text;
}

TEST(Checks, FlagNames)
{
    const QString names = QStringLiteral("小于,等于,大于");
    // Each bit selects the name at its position, and the names are joined without a separator: 3
    // is 1 + 2 and gives the first two, 5 is 1 + 4 and gives the first and third. Bit 8 has no
    // name in a list of three and adds nothing.
    EXPECT_EQ(FlagNames(3, names), QStringLiteral("小于等于"));
    EXPECT_EQ(FlagNames(6, names), QStringLiteral("等于大于"));
    EXPECT_EQ(FlagNames(5, names), QStringLiteral("小于大于"));
    EXPECT_EQ(FlagNames(8, names), QString());
    // Without a list the bit values themselves are joined, so 5 becomes "1" followed by "4".
    EXPECT_EQ(FlagNames(5), QStringLiteral("14"));
    EXPECT_EQ(FlagNames(0, names), QString());
}

TEST(Checks, ReplacingAnEntryHoldsForThisThreadOnly)
{
    PlainCheck always = [](bool, const QString&, bool& result, QString& message) {
        result = true;
        message = "mine";
    };
    // Refused replacements are an index past the end, a negative index, an empty function and a
    // function of the wrong signature. The return value is the sole sign of refusal here.
    EXPECT_FALSE(SetNormalValidateProc(12, always));
    EXPECT_FALSE(SetNormalValidateProc(-1, always));
    EXPECT_FALSE(SetNormalValidateProc(0, PlainCheck()));
    EXPECT_FALSE(SetNormalValidateProc(2, always));  // the range entry has another argument list
    // The replacement is made and used on a second thread, which is joined before this thread
    // looks at its own table, so the order is fixed. A failed ASSERT_TRUE would leave just the
    // lambda, not the test.
    std::thread([&] {
        ASSERT_TRUE(SetNormalValidateProc(qoSVFuncPWZ, always));
        bool result = false;
        QString message;
        std::get<PlainCheck>(validateProcs().procs[qoSVFuncPWZ])(false, "x", result, message);
        EXPECT_TRUE(result);
    }).join();
    bool result = true;
    QString message;
    // "x" is no telephone number, so the built-in procedure gives false. A table shared between
    // threads would give the replacement's true.
    std::get<PlainCheck>(validateProcs().procs[qoSVFuncPWZ])(false, "x", result, message);
    EXPECT_FALSE(result);
}

// ---------------------------------------------------------------- identity numbers

// The number with its right check character.
QString withCheck(const QString& first17)
{
    // Computes the check character from a weighted sum of 17 ASCII digits, taken modulo 11 as an
    // index into the text below. For 11010519880229123 the sum is 229, the remainder 9, and the
    // character at index 9 is "3". Remainder 2 gives the "X". A shorter text would be read past
    // its end.
    static constexpr int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (first17[i].unicode() - u'0') * weights[i];
    return first17 + QStringLiteral("10X98765432")[sum % 11];
}

TEST(IdentityNumbers, Codes)
{
    // Fixes the current day, on which two rows depend: a birthday of 2 January 2026 is still to
    // come and is refused, while 31 December 2025 is accepted.
    setCheckToday(QDate(2026, 1, 1));
    // The code is -1 for an accepted number, 5 for a wrong length and 1 for a bad beginning. A bad
    // birthday gives 2 in a fifteen-character number and 4 in an eighteen-character one. The short
    // form has a two-digit year in the 1900s: 04 is 1904, a leap year with a 29 February, while 00
    // and 01 are not. Full-width digits do not count as digits.
    struct Row {
        QString number;
        int32_t code;
    } rows[] = {
        {"", 5},
        {"11010519880229123", 5},
        {"100105880229123", 1},
        {"160105880229123", 1},
        {withCheck("90010519880229123"), 1},
        {"110105000229123", 2},  // 1900 is no leap year
        {"110105040229123", -1},
        {"110105010229123", 2},
        {withCheck("11010519880229123"), -1},
        {withCheck("11010520040229123"), -1},
        {withCheck("11010520260102123"), 4},  // born after today
        {withCheck("11010520251231123"), -1},
        {withCheck("11010520050229123"), 4},
        {QString::fromUtf16(u"110105１９８８0229123X"), 4},
        {"110105ab0229123", 2},
        {"110105ab880229123X", 4},
    };
    for (const Row& row : rows) EXPECT_EQ(pCheckPastIDCard(row.number), row.code) << row.number.toStdString();
    // Which character is due decides "x" against "X".
    for (int seq = 100; seq < 200; ++seq) {
        const QString number = withCheck(QStringLiteral("11010519880229") + QString::number(seq));
        if (number.back() != u'X') continue;
        QString lower = number;
        lower.back() = u'x';
        EXPECT_EQ(pCheckPastIDCard(lower), 3);
        break;
    }
    // Takes back the fixed day, which is held outside the test and would otherwise stay set for
    // those that follow.
    setCheckToday({});
}

TEST(IdentityNumbers, BirthdayRule)
{
    const QString number = withCheck("11010519880229123");
    EXPECT_EQ(BirthdayFromIDNumber(number), QDate(1988, 2, 29));
    // The fifteen-digit form has just two digits for the year, and 04 is read as 1904, not 2004.
    EXPECT_EQ(BirthdayFromIDNumber("110105040229123"), QDate(1904, 2, 29));
    bool result = false;
    QString message;
    // The supplied birthday is compared as a date, so 1988-2-29 matches the 19880229 in the number
    // without leading zeros. A different date gets its own message, distinct from the one for a
    // text that is no identity number.
    SysValidateIDCard(false, number, result, message, "1988-2-29");
    EXPECT_TRUE(result);
    SysValidateIDCard(false, number, result, message, "1988-3-1");
    EXPECT_FALSE(result);
    EXPECT_EQ(message, QStringLiteral("该值中的生日 必须和所提供的日期相符合！"));
    SysValidateIDCard(false, "1", result, message, "");
    EXPECT_FALSE(result);
    EXPECT_EQ(message, QStringLiteral("该值必须是身份证号码！"));
}

}  // namespace

namespace {

// Every procedure and text test over hostile values: each gives a result and
// a message, or the conversion's error, and nothing crashes.
TEST(Checks, HostileValues)
{
    const QString values[] = {
        QString(1 << 20, u'9'),
        QString(1 << 20, u'a') + QString::fromUtf16(u"@b.cn"),
        QString(QChar(0)),
        QString(QChar(0xD800)) + QString::fromUtf16(u"12"),
        QString(QChar(0xDC00)),
        QString(QChar(0x3000)) + QString::fromUtf16(u"12"),
        QString::fromUtf16(u"１２３４５６"),
        QString::fromUtf16(u"２００５-５-８"),
    };
    // Unclosed and empty brackets must not lead the mask matcher past the end of the mask. The ten
    // thousand stars are the pattern on which a matcher that backtracks naively takes extremely
    // long.
    const QString masks[] = {"[", "[]", "[!", QString(10000, u'*') + QString::fromUtf16(u"a"), "#[0-9"};
    QString finite;
    // Builds 100000 items with a separator at the end. The later search for 99999, the last item,
    // has to get through the whole list.
    for (int i = 0; i < 100000; ++i) finite += QString::number(i) + u'|';
    PlainCheck plains[] = {SysValidateNotNull, SysValidateZope, SysValidatePWZ, SysValidatePhone, SysValidateMPhone,
                           SysValidateEmail};
    for (const QString& value : values) {
        bool result = false;
        // Declared inside the loop, so that each value starts with an empty message and the first
        // check has to write one.
        QString message;
        for (const PlainCheck& check : plains) {
            check(false, value, result, message);
            EXPECT_FALSE(message.isEmpty());
        }
        for (const QString& mask : masks) SysValidateMask(false, value, result, message, mask);
        SysValidateFinite(false, value, result, message, finite);
        SysValidateIDCard(false, value, result, message, {});
        EXPECT_FALSE(result);
        // Goes beyond the number, date and time types, so that types without a rule of their own
        // meet these values too.
        for (int type = 0; type <= 6; ++type) {
            SysValidateDataType(false, value, result, message, type);
            SysValidateRange(false, value, result, message, type, pw::Variant(int32_t(1)),
                             pw::Variant(QStringLiteral("2005-5-8")), 2);
        }
        SysValidateLength(false, value, result, message, 1, 10, 3);
        // The answers are dropped; what counts is that the four tests return for such texts.
        IsNumeric(value), IsInt(value), IsShortDay(value), IsShortTime(value);
    }
    bool result = true;
    QString message;
    SysValidateFinite(false, "99999", result, message, finite);
    EXPECT_TRUE(result);
    SysValidateMask(false, "xa", result, message, QString(10000, u'*') + QString::fromUtf16(u"a"));
    EXPECT_TRUE(result);
    // A limit that is neither number nor date is the conversion's error 13;
    // a date difference past 32 bits is the overflow 6.
    for (int type : {1, 4}) {
        try {
            // The value must be well formed for its type, or the call would end with a message
            // before it converted the limit.
            SysValidateRange(false, type == 1 ? "5" : "2005-5-8", result, message, type,
                             pw::Variant(QStringLiteral("nonsense")), {}, 2);
            ADD_FAILURE() << type;
        } catch (const pw::Error& e) {
            EXPECT_EQ(e.number(), pw::err::kTypeMismatch);
        }
    }
    try {
        // The years 1000 and 9999 lie about 3.29 million days apart, which would still fit into 32
        // bits; interval 10 counts in a much finer unit and does not fit. The difference is worked
        // out even though no limit is given.
        SysValidateValueCompare(false, result, message, 3, pw::Variant(QStringLiteral("9999-1-1")),
                                pw::Variant(QStringLiteral("1000-1-1")), {}, {}, 4, {}, 0, 10);
        ADD_FAILURE();
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), pw::err::kOverflow);
    }
}

}  // namespace
