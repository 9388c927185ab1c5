// Replays the designer fuzz seeds, damaged copies of them and the kept
// inputs under regressions/ through the harness, as ordinary tests.

#include "DesignerFuzz.h"

#include "FuzzReplay.h"
#include "GuiApp.h"

TEST(DesignerFuzzReplay, SeedsLoadInBothModes)
{
    const testsupport::ScopedGuiApp app;
    const std::vector<QByteArray> seeds = designerfuzz::seeds();
    ASSERT_GE(seeds.size(), 6u);
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("designer"));
    for (size_t i = 0; i < seeds.size(); ++i) {
        SCOPED_TRACE(i);
        const designerfuzz::Outcome outcome = designerfuzz::run(seeds[i]);
        EXPECT_TRUE(outcome.read);
        EXPECT_EQ(outcome.completed, 2);
    }
}

TEST(DesignerFuzzReplay, DamagedSeedsLoadOrAreRefusedSafely)
{
    const testsupport::ScopedGuiApp app;
    int32_t loaded = 0, refused = 0;
    for (const QByteArray& seed : designerfuzz::seeds()) {
        const qsizetype step = 1 + seed.size() / 24;
        for (qsizetype at = 0; at < seed.size(); at += step)
            for (const char b : {char(0), char(0xFF), char(seed[at] ^ 0x21)}) {
                QByteArray changed = seed;
                changed[at] = b;
                (designerfuzz::run(changed).read ? loaded : refused)++;
            }
        (designerfuzz::run(seed.left(seed.size() / 2)).read ? loaded : refused)++;
    }
    // Both the refusals and the loads of damaged but readable pages ran.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST(DesignerFuzzReplay, KeptInputsLoadSafely)
{
    const testsupport::ScopedGuiApp app;
    testsupport::replayKeptInputs(QStringLiteral(DESIGNER_FUZZ_REGRESSIONS),
                                  [](const QByteArray& input) { designerfuzz::run(input); });
}
