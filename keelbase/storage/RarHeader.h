#pragma once
// The open step of RAR archives, before libarchive walks the entries: the
// signature and the main archive header of RAR4 and RAR5 (both formats are
// public), giving UnZipper's open result, the volume flag and the
// encrypted-headers flag.

#include "keelbase/core/Api.h"

#include <QByteArray>

#include <functional>
#include <vector>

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

// A file or folder entry as its header declares it, in archive order (the
// order libarchive gives the entries in).
struct FileEntry {
    qint64 offset = 0;       // of its header
    bool hasCrc = false;     // RAR5 folders and files may have none
    uint32_t crc = 0;        // CRC-32 of the unpacked data
    bool dataWhole = false;  // the packed data lies inside the archive
};

struct FileEntries {
    qint64 afterMain = 0;  // where the block after the main header starts
    std::vector<FileEntry> files;
};

// The file entries after the main header of a format 4 or 5 archive of the
// given size; the walk stops at the end block or at a header it cannot read.
KEELBASE_API FileEntries readFileEntries(const ReadAt& read, int format, qint64 archiveSize);

}  // namespace keelbase::rar
