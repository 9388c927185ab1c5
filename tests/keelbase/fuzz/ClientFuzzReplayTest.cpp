// Replays the client fuzz seeds, with cuts and changed bytes of each, and
// the inputs kept under client-regressions/, as ordinary tests.

#include "ClientFuzzInput.h"

#include "FuzzReplay.h"

TEST(ClientFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = clientfuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("client"));
    testsupport::replaySeeds(seeds, {.cutStep = 5, .changeFrom = 1, .changeStep = 7, .replacements = {'<', '"', '9'}},
                             testsupport::bytesRun(clientfuzz::run));
}

TEST(ClientFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(PW_CLIENT_FUZZ_REGRESSION_DIR),
                                  testsupport::bytesRun(clientfuzz::run));
}
