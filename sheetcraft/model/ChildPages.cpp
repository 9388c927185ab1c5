#include "sheetcraft/model/ChildPages.h"

#include "keelbase/core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace sheetcraft {

QString childPagePath(const QString& usersPath, const QString& guidText)
{
    return QDir(keelbase::paths::toLocal(usersPath)).filePath(kChildPageFolderName + QStringLiteral("/ChildPage") +
                                                            guidText + QStringLiteral(".pg"));
}

bool isDeletableChildPage(const QString& usersPath, const QString& storedPath)
{
    if (usersPath.isEmpty() || storedPath.isEmpty()) return false;
    const QString users = QDir::cleanPath(QDir(keelbase::paths::toLocal(usersPath)).absolutePath());
    const QString folder = users + u'/' + kChildPageFolderName;
    const QString path = QDir::cleanPath(QDir(users).absoluteFilePath(keelbase::paths::toLocal(storedPath)));
    const QFileInfo file(path);
    if (file.absolutePath() != folder) return false;
    static const QRegularExpression name(
        QStringLiteral("^ChildPage\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}\\.pg$"));
    if (!name.match(file.fileName()).hasMatch()) return false;
    // The folder must be the real one under the users folder, and the file
    // itself no link to somewhere else.
    const QFileInfo folderInfo(folder);
    if (folderInfo.isSymLink() || file.isSymLink()) return false;
    const QString realUsers = QFileInfo(users).canonicalFilePath();
    return !realUsers.isEmpty() && folderInfo.canonicalFilePath() == realUsers + u'/' + kChildPageFolderName;
}

}  // namespace sheetcraft
