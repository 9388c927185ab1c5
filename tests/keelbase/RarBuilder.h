#pragma once
// Writes small RAR archives with stored (uncompressed) entries, byte by byte
// from the public block formats, for the extraction tests and the fuzz seeds.

#include "keelbase/storage/RarCrypt.h"

#include <QByteArray>

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace rarbuild {

inline uint32_t crc(const QByteArray& b)
{
    return uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size())));
}

inline void put(QByteArray& b, uint64_t v, int size)
{
    for (int i = 0; i < size; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

struct Entry {
    QByteArray name;  // as stored: code page 936 bytes in RAR4 without the Unicode flag, UTF-8 in RAR5
    QByteArray data;
    enum Kind { File, Folder, Link } kind = File;
    bool encrypted = false;
    int64_t declaredSize = -1;        // RAR4: an unpacked size other than the data's (headers-only tests)
    int64_t declaredPackedSize = -1;  // a packed size other than the data's (data cut short)
    bool badCrc = false;              // a CRC that the data does not have
    QByteArray packed20 = {};         // RAR4: the data as packed by RAR 2.x (version 20, method 0x33)
    bool solid = false;               // RAR4: packed data going on from the entry before (flag 0x0010)
};

inline uint64_t packedSize(const Entry& e)
{
    if (e.declaredPackedSize >= 0) return uint64_t(e.declaredPackedSize);
    return uint64_t(e.packed20.isEmpty() ? e.data.size() : e.packed20.size());
}
inline uint32_t storedCrc(const Entry& e) { return crc(e.data) ^ (e.badCrc ? 0x5A5A5A5Au : 0u); }

// A RAR4 block: HEAD_CRC (low 16 bits of the CRC-32 of the rest), then body
// = HEAD_TYPE, HEAD_FLAGS, HEAD_SIZE and the type's fields.
inline QByteArray rar4Block(uint8_t type, uint16_t flags, const QByteArray& fields)
{
    QByteArray body;
    put(body, type, 1);
    put(body, flags, 2);
    put(body, uint64_t(7 + fields.size()), 2);
    body += fields;
    QByteArray block;
    put(block, crc(body) & 0xFFFF, 2);
    return block + body;
}

// Main header fields: 2 + 4 reserved bytes. Flags: 0x0001 volume, 0x0080 encrypted headers.
inline QByteArray rar4Main(uint16_t flags = 0) { return rar4Block(0x73, flags, QByteArray(6, '\0')); }

// File header (0x74) with HEAD_FLAGS 0x8000 (data follows): PACK_SIZE,
// UNP_SIZE, HOST_OS (2 Windows, 3 Unix), FILE_CRC, FTIME (DOS), UNP_VER,
// METHOD (0x30 store), NAME_SIZE, ATTR, the name; then the data.
inline QByteArray rar4File(const Entry& e)
{
    uint16_t flags = 0x8000;
    if (e.encrypted) flags |= 0x0004;
    if (e.solid) flags |= 0x0010;
    if (e.kind == Entry::Folder) flags |= 0x00E0;
    QByteArray f;
    put(f, packedSize(e), 4);
    put(f, uint64_t(e.declaredSize >= 0 ? e.declaredSize : e.data.size()), 4);
    put(f, e.kind == Entry::Link ? 3 : 2, 1);
    put(f, storedCrc(e), 4);
    put(f, 0x58210000, 4);  // 2024-01-01 00:00
    put(f, e.packed20.isEmpty() ? 29 : 20, 1);
    put(f, e.packed20.isEmpty() ? 0x30 : 0x33, 1);
    put(f, uint64_t(e.name.size()), 2);
    put(f, e.kind == Entry::Link ? 0xA1FF : e.kind == Entry::Folder ? 0x10 : 0x20, 4);
    f += e.name;
    return rar4Block(0x74, flags, f) + (e.packed20.isEmpty() ? e.data : e.packed20);
}

inline QByteArray rar4End() { return rar4Block(0x7B, 0x4000, {}); }

// RAR 3.x: the archive comment in a service block (HEAD_TYPE 0x7A, fields as
// a file header's, named "CMT"), stored, before the first file.
inline QByteArray rar4CommentBlock(const QByteArray& text)
{
    QByteArray f;
    put(f, uint64_t(text.size()), 4), put(f, uint64_t(text.size()), 4), put(f, 2, 1), put(f, crc(text), 4);
    put(f, 0x58210000, 4), put(f, 29, 1), put(f, 0x30, 1), put(f, 3, 2), put(f, 0, 4);
    return rar4Block(0x7A, 0x8000, f + "CMT") + text;
}

// RAR 1.5/2.x: a main header (flag 0x0002) holding the archive comment in a
// comment block (HEAD_TYPE 0x75): UNP_SIZE, UNP_VER, METHOD, COMM_CRC (low 16
// bits of the text's CRC-32), the comment; stored, or as packed by RAR 2.x.
inline QByteArray rar4MainWithComment(const QByteArray& text, const QByteArray& packed20 = {})
{
    QByteArray c;
    put(c, uint64_t(text.size()), 2), put(c, packed20.isEmpty() ? 15 : 20, 1);
    put(c, packed20.isEmpty() ? 0x30 : 0x33, 1), put(c, crc(text) & 0xFFFF, 2);
    c += packed20.isEmpty() ? text : packed20;
    return rar4Block(0x73, 0x0002, QByteArray(6, '\0') + rar4Block(0x75, 0, c));
}

// `comment`: a RAR 3.x archive comment block after the main header.
inline QByteArray rar4(const std::vector<Entry>& entries, uint16_t mainFlags = 0, const QByteArray& comment = {})
{
    QByteArray b = QByteArray::fromHex("526172211a0700") + rar4Main(mainFlags);
    if (!comment.isEmpty()) b += rar4CommentBlock(comment);
    for (const Entry& e : entries) b += rar4File(e);
    return b + rar4End();
}

inline void vint(QByteArray& b, uint64_t v)
{
    do {
        b.append(char((v & 0x7F) | (v > 0x7F ? 0x80 : 0)));
        v >>= 7;
    } while (v);
}

// A RAR5 header: CRC-32 of what follows it, header size (vint), then the
// data: type, flags and the type's fields.
inline QByteArray rar5Header(const QByteArray& data)
{
    QByteArray sized;
    vint(sized, uint64_t(data.size()));
    sized += data;
    QByteArray h;
    put(h, crc(sized), 4);
    return h + sized;
}

// Main (type 1) with archive flags (0x01 volume), files (type 2, flag 0x02:
// data area: data size, file flags 0x04 CRC present or 0x01 folder, unpacked
// size, attributes, CRC, compression 0 = store, host OS 0 Windows, name
// length, name with "/" separators), and the end of archive (type 5).
// `comment`: the archive comment, UTF-8, stored in a service header (type 3,
// named "CMT") after the main header.
inline QByteArray rar5(const std::vector<Entry>& entries, uint64_t archiveFlags = 0, const QByteArray& comment = {})
{
    QByteArray b = QByteArray::fromHex("526172211a070100");
    QByteArray main;
    vint(main, 1), vint(main, 0), vint(main, archiveFlags);
    b += rar5Header(main);
    if (!comment.isEmpty()) {
        QByteArray cmt;
        vint(cmt, 3), vint(cmt, 0x02), vint(cmt, uint64_t(comment.size())), vint(cmt, 0);
        vint(cmt, uint64_t(comment.size())), vint(cmt, 0), vint(cmt, 0), vint(cmt, 0), vint(cmt, 3);
        b += rar5Header(cmt + "CMT") + comment;
    }
    for (const Entry& e : entries) {
        QByteArray f;
        vint(f, 2), vint(f, 0x02), vint(f, packedSize(e));
        vint(f, e.kind == Entry::Folder ? 0x01 : 0x04);
        vint(f, uint64_t(e.data.size()));
        vint(f, e.kind == Entry::Folder ? 0x10 : 0x20);
        if (e.kind != Entry::Folder) put(f, storedCrc(e), 4);
        const QByteArray name = QByteArray(e.name).replace('\\', '/');
        vint(f, 0), vint(f, 0), vint(f, uint64_t(name.size()));
        f += name;
        b += rar5Header(f) + e.data;
    }
    QByteArray end;
    vint(end, 5), vint(end, 0), vint(end, 0);
    return b + rar5Header(end);
}

// AES-CBC encryption (AES-128 or AES-256 by the key's size), the bytes
// padded with zeros to whole blocks.
inline QByteArray aesCbc(const QByteArray& key, const QByteArray& iv, QByteArray bytes)
{
    bytes.append(QByteArray((16 - bytes.size() % 16) % 16, '\0'));
    QByteArray chain = iv;
    auto* to = reinterpret_cast<uint8_t*>(bytes.data());
    const auto* k = reinterpret_cast<const uint8_t*>(key.constData());
    if (key.size() == 16) {
        aes128_ctx aes;
        aes128_set_encrypt_key(&aes, k);
        cbc_encrypt(&aes, reinterpret_cast<nettle_cipher_func*>(aes128_encrypt), 16,
                    reinterpret_cast<uint8_t*>(chain.data()), size_t(bytes.size()), to, to);
    } else {
        aes256_ctx aes;
        aes256_set_encrypt_key(&aes, k);
        cbc_encrypt(&aes, reinterpret_cast<nettle_cipher_func*>(aes256_encrypt), 16,
                    reinterpret_cast<uint8_t*>(chain.data()), size_t(bytes.size()), to, to);
    }
    return bytes;
}

// RAR4 with stored files encrypted by `password` the RAR 3 way (AES-128,
// the key and IV from the 8-byte salt after each name, flags 0x0004 and 0x0400).
inline QByteArray rar4Encrypted(const std::vector<Entry>& entries, const QString& password)
{
    const QByteArray salt(8, 's');
    const keelbase::rar::CipherKey key = keelbase::rar::rar3Key(password, salt);
    QByteArray b = QByteArray::fromHex("526172211a0700") + rar4Main();
    for (const Entry& e : entries) {
        const QByteArray data = aesCbc(key.key, key.iv, e.data);
        QByteArray f;
        put(f, uint64_t(data.size()), 4), put(f, uint64_t(e.data.size()), 4), put(f, 2, 1);
        put(f, storedCrc(e), 4), put(f, 0x58210000, 4), put(f, 29, 1), put(f, 0x30, 1);
        put(f, uint64_t(e.name.size()), 2), put(f, 0x20, 4);
        b += rar4Block(0x74, 0x8000 | 0x0004 | 0x0400, f + e.name + salt) + data;
    }
    return b + rar4End();
}

// RAR5 with stored files encrypted by `password` (AES-256 from 2^2 PBKDF2
// rounds, a check value, tweaked CRCs), a stored comment, and with
// `headers` every header after the encryption header enciphered too.
inline QByteArray rar5Encrypted(const std::vector<Entry>& entries, const QString& password, bool headers,
                                const QByteArray& comment = "a comment")
{
    const QByteArray salt(16, 's'), iv(16, 'i');
    const keelbase::rar::Rar5Keys keys = keelbase::rar::rar5Keys(password, salt, 2);
    const auto header = [&](const QByteArray& data) {
        return headers ? iv + aesCbc(keys.key, iv, rar5Header(data)) : rar5Header(data);
    };
    const auto cryptFields = [&](QByteArray& r, bool withIv) {
        vint(r, 0), vint(r, withIv ? 0x03 : 0x01), put(r, 2, 1);
        r += salt + (withIv ? iv : QByteArray()) + keys.check + QByteArray(4, '\0');
    };
    QByteArray b = QByteArray::fromHex("526172211a070100");
    if (headers) {
        QByteArray crypt;
        vint(crypt, 4), vint(crypt, 0);
        cryptFields(crypt, false);
        b += rar5Header(crypt);
    }
    QByteArray main;
    vint(main, 1), vint(main, 0), vint(main, 0);
    b += header(main);
    QByteArray cmt;
    vint(cmt, 3), vint(cmt, 0x02), vint(cmt, uint64_t(comment.size())), vint(cmt, 0), vint(cmt, uint64_t(comment.size()));
    vint(cmt, 0), vint(cmt, 0), vint(cmt, 0), vint(cmt, 3);
    b += header(cmt + "CMT") + comment;
    for (const Entry& e : entries) {
        const QByteArray data = aesCbc(keys.key, iv, e.data);
        QByteArray record;
        vint(record, 1);
        cryptFields(record, true);
        QByteArray extra;
        vint(extra, uint64_t(record.size()));
        extra += record;
        QByteArray f;
        vint(f, 2), vint(f, 0x03), vint(f, uint64_t(extra.size())), vint(f, uint64_t(data.size()));
        vint(f, 0x04), vint(f, uint64_t(e.data.size())), vint(f, 0x20);
        put(f, keelbase::rar::tweakedCrc(keys.hashKey, storedCrc(e)), 4);
        vint(f, 0), vint(f, 0), vint(f, uint64_t(e.name.size()));
        b += header(f + e.name + extra) + data;
    }
    QByteArray end;
    vint(end, 5), vint(end, 0), vint(end, 0);
    return b + header(end);
}

}  // namespace rarbuild
