#pragma once
// Package items written out as files for opening: the one rule that makes
// an item key into a file name.

#include "platform/Object.h"
#include "sheetcraft/Api.h"

#include <QString>

namespace sheetcraft {

class IDataStorage;

// An item key made into one file name: separators, "..", ":", control
// characters and the characters other systems refuse in names go; empty
// when nothing usable is left.
SHEETCRAFT_API QString itemFileNameOf(const QString& key);

// The one writer of package items into the private temporary folder
// (modMain::GetTempFolder), for opening or playing: the item of that key
// written under itemFileNameOf(key) through a temporary name made
// exclusively in the folder, readable by the user only, then renamed into
// place. The path, or empty when the key makes no name or nothing can be
// written.
//
// A file of that name is reused only when this process wrote it from the
// same package (its absolute path) for the same key; any other file of the
// name is replaced. A name another package's item holds in this run gets
// a unique name beside it (the extension kept), so two pages open at once
// never overwrite each other's files.
SHEETCRAFT_API QString packageItemFile(const pw::Ref<IDataStorage>& store, const QString& key);

}  // namespace sheetcraft
