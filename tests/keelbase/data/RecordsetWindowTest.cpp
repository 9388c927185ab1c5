// A record set read from a row source: it holds one window of rows however
// far it moves, reads again from the first only to go back past its
// window, and keeps what the members report (count, BOF and EOF, positions,
// bookmarks, searches, filters, changes) as a record set holding every row
// would. Past the row limit or its deadline, what needs every row raises
// and the record set stays where it was.

#include "platform/data/DataErrors.h"
#include "platform/data/Recordset.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using pw::Variant;
using testsupport::errorOf;
using namespace pw::data;

namespace {

// Rows 1, 2, 3 … (n, x * 10), count of them, or without end; it records
// what it was asked.
struct Counters {
    qsizetype restarts = 0, rowsMade = 0, rowsPassed = 0;
};

class NumberSource final : public RowSource {
public:
    NumberSource(qsizetype count, Counters& counters) : count_(count), counters_(counters) {}
    qsizetype fetch(qsizetype count, const QDeadlineTimer& deadline, std::vector<std::vector<Variant>>* out) override
    {
        if (deadline.hasExpired()) pw::raise(kErrLimitReached, kDataSource, QStringLiteral("too long"));
        qsizetype given = 0;
        while (given < count && (count_ < 0 || next_ < count_)) {
            ++next_;
            if (out) {
                out->push_back({int32_t(next_), int32_t(next_ * 10)});
                ++counters_.rowsMade;
            } else {
                ++counters_.rowsPassed;
            }
            ++given;
        }
        return given;
    }
    bool atEnd() const override { return count_ >= 0 && next_ >= count_; }
    void restart() override
    {
        next_ = 0;
        ++counters_.restarts;
    }
    std::chrono::milliseconds timeLimit() const override { return std::chrono::milliseconds(0); }

private:
    qsizetype count_;
    qsizetype next_ = 0;
    Counters& counters_;
};

pw::Ref<Recordset> numbers(qsizetype count, Counters& counters, qsizetype rowLimit = 0)
{
    return Recordset::fromSource({{"n", ft::Integer, 4, false}, {"x", ft::Integer, 4, false}},
                                 std::make_unique<NumberSource>(count, counters), rowLimit);
}

int32_t current(Recordset& rs) { return rs.value(0).toLong(); }

}  // namespace

TEST(RecordsetWindow, AnEndlessSourceStandsOnItsFirstRowHoldingOneFetch)
{
    Counters counters;
    auto rs = numbers(-1, counters);
    EXPECT_EQ(current(*rs), 1);
    EXPECT_FALSE(rs->IsBOF());
    EXPECT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->knownRecordCount(), -1);
    EXPECT_EQ(rs->rowsHeld(), kFetchRows);
    EXPECT_EQ(rs->AbsolutePosition(), 1);
}

TEST(RecordsetWindow, MovingAHundredThousandRowsForwardHoldsOneWindow)
{
    Counters counters;
    auto rs = numbers(-1, counters);
    qsizetype most = 0;
    for (int i = 1; i <= 100000; ++i) {
        ASSERT_EQ(current(*rs), i);
        rs->MoveNext();
        most = std::max(most, rs->rowsHeld());
    }
    EXPECT_EQ(current(*rs), 100001);
    EXPECT_EQ(rs->AbsolutePosition(), 100001);
    EXPECT_LE(most, kWindowRows);
    EXPECT_EQ(counters.restarts, 0);
    // Each row was made once: nothing was read twice.
    EXPECT_LE(counters.rowsMade, 100001 + kFetchRows);
}

TEST(RecordsetWindow, ASourceThatFitsTheFirstFetchIsHeldWhole)
{
    Counters counters;
    auto rs = numbers(3, counters);
    EXPECT_EQ(rs->knownRecordCount(), 3);
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->MoveLast();
    EXPECT_EQ(current(*rs), 3);
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->AbsolutePosition(), kPosEOF);

    auto empty = numbers(0, counters);
    EXPECT_TRUE(empty->IsBOF());
    EXPECT_TRUE(empty->IsEOF());
    EXPECT_EQ(empty->RecordCount(), 0);
}

TEST(RecordsetWindow, TheCountAndTheLastRowReadToTheEndInAWindow)
{
    Counters counters;
    auto rs = numbers(5000, counters);
    EXPECT_EQ(rs->knownRecordCount(), -1);
    EXPECT_EQ(rs->RecordCount(), 5000);
    EXPECT_EQ(current(*rs), 1);  // the count moves nothing
    rs->MoveLast();
    EXPECT_EQ(current(*rs), 5000);
    EXPECT_LE(rs->rowsHeld(), kWindowRows);
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    rs->MovePrevious();
    EXPECT_EQ(current(*rs), 5000);
    rs->MoveFirst();
    EXPECT_EQ(current(*rs), 1);
    EXPECT_FALSE(rs->IsBOF());
    rs->MovePrevious();
    EXPECT_TRUE(rs->IsBOF());
}

