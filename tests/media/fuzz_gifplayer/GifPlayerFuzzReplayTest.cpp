// Replays the GIF player's fuzz seeds, with cuts and changed bytes of each,
// and the inputs kept under regressions/, as ordinary tests.

#include "GifPlayerFuzz.h"

#include "FuzzReplay.h"

TEST(GifPlayerFuzzReplayTest, SeedsTheirCutsAndChangedBytesPlaySafely)
{
    testsupport::writeSeedsForFuzzer(gifplayerfuzz::seeds(), QStringLiteral("gifplayer"));
    testsupport::replaySeeds(gifplayerfuzz::seeds(),
                             {.cutStep = 11, .changeFrom = 0, .changeStep = 7, .replacements = {char(0), char(0xFF)}},
                             testsupport::bytesRun(gifplayerfuzz::run));
}

TEST(GifPlayerFuzzReplayTest, KeptInputsPlaySafely)
{
    testsupport::replayKeptInputs(QStringLiteral(GIFPLAYER_FUZZ_REGRESSIONS), testsupport::bytesRun(gifplayerfuzz::run));
}
