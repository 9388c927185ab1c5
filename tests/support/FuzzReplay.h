#pragma once
// A fuzz target's inputs replayed as an ordinary test: its seeds, cuts of
// each (every 7th length) and each 5th byte changed three ways, then the
// inputs kept in its regressions folder. With PW_FUZZ_SEED_DIR set the
// seeds are also written there, as <prefix>-seed-<n>, for the fuzzer.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace fuzzreplay {

using Run = std::function<void(const QByteArray&)>;

inline void seedsCutsAndChanges(const std::vector<QByteArray>& seeds, const QString& prefix, const Run& run)
{
    if (const char* folder = std::getenv("PW_FUZZ_SEED_DIR")) {
        for (size_t i = 0; i < seeds.size(); ++i) {
            QFile f(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("%1-seed-%2").arg(prefix).arg(i)));
            if (!f.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << f.fileName().toStdString();
            f.write(seeds[i]);
        }
    }
    for (const QByteArray& seed : seeds) {
        EXPECT_FALSE(seed.isEmpty());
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

inline void keptInputs(const QString& folder, const Run& run)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read " << name.toStdString();
        run(f.readAll());
    }
}

}  // namespace fuzzreplay
