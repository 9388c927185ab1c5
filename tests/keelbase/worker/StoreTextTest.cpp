// The time text and listing entries the file store and its clients share.

#include "keelbase/storage/StoreText.h"

#include <gtest/gtest.h>

using namespace keelbase;

// Pins the one text form of a time, checks that it reads back to the same second, and then reads
// listing entries that join a path and such a time with a bar. The reader is strict: a text in
// another form gives no time rather than a guess.
TEST(StoreText, TimeTextIsUtcWithSecondsAndReadsBack)
{
    EXPECT_EQ(storeText::timeText(0), QStringLiteral("1970-01-01 00:00:00"));
    EXPECT_EQ(storeText::timeText(1700000000), QStringLiteral("2023-11-14 22:13:20"));
    EXPECT_EQ(storeText::timeText(1699920000), QStringLiteral("2023-11-14 00:00:00"));  // midnight keeps its time
    // The last value is 2099-12-31 23:59:59.
    for (int64_t s : {int64_t(0), int64_t(1), int64_t(1700000000), int64_t(1699920000), int64_t(4102444799)})
        EXPECT_EQ(storeText::readTimeText(storeText::timeText(s)), s);
    // An OLE date counts days as a floating-point number, so the way back must land on the exact
    // second.
    EXPECT_EQ(storeText::secondsOfOleDate(storeText::oleDateOf(1700000000)), 1700000000);
}

TEST(StoreText, TextsInAnyOtherFormAreNoTime)
{
    // Well-formed digits are not enough, as 30 February shows, and full-width digits are not taken
    // for plain ones.
    for (const char* text : {"", "2023-11-14", "2023-11-14 22:13", "2023/11/14 22:13:20", "2023-11-14T22:13:20",
                             " 2023-11-14 22:13:20", "2023-13-14 22:13:20", "2023-11-14 25:13:20", "2023-02-30 00:00:00",
                             "abcd-ef-gh ij:kl:mn", "2023-11-14 22:13:20Z", "２０２３-11-14 22:13:20"})
        EXPECT_FALSE(storeText::readTimeText(QString::fromUtf8(text))) << text;
}

TEST(StoreText, ListingEntries)
{
    auto e = storeText::readListingEntry(QStringLiteral("x\\a.pg|2023-11-14 22:13:20"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->path, QStringLiteral("x\\a.pg"));
    EXPECT_EQ(e->time, 1700000000);
    // The split is at the last bar, so the path may hold one itself. An unreadable time leaves the
    // entry valid but without a time.
    e = storeText::readListingEntry(QStringLiteral("a|b.pg|bad time"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->path, QStringLiteral("a|b.pg"));
    EXPECT_FALSE(e->time);
    EXPECT_FALSE(storeText::readListingEntry(QStringLiteral("no bar")));
    // An empty path makes the whole entry invalid, even with a good time.
    EXPECT_FALSE(storeText::readListingEntry(QStringLiteral("|2023-11-14 22:13:20")));
}
