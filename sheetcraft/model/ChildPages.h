#pragma once
// Child pages: page files the designer makes behind an object's link, in
// the users folder's "子级页面", named "ChildPage" + GUID + ".pg". Only
// such a file may be deleted when its link is replaced.

#include "sheetcraft/Api.h"

#include <QString>

namespace sheetcraft {

inline const QString kChildPageFolderName = QStringLiteral("子级页面");

// The path of a new child page under the users folder.
SHEETCRAFT_API QString childPagePath(const QString& usersPath, const QString& guidText);

// Whether a stored link value names a child page that may be deleted: once
// made local and cleaned (no links followed), it lies directly in the users
// folder's child-page folder, that folder is no symbolic link, the file is
// none either, and its name is "ChildPage", a GUID text and ".pg".
SHEETCRAFT_API bool isDeletableChildPage(const QString& usersPath, const QString& storedPath);

}  // namespace sheetcraft
