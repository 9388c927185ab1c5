// Writes the fuzz seeds into a folder: package_fuzz_seeds FOLDER.

#include "PackageFuzz.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) return std::fprintf(stderr, "usage: package_fuzz_seeds FOLDER\n"), 1;
    const QDir folder(QFile::decodeName(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) return std::fprintf(stderr, "cannot make %s\n", argv[1]), 1;
    const std::vector<QByteArray> seeds = packagefuzz::seeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
        QFile f(folder.filePath(QStringLiteral("seed-%1").arg(i, 2, 10, QChar(u'0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(seeds[i]) != seeds[i].size())
            return std::fprintf(stderr, "cannot write into %s\n", argv[1]), 1;
    }
    return 0;
}
