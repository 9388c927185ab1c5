#pragma once
// A GIF's frames decoded side by side into one strip of 8-bit palette
// indices: as wide as the frames' widths together, as high as the highest
// frame, rows bottom-up (row 0 is the strip's bottom row), as the viewer
// keeps them. Frame k's cell starts at column cellLeft[k] on the strip's
// top row; a frame lower than the strip leaves the rows under it at 0.
// Colours are looked up per frame, in its own table, when it is painted.

#include "paintwell/Api.h"
#include "paintwell/gif/GifFile.h"
#include "paintwell/gif/GifLzw.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace paintwell::gif {

struct PAINTWELL_API FrameStrip {
    GifFile file;
    std::vector<uint8_t> indices;  // width × height, bottom-up rows
    qsizetype width = 0;
    int32_t height = 0;
    std::vector<qsizetype> cellLeft;

    bool empty() const { return file.frames.empty(); }
    IndexCell cell(size_t frame);
};

// Called after each frame is decoded, with the number decoded so far.
using FrameDecoded = std::function<void(size_t decoded)>;

// The strip of the file's bytes; empty, with nothing allocated, when the
// bytes are no usable GIF or the strip would pass limits.maxStripPixels.
PAINTWELL_API FrameStrip buildFrameStrip(QByteArrayView bytes, const Limits& limits = {},
                                         const FrameDecoded& decoded = {});
// The same into a strip the caller holds, from the file already parsed out
// of the bytes: the strip has its frames and cells before the first frame
// is decoded, so that the callback may paint the frames decoded so far.
PAINTWELL_API void fillFrameStrip(FrameStrip& strip, QByteArrayView bytes, GifFile file, const Limits& limits = {},
                                  const FrameDecoded& decoded = {});

// The two steps of fillFrameStrip, for a caller that decodes its frames in
// stages. Lays out and allocates (zeroed) the strip of the file's first
// `frames` frames (all of them when 0 or more than there are), taking the
// file; false, with the strip empty and nothing allocated, when the file
// has no frames or the strip would pass limits.maxStripPixels or be empty.
PAINTWELL_API bool layOutFrameStrip(FrameStrip& strip, GifFile file, const Limits& limits = {}, size_t frames = 0);
// Decodes frames [first, end) of a strip laid out for them from the bytes
// the file was parsed from; frames past the laid-out cells are skipped.
PAINTWELL_API void decodeFrames(FrameStrip& strip, QByteArrayView bytes, size_t first, size_t end,
                                const FrameDecoded& decoded = {});

// A local regular file read whole, when it is at most limits.maxFileBytes;
// nothing for a missing file, a directory, a FIFO or another special file.
// Nothing stays open.
PAINTWELL_API std::optional<QByteArray> readGifFile(const QString& localPath, const Limits& limits = {});

}  // namespace paintwell::gif
