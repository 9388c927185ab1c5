// Replays the fuzz seeds, with every cut and a few byte changes of each, and
// any inputs kept under regressions/, as an ordinary test. With
// PW_FUZZ_SEED_DIR set it also writes the seeds there for the fuzzer.

#include "ImageFuzz.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
void run(const QByteArray& input)
{
    imagefuzz::run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}
}  // namespace

TEST(ImageFuzzReplayTest, SeedsTheirCutsAndChangedBytesDecodeSafely)
{
    const std::vector<QByteArray> seeds = imagefuzz::seeds();
    ASSERT_GE(seeds.size(), 8u) << "every format the layer reads";
    if (const char* folder = std::getenv("PW_FUZZ_SEED_DIR")) {
        for (size_t i = 0; i < seeds.size(); ++i) {
            QFile f(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("image-seed-%1").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(seeds[i]);
        }
    }
    for (const QByteArray& seed : seeds) {
        ASSERT_FALSE(seed.isEmpty());
        run(seed);
        for (qsizetype n = 0; n < seed.size(); n += 7) run(seed.left(n));
        for (qsizetype at = 1; at < seed.size(); at += 5)
            for (char b : {char(0), char(0xFF), char(seed[at] + 1)}) {
                QByteArray changed = seed;
                changed[at] = b;
                run(changed);
            }
    }
}

TEST(ImageFuzzReplayTest, KeptInputsDecodeSafely)
{
    const QDir folder(QStringLiteral(IMAGE_FUZZ_REGRESSIONS));
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        run(f.readAll());
    }
}
