// Replays the connection engine's fuzz seeds, with cuts and changed bytes of
// each, and the inputs kept under engine-regressions/, as ordinary tests.

#include "EngineFuzzInput.h"

#include "FuzzReplay.h"

TEST(EngineFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = enginefuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("engine"));
    // A seed past a few KiB is mostly filler that reaches the memory budget:
    // it runs whole, as damage to every few bytes of its filler repeats one
    // case thousands of times.
    std::vector<QByteArray> damaged, whole;
    for (const QByteArray& seed : seeds) (seed.size() <= 4096 ? damaged : whole).push_back(seed);
    ASSERT_FALSE(whole.empty());
    const testsupport::FuzzRun run = testsupport::bytesRun(enginefuzz::run);
    testsupport::replaySeeds(damaged, {.cutStep = 7, .changeFrom = 1, .changeStep = 11, .replacements = {'<', '"', '9'}},
                             run);
    for (const QByteArray& seed : whole) run(seed);
}

TEST(EngineFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(PW_ENGINE_FUZZ_REGRESSION_DIR),
                                  testsupport::bytesRun(enginefuzz::run));
}
