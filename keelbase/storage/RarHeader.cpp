#include "keelbase/storage/RarHeader.h"

#include "keelbase/storage/RarOldUnpack.h"
#include "platform/Cp936.h"

#include <QRegularExpression>

#include <zlib.h>

#include <limits>
#include <map>
#include <optional>

namespace keelbase::rar {

namespace {

const QByteArray kRar4Signature = QByteArray::fromHex("526172211a0700");
const QByteArray kRar5Signature = QByteArray::fromHex("526172211a070100");
constexpr uint64_t kMaxHeader = 2 * 1024 * 1024;
constexpr int kAesBlock = 16;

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

void put(QByteArray& b, uint64_t v, int size)
{
    for (int i = 0; i < size; ++i) b.append(char(v >> (8 * i)));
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

void putVint(QByteArray& b, uint64_t v)
{
    do {
        b.append(char((v & 0x7F) | (v > 0x7F ? 0x80 : 0)));
        v >>= 7;
    } while (v);
}

Piece literal(QByteArray bytes)
{
    Piece p;
    p.bytes = std::move(bytes);
    return p;
}

qint64 padded(qint64 size) { return (size + kAesBlock - 1) / kAesBlock * kAesBlock; }

QByteArray deciphered(QByteArray bytes, const CipherKey& key)
{
    bytes.truncate(bytes.size() / kAesBlock * kAesBlock);
    Decryptor(key).decrypt(reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size()));
    return bytes;
}

// A RAR4 block: HEAD_CRC (low 16 bits of the CRC-32 of the rest), HEAD_TYPE,
// HEAD_FLAGS, HEAD_SIZE, then `fields`.
QByteArray rar4Block(uint8_t type, uint16_t flags, const QByteArray& fields)
{
    QByteArray body;
    put(body, type, 1);
    put(body, flags, 2);
    put(body, uint64_t(7 + fields.size()), 2);
    body += fields;
    QByteArray block;
    put(block, crcOf(body, 0, body.size()) & 0xFFFF, 2);
    return block + body;
}

// A RAR5 header: CRC-32 of the size field and the data, the size, the data.
QByteArray rar5Header(const QByteArray& data)
{
    QByteArray sized;
    putVint(sized, uint64_t(data.size()));
    sized += data;
    QByteArray header;
    put(header, crcOf(sized, 0, sized.size()), 4);
    return header + sized;
}

// RAR4 blocks, after the 7-byte signature:
//   offset size  field
//   0      2     HEAD_CRC: low 16 bits of the CRC-32 of bytes 2 .. HEAD_SIZE-1
//                (old main headers and file headers holding a comment: of the
//                bytes before the comment only)
//   2      1     HEAD_TYPE: 0x73 main, 0x74 file, 0x7A service (comment
//                "CMT"), 0x7B end of archive; others are skipped
//   3      2     HEAD_FLAGS: 0x8000 ADD_SIZE follows
//   5      2     HEAD_SIZE
//   7      4     ADD_SIZE: bytes of data after the header
// Main header (13 bytes and an old comment): flags 0x0001 volume, 0x0002
// comment in the header, 0x0008 solid, 0x0080 headers encrypted; its
// comment at 13 (see oldComment). With encrypted headers every later block
// is an 8-byte salt and the header enciphered (AES-128-CBC, padded to 16).
// File and service headers:
//   7 4 PACK_SIZE, 11 4 UNP_SIZE, 15 1 HOST_OS, 16 4 FILE_CRC, 20 4 FTIME,
//   24 1 UNP_VER, 25 1 METHOD (0x30 stored), 26 2 NAME_SIZE, 28 4 ATTR,
//   32 4+4 HIGH_PACK_SIZE, HIGH_UNP_SIZE (flag 0x0100), the name, an old
//   comment (flag 0x0008, sized as above), an 8-byte salt (flag 0x0400),
//   then the rest (extended times) kept as it is.
// File flags: 0x0001 continued from the previous volume, 0x0002 continued
// in the next, 0x0004 encrypted (AES-128 from UNP_VER 29 on, the RAR 2.0
// cipher from 20, RAR 1.5's before), 0x0010 solid (the data goes on from
// the last packed file before), 0x00E0 folder. UNP_VER 15, 20 and 26 data
// is packed by the methods of RAR 1.5 and 2.x (RarOldUnpack), from 29 by
// RAR 3's.
// End of archive flags: 0x0001 a next volume follows.
constexpr uint16_t kSplitBefore = 0x0001, kSplitAfter = 0x0002, kPassword = 0x0004, kOldComment = 0x0008,
                   kSolidFile = 0x0010, kLarge = 0x0100, kSalt = 0x0400, kAddSize = 0x8000;
constexpr uint8_t kStored = 0x30;

// An old comment block, in RAR 1.5/2.x main and file headers:
//   offset size  field
//   0      2     HEAD_CRC
//   2      1     HEAD_TYPE 0x75
//   3      2     HEAD_FLAGS
//   5      2     HEAD_SIZE: these 13 bytes and the packed comment
//   7      2     UNP_SIZE
//   9      1     UNP_VER
//   10     1     METHOD (0x30 stored)
//   11     2     COMM_CRC: low 16 bits of the CRC-32 of the comment
// The comment's text, or nothing when it cannot be read.
std::optional<QByteArray> oldComment(const QByteArray& block)
{
    if (block.size() < 13) return {};
    const qsizetype size = qsizetype(little(block, 5, 2)), unpSize = qsizetype(little(block, 7, 2));
    const uint8_t version = uint8_t(block[9]), method = uint8_t(block[10]);
    if (size < 13 || size > block.size()) return {};
    const QByteArray packed = block.mid(13, size - 13);
    const std::optional<QByteArray> text =
        method == kStored ? std::optional<QByteArray>(packed.left(unpSize)) : OldUnpacker::unpack(version, packed, unpSize);
    if (!text || text->size() != unpSize || (crcOf(*text, 0, text->size()) & 0xFFFF) != little(block, 11, 2)) return {};
    return text;
}

struct Rar4Header {
    uint8_t type = 0;
    uint16_t flags = 0;
    QByteArray fields;  // bytes 7 .. 32 of a file header
    qint64 packSize = 0, unpSize = 0;
    uint8_t version = 0, method = 0;
    QByteArray name, salt, rest;
    QByteArray comment;  // an old comment block
    qint64 dataAt = 0;  // where the data starts in the volume
    QByteArray raw;     // the whole (deciphered) header
};

// RAR5 headers, after the 8-byte signature:
//   size  field
//   4     CRC-32 of the header-size field and the header data
//   vint  header size: the bytes of header data after this field (at most 2 MiB)
//   vint  type: 1 main, 2 file, 3 service (comment "CMT"), 4 archive
//         encryption, 5 end of archive
//   vint  flags: 0x01 extra area, 0x02 data area, 0x08 data continued from
//         the previous volume, 0x10 continued in the next
//   vint  extra area size, vint data size (when flagged)
// Main: archive flags 0x01 volume, 0x04 solid. Encryption: version, flags
// (0x01 check value present), 1-byte log2 of the rounds, 16-byte salt,
// 8-byte check value and 4-byte sum; after it every header is a 16-byte IV
// and the header enciphered (AES-256-CBC, padded to 16). End: flags 0x01 a
// next volume follows. File and service headers: file flags (0x01 folder,
// 0x02 time, 0x04 CRC), unpacked size, attributes, 4-byte time, 4-byte CRC,
// compression information (method in bits 7-9, 0 stored), host OS, name
// length, name. The extra area (the header's last bytes) holds records:
// size, type (1 encryption, 2 hash), data. Encryption record: version, flags
// (0x01 check value, 0x02 tweaked checksums), log2 rounds, salt, 16-byte IV,
// check value and sum; hash record: type 0 and the 32-byte BLAKE2sp digest.
struct Rar5Header {
    uint64_t type = 0, flags = 0, dataSize = 0;
    uint64_t fileFlags = 0, unpSize = 0, attributes = 0, compression = 0, hostOs = 0;
    QByteArray mtime, name, keptExtra;
    bool hasCrc = false;
    uint32_t crc = 0;
    uint64_t archiveFlags = 0, endFlags = 0;
    // encryption record or header
    bool encrypted = false;
    uint64_t cryptFlags = 0;
    int log2Count = 0;
    QByteArray salt, iv, check;
    QByteArray blake2sp;
    qint64 dataAt = 0;
};

class Walker {
public:
    Walker(const OpenVolume& open, const QString& password) : open_(open), password_(password) {}

