#pragma once
// Byte helpers: search, comparison and in-place editing of byte arrays, and
// the raw and persisted bytes of values. The memory stream, the HTTP message
// writers and the connection engine are built on them.
//
// Conventions:
// - A byte array is a pw::Variant holding one (kind vt::Array | vt::Byte).
//   Inputs are const references; a target changed in place is a non-const
//   reference. Empty counts as a never-sized array; any other kind raises 13.
// - Positions are 0-based byte offsets, whatever the array's lower bound.
// - Arrays with no bytes, returned or left in a target, are never sized;
//   arrays with bytes are sized from 0.
// - Compare mode 0 compares bytes exactly; the case-insensitive mode folds
//   only the ASCII capitals A-Z. No code page is consulted.
// - Texts become bytes in code page 936.

#include "keelbase/core/Api.h"
#include "platform/Picture.h"
#include "platform/SystemStream.h"
#include "platform/Variant.h"

#include <QString>

#include <cstdint>

namespace keelbase::modByteOptFuncs {

// --- Search and compare

// b + 0x20 for 'A'..'Z', b otherwise.
KEELBASE_API uint8_t LowerAscii(uint8_t b);

// Position of the text's bytes at or after start, or -1. Mode 0 or 1; any
// other mode gives -1. A negative start raises 5 (mode 0) or 9 (mode 1).
KEELBASE_API int32_t BytInStr(int32_t start, const pw::Variant& data, const QString& findWhat, int32_t compareMode);
// The same search for a byte needle; every mode but 0 is case-insensitive.
// An empty needle gives -1.
KEELBASE_API int32_t FindBytes(int32_t start, const pw::Variant& haystack, const pw::Variant& needle,
                               int32_t compareMode);
// Whether data[start..start+length-1] equals the front of other. Start -1
// aligns with the end of data, length -1 takes all of other; both -1 compare
// whole arrays. A length larger than other raises 9.
KEELBASE_API bool BytesEqualAt(const pw::Variant& data, const pw::Variant& other, int32_t compareMode, int32_t start,
                               int32_t length);
// Index of the last byte, -1 when empty.
KEELBASE_API int32_t UpperIndex(const pw::Variant& data);

// --- Positional changes

// Resizes target to position + count bytes (zero-filling a gap, dropping
// any tail) and copies the first count bytes of source to position. A count
// below 1, a source shorter than count or a negative position raise 9 with
// the target unchanged.
KEELBASE_API void WriteBytesAt(pw::Variant& target, int32_t position, const pw::Variant& source, int32_t count);
// As WriteBytesAt with the bytes of ValueRangeToBytes; the number of bytes
// written, 0 (target unchanged) when the value gives none.
KEELBASE_API int32_t WriteValueAt(pw::Variant& target, const pw::Variant& value, int32_t position, int32_t start,
                                  int32_t count);
KEELBASE_API int32_t AppendValue(pw::Variant& target, const pw::Variant& value, int32_t start, int32_t count);
KEELBASE_API void AppendString(pw::Variant& target, const QString& text);
KEELBASE_API void AppendBytes(pw::Variant& target, const pw::Variant& source);
// Inserts count bytes of source from sourceStart at position, an index of
// the target; raises 9 for an empty target or a range outside either array.
KEELBASE_API void InsertBytes(pw::Variant& target, int32_t position, const pw::Variant& source, int32_t sourceStart,
                              int32_t count);
// Inserts the bytes of ValueRangeToBytes at position; 0 without change when
// position is not an index of the target or the value gives no bytes.
KEELBASE_API int32_t InsertValueAt(pw::Variant& target, int32_t position, const pw::Variant& value, int32_t start,
                                   int32_t count);
// Cuts count bytes at start. A range outside the target changes nothing.
KEELBASE_API void CutBytes(pw::Variant& target, int32_t start, int32_t count);
// CutBytes for a range within a non-empty target; always false.
KEELBASE_API bool RemoveBytes(pw::Variant& target, int32_t start, int32_t count);
// A copy of data with the range replaced by the bytes of value; the unchanged
// copy when the range is not within data.
KEELBASE_API pw::Variant ReplaceRange(const pw::Variant& data, int32_t start, int32_t length, const pw::Variant& value);
// A copy of data with the occurrences of findValue's bytes that lie within
// start..start+length-1 (length -1: to the end) replaced by replaceValue's,
// at most times of them (-1: all), left to right, never overlapping.
KEELBASE_API pw::Variant ReplaceBytes(const pw::Variant& data, const pw::Variant& findValue,
                                      const pw::Variant& replaceValue, int32_t start, int32_t length, int32_t times,
                                      int32_t compareMode);

// --- Value bytes

// 9 for any object reference, else the value's kind code.
KEELBASE_API int32_t TypeCode(const pw::Variant& value);
// The raw little-endian bytes of a value by its kind; texts in code page 936,
// byte arrays as they are, anything else PersistToBytes.
KEELBASE_API pw::Variant VariantToBytes(const pw::Variant& value);
// The bytes a value writes into a stream: an object's own stream persistence,
// a text as a 4-byte byte count and UTF-16LE, numbers raw. Never sized when
// nothing is written (Empty, Null, arrays, objects that cannot save).
KEELBASE_API pw::Variant PersistToBytes(const pw::Variant& value);
// The whole content of a stream, whatever its position; never sized for
// Nothing or an empty stream.
KEELBASE_API pw::Variant StreamToBytes(const pw::Ref<pw::SystemStream>& stream);
// The bytes of a value, for texts and byte arrays only the characters or
// bytes start..start+count-1 (count -1: to the end). False, outputs
// untouched, for a negative position, a range outside the value or a kind
// with no raw bytes; true with no bytes for an empty text or array.
KEELBASE_API bool ValueRangeToBytes(pw::Variant& bytes, int32_t& byteCount, const pw::Variant& value, int32_t position,
                                    int32_t start, int32_t count);
// Reads a value of kind typeCode from length bytes at position. Fixed-width
// kinds read at most their width and only bytes present, the missing high
// bytes being 0; texts and byte arrays stop at the end of the source. Other
// kinds leave value as it was. A position outside the source or a negative
// length raises 9.
KEELBASE_API void BytesToVariant(const pw::Variant& source, pw::Variant& value, int32_t typeCode, int32_t position,
                                 int32_t length);

// The byte width of a fixed-width kind (Byte, Integer, Boolean, Long, Single,
// Double, Currency, Date); 0 for the others.
KEELBASE_API int32_t FixedWidthOf(int32_t typeCode);

// The raw form of a value of a fixed-width kind or Decimal: its
// little-endian bytes as a variant holds them, a Boolean's word as it is, a
// Decimal as the 16-byte VARIANT with its kind in the reserved word. No
// bytes for other kinds.
KEELBASE_API QByteArray RawBytesOf(const pw::Variant& value, int32_t typeCode);
// The same form written to out (room for 16 bytes); answers its width, 0
// for other kinds.
KEELBASE_API int32_t RawBytesInto(const pw::Variant& value, int32_t typeCode, char* out);
// The value a raw form holds; raw has the kind's width. Empty for other kinds.
KEELBASE_API pw::Variant RawBytesToVariant(const char* raw, int32_t typeCode);

// --- Pictures

// The picture-persistence form of image file bytes:
//   offset 0, 4 bytes  marker 0x746C (6C 74 00 00)
//   offset 4, 4 bytes  n, the length of the image bytes, little-endian
//   offset 8, n bytes  the image file bytes, unchanged
KEELBASE_API QByteArray PictureBlock(const QByteArray& imageBytes);
// A picture loaded through that form: an empty picture for no bytes; raises
// 481 (invalid picture) for bytes that are no image.
KEELBASE_API pw::Ref<pw::Picture> BytesToPicture(const pw::Variant& bytes);
// pw::Picture::load of the bytes (raw image files or the form above);
// Nothing for no bytes or bytes that are no image.
KEELBASE_API pw::Ref<pw::Picture> LoadPictureFromBytes(const pw::Variant& bytes);

}  // namespace keelbase::modByteOptFuncs
