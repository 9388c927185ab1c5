#pragma once
// The empty SQLite item store (2,048 bytes: the header, the schema row of
// table Pgst and its empty leaf page) that a new ".pgst2" file starts as.
// EmptyDbStore.cpp is made by tools/emptystore, which documents the layout.

#include "sheetcraft/Api.h"

#include <QByteArray>

namespace sheetcraft {

SHEETCRAFT_API QByteArray emptyDbStore();

}  // namespace sheetcraft
