#include "RemoteNameFuzz.h"

#include "platform/Cp936.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/RemoteNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace remotenamefuzz {

namespace {

const QString kFolder = QStringLiteral("/cache/Temporary/");

void check(const QString& name, const QString& host, int32_t port)
{
    if (!sheetcraft::isRemoteNameAccepted(name)) return;
    const QString file = sheetcraft::remoteCacheName(host, port, name);
    static const QRegularExpression rule(QStringLiteral("^[0-9A-F]{32}(\\.[A-Za-z0-9_]{1,16})?$"));
    const QString path = QDir::cleanPath(kFolder + file);
    if (!rule.match(file).hasMatch() || QFileInfo(path).absolutePath() + u'/' != kFolder) {
        std::fprintf(stderr, "cache name outside the rule: %s\n", qPrintable(file));
        std::abort();
    }
}

}  // namespace

bool run(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString utf8 = QString::fromUtf8(bytes);
    check(utf8, QStringLiteral("127.0.0.1"), 22222);
    check(pw::cp936::decode(bytes), QString(), 0);
    // The first byte as the host, the rest as the name.
    if (!bytes.isEmpty()) check(QString::fromUtf8(bytes.mid(1)), QString::fromUtf8(bytes.left(1)), -1);
    return sheetcraft::isRemoteNameAccepted(utf8);
}

std::vector<QByteArray> seeds()
{
    return {
        "a.pg",           "docs\\logo.PNG",   "docs/logo.png",     "..\\x.pg",     "docs\\..\\..\\x",
        "C:\\x.pg",       "file:///etc/pwd",  "/etc/passwd",       "\\x.pg",       QByteArray("a\0b.pg", 6),
        "a.x/../../b",    "v1.2\\readme",     "a.tar_gz",          "a.b c",        "a.abcdefghijklmnopq",
        "\xE9\xA6\x96\xE9\xA1\xB5.pg",     "\xCA\xD7\xD2\xB3.pg", "name.",     "...",          "a\\.\\b.png",
    };
}

}  // namespace remotenamefuzz
