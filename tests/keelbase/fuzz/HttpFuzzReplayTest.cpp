// Replays the HTTP fuzz seeds, with every cut and changed bytes of each,
// and the inputs kept under http-regressions/, as an ordinary test. With
// PW_FUZZ_SEED_DIR set it also writes the seeds there for the fuzzer.

#include "HttpFuzzInput.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void run(const QByteArray& input)
{
    httpfuzz::run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}

}  // namespace

TEST(HttpFuzzReplayTest, SeedsTheirCutsAndChangedBytesReadSafely)
{
    const std::vector<QByteArray> seeds = httpfuzz::seeds();
    ASSERT_FALSE(seeds.empty());
    if (const char* folder = std::getenv("PW_FUZZ_SEED_DIR")) {
        for (size_t i = 0; i < seeds.size(); ++i) {
            QFile f(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("http-seed-%1").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(seeds[i]);
        }
    }
    for (const QByteArray& seed : seeds) {
        run(seed);
        for (qsizetype n = 0; n < seed.size(); n += 3) run(seed.left(n));
        for (qsizetype at = 1; at < seed.size(); at += 2)
            for (char b : {char('<'), char('"'), char('9'), char(seed[at] + 1)}) {
                QByteArray changed = seed;
                changed[at] = b;
                run(changed);
            }
    }
}

TEST(HttpFuzzReplayTest, KeptInputsReadSafely)
{
    const QDir folder(QStringLiteral(PW_HTTP_FUZZ_REGRESSION_DIR));
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        run(f.readAll());
    }
}
