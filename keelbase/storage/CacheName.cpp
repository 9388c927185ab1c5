#include "keelbase/storage/CacheName.h"

#include "platform/Cp936.h"

#include <QDir>

#include <algorithm>

#include <nettle/md5.h>

namespace keelbase::cacheName {

namespace {
constexpr int kMaxExtensionChars = 16;

bool isExtensionChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// A point and 1 to 16 ASCII letters, digits or "_".
bool isKeptExtension(QStringView ext)
{
    if (ext.size() < 2 || ext.size() > kMaxExtensionChars + 1 || ext[0] != u'.') return false;
    for (qsizetype i = 1; i < ext.size(); ++i)
        if (!isExtensionChar(ext[i])) return false;
    return true;
}
}  // namespace

QString md5Text(const QString& text)
{
    const QByteArray bytes = pw::cp936::encode(text);
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, size_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.constData()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&md5, sizeof digest, digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex().toUpper());
}

QString suffixOf(const QString& remoteName)
{
    const qsizetype slash = std::max(remoteName.lastIndexOf(u'\\'), remoteName.lastIndexOf(u'/'));
    const QStringView file = QStringView(remoteName).mid(slash + 1);
    const qsizetype point = file.lastIndexOf(u'.');
    if (point < 0) return {};
    const QStringView ext = file.mid(point);
    if (ext.compare(u".pg", Qt::CaseInsensitive) == 0) return QStringLiteral(".tmp");
    return isKeptExtension(ext) ? ext.toString() : QString();
}

QString fileName(const QString& host, int32_t port, const QString& remoteName)
{
    return md5Text(host + u':' + QString::number(port) + u':' + remoteName) + suffixOf(remoteName);
}

QString pathIn(const QString& cacheFolder, const QString& host, int32_t port, const QString& remoteName)
{
    return QDir(cacheFolder).filePath(fileName(host, port, remoteName));
}

bool isCacheFileName(const QString& name)
{
    constexpr qsizetype kDigits = 32;
    if (name.size() < kDigits) return false;
    for (qsizetype i = 0; i < kDigits; ++i) {
        const char16_t u = name[i].unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F'))) return false;
    }
    const QStringView rest = QStringView(name).mid(kDigits);
    return rest.isEmpty() || rest == u".tmp" || (isKeptExtension(rest) && rest.compare(u".pg", Qt::CaseInsensitive) != 0);
}

}  // namespace keelbase::cacheName
