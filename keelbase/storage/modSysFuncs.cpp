#include "keelbase/storage/modSysFuncs.h"

#include "platform/GuidText.h"

#include <QFile>

#include <sys/stat.h>

namespace keelbase::modSysFuncs {

bool FileExists(const QString& path)
{
    // stat rather than QFileInfo: a leading ":" must not reach Qt's resources.
    if (path.isEmpty() || path.contains(QChar(0))) return false;
    struct stat entry {};
    return ::stat(QFile::encodeName(path).constData(), &entry) == 0 && !S_ISDIR(entry.st_mode);
}

QString NewGuidString() { return pw::newGuidText(); }

QString guidString(const QUuid& guid) { return pw::guidText(guid); }

}  // namespace keelbase::modSysFuncs
