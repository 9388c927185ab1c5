#pragma once
// The players' rules that depend on nothing but their inputs: the
// extension of a file, the navigation checks that decide whether a view's
// completion is the player's own, the slide list and the slide timer's
// interval.

#include <QString>

#include <cstdint>
#include <vector>

namespace pagewright {

// The extension with its dot (".htm"), from the last dot of the file-name
// part only; empty for a name without a dot.
QString extensionOf(const QString& path);

// The document player's check: a web page counts every completion; another
// document counts a URL holding its path (as it stands, or with "\" made
// "/") or one of the document marks (case ignored).
bool documentNavigationCounts(const QString& currentFile, const QString& currentExtension, const QString& url);

// The presentation player's check: its path (as it stands, or with "\"
// made "/") or a presentation mark (case ignored) in the URL.
bool presentationNavigationCounts(const QString& currentFile, const QString& url);

// The ids of a slide list ("256,257"): a part that is not a whole number
// in 32 bits is skipped.
std::vector<int32_t> parseSlideList(const QString& list);

// The slide timer's interval for that many seconds per slide, in 64 bits:
// 0 for none or less (no stepping), clamped to the largest interval a
// timer takes.
int32_t slideIntervalMs(int64_t secondsPerSlide);

// The anchor of one slide appended to a presentation's path.
QString slideTarget(const QString& path, int32_t id);

}  // namespace pagewright
