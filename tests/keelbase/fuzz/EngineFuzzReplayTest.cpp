// Replays the connection engine's fuzz seeds, with cuts and changed bytes of
// each, and the inputs kept under engine-regressions/, as ordinary tests.

#include "EngineFuzzInput.h"

#include "FuzzReplay.h"

TEST(EngineFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = enginefuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("engine"));
    testsupport::replaySeeds(seeds, {.cutStep = 7, .changeFrom = 1, .changeStep = 11, .replacements = {'<', '"', '9'}},
                             testsupport::bytesRun(enginefuzz::run));
}

TEST(EngineFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(PW_ENGINE_FUZZ_REGRESSION_DIR),
                                  testsupport::bytesRun(enginefuzz::run));
}
