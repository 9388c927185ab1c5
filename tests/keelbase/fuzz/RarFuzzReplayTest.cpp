// Replays the RAR fuzz seeds, with cuts and changed bytes of each, and the
// inputs kept under rar-regressions/, as an ordinary test. With
// PW_FUZZ_SEED_DIR set it also writes the seeds there for the fuzzer.

#include "RarFuzzInput.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void run(const QByteArray& input)
{
    rarfuzz::run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}

}  // namespace

TEST(RarFuzzReplayTest, SeedsTheirCutsAndChangedBytesExtractSafely)
{
    const std::vector<QByteArray> seeds = rarfuzz::seeds();
    ASSERT_FALSE(seeds.empty());
    if (const char* folder = std::getenv("PW_FUZZ_SEED_DIR")) {
        for (size_t i = 0; i < seeds.size(); ++i) {
            QFile f(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("rar-seed-%1").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(seeds[i]);
        }
    }
    for (const QByteArray& seed : seeds) {
        run(seed);
        for (qsizetype n = 0; n < seed.size(); n += 5) run(seed.left(n));
        for (qsizetype at = 7; at < seed.size(); at += 3) {
            QByteArray changed = seed;
            changed[at] = char(changed[at] ^ 0x41);
            run(changed);
        }
    }
}

TEST(RarFuzzReplayTest, KeptInputsExtractSafely)
{
    const QDir folder(QStringLiteral(PW_RAR_FUZZ_REGRESSION_DIR));
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        run(f.readAll());
    }
}
