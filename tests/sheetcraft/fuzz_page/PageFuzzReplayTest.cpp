// Replays the fuzz seeds, damaged copies of them and the kept inputs under
// regressions/ through the harness, as an ordinary test. With
// PW_FUZZ_SEED_DIR set it also writes the seeds there for the fuzzer.

#include "PageFuzz.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using sheetcraft::modCreator::PageFileProblem;

}  // namespace

TEST(PageFuzzReplay, SeedsReadAsPagesOneWayEach)
{
    const std::vector<QByteArray> seeds = pagefuzz::seeds();
    ASSERT_EQ(seeds.size(), 4u);
    if (const char* folder = std::getenv("PW_FUZZ_SEED_DIR")) {
        for (size_t i = 0; i < seeds.size(); ++i) {
            QFile f(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("page-seed-%1").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(seeds[i]);
        }
    }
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
    const QDir folder(QStringLiteral(PAGE_FUZZ_REGRESSIONS));
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        pagefuzz::run(f.readAll());
    }
}
