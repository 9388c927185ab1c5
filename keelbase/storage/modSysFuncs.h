#pragma once
// File test and GUID text.

#include "keelbase/core/Api.h"
#include <QString>
#include <QUuid>

namespace keelbase::modSysFuncs {

// True when `path` names an existing entry that is not a folder. The path is
// taken literally (no wildcards); a path that cannot exist answers False.
KEELBASE_API bool FileExists(const QString& path);
// A new random GUID in the 38-character registry form.
KEELBASE_API QString NewGuidString();
// The registry form of `guid`: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// upper-case hexadecimal, every field zero-padded to its width.
KEELBASE_API QString guidString(const QUuid& guid);

}  // namespace keelbase::modSysFuncs