// Going back past the window reads again from the first row, half a
// window before the row wanted, so the steps back after it read nothing.
TEST(RecordsetWindow, StepsBackPastTheWindowReadAgainOncePerHalfWindow)
{
    Counters counters;
    auto rs = numbers(-1, counters);
    rs->Move(3000);
    EXPECT_EQ(current(*rs), 3001);
    const qsizetype before = counters.restarts;
    for (int n = 3001; n > 1; --n) {
        ASSERT_EQ(current(*rs), n);
        rs->MovePrevious();
    }
    EXPECT_EQ(current(*rs), 1);
    EXPECT_LE(counters.restarts - before, 3000 / (kWindowRows / 2) + 1);
    EXPECT_LE(rs->rowsHeld(), kWindowRows);
}

TEST(RecordsetWindow, PositionsAndBookmarksNameTheSameRowsAsHeldOnes)
{
    Counters counters;
    auto rs = numbers(-1, counters);
    rs->SetAbsolutePosition(2500);
    EXPECT_EQ(current(*rs), 2500);
    const Variant mark = rs->Bookmark();
    rs->Move(10000);
    EXPECT_EQ(current(*rs), 12500);
    rs->SetBookmark(mark);
    EXPECT_EQ(current(*rs), 2500);
    rs->Move(-2499);
    EXPECT_EQ(current(*rs), 1);
    rs->Move(5, Variant(int32_t(kStartFirst)));
    EXPECT_EQ(current(*rs), 6);
    EXPECT_EQ(errorOf([&] { rs->SetBookmark(Variant(0.5)); }), kErrBadArguments);
    EXPECT_EQ(current(*rs), 6);

    auto some = numbers(600, counters);
    EXPECT_EQ(errorOf([&] { some->SetAbsolutePosition(601); }), kErrBadArguments);
    some->Move(700);
    EXPECT_TRUE(some->IsEOF());
    EXPECT_EQ(some->RecordCount(), 600);
}

TEST(RecordsetWindow, SearchesAndArraysReadOnAsFarAsTheyMust)
{
    Counters counters;
    auto rs = numbers(-1, counters);
    rs->Find(QStringLiteral("n = 4321"));
    EXPECT_EQ(current(*rs), 4321);
    rs->Find(QStringLiteral("n = 17"), Variant(), Variant(int32_t(kSearchBackward)));
    EXPECT_EQ(current(*rs), 17);
    const Variant rows = rs->GetRows(Variant(int32_t(3)));
    EXPECT_EQ(rows.array().items().size(), 6u);
    EXPECT_EQ(rows.array().items()[4].toLong(), 19);
    EXPECT_EQ(current(*rs), 20);  // after them

    auto some = numbers(700, counters);
    some->Move(650);
    const Variant rest = some->GetRows();
    EXPECT_EQ(rest.array().items().size(), 2u * 50);
    EXPECT_TRUE(some->IsEOF());
}

TEST(RecordsetWindow, FiltersSortsAndNewRowsHoldEveryRow)
{
    Counters counters;
    auto rs = numbers(3000, counters);
    rs->SetSort(QStringLiteral("n DESC"));
    EXPECT_EQ(rs->rowsHeld(), 3000);
    EXPECT_EQ(current(*rs), 3000);
    rs->SetFilter(Variant(QStringLiteral("n < 3")));
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(current(*rs), 2);

    auto grown = numbers(2000, counters);
    grown->Move(1500);
    grown->AddNew(Variant(QStringLiteral("n")), Variant(int32_t(-1)));
    EXPECT_EQ(grown->RecordCount(), 2001);
    EXPECT_EQ(current(*grown), -1);
    grown->MoveFirst();
    EXPECT_EQ(current(*grown), 1);
}

// A change to a row read from a source stays with it when the window
// leaves it and it is read again.
TEST(RecordsetWindow, AChangedRowKeepsItsChangeWhenReadAgain)
{
    Counters counters;
    auto rs = numbers(-1, counters);
    rs->setValue(1, Variant(int32_t(7)));
    rs->Move(5000);
    rs->MoveFirst();
    EXPECT_EQ(rs->value(1).toLong(), 7);
    rs->MoveNext();
    EXPECT_EQ(rs->value(1).toLong(), 20);
}

TEST(RecordsetWindow, PastTheRowLimitWhatNeedsEveryRowRaisesAndStays)
{
    Counters counters;
    auto rs = numbers(-1, counters, 2000);
    rs->Move(41);
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"RecordCount", [&] { rs->RecordCount(); }},
        {"MoveLast", [&] { rs->MoveLast(); }},
        {"Filter", [&] { rs->SetFilter(Variant(QStringLiteral("n = 1"))); }},
        {"Sort", [&] { rs->SetSort(QStringLiteral("n DESC")); }},
        {"Find", [&] { rs->Find(QStringLiteral("n = 0")); }},
        {"GetRows", [&] { rs->GetRows(); }},
        {"AddNew", [&] { rs->AddNew(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(c.call), kErrLimitReached);
        EXPECT_LE(rs->rowsHeld(), kWindowRows);
        EXPECT_EQ(current(*rs), 42);
    }
    // Within the limit, they do what they do.
    auto some = numbers(2000, counters, 2000);
    EXPECT_EQ(some->RecordCount(), 2000);
    some->MoveLast();
    EXPECT_EQ(current(*some), 2000);
}
