#include "platform/controls/LoadPicture.h"

#include "platform/Error.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pw::controls {

Ref<Picture> LoadPicture(const QString& localPath)
{
    if (localPath.isEmpty()) return {};
    struct stat st {};
    // stat, never open: opening a FIFO would wait for a writer.
    if (::stat(QFile::encodeName(localPath).constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) raise(err::kFileNotFound);
        raise(err::kPathFileAccess);
    }
    if (!S_ISREG(st.st_mode) || ::access(QFile::encodeName(localPath).constData(), R_OK) != 0)
        raise(err::kPathFileAccess);
    Ref<Picture> picture = Picture::loadFile(localPath);
    if (!picture || picture->size().isEmpty()) raise(kErrInvalidPicture, {}, QStringLiteral("Invalid picture"));
    return picture;
}

}  // namespace pw::controls