    Archive run()
    {
        volume_ = open_(0);
        if (!volume_.read) return fail(kCannotOpen);
        const QByteArray start = volume_.read(0, kRar5Signature.size());
        if (start == kRar5Signature) {
            a_.format = 5;
            walk5();
        } else if (start.startsWith(kRar4Signature)) {
            a_.format = 4;
            walk4();
        } else {
            a_.code = kNotRar;
        }
        return std::move(a_);
    }

private:
    Archive fail(int32_t code)
    {
        a_.code = code;
        return std::move(a_);
    }

    // Keys are derived once for each salt: the derivation is slow by design,
    // so an archive gets a few derivations only (one salt serves a whole
    // archive as RAR writes it); later salts and more than 2^24 rounds
    // (RAR's own limit) give no key.
    static constexpr size_t kMaxDerivations = 16;
    static constexpr int kMaxLog2Rounds = 24;

    std::shared_ptr<const CipherKey> rar3Key(const QByteArray& salt)
    {
        if (const auto it = rar3Keys_.find(salt); it != rar3Keys_.end()) return it->second;
        if (rar3Keys_.size() + rar5Keys_.size() >= kMaxDerivations) return {};
        return rar3Keys_[salt] = std::make_shared<const CipherKey>(rar::rar3Key(password_, salt));
    }
    const Rar5Keys* rar5Keys(const QByteArray& salt, int log2Count)
    {
        const QByteArray id = salt + char(log2Count);
        if (const auto it = rar5Keys_.find(id); it != rar5Keys_.end()) return &it->second;
        if (rar3Keys_.size() + rar5Keys_.size() >= kMaxDerivations || log2Count > kMaxLog2Rounds) return nullptr;
        return &rar5Keys_.emplace(id, rar::rar5Keys(password_, salt, log2Count)).first->second;
    }

