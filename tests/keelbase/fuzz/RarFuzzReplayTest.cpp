// Replays the RAR fuzz seeds, with cuts and changed bytes of each, and the inputs
// kept under rar-regressions/, as ordinary tests.

#include "RarFuzzInput.h"

#include "FuzzReplay.h"

// The replay's inputs in parts, each a ctest test: whole, it ran for a minute
// and a half.
using RarFuzzReplayParts = testsupport::ReplayParts;
constexpr size_t kParts = 6;

TEST_P(RarFuzzReplayParts, SeedsTheirCutsAndChangedBytesExtractSafely)
{
    const std::vector<QByteArray> seeds = rarfuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("rar"));
    testsupport::replaySeeds(seeds,
                             {.cutStep = 5, .changeFrom = 7, .changeStep = 3, .replacements = {char(0x00), char(0xFF)}},
                             testsupport::bytesRun(rarfuzz::run), part(kParts));
}

INSTANTIATE_TEST_SUITE_P(Parts, RarFuzzReplayParts, testing::Range<size_t>(0, kParts));

TEST(RarFuzzReplayTest, KeptInputsExtractSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(PW_RAR_FUZZ_REGRESSION_DIR), testsupport::bytesRun(rarfuzz::run));
}
