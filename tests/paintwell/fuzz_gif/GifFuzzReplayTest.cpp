// Replays the GIF fuzz seeds, with cuts and changed bytes of each, and the
// inputs kept under regressions/, as ordinary tests.

#include "GifFuzz.h"

#include "FuzzReplay.h"

TEST(GifFuzzReplayTest, SeedsTheirCutsAndChangedBytesDecodeSafely)
{
    testsupport::writeSeedsForFuzzer(giffuzz::seeds(), QStringLiteral("gif"));
    testsupport::replaySeeds(giffuzz::seeds(),
                             {.cutStep = 7, .changeFrom = 1, .changeStep = 5, .replacements = {char(0), char(0xFF)}},
                             testsupport::bytesRun(giffuzz::run));
}

TEST(GifFuzzReplayTest, KeptInputsDecodeSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(GIF_FUZZ_REGRESSIONS), testsupport::bytesRun(giffuzz::run));
}