    // The volume after the current one, or false when there is none.
    bool nextVolume()
    {
        volume_ = open_(++volumeIndex_);
        return bool(volume_.read);
    }

    // A data range of the current volume, clipped to it; whether it is whole.
    bool addData(std::vector<Piece>& to, qint64 at, qint64 size, std::shared_ptr<const CipherKey> key, qint64 keep)
    {
        const qint64 inside = std::clamp<qint64>(volume_.size - at, 0, size);
        Piece p;
        p.volume = volumeIndex_;
        p.offset = at;
        p.length = key ? inside / kAesBlock * kAesBlock : inside;
        p.keep = std::min(keep, p.length);
        p.key = std::move(key);
        if (p.keep > 0) to.push_back(std::move(p));
        return inside == size;
    }

    // A header the walk cannot read goes to libarchive as it is, so that
    // libarchive fails there too instead of seeing a clean end.
    void unreadableFrom(qint64 at) { addData(a_.pieces, at, volume_.size - at, nullptr, volume_.size - at); }

    // ---- format 4 ----

    std::optional<Rar4Header> header4(qint64 at, bool encrypted)
    {
        Rar4Header h;
        qint64 headerAt = at;
        std::shared_ptr<const CipherKey> key;
        QByteArray first;
        if (encrypted) {
            const QByteArray salt = volume_.read(at, 8);
            if (salt.size() < 8) return {};
            key = rar3Key(salt);
            if (!key) return {};
            headerAt = at + 8;
            first = deciphered(volume_.read(headerAt, kAesBlock), *key);
        } else {
            first = volume_.read(at, 7);
        }
        if (first.size() < 7) return {};
        const uint16_t size = uint16_t(little(first, 5, 2));
        if (size < 7) return {};
        h.raw = encrypted ? deciphered(volume_.read(headerAt, padded(size)), *key) : volume_.read(at, size);
        if (h.raw.size() < size) return {};
        h.raw.truncate(size);
        h.dataAt = headerAt + (encrypted ? padded(size) : size);
        h.type = uint8_t(h.raw[2]);
        h.flags = uint16_t(little(h.raw, 3, 2));
        const uint32_t crc = little(h.raw, 0, 2);
        qsizetype crcEnd = size;  // old headers holding a comment cover less
        if ((h.flags & kAddSize) && size >= 11) h.packSize = little(h.raw, 7, 4);
        if (h.type == 0x73 && (h.flags & 0x0002) && size > 13) crcEnd = 13;
        if (h.type == 0x74 || h.type == 0x7A) {
            if (size < 32) return {};
            h.fields = h.raw.mid(7, 25);
            h.unpSize = little(h.raw, 11, 4);
            h.version = uint8_t(h.raw[24]);
            h.method = uint8_t(h.raw[25]);
            qsizetype pos = 32;
            if (h.flags & kLarge) {
                if (size < 40) return {};
                h.packSize += qint64(little(h.raw, 32, 4)) << 32;
                h.unpSize += qint64(little(h.raw, 36, 4)) << 32;
                pos = 40;
            }
            const qsizetype nameSize = qsizetype(little(h.raw, 26, 2));
            if (pos + nameSize > size) return {};
            h.name = h.raw.mid(pos, nameSize);
            pos += nameSize;
            if (h.flags & kOldComment) {
                if (pos + 7 > size) return {};
                crcEnd = pos;
                const qsizetype commentSize = qsizetype(little(h.raw, pos + 5, 2));
                h.comment = h.raw.mid(pos, commentSize);
                pos += commentSize;
            }
            if (h.flags & kSalt) {
                if (pos + 8 > size) return {};
                h.salt = h.raw.mid(pos, 8);
                pos += 8;
            }
            h.rest = h.raw.mid(std::min<qsizetype>(pos, size));
        }
        const bool sound = (crcOf(h.raw, 2, size - 2) & 0xFFFF) == crc ||
                           (crcEnd < size && (crcOf(h.raw, 2, crcEnd - 2) & 0xFFFF) == crc);
        if (!sound) return {};
        return h;
    }

