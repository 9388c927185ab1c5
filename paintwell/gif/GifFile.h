#pragma once
// The block structure of a GIF87a or GIF89a file, read once over its bytes:
// frame records, colour tables, canvas, loop count. No image data is
// decoded here (GifLzw.h does that from each frame's data range).
//
// File layout as read (offsets from 0; words are little-endian):
//
//   offset  size  meaning                                   checked
//   0       6     "GIF87a" / "GIF89a", any letter case       else 0 frames
//   10      1     packed: bit 7 global table, bits 0-2 size  -
//   11      1     background colour index                    -
//   13      3n    global table, n = 2^((packed & 7) + 1)     3n + 1 bytes must remain
//   then blocks, one introducer byte each:
//     0x00  ignored
//     0x21 0xFF n <n bytes> [3 <1> <loop word>] sub-blocks   NETSCAPE2.0 (upper-cased) sets the loop count
//     0x21 0xF9 <size> <packed> <delay word> [<transparent index>] ... sub-blocks
//                   disposal (packed >> 2) & 3, transparency bit 0
//     0x21 <other> sub-blocks                                skipped
//     0x2C <left> <top> <width> <height> (words) <packed>    bit 7 local table, bit 6 interlaced
//          [local table, 3n bytes] <LZW minimum code size> sub-blocks
//     any other byte (the trailer 0x3B included)             ends the walk
//   sub-blocks: <length> <length bytes>, repeated, ended by a length of 0.
//
// Running out of bytes inside a block ends the walk without an error: the
// frames whose data sub-blocks were read whole stay (ParseOptions can keep
// the last frame's cut data too). An image with no table
// of its own in a file without a global table fails the whole file.
//
// Hostile input: the walk reads only inside the span; at most maxFrames
// frames are read (later ones are not); a file over maxFileBytes gives 0.
// Sizes are the file's 16-bit fields, so a record never asks for more than
// 65,535 × 65,535 pixels; whoever allocates for frames checks stripPixels
// against its own cap first.

#include "paintwell/Api.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <vector>

namespace paintwell::gif {

// 0x00RRGGBB entries; those past a table's own size are 0.
using ColorTable = std::array<uint32_t, 256>;

struct Limits {
    qint64 maxFileBytes = qint64(128) << 20;
    int32_t maxFrames = 32767;
    // Sum of frame widths × largest frame height: the frame strip's pixels.
    qint64 maxStripPixels = qint64(64) << 20;
};

// Where readers of GIF data differ. The defaults are the GIF viewer's.
struct ParseOptions {
    // A control extension's disposal of 3 (restore the previous picture),
    // seen before any frame was accepted, reads as 0: there is nothing to
    // restore yet.
    bool firstRestoreReadsAsNone = false;
    // A frame whose data sub-blocks run past the end of the bytes is kept,
    // its data range cut at the end (the viewer drops it). Its descriptor,
    // table and code-size byte must still be whole.
    bool keepFrameCutInData = false;
};

struct Frame {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t delay = 0;    // milliseconds: the control extension's hundredths × 10
    int32_t palette = 0;  // 0 the global table, n the n-th local table
    // Offset of the frame's graphic control extension (its 0x21 byte), or of
    // its image separator when it has none.
    int32_t position = 0;
    uint8_t transparentIndex = 0;
    uint8_t transparent = 0;  // 1 when transparentIndex is transparent
    uint8_t disposal = 0;     // 0 to 3
    bool interlaced = false;
    uint8_t minCodeSize = 0;  // as the file gives it; the decoder checks it
    int32_t separator = 0;    // offset of the image separator (0x2C)
    int32_t blockLength = 0;  // separator to the end of the data sub-blocks
    int32_t dataStart = 0;    // the first sub-block's length byte
    int32_t dataEnd = 0;      // past the zero length that ends the sub-blocks
};

struct GifFile {
    std::vector<Frame> frames;
    std::vector<ColorTable> tables;  // 0 the global table (zero when absent)
    // Each table's own entry count, 2 to 256; 0 for an absent global table.
    std::vector<int32_t> tableEntries;
    int32_t canvasWidth = 0;         // largest left + width
    int32_t canvasHeight = 0;        // largest top + height
    int32_t loopCount = 0;           // 0 forever
    uint8_t background = 0;
    bool restorePreviousUsed = false;  // some control extension has disposal 3
    bool hasGlobalTable = false;
};

// The frames of the file; 0 frames (and an empty description) when the
// bytes are no usable GIF.
PAINTWELL_API GifFile parseGif(QByteArrayView bytes, const Limits& limits = {}, const ParseOptions& options = {});

PAINTWELL_API qint64 stripPixels(const GifFile& file);
inline bool fitsStrip(const GifFile& file, const Limits& limits = {})
{
    return stripPixels(file) <= limits.maxStripPixels;
}

}  // namespace paintwell::gif
