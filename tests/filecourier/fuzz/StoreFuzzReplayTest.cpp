// Replays the store fuzz seeds, with cuts and changed bytes of each, and the
// inputs kept under regressions/, as ordinary tests.

#include "StoreFuzzInput.h"

#include "FuzzReplay.h"

TEST(StoreFuzzReplayTest, SeedsTheirCutsAndChangedBytesRunSafely)
{
    const std::vector<QByteArray> seeds = storefuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("store"));
    testsupport::replaySeeds(seeds, {.cutStep = 5, .changeFrom = 1, .changeStep = 3, .replacements = {'.', '\\', ':'}},
                             testsupport::bytesRun(storefuzz::run));
}

TEST(StoreFuzzReplayTest, KeptInputsRunSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(PW_STORE_FUZZ_REGRESSION_DIR), testsupport::bytesRun(storefuzz::run));
}
