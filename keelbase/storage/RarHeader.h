#pragma once
// The open step of RAR archives, before libarchive walks the entries: the
// signature and the main archive header of RAR4 and RAR5 (both formats are
// public), giving UnZipper's open result, the volume flag and the
// encrypted-headers flag.

#include "keelbase/core/Api.h"

#include <QByteArray>

#include <functional>

namespace keelbase::rar {

// Open results, as UnZipper's message table numbers them.
inline constexpr int32_t kEndOfArchive = 10;  // the data ends inside the main header
inline constexpr int32_t kNoMemory = 11;
inline constexpr int32_t kBadHeader = 12;  // bad CRC or an impossible size
inline constexpr int32_t kNotRar = 13;     // no signature, or a format libarchive refuses
inline constexpr int32_t kCannotOpen = 15;

struct MainHeader {
    int32_t code = 0;  // 0 when the header is sound
    int format = 0;    // 4 or 5
    bool volume = false;
    bool encryptedHeaders = false;
};

// Reads `size` bytes at `offset` of the archive; fewer at its end, and an
// empty array there or on a read error.
using ReadAt = std::function<QByteArray(qint64 offset, qsizetype size)>;

KEELBASE_API MainHeader readMainHeader(const ReadAt& read);

}  // namespace keelbase::rar