    // A file header rewritten for libarchive: no encryption, salt, comment or
    // volume flags, and the packed size of the plain data; data we unpack is
    // stored. Stored data is not solid, whatever its flags say (libarchive
    // refuses files marked solid).
    static QByteArray plainFile4(const Rar4Header& h, qint64 packSize, uint32_t crc, bool unpacked)
    {
        const bool large = (h.flags & kLarge) || packSize > 0xFFFFFFFFLL;
        uint16_t flags = h.flags & ~(kSplitBefore | kSplitAfter | kPassword | kOldComment | kSalt | kLarge);
        if (unpacked || h.method == kStored) flags &= ~kSolidFile;
        flags |= kAddSize | (large ? kLarge : 0);
        QByteArray f = h.fields;
        for (int i = 0; i < 4; ++i) {
            f[i] = char(packSize >> (8 * i));
            f[9 + i] = char(crc >> (8 * i));
        }
        if (unpacked) f[17] = char(29), f[18] = char(kStored);
        if (large) put(f, uint64_t(packSize) >> 32, 4), put(f, uint64_t(h.unpSize) >> 32, 4);
        return rar4Block(0x74, flags, f + h.name + h.rest);
    }

    // The key of an encrypted file, or nothing when it cannot be read: no
    // password, or the cipher of RAR 1.5.
    std::shared_ptr<const CipherKey> dataKey4(const Rar4Header& h)
    {
        if (password_.isEmpty() || h.version < 20) return {};
        if (h.version < 29) {
            if (!rar20Key_) rar20Key_ = std::make_shared<const CipherKey>(rar20Key(password_));
            return rar20Key_;
        }
        return rar3Key(h.salt);
    }

    struct Pending {
        Rar4Header first;
        bool unpackHere = false;  // packed by RAR 1.5/2.x
        bool solid = false;       // and going on from the file before
        Rar5Header first5;
        FileEntry entry;
        std::vector<Piece> pieces;
        qint64 plainSize = 0;
        bool skip = false;  // continued from a volume before the one opened

        static Pending of(const Rar4Header& h4, const Rar5Header& h5)
        {
            Pending p;
            p.first = h4;
            p.first5 = h5;
            return p;
        }
        static Pending continued(const Rar4Header& h4, const Rar5Header& h5)
        {
            Pending p = of(h4, h5);
            p.skip = true;
            return p;
        }
    };

    void walk4()
    {
        const auto main = header4(kRar4Signature.size(), false);
        if (!main) {
            a_.code = mainHeaderCut4() ? kEndOfArchive : kBadHeader;
            return;
        }
        if (main->type != 0x73 || main->raw.size() < 13) {
            a_.code = kBadHeader;
            return;
        }
        const bool solid = main->flags & 0x0008;
        if ((main->flags & 0x0002) && main->raw.size() >= 13 + 13) comment4(main->raw.mid(13));
        a_.pieces.push_back(literal(kRar4Signature + rar4Block(0x73, solid ? 0x0008 : 0, QByteArray(6, '\0'))));
        std::optional<Pending> pending;
        bool encrypted = main->flags & 0x0080;
        bool seenFile = false;
        a_.needPassword = encrypted;
        if (encrypted && password_.isEmpty()) {
            a_.headersLocked = true;
            return;
        }
        qint64 at = kRar4Signature.size() + main->raw.size();
        for (;;) {
            const auto h = header4(at, encrypted);
            if (!h) {
                if (encrypted) a_.headersLocked = true;
                unreadableFrom(at);
                break;
            }
            const qint64 next = h->dataAt + h->packSize;
            if (h->type == 0x7B) {
                if ((h->flags & 0x0001) && nextVolume()) {
                    const auto m = header4(kRar4Signature.size(), false);
                    if (!m || m->type != 0x73) break;
                    encrypted = m->flags & 0x0080;
                    at = kRar4Signature.size() + m->raw.size();
                    continue;
                }
                if (pending) finish(*pending, false);
                a_.pieces.push_back(literal(rar4Block(0x7B, 0x4000, {})));
                break;
            }
            if (h->type == 0x7A && !seenFile && h->name == "CMT" && volumeIndex_ == 0) serviceComment4(*h);
            if (h->type == 0x74) {
                seenFile = true;
                file4(*h, pending);
            }
            if (next <= at || next > volume_.size) {
                if (pending) finish(*pending, false);
                break;
            }
            at = next;
        }
    }

