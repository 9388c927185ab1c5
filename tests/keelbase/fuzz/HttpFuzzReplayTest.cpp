// Replays the HTTP fuzz seeds, with cuts and changed bytes of each, and the inputs
// kept under http-regressions/, as ordinary tests.

#include "HttpFuzzInput.h"

#include "FuzzReplay.h"

TEST(HttpFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = httpfuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("http"));
    testsupport::replaySeeds(seeds, {.cutStep = 3, .changeFrom = 1, .changeStep = 2, .replacements = {'<', '"', '9'}},
                             testsupport::bytesRun(httpfuzz::run));
}

TEST(HttpFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(PW_HTTP_FUZZ_REGRESSION_DIR), testsupport::bytesRun(httpfuzz::run));
}
