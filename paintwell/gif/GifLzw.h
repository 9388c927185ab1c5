#pragma once
// GIF's LZW codes: the decoder that turns a frame's data sub-blocks into
// palette indices, and the encoder of the one-frame writer.
//
// Codes are packed least significant bit first into data sub-blocks
// (<length 1-255> <bytes>, ended by a zero length). With a minimum code size
// m, the clear code is 2^m, the end code 2^m + 1, the first free code
// 2^m + 2, and codes start m + 1 bits wide, widening as the table fills, up
// to 12 bits and 4,096 codes.

#include "paintwell/Api.h"
#include "paintwell/gif/GifFile.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace paintwell::gif {

// Where a frame's indices go: its top row and the distance from one row to
// the next (negative for a bottom-up picture), width × height bytes in all.
struct IndexCell {
    uint8_t* top = nullptr;
    qsizetype stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* row(int32_t y) const { return top + stride * y; }
};

// Decodes the frame's data range of the file into the cell, interlaced rows
// put in their places. Every code is checked: a minimum code size outside
// 1 to 8 decodes nothing; a code past the next free one, a first code after
// a clear that is no literal, or data that ends early stops the frame. The
// table stops growing at 4,096 codes until a clear (a deferred clear).
// Pixels not decoded are index 0; nothing is written outside the cell, and
// nothing is read outside the frame's data range. Answers the number of
// pixels decoded (width × height when the frame decoded whole).
PAINTWELL_API qint64 decodeFrame(QByteArrayView file, const Frame& frame, const IndexCell& cell);

// The encoder's codes for the rows of the cell, top to bottom, at a
// minimum code size of 8, in 254-byte data sub-blocks, then the zero
// length: what follows the code-size byte of an image. The hash, the clear
// at 4,096 codes and the sub-block size are fixed so the same indices give
// the same bytes every time.
PAINTWELL_API void encodeFrame(const IndexCell& cell, QByteArray& out);

}  // namespace paintwell::gif
