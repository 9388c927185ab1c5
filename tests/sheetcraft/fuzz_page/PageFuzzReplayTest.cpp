// Replays the fuzz seeds, damaged copies of them and the kept inputs under
// regressions/ through the harness, as ordinary tests.

#include "PageFuzz.h"

#include "FuzzReplay.h"

namespace {

using sheetcraft::modCreator::PageFileProblem;

}  // namespace

TEST(PageFuzzReplay, SeedsReadAsPagesOneWayEach)
{
    const std::vector<QByteArray> seeds = pagefuzz::seeds();
    ASSERT_EQ(seeds.size(), 8u);
    testsupport::writeSeedsForFuzzer(seeds, QStringLiteral("page"));
    // Even seeds are whole files, odd ones the bytes of "Page".
    for (size_t i = 0; i < seeds.size(); ++i) {
        SCOPED_TRACE(i);
        const pagefuzz::Outcome outcome = pagefuzz::run(seeds[i]);
        const bool whole = i % 2 == 0;
        EXPECT_EQ(outcome.asFile, whole ? PageFileProblem::None : PageFileProblem::PackageRefused);
        EXPECT_EQ(outcome.asItem, whole ? PageFileProblem::NotAPropertyBag : PageFileProblem::None);
        EXPECT_GT(outcome.objects, 2);
    }
}

TEST(PageFuzzReplay, DamagedSeedsReadSafely)
{
    int32_t pages = 0, refused = 0;
    for (const QByteArray& seed : pagefuzz::seeds()) {
        const qsizetype step = 1 + seed.size() / 64;
        for (qsizetype n = 0; n < seed.size(); n += step) {
            const pagefuzz::Outcome cut = pagefuzz::run(seed.left(n));
            (cut.objects > 0 ? pages : refused)++;
        }
        for (qsizetype at = 0; at < seed.size(); at += step)
            for (const char b : {char(0), char(0xFF), char(seed[at] ^ 0x21)}) {
                QByteArray changed = seed;
                changed[at] = b;
                const pagefuzz::Outcome outcome = pagefuzz::run(changed);
                (outcome.objects > 0 ? pages : refused)++;
            }
    }
    // Both the refusals and the readers on damaged but readable data ran.
    EXPECT_GT(pages, 0);
    EXPECT_GT(refused, 0);
}

TEST(PageFuzzReplay, KeptInputsReadSafely)
{
    testsupport::replayKeptInputs(QStringLiteral(PAGE_FUZZ_REGRESSIONS),
                                  [](const QByteArray& input) { pagefuzz::run(input); });
}
