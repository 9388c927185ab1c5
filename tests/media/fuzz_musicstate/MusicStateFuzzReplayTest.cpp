// Replays the music state's fuzz seeds, with cuts and changed bytes of
// each, and the inputs kept under regressions/, as ordinary tests.

#include "MusicStateFuzz.h"

#include "FuzzReplay.h"

TEST(MusicStateFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    testsupport::writeSeedsForFuzzer(musicstatefuzz::seeds(), QStringLiteral("musicstate"));
    testsupport::replaySeeds(musicstatefuzz::seeds(),
                             {.cutStep = 7, .changeFrom = 0, .changeStep = 5, .replacements = {char(0), char(0xFF)}},
                             testsupport::bytesRun(musicstatefuzz::run));
}

TEST(MusicStateFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(MUSICSTATE_FUZZ_REGRESSIONS),
                                  testsupport::bytesRun(musicstatefuzz::run));
}
