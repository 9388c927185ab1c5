#pragma once
// The bundled sample page: every kind that draws today, with pictures the
// generator draws itself (nothing is downloaded), and the two pages its
// links lead to.

#include "sheetcraft/model/Page.h"

#include <QString>

namespace samplepage {

// The page's name inside the data root.
inline constexpr const char* kPageFile = "sample.pg";
// The pages its links lead to, in the users folder, with their captions:
// the button's page (a home page, opened with a transition) and the hot
// area's. Each has a button back along the back list.
inline constexpr const char* kNextPage = "next.pg";
inline constexpr const char* kNextCaption = "首页";
inline constexpr const char* kMorePage = "more.pg";
inline constexpr const char* kMoreCaption = "更多";

// Writes the page's pictures and linked pages into root's users folder and
// the page to root/sample.pg (each atomically); returns the page file.
// Raises the page library's errors, and 75 for a picture that cannot be
// written.
QString writeSamplePage(const QString& root);

}  // namespace samplepage
