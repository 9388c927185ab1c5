// Replays the settings store's fuzz seeds, with cuts and changed bytes of
// each, and the inputs kept under regressions/, as ordinary tests.

#include "SettingsFuzz.h"

#include "FuzzReplay.h"

TEST(SettingsFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = settingsfuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("settings"));
    testsupport::replaySeeds(seeds, {.cutStep = 1, .changeFrom = 0, .changeStep = 1, .replacements = {'[', ']', '=', '%', '\n'}},
                             testsupport::bytesRun(settingsfuzz::run));
}

TEST(SettingsFuzzReplayTest, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(SETTINGS_FUZZ_REGRESSIONS), testsupport::bytesRun(settingsfuzz::run));
}
