#pragma once
// Store paths: what a client names a file or folder of the store by. A
// store path is relative: parts separated by "\" (a "/" counts as one too),
// doubled separators collapsing into one, and no leading separator. Every
// part is non-empty, not "." or "..", and free of ":", NUL and control
// characters. A path that breaks the rule names nothing.

#include "filecourier/Api.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace filecourier::storePath {

// The parts of a store path; an empty list for the empty path.
FILECOURIER_API std::optional<QStringList> partsOf(const QString& path);
// The local path of a store path under root (an absolute folder without
// symbolic links on its way). nullopt when the path breaks the rule or a
// part of it that exists is a symbolic link, so nothing reached through it
// can lie outside the root; the root itself for the empty path.
FILECOURIER_API std::optional<QString> mapToRoot(const QString& root, const QString& path);
// The store path ("\" between parts) of a local path under root; empty when
// it is not under root.
FILECOURIER_API QString stripRoot(const QString& root, const QString& local);

}  // namespace filecourier::storePath
