// The play list: its order, its current item, its refusals and its
// partial shuffle over a fixed sequence of draws.

#include "pagewright/media/PlayList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

using pagewright::PlayList;

namespace {

// Draws cycle through a fixed sequence.
PlayList::RandomSource sequence(std::vector<double> draws)
{
    auto at = std::make_shared<size_t>(0);
    return [draws = std::move(draws), at]() { return draws[(*at)++ % draws.size()]; };
}

const std::vector<double> kDraws{0.73, 0.12, 0.95, 0.40, 0.58, 0.01, 0.88, 0.33, 0.66};

struct Fixture {
    explicit Fixture(int count = 0, int max = 9, int mode = 0)
        : list(sequence(kDraws))
    {
        list.eventSource().connect([this](const QString& event, pw::Args&) {
            if (event == u"AfterReList") ++relists;
        });
        list.LetPlayMode(mode);
        list.Init(count, max);
        relists = 0;
    }
    bool isPermutation() const
    {
        std::vector<int32_t> sorted = list.order();
        std::sort(sorted.begin(), sorted.end());
        std::vector<int32_t> identity(list.Count());
        std::iota(identity.begin(), identity.end(), 0);
        return sorted == identity;
    }
    PlayList list;
    int relists = 0;
};

using Steps = std::function<void(Fixture&)>;

struct Case {
    const char* name;
    int count, max, mode;
    Steps steps;
    std::vector<int32_t> order;  // expected order (empty: not checked unless count is 0)
    int32_t playing;             // GetPlay afterwards
    int relists;
};

std::vector<int32_t> calls(Fixture& f, const std::function<int32_t()>& call, int n)
{
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(call());
    return out;
}

}  // namespace

TEST(PlayListTest, ANewListAnswersNothing)
{
    PlayList list(sequence(kDraws));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetNext(), -1);
    EXPECT_EQ(list.GetPrev(), -1);
    EXPECT_EQ(list.GetPlay(), -1);
    int relists = 0;
    list.eventSource().connect([&](const QString&, pw::Args&) { ++relists; });
    list.Init(0, 9);
    EXPECT_EQ(relists, 1);
    EXPECT_TRUE(list.order().empty());
    EXPECT_EQ(list.currentPosition(), -1);
}

TEST(PlayListTest, AddFillsToCapacityAndRaisesEachTime)
{
    Fixture f(0, 9);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(f.list.Add()) << i;
    EXPECT_EQ(f.relists, 9);
    EXPECT_FALSE(f.list.Add());
    EXPECT_EQ(f.relists, 9);
    EXPECT_EQ(f.list.Count(), 9);
}

TEST(PlayListTest, SequentialNextAndPrevWrap)
{
    Fixture f(3, 9);
    auto next = [&] { return f.list.GetNext(); };
    EXPECT_EQ(calls(f, next, 4), (std::vector<int32_t>{0, 1, 2, 0}));
    f.list.Play(-1);
    EXPECT_EQ(f.list.GetPrev(), 2);
    EXPECT_EQ(f.list.GetPrev(), 1);
}

