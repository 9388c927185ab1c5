#include "keelbase/storage/RarHeader.h"

#include <zlib.h>

#include <limits>

namespace keelbase::rar {

namespace {

const QByteArray kRar4Signature = QByteArray::fromHex("526172211a0700");
const QByteArray kRar5Signature = QByteArray::fromHex("526172211a070100");

uint32_t crcOf(const QByteArray& bytes, qsizetype from, qsizetype count)
{
    return uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + from), uInt(count)));
}

uint32_t little(const QByteArray& b, qsizetype at, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

// RAR4 main header, right after the 7-byte signature:
//   offset size  field
//   0      2     HEAD_CRC: low 16 bits of the CRC-32 of bytes 2 .. HEAD_SIZE-1
//   2      1     HEAD_TYPE, 0x73
//   3      2     HEAD_FLAGS: 0x0001 volume, 0x0080 headers encrypted
//   5      2     HEAD_SIZE, at least 13 (comment data of old archives may follow)
//   7      2+4   reserved
MainHeader readRar4(const ReadAt& read)
{
    const qint64 at = kRar4Signature.size();
    const QByteArray fixed = read(at, 7);
    if (fixed.size() < 7) return {kEndOfArchive};
    const uint16_t size = uint16_t(little(fixed, 5, 2));
    if (uint8_t(fixed[2]) != 0x73 || size < 13) return {kBadHeader};
    const QByteArray header = read(at, size);
    if (header.size() < size) return {kEndOfArchive};
    if ((crcOf(header, 2, size - 2) & 0xFFFF) != little(header, 0, 2)) return {kBadHeader};
    const uint16_t flags = uint16_t(little(header, 3, 2));
    return {0, 4, (flags & 0x0001) != 0, (flags & 0x0080) != 0};
}

// A RAR5 variable-length integer: 7 bits a byte, low bits first, the top bit
// set on every byte but the last; at most 10 bytes.
bool readVint(const QByteArray& b, qsizetype& at, qsizetype end, uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 70 && at < end; shift += 7) {
        const uint8_t byte = uint8_t(b[at++]);
        if (shift < 64) value |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// RAR5 first header, right after the 8-byte signature:
//   size  field
//   4     CRC-32 of the header-size field and the header data
//   vint  header size: the bytes of header data after this field (at most 2 MiB)
//   vint  header type: 1 main archive header, 4 archive encryption header
//   vint  header flags: 0x01 extra area size follows, 0x02 data size follows
//   vint  extra area size, vint data size (when flagged)
//   vint  archive flags (main header): 0x01 volume
MainHeader readRar5(const ReadAt& read)
{
    constexpr uint64_t kMaxHeader = 2 * 1024 * 1024;
    const qint64 at = kRar5Signature.size();
    const QByteArray start = read(at, 4 + 3);
    qsizetype pos = 4;
    uint64_t size = 0;
    if (!readVint(start, pos, start.size(), size)) return {start.size() < 7 ? kEndOfArchive : kBadHeader};
    if (size == 0 || size > kMaxHeader) return {kBadHeader};
    const qsizetype total = pos + qsizetype(size);
    const QByteArray header = read(at, total);
    if (header.size() < total) return {kEndOfArchive};
    if (crcOf(header, 4, total - 4) != little(header, 0, 4)) return {kBadHeader};
    uint64_t type = 0, flags = 0, skip = 0, archiveFlags = 0;
    if (!readVint(header, pos, total, type) || !readVint(header, pos, total, flags)) return {kBadHeader};
    if (type == 4) return {0, 5, false, true};
    if (type != 1) return {kBadHeader};
    if ((flags & 0x01) && !readVint(header, pos, total, skip)) return {kBadHeader};
    if ((flags & 0x02) && !readVint(header, pos, total, skip)) return {kBadHeader};
    if (!readVint(header, pos, total, archiveFlags)) return {kBadHeader};
    return {0, 5, (archiveFlags & 0x01) != 0, false};
}

// RAR4 blocks after the signature, each:
//   offset size  field
//   0      2     HEAD_CRC (as in the main header)
//   2      1     HEAD_TYPE: 0x73 main, 0x74 file, 0x7B end of archive
//   3      2     HEAD_FLAGS: 0x8000 ADD_SIZE follows; files: 0x0100 HIGH_PACK_SIZE present
//   5      2     HEAD_SIZE
//   7      4     ADD_SIZE (flag 0x8000): bytes of data after the header; for files PACK_SIZE
//   files: 11 4 UNP_SIZE, 15 1 HOST_OS, 16 4 FILE_CRC, ..., 32 4 HIGH_PACK_SIZE
// The next block starts HEAD_SIZE + ADD_SIZE (+ HIGH_PACK_SIZE << 32) bytes on.
struct Block {
    bool sound = false;
    uint8_t type = 0;
    qint64 size = 0;  // header and data
    qint64 dataSize = 0;
    bool hasCrc = false;
    uint32_t crc = 0;
};

Block rar4Block(const ReadAt& read, qint64 at)
{
    const QByteArray fixed = read(at, 7);
    if (fixed.size() < 7) return {};
    const uint16_t flags = uint16_t(little(fixed, 3, 2));
    const uint16_t headSize = uint16_t(little(fixed, 5, 2));
    if (headSize < 7) return {};
    const QByteArray header = read(at, headSize);
    if (header.size() < headSize || (crcOf(header, 2, headSize - 2) & 0xFFFF) != little(header, 0, 2)) return {};
    Block b{true, uint8_t(header[2])};
    if ((flags & 0x8000) && headSize >= 11) b.dataSize = little(header, 7, 4);
    if (b.type == 0x74) {
        if (headSize < 32) return {};
        b.hasCrc = true;
        b.crc = little(header, 16, 4);
        if ((flags & 0x0100) && headSize >= 36) b.dataSize += qint64(little(header, 32, 4)) << 32;
    }
    b.size = headSize + b.dataSize;
    return b;
}

// RAR5 headers after the signature, each (see readRar5): CRC-32, header
// size, type (2 file, 3 service, 5 end of archive), flags, extra area size,
// data size; for a file then the file flags (0x02 time, 0x04 CRC present),
// unpacked size, attributes, a 4-byte time when flagged and the 4-byte
// CRC-32 when flagged. The data follows the header.
Block rar5Block(const ReadAt& read, qint64 at)
{
    constexpr uint64_t kMaxHeader = 2 * 1024 * 1024;
    const QByteArray start = read(at, 4 + 3);
    qsizetype pos = 4;
    uint64_t size = 0;
    if (!readVint(start, pos, start.size(), size) || size == 0 || size > kMaxHeader) return {};
    const qsizetype total = pos + qsizetype(size);
    const QByteArray header = read(at, total);
    if (header.size() < total || crcOf(header, 4, total - 4) != little(header, 0, 4)) return {};
    uint64_t type = 0, flags = 0, extra = 0, dataSize = 0, fileFlags = 0, unpacked = 0, attributes = 0;
    if (!readVint(header, pos, total, type) || !readVint(header, pos, total, flags)) return {};
    if ((flags & 0x01) && !readVint(header, pos, total, extra)) return {};
    if ((flags & 0x02) && !readVint(header, pos, total, dataSize)) return {};
    if (dataSize > uint64_t(std::numeric_limits<qint64>::max() / 2)) return {};
    Block b{true, uint8_t(type), total + qint64(dataSize), qint64(dataSize)};
    if (type == 2) {
        if (!readVint(header, pos, total, fileFlags) || !readVint(header, pos, total, unpacked) ||
            !readVint(header, pos, total, attributes))
            return {};
        if (fileFlags & 0x02) pos += 4;
        if (fileFlags & 0x04) {
            if (pos + 4 > total) return {};
            b.hasCrc = true;
            b.crc = little(header, pos, 4);
        }
    }
    return b;
}

}  // namespace

FileEntries readFileEntries(const ReadAt& read, int format, qint64 archiveSize)
{
    const auto block = [&](qint64 at) { return format == 4 ? rar4Block(read, at) : rar5Block(read, at); };
    const uint8_t file = format == 4 ? 0x74 : 2;
    const uint8_t end = format == 4 ? 0x7B : 5;
    FileEntries walk;
    // The first block is the main header.
    qint64 at = format == 4 ? kRar4Signature.size() : kRar5Signature.size();
    for (Block b = block(at); b.sound && b.type != end; b = block(at)) {
        const qint64 next = at + b.size;
        if (!walk.afterMain) walk.afterMain = next;
        if (b.type == file) walk.files.push_back({at, b.hasCrc, b.crc, next <= archiveSize});
        if (next <= at || next > archiveSize) break;
        at = next;
    }
    return walk;
}

MainHeader readMainHeader(const ReadAt& read)
{
    const QByteArray start = read(0, kRar5Signature.size());
    if (start == kRar5Signature) return readRar5(read);
    if (start.startsWith(kRar4Signature)) return readRar4(read);
    return {kNotRar};
}

}  // namespace keelbase::rar
