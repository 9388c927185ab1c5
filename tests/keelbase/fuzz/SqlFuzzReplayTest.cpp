// Replays the SQL fuzz seeds, with cuts and changed bytes of each, and the
// inputs kept under sql-regressions/, as ordinary tests.

#include "SqlFuzzInput.h"

#include "FuzzReplay.h"

TEST(SqlFuzzReplayTest, SeedsTheirCutsAndChangedBytesParseSafely)
{
    const std::vector<QByteArray> seeds = sqlfuzz::seeds();
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("sql"));
    testsupport::replaySeeds(
        seeds, {.cutStep = 1, .changeFrom = 0, .changeStep = 1, .replacements = {'\'', '(', ')', ' ', '['}},
        testsupport::bytesRun(sqlfuzz::run));
}

TEST(SqlFuzzReplayTest, KeptInputsParseSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(PW_SQL_FUZZ_REGRESSION_DIR), testsupport::bytesRun(sqlfuzz::run));
}