TEST(PlayListTest, TableOfOperations)
{
    const std::vector<Case> cases{
        {"remove of the current item is refused", 3, 9, 0,
         [](Fixture& f) {
             f.list.Play(1);
             EXPECT_FALSE(f.list.Remove(1));
         },
         {0, 1, 2}, 1, 0},
        {"remove of item 1 while 2 is current", 3, 9, 0,
         [](Fixture& f) {
             f.list.Play(2);
             EXPECT_TRUE(f.list.Remove(1));
         },
         {0, 1}, 1, 0},
        {"remove of the last position", 3, 9, 0,
         [](Fixture& f) {
             f.list.Play(0);
             EXPECT_TRUE(f.list.Remove(2));
         },
         {0, 1}, 0, 0},
        {"remove of the only item", 1, 9, 0, [](Fixture& f) { EXPECT_TRUE(f.list.Remove(0)); }, {}, -1, 0},
        {"remove of a negative, absent or too large index", 3, 9, 0,
         [](Fixture& f) {
             EXPECT_FALSE(f.list.Remove(-1));
             EXPECT_FALSE(f.list.Remove(3));
             EXPECT_FALSE(f.list.Remove(9));
         },
         {0, 1, 2}, -1, 0},
        {"remove from an empty list", 0, 9, 0, [](Fixture& f) { EXPECT_FALSE(f.list.Remove(0)); }, {}, -1, 0},
        {"remove in random mode closes the gap", 5, 9, 1,
         [](Fixture& f) {
             f.list.Play(4);
             EXPECT_TRUE(f.list.Remove(1));
             EXPECT_EQ(f.list.Count(), 4);
             EXPECT_TRUE(f.isPermutation());
         },
         {}, 3, 0},
        {"exchange in sequential mode changes nothing", 3, 9, 0,
         [](Fixture& f) {
             f.list.Play(0);
             EXPECT_TRUE(f.list.ExchangeIndex(0, 2));
             EXPECT_TRUE(f.list.ExchangeIndex(1, 1));
         },
         {0, 1, 2}, 0, 0},
        {"exchange in sequential mode on an empty list", 0, 9, 0,
         [](Fixture& f) { EXPECT_TRUE(f.list.ExchangeIndex(0, 1)); }, {}, -1, 0},
        {"exchange beyond the capacity is refused", 3, 9, 0,
         [](Fixture& f) { EXPECT_FALSE(f.list.ExchangeIndex(0, 9)); }, {0, 1, 2}, -1, 0},
        {"exchange in random mode keeps the current item", 5, 9, 1,
         [](Fixture& f) {
             f.list.Play(3);
             const std::vector<int32_t> before = f.list.order();
             EXPECT_TRUE(f.list.ExchangeIndex(3, 0));
             EXPECT_EQ(f.list.GetPlay(), 3);
             std::vector<int32_t> swapped = before;
             std::replace(swapped.begin(), swapped.end(), 3, -9);
             std::replace(swapped.begin(), swapped.end(), 0, 3);
             std::replace(swapped.begin(), swapped.end(), -9, 0);
             EXPECT_EQ(f.list.order(), swapped);
         },
         {}, 3, 0},
        {"exchange (a, a) in random mode is refused", 5, 9, 1,
         [](Fixture& f) { EXPECT_FALSE(f.list.ExchangeIndex(2, 2)); }, {}, -1, 0},
        {"exchange in random mode on an empty list is refused", 0, 9, 1,
         [](Fixture& f) { EXPECT_FALSE(f.list.ExchangeIndex(0, 1)); }, {}, -1, 0},
        {"the same mode raises nothing", 3, 9, 0, [](Fixture& f) { f.list.LetPlayMode(0); }, {0, 1, 2}, -1, 0},
        {"random mode keeps every index and the current item", 9, 9, 0,
         [](Fixture& f) {
             f.list.Play(6);
             f.list.LetPlayMode(1);
             EXPECT_TRUE(f.isPermutation());
             EXPECT_NE(f.list.order(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
         },
         {}, 6, 1},
        {"another mode plays in sequence", 3, 9, 0, [](Fixture& f) { f.list.LetPlayMode(7); }, {0, 1, 2}, -1, 1},
        {"play(-1) clears the current item", 3, 9, 0,
         [](Fixture& f) {
             f.list.Play(1);
             f.list.Play(-1);
         },
         {0, 1, 2}, -1, 0},
        {"play of an absent index changes nothing", 3, 9, 0,
         [](Fixture& f) {
             f.list.Play(1);
             f.list.Play(5);
         },
         {0, 1, 2}, 1, 0},
        {"add in random mode keeps the current item", 4, 9, 1,
         [](Fixture& f) {
             f.list.Play(2);
             EXPECT_TRUE(f.list.Add());
             EXPECT_TRUE(f.isPermutation());
         },
         {}, 2, 1},
        {"the capacity is capped at 32767", 0, 100000, 0,
         [](Fixture& f) { EXPECT_EQ(f.list.Max(), PlayList::kMaxCapacity); }, {}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.count, c.max, c.mode);
        c.steps(f);
        if (!c.order.empty() || f.list.Count() == 0) EXPECT_EQ(f.list.order(), c.order);
        EXPECT_TRUE(f.isPermutation());
        EXPECT_EQ(f.list.GetPlay(), c.playing);
        EXPECT_EQ(f.relists, c.relists);
    }
}

TEST(PlayListTest, TheShuffleDrawsOncePerPositionUpToHalf)
{
    // Count 5: positions 0, 1, 2 exchange with floor(x × 5) = 3, 0, 4.
    PlayList list(sequence({0.7, 0.1, 0.9}));
    list.LetPlayMode(1);
    int draws = 0;
    PlayList counting([&] {
        ++draws;
        return 0.5;
    });
    counting.LetPlayMode(1);
    draws = 0;
    counting.Init(9, 9);
    EXPECT_EQ(draws, 5);
    list.Init(5, 9);
    // [0 1 2 3 4] → swap(0,3) [3 1 2 0 4] → swap(1,0) [1 3 2 0 4] → swap(2,4) [1 3 4 0 2]
    EXPECT_EQ(list.order(), (std::vector<int32_t>{1, 3, 4, 0, 2}));
}

TEST(PlayListTest, TwoListsGivenOneSequenceShuffleAlike)
{
    PlayList a(sequence(kDraws)), b(sequence(kDraws));
    for (PlayList* list : {&a, &b}) {
        list->LetPlayMode(1);
        list->Init(0, 9);
        for (int i = 0; i < 7; ++i) list->Add();
        list->ReList();
    }
    EXPECT_EQ(a.order(), b.order());
}

TEST(PlayListTest, MovingAnIndexShiftsTheOnesBetweenAndKeepsTheCurrentItem)
{
    struct Move {
        int32_t a, b, mode, playing, playingAfter;
    };
    for (const Move& m : {Move{4, 1, 0, 4, 1}, Move{1, 4, 0, 2, 1}, Move{0, 3, 1, 3, 2}, Move{3, 0, 1, 0, 1},
                          Move{2, 2, 0, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << m.a << "→" << m.b << " mode " << m.mode);
        Fixture f(5, 9, m.mode);
        f.list.Play(m.playing);
        const int32_t position = f.list.currentPosition();
        f.list.MoveIndex(m.a, m.b);
        EXPECT_TRUE(f.isPermutation());
        EXPECT_EQ(f.list.currentPosition(), position);
        EXPECT_EQ(f.list.GetPlay(), m.playingAfter);
    }
}

TEST(PlayListTest, IsAtLastPosition)
{
    Fixture f(3, 9);
    EXPECT_FALSE(f.list.IsAtLastPosition());
    f.list.Play(2);
    EXPECT_TRUE(f.list.IsAtLastPosition());
    f.list.Play(1);
    EXPECT_FALSE(f.list.IsAtLastPosition());
}
