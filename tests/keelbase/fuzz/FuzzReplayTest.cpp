// Replays the serializers' fuzz seeds, with cuts and changed bytes of each, and the inputs
// kept under regressions/, as ordinary tests.

#include "FuzzInput.h"

#include "FuzzReplay.h"

TEST(FuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = fuzzinput::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("serial"));
    testsupport::replaySeeds(
        seeds, {.cutStep = 1, .changeFrom = 1, .changeStep = 1, .replacements = {char(0x00), char(0xFF), char(0x7F)}},
        testsupport::bytesRun(fuzzinput::run));
}

TEST(FuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(PW_FUZZ_REGRESSION_DIR), testsupport::bytesRun(fuzzinput::run));
}
