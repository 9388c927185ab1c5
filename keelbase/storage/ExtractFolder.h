#pragma once
// Writing archive entries below a destination folder, and nowhere else.
// Every component under the destination is opened relative to the folder
// above it with O_NOFOLLOW, so no link that exists there is followed; files
// are written to a private temporary file in their folder and renamed over
// the target only when complete.

#include "keelbase/core/Api.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace keelbase {

class KEELBASE_API ExtractFolder {
public:
    ExtractFolder() = default;
    ExtractFolder(const ExtractFolder&) = delete;
    ExtractFolder& operator=(const ExtractFolder&) = delete;
    ~ExtractFolder();

    // Opens the destination, creating missing folders. One trailing "\" or
    // "/" is the separator; an empty path is the current folder.
    bool open(const QString& destPath);

    // The components of an entry name ("/" and "\" both separate; "." and
    // empty components dropped), or nothing for a name that is empty,
    // absolute, names a drive, holds a NUL or has a ".." component.
    static std::optional<QStringList> components(const QString& entryName);

    // Creates the folders of parts below the destination.
    bool makeFolders(const QStringList& parts);
    // Writes the file parts names from what read gives (a count of bytes
    // put into the buffer, 0 at the end, negative on a failure). A failure
    // leaves no file behind and an existing one as it was.
    bool writeFile(const QStringList& parts, const std::function<qint64(char* buffer, qint64 capacity)>& read);

private:
    // The folder of the first count parts, created as needed; -1 on failure.
    int openFolder(const QStringList& parts, qsizetype count) const;
    int root_ = -1;
};

}  // namespace keelbase
