// Replays the Flash movie readers' fuzz seeds, with cuts and changed bytes
// of each, and the inputs kept under regressions/, as ordinary tests.

#include "MovieFuzz.h"

#include "FuzzReplay.h"

TEST(MovieFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    testsupport::writeSeedsForFuzzer(moviefuzz::seeds(), QStringLiteral("movie"));
    testsupport::replaySeeds(moviefuzz::seeds(),
                             {.cutStep = 1, .changeFrom = 0, .changeStep = 1, .replacements = {char(0), char(0xFF)}},
                             testsupport::bytesRun(moviefuzz::run));
}

TEST(MovieFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(MOVIE_FUZZ_REGRESSIONS), testsupport::bytesRun(moviefuzz::run));
}
