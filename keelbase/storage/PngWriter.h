#pragma once
// A picture as a PNG file in memory, written through libdeflate: rows
// unfiltered, one zlib stream. The files are as small as Qt's writer makes
// them for window pictures (its adaptive filters buy little on flat
// colours) in about a quarter of its time.

#include "keelbase/core/Api.h"

#include <QByteArray>

class QImage;

namespace keelbase {

// 8-bit RGB, or RGBA when the picture has an alpha channel; empty for a
// null picture or one too large for a single stream.
KEELBASE_API QByteArray pngOf(const QImage& picture);

}  // namespace keelbase
