// pwtext: converts text files between UTF-8 and the "ANSI" code page 936
// bytes that page and package files store.
//
//   pwtext encode IN OUT   UTF-8 text -> code page 936 bytes
//   pwtext decode IN       code page 936 bytes -> UTF-8 on standard output

#include "platform/Cp936.h"

#include <QFile>

#include <cstdio>

namespace {
bool readAll(const char* path, QByteArray& out)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    out = f.readAll();
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    QByteArray input;
    if (argc == 4 && qstrcmp(argv[1], "encode") == 0) {
        if (!readAll(argv[2], input)) return std::fprintf(stderr, "pwtext: cannot read %s\n", argv[2]), 1;
        QFile out(QString::fromLocal8Bit(argv[3]));
        QByteArray bytes = pw::cp936::encode(QString::fromUtf8(input));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return std::fprintf(stderr, "pwtext: cannot write %s\n", argv[3]), 1;
        std::printf("%lld characters -> %lld bytes of code page 936\n",
                    static_cast<long long>(QString::fromUtf8(input).size()), static_cast<long long>(bytes.size()));
        return 0;
    }
    if (argc == 3 && qstrcmp(argv[1], "decode") == 0) {
        if (!readAll(argv[2], input)) return std::fprintf(stderr, "pwtext: cannot read %s\n", argv[2]), 1;
        QByteArray utf8 = pw::cp936::decode(input).toUtf8();
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
        return 0;
    }
    std::fprintf(stderr, "usage: pwtext encode IN OUT | pwtext decode IN\n");
    return 2;
}
