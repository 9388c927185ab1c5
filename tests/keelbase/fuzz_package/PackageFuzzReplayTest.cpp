// Replays the fuzz seeds, and damaged copies of them, through the fuzz
// harness in every build.

#include "PackageFuzz.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace {

using packagefuzz::run;

TEST(PackageFuzzReplay, SeedsOpenAndReadWhole)
{
    const std::vector<QByteArray> seeds = packagefuzz::seeds();
    ASSERT_EQ(seeds.size(), 12u);
    int32_t items = 0;
    for (size_t i = 0; i < seeds.size(); ++i) {
        SCOPED_TRACE(i);
        const packagefuzz::Outcome outcome = run(seeds[i]);
        EXPECT_EQ(outcome.openResult, 1);
        EXPECT_EQ(outcome.readable, outcome.items);
        items += outcome.items;
    }
    // Each mode sees the empty package, six items and two.
    EXPECT_EQ(items, 4 * (0 + 6 + 2));
}

// Cut and flipped seeds, raw and structured: the package opens with a
// known result, and no read goes out of range (the sanitizers watch).
TEST(PackageFuzzReplay, DamagedSeedsGiveAResult)
{
    const std::vector<int32_t> results{1, 2, 3, 4, 6, 7};
    int32_t opened = 0, refused = 0;
    for (const QByteArray& seed : packagefuzz::seeds()) {
        std::vector<QByteArray> damaged;
        for (qsizetype cut = 1; cut < seed.size(); cut += 1 + seed.size() / 24) damaged.push_back(seed.left(cut));
        for (qsizetype at = 1; at < seed.size(); at += 1 + seed.size() / 24) {
            QByteArray flipped = seed;
            flipped[at] = char(flipped[at] ^ 0x5A);
            damaged.push_back(flipped);
        }
        for (const QByteArray& input : damaged) {
            const packagefuzz::Outcome outcome = run(input);
            ASSERT_NE(std::find(results.begin(), results.end(), outcome.openResult), results.end());
            EXPECT_LE(outcome.readable, outcome.items);
            (outcome.openResult == 1 ? opened : refused)++;
        }
    }
    // Both the decoder's refusals and the item reader on damaged data ran.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

// Inputs the fuzzer once failed on.
TEST(PackageFuzzReplay, KeptInputsGiveAResult)
{
    const QDir folder(QStringLiteral(PACKAGE_FUZZ_REGRESSIONS));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const packagefuzz::Outcome outcome = run(file.readAll());
        EXPECT_GE(outcome.openResult, 1);
        EXPECT_LE(outcome.readable, outcome.items);
    }
}

}  // namespace