    // Whether the volume ends inside the main header: a cut archive, not a damaged one.
    bool mainHeaderCut4() const
    {
        const qint64 at = kRar4Signature.size();
        const QByteArray fixed = volume_.read(at, 7);
        return fixed.size() < 7 || (uint8_t(fixed[2]) == 0x73 && at + qint64(little(fixed, 5, 2)) > volume_.size);
    }

    void file4(const Rar4Header& h, std::optional<Pending>& pending)
    {
        const bool isEncrypted = h.flags & kPassword;
        a_.needPassword = a_.needPassword || isEncrypted;
        const auto key = isEncrypted ? dataKey4(h) : nullptr;
        // Stored data comes out at its own size, without the cipher's padding.
        const qint64 keep = key && h.method == kStored ? h.unpSize : std::numeric_limits<qint64>::max();
        if (h.flags & kSplitBefore) {
            if (!pending) pending = Pending::continued(h, {});
        } else {
            if (pending) finish(*pending, false);
            pending = Pending::of(h, {});
            pending->entry.encrypted = isEncrypted;
            pending->entry.readable = !isEncrypted || key;
            if (const auto text = oldComment(h.comment)) pending->entry.comment = pw::cp936::decode(*text);
            // Old methods are unpacked here; a solid file goes on from the
            // last packed one before it, which must have been unpacked here too.
            if (h.version < 29 && h.method != kStored && (h.flags & 0x00E0) != 0x00E0) {
                pending->unpackHere = true;
                pending->solid = h.flags & kSolidFile;
                if (!OldUnpacker::handles(h.version) || (pending->solid && !lastUnpackedHere_))
                    pending->entry.readable = false;
            }
        }
        Pending& p = *pending;
        p.entry.hasCrc = true;
        p.entry.crc = little(h.raw, 16, 4);  // the last part's is the file's
        const size_t before = p.pieces.size();
        const bool whole = addData(p.pieces, h.dataAt, h.packSize, p.entry.readable ? key : nullptr,
                                   keep - p.plainSize);
        for (size_t i = before; i < p.pieces.size(); ++i) p.plainSize += p.pieces[i].keep;
        p.entry.dataWhole = whole;
        if (!(h.flags & kSplitAfter)) finish(p, true), pending.reset();
    }

    // Puts a file out; `complete` false when its volumes ran out.
    void finish(Pending& p, bool complete)
    {
        if (p.skip) return;
        if (!complete) p.entry.dataWhole = false;
        if (!p.entry.readable) {
            p.pieces.clear(), p.plainSize = 0;
        } else if (p.unpackHere && p.first.unpSize == 0) {
            p.pieces.clear(), p.plainSize = 0;
        } else if (p.unpackHere) {
            Piece unpacked;
            unpacked.unpackVersion = p.first.version;
            unpacked.solid = p.solid;
            unpacked.packed = std::move(p.pieces);
            unpacked.keep = p.plainSize = p.first.unpSize;
            p.pieces = {std::move(unpacked)};
        }
        // A solid file goes on from the last packed file, which must have been
        // unpacked here; stored files between leave the unpacker as it is.
        if (p.unpackHere || p.first.method != kStored)
            lastUnpackedHere_ = p.unpackHere && p.entry.readable && p.first.unpSize > 0;
        p.entry.header = a_.pieces.size();
        a_.pieces.push_back(literal(a_.format == 4 ? plainFile4(p.first, p.plainSize, p.entry.crc, p.unpackHere)
                                                   : plainFile5(p.first5, p.plainSize)));
        a_.pieces.insert(a_.pieces.end(), p.pieces.begin(), p.pieces.end());
        a_.files.push_back(p.entry);
        p.skip = true;
    }

    // A comment as a plain archive of one stored or compressed entry.
    void packComment4(uint8_t version, uint8_t method, qint64 unpSize, uint32_t crc, std::vector<Piece> data,
                      qint64 packSize)
    {
        QByteArray f;
        put(f, uint64_t(packSize), 4), put(f, uint64_t(unpSize), 4), put(f, 2, 1), put(f, crc, 4), put(f, 0, 4);
        put(f, version, 1), put(f, method, 1), put(f, 3, 2), put(f, 0x20, 4);
        a_.packedComment = {literal(kRar4Signature + rar4Block(0x73, 0, QByteArray(6, '\0')) +
                                    rar4Block(0x74, kAddSize, f + "CMT"))};
        a_.packedComment.insert(a_.packedComment.end(), data.begin(), data.end());
        a_.packedComment.push_back(literal(rar4Block(0x7B, 0x4000, {})));
    }

    // The comment of RAR 1.5/2.x main headers, in code page 936 as the names are.
    void comment4(const QByteArray& block)
    {
        if (const auto text = oldComment(block)) a_.comment = pw::cp936::decode(*text);
    }

