#pragma once
// The two package item stores, made closed: the package store over the
// core library's package file (".pgst") and the SQLite store (".pgst2").

#include "sheetcraft/Api.h"
#include "sheetcraft/model/IDataStorage.h"

namespace sheetcraft {

SHEETCRAFT_API pw::Ref<IDataStorage> newQoStorage();
SHEETCRAFT_API pw::Ref<IDataStorage> newDbStorage2();

}  // namespace sheetcraft
