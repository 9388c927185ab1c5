#pragma once
// Package items written out as files for opening: the one rule that makes
// an item key into a file name.

#include "sheetcraft/Api.h"

#include <QString>

namespace sheetcraft {

// An item key made into one file name: separators, "..", ":", control
// characters and the characters other systems refuse in names go; empty
// when nothing usable is left.
SHEETCRAFT_API QString itemFileNameOf(const QString& key);

}  // namespace sheetcraft
