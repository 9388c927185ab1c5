#pragma once
// The bundled sample page: every kind that draws today, with pictures the
// generator draws itself (nothing is downloaded).

#include "sheetcraft/model/Page.h"

#include <QString>

namespace samplepage {

// The page's name inside the data root.
inline constexpr const char* kPageFile = "sample.pg";

// Writes the page's pictures into root's users folder and the page to
// root/sample.pg (atomically); returns the page file. Raises the page
// library's errors, and 75 for a picture that cannot be written.
QString writeSamplePage(const QString& root);

}  // namespace samplepage
