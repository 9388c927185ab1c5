// Replays the data-layer fuzz seeds, with cuts and changed bytes of each,
// and the inputs kept under data-regressions/, as ordinary tests.

#include "DataFuzzInput.h"

#include "FuzzReplay.h"

TEST(DataFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = datafuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("data"));
    testsupport::replaySeeds(
        seeds, {.cutStep = 1, .changeFrom = 1, .changeStep = 1, .replacements = {'\0', '\xff', '\'', '(', ';'}},
        testsupport::bytesRun(datafuzz::run));
}

TEST(DataFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(PW_DATA_FUZZ_REGRESSION_DIR), testsupport::bytesRun(datafuzz::run));
}
