// Replays the hand-over reader's fuzz seeds, with cuts and changed bytes of
// each, as ordinary tests.

#include "HandOverFuzz.h"

#include "FuzzReplay.h"

TEST(HandOverFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = handoverfuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("handover"));
    testsupport::replaySeeds(seeds,
                             {.cutStep = 1, .changeFrom = 0, .changeStep = 1, .replacements = {'\0', '\xFF', '\x80'}},
                             testsupport::bytesRun(handoverfuzz::run));
}

TEST(HandOverFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(HANDOVER_FUZZ_REGRESSIONS), testsupport::bytesRun(handoverfuzz::run));
}
