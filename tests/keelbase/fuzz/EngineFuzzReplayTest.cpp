// Replays the connection engine fuzz seeds, with every cut and changed bytes of each,
// and the inputs kept under engine-regressions/, as an ordinary test. With
// PW_FUZZ_SEED_DIR set it also writes the seeds there for the fuzzer.

#include "EngineFuzzInput.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void run(const QByteArray& input)
{
    enginefuzz::run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}

}  // namespace

TEST(EngineFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = enginefuzz::seeds();
    ASSERT_FALSE(seeds.empty());
    if (const char* folder = std::getenv("PW_FUZZ_SEED_DIR")) {
        for (size_t i = 0; i < seeds.size(); ++i) {
            QFile f(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("engine-seed-%1").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(seeds[i]);
        }
    }
    for (const QByteArray& seed : seeds) {
        run(seed);
        for (qsizetype n = 0; n < seed.size(); n += 7) run(seed.left(n));
        for (qsizetype at = 1; at < seed.size(); at += 11)
            for (char b : {char('<'), char('"'), char('9'), char(seed[at] + 1)}) {
                QByteArray changed = seed;
                changed[at] = b;
                run(changed);
            }
    }
}

TEST(EngineFuzzReplayTest, KeptInputsReadSafely)
{
    const QDir folder(QStringLiteral(PW_ENGINE_FUZZ_REGRESSION_DIR));
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        run(f.readAll());
    }
}