    void serviceComment4(const Rar4Header& h)
    {
        std::shared_ptr<const CipherKey> key;
        if (h.flags & kPassword) {
            key = dataKey4(h);
            if (!key) return;
        }
        std::vector<Piece> data;
        addData(data, h.dataAt, h.packSize, key, key && h.method == 0x30 ? h.unpSize : h.packSize);
        qint64 size = 0;
        for (const Piece& p : data) size += p.keep;
        packComment4(h.version, h.method, h.unpSize, little(h.raw, 16, 4), std::move(data), size);
    }

    // ---- format 5 ----

    std::optional<Rar5Header> header5(qint64 at, const CipherKey* headerKey)
    {
        QByteArray bytes;
        qint64 headerAt = at;
        CipherKey key;
        if (headerKey) {
            key = {headerKey->key, volume_.read(at, kAesBlock)};
            if (key.iv.size() < kAesBlock) return {};
            headerAt = at + kAesBlock;
            bytes = deciphered(volume_.read(headerAt, kAesBlock), key);
        } else {
            bytes = volume_.read(at, 4 + 3);
        }
        qsizetype pos = 4;
        uint64_t size = 0;
        if (!readVint(bytes, pos, bytes.size(), size) || size == 0 || size > kMaxHeader) return {};
        const qsizetype total = pos + qsizetype(size);
        const QByteArray raw =
            headerKey ? deciphered(volume_.read(headerAt, padded(total)), key).left(total) : volume_.read(at, total);
        if (raw.size() < total || crcOf(raw, 4, total - 4) != little(raw, 0, 4)) return {};
        Rar5Header h;
        uint64_t extra = 0;
        if (!readVint(raw, pos, total, h.type) || !readVint(raw, pos, total, h.flags)) return {};
        if ((h.flags & 0x01) && !readVint(raw, pos, total, extra)) return {};
        if ((h.flags & 0x02) && !readVint(raw, pos, total, h.dataSize)) return {};
        if (h.dataSize > uint64_t(std::numeric_limits<qint64>::max() / 2) || extra > uint64_t(total - pos)) return {};
        h.dataAt = headerAt + (headerKey ? padded(total) : total);
        const qsizetype extraAt = total - qsizetype(extra);
        if (h.type == 1 && !readVint(raw, pos, extraAt, h.archiveFlags)) return {};
        if (h.type == 5 && !readVint(raw, pos, extraAt, h.endFlags)) return {};
        // An encryption header we cannot read still says the headers are encrypted.
        if (h.type == 4) cryptFields(raw, pos, extraAt, h, false);
        if (h.type == 2 || h.type == 3) {
            if (!readVint(raw, pos, extraAt, h.fileFlags) || !readVint(raw, pos, extraAt, h.unpSize) ||
                !readVint(raw, pos, extraAt, h.attributes))
                return {};
            if (h.fileFlags & 0x02) h.mtime = raw.mid(pos, 4), pos += 4;
            if (h.fileFlags & 0x04) {
                if (pos + 4 > extraAt) return {};
                h.hasCrc = true;
                h.crc = little(raw, pos, 4);
                pos += 4;
            }
            uint64_t nameSize = 0;
            if (!readVint(raw, pos, extraAt, h.compression) || !readVint(raw, pos, extraAt, h.hostOs) ||
                !readVint(raw, pos, extraAt, nameSize) || nameSize > uint64_t(extraAt - pos))
                return {};
            h.name = raw.mid(pos, qsizetype(nameSize));
            if (!extraRecords(raw, extraAt, total, h)) return {};
        }
        return h;
    }

    // The fields of an encryption record or header, from the version on.
    static bool cryptFields(const QByteArray& raw, qsizetype& pos, qsizetype end, Rar5Header& h, bool withIv)
    {
        uint64_t version = 0;
        if (!readVint(raw, pos, end, version) || !readVint(raw, pos, end, h.cryptFlags)) return false;
        const qsizetype need = 1 + 16 + (withIv ? 16 : 0) + ((h.cryptFlags & 0x01) ? 12 : 0);
        if (version != 0 || pos + need > end) return false;
        h.encrypted = true;
        h.log2Count = uint8_t(raw[pos]);
        h.salt = raw.mid(pos + 1, 16);
        pos += 17;
        if (withIv) h.iv = raw.mid(pos, 16), pos += 16;
        if (h.cryptFlags & 0x01) h.check = raw.mid(pos, 8), pos += 12;
        return true;
    }

