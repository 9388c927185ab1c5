#pragma once
// One frame as a whole GIF89a stream, the same bytes for the same frame:
//
//   offset  size  content
//   0       6     "GIF89a"
//   6       2     width, little-endian
//   8       2     height
//   10      1     0x87: a global table of 256 entries, resolution 0, unsorted
//   11      1     background index 0
//   12      1     aspect ratio 0
//   13      768   the 256 colours as red, green, blue
//   781     8     transparent frames only: 21 F9 04 01 00 00 <index> 00
//   next    10    2C, left 0, top 0, width, height, packed 0 (no local table,
//                 not interlaced)
//   next    1     LZW minimum code size 8
//   next    ...   the codes (encodeFrame) ending in a zero length
//   end     1     trailer 3B

#include "paintwell/Api.h"
#include "paintwell/gif/GifLzw.h"

#include <QByteArray>

#include <optional>

namespace paintwell::gif {

// Empty when the cell is not 1 to 65,535 pixels on each side.
PAINTWELL_API QByteArray writeOneFrameGif(const IndexCell& cell, const ColorTable& colors,
                                          std::optional<uint8_t> transparentIndex = std::nullopt);
// The same bytes written over out, whose storage is written again where
// nothing else shares it (a caller encoding often keeps one buffer).
PAINTWELL_API void writeOneFrameGif(const IndexCell& cell, const ColorTable& colors,
                                    std::optional<uint8_t> transparentIndex, QByteArray& out);

}  // namespace paintwell::gif
