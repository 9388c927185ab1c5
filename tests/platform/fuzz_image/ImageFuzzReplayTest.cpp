// Replays the image fuzz seeds, with cuts and changed bytes of each, and the inputs
// kept under regressions/, as ordinary tests.

#include "ImageFuzz.h"

#include "FuzzReplay.h"

TEST(ImageFuzzReplayTest, SeedsTheirCutsAndChangedBytesDecodeSafely)
{
    const std::vector<QByteArray> seeds = imagefuzz::seeds();
    ASSERT_GE(seeds.size(), 8u) << "every format the layer reads";
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("image"));
    testsupport::replaySeeds(seeds,
                             {.cutStep = 7, .changeFrom = 1, .changeStep = 5, .replacements = {char(0), char(0xFF)}},
                             testsupport::bytesRun(imagefuzz::run));
}

TEST(ImageFuzzReplayTest, KeptInputsDecodeSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(IMAGE_FUZZ_REGRESSIONS), testsupport::bytesRun(imagefuzz::run));
}