    static bool extraRecords(const QByteArray& raw, qsizetype at, qsizetype end, Rar5Header& h)
    {
        while (at < end) {
            const qsizetype start = at;
            uint64_t size = 0, type = 0;
            if (!readVint(raw, at, end, size) || size > uint64_t(end - at)) return false;
            const qsizetype recordEnd = at + qsizetype(size);
            if (!readVint(raw, at, recordEnd, type)) return false;
            if (type == 1) {
                if (!cryptFields(raw, at, recordEnd, h, true)) return false;
            } else if (type == 2) {
                uint64_t hashType = 0;
                if (!readVint(raw, at, recordEnd, hashType)) return false;
                if (hashType == 0 && at + 32 <= recordEnd) h.blake2sp = raw.mid(at, 32);
            } else {
                h.keptExtra += raw.mid(start, recordEnd - start);
            }
            at = recordEnd;
        }
        return true;
    }

    // A file header rewritten for libarchive: no encryption or hash record,
    // no CRC (we check it), no volume flags, the data size of the plain data.
    static QByteArray plainFile5(const Rar5Header& h, qint64 dataSize)
    {
        QByteArray d;
        putVint(d, 2);
        putVint(d, 0x02 | (h.keptExtra.isEmpty() ? 0 : 0x01));
        if (!h.keptExtra.isEmpty()) putVint(d, uint64_t(h.keptExtra.size()));
        putVint(d, uint64_t(dataSize));
        putVint(d, h.fileFlags & ~uint64_t(0x04));
        putVint(d, h.unpSize);
        putVint(d, h.attributes);
        d += h.mtime;
        putVint(d, h.compression);
        putVint(d, h.hostOs);
        putVint(d, uint64_t(h.name.size()));
        return rar5Header(d + h.name + h.keptExtra);
    }

    // The data key of an encrypted header, or nothing when the password is
    // missing or its check value says it is wrong.
    std::optional<Rar5Keys> keys5(const Rar5Header& h)
    {
        if (password_.isEmpty()) return {};
        const Rar5Keys* keys = rar5Keys(h.salt, h.log2Count);
        if (!keys || (!h.check.isEmpty() && keys->check != h.check)) return {};
        return *keys;
    }

    void walk5()
    {
        const qint64 first = kRar5Signature.size();
        std::optional<Rar5Header> main = header5(first, nullptr);
        if (!main) {
            a_.code = firstHeaderCut5() ? kEndOfArchive : kBadHeader;
            return;
        }
        std::shared_ptr<const CipherKey> headerKey;
        qint64 at = first;
        // A volume opens with the encryption header (when its headers are
        // encrypted) and then the main header.
        const auto openVolume = [&](std::optional<Rar5Header> h) {
            headerKey.reset();
            if (h && h->type == 4) {
                a_.needPassword = true;
                const auto keys = keys5(*h);
                if (!keys) {
                    a_.headersLocked = true;
                    return std::optional<Rar5Header>();
                }
                headerKey = std::make_shared<const CipherKey>(CipherKey{keys->key, {}});
                at = h->dataAt;
                h = header5(at, headerKey.get());
            }
            if (!h || h->type != 1) return std::optional<Rar5Header>();
            at = h->dataAt + qint64(h->dataSize);
            return h;
        };
        main = openVolume(main);
        if (!main) {
            if (!a_.headersLocked) a_.code = kBadHeader;
            return;
        }
        QByteArray plainMain;
        putVint(plainMain, 1), putVint(plainMain, 0), putVint(plainMain, main->archiveFlags & 0x04);
        a_.pieces.push_back(literal(kRar5Signature + rar5Header(plainMain)));
        std::optional<Pending> pending;
        bool seenFile = false;
        for (;;) {
            const auto h = header5(at, headerKey.get());
            if (!h) {
                unreadableFrom(at);
                break;
            }
            const qint64 next = h->dataAt + qint64(h->dataSize);
            if (h->type == 5) {
                if ((h->endFlags & 0x01) && nextVolume()) {
                    at = first;
                    if (openVolume(header5(first, nullptr))) continue;
                    break;
                }
                if (pending) finish(*pending, false);
                QByteArray end;
                putVint(end, 5), putVint(end, 0), putVint(end, 0);
                a_.pieces.push_back(literal(rar5Header(end)));
                break;
            }
            if (h->type == 3 && !seenFile && h->name == "CMT" && volumeIndex_ == 0) serviceComment5(*h);
            if (h->type == 2) {
                seenFile = true;
                file5(*h, pending);
            }
            if (next <= at || next > volume_.size) {
                if (pending) finish(*pending, false);
                break;
            }
            at = next;
        }
    }

    // Whether the volume ends inside the header after the signature (the
    // main or the encryption header): a cut archive, not a damaged one.
    bool firstHeaderCut5() const
    {
        const qint64 at = kRar5Signature.size();
        const QByteArray start = volume_.read(at, 4 + 3);
        qsizetype pos = 4;
        uint64_t size = 0;
        if (!readVint(start, pos, start.size(), size)) return start.size() < 4 + 3;
        return size > 0 && size <= kMaxHeader && at + pos + qint64(size) > volume_.size;
    }

