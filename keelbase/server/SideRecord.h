#pragma once
// The side record kept next to a resumable transfer's data file (".ulcfg"
// for an upload on the server, ".dlcfg" for a download on the client): the
// bytes received in each block of the file, so that an interrupted transfer
// goes on where it stopped. Little-endian:
//   0  16-bit 0            2  32-bit total received   6  byte 0
//   7  32-bit offset of the block table (33 + p + q)
//   11 length byte p, first text ("Server"); then length byte q, second text ("File")
//   then the file time (date value, 8 bytes), total size, block size and
//   block count (32-bit each), then the table: 32-bit bytes per block.
// Texts are UTF-8; one longer than 255 bytes cannot be written.

#include "keelbase/core/Api.h"
#include "platform/Variant.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>
#include <vector>

namespace keelbase {

struct KEELBASE_API SideRecord {
    static constexpr qsizetype kTotalOffset = 2;
    static constexpr qsizetype kTableOffsetOffset = 7;
    // More than any record of a file within the size caps; a larger one is not read.
    static constexpr int64_t kMaxBytes = int64_t(64) * 1024 * 1024;

    int32_t totalReceived = 0;
    QString server = u"Server"_qs;
    QString file = u"File"_qs;
    pw::Date fileTime{};
    int32_t fileSize = 0;
    int32_t blockSize = 0;
    std::vector<int32_t> received;  // one count per block

    // A fresh record for a file: every count 0; nullopt for a block size
    // below 1 or a negative size.
    static std::optional<SideRecord> start(int32_t fileSize, int32_t blockSize, pw::Date fileTime);
    // The record in bytes; nullopt when it is cut, its table is not where
    // the texts end, or its sizes and counts do not fit each other (a
    // block's count past the block's size among them).
    static std::optional<SideRecord> read(const QByteArray& bytes);
    // Raises 6 (overflow) for a text longer than 255 bytes.
    QByteArray write() const;

    int32_t blockCount() const { return int32_t(received.size()); }
    qsizetype tableOffset() const;
    // The bytes block i holds when whole (the last one may be shorter).
    int32_t fullCount(int32_t block) const;
    bool isComplete() const;
    // Counts n data bytes stored from position of the data file: each block
    // they fall in holds at most its full count, and the block's entry and
    // the total are written into the open record file side at their offsets
    // and flushed. False when a write fails. The file's position is left
    // where it was.
    bool count(QFile& side, int64_t position, int64_t n);
};

}  // namespace keelbase
