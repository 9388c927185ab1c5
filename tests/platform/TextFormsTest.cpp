// The text forms shared by the core and the validation library: the
// leading-number reader, the wildcard matcher, the date difference and the
// short time forms of the date reader.
#include "platform/Error.h"
#include "platform/Variant.h"

#include <gtest/gtest.h>

namespace {

// A text the reader refuses fails the test with that text in the message, then a default date goes
// back so the remaining checks still run.
pw::Date date(const char* text)
{
    const std::optional<pw::Date> d = pw::text::parseDate(QString::fromLatin1(text));
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(pw::Date{});
}

TEST(TextForms, DateDifferenceInEachInterval)
{
    // The count is mostly of boundaries crossed, not of time passed: one second from 8:59:59 to
    // 9:0:0 is 1 for "h". "w" counts full spans of seven days instead, so the 13 days from
    // 2005-05-08 to 2005-05-21 give 1, while "ww" counts the Sundays reached.
    struct Row {
        const char* interval;
        const char* first;
        const char* second;
        int32_t count;
    } rows[] = {
        {"yyyy", "2004-12-31", "2005-01-01", 1},
        {"yyyy", "2005-01-01", "2005-12-31", 0},
        {"q", "2005-03-31", "2005-04-01", 1},
        {"q", "2005-01-01", "2005-03-31", 0},
        {"m", "2005-01-31", "2005-02-01", 1},
        {"m", "2005-02-01", "2004-12-31", -2},
        {"y", "2005-05-08", "2005-05-20", 12},
        {"d", "2005-05-08 23:59:59", "2005-05-09 0:0:1", 1},
        {"d", "2005-05-20", "2005-05-08", -12},
        {"w", "2005-05-08", "2005-05-21", 1},
        {"w", "2005-05-08", "2005-05-22", 2},
        {"w", "2005-05-22", "2005-05-08", -2},
        {"ww", "2005-05-07", "2005-05-08", 1},  // Saturday to Sunday
        {"ww", "2005-05-08", "2005-05-14", 0},  // Sunday to Saturday
        {"ww", "2005-05-08", "2005-05-07", -1},
        {"h", "2005-05-08 8:59:59", "2005-05-08 9:0:0", 1},
        {"h", "2005-05-08 9:0:0", "2005-05-08 8:59:59", -1},
        {"n", "2005-05-08 8:5:59", "2005-05-08 8:6:0", 1},
        {"s", "2005-05-08 8:5:9", "2005-05-08 8:6:0", 51},
        {"s", "2005-05-09", "2005-05-08", -86400},
    };
    for (const Row& row : rows)
        EXPECT_EQ(pw::text::dateDiff(QString::fromLatin1(row.interval), date(row.first), date(row.second)), row.count)
            << row.interval << " " << row.first << " " << row.second;
}

TEST(TextForms, DateDifferenceErrors)
{
    // Gives the number of the error raised, or 0 when the call returns normally, so a missing
    // error shows up as a mismatch.
    auto number = [](auto f) {
        try {
            f();
        } catch (const pw::Error& e) {
            return e.number();
        }
        return 0;
    };
    // Nearly 9000 years are about 2.8E11 seconds, far past the 32-bit count; the same two dates in
    // years give just 8999.
    EXPECT_EQ(number([] { pw::text::dateDiff(u"s", date("1000-01-01"), date("9999-12-31")); }), pw::err::kOverflow);
    EXPECT_EQ(number([] { pw::text::dateDiff(u"x", date("1000-01-01"), date("9999-12-31")); }), pw::err::kInvalidCall);
    EXPECT_EQ(pw::text::dateDiff(u"yyyy", date("1000-01-01"), date("9999-12-31")), 8999);
}

TEST(TextForms, ShortTimesAndLeadingNumbersAndPatterns)
{
    EXPECT_TRUE(pw::text::parseDate(QStringLiteral("8:5")).has_value());
    EXPECT_TRUE(pw::text::parseDate(QStringLiteral("8:5:9")).has_value());
    EXPECT_FALSE(pw::text::parseDate(QStringLiteral("8:555")).has_value());
    // Blanks are skipped even between digits, so "1 2.5" reads as 12.5, and the "x" ends the
    // number.
    EXPECT_EQ(pw::text::leadingNumber(QStringLiteral(" 1 2.5x")), 12.5);
    EXPECT_EQ(pw::text::leadingNumber(QStringLiteral("&HA")), 10);
    // A comma is no group separator here: reading stops at it and keeps the 1.
    EXPECT_EQ(pw::text::leadingNumber(QStringLiteral("1,000")), 1);
    EXPECT_TRUE(pw::text::wildcardMatch(QStringLiteral("010010"), QStringLiteral("######")));
    // The "?" takes "a", the bracket holding just "-" takes that character itself, and "*" takes
    // the rest.
    EXPECT_TRUE(pw::text::wildcardMatch(QStringLiteral("a-b"), QStringLiteral("?[-]*")));
    // A bracket that is never closed makes the match fail instead of raising an error.
    EXPECT_FALSE(pw::text::wildcardMatch(QStringLiteral("ab"), QStringLiteral("[ab")));
    EXPECT_FALSE(pw::text::wildcardMatch(QStringLiteral("A"), QStringLiteral("a")));
}

TEST(TextForms, CalendarDatesAreTheDatesTheReaderReads)
{
    // The last argument is the second of the day: 10:30:15 is 37815.
    EXPECT_EQ(pw::text::calendarDate(2008, 1, 2, 10 * 3600 + 30 * 60 + 15), date("2008-01-02 10:30:15"));
    EXPECT_EQ(pw::text::calendarDate(100, 1, 1, 0), date("0100-01-01"));
    EXPECT_EQ(pw::text::calendarDate(9999, 12, 31, 86399), date("9999-12-31 23:59:59"));
    // 1899-12-30 is day zero, so at midnight it equals a default date.
    EXPECT_EQ(pw::text::calendarDate(1899, 12, 30, 0), pw::Date{});
    // Each row breaks a limit: years run from 100 to 9999, 2023 has no February 29, and the last
    // second of a day is 86399.
    const struct {
        int year, month, day, seconds;
    } refused[] = {
        {99, 12, 31, 0},     {10000, 1, 1, 0}, {2023, 2, 29, 0}, {2024, 13, 1, 0},
        {2024, 1, 1, 86400}, {2024, 1, 1, -1}, {0, 0, 0, 0},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(pw::text::calendarDate(r.year, r.month, r.day, r.seconds))
            << r.year << "-" << r.month << "-" << r.day << " " << r.seconds;
}

}  // namespace