    // The key of encrypted data and the entry's check fields.
    std::shared_ptr<const CipherKey> dataKey5(const Rar5Header& h, FileEntry& e)
    {
        e.hasCrc = h.hasCrc;
        e.crc = h.crc;
        e.blake2sp = h.blake2sp;
        if (!h.encrypted) return {};
        const auto keys = keys5(h);
        if (!keys) return {};
        if (h.cryptFlags & 0x02) e.hashKey = keys->hashKey;
        return std::make_shared<const CipherKey>(CipherKey{keys->key, h.iv});
    }

    void file5(const Rar5Header& h, std::optional<Pending>& pending)
    {
        a_.needPassword = a_.needPassword || h.encrypted;
        if (h.flags & 0x08) {
            if (!pending) pending = Pending::continued({}, h);
        } else {
            if (pending) finish(*pending, false);
            pending = Pending::of({}, h);
            pending->entry.encrypted = h.encrypted;
        }
        Pending& p = *pending;
        const auto key = dataKey5(h, p.entry);
        if (h.encrypted && !key) p.entry.readable = false;
        const bool stored = ((h.compression >> 7) & 7) == 0;
        qint64 keep = std::numeric_limits<qint64>::max();
        if (key) keep = stored ? qint64(h.unpSize) : compressedEnd5(h, *key);
        const size_t before = p.pieces.size();
        p.entry.dataWhole = addData(p.pieces, h.dataAt, qint64(h.dataSize), key, keep - p.plainSize);
        for (size_t i = before; i < p.pieces.size(); ++i) p.plainSize += p.pieces[i].keep;
        if (!(h.flags & 0x10)) finish(p, true), pending.reset();
    }

    // libarchive reads compressed blocks for as long as the data lasts, so
    // the cipher's padding after the last block must not reach it. Each block
    // starts with its flags (0x40 the last block; bits 3-4 the byte count of
    // the size, less one), a check byte and the size of the block's data;
    // only these few bytes are deciphered (CBC needs just the block before).
    qint64 compressedEnd5(const Rar5Header& h, const CipherKey& key)
    {
        const qint64 size = qint64(h.dataSize);
        qint64 at = 0;
        while (at + 3 <= size) {
            const qint64 from = at / kAesBlock * kAesBlock;
            CipherKey chained = key;
            if (from > 0) chained.iv = volume_.read(h.dataAt + from - kAesBlock, kAesBlock);
            const QByteArray bytes = deciphered(volume_.read(h.dataAt + from, 2 * kAesBlock), chained);
            const qsizetype i = qsizetype(at - from);
            if (chained.iv.size() < kAesBlock || bytes.size() < i + 6) break;
            const uint8_t flags = uint8_t(bytes[i]);
            const int sizeBytes = ((flags >> 3) & 3) + 1;
            at += 2 + sizeBytes + little(bytes, i + 2, sizeBytes);
            if (flags & 0x40) return std::min(at, size);
        }
        return size;
    }

    // RAR 5 comments are stored UTF-8 text.
    void serviceComment5(const Rar5Header& h)
    {
        FileEntry unused;
        const auto key = dataKey5(h, unused);
        if ((h.encrypted && !key) || ((h.compression >> 7) & 7) != 0) return;
        const qint64 size = std::min<qint64>(qint64(h.dataSize), 64 * 1024);
        QByteArray text = volume_.read(h.dataAt, size);
        if (key) text = deciphered(text, *key);
        a_.comment = QString::fromUtf8(text.left(qsizetype(std::min<uint64_t>(h.unpSize, uint64_t(text.size())))));
    }

    const OpenVolume& open_;
    const QString password_;
    Volume volume_;
    int volumeIndex_ = 0;
    Archive a_;
    std::map<QByteArray, std::shared_ptr<const CipherKey>> rar3Keys_;
    std::map<QByteArray, Rar5Keys> rar5Keys_;
    std::shared_ptr<const CipherKey> rar20Key_;
    bool lastUnpackedHere_ = false;
};

}  // namespace

QString nextVolumeName(const QString& path)
{
    static const QRegularExpression part(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression old(QStringLiteral("^(.*\\.r)(\\d\\d)$"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = part.match(path); m.hasMatch())
        return m.captured(1) + QString::number(m.captured(2).toInt() + 1).rightJustified(m.capturedLength(2), '0') +
               m.captured(3);
    if (const auto m = old.match(path); m.hasMatch())
        return m.captured(1) + QString::number(m.captured(2).toInt() + 1).rightJustified(2, '0');
    if (path.endsWith(QStringLiteral(".rar"), Qt::CaseInsensitive)) return path.chopped(2) + QStringLiteral("00");
    return {};
}

Archive readArchive(const OpenVolume& open, const QString& password) { return Walker(open, password).run(); }

}  // namespace keelbase::rar
