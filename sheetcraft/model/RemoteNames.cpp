/*
 * Checks names bound for the remote store, finds or makes the local folder for their copies, and
 * tests whether a path lies directly in it. The functions keep no state and don't call each other,
 * so callers combine them.
 */
#include "sheetcraft/model/RemoteNames.h"

#include "keelbase/core/Paths.h"
#include "keelbase/storage/CacheName.h"
#include "platform/Cp936.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include <QDir>
#include <QFileInfo>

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
    // The extra pass at i == size closes the last segment: in "a/.." it compares the two
    // characters from index 2.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i == name.size() || isSeparator(name[i].unicode())) {
            if (QStringView(name).mid(segmentStart, i - segmentStart) == u"..") return false;
            segmentStart = i + 1;
            continue;
        }
        const char16_t c = name[i].unicode();
        if (c == u':' || isControl(c)) return false;
    }
    // Counts encoded bytes, so 2048 two-byte characters just fit.
    return pw::cp936::encodedSize(name) <= kLongestRemoteName;
}

QString remoteCacheFolder()
{
    QString folder = uiStatic()->DataProvider()->temporaryPath();
    if (folder.isEmpty()) folder = keelbase::paths::dataRoot() + QStringLiteral("/Temporary/");
    if (!QFileInfo(folder).isDir()) {
        // Without chopped(1), mkpath would make the folder itself and mkdir's 0700 would not
        // apply; "/d/Temporary/" gives "/d".
        QDir().mkpath(QFileInfo(folder.chopped(1)).absolutePath());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    return folder;
}

bool isDirectlyInFolder(const QString& path, const QString& cacheFolder)
{
    if (path.isEmpty() || cacheFolder.isEmpty()) return false;
    // Cleaning first turns "/c/x/../a" into "/c/a", whose parent is "/c".
    const QFileInfo file(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    if (!file.isAbsolute()) return false;
    return QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QFileInfo(cacheFolder).absoluteFilePath());
}

QString remoteDigestText(const QString& text) { return keelbase::cacheName::md5Text(text); }

}  // namespace sheetcraft
