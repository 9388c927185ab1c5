// Replays the search fuzz seeds, damaged copies and kept inputs.

#include "SearchFuzz.h"

#include "FuzzReplay.h"
#include "TestSupport.h"

TEST(SearchFuzzReplay, SeedsFindTheirPagesAndBuildTheirEntries)
{
    testsupport::ScopedCoreApp app;
    const std::vector<QByteArray> seeds = searchfuzz::seeds();
    // Without this check, a store kind that gave no seed would simply be left out of the loop and
    // the test could still pass.
    ASSERT_EQ(seeds.size(), 2u);
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("search"));
    for (const QByteArray& seed : seeds) {
        const searchfuzz::Outcome o = searchfuzz::run(seed);
        EXPECT_TRUE(o.opened);
        EXPECT_GT(o.found, 0);
        // Both pages' entries; the missing page is skipped; only A's
        // thumbnail decodes.
        EXPECT_GE(o.entries, 2);
        EXPECT_GT(o.thumbnails, 0);
        EXPECT_LT(o.thumbnails, o.entries);
    }
}

TEST(SearchFuzzReplay, DamagedSeedsRunSafely)
{
    testsupport::ScopedCoreApp app;
    // Starts at 1 to leave the kind byte alone, so the first cut is an empty store file. The step
    // gives at most 48 positions: 4800 bytes step by 101 and give 48.
    for (const QByteArray& seed : searchfuzz::seeds())
        for (qsizetype n = 1; n < seed.size(); n += 1 + seed.size() / 48) {
            searchfuzz::run(seed.left(n));
            QByteArray changed = seed;
            changed[n] = char(changed[n] ^ 0x5A);
            searchfuzz::run(changed);
        }
}

TEST(SearchFuzzReplay, KeptInputsRunSafely)
{
    testsupport::ScopedCoreApp app;
    // The Outcome is ignored; a kept input passes when its run ends without a crash or an escaping
    // exception.
    testsupport::replayKeptInputs(QStringLiteral(SEARCH_FUZZ_REGRESSIONS),
                                  [](const QByteArray& input) { searchfuzz::run(input); });
}
