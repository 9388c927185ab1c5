// Replays the remote-name fuzz seeds, damaged copies of them and the kept
// inputs under regressions/ through the harness, as ordinary tests.

#include "RemoteNameFuzz.h"

#include "FuzzReplay.h"

TEST(RemoteNameFuzzReplay, SeedsAreDecided)
{
    const std::vector<QByteArray> seeds = remotenamefuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("remotename"));
    EXPECT_TRUE(remotenamefuzz::run(seeds[0]));
    EXPECT_TRUE(remotenamefuzz::run(seeds[1]));
    EXPECT_FALSE(remotenamefuzz::run(seeds[3]));
    EXPECT_FALSE(remotenamefuzz::run(seeds[5]));
    EXPECT_FALSE(remotenamefuzz::run(seeds[9]));
    EXPECT_FALSE(remotenamefuzz::run(seeds[10]));
    EXPECT_TRUE(remotenamefuzz::run(seeds[15]));
}

TEST(RemoteNameFuzzReplay, DamagedSeedsAreSafe)
{
    for (const QByteArray& seed : remotenamefuzz::seeds())
        for (qsizetype at = 0; at < seed.size(); ++at)
            for (const char b : {char(0), char(0xFF), char('/'), char('\\'), char('.'), char(':')}) {
                QByteArray changed = seed;
                changed[at] = b;
                remotenamefuzz::run(changed);
                remotenamefuzz::run(seed.left(at));
            }
}

TEST(RemoteNameFuzzReplay, KeptInputsAreSafe)
{
    testsupport::replayKeptInputs(QStringLiteral(REMOTENAME_FUZZ_REGRESSIONS),
                                  [](const QByteArray& input) { remotenamefuzz::run(input); });
}
