#pragma once
// The transfer format of the remote file store, the same both ways. A file
// of L bytes travels as chunks n = 0, 1, 2, … of at most 1,572,864 bytes of
// data each:
//
//   bytes 0 … count-1        the file's bytes n*1,572,864 … (the chunk's data)
//   bytes count … count+7    last chunk only: the file's time as an OLE
//                            Automation date, IEEE-754 double, little-endian
//   final byte               0 for a chunk that is not the last, 1 for the last
//
// An empty file is one last chunk of 9 bytes. A receiver takes any non-zero
// final byte as the mark of the last chunk. Positions are signed 32-bit
// values on the wire: a chunk that would reach past 2,147,483,647 fails with
// the overflow error 6, so the largest file is 2,146,959,360 bytes.

#include "filecourier/Api.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace filecourier::chunks {

inline constexpr int32_t kChunkSize = 1572864;
inline constexpr int32_t kTrailerSize = 8;
inline constexpr int64_t kMaxPosition = 2147483647;
inline constexpr int64_t kMaxFileBytes = 2146959360;

// Where chunk n of a file of length bytes lies.
struct Bounds {
    int64_t start = 0;
    int64_t count = 0;  // data bytes
    bool last = false;
};
// Raises 6 when the chunk passes the 32-bit positions or the file is too
// long, 5 for a negative n or one past the file's last chunk.
FILECOURIER_API Bounds boundsOf(int64_t length, int32_t n);

// data followed by the trailer of a chunk (the time only when last).
FILECOURIER_API QByteArray make(const QByteArray& data, bool last, int64_t utcSeconds);

// A received chunk taken apart: its data bytes and, for the last, the time.
struct Parsed {
    int64_t dataBytes = 0;  // the first dataBytes bytes of the chunk
    bool last = false;
    std::optional<int64_t> utcSeconds;  // last chunk: the time, when it reads
};
// nullopt for an empty chunk or a last chunk under 9 bytes.
FILECOURIER_API std::optional<Parsed> parse(const QByteArray& chunk);

}  // namespace filecourier::chunks
