// Replays the XML fuzz seeds, with cuts and changed bytes of each, and the inputs
// kept under xml-regressions/, as ordinary tests.

#include "XmlFuzzInput.h"

#include "FuzzReplay.h"

TEST(XmlFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = xmlfuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("xml"));
    testsupport::replaySeeds(seeds, {.cutStep = 3, .changeFrom = 1, .changeStep = 2, .replacements = {'<', '"', '9'}},
                             testsupport::bytesRun(xmlfuzz::run));
}

TEST(XmlFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(PW_XML_FUZZ_REGRESSION_DIR), testsupport::bytesRun(xmlfuzz::run));
}
