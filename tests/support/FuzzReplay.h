#pragma once
// The replay half of a fuzz target, run as ordinary tests in every build:
// its seeds (also written out for the fuzzer to start from), damaged copies
// of them, and the inputs a fuzzer once failed on.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace testsupport {

using FuzzRun = std::function<void(const QByteArray&)>;

// With PW_FUZZ_SEED_DIR set, writes each seed there as "<prefix>-seed-N":
// tools/fuzz.sh seeds its corpora this way.
inline void writeSeedsForFuzzer(const std::vector<QByteArray>& seeds, const QString& prefix)
{
    const char* folder = std::getenv("PW_FUZZ_SEED_DIR");
    if (!folder) return;
    for (size_t i = 0; i < seeds.size(); ++i) {
        QFile f(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("%1-seed-%2").arg(prefix).arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.fileName().toStdString();
        f.write(seeds[i]);
    }
}

// How each seed is damaged: cut every `cutStep` bytes, and from `changeFrom`
// on, every `changeStep`-th byte replaced by each of `replacements` and by
// its own value plus one.
struct SeedDamage {
    qsizetype cutStep = 1;
    qsizetype changeFrom = 1;
    qsizetype changeStep = 1;
    std::vector<char> replacements;
};

// Runs every seed whole, then its cuts and changed copies. While
// tools/fuzz.sh only seeds its corpora (PW_FUZZ_SEED_DIR set) nothing runs:
// the test suite runs the copies, and seeding waited on them for minutes.
inline void replaySeeds(const std::vector<QByteArray>& seeds, const SeedDamage& damage, const FuzzRun& run)
{
    ASSERT_FALSE(seeds.empty());
    if (std::getenv("PW_FUZZ_SEED_DIR")) return;
    for (const QByteArray& seed : seeds) {
        ASSERT_FALSE(seed.isEmpty());
        run(seed);
        for (qsizetype n = 0; n < seed.size(); n += damage.cutStep) run(seed.left(n));
        for (qsizetype at = damage.changeFrom; at < seed.size(); at += damage.changeStep) {
            std::vector<char> values = damage.replacements;
            values.push_back(char(seed[at] + 1));
            for (char b : values) {
                QByteArray changed = seed;
                changed[at] = b;
                run(changed);
            }
        }
    }
}

// Runs every file kept in `folder` (inputs a fuzzer once failed on).
inline void replayKeptInputs(const QString& folder, const FuzzRun& run)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        run(f.readAll());
    }
}

// A harness entry taking raw bytes, as libFuzzer calls it, over a byte array.
template <class Entry>
FuzzRun bytesRun(Entry entry)
{
    return [entry](const QByteArray& input) {
        entry(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
    };
}

}  // namespace testsupport
