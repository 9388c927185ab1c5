// Replays the RTF fuzz seeds, with cuts and changed bytes of each, and the inputs
// kept under regressions/, as ordinary tests.

#include "RichTextTestSupport.h"
#include "RtfFuzz.h"

#include "FuzzReplay.h"

class RtfFuzzReplayTest : public ::testing::Test {
protected:
    richtexttest::ScopedGuiApp app_;
};

TEST_F(RtfFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = rtffuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("rtf"));
    testsupport::replaySeeds(
        seeds, {.cutStep = 1, .changeFrom = 1, .changeStep = 3, .replacements = {'{', '}', '\\', char(0xFF)}},
        testsupport::bytesRun(rtffuzz::run));
}

TEST_F(RtfFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(RTF_FUZZ_REGRESSIONS), testsupport::bytesRun(rtffuzz::run));
}
