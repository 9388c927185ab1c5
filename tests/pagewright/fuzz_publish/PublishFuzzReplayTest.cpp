// Replays the publishing fuzz seeds, damaged copies and kept inputs.

#include "PublishFuzz.h"

#include "FuzzReplay.h"
#include "TestSupport.h"

// Relies on the order of the seeds: 0 and 1 are record texts, 2 to 4 are listing scripts.
TEST(PublishFuzzReplay, SeedsRunOneWayEach)
{
    testsupport::ScopedCoreApp app;
    const std::vector<QByteArray> seeds = publishfuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("publish"));
    EXPECT_TRUE(publishfuzz::run(seeds[0]).recordRead);
    EXPECT_FALSE(publishfuzz::run(seeds[1]).recordRead);
    // Only files inside the users folder are uploaded; the links are not.
    const publishfuzz::Outcome mirrored = publishfuzz::run(seeds[2]);
    // More than two calls means that the run went on past the script's first two listings.
    EXPECT_GT(mirrored.calls, 2);
    for (const QString& path : mirrored.uploaded) {
        EXPECT_FALSE(path.contains(QStringLiteral("outside"))) << path.toStdString();
        EXPECT_FALSE(path.contains(QStringLiteral("leak"))) << path.toStdString();
    }
    EXPECT_TRUE(publishfuzz::run(seeds[3]).uploaded.filter(QStringLiteral("outside")).isEmpty());
    EXPECT_TRUE(publishfuzz::run(seeds[4]).uploaded.isEmpty());  // the first listing fails
}

TEST(PublishFuzzReplay, DamagedSeedsRunSafely)
{
    testsupport::ScopedCoreApp app;
    // The step gives at most 32 positions per seed: 70 bytes step by 3 and give 24. Position 0
    // tries the empty input, and flipping the first byte with 0x5A keeps its lowest bit, so the
    // damaged seed stays on the same path.
    for (const QByteArray& seed : publishfuzz::seeds())
        for (qsizetype n = 0; n < seed.size(); n += 1 + seed.size() / 32) {
            publishfuzz::run(seed.left(n));
            QByteArray changed = seed;
            changed[n] = char(changed[n] ^ 0x5A);
            publishfuzz::run(changed);
        }
}

TEST(PublishFuzzReplay, KeptInputsRunSafely)
{
    testsupport::ScopedCoreApp app;
    // The Outcome is dropped, so a kept input passes when its run neither aborts nor throws.
    testsupport::replayKeptInputs(QStringLiteral(PUBLISH_FUZZ_REGRESSIONS),
                                  [](const QByteArray& input) { publishfuzz::run(input); });
}
