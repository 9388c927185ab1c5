#pragma once
// Setting the main path and the set-up it runs.

#include "keelbase/core/Api.h"
#include <QString>

namespace keelbase {

// The first non-empty value on a thread is stored and runs the set-up;
// later values are ignored. A value ending in "exe" that names no existing
// folder is cut to the folder that holds it; without a separator to cut at
// it raises 5 (the value stays stored, uncut, and no set-up runs).
KEELBASE_API void setMainPath(const QString& value);

}  // namespace keelbase
