// Replays the fuzz seeds, damaged copies of them and the kept inputs under
// regressions/ through the harness, as ordinary tests.

#include "SnapshotFuzz.h"

#include "FuzzReplay.h"
#include "WidgetApp.h"

TEST(SnapshotFuzzReplay, SeedsReadAndDamagedCopiesDoNotCrash)
{
    testsupport::ScopedWidgetApp app;
    const std::vector<QByteArray> seeds = snapshotfuzz::seeds();
    ASSERT_EQ(seeds.size(), 9u);
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("snapshot"));
    for (const QByteArray& seed : seeds) EXPECT_TRUE(snapshotfuzz::run(seed)) << seed.toStdString();
}

TEST(SnapshotFuzzReplay, KeptInputs)
{
    testsupport::ScopedWidgetApp app;
    testsupport::replayKeptInputs(QStringLiteral(SNAPSHOT_FUZZ_REGRESSIONS),
                                  [](const QByteArray& input) { snapshotfuzz::run(input); });
}
