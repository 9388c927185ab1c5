#include "sheetcraft/model/RemoteNames.h"

#include "keelbase/core/Paths.h"
#include "platform/Cp936.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include <QDir>
#include <QFileInfo>

#include <nettle/md5.h>
#include <sys/stat.h>

namespace sheetcraft {

namespace {

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

bool isRemoteNameAccepted(const QString& name)
{
    if (name.isEmpty() || isSeparator(name.front().unicode())) return false;
    qsizetype segmentStart = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i == name.size() || isSeparator(name[i].unicode())) {
            if (QStringView(name).mid(segmentStart, i - segmentStart) == u"..") return false;
            segmentStart = i + 1;
            continue;
        }
        const char16_t c = name[i].unicode();
        if (c == u':' || isControl(c)) return false;
    }
    return pw::cp936::encodedSize(name) <= kLongestRemoteName;
}

QString remoteCacheFolder()
{
    QString folder = uiStatic()->DataProvider()->temporaryPath();
    if (folder.isEmpty()) folder = keelbase::paths::dataRoot() + QStringLiteral("/Temporary/");
    if (!QFileInfo(folder).isDir()) {
        QDir().mkpath(QFileInfo(folder.chopped(1)).absolutePath());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    return folder;
}

bool isDirectlyInFolder(const QString& path, const QString& cacheFolder)
{
    if (path.isEmpty() || cacheFolder.isEmpty()) return false;
    const QFileInfo file(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    if (!file.isAbsolute()) return false;
    return QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QFileInfo(cacheFolder).absoluteFilePath());
}

// TEMPORARY until the core library's digest text and cache names land.
QString remoteDigestText(const QString& text)
{
    const QByteArray bytes = pw::cp936::encode(text);
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, size_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.constData()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof digest, digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex().toUpper());
}

}  // namespace sheetcraft
