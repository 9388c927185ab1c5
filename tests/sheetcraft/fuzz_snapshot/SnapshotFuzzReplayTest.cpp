// Replays the fuzz seeds, damaged copies of them and the kept inputs under
// regressions/ through the harness, as ordinary tests.

#include "SnapshotFuzz.h"

#include "FuzzReplay.h"

TEST(SnapshotFuzzReplay, SeedsReadAndDamagedCopiesDoNotCrash)
{
    const std::vector<QByteArray> seeds = snapshotfuzz::seeds();
    ASSERT_EQ(seeds.size(), 7u);
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("snapshot"));
    for (const QByteArray& seed : seeds) EXPECT_TRUE(snapshotfuzz::run(seed)) << seed.toStdString();
}

TEST(SnapshotFuzzReplay, KeptInputs)
{
    testsupport::replayKeptInputs(QStringLiteral(SNAPSHOT_FUZZ_REGRESSIONS),
                                  [](const QByteArray& input) { snapshotfuzz::run(input); });
}
