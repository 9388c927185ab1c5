#pragma once
// The explorer's file operations, without a shell: each answers an empty
// text when done, else the path and what failed, for the user. Nothing
// is ever half done where it can be avoided: a copy over a file writes a
// temporary file beside it and renames it into place; a rename never
// replaces what exists; a move across file systems removes the source only
// after the whole copy; a deletion goes to the user's trash.

#include <QByteArray>
#include <QString>

#include <functional>

namespace pagewright::project::fileops {

// A regular file (links followed) copied to `to`; with overwrite an
// existing file there is replaced at once, without it nothing existing is
// touched. Anything but a regular file is refused.
QString copyFile(const QString& from, const QString& to, bool overwrite);
// A folder copied into the new folder `to`, which must not exist: symbolic
// links are copied as links and never followed, other special files are
// skipped.
QString copyFolder(const QString& from, const QString& to);
// Renamed, never over anything that exists.
QString rename(const QString& from, const QString& to);
// Moved by a rename, or across file systems by a full copy and then the
// removal of the source.
QString move(const QString& from, const QString& to);
// Moved to the freedesktop trash.
QString moveToTrash(const QString& path);

// What the system's error number means, in the program's words.
QString systemErrorText(int error);

// Whether path is folder itself or lies below it, links resolved.
bool isSameOrInside(const QString& path, const QString& folder);

// For tests: what the no-replace rename runs (0 or an errno). An empty
// function puts the real one back.
void setRenameForTests(std::function<int(const QString& from, const QString& to)> rename);

}  // namespace pagewright::project::fileops
