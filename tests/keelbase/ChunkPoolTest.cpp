// The chunk pool runs every task once, tells a failure, and serves several
// callers at once.

#include "keelbase/storage/ChunkPool.h"

#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using keelbase::chunkpool::forEach;

namespace {

// How many times each index ran, for a task that fails at index failAt.
std::vector<int> runs(size_t count, bool parallel, size_t failAt, bool& answer)
{
    std::vector<std::atomic<int>> seen(count);
    answer = forEach(count, parallel, [&](size_t i) {
        seen[i].fetch_add(1);
        return i != failAt;
    });
    return {seen.begin(), seen.end()};
}

}  // namespace

TEST(ChunkPool, EveryTaskRunsOnceAndAFailureIsTold)
{
    constexpr size_t kNone = size_t(-1);
    struct Case {
        size_t count;
        bool parallel;
        size_t failAt;
    } cases[] = {{0, true, kNone},     {1, true, kNone}, {2, true, kNone},   {5000, true, kNone},
                 {5000, false, kNone}, {5000, true, 0},  {5000, true, 4999}, {5000, true, 1234}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.parallel ? " parallel" : " in order") << " fail " << c.failAt);
        bool answer = false;
        const std::vector<int> seen = runs(c.count, c.parallel, c.failAt, answer);
        EXPECT_EQ(answer, c.failAt == kNone);
        // No task runs twice; after a failure the rest may be skipped.
        EXPECT_EQ(std::ranges::count_if(seen, [](int n) { return n > 1; }), 0);
        if (c.failAt == kNone) {
            EXPECT_EQ(std::ranges::count(seen, 1), ptrdiff_t(c.count));
        } else {
            EXPECT_EQ(seen[c.failAt], 1);
        }
    }
    // In order, the first failure stops the run.
    bool answer = true;
    const std::vector<int> seen = runs(100, false, 10, answer);
    EXPECT_FALSE(answer);
    EXPECT_EQ(std::ranges::count(seen, 1), 11);
}

TEST(ChunkPool, SeveralCallersAtOnce)
{
    constexpr int kCallers = 6;
    constexpr size_t kTasks = 3000;
    std::vector<int> complete(kCallers, 0);
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t)
        callers.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                bool answer = false;
                const std::vector<int> seen = runs(kTasks, true, size_t(-1), answer);
                if (answer && std::ranges::count(seen, 1) == ptrdiff_t(kTasks)) ++complete[size_t(t)];
            }
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(complete, std::vector<int>(kCallers, 20));
}

// ---------------------------------------------------------------- the process's end

namespace {
bool parallelRound()
{
    return forEach(64, true, [](size_t) {
        std::this_thread::yield();
        return true;
    });
}
}  // namespace

TEST(ChunkPoolDeathTest, TheProcessEndsWhileAnotherThreadIsInsideForEach)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Runs after the statics made later ended: the other thread goes
            // on meanwhile.
            std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
            static std::atomic<int> rounds{0};
            std::thread([] {
                for (;;) {
                    parallelRound();
                    ++rounds;
                }
            }).detach();
            while (rounds.load() < 3) std::this_thread::yield();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ChunkPoolDeathTest, AnExitHandlerRegisteredBeforeThePoolStillUsesIt)
{
    // Such a handler runs after the statics made later have ended, as a
    // package flushed by a static's destructor does.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] { _exit(parallelRound() ? 7 : 8); });
            parallelRound();
            std::exit(0);
        },
        testing::ExitedWithCode(7), "");
}
