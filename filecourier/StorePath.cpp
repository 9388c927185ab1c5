/*
 * Turns store paths into local paths under a root and back. A path is split into parts and each
 * part checked before it is joined to the root, and the joined path is tested for symbolic links
 * at each step.
 */
#include "filecourier/StorePath.h"

#include <QFile>

#include <sys/stat.h>

namespace filecourier::storePath {

namespace {
bool isSeparator(QChar c) { return c == u'\\' || c == u'/'; }

bool isGoodPart(const QString& part)
{
    if (part.isEmpty() || part == u"." || part == u"..") return false;
    for (QChar c : part)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u':') return false;
    return true;
}
}  // namespace

std::optional<QStringList> partsOf(const QString& path)
{
    if (path.isEmpty()) return QStringList();
    if (isSeparator(path.front())) return std::nullopt;
    QStringList parts;
    QString part;
    for (QChar c : path) {
        if (!isSeparator(c)) {
            part += c;
        } else if (!part.isEmpty()) {
            parts << part;
            part.clear();
        }
    }
    if (!part.isEmpty()) parts << part;
    for (const QString& p : parts)
        if (!isGoodPart(p)) return std::nullopt;
    return parts;
}

std::optional<QString> mapToRoot(const QString& root, const QString& path)
{
    const std::optional<QStringList> parts = partsOf(path);
    if (!parts) return std::nullopt;
    QString local = root;
    for (const QString& part : *parts) {
        local += u'/' + part;
        struct stat info {};
        // A part that does not exist yet passes, so paths still to be created can be mapped.
        if (::lstat(QFile::encodeName(local).constData(), &info) == 0 && S_ISLNK(info.st_mode)) return std::nullopt;
    }
    return local;
}

QString stripRoot(const QString& root, const QString& local)
{
    // The added slash keeps /srv/store2 from counting as under /srv/store.
    if (!local.startsWith(root + u'/')) return {};
    QString rest = local.mid(root.size() + 1);
    rest.replace(u'/', u'\\');
    return rest;
}

}  // namespace filecourier::storePath
