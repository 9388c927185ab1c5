#include "keelbase/storage/CacheName.h"

#include "platform/Cp936.h"

#include <QDir>

#include <algorithm>
#include <charconv>
#include <iterator>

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

// The 32 digits, written straight into a text that has room for what
// follows them, so a cache name costs one allocation beside the key's.
QString digestText(const QString& text, qsizetype roomAfter)
{
    const QByteArray bytes = pw::cp936::encode(text);
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, size_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.constData()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&md5, sizeof digest, digest);
    static constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
    QString out;
    out.reserve(2 * MD5_DIGEST_SIZE + roomAfter);
    for (const uint8_t byte : digest) {
        out += QChar(kHexDigits[byte >> 4]);
        out += QChar(kHexDigits[byte & 15]);
    }
    return out;
}

QStringView suffixView(const QString& remoteName)
{
    const qsizetype slash = std::max(remoteName.lastIndexOf(u'\\'), remoteName.lastIndexOf(u'/'));
    const QStringView file = QStringView(remoteName).mid(slash + 1);
    const qsizetype point = file.lastIndexOf(u'.');
    if (point < 0) return {};
    const QStringView ext = file.mid(point);
    if (ext.compare(u".pg", Qt::CaseInsensitive) == 0) return u".tmp";
    return isKeptExtension(ext) ? ext : QStringView();
}
}  // namespace

QString md5Text(const QString& text) { return digestText(text, 0); }

QString suffixOf(const QString& remoteName) { return suffixView(remoteName).toString(); }

QString fileName(const QString& host, int32_t port, const QString& remoteName)
{
    const QStringView suffix = suffixView(remoteName);
    // The key in one allocation: names are made for every picture a page fetches.
    char portDigits[12];
    const auto portEnd = std::to_chars(portDigits, std::end(portDigits), port).ptr;
    QString key;
    key.reserve(host.size() + qsizetype(std::size(portDigits)) + remoteName.size() + 2);
    key += host;
    key += u':';
    key += QLatin1StringView(portDigits, portEnd - portDigits);
    key += u':';
    key += remoteName;
    QString name = digestText(key, suffix.size());
    name += suffix;
    return name;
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
