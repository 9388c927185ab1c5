#pragma once
// The package file format: the enumerations of packages and their items, the
// directory record with its byte codec, and the 54-byte trailer.
//
//   0 .. D-1       item data: every item's chunks, item after item
//   D .. E         the encoded directory, enciphered as one block
//   E+1 .. E+54    the trailer, enciphered as one block by itself
//
// Integers are little-endian. Both blocks are enciphered under one pass
// phrase fixed by the format (kPackagePassPhrase); that is obfuscation only
// (docs/SECURITY.md). Decoding trusts nothing: every count and length is
// checked against the bytes present before it is used.

#include "keelbase/core/Api.h"
#include "keelbase/storage/QoStream.h"
#include "platform/Variant.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace keelbase {

enum qoStorageItemTypeEnum : int32_t {
    qoStorageItemFile = 0,
    qoStorageItemByteArray = 1,
    qoStorageItemText = 2,
    qoStorageItemImage = 3,
};

enum qoStorageEditStateEnum : int32_t {
    qoStorageEditNone = 0,
    qoStorageEditNew = 1,
    qoStorageEditStored = 2,
};

enum qoStorageFlagsEnum : int32_t {
    qoStorageFlagRaw = 0,
    qoStorageFlagCompressed = 1,
    qoStorageFlagEnciphered = 2,
};

// What opening a package answers; 5 is not used.
enum qoStorageOpenResultEnum : int32_t {
    kOpenOk = 1,
    kOpenAlreadyOpenOrOlder = 2,
    kOpenNewerVersion = 3,
    kOpenNotPackage = 4,
    kOpenDirectoryCut = 6,
    kOpenRefused = 7,
};

// One chunk: its length before encoding and as stored.
struct KEELBASE_API qoStorageSectionType {
    int32_t OriginalSize = 0;
    int32_t CompressedSize = 0;
    friend bool operator==(const qoStorageSectionType&, const qoStorageSectionType&) = default;
};

struct KEELBASE_API qoStorageSectionsType {
    std::vector<qoStorageSectionType> Items;
    int32_t Count = 0;
    friend bool operator==(const qoStorageSectionsType&, const qoStorageSectionsType&) = default;
};

struct KEELBASE_API qoStorageRecordInfoType {
    QString guid;
    QString Key;
    int32_t Type = 0;
    int32_t ItemData = 0;
    pw::Date CreatedDate;
    pw::Date LastModifiedDate;
    QString Category;
    QString Memo;
    int32_t Flags = 0;
    QString CRC;
    QString SecretKey;
    pw::Date FileCreatedDate;
    pw::Date FileLastModifiedDate;
    QString FileOriginalPath;
    QString FileMime;
    QString FileMemo;
    int32_t Start = 0;
    int32_t OriginalSize = 0;
    int32_t CompressedSize = 0;
    qoStorageSectionsType CompressedSections;
    friend bool operator==(const qoStorageRecordInfoType&, const qoStorageRecordInfoType&) = default;
};

struct KEELBASE_API qoStorageRecordsInfoType {
    QString password;
    std::vector<qoStorageRecordInfoType> Items;
    int32_t Count = 0;
    friend bool operator==(const qoStorageRecordsInfoType&, const qoStorageRecordsInfoType&) = default;
};

namespace storageformat {

inline constexpr char kSignature[] = "01B12627A51C494E822915F185A1F850";
inline constexpr char kVersion[] = "06";
inline constexpr int32_t kVersionNumber = 6;
inline constexpr int32_t kTrailerSize = 54;
// A directory text carries a 16-bit byte count.
inline constexpr qsizetype kMaxTextBytes = 65535;
// Deflate never expands more than about 1032 : 1; a zlib chunk claiming more
// than this many bytes per stored byte (plus a small stream) is damaged.
inline constexpr int64_t kMaxInflateRatio = 1032;
inline constexpr int64_t kMaxInflateSlack = 1032;

// The pass phrase of the directory and trailer blocks, fixed by the format.
// It is a setting, not a secret, and is never logged.
inline constexpr char16_t kPackagePassPhrase[] = u"KeepOutX";

struct KEELBASE_API Trailer {
    QByteArray signature;  // 32 bytes as stored
    QByteArray version;    // 2 bytes as stored
    int32_t itemCount = 0;
    int32_t directoryEnd = 0;    // E
    int32_t directoryStart = 0;  // D
    int32_t totalLength = 0;
    int32_t crcFlag = 0;
};

// Whether a text fits a directory text field (its code-page-936 bytes).
KEELBASE_API bool fitsText(const QString& text);

// The 54 plain trailer bytes; decodeTrailer takes exactly 54 plain bytes.
KEELBASE_API QByteArray encodeTrailer(const Trailer& trailer);
KEELBASE_API Trailer decodeTrailer(const QByteArray& plain);
// Signature compared without regard to case; the version as the number its
// text begins with (0 when it has none).
KEELBASE_API bool hasSignature(const Trailer& trailer);
KEELBASE_API int32_t versionNumber(const Trailer& trailer);

// The directory record as bytes. A text that does not fit raises 5.
KEELBASE_API QByteArray encodeDirectory(const qoStorageRecordsInfoType& directory);
// Decodes a directory block: kOpenOk, kOpenDirectoryCut when a field runs
// past the block, kOpenNotPackage for any other inconsistency (an array of
// two or more dimensions, a negative count, Count differing from the number
// of elements). `out` is complete only for kOpenOk.
KEELBASE_API int32_t decodeDirectory(const QByteArray& block, qoStorageRecordsInfoType& out);
// Whether a decoded record's sizes and chunk table are sound for a data
// area of dataLength bytes: nothing negative, chunks inside the area and
// adding up to CompressedSize, each chunk's OriginalSize possible for its
// stored length under the record's Flags.
KEELBASE_API bool recordIsSound(const qoStorageRecordInfoType& record, int32_t dataLength);

// The format's block cipher (enciphering and deciphering are one operation).
KEELBASE_API QByteArray cipherBlock(const QByteArray& bytes);

// Exactly length bytes at position of a stream (nothing for length 0);
// false when the range is not wholly inside the stream or reading fails.
KEELBASE_API bool readRange(QoStream& stream, int64_t position, int32_t length, QByteArray& out);

// A local date and time as a date value, to the second.
KEELBASE_API pw::Date dateOf(const QDateTime& moment);

}  // namespace storageformat
}  // namespace keelbase
