// Replays the slide-id reader's fuzz seeds, with cuts and changed bytes of
// each, and the inputs kept under regressions/, as ordinary tests.

#include "SlideIdFuzz.h"

#include "FuzzReplay.h"

TEST(SlideIdFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    testsupport::writeSeedsForFuzzer(slideidfuzz::seeds(), QStringLiteral("slideid"));
    testsupport::replaySeeds(slideidfuzz::seeds(),
                             {.cutStep = 7, .changeFrom = 0, .changeStep = 5, .replacements = {char(0), char(0xFF)}},
                             testsupport::bytesRun(slideidfuzz::run));
}

TEST(SlideIdFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(SLIDEID_FUZZ_REGRESSIONS), testsupport::bytesRun(slideidfuzz::run));
}
